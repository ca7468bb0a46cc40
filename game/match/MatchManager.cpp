/*
 * Runs one level from the loading of its stage to the clear or fail result, and drives the step
 * objects that carry out a move. Awake builds one step for each StepType, SetStep makes one of
 * them current, and Update then gives that step one Step_Process call per frame. SetMatchState
 * works a level above the steps: Playing enters the Matching step, Shuffling and BonusTime start
 * routines, and GameClear and GameFail record the outcome and open an end window. These paths
 * share m_StageIndex, GameScore, CountineFail and m_LevelFromFile, so the values must belong to
 * the current level before a result is recorded.
 */
#include "game/match/MatchManager.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Loop.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/DataManager.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/SceneSwitch.h"
#include "game/core/SoundManager.h"
#include "game/core/StageSaveData.h"
#include "game/core/TimeManager.h"
#include "game/editor/EditorTestRun.h"
#include "game/match/AbilityManager.h"
#include "game/match/MissionManager.h"
#include "game/match/steps/FlowSteps.h"
#include "game/match/steps/MatchingStep.h"
#include "game/match/steps/ObstacleSteps.h"
#include "game/presentation/PlayWidgets.h"
#include "game/presentation/TutorialManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/services/FirebaseManager.h"
#include "game/ui/GameContinueWindow.h"
#include "game/ui/MissionWindow.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/WindowManager.h"

MatchManager::MatchManager() {
    if (!Instance) Instance = this;
}

// Clears the shared pointer only when it is this object's own, so destroying a second manager
// leaves the first one reachable.
MatchManager::~MatchManager() {
    if (Instance == this) Instance = nullptr;
}

void MatchManager::Awake() {
    // Takes the place again if the manager that held it was destroyed between this object's
    // construction and Awake.
    if (!Instance) Instance = this;
    if (!m_gameField) {
        m_gameField = engine::GameObject::Create("m_gameField", transform());
        m_gameField->SetActive(false);
    }
    // The steps, in StepType order.
    m_DicStep[StepType::Wait] = std::make_unique<WaitStep>();
    m_DicStep[StepType::Shuffling] = std::make_unique<ShufflingStep>();
    m_DicStep[StepType::Matching] = std::make_unique<MatchingStep>();
    m_DicStep[StepType::TimeBomb] = std::make_unique<TimeBombStep>();
    m_DicStep[StepType::IceCream] = std::make_unique<IceCreamStep>();
    m_DicStep[StepType::ConveyerBelt] = std::make_unique<ConveyerBeltStep>();
    m_DicStep[StepType::Chameleon] = std::make_unique<ChameleonStep>();
    m_DicStep[StepType::MagicColor] = std::make_unique<MagicColorStep>();
    m_DicStep[StepType::BearJump] = std::make_unique<BearJumpStep>();
    m_DicStep[StepType::BearSpawn] = std::make_unique<BearSpawnStep>();
    m_DicStep[StepType::Mission] = std::make_unique<MissionStep>();
    m_DicStep[StepType::Clear] = std::make_unique<ClearStep>();
    m_DicStep[StepType::Fail] = std::make_unique<FailStep>();
}

// The size is set once straight away because a resolution change made while this object was
// disabled was not heard.
void MatchManager::OnEnable() {
    m_resolutionToken = GameManager::SubscribeResolutionChange([this] { SetBackgroundSize(); });
    SetBackgroundSize();
}

void MatchManager::OnDisable() {
    // -1 stands for no subscription, so a token is given back once and a repeated disable does
    // nothing.
    if (m_resolutionToken >= 0) GameManager::UnsubscribeResolutionChange(m_resolutionToken);
    m_resolutionToken = -1;
}

void MatchManager::Start() {
    m_gameMgr = GameManager::Instance;
    m_uiThree = UI_ThreeMatch::Instance;
    // The managers the steps use may have been made after this object.
    for (auto& [type, step] : m_DicStep) {
        step->MatchMgr = this;
        step->MissionMgr = MissionManager::Instance;
    }
    // The cells are built only when there are none yet; an existing list is kept.
    if (m_ListBoard.empty()) BoardCreate();
    m_HintBoard = -1;
}

