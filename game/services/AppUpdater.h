// In-app update: at start-up, ask the store whether a newer version is offered and, when it
// is, run the store's immediate (full-screen, blocking) update flow. The start-up waits for
// the check. Failures end the check quietly: no message, no retry.
#pragma once

#include "engine/routine/Routine.h"

class AppUpdater {
public:
    // Made on first use and kept for the run.
    static AppUpdater* Instance();
    // The update check, a routine that the caller runs and waits for.
    engine::Routine CheckForUpdate();
};
