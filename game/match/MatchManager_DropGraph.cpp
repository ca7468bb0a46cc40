// The drop graph of a level (conveyor links, drop starts and heads), the initial fill and one
// frame of gravity.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/panels/ConveyerBeltPanel.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/match/MatchManager.h"

namespace {

// Re-roll passes before the initial fill settles for the best board it found.
constexpr int kMaxRerollPasses = 100;

bool Contains(const std::vector<Board*>& list, const Board* b) {
    return std::find(list.begin(), list.end(), b) != list.end();
}

// A pool colour other than `current`: a few draws from the pool rules, then the first pool
// colour that differs. `current` itself when the pool has no other colour.
ColorType OtherColor(MatchManager& mm, ColorType current) {
    for (int i = 0; i < 16; ++i) {
        ColorType c = mm.GetRandomColor();
        if (c != current) return c;
    }
    for (ColorType c : mm.m_AppearColor)
        if (c != current) return c;
    return current;
}

void FindListDropBoardsRec(MatchManager& mm, Board* c, std::vector<Board*>& out, std::vector<uint8_t>& seen) {
    const size_t idx = size_t(c->Index());
    if (idx < seen.size()) {
        if (seen[idx]) return;  // a closed loop of warps or one-sided cells
        seen[idx] = 1;
    }
    const size_t start = out.size();
    if (!c->IsPanelFixed()) {
        for (int side = 0; side < 4; ++side) {
            Board* n = c->At(side);
            if (!n || n->IsPanelFixed()) continue;
            if (n->m_PossibleDropDirs.size() >= 2) {
                if (MatchManager::IsCheckSameDirection(n->m_PossibleDropDirs, c->DropDir())) out.push_back(c);
                continue;
            }
            if (n->Drop() != c) continue;
            if (n->IsWarpOutBoard && n->DropDir() != c->DropDir()) continue;
            if (c->IsWarpInBoard && n->DropDir() == c->DropDir()) continue;
            if (n->IsWarpOutBoard && !std::count(out.begin() + long(start), out.end(), c)) out.push_back(c);
            FindListDropBoardsRec(mm, n, out, seen);
        }
    }
    if (c->IsWarpInBoard && c->m_warpOutBoard && !c->m_warpOutBoard->IsPanelFixed()) {
        out.push_back(c);
        FindListDropBoardsRec(mm, c->m_warpOutBoard, out, seen);
    }
    if (out.size() == start) out.push_back(c);
}

}  // namespace

void MatchManager::ConveyerBeltAddSetting() {
    for (ConveyerBeltPanel* s : Board::ListConveyerBeltPanel) {
        if (!s || s->m_ConveyerBeltInfo.Type != ConveyerBeltType::Start) continue;
        for (ConveyerBeltPanel* e : Board::ListConveyerBeltPanel)
            if (e && e->m_ConveyerBeltInfo.Type == ConveyerBeltType::End &&
                e->m_ConveyerBeltInfo.WaropIndex == s->m_ConveyerBeltInfo.WaropIndex)
                s->m_EndBoard = e->m_Board;
    }
}

bool MatchManager::IsCheckSameDirection(const std::vector<DROP_DIR>& dirs, DROP_DIR dir) {
    return std::find(dirs.begin(), dirs.end(), dir) != dirs.end();
}

std::vector<Board*> MatchManager::FindListDropBoards(Board* bd) {
    std::vector<Board*> out;
    if (!bd) return out;
    std::vector<uint8_t> seen(size_t(MatchDefine::MaxX * MatchDefine::MaxY), 0);
    FindListDropBoardsRec(*this, bd, out, seen);
    return out;
}

void MatchManager::GetBoardDropStartSetting() {
    for (Board* bd : m_ListBoard) {
        if (bd->IsPanelFixed()) continue;
        if (bd->m_PossibleDropDirs.size() >= 2) {
            m_ListDropStart.push_back(bd);
            continue;
        }
        Board* f = bd->Drop();
        if (f && !f->IsPanelFixed() && f->m_PossibleDropDirs.size() <= 1) continue;
        for (Board* end : FindListDropBoards(bd))
            if (!Contains(m_ListDropStart, end)) m_ListDropStart.push_back(end);
    }
}

void MatchManager::GetGravitySetting() {
    for (Board* bd : m_ListBoard) {
        bool head = true;
        for (DROP_DIR d : bd->m_PossibleDropDirs)
            if (Board* f = bd->At(d); f && !f->IsCreatorEmpty) head = false;
        if (head) m_ListDropHead.push_back(bd);
    }
}

void MatchManager::GenerateNewItems(Stage& stage, bool /*flag*/) {
    for (int y = 0; y < MatchDefine::MaxY; ++y)
        for (int x = 0; x < MatchDefine::MaxX; ++x) {
            Board* bd = GetBoard(x, y);
            if (!bd || !bd->IsNowItemEmpty()) continue;
            const size_t i = size_t(x + 9 * y);
            bd->GenItem(stage.items[i], stage.colors[i], false, false);
        }
}

