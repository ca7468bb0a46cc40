// The animator: a small state machine of named states, each playing one AnimationClip, with
// transitions on named bools and triggers.
//
//   auto ctl = std::make_shared<AnimatorController>();
//   ctl->State("Idle", idleClip).State("Press", pressClip)
//      .Bool("BUTTON_PRESS")
//      .Transition("Idle", "Press", {AnimatorCondition::If("BUTTON_PRESS")})
//      .Transition("Press", "Idle", {AnimatorCondition::IfNot("BUTTON_PRESS")});
//   go->AddComponent<Animator>()->SetController(ctl);
//
// The first state added is the default state unless SetDefault names another.
//
// Transitions are taken at once, without blending: SetBool / SetTrigger / Play switch the
// state inside the call and write the new state's pose at time 0, so the state read right
// after them (CurrentState) is already the new one. Transitions from "*" (any state) are
// tested before those of the current state, each list in the order it was declared; a
// transition with conditions is taken when all hold; a transition with an exit time is taken
// when the state's normalized time reaches it (during the animator's update) and its
// conditions hold. A trigger stays set until a transition that tests it is taken (it is
// consumed then) or ResetTrigger clears it. A chain of transitions is followed up to 8 steps
// in one evaluation.
//
// Timing: a state entered during frame F first advances in frame F + 1, by speed × state
// speed × the frame time, in the animator's Update. An event at time t of the state's clip
// fires in the first update whose state time reaches t (events at 0: the first update after
// the state was entered); looping states fire their events on every pass. A handler that
// changes the state stops the rest of the old state's events.
//
// Activation: disabling and enabling the animator (its object deactivated and activated)
// start it afresh in the default state with every parameter at its default, unless
// keepStateOnDisable is set. Parameters set while it is inactive are therefore lost, as is the
// state it was in.
//
// The properties its clips write are the only ones it touches; leaving a state leaves them as
// they were last written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/render/AnimationClip.h"

namespace engine {

struct AnimatorCondition {
    enum class Mode : uint8_t { If, IfNot, Trigger };
    Mode mode = Mode::If;
    std::string parameter;
    static AnimatorCondition If(std::string p) { return {Mode::If, std::move(p)}; }
    static AnimatorCondition IfNot(std::string p) { return {Mode::IfNot, std::move(p)}; }
    static AnimatorCondition Trigger(std::string p) { return {Mode::Trigger, std::move(p)}; }
};

struct AnimatorTransition {
    std::string from;  // a state name, or "*" for any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalized time of `from` (exit-time transitions)
};

class AnimatorController {
public:
    struct StateDef {
        std::string name;
        ClipRef clip;
        float speed = 1.0f;
    };
    enum class ParamKind : uint8_t { Bool, Trigger };
    struct ParamDef {
        std::string name;
        ParamKind kind;
        bool defaultValue;
    };

    AnimatorController& State(const std::string& name, ClipRef clip, float speed = 1.0f);
    AnimatorController& SetDefault(const std::string& name);
    AnimatorController& Bool(const std::string& name, bool defaultValue = false);
    AnimatorController& Trigger(const std::string& name);
    AnimatorController& Transition(const std::string& from, const std::string& to,
                                   std::vector<AnimatorCondition> conditions);
    // Taken when `from` reaches normalized time exitTime (and the conditions hold).
    AnimatorController& ExitTransition(const std::string& from, const std::string& to, float exitTime = 1.0f,
                                       std::vector<AnimatorCondition> conditions = {});

    const std::vector<StateDef>& states() const { return states_; }
    const std::vector<ParamDef>& parameters() const { return params_; }
    const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
    int defaultState() const { return default_; }
    int FindState(const std::string& name) const;
    int FindParameter(const std::string& name) const;

    // The transitions with their names looked up, kept in step with every change above, so
    // an animator's per-frame evaluation compares indices.
    static constexpr int kAnyState = -1;
    static constexpr int kNoState = -2;  // a name no state has
    struct ResolvedCondition {
        AnimatorCondition::Mode mode;
        int parameter;  // -1: no such parameter
        bool trigger;
    };
    struct ResolvedTransition {
        int from;  // a state, kAnyState or kNoState
        int to;    // a state or kNoState
        std::vector<ResolvedCondition> conditions;
    };
    const std::vector<ResolvedTransition>& resolved() const { return resolved_; }
    // The transitions an animator in this state tests, in the order it tests them: those from
    // any state, then the state's own, each in declaration order.
    const std::vector<int>& transitionsFrom(int state) const { return fromState_[size_t(state)]; }

private:
    void Resolve();
    std::vector<StateDef> states_;
    std::vector<ParamDef> params_;
    std::vector<AnimatorTransition> transitions_;
    std::vector<ResolvedTransition> resolved_;  // per transition
    std::vector<std::vector<int>> fromState_;   // per state
    int default_ = -1;
};

struct AnimatorStateInfo {
    std::string name;
    float length = 0;          // seconds of one pass of the state's clip (before speed)
    float time = 0;            // seconds of clip time since the state was entered
    float normalizedTime = 0;  // time / length (keeps growing past 1; 1 for an empty state)
    bool loop = false;
    float speed = 1;
    bool IsName(const std::string& n) const { return name == n; }
};

class Animator : public Component {
public:
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

    // Unknown names are ignored (with one warning per name).
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);

    // Enters the state at once at the given normalized time. False when there is no such state.
    bool Play(const std::string& state, float normalizedTime = 0.0f);
    bool HasState(const std::string& state) const;

    AnimatorStateInfo CurrentState() const;
    const std::string& currentStateName() const;

    float speed = 1.0f;
    bool keepStateOnDisable = false;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Reset();
    void Enter(int state, float normalizedTime);
    bool ConditionsHold(const AnimatorController::ResolvedTransition& t) const;
    void Consume(const AnimatorController::ResolvedTransition& t);
    // Follows the transitions that hold now; exit-time ones only when `withExitTime`.
    void Evaluate(bool withExitTime);
    float StateLength(int state) const;
    bool Param(const std::string& name, int& index) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<uint8_t> values_;        // per parameter
    std::vector<ClipBinding> bindings_;  // per state
    int state_ = -1;
    double time_ = 0;  // clip seconds in the current state
    int64_t enteredFrame_ = -1;
    bool advanced_ = false;     // the current state has advanced at least once
    uint64_t entrySerial_ = 0;  // changes on every state entry
    bool evaluating_ = false;
};

}  // namespace engine
