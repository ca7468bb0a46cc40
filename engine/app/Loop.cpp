#include "engine/app/Loop.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/app/Time.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/platform/Notifications.h"
#include "engine/render/RenderSystem.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {

namespace {
// The GL renderer's name when an OpenGL renderer draws on the CPU (Mesa's llvmpipe, softpipe,
// swrast), else empty.
std::string SoftwareRasteriserName(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return {};
    const std::string s(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (s.find(soft) != std::string::npos) return s;
    return {};
}

// When the program started (static initialisation, after the libraries were loaded): the
// first presented frame is logged with the time since then.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

long long MillisecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

// The window's start-up, for the log line at its first presented frame (one window per run).
struct WindowStart {
    bool presented = false;
    long long setupMs = 0;  // program start to a window with its renderer
} windowStart;
}  // namespace

App::App(AppConfig cfg) : cfg_(std::move(cfg)) { instance_ = this; }

App::~App() {
    RenderSystem::Get().Shutdown();
    Audio::Get().Shutdown();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlInit_) SDL_Quit();
    if (instance_ == this) instance_ = nullptr;
}

bool App::Init() {
    uint64_t seed = cfg_.seed ? cfg_.seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    Random::SeedAll(seed);
    Time::Reset();
    width_ = cfg_.width;
    height_ = cfg_.height;

    if (cfg_.headless) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) {
            Log::Error(std::string("offscreen surface: ") + SDL_GetError());
            return false;
        }
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_) {
            Log::Error(std::string("software renderer: ") + SDL_GetError());
            return false;
        }
    } else {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
        // Audio starts later (Audio opens its device at the first sound or after the first
        // frame), so that the first screen does not wait for the sound system.
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Log::Error(std::string("SDL_Init: ") + SDL_GetError());
            return false;
        }
        sdlInit_ = true;
        window_ = SDL_CreateWindow(cfg_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            Log::Error(std::string("SDL_CreateWindow: ") + SDL_GetError());
            return false;
        }
        // The accelerated renderer with vsync when there is one, else SDL's software renderer.
        if (cfg_.renderer != "software")
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_ && cfg_.renderer != "software")
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_ && cfg_.renderer == "accelerated")
            Log::Warning(std::string("no accelerated renderer (") + SDL_GetError() + "), drawing in software");
        // An "accelerated" OpenGL that rasterises on the CPU (Mesa's llvmpipe on a machine
        // without a GPU, or under a virtual display) is slower than SDL's own software renderer,
        // which also leaves untouched what did not change between frames.
        if (renderer_ && cfg_.renderer.empty()) {
            const std::string gl = SoftwareRasteriserName(renderer_);
            if (!gl.empty()) {
                Log::Info("renderer: the accelerated renderer rasterises on the CPU (" + gl + "), using the software one");
                SDL_DestroyRenderer(renderer_);
                renderer_ = nullptr;
            }
        }
        if (!renderer_) {
            // The software renderer draws into the window's own pixels (shared memory with the X
            // server), not through an OpenGL texture SDL would otherwise put between them: that
            // costs a GL context, its shader compiler (tens of megabytes) and a copy per frame.
            // Only X11 is asked: elsewhere (Android) the texture may be the only way to the screen.
            const char* video = SDL_GetCurrentVideoDriver();
            if (video && std::string(video) == "x11" && !SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION))
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) {
            Log::Error(std::string("SDL_CreateRenderer: ") + SDL_GetError());
            return false;
        }
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) == 0)
            Log::Info(std::string("renderer: ") + info.name +
                      ((info.flags & SDL_RENDERER_ACCELERATED) ? " (accelerated" : " (software") +
                      ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync)" : ")"));
        SDL_GetRendererOutputSize(renderer_, &width_, &height_);
        windowStart.setupMs = MillisecondsSince(kProgramStart);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    RenderSystem::Get().Init(renderer_, surface_);
    // A window at rest is not drawn again: the frame it shows stays until something changes.
    RenderSystem::Get().SetSkipUnchangedFrames(!cfg_.headless);
    // The software renderer draws into the window's own pixels, which stay from frame to frame:
    // a frame that changed in a few places is drawn again only there.
    SDL_RendererInfo drawn;
    RenderSystem::Get().SetRedrawChangedParts(!cfg_.headless && SDL_GetRendererInfo(renderer_, &drawn) == 0 &&
                                              (drawn.flags & SDL_RENDERER_SOFTWARE));
    Audio::Get().Init(cfg_.headless, cfg_.resourcesDir + "/sounds");
    return true;
}

