/*
 * Turns the argument list into an Options value in one pass from left to right, then checks which
 * options may stand together once the whole list is known. Small helpers judge numbers and
 * language codes, and a bad value ends the parse with a message that quotes it. After a failure
 * the options may be half filled, so the caller should use nothing but the message. Fields keep
 * their defaults when an option is absent, and the later checks read those defaults as "not
 * given".
 */
#include "game/app/Options.h"

#include <charconv>
#include <cstring>

#include "game/core/TableDataManager.h"

namespace crumbfall {

namespace {
// Accepts the text only when the number fills all of it: "12x" stops at the x and fails, though
// out already holds 12 by then. std::from_chars takes no leading space or plus sign, reports a
// value too large for T as an error, and refuses a minus sign for an unsigned T such as the seed.
template <class T>
bool ParseNumber(const char* s, T& out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out);
    return r.ec == std::errc() && r.ptr == end && end != s;
}

// The comparison is exact, so upper and lower case count as different codes.
bool IsLanguageCode(const std::string& code) {
    for (int i = 0; i < TableDataManager::kLanguageCount; ++i)
        if (code == TableDataManager::LanguageCodeOf(TableDataManager::Language(i))) return true;
    return false;
}

// Puts a space before every code, which is why the error text that uses it ends in "(one of"
// without a space.
std::string LanguageList() {
    std::string s;
    for (int i = 0; i < TableDataManager::kLanguageCount; ++i)
        s += std::string(" ") + TableDataManager::LanguageCodeOf(TableDataManager::Language(i));
    return s;
}
}  // namespace

