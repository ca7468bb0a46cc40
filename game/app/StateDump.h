// A snapshot of the running game as JSON, for the play script's `dump` and for tests: the
// screen, the open windows, what can be tapped and read, and the state of play and of the
// wallet. Fields whose part of the game does not exist at that point are left out.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace crumbfall {

nlohmann::json DumpGameState();

// The screen state's name ("Main", "WorldMap", "ThreeMatch"); empty before the game manager
// exists.
std::string ScreenName();
// The open windows' names, top first.
std::vector<std::string> OpenWindowNames();
// Whether the board is settled and takes a swap.
bool BoardIdle();

}  // namespace crumbfall
