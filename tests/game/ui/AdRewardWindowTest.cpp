// The reward-box window on the booted game (the world map of a later launch): what it shows
// through its opening, and what it credits to the wallet, through its own buttons.
#include <gtest/gtest.h>

#include "engine/ui/UIButton.h"
#include "engine/input/Input.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameData.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/TimeManager.h"
#include "game/ui/AdRewardWindow.h"
#include "game/ui/WorldMapUI.h"
#include "support/PlayFixture.h"

namespace {

using Kind = AdRewardWindow::ItemType;

// Each test boots the game from a prepared save and drives the reward window through the live
// WindowManager and wallet. The checks compare the wallet with a balance read earlier in the same
// test, so they don't depend on the amounts the save starts with.
class AdRewardWindowTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // The save is written before Boot so that the booted game starts from it. All three
        // booster counts begin at zero.
        SaveLaterLaunch(4, 1, [](GameData& gd) { gd.gameAsset.MyItemCnt = {0, 0, 0}; });
        ASSERT_TRUE(Boot());
        Frames(20);
        wallet = PlayerAssetManager::Instance;
        ASSERT_NE(wallet, nullptr);
        ASSERT_NE(WindowManager::instance, nullptr);
    }
    AdRewardWindow* OpenWindow() {
        auto* w = WindowManager::instance->Open<AdRewardWindow>(WindowIds::ad_reward_window);
        EXPECT_NE(w, nullptr) << "the window has a template";
        return w;
    }
    // The search includes inactive children, so a button that exists but can't be pressed returns
    // false quietly, while a name that matches nothing also records a failure. The first button
    // with the name decides the result.
    bool Press(AdRewardWindow* w, const std::string& name) {
        for (auto* b : w->gameObject()->GetComponentsInChildren<engine::UIButton>(true))
            if (b->gameObject()->name() == name) {
                if (!b->enabled() || !b->gameObject()->activeInHierarchy()) return false;
                b->Click();
                return true;
            }
        ADD_FAILURE() << "no button " << name;
        return false;
    }
    // Taps the box and lets it shake open (0.8 s and the fly-out).
    void OpenBox(AdRewardWindow* w) {
        // A failed ASSERT here leaves only this helper, and the calling test carries on with its
        // next line.
        ASSERT_TRUE(Press(w, "open"));
        Frames(70);
        ASSERT_TRUE(w->opened());
    }
    PlayerAssetManager* wallet = nullptr;
};

TEST_F(AdRewardWindowTest, TheHotTimeGiftOpensTheWindowAndPaysOnlyWhenTaken) {
    ASSERT_TRUE(TimeManager::openHotTimeReward) << "the play scene hands the hot-time gift to the window";
    const int before = wallet->GetCoin();
    TimeManager::HotTimeRewardOffer offer;
    offer.titleText = "Hot Time Gift";
    offer.infoText = "Tap the box";
    // Only the first count is filled in, which is why the second type is expected to be None and
    // its slot to stay hidden once the box opens.
    offer.count1 = PlayerAssetManager::HOT_TIME_COIN;
    TimeManager::openHotTimeReward(offer);
    Frames(2);
    auto* w = WindowManager::instance->GetWindow<AdRewardWindow>(WindowIds::ad_reward_window);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WindowManager::instance->IsActive(WindowIds::ad_reward_window));
    EXPECT_EQ(wallet->GetCoin(), before) << "nothing is paid before the player takes it";
    EXPECT_EQ(w->m_titleLabel->text(), "Hot Time Gift");
    EXPECT_EQ(w->m_itemType1, Kind::Gold);
    EXPECT_EQ(w->m_itemType2, Kind::None);
    EXPECT_FALSE(w->m_RecvBtn->activeSelf()) << "Receive waits for the box to open";
    OpenBox(w);
    EXPECT_TRUE(w->m_slot1->activeSelf());
    EXPECT_FALSE(w->m_slot2->activeSelf());
    EXPECT_EQ(w->m_itemLabel1->text(), "x500");
    EXPECT_EQ(w->m_adItemCount->text(), "x2") << "without a third reward the video doubles";
    ASSERT_TRUE(Press(w, "receive"));
    EXPECT_EQ(wallet->GetCoin(), before + 500);
}