// Each part is made only when its pointer is null, so SetBackgroundSize and SetBackground can call
// this every time at little cost.
void MatchManager::EnsureBackground() {
    if (!m_gameField) {
        m_gameField = engine::GameObject::Create("m_gameField", transform());
        m_gameField->SetActive(false);
    }
    if (!m_Background) {
        engine::GameObject* go = engine::GameObject::Create("Background", m_gameField->transform());
        m_Background = go->AddComponent<engine::SpriteRenderer>();
        m_Background->SetSortingLayer(engine::SortingLayer::Background);
        m_Background->SetSprite(m_backSprite.empty() ? std::string() : m_backSprite.front());
        go->AddComponent<Background>()->m_ListBG = m_backSprite;
    }
    if (!m_BackgroundParticle) {
        engine::GameObject* go = engine::GameObject::Create("BackgroundParticle", m_gameField->transform());
        auto* ps = go->AddComponent<engine::ParticleSystem>();
        ps->SetSortingLayer(engine::SortingLayer::Background);
        ps->SetSortingOrder(1);
        ps->SetSprite("ui_particle_sheet");
        ps->textureSheet.enabled = true;
        ps->textureSheet.tilesX = 4;
        ps->textureSheet.SetRandomFrame(0, 1);
        // With about 3 new particles a second, each living at most 9 seconds, some 27 are alive at
        // once, so this cap does not cut the stream. Raise it together with the rate or the
        // lifetime.
        ps->SetMaxParticles(40);
        ps->looping = true;
        ps->duration = 5;
        ps->rateOverTime = 3;
        ps->startLifetime = {6.0f, 9.0f};
        ps->startSpeed = {0.08f, 0.25f};
        ps->startSize = {0.12f, 0.3f};
        ps->startRotation = {0.0f, 360.0f};
        ps->angularVelocity = {-30.0f, 30.0f};
        ps->shape.type = engine::ParticleShapeType::Box;
        ps->shape.arc = 60;
        // Opacity climbs from 0 to 0.7 in the first fifth of a particle's life and returns to 0 in
        // the last fifth, so particles do not pop in or out.
        ps->colorOverLifetime = engine::ColorGradient{{0.0f, engine::Color(1, 1, 1, 0)},
                                                      {0.2f, engine::Color(1, 1, 1, 0.7f)},
                                                      {0.8f, engine::Color(1, 1, 1, 0.7f)},
                                                      {1.0f, engine::Color(1, 1, 1, 0)}};
        m_BackgroundParticle = ps;
    }
}

void MatchManager::SetBackgroundSize() {
    EnsureBackground();
    engine::Camera* cam = GameManager::Instance ? GameManager::Instance->m_matchCamera : nullptr;
    if (!cam) return;
    const engine::Vec2 screen = engine::RenderSystem::Get().targetSize();
    // The orthographic size is half the view's height. With size 5 on a 1080 by 1920 target, h is
    // 10 and w is 10 / 1920 * 1080 = 5.625. A target without height gives a square view instead of
    // a division by zero.
    const float h = 2 * cam->orthographicSize();
    const float w = screen.y > 0 ? h / screen.y * screen.x : h;
    const engine::Vec3 at = cam->transform()->position();
    // The picture covers the whole view behind the field, whatever the screen's shape.
    engine::SpriteAtlas& atlas = engine::SpriteAtlas::Get();
    // Width and height are scaled separately, so the picture is stretched to the view rather than
    // cropped. When the atlas gives no size, the old scale stays, which avoids dividing by zero.
    const engine::Vec2 natural = atlas.SizeOf(atlas.Find(m_Background->sprite()));
    m_Background->transform()->SetPosition({at.x, at.y, 50});
    if (natural.x > 0 && natural.y > 0) m_Background->transform()->SetLocalScale({w / natural.x, h / natural.y, 1});
    m_BackgroundParticle->transform()->SetPosition({at.x, at.y, 49});
    m_BackgroundParticle->shape.box = {w, h};
}

