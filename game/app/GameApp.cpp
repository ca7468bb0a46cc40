#include "game/app/GameApp.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "engine/app/Loop.h"
#include "engine/core/FileIo.h"
#include "engine/core/Log.h"
#include "engine/text/UrlOpener.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/res/Resources.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/app/Bot.h"
#include "game/app/DemoScene.h"
#include "game/app/PlayScript.h"
#include "game/app/PlayScene.h"
#include "game/app/SceneHost.h"
#include "game/app/UiDemoScene.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"
#include "game/core/TimeManager.h"
#include "game/editor/EditorScene.h"
#include "game/editor/EditorTestRun.h"
#include "game/match/MatchManager.h"
#include "game/ui/WindowManager.h"

namespace crumbfall {

namespace {

// Closing the window quits. Escape is the back key: the window manager answers it in the
// game; the demo screens, which have none, leave on it.
class AppKeys : public engine::Component {
public:
    void Update() override {
        engine::Input& in = engine::Input::Get();
        // The editor and its test runs answer the back key themselves.
        if (in.backPressed() && (EditorScene::Instance || EditorTestRun::Instance)) return;
        if (in.quitRequested() || (in.backPressed() && !WindowManager::instance)) engine::App::Get()->Quit();
    }
};

// --stage N: once the start-up has run, opens stage N's field and starts play at once.
class StageLauncher : public engine::Component {
public:
    int stage = 0;
    std::optional<Stage> file;  // --stage-file: this level instead of a packaged one
    std::string fileName;       // and the name it is shown by
    Bot* bot = nullptr;         // --bot: starts with the level
    bool tutorial = false;      // --tutorial: the stage's pages show, as after the goal window
    void Update() override {
        GameManager* gm = GameManager::Instance;
        if (done || !gm || !gm->m_startupDone || !MatchManager::Instance) return;
        done = true;
        MatchManager::Instance->SetBackground(stage);
        if (file) {
            gm->SetGameState(GAMESTATE::ThreeMatch);
            MatchManager::Instance->m_StageIndex = stage;
            MatchManager::Instance->m_LevelFromFile = true;
            MatchManager::Instance->m_LevelFile = *file;
            MatchManager::Instance->m_LevelName = fileName;
            MatchManager::Instance->StartGame(*file);
        } else {
            MatchManager::Instance->StartGame(stage);
        }
        if (bot) {
            bot->stage = stage;
            bot->Begin();
        }
        if (MatchManager::Instance->m_CSD && MatchManager::Instance->m_loadError.empty()) {
            if (WindowManager::instance) WindowManager::instance->CloseAll();
            if (tutorial) MatchManager::Instance->TutorialCheck();
            MatchManager::Instance->SetMatchState(MatchState::Playing);
        }
    }

private:
    bool done = false;
};

}  // namespace

SceneHost* AddEditorScenes(const engine::AppConfig& cfg, const Options& opts) {
    auto* host = engine::GameObject::Create("SceneHost")->AddComponent<SceneHost>();
    EditorSceneOptions editorOpts;
    editorOpts.resourcesDir = cfg.resourcesDir;
    editorOpts.dataDir = engine::PlayerPrefs::DataDir();
    editorOpts.file = opts.editorFile;
    host->builders["EditorMode"] = [editorOpts]() mutable {
        BuildEditorScene(editorOpts);
        editorOpts.file.clear();  // a later visit comes back to the stage the editor had
    };
    // A test run from the editor: the game starts straight on the play screen with the stage
    // handed over, and clearing it does not count as progress.
    host->builders["Threematch"] = [] {
        PlaySceneOptions playOpts;
        playOpts.playFromEditor = true;
        BuildPlayScene(playOpts);
        GameManager::Instance->m_Agreement = false;
        EditorHandOff& h = EditorHandOff::Get();
        if (h.play) {
            auto* run = engine::GameObject::Create("EditorTestRun")->AddComponent<EditorTestRun>();
            run->stage = std::move(*h.play);
            run->stageNumber = h.playNumber;
            h.play.reset();
        }
    };
    return host;
}

std::optional<Stage> LoadStageFile(const std::string& path, std::string& why) {
    // A level is a few dozen kilobytes; anything far beyond is not one (and must not cost the
    // memory of parsing it).
    constexpr size_t kMaxLevelBytes = 4u << 20;
    engine::FileRead read = engine::ReadRegularFile(path, kMaxLevelBytes);
    switch (read.status) {
        case engine::ReadStatus::Ok: break;
        case engine::ReadStatus::Missing: why = "no such level file"; return std::nullopt;
        case engine::ReadStatus::TooLarge: why = "too large for a level file (" + read.error + ")"; return std::nullopt;
        default: why = "the file cannot be read (" + read.error + ")"; return std::nullopt;
    }
    return LoadStageText(read.data, why);
}

std::optional<Stage> LoadStageText(std::string_view text, std::string& why) {
    std::optional<Stage> s = DataManager::FromText<Stage>(text, &why);
    if (!s) {
        if (why.empty()) why = "not a level file";
        return std::nullopt;
    }
    why = s->PlayProblem();
    if (!why.empty()) return std::nullopt;
    return s;
}

std::string FindResourcesDir(const Options& opts) {
    if (!opts.resourcesDir.empty()) return opts.resourcesDir;
    return engine::Resources::DefaultRoot().string();
}

std::string CheckRunOptions(const Options& opts, const std::string& resourcesDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (opts.stage > 0 && !(opts.demo || opts.uiDemo)) {
        const fs::path stages = fs::path(resourcesDir) / "Data" / "Stage";
        if (!fs::is_regular_file(stages / (std::to_string(opts.stage) + ".zip"), ec)) {
            int last = 0;
            while (fs::is_regular_file(stages / (std::to_string(last + 1) + ".zip"), ec)) ++last;
            return "--stage " + std::to_string(opts.stage) + ": no such stage (the stages are 1 to " +
                   std::to_string(last) + ")";
        }
    }
    if (!opts.dataDir.empty()) {
        const fs::path dir(opts.dataDir);
        fs::create_directories(dir, ec);
        if (!fs::is_directory(dir, ec))
            return "--data-dir " + opts.dataDir + ": not a folder" + (ec ? " (" + ec.message() + ")" : "");
        // Writing is the only sure test (permissions, a read-only disk).
        const fs::path probe = dir / ".crumbfall-write-test";
        std::string why;
        if (!engine::WriteFileAtomically(probe, "", &why)) return "--data-dir " + opts.dataDir + ": cannot write there";
        fs::remove(probe, ec);
    }
    return {};
}

int RunGame(const Options& opts) {
    engine::AppConfig cfg;
    cfg.headless = opts.headless;
    cfg.renderHeadless = opts.headless && opts.drawFrames;
    cfg.renderer = opts.renderer;
    cfg.seed = opts.seed;
    cfg.resourcesDir = FindResourcesDir(opts);
    cfg.dataDir = opts.dataDir;
    if (std::string bad = CheckRunOptions(opts, cfg.resourcesDir); !bad.empty()) {
        std::fprintf(stderr, "crumbfall: %s\n", bad.c_str());
        return 2;
    }
    // Headless runs open no browser or mail app: the link a player would open is logged.
    if (opts.headless)
        engine::SetUrlOpenBackend([](const std::string& url) {
            engine::Log::Info("open link: " + url);
            return true;
        });
    if (opts.editor) {  // the editor is a desktop tool: a landscape window
        cfg.width = 1280;
        cfg.height = 800;
    }
    if (opts.width > 0) {
        cfg.width = opts.width;
        cfg.height = opts.height;
    }
    // A level file is read before anything starts, so that a bad one only costs a message.
    std::optional<Stage> level;
    if (!opts.stageFile.empty()) {
        std::string why;
        level = LoadStageFile(opts.stageFile, why);
        if (!level) {
            std::fprintf(stderr, "crumbfall: %s: %s\n", opts.stageFile.c_str(), why.c_str());
            return 2;
        }
    }
    // So is the play script: an unreadable file is status 2, a bad line status 3.
    std::vector<ScriptLine> script;
    if (!opts.script.empty()) {
        // Regular files only (a FIFO would block), and of a script's size.
        const engine::FileRead text = engine::ReadRegularFile(opts.script, size_t(4) << 20);
        if (!text.ok()) {
            std::fprintf(stderr, "crumbfall: script %s: cannot be read (%s)\n", opts.script.c_str(),
                         text.error.c_str());
            return 2;
        }
        std::string error;
        if (!ParsePlayScript(text.data, script, error)) {
            std::fprintf(stderr, "crumbfall: script %s: %s\n", opts.script.c_str(), error.c_str());
            return 3;
        }
    }
    engine::App app(cfg);
    if (!app.Init()) return 1;
    int status = 0;
    Bot* bot = nullptr;
    {
        engine::Scene scene;
        engine::GameObject* keys = engine::GameObject::Create("AppKeys");
        keys->AddComponent<AppKeys>();
        SceneHost* host = nullptr;
        std::unique_ptr<DemoScene> demo;
        std::unique_ptr<UiDemoScene> uiDemo;
        if (opts.uiDemo) {
            engine::Resources::SetRoot(cfg.resourcesDir);
            uiDemo = BuildUiDemoScene();
        } else if (opts.demo) {
            engine::Resources::SetRoot(cfg.resourcesDir);
            demo = BuildDemoScene();
        } else if (opts.editor) {
            if (!PrepareRuntime(cfg.resourcesDir, cfg.dataDir)) return 1;
            host = AddEditorScenes(cfg, opts);
            host->keep.push_back(keys->handle());
            host->current = "EditorMode";
            host->builders["EditorMode"]();
        } else {
            if (!PrepareRuntime(cfg.resourcesDir, cfg.dataDir)) return 1;
            TimeManager::s_timeServerOverride = opts.timeServer;
            PlaySceneOptions playOpts;
            playOpts.playFromEditor = opts.stage > 0 || level;  // the start-up ends on the play screen
            const bool developerStart = opts.stage > 0 || level.has_value();
            playOpts.tutorials = !developerStart || opts.tutorial;
            auto startGame = [playOpts, lang = opts.lang] {
                BuildPlayScene(playOpts);
                if (!lang.empty()) GameManager::Instance->m_forcedLanguage = lang;
            };
            // The window build opens on the logo; headless runs start the game at once.
            if (!opts.headless && !developerStart)
                BuildSplashScene(startGame);
            else
                startGame();
            // MatchManager::GoToEditor switches to the editor scene.
            host = AddEditorScenes(cfg, opts);
            host->keep.push_back(keys->handle());
            host->current = "Threematch";
            if (developerStart) {
                GameManager::Instance->m_Agreement = false;
                auto* launcher = engine::GameObject::Create("StageLauncher")->AddComponent<StageLauncher>();
                launcher->stage = opts.stage;
                launcher->file = level;
                if (level) launcher->fileName = std::filesystem::path(opts.stageFile).stem().string();
                launcher->tutorial = opts.tutorial;
                if (opts.bot) {
                    bot = engine::GameObject::Create("Bot")->AddComponent<Bot>();
                    bot->seed = opts.seed ? opts.seed : 1;
                    launcher->bot = bot;
                }
            }
        }
        app.onPause = [](bool paused) {
            // The ads first: returning to the app looks at whether an ad is still on screen.
            if (AdManager::Instance) AdManager::Instance->OnApplicationPause(paused);
            if (WindowManager::instance) WindowManager::instance->OnApplicationPause(paused);
        };
        app.onQuit = [] {
            if (GameManager::Instance) GameManager::Instance->OnApplicationQuit();
            if (TimeManager::Instance) TimeManager::Instance->OnApplicationQuit();
            if (FirebaseManager::Instance) FirebaseManager::Instance->OnApplicationQuit();
        };

        if (!opts.script.empty()) {
            PlayScriptRunner runner(app, std::move(script));
            std::string error;
            if (!runner.Run(error)) {
                std::fprintf(stderr, "crumbfall: script %s: %s\n", opts.script.c_str(), error.c_str());
                status = 3;
            }
            // In the window the game goes on after the script until the player closes it.
            if (!opts.headless && !runner.quit() && status == 0) {
                app.Run();
            } else if (app.onQuit) {
                app.onQuit();
            }
        } else if (opts.headless && bot) {
            // The bot's run: frames until it has its answer (its own frame cap ends it too).
            while (!bot->done && !app.quitRequested()) app.RunFrame();
            std::printf("%s\n", bot->result.ToJson().c_str());
            std::fflush(stdout);
            if (bot->result.result != "clear" && bot->result.result != "fail") status = 3;
            if (app.onQuit) app.onQuit();
        } else if (opts.headless) {
            if (opts.frames >= 0) {
                app.RunFrames(opts.frames);
            } else if (opts.editor) {
                app.RunFrames(60);
            } else {
                // Run the start-up through, then a second for the first screen to settle. A
                // first launch stops at the terms agreement, which only a player can accept.
                const int kMaxFrames = 60 * 60;
                int frames = 0;
                auto waitingForTerms = [] {
                    return WindowManager::instance && WindowManager::instance->IsActive(WindowIds::agreement_window);
                };
                while (frames < kMaxFrames && !app.quitRequested() &&
                       !(GameManager::Instance && GameManager::Instance->m_startupDone) && !waitingForTerms()) {
                    app.RunFrame();
                    ++frames;
                }
                app.RunFrames(60);
                if (waitingForTerms()) {
                    engine::Log::Info("start-up: waiting for the player to accept the terms");
                } else if (GameManager::Instance && !GameManager::Instance->m_startupDone) {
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
