// The full in-play screen over a busy board: the bot plays stages 21 to 24 (special pieces,
// cascades, floating scores, goal flights, combo banners) and every frame, board and screen, is
// drawn by the offscreen software renderer at 540 x 960. Reports frames per second with
// rendering.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/HeadlessGame.h"
#include "engine/core/Random.h"
#include "game/app/Bot.h"
#include "game/core/DataManager.h"
#include "game/match/MatchManager.h"
#include "game/ui/WindowManager.h"

namespace {

void BM_PlayScreenWithRendering(benchmark::State& state) {
    using namespace engine;
    HeadlessGame game;
    if (!game.Start(state, 5, "crumbfall-playscreen-bench", true)) return;
    std::vector<std::pair<int, Stage>> stages;
    for (int n = 21; n <= 24; ++n)
        if (std::optional<Stage> s = DataManager::LoadStage(n, 0)) stages.emplace_back(n, *s);
    if (stages.empty()) {
        state.SkipWithError("no stages 21-24");
        return;
    }
    game.BuildScene();
    Bot* bot = GameObject::Create("Bot")->AddComponent<Bot>();
    int64_t frames = 0;
    double seconds = 0;
    uint64_t seed = 1;
    for (auto _ : state) {
        for (const auto& [number, stage] : stages) {
            Random::SeedAll(seed);
            if (WindowManager::instance) WindowManager::instance->CloseAll();
            MatchManager::Instance->m_StageIndex = number;
            MatchManager::Instance->StartGame(stage);
            bot->seed = seed;
            bot->stage = number;
            bot->Begin();
            const auto t0 = std::chrono::steady_clock::now();
            while (!bot->done) game.app->RunFrame();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            frames += bot->result.frames;
        }
        ++seed;
    }
    state.counters["fps_with_rendering"] = double(frames) / seconds;
    state.counters["frames"] = double(frames);
}

}  // namespace

BENCHMARK(BM_PlayScreenWithRendering)->Unit(benchmark::kMillisecond)->Iterations(1);
