/*
 * Builds clips from float curves, sprite keys and timed events, applies them to objects and fires
 * their events as time moves on. ClipBinding maps a clip's paths to objects once, and Sample then
 * writes the pose for a given time, with AnimationTargets choosing who receives colours and
 * sprites. Event timing is separate: AdvanceClipTime and AdvancePingPong move a running time and
 * pass the span covered to FireClipEvents or FireReversed, which call the handlers registered on
 * the object. Neither of them samples, so playing a clip takes both steps.
 */
#include "engine/render/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

namespace {

// Event and frame times land on frames with this tolerance (frame sums in double drift a
// little below the exact value).
constexpr double kTimeEps = 1e-5;

std::vector<AnimationTargets::Hooks>& HookList() {
    // Built on first use, so hooks can be added during another unit's static initialisation.
    static std::vector<AnimationTargets::Hooks> hooks;
    return hooks;
}

// The handlers of one object; lives on the object as a component so it goes with it.
class AnimationEventHub : public Component {
public:
    struct Entry {
        Component* owner;
        std::string name;
        AnimationEvents::Handler fn;
    };
    std::vector<Entry> entries;
};

// Compares addresses only: owner may already be destroyed and must not be dereferenced here.
bool OwnerAlive(GameObject& obj, Component* owner) {
    for (auto& c : obj.components())
        if (c.get() == owner) return true;
    return false;
}

}  // namespace

// --- AnimationClip ---------------------------------------------------------------------------

int AnimationClip::PathIndex(const std::string& path) {
    // Paths are appended and never removed here, so an index stays valid, and tracks with the same
    // path share one target.
    auto it = std::find(paths_.begin(), paths_.end(), path);
    if (it != paths_.end()) return int(it - paths_.begin());
    paths_.push_back(path);
    return int(paths_.size()) - 1;
}

AnimationClip& AnimationClip::Curve(const std::string& path, AnimProperty p, AnimationCurve curve) {
    // A second curve for the same path and property replaces the first in its slot, so floatPath_
    // still matches floats_ index by index.
    for (size_t i = 0; i < floats_.size(); ++i) {
        if (floats_[i].path == path && floats_[i].property == p) {
            floats_[i].curve = std::move(curve);
            Relength();
            return *this;
        }
    }
    floats_.push_back(FloatTrack{path, p, std::move(curve)});
    floatPath_.push_back(PathIndex(path));
    Relength();
    return *this;
}

AnimationClip& AnimationClip::Linear(const std::string& path, AnimProperty p,
                                     std::initializer_list<std::pair<float, float>> keys) {
    AnimationCurve c;
    for (auto& [t, v] : keys) c.AddKey(t, v);
    c.MakeLinear();
    return Curve(path, p, std::move(c));
}

AnimationClip& AnimationClip::ScaleLinear(std::initializer_list<std::pair<float, float>> keys,
                                          const std::string& path) {
    Linear(path, AnimProperty::ScaleX, keys);
    return Linear(path, AnimProperty::ScaleY, keys);
}

AnimationClip& AnimationClip::AlphaLinear(std::initializer_list<std::pair<float, float>> keys,
                                          const std::string& path) {
    return Linear(path, AnimProperty::ColorA, keys);
}

AnimationClip& AnimationClip::Sprite(float time, const std::string& sprite, const std::string& path) {
    SpriteTrack* track = nullptr;
    for (auto& t : sprites_)
        if (t.path == path) track = &t;
    if (!track) {
        sprites_.push_back(SpriteTrack{path, {}});
        spritePath_.push_back(PathIndex(path));
        track = &sprites_.back();
    }
    // Keys stay sorted by time, which Relength and Sample rely on; a key at exactly the same time
    // is overwritten, not duplicated.
    auto it = std::lower_bound(track->keys.begin(), track->keys.end(), time,
                               [](const SpriteKey& k, float t) { return k.time < t; });
    if (it != track->keys.end() && it->time == time)
        it->sprite = sprite;
    else
        track->keys.insert(it, SpriteKey{time, sprite});
    Relength();
    return *this;
}