void MatchManager::Update() {
    ++m_StepFrames;
    WatchSettle();
    if (m_Step) m_Step->Step_Process();
    CheckBusyCells();
    UI_ThreeMatch* ui = UI_ThreeMatch::Instance;
    // A press while the pause object is showing sets MatchPause and hides the object, so the same
    // prompt cannot take a second press.
    if (ui && ui->m_MatchPause && ui->m_MatchPause->activeSelf() && engine::Input::Get().GetButtonDown()) {
        MatchPause = true;
        ui->m_MatchPause->SetActive(false);
    }
}

// Type, frame count and m_Step are all set before Step_Play runs, and nothing is written after it.
// A Step_Play that calls SetStep itself therefore leaves the later step current. A type without a
// step object makes m_Step null, and Update then skips the step call.
void MatchManager::SetStep(StepType step) {
    m_StepType = step;
    m_StepFrames = 0;
    if (m_TraceSteps) m_StepTrace.emplace_back(engine::Time::frameCount(), step);
    auto it = m_DicStep.find(step);
    m_Step = it == m_DicStep.end() ? nullptr : it->second.get();
    if (m_Step) m_Step->Step_Play();
}

void MatchManager::SetMatchState(MatchState state) {
    // A level fails once; a second report while the offer is open changes nothing.
    if (state == MatchState::GameFail && m_MatchState == MatchState::GameFail) return;
    // Stored before the action starts, so whatever the action calls already sees the new state.
    // VariableInit and EndGame write m_MatchState directly because they want the value without the
    // action. After a continue the state must leave GameFail before another failure can count.
    m_MatchState = state;
    switch (state) {
        case MatchState::PrepareGame:
            break;
        case MatchState::Playing:
            SetStep(StepType::Matching);
            break;
        case MatchState::Shuffling:
            StartRoutine(Co_Shuffling());
            break;
        case MatchState::BonusTime:
            StartRoutine(Co_BonusTime());
            break;
        case MatchState::GameClear:
            GameClear();
            break;
        case MatchState::GameFail:
            GameFail();
            break;
    }
}

// Cells are stored row by row, nine to a row: (3, 2) is index 3 + 9 * 2 = 21 and (8, 8) is 80. A
// place off the board, or a list not filled yet, gives null, so callers looking at neighbours must
// test the result.
Board* MatchManager::GetBoard(int x, int y) const {
    if (x < 0 || x > 8 || y < 0 || y > 8) return nullptr;
    size_t i = size_t(x + 9 * y);
    return i < m_ListBoard.size() ? m_ListBoard[i] : nullptr;
}

void MatchManager::StartGame(int stage) {
    m_StageIndex = stage;
    // Cleared here because a numbered stage does count: with the flag set, the fail count and the
    // end-of-level record are skipped.
    m_LevelFromFile = false;
    if (WindowManager::instance) WindowManager::instance->CloseAll();
    std::string reason;
    std::optional<Stage> level = DataManager::LoadStage(stage, 0, &reason);
    if (!level) {
        // No level: tell the player and go back to the map rather than play an empty board.
        m_loadError = reason.empty() ? "stage " + std::to_string(stage) + " is missing" : reason;
        engine::Log::Error("stage " + std::to_string(stage) + " could not be loaded: " + m_loadError);
        if (GameManager::Instance)
            GameManager::Instance->ShowNotice("Stage " + std::to_string(stage) + " could not be loaded.");
        if (GameManager::Instance) GameManager::Instance->SetGameState(GAMESTATE::WorldMap);
        return;
    }
    m_loadError.clear();
    StartGame(std::move(*level));
}

// Loads m_StageIndex again from the data set in m_DataSet. If that fails, the reason is kept in
// m_loadError and logged, but the player stays where they are, unlike the numbered start, which
// shows a notice and returns to the map.
void MatchManager::StartGame() {
    std::string reason;
    std::optional<Stage> level = DataManager::LoadStage(m_StageIndex, m_DataSet, &reason);
    if (!level) {
        m_loadError = reason;
        engine::Log::Error("stage " + std::to_string(m_StageIndex) + " could not be loaded: " + reason);
        return;
    }
    StartGame(std::move(*level));
}

