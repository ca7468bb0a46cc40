// The result, continue and game-over windows in the whole play scene: what a clear pays and
// stores, what a failure offers and takes, and that every answer is given once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/platform/LocalAdNetwork.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/DataManager.h"
#include "game/core/GameData.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/TableDataManager.h"
#include "engine/platform/GamesService.h"
#include "game/core/DateTime.h"
#include "game/core/TimeManager.h"
#include "game/match/MatchManager.h"
#include "game/services/GPGS_Manager.h"
#include "game/ui/AdRewardWindow.h"
#include "game/match/MissionManager.h"
#include "game/services/AdManager.h"
#include "game/ui/GameContinueWindow.h"
#include "game/ui/GameResultWindow.h"
#include "game/ui/StageItemManager.h"
#include "support/PlayFixture.h"

namespace {

using engine::LocalAdNetwork;

// A clear is worth one star at least, and each threshold reached adds one more. With 4000 and
// 6000, a score of 3999 gives 1, 4000 gives 2 and 6000 gives 3, so a score equal to a threshold
// counts as reaching it.
TEST(ResultRules, StarsComeFromTheTwoThresholdsEachOnItsOwn) {
    struct Case {
        int score;
        int stars;
    } cases[] = {{0, 1}, {3999, 1}, {4000, 2}, {5999, 2}, {6000, 3}, {-1, 1}};
    for (const Case& c : cases) EXPECT_EQ(GameResultWindow::StarsFor(c.score, 4000, 6000), c.stars) << c.score;
    // With 8000 and 6000 swapped in size, 7000 misses the first and reaches the second, which
    // gives 1 + 0 + 1 = 2. A rule that stopped at the first missed threshold would give 1.
    EXPECT_EQ(GameResultWindow::StarsFor(7000, 8000, 6000), 2) << "the third threshold alone gives two";
    EXPECT_EQ(GameResultWindow::StarsFor(2'000'000'000, 3'000'000'000LL, 4'000'000'000LL), 1)
        << "the thresholds are compared as 64-bit numbers";
}

// The argument is the best star count before this clear, and the result holds the coins for the
// first, second and third star. Stars already earned give 0, so going from one star to three pays
// 0 + 10 + 15 = 25.
TEST(ResultRules, OnlyStarsAboveThePreviousBestPay) {
    using A = std::array<int, 3>;
    EXPECT_EQ(GameResultWindow::StarCoins(0), (A{5, 10, 15}));
    EXPECT_EQ(GameResultWindow::StarCoins(1), (A{0, 10, 15}));
    EXPECT_EQ(GameResultWindow::StarCoins(2), (A{0, 0, 15}));
    EXPECT_EQ(GameResultWindow::StarCoins(3), (A{0, 0, 0}));
}

// Boots the whole play scene and plays it frame by frame. The helpers that wait return as soon as
// their condition holds, so their frame counts are upper limits, not fixed delays.
class EndWindowsTest : public testsupport::PlayFixture {
protected:
    // The manager pointers are read only after booting and the first ten frames. A failed
    // assertion here keeps the test body from running, so the tests use these pointers without
    // checking them again.
    void SetUp() override {
        PlayFixture::SetUp();
        ASSERT_TRUE(Boot());
        Frames(10);  // a first launch opens stage 1 on its own; let that happen first
        gm = GameManager::Instance;
        mm = MatchManager::Instance;
        sim = StageItemManager::Instance;
        wallet = PlayerAssetManager::Instance;
        ASSERT_TRUE(gm && mm && sim && wallet && MissionManager::Instance && LocalAdNetwork::Instance);
        // WatchAd runs a fixed 45 frames before it closes the advert, so the advert has to be
        // short enough to finish within them.
        LocalAdNetwork::Instance->settings.adSeconds = 0.5f;
    }

    // Stage `n` in play, with `complete` stages cleared before it.
    void StartStage(int n, int complete) {
        // The newest stage is the one after the last cleared: complete = 2 makes stage 3 the
        // newest, and complete = 5 makes it an older one. The same progress goes into the saved
        // data and into StageItemManager, which must agree.
        gm->m_GameData->gameInfo.currentStage = complete + 1;
        ASSERT_TRUE(gm->m_GameData->SaveData());
        sim->CompleteStage = complete;
        gm->SetGameState(GAMESTATE::ThreeMatch);
        mm->StartGame(n);
        // The board must be at rest before a test changes moves, goals or score, because Clear and
        // RunOutOfMoves force the next step from here. A failed assertion leaves only this helper,
        // not the test that called it.
        ASSERT_TRUE(RunUntil([&] { return Idle(); }, 900)) << "stage " << n << " starts";
    }
    bool Idle() const { return mm->m_MatchState == MatchState::Playing && mm->m_StepType == StepType::Wait; }
    // The condition is checked before each frame and once more after the last one, so a change
    // made by the final frame still counts, and a condition that already holds costs no frame.
    bool RunUntil(const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // The goals met with no move left, so bonus time adds nothing to `score`.
    GameResultWindow* Clear(int score) {
        // With every goal count at zero and no moves left, the forced Mission step finds the stage
        // cleared. The score is set before that step because the result is worked out from it.
        for (MissionInfo& m : MissionManager::Instance->List_MsInfo_PC) m.count = 0;
        mm->m_CSD->limit_Move = 0;
        mm->GameScore = score;
        mm->SetStep(StepType::Mission);
        // ASSERT macros need a function that returns void, so this helper only records the failure
        // and may return null. Callers check the pointer before they use it.
        EXPECT_TRUE(RunUntil([&] { return Open<GameResultWindow>(WindowIds::game_result_window) != nullptr; }, 3000));
        return Open<GameResultWindow>(WindowIds::game_result_window);
    }
    // The moves run out with the goals not met.
    GameContinueWindow* RunOutOfMoves() {
        // The goal counts are left as they are, which is the one difference from Clear in what is
        // set up: the same Mission step then ends in the continue offer instead of the result.
        mm->m_CSD->limit_Move = 0;
        mm->SetStep(StepType::Mission);
        EXPECT_TRUE(RunUntil([&] { return Open<GameContinueWindow>(WindowIds::game_continue_window) != nullptr; }, 600));
        return Open<GameContinueWindow>(WindowIds::game_continue_window);
    }
    template <class W>
    W* Open(WindowIds id) const {
        // A window in its close animation counts as not open, so a test cannot pick up one that is
        // already leaving. Gone asks the manager instead, and is what tests wait on when the old
        // window must have left.
        W* w = WindowManager::instance->GetWindow<W>(id);
        return w && w->gameObject()->activeSelf() && !w->isClosing() ? w : nullptr;
    }
    bool Gone(WindowIds id) const { return !WindowManager::instance->IsActive(id); }
    bool AdReady() { return RunUntil([] { return AdManager::Instance && AdManager::Instance->IsAdRewardedReady(); }, 300); }
    // Watches the advert on screen to its end and closes it.
    void WatchAd() {
        // Without an advert on screen the rest would pass time for nothing, so that is checked
        // first. The five frames after closing let the game act on the reward before the caller
        // looks at the result.
        ASSERT_TRUE(LocalAdNetwork::Instance->IsFullscreenAdShowing());
        Frames(45);
        LocalAdNetwork::Instance->CloseFullscreenAd();
        Frames(5);
    }
    // A missing label reads as a text that no test expects, so the comparison fails with a
    // readable message instead of a crash.
    static std::string Text(engine::UILabel* l) { return l ? l->text() : "<none>"; }
    // Takes the parents into account, so an active object inside a hidden group is not shown.
    // Where a test asks about one object's own switch it uses activeSelf.
    static bool Shown(engine::GameObject* o) { return o && o->activeInHierarchy(); }

    GameManager* gm = nullptr;
    MatchManager* mm = nullptr;
    StageItemManager* sim = nullptr;
    PlayerAssetManager* wallet = nullptr;
};

// Stage 3 gives two stars from 4000 and three from 6000.
TEST_F(EndWindowsTest, AClearPaysItsNewStarsAndTheAnimationShowsWhatWasPaid) {
    // Each row is a state before the clear, a score, and what must follow. Every new star adds 100
    // to the bank up to 3,000: the first row goes from 0 to 300, while the last has 2950 + 100 =
    // 3050 and stops at 3000.
    struct Case {
        const char* name;
        int beforeStars, bankBefore, score;
        int stars, coins, newStars, bankAfter;
        // Running totals, not single payments: with one star before, the label goes +0, +10, +25.
        // The first star pays nothing and leaves the label unchanged, so it adds no step.
        const char* coinSteps;  // the coin label, step by step
        const char* bankLabel;  // after the flights
        bool bankPulse;
    } cases[] = {
        {"first clear with three stars", 0, 0, 6000, 3, 30, 3, 300, "+0 +5 +15 +30", "[A0A0A0]300[-]\n/3,000", false},
        {"replay of a three-star stage", 3, 500, 6500, 3, 0, 0, 500, "+0", "[A0A0A0]500[-]\n/3,000", false},
        {"one star before, three now", 1, 0, 6000, 3, 25, 2, 200, "+0 +10 +25", "[A0A0A0]200[-]\n/3,000", false},
        {"a score on the second threshold", 0, 0, 4000, 2, 15, 2, 200, "+0 +5 +15", "[A0A0A0]200[-]\n/3,000", false},
        {"the bank fills up", 2, 2950, 6000, 3, 15, 1, 3000, "+0 +15", "3,000", true},
    };
    int played = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameData& gd = *gm->m_GameData;
        // The rows share one game, so all balances are set again for each. Gold and stars start at
        // zero, which lets the checks below compare the wallet directly with what this clear paid.
        gd.gameAsset.MyGold = 0;
        gd.gameAsset.MyStar = 0;
        gd.gameAsset.MyReservesGold = c.bankBefore;
        gd.gameAchivenment.BestScore = 0;
        StageSaveData& before = gd.SSD_GetData(3);
        // An earlier best of 6500 is above the 6000 scored in two of the rows, which shows that a
        // lower score still pays for new stars but does not replace the stored best.
        before.m_bestScore = c.beforeStars > 0 ? 6500 : 0;
        before.m_bestStartCnt = c.beforeStars;
        ASSERT_TRUE(before.Save());
        // StartStage also saves the game data, so the balances set above are on disk before the
        // clear adds to them.
        StartStage(3, 5);
        GameResultWindow* w = Clear(c.score);
        ASSERT_NE(w, nullptr);
        ++played;
        // Paid at once, before any star shows.
        EXPECT_EQ(w->m_starCnt, c.stars);
        EXPECT_EQ(wallet->GetCoin(), c.coins);
        EXPECT_EQ(wallet->GetStar(), c.newStars);
        EXPECT_EQ(wallet->GetReservesCoin(), c.bankAfter);
        EXPECT_EQ(Text(w->m_titleTxt), "Level 3");
        EXPECT_EQ(Text(w->m_myScore), PlayerAssetManager::FormatN0(c.score));
        EXPECT_EQ(w->m_adGoldBtn->isEnabled(), c.coins > 0) << "the video bonus is for a clear with a new star";
        // The animation counts the coins up star by star and flies one coin per new star.
        std::vector<std::string> steps;
        int flying = 0;
        // The label is read on every frame and kept only when it differs from the last one, so the
        // joined text lists each value once and in order, such as "+0 +5 +15 +30".
        for (int i = 0; i < 60 * 5; ++i) {
            const std::string t = Text(w->m_rewardGold);
            if (steps.empty() || steps.back() != t) steps.push_back(t);
            // Counts the coins active in this frame, and the peak over all frames is kept. The
            // peak equals the number of new stars only if the flights overlap.
            int now = 0;
            for (engine::UISprite* coin : w->m_moveCoin) now += coin->gameObject()->activeSelf();
            flying = std::max(flying, now);
            Frames(1);
        }
        std::string joined;
        for (const std::string& s : steps) joined += (joined.empty() ? "" : " ") + s;
        EXPECT_EQ(joined, c.coinSteps);
        EXPECT_TRUE(w->m_aniEnd);
        EXPECT_EQ(w->m_nowCnt, c.stars);
        EXPECT_EQ(flying, c.newStars) << "coins in the air at once";
        EXPECT_EQ(Text(w->m_reservesCoinLabel), c.bankLabel);
        EXPECT_EQ(engine::Tweens::IsTweening(w->m_ReservesCoinBtn->transform()), c.bankPulse) << "the full bank's pulse";
        // What a later launch finds.
        std::optional<StageSaveData> rec = GameData::SSD_Load(3);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->m_bestStartCnt, std::max(c.beforeStars, c.stars));
        EXPECT_EQ(rec->m_bestScore, std::max(c.beforeStars > 0 ? 6500 : 0, c.score));
        std::unique_ptr<GameData> saved = GameData::LoadData();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->gameAsset.MyGold, c.coins);
        EXPECT_EQ(saved->gameAsset.MyReservesGold, c.bankAfter);
        EXPECT_EQ(saved->gameAchivenment.BestScore, c.score);
        // Leaves the result window before the next row changes the balances and starts the stage
        // again.
        w->restartclick();
        Frames(30);
    }
    EXPECT_EQ(played, 5);
}

TEST_F(EndWindowsTest, PressesDuringTheStarsWaitForThemAndOnlyTheLastCounts) {
    StartStage(3, 2);  // the newest stage: next leads to stage 4
    GameResultWindow* w = Clear(6000);
    ASSERT_NE(w, nullptr);
    // Short enough that the stars are still being shown, which the next check confirms. The
    // presses below are held only in that phase.
    Frames(20);
    ASSERT_FALSE(w->m_aniEnd);
    w->PlayExit();
    w->nextlevelclick();  // replaces the exit
    Frames(10);
    EXPECT_NE(Open<GameResultWindow>(WindowIds::game_result_window), nullptr) << "nothing visible yet";
    EXPECT_EQ(gm->GetGameState(), GAMESTATE::ThreeMatch);
    ASSERT_TRUE(RunUntil([&] { return w->m_aniEnd; }, 300));
    ASSERT_TRUE(RunUntil([&] { return Gone(WindowIds::game_result_window); }, 120));
    // The held press runs when the animation ends. Stage 4 rather than the map shows that the
    // later press took the place of the earlier one and was not queued behind it.
    ASSERT_TRUE(RunUntil([&] { return mm->m_StageIndex == 4; }, 120)) << "the next stage starts, not the map";
    EXPECT_EQ(gm->GetGameState(), GAMESTATE::ThreeMatch);
    EXPECT_EQ(sim->NowPlayStage, 4);

    // Play again acts at once, even during the stars, and nothing held runs after it.
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 900));
    w = Clear(6000);
    ASSERT_NE(w, nullptr);
    Frames(5);
    w->PlayExit();    // held
    w->restartclick();
    w->nextlevelclick();  // the window is leaving: nothing
    ASSERT_TRUE(RunUntil([&] { return Gone(WindowIds::game_result_window); }, 60));
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 900));
    EXPECT_EQ(mm->m_StageIndex, 4);
    EXPECT_EQ(gm->GetGameState(), GAMESTATE::ThreeMatch);
    // Time enough for a held press to show itself: had the exit survived the restart, the state
    // would have changed to the map.
    Frames(200);
    EXPECT_EQ(gm->GetGameState(), GAMESTATE::ThreeMatch) << "the held exit never ran";
}

