/*
 * Shows a possible move by pulsing its pieces after a delay, and pulses the pieces of a focus list
 * in the same way. HintOffer gathers the time, asks GetHintBoard for cells and a direction, and
 * starts Co_StopHint to clear the hint once play goes on. The search imagines a piece moved to
 * each neighbouring cell, and its result keeps the cell to move last, which HintOffer relies on.
 * Pulsing pieces are kept in List_HintItem and List_FocusItem, and no hint is offered while the
 * focus list holds any.
 */
#include <algorithm>

#include "engine/app/Time.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/GravityDisplayer.h"
#include "game/board/Item.h"
#include "game/match/MatchManager.h"

namespace {

bool Alive(const Item* it) {
    return it && it->gameObject() && it->gameObject()->activeSelf();
}

// The tween loops without end, so a pulsing piece has to be kept in a list that is later passed
// through StopPulse.
void Pulse(Item* it) {
    engine::Transform* tr = it->transform();
    engine::Vec3 p = tr->localPosition();
    tr->SetLocalPosition({p.x, p.y, p.z - 0.01f});
    engine::Tweens::Scale(tr, 1.2f, 0.7f).SetLoops(-1, engine::LoopType::Yoyo);
}

void StopPulse(Item* it) {
    if (!Alive(it)) return;
    // Killed before the reset, or the running tween would go on changing the scale afterwards.
    engine::Tweens::Kill(it->transform());
    it->ResetTransform();
}

}  // namespace

// Also starts the delay over. Clearing m_HintOffer is what tells a running Co_StopHint to end.
void MatchManager::HintInit() {
    m_HintTime = 0;
    m_HintOffer = false;
    for (Item* it : List_HintItem) StopPulse(it);
    List_HintItem.clear();
}

bool MatchManager::HintContainsItem(Item* item) const {
    return item && std::find(List_HintItem.begin(), List_HintItem.end(), item) != List_HintItem.end();
}

