// The goals, pause and booster-buy windows on the play scene, for the rules a script cannot
// reach cheaply: the moves a replay counts as a failure, the sound switches, a missing price
// row and an ad that is still on screen when the goals' time is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/platform/LocalAdNetwork.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TableDataManager.h"
#include "game/match/MatchManager.h"
#include "game/services/AdManager.h"
#include "game/core/PlayerAssetManager.h"
#include "game/ui/GameContinueWindow.h"
#include "game/ui/ItemBuyWindow.h"
#include "game/ui/MissionWindow.h"
#include "game/ui/PauseWindow.h"
#include "game/ui/ShopWindow.h"
#include "support/PlayFixture.h"

namespace {

// Boots the game inside the test process, so a test can set match fields, call window methods
// directly and step time frame by frame. SetUp stores a later-launch save before booting and then
// waits on the map. A test calls StartStage, which returns with the goals window up, and usually
// UntilPlaying, which waits until the board accepts input. The windows, match, wallet and price
// table are reached through shared singletons, so a change made by one call is seen by the next.
class PlayWindowsTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function. Without this check
        // the boot would go on with a half-prepared fixture.
        if (HasFatalFailure()) return;
        SaveLaterLaunch(5, 1, [](GameData& gd) {
            gd.gameOption.RateRecodeChk = true;
            gd.gameAsset.CashItemCover = {false, false, false};
        });
        ASSERT_TRUE(Boot());
        Frames(60);  // the map's ads load
    }
    // Starts stage 1 from the map as its play button does; returns once the goals are up.
    MatchManager* StartStage() {
        GameManager::Instance->GameStart(1);
        GameManager::Instance->SetGameState(GAMESTATE::ThreeMatch);
        // The wait ends after 120 frames at the latest, so a stage that never shows its goals
        // fails the test instead of hanging it.
        for (int i = 0; i < 120 && !WindowManager::instance->IsActive(WindowIds::mission_window); ++i) Frames(1);
        EXPECT_TRUE(WindowManager::instance->IsActive(WindowIds::mission_window));
        return MatchManager::Instance;
    }
    bool Playing() const {
        // Both conditions are needed: the match can be in Playing while the board is still working
        // through a step. The instance is read anew on each call and may be null before the play
        // scene exists.
        MatchManager* mm = MatchManager::Instance;
        return mm && mm->m_MatchState == MatchState::Playing && mm->m_StepType == StepType::Wait;
    }
    void UntilPlaying() {
        // 900 frames are 15 s, ample for the goals window's three seconds, its close animation and
        // the board settling.
        for (int i = 0; i < 900 && !Playing(); ++i) Frames(1);
        ASSERT_TRUE(Playing());
    }
    static int Played(const char* clip, engine::AudioEvent::Kind kind = engine::AudioEvent::Kind::Play) {
        // Counts events of the given kind whose clip name begins with the given text; rfind with
        // position 0 matches only at the start. That way "play_bgm" covers whichever play track
        // was picked.
        int n = 0;
        for (const auto& e : engine::Audio::Get().Events()) n += e.kind == kind && e.clip.rfind(clip, 0) == 0;
        return n;
    }
};

TEST_F(PlayWindowsTest, AReplayWithFiveMovesLeftOrFewerCountsOneMoreFailureInARow) {
    // clang-format off
    struct Case { int movesLeft; int failsInARow; };
    // The order matters, because all three passes write to the same stage record. Six moves left
    // adds nothing, five raises the count to 1, and one raises it again to 2.
    const Case cases[] = {{6, 0}, {5, 1}, {1, 2}};
    // clang-format on
    StartStage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movesLeft);
        UntilPlaying();
        MatchManager* mm = MatchManager::Instance;
        // Sets the remaining moves directly, which saves playing the stage down to five or one.
        mm->m_CSD->limit_Move = c.movesLeft;
        auto* pause = WindowManager::instance->Open<PauseWindow>(WindowIds::pause_window);
        ASSERT_NE(pause, nullptr);
        EXPECT_EQ(mm->m_TouchState, TouchState::NotTouch) << "the board is held";
        // Taken before the replay, since the total keeps growing from pass to pass. Comparing with
        // played + 1 also shows that the second Replay call booked nothing.
        const int played = GameManager::Instance->m_GameData->SSD_GetData(1).m_totalPlayCnt;
        pause->Replay();
        pause->Replay();  // a second tap while it closes changes nothing
        for (int i = 0; i < 60 && !WindowManager::instance->IsActive(WindowIds::mission_window); ++i) Frames(1);
        ASSERT_TRUE(WindowManager::instance->IsActive(WindowIds::mission_window)) << "the stage starts again";
        const StageSaveData& rec = GameManager::Instance->m_GameData->SSD_GetData(1);
        EXPECT_EQ(rec.m_failCnt, c.failsInARow);
        EXPECT_EQ(rec.m_totalPlayCnt, played + 1) << "booked once";
        EXPECT_EQ(mm->m_CSD->limit_Move, 20) << "full moves again";
    }
}

