// Keyframed clips shared by the animator (Animator.h) and the legacy clip player
// (LegacyAnimation.h), and the named handlers that clip events call.
//
// A clip holds tracks on objects under the animated one, each named by a path relative to it
// ("" = the animated object itself, "star/glow" = its child "star" and that one's child
// "glow"):
//   - float tracks: local position x/y/z, local scale x/y, local z-rotation (degrees), and the
//     r/g/b/a of the colour of the object's renderer; each is an AnimationCurve (Hermite; use
//     AnimationCurve::Linear or MakeLinear for straight runs);
//   - sprite tracks: the sprite name shown from each key's time on;
//   - events: at a time, call the handlers registered under a name on the animated object.
// Only the properties a clip has tracks for are written; everything else keeps its value.
//
// Colours and sprites are found on the target object's Renderer / SpriteRenderer. Other
// components that show a colour or a sprite (the UI kit's widgets) join through
// AnimationTargets::Add.
//
// A clip's length is the time of its last key or event, unless set with SetLength. `loop`
// makes the animator's states of this clip repeat; the legacy player uses `wrapMode`.
//
// Events. AnimationEvents::Register(component, "Popup_pop", fn) adds a handler on the
// component's object; a clip event of that name then calls it (every handler of that name on
// the object, in registration order). Handlers of a component that has been destroyed are
// skipped. An event no handler takes logs one warning per name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/render/AnimationCurve.h"

namespace engine {

enum class AnimProperty : uint8_t {
    PositionX,
    PositionY,
    PositionZ,
    ScaleX,
    ScaleY,
    RotationZ,
    ColorR,
    ColorG,
    ColorB,
    ColorA,
};

// How the legacy player wraps a clip (Default: the clip's own wrapMode).
enum class WrapMode : uint8_t { Default, Once, Loop, PingPong, ClampForever };

struct AnimationEvent {
    float time = 0;
    std::string function;  // the handler name
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
};

class AnimationClip {
public:
    struct FloatTrack {
        std::string path;
        AnimProperty property;
        AnimationCurve curve;
    };
    struct SpriteKey {
        float time;
        std::string sprite;
    };
    struct SpriteTrack {
        std::string path;
        std::vector<SpriteKey> keys;  // in time order
    };

    explicit AnimationClip(std::string name = "") : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    bool loop = false;
    WrapMode wrapMode = WrapMode::Once;

    // --- building ---------------------------------------------------------------------
    AnimationClip& Curve(const std::string& path, AnimProperty p, AnimationCurve curve);
    // Straight runs through (time, value) pairs.
    AnimationClip& Linear(const std::string& path, AnimProperty p,
                          std::initializer_list<std::pair<float, float>> keys);
    // Shorthands for the object itself: uniform x/y scale, alpha, position.
    AnimationClip& ScaleLinear(std::initializer_list<std::pair<float, float>> keys,
                               const std::string& path = "");
    AnimationClip& AlphaLinear(std::initializer_list<std::pair<float, float>> keys,
                               const std::string& path = "");
    AnimationClip& Sprite(float time, const std::string& sprite, const std::string& path = "");
    AnimationClip& Event(float time, const std::string& function, const std::string& stringParameter = "");
    AnimationClip& Event(AnimationEvent e);
    AnimationClip& SetLength(float seconds);

    // Kept up to date by every builder call above.
    float length() const { return length_; }
    const std::vector<FloatTrack>& floatTracks() const { return floats_; }
    const std::vector<SpriteTrack>& spriteTracks() const { return sprites_; }
    const std::vector<AnimationEvent>& events() const { return events_; }  // in time order
    // Every distinct path the tracks use, in first-use order (index = track's pathIndex).
    const std::vector<std::string>& paths() const { return paths_; }
    int floatPathIndex(size_t track) const { return floatPath_[track]; }
    int spritePathIndex(size_t track) const { return spritePath_[track]; }

private:
    int PathIndex(const std::string& path);
    // Works out length_ again after a change.
    void Relength();
    std::string name_;
    std::vector<FloatTrack> floats_;
    std::vector<SpriteTrack> sprites_;
    std::vector<AnimationEvent> events_;
    std::vector<std::string> paths_;
    std::vector<int> floatPath_, spritePath_;
    float explicitLength_ = -1;
    float length_ = 0;
};

using ClipRef = std::shared_ptr<const AnimationClip>;

// Extra colour and sprite targets for clips and sprite-frame animations.
class AnimationTargets {
public:
    struct Hooks {
        // True when the object has a colour this hook owns; fills `out`.
        std::function<bool(GameObject&, Color& out)> getColor;
        std::function<void(GameObject&, Color)> setColor;
        // True when the object has a sprite this hook owns (and it was set; "" = no sprite).
        std::function<bool(GameObject&, const std::string&)> setSprite;
    };
    static void Add(Hooks hooks);

    // Colour of the object's renderer (or a hooked component); false when it has none.
    static bool GetColor(GameObject& obj, Color& out);
    static bool SetColor(GameObject& obj, Color c);
    static bool SetSprite(GameObject& obj, const std::string& sprite);
};

class AnimationEvents {
public:
    using Handler = std::function<void(const AnimationEvent&)>;
    static void Register(Component* owner, const std::string& name, Handler fn);
    static void Register(Component* owner, const std::string& name, std::function<void()> fn);
    // Removes every handler the component registered.
    static void Unregister(Component* owner);
    // Calls the handlers of e.function on obj. Returns how many ran.
    static int Send(GameObject& obj, const AnimationEvent& e);
};

// Resolved track targets of one clip on one animated object, and the sampling.
class ClipBinding {
public:
    void Bind(const ClipRef& clip, GameObject* root);
    const ClipRef& clip() const { return clip_; }
    // Writes the clip's pose at `time` (clamped to the clip) onto the bound objects.
    void Sample(float time) const;

private:
    // The object at a clip path, looked up again only after the handle stamp moved (while it
    // stays, every handle still resolves as it did).
    GameObject* Target(int path) const {
        if (resolvedAt_ != HandleStamp()) Resolve();
        return resolved_[size_t(path)];
    }
    void Resolve() const;

    ClipRef clip_;
    std::vector<ObjectHandle> targets_;  // per clip path
    mutable std::vector<GameObject*> resolved_;
    mutable uint64_t resolvedAt_ = 0;  // HandleStamp of resolved_; 0: not resolved
};

// Fires the clip's events whose time lies in (from, to] of clip time, plus those at `from`
// itself when includeFrom. Stops early (returns false) when `stillValid` turns false after a
// handler (the player changed state inside the event).
bool FireClipEvents(const AnimationClip& clip, GameObject& obj, float from, float to, bool includeFrom,
                    const std::function<bool()>& stillValid);

// Moves a playing clip's time forward and fires the events passed on the way, across loop
// wraps. `time` is the unwrapped time since the start (it keeps growing for loops). Returns
// false when a handler changed the player's state (stillValid false).
bool AdvanceClipTime(const AnimationClip& clip, GameObject& obj, double& time, double dt, bool loop,
                     bool firstAdvance, const std::function<bool()>& stillValid);
// The same for a clip played back and forth: odd passes run backwards and fire their events
// in reverse order.
bool AdvancePingPong(const AnimationClip& clip, GameObject& obj, double& time, double dt, bool firstAdvance,
                     const std::function<bool()>& stillValid);

}  // namespace engine
