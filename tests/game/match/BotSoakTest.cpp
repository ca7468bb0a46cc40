// The bot plays every shipped stage with several seeds through the touch path: every run ends
// in exactly one end window within the frame cap, no rule it can see is broken, no error is
// logged (a cell busy past the watchdog, a board that never settles), and the board invariants
// hold at every settle. The stages are split into shards of ten, one test each, so that ctest
// runs them side by side.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/app/Bot.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSeeds = 3;
#else
constexpr int kSeeds = 20;
#endif
// Seeds a stage may take, past its first kSeeds, to show that it can be won at all.
constexpr int kSeedsToFindAClear = 60;
constexpr int kStagesPerShard = 10;
constexpr int kShards = 30;  // stages 1-300

bool Shipped(int n) {
    return std::filesystem::exists(std::filesystem::path(CRUMBFALL_SOURCE_DIR) / "assets/stages/A" /
                                   (std::to_string(n) + ".txt"));
}

class BotSoakTest : public MatchHarness, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MatchHarness::SetUp();
        engine::Log::SetSink([this](engine::LogLevel level, std::string_view m) {
            if (level == engine::LogLevel::Error) errors.emplace_back(m);
        });
    }
    void TearDown() override {
        engine::Log::SetSink(nullptr);
        MatchHarness::TearDown();
    }

    // One run of the bot on the level; false when the test has failed fatally.
    bool PlayOnce(Bot* bot, int stage, const Stage& level, int seed) {
        SCOPED_TRACE("stage " + std::to_string(stage) + " seed " + std::to_string(seed));
        engine::Random::SeedAll(uint64_t(seed));
        windows->CloseAll();
        match->m_StageIndex = stage;
        match->StartGame(level);
        bot->seed = uint64_t(seed);
        bot->stage = stage;
        bot->Begin();
        for (int64_t f = 0; f < bot->frameCap + 10 && !bot->done; ++f) Frames(1);
        EXPECT_TRUE(bot->done);
        if (!bot->done) return false;
        const BotResult& r = bot->result;
        EXPECT_TRUE(r.result == "clear" || r.result == "fail") << r.ToJson();
        EXPECT_TRUE(r.violations.empty()) << r.ToJson() << " " << (r.violations.empty() ? "" : r.violations[0]);
        EXPECT_EQ(OpenTerminalWindows(), 1) << r.ToJson();
        EXPECT_EQ(r.result == "clear", ResultWindow() != nullptr);
        EXPECT_TRUE(errors.empty()) << r.ToJson() << " logged: " << (errors.empty() ? "" : errors[0]);
        errors.clear();
        return !HasFatalFailure();
    }

    std::vector<std::string> errors;
};

TEST_P(BotSoakTest, EveryStageOfTheShardPlaysToOneEndWindow) {
    std::vector<int> stages;
    for (int n = GetParam() * kStagesPerShard + 1; n <= (GetParam() + 1) * kStagesPerShard; ++n)
        if (Shipped(n)) stages.push_back(n);
    // CRUMBFALL_SOAK_STAGES=179,180 plays only those stages of the shard (chasing one fault).
    if (const char* only = std::getenv("CRUMBFALL_SOAK_STAGES")) {
        const std::string list = std::string(",") + only + ",";
        std::erase_if(stages, [&](int n) { return list.find("," + std::to_string(n) + ",") == std::string::npos; });
    }
    if (stages.empty()) GTEST_SKIP() << "no stage of this shard is shipped yet";
    int seeds = kSeeds;
    if (const char* s = std::getenv("CRUMBFALL_SOAK_SEEDS")) seeds = std::max(1, std::atoi(s));
    Bot* bot = engine::GameObject::Create("Bot")->AddComponent<Bot>();
    bot->frameCap = 60 * 60 * 10;
    int settles = 0;
    int settlesInFlight = 0;
    bot->onSettle = [&] {
        ++settles;
        if (HasFailure()) return;
        // A range hit that was put off (a cake's rings, a line's far cells) may still go off
        // while the level waits for a swap; its end wakes the matching again. The board is
        // checked when nothing is in flight; a cell that stays busy is the watchdog's error.
        for (Board* b : match->m_ListBoard)
            if (b->IsItemBrusting || b->IsPanelBrusting || b->PanelBrustingCount != 0 || b->IsDropAnim) {
                ++settlesInFlight;
                return;
            }
        CheckInvariants();
        CheckPools();
    };
    int totalClears = 0;
    for (int stage : stages) {
        std::string why;
        std::optional<Stage> level = DataManager::LoadStage(stage, 0, &why);
        ASSERT_TRUE(level) << "stage " << stage << ": " << why;
        int clears = 0, played = 0;
        for (int seed = 1; seed <= seeds; ++seed, ++played) {
            if (!PlayOnce(bot, stage, *level, seed)) return;
            clears += bot->result.result == "clear";
        }
        // Every shipped stage is meant to be won: a bot that never clears one has found a
        // stage (or a rule) whose goals cannot be met. The hardest stages clear a few runs in
        // twenty, so a short run (the sanitizer build's) says nothing about them.
        if (seeds >= kSeeds && kSeeds >= 20) {
            for (int seed = seeds + 1; clears == 0 && seed <= kSeedsToFindAClear; ++seed, ++played) {
                if (!PlayOnce(bot, stage, *level, seed)) return;
                clears += bot->result.result == "clear";
            }
            EXPECT_GT(clears, 0) << "stage " << stage << " was never cleared in " << played << " runs";
        }
        std::printf("stage %d: %d of %d cleared\n", stage, clears, played);
        totalClears += clears;
    }
    EXPECT_GT(settles, settlesInFlight) << "the board was never checked at rest";
    EXPECT_GT(totalClears, 0) << "no stage of the shard was ever cleared";
}

INSTANTIATE_TEST_SUITE_P(Stages, BotSoakTest, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return "From" + std::to_string(i.param * kStagesPerShard + 1);
                         });

}  // namespace
