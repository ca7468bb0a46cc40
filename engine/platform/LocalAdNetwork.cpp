/*
 * Simulates an ad SDK on a timer: a request changes the record kept for its ad unit and queues a
 * closure, and Update runs the closures that are due, which tell the listeners. Loads need a
 * successful Initialize before they fall due, otherwise they report no fill. A full-screen ad is
 * used up by its show and must be loaded again, while a banner can be hidden and shown repeatedly.
 * One full-screen ad can be up at a time. The user's consent and the reported geography together
 * decide whether a report is marked personalised.
 */
#include "engine/platform/LocalAdNetwork.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/app/Loop.h"
#include "engine/app/Time.h"
#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/platform/SharedPreferences.h"

namespace engine {

namespace {

// The match is exact and in lower case; other text, "GDPR" in capitals included, gives Other.
ConsentGeography GeographyFromText(const std::string& s) {
    if (s == "gdpr") return ConsentGeography::Gdpr;
    if (s == "unknown") return ConsentGeography::Unknown;
    return ConsentGeography::Other;
}

// Fixed amounts per impression, so totals are predictable: 1000 banner impressions add up to 0.4.
double RevenueOf(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return 0.0004;
        case AdFormat::MRec: return 0.0011;
        case AdFormat::Interstitial: return 0.012;
        case AdFormat::Rewarded: return 0.021;
    }
    return 0;
}

// Purposes 1 to 11 of the TCF v2 policy; vendors up to the one the game needs.
constexpr int kPurposes = 11;

}  // namespace

const char* ConsentGeographyName(ConsentGeography g) {
    switch (g) {
        case ConsentGeography::Gdpr: return "GDPR";
        case ConsentGeography::Other: return "Other";
        case ConsentGeography::Unknown: return "Unknown";
    }
    return "Unknown";
}

const char* AdFormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "BANNER";
        case AdFormat::MRec: return "MREC";
        case AdFormat::Interstitial: return "INTER";
        case AdFormat::Rewarded: return "REWARDED";
    }
    return "";
}

// std::to_string prints six decimals, so a banner's revenue reads 0.000400.
std::string AdInfo::Describe() const {
    return std::string("ad{unit=") + adUnitId + ", format=" + AdFormatName(format) + ", network=" + networkName +
           ", revenue=" + std::to_string(revenue) + (personalised ? ", personalised}" : ", non-personalised}");
}

std::string AdError::Describe() const { return "error{code=" + std::to_string(code) + ", " + message + "}"; }

// initSeconds is not read from the configuration and keeps its default of 0.1.
AdNetworkSettings AdNetworkSettings::FromConfig() {
    const Config& c = Config::Get();
    AdNetworkSettings s;
    s.reachable = c.GetBool("ad_network_reachable", true);
    s.geography = GeographyFromText(c.GetString("ad_consent_geography", "other"));
    s.initFails = c.GetBool("ad_init_fails", false);
    s.loadFails = c.GetBool("ad_load_fails", false);
    s.fillSeconds = float(c.GetDouble("ad_fill_seconds", 0.5));
    s.showFails = c.GetBool("ad_show_fails", false);
    s.showNeverReports = c.GetBool("ad_show_never_reports", false);
    s.adSeconds = float(c.GetDouble("ad_length_seconds", 5.0));
    s.consentFormFails = c.GetBool("ad_consent_form_fails", false);
    s.dpi = float(c.GetDouble("ad_screen_dpi", 0.0));
    return s;
}

// The first network created becomes Instance; a later one leaves it alone, and the destructor
// clears it only if it points to itself.
LocalAdNetwork::LocalAdNetwork() : settings(AdNetworkSettings::FromConfig()) {
    if (!Instance) Instance = this;
}

LocalAdNetwork::~LocalAdNetwork() {
    if (Instance == this) Instance = nullptr;
}

// The queued closures hold `this`, so they are dropped here together with the callbacks into other
// objects.
void LocalAdNetwork::OnDestroy() {
    pending_.clear();
    listeners_.clear();
    initListeners_.clear();
}

// --- start-up ------------------------------------------------------------------------------

void LocalAdNetwork::AddInitListener(const void* owner, std::function<void(const AdInitReport&)> fn) {
    // The first handler of an owner wins. One added after a report has gone out hears nothing
    // until Initialize is called again.
    for (auto& [o, f] : initListeners_)
        if (o == owner) return;
    initListeners_.emplace_back(owner, std::move(fn));
}

