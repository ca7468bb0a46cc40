/*
 * Drives the banner, interstitial and rewarded placements of the local ad network and turns its
 * events back into states and one-time callbacks. Consent or Init starts the network and registers
 * this object as its listener; load requests then move a placement from None to Loading, and the
 * network's answer moves it to Ready or back to None. A show request is accepted only from Ready,
 * and the full-screen ones keep the caller's actions until a hidden, failed or reward event runs
 * them. The per-placement state is shared by requests and events, so it decides whether the next
 * load or show goes through.
 */
#include "game/services/LocalAd_Manager.h"

#include "engine/app/Loop.h"
#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/platform/AnalyticsSink.h"
#include "game/core/FontManager.h"
#include "game/core/TableDataManager.h"

namespace {

void AdLog(const std::string& line) { engine::Log::Info("ads: " + line); }

constexpr int kTag = 2608, kWatchToEnd = 2609, kRewardEarned = 2610, kTagline = 2611, kPlayFree = 2612;

}  // namespace

// An id that is empty switches its placement off: the load requests return early, so the state
// never reaches Ready and shows are refused.
LocalAd_Manager::LocalAd_Manager() {
    const engine::Config& c = engine::Config::Get();
    m_topBannerAd_Id = c.GetString("ad_unit_banner");
    m_bottomBannerAd_Id = c.GetString("ad_unit_mrec");
    m_interstitialAd_Id = c.GetString("ad_unit_interstitial");
    m_rewardedVideoAd_Id = c.GetString("ad_unit_rewarded");
    m_adQualityKey = c.GetString("ad_quality_key");
}

engine::LocalAdNetwork* LocalAd_Manager::Network() const { return engine::LocalAdNetwork::Instance; }

// Also covers a missing network object, so Consent and Init can use Network() without a null check
// once this has returned true.
bool LocalAd_Manager::Reachable() const {
    engine::LocalAdNetwork* n = Network();
    return n && n->settings.reachable;
}

// The action is moved out and its slot cleared before it runs. The action may therefore start a
// new request that fills the same slot, and a second event for the same ad finds nothing to run.
void LocalAd_Manager::RunOnce(std::function<void()>& call) {
    auto fn = std::move(call);
    call = nullptr;
    if (fn) fn();
}

// The fallback is used when there is no table, when the text is empty and when it starts with
// "NULL".
std::string LocalAd_Manager::LocalText(int id, const std::string& fallback) {
    TableDataManager* t = TableDataManager::Instance();
    std::string s = t ? t->GetLocalizeText(id) : std::string();
    return s.empty() || s.starts_with("NULL") ? fallback : s;
}

std::string LocalAd_Manager::LocalFontFamily() {
    TableDataManager* t = TableDataManager::Instance();
    return t && t->CurrentLanguage() == TableDataManager::Language::KO ? FontManager::FontName_Ko_Regular
                                                                       : FontManager::FontName_FredokaOne_Regular;
}

// Each current text is passed as its own fallback, so a text the table lacks keeps what the
// network already holds. Called before banner loads and full-screen shows, so a language change is
// picked up by the next ad.
void LocalAd_Manager::ApplyScreenTexts() {
    engine::LocalAdNetwork* n = Network();
    if (!n) return;
    engine::AdScreenTexts& t = n->adTexts;
    t.tag = LocalText(kTag, t.tag);
    t.watchToEnd = LocalText(kWatchToEnd, t.watchToEnd);
    t.rewardEarned = LocalText(kRewardEarned, t.rewardEarned);
    t.tagline = LocalText(kTagline, t.tagline);
    t.playFree = LocalText(kPlayFree, t.playFree);
    t.fontFamily = LocalFontFamily();
}

// --- life ----------------------------------------------------------------------------------

void LocalAd_Manager::OnEnable() {
    // The handlers taken away on deactivation come back with the object.
    if (m_sdkStarted && Network()) Network()->AddListener(this);
}

// Pairs with OnEnable, which registers again only if the network had been started; while disabled,
// this object is off the listener list.
void LocalAd_Manager::OnDisable() {
    if (Network()) Network()->RemoveListener(this);
}

void LocalAd_Manager::OnDestroy() {
    BannerDestory();
    if (Network()) Network()->RemoveListener(this);
}

// --- start-up ------------------------------------------------------------------------------

