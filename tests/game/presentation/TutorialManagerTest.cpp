// The tutorial on the booted game, through its own operations: how an abort differs from an
// end, the swap gate of a page, the booster unlock and its one save, and the buttons' layout.
#include <gtest/gtest.h>

#include "engine/ui/UIButton.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/core/DataManager.h"
#include "game/core/GameData.h"
#include "game/core/TableDataManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/TutorialManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/ui/MissionWindow.h"
#include "support/PlayFixture.h"

namespace {

// Checks the tutorial against a live board: what its pages block, show and record, and what is
// left when they end. Play starts a stage and returns once the board waits, with a page possibly
// open on top, and the tests then swap, press the page's buttons or end the game. The central
// difference is how a tutorial ends: a finished one is marked as seen and does not come back,
// while one cut off by leaving or by a new stage is not marked. The later tests feed the page
// loader their own text and check the shipped pages against the stage files and the play screen.
class TutorialManagerTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        SaveLaterLaunch(20);
        savedGoalSeconds = MissionWindow::AutoDismissSeconds;
        MissionWindow::AutoDismissSeconds = 0;
        ASSERT_TRUE(Boot());
        Frames(20);
        mm = MatchManager::Instance;
        tm = TutorialManager::Instance;
        ASSERT_NE(mm, nullptr);
        ASSERT_NE(tm, nullptr);
        ASSERT_FALSE(tm->List_TutoInfo.empty()) << "the play scene reads the shipped pages";
    }
    // Puts back the static dismiss time, which would otherwise carry over into later tests.
    void TearDown() override {
        MissionWindow::AutoDismissSeconds = savedGoalSeconds;
        PlayFixture::TearDown();
    }
    // Starts a stage as the stage list does and runs until it waits for a swap.
    bool Play(int stage) {
        GameManager::Instance->SetGameState(GAMESTATE::ThreeMatch);
        GameManager::Instance->GameStart(stage);
        for (int i = 0; i < 900; ++i) {
            Frames(1);
            // The stage index is compared too, so the old stage's waiting board is not taken for
            // the new one. An open tutorial does not hold this back, because the tests need to
            // stop underneath a page.
            if (mm->m_StageIndex == stage && mm->m_MatchState == MatchState::Playing && mm->m_StepType == StepType::Wait &&
                !mm->isSwitching)
                return true;
        }
        return false;
    }
    // Null when there is no board at the place; a board without an item also gives null.
    Item* At(int x, int y) const {
        Board* b = mm->GetBoard(x, y);
        return b ? b->m_item : nullptr;
    }
    float savedGoalSeconds = 0;
    MatchManager* mm = nullptr;
    TutorialManager* tm = nullptr;
};

TEST_F(TutorialManagerTest, LeavingMidTutorialEndsItAtOnceWithNothingLeftAndNothingRecorded) {
    ASSERT_TRUE(Play(1));
    ASSERT_TRUE(tm->isTutorial);
    EXPECT_EQ(tm->List_Mask.size(), 4u);
    EXPECT_EQ(tm->seedsQueued(), 3);
    EXPECT_TRUE(mm->m_IsFocus) << "the page's focus cells pulse";
    // Three sides of the gate: neither cell on the page, both cells marked for touch, and one
    // marked cell with one that is only lit. Only the second pair may swap.
    EXPECT_FALSE(tm->TrySwitchingApply(At(0, 0), At(1, 0))) << "a swap outside the page's cells is refused";
    EXPECT_TRUE(tm->TrySwitchingApply(At(4, 4), At(4, 5)));
    EXPECT_FALSE(tm->TrySwitchingApply(At(4, 4), At(3, 4))) << "a highlighted cell without touch only shows";

    mm->EndGame();  // what leaving for the map does (game over, the result window's exit)
    EXPECT_FALSE(tm->isTutorial);
    EXPECT_TRUE(tm->List_Mask.empty());
    EXPECT_FALSE(tm->Root->activeSelf());
    EXPECT_EQ(tm->CurrentInfo, nullptr);
    EXPECT_EQ(tm->CurrentInfoIndex, 0);
    // The flag is static, so it would outlive the stage and seed the next board if the abort did
    // not clear it.
    EXPECT_FALSE(Board::IsTutorialSeed) << "the seeds of a stage that went go with it";
    EXPECT_FALSE(mm->m_IsFocus);
    EXPECT_FALSE(TutorialManager::IsSeen(1)) << "an abort is not a finished tutorial";
    Frames(30);

    // A stage without a page shows whether the abort left anything behind: a stale flag, root or
    // mask would still be there.
    ASSERT_TRUE(Play(2));
    EXPECT_FALSE(tm->isTutorial) << "stage 2 has no page and nothing gates it";
    EXPECT_FALSE(tm->Root->activeSelf());
    EXPECT_TRUE(tm->List_Mask.empty());
}

