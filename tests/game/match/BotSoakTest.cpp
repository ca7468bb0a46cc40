// The bot plays every shipped stage with several seeds through the touch path: every run ends
// in exactly one end window within the frame cap, no rule it can see is broken, and the board
// invariants hold at every settle.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/app/Bot.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSeeds = 3;
#else
constexpr int kSeeds = 20;
#endif
constexpr int kSeedsToExpectAClear = 20;

// Every stage file shipped, in number order (a range of numbers may be missing while its stages
// are still being made).
std::vector<int> ShippedStages() {
    std::vector<int> out;
    for (int n = 1; n <= 300; ++n)
        if (std::filesystem::exists(std::filesystem::path(CRUMBFALL_SOURCE_DIR) / "assets/stages/A" /
                                    (std::to_string(n) + ".txt")))
            out.push_back(n);
    return out;
}

class BotSoakTest : public MatchHarness {};

TEST_F(BotSoakTest, EveryShippedStagePlaysToOneEndWindow) {
    std::vector<int> stages = ShippedStages();
    ASSERT_GE(stages.size(), 5u);
    int seeds = kSeeds;
    if (const char* s = std::getenv("CRUMBFALL_SOAK_SEEDS")) seeds = std::max(1, std::atoi(s));
    Bot* bot = engine::GameObject::Create("Bot")->AddComponent<Bot>();
    bot->frameCap = 60 * 60 * 10;
    int settles = 0;
    bot->onSettle = [&] {
        ++settles;
        if (HasFailure()) return;
        CheckInvariants();
        CheckPools();
    };
    int totalClears = 0;
    for (int stage : stages) {
        std::string why;
        std::optional<Stage> level = DataManager::LoadStage(stage, 0, &why);
        ASSERT_TRUE(level) << "stage " << stage << ": " << why;
        int clears = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            SCOPED_TRACE("stage " + std::to_string(stage) + " seed " + std::to_string(seed));
            engine::Random::SeedAll(uint64_t(seed));
            windows->CloseAll();
            match->m_StageIndex = stage;
            match->StartGame(*level);
            bot->seed = uint64_t(seed);
            bot->stage = stage;
            bot->Begin();
            for (int64_t f = 0; f < bot->frameCap + 10 && !bot->done; ++f) Frames(1);
            ASSERT_TRUE(bot->done);
            const BotResult& r = bot->result;
            EXPECT_TRUE(r.result == "clear" || r.result == "fail") << r.ToJson();
            EXPECT_TRUE(r.violations.empty())
                << r.ToJson() << " " << (r.violations.empty() ? "" : r.violations[0]);
            EXPECT_EQ(OpenTerminalWindows(), 1) << r.ToJson();
            EXPECT_EQ(r.result == "clear", ResultWindow() != nullptr);
            clears += r.result == "clear";
            if (HasFatalFailure()) return;
        }
        std::printf("stage %d: %d of %d cleared\n", stage, clears, seeds);
        // Every shipped stage is meant to be won: a bot that never clears one has found a
        // stage (or a rule) whose goals cannot be met. The hardest stages clear a few runs in
        // twenty, so a short run (the sanitizer build's) says nothing about them; it must still
        // clear some stage.
        if (seeds >= kSeedsToExpectAClear) {
            EXPECT_GT(clears, 0) << "stage " << stage << " was never cleared in " << seeds << " runs";
        }
        totalClears += clears;
    }
    EXPECT_GT(settles, 0);
    EXPECT_GT(totalClears, 0) << "no stage was ever cleared";
}

}  // namespace