// The manager pointers are refreshed before each Step_Init, since MissionManager::Instance may
// have changed since Start and an initialiser may use it. The loop runs by number, so steps are
// initialised in StepType order.
void MatchManager::StepInit() {
    for (int i = 0; i < kStepTypeCount; ++i) {
        auto it = m_DicStep.find(StepType(i));
        if (it == m_DicStep.end()) continue;
        it->second->MatchMgr = this;
        it->second->MissionMgr = MissionManager::Instance;
        it->second->Step_Init();
    }
}

void MatchManager::VariableInit() {
    m_TouchState = TouchState::Switching;
    // Written directly: going through SetMatchState would enter the Matching step while the level
    // is still being reset.
    m_MatchState = MatchState::Playing;
    // The step object goes with its type, so that a new level never runs the last level's
    // step (a level left in Matching would otherwise go on matching the new board).
    m_StepType = StepType::Wait;
    // The count test comes first because operator[] on the map would insert an empty entry for a
    // missing step. Step_Play is not called for this Wait.
    m_Step = m_DicStep.count(StepType::Wait) ? m_DicStep[StepType::Wait].get() : nullptr;
    m_StepFrames = 0;
    m_SettleFrames = 0;
    // This list is static and outlives a level, so callbacks left by the last level's pieces are
    // dropped here.
    SwitchingApply.Clear();
    CountineFail = 0;
    m_MoveCount = 0;
    GameScore = 0;
    BonusComboCnt = 1;
    ComboCnt = 1;
    // Drops every holder at once, so an effect cut off by the end of the last level cannot keep
    // the Matching step still in this one.
    SpecialEffect.Reset();
    if (AbilityManager::Instance) AbilityManager::Instance->LevelStart();
    isSwitching = false;
    CreateCnt = 0;
    m_BonusChanging.clear();
    m_busyFrames.clear();
    BaseStep::isItemStep = false;
    BaseStep::obstacleChainRan = false;
    if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->ScoreUpdate(0);
    FocusInit();
    HintInit();
    MatchPause = false;
    ResetPieceCounters();
    if (UI_ThreeMatch::Instance && UI_ThreeMatch::Instance->m_MatchPause)
        UI_ThreeMatch::Instance->m_MatchPause->SetActive(false);
}

// m_CSD is dereferenced without a test, so a level must be loaded before this is called.
void MatchManager::MissionPopupSetting() {
    if (!WindowManager::instance) return;
    if (auto* w = WindowManager::instance->Open<MissionWindow>(WindowIds::mission_window))
        w->MissioninfoSetting(*m_CSD);
}

// Replaces the level's own colour pool with these six and turns the crazy-colour chance off, so
// pieces made in bonus time no longer follow the level's colour settings.
void MatchManager::SetBonusTimeRandomColor() {
    m_AppearColor = {ColorType::ORANGE, ColorType::PURPLE, ColorType::BLUE,
                     ColorType::GREEN,  ColorType::YELLOW, ColorType::RED};
    m_CrazyColorProb = 0;
}

bool MatchManager::TutorialCheck() {
    if (m_DataSet != 0) return false;
    if (!TutorialManager::Instance) return false;
    return TutorialManager::Instance->Tutorial_Start(m_StageIndex, 0, 10);
}

namespace {
// The end of a level saves its record, the stage's counters and what the end window sets,
// each through its own Save: while one of these lives, the store is written once at its end.
struct OneStoreWrite {
    OneStoreWrite() { engine::PlayerPrefs::HoldSaves(); }
    ~OneStoreWrite() { engine::PlayerPrefs::ReleaseSaves(); }
    // Not copyable, because a copy's destructor would release the hold a second time.
    OneStoreWrite(const OneStoreWrite&) = delete;
    OneStoreWrite& operator=(const OneStoreWrite&) = delete;
};
}  // namespace

static GameData* CurrentGameData() {
    return GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr;
}

