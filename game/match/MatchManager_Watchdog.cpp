#include <cassert>
#include <string>

#include "engine/core/Log.h"
#include "game/board/Board.h"
#include "game/match/MatchManager.h"

void MatchManager::CheckBusyCells() {
    if (m_busyFrames.size() != m_ListBoard.size()) m_busyFrames.assign(m_ListBoard.size(), 0);
    for (size_t i = 0; i < m_ListBoard.size(); ++i) {
        const Board* b = m_ListBoard[i];
        const bool busy = b->IsItemBrusting || b->PanelBrustingCount > 0 || b->IsDropAnim;
        int& n = m_busyFrames[i];
        n = busy ? n + 1 : 0;
        if (n != kBusyWatchdogFrames) continue;
        engine::Log::Error("MatchManager: cell " + std::to_string(b->X) + "," + std::to_string(b->Y) +
                           " has been busy for 30 s; a burst or combine never called its completion");
        assert(!"a cell stayed busy past the watchdog");
    }
}
