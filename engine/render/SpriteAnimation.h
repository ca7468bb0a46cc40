// Sprite-frame animation: shows a list of sprites one after another on its object's sprite
// (a SpriteRenderer, or a component hooked in through AnimationTargets, such as the UI kit's
// sprite widget).
//
// The component's enabled flag is its playing state: Play enables it, Pause disables it, and
// a run that ends disables it. Each update, once the game time has reached the time of the
// next change, frameIndex moves one step (forwards for a positive framerate, backwards for a
// negative one); past either end it wraps when `loop` is set, else the run ends: the
// animation switches itself off with the last frame still shown and calls onFinished (the
// end event) once. Each frame shows for 1 / |framerate| s (frame changes land on the first
// frame at or after their time, without drift). A framerate of 0 holds the current frame;
// an empty frame list switches the animation off.
//
// ignoreTimeScale is kept for templates; the game clock has no time scale, so both settings
// run on game time (which also keeps headless runs deterministic).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"

namespace engine {

class SpriteAnimation : public Component {
public:
    std::vector<std::string> frames;
    int frameIndex = 0;
    int framerate = 20;
    bool loop = true;
    bool ignoreTimeScale = true;
    // Called once each time a non-looping run ends.
    std::function<void()> onFinished;

    bool isPlaying() const { return enabled(); }
    // Starts (or resumes) the animation and shows the current frame. A stopped non-looping
    // animation whose next step would leave the frames starts over from its first frame (the
    // last one for a negative framerate). The first change comes 1 / |framerate| s later.
    virtual void Play();
    virtual void Pause();
    // Back to the first frame (the last one for a negative framerate), shown at once; the
    // next change comes a full frame later.
    virtual void ResetToBeginning();

    // Shows frames[frameIndex] on the target (nothing when out of range).
    virtual void UpdateSprite();
    // Shows no sprite on the target.
    void ClearSprite();

    // Game time of the next frame change.
    double nextFrameTime() const { return next_; }

    void Update() override;

protected:
    double FramePeriod() const { return framerate != 0 ? 1.0 / std::abs(double(framerate)) : 0.0; }
    // One step of the frame clock: returns true when the frame changed (or the run ended).
    bool Step();
    double next_ = 0;
};

}  // namespace engine
