// The bot: plays the level in play through the real touch path (down on a piece, onto a
// neighbour, up), choosing among the moves the game's own possible-move search finds, and
// answers the level's windows. It watches the rules it can see from outside (one move used per
// counting swap, a score that never falls) and reports one line per stage.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"

struct BotResult {
    int stage = 0;
    std::string result = "running";  // "clear", "fail" or "timeout"
    int movesUsed = 0;
    int score = 0;
    int stars = 0;
    int64_t frames = 0;
    double wallMs = 0;
    std::vector<std::string> violations;  // rules seen broken, in order
    std::string ToJson() const;
};

class Bot : public engine::Component {
public:
    uint64_t seed = 1;
    bool acceptContinues = false;  // take the continue offers (else decline them)
    // False: the bot only swaps, and waits while any window is open (the windows are left to
    // whoever drives the game, as in the play script's `play`).
    bool answerWindows = true;
    int64_t frameCap = 60 * 60 * 30;
    int stage = 0;
    BotResult result;
    bool done = false;
    // Called on every frame in which the level has settled and waits for the next swap.
    std::function<void()> onSettle;

    void Begin();

protected:
    void Update() override;

private:
    enum class Gesture { Idle, Down, Enter, Up };
    bool PickMove();
    engine::Vec2 ScreenOf(engine::Vec3 world) const;
    void Finish(const char* what);

    std::mt19937_64 m_rng{1};
    Gesture m_gesture = Gesture::Idle;
    engine::Vec2 m_from{}, m_to{};
    int64_t m_start = 0;
    double m_wallStart = 0;
    int m_lastScore = 0;
    int m_movesBefore = -1;
    int m_countBefore = 0;
    bool m_wasWaiting = false;
};
