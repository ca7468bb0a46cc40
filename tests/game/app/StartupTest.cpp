/*
 * Runs the game's start from outside: most tests bring up the play scene through the fixture, step
 * it frame by frame and look at the game state, the stored preferences and the open windows. What
 * one launch stores decides how the next one goes, so preferences and environment variables are
 * set before the scene is built, and Relaunch stands between two launches of one test. The
 * remaining tests need no running game: they drive a hand-made GameManager or call its static
 * helpers with tables of inputs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/TableDataManager.h"
#include "game/match/MatchManager.h"
#include "game/ui/Windows.h"
#include "game/ui/UI_Base.h"
#include "game/ui/WindowManager.h"
#include "support/PlayFixture.h"

namespace {

class StartupTest : public testsupport::PlayFixture {};

TEST_F(StartupTest, FirstLaunchPlaysStageOneSecondGoesToTheMap) {
    // LC_ALL and LC_MESSAGES outrank LANG in the usual locale lookup, so both are cleared;
    // otherwise the machine's own setting could hide the Korean one.
    setenv("LANG", "ko_KR.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    ASSERT_TRUE(Boot());
    Frames(5);  // the stage start runs a frame after the loading screen ends
    EXPECT_EQ(GameManager::Instance->GetGameState(), GAMESTATE::ThreeMatch);
    ASSERT_NE(MatchManager::Instance, nullptr);
    EXPECT_EQ(MatchManager::Instance->m_StageIndex, 1);
    EXPECT_TRUE(MatchManager::Instance->m_CSD.has_value());
    EXPECT_EQ(TableDataManager::Instance()->CurrentLanguage(), TableDataManager::Language::KO)
        << "the first launch takes the device's language";
    EXPECT_FALSE(GameManager::Instance->m_GameData->gameOption.GamePlayFirst);
    EXPECT_EQ(UI_Main::Instance->m_Process, 4) << "the bar advances four times";

    // The second launch reads the stored language, not the device's, and goes to the map.
    setenv("LANG", "fr_FR.UTF-8", 1);
    Relaunch();
    ASSERT_TRUE(Boot());
    EXPECT_EQ(GameManager::Instance->GetGameState(), GAMESTATE::WorldMap);
    EXPECT_EQ(TableDataManager::Instance()->CurrentLanguage(), TableDataManager::Language::KO);
    EXPECT_FALSE(GameManager::Instance->m_GameData->gameOption.GamePlayFirst);
    // The environment belongs to the whole process, so the French setting would otherwise reach
    // the tests that run later.
    unsetenv("LANG");
}

TEST_F(StartupTest, StoredAgreementOpensNoWindow) {
    SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
    ASSERT_TRUE(Boot());
    EXPECT_EQ(WindowManager::instance->GetWindow(WindowIds::agreement_window), nullptr);
}

TEST_F(StartupTest, TheStartWaitsForTheAgreementAndStoresIt) {
    BuildPlayScene();
    // Far more frames than the wait for the window needs, so the checks below also show that time
    // alone does not carry the start past the question.
    Frames(300);
    auto* w = WindowManager::instance->GetWindow<AgreementWindow>(WindowIds::agreement_window);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->gameObject()->activeSelf());
    EXPECT_FALSE(GameManager::Instance->m_startupDone) << "the start went on without the player's answer";
    EXPECT_NE(GameManager::Instance->GetGameState(), GAMESTATE::ThreeMatch);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("GamePlayAgreement", 0), 0);

    w->OnClickOk();
    // Steps one frame at a time and stops once the start is done; the limit of 600 makes a stuck
    // start fail the next check instead of hanging the run.
    for (int i = 0; i < 600 && !GameManager::Instance->m_startupDone; ++i) Frames(1);
    EXPECT_TRUE(GameManager::Instance->m_startupDone);
    Frames(30);  // its close animation
    EXPECT_FALSE(w->gameObject()->activeSelf());
    // Stored on disk: the next launch asks no more.
    Relaunch();
    acceptAgreement = false;
    ASSERT_TRUE(Boot());
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("GamePlayAgreement", 0), 1);
    EXPECT_EQ(WindowManager::instance->GetWindow(WindowIds::agreement_window), nullptr);
}

TEST_F(StartupTest, ServicesThatNeverAnswerDoNotHoldTheLoadingScreen) {
    engine::Notifications::Get().ScriptPermissionAnswer(engine::PermissionStatus::Pending);
    SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
    BuildPlayScene();
    // Set after BuildPlayScene, which provides the instance, and before the first frame. One
    // second keeps the wait well inside the 600 frames allowed below.
    GameManager::Instance->m_serviceWaitSeconds = 1.0f;
    int frames = 0;
    while (!GameManager::Instance->m_startupDone && frames < 600) {
        Frames(1);
        ++frames;
    }
    EXPECT_TRUE(GameManager::Instance->m_startupDone);
    EXPECT_FALSE(GameManager::Instance->IsRequestNotificationPermission);
}

// Counts the screen hooks of one root.
struct CountingRoot : UI_Base {
    int starts = 0, ends = 0;
    // The overrides do not call the base class, so the counters are the whole effect of a hook.
    void StartUI() override { ++starts; }
    void EndUI() override { ++ends; }
};

TEST_F(StartupTest, SetGameStateOnTheCurrentStateDoesNothing) {
    engine::GameObject* o = engine::GameObject::Create("gm");
    auto* gm = o->AddComponent<GameManager>();
    auto* a = engine::GameObject::Create("a")->AddComponent<CountingRoot>();
    a->m_GameState = GAMESTATE::Main;
    auto* b = engine::GameObject::Create("b")->AddComponent<CountingRoot>();
    b->m_GameState = GAMESTATE::WorldMap;
    // Main's root comes first and WorldMap's third; the null between them checks that a state
    // without a root is passed over.
    gm->m_uiRootInfo = {a, nullptr, b};
    gm->SetGameState(GAMESTATE::Main);
    // A repeat that ran the change again would raise a->starts to 2 or a->ends to 1.
    gm->SetGameState(GAMESTATE::Main);
    EXPECT_EQ(a->starts, 1);
    EXPECT_EQ(a->ends, 0);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    gm->SetGameState(GAMESTATE::WorldMap);
    EXPECT_EQ(a->ends, 1);
    EXPECT_EQ(b->starts, 1);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_TRUE(b->gameObject()->activeSelf());
}

// Screens no taller than 16:9 portrait keep 5.9 and 1.0, landscape and square ones too. 1080 x
// 2400 is taller: (2400 / 1080) / (1920 / 1080) = 1.25 gives the UI size, while the play size is
// 7.37, not the 7.375 that 5.9 x 1.25 would give; EXPECT_FLOAT_EQ is tight enough to tell these
// apart.
TEST(GameManagerTest, CameraSizes) {
    struct Case {
        int w, h;
        float play, ui;
    } cases[] = {
        {1080, 1920, 5.9f, 1.0f}, {1080, 2400, 7.37f, 1.25f}, {1536, 2048, 5.9f, 1.0f},
        {1920, 1080, 5.9f, 1.0f}, {1000, 1000, 5.9f, 1.0f},   {540, 960, 5.9f, 1.0f},
    };
    for (auto& c : cases) {
        auto [play, ui] = GameManager::CameraSizes(c.w, c.h);
        EXPECT_FLOAT_EQ(play, c.play) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(ui, c.ui) << c.w << "x" << c.h;
    }
}

// The encoding and the region are dropped, so pt_BR gives pt, except for Chinese, where the region
// picks the script: zh_CN gives zh_cn, and a bare zh falls back to en. Languages outside the
// supported set, such as th and hi, and an empty locale give en as well.
TEST(GameManagerTest, LanguageFromLocale) {
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {
        {"ko_KR.UTF-8", "ko"}, {"th_TH.UTF-8", "en"}, {"zh_CN.UTF-8", "zh_cn"}, {"zh_TW", "zh_tw"},
        {"zh", "en"},          {"pt_BR", "pt"},       {"ms_MY", "ms"},          {"hi_IN", "en"},
        {"ar_EG.UTF-8", "ar"}, {"nl", "nl"},          {"", "en"},
    };
    for (auto& c : cases) EXPECT_EQ(GameManager::LanguageCodeFromLocale(c.locale), c.code) << c.locale;
}

}  // namespace
