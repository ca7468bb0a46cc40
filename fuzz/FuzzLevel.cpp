// Fuzz target: a level file through the loader a --stage-file run uses and, when it loads, the
// level start, its first settle, one move and the settle after it, headless.
//
// A board that is neither waiting for the player nor ended when the frame budget runs out, or a
// level the settle watchdog had to end, is a finding (abort), so that every freeze shows.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/object/GameObject.h"
#include "game/app/GameApp.h"
#include "game/app/PlayScene.h"
#include "game/board/Board.h"
#include "game/core/GameManager.h"
#include "game/match/MatchManager.h"
#include "game/ui/MissionWindow.h"
#include "game/ui/WindowManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct World {
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Scene> scene;
    bool watchdogFired = false;
};

World& Get() {
    static World* w = [] {
        auto* world = new World;
        engine::Log::SetQuiet(true);
        engine::Log::SetSink([world](engine::LogLevel l, std::string_view m) {
            if (l == engine::LogLevel::Error && m.find("match: stage") != std::string_view::npos)
                world->watchdogFired = true;
        });
        engine::AppConfig cfg;
        cfg.headless = true;
        cfg.seed = 1;
        cfg.resourcesDir = fuzzsupport::ResourcesDir();
        world->app = std::make_unique<engine::App>(cfg);
        if (!world->app->Init()) std::abort();
        world->scene = std::make_unique<engine::Scene>();
        if (!PrepareRuntime(cfg.resourcesDir, fuzzsupport::TempDir("level"))) std::abort();
        PlaySceneOptions opts;
        opts.playFromEditor = true;
        BuildPlayScene(opts);
        GameManager::Instance->m_Agreement = false;
        MissionWindow::AutoDismissSeconds = 0;
        for (int i = 0; i < 600 && !GameManager::Instance->m_startupDone; ++i) world->app->RunFrame();
        if (!GameManager::Instance->m_startupDone) std::abort();
        return world;
    }();
    return *w;
}

bool Waiting(const MatchManager& mm) {
    return mm.m_MatchState == MatchState::Playing && mm.m_StepType == StepType::Wait && !mm.isSwitching;
}
bool Ended(const MatchManager& mm) {
    return mm.m_MatchState == MatchState::GameFail || mm.m_MatchState == MatchState::GameClear ||
           mm.m_MatchState == MatchState::PrepareGame;
}

// Frames until the level waits or ends; false when the budget runs out first.
bool Settle(World& w, MatchManager& mm, int budget) {
    for (int i = 0; i < budget; ++i) {
        if (Waiting(mm) || Ended(mm)) return true;
        w.app->RunFrame();
    }
    return Waiting(mm) || Ended(mm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = Get();
    std::string why;
    std::optional<Stage> level =
        crumbfall::LoadStageText(std::string_view(reinterpret_cast<const char*>(data), size), why);
    if (!level) return 0;
    MatchManager* mm = MatchManager::Instance;
    engine::Random::SeedAll(size);
    w.watchdogFired = false;
    mm->m_StageIndex = 0;
    mm->m_LevelFromFile = true;
    GameManager::Instance->SetGameState(GAMESTATE::ThreeMatch);
    mm->StartGame(*level);
    if (WindowManager::instance) WindowManager::instance->CloseAll();
    mm->SetMatchState(MatchState::Playing);
    // The watchdog's own bound plus a margin: a board still busy then is frozen.
    const int budget = int(MatchManager::SettleWatchdogSeconds * 60) + 600;
    if (!Settle(w, *mm, budget)) std::abort();
    if (Waiting(*mm)) {
        for (Board* b : mm->m_ListBoard) {
            std::vector<Board*> to = mm->GetCanSwitching(b);
            if (!to.empty() && b->m_item && to.front()->m_item) {
                mm->Switching(b->m_item, to.front()->m_item);
                break;
            }
        }
        w.app->RunFrame();
        if (!Settle(w, *mm, budget)) std::abort();
    }
    if (w.watchdogFired && std::getenv("CRUMBFALL_FUZZ_WATCHDOG_OK") == nullptr) std::abort();
    // Back to a quiet field for the next input.
    if (WindowManager::instance) WindowManager::instance->CloseAll();
    mm->m_MatchState = MatchState::PrepareGame;
    for (int i = 0; i < 3; ++i) w.app->RunFrame();
    return 0;
}
