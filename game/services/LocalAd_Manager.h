// The adapter over the local ad network: its start-up with the consent gate, the load state of
// the four placements, the show requests with the actions that report their end, the banner
// heights and the revenue records.
//
// The consent gate (LocalAd_Manager_Consent.cpp). Consent(endCall) starts the network; when it
// reports its initialisation:
//   - a failed start ends the gate at once (the adapter stays uninitialised; a later Init starts
//     the network again);
//   - outside the GDPR region the gate ends at once;
//   - inside it, a stored consent to vendor 755 and purpose 1 ends it with consent, and a stored
//     refusal ends it without; otherwise the player is asked: the consent window on the first
//     decision ("firstConsent" 0), else the consent form at once. The form's accept and decline
//     both end the gate with that choice; a form error ends it as a refusal. A form closed
//     without a choice goes back to the window.
// The network is told the player's choice only once it is made (never before); outside the
// region it is told nothing. The end action runs once and is then cleared.
#pragma once

#include <optional>
#include <string>

#include "engine/platform/LocalAdNetwork.h"
#include "engine/routine/Routine.h"
#include "game/services/AdBase.h"

class LocalAd_Manager : public AdBase, public engine::AdNetworkListener {
public:
    // What the player decided about personalised ads.
    enum class ConsentStatus {
        Undecided,    // no answer from the network (offline, failed start, still asking)
        NotRequired,  // outside the GDPR region
        Granted,
        Denied,
    };

    static constexpr const char* kAdPlatform = "LocalAdNetwork";
    // How long the gate waits for the network's initialised report before it goes on.
    static constexpr float kInitReportTimeout = 10.0f;

    std::string m_topBannerAd_Id, m_bottomBannerAd_Id, m_interstitialAd_Id, m_rewardedVideoAd_Id;
    std::string m_adQualityKey;
    AdState m_topBannerState = AdState::None;
    AdState m_bottomBannerState = AdState::None;
    AdState m_interstitialState = AdState::None;
    AdState m_rewardedVideoState = AdState::None;
    std::function<void()> m_interstitialCall, m_rewardSucceedCall, m_rewardCloseCall;
    std::function<void()> m_ConsentEndCall;
    engine::RoutineRef m_consentWindowRoutine, m_consentFormRoutine;

    LocalAd_Manager();  // the ad-unit ids and the quality key come from the settings

    // --- AdBase
    float Banner_Height() const override;
    float Banner_Medium_Height() const override;
    AdState RewardedState() const override { return m_rewardedVideoState; }
    AdState InterstitialState() const override { return m_interstitialState; }
    AdState TopBannerState() const override { return m_topBannerState; }
    AdState BottomBannerState() const override { return m_bottomBannerState; }
    bool IsAdRewardedReady() const override;
    bool IsAdInterstitialReady() const override;
    void Init(std::function<void()> initCall) override;
    void LoadInterstitial() override;
    bool ShowInterstitial(std::function<void()> interstitialCall) override;
    void LoadRewardedVideo() override;
    bool ShowRewardedVideo(std::function<void()> rewardSucceedCall, std::function<void()> rewardCloseCall) override;
    void LoadBanner() override;
    void BannerDestory() override;
    bool Banner_Top_Show() override;
    bool Banner_Bottom_Show() override;
    void Banner_Top_Hide() override;
    void Banner_Bottom_Hide() override;
    void Consent(std::function<void()> consentEndCall) override;
    bool IsAskingConsent() const override;
    std::optional<bool> ConsentGiven() const override {
        if (m_consentStatus == ConsentStatus::Undecided) return std::nullopt;
        return m_consentStatus != ConsentStatus::Denied;
    }

    // --- the consent gate
    void ConsentDecision(const engine::AdInitReport& report);
    void ShowConsentWindow();
    void ConsentFormShow();
    ConsentStatus consentStatus() const { return m_consentStatus; }

    // The banner height for a layout height in dp, the screen's dpi and its height in pixels.
    static float BannerUnits(float heightDp, float dpi, float screenHeight);
    // The revenue record of one paid impression: attribution and "ad_impression".
    static void AdPaidEventLog(double amount, const std::string& currencyCode, const std::string& adapterClassName,
                               const std::string& place, const std::string& adUnitIdentifier,
                               const std::string& adFormat);

    // --- network events
    void OnBannerLoaded(const std::string& unit, const engine::AdInfo& info) override;
    void OnBannerLoadFailed(const std::string& unit, const engine::AdError& e) override;
    void OnBannerRevenuePaid(const std::string& unit, const engine::AdInfo& info) override;
    void OnMRecLoaded(const std::string& unit, const engine::AdInfo& info) override { OnBannerLoaded(unit, info); }
    void OnMRecLoadFailed(const std::string& unit, const engine::AdError& e) override { OnBannerLoadFailed(unit, e); }
    void OnMRecRevenuePaid(const std::string& unit, const engine::AdInfo& info) override {
        OnBannerRevenuePaid(unit, info);
    }
    void OnInterstitialLoaded(const std::string& unit, const engine::AdInfo& info) override;
    void OnInterstitialLoadFailed(const std::string& unit, const engine::AdError& e) override;
    void OnInterstitialHidden(const std::string& unit, const engine::AdInfo& info) override;
    void OnInterstitialDisplayFailed(const std::string& unit, const engine::AdError& e,
                                     const engine::AdInfo& info) override;
    void OnInterstitialRevenuePaid(const std::string& unit, const engine::AdInfo& info) override;
    void OnRewardedLoaded(const std::string& unit, const engine::AdInfo& info) override;
    void OnRewardedLoadFailed(const std::string& unit, const engine::AdError& e) override;
    void OnRewardedHidden(const std::string& unit, const engine::AdInfo& info) override;
    void OnRewardedDisplayFailed(const std::string& unit, const engine::AdError& e,
                                 const engine::AdInfo& info) override;
    void OnRewardedReceivedReward(const std::string& unit, const engine::AdInfo& info) override;
    void OnRewardedRevenuePaid(const std::string& unit, const engine::AdInfo& info) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // A localisation text, or the fallback while the table lacks it; the face of the current
    // language.
    static std::string LocalText(int id, const std::string& fallback);
    static std::string LocalFontFamily();

private:
    engine::LocalAdNetwork* Network() const;
    // Hands the house adverts their texts in the current language.
    void ApplyScreenTexts();
    bool Reachable() const;
    void RunConsentEnd();
    void EndGate(ConsentStatus status);
    static void RunOnce(std::function<void()>& call);
    engine::Routine co_ShowConsentWindow();
    engine::Routine co_Consent();
    engine::Routine co_InitWatchdog(int attempt);

    bool m_sdkStarted = false;
    bool m_initReported = false;
    int m_consentAttempt = 0;
    ConsentStatus m_consentStatus = ConsentStatus::Undecided;
    bool m_formDone = false;
    std::optional<engine::AdError> m_formError;
};
