// Components that fit a screen's layout to the device and animate decorations.
//
// The UI is laid out for a reference height of 1136 units: p screen pixels are p × 1136 /
// screen height units, times the UI camera's orthographic size for the offsets below. The
// "top inset" is the pixels the safe area cuts off at the top (screen height − safe height −
// safe bottom, each rounded half to even).
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"

namespace engine {
class UIRoot;
class UISprite;
class Widget;
}  // namespace engine

namespace layout {
// Screen and safe area of the running app (tests may override both).
struct ScreenInfo {
    int width = 0, height = 0;
    int safeHeight = 0, safeBottom = 0;
    float uiCameraSize = 1.0f;
};
ScreenInfo CurrentScreen();
// Pixels cut off at the top.
int TopInset(const ScreenInfo& s);
// The top inset in UI units times the UI camera size (0 when the safe area is the screen).
float TopInsetUnits(const ScreenInfo& s);
}  // namespace layout

// Fits the UI root to the width, or to the height for the listed aspect ratios (exact match).
class FitController : public engine::Component {
public:
    std::vector<engine::Vec2> m_ListPPI_Ratio;
    engine::UIRoot* uiroot = nullptr;
    void Apply(int screenWidth, int screenHeight);

protected:
    void Awake() override;
};

// Moves a widget's bottom anchor down by the unsafe top area.
class HightController : public engine::Component {
public:
    engine::Widget* m_target = nullptr;
    int m_bottomAnchorAbsolute = 0;
    bool m_init = false;

protected:
    void Awake() override;
    void OnEnable() override;
};

// Moves its object below the unsafe top area and, while ads are shown, below the top banner.
class AdsHightController : public engine::Component {
public:
    bool IsAds = true;
    void UpdateHight();
    static float Offset(const layout::ScreenInfo& s, bool adsFree, bool isAds, float bannerHeight);

protected:
    void OnEnable() override { UpdateHight(); }
};

// Keeps its object above the medium-rectangle banner.
class AdsMediumHightController : public engine::Component {
public:
    float heightHalf = 0;
    float defult = -1;
    // Applies a banner height; returns whether the position changed.
    bool Apply(float bannerHeight, bool adsFree);

protected:
    void OnEnable() override;

private:
    engine::Routine Co_Watch();
};

// Covers the play screen above and below the used rows of the board.
class UIBlock : public engine::Component {
public:
    engine::UISprite* Top_spr = nullptr;
    engine::UISprite* Bottom_spr = nullptr;
    // The board-world y of the two covers' board-side edges.
    static float TopEdge(float fieldY, int topEmptyRows) { return fieldY + 0.36f - 0.72f * float(topEmptyRows); }
    static float BottomEdge(float fieldY, int bottomEmptyRows) {
        return fieldY + 0.36f - 9 * 0.72f + 0.72f * float(bottomEmptyRows);
    }

protected:
    void OnEnable() override;
};

// Keeps its object on another object's world position.
class Follow : public engine::Component {
public:
    engine::GameObject* FollowObj = nullptr;

protected:
    void Update() override;
};

class WorldObjectAnimation : public engine::Component {
public:
    bool m_IsPlay = false;
    bool IsCantLoop = false;
    bool IsLoop = true;
    virtual bool IsPlay() const = 0;
    virtual void Actor() = 0;
    void SetLoop(bool value) {
        if (!IsCantLoop) IsLoop = value;
    }
    bool Active() const { return enabled(); }
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }
};

// Swings its target between two angles.
class Rocking : public WorldObjectAnimation {
public:
    engine::GameObject* Terget = nullptr;
    engine::Vec3 m_StartPos{};
    int RotateZ_Max = 10;
    int RotateZ_Min = -10;
    float DelayTime = 0.1f;
    float RepeatTime = 1.0f;
    bool IsPlay() const override { return m_IsPlay; }
    void Actor() override;

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine Co_RockRight();
    engine::Routine Co_RockLeft();
    bool m_started = false;
};

// Turns its object about z.
class Rotate : public engine::Component {
public:
    float speed = 90;

protected:
    void Update() override;
};

// Starts its object's sprite animation at a random frame, so copies do not move in step.
class RandomAnimation : public engine::Component {
protected:
    void OnEnable() override;
};

// Scrolls a texture's UV rectangle each fixed step.
class Sky : public engine::Component {
public:
    float speed = 0.5f;
    float newOffest = 0;
    engine::UISprite* target = nullptr;
    // One fixed step of dt seconds; returns the new offset.
    float Step(float dt);

protected:
    void FixedUpdate() override;
};