void MatchManager::StageFailCount(bool isfail) {
    if (m_LevelFromFile) return;
    if (GameData* gd = CurrentGameData()) gd->SSD_GetData(m_StageIndex).SetFailCount(isfail, true);
}

// Starts from three stars and takes one off for each threshold missed. With thresholds 5000 and
// 9000, a score of 4000 gives 1, 6000 gives 2 and exactly 9000 gives 3. Without a loaded level the
// result is 0.
int MatchManager::StarsForScore(int64_t score) const {
    if (!m_CSD) return 0;
    return 3 - (score < m_CSD->scoreStar2 ? 1 : 0) - (score < m_CSD->scoreStar3 ? 1 : 0);
}

// Raises the stage's counters, reports them when the Firebase manager exists, and saves the record
// once at the end. The counters rise even without that manager. Levels from a file are left out
// altogether.
void MatchManager::Analytics_GameEnd(bool isClear) {
    GameData* gd = CurrentGameData();
    if (!gd || m_LevelFromFile) return;
    StageSaveData& rec = gd->SSD_GetData(m_StageIndex);
    FirebaseManager* fb = FirebaseManager::Instance;
    int s = m_StageIndex;
    int p = rec.TotalPlayCntPlus(false);
    if (fb) fb->LogEvent_Play(s, p);
    if (isClear) {
        int c = rec.TotalClearCntPlus(false);
        if (fb) {
            fb->LogEvent_Clear(s, c, p);
            fb->LogEvent_Continue(s, CountineFail);
            fb->LogEvent_Score(s, GameScore);
            fb->LogEvent_Star(s, StarsForScore(GameScore));
        }
        if (gd->gameInfo.currentStage < s && TimeManager::Instance) {
            int d = TimeManager::Instance->GetDayCounter();
            if (d > 0 && fb) fb->LogDayCounter(d, s);
        }
    } else {
        int f = rec.TotalFailCntPlus(false);
        if (fb) {
            fb->LogEvent_Fail(s, f, p);
            // GameFail has already counted the final failure, which was not continued, so it is
            // taken off: fail, continue, fail leaves CountineFail at 2 but means one continue. On
            // a clear every counted failure was continued, so the number is used as it is.
            fb->LogEvent_Continue(s, CountineFail - 1);
        }
    }
    if (UI_ThreeMatch* ui = UI_ThreeMatch::Instance; ui && fb) {
        if (ui->m_cashUseCnt[0] > 0) fb->LogEvent_CashItem_H(s, ui->m_cashUseCnt[0]);
        if (ui->m_cashUseCnt[1] > 0) fb->LogEvent_CashItem_B(s, ui->m_cashUseCnt[1]);
        if (ui->m_cashUseCnt[2] > 0) fb->LogEvent_CashItem_L(s, ui->m_cashUseCnt[2]);
    }
    rec.Save();
}

void MatchManager::PlayTimeCheck() {
    if (!IsPlaytimeChk) return;
    // The cast cuts to whole seconds, so 61.9 is reported as 61.
    int seconds = int(engine::Time::realtimeSinceStartup() - double(GameStartTime));
    if (FirebaseManager::Instance) FirebaseManager::Instance->LogEvent_PlayTime(m_StageIndex, seconds);
}

void MatchManager::SetBackground(int stage) {
    int count = std::max(1, int(m_backSprite.size()));
    // At least 1, so the remainder below never divides by zero when the picture list is empty.
    m_background = ((stage - 1) / 10) % count;
    // Ten stages in a row share a picture. With four pictures, stages 1 to 10 use index 0, 11 to
    // 20 use 1, and 41 starts again at 0. C++ remainders keep the sign, so a negative one is
    // lifted back into range.
    if (m_background < 0) m_background += count;
    EnsureBackground();
    if (!m_backSprite.empty()) m_Background->SetSprite(m_backSprite[size_t(m_background)]);
    // Pictures may differ in natural size, so the scale is worked out again after each change.
    SetBackgroundSize();
    if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->SetBackground(stage);
}

