// Tween components for UI objects: scale, alpha, local position and z-rotation between two
// values, run by their own per-frame update (game time, one frame = 1/60 s).
//
// Playing is tied to the component being enabled: enabling it plays on from where it stands
// (after `delay` when it stands at its start), disabling it stops it where it is. A Once tween
// that reaches its end disables itself and then runs its on-finished handlers; Loop starts over
// at the beginning; PingPong turns round at either end (neither ever finishes).
//
// `factor` runs 0..1 over `duration` seconds (a frame that lands within 1e-4 of the end counts
// as the end, so 0.25 s is 15 frames); the shown value is from + (to - from) × ease(factor).
// PlayForward and PlayReverse set the direction and enable the component; ResetToBeginning
// puts the factor back to the start of the current direction and shows it.
#pragma once

#include <functional>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/tween/Ease.h"

namespace engine {

enum class UITweenStyle : uint8_t { Once, Loop, PingPong };

class UIWidgetTween : public Component {
public:
    float duration = 1.0f;
    float delay = 0.0f;
    Ease ease = Ease::Linear;
    UITweenStyle style = UITweenStyle::Once;

    float factor() const { return factor_; }
    // Shows the value at factor f (0..1) without changing the play state.
    void SetFactor(float f);
    bool forward() const { return forward_; }

    void PlayForward();
    void PlayReverse();
    void Play(bool forward);
    void ResetToBeginning();
    // Shows the start or end value now.
    void SampleStart() { SetFactor(0); }
    void SampleEnd() { SetFactor(1); }

    // Handlers run after a Once tween reaches its end (in the order added).
    int AddOnFinished(std::function<void()> fn);
    void RemoveOnFinished(int id);
    void ClearOnFinished() { finished_.clear(); }

    void OnEnable() override;
    void Update() override;

protected:
    // Shows the value for the eased factor.
    virtual void Apply(float eased) = 0;

private:
    void Show();
    float factor_ = 0;
    bool forward_ = true;
    bool bounceBack_ = false;  // PingPong: running back
    float delayLeft_ = 0;
    struct Finished {
        int id;
        std::function<void()> fn;
    };
    std::vector<Finished> finished_;
    int nextId_ = 1;
};

class UITweenScale : public UIWidgetTween {
public:
    Vec3 from{1, 1, 1}, to{1, 1, 1};

protected:
    void Apply(float e) override;
};

class UITweenPosition : public UIWidgetTween {
public:
    Vec3 from{}, to{};  // local positions

protected:
    void Apply(float e) override;
};

class UITweenRotation : public UIWidgetTween {
public:
    float from = 0, to = 0;  // degrees, counter-clockwise

protected:
    void Apply(float e) override;
};

// Alpha of the widget on this object, else of the panel on it.
class UITweenAlpha : public UIWidgetTween {
public:
    float from = 1, to = 1;

protected:
    void Apply(float e) override;
};

}  // namespace engine
