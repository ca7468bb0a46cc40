// The play controller of one level. For now it loads the level and keeps the shared state
// that the app shell reads; the board and the move pipeline build on it.
#pragma once

#include <optional>
#include <string>

#include "engine/object/GameObject.h"
#include "game/core/Stage.h"

enum class StepType : int {
    Wait = 0,
    Shuffling = 1,
    Matching = 2,
    TimeBomb = 3,
    IceCream = 4,
    ConveyerBelt = 5,
    Chameleon = 6,
    MagicColor = 7,
    BearJump = 8,
    BearSpawn = 9,
    Mission = 10,
    Clear = 11,
    Fail = 12,
};

enum class MatchState : int { PrepareGame = 0, Playing = 1, Shuffling = 2, BonusTime = 3, GameClear = 4, GameFail = 5 };
enum class TouchState : int { Switching = 0, CashItemUse = 1, ZivavUvaDrop = 2, NotTouch = 3 };

class MatchManager : public engine::Component {
public:
    static inline MatchManager* Instance = nullptr;

    StepType m_StepType = StepType::Wait;
    MatchState m_MatchState = MatchState::Playing;
    TouchState m_TouchState = TouchState::Switching;
    int m_DataSet = 0;
    int m_StageIndex = 0;
    std::optional<Stage> m_CSD;
    bool MatchPause = false;
    int GameScore = 0;
    int m_background = 0;
    // Why the last StartGame found no level (empty when it loaded).
    std::string m_loadError;

    MatchManager() {
        if (!Instance) Instance = this;
    }
    ~MatchManager() override {
        if (Instance == this) Instance = nullptr;
    }

    void StartGame(int stage);
    void StartGame(Stage stage);
    void EndGame();
    void SetBackground(int stage);
    void SetMatchState(MatchState state) { m_MatchState = state; }
    std::string GetStageText() const { return std::to_string(m_StageIndex); }
};