TEST_F(TutorialManagerTest, ANewStageStartingUnderAPageDropsTheOldPageFirst) {
    ASSERT_TRUE(Play(1));
    ASSERT_TRUE(tm->isTutorial);
    // No EndGame in between, so the start of stage 3 has to clear away stage 1's page by itself.
    ASSERT_TRUE(Play(3));  // e.g. the result window's next stage
    ASSERT_TRUE(tm->isTutorial);
    ASSERT_NE(tm->CurrentInfo, nullptr);
    EXPECT_EQ(tm->CurrentInfo->m_Stage, 3);
    // Compared with the page's own number of cells; masks left from stage 1 would make the list
    // longer.
    EXPECT_EQ(tm->List_Mask.size(), tm->CurrentInfo->List_MaskBoard.size()) << "only stage 3's windows";
    EXPECT_FALSE(TutorialManager::IsSeen(1));
}

TEST_F(TutorialManagerTest, TheBoosterUnlockSavesOnceAndItsHudTargetStaysWhereItWas) {
    GameData* gd = GameManager::Instance->m_GameData.get();
    ASSERT_EQ(tm->TutorialItemUnlockStage.at(0), 6);
    // Locks the three boosters before the stage starts, since it is the start that lifts the
    // cover.
    gd->gameAsset.CashItemCover = {true, true, true};
    UI_ThreeMatch* hud = UI_ThreeMatch::Instance;
    engine::Transform* slot = hud->m_cashItemButtons[0]->transform();
    const engine::Vec3 before = slot->localPosition();
    // The counter may already have moved, so later checks are made against this value and not
    // against 0.
    const int saves = tm->coverSaves();
    ASSERT_TRUE(Play(6));
    ASSERT_TRUE(tm->isTutorial);
    EXPECT_FALSE(gd->gameAsset.CashItemCover[0]) << "the hammer is unlocked at stage 6";
    // Stage 6 unlocks the first booster only; the second keeps its cover.
    EXPECT_TRUE(gd->gameAsset.CashItemCover[1]);
    EXPECT_FALSE(hud->m_cashItemCovers[0]->activeSelf());
    EXPECT_EQ(tm->coverSaves(), saves + 1);
    EXPECT_EQ(tm->TouchPoints().size(), 1u) << "the slot is a touch target: the finger points at it";
    EXPECT_TRUE(tm->Arrow->activeSelf());
    // The slot takes its press through the layer's window.
    EXPECT_TRUE(tm->InWindow({slot->position().x, slot->position().y}));
    // 300 units above the slot is outside the opening, so the window covers the slot and not the
    // whole screen.
    EXPECT_FALSE(tm->InWindow({slot->position().x, slot->position().y + 300}));

    // The page has no successor, so Next ends the tutorial; the 30 frames, 0.5 s, leave time for
    // it to close.
    tm->OnClick_Next();
    Frames(30);
    EXPECT_FALSE(tm->isTutorial);
    EXPECT_EQ(tm->coverSaves(), saves + 1) << "ending the page saves nothing more";
    EXPECT_EQ(slot->localPosition(), before) << "the target is not moved, nor left moved";
    EXPECT_FALSE(tm->Arrow->activeSelf());
    ASSERT_TRUE(Play(6));
    EXPECT_FALSE(tm->isTutorial) << "seen";
    EXPECT_EQ(tm->coverSaves(), saves + 1) << "an unlocked booster is not saved again";
}

TEST_F(TutorialManagerTest, APageLaysOutItsButtonsByItsPlaceInTheTutorial) {
    const std::string pages = R"({"pages": [
        {"stage": 90, "page": 0, "text": 3100, "cells": [{"x": 0, "y": 0}]},
        {"stage": 90, "page": 1, "text": 0, "cells": [{"x": 1, "y": 1, "touch": true}, {"x": 2, "y": 1, "touch": true},
                                                       {"x": 3, "y": 1, "touch": true}]},
        {"stage": 90, "page": 2, "text": 3101, "cells": [{"x": 0, "y": 0}]},
        {"stage": 91, "page": 0, "text": 3100, "cells": [{"x": 4, "y": 4, "touch": true}, {"x": 4, "y": 5, "touch": true}]}]})";
    ASSERT_TRUE(tm->LoadPagesText(pages));
    // Stage 20 only supplies a running board. The pages for 90 and 91 are opened on it by hand
    // through Tutorial_Start, so those stages need no files.
    ASSERT_TRUE(Play(20));
    auto shown = [](engine::GameObject* b) { return b->activeSelf(); };
    auto x = [](engine::GameObject* b) { return b->transform()->localPosition().x; };

    ASSERT_TRUE(tm->Tutorial_Start(90, 0, 10));
    EXPECT_TRUE(shown(tm->Btn_Next));  // no touch point: Next at the right, Skip at the left
    EXPECT_EQ(x(tm->Btn_Next), 120);
    EXPECT_TRUE(shown(tm->Btn_Skip));
    EXPECT_EQ(x(tm->Btn_Skip), -120);
    EXPECT_TRUE(tm->TalkBox->activeSelf());
    tm->OnClick_Next();
    Frames(30);
    ASSERT_TRUE(tm->isTutorial);
    EXPECT_EQ(tm->CurrentInfo->m_Page, 1);
    EXPECT_FALSE(shown(tm->Btn_Next)) << "a page with touch cells shows only Skip";
    EXPECT_TRUE(shown(tm->Btn_Skip));
    EXPECT_EQ(x(tm->Btn_Skip), 0);
    EXPECT_FALSE(tm->TalkBox->activeSelf()) << "text 0: no talk box";
    // A swap of two of its three touch cells ends the whole tutorial.
    tm->SwitchingApply(At(1, 1), At(2, 1));
    Frames(30);
    EXPECT_FALSE(tm->isTutorial);

    ASSERT_TRUE(tm->Tutorial_Start(91, 0, 10));
    EXPECT_TRUE(shown(tm->Btn_Next)) << "the only page shows Next, also with touch cells";
    EXPECT_EQ(x(tm->Btn_Next), 0);
    EXPECT_FALSE(shown(tm->Btn_Skip));
    tm->OnClick_Next();  // pressed before the swap: the tutorial ends after 0.2 s
    // 8 frames are 0.133 s, before the 0.2 s end; 16 are 0.267 s, after it.
    Frames(8);
    EXPECT_TRUE(tm->isTutorial);
    Frames(8);
    EXPECT_FALSE(tm->isTutorial);
    EXPECT_TRUE(TutorialManager::IsSeen(91)) << "ended by the player's own button";
}

