// The debug log gate: messages reach the engine log only when their switch is on. Every switch
// is off in the shipped game, so it logs nothing; tests and tools may switch them on.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace Util {

struct Debug {
    static inline bool bLog = false;
    static inline bool bLogWarning = false;
    static inline bool bLogError = false;
    static inline bool bLogException = false;

    static void Log(std::string_view message) {
        if (bLog) engine::Log::Info(message);
    }
    static void LogWarning(std::string_view message) {
        if (bLogWarning) engine::Log::Warning(message);
    }
    static void LogError(std::string_view message) {
        if (bLogError) engine::Log::Error(message);
    }
    static void LogException(const std::exception& e) {
        if (bLogException) engine::Log::Error(std::string("exception: ") + e.what());
    }
};

}  // namespace Util
