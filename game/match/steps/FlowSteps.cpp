/*
 * Frames the player's turn. Wait runs the hint and gravity timers; once the board has settled,
 * Mission picks the next step, and Shuffling, Clear and Fail hand over to MatchManager by setting
 * its match state. Mission can also send the flow back to Matching while cells are still flagged.
 */
#include "game/match/steps/FlowSteps.h"

#include "engine/app/Time.h"
#include "game/board/Board.h"
#include "game/board/GravityDisplayer.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/TutorialManager.h"

void WaitStep::Step_Init() {
    focuscheck = true;
    MatchMgr->HintTimeInit();
    GravityShowTime = 0;
}

// The first entry of a level shows the opening displays; later entries only restart the two
// timers.
void WaitStep::Step_Play() {
    if (MatchMgr->ShufflingCheck()) MatchMgr->SetStep(StepType::Shuffling);
    if (focuscheck) {
        focuscheck = false;
        MatchMgr->FocusShow();
        MatchMgr->HintInit();
        MatchMgr->ShowGravity();
    } else {
        MatchMgr->HintTimeInit();
        GravityShowTime = 0;
    }
}

void WaitStep::Step_Process() {
    bool tutorial = TutorialManager::Instance && TutorialManager::Instance->isTutorial;
    if (!MatchMgr->m_IsFocus && !MatchMgr->isSwitching && MatchMgr->m_TouchState == TouchState::Switching &&
        !tutorial)
        MatchMgr->HintOffer(3.0f);
    GravityShowTime += engine::Time::deltaTime();
    if (GravityShowTime > 8.0f && !GravityDisplayer::UseDefaultGravity) {
        GravityShowTime = 0;
        MatchMgr->ShowGravity();
    }
}

void ShufflingStep::Step_Play() {
    MatchMgr->SetMatchState(MatchState::Shuffling);
}

void MissionStep::Step_Play() {
    isItemStep = false;
    if (failPending) return;
    // The obstacle steps flag cells they change, so these are matched before the goals are judged.
    // isItemStep is already cleared, so the settle that follows does not run the chain again.
    for (Board* bd : MatchMgr->m_ListBoard)
        if (bd->IsMatchingCheck) {
            MatchMgr->SetStep(StepType::Matching);
            return;
        }
    // Clear is tested before fail, so a last move that meets the goals wins.
    if (MissionMgr->CheckMissionClear()) {
        MatchMgr->SetStep(StepType::Clear);
    } else if (MatchMgr->m_MatchState == MatchState::GameFail) {
        // A late effect settled while the continue offer is open: the level has failed once.
        MatchMgr->SetStep(StepType::Wait);
    } else if (MissionMgr->CheckMissionFail()) {
        MatchManager* mm = MatchMgr;
        failPending = true;
        MissionMgr->MissionFailAnimation([this, mm] {
            // Step_Init may have cleared the flag while the animation ran; its end then changes
            // nothing.
            if (!failPending) return;
            failPending = false;
            mm->SetStep(StepType::Fail);
        });
    } else {
        MatchMgr->SetStep(StepType::Wait);
    }
}

void ClearStep::Step_Play() {
    if (MatchMgr->m_MatchState != MatchState::Playing) return;
    MatchMgr->SetBonusTimeRandomColor();
    MatchMgr->SetMatchState(MatchState::BonusTime);
}

void FailStep::Step_Play() {
    MatchMgr->SetMatchState(MatchState::GameFail);
}