// Next goes straight on only from the newest stage, and only if another follows. Row one has 7
// stages cleared, so stage 3 is old. In row two stage 3 is the newest, but it is also the last.
TEST_F(EndWindowsTest, NextAfterAnOlderStageOrTheLastStageGoesToTheMap) {
    struct Case {
        const char* name;
        int stage, complete, last;
    } cases[] = {{"an older stage", 3, 7, 300}, {"the last stage", 3, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->LastStage = c.last;
        StartStage(c.stage, c.complete);
        GameResultWindow* w = Clear(4000);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(RunUntil([&] { return w->m_aniEnd; }, 300));
        w->nextlevelclick();
        ASSERT_TRUE(RunUntil([&] { return gm->GetGameState() == GAMESTATE::WorldMap; }, 120));
        sim->LastStage = 300;
    }
}

TEST_F(EndWindowsTest, TheVideoCoinBonusPaysOncePerOpening) {
    StartStage(3, 5);
    GameResultWindow* w = Clear(6000);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(AdReady());
    ASSERT_TRUE(RunUntil([&] { return w->m_aniEnd; }, 300));
    // Taken after the animation, when the clear's own 30 coins are in the wallet, so the
    // differences below hold only the bonus.
    const int coins = wallet->GetCoin();
    w->OnClickAdGold();
    w->OnClickAdGold();  // a second tap while the video starts
    WatchAd();
    Frames(60);
    EXPECT_EQ(wallet->GetCoin(), coins + 150);
    // The label adds the bonus to the clear's payment: 30 + 150 = 180. A second tap that also paid
    // would show 330.
    EXPECT_EQ(Text(w->m_rewardGold), "+180");
    EXPECT_FALSE(w->m_adGoldBtn->isEnabled());
    // Another video must be ready first, otherwise the refusal below could come from a missing
    // advert instead of the spent bonus.
    ASSERT_TRUE(AdReady());
    w->OnClickAdGold();
    EXPECT_FALSE(LocalAdNetwork::Instance->IsFullscreenAdShowing()) << "the bonus is spent";
    EXPECT_EQ(wallet->GetCoin(), coins + 150);
    EXPECT_EQ(GameData::LoadData()->gameAsset.MyGold, coins + 150) << "saved";

    // During the close animation no button acts.
    w->restartclick();
    // The presses follow in the same frame as the restart, so the window is still there to receive
    // them. Only its closing state turns them away.
    ASSERT_TRUE(w->isClosing());
    w->OnClickAdGold();
    w->OnClickAdItem();
    w->PlayExit();
    EXPECT_FALSE(LocalAdNetwork::Instance->IsFullscreenAdShowing());
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 900));
    EXPECT_EQ(gm->GetGameState(), GAMESTATE::ThreeMatch);
}

