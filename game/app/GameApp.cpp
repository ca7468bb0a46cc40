#include "game/app/GameApp.h"

#include <filesystem>

#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/res/Resources.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/app/DemoScene.h"
#include "game/app/PlayScene.h"
#include "game/app/UiDemoScene.h"
#include "game/core/GameManager.h"
#include "game/core/TimeManager.h"

namespace crumbfall {

namespace {

// Escape (the back key) quits while nothing else answers it yet.
class AppKeys : public engine::Component {
public:
    void Update() override {
        if (engine::Input::Get().backPressed() || engine::Input::Get().quitRequested()) engine::App::Get()->Quit();
    }
};

}  // namespace

std::string FindResourcesDir(const Options& opts) {
    if (!opts.resourcesDir.empty()) return opts.resourcesDir;
    return engine::Resources::DefaultRoot().string();
}

int RunGame(const Options& opts) {
    engine::AppConfig cfg;
    cfg.headless = opts.headless;
    cfg.seed = opts.seed;
    cfg.resourcesDir = FindResourcesDir(opts);
    cfg.dataDir = opts.dataDir;
    engine::App app(cfg);
    if (!app.Init()) return 1;
    int status = 0;
    {
        engine::Scene scene;
        engine::GameObject::Create("AppKeys")->AddComponent<AppKeys>();
        std::unique_ptr<DemoScene> demo;
        std::unique_ptr<UiDemoScene> uiDemo;
        if (opts.uiDemo) {
            engine::Resources::SetRoot(cfg.resourcesDir);
            uiDemo = BuildUiDemoScene();
        } else if (opts.demo) {
            engine::Resources::SetRoot(cfg.resourcesDir);
            demo = BuildDemoScene();
        } else {
            if (!PrepareRuntime(cfg.resourcesDir, cfg.dataDir)) return 1;
            BuildPlayScene();
            if (!opts.lang.empty()) GameManager::Instance->m_forcedLanguage = opts.lang;
        }
        app.onQuit = [] {
            if (GameManager::Instance) GameManager::Instance->OnApplicationQuit();
            if (TimeManager::Instance) TimeManager::Instance->OnApplicationQuit();
        };

        if (opts.headless) {
            if (opts.frames >= 0) {
                app.RunFrames(opts.frames);
            } else {
                // Run the start-up through, then a second for the first screen to settle.
                const int kMaxFrames = 60 * 60;
                int frames = 0;
                while (frames < kMaxFrames && !app.quitRequested() &&
                       !(GameManager::Instance && GameManager::Instance->m_startupDone)) {
                    app.RunFrame();
                    ++frames;
                }
                app.RunFrames(60);
                if (GameManager::Instance && !GameManager::Instance->m_startupDone) {
                    engine::Log::Error("start-up did not finish");
                    status = 1;
                }
            }
            if (app.onQuit) app.onQuit();
        } else {
            app.Run();
        }
        if (!opts.screenshot.empty() && !app.SaveScreenshot(opts.screenshot)) status = 1;
        demo.reset();
        uiDemo.reset();
        engine::TweenEngine::Instance().Clear();
    }
    engine::RoutineScheduler::Get().Clear();
    engine::DelayedCalls::Get().Clear();
    return status;
}

}  // namespace crumbfall
