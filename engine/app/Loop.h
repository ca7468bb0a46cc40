// The main loop and its two backends.
//
// Frame order (the same in the window and the headless build):
//   1. input events (SDL events -> Input, pointer dispatch, back key, pause/resume)
//   2. fixed ticks that are due (0.02 s of game time each): FixedUpdate, then routines waiting
//      for a fixed tick
//   3. Update of active components, in creation order
//   4. routines waiting for the next frame, a time, a condition or another routine; delayed calls
//   5. tweens
//   6. LateUpdate
//   7. routines waiting for the end of the frame
//   8. render (window; headless only when asked for)
//   9. deferred destruction
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class Scene;

struct AppConfig {
    bool headless = false;
    int width = 540;  // window / offscreen size in pixels
    int height = 960;
    std::string title = "Crumbfall";
    uint64_t seed = 0;          // 0: from the clock
    bool renderHeadless = false;  // draw every headless frame to the offscreen surface
    std::string resourcesDir;   // empty: next to the binary
    std::string dataDir;        // empty: the user's data folder
    // Window build: "accelerated" or "software" forces that renderer; empty picks SDL's
    // accelerated renderer with vsync when the machine has one, else the software one.
    std::string renderer;
};

class App {
public:
    static App* Get() { return instance_; }

    explicit App(AppConfig cfg);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    bool Init();
    const AppConfig& config() const { return cfg_; }
    bool headless() const { return cfg_.headless; }

    // Runs one frame in the fixed order above.
    void RunFrame();
    // Runs frames until Quit (window: paced to 60 per second).
    void Run();
    void RunFrames(int n);
    // One frame; the window build then waits for the frame's turn (60 per second).
    void RunFramePaced();
    void Quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Pixel size of the screen the game sees (window drawable or offscreen surface).
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    void SetScreenSize(int w, int h);  // headless: resizes the offscreen surface

    SDL_Renderer* renderer() const { return renderer_; }
    // Renders the current frame (if not yet drawn) and writes it as PNG.
    bool SaveScreenshot(const std::string& path);

    // Called when the app quits (before teardown) and on pause/resume.
    std::function<void()> onQuit;
    std::function<void(bool paused)> onPause;

private:
    void PumpEvents();
    void Render();
    AppConfig cfg_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    int width_ = 0, height_ = 0;
    bool quit_ = false;
    bool sdlInit_ = false;
    bool paused_ = false;
    int64_t renderedFrame_ = -1;
    std::chrono::steady_clock::time_point nextFrame_{};
    bool paceStarted_ = false;
    double fixedAccumulator_ = 0;
    static inline App* instance_ = nullptr;
};

}  // namespace engine
