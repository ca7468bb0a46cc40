// Builds the app from the options and runs it.
#pragma once

#include <optional>
#include <string>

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

}  // namespace crumbfall
