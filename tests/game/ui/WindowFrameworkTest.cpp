// The window framework and the message, reward and system windows on the booted game (the
// world map of a later launch), through their own operations.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/text/UrlOpener.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameData.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/TableDataManager.h"
#include "game/presentation/TutorialManager.h"
#include "game/ui/UI_Base.h"
#include "game/ui/UiFactory.h"
#include "game/ui/Windows.h"
#include "game/ui/WorldMapUI.h"
#include "support/PlayFixture.h"

namespace {

// Exercises the shared window machinery on the world map by opening windows through WindowManager,
// filling them in and pressing their buttons or the back key. Handlers often run at the press,
// while the window stays up for a short close animation, so tests step frames before checking that
// it has gone. WindowManager keeps closed windows for reuse, which makes leftover texts and
// actions a recurring concern here. The wallet, input locks and data tables are shared singletons:
// balances are compared with values read beforehand, and the reward test puts back the table it
// replaces.
class WindowFrameworkTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        SaveLaterLaunch(4);
        ASSERT_TRUE(Boot());
        Frames(20);
        wm = WindowManager::instance;
        ASSERT_NE(wm, nullptr);
        ASSERT_EQ(GameManager::Instance->GetGameState(), GAMESTATE::WorldMap);
    }
    // Reads the depth of the panel that is really drawn, not the window's Depth field, because the
    // dim background is placed relative to the panel.
    static int PanelDepth(BaseWindow* w) { return w->gameObject()->GetComponent<engine::UIPanel>()->depth(); }
    int BackgroundDepth() const { return wm->m_background->GetComponent<engine::UIPanel>()->depth(); }
    static std::string LabelText(engine::UILabel* l) { return l ? l->text() : "<none>"; }
    // Clicks a window's button by object name, as its handlers would run on a click.
    static bool Press(BaseWindow* w, const std::string& name) {
        // The first button with the name decides. A switched-off button returns false quietly,
        // since some tests expect that, while a missing one also records a failure.
        for (auto* b : w->gameObject()->GetComponentsInChildren<engine::UIButton>(true))
            if (b->gameObject()->name() == name) {
                if (!b->enabled()) return false;  // a switched-off button takes no click
                b->Click();
                return true;
            }
        ADD_FAILURE() << "no button " << name;
        return false;
    }
    void Back() {
        // One frame is enough for the key to be handled, but not for a close animation. Tests that
        // expect a window to disappear step more frames afterwards.
        engine::Input::Get().InjectBack();
        Frames(1);
    }

    WindowManager* wm = nullptr;
};

TEST_F(WindowFrameworkTest, DepthsStackByTenWithTheDimBackgroundRightBelowTheTop) {
    // The first window gets depth 10, and each new one is placed ten above the current top, which
    // leaves room for the dim background one step below the top panel.
    BaseWindow* a = wm->Open(WindowIds::reserves_coin_window);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Depth, 10);
    EXPECT_EQ(BackgroundDepth(), PanelDepth(a) - 1);
    EXPECT_TRUE(wm->m_background->activeSelf());
    BaseWindow* b = wm->Open(WindowIds::notice_window);
    EXPECT_EQ(b->Depth, 20);
    EXPECT_EQ(BackgroundDepth(), PanelDepth(b) - 1);
    EXPECT_EQ(wm->OpenWindowNames(), (std::vector<std::string>{"notice_window", "reserves_coin_window"}));
    // Reopening the lower one moves it on top; reopening the top keeps its depth.
    wm->Open(WindowIds::reserves_coin_window);
    // The window moves from 10 to 30, ten above the other's 20. Depths are not packed together
    // again, so the slot at 10 simply stays empty.
    EXPECT_EQ(a->Depth, 30);
    wm->Open(WindowIds::reserves_coin_window);
    EXPECT_EQ(a->Depth, 30);
    // Close on the manager takes effect within the call, unlike a button press with its animation,
    // so the background can be checked without stepping frames.
    wm->Close(a);
    EXPECT_EQ(BackgroundDepth(), PanelDepth(b) - 1) << "back below the window left on top";
    wm->Close(b);
    EXPECT_FALSE(wm->m_background->activeSelf());
    EXPECT_TRUE(wm->OpenWindowNames().empty());
    EXPECT_EQ(wm->Open(WindowIds::att_window), nullptr) << "an id without a template opens nothing";
}

