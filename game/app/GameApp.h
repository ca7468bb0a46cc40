// Builds the app from the options and runs it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/app/Options.h"
#include "game/core/Stage.h"

class SceneHost;
namespace engine {
struct AppConfig;
}

namespace crumbfall {

// The scene host of an editor session: the editor scene and its test runs of the game.
SceneHost* AddEditorScenes(const engine::AppConfig& cfg, const Options& opts);

// Returns the process exit code.
int RunGame(const Options& opts);
// The resources folder: --resources, else "resources" next to the binary.
std::string FindResourcesDir(const Options& opts);
// A level file in the editor's source form; nullopt with the reason when it does not load.
std::optional<Stage> LoadStageFile(const std::string& path, std::string& why);
// The same for the text of a level file.
std::optional<Stage> LoadStageText(std::string_view text, std::string& why);
// The checks of the options that need the resources and the disk: --stage within the packed
// stages, a --data-dir that is (or can be made) a folder the game can write in. Empty when
// the options can run, else the message.
std::string CheckRunOptions(const Options& opts, const std::string& resourcesDir);

}  // namespace crumbfall
