// Random stages from the editor are stages the game plays: the bot plays each layout to an end
// with the goals and moves of a shipped stage, through the touch path.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Random.h"
#include "game/app/Bot.h"
#include "game/core/DataManager.h"
#include "game/editor/EditorManager.h"
#include "support/Harness.h"

namespace {

// Builds six random layouts in the editor, turns each into a Stage through the editor's own save
// text, and has one bot play them on the match harness. The layout comes from the editor, while
// goals, moves and star scores come from stage 1, so a failure points at the layout. The bot is
// reused from seed to seed, and Begin starts it again after each StartGame.
class EditorRandomStageTest : public testsupport::MatchHarness {};

TEST_F(EditorRandomStageTest, RandomLayoutsPlayToAnEnd) {
    std::optional<Stage> rules = DataManager::FromText<Stage>([] {
        std::ifstream in(std::filesystem::path(CRUMBFALL_SOURCE_DIR) / "assets/stages/A/1.txt", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }());
    ASSERT_TRUE(rules);
    ASSERT_FALSE(rules->missionInfo.empty());
    Bot* bot = engine::GameObject::Create("Bot")->AddComponent<Bot>();
    // 18000 frames, five minutes of play at 60 frames a second.
    bot->frameCap = 60 * 60 * 5;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EditorManager ed;
        ed.m_StageFolder = std::filesystem::temp_directory_path() / "crumbfall-editor-random";
        ed.m_Stage = 900;
        ed.Start();
        // Seeding comes right before RandomStage, so numbers drawn during Start cannot change the
        // layout that belongs to a seed.
        engine::Random::SeedAll(seed);
        ed.RandomStage();
        ed.Answer(true);
        std::string why;
        std::optional<Stage> level = DataManager::FromText<Stage>(ed.SaveText(), &why);
        ASSERT_TRUE(level) << why;
        level->missionInfo = rules->missionInfo;
        level->limit_Move = rules->limit_Move;
        level->scoreStar1 = rules->scoreStar1;
        level->scoreStar2 = rules->scoreStar2;
        level->scoreStar3 = rules->scoreStar3;
        windows->CloseAll();
        match->m_StageIndex = 900;
        match->StartGame(*level);
        bot->seed = seed;
        bot->stage = 900;
        bot->Begin();
        // Ten frames more than the cap, 18010 in all, so a bot that never finishes fails the next
        // assertion instead of hanging the test.
        for (int64_t f = 0; f < bot->frameCap + 10 && !bot->done; ++f) Frames(1);
        ASSERT_TRUE(bot->done);
        EXPECT_TRUE(bot->result.result == "clear" || bot->result.result == "fail") << bot->result.ToJson();
        EXPECT_TRUE(bot->result.violations.empty()) << bot->result.ToJson();
        EXPECT_GT(bot->result.movesUsed, 0) << "the layout takes moves";
    }
}

}  // namespace