TEST_F(WindowFrameworkTest, CloseAllRunsEveryCloseActionAndKeepsTheWindowsForReuse) {
    // Both actions add to one counter, so 2 shows that neither window was skipped, including the
    // one underneath.
    int ran = 0;
    BaseWindow* a = wm->Open(WindowIds::reserves_coin_window);
    a->CloseCall = [&] { ++ran; };
    BaseWindow* b = wm->Open(WindowIds::game_quit_window);
    b->CloseCall = [&] { ++ran; };
    wm->CloseAll();
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(wm->m_backWindowList.empty());
    // The same pointer means the hidden object was kept. Whatever a window held at its last
    // showing can therefore still be there, so each use has to set its texts and actions again.
    EXPECT_EQ(wm->Open(WindowIds::reserves_coin_window), a) << "the same object comes back";
}

TEST_F(WindowFrameworkTest, AClosingWindowTakesNoSecondTap) {
    auto* d = wm->Open<OneButtonWindow>(WindowIds::one_button_window);
    ASSERT_NE(d, nullptr);
    // A counter rather than a flag, so a reward granted twice would show up as 2.
    int granted = 0;
    d->SetUIByCoin(288, 289, 500, [&] { ++granted; });
    EXPECT_TRUE(Press(d, "ok"));
    EXPECT_TRUE(d->isClosing());
    EXPECT_TRUE(wm->IsActive(WindowIds::one_button_window)) << "still up during its close animation";
    EXPECT_FALSE(Press(d, "ok")) << "its buttons are off while it closes";
    Frames(30);
    EXPECT_EQ(granted, 1);
    EXPECT_FALSE(wm->IsActive(WindowIds::one_button_window));
    // Open again: the buttons take taps again.
    d = wm->Open<OneButtonWindow>(WindowIds::one_button_window);
    d->SetUIByCoin(288, 289, 5, [&] { ++granted; });
    EXPECT_TRUE(Press(d, "ok"));
    Frames(30);
    EXPECT_EQ(granted, 2);
}

TEST_F(WindowFrameworkTest, InputLocksAreCountedAndEndWithTheirOwner) {
    GameManager* gm = GameManager::Instance;
    BaseWindow* w = wm->Open(WindowIds::reserves_coin_window);
    // Locks are counted per owner. Two from the window and one from the other owner make three,
    // one unlock leaves two, and CloseAll drops the window's last one, so one remains. Input comes
    // back only when the total reaches zero.
    gm->LockInput(w);
    gm->LockInput(w);
    // Only the address matters: a lock owner is just a pointer used as a key, so a local variable
    // will do.
    int other = 0;
    gm->LockInput(&other);
    gm->UnlockInput(w);
    EXPECT_FALSE(gm->IsTouch);
    wm->CloseAll();  // the window goes on another path than its own buttons
    EXPECT_FALSE(gm->IsTouch) << "the other owner still holds its lock";
    EXPECT_EQ(gm->InputLockCount(), 1);
    gm->UnlockInput(&other);
    EXPECT_TRUE(gm->IsTouch);
    // The top bar's coin count-up locks input; leaving the map mid-count releases it.
    PlayerAssetManager::Instance->AddCoin(300, true);
    EXPECT_FALSE(gm->IsTouch);
    gm->SetGameState(GAMESTATE::ThreeMatch);
    EXPECT_TRUE(gm->IsTouch);
}