void LocalAd_Manager::Consent(std::function<void()> consentEndCall) {
    // Stored before the reachability test because RunConsentEnd takes the action from this member;
    // when the network is unreachable the action runs before Consent returns.
    m_ConsentEndCall = std::move(consentEndCall);
    if (!Reachable()) {
        RunConsentEnd();
        return;
    }
    engine::LocalAdNetwork* n = Network();
    AdLog("starting the ad network");
    // Registered ahead of Initialize so that the start report has a receiver whenever it comes.
    n->AddInitListener(this, [this](const engine::AdInitReport& r) { ConsentDecision(r); });
    n->InitializeQualityMonitor(m_adQualityKey);
    n->Initialize({m_topBannerAd_Id, m_bottomBannerAd_Id, m_interstitialAd_Id, m_rewardedVideoAd_Id});
    n->SetMuted(true);
    n->AddListener(this);
    m_sdkStarted = true;
    m_initReported = false;
    // Each start gets its own attempt number. If a second Consent raises it to 2, the watchdog of
    // the first wakes with 1, sees the mismatch and leaves the newer gate alone.
    StartRoutine(co_InitWatchdog(++m_consentAttempt));
}

// Keeps the caller from waiting forever on a silent network: after kInitReportTimeout the gate
// ends with the consent status untouched. A report that arrives later finds the end action already
// cleared.
engine::Routine LocalAd_Manager::co_InitWatchdog(int attempt) {
    co_await engine::WaitForSeconds(kInitReportTimeout);
    if (attempt != m_consentAttempt || m_initReported) co_return;
    engine::Log::Warning("ads: the ad network did not report its start; going on without ads");
    RunConsentEnd();
}

void LocalAd_Manager::RunConsentEnd() { RunOnce(m_ConsentEndCall); }

// initCall runs only when this call brings IsInit to true; if the network is unreachable or the
// adapter is already initialised, it is dropped without running.
void LocalAd_Manager::Init(std::function<void()> initCall) {
    if (!Reachable() || IsInit) return;
    if (!Network()->IsInitialized()) {
        // Only a start that succeeded makes the adapter initialised.
        Consent([this, initCall = std::move(initCall)] {
            // The gate also ends on a failed start or a timeout, so its end alone does not prove
            // the network is up.
            if (!Network() || !Network()->IsInitialized()) return;
            IsInit = true;
            if (initCall) initCall();
        });
        return;
    }
    IsInit = true;
    if (initCall) initCall();
}

// --- placements ----------------------------------------------------------------------------

bool LocalAd_Manager::IsAdRewardedReady() const {
    return Network() && !m_rewardedVideoAd_Id.empty() && Network()->IsRewardedAdReady(m_rewardedVideoAd_Id);
}

bool LocalAd_Manager::IsAdInterstitialReady() const {
    return Network() && !m_interstitialAd_Id.empty() && Network()->IsInterstitialReady(m_interstitialAd_Id);
}

// A load passes from None (never loaded or failed) and from Show (already used), but not while one
// is under way or waiting to be shown.
void LocalAd_Manager::LoadInterstitial() {
    if (!Network() || m_interstitialAd_Id.empty()) return;
    if (m_interstitialState == AdState::Loading || m_interstitialState == AdState::Ready) return;
    // Set before the request, so an answer delivered inside the call is not overwritten with
    // Loading.
    m_interstitialState = AdState::Loading;
    AdLog("interstitial load requested");
    Network()->LoadInterstitial(m_interstitialAd_Id);
}

void LocalAd_Manager::LoadRewardedVideo() {
    if (!Network() || m_rewardedVideoAd_Id.empty()) return;
    if (m_rewardedVideoState == AdState::Loading || m_rewardedVideoState == AdState::Ready) return;
    m_rewardedVideoState = AdState::Loading;
    Network()->LoadRewardedAd(m_rewardedVideoAd_Id);
}

void LocalAd_Manager::LoadBanner() {
    if (!Network()) return;
    ApplyScreenTexts();
    // The state is taken by reference so one guard serves both banners, each with its own state
    // and its own kind of network call.
    auto load = [this](AdState& state, const std::string& id, bool top) {
        if (id.empty() || state == AdState::Loading || state == AdState::Ready) return;
        state = AdState::Loading;
        if (top)
            Network()->CreateBanner(id, engine::BannerPosition::TopCenter);
        else
            Network()->CreateMRec(id, engine::BannerPosition::BottomCenter);
    };
    load(m_topBannerState, m_topBannerAd_Id, true);
    load(m_bottomBannerState, m_bottomBannerAd_Id, false);
}

