// The stage list's progress: which stage is played, which is the highest completed one.
#pragma once

#include "engine/object/GameObject.h"

class StageItemManager : public engine::Component {
public:
    static inline StageItemManager* Instance = nullptr;
    int LastStage = 300;
    int NowPlayStage = 0;
    int CompleteStage = 0;
    bool IsGameEndAction = false;
    int NowPlayEndStage = 0;

    StageItemManager() { Instance = this; }
    ~StageItemManager() override {
        if (Instance == this) Instance = nullptr;
    }

    bool isLastStage() const { return CompleteStage == LastStage; }
    bool isNewStage() const { return NowPlayStage == CompleteStage + 1; }
    // Rebuilds the list from the save records.
    void Init(bool bRefresh);
};