// Listeners are raw pointers that are not owned here, so each must be removed before it dies. Null
// and repeated pointers are ignored.
void LocalAdNetwork::AddListener(AdNetworkListener* l) {
    if (l && !HasListener(l)) listeners_.push_back(l);
}

void LocalAdNetwork::RemoveListener(AdNetworkListener* l) { std::erase(listeners_, l); }

bool LocalAdNetwork::HasListener(const AdNetworkListener* l) const {
    return std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end();
}

void LocalAdNetwork::InitializeQualityMonitor(const std::string& appKey) {
    Log::Info(std::string("ad network: quality monitor started") + (appKey.empty() ? " without an app key" : ""));
}

void LocalAdNetwork::Initialize(const std::vector<std::string>& adUnitIds) {
    ++initializeCalls_;
    static const AdFormat kFormats[] = {AdFormat::Banner, AdFormat::MRec, AdFormat::Interstitial, AdFormat::Rewarded};
    // The format comes from the position in the list, and an empty id still holds its place: {"a",
    // "", "c"} makes "a" a banner and "c" an interstitial. Ids after the fourth are ignored.
    for (size_t i = 0; i < adUnitIds.size() && i < 4; ++i)
        if (!adUnitIds[i].empty()) UnitFor(adUnitIds[i], kFormats[i]);
    // The settings are read when the closure runs, so a change made during the wait still counts.
    // Each Initialize call queues its own report.
    After(settings.initSeconds, [this] {
        const bool ok = settings.reachable && !settings.initFails;
        // Once initialised, the network stays so even if a repeated start fails; the geography
        // does fall back to Unknown, and the report carries the result of this start.
        initialized_ = initialized_ || ok;
        geography_ = ok ? settings.geography : ConsentGeography::Unknown;
        AdInitReport report{ok, geography_};
        // Works on a copy, because a handler may add another one and so reallocate the vector
        // during the loop.
        auto listeners = initListeners_;
        for (auto& [owner, fn] : listeners)
            if (fn) fn(report);
    });
}

// An explicit answer wins in every region. Without one, Unknown counts like GDPR, so ads are not
// personalised before the first successful start.
bool LocalAdNetwork::PersonalisedAds() const {
    if (userConsent_) return *userConsent_;
    return geography_ == ConsentGeography::Other;
}

// --- consent platform ----------------------------------------------------------------------

void LocalAdNetwork::WriteTcfValues(bool accept, bool gdprApplies) {
    const char bit = accept ? '1' : '0';
    SharedPreferences::PutInt("IABTCF_CmpSdkID", 300);
    SharedPreferences::PutInt("IABTCF_PolicyVersion", 4);
    SharedPreferences::PutInt("IABTCF_gdprApplies", gdprApplies ? 1 : 0);
    SharedPreferences::PutString("IABTCF_TCString", accept ? "CPlocal.accept.all" : "CPlocal.reject.all");
    // One character per vendor, with vendor n at index n - 1. A length of kVendorId therefore
    // makes the needed vendor the last character, index 754.
    SharedPreferences::PutString("IABTCF_VendorConsents", std::string(size_t(kVendorId), bit));
    SharedPreferences::PutString("IABTCF_VendorLegitimateInterests", std::string(size_t(kVendorId), bit));
    SharedPreferences::PutString("IABTCF_PurposeConsents", std::string(size_t(kPurposes), bit));
    // Acceptance gives "01111111111": purpose 1, storing data on the device, cannot rest on
    // legitimate interest under the TCF, so its place stays 0.
    SharedPreferences::PutString("IABTCF_PurposeLegitimateInterests",
                                 accept ? "0" + std::string(size_t(kPurposes - 1), '1') : std::string(size_t(kPurposes), '0'));
    SharedPreferences::PutString("IABTCF_AddtlConsent", accept ? "2~~dv." : "2~~");
}

void LocalAdNetwork::ShowConsentFormForExistingUser(std::function<void(const std::optional<AdError>&)> done) {
    if (settings.consentFormFails || !initialized_) {
        AdError e{initialized_ ? -1 : -2, initialized_ ? "the consent form could not be loaded" : "the network is not initialised"};
        // The error is queued too, so the caller gets its answer from Update whether or not the
        // form appears.
        After(0, [done = std::move(done), e] {
            if (done) done(e);
        });
        return;
    }
    // Asking again while a form is up replaces the view, and the latest `done` is the one that
    // will be called.
    if (formView_) GameObject::Destroy(formView_);
    formDone_ = std::move(done);
    formView_ = BuildConsentForm();
}

