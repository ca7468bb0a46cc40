/*
 * Drives the start screen, the entry to the world map, the splash and the busy overlay. On the
 * start screen ProgressLoading shows the bar, ProgressState advances it and ProgressLoadingEnd
 * goes on to ChanageState, which PlayClick reaches as well after a short animation. ChanageState
 * initialises the stage list before it switches the game state, because UI_WorldMap::StartUI takes
 * CompleteStage from that list.
 */
#include "game/ui/UI_Base.h"

#include "engine/core/Log.h"
#include "engine/render/Animator.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WorldMapUI.h"

namespace {
void Show(engine::Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
}  // namespace

// --- start screen ----------------------------------------------------------------------------

void UI_Main::ProgressLoading() {
    if (Progress_bar) Progress_bar->SetFillAmount(0);
    Show(Progress_bar, true);
    Show(Progress_barbg, true);
    Show(Porcess_txt, false);
}

void UI_Main::ProgressState() {
    ++m_Process;
    // The casts keep the fraction: step 5 of 20 fills 0.25. A maximum of zero leaves the bar as it
    // is.
    if (Progress_bar && m_MaxProcess > 0) Progress_bar->SetFillAmount(float(m_Process) / float(m_MaxProcess));
    // The text appears with the tenth step.
    if (m_Process > 9) ProgresstxtDisplay();
}

void UI_Main::ProgresstxtDisplay() { Show(Porcess_txt, true); }

void UI_Main::ProgressLoadingEnd() {
    Show(Porcess_txt, false);
    Show(Progress_bar, false);
    Show(Progress_barbg, false);
    SoundManager::Instance()->PlayBGM("intro_bgm", true, true, 0);
    ChanageState();
}

void UI_Main::ChanageState() {
    SoundManager::Instance()->PlayEffect("play_click");
    if (StageItemManager::Instance) StageItemManager::Instance->Init(false);
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    // With GamePlayFirst set, the map is skipped and stage 1 starts straight away.
    if (gm->m_GameData && gm->m_GameData->gameOption.GamePlayFirst) {
        gm->SetGameState(GAMESTATE::ThreeMatch);
        gm->GameStart(1);
    } else {
        gm->SetGameState(GAMESTATE::WorldMap);
    }
}

void UI_Main::PlayClick() { StartRoutine(Co_PlayClick()); }

engine::Routine UI_Main::Co_PlayClick() {
    if (titelbtn) titelbtn->SetBool("BUTTON_MOVE", true);
    // Gives the button's animation half a second before the screen changes.
    co_await engine::WaitForSeconds(0.5f);
    ChanageState();
}

void UI_Main::ButtonClick(engine::GameObject* pressed) {
    GameManager* gm = GameManager::Instance;
    if (!pressed || !gm) return;
    // The choice hangs on the object's name, so renaming a button in the scene cuts it off without
    // an error.
    if (pressed->name() == "Button 1")
        gm->SetGameState(GAMESTATE::WorldMap);
    else if (pressed->name() == "Button 2")
        gm->SetGameState(GAMESTATE::ThreeMatch);
}

// --- world map -------------------------------------------------------------------------------

void UI_WorldMap::StartUI() {
    if (AdManager::Instance) AdManager::Instance->Banner_Top_Hide();
    if (FirebaseManager::Instance) FirebaseManager::Instance->LogScreen("WorldMap Screen", -1);
    TimeManager* tm = TimeManager::Instance;
    StageItemManager* sim = StageItemManager::Instance;
    const int complete = sim ? sim->CompleteStage : 0;
    GameData* gd = GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr;
    WindowManager* wm = WindowManager::instance;
    // At most one of these comes up per entry, in this order: hot-time reward, daily reward,
    // rating. The rating is asked for only below 100 cleared stages and while RateRecodeChk is
    // unset.
    if (tm && tm->IsHotTimeReward()) {
        tm->HotTimeReward();
    } else if (tm && tm->IsDailyReward()) {
        if (wm) wm->Open(WindowIds::daily_reward_window);
    } else if (tm && gd && !gd->gameOption.RateRecodeChk && complete < 100 && tm->IsRateStage(complete)) {
        if (wm) wm->Open(WindowIds::rate_window);
        tm->SetRateStage(complete);
    }
    if (AdManager::Instance) AdManager::Instance->Init();
    // complete is the last cleared stage, so the background is chosen for the next one: 12 cleared
    // gives 13.
    if (WorldMapUI::instance) WorldMapUI::instance->SetBackground(complete + 1);
    UpdateUI();
    if (WorldMapUI::instance) WorldMapUI::instance->AdCoinSetting();
    engine::Log::Info("world map: stage " + std::to_string(complete + 1) + " is next");
}

void UI_WorldMap::UpdateUI() {
    if (WorldMapUI::instance) {
        WorldMapUI::instance->UpdateAssets();
        WorldMapUI::instance->ShopEvent(TimeManager::Instance && TimeManager::Instance->IsHotTime());
    }
    SoundManager::Instance()->PlayBGM("intro_bgm", true, true, 0);
}

// --- splash ----------------------------------------------------------------------------------

void Splash::Start() {
    if (logo) logo->SetActive(true);
    StartRoutine(Co_Load());
}

engine::Routine Splash::Co_Load() {
    // The logo stays up for the whole of kSeconds, since loadScene is called only afterwards.
    co_await engine::WaitForSeconds(kSeconds);
    if (loadScene) loadScene();
}

// --- busy overlay ----------------------------------------------------------------------------

void Loading::SetShow(bool show, LoadingType type) {
    (void)type;
    Util::Debug::Log(std::string("Loading Set : ") + (show ? "True" : "False"));
    if (root) root->SetActive(show);
    // Kept so that Start, if it runs after SetShow, does not hide an overlay that was already
    // asked for.
    m_isShow = show;
    if (show && loading1) loading1->SetActive(true);
}

void Loading::Start() {
    if (!m_isShow && root) root->SetActive(false);
}
