// The ad adapter and AdManager over the local ad network, set to fill, fail and delay.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/AnalyticsSink.h"
#include "engine/platform/LocalAdNetwork.h"
#include "game/core/DateTime.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/TimeManager.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"
#include "game/services/LocalAd_Manager.h"
#include "game/ui/StageItemManager.h"
#include "support/PlayFixture.h"
#include "support/ScriptRun.h"

namespace {

using engine::LocalAdNetwork;
using AdState = AdBase::AdState;

// Runs AdManager, its adapter and the local network together in one process, stepping the game by
// frames. A test sets the network to fill, fail or stay silent, asks AdManager for a show, lets
// time pass, closes the advert and reads the outcome from callbacks, states and recorded events.
// StartAds has to run before a show that is meant to succeed. The end calls are static and outlive
// a test, so they are cleared on both sides of it.
class AdsTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // The sink is shared by the whole process, so consent, opt-in and data sharing are set
        // again for each test instead of relying on what the last one left.
        engine::AnalyticsSink::Get().SetConsent({true, true, true, true});
        engine::AnalyticsSink::Get().SetOptIn(true);
        engine::AnalyticsSink::Get().SetDataSharingLimited(false);
        engine::GameObject* o = engine::GameObject::Create("Ads");
        network = o->AddComponent<LocalAdNetwork>();
        network->settings = {};
        // These times set the scale of every wait below: a load fills in about 6 frames and an
        // advert is over after 1 second. Closing at 0.5 seconds is therefore early, and 1.2 or 1.5
        // seconds is past the end.
        network->settings.initSeconds = 0;
        network->settings.fillSeconds = 0.1f;
        network->settings.adSeconds = 1.0f;
        adapter = o->AddComponent<LocalAd_Manager>();
        ads = o->AddComponent<AdManager>();
        o->AddComponent<FirebaseManager>();
        ads->ad_sdk = adapter;
        // Handlers left by another test would hold a pointer to a fixture that no longer exists,
        // so the lists are emptied before this one adds its counters.
        AdManager::ShowInterstitialEndCall.Clear();
        AdManager::ShowRewardEndCall.Clear();
        AdManager::ShowInterstitialEndCall.Add([this] { ++interstitialEnds; });
        AdManager::ShowRewardEndCall.Add([this] { ++rewardEnds; });
    }
    void TearDown() override {
        AdManager::ShowInterstitialEndCall.Clear();
        AdManager::ShowRewardEndCall.Clear();
        PlayFixture::TearDown();
    }
    // Starts the ads and waits until the interstitial and the rewarded ad are loaded.
    void StartAds() {
        ads->Init();
        // Gives up after 120 frames, far more than the fill time needs, so a load that never
        // finishes fails the assertions below instead of hanging the test.
        for (int i = 0; i < 120 && !(adapter->IsAdInterstitialReady() && adapter->IsAdRewardedReady()); ++i) Frames(1);
        ASSERT_TRUE(adapter->IsInit);
        ASSERT_TRUE(adapter->IsAdInterstitialReady());
        ASSERT_TRUE(adapter->IsAdRewardedReady());
    }
    // Turns seconds into frames at 60 a second, rounded to the nearest: 1.2 seconds are 72 frames.
    void Seconds(float s) { Frames(int(s * 60.0f + 0.5f)); }
    int AdLocations() const {
        int n = 0;
        for (const std::string& e : engine::AnalyticsSink::Get().EventNames()) n += e == "Ad_Location";
        return n;
    }

    LocalAdNetwork* network = nullptr;
    LocalAd_Manager* adapter = nullptr;
    AdManager* ads = nullptr;
    int interstitialEnds = 0, rewardEnds = 0;
};

