// The special pieces a match shape, a combination or bonus time creates: lines, cross, bomb,
// rainbow, butterfly, ghost and the two bonus-time pieces. Bursting one starts its effect in
// AbilityManager; the swap makes one of a combining pair run its combine operation with the
// partner's kind; when it is counted it reports its kind, and the combination it took part in,
// to the goals. They also keep their own look: a glow in the piece colour, the rainbow's
// spinning aura, the butterfly's flap and flight, the ghost's float.
//
// Which partner kinds each piece combines with (CheckCombine):
//   row/column line  Butterfly, Line_X, Line_Y
//   cross (Line_C)   Butterfly .. Line_C
//   bomb             Butterfly .. Bomb
//   rainbow          Normal, Butterfly .. Rainbow, JellyBear, TimeBomb, Mystery, Chameleon,
//                    ZivavUva, Key
//   butterfly        Butterfly
//   ghost            every kind
//   bonus pieces     nothing
#pragma once

#include "game/board/Item.h"

namespace engine {
class ParticleSystem;
class SpriteRenderer;
}  // namespace engine

// The pieces with a glow tinted by their colour (lines, cross, bomb, butterfly).
class GlowItem : public Item {
public:
    engine::ParticleSystem* Light = nullptr;  // absent on templates without a glow
    void Awake() override;
    void SetColor(ColorType color) override;

protected:
    // Lines and the butterfly restart the glow for a new colour; the bomb only recolours it.
    virtual bool RestartsLight() const { return true; }
    // Lines show the colour's sixth of the glow's sheet.
    virtual bool SheetByColour() const { return false; }
};

class LineXItem : public GlowItem {
public:
    void Brust(Action Complete) override;
    bool CheckCombine(ItemType combinetype) override;
    void CombineBrust(ItemType combinetype, Action Complete) override;
    void MissionApply() override;

protected:
    bool SheetByColour() const override { return true; }
};

class LineYItem : public GlowItem {
public:
    void Brust(Action Complete) override;
    bool CheckCombine(ItemType combinetype) override;
    void CombineBrust(ItemType combinetype, Action Complete) override;
    void MissionApply() override;

protected:
    bool SheetByColour() const override { return true; }
};

class LineCItem : public GlowItem {
public:
    void Brust(Action Complete) override;
    bool CheckCombine(ItemType combinetype) override;
    void CombineBrust(ItemType combinetype, Action Complete) override;
    void MissionApply() override;

protected:
    bool SheetByColour() const override { return true; }
};

class BombItem : public GlowItem {
public:
    void Brust(Action Complete) override;
    bool CheckCombine(ItemType combinetype) override;
    void CombineBrust(ItemType combinetype, Action Complete) override;
    void MissionApply() override;

protected:
    bool RestartsLight() const override { return false; }
};

class RainbowItem : public Item {
public:
    static inline int m_BurstCount = 0;  // rainbow effects in progress (orders them in depth)
    engine::GameObject* m_AuraEffect = nullptr;
    float m_AuraEffectSpeed = 100;  // degrees per second

    void Awake() override;
    void Init(Board* board, ItemType type, ColorType color) override;
    void Brust(Action Complete) override;
    bool CheckCombine(ItemType combinetype) override;
    void CombineBrust(ItemType combinetype, Action Complete) override;
    void MissionApply() override;
    void Update() override;
    void PlayEffect();
    void StopEffect();
};

class ButterFlyItem : public GlowItem {
public:
    engine::SpriteRenderer* LineSprite = nullptr;  // the piece the butterfly carries
    engine::ParticleSystem* Effect = nullptr;      // the trail while flying
    float IdleAnimTime = 1;
    int IdleAnimSpeed = 10;
    int FlyAnimSpeed = 50;
    float ImageAngle = 0;
    bool IsIdle = false;

    void Awake() override;
    void Init(Board* board, ItemType type, ColorType color) override;
    void OnEnable() override;
    void OnDisable() override;
    void Brust(Action Complete) override;
    bool CheckCombine(ItemType combinetype) override;
    void CombineBrust(ItemType combinetype, Action Complete) override;
    void ResetSprite() override;
    void Animation_Fly();
    void Animation_Stop();
    void SetLineSprite(Item* item);
    // The wings' beat: a flap of the sprite's width, slow at rest, fast in flight.
    bool IsFlapping() const { return m_flapRate > 0; }

private:
    engine::Routine Co_Idle();
    void Flap(float rate);
    float m_flapRate = 0;  // beats per second; 0 when still
    float m_flapPhase = 0;

public:
    void LateUpdate() override;
};

class GhostItem : public Item {
public:
    bool IsIdle = false;

    void OnEnable() override;
    void OnDisable() override;
    void Init(Board* board, ItemType type, ColorType color) override;
    void Brust(Action Complete) override;
    bool CheckCombine(ItemType combinetype) override;
    void CombineBrust(ItemType combinetype, Action Complete) override;

private:
    engine::Routine Co_Idle();
    void BrustAnimation();
};

class BonusCrossItem : public Item {
public:
    bool m_SpriteRotate = true;
    int GetDestoryScore(bool combo) override;
    void Init(Board* board, ItemType type, ColorType color) override;
    void Brust(Action Complete) override;
    // The bonus pieces accept no partner; if asked anyway they complete at once.
    void CombineBrust(ItemType combinetype, Action Complete) override;
};

class BonusBombItem : public Item {
public:
    bool m_SpriteRotate = true;
    int GetDestoryScore(bool combo) override;
    void Init(Board* board, ItemType type, ColorType color) override;
    void Brust(Action Complete) override;
    void CombineBrust(ItemType combinetype, Action Complete) override;
};
