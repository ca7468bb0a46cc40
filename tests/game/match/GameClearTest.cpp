// The end of a cleared level in the whole play scene: progress, the stage's record and the
// result window.
#include "game/core/GameData.h"
#include "game/match/MissionManager.h"
#include "game/ui/MatchWindows.h"
#include "game/ui/StageItemManager.h"
#include "support/PlayFixture.h"

namespace {

struct ClearCase {
    const char* name;
    int completeBefore;  // the highest completed stage when the level starts
    bool fromEditor;
    int lastStage;
    int currentAfter;  // GameData.gameInfo.currentStage after the clear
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
    sim->CompleteStage = c.completeBefore;
    sim->LastStage = c.lastStage;
    gm->m_GameData->SSD_GetData(3).m_failCnt = 2;
    gm->SetGameState(GAMESTATE::ThreeMatch);
    mm->StartGame(3);
    for (int i = 0; i < 600 && !(mm->m_MatchState == MatchState::Playing && mm->m_StepType == StepType::Wait);
         ++i)
        Frames(1);
    ASSERT_EQ(mm->m_StepType, StepType::Wait);
    for (MissionInfo& m : MissionManager::Instance->List_MsInfo_PC) m.count = 0;
    mm->SetStep(StepType::Mission);
    EXPECT_EQ(mm->m_MatchState, MatchState::BonusTime);
    for (int i = 0; i < 3000 && mm->m_MatchState != MatchState::GameClear; ++i) Frames(1);
    ASSERT_EQ(mm->m_MatchState, MatchState::GameClear) << c.name;
    EXPECT_EQ(gm->m_GameData->gameInfo.currentStage, c.currentAfter) << c.name;
    StageSaveData& rec = gm->m_GameData->SSD_GetData(3);
    EXPECT_EQ(rec.m_failCnt, 0) << c.name;
    EXPECT_EQ(rec.m_bestScore, mm->GameScore) << c.name;
    EXPECT_EQ(rec.m_bestStartCnt, mm->StarsForScore(mm->GameScore)) << c.name;
    auto* w = WindowManager::instance->GetWindow<GameResultWindow>(WindowIds::game_result_window);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->gameObject()->activeSelf());
    EXPECT_TRUE(sim->IsGameEndAction);
    EXPECT_EQ(sim->NowPlayEndStage, 3);
    MissionWindow::AutoDismissSeconds = 1.0f;
}

INSTANTIATE_TEST_SUITE_P(Clears, GameClearTest,
                         ::testing::Values(ClearCase{"newest", 2, false, 300, 4},
                                           ClearCase{"older", 5, false, 300, 6},
                                           ClearCase{"editor", 2, true, 300, 3},
                                           ClearCase{"last", 2, false, 2, 3}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
