/*
 * Plays a text script against the running game in two stages. ParsePlayScript turns the text into
 * lines whose arguments are already checked, so a typing error shows before the first frame runs.
 * PlayScriptRunner then takes the lines in order: pointer and key commands inject input and run
 * frames for the game to react to, while waits run frames until a condition holds. Both stages
 * stop at the first error and name its line. Step relies on the earlier check and reads its
 * arguments without testing them again, so a new command needs an entry in both CheckArgs and
 * Step.
 */
#include "game/app/PlayScript.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/app/Loop.h"
#include "engine/input/Input.h"
#include "game/app/PlayScriptEditor.h"
#include "game/app/ScreenQuery.h"
#include "game/app/StateDump.h"
#include "game/board/Board.h"
#include "game/match/MatchManager.h"
#include "game/presentation/RewardBox.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/ui/WindowIds.h"

namespace crumbfall {

namespace {

// The number must fill the whole string: "12a" stops at the a and fails. A plus sign, an empty
// string or a value beyond int fails too.
bool ParseInt(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// strtof also reads "inf" and "nan" and turns an overflow into infinity, so the finite test is
// needed besides the check that nothing such as the "px" in "3px" is left over.
bool ParseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool IsWindowName(const std::string& name) {
    // The ids none and end only mark the ends of the range, so neither is accepted as a window
    // name.
    for (int i = int(WindowIds::none) + 1; i < int(WindowIds::end); ++i)
        if (WindowIdName(WindowIds(i)) == name) return true;
    return false;
}

// The line without its comment: `#` at the start or after white space begins one.
std::string StripComment(const std::string& line) {
    // A # inside a word is kept: "dump a#1.json" keeps its file name, while "tap-text #1" loses
    // its argument and is then refused by CheckArgs.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    return line;
}

// Checks the arguments of one command; empty when they are right, else why not.
std::string CheckArgs(const ScriptLine& l) {
    const auto& a = l.args;
    const size_t n = a.size();
    int i = 0;
    float f = 0;
    auto count = [&](size_t lo, size_t hi) { return n >= lo && n <= hi; };
    // A missing argument passes, which makes the limit optional. Commands that require it call
    // count first. The parsed value is thrown away here, and Step parses the text again.
    auto frames = [&](size_t at) -> std::string {
        if (n > at && (!ParseInt(a[at], i) || i < 0)) return "'" + a[at] + "' is not a number of frames";
        return "";
    };
    if (l.verb == "wait") {
        if (!count(1, 1)) return "wait takes a number of frames";
        return frames(0);
    }
    if (l.verb == "wait-screen") {
        if (!count(1, 2)) return "wait-screen takes a screen name and an optional frame limit";
        if (a[0] != "Main" && a[0] != "WorldMap" && a[0] != "ThreeMatch")
            return "unknown screen '" + a[0] + "' (Main, WorldMap or ThreeMatch)";
        return frames(1);
    }
    if (l.verb == "wait-window") {
        if (!count(1, 2)) return "wait-window takes a window name and an optional frame limit";
        if (!IsWindowName(a[0])) return "unknown window '" + a[0] + "'";
        return frames(1);
    }
    if (l.verb == "wait-idle") {
        if (!count(0, 1)) return "wait-idle takes an optional frame limit";
        return frames(0);
    }
    if (l.verb == "tap" || l.verb == "drag") {
        // A tap has one point and a drag two, each point being two numbers.
        const size_t points = l.verb == "tap" ? 2 : 4;
        if (!count(points, l.verb == "tap" ? 2 : 5))
            return l.verb == "tap" ? "tap takes X Y"
                                   : "drag takes X1 Y1 X2 Y2 and an optional number of frames";
        for (size_t k = 0; k < points; ++k)
            if (!ParseFloat(a[k], f)) return "'" + a[k] + "' is not a pixel position";
        // Only a drag can have five arguments, as the count check holds a tap to two. At least one
        // frame is required because Drag makes one move per frame; with 0 the pointer would jump
        // from press to release.
        if (n == 5 && (!ParseInt(a[4], i) || i < 1))
            return "'" + a[4] + "' is not a number of frames (1 or more)";
        return "";
    }
    if (l.verb == "swap") {
        if (!count(4, 4)) return "swap takes X1 Y1 X2 Y2 (board columns and rows)";
        // Columns and rows are held to the same bound, MaxX.
        for (const std::string& s : a)
            if (!ParseInt(s, i) || i < 0 || i >= MatchDefine::MaxX)
                return "'" + s + "' is not a board column or row (0 to 8)";
        return "";
    }
    if (l.verb == "booster") {
        if (!count(3, 3) || (a[0] != "hammer" && a[0] != "bomb" && a[0] != "lightning"))
            return "booster takes hammer, bomb or lightning and a board column and row";
        for (size_t k = 1; k < 3; ++k)
            if (!ParseInt(a[k], i) || i < 0 || i >= MatchDefine::MaxX)
                return "'" + a[k] + "' is not a board column or row (0 to 8)";
        return "";
    }
    // The first letter picks the wording: both tap commands start with t and want a text, while
    // shot and dump want a file name.
    if (l.verb == "tap-text" || l.verb == "tap-name" || l.verb == "shot" || l.verb == "dump")
        return n == 1 && !a[0].empty() ? ""
                                       : l.verb + " needs " + (l.verb[0] == 't' ? "a text" : "a file name");
    if (l.verb == "key") return n == 1 && (a[0] == "back" || a[0] == "enter") ? "" : "key takes 'back' or 'enter'";
    if (IsEditorScriptVerb(l.verb)) return CheckEditorScriptArgs(l);
    if (l.verb == "quit") return n == 0 ? "" : "quit takes nothing";
    if (l.verb == "reward-box") return n == 0 ? "" : "reward-box takes nothing";
    return "unknown command '" + l.verb + "'";
}

}  // namespace

// On failure, out keeps the lines accepted before the bad one.
bool ParsePlayScript(const std::string& text, std::vector<ScriptLine>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines are counted too, so the number in a message matches the one a
        // text editor shows.
        ++number;
        std::string line = Trim(StripComment(raw));
        if (line.empty()) continue;
        ScriptLine l;
        l.number = number;
        // A verb that stands alone gives npos, and substr then takes the whole line. "drag 1 2 3
        // 4" splits into "drag" and "1 2 3 4".
        size_t sp = line.find_first_of(" \t");
        l.verb = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : Trim(line.substr(sp));
        if (l.verb == "tap-text" || l.verb == "tap-name" || l.verb == "shot" || l.verb == "dump") {
            // The rest of the line is one argument (texts and paths may hold spaces).
            if (!rest.empty()) l.args.push_back(rest);
        } else {
            std::istringstream words(rest);
            for (std::string w; words >> w;) l.args.push_back(w);
        }
        if (std::string why = CheckArgs(l); !why.empty()) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        out.push_back(std::move(l));
    }
    return true;
}

// The runner advances the game through this one method, which is also wrapped in the callback that
// the editor commands receive.
void PlayScriptRunner::Frame() {
    app_.RunFramePaced();
}

// Tests before each frame and once more after the last. With a limit of 2 that makes up to three
// tests and two frames; a condition that already holds costs no frame, and a limit of 0 only
// tests. If the app asks to quit, the last test still decides the result.
bool PlayScriptRunner::WaitFor(int maxFrames, const std::function<bool()>& done) {
    for (int i = 0; i < maxFrames && !app_.quitRequested(); ++i) {
        if (done()) return true;
        Frame();
    }
    return done();
}

// Press and release fall in separate frames, so the game gets a frame in which the pointer is
// down. The move comes first to put the pointer in place before the press.
void PlayScriptRunner::Tap(float x, float y) {
    engine::Input& in = engine::Input::Get();
    in.InjectPointerMove({x, y});
    in.InjectPointerDown({x, y});
    Frame();
    in.InjectPointerUp({x, y});
    Frame();
}

// With 4 frames the moves land at a quarter, half, three quarters and the full way, so the pointer
// is at the end point before it is released. Press and release add a frame each, six in all.
void PlayScriptRunner::Drag(float x1, float y1, float x2, float y2, int frames) {
    engine::Input& in = engine::Input::Get();
    in.InjectPointerMove({x1, y1});
    in.InjectPointerDown({x1, y1});
    Frame();
    for (int i = 1; i <= frames; ++i) {
        const float t = float(i) / float(frames);
        in.InjectPointerMove({x1 + (x2 - x1) * t, y1 + (y2 - y1) * t});
        Frame();
    }
    in.InjectPointerUp({x2, y2});
    Frame();
}

bool PlayScriptRunner::Step(const ScriptLine& l, std::string& why) {
    const auto& a = l.args;
    // The parse results are ignored and the index is not checked, because CheckArgs has already
    // accepted these arguments.
    auto num = [&](size_t i) {
        int v = 0;
        ParseInt(a[i], v);
        return v;
    };
    auto fnum = [&](size_t i) {
        float v = 0;
        ParseFloat(a[i], v);
        return v;
    };
    auto limit = [&](size_t i) { return a.size() > i ? num(i) : kDefaultMaxFrames; };

    if (l.verb == "wait") {
        // Stops early without an error when the app asks to quit; Run reports it if more lines
        // follow.
        for (int i = num(0); i > 0 && !app_.quitRequested(); --i) Frame();
    } else if (l.verb == "wait-screen") {
        if (!WaitFor(limit(1), [&] { return ScreenName() == a[0]; })) {
            why = "the screen is still '" + ScreenName() + "' after " + std::to_string(limit(1)) + " frames";
            return false;
        }
    } else if (l.verb == "wait-window") {
        // The first name in the list counts as the top window, so a window that is open beneath
        // another does not end the wait.
        auto top = [] {
            std::vector<std::string> w = OpenWindowNames();
            return w.empty() ? std::string("no window") : w.front();
        };
        if (!WaitFor(limit(1), [&] { return top() == a[0]; })) {
            why = "the top window is still " + top() + " after " + std::to_string(limit(1)) + " frames";
            return false;
        }
    } else if (l.verb == "wait-idle") {
        if (!WaitFor(limit(0), BoardIdle)) {
            why = "the board did not settle within " + std::to_string(limit(0)) + " frames";
            return false;
        }
    } else if (l.verb == "tap") {
        Tap(fnum(0), fnum(1));
    } else if (l.verb == "drag") {
        Drag(fnum(0), fnum(1), fnum(2), fnum(3), a.size() > 4 ? num(4) : kDefaultDragFrames);
    } else if (l.verb == "swap") {
        MatchManager* mm = MatchManager::Instance;
        Board* from = mm ? mm->GetBoard(num(0), num(1)) : nullptr;
        Board* to = mm ? mm->GetBoard(num(2), num(3)) : nullptr;
        if (!from || !to) {
            why = "there is no board to swap on";
            return false;
        }
        // The swap is played as a drag between the two cells' screen points, so the game's own
        // input code judges it. The step succeeds even when the game turns the move down.
        const engine::Vec2 p = BoardScreenPoint(from->GetBoardPos()), q = BoardScreenPoint(to->GetBoardPos());
        Drag(p.x, p.y, q.x, q.y, kDefaultDragFrames);
    } else if (l.verb == "booster") {
        // Developer: arm a booster as its button will, then tap the cell through the touch path.
        MatchManager* mm = MatchManager::Instance;
        UI_ThreeMatch* ui = UI_ThreeMatch::Instance;
        Board* cell = mm ? mm->GetBoard(num(1), num(2)) : nullptr;
        if (!cell || !ui) {
            why = "there is no board to use a booster on";
            return false;
        }
        // Lightning needs no test of its own, since CheckArgs lets no fourth word through.
        ui->ArmCashItem(a[0] == "hammer" ? UI_ThreeMatch::CashItem::Hammer
                        : a[0] == "bomb" ? UI_ThreeMatch::CashItem::Bomb
                                         : UI_ThreeMatch::CashItem::Lightning);
        const engine::Vec2 p = BoardScreenPoint(cell->GetBoardPos());
        Tap(p.x, p.y);
    } else if (l.verb == "reward-box") {
        // Developer: this stage's gift box sets off now, whatever the draw at its start said.
        MatchManager* mm = MatchManager::Instance;
        // Launch is the last term, so it is called only when the manager and the box exist, and
        // its result decides whether the step succeeds.
        if (!mm || !mm->RewardBox || !mm->RewardBox->Launch()) {
            why = "there is no reward box to launch (not on the play screen, or the reward-box table is empty)";
            return false;
        }
    } else if (l.verb == "tap-text" || l.verb == "tap-name") {
        std::vector<ScreenButton> buttons = VisibleButtons();
        const bool byText = l.verb == "tap-text";
        const ScreenButton* b = byText ? FindButtonByText(buttons, a[0]) : FindButtonByName(buttons, a[0]);
        if (!b) {
            // Collects what could have been tapped, so the message helps to mend the script, for
            // example (on screen: 'Play', 'Options'). Buttons with no text, or no name when
            // searching by name, are left out.
            std::string seen;
            for (const ScreenButton& s : buttons) {
                const std::string shown = byText ? (s.texts.empty() ? "" : s.texts.front()) : s.name;
                if (!shown.empty()) seen += (seen.empty() ? "" : ", ") + ("'" + shown + "'");
            }
            why = "no button that can be tapped " + std::string(byText ? "shows '" : "is named '") + a[0] +
                  "'" + (seen.empty() ? " (no buttons on screen)" : " (on screen: " + seen + ")");
            return false;
        }
        const engine::Vec2 c = b->centre();
        Tap(c.x, c.y);
    } else if (l.verb == "key") {
        if (a[0] == "enter")
            engine::Input::Get().InjectKeyPress(engine::Key::KeypadEnter);
        else
            engine::Input::Get().InjectBack();
        // One frame runs so that the key press is taken up before the next script line.
        Frame();
    } else if (IsEditorScriptVerb(l.verb)) {
        // Editor commands report success and the reason for a failure themselves, and run frames
        // through the callback.
        return EditorScriptStep(l, why, [this] { Frame(); });
    } else if (l.verb == "shot") {
        if (!app_.SaveScreenshot(a[0])) {
            why = "cannot write the picture '" + a[0] + "'";
            return false;
        }
    } else if (l.verb == "dump") {
        std::ofstream out(a[0], std::ios::binary | std::ios::trunc);
        out << DumpGameState().dump(2) << '\n';
        // Flushed before the test, because a write error could otherwise stay hidden in the buffer
        // until the stream closes. A file that could not be opened fails the same test.
        out.flush();
        if (!out) {
            why = "cannot write the dump '" + a[0] + "'";
            return false;
        }
    } else if (l.verb == "quit") {
        // Only sets the flag; Run leaves its loop before the next line.
        quit_ = true;
    }
    return true;
}

// The script's own quit is tested first and ends the run as a success. A game that quits by itself
// while lines remain is an error, since those lines could not be played.
bool PlayScriptRunner::Run(std::string& error) {
    for (const ScriptLine& l : lines_) {
        if (quit_) break;
        if (app_.quitRequested()) {
            error = "line " + std::to_string(l.number) + ": the game has quit before this line";
            return false;
        }
        std::string why;
        if (!Step(l, why)) {
            error = "line " + std::to_string(l.number) + ": " + why;
            return false;
        }
    }
    // A game that quits during the last line is no error, and quit_ then records it just as the
    // quit command would.
    if (app_.quitRequested()) quit_ = true;
    return true;
}

}  // namespace crumbfall