TEST_F(PlayWindowsTest, ThePauseSwitchesClickOnlyWithSoundOnAndMuteTheAdsWithTheMusic) {
    StartStage();
    UntilPlaying();
    auto* pause = WindowManager::instance->Open<PauseWindow>(WindowIds::pause_window);
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(AdManager::Instance && AdManager::Instance->IsInit());
    auto* network = engine::LocalAdNetwork::Instance;
    ASSERT_NE(network, nullptr);
    GameData* gd = GameManager::Instance->m_GameData.get();
    const auto shown = [](engine::UISprite* s) { return s->gameObject()->activeSelf(); };
    EXPECT_TRUE(shown(pause->m_effectOn) && !shown(pause->m_effectOff));

    // Drops what the stage start has played so far. The counts below then run on without another
    // reset: 0, 0, 1 and 2 clicks.
    engine::Audio::Get().ClearEvents();
    pause->EffectSoundSetting();  // off: no click
    Frames(2);
    EXPECT_FALSE(gd->gameOption.Effect_Snd);
    EXPECT_TRUE(!shown(pause->m_effectOn) && shown(pause->m_effectOff));
    EXPECT_EQ(Played("button_click"), 0);
    pause->BGSoundSetting();  // music off, still silent: effects are off
    Frames(2);
    EXPECT_FALSE(gd->gameOption.Bg_Snd);
    EXPECT_EQ(Played("button_click"), 0);
    EXPECT_FALSE(SoundManager::Instance()->isBGMPlaying()) << "music stops at once";
    EXPECT_TRUE(network->muted()) << "ads play without sound while music is off";
    pause->EffectSoundSetting();  // on: a click
    Frames(2);
    EXPECT_EQ(Played("button_click"), 1);
    pause->BGSoundSetting();  // music on: a click and one of the play tracks
    Frames(30);
    EXPECT_EQ(Played("button_click"), 2);
    EXPECT_EQ(Played("play_bgm"), 1);
    EXPECT_TRUE(SoundManager::Instance()->isBGMPlaying());
    EXPECT_FALSE(network->muted());
    // Loads a separate copy from the store, so the check covers what was written and not just the
    // live GameData the switches changed.
    auto stored = GameData::LoadData();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->gameOption.Bg_Snd && stored->gameOption.Effect_Snd) << "saved";
}

TEST_F(PlayWindowsTest, ABoosterWithoutAPriceRowIsNotOffered) {
    StartStage();
    UntilPlaying();
    // A reference to the live table, so the resize below removes the rows the window itself looks
    // up.
    std::vector<BuyPrice>& prices = TableDataManager::Instance()->m_buyprice;
    ASSERT_GE(prices.size(), 7u);
    prices.resize(5);  // rows 0 to 4: only the hammer keeps its price
    auto* buy = WindowManager::instance->Open<ItemBuyWindow>(WindowIds::item_buy_window);
    ASSERT_NE(buy, nullptr);
    EXPECT_TRUE(buy->SetItem(0));
    EXPECT_EQ(buy->m_itemPrice, 400);
    buy = WindowManager::instance->Open<ItemBuyWindow>(WindowIds::item_buy_window);
    EXPECT_FALSE(buy->SetItem(1));
    EXPECT_FALSE(WindowManager::instance->IsActive(WindowIds::item_buy_window)) << "no offer without a price";
    // Opening a window puts the board into NotTouch. A refused offer has to undo that as well, or
    // the player would be left with no window and a board that ignores swaps.
    EXPECT_EQ(MatchManager::Instance->m_TouchState, TouchState::Switching) << "the board is free again";
    // The refusal above closed the window, so it has to be opened again before the next index can
    // be tried.
    buy = WindowManager::instance->Open<ItemBuyWindow>(WindowIds::item_buy_window);
    EXPECT_FALSE(buy->SetItem(7)) << "no such booster";
    const int coins = GameManager::Instance->m_GameData->gameAsset.MyGold;
    buy->itembuy();  // a press on a window that is gone
    EXPECT_EQ(GameManager::Instance->m_GameData->gameAsset.MyGold, coins);
}

