// The steps that wait for the player and end a move: Wait, Shuffling, Mission, Clear, Fail.
#pragma once

#include "game/match/steps/BaseStep.h"

class WaitStep : public BaseStep {
public:
    bool focuscheck = true;
    float GravityShowTime = 0;
    void Step_Init() override;
    void Step_Play() override;
    void Step_Process() override;
};

class ShufflingStep : public BaseStep {
public:
    void Step_Init() override {}
    void Step_Play() override;
    void Step_Process() override {}
};

class MissionStep : public BaseStep {
public:
    // The failure animation runs; a settle of a late effect meanwhile does not start a second
    // one (its end opens the one continue offer).
    bool failPending = false;
    void Step_Init() override { failPending = false; }
    void Step_Play() override;
    void Step_Process() override {}
};

class ClearStep : public BaseStep {
public:
    void Step_Init() override {}
    void Step_Play() override;
    void Step_Process() override {}
};

class FailStep : public BaseStep {
public:
    void Step_Init() override {}
    void Step_Play() override;
    void Step_Process() override {}
};
