/*
 * Renders the field as text by asking the match for each cell in turn and mapping it to one
 * character; coordinates without a cell come out as '#'.
 */
#include "game/match/BoardText.h"

#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/match/MatchManager.h"

char BoardCellChar(const Board* b) {
    static const char kColor[] = "?RYGBPO?";
    if (!b->m_item) return b->IsPanelItemExist() && !b->IsPanelFixed() ? '.' : '#';
    const int c = static_cast<int>(b->m_item->m_Color);
    if (c < 1 || c > 6) return 'x';
    const char ch = kColor[c];
    // Adding 'a' - 'A' lower-cases the letter, so a red bomb prints as r.
    return b->m_item->m_ItemType == ItemType::Normal ? ch : char(ch - 'A' + 'a');
}

std::vector<std::string> BoardTextRows(const MatchManager& match) {
    std::vector<std::string> rows;
    if (match.m_ListBoard.empty()) return rows;
    for (int y = 0; y < MatchDefine::MaxY; ++y) {
        std::string row;
        for (int x = 0; x < MatchDefine::MaxX; ++x) {
            const Board* b = match.GetBoard(x, y);
            row += b ? BoardCellChar(b) : '#';
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
