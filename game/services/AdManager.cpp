/*
 * Passes ad requests to the ad_sdk adapter and follows full-screen shows by number. A show takes a
 * new m_showToken, and its end can come from the adapter's report, a refusal or the timeout in
 * Update. EndShow lets the first of these through, and a routine then clears m_isShowAd, asks for
 * a reload and raises the end event. A rewarded show has a second path for the reward, which
 * m_paidToken limits to one payment. Outside actions and handlers run through Guarded, so an
 * exception in one doesn't leave the show state half updated.
 */
#include "game/services/AdManager.h"

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/platform/LocalAdNetwork.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/TimeManager.h"
#include "game/match/MatchManager.h"
#include "game/services/FirebaseManager.h"
#include "game/ui/StageItemManager.h"

namespace {

// A caller's action that fails must not stop the rest of the game's ad handling.
void Guarded(const char* what, const std::function<void()>& fn) {
    try {
        // Calling an empty std::function throws, so without this test a request with no action
        // would be logged as a failure.
        if (fn) fn();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("ads: ") + what + " failed: " + e.what());
    } catch (...) {
        engine::Log::Warning(std::string("ads: ") + what + " failed");
    }
}

}  // namespace

// Tokens count up from 1 and are not reused, so removing with an old token can't hit a newer
// handler.
int AdEndEvent::Add(std::function<void()> fn) {
    handlers.emplace_back(next, std::move(fn));
    return next++;
}

void AdEndEvent::Remove(int token) {
    std::erase_if(handlers, [token](const auto& h) { return h.first == token; });
}

void AdEndEvent::Raise() {
    // Iterates over a copy so that handlers may add or remove handlers while running. One removed
    // during the raise still runs this time, and one added waits for the next.
    auto copy = handlers;
    for (auto& [token, fn] : copy) Guarded("an end handler", fn);
}

AdManager::AdManager() { Instance = this; }

AdManager::~AdManager() {
    // Clears the pointer just when it is this object's own, so destroying an older manager doesn't
    // hide a newer one.
    if (Instance == this) Instance = nullptr;
}

void AdManager::Consent(std::function<void()> endCall) {
    if (ad_sdk)
        ad_sdk->Consent(std::move(endCall));
    else if (endCall)
        endCall();  // no adapter: nothing to wait for
}

void AdManager::Init() {
    if (!ad_sdk) return;
    if (ad_sdk->IsInit) {
        StartRoutine(TaskLoadAds());
        return;
    }
    ad_sdk->Init([this] {
        // The adapter may report after this component was disabled; then no loading starts.
        if (isActiveAndEnabled()) StartRoutine(TaskLoadAds());
    });
}

engine::Routine AdManager::TaskLoadAds() {
    co_await engine::WaitForNextFrame();
    co_await engine::WaitForNextFrame();
    // The adapter is checked again because two frames have passed since Init tested it.
    if (!ad_sdk) co_return;
    ad_sdk->LoadBanner();
    LoadInterstitial();
    LoadRewardedVideo();
}

void AdManager::SetAdSoundFromMusic(bool musicOn) {
    if (IsInit() && engine::LocalAdNetwork::Instance) engine::LocalAdNetwork::Instance->SetMuted(!musicOn);
}

// --- banners -------------------------------------------------------------------------------

float AdManager::Banner_Height() {
    AdBase* a = Instance ? Instance->ad_sdk : nullptr;
    if (!a) return 0;
    const auto s = a->TopBannerState();
    return s == AdBase::AdState::Ready || s == AdBase::AdState::Show ? a->Banner_Height() : 0;
}

float AdManager::Banner_Medium_Height() {
    AdBase* a = Instance ? Instance->ad_sdk : nullptr;
    if (!a) return 0;
    // The medium rectangle's height depends on the bottom banner's state, not the top one's.
    const auto s = a->BottomBannerState();
    return s == AdBase::AdState::Ready || s == AdBase::AdState::Show ? a->Banner_Medium_Height() : 0;
}

void AdManager::LoadBanner() {
    if (ad_sdk) ad_sdk->LoadBanner();
}

void AdManager::BannerDestory() {
    if (ad_sdk) ad_sdk->BannerDestory();
}

bool AdManager::Banner_Top_Show() { return ad_sdk && ad_sdk->IsBannerTopReady() && ad_sdk->Banner_Top_Show(); }

bool AdManager::Banner_Bottom_Show() {
    return ad_sdk && ad_sdk->IsBannerBottomReady() && ad_sdk->Banner_Bottom_Show();
}

void AdManager::Banner_Top_Hide() {
    if (ad_sdk) ad_sdk->Banner_Top_Hide();
}

void AdManager::Banner_Bottom_Hide() {
    if (ad_sdk) ad_sdk->Banner_Bottom_Hide();
}

// --- interstitials -------------------------------------------------------------------------

void AdManager::LoadInterstitial() {
    if (ad_sdk && !ad_sdk->IsAdInterstitialReady()) ad_sdk->LoadInterstitial();
}

// ShowInterstitial doesn't repeat these tests, so callers ask here first. A missing
// StageItemManager or TimeManager means not due, while missing game data doesn't block. With
// kInterstitialStages at 10, 9 completed stages fail and 10 pass.
bool AdManager::IsInterstitial() const {
    if (!ad_sdk || !ad_sdk->IsAdInterstitialReady()) return false;
    GameManager* gm = GameManager::Instance;
    if (gm && gm->m_GameData && gm->m_GameData->IsAdFree()) return false;
    if (!StageItemManager::Instance || StageItemManager::Instance->CompleteStage < kInterstitialStages) return false;
    return TimeManager::Instance && TimeManager::Instance->IsAdTime();
}