// The choice goes to the shared preferences alone; userConsent_ stays as it was until
// SetHasUserConsent is called. With no form waiting, for example on a second press, nothing
// happens.
void LocalAdNetwork::AnswerConsentForm(bool accept) {
    if (!formDone_) return;
    // Written before `done` is queued, so that the callback already finds the new values. An
    // Unknown geography is written as GDPR not applying.
    WriteTcfValues(accept, geography_ == ConsentGeography::Gdpr);
    if (formView_) GameObject::Destroy(formView_);
    formView_ = nullptr;
    // A moved-from std::function has an unspecified state, so formDone_ is cleared explicitly;
    // IsConsentFormShowing depends on it being empty.
    auto done = std::move(formDone_);
    formDone_ = nullptr;
    After(0, [done = std::move(done)] { done(std::nullopt); });
}

// --- ad units -----------------------------------------------------------------------------

LocalAdNetwork::Unit& LocalAdNetwork::UnitFor(const std::string& unit, AdFormat format) {
    // An existing unit keeps its format, whatever is passed here. References stay valid as units
    // are added, because std::map does not move its elements.
    auto [it, fresh] = units_.try_emplace(unit);
    if (fresh) it->second.format = format;
    return it->second;
}

// The same revenue figure appears in loaded, hidden and failure reports, so add up only the
// RevenuePaid ones. The personalised flag reflects the moment of the report, not of the load.
AdInfo LocalAdNetwork::Info(const std::string& unit, AdFormat format) const {
    return AdInfo{unit, format, kNetworkName, RevenueOf(format), PersonalisedAds()};
}

// Looks the unit up without creating it. Creating a banner counts as a load as well.
int LocalAdNetwork::loadRequests(const std::string& unit) const {
    auto it = units_.find(unit);
    return it == units_.end() ? 0 : it->second.loads;
}

template <class F>
void LocalAdNetwork::Notify(F&& f) {
    // A listener may add or remove listeners while being told. The copy keeps the loop valid, and
    // HasListener skips those removed meanwhile; new ones hear the next report.
    auto listeners = listeners_;
    for (AdNetworkListener* l : listeners)
        if (HasListener(l)) f(*l);
}

// Negative delays count as 0. The closure waits for Update even with no delay.
void LocalAdNetwork::After(float seconds, std::function<void()> fn) {
    pending_.push_back({Time::time() + std::max(0.0f, seconds), std::move(fn)});
}

void LocalAdNetwork::Update() {
    // Reports due now, in the order they were made; a report may queue more (for a later frame).
    const double now = Time::time();
    // The due closures are moved out first, since running them can push to pending_ and invalidate
    // its iterators. It also makes an After(0) from inside a report wait for the next Update.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        // The small tolerance absorbs rounding in the sum of time and delay.
        if (it->due <= now + 1e-9) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& p : due) p.fn();

    if (fullscreen_) {
        Fullscreen& f = *fullscreen_;
        // The reward belongs to the frame in which the countdown reaches zero: with 0.01 s left
        // and a 0.016 s frame, the time is clamped to 0 and the reward goes out once.
        const bool wasRunning = f.secondsLeft > 0;
        f.secondsLeft = std::max(0.0f, f.secondsLeft - Time::deltaTime());
        if (wasRunning && f.secondsLeft <= 0 && f.format == AdFormat::Rewarded && !f.rewarded) {
            f.rewarded = true;
            // Copied before the call, because a listener may close the ad, which resets
            // fullscreen_ and leaves `f` dangling.
            const std::string unit = f.unit;
            const AdInfo info = Info(unit, AdFormat::Rewarded);
            Notify([&](AdNetworkListener& l) { l.OnRewardedReceivedReward(unit, info); });
        }
        // Tested again, since the ad may have been closed during the reward report.
        if (fullscreen_) RefreshFullscreenView();
    }
}

// --- banners -------------------------------------------------------------------------------

void LocalAdNetwork::CreateBanner(const std::string& unit, BannerPosition pos) {
    CreateBannerView(unit, pos, AdFormat::Banner);
}

void LocalAdNetwork::CreateMRec(const std::string& unit, BannerPosition pos) {
    CreateBannerView(unit, pos, AdFormat::MRec);
}