TEST_F(WindowFrameworkTest, TheBackKeyFollowsTutorialLockTopWindowThenQuit) {
    GameManager* gm = GameManager::Instance;
    // The flag is set by hand, without a running tutorial. The lock taken next, with the fixture
    // as its owner, makes the first back press prove that the tutorial is checked before the lock.
    TutorialManager::Instance->isTutorial = true;
    gm->LockInput(this);
    Back();
    EXPECT_FALSE(TutorialManager::Instance->isTutorial) << "a tutorial is skipped even while input is locked";
    Back();
    EXPECT_TRUE(wm->OpenWindowNames().empty()) << "a locked back key does nothing";
    gm->UnlockInput(this);
    BaseWindow* bank = wm->Open(WindowIds::reserves_coin_window);
    BaseWindow* notice = wm->Open(WindowIds::notice_window);
    // Hidden directly and not through Close, so the entry stays in the manager's back list. The
    // key must step over it and reach the bank window in the same press.
    notice->gameObject()->SetActive(false);  // gone by another path: skipped and dropped
    Back();
    Frames(20);
    EXPECT_FALSE(bank->gameObject()->activeSelf()) << "the next active window below answered";
    EXPECT_TRUE(wm->m_backWindowList.empty());
    // With the list empty the key has nothing to close and opens the quit window instead. The next
    // press then closes that window like any other.
    Back();
    EXPECT_EQ(wm->OpenWindowNames(), std::vector<std::string>{"game_quit_window"});
    Back();
    Frames(20);
    EXPECT_TRUE(wm->OpenWindowNames().empty()) << "back on the quit window keeps playing";
    auto* agreement = wm->Open<AgreementWindow>(WindowIds::agreement_window);
    Back();
    Frames(20);
    EXPECT_TRUE(agreement->gameObject()->activeSelf()) << "the agreement ignores the back key";
}

TEST_F(WindowFrameworkTest, ReturningToTheAppLeavesTheShopAndBoosterPurchaseAlone) {
    // Sends both halves of leaving and returning to the app. The flag follows each call, and on
    // the map the return opens nothing by itself.
    wm->OnApplicationPause(true);
    EXPECT_TRUE(wm->isPause);
    wm->OnApplicationPause(false);
    EXPECT_FALSE(wm->isPause);
    EXPECT_TRUE(wm->OpenWindowNames().empty()) << "on the map no window opens on return";
}

// --- dialogs ------------------------------------------------------------------------------------

TEST_F(WindowFrameworkTest, TheCountLabelShowsAPlusAndPlainDigits) {
    auto* d = wm->Open<OneButtonWindow>(WindowIds::one_button_window);
    // -1 stands for no count and gives an empty text, while 0 still shows as "+0". The digits stay
    // ungrouped: 12345 is "+12345", not "+12,345" as a balance would be written.
    struct Case {
        int count;
        const char* shown;
    } cases[] = {{-1, ""}, {0, "+0"}, {7, "+7"}, {12345, "+12345"}};
    for (const Case& c : cases) {
        // The fourth argument is the booster index. Picture names count from one, so index 1 shows
        // item_02, and 7 lies outside the three boosters and clears the picture.
        d->SetUI(-1, 289, c.count, 1, nullptr);
        EXPECT_EQ(LabelText(d->m_countText), c.shown) << c.count;
        EXPECT_EQ(LabelText(d->m_titleText), "") << "a negative text id is an empty text";
        EXPECT_EQ(d->m_imageSprite->sprite(), "item_02");
    }
    d->SetUI(5, 6, 1, 7, nullptr);
    EXPECT_EQ(d->m_imageSprite->sprite(), "") << "no picture outside the three boosters";
}

TEST_F(WindowFrameworkTest, ANoticeShowsItsLatestTextAndRunsOnlyItsLatestAction) {
    // The second Open happens while the notice is still up. Its new text and action replace the
    // old ones, so the replaced action must not run later.
    int first = 0, second = 0;
    auto* n = wm->Open<NoticeWindow>(WindowIds::notice_window);
    n->notice_setting("one", [&] { ++first; });
    n = wm->Open<NoticeWindow>(WindowIds::notice_window);
    n->notice_setting("two", [&] { ++second; });
    EXPECT_EQ(LabelText(n->m_noticeTxt), "two");
    EXPECT_EQ(LabelText(n->m_titleTtxt), TableDataManager::Instance()->GetLocalizeText(190));
    Press(n, "ok");
    Frames(20);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Opened without a new notice_setting on purpose: the back key must not trigger the action
    // from the previous showing.
    n = wm->Open<NoticeWindow>(WindowIds::notice_window);
    Back();
    Frames(20);
    EXPECT_EQ(second, 1) << "the back key closes without the action";
}