TEST_F(AdRewardWindowTest, ASecondTapOnReceiveWhileTheWindowClosesPaysNothingMore) {
    auto* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    int calls = 0, got1 = -1;
    // Item2 is the booster at wallet index 1, so a single receive should add 40 coins and 2 to
    // GetItemCount(1). The callback captures locals by reference and must not run after this test
    // body ends.
    w->SetItem(80, 81, Kind::Gold, Kind::Item2, 40, 2, [&](int c1, int, int) {
        ++calls;
        got1 = c1;
    });
    const int coins = wallet->GetCoin();
    const int bombs = wallet->GetItemCount(1);
    OpenBox(w);
    EXPECT_TRUE(w->m_slot1->activeSelf());
    EXPECT_TRUE(w->m_slot2->activeSelf());
    // The handler is called directly because Press would skip a disabled or hidden button and
    // never reach it. Two calls fall in the same frame and a third comes one frame later; if each
    // paid, the wallet would gain 120 coins instead of 40.
    w->OnClickRecv();
    w->OnClickRecv();  // the close animation still runs: a double tap
    Frames(1);
    w->OnClickRecv();
    Frames(60);
    EXPECT_EQ(wallet->GetCoin(), coins + 40);
    EXPECT_EQ(wallet->GetItemCount(1), bombs + 2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got1, 40);
    EXPECT_FALSE(WindowManager::instance->IsActive(WindowIds::ad_reward_window));
}

TEST_F(AdRewardWindowTest, AThirdRewardOfNoKindShowsX0AndCreditsNothingExtra) {
    auto* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->SetItem(80, 81, Kind::Gold, Kind::None, 3, 0, nullptr);
    // FromInt(7) gives None, the kind this test needs for the third reward.
    w->SetAdItem(AdRewardWindow::FromInt(7), 0);
    EXPECT_EQ(w->m_itemType3, Kind::None);
    EXPECT_EQ(w->m_adItemCount->text(), "x0");
    EXPECT_EQ(w->m_adItemCount->transform()->localPosition().x, 55) << "the count stands beside the icon";
    const int coins = wallet->GetCoin();
    OpenBox(w);
    ASSERT_TRUE(Press(w, "receive"));
    EXPECT_EQ(wallet->GetCoin(), coins + 3);
    // Reopened, the count label is back at its designed place with "x2".
    Frames(40);
    auto* again = OpenWindow();
    // Opening again returns the same window object, so whatever SetAdItem changed has to be reset
    // on opening or it would show up in the next reward.
    ASSERT_EQ(again, w);
    EXPECT_EQ(w->m_adItemCount->text(), "x2");
    EXPECT_NE(w->m_adItemCount->transform()->localPosition().x, 55);
    EXPECT_FALSE(w->m_adItemSptite->gameObject()->activeSelf());
    EXPECT_FALSE(w->isAditem);
}

TEST_F(AdRewardWindowTest, TheStarExchangeHandsOutTwoBoostersAndIsPaidWhenTheyAreTaken) {
    const int price = wallet->GetMaxExchangesStar();
    // Adding the price plus 3 makes the exchange affordable with stars left over, so the later
    // check sees exactly the price leave the wallet.
    wallet->AddStar(price + 3);
    const int stars = wallet->GetStar();
    const std::vector<int> boosters = wallet->GetItemCountList();
    ASSERT_NE(WorldMapUI::instance, nullptr);
    WorldMapUI::instance->OnClickExchangesStar();
    Frames(2);
    auto* w = WindowManager::instance->GetWindow<AdRewardWindow>(WindowIds::ad_reward_window);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WindowManager::instance->IsActive(WindowIds::ad_reward_window));
    EXPECT_NE(w->m_itemType1, Kind::None);
    EXPECT_NE(w->m_itemType2, Kind::None);
    EXPECT_NE(w->m_itemType1, w->m_itemType2) << "two different boosters";
    EXPECT_EQ(wallet->GetStar(), stars) << "nothing is paid before the player takes them";
    OpenBox(w);
    ASSERT_TRUE(Press(w, "receive"));
    EXPECT_EQ(wallet->GetStar(), stars - price);
    int gained = 0;
    // Which two boosters are handed out isn't fixed, so the gains over all three kinds are summed:
    // one each of two kinds gives 2.
    for (int i = 0; i < 3; ++i) gained += wallet->GetItemCount(i) - boosters[size_t(i)];
    EXPECT_EQ(gained, 2);
}

TEST_F(AdRewardWindowTest, TheBackKeyDoesNothingWhileTheWindowIsOnTop) {
    auto* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->SetItem(80, 81, Kind::Gold, Kind::None, 3, 0, nullptr);
    Frames(10);
    engine::Input::Get().InjectBack();
    Frames(30);
    EXPECT_TRUE(WindowManager::instance->IsActive(WindowIds::ad_reward_window));
    // IsActive alone would still pass with another window opened above this one, so the front name
    // is checked too.
    EXPECT_EQ(WindowManager::instance->OpenWindowNames().front(), "ad_reward_window") << "no quit window over it";
}

}  // namespace
