// The difficulty tool's worker: boots the game headless once and lets the bot play each given
// level file with each given seed, the way `crumbfall --headless --bot --stage-file` plays one.
// One JSON line per run on stdout: the bot's line with the seed and the file added.
//
//   crumbfall_difficulty --resources DIR --seeds FIRST LAST FILE...
//
// The driver (tools/difficulty/run) starts a few of these side by side, each on its own share
// of the stages, and builds the table and the curve from their lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/tween/Tween.h"
#include "game/app/Bot.h"
#include "game/app/GameApp.h"
#include "game/app/PlayScene.h"
#include "game/core/GameManager.h"
#include "game/match/MatchManager.h"
#include "game/ui/WindowManager.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: crumbfall_difficulty --resources DIR --seeds FIRST LAST FILE...\n");
    return 2;
}

std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// "12.txt" -> 12; 0 when the name is not a number.
int StageNumberOf(const std::filesystem::path& p) {
    const std::string stem = p.stem().string();
    if (stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atoi(stem.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path resources;
    uint64_t first = 1, last = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--resources" && i + 1 < argc) {
            resources = argv[++i];
        } else if (a == "--seeds" && i + 2 < argc) {
            first = std::strtoull(argv[++i], nullptr, 10);
            last = std::strtoull(argv[++i], nullptr, 10);
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    if (resources.empty() || files.empty() || first == 0 || last < first) return Usage();

    // Every file must load before any play starts: a bad file is the designer's first news.
    std::vector<std::pair<std::string, Stage>> stages;
    for (const std::string& f : files) {
        std::string why;
        std::optional<Stage> s = crumbfall::LoadStageFile(f, why);
        if (!s) {
            std::fprintf(stderr, "%s: %s\n", f.c_str(), why.c_str());
            return 2;
        }
        stages.emplace_back(f, std::move(*s));
    }

    engine::Log::SetQuiet(true);
    engine::AppConfig cfg;
    cfg.headless = true;
    cfg.seed = first;
    cfg.resourcesDir = resources.string();
    auto app = std::make_unique<engine::App>(cfg);
    if (!app->Init()) {
        std::fprintf(stderr, "the app did not start\n");
        return 2;
    }
    const auto data = std::filesystem::temp_directory_path() /
                      ("crumbfall-difficulty-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(data);
    int status = 0;
    {
        engine::Scene scene;
        if (!PrepareRuntime(resources, data)) {
            std::fprintf(stderr, "no resources in %s\n", resources.string().c_str());
            return 2;
        }
        // The editor's test run: straight onto the play screen, no progress kept.
        PlaySceneOptions opts;
        opts.playFromEditor = true;
        BuildPlayScene(opts);
        GameManager::Instance->m_Agreement = false;
        for (int i = 0; i < 3600 && !GameManager::Instance->m_startupDone; ++i) app->RunFrame();
        GameManager::Instance->SetGameState(GAMESTATE::ThreeMatch);
        Bot* bot = engine::GameObject::Create("Bot")->AddComponent<Bot>();
        for (const auto& [file, level] : stages) {
            for (uint64_t seed = first; seed <= last; ++seed) {
                engine::Random::SeedAll(seed);
                if (WindowManager::instance) WindowManager::instance->CloseAll();
                const int number = StageNumberOf(file);
                MatchManager::Instance->m_StageIndex = number;
                MatchManager::Instance->StartGame(level);
                bot->seed = seed;
                bot->stage = number;
                bot->Begin();
                while (!bot->done) app->RunFrame();
                std::string line = bot->result.ToJson();
                line.pop_back();  // the closing brace
                line += ",\"seed\":" + std::to_string(seed) + ",\"file\":\"" + Escaped(file) + "\"}";
                std::printf("%s\n", line.c_str());
                std::fflush(stdout);
                if (bot->result.result == "timeout" || !bot->result.violations.empty()) status = 1;
            }
        }
        engine::TweenEngine::Instance().Clear();
    }
    engine::RoutineScheduler::Get().Clear();
    engine::DelayedCalls::Get().Clear();
    engine::PlayerPrefs::Close();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}
