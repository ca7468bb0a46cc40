// The local ad network: what an ad-mediation SDK with a consent platform would be to the game,
// running on this machine. It starts with the ad-unit ids and reports its initialisation with a
// consent geography; it keeps the user-consent and mute switches; it loads, shows, hides and
// reports banners, medium rectangles, interstitials and rewarded ads per ad unit, with a
// revenue report for every impression; and it shows a consent form that writes the IAB TCF
// values into the app's default shared preferences (engine/platform/SharedPreferences.h).
//
// Its "ads" are our own house adverts for the game, drawn on an overlay above every other UI:
// a banner at the top centre, a medium rectangle at the bottom centre, and full-screen ads with
// a countdown and a close button ("ad_close"). A rewarded ad reports its reward only when the
// countdown has run out while it is on screen; closing it earlier reports the hiding alone.
//
// Reports reach the listeners in the network's own Update, never inside the call that caused
// them: the initialisation after `initSeconds`, loads after `fillSeconds`, a display failure
// on the next frame. No network traffic is made.
//
// Settings (config/settings.json), read when the component is created; tests change
// `settings` directly:
//   ad_network_reachable   true    the network answers (false stands for no connection)
//   ad_consent_geography   "other" the region the network reports: "gdpr", "other", "unknown"
//   ad_init_fails          false   the initialisation reports failure
//   ad_load_fails          false   every load reports a failure
//   ad_fill_seconds        0.5     the time a load takes before it reports
//   ad_show_fails          false   every full-screen show reports a display failure
//   ad_show_never_reports  false   a full-screen show puts nothing up and never reports back
//   ad_length_seconds      5       the countdown of a full-screen ad
//   ad_consent_form_fails  false   the consent form reports an error instead of showing
//   ad_screen_dpi          0       dots per inch for the banner layout (0: the display's, else 160)
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"

namespace engine {

class UILabel;
class UIButton;

enum class ConsentGeography { Unknown = 0, Gdpr = 1, Other = 2 };
const char* ConsentGeographyName(ConsentGeography g);

struct AdNetworkSettings {
    bool reachable = true;
    ConsentGeography geography = ConsentGeography::Other;
    bool initFails = false;
    float initSeconds = 0.1f;
    bool loadFails = false;
    float fillSeconds = 0.5f;
    bool showFails = false;
    bool showNeverReports = false;
    float adSeconds = 5.0f;
    bool consentFormFails = false;
    float dpi = 0;
    static AdNetworkSettings FromConfig();
};

enum class AdFormat { Banner, MRec, Interstitial, Rewarded };
const char* AdFormatName(AdFormat f);

struct AdInfo {
    std::string adUnitId;
    AdFormat format = AdFormat::Banner;
    std::string networkName;
    double revenue = 0;
    bool personalised = false;
    std::string Describe() const;
};

struct AdError {
    int code = 0;
    std::string message;
    std::string Describe() const;
};

struct AdInitReport {
    bool success = false;
    ConsentGeography geography = ConsentGeography::Unknown;
};

enum class BannerPosition { TopCenter, BottomCenter };

// The ad events, per ad unit. Override what you need.
class AdNetworkListener {
public:
    virtual ~AdNetworkListener() = default;
    virtual void OnBannerLoaded(const std::string&, const AdInfo&) {}
    virtual void OnBannerLoadFailed(const std::string&, const AdError&) {}
    virtual void OnBannerRevenuePaid(const std::string&, const AdInfo&) {}
    virtual void OnMRecLoaded(const std::string&, const AdInfo&) {}
    virtual void OnMRecLoadFailed(const std::string&, const AdError&) {}
    virtual void OnMRecRevenuePaid(const std::string&, const AdInfo&) {}
    virtual void OnInterstitialLoaded(const std::string&, const AdInfo&) {}
    virtual void OnInterstitialLoadFailed(const std::string&, const AdError&) {}
    virtual void OnInterstitialHidden(const std::string&, const AdInfo&) {}
    virtual void OnInterstitialDisplayFailed(const std::string&, const AdError&, const AdInfo&) {}
    virtual void OnInterstitialRevenuePaid(const std::string&, const AdInfo&) {}
    virtual void OnRewardedLoaded(const std::string&, const AdInfo&) {}
    virtual void OnRewardedLoadFailed(const std::string&, const AdError&) {}
    virtual void OnRewardedHidden(const std::string&, const AdInfo&) {}
    virtual void OnRewardedDisplayFailed(const std::string&, const AdError&, const AdInfo&) {}
    virtual void OnRewardedReceivedReward(const std::string&, const AdInfo&) {}
    virtual void OnRewardedRevenuePaid(const std::string&, const AdInfo&) {}
};

// The texts of the consent form, in the player's language (the game gives them).
struct ConsentFormTexts {
    std::string title = "Your privacy";
    std::string body = "We and our ad partner would like to store and use data on this device to show you "
                       "personalised ads. Without your consent you still get ads, just not personalised ones.";
    std::string accept = "Accept";
    std::string decline = "Decline";
    std::string fontFamily = "Fredoka One";
};

// The texts on the house adverts, in the player's language (the game gives them).
struct AdScreenTexts {
    std::string tag = "Ad";
    std::string watchToEnd = "Watch to the end for your reward";
    std::string rewardEarned = "Reward earned!";
    std::string tagline = "Match sweets. Clear the bakery!";
    std::string playFree = "Play free";
    std::string fontFamily = "Fredoka One";
};

class LocalAdNetwork : public Component {
public:
    static inline LocalAdNetwork* Instance = nullptr;
    static constexpr const char* kNetworkName = "CrumbfallHouse";
    static constexpr int kOverlayLayer = 7;
    static constexpr int kVendorId = 755;  // the vendor whose consent the game needs

