/*
 * Finds matches on the flagged cells and marks each group for bursting, frame after frame until
 * the board is still. Step_Process drives the frame and hands over to the obstacle chain, or to
 * Clear while MatchPause is set. CheckMatchCondition searches the cells, ShapeTest judges the
 * result, AcceptShape joins it into one group and chooses the piece it leaves, and MergeEffect
 * plays the flights. list_x, list_y and list_2x2 carry the shape between these methods, so they
 * must be filled for the tested cell first.
 */
#include "game/match/steps/MatchingStep.h"

#include <algorithm>

#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/items/NormalItem.h"
#include "game/board/items/ZivavUva.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchEffects.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/UI_ThreeMatch.h"

void MatchingStep::Step_Init() {
    MatchCount = 0;
    MatchBrust = false;
}

bool MatchingStep::IsBoardIdle(const std::vector<Board*>& list) {
    for (Board* bd : list)
        if (bd->IsItemBrusting || bd->PanelBrustingCount > 0 || bd->IsDropAnim) return false;
    return true;
}

// The idle test comes after matches and rings, so that what they start in this frame keeps the
// step going. SpecialEffect holds back the whole frame, gravity included.
void MatchingStep::Step_Process() {
    MatchManager* mm = MatchMgr;
    if (mm->SpecialEffect) return;
    CheckFood();
    mm->GravityDropFrame();
    if (!mm->MatchPause) CheckMatchCondition(mm->m_ListBoard, true);
    CheckRing();
    bool idle = IsBoardIdle(mm->m_ListBoard);
    if (MatchBrust) {
        mm->ComboPlus(true);
        MatchBrust = false;
        if (MissionMgr) MissionMgr->SequenceInit();
    }
    if (!idle) return;
    mm->ComboText();
    mm->SetStep(mm->MatchPause ? StepType::Clear : StepType::TimeBomb);
    for (Board* bd : mm->m_ListBoard)
        if (bd->m_item) bd->m_item->m_WarpPassCount = 0;
    // The first settle finds MatchCount at 0 and leaves it at 1, so the button is switched on at
    // the second settle of the level.
    if (MatchCount == 1 && UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->SetAdBtn(true);
    ++MatchCount;
}

// The shape priorities, from the biggest shape down.
bool MatchingStep::ShapeTest(int priority, Board* bd) {
    // The lists leave out bd itself, which AcceptShape adds: x >= 4 is a row of five.
    size_t x = list_x.size(), y = list_y.size(), s = list_2x2.size();
    switch (priority) {
        case 6:
            return x >= 4 || y >= 4;
        // Each arm must lie wholly on one side of bd, which makes a corner. Smaller X gives 1,
        // larger X 2, larger Y 4, smaller Y 8: one arm to smaller X and one to larger Y give 5 and
        // pass, while a row on both sides gives 3 | 4 = 7 and is left to priority 4.
        case 5: {
            if (x < 2 || y < 2) return false;
            int bits = 0;
            for (Board* b : list_x) bits |= b->X < bd->X ? 1 : 2;
            for (Board* b : list_y) bits |= b->Y < bd->Y ? 8 : 4;
            return bits == 5 || bits == 6 || bits == 9 || bits == 10;
        }
        case 4:
            return x >= 2 && y >= 2;
        case 3:
            return y >= 3;
        case 2:
            return x >= 3;
        case 1:
            return s >= 3;
        case 0:
            return x == 2 || y == 2;
        default:
            return false;
    }
}

void MatchingStep::AcceptShape(int priority, Board* bd) {
    // Both tables are indexed by priority. A column of four (3) leaves a Line_X and a row of four
    // (2) a Line_Y.
    static constexpr ItemType kPiece[7] = {ItemType::None,   ItemType::Butterfly, ItemType::Line_Y,
                                           ItemType::Line_X, ItemType::Line_C,    ItemType::Bomb,
                                           ItemType::Rainbow};
    static constexpr const char* kSound[7] = {nullptr, "4m", "4m", "4m", "tm", "tm", "5m"};
    // The whole group, in the order it bursts.
    std::vector<Board*> group = list_x;
    if (priority == 1) group.insert(group.end(), list_2x2.begin(), list_2x2.end());
    group.push_back(bd);
    group.insert(group.end(), list_y.begin(), list_y.end());
    list_x = group;

    bool jam = false;
    if (MatchMgr) MatchMgr->m_burstsFlagged = true;
    for (Board* b : group) {
        b->IsMatchingCheck = false;
        b->IsMatchBrust = true;
        jam = jam || b->IsJamBoard;
    }
    // One jam cell in the group spreads jam to all its other cells.
    if (jam)
        for (Board* b : group)
            if (!b->IsJamBoard) b->JamPanelCreate(0);
    MatchBrust = true;
    if (kSound[priority]) SoundManager::Instance()->PlayEffect(kSound[priority]);

    if (priority == 0) {
        bd->m_NextItemType = ItemType::None;
        MergeEffect(group, nullptr);
        return;
    }
    MergeEffect(group, bd);
    // The new piece is assigned to bd if its own piece can burst and has no follower yet,
    // otherwise to the first cell of the group whose piece can burst. If there is none, the group
    // leaves no special piece.
    Board* at = nullptr;
    if (bd->m_item && bd->m_item->m_Brust && !bd->m_item->HaveNextItem) {
        at = bd;
    } else {
        for (Board* b : group)
            if (b->m_item && b->m_item->m_Brust) {
                at = b;
                break;
            }
    }
    if (at) at->m_NextItemType = kPiece[priority];
}

void MatchingStep::MergeEffect(const std::vector<Board*>& group, Board* k) {
    MatchManager* mm = MatchMgr;
    ZivavUva* uva = nullptr;
    for (Board* b : group)
        if (auto* z = dynamic_cast<ZivavUva*>(b->m_item)) {
            uva = z;
            break;
        }
    // A ZivavUva that is not full takes the group, with one EatCount for each other piece that may
    // drop: a group of four with one uva makes up to three calls. A full one gets the normal merge
    // below.
    if (uva && !uva->m_IsFull()) {
        if (group.size() > 3)
            for (Board* b : group) MatchEffects::ItemSpecialEffect(b->GetBoardPos());
        int uvas = 0;
        for (Board* b : group)
            if (dynamic_cast<ZivavUva*>(b->m_item)) ++uvas;
        if (uvas >= 3)
            for (Board* b : group)
                if (auto* z = dynamic_cast<ZivavUva*>(b->m_item)) z->SetColorRandomOther();
        std::vector<Item*> copies;
        for (Board* b : group) {
            if (!b->IsNowItemDrop() || dynamic_cast<ZivavUva*>(b->m_item)) continue;
            uva->EatCount();
            b->m_item->SetDestroyTime(0.5f, false);
            if (Item* c = MatchEffects::FlyCopy(b, uva->transform()->position(), 0.22f, 0.5f))
                copies.push_back(c);
        }
        if (k) {
            Board* at = (k->m_item && k->m_item->m_Brust && !k->m_item->HaveNextItem) ? k : nullptr;
            if (!at)
                for (Board* b : group)
                    if (b->m_item && b->m_item->m_Brust) {
                        at = b;
                        break;
                    }
            if (at) MatchEffects::ItemChangeEffect(at->GetBoardPos());
        }
        MatchEffects::RestoreLater(std::move(copies), k ? 0.5f : 0.4f);
        return;
    }
    // A plain match of three passes null and has no merging flight.
    if (!k) return;
    for (Board* b : group) MatchEffects::ItemSpecialEffect(b->GetBoardPos());
    std::vector<Item*> copies;
    engine::Vec3 target = k->m_item ? k->m_item->transform()->position() : k->GetBoardPos();
    target.z -= 1;
    for (Board* b : group) {
        if (!b->IsNowItemDrop() || !b->m_item) continue;
        ItemType t = b->m_item->m_ItemType;
        if (t != ItemType::Normal && t != ItemType::JellyBear && t != ItemType::Chameleon) continue;
        b->m_item->SetDestroyTime(0.5f, false);
        if (Item* c = MatchEffects::FlyCopy(b, target, 0.15f, 1.0f)) copies.push_back(c);
    }
    MatchEffects::ItemChangeEffect(k->GetBoardPos());
    MatchEffects::RestoreLater(std::move(copies), 0.5f);
    (void)mm;
}

void MatchingStep::CheckMatchCondition(const std::vector<Board*>& list, bool burst) {
    // Only cells flagged for a check can start a shape (a piece came to rest there or was
    // swapped in); most frames have none, and then the seven passes would find nothing. The
    // passes look only at the cells flagged when the scan began, unless a shape taken flags
    // another cell (then at every cell, as a full pass would).
    const size_t n = list.size();
    if (m_flagged.size() < n) m_flagged.resize(n);
    if (m_flaggedAt.size() < n) m_flaggedAt.resize(n);
    // Without a branch on the flags, so that the reads of the cells overlap.
    size_t flaggedCount = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool f = list[i]->IsMatchingCheck;
        m_flagged[i] = f;
        // Written every time but kept only when the count moves: flags 0, 1, 1 leave positions 1,
        // 2 and a count of 2. The count never passes i, so the write stays within n.
        m_flaggedAt[flaggedCount] = uint32_t(i);
        flaggedCount += f;
    }
    if (m_searches.size() < n) m_searches.resize(n);
    // A new state number makes every kept search stale; a fresh entry has made at 0, which the
    // state has left by now.
    ++m_boardState;
    bool everyCell = false;
    // The biggest shape is tried on the cells first, so that a row of five becomes a Rainbow
    // before the test for three can take it.
    for (int r = flaggedCount ? 6 : -1; r >= 0; --r) {
        size_t next = 0;  // the first entry of m_flaggedAt not yet passed in this pass
        for (size_t i = 0; i < n; ++i) {
            if (!everyCell) {
                // Straight to the next cell flagged at the start (in list order).
                while (next < flaggedCount && m_flaggedAt[next] < i) ++next;
                if (next == flaggedCount) break;
                i = m_flaggedAt[next];
            }
            Board* bd = list[i];
            if (!bd->IsMatchingCheck || bd->IsDropAnim || bd->IsItemBrusting || !bd->IsNowItemMatch())
                continue;
            Searches& found = m_searches[i];
            if (found.made != m_boardState) {
                bd->FindMatchesHorizontal(found.x);
                bd->FindMatchesVertical(found.y);
                bd->FindMatches2X2(found.square);
                found.made = m_boardState;
            }
            list_x = found.x;
            list_y = found.y;
            list_2x2 = found.square;
            if (!ShapeTest(r, bd)) continue;
            AcceptShape(r, bd);
            // The take changed the board: every search is made again.
            ++m_boardState;
            if (!everyCell)
                for (size_t k = 0; k < n; ++k)
                    if (!m_flagged[k] && list[k]->IsMatchingCheck) everyCell = true;
        }
    }
    // A flag lasts for one scan, also on cells passed over because they were falling or bursting.
    if (flaggedCount)
        for (Board* bd : list) bd->IsMatchingCheck = false;
    // Without burst the groups are only marked.
    if (burst) MatchMgr->MatchBrust(list);
}