void LocalAdNetwork::CreateBannerView(const std::string& unit, BannerPosition pos, AdFormat format) {
    Unit& u = UnitFor(unit, format);
    // Set explicitly because UnitFor leaves the format of a known unit unchanged. The showing flag
    // is kept, so a banner shown before being created again still counts as wanted.
    u.format = format;
    if (u.view) GameObject::Destroy(u.view);  // created again: a new view
    u.view = nullptr;
    u.position = pos;
    u.created = true;
    u.loading = true;
    ++u.loads;
    After(settings.fillSeconds, [this, unit, format] {
        auto it = units_.find(unit);
        // A banner destroyed during the wait ends here without a report.
        if (it == units_.end() || !it->second.created) return;
        Unit& v = it->second;
        v.loading = false;
        if (settings.loadFails || !initialized_) {
            v.ready = false;
            AdError e{204, "no fill"};
            Notify([&](AdNetworkListener& l) {
                format == AdFormat::MRec ? l.OnMRecLoadFailed(unit, e) : l.OnBannerLoadFailed(unit, e);
            });
            return;
        }
        v.ready = true;
        RefreshBannerView(unit, v);
        const AdInfo info = Info(unit, format);
        Notify([&](AdNetworkListener& l) {
            format == AdFormat::MRec ? l.OnMRecLoaded(unit, info) : l.OnBannerLoaded(unit, info);
        });
    });
}

// Showing may be asked for before the banner exists; the wish is stored in the unit. Revenue is
// paid when a loaded banner goes from hidden to showing, so a second ShowBanner without HideBanner
// pays nothing.
void LocalAdNetwork::ShowBanner(const std::string& unit) {
    Unit& u = UnitFor(unit, AdFormat::Banner);
    const bool wasShowing = u.showing;
    u.showing = true;
    RefreshBannerView(unit, u);
    if (!wasShowing && u.ready && u.created) {
        const AdFormat format = u.format;
        After(0, [this, unit, format] {
            const AdInfo info = Info(unit, format);
            Notify([&](AdNetworkListener& l) {
                format == AdFormat::MRec ? l.OnMRecRevenuePaid(unit, info) : l.OnBannerRevenuePaid(unit, info);
            });
        });
    }
}

void LocalAdNetwork::HideBanner(const std::string& unit) {
    auto it = units_.find(unit);
    if (it == units_.end()) return;
    it->second.showing = false;
    RefreshBannerView(unit, it->second);
}

// The unit itself stays, with its format and load count. Clearing `created` also cancels a load
// still on its way.
void LocalAdNetwork::DestroyBanner(const std::string& unit) {
    auto it = units_.find(unit);
    if (it == units_.end()) return;
    Unit& u = it->second;
    if (u.view) GameObject::Destroy(u.view);
    u.view = nullptr;
    u.created = u.ready = u.loading = u.showing = false;
}

// Tells whether the banner is really up: wanted, loaded and created, not merely asked for.
bool LocalAdNetwork::IsBannerShowing(const std::string& unit) const {
    auto it = units_.find(unit);
    return it != units_.end() && it->second.showing && it->second.ready && it->second.created;
}

// An unknown unit gets the banner height. At 320 dpi, 250 units are 250 * 320 / 160 = 500 pixels.
float LocalAdNetwork::BannerLayoutHeightDp(const std::string& unit) const {
    auto it = units_.find(unit);
    const bool mrec = it != units_.end() && it->second.format == AdFormat::MRec;
    return mrec ? 250.0f : 50.0f;
}

// A positive setting overrides the display, and a negative one lets tests stand for an unknown
// density, returned as 0. With 0, SDL is asked only when a window system is in use; otherwise 160
// makes one unit equal one pixel.
float LocalAdNetwork::ScreenDpi() const {
    if (settings.dpi > 0) return settings.dpi;
    if (settings.dpi < 0) return 0;  // unknown
    float ddpi = 0;
    App* app = App::Get();
    if (app && !app->headless() && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 &&
        ddpi > 0)
        return ddpi;
    return 160.0f;
}

// --- interstitials and rewarded ads --------------------------------------------------------

void LocalAdNetwork::LoadFullscreen(const std::string& unit, AdFormat format) {
    Unit& u = UnitFor(unit, format);
    u.loading = true;
    ++u.loads;
    After(settings.fillSeconds, [this, unit, format] {
        Unit& v = UnitFor(unit, format);
        v.loading = false;
        if (settings.loadFails || !initialized_) {
            v.ready = false;
            AdError e{204, "no fill"};
            Notify([&](AdNetworkListener& l) {
                format == AdFormat::Rewarded ? l.OnRewardedLoadFailed(unit, e) : l.OnInterstitialLoadFailed(unit, e);
            });
            return;
        }
        v.ready = true;
        const AdInfo info = Info(unit, format);
        Notify([&](AdNetworkListener& l) {
            format == AdFormat::Rewarded ? l.OnRewardedLoaded(unit, info) : l.OnInterstitialLoaded(unit, info);
        });
    });
}