TEST_F(EndWindowsTest, ALevelFileShowsItsStarsAndStoresAndPaysNothing) {
    gm->SetGameState(GAMESTATE::ThreeMatch);
    // A packaged stage serves as the content of the file, so 6000 earns three stars here as well.
    // Index 0 and the file flag are set before the start, to mark that no numbered stage is in
    // play.
    std::optional<Stage> level = DataManager::LoadStage(3, 0);
    ASSERT_TRUE(level);
    mm->m_StageIndex = 0;
    mm->m_LevelFromFile = true;
    mm->m_LevelFile = *level;
    mm->StartGame(*level);
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 900));
    GameResultWindow* w = Clear(6000);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_starCnt, 3);
    EXPECT_EQ(wallet->GetCoin(), 0);
    EXPECT_EQ(wallet->GetReservesCoin(), 0);
    // No record may appear under index 0, the number the file is played with.
    EXPECT_FALSE(GameData::SSD_Load(0));
    ASSERT_TRUE(RunUntil([&] { return w->m_aniEnd; }, 300));
    EXPECT_EQ(Text(w->m_rewardGold), "+0");
    // Play again starts the file over, not a packaged stage.
    w->restartclick();
    ASSERT_TRUE(RunUntil([&] { return Gone(WindowIds::game_result_window) && Idle(); }, 900));
    EXPECT_TRUE(mm->m_LevelFromFile);
    // Clear left the move count at zero, so the full count shows that the level was really loaded
    // again.
    EXPECT_EQ(mm->m_CSD->limit_Move, level->limit_Move);
}

