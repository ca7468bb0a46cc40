// The plain coloured piece.
#pragma once

#include "game/board/Item.h"

// Bursts in its own routine without calling on an ability; the rainbow mark is reached through
// IRainbowBurst.
class NormalItem : public Item, public IRainbowBurst {
public:
    // Stays set until a burst with m_BrustEffect on clears it.
    bool m_isRainbowBurst = false;

    int GetDestoryScore(bool combo) override;
    void Brust(Action Complete) override;
    bool CheckCombine(ItemType combinetype) override;
    void CombineBrust(ItemType combinetype, Action Complete) override;
    void MissionApply() override;
    void Destroy() override;

    bool isRainbowBurst() const override { return m_isRainbowBurst; }
    void SetRainbowBurst(bool value) override { m_isRainbowBurst = value; }
    void RainbowBurstEffect() override;

private:
    engine::Routine Co_Brust(Action Complete);
    // Calls the completion and ends in the same step, without waiting a frame.
    engine::Routine Co_Complete(Action Complete);
    void PieceEffect();
};