// The text is kept by hand: an option added to ParseOptions shows up here only when a line is
// written for it.
std::string UsageText() {
    return "usage: crumbfall [options]\n"
           "  --headless            run without a window (fixed 60 fps steps, no sound)\n"
           "  --frames N            with --headless: run N frames, then quit\n"
           "  --draw-frames         with --headless: draw every frame offscreen (540 x 960), as the\n"
           "                        window would, to measure a whole run's drawing\n"
           "  --screenshot FILE     write the last frame as PNG\n"
           "  --seed S              seed both random streams (same seed, same game)\n"
           "  --data-dir DIR        where the player's saves go (default $XDG_DATA_HOME/crumbfall)\n"
           "  --resources DIR       the packed resources (default: next to the binary)\n"
           "  --demo                the engine demo scene\n"
           "  --ui-demo             the UI kit demo screen\n"
           "  --lang CODE           start in that display language (ko, en, ja, zh_tw, zh_cn, ar, …)\n"
           "  --stage N             developer: open straight on stage N's field\n"
           "  --stage-file PATH     play an unpacked level file (assets/stages/A/1.txt form)\n"
           "  --bot                 the bot plays the stage (--stage or --stage-file) and prints a JSON line\n"
           "  --tutorial            with --stage: show the stage's tutorial pages, as the normal start does\n"
           "  --window-size WxH     the window (or headless frame) size in pixels; default 540x960\n"
           "  --editor [PATH]       the level editor, on the stage source file PATH (default: stage 1)\n"
           "  --time-server HOST[:PORT]  ask this SNTP server for the time (headless runs ask none\n"
           "                        unless given)\n"
           "  --no-time-server      no network time check\n"
           "  --script FILE         play the commands of FILE as a player (taps, swaps, back key,\n"
           "                        waits, screenshots, state dumps); see the README\n"
           "  --help                this text\n";
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the value, so the loop does not read it again as an option. Whatever comes
        // next is taken, even text that starts with two dashes.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later in the list still makes the call
            // fail.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--draw-frames") {
            o.drawFrames = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--ui-demo") {
            o.uiDemo = true;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            // Negative counts are refused because -1 is the default that means no --frames was
            // given. Zero is accepted and counts as given in the checks after the loop.
            if (!ParseNumber(v, o.frames) || o.frames < 0) {
                error = "--frames needs a whole number of frames, not '" + std::string(v) + "'";
                return false;
            }
        } else if (a == "--seed") {
            if (!value(v)) return false;
            if (!ParseNumber(v, o.seed)) {
                error = "--seed needs a whole number, not '" + std::string(v) + "'";
                return false;
            }
        } else if (a == "--screenshot") {
            if (!value(v)) return false;
            o.screenshot = v;
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--tutorial") {
            o.tutorial = true;
        } else if (a == "--window-size") {
            if (!value(v)) return false;
            const std::string sv(v);
            const size_t x = sv.find('x');
            int w = 0, h = 0;
            // For "540x960" the x is at 3, so the parts are "540" and "960". The split is at the
            // first x, so "540x960x2" leaves "960x2", which ParseNumber refuses. Both numbers go
            // to locals first, so a bad size leaves the options' width and height as they were.
            if (x == std::string::npos || !ParseNumber(sv.substr(0, x).c_str(), w) || !ParseNumber(sv.substr(x + 1).c_str(), h) ||
                w < 200 || h < 200 || w > 8192 || h > 8192) {
                error = "--window-size needs WIDTHxHEIGHT in pixels (200 to 8192 each), not '" + sv + "'";
                return false;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--editor") {
            o.editor = true;
            // The file is optional: the next argument is it unless it is another option.
            if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) o.editorFile = argv[++i];
        } else if (a == "--script") {
            if (!value(v)) return false;
            o.script = v;
        } else if (a == "--stage-file") {
            if (!value(v)) return false;
            o.stageFile = v;
        } else if (a == "--stage") {
            if (!value(v)) return false;
            // Zero is the default for "no stage", hence the start at 1. The upper end depends on
            // the packed stages and is left to CheckRunOptions.
            if (!ParseNumber(v, o.stage) || o.stage < 1) {
                error = "--stage needs a stage number from 1, not '" + std::string(v) + "'";
                return false;
            }
        } else if (a == "--time-server") {
            if (!value(v)) return false;
            // An empty name is how --no-time-server is stored, so an empty host is refused to keep
            // the two apart.
            if (!*v) {
                error = "--time-server needs a host";
                return false;
            }
            o.timeServer = v;
        } else if (a == "--no-time-server") {
            // Set but empty, which differs from an unset optional. When both time server options
            // are given, the later one wins.
            o.timeServer = std::string();
        } else if (a == "--lang") {
            if (!value(v)) return false;
            o.lang = v;
            if (!IsLanguageCode(o.lang)) {
                error = "--lang: unknown language '" + o.lang + "' (one of" + LanguageList() + ")";
                return false;
            }
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            o.dataDir = v;
            // PrepareRuntime takes an empty folder to mean the default one. Refusing it here keeps
            // a blank argument from quietly using the player's usual saves.
            if (o.dataDir.empty()) {
                error = "--data-dir needs a folder, not an empty name";
                return false;
            }
        } else if (a == "--resources") {
            if (!value(v)) return false;
            o.resourcesDir = v;
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    // The pair checks wait until the loop is done, so the order of the options on the command line
    // makes no difference.
    if (o.stage > 0 && !o.stageFile.empty()) {
        error = "--stage and --stage-file do not go together (a level file is no stage)";
        return false;
    }
    if (o.bot && (o.demo || o.uiDemo)) {
        error = "--bot plays a stage; it does not go with --demo or --ui-demo";
        return false;
    }
    if (o.bot && o.stage <= 0 && o.stageFile.empty()) {
        error = "--bot needs --stage N or --stage-file PATH";
        return false;
    }
    if (o.editor && (o.bot || o.stage > 0 || !o.stageFile.empty() || o.demo || o.uiDemo)) {
        error = "--editor goes with none of --bot, --stage, --stage-file, --demo, --ui-demo";
        return false;
    }
    // The test is for 0 or more, so even "--frames 0" clashes with a script.
    if (!o.script.empty() && (o.bot || o.frames >= 0)) {
        error = "--script drives the game by itself: not with --bot or --frames";
        return false;
    }
    if (o.drawFrames && !o.headless) {
        error = "--draw-frames goes with --headless";
        return false;
    }
    if (o.frames >= 0 && !o.headless) {
        error = "--frames goes with --headless";
        return false;
    }
    return true;
}

}  // namespace crumbfall