TEST_F(EndWindowsTest, AClearReportsItsScoresAndAchievementsOnlyWhileSignedIn) {
    // Gives the best score of the named board, or -1 when the board is missing or holds no score
    // yet. The -1 is written as int64_t because all returns of a lambda without a stated type must
    // agree.
    auto board = [](const char* name) {
        for (const engine::LeaderboardEntry& e : engine::GamesService::Get().Leaderboards())
            if (e.id == GPGS_Manager::Id(name) && e.hasScore) return e.bestScore;
        return int64_t(-1);
    };
    auto unlocked = [](const char* name) {
        for (const engine::AchievementState& a : engine::GamesService::Get().Achievements())
            if (a.id == GPGS_Manager::Id(name)) return a.unlocked;
        return false;
    };
    // Signed out: nothing is sent and nothing is kept for later.
    StartStage(3, 2);
    GameResultWindow* w = Clear(6000);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunUntil([&] { return w->m_aniEnd; }, 300));
    Frames(5);
    EXPECT_EQ(board("leaderboard_high_score"), -1);
    w->restartclick();

    engine::GamesService::Get().Authenticate(nullptr);
    Frames(2);
    ASSERT_TRUE(GPGS_Manager::Instance && GPGS_Manager::Instance->IsAuthenticated());
    gm->m_GameData->gameAchivenment.BestScore = 0;
    StartStage(4, 3);  // the newest stage, a first clear with three stars
    w = Clear(12000);
    ASSERT_NE(w, nullptr);
    // The boards are read shortly after the window opens, the achievements only after the last
    // star. Reading both at the end would hide that they are sent at different times.
    Frames(5);
    EXPECT_EQ(board("leaderboard_high_score"), 12000);
    EXPECT_EQ(board("leaderboard_best_stage"), 4);
    EXPECT_EQ(board("leaderboard_star_collector"), gm->m_GameData->TotalStarCount());
    EXPECT_FALSE(unlocked("achievement_clear_score_10000")) << "the score counts at the last star";
    ASSERT_TRUE(RunUntil([&] { return w->m_aniEnd; }, 300));
    Frames(5);
    EXPECT_TRUE(unlocked("achievement_clear_score_5000"));
    EXPECT_TRUE(unlocked("achievement_clear_score_10000"));
    EXPECT_FALSE(unlocked("achievement_clear_score_15000"));
    // A score of 12000 passes 5000 and 10000 but not 15000, so two steps are counted.
    EXPECT_EQ(gm->m_GameData->gameAchivenment.ClearPointIndex, 2);
    EXPECT_EQ(GameData::LoadData()->gameAchivenment.BestScore, 12000);
}