void LocalAd_Manager::BannerDestory() {
    if (!Network()) return;
    Network()->DestroyBanner(m_topBannerAd_Id);
    Network()->DestroyBanner(m_bottomBannerAd_Id);
}

// Succeeds only from Ready, so asking again while the banner is showing returns false.
bool LocalAd_Manager::Banner_Top_Show() {
    if (m_topBannerState != AdState::Ready) return false;
    if (Network()) Network()->ShowBanner(m_topBannerAd_Id);
    m_topBannerState = AdState::Show;
    return true;
}

bool LocalAd_Manager::Banner_Bottom_Show() {
    if (m_bottomBannerState != AdState::Ready) return false;
    if (Network()) Network()->ShowBanner(m_bottomBannerAd_Id);
    m_bottomBannerState = AdState::Show;
    return true;
}

// Hiding a shown banner leaves it loaded; hiding one that never loaded (or is still loading)
// must not make it look ready, or the load is skipped and a show finds nothing to show.
void LocalAd_Manager::Banner_Top_Hide() {
    if (Network()) Network()->HideBanner(m_topBannerAd_Id);
    if (m_topBannerState == AdState::Show) m_topBannerState = AdState::Ready;
}

void LocalAd_Manager::Banner_Bottom_Hide() {
    if (Network()) Network()->HideBanner(m_bottomBannerAd_Id);
    if (m_bottomBannerState == AdState::Show) m_bottomBannerState = AdState::Ready;
}

// On false the action is neither stored nor run, so the caller has to carry on by itself. On true
// it runs once, when the ad is hidden or fails to display.
bool LocalAd_Manager::ShowInterstitial(std::function<void()> interstitialCall) {
    AdLog("interstitial show requested");
    if (m_interstitialState != AdState::Ready) return false;
    // The state only remembers the last event; the network is asked as well, since it must still
    // hold an ad to show.
    if (!IsAdInterstitialReady()) {
        AdLog("interstitial refused: the network holds none");
        return false;
    }
    AdLog("interstitial shown");
    ApplyScreenTexts();
    m_interstitialCall = std::move(interstitialCall);
    Network()->ShowInterstitial(m_interstitialAd_Id);
    return true;
}

bool LocalAd_Manager::ShowRewardedVideo(std::function<void()> rewardSucceedCall, std::function<void()> rewardCloseCall) {
    if (m_rewardedVideoState != AdState::Ready || !IsAdRewardedReady()) return false;
    ApplyScreenTexts();
    // Both actions are in place before the show call, because the events that run them may follow
    // at once.
    m_rewardSucceedCall = std::move(rewardSucceedCall);
    m_rewardCloseCall = std::move(rewardCloseCall);
    Network()->ShowRewardedAd(m_rewardedVideoAd_Id);
    return true;
}

// --- banner heights ------------------------------------------------------------------------

float LocalAd_Manager::BannerUnits(float heightDp, float dpi, float screenHeight) {
    // Converts dp to pixels (dpi / 160) and then to a layout 1136 units high. For example 50 dp at
    // 480 dpi is 150 pixels; on a screen 2272 pixels high that gives 50 * ((480 * 1136 / 2272) /
    // 160) = 75 units. A height of zero or less returns 0 to avoid the division.
    if (screenHeight <= 0) return 0;
    return heightDp * ((dpi * 1136.0f / screenHeight) / 160.0f);
}

float LocalAd_Manager::Banner_Height() const {
    engine::App* app = engine::App::Get();
    if (!Network() || !app) return 0;
    return BannerUnits(Network()->BannerLayoutHeightDp(m_topBannerAd_Id), Network()->ScreenDpi(),
                       float(app->screenHeight()));
}

float LocalAd_Manager::Banner_Medium_Height() const {
    engine::App* app = engine::App::Get();
    if (!Network() || !app) return 0;
    return BannerUnits(Network()->BannerLayoutHeightDp(m_bottomBannerAd_Id), Network()->ScreenDpi(),
                       float(app->screenHeight()));
}

// --- network events ------------------------------------------------------------------------

void LocalAd_Manager::OnBannerLoaded(const std::string& unit, const engine::AdInfo&) {
    // Medium-rectangle events are forwarded here too, so the unit id tells which of the two
    // banners has loaded.
    if (unit == m_topBannerAd_Id) m_topBannerState = AdState::Ready;
    if (unit == m_bottomBannerAd_Id) m_bottomBannerState = AdState::Ready;
}

