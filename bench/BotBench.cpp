// Headless play by the bot over the shipped stages: moves and frames per second of the whole
// game (match engine, board, pieces, windows), without drawing. 60 frames are one second of play.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

#include "bench/HeadlessGame.h"
#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/tween/Tween.h"
#include "game/app/Bot.h"
#include "game/app/PlayScene.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/match/MatchManager.h"
#include "game/ui/WindowManager.h"

namespace {

void BM_BotPlaysShippedStages(benchmark::State& state) {
    using namespace engine;
    HeadlessGame game;
    if (!game.Start(state, 11, "crumbfall-botbench")) return;
    engine::App* app = game.app.get();
    // Every shipped stage by number (a range may be missing while its stages are being made).
    std::vector<std::pair<int, Stage>> stages;
    for (int n = 1; n <= 300; ++n)
        if (std::optional<Stage> s = DataManager::LoadStage(n, 0)) stages.emplace_back(n, *s);
    int64_t frames = 0, moves = 0, clears = 0, runs = 0;
    double seconds = 0;
    {
        game.BuildScene();
        Bot* bot = GameObject::Create("Bot")->AddComponent<Bot>();
        uint64_t seed = 1;
        for (auto _ : state) {
            for (size_t i = 0; i < stages.size(); ++i) {
                Random::SeedAll(seed);
                if (WindowManager::instance) WindowManager::instance->CloseAll();
                MatchManager::Instance->m_StageIndex = stages[i].first;
                MatchManager::Instance->StartGame(stages[i].second);
                bot->seed = seed;
                bot->stage = stages[i].first;
                bot->Begin();
                auto t0 = std::chrono::steady_clock::now();
                while (!bot->done) app->RunFrame();
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                frames += bot->result.frames;
                moves += bot->result.movesUsed;
                clears += bot->result.result == "clear";
                ++runs;
            }
            ++seed;
        }
    }
    state.counters["frames_per_s"] = double(frames) / seconds;
    state.counters["moves_per_s"] = double(moves) / seconds;
    state.counters["x_real_time"] = double(frames) / 60.0 / seconds;
    state.counters["clear_rate"] = runs ? double(clears) / double(runs) : 0;
}
BENCHMARK(BM_BotPlaysShippedStages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
