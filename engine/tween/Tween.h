// Tweens and sequences, driven once per frame by the loop (the tween phase, after routines
// and before LateUpdate).
//
// Handles. `Tween` and `Sequence` are small copyable handles (slot + generation) to pooled
// records. A tween is recycled when it completes or is killed; every handle to it then goes
// stale, and anything done through a stale handle is harmless and does nothing (IsValid()
// false, Kill() a no-op). Setters return the handle, so calls chain:
//
//     Tweens::MoveLocal(tr, {0, 1, 0}, 0.3f).SetEase(Ease::OutBack).SetDelay(0.2f)
//         .OnComplete([] { ... });
//
// Defaults: THE DEFAULT EASE IS Ease::OutQuad (shakes default to Linear), one loop, no delay.
//
// Timing. Elapsed time is counted in double from the frame deltas. A tween completes on the
// first frame where elapsed >= delay + duration * loops - 1e-4 s, so 0.1 s is always 6
// frames, 0.25 s 15 and 0.5 s 30. The value at completion is exactly the end value. The
// same rule places loop ends and the parts of a sequence. A tween or sequence created during
// frame F (in any phase, also inside a tween callback) first advances in the tween phase of
// frame F + 1; start values are read when it first advances past its delay.
//
// Loops: SetLoops(n) with n = -1 for ever; Restart jumps back to the start value, Yoyo plays
// back. The delay comes only before the first loop. A frame landing on a loop boundary shows
// the end of that loop; the next loop starts advancing on the frame after.
//
// Lifetime. Transform tweens are bound to the transform's object; other tweens may be bound
// with SetLink(handle) or the `link` argument. A tween whose bound object is destroyed (or
// pending destruction) is killed silently, without callbacks; a sequence is killed silently
// when it or any tween inside it is bound to a destroyed object. Tweens keep running while
// their objects are inactive.
//
// Callbacks may start, kill, complete or restart any tween, also the one running them.
// OnUpdate runs after each advance (also the last), then OnComplete once.
//
// Sequences hold tweens (and nested sequences) placed on one timeline: Append after the
// current end, Join at the start of the previous Append/Join/Insert, Insert at a time.
// Callbacks fire on the first frame whose time reaches theirs. A tween placed in a sequence
// is driven by it (its own Pause/Play/Restart are ignored; Kill removes it from the timeline).
// Set a tween's delay and loops before placing it; infinite loops count as one loop inside a
// sequence; a sequence accepts new parts only until it first advances. Sequences loop with
// Restart only (Yoyo is played as Restart). Part start values are read when the sequence's
// time first reaches them, so consecutive parts on one property chain naturally.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/tween/Ease.h"

namespace engine {

enum class LoopType : uint8_t { Restart, Yoyo };

class Tween;
class Sequence;
struct TweenAccess;

// What both handle kinds share.
class TweenRef {
public:
    TweenRef() = default;

    // Alive: created and neither completed nor killed.
    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    // Alive and not paused (a tween waiting out its delay is playing).
    bool IsPlaying() const;
    // One loop of a tween, or the whole timeline of one sequence loop; without delay.
    float Duration() const;
    // Seconds advanced since the start, delay included.
    float Elapsed() const;

    // complete = true jumps to the end value and fires OnUpdate and OnComplete first.
    void Kill(bool complete = false) const;
    void Complete() const { Kill(true); }
    void Pause() const;
    void Play() const;
    // Back to the start values and time 0 (delay included), playing.
    void Restart() const;

    bool operator==(const TweenRef& o) const { return index_ == o.index_ && gen_ == o.gen_; }

protected:
    friend struct TweenAccess;
    void SetDelayImpl(float seconds) const;
    void SetLoopsImpl(int loops, LoopType type) const;
    void OnCompleteImpl(std::function<void()> fn) const;
    void OnUpdateImpl(std::function<void()> fn) const;
    void SetLinkImpl(ObjectHandle link) const;
    void SetTargetImpl(const void* target) const;