// Starts the routine without changing m_MatchState; SetMatchState(MatchState::Shuffling) does
// both. BonusTime below differs from its state in the same way.
void MatchManager::Shuffling() {
    StartRoutine(Co_Shuffling());
}
void MatchManager::BonusTime() {
    StartRoutine(Co_BonusTime());
}
void MatchManager::ItemSetting(const Stage& stage) {
    // The fill runs on m_CSD, not on the argument: the routine takes its stage by reference and
    // may run past this call, when the caller's object could be gone.
    if (m_CSD) (void)stage, StartRoutine(RegenMatches(*m_CSD, false));
}
void MatchManager::GoToEditor() {
    // While this flag is set, GameClear does not move the player's current stage forward.
    if (GameManager::Instance) GameManager::Instance->isPlayFromEditor = true;
    EditorHandOff::Get().openStage = m_StageIndex;  // the editor opens on the stage in play
    SceneSwitch::Load("EditorMode");
}

void MatchManager::GameClear() {
    // Declared first so that it is destroyed last, after the progress, the counters and the
    // window's own changes have been made.
    const OneStoreWrite oneWrite;
    StageItemManager* sim = StageItemManager::Instance;
    GameData* gd = CurrentGameData();
    bool fromEditor = (GameManager::Instance && GameManager::Instance->isPlayFromEditor) || m_LevelFromFile;
    // Progress moves only for a new stage that is not the last and was not played from the editor
    // or a level file. Clearing stage 12 for the first time sets currentStage to 13.
    if (!fromEditor && sim && !sim->isLastStage() && sim->isNewStage() && gd) {
        gd->gameInfo.currentStage = m_StageIndex + 1;
        gd->SaveData();
        sim->CompleteStage = m_StageIndex;
    }
    // Set before the result window opens, so the window can already read them.
    if (sim) {
        sim->IsGameEndAction = true;
        sim->NowPlayEndStage = m_StageIndex;
    }
    SoundManager::Instance()->StopBGM(true, 0.5f);
    StageFailCount(false);
    Analytics_GameEnd(true);
    PlayTimeCheck();
    if (WindowManager::instance) WindowManager::instance->Open(WindowIds::game_result_window);
}

void MatchManager::GameFail() {
    const OneStoreWrite oneWrite;
    MissionManager* mm = MissionManager::Instance;
    // Without a MissionManager the type is None, which ends in the game-over window.
    FailType type = mm ? mm->m_FailType : FailType::None;
    // The failures before this one, which choose the continue offer. Out of moves gives types 0,
    // 1, 2 and then stays at 2; a time bomb gives 3, 4, 5 and then stays at 5. The number passed
    // beside it goes on rising: the fourth failure passes 4.
    int n = CountineFail;
    WindowManager* wm = WindowManager::instance;
    switch (type) {
        case FailType::ShufflingOver:
            if (wm) wm->Open(WindowIds::game_over_window);
            break;
        case FailType::TimeBombOver:
            if (wm)
                if (auto* w = wm->Open<GameContinueWindow>(WindowIds::game_continue_window))
                    w->SetUI(GameContinueType(std::min(n, 2) + 3), n + 1);
            break;
        case FailType::Limit_Move:
            if (wm)
                if (auto* w = wm->Open<GameContinueWindow>(WindowIds::game_continue_window))
                    w->SetUI(GameContinueType(std::min(n, 2)), n + 1);
            break;
        case FailType::None:
            // A failure nobody gave a reason for still has to end somewhere: the game-over
            // window, so that the level is never left without a way out.
            if (wm) wm->Open(WindowIds::game_over_window);
            break;
    }
    // Raised only after the offer has been chosen, so the first failure gets the first offer.
    CountineFail += 1;
    StageFailCount(true);
}

void MatchManager::EndGame() {
    // Leaving mid-tutorial ends it at once: nothing of it may reach the next stage.
    if (TutorialManager::Instance) TutorialManager::Instance->Tutorial_Abort();
    // The field is hidden, not destroyed, so its cells remain in m_ListBoard.
    if (m_gameField) m_gameField->SetActive(false);
    m_MatchState = MatchState::PrepareGame;
    if (GameManager::Instance) GameManager::Instance->SetGameState(GAMESTATE::WorldMap);
}
