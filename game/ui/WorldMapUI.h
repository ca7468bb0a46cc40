// The world map's top bar: coins, stars and the coin bank.
#pragma once

#include "engine/object/GameObject.h"

class WorldMapUI : public engine::Component {
public:
    static inline WorldMapUI* instance = nullptr;
    WorldMapUI() { instance = this; }
    ~WorldMapUI() override {
        if (instance == this) instance = nullptr;
    }
    int m_refreshCount = 0;
    void UpdateAssets() { ++m_refreshCount; }
    void GoldSetting(int rewardmoney) { (void)rewardmoney; UpdateAssets(); }
};
