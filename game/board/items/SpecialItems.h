// The special pieces a match shape, a combination or bonus time creates: lines, cross, bomb,
// rainbow, butterfly, ghost and the two bonus-time pieces. Their effects are started by the
// ability code; here they keep their kind, colour, sprite and template flags.
#pragma once

#include "game/board/Item.h"

class LineXItem : public Item {
public:
    // Until the effects arrive the piece bursts on its own (game/match/SpecialBurst.cpp).
    void Brust(Action Complete) override;
};
class LineYItem : public Item {
public:
    // Until the effects arrive the piece bursts on its own (game/match/SpecialBurst.cpp).
    void Brust(Action Complete) override;
};
class LineCItem : public Item {
public:
    // Until the effects arrive the piece bursts on its own (game/match/SpecialBurst.cpp).
    void Brust(Action Complete) override;
};
class BombItem : public Item {
public:
    // Until the effects arrive the piece bursts on its own (game/match/SpecialBurst.cpp).
    void Brust(Action Complete) override;
};

class RainbowItem : public Item {
public:
    // Until the effects arrive the piece bursts on its own (game/match/SpecialBurst.cpp).
    void Brust(Action Complete) override;
    static inline int m_BurstCount = 0;  // rainbow effects in progress
    float m_AuraEffectSpeed = 100;       // degrees per second
};

class ButterFlyItem : public Item {
public:
    // Until the effects arrive the piece bursts on its own (game/match/SpecialBurst.cpp).
    void Brust(Action Complete) override;
    float ImageAngle = 0;
    bool IsIdle = false;
};

class GhostItem : public Item {
public:
    // Until the effects arrive the piece bursts on its own (game/match/SpecialBurst.cpp).
    void Brust(Action Complete) override;
    bool IsIdle = false;
};

class BonusCrossItem : public Item {
public:
    // The n-th bonus piece scored in a bonus time scores n times its template's score.
    int GetDestoryScore(bool combo) override;
    // Until the effects arrive the piece bursts on its own (game/match/SpecialBurst.cpp).
    void Brust(Action Complete) override;
    bool m_SpriteRotate = true;
};

class BonusBombItem : public Item {
public:
    // The n-th bonus piece scored in a bonus time scores n times its template's score.
    int GetDestoryScore(bool combo) override;
    // Until the effects arrive the piece bursts on its own (game/match/SpecialBurst.cpp).
    void Brust(Action Complete) override;
    bool m_SpriteRotate = true;
};
