// The world map's stage list scrolled without a break, one drag step a frame, on the booted
// game (a later launch, 150 stages open), with every frame drawn by the offscreen renderer at
// 540 x 960. Reports frames per second of game logic plus rendering.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

#include "BenchApp.h"
#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "engine/routine/Routine.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "game/app/PlayScene.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/ui/StageItemManager.h"

namespace {

void BM_WorldMapScroll(benchmark::State& state) {
    using namespace engine;
    auto app = StartBenchApp(state, 7, true);
    if (!app) return;
    const auto data = std::filesystem::temp_directory_path() / ("crumbfall-bench-map-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(data);
    {
        Scene scene;
        if (!PrepareRuntime(CRUMBFALL_RESOURCES_DIR, data)) {
            state.SkipWithError("no resources");
            return;
        }
        GameData gd;
        gd.gameInfo.currentStage = 150;
        gd.gameOption.GamePlayFirst = false;
        gd.SaveData();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        BuildPlayScene();
        for (int i = 0; i < 600 && !(GameManager::Instance && GameManager::Instance->m_startupDone); ++i)
            app->RunFrame();
        app->RunFrames(30);
        StageItemManager* list = StageItemManager::Instance;
        if (!list || !list->m_ScrollView) {
            state.SkipWithError("no stage list");
            return;
        }
        float step = -24.0f;  // UI units a frame: about 1.4 rows a second at 60 frames
        int64_t frames = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            const float y = list->m_SpringPnael->transform()->localPosition().y;
            if (y < 300 || y > 70 * list->m_RowPitch) step = -step;
            list->m_ScrollView->MoveRelative({0, step});
            app->RunFrame();
            ++frames;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["fps"] = benchmark::Counter(double(frames) / seconds);
        engine::TweenEngine::Instance().Clear();
    }
    RoutineScheduler::Get().Clear();
    DelayedCalls::Get().Clear();
    PlayerPrefs::Close();
    Notifications::Get().Reset();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}

BENCHMARK(BM_WorldMapScroll)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
