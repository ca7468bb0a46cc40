// The tutorial runner. No stage has tutorial pages yet, so none starts and swaps are never gated.
#pragma once

#include "engine/object/GameObject.h"

class Item;

class TutorialManager : public engine::Component {
public:
    static inline TutorialManager* Instance = nullptr;
    TutorialManager() { Instance = this; }
    ~TutorialManager() override {
        if (Instance == this) Instance = nullptr;
    }
    bool isTutorial = false;
    bool Tutorial_Start(int stage, int firstPage, int lastPage) {
        (void)stage, (void)firstPage, (void)lastPage;
        return false;
    }
    void Tutorial_End() { isTutorial = false; }
    // The skip button (and the back key while a page shows).
    void OnClick_Skip() { Tutorial_End(); }
    bool TrySwitchingApply(Item* a, Item* b) {
        (void)a, (void)b;
        return false;
    }
    void SwitchingApply(Item* a, Item* b) { (void)a, (void)b; }
};