void LocalAd_Manager::OnBannerLoadFailed(const std::string& unit, const engine::AdError&) {
    // Back to None, so that the next LoadBanner asks for this banner again.
    if (unit == m_topBannerAd_Id) m_topBannerState = AdState::None;
    if (unit == m_bottomBannerAd_Id) m_bottomBannerState = AdState::None;
}

void LocalAd_Manager::OnBannerRevenuePaid(const std::string&, const engine::AdInfo& info) {
    AdPaidEventLog(info.revenue, "USD", info.networkName, "", info.adUnitId, engine::AdFormatName(info.format));
}

void LocalAd_Manager::OnInterstitialLoaded(const std::string&, const engine::AdInfo& info) {
    m_interstitialState = AdState::Ready;
    AdLog("InterstitialAdLoaded " + info.Describe());
}

void LocalAd_Manager::OnInterstitialLoadFailed(const std::string&, const engine::AdError& e) {
    m_interstitialState = AdState::None;
    AdLog("InterstitialAdFailedToLoad " + e.Describe());
}

void LocalAd_Manager::OnInterstitialHidden(const std::string&, const engine::AdInfo&) {
    // Show here means used up, not on screen. It is set before the action runs, so an action that
    // calls LoadInterstitial gets past the guard that Ready would trip.
    m_interstitialState = AdState::Show;
    RunOnce(m_interstitialCall);
}

void LocalAd_Manager::OnInterstitialDisplayFailed(const std::string&, const engine::AdError& e, const engine::AdInfo&) {
    m_interstitialState = AdState::None;
    AdLog("InterstitialAdDisplayFailed " + e.Describe());
    // The end action runs after a failed display too, so a flow waiting for the ad to finish does
    // not hang.
    RunOnce(m_interstitialCall);
}

void LocalAd_Manager::OnInterstitialRevenuePaid(const std::string&, const engine::AdInfo& info) {
    AdPaidEventLog(info.revenue, "USD", info.networkName, "", info.adUnitId, engine::AdFormatName(info.format));
}

void LocalAd_Manager::OnRewardedLoaded(const std::string&, const engine::AdInfo& info) {
    m_rewardedVideoState = AdState::Ready;
    AdLog("RewardedVideoAdLoaded " + info.Describe());
}

void LocalAd_Manager::OnRewardedLoadFailed(const std::string&, const engine::AdError& e) {
    m_rewardedVideoState = AdState::None;
    AdLog("RewardedVideoAdFailedToLoad " + e.Describe());
}

void LocalAd_Manager::OnRewardedHidden(const std::string&, const engine::AdInfo& info) {
    AdLog("RewardedVideoAdAdClosed " + info.Describe());
    m_rewardedVideoState = AdState::Show;
    // Only the close action runs here. The reward action stays stored, so a reward reported after
    // the close is still granted; the next accepted show replaces it.
    RunOnce(m_rewardCloseCall);
}

void LocalAd_Manager::OnRewardedDisplayFailed(const std::string&, const engine::AdError& e, const engine::AdInfo&) {
    m_rewardedVideoState = AdState::None;
    AdLog("RewardedVideoAdDisplayFailed " + e.Describe());
    RunOnce(m_rewardCloseCall);
}

void LocalAd_Manager::OnRewardedReceivedReward(const std::string&, const engine::AdInfo&) {
    m_rewardedVideoState = AdState::Show;
    // Running through RunOnce means repeated reward events for one show grant the reward a single
    // time.
    RunOnce(m_rewardSucceedCall);
}

void LocalAd_Manager::OnRewardedRevenuePaid(const std::string&, const engine::AdInfo& info) {
    AdPaidEventLog(info.revenue, "USD", info.networkName, "", info.adUnitId, engine::AdFormatName(info.format));
}

void LocalAd_Manager::AdPaidEventLog(double amount, const std::string&, const std::string& adapterClassName,
                                     const std::string&, const std::string& adUnitIdentifier,
                                     const std::string& adFormat) {
    // One paid impression is recorded twice, as ad revenue and as an "ad_impression" event, with
    // the same amount and network name in both so the two can be matched.
    engine::AnalyticsSink& sink = engine::AnalyticsSink::Get();
    sink.TrackAdRevenue({kAdPlatform, "USD", amount, adapterClassName});
    sink.LogEvent("ad_impression", {{"ad_platform", std::string(kAdPlatform)},
                                    {"ad_source", adapterClassName},
                                    {"ad_unit_name", adUnitIdentifier},
                                    {"ad_format", adFormat},
                                    {"value", amount},
                                    {"currency", std::string("USD")}});
}
