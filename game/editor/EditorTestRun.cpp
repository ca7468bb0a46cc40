/*
 * Plays one stage in the game scene and loads the editor scene again when the run ends. Update is
 * polled each frame: it first waits for the game to finish starting up, then starts the stage
 * once, and from then on watches for a reason to stop. The endings all go through ReturnToEditor,
 * whose latch lets the scene load be requested only once.
 */
#include "game/editor/EditorTestRun.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/core/GameManager.h"
#include "game/core/SceneSwitch.h"
#include "game/match/MatchManager.h"
#include "game/ui/WindowManager.h"

void EditorTestRun::Update() {
    if (m_returning) return;
    GameManager* gm = GameManager::Instance;
    MatchManager* mm = MatchManager::Instance;
    if (!m_started) {
        if (!gm || !gm->m_startupDone || !mm) return;
        m_started = true;
        mm->SetBackground(stageNumber);
        gm->SetGameState(GAMESTATE::ThreeMatch);
        mm->m_StageIndex = stageNumber;
        mm->StartGame(stage);
        if (!mm->m_CSD || !mm->m_loadError.empty()) {
            // The hand-off is a static object, so a message put in its session survives the scene
            // switch.
            auto& handOff = EditorHandOff::Get();
            if (handOff.editor) {
                handOff.editor->status = "the test run could not start: " + mm->m_loadError;
                handOff.editor->statusError = true;
            }
            ReturnToEditor();
            return;
        }
        if (WindowManager::instance) WindowManager::instance->CloseAll();
        mm->SetMatchState(MatchState::Playing);
        engine::Log::Info("editor test run: stage " + std::to_string(stageNumber));
        return;
    }
    if (engine::Input::Get().backPressed()) {
        ReturnToEditor();
        return;
    }
    if (!mm || !gm) {
        ReturnToEditor();
        return;
    }
    // The run is over once the level is left (the play screen goes) or set up again (a replay
    // or the next stage from an end window): the editor takes over with its own stage.
    if (mm->m_MatchState != MatchState::PrepareGame) m_sawPlay = true;
    // m_sawPlay keeps a PrepareGame from before play began from ending the run.
    if ((m_sawPlay && mm->m_MatchState == MatchState::PrepareGame) || gm->GetGameState() != GAMESTATE::ThreeMatch)
        ReturnToEditor();
}

void EditorTestRun::ReturnToEditor() {
    if (m_returning) return;
    m_returning = true;
    engine::Log::Info("editor test run: back to the editor");
    SceneSwitch::Load("EditorMode");
}
