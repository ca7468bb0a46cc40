#include "game/app/GameApp.h"

#include <filesystem>

#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"

namespace crumbfall {

std::string FindResourcesDir(const Options& opts) {
    namespace fs = std::filesystem;
    if (!opts.resourcesDir.empty()) return opts.resourcesDir;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path p = exe.parent_path() / "resources";
        if (fs::is_directory(p)) return p.string();
    }
    return "resources";
}

int RunGame(const Options& opts) {
    engine::AppConfig cfg;
    cfg.headless = opts.headless;
    cfg.seed = opts.seed;
    cfg.resourcesDir = FindResourcesDir(opts);
    cfg.dataDir = opts.dataDir;
    engine::App app(cfg);
    if (!app.Init()) return 1;
    engine::Scene scene;

    if (opts.headless) {
        app.RunFrames(opts.frames < 0 ? 1 : opts.frames);
    } else {
        app.Run();
    }
    if (!opts.screenshot.empty() && !app.SaveScreenshot(opts.screenshot)) return 1;
    return 0;
}

}  // namespace crumbfall
