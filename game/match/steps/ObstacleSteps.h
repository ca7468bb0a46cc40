// The obstacle steps that run once after a player's move, in this order:
// TimeBomb -> IceCream -> ConveyerBelt -> Chameleon -> MagicColor -> BearJump -> BearSpawn.
#pragma once

#include <cstdint>
#include <vector>

#include "game/match/steps/BaseStep.h"

class Board;
class Item;

class TimeBombStep : public BaseStep {
public:
    Board* board = nullptr;
    void Step_Init() override {}
    void Step_Play() override;
    void Step_Process() override {}
};

class IceCreamStep : public BaseStep {
public:
    int IceCream_Interval = 0;
    int IceCreamCreator_Interval = 0;
    void Step_Init() override;
    void Step_Play() override;
    void Step_Process() override {}
};

class ConveyerBeltStep : public BaseStep {
public:
    int m_MoveCnt = 0;
    void Step_Init() override {}
    void Step_Play() override;
    void Step_Process() override;
};

class ChameleonStep : public BaseStep {
public:
    static constexpr uint32_t m_Change_Color = 0x00FFFFFFu;  // white, alpha 0 (ARGB)
    static constexpr uint32_t m_Origin_Color = 0xFFFFFFFFu;  // white, alpha 255
    Board* board = nullptr;
    int AnimCnt = 0;
    void Step_Init() override { AnimCnt = 0; }
    void Step_Play() override;
    void Step_Process() override;
};

class MagicColorStep : public BaseStep {
public:
    int AnimCnt = 0;
    void Step_Init() override {}
    void Step_Play() override;
    void Step_Process() override;
};

class BearJumpStep : public BaseStep {
public:
    std::vector<Item*> Bears;
    int JumpCnt = 0;
    Board* board = nullptr;
    Board* top_board = nullptr;
    void Step_Init() override;
    void Step_Play() override;
    void Step_Process() override;
    // Every jelly bear on the board becomes a plain piece of its colour.
    static void ReplaceBear();
    // The stage has a bear goal and it is met (a stage without one never replaces its bears).
    static bool BearGoalMet();
};

class BearSpawnStep : public BaseStep {
public:
    std::vector<int> List_PanelIndex;
    int SpwanCnt = 0;
    int Bear_Interval = 0;
    void Step_Init() override;
    void Step_Play() override;
    void Step_Process() override;
};
