// The looks of the match engine's merges: particle bursts at cells and the piece copies that
// fly into a new special piece. Only looks: nothing here changes the board.
#pragma once

#include <vector>

#include "engine/core/Math.h"

class Board;
class Item;

namespace MatchEffects {

void ItemSpecialEffect(engine::Vec3 pos);
void ItemChangeEffect(engine::Vec3 pos);
// A copy of the cell's piece, 1 nearer the viewer, that swells and then flies to `target`
// over `flyTime` seconds, ending at `endScale`. None when the cell has no piece.
Item* FlyCopy(Board* bd, engine::Vec3 target, float flyTime, float endScale);
// Gives the copies back to the pool after `seconds`.
void RestoreLater(std::vector<Item*> copies, float seconds);
// A new level: copies still waiting are forgotten (the pool took them back).
void NewLevel();

}  // namespace MatchEffects
