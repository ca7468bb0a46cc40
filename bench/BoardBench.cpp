// One frame of gravity and refill on a field refilling from empty, headless.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "BenchApp.h"
#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/app/PlayScene.h"
#include "game/board/Board.h"
#include "game/board/ItemManager.h"
#include "game/board/PanelManager.h"
#include "game/core/DataManager.h"
#include "game/core/ObjectPool.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"

namespace {

// The walk over every drop start, with the frame's routines and tweens, on a field that is
// emptied whenever it has filled up.
void BM_GravityRefillFrame(benchmark::State& state) {
    // A null return means the skip is already recorded in state, so leaving at once is enough.
    // Declared first, app outlives the scene in the block below.
    auto app = StartBenchApp(state, 7);
    if (!app) return;
    const auto dataDir = std::filesystem::temp_directory_path() / "crumbfall-board-bench";
    std::filesystem::create_directories(dataDir);
    if (!PrepareRuntime(CRUMBFALL_RESOURCES_DIR, dataDir)) {
        state.SkipWithError("no resources");
        return;
    }
    {
        // The block ends the scene's life while app still exists and before the global schedulers
        // are cleared below.
        engine::Scene scene;
        auto* root = engine::GameObject::Create("Threematch");
        engine::GameObject::Create("Services", root->transform())->AddComponent<ObjectPool>();
        auto* f = engine::GameObject::Create("Factories", root->transform());
        auto* items = f->AddComponent<ItemManager>();
        f->AddComponent<PanelManager>();
        f->AddComponent<MissionManager>();
        auto* mm = engine::GameObject::Create("GameField", root->transform())->AddComponent<MatchManager>();
        app->RunFrame();
        std::string json = "{\"panels\":[";
        // Writes 81 identical full panels. The comma goes before each entry but the first, so i =
        // 0 adds none and the array stays valid JSON.
        for (int i = 0; i < 81; ++i)
            json += std::string(i ? "," : "") + "{\"listinfo\":[{\"paneltype\":\"Default_Full\",\"defence\":-1,\"value\":0}]}";
        // Only five of the six colour flags are on, whereas the level in SpecialsBench turns on
        // all six.
        json += "],\"defaultSpawnLine\":[true,true,true,true,true,true,true,true,true],"
                "\"appearColor\":[true,true,true,true,true,false]}";
        mm->m_CSD = DataManager::FromText<Stage>(json);
        mm->m_CSD->CreateGravity();
        items->Init();
        mm->StageSetting();
        mm->BoardSetting();
        mm->PanelSetting();
        mm->BoardPosionSetting();
        int64_t frames = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (auto _ : state) {
            mm->GravityDropFrame();
            app->RunFrame();
            ++frames;
            // One board without a piece, or with one still dropping, makes this false. The field
            // is emptied after the frame has run, so the next iteration's gravity step begins the
            // refill.
            bool full = true;
            for (Board* b : mm->m_ListBoard) full = full && b->m_item && !b->IsDropAnim;
            if (full)
                for (Board* b : mm->m_ListBoard) b->ItemDestroy();
        }
        // The interval also takes in the walk over the boards and the emptying. For example, 600
        // frames in 0.5 s give 1200; a zero interval gives 0 instead of a division by zero.
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["frames_per_second"] = s > 0 ? double(frames) / s : 0;
        std::printf("board gravity+refill: %.0f frames per second\n", s > 0 ? double(frames) / s : 0.0);
    }
    // These three are shared by the whole process, so anything left in them would carry over into
    // the next benchmark.
    engine::TweenEngine::Instance().Clear();
    engine::RoutineScheduler::Get().Clear();
    engine::DelayedCalls::Get().Clear();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}
// With no fixed iteration count, the library may call the function several times while it looks
// for one, repeating the setup and the printed line.
BENCHMARK(BM_GravityRefillFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