    uint32_t index_ = 0;
    uint32_t gen_ = 0;  // 0: null handle
};

template <class Self>
class TweenChain : public TweenRef {
public:
    Self& SetDelay(float seconds) { SetDelayImpl(seconds); return self(); }
    // loops: n > 0, or -1 for ever.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) { SetLoopsImpl(loops, type); return self(); }
    Self& OnComplete(std::function<void()> fn) { OnCompleteImpl(std::move(fn)); return self(); }
    Self& OnUpdate(std::function<void()> fn) { OnUpdateImpl(std::move(fn)); return self(); }
    // Binds to an object: killed silently when it is destroyed.
    Self& SetLink(ObjectHandle link) { SetLinkImpl(link); return self(); }
    // The key that Tweens::Kill(target) matches (transform tweens: the Transform).
    Self& SetTarget(const void* target) { SetTargetImpl(target); return self(); }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class Tween : public TweenChain<Tween> {
public:
    Tween() = default;
    Tween& SetEase(Ease ease);
    // The end value becomes start + the given value (read when the tween starts).
    Tween& SetRelative(bool relative = true);
    // New end value; the tween starts over from time 0 (without its delay). snapStart: the
    // start value is read again from the target now (else the old start value is kept).
    // For moves, scales, rotations, floats, colours and alpha; for additive moves the value
    // is the new delta. A component tween (local x) takes the float form.
    Tween& ChangeEndValue(float end, bool snapStart = true);
    Tween& ChangeEndValue(Vec3 end, bool snapStart = true);
    Tween& ChangeEndValue(Color end, bool snapStart = true);
};

class Sequence : public TweenChain<Sequence> {
public:
    Sequence() = default;
    Sequence& Append(const TweenRef& t);
    Sequence& Join(const TweenRef& t);
    Sequence& Insert(float atSeconds, const TweenRef& t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atSeconds, std::function<void()> fn);
};

namespace Tweens {

// Positions (world or local), components and additive moves. Additive moves add their change
// of offset each frame, so several of them on one object sum up.
Tween Move(Transform* tr, Vec3 end, float duration);
Tween MoveLocal(Transform* tr, Vec3 end, float duration);
Tween MoveLocalX(Transform* tr, float x, float duration);
Tween MoveLocalY(Transform* tr, float y, float duration);
Tween MoveBy(Transform* tr, Vec3 delta, float duration);       // additive, world
Tween MoveLocalBy(Transform* tr, Vec3 delta, float duration);  // additive, local

// Local scale and local z-rotation (degrees; the whole angle is turned, -360 is a full turn).
Tween Scale(Transform* tr, float uniform, float duration);  // all three axes
Tween Scale(Transform* tr, Vec3 end, float duration);
Tween ScaleX(Transform* tr, float x, float duration);
Tween ScaleY(Transform* tr, float y, float duration);
Tween RotateZ(Transform* tr, float degrees, float duration);

// Any float, colour or alpha through a getter and a setter, optionally bound to an object.
Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration,
         ObjectHandle link = {});
Tween ColorTo(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration,
              ObjectHandle link = {});
// Changes only the alpha of the colour (rgb as the getter gives them each frame).
Tween AlphaTo(std::function<Color()> get, std::function<void(Color)> set, float alpha, float duration,
              ObjectHandle link = {});

// Jumps to end (world or local) along `jumps` arcs of the given height in +y.
Tween Jump(Transform* tr, Vec3 end, float height, int jumps, float duration);
Tween JumpLocal(Transform* tr, Vec3 end, float height, int jumps, float duration);

// Shakes around the current local value and settles back on it. vibrato: shakes per second;
// randomness: 0..180 degrees of spread between one shake direction and the next; fadeOut:
// the strength falls to 0 over the duration.
Tween ShakePosition(Transform* tr, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);
Tween ShakeRotation(Transform* tr, float duration, float degrees, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);
Tween ShakeScale(Transform* tr, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                 bool fadeOut = true);

// Catmull-Rom path from the current position through the points, at constant speed
// (resolution: samples per segment for the length table).
Tween Path(Transform* tr, const std::vector<Vec3>& points, float duration, int resolution = 10);
Tween PathLocal(Transform* tr, const std::vector<Vec3>& points, float duration, int resolution = 10);

// Calls fn after `seconds` (same frame rule as every tween).
Tween DelayedCall(float seconds, std::function<void()> fn, ObjectHandle link = {});

Sequence NewSequence();

// Kills every tween and sequence whose target (or a part's target) is `target`, or which is
// bound to the object. Returns how many were killed. Tweens started by the callbacks of a
// completing kill are left alone.
int Kill(const void* target, bool complete = false);
int Kill(GameObject* obj, bool complete = false);
int Kill(ObjectHandle link, bool complete = false);
// Whether any live tween or sequence has this target.
bool IsTweening(const void* target);

}  // namespace Tweens

class TweenEngine {
public:
    static TweenEngine& Instance();
    ~TweenEngine();

    // Advances every live tween by dt; called once per frame by the loop.
    void Update(float dt);
    // Room for this many live tweens and sequences, allocated up front. Beyond it the pool
    // grows, with a one-time warning.
    void SetCapacity(int tweens, int sequences);
    // Kills everything silently (scene teardown, tests).
    void Clear();

    int LiveTweens() const;
    int LiveSequences() const;

    struct Impl;  // internal: the pool and the update, used by the handles
    Impl& impl() { return *impl_; }

private:
    TweenEngine();
    Impl* impl_;
};

}  // namespace engine
