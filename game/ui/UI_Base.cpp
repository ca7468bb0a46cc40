#include "game/ui/UI_Base.h"

#include "engine/core/Log.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/ui/StageItemManager.h"

void UI_Main::ProgressLoading() {
    m_barShown = true;
    m_barFill = 0;
    m_loadingTextShown = false;
}

void UI_Main::ProgressState() {
    ++m_progressStep;
    m_barFill = float(m_progressStep) / 10.0f;
    if (m_progressStep > 9) m_loadingTextShown = true;
}

void UI_Main::ProgressLoadingEnd() {
    m_loadingTextShown = false;
    m_barShown = false;
    SoundManager::Instance()->PlayBGM("intro_bgm", true, true, 0);
    SoundManager::Instance()->PlayEffect("play_click");
    if (StageItemManager::Instance) StageItemManager::Instance->Init(false);
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    if (gm->m_GameData && gm->m_GameData->gameOption.GamePlayFirst) {
        gm->SetGameState(GAMESTATE::ThreeMatch);
        gm->GameStart(1);
    } else {
        gm->SetGameState(GAMESTATE::WorldMap);
    }
}

void UI_WorldMap::StartUI() { engine::Log::Info("world map"); }

void StageItemManager::Init(bool bRefresh) {
    (void)bRefresh;
    GameManager* gm = GameManager::Instance;
    if (!gm || !gm->m_GameData) return;
    CompleteStage = gm->m_GameData->gameInfo.currentStage - 1;
    for (int s = 1; s <= LastStage; ++s) gm->m_GameData->SSD_GetData(s);
}
