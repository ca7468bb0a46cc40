// Small widgets and decorations that screens carry on their objects. Game code does not call
// them: they act when their object is created, activated or deactivated, every frame, or when
// a button or an animation event of the screen calls their public operations. Their state is
// per object and nothing is saved.
//
// Their fields are scene values: set them while the carrier object is still inactive (the
// builders do), since "created" work runs in Awake, on the first activation.
//
// - AddUITextList: puts the label's text into the kit's text list as its one entry, scrolled
//   to the top.
// - ButtonAniManager: drives a button's animator ("Button", "Button_Special",
//   "Button_Display", "Button_press"; bools "BUTTON_PRESS", "BUTTON_POP", "BUTTON_DISPLAY").
// - ObjectControl: shows its objects one by one, 0.1 s apart, each time it is activated.
// - PlayAni: sets its animator's "Tip" or "Clear" bool, once or for one pass of the state.
// - Anim_Text: a pooled picture that plays its clip once and goes back to the pool.
// - Butterfly / ButterflyPath: a sprite that wanders along random paths between scene points.
// - Background: holds the background sprite names beside its renderer.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {
class Animator;
class LegacyAnimation;
class SpriteRenderer;
class UISprite;
class UITextList;
}  // namespace engine

class AddUITextList : public engine::Component {
public:
    engine::UITextList* m_UITextList = nullptr;
    std::string m_Text;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
};

class ButtonAniManager : public engine::Component {
public:
    bool m_special_ani = false;
    bool default_ani = false;
    bool button_diplay = false;
    bool button_pop = false;
    engine::Animator* m_animator = nullptr;

    bool special_ani() const { return m_special_ani; }
    // Leaving the special look plays the press first.
    void set_special_ani(bool value);
    void Init();
    void SetPressAni();
    void SetPressAniEnd();
    void ButtonDisplayEnd();
    void EndButtonPop();

    void Awake() override;
    void OnEnable() override { Init(); }
};

class ObjectControl : public engine::Component {
public:
    std::vector<engine::GameObject*> m_ListObj;  // entries may be null

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine Co_Show();
    engine::RoutineRef m_show;
};

class PlayAni : public engine::Component {
public:
    enum class AniPlay : int { Idle = 0, Tip = 1, Clear = 2 };
    engine::Animator* animator = nullptr;
    AniPlay m_Play = AniPlay::Idle;
    AniPlay m_startPlay = AniPlay::Idle;

    static const char* BoolName(AniPlay v);
    void StartAni(AniPlay value);
    // As StartAni, then back to Idle after one pass of the state it entered.
    void StartAniNoLoop(AniPlay value);

    void Awake() override;
    void OnEnable() override;

private:
    engine::Routine Co_EndAfter(float seconds);
};

class Anim_Text : public engine::Component {
public:
    engine::UISprite* m_UISpr = nullptr;
    engine::LegacyAnimation* m_Anim = nullptr;

    // Shows the picture at its own size, plays the clip, and returns to the pool after it.
    void SetSprite(const std::string& spriteName);
    void Restore();

    void Awake() override;
    // Back in the pool by any road (a stage start returns everything): the pending return is
    // dropped, so it cannot cut short the next use of this instance.
    void OnDisable() override { CancelInvoke(); }
};

class ButterflyPath : public engine::Component {
public:
    std::vector<engine::GameObject*> startPoint;
    std::vector<engine::GameObject*> wayPoint;
    engine::GameObject* StartPointRandomPick() const;
    engine::GameObject* WayPointRandomPick() const;
};

class Butterfly : public engine::Component {
public:
    static constexpr float kFlightSeconds = 20.0f;

    ButterflyPath* butterflyPath = nullptr;
    engine::UISprite* nabi = nullptr;
    std::vector<engine::Color> colors;
    std::vector<engine::Vec3> path;
    bool isMove = false;
    engine::Vec3 r{};
    // Facing: a y turn of 180 degrees mirrors the sprite (flying toward +x), 0 faces -x.
    engine::Vec3 left{0, 180, 0};
    engine::Vec3 right{0, 0, 0};
    engine::Tween sequence;
    float startTime = 0;
    engine::GameObject* target = nullptr;  // not read

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The path of the next flight (entry: from a start point; exit: back to one).
    void MakeEntryPath();
    void MakeExitPath();

private:
    void AddWayPoints();
    void AddPoint(engine::Vec3 p);
    void ApplyColor();
    void Fly(bool entry);
    engine::Routine Co_Cycle(bool entry);
    engine::RoutineRef m_cycle;
};

class Background : public engine::Component {
public:
    std::vector<std::string> m_ListBG;
    engine::SpriteRenderer* m_Renderer = nullptr;
    void Awake() override;
};