TEST_F(AdsTest, ARewardedAdPaysOnceAndOnlyWhenWatchedToItsEnd) {
    struct Case {
        const char* name;
        float watchSeconds;  // before the close button is pressed
        int paid;
    } cases[] = {{"closed early", 0.5f, 0}, {"watched to the end", 1.5f, 1}};
    StartAds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(adapter->IsAdRewardedReady());
        // Loads and end calls are compared with their values before the show, because StartAds has
        // already asked for one load and the first case leaves its own counts behind.
        const int loadsBefore = network->loadRequests(adapter->m_rewardedVideoAd_Id);
        const int endsBefore = rewardEnds;
        int paid = 0;
        ads->ShowRewardedVideo("Shop", [&] { ++paid; });
        EXPECT_TRUE(AdManager::IsShowAd());
        EXPECT_TRUE(network->IsFullscreenAdShowing());
        Seconds(c.watchSeconds);
        network->CloseFullscreenAd();
        // The close alone pays nothing yet: the end task runs in a later frame. Three frames let
        // it finish, and they are fewer than the new load takes.
        Frames(3);
        EXPECT_EQ(paid, c.paid);
        EXPECT_FALSE(AdManager::IsShowAd());
        EXPECT_EQ(rewardEnds, endsBefore + 1);
        EXPECT_EQ(network->loadRequests(adapter->m_rewardedVideoAd_Id), loadsBefore + 1) << "the reload is asked";
        Seconds(0.5f);  // the reload fills
        EXPECT_EQ(paid, c.paid) << "nothing pays later";
    }
    // One event for each of the two shows, the one closed early included: the event marks where a
    // show was accepted, not that it paid.
    EXPECT_EQ(AdLocations(), 2);
}

TEST_F(AdsTest, ARefusedOrFailedShowRunsItsEndTaskOneFrameLater) {
    StartAds();
    // Refused: nothing loaded (the interstitial is used up first).
    int followUps = 0;
    ads->ShowInterstitial([&] { ++followUps; });
    Seconds(1.2f);
    network->CloseFullscreenAd();
    // Three frames are enough for the end task but not for the fill of about six, so the
    // interstitial is still missing when the next request comes. A longer wait here would turn
    // that refusal into a normal show.
    Frames(3);
    ASSERT_EQ(followUps, 1);
    ASSERT_FALSE(adapter->IsAdInterstitialReady());
    ads->ShowInterstitial([&] { ++followUps; });
    // A caller can rely on its action not running before the request returns, even when there is
    // nothing to show. Both a refused and a finished show count as an end, hence 2 below.
    EXPECT_EQ(followUps, 1) << "never inside the request";
    EXPECT_FALSE(AdManager::IsShowAd());
    Frames(2);
    EXPECT_EQ(followUps, 2);
    EXPECT_EQ(interstitialEnds, 2);

    // Failed display of a loaded interstitial and of a loaded rewarded ad.
    Seconds(0.5f);
    ASSERT_TRUE(adapter->IsAdInterstitialReady());
    // The advert is loaded this time and the failure comes from the display, so the request takes
    // a different path from the refusal above but must still run its follow-up exactly once.
    network->settings.showFails = true;
    ads->ShowInterstitial([&] { ++followUps; });
    Frames(4);
    EXPECT_EQ(followUps, 3);
    EXPECT_FALSE(AdManager::IsShowAd());
    EXPECT_EQ(adapter->InterstitialState(), AdState::Loading) << "failed (None), then the end task reloads";
    int paid = 0;
    const int locations = AdLocations();
    ads->ShowRewardedVideo("Continue", [&] { ++paid; });
    Frames(4);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(rewardEnds, 1);
    EXPECT_FALSE(AdManager::IsShowAd());
    EXPECT_EQ(AdLocations(), locations + 1) << "the network accepted this show";

    // Refused rewarded show: no placement event.
    ASSERT_FALSE(adapter->IsAdRewardedReady());
    // The failed show has used up the rewarded advert and its reload has not filled yet, so this
    // request is refused. It still raises the end call, which takes rewardEnds from 1 to 2.
    ads->ShowRewardedVideo("Continue", [&] { ++paid; });
    Frames(3);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(rewardEnds, 2);
    EXPECT_EQ(AdLocations(), locations + 1) << "no Ad_Location for a refused show";
}

