// The ad network adapter: every call into the ad network goes through these operations, and
// only AdManager (game/services/AdManager.h) calls them. LocalAd_Manager is the one
// implementation, over the local ad network (engine/platform/LocalAdNetwork.h).
#pragma once

#include <functional>
#include <optional>

#include "engine/object/GameObject.h"

class AdBase : public engine::Component {
public:
    // The state of one placement.
    enum class AdState {
        None = 0,     // nothing loaded: at first, after a failed load, after a failed display
        Loading = 1,  // a load request is out
        Ready = 2,    // loaded (a banner: loaded and hidden)
        Show = 3,     // a banner on screen; a full-screen ad shown and used up
    };

    // The adapter has finished its initialisation; set once and kept.
    bool IsInit = false;

    bool IsBannerTopReady() const { return TopBannerState() == AdState::Ready; }
    bool IsBannerBottomReady() const { return BottomBannerState() == AdState::Ready; }

    virtual float Banner_Height() const = 0;         // top banner, UI units
    virtual float Banner_Medium_Height() const = 0;  // medium rectangle, UI units
    virtual AdState RewardedState() const = 0;
    virtual AdState InterstitialState() const = 0;
    virtual AdState TopBannerState() const = 0;
    virtual AdState BottomBannerState() const = 0;
    virtual bool IsAdRewardedReady() const = 0;
    virtual bool IsAdInterstitialReady() const = 0;
    virtual void Init(std::function<void()> initCall) = 0;
    virtual void LoadInterstitial() = 0;
    virtual bool ShowInterstitial(std::function<void()> interstitialCall) = 0;
    virtual void LoadRewardedVideo() = 0;
    virtual bool ShowRewardedVideo(std::function<void()> rewardSucceedCall, std::function<void()> rewardCloseCall) = 0;
    virtual void LoadBanner() = 0;
    virtual void BannerDestory() = 0;
    virtual bool Banner_Top_Show() = 0;
    virtual bool Banner_Bottom_Show() = 0;
    virtual void Banner_Top_Hide() = 0;
    virtual void Banner_Bottom_Hide() = 0;

    // The start-up's consent step (see LocalAd_Manager).
    virtual void Consent(std::function<void()> consentEndCall) = 0;
    // The player is being asked for consent right now (window or form up, or about to be).
    virtual bool IsAskingConsent() const = 0;
    // The player's answer about personalised ads: true when given (or not needed where the
    // player lives), false when refused, none while nothing was decided.
    virtual std::optional<bool> ConsentGiven() const = 0;
};
