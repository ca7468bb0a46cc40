// Fuzz target: the notification store reading whatever stands in notifications.json, then a
// frame's bookkeeping (due ones shown and dropped, one more scheduled).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        engine::Log::SetQuiet(true);
        return fuzzsupport::TempDir("notifications");
    }();
    // The folder is kept for the whole process, so it is emptied first: a file left by an earlier
    // input would otherwise change what this one does.
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before Open looks for it.
    std::ofstream(dir / engine::Notifications::kFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    auto& n = engine::Notifications::Get();
    n.Reset();
    n.show = [](const engine::Notification&) {};
    n.Open(dir);
    n.Update(std::chrono::system_clock::now());
    engine::Notification next;
    next.title = "t";
    // Due in one hour, while the second Update is told it is two hours from now, so the entry
    // comes due without any waiting.
    next.fireTime = std::chrono::system_clock::now() + std::chrono::hours(1);
    n.Send(next);
    n.Update(std::chrono::system_clock::now() + std::chrono::hours(2));
    n.Reset();
    return 0;
}
