// Headless play by the bot over the shipped stages: moves and frames per second of the whole
// game (match engine, board, pieces, windows), without drawing. 60 frames are one second of play.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>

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
#include "game/app/StateDump.h"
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
    // CRUMBFALL_BOTBENCH_LOG=1 prints each run's result line to stderr (which stages take the frames).
    const bool logRuns = std::getenv("CRUMBFALL_BOTBENCH_LOG") != nullptr;
    int64_t frames = 0, moves = 0, clears = 0, timeouts = 0, runs = 0;
    double seconds = 0;
    {
        // The bot plays the stages as `crumbfall --bot --stage N` does, without tutorial pages:
        // a page lets only its own swap through, which the bot does not look for, so a
        // tutorial stage would only run into the frame cap. CRUMBFALL_BOTBENCH_TUTORIALS=1
        // shows them anyway.
        game.BuildScene(std::getenv("CRUMBFALL_BOTBENCH_TUTORIALS") != nullptr);
        Bot* bot = GameObject::Create("Bot")->AddComponent<Bot>();
        auto play = [&](int number, const Stage& stage, uint64_t seed) {
            Random::SeedAll(seed);
            if (WindowManager::instance) WindowManager::instance->CloseAll();
            MatchManager::Instance->m_StageIndex = number;
            MatchManager::Instance->StartGame(stage);
            bot->seed = seed;
            bot->stage = number;
            bot->Begin();
            auto t0 = std::chrono::steady_clock::now();
            while (!bot->done) app->RunFrame();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            frames += bot->result.frames;
            moves += bot->result.movesUsed;
            clears += bot->result.result == "clear";
            timeouts += bot->result.result == "timeout";
            ++runs;
            if (!logRuns) return;
            std::fprintf(stderr, "seed %llu %s\n", (unsigned long long)seed, bot->result.ToJson().c_str());
            // A run that timed out says where it stood: the game's state as the play script dumps it.
            if (bot->result.result == "timeout")
                std::fprintf(stderr, "  state at the cap: %s\n", crumbfall::DumpGameState().dump().c_str());
        };
        // CRUMBFALL_BOTBENCH_RUNS=151:3,152:3 plays only those runs (stage:seed), in that order and
        // in the one scene, as the whole bench plays them: to look at one run alone or after another.
        std::vector<std::pair<int, uint64_t>> chosen;
        if (const char* list = std::getenv("CRUMBFALL_BOTBENCH_RUNS")) {
            std::istringstream in(list);
            std::string item;
            int n = 0;
            unsigned long long s = 0;
            while (std::getline(in, item, ','))
                if (std::sscanf(item.c_str(), "%d:%llu", &n, &s) == 2) chosen.emplace_back(n, s);
        }
        uint64_t seed = 1;
        for (auto _ : state) {
            if (!chosen.empty()) {
                for (auto [n, s] : chosen)
                    for (const auto& [number, stage] : stages)
                        if (number == n) play(number, stage, s);
                continue;
            }
            for (const auto& [number, stage] : stages) play(number, stage, seed);
            ++seed;
        }
    }
    state.counters["frames_per_s"] = double(frames) / seconds;
    state.counters["moves_per_s"] = double(moves) / seconds;
    state.counters["x_real_time"] = double(frames) / 60.0 / seconds;
    state.counters["clear_rate"] = runs ? double(clears) / double(runs) : 0;
    state.counters["timeouts"] = double(timeouts);
}
BENCHMARK(BM_BotPlaysShippedStages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
