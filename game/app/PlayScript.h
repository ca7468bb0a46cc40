// The play script: drives the game as a player does, one command a line, through the real
// input path (pointer down/move/up with capture, the back key), never by calling game code.
//
//   wait N                       run N frames
//   wait-screen NAME [MAX]       until the screen is Main, WorldMap or ThreeMatch
//   wait-window NAME [MAX]       until the top open window is NAME (e.g. pause_window)
//   wait-idle [MAX]              until the board is settled and takes a swap
//   tap X Y                      press and release at window pixels (540 × 960 window)
//   drag X1 Y1 X2 Y2 [FRAMES]    press at the first point, move to the second, release
//   swap X1 Y1 X2 Y2             drag between the centres of two board cells (column, row)
//   tap-text TEXT                tap the topmost button that shows TEXT
//   tap-name NAME                tap the topmost button whose object is named NAME
//   play [MAX]                   developer: the bot swaps until a window opens
//   key back                     the back key (Escape)
//   shot FILE                    write the frame as PNG
//   dump FILE                    write the game's state as JSON (see StateDump.h)
//   quit                         end the run
// `#` starts a comment. MAX is in frames, 1,800 by default.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {
class App;
}

namespace crumbfall {

struct ScriptLine {
    int number = 0;  // 1-based line in the file
    std::string verb;
    std::vector<std::string> args;
};

// Parses a whole script; false with `error` naming the line and why.
bool ParsePlayScript(const std::string& text, std::vector<ScriptLine>& out, std::string& error);

class PlayScriptRunner {
public:
    static constexpr int kDefaultMaxFrames = 1800;
    static constexpr int kDefaultDragFrames = 8;
    static constexpr int kDefaultPlayFrames = 60 * 60 * 10;

    PlayScriptRunner(engine::App& app, std::vector<ScriptLine> lines) : app_(app), lines_(std::move(lines)) {}
    // Runs every line in order. False with `error` naming the line when one cannot be carried
    // out (nothing to tap, a wait that reached its limit, a file that cannot be written).
    bool Run(std::string& error);
    // The script ended with `quit` (or the game quit by itself).
    bool quit() const { return quit_; }

private:
    bool Step(const ScriptLine& line, std::string& why);
    void Frame();
    bool WaitFor(int maxFrames, const std::function<bool()>& done);
    void Tap(float x, float y);
    void Drag(float x1, float y1, float x2, float y2, int frames);

    engine::App& app_;
    std::vector<ScriptLine> lines_;
    bool quit_ = false;
};

}  // namespace crumbfall