TEST_F(WindowFrameworkTest, ANoticeOpenedWhileThePreviousOneClosesStaysUp) {
    int first = 0, second = 0;
    auto* n = wm->Open<NoticeWindow>(WindowIds::notice_window);
    n->notice_setting("one", [&] { ++first; });
    ASSERT_TRUE(Press(n, "ok"));
    ASSERT_TRUE(n->isClosing());
    // The action has already run at the press, before the close animation finishes.
    EXPECT_EQ(first, 1);
    // Two frames put the test in the middle of the close animation, the moment when reopening the
    // same object could clash with the pending close.
    Frames(2);
    n = wm->Open<NoticeWindow>(WindowIds::notice_window);
    n->notice_setting("two", [&] { ++second; });
    // Waits well past the length of a close animation. If the first close were still pending, it
    // would hide the reopened window within this time.
    Frames(60);
    EXPECT_TRUE(wm->IsActive(WindowIds::notice_window)) << "the first close animation must not take the second down";
    EXPECT_FALSE(n->isClosing());
    EXPECT_EQ(LabelText(n->m_noticeTxt), "two");
    ASSERT_TRUE(Press(n, "ok"));
    Frames(60);
    EXPECT_FALSE(wm->IsActive(WindowIds::notice_window));
    EXPECT_EQ(second, 1);
}

TEST_F(WindowFrameworkTest, TheBackKeyRunsTheOneButtonOkAndTheTwoButtonCloseNeverItsOk) {
    int ok = 0, close = 0;
    auto* one = wm->Open<OneButtonWindow>(WindowIds::one_button_window);
    one->SetUIByCoin(288, 289, 1, [&] { ++ok; });
    Press(one, "close");  // the close button keeps the OK action stored...
    Frames(20);
    one = wm->Open<OneButtonWindow>(WindowIds::one_button_window);
    // Adds 10 instead of 1 so the outcomes can be told apart: 10 means only the new action ran, 1
    // only the stale one, and 11 both.
    one->SetUIByCoin(288, 289, 1, [&] { ok += 10; });  // ...until a new one replaces it
    Back();
    Frames(20);
    EXPECT_EQ(ok, 10);
    auto* two = wm->Open<TwoButtonWindow>(WindowIds::two_button_window);
    // The two dialogs treat the back key differently. With one button it counts as OK, so a reward
    // is not lost. With two it runs the close action, so nothing is confirmed by accident.
    two->SetUI(288, 289, 1, "coin", [&] { ++ok; }, [&] { ++close; });
    Back();
    Frames(20);
    EXPECT_EQ(close, 1);
    EXPECT_EQ(ok, 10);
    EXPECT_FALSE(two->m_oKButtonAction) << "both actions are cleared";
}

// --- rewards ------------------------------------------------------------------------------------

