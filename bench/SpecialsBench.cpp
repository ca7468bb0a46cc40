// Headless play of a board full of special pieces: every combination in turn is swapped on a
// field seeded with lines, crosses, bombs and butterflies, and the cascade runs with all its
// effects until the board waits again. Prints frames per second of that play (effects, tweens,
// particles and routines included; nothing is drawn).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "bench/HeadlessGame.h"
#include "engine/core/Random.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/EffectManager.h"
#include "game/ui/WindowManager.h"

namespace {

// The two pieces of one swap: a is placed at (3, 4) and b beside it at (4, 4).
struct Pair {
    ItemType a, b;
};

// The ten combinations of lines, cross, bomb and butterfly, the rainbow with each partner
// and with itself, and the ghost.
const Pair kPairs[] = {
    {ItemType::Butterfly, ItemType::Butterfly}, {ItemType::Line_X, ItemType::Butterfly},
    {ItemType::Line_Y, ItemType::Butterfly},    {ItemType::Line_X, ItemType::Line_Y},
    {ItemType::Line_C, ItemType::Butterfly},    {ItemType::Line_C, ItemType::Line_X},
    {ItemType::Bomb, ItemType::Butterfly},      {ItemType::Bomb, ItemType::Line_X},
    {ItemType::Bomb, ItemType::Line_C},         {ItemType::Bomb, ItemType::Bomb},
    {ItemType::Rainbow, ItemType::Normal},      {ItemType::Rainbow, ItemType::Line_Y},
    {ItemType::Rainbow, ItemType::Line_C},      {ItemType::Rainbow, ItemType::Bomb},
    {ItemType::Rainbow, ItemType::Butterfly},   {ItemType::Rainbow, ItemType::Rainbow},
    {ItemType::Ghost, ItemType::Bomb},
};

// A 9 x 9 field of full panels with all six colour flags on. The goal of 999999 and the limit of
// 9999 moves are far beyond the 34 swaps of a run, so neither should end play early.
std::string PlainLevel() {
    std::string json = "{\"panels\":[";
    for (int i = 0; i < 81; ++i)
        json += std::string(i ? "," : "") + "{\"listinfo\":[{\"paneltype\":\"Default_Full\",\"defence\":-1,\"value\":0}]}";
    json += "],\"defaultSpawnLine\":[true,true,true,true,true,true,true,true,true],"
            "\"appearColor\":[true,true,true,true,true,true],\"limit_Move\":9999,"
            "\"isOrderNMission\":true,\"missionInfo\":[{\"type\":\"OrderN\",\"kind\":\"Red\",\"count\":999999}],"
            "\"scoreStar1\":100,\"scoreStar2\":200,\"scoreStar3\":300}";
    return json;
}

// Stricter than the match state alone: a single board that is still bursting or dropping keeps the
// answer false. The cheap state tests come first, so the 81 boards are walked only when those
// pass. mm must not be null.
bool Waiting(MatchManager* mm) {
    if (mm->m_MatchState != MatchState::Playing || mm->m_StepType != StepType::Wait || mm->isSwitching ||
        mm->SpecialEffect)
        return false;
    for (Board* b : mm->m_ListBoard)
        if (b->IsItemBrusting || b->PanelBrustingCount > 0 || b->IsDropAnim) return false;
    return true;
}

void BM_SpecialsOnAFullBoard(benchmark::State& state) {
    using namespace engine;
    HeadlessGame game;
    if (!game.Start(state, 5, "crumbfall-specialsbench")) return;
    // Borrowed from game, which owns the app and must outlive every use of this pointer.
    engine::App* app = game.app.get();
    int64_t frames = 0, combos = 0;
    double seconds = 0, cpuSeconds = 0;  // wall time, and processor time (a shared machine)
    {
        game.BuildScene();
        MatchManager* mm = MatchManager::Instance;
        std::optional<Stage> level = DataManager::FromText<Stage>(PlainLevel());
        if (!level) {
            state.SkipWithError("level");
            return;
        }
        // Seeded once, before the board is filled. Nothing reseeds between pairs, so the second
        // iteration scatters different pieces from the first.
        Random::SeedAll(3);
        if (WindowManager::instance) WindowManager::instance->CloseAll();
        mm->StartGame(*level);
        if (WindowManager::instance) WindowManager::instance->CloseAll();
        // Waiting needs the Playing state, so it is set by hand here and the loop below only has
        // to let the board settle, for at most 3600 frames.
        mm->SetMatchState(MatchState::Playing);
        for (int i = 0; i < 3600 && !Waiting(mm); ++i) app->RunFrame();
        static const ItemType kScatter[] = {ItemType::Line_X, ItemType::Line_Y, ItemType::Line_C, ItemType::Bomb,
                                            ItemType::Butterfly};
        for (auto _ : state) {
            for (const Pair& p : kPairs) {
                // A board full of specials around the pair.
                for (int k = 0; k < 24; ++k) {
                    // The same board can be drawn twice, so 24 is an upper limit on the boards
                    // changed. Both Range calls here index arrays of exactly that size, and so
                    // rely on the upper bound being left out.
                    Board* b = mm->m_ListBoard[size_t(Random::Logic().Range(0, 81))];
                    // Boards that are empty, bursting or dropping are passed over, so no piece is
                    // replaced in the middle of its animation.
                    if (b->m_item && !b->IsItemBrusting && !b->IsDropAnim)
                        b->GenItem(kScatter[Random::Logic().Range(0, 5)], ColorType::Rnd, false, false);
                }
                // The pair is placed after the scatter, which could otherwise overwrite it.
                Board* a = mm->GetBoard(3, 4);
                Board* b = mm->GetBoard(4, 4);
                // Rainbow and Ghost are made without a colour. The second piece is checked for
                // Rainbow only, because Ghost stands first in its one pair; a pair with Ghost
                // second would need the same test there.
                a->GenItem(p.a, p.a == ItemType::Rainbow || p.a == ItemType::Ghost ? ColorType::None : ColorType::Rnd,
                           false, false);
                b->GenItem(p.b, p.b == ItemType::Rainbow ? ColorType::None : ColorType::Rnd, false, false);
                // Both clocks start after the pieces are placed, so the printed rates cover only
                // the swap and its cascade. The library's own time includes the placing too.
                const auto t0 = std::chrono::steady_clock::now();
                const std::clock_t c0 = std::clock();
                mm->Switching(a->m_item, b->m_item);
                int n = 0;
                // The body runs before the first test, so each swap gets at least one frame even
                // if the board still looks idle. Waiting is also false once play has ended, so
                // without the separate state test such a round would run on to the 3600-frame cap.
                do {
                    app->RunFrame();
                    ++n;
                } while (!Waiting(mm) && n < 60 * 60 && mm->m_MatchState == MatchState::Playing);
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                // std::clock counts the whole process, so work on other threads adds to it.
                cpuSeconds += double(std::clock() - c0) / CLOCKS_PER_SEC;
                frames += n;
                ++combos;
            }
        }
    }
    // For example, 1200 frames in 0.8 s of wall time and 0.6 s of processor time give 1500 and
    // 2000.
    const double fps = seconds > 0 ? double(frames) / seconds : 0;
    const double cpuFps = cpuSeconds > 0 ? double(frames) / cpuSeconds : 0;
    state.counters["frames_per_s"] = fps;
    state.counters["frames_per_cpu_s"] = cpuFps;
    state.counters["combinations"] = double(combos);
    std::printf("specials on a full board: %lld combinations, %lld frames, %.0f frames per second "
                "(%.0f per second of processor time)\n",
                (long long)combos, (long long)frames, fps, cpuFps);
}
// One iteration plays all 17 pairs, so the reported time is for the full set and two iterations
// make 34 combinations.
BENCHMARK(BM_SpecialsOnAFullBoard)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
