// Builds the app from the options and runs it.
#pragma once

#include "game/app/Options.h"

namespace crumbfall {

// Returns the process exit code.
int RunGame(const Options& opts);
// The resources folder: --resources, else "resources" next to the binary.
std::string FindResourcesDir(const Options& opts);

}  // namespace crumbfall
