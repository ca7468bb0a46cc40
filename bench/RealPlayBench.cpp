// One frame of real play, drawn: the in-play screen at 540 x 960 over a full board, with the
// HUD, a line piece set off by a swap (the line blast, its particle burst and the floating
// scores), the pieces falling into the gap and any cascade after it. Every frame is
// timed on its own (logic and drawing by the offscreen software renderer); the counters are
// the median and the 95th percentile of those frames in milliseconds.
//   Arg 0: the legacy draw path (every triangle as emitted), for the figures of before.
//   Arg 1: the current draw path.
//
// Each round waits for the board to settle, swaps a row-clearing line piece into a line of three
// in the middle of the board, then runs until the board waits for the player again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/HeadlessGame.h"
#include "engine/core/Random.h"
#include "engine/render/RenderSystem.h"
#include "game/board/Board.h"
#include "game/core/DataManager.h"
#include "game/match/MatchManager.h"
#include "game/board/Item.h"
#include "game/ui/WindowManager.h"

namespace {

constexpr int kStage = 12;
constexpr int kRoundsPerIteration = 5;
constexpr int kFrameCap = 1200;  // a round that does not settle within 20 s of play ends the run

bool Waiting() {
    MatchManager* mm = MatchManager::Instance;
    return mm && mm->m_MatchState == MatchState::Playing && mm->m_StepType == StepType::Wait && !mm->isSwitching &&
           !mm->SpecialEffect;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(q * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void BM_RealPlayFrame(benchmark::State& state) {
    using namespace engine;
    HeadlessGame game;
    if (!game.Start(state, 9, "crumbfall-realplay-bench", true)) return;
    std::optional<Stage> stage = DataManager::LoadStage(kStage, 0);
    if (!stage) {
        state.SkipWithError("no stage to play");
        return;
    }
    game.BuildScene();
    struct DrawPath {
        explicit DrawPath(bool legacy) { RenderSystem::Get().SetLegacyDrawPath(legacy); }
        ~DrawPath() { RenderSystem::Get().SetLegacyDrawPath(false); }
    } drawPath(state.range(0) == 0);
    auto runUntilWaiting = [&](std::vector<double>* times) {
        for (int i = 0; i < kFrameCap; ++i) {
            if (i > 0 && Waiting()) return true;
            const auto t0 = std::chrono::steady_clock::now();
            game.app->RunFrame();
            const auto t1 = std::chrono::steady_clock::now();
            if (times) times->push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        return Waiting();
    };
    std::vector<double> times;
    int blasts = 0;
    for (auto _ : state) {
        // A fresh start of the stage each time (untimed), so its goals are never met.
        Random::SeedAll(9);
        if (WindowManager::instance) WindowManager::instance->CloseAll();
        MatchManager::Instance->m_StageIndex = kStage;
        MatchManager::Instance->StartGame(*stage);
        if (!runUntilWaiting(nullptr)) {
            state.SkipWithError("the stage did not settle");
            return;
        }
        for (int r = 0; r < kRoundsPerIteration; ++r) {
            // Row 4 reads R R . with a red line piece above the gap: the swap drops it into the
            // line of three, which sets it off along the row.
            MatchManager* mm = MatchManager::Instance;
            Board* left2 = mm->GetBoard(2, 4);
            Board* left1 = mm->GetBoard(3, 4);
            Board* gap = mm->GetBoard(4, 4);
            Board* above = mm->GetBoard(4, 3);
            if (!left2 || !left1 || !gap || !above || !left2->m_item || !left1->m_item || !gap->m_item) {
                state.SkipWithError("the board has no pieces in the middle");
                return;
            }
            left2->m_item->SetColor(ColorType::RED);
            left1->m_item->SetColor(ColorType::RED);
            if (gap->m_item->m_Color == ColorType::RED) gap->m_item->SetColor(ColorType::BLUE);
            Item* line = above->GenItem(ItemType::Line_X, ColorType::RED, false, false);
            if (!line) {
                state.SkipWithError("no line piece");
                return;
            }
            const int scoreBefore = mm->GameScore;
            mm->Switching(line, gap->m_item);
            if (!runUntilWaiting(&times)) {
                state.SkipWithError("a round did not settle");
                return;
            }
            // A row of nine cleared scores far more than a plain line of three.
            if (mm->GameScore - scoreBefore >= 300) ++blasts;
        }
    }
    if (blasts == 0) {
        state.SkipWithError("the line piece never went off");
        return;
    }
    state.counters["median_ms"] = Percentile(times, 0.5);
    state.counters["p95_ms"] = Percentile(times, 0.95);
    state.counters["frames"] = double(times.size());
    state.counters["blasts"] = double(blasts);
}
BENCHMARK(BM_RealPlayFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
