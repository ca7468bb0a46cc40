/*
 * Moves a factor between 0 and 1 frame by frame, eases it and passes the result to Apply, which
 * writes a scale, position, rotation or alpha. Play sets the direction and enables the component;
 * OnEnable then decides whether the delay applies, and Update counts the delay down before it
 * advances the factor. The direction must therefore be set before enabling, as OnEnable reads it
 * to tell which end is the start.
 */
#include "engine/ui/UIWidgetTween.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {
constexpr float kEndTolerance = 1e-4f;
}

void UIWidgetTween::SetFactor(float f) {
    factor_ = Clamp01(f);
    Show();
}

void UIWidgetTween::Show() { Apply(EaseValue(ease, factor_)); }

void UIWidgetTween::Play(bool fwd) {
    forward_ = fwd;
    bounceBack_ = false;
    if (!enabled()) SetEnabled(true);  // OnEnable arms the delay when at the start
}

void UIWidgetTween::PlayForward() { Play(true); }
void UIWidgetTween::PlayReverse() { Play(false); }

void UIWidgetTween::ResetToBeginning() {
    factor_ = forward_ ? 0.0f : 1.0f;
    bounceBack_ = false;
    delayLeft_ = delay;
    Show();
}

int UIWidgetTween::AddOnFinished(std::function<void()> fn) {
    const int id = nextId_++;
    finished_.push_back({id, std::move(fn)});
    return id;
}

void UIWidgetTween::RemoveOnFinished(int id) {
    finished_.erase(std::remove_if(finished_.begin(), finished_.end(), [id](const Finished& f) { return f.id == id; }),
                    finished_.end());
}

void UIWidgetTween::OnEnable() {
    const bool atStart = forward_ ? factor_ <= 0.0f : factor_ >= 1.0f;
    delayLeft_ = atStart ? delay : 0.0f;
}

void UIWidgetTween::Update() {
    const float dt = Time::deltaTime();
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ < kEndTolerance) delayLeft_ = 0;
        return;  // the tween advances from the frame after its delay
    }
    const float step = duration > 0 ? dt / duration : 1.0f;
    // Direction of travel this frame: a PingPong tween played forward goes up until bounceBack_ is
    // set, then down; played in reverse the two are swapped.
    const bool up = forward_ != bounceBack_;
    float f = factor_ + (up ? step : -step);
    bool finished = false;
    switch (style) {
        case UITweenStyle::Once:
            if (f >= 1.0f - kEndTolerance && up) {
                f = 1;
                finished = true;
            } else if (f <= kEndTolerance && !up) {
                f = 0;
                finished = true;
            }
            break;
        case UITweenStyle::Loop:
            // The overshoot carries into the next round: 1.05 becomes 0.05. A value just short of
            // 1 would turn negative, so it is held at 0.
            if (up && f > 1.0f - kEndTolerance) f = std::max(0.0f, f - 1.0f);
            if (!up && f < kEndTolerance) f = std::min(1.0f, f + 1.0f);
            break;
        case UITweenStyle::PingPong:
            if (f >= 1.0f - kEndTolerance) {
                f = std::max(0.0f, 2.0f - std::max(f, 1.0f));
                if (f > 1.0f - kEndTolerance) f = 1.0f;
                // This makes bounceBack_ equal forward_, so the next step goes down whichever way
                // the tween was played. An overshoot is mirrored, 1.05 becoming 0.95.
                bounceBack_ = forward_;
            } else if (f <= kEndTolerance) {
                f = std::min(1.0f, -std::min(f, 0.0f));
                if (f < kEndTolerance) f = 0.0f;
                bounceBack_ = !forward_;
            }
            break;
    }
    factor_ = Clamp01(f);
    Show();
    if (finished) {
        ObjectHandle self = gameObject()->handle();
        // Disabled before the handlers run, so one of them can call Play and have OnEnable set the
        // tween up again; disabling afterwards would stop that new run.
        SetEnabled(false);
        std::vector<Finished> list = finished_;
        for (const Finished& h : list) {
            if (!self.Get()) break;
            if (h.fn) h.fn();
        }
    }
}

void UITweenScale::Apply(float e) {
    transform()->SetLocalScale({Lerp(from.x, to.x, e), Lerp(from.y, to.y, e), Lerp(from.z, to.z, e)});
}

void UITweenPosition::Apply(float e) { transform()->SetLocalPosition(Vec3::Lerp(from, to, e)); }

void UITweenRotation::Apply(float e) { transform()->SetLocalRotationZ(Lerp(from, to, e)); }

void UITweenAlpha::Apply(float e) {
    const float a = Lerp(from, to, e);
    if (auto* w = gameObject()->GetComponent<Widget>())
        w->SetAlpha(a);
    else if (auto* p = gameObject()->GetComponent<UIPanel>())
        p->SetAlpha(a);
}

}  // namespace engine
