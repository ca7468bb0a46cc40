// The goal window before a stage. Until it is drawn on the UI kit it keeps what it would
// show; a click (or Enter) or its time dismisses it and starts play.
#pragma once

#include <functional>

#include "game/core/Stage.h"
#include "game/match/MissionManager.h"
#include "game/ui/WindowManager.h"

// Answers a stand-in window from the player's input; returns 1 for the main button, -1 for
// the way out, 0 for nothing this frame.
int StandInWindowInput();

class MissionWindow : public BackBaseWindow {
public:
    // Seconds the goals stay up before the window dismisses itself (the player may click first).
    static inline float AutoDismissSeconds = 1.0f;
    std::vector<MissionInfo> m_goals;
    bool m_adOffer = false;  // the player took the rewarded offer (three more moves)

    void OnInit() override { m_openTime = -1; }
    void BackButtonClick() override { Dismiss(); }
    void MissioninfoSetting(const Stage& stage);
    // Closes the window and starts play.
    void Dismiss();

protected:
    void Update() override;

private:
    double m_openTime = -1;
};

// Registers the goal window's template.
void RegisterMatchWindows();
