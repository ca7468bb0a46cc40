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
    static bool IsShowAd() { return false; }
};
