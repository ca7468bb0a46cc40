// The full in-play screen over a busy board: the bot plays stage 21 (special pieces, cascades,
// floating scores, goal flights, combo banners) and every frame, board and screen, is drawn by
// the offscreen software renderer at 540 x 960. Each iteration plays a fixed budget of frames
// (a new stage when the bot finishes one), so the run takes seconds. Reports frames per second
// with rendering.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/HeadlessGame.h"
#include "engine/core/Random.h"
#include "game/app/Bot.h"
#include "game/core/DataManager.h"
#include "game/match/MatchManager.h"
#include "game/ui/WindowManager.h"

namespace {

constexpr int kStage = 21;
constexpr int64_t kFramesPerIteration = 600;  // ten seconds of play

void BM_PlayScreenWithRendering(benchmark::State& state) {
    using namespace engine;
    HeadlessGame game;
    if (!game.Start(state, 5, "crumbfall-playscreen-bench", true)) return;
    const std::optional<Stage> stage = DataManager::LoadStage(kStage, 0);
    if (!stage) {
        state.SkipWithError("no stage 21");
        return;
    }
    game.BuildScene();
    Bot* bot = GameObject::Create("Bot")->AddComponent<Bot>();
    uint64_t seed = 1;
    auto begin = [&] {
        Random::SeedAll(seed);
        if (WindowManager::instance) WindowManager::instance->CloseAll();
        MatchManager::Instance->m_StageIndex = kStage;
        MatchManager::Instance->StartGame(*stage);
        bot->seed = seed;
        bot->stage = kStage;
        bot->Begin();
        ++seed;
    };
    begin();
    // Past the board's first fill, so the timed frames are frames of play.
    for (int i = 0; i < 60; ++i) game.app->RunFrame();
    int64_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < kFramesPerIteration; ++i) {
            if (bot->done) begin();
            game.app->RunFrame();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        frames += kFramesPerIteration;
    }
    state.counters["fps_with_rendering"] = double(frames) / seconds;
    state.counters["frames"] = double(frames);
}

}  // namespace

BENCHMARK(BM_PlayScreenWithRendering)->Unit(benchmark::kMillisecond)->Iterations(1);
