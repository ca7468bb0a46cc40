// The goals window before a level: it shows what the stage asks for, closes itself after
// 3 s (a tap on its close button or the back key closes it sooner) and starts play once its
// close animation has ended, so play never starts under the window. While a rewarded ad is
// ready it offers three more moves for watching one; pressing that button stops the timer,
// so the window then waits for the player (or for the ad's reward, which closes it).
#pragma once

#include <vector>

#include "engine/routine/Routine.h"
#include "game/core/Stage.h"
#include "game/ui/WindowManager.h"

namespace engine {
class UIGrid;
class UILabel;
class UISprite;
}  // namespace engine

class MissionWindow : public BackBaseWindow {
public:
    // Seconds the goals stay up before the window closes itself (tests and the bot shorten it).
    static inline float AutoDismissSeconds = 3.0f;
    // Moves the rewarded ad adds.
    static constexpr int kAdMoves = 3;

    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_missionTxt = nullptr;
    engine::GameObject* m_adObject = nullptr;
    engine::UIGrid* m_missionGrid = nullptr;
    std::vector<engine::GameObject*> m_mission;  // goal slots: a sprite with a "count" label
    bool m_isReward = false;                     // the ad paid: three moves are added before play

    void OnInit() override;
    void BackButtonClick() override { Click_MissionPop(); }
    // Shows the goals of the stage about to be played.
    void MissioninfoSetting(const Stage& stage);
    // The close button (and the back key): the window closes, play starts when it is gone.
    void Click_MissionPop();
    // The ad button: watch a rewarded ad for three more moves.
    void AdView();
    // The ad's reward.
    void AdRewardResult();
    // End of the close animation: the window goes, then play starts.
    void Mission_Pop();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Routine co_Click_MissionPop();
    engine::RoutineRef m_autoClose;
};

// Registers the "ui/mission_window" template.
void RegisterMissionWindow();
