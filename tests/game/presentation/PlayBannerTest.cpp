// The top banner of the in-play screen over an ad adapter whose answers the test sets.
#include <gtest/gtest.h>

#include "game/presentation/UI_ThreeMatch.h"
#include "game/services/AdBase.h"
#include "game/services/AdManager.h"
#include "game/ui/LayoutHelpers.h"
#include "support/EngineFixture.h"

using engine::GameObject;

namespace {

// A top banner that is ready or not, and takes or refuses a show, as the test says.
class ScriptedAds : public AdBase {
public:
    // The test writes this directly, and the show and hide calls below move it between Ready and
    // Show.
    AdState top = AdState::None;
    bool takeShow = true;
    // Counts every call to Banner_Top_Show, refused ones included, so a test can see each try the
    // screen makes.
    int shows = 0;
    float Banner_Height() const override { return 59; }
    float Banner_Medium_Height() const override { return 0; }
    AdState RewardedState() const override { return AdState::None; }
    AdState InterstitialState() const override { return AdState::None; }
    AdState TopBannerState() const override { return top; }
    AdState BottomBannerState() const override { return AdState::None; }
    bool IsAdRewardedReady() const override { return false; }
    bool IsAdInterstitialReady() const override { return false; }
    void Init(std::function<void()> initCall) override {
        IsInit = true;
        if (initCall) initCall();
    }
    void LoadInterstitial() override {}
    bool ShowInterstitial(std::function<void()>) override { return false; }
    void LoadRewardedVideo() override {}
    bool ShowRewardedVideo(std::function<void()>, std::function<void()>) override { return false; }
    void LoadBanner() override {}
    void BannerDestory() override {}
    // The call is counted before the refusal, and a refusal leaves the state as it was, so a Ready
    // banner can be tried again at the next check.
    bool Banner_Top_Show() override {
        ++shows;
        if (!takeShow) return false;
        top = AdState::Show;
        return true;
    }
    bool Banner_Bottom_Show() override { return false; }
    // Only a banner on show goes back to Ready. Hiding one that never loaded leaves it at None, so
    // a hide can't make it look loaded.
    void Banner_Top_Hide() override {
        if (top == AdState::Show) top = AdState::Ready;
    }
    void Banner_Bottom_Hide() override {}
    void Consent(std::function<void()> end) override {
        if (end) end();
    }
    bool IsAskingConsent() const override { return false; }
    std::optional<bool> ConsentGiven() const override { return true; }
};

class PlayBannerTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GameObject* adsObj = GameObject::Create("Ads");
        ads = adsObj->AddComponent<ScriptedAds>();
        manager = adsObj->AddComponent<AdManager>();
        // Routes the manager to the scripted adapter before the screen exists, so its banner calls
        // end up in the counters above.
        manager->ad_sdk = ads;
        screen = GameObject::Create("UI_ThreeMatch")->AddComponent<UI_ThreeMatch>();
        // A child of the screen, standing for the part of the layout that has to make room for the
        // banner.
        top = GameObject::Create("Top", screen->transform())->AddComponent<AdsHightController>();
    }
    ScriptedAds* ads = nullptr;
    AdManager* manager = nullptr;
    UI_ThreeMatch* screen = nullptr;
    AdsHightController* top = nullptr;
    static constexpr int kCheck = 30;  // frames between two checks (0.5 s)
};

TEST_F(PlayBannerTest, ABannerThatNeverLoadsIsCheckedOneHundredAndOneTimesThenLeftAlone) {
    screen->UI_Init();
    // 100 checks of 30 frames are 3000 frames, or 50 s at 60 frames a second.
    Frames(kCheck * 100);
    EXPECT_EQ(screen->m_bannerChecks, 100);
    Frames(kCheck);
    EXPECT_EQ(screen->m_bannerChecks, 101);
    Frames(kCheck * 10);
    EXPECT_EQ(screen->m_bannerChecks, 101) << "given up after about 50 s";
    // The routine has already ended, so this change goes unnoticed until UI_Init starts a new one.
    ads->top = AdBase::AdState::Ready;
    Frames(kCheck * 2);
    EXPECT_EQ(ads->shows, 0) << "a banner ready later waits for the next stage start";
    screen->UI_Init();
    Frames(kCheck);
    EXPECT_EQ(ads->shows, 1);
}

TEST_F(PlayBannerTest, AReadyBannerShowsAtTheNextCheckAndTheTopOfTheScreenMovesBelowIt) {
    ads->top = AdBase::AdState::Ready;
    ads->takeShow = false;
    screen->UI_Init();
    // Stops at frame 29, one short of the first check, to show that UI_Init doesn't try at once.
    Frames(kCheck - 1);
    EXPECT_EQ(ads->shows, 0);
    Frames(1);
    EXPECT_EQ(ads->shows, 1);
    EXPECT_EQ(screen->m_bannersShown, 0) << "refused: tried again without counting an attempt";
    // Three more refused tries take the count from 1 to 4.
    Frames(kCheck * 3);
    EXPECT_EQ(ads->shows, 4);
    ads->takeShow = true;
    // Starts from zero so that the -59 below is exactly the adapter's banner height.
    top->transform()->SetLocalPosition({0, 0, 0});
    Frames(kCheck);
    EXPECT_EQ(screen->m_bannersShown, 1);
    EXPECT_FLOAT_EQ(top->transform()->localPosition().y, -59.0f) << "below the banner";
    // Four refusals and one accepted show make 5, and four more periods must add nothing.
    Frames(kCheck * 4);
    EXPECT_EQ(ads->shows, 5) << "the routine ends once the banner shows";
}

TEST_F(PlayBannerTest, EachStageStartRunsOneBannerRoutineAndLeavingThePlayScreenHidesTheBanner) {
    screen->UI_Init();
    Frames(kCheck * 3);
    screen->UI_Init();  // the next stage before any banner loaded
    // A counter carried over would read 3 + 4 = 7, and two routines counting together would also
    // pass 4.
    Frames(kCheck * 4);
    EXPECT_EQ(screen->m_bannerChecks, 4) << "the new stage's routine replaced the old one";
    ads->top = AdBase::AdState::Ready;
    Frames(kCheck);
    EXPECT_EQ(ads->top, AdBase::AdState::Show);
    // The adapter returns to Ready only through Banner_Top_Hide, so the state proves that the call
    // was made.
    screen->gameObject()->SetActive(false);
    EXPECT_EQ(ads->top, AdBase::AdState::Ready) << "hidden with the screen";
}

}  // namespace
