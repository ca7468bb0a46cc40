/*
 * Opens the player's stores and assembles the object trees of the splash and the play scene.
 * PrepareRuntime has to succeed first, as it sets the resource root and reads the settings. The
 * splash removes itself and then hands control to a callback. BuildPlayScene creates managers,
 * cameras, screens and the field in a deliberate order, because several of them are reached
 * through static instances that must exist by the time they are used. Board and interface are kept
 * apart by layer, with one camera for each.
 */
#include "game/app/PlayScene.h"

#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"
#include "engine/platform/AnalyticsSink.h"
#include "engine/platform/LocalAdNetwork.h"
#include "engine/platform/Notifications.h"
#include "engine/platform/SharedPreferences.h"
#include "engine/render/Camera.h"
#include "engine/res/Resources.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/board/ItemManager.h"
#include "game/board/PanelManager.h"
#include "game/match/AbilityManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/EffectManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/RewardBox.h"
#include "game/presentation/TutorialManager.h"
#include "game/ui/AdRewardWindow.h"
#include "game/presentation/PlayScreen.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"
#include "game/services/GPGS_Manager.h"
#include "game/services/LocalAd_Manager.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/Screens.h"
#include "game/ui/UiFactory.h"
#include "engine/ui/UIPanel.h"
#include "game/ui/WindowTemplates.h"
#include "engine/ui/UIRoot.h"
#include "game/ui/LayoutHelpers.h"
#include "game/ui/UI_Base.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WorldMapUI.h"

namespace {
// The layer numbers are bit positions in the camera masks: 1u << 5 is 32, which leaves out layer
// 0, so neither camera draws the other's objects.
constexpr int kLayerBoard = 0;
constexpr int kLayerUI = 5;
}  // namespace

// A failure returns before any player store is opened, so the data folder stays untouched,
// although the resource root has already been changed.
bool PrepareRuntime(const std::filesystem::path& resourcesDir, const std::filesystem::path& dataDir) {
    engine::Resources::SetRoot(resourcesDir);
    auto settings = resourcesDir / "config" / "settings.json";
    if (!engine::Config::Load(settings)) {
        engine::Log::Error("cannot read the settings at " + settings.string() +
                           " (build the game first, or give --resources)");
        return false;
    }
    // All four stores below share this one folder. An empty path selects the engine's default.
    std::filesystem::path data = dataDir.empty() ? engine::PlayerPrefs::DefaultDataDir() : dataDir;
    engine::PlayerPrefs::Open(data);
    engine::Notifications::Get().Open(data);
    engine::SharedPreferences::Open(data);
    engine::AnalyticsSink::Get().Open(data);
    return true;
}

void BuildSplashScene(std::function<void()> loadGame) {
    using engine::GameObject;
    ui::RegisterBorders();
    GameObject* root = GameObject::Create("Splash");
    root->SetLayer(kLayerUI);
    GameObject* camObj = GameObject::Create("SplashCamera", root->transform());
    camObj->transform()->SetLocalPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->SetCullingMask(1u << kLayerUI);
    cam->backgroundColor = engine::Color::FromHex(0xFFF3E4);
    auto* uiRoot = root->AddComponent<engine::UIRoot>();
    uiRoot->camera = cam;
    uiRoot->fitWidth = true;
    root->AddComponent<engine::UIPanel>();
    GameObject* logo = ui::Sprite("logo", root->transform(), "logo", {0, 60}, {520, 300}, 1)->gameObject();
    // The logo starts hidden and is handed to the Splash component, which decides when it appears.
    logo->SetActive(false);
    auto* splash = root->AddComponent<Splash>();
    splash->logo = logo;
    // The callback holds a handle, not a pointer, so it can tell when the splash object is already
    // gone and skip the removal. loadGame still runs in that case, and an empty loadGame is
    // skipped.
    engine::ObjectHandle handle = root->handle();
    splash->loadScene = [handle, loadGame = std::move(loadGame)] {
        if (GameObject* r = handle.Get()) GameObject::Destroy(r);
        if (loadGame) loadGame();
    };
}

