/*
 * Measures elapsed seconds on the monotonic steady clock, counted from this function's first call.
 */
#include "engine/app/Time.h"

#include <chrono>

namespace engine {

double Time::realtimeSinceStartup() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace engine
