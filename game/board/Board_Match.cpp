// Row, column and square searches around a cell. They only look; results never hold the cell
// itself and reuse the caller's lists (or the cell's two work lists).
#include <algorithm>

#include "game/board/Board.h"
#include "game/board/Item.h"

bool Board::IsNowItemMatch() const { return m_item && m_item->Match && IsPanelItemMatch(); }

// A null board counts as no match, so searches may step off the edge. Bursting and dropping pieces
// fail too, which means they also cut a run in two.
bool Board::FindMatches_Color_Check(ColorType color, const Board* board) {
    // The colour first: most cells a search looks at fail there, before the piece and panel tests.
    return board && board->m_item && board->m_item->m_Color == color && !board->IsItemBrusting &&
           !board->IsDropAnim && board->IsNowItemMatch();
}

// Starts at the neighbour, walks until the first cell that fails, and appends without clearing, so
// two opposite directions can be gathered into one list.
void Board::FindMatches_Dir_Recursive(ColorType color, std::vector<Board*>& list, SQR_DIR dir) const {
    for (Board* b = At(dir); FindMatches_Color_Check(color, b); b = b->At(dir)) list.push_back(b);
}

std::vector<Board*>& Board::FindMatchesHorizontal(std::vector<Board*>& list) const {
    list.clear();
    if (!m_item) return list;
    FindMatches_Dir_Recursive(m_item->m_Color, list, SQR_DIR::LEFT);
    FindMatches_Dir_Recursive(m_item->m_Color, list, SQR_DIR::RIGHT);
    // The cell itself is not in the list, so two others make a run of three. One to the left and
    // one to the right is enough; a lone neighbour is dropped.
    if (list.size() < 2) list.clear();
    return list;
}

std::vector<Board*>& Board::FindMatchesVertical(std::vector<Board*>& list) const {
    list.clear();
    if (!m_item) return list;
    FindMatches_Dir_Recursive(m_item->m_Color, list, SQR_DIR::TOP);
    FindMatches_Dir_Recursive(m_item->m_Color, list, SQR_DIR::BOTTOM);
    if (list.size() < 2) list.clear();
    return list;
}

// Tests the three other cells of one square. The list must be empty on entry, because success is
// read from its size: only all three give more than 2. A partial find is cleared, leaving the list
// ready for the next corner.
bool Board::FindMatches2X2(bool right, bool bottom, ColorType color, std::vector<Board*>& list) const {
    const int dx = right ? 1 : -1;
    const int dy = bottom ? 1 : -1;
    const Board* cells[3] = {Cell(X, Y + dy), Cell(X + dx, Y), Cell(X + dx, Y + dy)};
    for (const Board* b : cells)
        if (b != this && FindMatches_Color_Check(color, b)) list.push_back(const_cast<Board*>(b));
    if (list.size() > 2) return true;
    list.clear();
    return false;
}

// Stops at the first full square, so the list holds three cells even if several squares match. The
// colour is passed in, so it need not be that of the piece in this cell.
bool Board::FindMatches2X2(ColorType color, std::vector<Board*>& list) const {
    list.clear();
    return FindMatches2X2(true, true, color, list) || FindMatches2X2(false, true, color, list) ||
           FindMatches2X2(true, false, color, list) || FindMatches2X2(false, false, color, list);
}

std::vector<Board*>& Board::FindMatches2X2(std::vector<Board*>& list) const {
    list.clear();
    if (m_item) FindMatches2X2(m_item->m_Color, list);
    return list;
}

// Leaves out the two squares on the excepted side: TOP tries only the two below, LEFT only the two
// on the right. A direction outside the four gives false and an empty list.
bool Board::FindMatches2X2(ColorType color, SQR_DIR exception, std::vector<Board*>& list) const {
    list.clear();
    switch (exception) {
        case SQR_DIR::TOP: return FindMatches2X2(true, true, color, list) || FindMatches2X2(false, true, color, list);
        case SQR_DIR::BOTTOM:
            return FindMatches2X2(true, false, color, list) || FindMatches2X2(false, false, color, list);
        case SQR_DIR::LEFT: return FindMatches2X2(true, true, color, list) || FindMatches2X2(true, false, color, list);
        case SQR_DIR::RIGHT:
            return FindMatches2X2(false, true, color, list) || FindMatches2X2(false, false, color, list);
        default: return false;
    }
}

// Joins row, column and square into one list without duplicates. The result is a reference to
// MatchItemList, which the next call on this cell overwrites, so copy it if it must last.
std::vector<Board*>& Board::FindMatchesAround() {
    MatchItemList.clear();
    TempList.clear();
    if (!m_item || !m_item->Match) return MatchItemList;
    const ColorType color = m_item->m_Color;
    // A square often shares cells with a run. With two matches to the right, two below and one on
    // the diagonal between them, the runs give four cells and the square adds only the diagonal
    // one: five in all.
    auto addUnique = [&] {
        for (Board* b : TempList)
            if (std::find(MatchItemList.begin(), MatchItemList.end(), b) == MatchItemList.end())
                MatchItemList.push_back(b);
        TempList.clear();
    };
    FindMatches_Dir_Recursive(color, TempList, SQR_DIR::LEFT);
    FindMatches_Dir_Recursive(color, TempList, SQR_DIR::RIGHT);
    // Row and column are judged apart, so one neighbour beside and one below do not add up to a
    // match.
    if (TempList.size() > 1) addUnique();
    TempList.clear();
    FindMatches_Dir_Recursive(color, TempList, SQR_DIR::TOP);
    FindMatches_Dir_Recursive(color, TempList, SQR_DIR::BOTTOM);
    if (TempList.size() > 1) addUnique();
    TempList.clear();
    if (FindMatches2X2(color, TempList)) addUnique();
    TempList.clear();
    return MatchItemList;
}
