// Builds the play scene ("Threematch"): one long-lived object per manager, the two cameras
// and the three screen roots.
#pragma once

#include <filesystem>
#include <functional>

namespace engine {
class GameObject;
}

struct PlaySceneOptions {
    bool playFromEditor = false;
    bool tutorials = true;  // stages show their tutorial pages (off for a developer start)
};

// Points the engine at the resources and the player's data folder and reads the settings.
// Returns false (and logs why) when the resources or the settings cannot be found.
bool PrepareRuntime(const std::filesystem::path& resourcesDir, const std::filesystem::path& dataDir);

// The splash: shows the logo for 0.9 s, removes itself and then calls `loadGame`.
void BuildSplashScene(std::function<void()> loadGame);

// Creates the managers in the current scene; GameManager's start-up begins on the first frame.
engine::GameObject* BuildPlayScene(const PlaySceneOptions& opts = {});
