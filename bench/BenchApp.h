// The app a benchmark runs in: no window, quiet log, a fixed seed, the build's resources.
// draw: every frame is drawn by the offscreen software renderer at 540 x 960.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/app/Loop.h"
#include "engine/core/Log.h"

// Null (and the benchmark marked skipped) when the app cannot start.
inline std::unique_ptr<engine::App> StartBenchApp(benchmark::State& state, uint64_t seed, bool draw = false,
                                                  const std::string& resources = CRUMBFALL_RESOURCES_DIR) {
    engine::Log::SetQuiet(true);
    engine::AppConfig cfg;
    cfg.headless = true;
    cfg.renderHeadless = draw;  // at the default 540 x 960
    cfg.seed = seed;
    cfg.resourcesDir = resources;
    auto app = std::make_unique<engine::App>(cfg);
    if (!app->Init()) {
        state.SkipWithError("app init failed");
        return nullptr;
    }
    return app;
}