AnimationClip& AnimationClip::Event(float time, const std::string& function,
                                    const std::string& stringParameter) {
    AnimationEvent e;
    e.time = time;
    e.function = function;
    e.stringParameter = stringParameter;
    return Event(std::move(e));
}

AnimationClip& AnimationClip::Event(AnimationEvent e) {
    // Stable: events at the same time fire in the order they were added.
    auto it = std::upper_bound(events_.begin(), events_.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events_.insert(it, std::move(e));
    Relength();
    return *this;
}

AnimationClip& AnimationClip::SetLength(float seconds) {
    // From here on the tracks no longer affect the length. Negative input becomes 0, because a
    // negative explicitLength_ means that none was set.
    explicitLength_ = std::max(0.0f, seconds);
    Relength();
    return *this;
}

void AnimationClip::Relength() {
    if (explicitLength_ >= 0) {
        length_ = explicitLength_;
        return;
    }
    // The latest end wins: a curve ending at 0.5, a sprite key at 0.8 and an event at 1.0 give
    // 1.0. Starting from 0 keeps the length from going negative, as the clamp in Sample needs.
    float len = 0;
    for (auto& t : floats_) len = std::max(len, t.curve.endTime());
    for (auto& t : sprites_)
        if (!t.keys.empty()) len = std::max(len, t.keys.back().time);
    if (!events_.empty()) len = std::max(len, events_.back().time);
    length_ = len;
}

// --- AnimationTargets ------------------------------------------------------------------------

void AnimationTargets::Add(Hooks hooks) {
    HookList().push_back(std::move(hooks));
}

bool AnimationTargets::GetColor(GameObject& obj, Color& out) {
    // A Renderer takes precedence; hooks are asked only for objects without one, and the first to
    // answer true wins.
    if (auto* r = obj.GetComponent<Renderer>()) {
        out = r->color();
        return true;
    }
    for (auto& h : HookList())
        if (h.getColor && h.getColor(obj, out)) return true;
    return false;
}

bool AnimationTargets::SetColor(GameObject& obj, Color c) {
    if (auto* r = obj.GetComponent<Renderer>()) {
        r->SetColor(c);
        return true;
    }
    // getColor serves as the test of whether a hook handles this object; the colour it reads is
    // discarded.
    Color dummy;
    for (auto& h : HookList()) {
        if (h.getColor && h.setColor && h.getColor(obj, dummy)) {
            h.setColor(obj, c);
            return true;
        }
    }
    return false;
}

bool AnimationTargets::SetSprite(GameObject& obj, const std::string& sprite) {
    if (auto* sr = obj.GetComponent<SpriteRenderer>()) {
        sr->SetSprite(sprite);
        return true;
    }
    for (auto& h : HookList())
        if (h.setSprite && h.setSprite(obj, sprite)) return true;
    return false;
}

// --- AnimationEvents -------------------------------------------------------------------------

void AnimationEvents::Register(Component* owner, const std::string& name, Handler fn) {
    if (!owner || !owner->gameObject() || !fn) return;
    GameObject* go = owner->gameObject();
    auto* hub = go->GetComponent<AnimationEventHub>();
    if (!hub) hub = go->AddComponent<AnimationEventHub>();
    hub->entries.push_back({owner, name, std::move(fn)});
}

void AnimationEvents::Register(Component* owner, const std::string& name, std::function<void()> fn) {
    // Checked before wrapping: the lambda below would make a non-empty Handler around an empty
    // function, which would throw when the event fires.
    if (!fn) return;
    Register(owner, name, Handler([f = std::move(fn)](const AnimationEvent&) { f(); }));
}

void AnimationEvents::Unregister(Component* owner) {
    if (!owner || !owner->gameObject()) return;
    if (auto* hub = owner->gameObject()->GetComponent<AnimationEventHub>())
        std::erase_if(hub->entries, [owner](const AnimationEventHub::Entry& e) { return e.owner == owner; });
}

int AnimationEvents::Send(GameObject& obj, const AnimationEvent& e) {
    int ran = 0;
    if (auto* hub = obj.GetComponent<AnimationEventHub>()) {
        // Handlers may register more handlers; only those present now run.
        const size_t n = hub->entries.size();
        // The second bound covers handlers that unregister and so shrink the list during the loop.
        for (size_t i = 0; i < n && i < hub->entries.size(); ++i) {
            if (hub->entries[i].name != e.function || !OwnerAlive(obj, hub->entries[i].owner)) continue;
            Handler fn = hub->entries[i].fn;  // the handler may unregister itself
            fn(e);
            ++ran;
        }
    }
    if (ran == 0) {
        // One warning per function name for the whole process, whichever object lacks the handler,
        // so a looping clip does not flood the log.
        static std::set<std::string> warned;
        if (warned.insert(e.function).second)
            Log::Warning("animation event '" + e.function + "' has no handler on " + obj.name());
    }
    return ran;
}

// --- ClipBinding -----------------------------------------------------------------------------

void ClipBinding::Bind(const ClipRef& clip, GameObject* root) {
    // One handle is stored per clip path, an empty one where the object is missing, so indexes
    // into targets_ match those of paths(). Paths added to the clip afterwards have no entry until
    // Bind runs again.
    clip_ = clip;
    targets_.clear();
    resolvedAt_ = 0;
    if (!clip || !root) return;
    for (const std::string& path : clip->paths()) {
        GameObject* target = root;
        if (!path.empty()) {
            Transform* t = root->transform()->Find(path);
            target = t ? t->gameObject() : nullptr;
        }
        targets_.push_back(target ? target->handle() : ObjectHandle{});
    }
}

void ClipBinding::Resolve() const {
    resolved_.resize(targets_.size());
    for (size_t i = 0; i < targets_.size(); ++i) resolved_[i] = targets_[i].Get();
    resolvedAt_ = HandleStamp();
}

void ClipBinding::Sample(float time) const {
    if (!clip_) return;
    const AnimationClip& clip = *clip_;
    // A time past the end holds the last pose: 1.4 in a clip of length 1 samples 1. The running
    // time of a looping clip must therefore be folded into one pass before it comes here.
    time = std::clamp(time, 0.0f, clip.length());
    const auto& floats = clip.floatTracks();
    // Colour channels of one target are gathered and written once; so are the position, scale
    // and rotation of one target, which the tracks of a clip usually give side by side.
    GameObject* colorTarget = nullptr;
    Color color;
    // A pending colour begins as the target's current one, so channels without a track keep their
    // value.
    auto flushColor = [&] {
        if (colorTarget) AnimationTargets::SetColor(*colorTarget, color);
        colorTarget = nullptr;
    };
    enum : unsigned { kPosX = 1, kPosY = 2, kPosZ = 4, kScaleX = 8, kScaleY = 16, kRotZ = 32 };
    GameObject* moveTarget = nullptr;
    unsigned moved = 0;  // the kinds above given for moveTarget
    Vec3 pos, scale;
    float rot = 0;
    // Merges into the transform's current values: with moved = 3 (kPosX | kPosY), z is read back
    // and kept. pos and scale can still hold numbers from an earlier target, so the mask must
    // decide what is copied.
    auto flushMove = [&] {
        if (moveTarget) {
            Transform* tr = moveTarget->transform();
            if (moved & (kPosX | kPosY | kPosZ)) {
                Vec3 p = tr->localPosition();
                if (moved & kPosX) p.x = pos.x;
                if (moved & kPosY) p.y = pos.y;
                if (moved & kPosZ) p.z = pos.z;
                tr->SetLocalPosition(p);
            }
            if (moved & (kScaleX | kScaleY)) {
                Vec3 sc = tr->localScale();
                if (moved & kScaleX) sc.x = scale.x;
                if (moved & kScaleY) sc.y = scale.y;
                tr->SetLocalScale(sc);
            }
            if (moved & kRotZ) tr->SetLocalRotationZ(rot);
        }
        moveTarget = nullptr;
        moved = 0;
    };
    for (size_t i = 0; i < floats.size(); ++i) {
        GameObject* go = Target(clip.floatPathIndex(i));
        if (!go) continue;
        const float v = floats[i].curve.Evaluate(time);
        const AnimProperty property = floats[i].property;
        switch (property) {
            case AnimProperty::PositionX:
            case AnimProperty::PositionY:
            case AnimProperty::PositionZ:
            case AnimProperty::ScaleX:
            case AnimProperty::ScaleY:
            case AnimProperty::RotationZ:
                // A change of object writes out what was gathered for the former one. Tracks
                // ordered A, B, A still come out right, since each flush merges with the current
                // values; they cost one more write.
                if (moveTarget != go) {
                    flushMove();
                    moveTarget = go;
                }
                switch (property) {
                    case AnimProperty::PositionX: pos.x = v, moved |= kPosX; break;
                    case AnimProperty::PositionY: pos.y = v, moved |= kPosY; break;
                    case AnimProperty::PositionZ: pos.z = v, moved |= kPosZ; break;
                    case AnimProperty::ScaleX: scale.x = v, moved |= kScaleX; break;
                    case AnimProperty::ScaleY: scale.y = v, moved |= kScaleY; break;
                    default: rot = v, moved |= kRotZ; break;
                }
                break;
            case AnimProperty::ColorR:
            case AnimProperty::ColorG:
            case AnimProperty::ColorB:
            case AnimProperty::ColorA: {
                if (colorTarget != go) {
                    flushColor();
                    // Without a readable colour the track is skipped, and colorTarget stays null
                    // so that nothing is written for this object.
                    if (!AnimationTargets::GetColor(*go, color)) break;
                    colorTarget = go;
                }
                float* ch = property == AnimProperty::ColorR   ? &color.r
                            : property == AnimProperty::ColorG ? &color.g
                            : property == AnimProperty::ColorB ? &color.b
                                                               : &color.a;
                *ch = v;
                break;
            }
        }
    }
    // The last objects have no successor to trigger their flush.
    flushMove();
    flushColor();

    const auto& sprites = clip.spriteTracks();
    for (size_t i = 0; i < sprites.size(); ++i) {
        GameObject* go = Target(clip.spritePathIndex(i));
        const auto& keys = sprites[i].keys;
        if (!go || keys.empty()) continue;
        // The last key at or before the time (the first key before it starts).
        auto it = std::upper_bound(keys.begin(), keys.end(), time + float(kTimeEps),
                                   [](float t, const AnimationClip::SpriteKey& k) { return t < k.time; });
        // The tolerance moves the switch slightly early: at 0.199995 the search uses 0.200005, so
        // a key at 0.2 already shows.
        const std::string& name = it == keys.begin() ? keys.front().sprite : (it - 1)->sprite;
        AnimationTargets::SetSprite(*go, name);
    }
}

// --- event timing ----------------------------------------------------------------------------

bool FireClipEvents(const AnimationClip& clip, GameObject& obj, float from, float to, bool includeFrom,
                    const std::function<bool()>& stillValid) {
    // The span includes to, but from only with includeFrom, so adjoining steps do not fire an
    // event twice: for steps 0 to 0.5 and 0.5 to 1, an event at 0.5 belongs to the first. Events
    // are sorted, so the first one past to ends the search.
    for (const AnimationEvent& e : clip.events()) {
        const double t = e.time;
        const bool after = includeFrom ? t + kTimeEps >= from : t > from + kTimeEps;
        if (!after) continue;
        if (t > to + kTimeEps) break;
        AnimationEvents::Send(obj, e);
        // Asked before the next event is touched, because a handler may have ended the playback;
        // false tells the caller to stop too.
        if (stillValid && !stillValid()) return false;
    }
    return true;
}

namespace {

// Events of one pass of a reversed (ping-pong) clip between pass-local times from > to.
bool FireReversed(const AnimationClip& clip, GameObject& obj, double from, double to, bool includeFrom,
                  const std::function<bool()>& stillValid) {
    // Mirrors FireClipEvents from the latest event down: going from 2 to 1, events at 1.8 and 1.2
    // fire in that order. Events at the same time fire in the reverse of the order they were
    // added.
    const auto& ev = clip.events();
    for (auto it = ev.rbegin(); it != ev.rend(); ++it) {
        const double t = it->time;
        const bool after = includeFrom ? t <= from + kTimeEps : t < from - kTimeEps;
        if (!after) continue;
        if (t < to - kTimeEps) break;
        AnimationEvents::Send(obj, *it);
        if (stillValid && !stillValid()) return false;
    }
    return true;
}

}  // namespace

bool AdvanceClipTime(const AnimationClip& clip, GameObject& obj, double& time, double dt, bool loop,
                     bool firstAdvance, const std::function<bool()>& stillValid) {
    const double len = clip.length();
    const double prev = time;
    const double cur = time + dt;
    // Stored before any handler runs, so a change a handler makes to it is not overwritten. It is
    // a running total, not wrapped to the clip's length.
    time = cur;
    if (clip.events().empty()) return true;
    // A zero-length clip goes this way even when looping, which avoids dividing by len below.
    if (!loop || len <= 0) {
        // Clamping silences an ended clip: with length 1, a step from 0.9 to 1.2 covers 0.9 to 1,
        // and the next, from 1 to 1, is empty. An empty first advance is let through, so that an
        // event at the start time fires even with dt 0.
        const double from = std::min(prev, len), to = std::min(cur, len);
        if (to < from || (to == from && !firstAdvance)) return true;
        return FireClipEvents(clip, obj, float(from), float(to), firstAdvance, stillValid);
    }
    // Looping: walk the passes from the one holding prev to the one holding cur. A pass
    // boundary belongs to the pass that ends there; the next pass fires its events at 0.
    const int64_t p0 = int64_t(std::floor((prev + kTimeEps) / len));
    // With length 1, prev 0.8 and cur 2.3, pass 0 covers 0.8 to 1, pass 1 covers 0 to 1 and pass 2
    // covers 0 to 0.3. Later passes include their start; the first does so only on the first
    // advance, or the end of the previous step would count twice.
    int64_t p1 = int64_t(std::floor((cur + kTimeEps) / len));
    if (p1 - p0 > 1000) p1 = p0 + 1000;  // a huge step fires at most this many passes
    for (int64_t p = p0; p <= p1; ++p) {
        const double base = double(p) * len;
        const double lo = p == p0 ? prev - base : 0.0;
        const double hi = p == p1 ? cur - base : len;
        const bool incl = p == p0 ? firstAdvance : true;
        // A step back within one pass fires nothing; one into an earlier pass makes p1 less than
        // p0, and the loop does not run.
        if (hi < lo) continue;
        if (!FireClipEvents(clip, obj, float(lo), float(hi), incl, stillValid)) return false;
    }
    return true;
}

bool AdvancePingPong(const AnimationClip& clip, GameObject& obj, double& time, double dt, bool firstAdvance,
                     const std::function<bool()>& stillValid) {
    const double len = clip.length();
    const double prev = time, cur = time + dt;
    time = cur;
    // Unlike in AdvanceClipTime, a clip without length fires nothing, not even on the first
    // advance; time has still moved.
    if (clip.events().empty() || len <= 0) return true;
    const int64_t p0 = int64_t(std::floor((prev + kTimeEps) / len));
    int64_t p1 = int64_t(std::floor((cur + kTimeEps) / len));
    if (p1 - p0 > 1000) p1 = p0 + 1000;
    for (int64_t p = p0; p <= p1; ++p) {
        const double base = double(p) * len;
        const double lo = p == p0 ? prev - base : 0.0;
        const double hi = p == p1 ? cur - base : len;
        const bool incl = p == p0 ? firstAdvance : true;
        if (hi < lo) continue;
        // Odd passes run backwards on mirrored times: with length 2, a step from 1.5 to 2.5 covers
        // 1.5 to 2 forwards, then lo 0 and hi 0.5 become 2 and 1.5, so an event at 1.8 fires once
        // each way.
        const bool ok = (p % 2 == 0) ? FireClipEvents(clip, obj, float(lo), float(hi), incl, stillValid)
                                     : FireReversed(clip, obj, len - lo, len - hi, incl, stillValid);
        if (!ok) return false;
    }
    return true;
}

}  // namespace engine
