// The engine log: one line per message with a level, to stderr and to an optional capture.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class Log {
public:
    static void Write(LogLevel level, std::string_view message);
    static void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
    static void Info(std::string_view m) { Write(LogLevel::Info, m); }
    static void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
    static void Error(std::string_view m) { Write(LogLevel::Error, m); }

    // Messages below this level are dropped (default Info).
    static void SetMinLevel(LogLevel level);
    static LogLevel MinLevel();
    // An extra sink (tests read the log through it). Pass nullptr to remove.
    static void SetSink(std::function<void(LogLevel, std::string_view)> sink);
    // Silence stderr output (the sink still receives messages).
    static void SetQuiet(bool quiet);
};

}  // namespace engine
