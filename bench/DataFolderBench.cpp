// Start-up against a hostile data folder: a 300 MB store (refused at once by its size), the
// largest store that is still read, 60,000 notifications that fell due while the game was away
// (a file past the size limit: refused) and the most that still fit in the file (read, then
// dropped in one pass). The files are made once in a temporary folder; each iteration opens them as the game's
// start-up does. Goal: well under a second each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "engine/store/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchDir(const std::string& tag) {
    auto p = fs::temp_directory_path() / ("crumbfall-bench-" + tag + "-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

// A store file of about `bytes` bytes of real entries.
void WriteStore(const fs::path& file, size_t bytes) {
    std::ofstream out(file, std::ios::binary);
    out << "{\n";
    const std::string value(200, 'v');
    size_t written = 2;
    for (size_t i = 0; written < bytes; ++i) {
        const std::string line = "\t\"key" + std::to_string(i) + "\": \"" + value + "\",\n";
        out << line;
        written += line.size();
    }
    out << "\t\"last\": \"x\"\n}\n";
}

void StoreStartup(benchmark::State& state, size_t bytes) {
    engine::Log::SetQuiet(true);
    const fs::path dir = BenchDir("store");
    const fs::path file = dir / engine::PlayerPrefs::kFileName;
    const fs::path keep = dir / "original.json";
    WriteStore(keep, bytes);
    size_t keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        for (auto& e : fs::directory_iterator(dir)) if (e.path() != keep) fs::remove_all(e.path(), ec);
        fs::create_hard_link(keep, file, ec);
        state.ResumeTiming();
        engine::PlayerPrefs::Open(dir);
        keys = engine::PlayerPrefs::Count();
        engine::PlayerPrefs::Save();
    }
    state.counters["keys"] = double(keys);
    state.counters["MB"] = double(bytes) / (1 << 20);
    engine::PlayerPrefs::Close();
    fs::remove_all(dir);
}

void BM_StartupWith300MBStore(benchmark::State& state) { StoreStartup(state, size_t(300) << 20); }
void BM_StartupWithLargestReadStore(benchmark::State& state) {
    StoreStartup(state, engine::PlayerPrefs::kMaxFileBytes - 4096);
}

void DueNotificationsStartup(benchmark::State& state, int count) {
    engine::Log::SetQuiet(true);
    const fs::path dir = BenchDir("notifications");
    const fs::path file = dir / engine::Notifications::kFileName;
    const fs::path keep = dir / "original.json";
    {
        std::ofstream out(keep, std::ios::binary);
        out << R"({"channels":[{"id":"HotTime","name":"Hot time","importance":4}],"scheduled":[)";
        for (int i = 1; i <= count; ++i)
            out << (i > 1 ? "," : "") << R"({"id":)" << i
                << R"(,"channel":"HotTime","title":"Hot time","text":"Coins are waiting","fireTime":)"
                << 1700000000 + i << R"(,"bigText":true,"showTimestamp":true})";
        out << "]}";
    }
    auto& n = engine::Notifications::Get();
    size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove(file, ec);
        fs::copy_file(keep, file, ec);
        n.Reset();
        n.show = [&shown](const engine::Notification&) { ++shown; };
        state.ResumeTiming();
        n.Open(dir);
        n.Update(std::chrono::system_clock::now());
    }
    state.counters["shown_per_start"] = double(shown) / double(state.iterations());
    state.counters["left"] = double(n.Scheduled().size());
    n.Reset();
    fs::remove_all(dir);
}

void BM_StartupWith60000DueNotifications(benchmark::State& state) { DueNotificationsStartup(state, 60000); }
// About as many as fit under the file's size limit.
void BM_StartupWith7000DueNotifications(benchmark::State& state) { DueNotificationsStartup(state, 7000); }

}  // namespace

BENCHMARK(BM_StartupWith300MBStore)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupWithLargestReadStore)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupWith60000DueNotifications)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupWith7000DueNotifications)->Unit(benchmark::kMillisecond)->Iterations(5);