    AdNetworkSettings settings;

    LocalAdNetwork();
    ~LocalAdNetwork() override;

    // --- start-up
    // The init handler of `owner`; a second call for the same owner replaces nothing.
    void AddInitListener(const void* owner, std::function<void(const AdInitReport&)> fn);
    void AddListener(AdNetworkListener* l);  // once per listener
    void RemoveListener(AdNetworkListener* l);
    bool HasListener(const AdNetworkListener* l) const;
    void InitializeQualityMonitor(const std::string& appKey);
    // Starts the network with the ad units (top banner, medium rectangle, interstitial,
    // rewarded); reports to the init listeners later. A repeated call starts it again.
    void Initialize(const std::vector<std::string>& adUnitIds);
    bool IsInitialized() const { return initialized_; }
    ConsentGeography geography() const { return geography_; }
    int initializeCalls() const { return initializeCalls_; }

    // --- switches
    void SetHasUserConsent(bool consent) { userConsent_ = consent; }
    std::optional<bool> hasUserConsent() const { return userConsent_; }
    void SetMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }
    // Ads are personalised with the user's consent, or outside the GDPR region when nobody said no.
    bool PersonalisedAds() const;

    // --- consent platform
    ConsentFormTexts formTexts;
    // Shows the form in which an existing user can change the choice; `done` gets the error,
    // or none when the form completed.
    void ShowConsentFormForExistingUser(std::function<void(const std::optional<AdError>&)> done);
    bool IsConsentFormShowing() const { return bool(formDone_); }
    // The form's buttons (tests press them directly).
    void AnswerConsentForm(bool accept);
    // What the form writes for a choice: the IAB TCF v2 values of a consent to every purpose
    // and vendor, or of a refusal of all (exposed for tests of the reader).
    static void WriteTcfValues(bool accept, bool gdprApplies);

    // --- the house adverts
    AdScreenTexts adTexts;  // taken when a view is made

    // --- banners and medium rectangles
    void CreateBanner(const std::string& unit, BannerPosition pos);
    void CreateMRec(const std::string& unit, BannerPosition pos);
    void ShowBanner(const std::string& unit);
    void HideBanner(const std::string& unit);
    void DestroyBanner(const std::string& unit);
    bool IsBannerShowing(const std::string& unit) const;
    // The banner's layout height in density-independent units (1/160 inch).
    float BannerLayoutHeightDp(const std::string& unit) const;
    float ScreenDpi() const;

    // --- interstitials and rewarded ads
    void LoadInterstitial(const std::string& unit);
    bool IsInterstitialReady(const std::string& unit) const;
    void ShowInterstitial(const std::string& unit, const std::string& placement = {}, const std::string& customData = {});
    void LoadRewardedAd(const std::string& unit);
    bool IsRewardedAdReady(const std::string& unit) const;
    void ShowRewardedAd(const std::string& unit, const std::string& placement = {}, const std::string& customData = {});

    // The full-screen ad on screen, if any, and its player's side.
    bool IsFullscreenAdShowing() const { return fullscreen_.has_value(); }
    float FullscreenSecondsLeft() const { return fullscreen_ ? fullscreen_->secondsLeft : 0; }
    void CloseFullscreenAd();  // the close button

    // Requests seen per ad unit (tests).
    int loadRequests(const std::string& unit) const;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    struct Unit {
        AdFormat format = AdFormat::Banner;
        BannerPosition position = BannerPosition::TopCenter;
        bool created = false;  // banners: the view exists
        bool loading = false;
        bool ready = false;
        bool showing = false;
        int loads = 0;
        GameObject* view = nullptr;  // banners: the drawn view
    };
    struct Fullscreen {
        std::string unit;
        AdFormat format = AdFormat::Interstitial;
        float secondsLeft = 0;
        bool rewarded = false;  // the reward was reported
        GameObject* view = nullptr;
        UILabel* countdown = nullptr;
        UILabel* note = nullptr;  // rewarded: what the countdown is for
        UIButton* close = nullptr;
    };
    struct Pending {
        double due;
        std::function<void()> fn;
    };

    void After(float seconds, std::function<void()> fn);
    template <class F>
    void Notify(F&& f);
    AdInfo Info(const std::string& unit, AdFormat format) const;
    Unit& UnitFor(const std::string& unit, AdFormat format);
    void CreateBannerView(const std::string& unit, BannerPosition pos, AdFormat format);
    void LoadFullscreen(const std::string& unit, AdFormat format);
    void ShowFullscreen(const std::string& unit, AdFormat format);
    void EndFullscreen();
    void RefreshBannerView(const std::string& unit, Unit& u);
    void RefreshFullscreenView();

    // The overlay the network draws on (created on first use).
    Transform* Overlay();
    GameObject* BuildFullscreenView(Fullscreen& f);
    GameObject* BuildBannerView(const Unit& u);
    GameObject* BuildConsentForm();

    std::vector<std::pair<const void*, std::function<void(const AdInitReport&)>>> initListeners_;
    std::vector<AdNetworkListener*> listeners_;
    std::vector<Pending> pending_;
    std::map<std::string, Unit> units_;
    std::optional<Fullscreen> fullscreen_;
    std::function<void(const std::optional<AdError>&)> formDone_;
    GameObject* formView_ = nullptr;
    GameObject* overlay_ = nullptr;
    std::optional<bool> userConsent_;
    bool muted_ = false;
    bool initialized_ = false;
    int initializeCalls_ = 0;
    ConsentGeography geography_ = ConsentGeography::Unknown;
};

}  // namespace engine