TEST_F(AdsTest, ASecondShowWhileOneIsUpIsDroppedWithItsAction) {
    StartAds();
    int first = 0, second = 0, paid = 0;
    ads->ShowInterstitial([&] { ++first; });
    ASSERT_TRUE(AdManager::IsShowAd());
    ads->ShowInterstitial([&] { ++second; });
    ads->ShowRewardedVideo("WorldMap", [&] { ++paid; });
    EXPECT_FALSE(network->IsFullscreenAdShowing() && network->FullscreenSecondsLeft() <= 0);
    Seconds(1.2f);
    network->CloseFullscreenAd();
    // A full second after the close would be enough for a queued show to come up or for its action
    // to run. Neither may happen: a request made during a show is dropped, not kept for later.
    Seconds(1.0f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(rewardEnds, 0);
    EXPECT_EQ(AdLocations(), 0);
}

TEST_F(AdsTest, AnInterstitialIsDueOnlyAfterTenStagesAndMoreThanTwoMinutes) {
    const DateTime start(2026, 3, 1, 12, 0, 0, DateTimeKind::Utc);
    DateTime now = start;
    // The clock reads `now` through a reference, so assigning to that variable moves the game's
    // time. It has to be taken out again at the end of the test, before `now` goes out of scope.
    DateTime::SetClockForTests([&now] { return now.ToSysTime(); });
    auto* stages = engine::GameObject::Create("Stages")->AddComponent<StageItemManager>();
    auto* time = engine::GameObject::Create("Time")->AddComponent<TimeManager>();
    auto* gm = engine::GameObject::Create("GM")->AddComponent<GameManager>();
    gm->m_GameData = std::make_unique<GameData>();
    StartAds();
    // The limits differ in kind: ten stages are enough, while 120 seconds are not and 121 are. The
    // ads-free case exceeds both limits and still must not be due.
    struct Case {
        const char* name;
        int completed;
        int secondsOnClock;
        bool adsFree;
        bool due;
    } cases[] = {
        {"nine stages", 9, 500, false, false},         {"exactly 120 s", 10, 120, false, false},
        {"ten stages and 121 s", 10, 121, false, true}, {"ads-free", 30, 500, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stages->CompleteStage = c.completed;
        gm->m_GameData->gameOption.AdsFree = c.adsFree;
        // Each case measures from the same start, so the seconds in the table are the whole time
        // since the last advert.
        time->m_adTime = start;
        now = start + std::chrono::seconds(c.secondsOnClock);
        EXPECT_EQ(ads->IsInterstitial(), c.due);
    }
    // The end task restarts the clock.
    gm->m_GameData->gameOption.AdsFree = false;
    ads->ShowInterstitial({});
    Seconds(1.2f);
    network->CloseFullscreenAd();
    Frames(3);
    // The show ended with the clock at 500 seconds after `start`. Had the end task not restarted
    // the count, 560 seconds would already be due here. Counted from the end it is 60, and the
    // further 61 make 121, just over the limit.
    now = now + std::chrono::seconds(60);
    Seconds(0.5f);
    ASSERT_TRUE(adapter->IsAdInterstitialReady());
    EXPECT_FALSE(ads->IsInterstitial());
    now = now + std::chrono::seconds(61);
    EXPECT_TRUE(ads->IsInterstitial());
    DateTime::SetClockForTests(nullptr);
}

TEST_F(AdsTest, EndTasksWaitForTheResumeAndOneMoreFrame) {
    StartAds();
    int paid = 0;
    ads->ShowRewardedVideo("InGame", [&] { ++paid; });
    // The pause comes after the show has begun, so the reward and the close both arrive while the
    // app is away. They must be held back, and IsShowAd stays true so that no other show can start
    // meanwhile.
    ads->OnApplicationPause(true);
    Seconds(1.5f);  // the reward is reported while the app is away
    network->CloseFullscreenAd();
    Seconds(1.0f);
    EXPECT_EQ(paid, 0);
    EXPECT_TRUE(AdManager::IsShowAd());
    ads->OnApplicationPause(false);
    Frames(1);
    EXPECT_EQ(paid, 0) << "not on the resume frame itself";
    // The order after the resume is fixed: nothing in the first frame, the payment in the second,
    // and by the third the show no longer counts as up.
    Frames(1);
    EXPECT_EQ(paid, 1);
    Frames(1);
    EXPECT_FALSE(AdManager::IsShowAd());
}

TEST_F(AdsTest, AShowThatNeverReportsBackCountsAsEndedAfterTheTimeOut) {
    StartAds();
    network->settings.showNeverReports = true;
    int followUps = 0;
    ads->ShowInterstitial([&] { ++followUps; });
    ASSERT_TRUE(AdManager::IsShowAd());
    // Stops one second short of the limit and then goes one second past it, so both a limit that
    // strikes too soon and one that never strikes are caught without depending on the exact frame.
    Seconds(AdManager::kShowReportTimeout - 1);
    EXPECT_TRUE(AdManager::IsShowAd());
    EXPECT_EQ(followUps, 0);
    Seconds(2);
    EXPECT_FALSE(AdManager::IsShowAd());
    EXPECT_EQ(followUps, 1);
    // Later requests are served again.
    network->settings.showNeverReports = false;
    Seconds(0.5f);
    int paid = 0;
    ads->ShowRewardedVideo("Shop", [&] { ++paid; });
    Seconds(1.5f);
    network->CloseFullscreenAd();
    Frames(3);
    EXPECT_EQ(paid, 1);
}

TEST_F(AdsTest, LoadsAreNotRepeatedWhileLoadingOrReadyAndBannersReportTheirHeight) {
    // Set before the ads start, so the screen density is known when the banner loads. The height
    // is 0 until then, because no banner is ready yet.
    network->settings.dpi = 320;
    EXPECT_EQ(AdManager::Banner_Height(), 0.0f);
    StartAds();
    const std::string inter = adapter->m_interstitialAd_Id;
    const int loads = network->loadRequests(inter);
    // All three are already loaded, so these calls should do nothing. The count of requests for
    // the interstitial proves it for that one.
    adapter->LoadInterstitial();
    adapter->LoadRewardedVideo();
    adapter->LoadBanner();
    EXPECT_EQ(network->loadRequests(inter), loads);
    EXPECT_EQ(adapter->TopBannerState(), AdState::Ready);
    const float expected = LocalAd_Manager::BannerUnits(50, 320, float(app->screenHeight()));
    EXPECT_FLOAT_EQ(AdManager::Banner_Height(), expected);
    EXPECT_TRUE(ads->Banner_Top_Show());
    EXPECT_TRUE(network->IsBannerShowing(adapter->m_topBannerAd_Id));
    EXPECT_FLOAT_EQ(AdManager::Banner_Height(), expected) << "shown";
    // The result tells whether this call put the banner up, so a second call on a visible banner
    // gives false. Hiding it keeps it loaded, as the Ready state below shows.
    EXPECT_FALSE(ads->Banner_Top_Show()) << "already on screen";
    ads->Banner_Top_Hide();
    EXPECT_FALSE(network->IsBannerShowing(adapter->m_topBannerAd_Id));
    EXPECT_EQ(adapter->TopBannerState(), AdState::Ready);
    network->settings.dpi = -1;  // unknown
    EXPECT_EQ(AdManager::Banner_Height(), 0.0f);
}

TEST(BannerUnitsTest, ConvertsLayoutHeightToUiUnits) {
    // The height goes from layout units to pixels and then to the 1136-unit screen: 50 at 480 dpi
    // is 150 pixels, and on a screen 1920 high that makes 88.75 units. A density or screen height
    // of 0 gives 0, so nothing is divided by zero.
    struct Case {
        float dp, dpi, screen, units;
    } cases[] = {{50, 160, 1136, 50}, {50, 480, 1920, 50 * 480 * 1136 / 1920.0f / 160}, {250, 0, 1920, 0}, {50, 160, 0, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(LocalAd_Manager::BannerUnits(c.dp, c.dpi, c.screen), c.units);
}

TEST_F(AdsTest, AFailedStartLeavesTheAdapterUninitialisedAndTheNextInitTriesAgain) {
    network->settings.initFails = true;
    int ends = 0;
    // Asking for consent already starts the network, and this start fails. The end action must run
    // all the same, or a player would be stuck at the gate.
    ads->Consent([&] { ++ends; });
    Frames(3);
    EXPECT_EQ(ends, 1) << "the gate ends without a decision";
    ads->Init();
    Frames(30);
    EXPECT_FALSE(adapter->IsInit);
    EXPECT_EQ(adapter->InterstitialState(), AdState::None);
    Frames(30);
    EXPECT_EQ(ends, 1) << "the start-up's end action ran once and was cleared";
    network->settings.initFails = false;
    StartAds();
    // One start by Consent, one by the failed Init and one by StartAds. A failed start must not be
    // remembered as done, or the third would be missing.
    EXPECT_EQ(network->initializeCalls(), 3);
}

TEST_F(AdsTest, AnAdapterBroughtBackHearsItsReportsAgain) {
    StartAds();
    ads->ShowInterstitial({});
    Seconds(1.2f);
    network->CloseFullscreenAd();
    Frames(3);
    ASSERT_EQ(adapter->InterstitialState(), AdState::Loading) << "the end task asked for a reload";
    Seconds(0.5f);
    // Switching the object off and on again stands for an adapter that was disabled for a while.
    // The show after it ends with a reload, and the state can only get from Loading to Ready if
    // the adapter still hears the network.
    adapter->gameObject()->SetActive(false);
    adapter->gameObject()->SetActive(true);
    ads->ShowInterstitial({});
    Seconds(1.2f);
    network->CloseFullscreenAd();
    Seconds(0.5f);
    EXPECT_EQ(adapter->InterstitialState(), AdState::Ready) << "the load report reached the adapter";
}

TEST_F(AdsTest, EveryPaidImpressionGivesOneRevenueRecordAndOneAdImpression) {
    StartAds();
    engine::AnalyticsSink& sink = engine::AnalyticsSink::Get();
    const size_t records = sink.attributionEvents().size();
    ads->ShowInterstitial({});
    Frames(2);
    ads->Banner_Top_Show();
    Frames(2);
    // The interstitial and the banner give one record each. The difference is used because loading
    // or an earlier test may have left records in the shared sink.
    ASSERT_EQ(sink.attributionEvents().size(), records + 2);
    std::vector<nlohmann::ordered_json> impressions;
    for (const auto& e : sink.analyticsEvents())
        if (e["event"] == "ad_impression") impressions.push_back(e["params"]);
    ASSERT_EQ(impressions.size(), 2u);
    std::vector<std::string> names;
    // The parameters are kept in the order they were added, so comparing the list of names checks
    // their order as well as that none is missing or extra.
    for (auto& [k, v] : impressions[0].items()) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name", "ad_format", "value", "currency"}));
    EXPECT_EQ(impressions[0]["ad_unit_name"], adapter->m_interstitialAd_Id);
    EXPECT_EQ(impressions[0]["currency"], "USD");
    EXPECT_TRUE(impressions[0]["value"].is_number_float());
    EXPECT_EQ(impressions[1]["ad_unit_name"], adapter->m_topBannerAd_Id);
}

}  // namespace

namespace {

// Red well above green and blue: the pink of the house banners.
bool Pink(const testsupport::Png& shot, int x, int y) {
    const int r = shot.R(x, y), g = shot.G(x, y), b = shot.B(x, y);
    // A colour such as (230, 120, 160) passes, while white fails because its red does not exceed
    // its green by 60. Bright neutral parts of the scene are therefore not taken for a banner.
    return r > 150 && r > g + 60 && r > b + 20;
}

TEST_F(AdsTest, TheBannersDrawAtTheTopAndTheMediumRectangleAtTheBottom) {
    StartAds();
    const int w = app->screenWidth(), h = app->screenHeight();
    const auto before = dataDir / "before.png", after = dataDir / "after.png";
    ASSERT_TRUE(app->SaveScreenshot(before.string()));
    ASSERT_TRUE(ads->Banner_Top_Show());
    ASSERT_TRUE(ads->Banner_Bottom_Show());
    Frames(2);
    EXPECT_TRUE(network->IsBannerShowing(adapter->m_bottomBannerAd_Id));
    ASSERT_TRUE(app->SaveScreenshot(after.string()));
    testsupport::Png a(before), b(after);
    ASSERT_TRUE(a.s && b.s);
    // Turns UI units into pixels with h / 1136 and takes half, which is the middle row of the top
    // banner: 88.75 units on a screen 1920 high are 150 pixels, so row 75 is read.
    const int topY = int(AdManager::Banner_Height() * float(h) / 1136.0f * 0.5f);
    // The lower band of the medium rectangle's art (its caption band), 17 % above its bottom.
    const int bandY = h - 1 - int(AdManager::Banner_Medium_Height() * float(h) / 1136.0f * 0.17f);
    // A height of 0, as for a banner that is not ready or an unknown density, would put the sample
    // on the first row and make the colour checks meaningless.
    ASSERT_GT(topY, 2);
    // Left and right of the captions.
    for (int x : {w / 2 - 120, w / 2 + 120}) {
        // The frame from before the banners must not be pink at the same spot, so that the pink
        // found afterwards can only come from the banner.
        EXPECT_FALSE(Pink(a, x, topY));
        EXPECT_TRUE(Pink(b, x, topY)) << "top banner at " << x << "," << topY;
        EXPECT_FALSE(Pink(a, x, bandY));
        EXPECT_TRUE(Pink(b, x, bandY)) << "medium rectangle's caption band at " << x << "," << bandY;
    }
}

}  // namespace
