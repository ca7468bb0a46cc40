// Advertisements: the one entry through which the game uses ads. Over the adapter (AdBase) it
// adds the interstitial gate, the on-screen flag and the end tasks.
//
// - An action handed to a show request runs in an end task: after the app has resumed and one
//   further frame has passed, never inside the network's report. The end task then reloads that
//   ad, restarts the ad clock (interstitials), logs the retention event and raises the end event.
// - A show request while an ad is on screen (IsShowAd) is dropped with its action.
// - A refused or failed show runs its end task as if the ad had ended at once; a rewarded ad
//   pays nothing then.
// - A show that never reports back is treated as ended after kShowReportTimeout seconds (not
//   counted while the app is paused), so later show requests are not dropped for ever.
// - "Ad_Location" goes out only for rewarded shows the network accepted.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/services/AdBase.h"

// An end event: handlers without arguments, added and removed by token.
struct AdEndEvent {
    int Add(std::function<void()> fn);
    void Remove(int token);
    void Raise();
    void Clear() { handlers.clear(); }
    std::vector<std::pair<int, std::function<void()>>> handlers;
    int next = 1;
};

class AdManager : public engine::Component {
public:
    static inline AdManager* Instance = nullptr;
    // Seconds an accepted show may go without any report before it counts as ended.
    static constexpr float kShowReportTimeout = 60.0f;
    static constexpr int kInterstitialStages = 10;

    AdBase* ad_sdk = nullptr;  // set when the scene is built
    bool isPaused = false;

    // Raised at the end of every interstitial end task and every rewarded close task.
    static inline AdEndEvent ShowInterstitialEndCall;
    static inline AdEndEvent ShowRewardEndCall;

    AdManager();
    ~AdManager() override;

    void Consent(std::function<void()> endCall);
    void Init();
    bool IsInit() const { return ad_sdk && ad_sdk->IsInit; }
    // The player is being asked about personalised ads right now.
    bool IsAskingConsent() const { return ad_sdk && ad_sdk->IsAskingConsent(); }
    std::optional<bool> ConsentGiven() const { return ad_sdk ? ad_sdk->ConsentGiven() : std::nullopt; }

    // An ad show was accepted and its end task has not cleared the flag yet.
    static bool IsShowAd() { return Instance && Instance->m_isShowAd; }

    bool IsAdRewardedReady() const { return ad_sdk && ad_sdk->IsAdRewardedReady(); }
    bool IsAdInterstitialReady() const { return ad_sdk && ad_sdk->IsAdInterstitialReady(); }
    bool IsBannerTopReady() const { return ad_sdk && ad_sdk->IsBannerTopReady(); }
    bool IsBannerBottomReady() const { return ad_sdk && ad_sdk->IsBannerBottomReady(); }
    // The banner heights in UI units while the banner is loaded (shown or not), else 0.
    static float Banner_Height();
    static float Banner_Medium_Height();

    void LoadBanner();
    void BannerDestory();
    bool Banner_Top_Show();
    bool Banner_Bottom_Show();
    void Banner_Top_Hide();
    void Banner_Bottom_Hide();

    void LoadInterstitial();
    // Due: loaded, at least 10 stages completed, more than 120 s on the ad clock, not ads-free.
    bool IsInterstitial() const;
    void ShowInterstitial(std::function<void()> interstitialCall);

    void LoadRewardedVideo();
    // `log` is the placement label ("InGame", "Continue", …); rewardSucceedCall runs only after
    // the ad was watched to its end.
    void ShowRewardedVideo(const std::string& log, std::function<void()> rewardSucceedCall);

    // The music switches: ads play without sound exactly while music is off. Only once the
    // adapter is initialised (before that the network keeps ads muted).
    void SetAdSoundFromMusic(bool musicOn);

    // The app went to the background (true) or came back (false).
    void OnApplicationPause(bool paused) { isPaused = paused; }

protected:
    void Update() override;

private:
    engine::Routine TaskLoadAds();
    engine::Routine Task_InterstitialCall(std::function<void()> interstitialCall);
    engine::Routine Task_RewardSucceedCall(std::function<void()> rewardSucceedCall);
    engine::Routine Task_RewardCloseCall();
    void ShowRewardedVideoLog(const std::string& log);
    // Marks show `token` as ended; false when it already was (each show ends once).
    bool EndShow(int token);

    bool m_isShowAd = false;
    int m_showToken = 0;
    int m_endedToken = 0;
    int m_paidToken = 0;
    float m_showWait = 0;  // seconds the current show has gone without ending
    std::function<void()> m_timeoutEnd;
};
