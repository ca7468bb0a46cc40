// One step of a move. MatchManager keeps one object per StepType, enters one with SetStep
// (Step_Play) and runs the current one's Step_Process every frame.
#pragma once

class MatchManager;
class MissionManager;

class BaseStep {
public:
    BaseStep();
    virtual ~BaseStep() = default;
    BaseStep(const BaseStep&) = delete;
    BaseStep& operator=(const BaseStep&) = delete;

    // The settle being resolved followed a player's counting swap; the Mission step clears it.
    static inline bool isItemStep = false;
    // The obstacle chain has run for the present move: a later settle of the same move (an
    // effect that went on after the first settle) goes straight to the Mission step.
    static inline bool obstacleChainRan = false;

    MatchManager* MatchMgr = nullptr;
    MissionManager* MissionMgr = nullptr;

    virtual void Step_Init() {}     // once per level
    virtual void Step_Play() {}     // on entering the step
    virtual void Step_Process() {}  // every frame while current

    // Head of the obstacle chain: true when the chain is skipped (not a player's move).
    bool SpecialItmeStep_Before();
    void SpecialItemStep_After();
    // Food pieces resting on food exits are taken.
    static void CheckFood();
    // Rings catch a plain piece of their colour from a feeding cell.
    static void CheckRing();
};