void App::SetScreenSize(int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (!cfg_.headless) {
        if (window_) SDL_SetWindowSize(window_, w, h);
        SDL_GetRendererOutputSize(renderer_, &width_, &height_);
        return;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!r) {
        if (s) SDL_FreeSurface(s);
        Log::Error("could not resize the offscreen surface");
        return;
    }
    RenderSystem::Get().Shutdown();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    surface_ = s;
    renderer_ = r;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    RenderSystem::Get().Init(renderer_, surface_);
    width_ = w;
    height_ = h;
}

void App::PumpEvents() {
    Input::Get().BeginFrame();
    if (cfg_.headless) {
        Input::Get().Dispatch();
        return;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    SDL_GetRendererOutputSize(renderer_, &width_, &height_);
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
                    RenderSystem::Get().Invalidate();
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    if (!paused_ && onPause) onPause(true);
                    paused_ = true;
                }
                if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    if (paused_ && onPause) onPause(false);
                    paused_ = false;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                if (!paused_ && onPause) onPause(true);
                paused_ = true;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                if (paused_ && onPause) onPause(false);
                paused_ = false;
                break;
            default: break;
        }
        Input::Get().HandleEvent(e);
    }
    Input::Get().Dispatch();
}

void App::RunFrame() {
    Scene* scene = Scene::Current();
    Time::BeginFrame();

    // 1. input
    PumpEvents();

    // 2. fixed ticks due by this frame's game time
    fixedAccumulator_ += Time::kFrameSecondsD;
    while (fixedAccumulator_ + 1e-9 >= Time::kFixedSeconds) {
        fixedAccumulator_ -= Time::kFixedSeconds;
        Time::CountFixedTick();
        if (scene) scene->RunFixedUpdate();
        RoutineScheduler::Get().RunFixedTick();
    }

    // 3. Update
    if (scene) scene->RunUpdate();

    // 4. routines and delayed calls
    RoutineScheduler::Get().RunFrame();
    DelayedCalls::Get().Run();

    // 5. tweens
    TweenEngine::Instance().Update(Time::deltaTime());

    // 6. LateUpdate
    if (scene) scene->RunLateUpdate();

    // 7. end of frame
    RoutineScheduler::Get().RunEndOfFrame();

    // 8. render
    if (!cfg_.headless || cfg_.renderHeadless) Render();

    // 9. deferred destruction
    if (scene) scene->FlushDestroyed();
    Audio::Get().Update();
    if (Notifications& n = Notifications::Get(); n.HasWork()) n.Update(std::chrono::system_clock::now());
}

void App::Render() {
    const bool drawn = RenderSystem::Get().Render(renderer_, width_, height_);
    if (!cfg_.headless && drawn) {
        SDL_RenderPresent(renderer_);
        if (!windowStart.presented) {
            windowStart.presented = true;
            Log::Info("first frame presented " + std::to_string(MillisecondsSince(kProgramStart)) +
                      " ms after start (video and renderer " + std::to_string(windowStart.setupMs) + " ms)");
        }
    }
    renderedFrame_ = Time::frameCount();
}

void App::RunFrames(int n) {
    for (int i = 0; i < n && !quit_; ++i) RunFrame();
}

void App::RunFramePaced() {
    RunFrame();
    if (cfg_.headless) return;
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(Time::kFrameSecondsD));
    const auto now = clock::now();
    if (!paceStarted_ || now - nextFrame_ > frame * 10) {
        nextFrame_ = now;  // first frame, or a slow machine: the game slows down, it never skips logic
        paceStarted_ = true;
    }
    nextFrame_ += frame;
    if (nextFrame_ > clock::now()) std::this_thread::sleep_until(nextFrame_);
}

void App::Run() {
    while (!quit_) RunFramePaced();
    if (onQuit) onQuit();
}

bool App::SaveScreenshot(const std::string& path) {
    if (renderedFrame_ != Time::frameCount() || !cfg_.headless) {
        RenderSystem::Get().Invalidate();  // the window's back buffer may hold anything by now
        RenderSystem::Get().Render(renderer_, width_, height_);
        renderedFrame_ = Time::frameCount();
    }
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return false;
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0 &&
              IMG_SavePNG(shot, path.c_str()) == 0;
    if (!ok) Log::Error("screenshot failed: " + path + ": " + SDL_GetError());
    SDL_FreeSurface(shot);
    return ok;
}

}  // namespace engine
