// The headless game that the play benchmarks run: an app without a window, a throw-away data
// folder, and the play scene started up to its first screen. Tear-down clears the engine's
// global schedulers and removes the folder.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "BenchApp.h"
#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/tween/Tween.h"
#include "game/app/PlayScene.h"
#include "game/core/GameManager.h"

class HeadlessGame {
public:
    // False (and the benchmark marked skipped) when the app or its resources are missing.
    // render: every frame is drawn by the offscreen software renderer at 540 x 960.
    bool Start(benchmark::State& state, uint64_t seed, const std::string& name, bool render = false) {
        app = StartBenchApp(state, seed, render);
        if (!app) return false;
        data = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(data);
        if (!PrepareRuntime(CRUMBFALL_RESOURCES_DIR, data)) {
            state.SkipWithError("no resources");
            return false;
        }
        return true;
    }
    // The play scene, started as the level editor's test run starts it, on the play screen.
    // tutorials: stages with tutorial pages show them (a developer start, as the bot's
    // command line uses, shows none).
    void BuildScene(bool tutorials = true) {
        scene.emplace();
        PlaySceneOptions opts;
        opts.playFromEditor = true;
        opts.tutorials = tutorials;
        BuildPlayScene(opts);
        GameManager::Instance->m_Agreement = false;
        for (int i = 0; i < 3600 && !GameManager::Instance->m_startupDone; ++i) app->RunFrame();
        GameManager::Instance->SetGameState(GAMESTATE::ThreeMatch);
    }
    ~HeadlessGame() {
        if (scene) {
            engine::TweenEngine::Instance().Clear();
            scene.reset();
        }
        engine::RoutineScheduler::Get().Clear();
        engine::DelayedCalls::Get().Clear();
        engine::PlayerPrefs::Close();
        app.reset();
        std::error_code ec;
        if (!data.empty()) std::filesystem::remove_all(data, ec);
    }

    std::unique_ptr<engine::App> app;
    std::filesystem::path data;
    std::optional<engine::Scene> scene;
};