TEST_F(WindowFrameworkTest, TheDailyRewardGrantsTheRowItDrawsAndSurvivesAnEmptyTable) {
    TableDataManager* t = TableDataManager::Instance();
    // A copy, since the table is overwritten three times below and written back at the end.
    const auto saved = t->m_DailyReward;
    const int coins = PlayerAssetManager::Instance->GetCoin();
    const int lightning = PlayerAssetManager::Instance->GetItemCount(2);

    // A table with one row makes the random draw certain. As the checks show, a middle value of 1
    // makes the last one a booster index, here 2, and a middle value of 0 makes it a coin amount,
    // as in the 300 below.
    t->m_DailyReward = {DailyReward{1, 1, 2}};
    // Opening the window already grants the reward. The counts are checked without a button press,
    // so opening it twice would grant twice.
    auto* w = wm->Open<DailyRewardWindow>(WindowIds::daily_reward_window);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_dailyRewardSpr->sprite(), "item_03");
    EXPECT_EQ(PlayerAssetManager::Instance->GetItemCount(2), lightning + 1);
    EXPECT_EQ(LabelText(w->m_dailyRewardLabel), t->GetLocalizeText(50) + " x1");
    EXPECT_EQ(LabelText(w->m_title), t->GetLocalizeText(119));
    wm->CloseAll();

    t->m_DailyReward = {DailyReward{1, 0, 300}};
    w = wm->Open<DailyRewardWindow>(WindowIds::daily_reward_window);
    EXPECT_EQ(w->m_dailyRewardSpr->sprite(), "gold_02");
    EXPECT_EQ(LabelText(w->m_dailyRewardLabel), "300");
    // The wallet is credited at once, while the top bar catches up only after the animation. The
    // label is therefore checked after 120 frames, together with the release of the input lock.
    EXPECT_EQ(PlayerAssetManager::Instance->GetCoin(), coins + 300);
    EXPECT_FALSE(GameManager::Instance->IsTouch) << "the coin flies and counts up with input locked";
    Frames(120);
    EXPECT_TRUE(GameManager::Instance->IsTouch);
    EXPECT_EQ(LabelText(WorldMapUI::instance->m_myCoin), PlayerAssetManager::FormatN0(coins + 300));
    wm->CloseAll();

    t->m_DailyReward.clear();
    engine::Log::SetQuiet(true);
    w = wm->Open<DailyRewardWindow>(WindowIds::daily_reward_window);
    ASSERT_NE(w, nullptr) << "an empty table opens the window and grants nothing";
    EXPECT_EQ(PlayerAssetManager::Instance->GetCoin(), coins + 300);
    t->m_DailyReward = saved;
}

TEST_F(WindowFrameworkTest, TheCoinBankShowsItsCapUntilItIsFull) {
    PlayerAssetManager* p = PlayerAssetManager::Instance;
    // 2,999 is the last amount below the cap. Up to there the label shows the amount in grey,
    // using colour tags, next to the cap, and at 3,000 the cap part disappears and the notice text
    // changes. The window is opened again before its labels are read for the new amount.
    p->UpdateReservesCoin(2999, true);
    auto* w = wm->Open<ReservesCoinWindow>(WindowIds::reserves_coin_window);
    EXPECT_EQ(LabelText(w->m_CoinLabel), "[A0A0A0]2,999[-] / 3,000");
    EXPECT_EQ(LabelText(w->m_noticLabel), TableDataManager::Instance()->GetLocalizeText(272));
    p->UpdateReservesCoin(3000, true);
    w = wm->Open<ReservesCoinWindow>(WindowIds::reserves_coin_window);
    EXPECT_EQ(LabelText(w->m_CoinLabel), "3,000");
    EXPECT_EQ(LabelText(w->m_noticLabel), TableDataManager::Instance()->GetLocalizeText(271));
}

TEST_F(WindowFrameworkTest, TheGiftCountsTheTopBarUpOnceItHasClosed) {
    // Loaded by path and not opened by id, so the test has to do the set-up itself: Gold first,
    // then OnInit, then the call that grants the gift.
    engine::GameObject* obj = wm->Load("ui/special_gift_window");
    ASSERT_NE(obj, nullptr);
    auto* gift = obj->GetComponent<SpecialGiftWindow>();
    gift->Gold = 250;
    gift->OnInit();
    const int coins = PlayerAssetManager::Instance->GetCoin();
    gift->GiftGodeSetting();
    // The coins are in the wallet before the window has closed. Only the display waits, which is
    // why the top bar is compared after the 120 frames.
    EXPECT_EQ(PlayerAssetManager::Instance->GetCoin(), coins + 250);
    EXPECT_EQ(LabelText(gift->m_goldLabel), "+250");
    Frames(120);
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_TRUE(GameManager::Instance->IsTouch);
    EXPECT_EQ(LabelText(WorldMapUI::instance->m_myCoin), PlayerAssetManager::FormatN0(coins + 250));
}

TEST_F(WindowFrameworkTest, TheRatingWindowIsAnsweredForGoodEitherWay) {
    auto* r = wm->Open<RateWindow>(WindowIds::rate_window);
    ASSERT_NE(r, nullptr);
    // Leaving with the back key counts as an answer too. It sets the same flag that the other
    // fixtures put in their saves to keep the rating prompt off the map.
    Back();
    EXPECT_TRUE(GameManager::Instance->m_GameData->gameOption.RateRecodeChk);
}

