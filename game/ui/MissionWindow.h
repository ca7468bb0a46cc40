// The goals window before a level: shows what the stage asks for, then closes and starts play.
#pragma once

#include <vector>

#include "game/core/Stage.h"
#include "game/match/MissionManager.h"
#include "game/ui/WindowManager.h"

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

// Registers the "ui/mission_window" template.
void RegisterMissionWindow();