engine::GameObject* BuildPlayScene(const PlaySceneOptions& opts) {
    using engine::GameObject;
    // Done before the WindowManager exists, so the templates are in place when the first window is
    // asked for.
    RegisterWindowTemplates();

    GameObject* root = GameObject::Create("Threematch");

    GameObject* boardCam = GameObject::Create("MatchCamera", root->transform());
    boardCam->transform()->SetLocalPosition({0, 0, -10});
    auto* matchCamera = boardCam->AddComponent<engine::Camera>();
    matchCamera->SetCullingMask(1u << kLayerBoard);
    matchCamera->SetDepth(0);

    GameObject* uiCam = GameObject::Create("UICamera", root->transform());
    uiCam->transform()->SetLocalPosition({0, 0, -10});
    auto* uiCamera = uiCam->AddComponent<engine::Camera>();
    uiCamera->SetCullingMask(1u << kLayerUI);
    uiCamera->SetDepth(1);
    // The UI camera has the higher depth and draws over the board's picture. Clearing here would
    // wipe out what the board camera has just drawn.
    uiCamera->clearFlags = engine::CameraClearFlags::Nothing;

    GameObject* services = GameObject::Create("Services", root->transform());
    services->AddComponent<ObjectPool>();
    services->AddComponent<TimeManager>();
    services->AddComponent<PlayerAssetManager>();
    // The ad network (a local one) and the adapter over it, which only AdManager calls.
    GameObject* adNetwork = GameObject::Create("AdNetwork", root->transform());
    adNetwork->AddComponent<engine::LocalAdNetwork>();
    // The right side of an assignment is evaluated first since C++17, so LocalAd_Manager is added
    // before AdManager and then stored in it.
    services->AddComponent<AdManager>()->ad_sdk = services->AddComponent<LocalAd_Manager>();
    services->AddComponent<FirebaseManager>();
    services->AddComponent<GPGS_Manager>();

    // GameManager before SoundManager: the sound manager reads the save data when it starts.
    GameObject* gmObj = GameObject::Create("GameManager", root->transform());
    auto* gm = gmObj->AddComponent<GameManager>();
    // Both cameras are assigned before SizeCameras is called, so it finds them set.
    gm->m_matchCamera = matchCamera;
    gm->m_uICamera = uiCamera;
    gm->isPlayFromEditor = opts.playFromEditor;
    gm->SizeCameras();
    // The function reads the saved options anew at every call, so a changed setting is picked up
    // without registering again. Until the game data exists it returns the defaults of
    // SoundOptions. It is registered before the sound manager is first asked for.
    SoundManager::SetOptionsSource([] {
        SoundOptions o;
        if (GameManager::Instance && GameManager::Instance->m_GameData) {
            o.bgm = GameManager::Instance->m_GameData->gameOption.Bg_Snd;
            o.effect = GameManager::Instance->m_GameData->gameOption.Effect_Snd;
        }
        return o;
    });
    // The result is dropped: the call is there to bring the sound manager up at this point.
    SoundManager::Instance();
    // The hot-time gift opens the reward-box window, which pays it (doubled after a video).
    TimeManager::openHotTimeReward = [](const TimeManager::HotTimeRewardOffer& offer) {
        // The window manager is looked up when a gift arrives, because it is created further down
        // in this function. With no manager, or when the window does not open, the offer is logged
        // and dropped.
        WindowManager* wm = WindowManager::instance;
        auto* w = wm ? wm->Open<AdRewardWindow>(WindowIds::ad_reward_window) : nullptr;
        if (!w) {
            engine::Log::Error("the hot-time gift has no reward window to open");
            return;
        }
        w->SetItem(offer.titleText, offer.infoText, AdRewardWindow::FromInt(offer.slotType1),
                   AdRewardWindow::FromInt(offer.slotType2), offer.count1, offer.count2, nullptr);
    };

    GameObject* ui = GameObject::Create("UI", root->transform());
    ui->SetLayer(kLayerUI);
    auto* uiRoot = ui->AddComponent<engine::UIRoot>();
    uiRoot->camera = uiCamera;
    // Phones fit the reference width; the 4:3 and 3:2 tablets fit the height.
    auto* fit = ui->AddComponent<FitController>();
    fit->m_ListPPI_Ratio = {{3, 4}, {2, 3}};
    fit->uiroot = uiRoot;
    {
        // Fits the root to the current screen at once, before the screens below are built under
        // it.
        layout::ScreenInfo s = layout::CurrentScreen();
        fit->Apply(s.width, s.height);
    }

    // The screens are pushed in the order main, world map, play. Code that picks a screen by its
    // position in m_uiRootInfo depends on this order.
    gm->m_uiRootInfo.push_back(BuildMainScreen(ui->transform()));
    UI_WorldMap* map = BuildWorldMap(ui->transform());
    gm->m_uiRootInfo.push_back(map);
    UI_ThreeMatch* play = BuildPlayScreen(ui->transform());
    // The box hangs under the match object when the play screen has one, else under the screen
    // itself.
    RewardBox* rewardBox = BuildRewardBox(play->m_threeMatchObject ? play->m_threeMatchObject->transform() : play->transform());
    gm->m_uiRootInfo.push_back(play);
    // Map and play screen are switched off only after they are fully built, which leaves the main
    // screen as the one showing at the start.
    map->gameObject()->SetActive(false);
    play->gameObject()->SetActive(false);

    GameObject* windows = GameObject::Create("Windows", ui->transform());
    windows->SetLayer(kLayerUI);
    windows->AddComponent<WindowManager>();
    BuildLoadingOverlay(ui->transform());

    // The piece and panel factories, before the field that uses them.
    GameObject* factories = GameObject::Create("Factories", root->transform());
    factories->AddComponent<ItemManager>();
    factories->AddComponent<PanelManager>();

    GameObject* field = GameObject::Create("GameField", root->transform());
    field->AddComponent<MatchManager>();
    field->AddComponent<MissionManager>();
    field->AddComponent<EffectManager>();
    field->AddComponent<AbilityManager>();
    // Must stay below the line that adds MatchManager, since it goes through that component's
    // Instance. The box itself was built earlier with the play screen.
    MatchManager::Instance->RewardBox = rewardBox;
    auto* tutorial = GameObject::Create("Tutorial", ui->transform())->AddComponent<TutorialManager>();
    tutorial->BuildLayer();
    tutorial->LoadPages();
    // Layer and pages are set up even when tutorials are off; this flag alone carries the choice
    // made in the options.
    tutorial->showPages = opts.tutorials;
    return root;
}