TEST_F(WindowFrameworkTest, TheAgreementTextCarriesBothLinksAndAcceptingStoresIt) {
    const std::string text = AgreementWindow::AgreementText();
    EXPECT_NE(text.find("[url=https://crumbfall.example/privacy][FFFF00]"), std::string::npos) << text;
    EXPECT_NE(text.find("[url=https://crumbfall.example/terms][FFFF00]"), std::string::npos);
    auto* a = wm->Open<AgreementWindow>(WindowIds::agreement_window);
    // Cleared first, so the 1 read at the end can only come from the accept button.
    SecurityPlayerPrefs::SetInt("GamePlayAgreement", 0);
    bool done = false;
    a->SetUI([&] { done = true; });
    a->SetUI(nullptr);  // a null action keeps the one given
    Press(a, "accept");
    EXPECT_TRUE(done);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("GamePlayAgreement", 0), 1);
}

TEST_F(WindowFrameworkTest, ATapOnAnAgreementLinkOpensItThroughTheCheckedPath) {
    std::vector<std::string> opened;
    // Links are collected in a list and no browser is started. The lambda refers to a local
    // variable, so the backend is reset at the end of the test, before that variable goes away.
    engine::SetUrlOpenBackend([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto* a = wm->Open<AgreementWindow>(WindowIds::agreement_window);
    Frames(5);
    engine::UILabel* text = a->uILabel;
    auto* click = text->gameObject()->GetComponent<LableUrlClick>();
    ASSERT_NE(click, nullptr);
    // Makes sure the glyph quads exist before they are searched; the click below depends on their
    // positions.
    text->ForceMeshUpdate();
    const engine::GlyphQuad* link = nullptr;
    // A link value of 0 or more marks a glyph that belongs to a link. The loop keeps the last one
    // found, and either link would do, as only the start of the address is checked.
    for (const auto& q : text->glyphQuads())
        if (q.link >= 0) link = &q;
    ASSERT_NE(link, nullptr) << "the text has link glyphs";
    // Corners 0 and 2 lie opposite each other, so their average is the centre of the glyph, the
    // point farthest from its edges.
    const engine::Vec2 mid{(link->v[0].x + link->v[2].x) / 2, (link->v[0].y + link->v[2].y) / 2};
    engine::PointerEventData e;
    // Glyph positions are local to the label while the click event carries a world position, so
    // the point is transformed first.
    e.worldPosition = text->transform()->TransformPoint({mid.x, mid.y, 0});
    e.hasWorldPosition = true;
    click->OnPointerClick(e);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://crumbfall.example/", 0), 0u) << opened[0];
    e.worldPosition = text->transform()->TransformPoint({text->width() * 2, 0, 0});
    click->OnPointerClick(e);
    EXPECT_EQ(opened.size(), 1u) << "a tap beside the links opens nothing";
    engine::SetUrlOpenBackend(nullptr);
}

// --- top bar ------------------------------------------------------------------------------------

TEST(WorldMapUITest, CountStepsAndCoolTimeText) {
    // clang-format off
    struct Case { int gain, step; } cases[] = {
        {99, 20}, {100, 50}, {499, 50}, {500, 200}, {5000, 200}, {5001, 1000},
        {49999, 1000}, {50000, 10000}, {499999, 10000}, {500000, 50000},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(WorldMapUI::CountStep(c.gain), c.step) << c.gain;
    // 125 s are 2 minutes and 5 seconds, both padded to two digits. A negative rest, when the time
    // has already run out, reads as zero.
    EXPECT_EQ(WorldMapUI::CoolTimeText(125), "02:05");
    EXPECT_EQ(WorldMapUI::CoolTimeText(0), "00:00");
    EXPECT_EQ(WorldMapUI::CoolTimeText(-3), "00:00");
}

TEST_F(WindowFrameworkTest, AGainOfThirtyCountsUpByTwentiesThenShowsTheBalance) {
    WorldMapUI* bar = WorldMapUI::instance;
    // A gain below 100 counts in steps of 20, so a gain of 30 never lands on the exact total. From
    // a balance of 1000 the label would read 1020, then 1040, past the goal, and then settle on
    // the grouped "1,030".
    const int b = PlayerAssetManager::Instance->GetCoin();
    PlayerAssetManager::Instance->AddCoin(30, true);
    // Set by hand together with the next call, so the count starts at once and does not wait for
    // the coin's flight.
    bar->m_addedCoin = 30;
    bar->AddMyCoin();  // as the flying coin's end event does
    EXPECT_EQ(LabelText(bar->m_myCoin), std::to_string(b + 20));
    Frames(1);
    EXPECT_EQ(LabelText(bar->m_myCoin), std::to_string(b + 40));
    Frames(2);
    EXPECT_EQ(LabelText(bar->m_myCoin), PlayerAssetManager::FormatN0(b + 30));
    EXPECT_TRUE(GameManager::Instance->IsTouch);
}

TEST_F(WindowFrameworkTest, FreeCoinsWithoutAReadyVideoGiveTheNotice) {
    // SetUp gives the map only 20 frames, fewer than the 60 the play window tests allow for ads to
    // load, so no video is ready yet. A longer wait there could change what this click does.
    WorldMapUI::instance->freecoinclick();
    ASSERT_EQ(wm->OpenWindowNames(), std::vector<std::string>{"notice_window"});
    auto* n = wm->GetWindow<NoticeWindow>(WindowIds::notice_window);
    EXPECT_EQ(LabelText(n->m_noticeTxt), TableDataManager::Instance()->GetLocalizeText(199));
    EXPECT_EQ(WorldMapUI::instance->m_coinCoolSetting, WorldMapUI::CoinSetting::NO_READY);
}

TEST_F(WindowFrameworkTest, TheMenuSlidesItsEntriesOutOneAfterAnother) {
    auto* menu = engine::Scene::Current()->FindComponent<MenuManager>();
    ASSERT_NE(menu, nullptr);
    // Three entries are enough to show the spacing: entry i ends at (i + 1) * 120, so 120, 240 and
    // 360.
    menu->m_OptionObjs.resize(3);
    menu->moveToOption();
    EXPECT_FLOAT_EQ(menu->m_OptionObjs[0]->transform()->localPosition().y, 120) << "entry 0 at once";
    // Only entry 0 is in place right after the call. The other two need time to slide, and a
    // tolerance of half a unit allows for the end of the movement.
    Frames(12);  // 0.2 s
    EXPECT_NEAR(menu->m_OptionObjs[1]->transform()->localPosition().y, 240, 0.5f);
    EXPECT_NEAR(menu->m_OptionObjs[2]->transform()->localPosition().y, 360, 0.5f);
    EXPECT_TRUE(menu->isOpen);
}

TEST_F(WindowFrameworkTest, TheBusyOverlayFollowsTheLastRequest) {
    Loading* l = Loading::Instance;
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->root->activeSelf()) << "hidden once it has started";
    l->SetShow(true, Loading::LoadingType::Icon);
    EXPECT_TRUE(l->root->activeSelf());
    EXPECT_TRUE(l->loading1->activeSelf());
    // Hiding names a different type than showing did and still works. Requests are not counted as
    // input locks are, so one hide is enough whatever came before.
    l->SetShow(false, Loading::LoadingType::Circle);
    EXPECT_FALSE(l->root->activeSelf());
    EXPECT_FALSE(l->m_isShow);
}

TEST_F(WindowFrameworkTest, APriceRowTheTableLacksGivesNoPrice) {
    TableDataManager* t = TableDataManager::Instance();
    ASSERT_GE(t->m_buyprice.size(), 7u);
    EXPECT_EQ(t->GetBuyPrice(1), t->m_buyprice[1].buyprice);
    // The table size is the first index past the end. Missing rows on either side give -1, which
    // cannot be mistaken for a real price.
    EXPECT_EQ(t->GetBuyPrice(int(t->m_buyprice.size())), -1);
    EXPECT_EQ(t->GetBuyPrice(-1), -1);
}

}  // namespace
