// Advertisements: the only entry to the ad network. This stand-in has no ad network behind
// it: consent ends at once, nothing is ever on screen, and no ad is ever ready.
#pragma once

#include <functional>

#include "engine/object/GameObject.h"

class AppLovinAd_Manager {
public:
    // Runs the consent flow and then ConsentEndCall (at once here: no ad network).
    void Consent(std::function<void()> ConsentEndCall) {
        if (ConsentEndCall) ConsentEndCall();
    }
    bool isInitialized = false;
};

class AdManager : public engine::Component {
public:
    static inline AdManager* Instance = nullptr;
    AppLovinAd_Manager ad_sdk;

    AdManager() { Instance = this; }
    ~AdManager() override {
        if (Instance == this) Instance = nullptr;
    }
    void Init() { ad_sdk.isInitialized = true; }
    bool IsInit() const { return ad_sdk.isInitialized; }
    static bool IsShowAd() { return false; }

    // Interstitials: never due here; a show runs its end action at once, as a refused show does.
    bool IsInterstitial() const { return false; }
    void ShowInterstitial(std::function<void()> endCall) {
        if (endCall) endCall();
    }
    // Rewarded videos: never ready here, so no reward is ever granted.
    bool IsAdRewardedReady() const { return false; }
    void LoadRewardedVideo() {}
    void ShowRewardedVideo(const char* placement, std::function<void()> rewardCall) { (void)placement, (void)rewardCall; }
    // Banners: none is ever loaded, so their heights are 0.
    void Banner_Top_Show() {}
    void Banner_Top_Hide() {}
    void Banner_Bottom_Show() {}
    void Banner_Bottom_Hide() {}
    static float Banner_Height() { return 0; }
    static float Banner_Medium_Height() { return 0; }
};
