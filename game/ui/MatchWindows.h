// The windows of a level's end: result, continue offer and game over. Until
// they are drawn on the UI kit they keep what they would show; a click (or Enter) takes the
// window's main button, a right click or the back key its way out, so that a stage can be
// played to its end.
#pragma once

#include <functional>

#include "game/core/Stage.h"
#include "game/match/MissionManager.h"
#include "game/ui/WindowManager.h"

// Answers a stand-in window from the player's input; returns 1 for the main button, -1 for
// the way out, 0 for nothing this frame.
int StandInWindowInput();

class GameContinueWindow : public BackBaseWindow {
public:
    GameContinueType m_offer = GameContinueType::MovePlus;
    int m_failNumber = 0;

    void OnInit() override {}
    void BackButtonClick() override { Decline(); }
    void SetUI(GameContinueType offer, int failNumber);
    // Takes the offer: the window closes and the continue bonus is applied.
    void Accept();
    // Declines: the window closes and the game-over window opens.
    void Decline();

protected:
    void Update() override;
};

class GameOverWindow : public BackBaseWindow {
public:
    void OnInit() override;
    void BackButtonClick() override { Exit(); }
    // Back to the world map.
    void Exit();
    // Plays the stage again.
    void Retry();

protected:
    void Update() override;
};

class GameResultWindow : public BackBaseWindow {
public:
    int m_stars = 0;
    int m_score = 0;
    int m_stage = 0;

    void OnInit() override;
    void BackButtonClick() override { Exit(); }
    void UpdateReservesCoin() {}
    void Exit();
    void Next();

protected:
    void Update() override;
};

// Registers the three templates.
void RegisterMatchWindows();
