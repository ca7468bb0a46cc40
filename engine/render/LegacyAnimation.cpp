/*
 * Plays named clips on a game object by moving each enabled state's time forward in Update and
 * sampling the pose at that time. Time is held twice: a double for stepping, and the float in the
 * state that callers can set; when they disagree, the caller's value wins. Play and Stop raise
 * playSerial_, which is how Update notices that a handler called during its step changed the
 * playback. Play binds the clip to the object before sampling it.
 */
#include "engine/render/LegacyAnimation.h"

#include <cmath>

#include "engine/app/Time.h"

namespace engine {

namespace {
constexpr double kTimeEps = 1e-5;
}

void LegacyAnimation::AddClip(ClipRef clip, const std::string& name) {
    if (!clip) return;
    const std::string key = name.empty() ? clip->name() : name;
    // A known name keeps its time, speed and enabled flag. The binding was made for the old clip,
    // so it is dropped with it.
    if (Entry* e = Find(key)) {
        e->state.clip = std::move(clip);
        e->binding = ClipBinding{};
        return;
    }
    Entry e;
    e.state.name = key;
    e.state.clip = std::move(clip);
    states_.push_back(std::move(e));
    if (default_.empty()) default_ = key;
}

void LegacyAnimation::RemoveClip(const std::string& name) {
    std::erase_if(states_, [&](const Entry& e) { return e.state.name == name; });
    // The first remaining clip takes over as default, or none when the list is empty.
    if (default_ == name) default_ = states_.empty() ? std::string() : states_.front().state.name;
}

ClipRef LegacyAnimation::clip() const {
    const Entry* e = Find(default_);
    return e ? e->state.clip : nullptr;
}

void LegacyAnimation::SetDefaultClip(const std::string& name) {
    if (Find(name)) default_ = name;
}

LegacyAnimation::Entry* LegacyAnimation::Find(const std::string& name) {
    for (auto& e : states_)
        if (e.state.name == name) return &e;
    return nullptr;
}

const LegacyAnimation::Entry* LegacyAnimation::Find(const std::string& name) const {
    for (auto& e : states_)
        if (e.state.name == name) return &e;
    return nullptr;
}

AnimationState* LegacyAnimation::State(const std::string& name) {
    Entry* e = Find(name);
    return e ? &e->state : nullptr;
}

const AnimationState* LegacyAnimation::State(const std::string& name) const {
    const Entry* e = Find(name);
    return e ? &e->state : nullptr;
}

// The state's own mode comes first, then the component's, then the clip's, and Once when all are
// Default.
WrapMode LegacyAnimation::EffectiveWrap(const Entry& e) const {
    if (e.state.wrapMode != WrapMode::Default) return e.state.wrapMode;
    if (wrapMode != WrapMode::Default) return wrapMode;
    return e.state.clip && e.state.clip->wrapMode != WrapMode::Default ? e.state.clip->wrapMode
                                                                       : WrapMode::Once;
}

bool LegacyAnimation::Play() {
    return Play(default_);
}

bool LegacyAnimation::Play(const std::string& name) {
    Entry* e = Find(name);
    if (!e) return false;
    for (auto& other : states_) {
        if (&other == e) continue;
        other.state.enabled = false;
        other.state.time = 0;
        other.time = 0;
    }
    ++playSerial_;
    const float len = e->state.length();
    const WrapMode wrap = EffectiveWrap(*e);
    // A ClampForever clip of length 2 held at 2 restarts at 0, while one at 1.2 carries on from
    // there.
    if ((wrap == WrapMode::Once || wrap == WrapMode::ClampForever) && e->state.time >= len && len > 0)
        e->state.time = 0;  // a finished clip starts over
    // Playing a running state again at an unchanged time keeps `advanced`, so its next step is not
    // treated as a first one.
    if (!e->state.enabled || e->state.time != float(e->time)) {
        e->time = e->state.time;
        e->advanced = false;
    }
    e->state.enabled = true;
    // Update skips a state in the frame it was started, so the pose sampled here is not moved on
    // by time that passed before Play.
    e->startedFrame = Time::frameCount();
    e->binding.Bind(e->state.clip, gameObject());
    SampleEntry(*e);
    return true;
}

void LegacyAnimation::Stop() {
    // Makes an Update that is in the middle of a step give up instead of writing its time over the
    // reset.
    ++playSerial_;
    for (auto& e : states_) {
        e.state.enabled = false;
        e.state.time = 0;
        e.time = 0;
    }
}

void LegacyAnimation::Stop(const std::string& name) {
    if (Entry* e = Find(name)) {
        ++playSerial_;
        e->state.enabled = false;
        e->state.time = 0;
        e->time = 0;
    }
}

bool LegacyAnimation::isPlaying() const {
    for (auto& e : states_)
        if (e.state.enabled) return true;
    return false;
}

bool LegacyAnimation::IsPlaying(const std::string& name) const {
    const Entry* e = Find(name);
    return e && e->state.enabled;
}

void LegacyAnimation::SampleEntry(Entry& e) {
    if (!e.state.clip) return;
    const double len = e.state.length();
    double t = e.time;
    switch (EffectiveWrap(e)) {
        case WrapMode::Loop:
            // fmod by a zero length would give NaN.
            if (len > 0) t = std::fmod(t, len);
            break;
        case WrapMode::PingPong:
            if (len > 0) {
                double u = std::fmod(t, 2 * len);
                // With length 2, t = 3 is on the way back and gives 4 - 3 = 1; t = 5 wraps to 1,
                // going forward again.
                t = u <= len ? u : 2 * len - u;
            }
            break;
        default:
            break;
    }
    e.binding.Sample(float(t));
}

void LegacyAnimation::Sample() {
    for (auto& e : states_) {
        if (!e.state.enabled) continue;
        if (e.state.time != float(e.time)) e.time = e.state.time;
        if (!e.binding.clip()) e.binding.Bind(e.state.clip, gameObject());
        SampleEntry(e);
    }
}

void LegacyAnimation::OnEnable() {
    if (playAutomatically && !default_.empty()) Play();
}

void LegacyAnimation::OnDisable() {
    Stop();
}

void LegacyAnimation::Update() {
    const uint64_t serial = playSerial_;
    for (size_t i = 0; i < states_.size(); ++i) {
        Entry& e = states_[i];
        if (!e.state.enabled || !e.state.clip) continue;
        if (e.startedFrame == Time::frameCount()) continue;
        // A time set from outside since the last frame takes over.
        if (e.state.time != float(e.time)) e.time = e.state.time;
        const AnimationClip& clip = *e.state.clip;
        const WrapMode wrap = EffectiveWrap(e);
        // A negative speed stops the clip rather than running it backwards.
        const double dt = std::max(0.0, double(Time::deltaTime()) * e.state.speed);
        const bool first = !e.advanced;
        e.advanced = true;
        // Stepped in a local copy and stored after the validity check, so a handler's own change
        // to the time is kept.
        double t = e.time;
        auto valid = [this, serial] { return playSerial_ == serial && isActiveAndEnabled(); };
        if (wrap == WrapMode::PingPong)
            AdvancePingPong(clip, *gameObject(), t, dt, first, valid);
        else
            AdvanceClipTime(clip, *gameObject(), t, dt, wrap == WrapMode::Loop, first, valid);
        if (!valid()) return;  // a handler played or stopped something
        e.time = t;
        e.state.time = float(t);
        const double len = clip.length();
        // The tolerance absorbs rounding: a clip of length 0.5 at 0.499995 counts as finished.
        if ((wrap == WrapMode::Once || wrap == WrapMode::ClampForever) && e.time + kTimeEps >= len) {
            e.time = len;
            e.state.time = float(len);
            // Sampled before the rewind below, or a Once clip would end on its first pose.
            SampleEntry(e);  // the last pose
            if (wrap == WrapMode::Once) {
                e.state.enabled = false;
                e.state.time = 0;
                e.time = 0;
            }
            continue;
        }
        SampleEntry(e);
    }
}

}  // namespace engine
