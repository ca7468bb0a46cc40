// The screen roots, one per GAMESTATE; GameManager::SetGameState activates exactly one and
// tells it when its screen starts and ends. Also the splash and the busy overlay.
#pragma once

#include <functional>

#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/core/GameState.h"

namespace engine {
class UILabel;
class UISprite;
class Animator;
}  // namespace engine

class UI_Base : public engine::Component {
public:
    GAMESTATE m_GameState = GAMESTATE::Main;
    virtual void StartUI() {}
    virtual void EndUI() {}

protected:
    void OnDestroy() override { EndUI(); }
};

// The start screen: the title and the loading bar of start-up.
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

    engine::UISprite* Progress_bar = nullptr;
    engine::UISprite* Progress_barbg = nullptr;
    engine::UILabel* Porcess_txt = nullptr;
    engine::Animator* titelbtn = nullptr;
    int m_MaxProcess = 10;
    int m_Process = 0;

    void ProgressLoading();
    void ProgressState();
    void ProgresstxtDisplay();
    void ProgressLoadingEnd();
    void ChanageState();
    // The title button: a short press animation, then on.
    void PlayClick();
    // Test buttons by name: "Button 1" → the world map, "Button 2" → play.
    void ButtonClick(engine::GameObject* pressed);

private:
    engine::Routine Co_PlayClick();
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
    void EndUI() override {}
    void UpdateUI();
};

// Shows the logo for 0.9 s, then loads the game (`loadScene`).
class Splash : public engine::Component {
public:
    engine::GameObject* logo = nullptr;
    std::function<void()> loadScene;
    static constexpr float kSeconds = 0.9f;

protected:
    void Start() override;

private:
    engine::Routine Co_Load();
};

// The busy overlay shown while the games service works.
class Loading : public engine::Component {
public:
    enum class LoadingType { Circle = 0, Icon = 1 };
    static inline Loading* Instance = nullptr;
    engine::GameObject* root = nullptr;
    engine::GameObject* loading1 = nullptr;
    bool m_isShow = false;

    Loading() { Instance = this; }
    ~Loading() override {
        if (Instance == this) Instance = nullptr;
    }
    void SetShow(bool show, LoadingType type);

protected:
    void Start() override;
};
