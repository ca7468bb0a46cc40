// The gift box that, on some stages, flies once across the in-play screen a while after the
// start. A tap opens the reward-box window with a few coins for free and, for a rewarded
// advertisement, a reward drawn by weight from the reward-box table ("Table/05_freeBox").
//
// Arming (Init, at every stage start through ReStart): 7 % of the starts of stage 23 and
// later get a box, after 30 to 119 s of play (the count-down holds while a tutorial page
// shows, and the box leaves at the first moment the board waits after that). The flight:
// 7 s in from the right to the middle, 7 s there, 7 s out to the left (21 s); the sparkles
// start with each flight.
//
// A table without rows, or whose weights are all 0, draws no row: such a stage gets no box.
#pragma once

#include "engine/core/Random.h"
#include "engine/object/GameObject.h"
#include "engine/tween/Tween.h"

namespace engine {
class ParticleSystem;
}
struct FreeBox;

class RewardBox : public engine::Component {
public:
    engine::GameObject* m_RewardBoxObj = nullptr;  // the box, shown only while it flies
    engine::GameObject* m_ShaftObj = nullptr;      // the carrier that moves
    int m_StartDelayTiemMin = 30;
    int m_StartDelayTiemMax = 120;  // exclusive
    int m_StartDelayTiem = 30;
    int m_ExtensionDelayTiem = 3;
    float m_Time = 0;
    bool isPaly = false;
    int MaxCount = 1;
    int Count = 0;
    const FreeBox* m_CurrentReward = nullptr;
    engine::ParticleSystem* Shine1 = nullptr;
    engine::ParticleSystem* Shine2 = nullptr;
    int Percentage = 7;
    int VisibleTime = 7;
    engine::Sequence m_Sequence;
    engine::RandomStream m_random;

    // Rolls whether this stage gets a box, and its delay.
    void Init();
    void ReStart() { Init(); }
    // Draws m_CurrentReward by weight; false (and none) when no row can be drawn.
    bool ChooseCurrentReward(bool isMoveChoose);
    // Launches the flight; false when the table gives no reward (no box then).
    bool PlayRewardBox(bool isMoveChoose);
    void OnRewardBoxClick();
    void Close();
    void ResetTime();

    // Developer and test path: this stage gets its box and it leaves now.
    bool Launch();
    bool flying() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

// Builds the box, its carrier and sparkles on the in-play screen and hands it to the match
// controller.
RewardBox* BuildRewardBox(engine::Transform* hud);
