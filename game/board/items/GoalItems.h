// The goal and obstacle pieces: donut, spiral, time bomb, chameleon, mystery, key, jelly bear
// and food. Each keeps a static count of its active pieces (raised on activation, lowered on
// deactivation), which the spawn rules, the obstacle steps and the goals read.
#pragma once

#include "engine/tween/Tween.h"

namespace engine {
class TextMesh;
}
class UI2DSpriteAnimationEx;
#include "game/board/Item.h"

// Counts the active pieces of class T.
template <class T>
class CountedItem : public Item {
public:
    static inline int m_Count = 0;
    void OnEnable() override {
        Item::OnEnable();
        if (!m_counted) {
            m_counted = true;
            ++m_Count;
        }
    }
    void OnDisable() override {
        if (m_counted) {
            m_counted = false;
            --m_Count;
        }
        Item::OnDisable();
    }

private:
    bool m_counted = false;
};

class DonutItem : public CountedItem<DonutItem> {
public:
    void MissionApply() override;
    void Brust(Action Complete) override;
};

class SpiralItem : public CountedItem<SpiralItem> {
public:
    void MissionApply() override;
    void Brust(Action Complete) override;
};

// Counts down one per move (through MatchManager::SwitchingApply); at 0 the stage is lost. From
// 5 down it ticks once per move, from 3 down it pulses without pause.
class TimeBombItem : public CountedItem<TimeBombItem> {
public:
    static constexpr int kUrgent = 3;
    void MissionApply() override;
    int m_Value = 0;
    bool m_Firstset = true;
    bool m_TextColor = true;
    bool m_pulsing = false;     // the continuous pulse is on
    engine::Sequence m_Seq;     // the running one-off pulse
    engine::Tween m_TweenScale; // the continuous pulse
    engine::TextMesh* m_Text = nullptr;  // shows the count
    void Awake() override;
    void Init(Board* board, ItemType type, ColorType color) override;
    void Copy(Item* item) override;
    void Brust(Action Complete) override;
    void SetColor(ColorType color) override;
    void OnEnable() override;
    void OnDisable() override;
    void SwitchingApply() { Set_TimeBombCnt(m_Value - 1); }
    int m_TimeBombCnt() const { return m_Value; }
    void Set_TimeBombCnt(int v);
    int m_ticks = 0;  // ticks played so far (tests)

private:
    void Pulse(bool continuous);
    void KillPulse();
    void SetContinuousPulse(bool on);
    uint64_t m_subscription = 0;
};

class ChameleonItem : public CountedItem<ChameleonItem> {
public:
    void Brust(Action Complete) override;
};

class MysteryItem : public CountedItem<MysteryItem> {
public:
    void Brust(Action Complete) override;
    void CombineBrust(ItemType combinetype, Action Complete) override;
};

class KeyItem : public CountedItem<KeyItem> {
public:
    void Brust(Action Complete) override;
};

// The bear goal piece. Now and then (every 3 to 6 s) it plays a short idle animation.
class JellyBearItem : public CountedItem<JellyBearItem> {
public:
    static constexpr int kIdleFramerate = 9;
    void MissionApply() override;
    bool IsIdle = false;
    std::vector<std::string> List_AnimSprite;  // idle frames (the picture is tinted per colour)
    std::vector<std::vector<std::string>> List_FrameInfo;  // the idle frames by colour - 1
    UI2DSpriteAnimationEx* SpriteAnim = nullptr;
    int m_idlePlays = 0;  // idle animations played (tests)
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Brust(Action Complete) override;
    void SetSprite(int index) override;
    void ResetSprite() override;

private:
    engine::Routine Co_Idle();
};

// Food is collected at a food exit (Take); a burst by an effect leaves it alone.
class FoodItem : public CountedItem<FoodItem> {
public:
    static constexpr float kTakeTime = 0.5f;
    void MissionApply() override;
    void Brust(Action Complete) override;
    void Take(Action Complete) override;

private:
    engine::Routine Co_Take(Action Complete);
};
