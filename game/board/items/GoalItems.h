// The goal and obstacle pieces: donut, spiral, time bomb, chameleon, mystery, key, jelly bear
// and food. Each keeps a static count of its active pieces (raised on activation, lowered on
// deactivation), which the spawn rules, the obstacle steps and the goals read.
#pragma once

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

class TimeBombItem : public CountedItem<TimeBombItem> {
public:
    void MissionApply() override;
    int m_Value = 0;
    bool m_Firstset = true;
    bool m_TextColor = true;
    void Init(Board* board, ItemType type, ColorType color) override;
    void Copy(Item* item) override;
    void Brust(Action Complete) override;
    int m_TimeBombCnt() const { return m_Value; }
    void Set_TimeBombCnt(int v);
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

class JellyBearItem : public CountedItem<JellyBearItem> {
public:
    void MissionApply() override;
    bool IsIdle = false;
    void Brust(Action Complete) override;
};

class FoodItem : public CountedItem<FoodItem> {
public:
    void MissionApply() override;
    void Brust(Action Complete) override;
};
