/*
 * Walks an index through a list of sprite names on the game clock and hands the current name to
 * AnimationTargets. Update calls Step, which waits until the clock reaches next_ and then moves
 * the index.
 */
#include "engine/render/SpriteAnimation.h"

#include <cstdlib>

#include "engine/app/Time.h"
#include "engine/render/AnimationClip.h"

namespace engine {

namespace {
constexpr double kTimeEps = 1e-6;
}

void SpriteAnimation::Play() {
    const int n = int(frames.size());
    if (n == 0) return;
    if (!enabled()) {
        if (!loop) {
            const int nextIndex = frameIndex + (framerate < 0 ? -1 : 1);
            if (nextIndex < 0 || nextIndex >= n) frameIndex = framerate < 0 ? n - 1 : 0;
        }
        next_ = Time::time() + FramePeriod();
    }
    SetEnabled(true);
    UpdateSprite();
}

void SpriteAnimation::Pause() {
    SetEnabled(false);
}

void SpriteAnimation::ResetToBeginning() {
    const int n = int(frames.size());
    frameIndex = (framerate < 0 && n > 0) ? n - 1 : 0;
    next_ = Time::time() + FramePeriod();
    UpdateSprite();
}

void SpriteAnimation::UpdateSprite() {
    if (!gameObject() || frameIndex < 0 || frameIndex >= int(frames.size())) return;
    AnimationTargets::SetSprite(*gameObject(), frames[size_t(frameIndex)]);
}

void SpriteAnimation::ClearSprite() {
    if (gameObject()) AnimationTargets::SetSprite(*gameObject(), "");
}

bool SpriteAnimation::Step() {
    const double now = Time::time();
    // The tolerance keeps rounding in the summed periods from delaying a due change by one more
    // update.
    if (now + kTimeEps < next_) return false;
    const int n = int(frames.size());
    const int idx = frameIndex + (framerate > 0 ? 1 : -1);
    if (!loop && (idx < 0 || idx >= n)) {
        SetEnabled(false);
        if (onFinished) {
            auto fn = onFinished;  // the handler may replace it
            fn();
        }
        return true;
    }
    // C++ % keeps the sign, hence the second modulo: with 4 frames, -1 becomes 3 and 4 becomes 0.
    frameIndex = ((idx % n) + n) % n;
    UpdateSprite();
    // Counting from the due time keeps the rhythm: at 20 per second, a change due at 1.00 but made
    // at 1.02 is followed by one at 1.05, not 1.07.
    next_ += FramePeriod();
    if (next_ <= now + kTimeEps) next_ = now + FramePeriod();  // fell behind (paused, or faster than frames)
    return true;
}

void SpriteAnimation::Update() {
    if (frames.empty()) {
        SetEnabled(false);
        return;
    }
    if (framerate == 0) return;
    Step();
}

}  // namespace engine
