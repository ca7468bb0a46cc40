// Opening the world map and starting a stage from it, with the shipped resources (300 stages)
// and with a copy of them that holds only stages 1-20: the stage list and a stage start must not
// grow with the number of stages. Each iteration opens the map, waits until its list stands at
// the current stage, starts a stage of a walk over the whole set and runs until the
// level takes its first swap. Reports wall milliseconds per map opening and per stage start.
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "BenchApp.h"
#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "engine/routine/Routine.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/tween/Tween.h"
#include "game/app/PlayScene.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/match/MatchManager.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/WindowManager.h"

namespace {

namespace fs = std::filesystem;

// The resources with only the first `stages` stage files (all of them for 300).
fs::path ResourcesWith(int stages, const fs::path& scratch) {
    const fs::path real = CRUMBFALL_RESOURCES_DIR;
    if (stages >= 300) return real;
    const fs::path copy = scratch / "resources";
    fs::copy(real, copy, fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(copy / "Data" / "Stage")) {
        const std::string stem = e.path().stem().string();
        if (e.is_regular_file() && !stem.empty() && std::isdigit(static_cast<unsigned char>(stem[0])) &&
            std::stoi(stem) > stages)
            fs::remove(e.path());
    }
    return copy;
}

void BM_WorldMapThenStageStart(benchmark::State& state) {
    using namespace engine;
    const int stages = int(state.range(0));
    const fs::path scratch = fs::temp_directory_path() / ("crumbfall-bench-start-" + std::to_string(std::random_device{}()));
    fs::create_directories(scratch / "data");
    const fs::path resources = ResourcesWith(stages, scratch);
    auto app = StartBenchApp(state, 5, false, resources.string());
    if (!app) return;
    double mapSeconds = 0, startSeconds = 0;
    int64_t runs = 0;
    {
        Scene scene;
        if (!PrepareRuntime(resources, scratch / "data")) {
            state.SkipWithError("no resources");
            return;
        }
        GameData gd;
        gd.gameInfo.currentStage = stages;  // every stage of the set open
        gd.gameOption.GamePlayFirst = false;
        gd.SaveData();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        BuildPlayScene();
        for (int i = 0; i < 600 && !(GameManager::Instance && GameManager::Instance->m_startupDone); ++i)
            app->RunFrame();
        app->RunFrames(30);
        GameManager* gm = GameManager::Instance;
        if (!gm || !StageItemManager::Instance) {
            state.SkipWithError("no world map");
            return;
        }
        int64_t k = 0;
        for (auto _ : state) {
            const int stage = int(1 + (k++ * 37) % stages);  // a walk over the whole set
            if (WindowManager::instance) WindowManager::instance->CloseAll();
            auto t0 = std::chrono::steady_clock::now();
            gm->SetGameState(GAMESTATE::WorldMap);
            for (int i = 0; i < 10; ++i) app->RunFrame();  // the list's positioning routine
            auto t1 = std::chrono::steady_clock::now();
            gm->SetGameState(GAMESTATE::ThreeMatch);
            gm->GameStart(stage);
            MatchManager* mm = nullptr;
            for (int i = 0; i < 1200; ++i) {
                app->RunFrame();
                mm = MatchManager::Instance;
                if (mm && mm->m_StageIndex == stage && mm->m_MatchState == MatchState::Playing &&
                    mm->m_StepType == StepType::Wait)
                    break;
            }
            auto t2 = std::chrono::steady_clock::now();
            if (!mm || mm->m_StageIndex != stage || mm->m_MatchState != MatchState::Playing) {
                state.SkipWithError(("stage " + std::to_string(stage) + " did not start").c_str());
                break;
            }
            mapSeconds += std::chrono::duration<double>(t1 - t0).count();
            startSeconds += std::chrono::duration<double>(t2 - t1).count();
            ++runs;
        }
        engine::TweenEngine::Instance().Clear();
    }
    RoutineScheduler::Get().Clear();
    DelayedCalls::Get().Clear();
    PlayerPrefs::Close();
    Notifications::Get().Reset();
    app.reset();
    if (runs) {
        state.counters["map_ms"] = 1000.0 * mapSeconds / double(runs);
        state.counters["start_ms"] = 1000.0 * startSeconds / double(runs);
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

// A stage start runs the goal window's opening and closing in game time (about two seconds of
// frames); the wall time of those frames is what is measured.
BENCHMARK(BM_WorldMapThenStageStart)->Arg(20)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
