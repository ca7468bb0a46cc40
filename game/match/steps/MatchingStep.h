// Resolves a move and its cascades frame by frame: food, gravity and refill, match detection
// with the special piece each shape makes, rings, combo waves, and the hand-over at the settle.
#pragma once

#include <cstdint>
#include <vector>

#include "game/match/steps/BaseStep.h"

class Board;

class MatchingStep : public BaseStep {
public:
    static inline bool MatchBrust = false;  // a match was flagged since the last combo step
    static inline int MatchCount = 0;       // settles completed in this level

    std::vector<Board*> list_x;
    std::vector<Board*> list_y;
    std::vector<Board*> list_2x2;

    void Step_Init() override;
    void Step_Play() override {}
    void Step_Process() override;

    void CheckMatchCondition(const std::vector<Board*>& list, bool burst);
    // True when nothing on the board is bursting, hitting a panel or falling.
    static bool IsBoardIdle(const std::vector<Board*>& list);

private:
    // The three searches of one cell, kept through the scan's passes while no shape has been
    // taken: the board does not change between two takes, so neither do the searches.
    struct Searches {
        std::vector<Board*> x, y, square;
        uint64_t made = 0;  // the m_boardState they were made in
    };
    std::vector<Searches> m_searches;  // by position in the scanned list
    std::vector<uint8_t> m_flagged;    // the cells flagged when the scan began
    std::vector<uint32_t> m_flaggedAt; // their positions in the list, in order
    uint64_t m_boardState = 0;         // moves at each scan and at each shape taken
    bool ShapeTest(int priority, Board* bd);
    void AcceptShape(int priority, Board* bd);
    void MergeEffect(const std::vector<Board*>& group, Board* k);
};