// Adds one frame's time per call, so it counts on being called once a frame. With a delay of 5 the
// search runs on the call that brings the total to 5 seconds.
void MatchManager::HintOffer(float delay) {
    if (m_HintOffer || !List_FocusItem.empty()) return;
    m_HintTime += engine::Time::deltaTime();
    if (m_HintTime < delay) return;
    // Reset before the search, so a board without a move is searched again after a full delay and
    // not on the next frame.
    m_HintTime = 0;
    SQR_DIR dir = SQR_DIR::NONE;
    std::vector<Board*> cells = GetHintBoard(dir);
    if (cells.empty()) return;
    for (Board* bd : cells)
        if (bd->m_item) {
            List_HintItem.push_back(bd->m_item);
            Pulse(bd->m_item);
        }
    // The last cell holds the piece to move. It is pushed back and forth towards dir on top of its
    // pulse.
    Item* mover = cells.back()->m_item;
    if (mover) {
        Board* to = cells.back()->At(dir);
        engine::Transform* tr = mover->transform();
        engine::Vec3 p = tr->localPosition();
        // When the target's piece is part of the hint too, Pulse has lowered both by 0.01. The
        // mover goes down to 0.02 in all, so the two don't share a depth.
        if (to && HintContainsItem(to->m_item)) p.z -= 0.01f;
        tr->SetLocalPosition(p);
        engine::Vec3 step{0, 0, 0};
        if (dir == SQR_DIR::TOP) step.y = 0.1f;
        if (dir == SQR_DIR::BOTTOM) step.y = -0.1f;
        if (dir == SQR_DIR::LEFT) step.x = -0.1f;
        if (dir == SQR_DIR::RIGHT) step.x = 0.1f;
        engine::Tweens::MoveLocal(tr, {p.x + step.x, p.y + step.y, p.z}, 0.7f)
            .SetEase(engine::Ease::InOutBack)
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
    m_HintOffer = true;
    StartRoutine(Co_StopHint());
}

// Looks once a frame and clears the hint when the step leaves Wait or a swap begins.
engine::Routine MatchManager::Co_StopHint() {
    if (List_HintItem.empty()) co_return;
    while (true) {
        co_await engine::WaitForNextFrame();
        if (!m_HintOffer) co_return;  // already cleared (a new hint has its own watcher)
        if (m_StepType != StepType::Wait || isSwitching) {
            HintInit();
            co_return;
        }
    }
}

// Returns the cells of the first candidate that gives a hint, the moving cell last, and sets dir
// to its direction. An empty result leaves dir at NONE.
std::vector<Board*> MatchManager::GetHintBoard(SQR_DIR& dir) {
    hintbds.clear();
    dir = SQR_DIR::NONE;
    std::vector<Board*> cands;
    for (Board* bd : m_ListBoard)
        if (bd->IsNowItemSwitch() && bd->IsNowItemMatch()) cands.push_back(bd);
    if (cands.empty()) return {};
    int n = int(cands.size());
    // A start that still fits is kept, so later searches begin at the same place. It is drawn
    // again when the candidate count has shrunk below it.
    if (m_HintBoard < 0 || m_HintBoard >= n) m_HintBoard = engine::Random::Logic().Range(0, n);
    // With n at 5 and m_HintBoard at 0 the order is 4, 3, 2, 1, 0, so each candidate is tried
    // once.
    for (int k = 0; k < n; ++k) {
        // Backwards from just before the start, wrapping round (kept non-negative).
        int i = ((m_HintBoard - 1 - k) % n + n) % n;
        Board* c = cands[size_t(i)];
        SQR_DIR found = SQR_DIR::NONE;
        struct Test {
            int cx, cy;
            bool both;
        };
        // Larger shapes come first. The moving cell is added to these counts, so 4 gives at least
        // five cells, 2 and 2 together also five, and 3 gives four. The 2x2 shape and then the
        // plain three are tried only when these fail.
        static constexpr Test kLine[] = {{4, 4, false}, {2, 2, true}, {3, 3, false}};
        for (const Test& t : kLine) {
            hintbds.clear();
            found = GetHintBoard(c, t.cx, t.cy, t.both);
            if (found != SQR_DIR::NONE) break;
        }
        if (found == SQR_DIR::NONE) {
            hintbds.clear();
            found = GetHintBoard2x2(c);
        }
        if (found == SQR_DIR::NONE) {
            hintbds.clear();
            found = GetHintBoard(c, 2, 2, false);
        }
        if (found == SQR_DIR::NONE) hintbds.clear();
        // Runs even after a match was found: a combination with a neighbour replaces both the
        // cells and the direction.
        GetHintBoardCombin(c, found);
        if (!hintbds.empty()) {
            dir = found;
            return hintbds;
        }
    }
    hintbds.clear();
    return {};
}

// Tests bd's piece as if it stood on each neighbouring cell in turn. The side it came from is left
// out, since bd still holds the same colour and would count itself.
SQR_DIR MatchManager::GetHintBoard(Board* bd, int countX, int countY, bool cheackY) {
    static constexpr SQR_DIR kOrder[4] = {SQR_DIR::TOP, SQR_DIR::LEFT, SQR_DIR::BOTTOM, SQR_DIR::RIGHT};
    if (!bd || !bd->m_item) return SQR_DIR::NONE;
    ColorType color = bd->m_item->m_Color;
    for (SQR_DIR d : kOrder) {
        std::vector<Board*> cells = GetPossibleMatch(bd->At(d), color, Opposite(d), countX, countY, cheackY);
        if (cells.empty()) continue;
        hintbds = std::move(cells);
        hintbds.push_back(bd);
        return d;
    }
    return SQR_DIR::NONE;
}

// Left and right are added up, as are top and bottom, so one matching cell on each side makes a
// row of 2. With cheackY both counts must be reached. Otherwise one is enough, and a direction
// that falls short is dropped: 1 left, 1 right and 1 above at 2, 2 returns only the row.
std::vector<Board*> MatchManager::GetPossibleMatch(Board* bd, ColorType color, SQR_DIR exception, int countX,
                                                   int countY, bool cheackY) {
    if (!bd || !bd->IsNowItemSwitch()) return {};
    li_board_x.clear();
    li_board_y.clear();
    if (exception != SQR_DIR::LEFT) GetHintBoard(bd, SQR_DIR::LEFT, color, li_board_x);
    if (exception != SQR_DIR::RIGHT) GetHintBoard(bd, SQR_DIR::RIGHT, color, li_board_x);
    if (exception != SQR_DIR::TOP) GetHintBoard(bd, SQR_DIR::TOP, color, li_board_y);
    if (exception != SQR_DIR::BOTTOM) GetHintBoard(bd, SQR_DIR::BOTTOM, color, li_board_y);
    bool row = int(li_board_x.size()) >= countX;
    bool col = int(li_board_y.size()) >= countY;
    std::vector<Board*> out;
    if (cheackY) {
        if (!row || !col) return {};
        out = li_board_x;
        out.insert(out.end(), li_board_y.begin(), li_board_y.end());
        return out;
    }
    if (row) out = li_board_x;
    if (col) out.insert(out.end(), li_board_y.begin(), li_board_y.end());
    return out;
}

// Called twice with one list to join opposite sides, so the list is cleared by the caller.
void MatchManager::GetHintBoard(Board* bd, SQR_DIR dir, ColorType color, std::vector<Board*>& list) {
    bd->FindMatches_Dir_Recursive(color, list, dir);
}

// After a square is found, matching cells in line with the target are added as well. The line runs
// across the move, left and right for a move up, so it doesn't come back to bd.
SQR_DIR MatchManager::GetHintBoard2x2(Board* bd) {
    static constexpr SQR_DIR kOrder[4] = {SQR_DIR::TOP, SQR_DIR::LEFT, SQR_DIR::BOTTOM, SQR_DIR::RIGHT};
    if (!bd || !bd->m_item) return SQR_DIR::NONE;
    ColorType color = bd->m_item->m_Color;
    for (SQR_DIR d : kOrder) {
        Board* n = bd->At(d);
        if (!n || !n->IsNowItemSwitch()) continue;
        hintbds2x2.clear();
        if (!n->FindMatches2X2(color, Opposite(d), hintbds2x2)) continue;
        std::vector<Board*> cells = hintbds2x2;
        bool vertical = d == SQR_DIR::TOP || d == SQR_DIR::BOTTOM;
        SQR_DIR across[2] = {vertical ? SQR_DIR::LEFT : SQR_DIR::TOP,
                             vertical ? SQR_DIR::RIGHT : SQR_DIR::BOTTOM};
        for (SQR_DIR a : across) {
            // Stops at the first cell that doesn't match. Cells already in the square are not
            // added twice.
            for (Board* c = n->At(a); c && c->IsNowItemMatch() && c->m_item && c->m_item->m_Color == color;
                 c = c->At(a)) {
                if (std::find(cells.begin(), cells.end(), c) == cells.end()) cells.push_back(c);
            }
        }
        hintbds = std::move(cells);
        hintbds.push_back(bd);
        return d;
    }
    return SQR_DIR::NONE;
}

// Leaves hintbds and dir as they were when no neighbour combines, so a match found before stays.
void MatchManager::GetHintBoardCombin(Board* bd, SQR_DIR& dir) {
    static constexpr SQR_DIR kOrder[4] = {SQR_DIR::TOP, SQR_DIR::BOTTOM, SQR_DIR::LEFT, SQR_DIR::RIGHT};
    for (SQR_DIR d : kOrder) {
        Board* n = bd->At(d);
        if (!IsPossibleCombin(bd, n)) continue;
        hintbds = {n, bd};
        dir = d;
        return;
    }
}

// Adds to List_FocusItem without clearing it. Indices outside the board and cells without a piece
// are skipped.
void MatchManager::FocusShow() {
    if (!m_CSD || m_CSD->focus.empty()) return;
    m_IsFocus = true;
    for (int idx : m_CSD->focus) {
        if (idx < 0 || idx >= int(m_ListBoard.size())) continue;
        Item* it = m_ListBoard[size_t(idx)]->m_item;
        if (!it) continue;
        List_FocusItem.push_back(it);
        Pulse(it);
    }
    StartRoutine(Co_StopFocus());
}

// Overwrites the focus list in m_CSD with the cells of these pieces. The old focus is stopped
// first, or its pieces would stay in List_FocusItem beside the new ones.
void MatchManager::FocusShow(const std::vector<Item*>& items) {
    FocusInit();
    if (!m_CSD) return;
    m_CSD->focus.clear();
    for (Item* it : items)
        if (it && it->m_Board) m_CSD->focus.push_back(it->m_Board->Index());
    FocusShow();
}

// Emptying the list ends a waiting Co_StopFocus and lets HintOffer count time again.
void MatchManager::FocusInit() {
    m_IsFocus = false;
    for (Item* it : List_FocusItem) StopPulse(it);
    List_FocusItem.clear();
}

bool MatchManager::FocusContainsItem(Item* item) const {
    return item && std::find(List_FocusItem.begin(), List_FocusItem.end(), item) != List_FocusItem.end();
}

// Unlike Co_StopHint, it doesn't look at isSwitching: the focus stays until the step leaves Wait.
engine::Routine MatchManager::Co_StopFocus() {
    if (List_FocusItem.empty()) co_return;
    while (true) {
        co_await engine::WaitForNextFrame();
        if (List_FocusItem.empty()) co_return;
        if (m_StepType != StepType::Wait) {
            FocusInit();
            co_return;
        }
    }
}

// Uses the drop heads gathered by GetGravitySetting, cells with no feeding neighbour except those
// marked IsCreatorEmpty.
void MatchManager::ShowGravity() {
    for (Board* bd : m_ListDropHead)
        if (bd->gameObject()->activeInHierarchy() && bd->m_GravityDisplayer) bd->m_GravityDisplayer->Play();
}
