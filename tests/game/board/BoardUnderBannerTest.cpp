// The board's cells under the play screen's top banner ad: the banner is drawn by its own camera
// above the UI, and its collider must not take the presses of the cells that happen to lie
// where its rectangle falls in board units.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/input/Input.h"
#include "engine/platform/LocalAdNetwork.h"
#include "game/app/ScreenQuery.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/services/AdManager.h"
#include "game/services/LocalAd_Manager.h"
#include "game/ui/MissionWindow.h"
#include "support/BoardFixture.h"
#include "support/PlayFixture.h"

namespace {

class BoardUnderBannerTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        savedGoalSeconds = MissionWindow::AutoDismissSeconds;
        MissionWindow::AutoDismissSeconds = 0;
    }
    void TearDown() override {
        MissionWindow::AutoDismissSeconds = savedGoalSeconds;
        PlayFixture::TearDown();
    }
    float savedGoalSeconds = 0;
};

bool Within(const engine::GameObject* hit, const engine::GameObject* piece) {
    for (const engine::Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == piece) return true;
    return false;
}

TEST_F(BoardUnderBannerTest, EveryPieceTakesThePressOnItsCellWhileTheTopBannerShows) {
    // The play screen as a developer start opens it.
    PlaySceneOptions opts;
    opts.playFromEditor = true;
    opts.tutorials = false;
    BuildPlayScene(opts);
    GameManager::Instance->m_Agreement = false;
    for (int i = 0; i < 3600 && !GameManager::Instance->m_startupDone; ++i) Frames(1);
    ASSERT_TRUE(GameManager::Instance->m_startupDone);
    GameManager::Instance->SetGameState(GAMESTATE::ThreeMatch);

    // A level whose top four rows hold no cells: the board sits low and centred.
    testsupport::StageText level;
    level.extra = R"(,"isOrderNMission":true,"missionInfo":[{"type":"OrderN","kind":"Red","count":99}])";
    for (int i = 0; i < 36; ++i) {
        level.noFloor[i] = R"({"paneltype":"Default_Empty","defence":0,"value":0})";
        level.items[i] = "None";
        level.colorsAt[i] = "None";
    }
    std::string why;
    std::optional<Stage> stage = DataManager::FromText<Stage>(level.Json(), &why);
    ASSERT_TRUE(stage) << why;
    MatchManager* mm = MatchManager::Instance;
    UI_ThreeMatch* screen = UI_ThreeMatch::Instance;
    ASSERT_NE(screen, nullptr);
    auto waiting = [&] {
        return mm->m_MatchState == MatchState::Playing && mm->m_StepType == StepType::Wait && !mm->isSwitching;
    };
    auto startAndShowTheBanner = [&] {
        const int shown = screen->m_bannersShown;
        mm->m_StageIndex = 1;
        mm->StartGame(*stage);
        for (int i = 0; i < 60 * 30 && !(waiting() && screen->m_bannersShown > shown); ++i) Frames(1);
        return waiting() && screen->m_bannersShown > shown;
    };
    // The first play shows the banner and lowers the top bar under it; the second level is laid
    // out below the lowered bar, and the banner is made again after its pieces, as when it
    // loads during play.
    ASSERT_TRUE(startAndShowTheBanner());
    auto* adapter = dynamic_cast<LocalAd_Manager*>(AdManager::Instance ? AdManager::Instance->ad_sdk : nullptr);
    ASSERT_NE(adapter, nullptr);
    adapter->Banner_Top_Hide();
    engine::LocalAdNetwork::Instance->CreateBanner(adapter->m_topBannerAd_Id, engine::BannerPosition::TopCenter);
    ASSERT_TRUE(startAndShowTheBanner());
    ASSERT_TRUE(engine::LocalAdNetwork::Instance->IsBannerShowing(adapter->m_topBannerAd_Id));

    int pieces = 0;
    for (Board* b : mm->m_ListBoard) {
        if (!b->m_item) continue;
        ++pieces;
        engine::PointerHit hit;
        const engine::Vec2 at = crumbfall::BoardScreenPoint(b->GetBoardPos());
        ASSERT_TRUE(engine::Input::Get().RaycastTop(at, hit)) << "cell " << b->X << "," << b->Y;
        EXPECT_TRUE(Within(hit.object, b->m_item->gameObject()))
            << "cell " << b->X << "," << b->Y << " at " << at.x << "," << at.y << " is taken by "
            << hit.object->name();
    }
    EXPECT_EQ(pieces, 45);
}

}  // namespace
