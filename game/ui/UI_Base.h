// The screen roots: one per GAMESTATE; GameManager::SetGameState activates exactly one.
#pragma once

#include "engine/object/GameObject.h"
#include "game/core/GameState.h"

class UI_Base : public engine::Component {
public:
    GAMESTATE m_GameState = GAMESTATE::Main;
    virtual void StartUI() {}
    virtual void EndUI() {}

protected:
    void OnDestroy() override { EndUI(); }
};

// The main screen: the loading bar of start-up.
class UI_Main : public UI_Base {
public:
    static inline UI_Main* Instance = nullptr;
    UI_Main() {
        m_GameState = GAMESTATE::Main;
        Instance = this;
    }
    ~UI_Main() override {
        if (Instance == this) Instance = nullptr;
    }

    int m_progressStep = 0;
    float m_barFill = 0;
    bool m_barShown = false;
    bool m_loadingTextShown = false;

    void ProgressLoading();
    void ProgressState();
    void ProgressLoadingEnd();
};

// The world map screen root.
class UI_WorldMap : public UI_Base {
public:
    static inline UI_WorldMap* Instance = nullptr;
    UI_WorldMap() {
        m_GameState = GAMESTATE::WorldMap;
        Instance = this;
    }
    ~UI_WorldMap() override {
        if (Instance == this) Instance = nullptr;
    }
    void StartUI() override;
};