TEST_F(EndWindowsTest, NextAndExitShowADueInterstitialFirstAndPlayAgainNever) {
    // Makes the interval between adverts count as over, then waits until an interstitial can be
    // shown. Each check calls it right before the press, so an advert that stays away does so
    // because of the button and not for lack of one.
    auto due = [&] {
        TimeManager::Instance->m_adTime = DateTime();  // long ago
        return RunUntil([] { return AdManager::Instance->IsInterstitial(); }, 300);
    };
    StartStage(13, 12);
    GameResultWindow* w = Clear(6000);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunUntil([&] { return w->m_aniEnd; }, 300));
    ASSERT_TRUE(due());
    w->restartclick();
    EXPECT_FALSE(LocalAdNetwork::Instance->IsFullscreenAdShowing()) << "play again shows no advert";
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 900));

    w = Clear(6000);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunUntil([&] { return w->m_aniEnd; }, 300));
    ASSERT_TRUE(due());
    w->nextlevelclick();
    ASSERT_TRUE(LocalAdNetwork::Instance->IsFullscreenAdShowing());
    Frames(10);
    EXPECT_TRUE(WindowManager::instance->IsActive(WindowIds::game_result_window)) << "up until the advert ends";
    // The move to the next stage waits for the advert: the window stays up and the stage index
    // unchanged until the advert is closed.
    EXPECT_EQ(mm->m_StageIndex, 13);
    WatchAd();
    ASSERT_TRUE(RunUntil([&] { return mm->m_StageIndex == 14 && Idle(); }, 900));

    GameContinueWindow* c = RunOutOfMoves();
    ASSERT_NE(c, nullptr);
    c->Click_EndGame();
    GameOverWindow* o = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (o = Open<GameOverWindow>(WindowIds::game_over_window)) != nullptr; }, 60));
    ASSERT_TRUE(due());
    o->GameOverExit();
    ASSERT_TRUE(LocalAdNetwork::Instance->IsFullscreenAdShowing());
    // Leaving from game over keeps the same order, with the map coming only after the advert.
    EXPECT_EQ(gm->GetGameState(), GAMESTATE::ThreeMatch);
    WatchAd();
    ASSERT_TRUE(RunUntil([&] { return gm->GetGameState() == GAMESTATE::WorldMap; }, 120));
}

