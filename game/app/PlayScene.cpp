#include "game/app/PlayScene.h"

#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"
#include "engine/platform/Notifications.h"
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
#include "game/match/MatchManager.h"
#include "game/presentation/EffectManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/TutorialManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"
#include "game/services/GPGS_Manager.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/StandInWindows.h"
#include "game/ui/UI_Base.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WorldMapUI.h"

namespace {
constexpr int kLayerBoard = 0;
constexpr int kLayerUI = 5;
}  // namespace

bool PrepareRuntime(const std::filesystem::path& resourcesDir, const std::filesystem::path& dataDir) {
    engine::Resources::SetRoot(resourcesDir);
    auto settings = resourcesDir / "config" / "settings.json";
    if (!engine::Config::Load(settings)) {
        engine::Log::Error("cannot read the settings at " + settings.string() +
                           " (build the game first, or give --resources)");
        return false;
    }
    std::filesystem::path data = dataDir.empty() ? engine::PlayerPrefs::DefaultDataDir() : dataDir;
    engine::PlayerPrefs::Open(data);
    engine::Notifications::Get().Open(data);
    return true;
}

engine::GameObject* BuildPlayScene(const PlaySceneOptions& opts) {
    using engine::GameObject;
    RegisterStandInWindows();

    GameObject* root = GameObject::Create("Threematch");

    GameObject* boardCam = GameObject::Create("MatchCamera", root->transform());
    boardCam->transform()->SetLocalPosition({0, 0, -10});
    auto* matchCamera = boardCam->AddComponent<engine::Camera>();
    matchCamera->cullingMask = 1u << kLayerBoard;
    matchCamera->depth = 0;

    GameObject* uiCam = GameObject::Create("UICamera", root->transform());
    uiCam->transform()->SetLocalPosition({0, 0, -10});
    auto* uiCamera = uiCam->AddComponent<engine::Camera>();
    uiCamera->cullingMask = 1u << kLayerUI;
    uiCamera->depth = 1;
    uiCamera->clearFlags = engine::CameraClearFlags::Nothing;

    GameObject* services = GameObject::Create("Services", root->transform());
    services->AddComponent<ObjectPool>();
    services->AddComponent<TimeManager>();
    services->AddComponent<PlayerAssetManager>();
    services->AddComponent<AdManager>();
    services->AddComponent<FirebaseManager>();
    services->AddComponent<GPGS_Manager>();

    // GameManager before SoundManager: the sound manager reads the save data when it starts.
    GameObject* gmObj = GameObject::Create("GameManager", root->transform());
    auto* gm = gmObj->AddComponent<GameManager>();
    gm->m_matchCamera = matchCamera;
    gm->m_uICamera = uiCamera;
    gm->isPlayFromEditor = opts.playFromEditor;
    gm->SizeCameras();
    SoundManager::SetOptionsSource([] {
        SoundOptions o;
        if (GameManager::Instance && GameManager::Instance->m_GameData) {
            o.bgm = GameManager::Instance->m_GameData->gameOption.Bg_Snd;
            o.effect = GameManager::Instance->m_GameData->gameOption.Effect_Snd;
        }
        return o;
    });
    SoundManager::Instance();
    // Until the reward window exists, the hot-time coins are paid as the window would pay them.
    TimeManager::openHotTimeReward = [](const TimeManager::HotTimeRewardOffer& offer) {
        if (PlayerAssetManager::Instance && offer.slotType1 == 4) PlayerAssetManager::Instance->AddCoin(offer.count1);
    };

    GameObject* ui = GameObject::Create("UI", root->transform());
    ui->SetLayer(kLayerUI);
    ui->AddComponent<WindowManager>()->m_windowRoot = ui;
    ui->AddComponent<StageItemManager>();

    GameObject* mainRoot = GameObject::Create("UI_Main", ui->transform());
    gm->m_uiRootInfo.push_back(mainRoot->AddComponent<UI_Main>());
    GameObject* mapRoot = GameObject::Create("UI_WorldMap", ui->transform());
    gm->m_uiRootInfo.push_back(mapRoot->AddComponent<UI_WorldMap>());
    mapRoot->AddComponent<WorldMapUI>();
    GameObject* playRoot = GameObject::Create("UI_ThreeMatch", ui->transform());
    gm->m_uiRootInfo.push_back(playRoot->AddComponent<UI_ThreeMatch>());
    mapRoot->SetActive(false);
    playRoot->SetActive(false);

    // The piece and panel factories, before the field that uses them.
    GameObject* factories = GameObject::Create("Factories", root->transform());
    factories->AddComponent<ItemManager>();
    factories->AddComponent<PanelManager>();

    GameObject* field = GameObject::Create("GameField", root->transform());
    field->AddComponent<MatchManager>();
    field->AddComponent<MissionManager>();
    field->AddComponent<EffectManager>();
    GameObject::Create("Tutorial", ui->transform())->AddComponent<TutorialManager>();
    return root;
}
