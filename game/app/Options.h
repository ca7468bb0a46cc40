// Command-line options of the crumbfall executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace crumbfall {

struct Options {
    bool help = false;
    bool headless = false;
    int frames = -1;            // headless: frames to run (-1: until the game quits)
    bool drawFrames = false;    // headless: draw every frame offscreen (render costs of a whole run)
    std::string screenshot;     // write the last frame as PNG
    uint64_t seed = 0;
    std::string dataDir;
    std::string resourcesDir;
    bool demo = false;          // the engine demo scene
    bool uiDemo = false;        // the UI kit demo screen
    std::string lang;           // start in this display language (e.g. "ko")
    int stage = 0;              // developer: open straight on this stage's field (0: the normal start)
    std::string stageFile;      // play this unpacked level file (the editor's source form) instead
    bool bot = false;           // the bot plays the stage and prints one JSON line
    bool tutorial = false;      // with --stage or --stage-file: show the stage's tutorial pages
    int width = 0, height = 0;  // --window-size WxH (0: the default 540 x 960)
    std::optional<std::string> timeServer;  // --time-server HOST[:PORT]; "" for --no-time-server
    bool editor = false;        // the level editor
    std::string editorFile;     // with --editor: the stage source file to open
    std::string script;         // play-script file: commands fed through the input path
};

// Returns false with a message for an unknown option or a bad value.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
std::string UsageText();

}  // namespace crumbfall