// Two ways into the same reward box, one paid with stars and one with a video. Both are opened
// from a single result window, so the second also shows that the box can be used again.
TEST_F(EndWindowsTest, TheStarExchangeAndTheGiftBoxOpenTheRewardBoxWhichPaysOnce) {
    GameData& gd = *gm->m_GameData;
    // Set before the stage starts, because the clear adds its stars to this count: 2 + 3 = 5.
    gd.gameAsset.MyStar = 2;  // three new stars make the 5 of the first exchange
    gd.gameAsset.ExchangesStar = 0;
    StartStage(3, 5);
    GameResultWindow* w = Clear(6000);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunUntil([&] { return w->m_aniEnd; }, 300));
    ASSERT_EQ(wallet->GetStar(), 5);
    const std::vector<int> before = wallet->GetItemCountList();
    w->OnClickExchangesStar();
    auto* box = Open<AdRewardWindow>(WindowIds::ad_reward_window);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->m_itemType1, box->m_itemType2) << "two different boosters";
    EXPECT_NE(box->m_itemType1, AdRewardWindow::ItemType::Gold);
    EXPECT_EQ(wallet->GetStar(), 5) << "the stars go when the reward is taken";
    box->OnClickOpen();
    // The box needs time to open before its content can be taken. The second take must change
    // nothing, or the gain below would be 4 instead of 2.
    Frames(90);
    box->OnClickRecv();
    box->OnClickRecv();
    Frames(30);
    EXPECT_EQ(wallet->GetStar(), 0);
    EXPECT_EQ(wallet->GetExchangesStar(), 1);
    int gained = 0;
    // The test does not depend on which two boosters were drawn. It adds up the growth of all
    // three counts, and two different boosters of one each make 2.
    for (int i = 0; i < 3; ++i) gained += wallet->GetItemCount(i) - before[size_t(i)];
    EXPECT_EQ(gained, 2);
    EXPECT_EQ(w->m_exchangesItme0, -1);
    w->OnClickExchangesStar();
    EXPECT_EQ(Open<AdRewardWindow>(WindowIds::ad_reward_window), nullptr) << "too few stars now";

    // The gift for a video: 150 coins and a booster, then the cool time.
    ASSERT_TRUE(AdReady());
    const int coins = wallet->GetCoin();
    w->OnClickAdItem();
    WatchAd();
    box = Open<AdRewardWindow>(WindowIds::ad_reward_window);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_itemType1, AdRewardWindow::ItemType::Gold);
    EXPECT_EQ(box->m_itemCount1, 150);
    EXPECT_FALSE(w->m_adItemBtn->isEnabled());
    box->OnClickOpen();
    Frames(90);
    box->OnClickRecv();
    Frames(60);
    EXPECT_EQ(wallet->GetCoin(), coins + 150);
    EXPECT_EQ(Text(w->m_rewardGold), "+180");
    EXPECT_TRUE(TimeManager::Instance->IsAdGiftCoolTime());
    EXPECT_TRUE(w->m_adItemCoolLabel->gameObject()->activeSelf()) << "the cool time counts down";
    // Only the minutes and the colon are compared, because the seconds depend on the moment of
    // reading.
    EXPECT_EQ(Text(w->m_adItemCoolLabel).substr(0, 3), "29:");
    w->OnClickAdItem();
    EXPECT_FALSE(LocalAdNetwork::Instance->IsFullscreenAdShowing()) << "nothing during the cool time";

    // The next clear starts with the gift off while its cool time runs.
    w->restartclick();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 900));
    w = Clear(6000);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->m_adItemBtn->isEnabled());
}

// --- continue ------------------------------------------------------------------------------