TEST_F(TutorialManagerTest, EveryShippedPageHasItsTextsCellsOnItsStageAndItsHudObjects) {
    TableDataManager* tables = TableDataManager::Instance();
    UI_ThreeMatch* hud = UI_ThreeMatch::Instance;
    int pages = 0;
    for (const TutorialInfo& p : tm->List_TutoInfo) {
        SCOPED_TRACE("stage " + std::to_string(p.m_Stage) + " page " + std::to_string(p.m_Page));
        // Counted ahead of the skip below, so pages whose stage cannot be loaded count as well.
        ++pages;
        const std::string text = tables->GetLocalizeText(p.m_TextTableIndex);
        EXPECT_NE(text, "NULL Data");
        EXPECT_FALSE(text.empty());
        std::optional<Stage> stage = DataManager::LoadStage(p.m_Stage, 0);
        // Up to stage 70 a missing file fails the test; beyond that the page's cell and target
        // checks are passed over.
        if (!stage && p.m_Stage > 70) continue;  // a later stage whose file has not landed yet
        ASSERT_TRUE(stage);
        int touch = 0;
        std::vector<std::pair<int, int>> touched;
        for (const BoardInfo& b : p.List_MaskBoard) {
            const int x = int(b.coordinate.x), y = int(b.coordinate.y);
            // The range must hold before the index below is formed. Cells lie row by row, nine to
            // a row, so (4, 5) is 4 + 9 * 5 = 49.
            ASSERT_TRUE(x >= 0 && x < 9 && y >= 0 && y < 9);
            const auto& layers = stage->panels[size_t(x + 9 * y)].listinfo;
            ASSERT_FALSE(layers.empty());
            EXPECT_NE(layers.front().paneltype, PanelType::Default_Empty) << "a window over a hole at " << x << "," << y;
            if (b.touch) {
                ++touch;
                touched.push_back({x, y});
            }
        }
        EXPECT_TRUE(touch == 0 || touch == 2) << "a page's swap names its two cells";
        if (touch == 2) {
            // The two distances added give 1 only for cells side by side: (4,4) and (4,5) make 0 +
            // 1, while a diagonal pair makes 2.
            EXPECT_EQ(std::abs(touched[0].first - touched[1].first) + std::abs(touched[0].second - touched[1].second), 1)
                << "the two cells are neighbours";
        }
        // Targets are stored by name and looked up beneath the play screen, so a renamed object
        // shows up here.
        for (const TargetInfo& t : p.List_MaskTarget) EXPECT_NE(hud->transform()->Find(t.object), nullptr) << t.object;
        EXPECT_FALSE(p.List_MaskBoard.empty() && p.List_MaskTarget.empty()) << "a page shows something";
    }
    // Keeps the loop from passing on an empty or cut-down list.
    EXPECT_GT(pages, 40);
    // Every stage that unlocks a booster needs a first page, as that page points the player at the
    // new slot.
    for (int stage : tm->TutorialItemUnlockStage) EXPECT_NE(tm->GetTutorialInfo(stage, 0), nullptr) << stage;
}

TEST_F(TutorialManagerTest, ABadPagesFileIsRefusedAndTheOldPagesStay) {
    // The three refusals below, for a missing stage, an unknown seed and text that is not JSON,
    // must leave this count as it is.
    const size_t n = tm->List_TutoInfo.size();
    std::string why;
    EXPECT_FALSE(tm->LoadPagesText("{\"pages\": [{\"page\": 1}]}", &why)) << "a page without a stage";
    EXPECT_FALSE(tm->LoadPagesText(R"({"pages": [{"stage": 2, "seeds": ["PINK"]}]})", &why));
    // The message has to name the seed it did not know, so the bad entry can be found in the pages
    // file.
    EXPECT_NE(why.find("PINK"), std::string::npos);
    EXPECT_FALSE(tm->LoadPagesText("not json", &why));
    EXPECT_EQ(tm->List_TutoInfo.size(), n);
}

}  // namespace
