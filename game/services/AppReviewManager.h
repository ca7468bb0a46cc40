// In-app review: the store's review flow, started when the player accepts the rating
// prompt. It runs on its own to its end (closing the prompt does not stop it); a failed
// request simply ends it.
#pragma once

#include "engine/routine/Routine.h"

class AppReviewManager {
public:
    // Made on first use and kept for the run.
    static AppReviewManager* Instance();
    // The review flow, a routine that the caller starts and does not wait for.
    engine::Routine LaunchReviewFlow();
    // Starts the review flow on a runner of its own that outlives every window.
    void StartReviewFlow();
};
