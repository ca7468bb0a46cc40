#include "game/match/MatchManager.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/WindowManager.h"

void MatchManager::StartGame(int stage) {
    m_StageIndex = stage;
    if (WindowManager::instance) WindowManager::instance->CloseAll();
    std::string reason;
    std::optional<Stage> level = DataManager::LoadStage(stage, 0, &reason);
    if (!level) {
        // No level: tell the player and go back to the map rather than play an empty board.
        m_loadError = reason.empty() ? "stage " + std::to_string(stage) + " is missing" : reason;
        engine::Log::Error("stage " + std::to_string(stage) + " could not be loaded: " + m_loadError);
        if (GameManager::Instance) GameManager::Instance->ShowNotice("Stage " + std::to_string(stage) +
                                                                     " could not be loaded.");
        if (GameManager::Instance) GameManager::Instance->SetGameState(GAMESTATE::WorldMap);
        return;
    }
    m_loadError.clear();
    StartGame(std::move(*level));
}

void MatchManager::StartGame(Stage stage) {
    if (StageItemManager::Instance) StageItemManager::Instance->NowPlayStage = m_StageIndex;
    if (ObjectPool::Instance) ObjectPool::Instance->Restore_All();
    SoundManager::Instance()->PlayBGM(engine::Random::Logic().Range(0, 2) == 0 ? "play_bgm1" : "play_bgm2", true,
                                      true, 0);
    m_CSD = std::move(stage);
    if (!m_CSD->isUseGravity) m_CSD->CreateGravity();
    m_TouchState = TouchState::Switching;
    m_MatchState = MatchState::Playing;
    m_StepType = StepType::Wait;
    GameScore = 0;
    MatchPause = false;
    if (UI_ThreeMatch::Instance) {
        UI_ThreeMatch::Instance->ScoreUpdate(0);
        UI_ThreeMatch::Instance->UI_Init();
    }
    SetMatchState(MatchState::PrepareGame);
    engine::Log::Info("stage " + std::to_string(m_StageIndex) + " started");
}

void MatchManager::EndGame() {
    m_MatchState = MatchState::PrepareGame;
    if (GameManager::Instance) GameManager::Instance->SetGameState(GAMESTATE::WorldMap);
}

void MatchManager::SetBackground(int stage) {
    m_background = (stage - 1) / 10;
    if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->SetBackground(stage);
}
