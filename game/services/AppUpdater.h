// In-app update. This stand-in has no store to ask: the check ends at once.
#pragma once

#include "engine/routine/Routine.h"

class AppUpdater {
public:
    static AppUpdater* Instance() {
        static AppUpdater u;
        return &u;
    }
    engine::Routine CheckForUpdate() { co_return; }
};
