/*
 * Filters messages by minimum level, then hands them to the optional sink and, unless quiet, to
 * stderr. The settings are shared by the whole process.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {
namespace {
LogLevel g_min = LogLevel::Info;
bool g_quiet = false;
// Constructed on first use, so logging works even during another file's static initialisation.
std::function<void(LogLevel, std::string_view)>& Sink() {
    static std::function<void(LogLevel, std::string_view)> sink;
    return sink;
}
const char* Name(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    if (level < g_min) return;
    if (Sink()) Sink()(level, message);
    // A string_view need not end in a NUL, so its length is passed as the precision.
    if (!g_quiet) std::fprintf(stderr, "[%s] %.*s\n", Name(level), int(message.size()), message.data());
}
void Log::SetMinLevel(LogLevel level) { g_min = level; }
LogLevel Log::MinLevel() { return g_min; }
void Log::SetSink(std::function<void(LogLevel, std::string_view)> sink) { Sink() = std::move(sink); }
void Log::SetQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace engine