TEST_F(EndWindowsTest, TheContinueOfferDependsOnTheStageTheFailureAndTheVideo) {
    struct Case {
        const char* name;
        int stage, failCnt;
        bool videoReady;
        GameContinueType type;
        bool priceGroup, videoMark, balance;
        // The label is filled even when its group is hidden: a first failure at stage 21 reads
        // "300" while the video mark is shown in place of the price.
        const char* price;
        int info;
    } cases[] = {
        {"stage 20, first failure", 20, 1, true, GameContinueType::MovePlus, true, false, false, "FREE", 44},
        {"stage 20, third failure", 20, 3, true, GameContinueType::MovePlus_Item2, true, false, false, "FREE", 44},
        {"stage 21, first failure, video", 21, 1, true, GameContinueType::MovePlus, false, true, false, "300", 44},
        {"stage 21, first failure, no video", 21, 1, false, GameContinueType::Bomb_MovePlus, false, true, false, "300", 47},
        {"stage 21, second failure", 21, 2, true, GameContinueType::MovePlus_Item1, true, false, true, "500", 44},
        {"stage 21, fourth failure", 21, 4, true, GameContinueType::Bomb_MovePlus_Item2, true, false, true, "800", 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalAdNetwork::Instance->settings.loadFails = !c.videoReady;
        if (c.videoReady) {
            ASSERT_TRUE(AdReady());
        }
        mm->m_StageIndex = c.stage;
        auto* w = WindowManager::instance->Open<GameContinueWindow>(WindowIds::game_continue_window);
        ASSERT_NE(w, nullptr);
        w->SetUI(c.type, c.failCnt);
        EXPECT_EQ(Shown(w->m_continuGold), c.priceGroup);
        EXPECT_EQ(Shown(w->m_freeContinue->gameObject()), c.videoMark);
        EXPECT_EQ(Shown(w->m_nowgold->gameObject()), c.balance);
        EXPECT_EQ(Text(w->m_continueGoldLabel), c.price);
        EXPECT_EQ(Text(w->m_infoTxt), TableDataManager::Instance()->GetLocalizeText(c.info));
        EXPECT_EQ(Text(w->m_title), "Level " + std::to_string(c.stage));
        int panels = 0;
        for (size_t i = 0; i < w->m_continueList.size(); ++i) {
            panels += w->m_continueList[i]->activeSelf();
            // The value of the offer type is also the index of its panel, so the order of the list
            // and of the enum must stay the same.
            EXPECT_EQ(w->m_continueList[i]->activeSelf(), int(i) == int(c.type)) << i;
        }
        EXPECT_EQ(panels, 1);
        EXPECT_TRUE(Shown(w->m_continueButton));
        WindowManager::instance->CloseAll();
        LocalAdNetwork::Instance->settings.loadFails = false;
    }
}

TEST_F(EndWindowsTest, AContinueAboveStageTwentyTakesAVideoThenCoinsAndEachTapGrantsOnce) {
    StartStage(21, 25);
    gm->m_GameData->gameAsset.MyGold = 1200;
    // The video must be loaded before the moves run out, because the offer for a first failure
    // depends on whether one is ready.
    ASSERT_TRUE(AdReady());
    // First failure: a video.
    GameContinueWindow* w = RunOutOfMoves();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_failCnt, 1);
    w->Click_Continue();
    ASSERT_TRUE(LocalAdNetwork::Instance->IsFullscreenAdShowing()) << "placement Continue";
    EXPECT_NE(Open<GameContinueWindow>(WindowIds::game_continue_window), nullptr) << "open until the reward";
    WatchAd();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 600));
    // The failure left zero moves and the continue adds five. A reward granted twice would leave
    // ten.
    EXPECT_EQ(mm->m_CSD->limit_Move, 5);
    EXPECT_EQ(wallet->GetCoin(), 1200) << "a video continue costs no coins";

    // Second failure: 500 coins; a double tap pays once (the coins would cover two).
    w = RunOutOfMoves();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_continueGold, 500);
    // With 1200 coins a second payment would go through and leave 200, so 700 proves a single one.
    // Calling the coin step on its own afterwards must not pay either.
    w->Click_Continue();
    w->Click_Continue();
    w->ContinuCoinChk();
    EXPECT_EQ(wallet->GetCoin(), 700);
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 600));
    EXPECT_EQ(mm->m_CSD->limit_Move, 5);
    EXPECT_EQ(GameData::LoadData()->gameAsset.MyGold, 700) << "saved";

    // Third failure: 800 coins, more than there are: nothing is taken and the offer stays.
    w = RunOutOfMoves();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_continueGold, 800);
    EXPECT_EQ(w->m_continueType, GameContinueType::MovePlus_Item2);
    w->Click_Continue();
    Frames(10);
    EXPECT_EQ(wallet->GetCoin(), 700);
    EXPECT_EQ(mm->m_MatchState, MatchState::GameFail);
    EXPECT_TRUE(WindowManager::instance->IsActive(WindowIds::game_continue_window));
    ASSERT_TRUE(WindowManager::instance->IsActive(WindowIds::shop_window)) << "the shop opens on top";
    // The first name in the list is the window on top, so the shop covers the offer and does not
    // replace it.
    EXPECT_EQ(WindowManager::instance->OpenWindowNames().front(), "shop_window");
    WindowManager::instance->GetWindow(WindowIds::shop_window)->Close();
    ASSERT_TRUE(RunUntil([&] { return Gone(WindowIds::shop_window); }, 60));
    // Giving up (the back key answers the same) leads to game over.
    w->BackButtonClick();
    w->Click_EndGame();
    ASSERT_TRUE(RunUntil([&] { return Open<GameOverWindow>(WindowIds::game_over_window) != nullptr; }, 60));
    ASSERT_TRUE(RunUntil([&] { return Gone(WindowIds::game_continue_window); }, 60));
}

