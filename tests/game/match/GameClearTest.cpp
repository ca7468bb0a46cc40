// The end of a cleared level in the whole play scene: progress, the stage's record and the
// result window, each read back from the saved store as a later launch would find it, and
// written there at once.
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameData.h"
#include "game/match/MissionManager.h"
#include "game/ui/GameResultWindow.h"
#include "game/ui/MissionWindow.h"
#include "game/ui/StageItemManager.h"
#include "support/PlayFixture.h"

namespace {

// Stage 3 gives two stars from 4000 and three from 6000.
struct ClearCase {
    const char* name;
    int completeBefore;  // the highest completed stage when the level starts
    bool fromEditor;
    int lastStage;
    int currentAfter;  // GameData.gameInfo.currentStage after the clear
    int score;         // the score the level ends with
    int bestBefore, starsBefore;  // the stage's record before this play
    int stars;                    // the stars of this play
    int bestAfter, starsAfter;    // the stage's record after it
};

class GameClearTest : public testsupport::PlayFixture, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(GameClearTest, ProgressRecordAndResultWindow) {
    const ClearCase& c = GetParam();
    ASSERT_TRUE(Boot());
    GameManager* gm = GameManager::Instance;
    StageItemManager* sim = StageItemManager::Instance;
    MatchManager* mm = MatchManager::Instance;
    ASSERT_TRUE(gm && sim && mm && MissionManager::Instance);
    Frames(10);  // a first launch opens stage 1 on its own; let that happen first
    MissionWindow::AutoDismissSeconds = 0;
    gm->isPlayFromEditor = c.fromEditor;
    gm->m_GameData->gameInfo.currentStage = c.completeBefore + 1;
    ASSERT_TRUE(gm->m_GameData->SaveData());
    sim->CompleteStage = c.completeBefore;
    sim->LastStage = c.lastStage;
    StageSaveData& before = gm->m_GameData->SSD_GetData(3);
    before.m_failCnt = 2;
    before.m_bestScore = c.bestBefore;
    before.m_bestStartCnt = c.starsBefore;
    ASSERT_TRUE(before.Save());
    gm->SetGameState(GAMESTATE::ThreeMatch);
    mm->StartGame(3);
    for (int i = 0; i < 600 && !(mm->m_MatchState == MatchState::Playing && mm->m_StepType == StepType::Wait);
         ++i)
        Frames(1);
    ASSERT_EQ(mm->m_StepType, StepType::Wait);
    // The goals are met with no move left, so bonus time adds nothing to the scripted score.
    for (MissionInfo& m : MissionManager::Instance->List_MsInfo_PC) m.count = 0;
    mm->m_CSD->limit_Move = 0;
    mm->GameScore = c.score;
    const size_t writesBefore = engine::PlayerPrefs::WriteCount();
    mm->SetStep(StepType::Mission);
    EXPECT_EQ(mm->m_MatchState, MatchState::BonusTime);
    for (int i = 0; i < 3000 && mm->m_MatchState != MatchState::GameClear; ++i) Frames(1);
    ASSERT_EQ(mm->m_MatchState, MatchState::GameClear);
    // The record, the counters and the result window's progress reach the file in one write.
    EXPECT_EQ(engine::PlayerPrefs::WriteCount() - writesBefore, 1u);
    ASSERT_EQ(mm->GameScore, c.score);
    auto* w = WindowManager::instance->GetWindow<GameResultWindow>(WindowIds::game_result_window);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->gameObject()->activeSelf());
    EXPECT_EQ(w->m_starCnt, c.stars);
    EXPECT_EQ(w->m_nowScore, c.score);
    EXPECT_TRUE(sim->IsGameEndAction);
    EXPECT_EQ(sim->NowPlayEndStage, 3);
    MissionWindow::AutoDismissSeconds = 3.0f;

    // What a later launch reads from the data folder.
    engine::PlayerPrefs::Close();
    ASSERT_TRUE(engine::PlayerPrefs::Open(dataDir));
    std::unique_ptr<GameData> saved = GameData::LoadData();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->gameInfo.currentStage, c.currentAfter);
    std::optional<StageSaveData> rec = GameData::SSD_Load(3);
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->m_failCnt, 0) << "a clear ends the run of failures";
    EXPECT_EQ(rec->m_bestScore, c.bestAfter);
    EXPECT_EQ(rec->m_bestStartCnt, c.starsAfter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Clears, GameClearTest,
                         ::testing::Values(
    //        name      done  editor last after  score  best before  stars best after
    ClearCase{"newest",    2, false, 300,   4,   3999,     0, 0,     1,   3999, 1},
    ClearCase{"older",     5, false, 300,   6,   4000,  3000, 1,     2,   4000, 2},
    ClearCase{"editor",    2, true,  300,   3,   6000,     0, 0,     3,   6000, 3},
    ClearCase{"last",      2, false,   2,   3,   5999,     0, 0,     2,   5999, 2},
    ClearCase{"worse_than_the_best", 5, false, 300, 6, 6001, 9000, 3, 3, 9000, 3}),
                         [](const auto& i) { return std::string(i.param.name); });
// clang-format on

}  // namespace
