/*
 * Bursts the cells flagged as matched and keeps the score and combo count that go with play, where
 * ComboPlus raises ComboCnt and ComboText reports it and starts it over.
 */
#include <algorithm>
#include <string>

#include "engine/core/Math.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/items/SpecialItems.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchEffects.h"
#include "game/match/MatchManager.h"
#include "game/presentation/UI_ThreeMatch.h"

// Only a walk over m_ListBoard itself may clear m_burstsFlagged, since a partial list can leave
// flags on other cells.
void MatchManager::MatchBrust(const std::vector<Board*>& list) {
    if (!m_burstsFlagged) return;
    // Cleared before the walk, which clears every cell's flag: a flag set by a burst on the
    // way is seen by the next call, as it would be without the skip.
    if (&list == &m_ListBoard) m_burstsFlagged = false;
    for (Board* bd : list) {
        if (!bd->IsMatchBrust) continue;
        bd->IsMatchBrust = false;
        Item* it = bd->m_item;
        bool line =
            dynamic_cast<LineXItem*>(it) || dynamic_cast<LineYItem*>(it) || dynamic_cast<LineCItem*>(it);
        bd->Brust(false, line ? 0.1f : 0.0f, false, true);
    }
}

void MatchManager::ScoreTextShow(int score, Board* bd, ColorType color) {
    if (MatchPause) return;
    // Stops at the type's limit instead of wrapping round.
    GameScore = engine::SaturatingAdd(GameScore, score);
    UI_ThreeMatch* ui = UI_ThreeMatch::Instance;
    if (!ui) return;
    if (ShowScoreText && bd) ui->ScoreText(score, bd->GetBoardPos(), color);
    ui->ScoreUpdate(GameScore);
}

// The sound uses the count before it rises: at 3 it plays combo3, if MaxComboCnt allows, and the
// count becomes 4.
void MatchManager::ComboPlus(bool sound) {
    if (sound)
        SoundManager::Instance()->PlayEffect("combo" + std::to_string(std::min(ComboCnt, MaxComboCnt)));
    if (m_MatchState == MatchState::Playing) ComboCnt += 1;
}

// IsShowComboText makes Co_BonusTime wait 0.8 s first. The count restarts at 1, not 0.
void MatchManager::ComboText() {
    IsShowComboText = false;
    if (m_MatchState == MatchState::Playing) {
        if (ComboCnt > 3 && GameManager::Instance)
            GameManager::Instance->GPGS_AchivenmentCompare(GameManager::Achivenment::Combo, ComboCnt);
        if (UI_ThreeMatch::Instance && UI_ThreeMatch::Instance->SetComboText(ComboCnt))
            IsShowComboText = true;
    }
    ComboCnt = 1;
}

void MatchManager::ResetPieceCounters() {
    RainbowItem::m_BurstCount = 0;
    MatchEffects::NewLevel();
}
