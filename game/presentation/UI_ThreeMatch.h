// The in-play screen: goals, moves, score and boosters.
#pragma once

#include "engine/object/GameObject.h"
#include "game/ui/UI_Base.h"

class UI_ThreeMatch : public UI_Base {
public:
    static inline UI_ThreeMatch* Instance = nullptr;
    UI_ThreeMatch() {
        m_GameState = GAMESTATE::ThreeMatch;
        Instance = this;
    }
    ~UI_ThreeMatch() override {
        if (Instance == this) Instance = nullptr;
    }
    int m_cashUseCnt[3] = {0, 0, 0};
    void CashItemUpdate(int index) { (void)index; }
    void SetBackground(int stage) { m_background = stage; }
    void UI_Init() { m_cashUseCnt[0] = m_cashUseCnt[1] = m_cashUseCnt[2] = 0; }
    void ScoreUpdate(int score) { m_score = score; }
    int m_background = 0;
    int m_score = 0;
};