TEST_F(PlayWindowsTest, TheGoalsWaitForAnAdOnScreenAndThenThreeSecondsMore) {
    StartStage();
    auto* w = WindowManager::instance->GetWindow<MissionWindow>(WindowIds::mission_window);
    ASSERT_NE(w, nullptr);
    AdManager* ads = AdManager::Instance;
    ASSERT_TRUE(ads->IsAdRewardedReady());
    // The empty callback grants nothing and the window's own ad button is not used, so only the
    // fact that an ad is on screen can hold the window.
    ads->ShowRewardedVideo("InGame", [] {});  // an ad from elsewhere, not the window's
    ASSERT_TRUE(AdManager::IsShowAd());
    Frames(200);  // past the three seconds
    EXPECT_TRUE(WindowManager::instance->IsActive(WindowIds::mission_window)) << "held while the ad shows";
    engine::LocalAdNetwork::Instance->CloseFullscreenAd();
    // The closed ad may take a few frames to be noticed, so the three seconds are measured from
    // the frame on which IsShowAd turns false.
    for (int i = 0; i < 10 && AdManager::IsShowAd(); ++i) Frames(1);
    ASSERT_FALSE(AdManager::IsShowAd());
    // 150 frames after the ad the window is still up, and at 210 frames, 3.5 s, it has gone. The
    // time therefore starts over in full and does not resume from what was left.
    Frames(150);  // 2.5 s of the three more
    EXPECT_TRUE(WindowManager::instance->IsActive(WindowIds::mission_window));
    EXPECT_EQ(MatchManager::Instance->m_MatchState, MatchState::PrepareGame);
    Frames(60);
    EXPECT_FALSE(WindowManager::instance->IsActive(WindowIds::mission_window));
    EXPECT_EQ(MatchManager::Instance->m_MatchState, MatchState::Playing);
}

TEST_F(PlayWindowsTest, AGoalsAdThatEndsWithoutItsRewardLeavesTheWindowWaitingForThePlayer) {
    StartStage();
    auto* w = WindowManager::instance->GetWindow<MissionWindow>(WindowIds::mission_window);
    ASSERT_NE(w, nullptr);
    const int moves = MatchManager::Instance->m_CSD->limit_Move;
    w->AdView();
    ASSERT_TRUE(AdManager::IsShowAd());
    Frames(30);
    engine::LocalAdNetwork::Instance->CloseFullscreenAd();  // closed before its countdown ran out
    // 400 frames are over six seconds, twice the normal showing time, so a timer that had been
    // started again would have closed the window by now.
    Frames(400);
    EXPECT_TRUE(WindowManager::instance->IsActive(WindowIds::mission_window)) << "the timer stays stopped";
    EXPECT_EQ(MatchManager::Instance->m_MatchState, MatchState::PrepareGame);
    w->Click_MissionPop();
    UntilPlaying();
    EXPECT_EQ(MatchManager::Instance->m_CSD->limit_Move, moves) << "no moves added";
}

TEST_F(PlayWindowsTest, CoinsFromTheShopShowAtOnceOnTheContinueOfferUnderIt) {
    StartStage();
    UntilPlaying();
    MatchManager::Instance->m_StageIndex = 21;  // a paid continue: the offer shows the balance
    auto* offer = WindowManager::instance->Open<GameContinueWindow>(WindowIds::game_continue_window);
    ASSERT_NE(offer, nullptr);
    offer->SetUI(GameContinueType::MovePlus, 2);
    ASSERT_TRUE(offer->m_nowgold && offer->m_nowgold->transform()->parent()->gameObject()->activeSelf());
    PlayerAssetManager* wallet = PlayerAssetManager::Instance;
    // Adding the difference brings the balance to exactly 1000 whatever the save held. The amount
    // is negative if there were more coins.
    wallet->AddCoin(1000 - wallet->GetCoin(), false);
    offer->nowGoldSetting();
    EXPECT_EQ(offer->m_nowgold->text(), "1,000");
    auto* shop = WindowManager::instance->Open<ShopWindow>(WindowIds::shop_window);
    ASSERT_NE(shop, nullptr);
    // Credits the shop's ad coins as a finished ad would. The offer's label is then read without
    // another nowGoldSetting call, so the shop path itself must have refreshed it.
    shop->GoldSetting(PlayerAssetManager::SHOP_AD_COIN);
    EXPECT_EQ(wallet->GetCoin(), 1200);
    EXPECT_EQ(offer->m_nowgold->text(), "1,200");
    shop->ExitClick();
    Frames(30);
    EXPECT_EQ(WindowManager::instance->OpenWindowNames().front(), "game_continue_window") << "back to the offer";
}

}  // namespace
