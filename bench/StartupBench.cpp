// What the start-up spends on its resources, mechanism by mechanism, with the shipped files:
//   BM_SpriteSizes/0   the size of every shipped sprite by rasterising it at scale 1
//   BM_SpriteSizes/1   the same sizes read from the SVG headers (what the atlas does)
//   BM_ReadStartupTables  the six packed tables the start-up reads (Table/…), decrypted and
//                      checked with the archive password
// The whole cold start of the window (first frame, first screen, peak memory) is measured by
// tools/cold-start, which launches the real binary under a virtual display.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Config.h"
#include "engine/res/Resources.h"
#include "engine/res/SvgSize.h"
#include "engine/res/Zip.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ShippedSvgs() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(CRUMBFALL_RESOURCES_DIR) / "sprites"))
        if (e.path().extension() == ".svg")
            if (auto text = engine::Resources::ReadWholeFile(e.path())) out.push_back(std::move(*text));
    return out;
}

void BM_SpriteSizes(benchmark::State& state) {
    const std::vector<std::string> svgs = ShippedSvgs();
    const bool fromHeader = state.range(0) == 1;
    for (auto _ : state) {
        int64_t area = 0;
        for (const std::string& svg : svgs) {
            if (fromHeader) {
                if (auto size = engine::SvgHeaderSize(svg)) area += int64_t(size->width) * size->height;
                continue;
            }
            SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
            SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, 0, 0);
            SDL_RWclose(rw);
            if (s) area += int64_t(s->w) * s->h;
            SDL_FreeSurface(s);
        }
        benchmark::DoNotOptimize(area);
    }
    state.counters["sprites"] = double(svgs.size());
}
BENCHMARK(BM_SpriteSizes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadStartupTables(benchmark::State& state) {
    const fs::path root = CRUMBFALL_RESOURCES_DIR;
    engine::Config::Load(root / "config" / "settings.json");
    const std::string password = engine::PasswordFromHex(engine::Config::Get().GetString("archive_password_hex"));
    std::vector<std::string> archives;
    for (const char* name : {"Text", "01_store", "02_gpgs", "03_daily_reward", "04_buyprice", "05_freeBox"})
        if (auto bytes = engine::Resources::ReadWholeFile(root / "Table" / (std::string(name) + ".zip")))
            archives.push_back(std::move(*bytes));
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& a : archives) {
            engine::Zip::ReadResult r = engine::Zip::ReadFirstEntry(std::string_view(a), password);
            if (!r) state.SkipWithError(r.message.c_str());
            bytes += r.data ? r.data->size() : 0;
        }
    }
    state.counters["archives"] = double(archives.size());
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_ReadStartupTables)->Unit(benchmark::kMillisecond);

}  // namespace