void LocalAdNetwork::LoadInterstitial(const std::string& unit) { LoadFullscreen(unit, AdFormat::Interstitial); }
void LocalAdNetwork::LoadRewardedAd(const std::string& unit) { LoadFullscreen(unit, AdFormat::Rewarded); }

// The format must match too: a unit first registered as a banner does not become an interstitial
// by being loaded as one.
bool LocalAdNetwork::IsInterstitialReady(const std::string& unit) const {
    auto it = units_.find(unit);
    return it != units_.end() && it->second.ready && it->second.format == AdFormat::Interstitial;
}

bool LocalAdNetwork::IsRewardedAdReady(const std::string& unit) const {
    auto it = units_.find(unit);
    return it != units_.end() && it->second.ready && it->second.format == AdFormat::Rewarded;
}

void LocalAdNetwork::ShowInterstitial(const std::string& unit, const std::string&, const std::string&) {
    ShowFullscreen(unit, AdFormat::Interstitial);
}

void LocalAdNetwork::ShowRewardedAd(const std::string& unit, const std::string&, const std::string&) {
    ShowFullscreen(unit, AdFormat::Rewarded);
}

void LocalAdNetwork::ShowFullscreen(const std::string& unit, AdFormat format) {
    Unit& u = UnitFor(unit, format);
    const bool rewarded = format == AdFormat::Rewarded;
    // Failures are queued like other reports, so the caller never hears of one inside its own Show
    // call.
    auto fail = [this, unit, rewarded](AdError e) {
        After(0, [this, unit, rewarded, e] {
            const AdInfo info = Info(unit, rewarded ? AdFormat::Rewarded : AdFormat::Interstitial);
            Notify([&](AdNetworkListener& l) {
                rewarded ? l.OnRewardedDisplayFailed(unit, e, info) : l.OnInterstitialDisplayFailed(unit, e, info);
            });
        });
    };
    // Checked before the ad is used up: a show refused because another ad is on screen leaves this
    // one ready for later.
    if (!u.ready) return fail({-23, "the ad is not ready"});
    if (fullscreen_) return fail({-23, "another ad is on screen"});
    // Cleared ahead of the test settings, so a swallowed or failed show also costs the ad and a
    // new load is needed.
    u.ready = false;  // used up
    if (settings.showNeverReports) {
        Log::Warning("ad network: a show was swallowed without a report (test setting)");
        return;
    }
    if (settings.showFails) return fail({-5001, "the ad failed to display"});
    fullscreen_ = Fullscreen{unit, format, std::max(0.0f, settings.adSeconds)};
    // The view is built from the stored record, so fullscreen_ has to be filled first.
    fullscreen_->view = BuildFullscreenView(*fullscreen_);
    RefreshFullscreenView();
    After(0, [this, unit, format] {
        const AdInfo info = Info(unit, format);
        Notify([&](AdNetworkListener& l) {
            format == AdFormat::Rewarded ? l.OnRewardedRevenuePaid(unit, info) : l.OnInterstitialRevenuePaid(unit, info);
        });
    });
}

// An interstitial stays until its countdown ends, for example the full 5 seconds by default. A
// rewarded ad can be closed at once, which gives up the reward if time was left.
void LocalAdNetwork::CloseFullscreenAd() {
    if (!fullscreen_) return;
    if (fullscreen_->format == AdFormat::Interstitial && fullscreen_->secondsLeft > 0) return;  // not closable yet
    EndFullscreen();
}

void LocalAdNetwork::EndFullscreen() {
    if (!fullscreen_) return;
    // Unit and format are copied out because reset() destroys the record they live in. The screen
    // is free again before the hidden report goes out, so a listener can show the next ad from it.
    const std::string unit = fullscreen_->unit;
    const AdFormat format = fullscreen_->format;
    if (fullscreen_->view) GameObject::Destroy(fullscreen_->view);
    fullscreen_.reset();
    After(0, [this, unit, format] {
        const AdInfo info = Info(unit, format);
        Notify([&](AdNetworkListener& l) {
            format == AdFormat::Rewarded ? l.OnRewardedHidden(unit, info) : l.OnInterstitialHidden(unit, info);
        });
    });
}

}  // namespace engine
