// The field as text, one line per row and one character per cell, for tests, the play
// script's dump and logs:
//   R Y G B P O   a plain piece of that colour
//   r y g b p o   another coloured piece (a special piece, a chameleon, ...)
//   x             a colourless piece
//   .             a cell that can hold a piece and holds none
//   #             a cell that never holds one
#pragma once

#include <string>
#include <vector>

class Board;
class MatchManager;

char BoardCellChar(const Board* b);
// Nine rows of nine characters (empty when there is no field).
std::vector<std::string> BoardTextRows(const MatchManager& match);
