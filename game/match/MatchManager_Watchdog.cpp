// Watchdogs of the match flow: whatever a level file or a fault does to the board, a settle
// ends, and a cell that stays busy for 30 s (a burst or combine that never completed) is
// reported.
#include <cassert>
#include <string>

#include "engine/core/Log.h"
#include "game/board/Board.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"

namespace {

// The first cell that keeps a settle going, as "x,y (what)", or the special-effect hold.
std::string BusyCell(const MatchManager& mm) {
    for (const Board* b : mm.m_ListBoard) {
        const char* what = b->IsDropAnim ? "dropping"
                           : b->IsItemBrusting ? "bursting"
                           : b->PanelBrustingCount > 0 ? "a panel bursting"
                                                       : nullptr;
        if (what) return "cell " + std::to_string(b->X) + "," + std::to_string(b->Y) + " " + what;
    }
    if (mm.SpecialEffect) return "a special effect held";
    return "no cell busy, step " + std::to_string(int(mm.m_StepType));
}

}  // namespace

void MatchManager::WatchSettle() {
    const bool settling = (m_MatchState == MatchState::Playing || m_MatchState == MatchState::BonusTime) &&
                          m_StepType != StepType::Wait && m_StepType != StepType::Clear &&
                          m_StepType != StepType::Fail;
    if (!settling) {
        m_SettleFrames = 0;
        return;
    }
    ++m_SettleFrames;
    const bool tooLong = m_SettleFrames > int(SettleWatchdogSeconds * 60.0f);
    const bool tooManyWaves = m_MatchState == MatchState::Playing && ComboCnt > kMaxSettleWaves;
    if (!tooLong && !tooManyWaves) return;

    const std::string why = tooLong ? "did not settle within " + std::to_string(int(SettleWatchdogSeconds)) +
                                          " s (" + BusyCell(*this) + ")"
                                    : "matched again " + std::to_string(ComboCnt - 1) + " times in one move";
    m_SettleFrames = 0;
    if (m_MatchState == MatchState::BonusTime) {
        // The stage is won already: bonus time goes on to the result.
        engine::Log::Error("match: stage " + GetStageText() + ": bonus time " + why + "; going on to the result");
        SetStep(StepType::Clear);
        return;
    }
    engine::Log::Error("match: stage " + GetStageText() + ": the board " + why + "; the stage ends as failed");
    ComboCnt = 1;
    if (MissionManager::Instance) MissionManager::Instance->m_FailType = FailType::ShufflingOver;
    SetStep(StepType::Fail);
}

void MatchManager::CheckBusyCells() {
    if (m_busyFrames.size() != m_ListBoard.size()) m_busyFrames.assign(m_ListBoard.size(), 0);
    // No branch on what the cells hold, so that the reads of the 81 cells overlap instead of
    // waiting for each other.
    for (size_t i = 0; i < m_ListBoard.size(); ++i) {
        const Board* b = m_ListBoard[i];
        const int busy = int(b->IsItemBrusting) | int(b->PanelBrustingCount > 0) | int(b->IsDropAnim);
        int& n = m_busyFrames[i];
        n = (n + 1) * busy;
        if (n != kBusyWatchdogFrames) [[likely]]
            continue;
        engine::Log::Error("MatchManager: cell " + std::to_string(b->X) + "," + std::to_string(b->Y) +
                           " has been busy for 30 s; a burst or combine never called its completion");
        assert(!"a cell stayed busy past the watchdog");
    }
}
