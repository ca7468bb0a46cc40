/*
 * Runs a state machine in which each state plays a clip and parameters drive the transitions. The
 * controller stores states, parameters and transitions by name and turns the names into indices
 * after each change. An animator keeps its own parameter values, current state, time and one clip
 * binding per state, all addressed by those indices. Entering a state poses the object at once;
 * Update then moves the time, fires events, samples the clip and looks for transitions. Event
 * handlers may call back into the animator, so Update checks after them that its state is still
 * the current entry.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/app/Time.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Bounds an evaluation when transitions form a circle whose conditions all hold; it stops after
// eight entries and the next evaluation goes on from there.
constexpr int kMaxChain = 8;
// Tolerance for rounding in the summed time: a normalized time of 0.999995 already meets an exit
// time of 1.
constexpr double kTimeEps = 1e-5;

void WarnOnce(const std::string& what) {
    static std::set<std::string> warned;
    if (warned.insert(what).second) Log::Warning(what);
}

}  // namespace

// --- AnimatorController ----------------------------------------------------------------------

AnimatorController& AnimatorController::State(const std::string& name, ClipRef clip, float speed) {
    int i = FindState(name);
    if (i >= 0) {
        // Redefining a state keeps its index, so the default state stays the same one.
        states_[size_t(i)] = StateDef{name, std::move(clip), speed};
    } else {
        states_.push_back(StateDef{name, std::move(clip), speed});
        if (default_ < 0) default_ = 0;
    }
    Resolve();
    return *this;
}

AnimatorController& AnimatorController::SetDefault(const std::string& name) {
    int i = FindState(name);
    if (i >= 0) default_ = i;
    return *this;
}

AnimatorController& AnimatorController::Bool(const std::string& name, bool defaultValue) {
    // A name already declared keeps its first kind and default value.
    if (FindParameter(name) < 0) params_.push_back(ParamDef{name, ParamKind::Bool, defaultValue});
    Resolve();
    return *this;
}

AnimatorController& AnimatorController::Trigger(const std::string& name) {
    if (FindParameter(name) < 0) params_.push_back(ParamDef{name, ParamKind::Trigger, false});
    Resolve();
    return *this;
}

AnimatorController& AnimatorController::Transition(const std::string& from, const std::string& to,
                                                   std::vector<AnimatorCondition> conditions) {
    // The states named here may be added later, since each State call looks all names up again.
    transitions_.push_back(AnimatorTransition{from, to, std::move(conditions), false, 1.0f});
    Resolve();
    return *this;
}

AnimatorController& AnimatorController::ExitTransition(const std::string& from, const std::string& to,
                                                       float exitTime,
                                                       std::vector<AnimatorCondition> conditions) {
    transitions_.push_back(AnimatorTransition{from, to, std::move(conditions), true, exitTime});
    Resolve();
    return *this;
}

int AnimatorController::FindState(const std::string& name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return int(i);
    return -1;
}

int AnimatorController::FindParameter(const std::string& name) const {
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].name == name) return int(i);
    return -1;
}

void AnimatorController::Resolve() {
    resolved_.clear();
    for (const AnimatorTransition& t : transitions_) {
        ResolvedTransition r;
        const int from = FindState(t.from);
        r.from = t.from == "*" ? kAnyState : from >= 0 ? from : kNoState;
        const int to = FindState(t.to);
        r.to = to >= 0 ? to : kNoState;
        for (const AnimatorCondition& c : t.conditions) {
            const int i = FindParameter(c.parameter);
            // The flag follows the parameter's kind, not the condition's mode, so an If condition
            // on a trigger consumes it too.
            r.conditions.push_back({c.mode, i, i >= 0 && params_[size_t(i)].kind == ParamKind::Trigger});
        }
        resolved_.push_back(std::move(r));
    }
    // Pass 0 collects the any-state transitions, pass 1 the state's own. With transition 0 from
    // "Idle" and transition 1 from "*", the list for "Idle" is 1, 0.
    fromState_.assign(states_.size(), {});
    for (size_t s = 0; s < states_.size(); ++s) {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t k = 0; k < resolved_.size(); ++k)
                if (pass == 0 ? resolved_[k].from == kAnyState : resolved_[k].from == int(s))
                    fromState_[s].push_back(int(k));
    }
}

// --- Animator --------------------------------------------------------------------------------

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    // Must be sized before Reset, which enters the default state and binds its clip in this list.
    bindings_.assign(controller_ ? controller_->states().size() : 0, ClipBinding{});
    state_ = -1;
    Reset();
}

void Animator::Reset() {
    values_.clear();
    state_ = -1;
    time_ = 0;
    if (!controller_) return;
    // Filled in declaration order, so an index from FindParameter also addresses values_.
    for (auto& p : controller_->parameters()) values_.push_back(p.defaultValue ? 1 : 0);
    if (controller_->defaultState() >= 0) Enter(controller_->defaultState(), 0);
}

void Animator::OnEnable() {
    // Even with keepStateOnDisable, an animator that has no state yet needs a start.
    if (!keepStateOnDisable || state_ < 0) Reset();
}

// Also reset when going inactive, so that components on the object that read the animator in
// their own OnEnable (before this one's) see the fresh state too.
void Animator::OnDisable() {
    if (!keepStateOnDisable) Reset();
}

bool Animator::Param(const std::string& name, int& index) const {
    index = controller_ ? controller_->FindParameter(name) : -1;
    if (index < 0) {
        WarnOnce("animator on " + (gameObject() ? gameObject()->name() : std::string("?")) +
                 " has no parameter '" + name + "'");
        return false;
    }
    return true;
}

void Animator::SetBool(const std::string& name, bool value) {
    int i;
    if (!Param(name, i)) return;
    values_[size_t(i)] = value ? 1 : 0;
    // Exit-time transitions are left to Update; a setter takes only those that depend on
    // conditions alone.
    Evaluate(false);
}

bool Animator::GetBool(const std::string& name) const {
    int i = controller_ ? controller_->FindParameter(name) : -1;
    return i >= 0 && values_[size_t(i)] != 0;
}

void Animator::SetTrigger(const std::string& name) {
    int i;
    if (!Param(name, i)) return;
    values_[size_t(i)] = 1;
    Evaluate(false);
}

void Animator::ResetTrigger(const std::string& name) {
    int i;
    if (!Param(name, i)) return;
    // Nothing is evaluated here, so a transition waiting for this trigger to be unset is taken at
    // the next evaluation.
    values_[size_t(i)] = 0;
}

bool Animator::HasState(const std::string& state) const {
    return controller_ && controller_->FindState(state) >= 0;
}

bool Animator::Play(const std::string& state, float normalizedTime) {
    int i = controller_ ? controller_->FindState(state) : -1;
    if (i < 0) {
        WarnOnce("animator on " + (gameObject() ? gameObject()->name() : std::string("?")) +
                 " has no state '" + state + "'");
        return false;
    }
    // Naming the current state restarts it. The evaluation that follows may already lead on to
    // another state before Play returns.
    Enter(i, normalizedTime);
    Evaluate(false);
    return true;
}

float Animator::StateLength(int state) const {
    if (!controller_ || state < 0) return 0;
    const ClipRef& clip = controller_->states()[size_t(state)].clip;
    return clip ? clip->length() : 0.0f;
}

void Animator::Enter(int state, float normalizedTime) {
    state_ = state;
    const float len = StateLength(state);
    // Half of a 2-second clip gives 1 second; negative input starts at 0, and a state without a
    // clip always starts at 0.
    time_ = double(std::max(0.0f, normalizedTime)) * len;
    enteredFrame_ = Time::frameCount();
    // Makes the next Update pass firstAdvance, so that events lying exactly at the start time are
    // not missed.
    advanced_ = false;
    // Counts re-entry of the same state as well, which comparing state indices in Update could not
    // detect.
    ++entrySerial_;
    const ClipRef& clip = controller_->states()[size_t(state)].clip;
    if (!clip) return;
    // Bound on every entry, so objects added under the animator later are found.
    bindings_[size_t(state)].Bind(clip, gameObject());
    double t = time_;
    // Only the sampled time is wrapped; time_ keeps the full value. Entering a 2-second loop at
    // 1.25 stores 2.5 and samples 0.5.
    if (clip->loop && len > 0) t = std::fmod(t, double(len));
    bindings_[size_t(state)].Sample(float(t));
}

bool Animator::ConditionsHold(const AnimatorController::ResolvedTransition& t) const {
    for (const auto& c : t.conditions) {
        // An unknown parameter blocks the transition, even for IfNot.
        if (c.parameter < 0) return false;
        const bool v = values_[size_t(c.parameter)] != 0;
        // If and Trigger are tested alike: the value must be set.
        if (c.mode == AnimatorCondition::Mode::IfNot ? v : !v) return false;
    }
    return true;
}

void Animator::Consume(const AnimatorController::ResolvedTransition& t) {
    for (const auto& c : t.conditions)
        if (c.trigger) values_[size_t(c.parameter)] = 0;
}

void Animator::Evaluate(bool withExitTime) {
    // Entering a state writes to objects, and a setter called from there would start a second
    // evaluation inside this one. It returns here instead; the value it stored is seen by the
    // running loop's next step.
    if (!controller_ || state_ < 0 || evaluating_) return;
    evaluating_ = true;
    const auto& transitions = controller_->transitions();
    const auto& resolved = controller_->resolved();
    for (int step = 0; step < kMaxChain; ++step) {
        const float len = StateLength(state_);
        // A state without length counts as finished, so an exit time of 1 is met at once and a
        // chain can pass through it in one evaluation.
        const double norm = len > 0 ? time_ / len : 1.0;
        const AnimatorController::ResolvedTransition* taken = nullptr;
        for (const int k : controller_->transitionsFrom(state_)) {
            const AnimatorTransition& t = transitions[size_t(k)];
            const auto& r = resolved[size_t(k)];
            const bool any = r.from == AnimatorController::kAnyState;
            if (any && r.to == state_) continue;  // any-state transitions never re-enter
            if (t.hasExitTime && (!withExitTime || norm + kTimeEps < t.exitTime)) continue;
            if (!t.hasExitTime && t.conditions.empty()) continue;  // would fire for ever
            if (!ConditionsHold(r)) continue;
            taken = &r;
            break;
        }
        if (!taken) break;
        const int target = taken->to;
        // A transition to an unknown state ends the evaluation before its triggers are consumed.
        if (target < 0) break;
        // Consumed before the next step, so one trigger cannot carry the chain through two
        // transitions that test it.
        Consume(*taken);
        Enter(target, 0);
    }
    evaluating_ = false;
}

void Animator::Update() {
    if (!controller_ || state_ < 0) return;
    if (enteredFrame_ == Time::frameCount()) return;  // entered this frame: advances from the next
    const auto& def = controller_->states()[size_t(state_)];
    // A copy of the pointer keeps the clip alive while handlers run, even if one of them replaces
    // the controller.
    const ClipRef clip = def.clip;
    const double dt = double(Time::deltaTime()) * speed * def.speed;
    if (!clip) {
        time_ += dt;
        advanced_ = true;
        Evaluate(true);
        return;
    }
    const uint64_t serial = entrySerial_;
    const bool first = !advanced_;
    advanced_ = true;
    const int state = state_;
    // The time advances in a local, so a state entered by a handler keeps its own time_ instead of
    // having it overwritten.
    double t = time_;
    // A negative speed holds a clip still rather than running it backwards.
    if (clip->events().empty())
        t += std::max(0.0, dt);  // no events to fire: only the time moves
    else
        AdvanceClipTime(*clip, *gameObject(), t, std::max(0.0, dt), clip->loop, first,
                        [this, serial] { return entrySerial_ == serial && isActiveAndEnabled(); });
    if (entrySerial_ != serial || !isActiveAndEnabled()) return;  // a handler moved the animator on
    time_ = t;
    const float len = clip->length();
    double sampleAt = time_;
    // fmod gives the time itself within the first pass; only later passes need it.
    if (clip->loop && len > 0 && time_ >= double(len)) sampleAt = std::fmod(time_, double(len));
    // A clip that does not loop may be past its end here; Sample clamps the time, while time_
    // grows on for exit times above 1.
    bindings_[size_t(state)].Sample(float(sampleAt));
    Evaluate(true);
}

AnimatorStateInfo Animator::CurrentState() const {
    AnimatorStateInfo info;
    if (!controller_ || state_ < 0) return info;
    const auto& def = controller_->states()[size_t(state_)];
    info.name = def.name;
    info.length = StateLength(state_);
    info.time = float(time_);
    info.normalizedTime = info.length > 0 ? float(time_ / info.length) : 1.0f;
    info.loop = def.clip && def.clip->loop;
    info.speed = def.speed * speed;
    return info;
}

const std::string& Animator::currentStateName() const {
    // Gives the returned reference something lasting to refer to when there is no state.
    static const std::string none;
    if (!controller_ || state_ < 0) return none;
    return controller_->states()[size_t(state_)].name;
}

}  // namespace engine