// Tokens grow, so one comparison refuses both repeats and late reports from older shows. If show 3
// times out, m_endedToken becomes 3 and its late close fails on 3 <= 3, while show 4 can still
// end.
bool AdManager::EndShow(int token) {
    if (token <= m_endedToken) return false;
    m_endedToken = token;
    if (token == m_showToken) m_timeoutEnd = nullptr;
    return true;
}

void AdManager::ShowInterstitial(std::function<void()> interstitialCall) {
    if (m_isShowAd) return;
    const int token = ++m_showToken;
    auto end = [this, token, call = std::move(interstitialCall)] {
        if (!EndShow(token) || !isActiveAndEnabled()) return;
        StartRoutine(Task_InterstitialCall(call));
    };
    bool shown = false;
    // If the adapter throws, shown stays false and the request ends as a refusal.
    Guarded("the interstitial show", [&] { shown = ad_sdk && ad_sdk->ShowInterstitial(end); });
    if (shown) {
        // Set after the adapter accepts. Even if it reports the end inside the call, the end
        // routine waits at least a frame and so clears the flag after this line.
        m_isShowAd = true;
        m_showWait = 0;
        m_timeoutEnd = end;
        return;
    }
    end();
}

engine::Routine AdManager::Task_InterstitialCall(std::function<void()> interstitialCall) {
    while (isPaused) co_await engine::WaitForNextFrame();  // then one more frame
    co_await engine::WaitForNextFrame();
    // Cleared before the caller's action and the end event, so either may request another ad
    // without being dropped.
    m_isShowAd = false;
    // If the caller's action throws, the reload, the ad clock and the log are skipped, but the end
    // event below is still raised.
    Guarded("the interstitial end task", [&] {
        if (interstitialCall) interstitialCall();
        LoadInterstitial();
        if (TimeManager::Instance) TimeManager::Instance->SetAdTime();
        if (FirebaseManager::Instance) FirebaseManager::Instance->Log_Retention_inter_ad();
    });
    ShowInterstitialEndCall.Raise();
}

// --- rewarded ads --------------------------------------------------------------------------

void AdManager::LoadRewardedVideo() {
    if (ad_sdk && !ad_sdk->IsAdRewardedReady()) ad_sdk->LoadRewardedVideo();
}

void AdManager::ShowRewardedVideo(const std::string& log, std::function<void()> rewardSucceedCall) {
    if (m_isShowAd) return;
    const int token = ++m_showToken;
    auto succeed = [this, token, call = std::move(rewardSucceedCall)] {
        // Once per show, and not after the show has ended (closed, or given up on).
        if (token != m_showToken || token <= m_endedToken || token == m_paidToken || !isActiveAndEnabled()) return;
        // Marks the show as paid without ending it, so the close report is still accepted
        // afterwards.
        m_paidToken = token;
        StartRoutine(Task_RewardSucceedCall(call));
    };
    auto close = [this, token] {
        if (!EndShow(token) || !isActiveAndEnabled()) return;
        StartRoutine(Task_RewardCloseCall());
    };
    bool shown = false;
    Guarded("the rewarded show", [&] { shown = ad_sdk && ad_sdk->ShowRewardedVideo(succeed, close); });
    if (shown) {
        ShowRewardedVideoLog(log);
        m_isShowAd = true;
        m_showWait = 0;
        // The timeout runs close, not succeed, so a silent show pays nothing, and a reward
        // reported after that is refused by the ended token.
        m_timeoutEnd = close;
        return;
    }
    close();
}

void AdManager::ShowRewardedVideoLog(const std::string& log) {
    // Stays 0 when the ad is shown outside the ThreeMatch state.
    int stage = 0;
    if (MatchManager::Instance && GameManager::Instance && GameManager::Instance->GetGameState() == GAMESTATE::ThreeMatch)
        stage = MatchManager::Instance->m_StageIndex;
    if (FirebaseManager::Instance) FirebaseManager::Instance->LogEvent_AdLocation(stage, log);
}

engine::Routine AdManager::Task_RewardSucceedCall(std::function<void()> rewardSucceedCall) {
    while (isPaused) co_await engine::WaitForNextFrame();  // then one more frame
    co_await engine::WaitForNextFrame();
    Guarded("the reward", rewardSucceedCall);
}

engine::Routine AdManager::Task_RewardCloseCall() {
    while (isPaused) co_await engine::WaitForNextFrame();  // then one more frame
    co_await engine::WaitForNextFrame();
    m_isShowAd = false;
    Guarded("the rewarded close task", [&] {
        LoadRewardedVideo();
        if (FirebaseManager::Instance) FirebaseManager::Instance->Log_Retention_reward_ad();
    });
    ShowRewardEndCall.Raise();
}

// --- the watchdog of shows that never report -----------------------------------------------

void AdManager::Update() {
    // An empty m_timeoutEnd means the end is already under way, even though m_isShowAd stays set
    // until its routine runs.
    if (!m_isShowAd || !m_timeoutEnd || isPaused) return;
    m_showWait += engine::Time::deltaTime();
    if (m_showWait <= kShowReportTimeout) return;
    engine::Log::Warning("ads: a shown ad did not report its end; treating it as ended");
    // Moved to a local before the call, because EndShow clears m_timeoutEnd and would otherwise
    // destroy the function and its captures while it runs.
    auto end = std::move(m_timeoutEnd);
    m_timeoutEnd = nullptr;
    end();
}
