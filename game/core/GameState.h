// The three screen states.
#pragma once

enum class GAMESTATE : int { Main = 0, WorldMap = 1, ThreeMatch = 2 };
