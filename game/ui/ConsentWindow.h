// The consent window: opened by the ad consent gate (LocalAd_Manager) before the player's first
// choice about personalised ads. Its consent button opens the consent form, where the player
// accepts or declines (both lead into the game); its leave button saves and quits. The gate
// closes it. It is not on the back-key list, so the back key goes past it. Its template is
// built with the other windows' (game/ui/WindowTemplates.cpp).
#pragma once

#include <functional>

#include "game/ui/WindowManager.h"

class ConsentWindow : public BaseWindow {
public:
    std::function<void()> consentFormShow;  // given by the opener

    void OnInit() override {}
    void SetConsentFormShow(std::function<void()> action) { consentFormShow = std::move(action); }
    // The consent button: shows the consent form.
    void OnConsent();
    // The leave button: flushes the store and quits.
    void OnOut();

    // Text ids of the window.
    static constexpr int kTitle = 2600;
    static constexpr int kMessage = 2601;
    static constexpr int kConsentButton = 2602;
    static constexpr int kLeaveButton = 2603;
};