bool MatchManager::MatchsCheckAndChange(Stage& stage) {
    bool changed = false;
    auto recolour = [&](Item* it) {
        const ColorType c = OtherColor(*this, it->m_Color);
        if (c == it->m_Color) return;  // one colour in play: nothing to change to
        it->SetColor(c);
        changed = true;
    };
    for (int y = 0; y < MatchDefine::MaxY; ++y)
        for (int x = 0; x < MatchDefine::MaxX; ++x) {
            Board* bd = GetBoard(x, y);
            if (!bd) continue;
            const size_t i = size_t(x + 9 * y);
            if (stage.colors[i] == ColorType::Rnd && bd->m_item && !bd->FindMatchesAround().empty())
                recolour(bd->m_item);
            if (!bd->IsRingBoard) continue;
            auto* ring = bd->GetPanel<RingPanel>();
            if (!ring) continue;
            std::vector<Board*> feeders;
            if (bd->m_PossibleDropDirs.size() == 1) {
                if (Board* f = bd->Drop()) feeders.push_back(f);
            } else {
                for (Board* f : bd->Drops())
                    if (f) feeders.push_back(f);
            }
            for (Board* f : feeders)
                if (f->m_item && f->m_item->m_Color == ring->m_Color) recolour(f->m_item);
        }
    return changed;
}

engine::Routine MatchManager::RegenMatches(Stage& stage, bool flag) {
    GenerateNewItems(stage, flag);
    co_await engine::WaitForFixedUpdate();

    // Re-roll until no pass changes a colour. Should the passes not settle, keep the colours of
    // the pass that left the fewest random pieces in a match.
    auto snapshot = [&] {
        std::vector<ColorType> s;
        s.reserve(m_ListBoard.size());
        for (Board* bd : m_ListBoard) s.push_back(bd->m_item ? bd->m_item->m_Color : ColorType::None);
        return s;
    };
    auto matched = [&] {
        int n = 0;
        for (Board* bd : m_ListBoard)
            if (stage.colors[size_t(bd->Index())] == ColorType::Rnd && bd->m_item && !bd->FindMatchesAround().empty())
                ++n;
        return n;
    };
    std::vector<ColorType> best;
    int bestMatched = -1;
    bool settled = false;
    for (int pass = 0; pass < kMaxRerollPasses; ++pass) {
        if (!MatchsCheckAndChange(stage)) {
            settled = true;
            break;
        }
        const int m = matched();
        if (bestMatched < 0 || m < bestMatched) {
            bestMatched = m;
            best = snapshot();
        }
    }
    if (!settled && !best.empty()) {
        engine::Log::Warning("the initial fill kept matches after " + std::to_string(kMaxRerollPasses) + " passes");
        for (size_t i = 0; i < m_ListBoard.size() && i < best.size(); ++i)
            if (Item* it = m_ListBoard[i]->m_item; it && best[i] != ColorType::None && it->m_Color != best[i])
                it->SetColor(best[i]);
    }
    Start_Shuffling();
}

bool MatchManager::AnyCellEmpty() const {
    for (const Board* bd : m_ListBoard)
        if (bd->IsNowItemEmpty()) return true;
    return false;
}

void MatchManager::MakeDropReach() {
    // Every cell the walk from a start could step to: up any of a cell's feeding sides (the
    // side drawn may change, and holes are passed along their own sides) and from a warp exit
    // to its entry. A superset of the walk's path is all the skip below needs.
    m_dropReach.assign(m_ListDropStart.size(), {});
    for (size_t i = 0; i < m_ListDropStart.size(); ++i) {
        std::vector<Board*>& reach = m_dropReach[i];
        std::vector<uint8_t> seen(m_ListBoard.size(), 0);
        std::vector<Board*> todo{m_ListDropStart[i]};
        while (!todo.empty()) {
            Board* c = todo.back();
            todo.pop_back();
            if (!c || size_t(c->Index()) >= seen.size() || seen[size_t(c->Index())]) continue;
            seen[size_t(c->Index())] = 1;
            reach.push_back(c);
            for (DROP_DIR d : c->m_PossibleDropDirs) todo.push_back(c->At(d));
            if (c->IsWarpOutBoard) todo.push_back(c->m_warpInBoard);
        }
    }
    m_dropReachStarts = m_ListDropStart;
    m_dropReachGraph = Board::DropGraphStamp;
}

void MatchManager::GravityDropFrame() {
    if (AlwaysWalkGravity) {
        for (size_t i = 0; i < m_ListDropStart.size(); ++i) m_ListDropStart[i]->GravityDropItemRow(nullptr);
        return;
    }
    if (m_dropReachGraph != Board::DropGraphStamp || m_dropReachStarts != m_ListDropStart) MakeDropReach();
    // A walk that meets only filled cells only reads (it steps up the filled cells and asks
    // them whether they could let a piece fall), so it is left out. Its cells are looked at
    // when its turn comes, after the walks before it have moved what they moved (a side drop
    // takes a piece from a neighbouring column).
    for (size_t i = 0; i < m_ListDropStart.size(); ++i) {
        const std::vector<Board*>& reach = m_dropReach[i];
        if (std::none_of(reach.begin(), reach.end(), [](const Board* c) { return c->IsNowItemEmpty(); })) continue;
        m_ListDropStart[i]->GravityDropItemRow(nullptr);
    }
}