TEST_F(EndWindowsTest, AnOfferWithoutItsPanelOrPriceRowIsNotMade) {
    mm->m_StageIndex = 21;
    auto* w = WindowManager::instance->Open<GameContinueWindow>(WindowIds::game_continue_window);
    ASSERT_NE(w, nullptr);
    // The value 9 has no panel in the list. The offer is then withheld as a whole, with the button
    // hidden and no panel left on.
    w->SetUI(GameContinueType(9), 1);
    EXPECT_FALSE(Shown(w->m_continueButton)) << "no panel for that offer";
    EXPECT_FALSE(w->OfferShown());
    for (engine::GameObject* panel : w->m_continueList) EXPECT_FALSE(panel->activeSelf());

    std::vector<BuyPrice>& prices = TableDataManager::Instance()->m_buyprice;
    // The price table is shared by the whole game, so a copy is kept and put back at the end.
    // Cutting it to two rows leaves a second failure without a price.
    const std::vector<BuyPrice> kept = prices;
    prices.resize(2);
    // More than any price in the table above, so the refusal below cannot come from a lack of
    // coins.
    gm->m_GameData->gameAsset.MyGold = 5000;
    w->SetUI(GameContinueType::MovePlus, 2);
    EXPECT_FALSE(Shown(w->m_continueButton)) << "no price row for a second failure";
    w->Click_Continue();
    w->ContinuCoinChk();
    EXPECT_EQ(wallet->GetCoin(), 5000);
    EXPECT_TRUE(WindowManager::instance->IsActive(WindowIds::game_continue_window));
    w->SetUI(GameContinueType::MovePlus, 1);
    EXPECT_TRUE(Shown(w->m_continueButton)) << "the first failure needs no price";
    prices = kept;
}

// --- game over -----------------------------------------------------------------------------

TEST_F(EndWindowsTest, GameOverCountsTheFailureAndLeadsToAReplayOrTheMap) {
    StartStage(5, 9);
    // A copy, not a reference, because the live record changes when the failure is counted and the
    // old numbers are needed for comparison.
    const StageSaveData before = gm->m_GameData->SSD_GetData(5);
    GameContinueWindow* c = RunOutOfMoves();
    ASSERT_NE(c, nullptr);
    c->Click_EndGame();
    GameOverWindow* w = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (w = Open<GameOverWindow>(WindowIds::game_over_window)) != nullptr; }, 60));
    EXPECT_EQ(Text(w->m_title), "Level 5");
    // Read from storage while the game-over window is still up, so the failure is saved before the
    // player chooses what to do next.
    std::optional<StageSaveData> rec = GameData::SSD_Load(5);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->m_totalPlayCnt, before.m_totalPlayCnt + 1);
    EXPECT_EQ(rec->m_totalFailCnt, before.m_totalFailCnt + 1);

    // Taken from the stage data, since running out of moves has set the count of the stage in play
    // to zero.
    const int full = DataManager::LoadStage(5, 0)->limit_Move;
    w->ReplayClick();
    w->GameOverExit();  // the window is leaving: nothing
    ASSERT_TRUE(RunUntil([&] { return Idle(); }, 900));
    EXPECT_EQ(gm->GetGameState(), GAMESTATE::ThreeMatch);
    EXPECT_EQ(mm->m_StageIndex, 5);
    EXPECT_EQ(mm->m_CSD->limit_Move, full) << "the stage starts over with all its moves";

    c = RunOutOfMoves();
    ASSERT_NE(c, nullptr);
    c->Click_EndGame();
    ASSERT_TRUE(RunUntil([&] { return (w = Open<GameOverWindow>(WindowIds::game_over_window)) != nullptr; }, 60));
    // The back key acts as the exit does and leads to the map. The replay was a play of its own,
    // so the stored failures now stand two above the start.
    w->BackButtonClick();
    ASSERT_TRUE(RunUntil([&] { return gm->GetGameState() == GAMESTATE::WorldMap; }, 120));
    EXPECT_EQ(GameData::SSD_Load(5)->m_totalFailCnt, before.m_totalFailCnt + 2);
}

}  // namespace
