// The game clock. One frame is 1/60 s of game time in every build; the window build paces
// frames to the wall clock but never skips logic.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;
    static constexpr double kFrameSecondsD = 1.0 / 60.0;
    static constexpr float kFixedSeconds = 0.02f;

    // Game time at the start of the current frame, in seconds.
    static double time() { return frameCount_ * kFrameSecondsD; }
    static float deltaTime() { return kFrameSeconds; }
    static float fixedDeltaTime() { return kFixedSeconds; }
    // Frames begun since start-up (the first frame is 1).
    static int64_t frameCount() { return frameCount_; }
    // Fixed ticks run so far.
    static int64_t fixedTickCount() { return fixedTicks_; }
    // Wall-clock seconds since the process started.
    static double realtimeSinceStartup();

    // Driven by the loop (and by tests that need a fresh clock).
    static void BeginFrame() { ++frameCount_; }
    static void CountFixedTick() { ++fixedTicks_; }
    static void Reset() { frameCount_ = 0; fixedTicks_ = 0; }

private:
    static inline int64_t frameCount_ = 0;
    static inline int64_t fixedTicks_ = 0;
};

}  // namespace engine
