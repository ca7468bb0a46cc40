/*
 * Carries the app from its first frame to quitting. Start shows the Main screen and launches
 * Co_Startup, a single coroutine that loads the save, picks the language, loads the tables and
 * then passes the update check, the terms, the consent and the permission in a fixed order.
 * GameDataLoad has to run first there, because later steps use m_GameData without a null check.
 * Store writes are batched through HoldSaves while the coroutine runs, and SetGameState, the input
 * locks and the stage routines work beside it on shared state such as m_CrruntUI, IsTouch and
 * MatchManager::Instance.
 */
#include "game/core/GameManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/app/Loop.h"
#include "engine/app/Time.h"
#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "engine/render/Camera.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/tween/Tween.h"
#include "game/core/DataManager.h"
#include "game/core/GameData.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/core/TableDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/match/MatchManager.h"
#include "game/services/AdManager.h"
#include "game/services/AppUpdater.h"
#include "game/services/FirebaseManager.h"
#include "game/services/GPGS_Manager.h"
#include "game/ui/Windows.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/UI_Base.h"
#include "game/ui/WindowManager.h"

namespace {
// The setting, or a time check that got an answer.
bool NetworkReachable() {
    return engine::Config::Get().GetBool("network_reachable", false) ||
           (TimeManager::Instance && TimeManager::Instance->HasNetworkTime());
}

// Rounds to two decimals, halves away from zero, in single precision.
float Round2(float v) { return std::round(v * 100.0f) / 100.0f; }
}  // namespace

GameManager::GameManager() { Instance = this; }

GameManager::~GameManager() {
    HoldSaves(false);  // a start-up cut short still writes what it changed
    // Cleared only while it still points here, so destroying an older manager does not unregister
    // a newer one.
    if (Instance == this) Instance = nullptr;
}

int GameManager::SubscribeResolutionChange(std::function<void()> fn) {
    // Tokens count up from 1 and are not reused after an unsubscribe. The first caller is stored
    // under 1 and gets 1 back, because next++ yields the value before the step.
    static int next = 1;
    ResolutionChange.emplace_back(next, std::move(fn));
    return next++;
}

void GameManager::UnsubscribeResolutionChange(int token) {
    // A token that is unknown or already removed matches nothing, so a second unsubscribe has no
    // effect.
    std::erase_if(ResolutionChange, [token](const auto& e) { return e.first == token; });
}

void GameManager::Awake() {
    engine::TweenEngine::Instance().SetCapacity(3000, 1000);
    m_zipCode = engine::Config::Get().GetString("archive_password_hex", "");
    DataManager::SetZipCode(m_zipCode);
    IsTouch = true;
    // Without an app the stored size stays 0 x 0, CameraSizes answers with its default pair, and
    // LateUpdate sizes the cameras once an app reports a real size.
    if (engine::App* app = engine::App::Get()) {
        m_currentScreenWidth = app->screenWidth();
        m_currentScreenHeight = app->screenHeight();
    }
    SizeCameras();
}

void GameManager::Start() {
    SetGameState(GAMESTATE::Main);
    StartRoutine(Co_Startup());
}

// Works from height divided by width. A 1080 x 2400 screen gives r = 2.22, so the play size is
// 2.22 * 3.31875 = 7.37 and the UI size 2.22 * 0.5625 = 1.25.
std::pair<float, float> GameManager::CameraSizes(int screenWidth, int screenHeight) {
    // Keeps a zero width out of the division below.
    if (screenWidth <= 0 || screenHeight <= 0) return {5.9f, 1.0f};
    float r = Round2(float(screenHeight) / float(screenWidth));
    if (r == 1.78f || r == 1.33f) return {5.9f, 1.0f};
    // The lower bounds take over on wider screens: r = 1.5 would give 4.98 and 0.84, and is raised
    // to 5.9 and 1.0.
    float play = std::max(Round2(r * 3.31875f), 5.9f);
    float ui = std::max(Round2(r * 0.5625f), 1.0f);
    return {play, ui};
}

void GameManager::SizeCameras() {
    auto [play, ui] = CameraSizes(m_currentScreenWidth, m_currentScreenHeight);
    if (m_matchCamera) m_matchCamera->SetOrthographicSize(play);
    if (m_uICamera) m_uICamera->SetOrthographicSize(ui);
}

void GameManager::LateUpdate() {
    engine::App* app = engine::App::Get();
    if (!app) return;
    // The size is polled each frame; the new one is stored before the handlers run, so they find
    // the current size and cameras already adjusted.
    if (app->screenWidth() != m_currentScreenWidth || app->screenHeight() != m_currentScreenHeight) {
        m_currentScreenWidth = app->screenWidth();
        m_currentScreenHeight = app->screenHeight();
        SizeCameras();
        auto subscribers = ResolutionChange;  // a handler may unsubscribe
        // Since the loop walks the copy, a handler removed by an earlier one is still called this
        // round, and one added now first runs at the next change.
        for (auto& [token, fn] : subscribers) fn();
    }
}

void GameManager::SetGameState(GAMESTATE state) {
    if (m_CrruntUI) {
        // Asking for the current state does nothing. Co_Startup relies on this when it requests
        // Main again after Start has already opened it.
        if (m_CrruntUI->m_GameState == state) return;
        m_CrruntUI->EndUI();
    }
    for (UI_Base* root : m_uiRootInfo) {
        if (!root) continue;
        bool match = root->m_GameState == state;
        root->gameObject()->SetActive(match);
        // Should several roots carry the same state, all of them are activated and the last one in
        // the list becomes current.
        if (match) m_CrruntUI = root;
    }
    // Runs after the loop, when the other roots are already inactive and the new one is active.
    if (m_CrruntUI) m_CrruntUI->StartUI();
}

void GameManager::LockInput(const void* owner) {
    auto it = std::find_if(m_inputLocks.begin(), m_inputLocks.end(), [owner](auto& l) { return l.first == owner; });
    // Locks nest per owner: two calls with the same owner leave one entry with count 2, which
    // takes two UnlockInput calls or one ReleaseInput to clear.
    if (it == m_inputLocks.end())
        m_inputLocks.emplace_back(owner, 1);
    else
        ++it->second;
    IsTouch = false;
}

void GameManager::UnlockInput(const void* owner) {
    auto it = std::find_if(m_inputLocks.begin(), m_inputLocks.end(), [owner](auto& l) { return l.first == owner; });
    // An owner without a lock is ignored. The entry is erased when its count reaches 0, because an
    // empty list is what opens the gate on the next line.
    if (it != m_inputLocks.end() && --it->second <= 0) m_inputLocks.erase(it);
    IsTouch = m_inputLocks.empty();
}

void GameManager::ReleaseInput(const void* owner) {
    std::erase_if(m_inputLocks, [owner](auto& l) { return l.first == owner; });
    IsTouch = m_inputLocks.empty();
}

int GameManager::InputLockCount() const {
    int n = 0;
    // Sums the counts, not the entries: one owner with 2 locks and another with 1 give 3.
    for (auto& l : m_inputLocks) n += l.second;
    return n;
}

GAMESTATE GameManager::GetGameState() const { return m_CrruntUI ? m_CrruntUI->m_GameState : GAMESTATE::Main; }

void GameManager::GameStart(int stage) { StartRoutine(Co_GameStart(stage)); }

void GameManager::GameEnd() { StartRoutine(Co_GameEnd()); }

engine::Routine GameManager::Co_GameStart(int stage) {
    // Puts the rest off to a later frame, so the stage does not start in the middle of the
    // caller's own work.
    co_await engine::WaitForNextFrame();
    MatchManager* mm = MatchManager::Instance;
    // Only a paused match is waited for. The condition reads Instance afresh at each check instead
    // of using mm, since the manager may be gone by then; its absence also ends the wait.
    if (mm && mm->MatchPause) co_await engine::WaitUntil([] {
        return !MatchManager::Instance || MatchManager::Instance->m_StepType == StepType::Clear;
    });
    // Checked again because the wait above also ends when the manager has disappeared.
    if (!MatchManager::Instance) co_return;
    MatchManager::Instance->SetBackground(stage);
    MatchManager::Instance->StartGame(stage);
}

engine::Routine GameManager::Co_GameEnd() {
    co_await engine::WaitForNextFrame();
    MatchManager* mm = MatchManager::Instance;
    // Same wait as in Co_GameStart: a paused match must reach Clear, or its manager must go away,
    // before the end is handled.
    if (mm && mm->MatchPause) co_await engine::WaitUntil([] {
        return !MatchManager::Instance || MatchManager::Instance->m_StepType == StepType::Clear;
    });
    if (MatchManager::Instance) MatchManager::Instance->EndGame();
}

void GameManager::GameDataLoad() {
    m_GameData = GameData::LoadData();
    // A failed load falls back to a fresh GameData, so m_GameData is not null from here on.
    if (!m_GameData) m_GameData = std::make_unique<GameData>();
    // The saved highest stage (also what a cloud copy brings) is not trusted: 1 … last + 1.
    const int last = StageItemManager::Instance ? StageItemManager::Instance->LastStage : 300;
    int& current = m_GameData->gameInfo.currentStage;
    // With last = 300, a saved 0 becomes 1, 301 is kept (all stages done) and 999 becomes 301.
    if (current < 1 || current > last + 1) {
        engine::Log::Warning("the saved stage " + std::to_string(current) + " is out of range");
        current = std::clamp(current, 1, last + 1);
    }
    // The login is only started here; Co_Startup looks at its result later, in step 4, through
    // IsAuthenticated.
    if (NetworkReachable() && GPGS_Manager::Instance) GPGS_Manager::Instance->LoginGPGS();
}

void GameManager::HoldSaves(bool hold) {
    // Repeated calls with the same value are dropped, so each hold on the store is matched by one
    // release even though the start-up, the quit handler and the destructor all let go.
    if (hold == m_holdingSaves) return;
    m_holdingSaves = hold;
    if (hold)
        engine::PlayerPrefs::HoldSaves();
    else
        engine::PlayerPrefs::ReleaseSaves();
}

engine::Routine GameManager::Co_Startup() {
    // The start-up sets many records; the store is written once for them, not once each.
    HoldSaves(true);
    // 0: save data and the loading bar
    Util::Debug::Log("ZK-Process1");
    GameDataLoad();
    if (engine::PlayerPrefs::IsReadOnly())
        ShowNotice("Your saved progress cannot be read. The game runs, but nothing is saved until it can be read.");
    if (!isPlayFromEditor && UI_Main::Instance) UI_Main::Instance->ProgressLoading();
    if (UI_Main::Instance) UI_Main::Instance->ProgressState();
    co_await engine::WaitForNextFrame();

    // 1: language and tables
    Util::Debug::Log("ZK-Process 2");
    TableDataManager* tables = TableDataManager::Instance();
    if (m_GameData->gameOption.GamePlayFirst) {
        tables->LocalTextSetting(LanguageCode());
    } else {
        // A stored language mark outside the table's languages falls back to the device's.
        const int mark = SecurityPlayerPrefs::GetInt("CurrenLanguage", 0);
        if (mark >= 0 && mark < TableDataManager::kLanguageCount) {
            tables->SetCurrentLanguage(TableDataManager::Language(mark));
        } else {
            engine::Log::Warning("the stored language mark " + std::to_string(mark) + " is unknown");
            tables->LocalTextSetting(LanguageCode());
        }
    }
    // Comes after both other choices so that it overrides them, and before the tables are loaded.
    if (!m_forcedLanguage.empty()) tables->LocalTextSetting(m_forcedLanguage);
    tables->Load_LocalizingTable();
    tables->Load_Shop();
    tables->Load_DailyReward();
    tables->Load_BuyGold();
    tables->Load_Achivement();
    tables->Load_FreeBoxReward();
    if (UI_Main::Instance) UI_Main::Instance->ProgressState();
    co_await engine::WaitForNextFrame();

    // 2: store update
    Util::Debug::Log("ZK-Process 3");
    if (NetworkReachable()) {
        // A store that never answers must not hold the loading screen.
        engine::RoutineRef update = StartRoutine(AppUpdater::Instance()->CheckForUpdate());
        const engine::RoutineRef* check = &update;  // lives in this routine's frame
        // With the default of 10 seconds, a check begun at time 3 is given up at 13. The update
        // routine is not stopped then; only the waiting ends.
        double deadline = engine::Time::time() + m_serviceWaitSeconds;
        co_await engine::WaitUntil([check, deadline] { return !check->IsRunning() || engine::Time::time() >= deadline; });
        if (update.IsRunning()) engine::Log::Warning("start-up: the update check did not end; going on");
    }

    // 3: the terms, until the player accepts them
    if (m_Agreement) {
        // Only a stored 1 counts as accepted; a missing record reads as 0 and brings up the
        // window.
        m_agreementAccepted = SecurityPlayerPrefs::GetInt("GamePlayAgreement", 0) == 1;
        if (!m_agreementAccepted) {
            if (WindowManager::instance) {
                if (auto* w = WindowManager::instance->Open<AgreementWindow>(WindowIds::agreement_window))
                    w->SetUI([this] { m_agreementAccepted = true; });
            }
            HoldSaves(false);  // nothing waits unsaved on the player
            co_await engine::WaitUntil([this] { return m_agreementAccepted; });
            HoldSaves(true);
        }
    }

    // 4: cloud copy of the ads-free option, then the advertising consent
    if (GPGS_Manager::Instance && GPGS_Manager::Instance->IsAuthenticated()) GPGS_Manager::Instance->OpenLoadSetting();
    Util::Debug::Log("ZK-Process 4");
    // Reset before Consent is called, so an answer that arrives during the call itself is not
    // overwritten.
    m_consentDone = false;
    if (AdManager::Instance)
        AdManager::Instance->Consent([this] { m_consentDone = true; });
    else
        m_consentDone = true;
    {
        // No limit while the player is being asked; otherwise a network that never answers
        // does not hold the loading screen.
        double deadline = engine::Time::time() + m_serviceWaitSeconds;
        // The deadline is fixed when the wait begins and is not extended by the asking. If the
        // player takes 30 seconds, it has passed by the time the asking ends, and the start-up
        // goes on at once.
        co_await engine::WaitUntil([this, deadline] {
            const bool asking = AdManager::Instance && AdManager::Instance->IsAskingConsent();
            return m_consentDone || (!asking && engine::Time::time() >= deadline);
        });
        if (!m_consentDone) engine::Log::Warning("start-up: the consent flow did not answer; going on");
    }

    // 5: notification permission
    {
        auto& notifications = engine::Notifications::Get();
        notifications.RequestPermission();
        double deadline = engine::Time::time() + m_serviceWaitSeconds;
        co_await engine::WaitWhile([deadline] {
            return engine::Notifications::Get().permission() == engine::PermissionStatus::Pending &&
                   engine::Time::time() < deadline;
        });
        // Anything but Granted leaves this false, including an answer still pending at the
        // deadline.
        IsRequestNotificationPermission = notifications.permission() == engine::PermissionStatus::Granted;
    }

    // 6: time check, analytics consent, advertisements
    if (TimeManager::Instance) TimeManager::Instance->Init();
    // Analytics consent and the advertisements are set up after the wait of step 4, so an answer
    // given there is already in.
    if (FirebaseManager::Instance) FirebaseManager::Instance->SetConsent();
    if (AdManager::Instance) AdManager::Instance->Init();
    if (UI_Main::Instance) UI_Main::Instance->ProgressState();
    co_await engine::WaitForNextFrame();

    // 7: into the game
    Util::Debug::Log("ZK-Process 5");
    // The editor path goes straight to the match screen and skips the first-play mark and the
    // analytics below, so it has to release the saves and set m_startupDone itself.
    if (isPlayFromEditor) {
        SetGameState(GAMESTATE::ThreeMatch);
        HoldSaves(false);
        m_startupDone = true;
        co_return;
    }
    SetGameState(GAMESTATE::Main);
    if (UI_Main::Instance) UI_Main::Instance->ProgressState();
    co_await engine::WaitForNextFrame();

    // 8: leave the loading screen
    if (UI_Main::Instance) UI_Main::Instance->ProgressLoadingEnd();
    // The mark is cleared only at the end of this routine: a start-up cut short earlier leaves it
    // set, and the next one takes the device's language again.
    if (m_GameData->gameOption.GamePlayFirst) {
        m_GameData->gameOption.GamePlayFirst = false;
        m_GameData->SaveData();
    }
    if (FirebaseManager::Instance) {
        FirebaseManager::Instance->Log_Retention();
        FirebaseManager::Instance->Log_Daily_First_Open();
    }
    HoldSaves(false);
    m_startupDone = true;
}

// ---------------------------------------------------------------------------------------
// Display language

std::string GameManager::LanguageCodeFromLocale(const std::string& locale) {
    // Splits the text into a lower-case language and an upper-case region and ignores the rest:
    // "pt_BR.UTF-8" gives pt and BR and ends as "pt", while "zh-Hant" gives zh and HANT and ends
    // as "zh_tw".
    std::string lang, region;
    size_t i = 0;
    // The cast is needed because isalpha and tolower are undefined for negative char values.
    while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
        lang += char(std::tolower(static_cast<unsigned char>(locale[i++])));
    if (i < locale.size() && (locale[i] == '_' || locale[i] == '-')) {
        ++i;
        while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
            region += char(std::toupper(static_cast<unsigned char>(locale[i++])));
    }
    static const std::pair<const char*, const char*> kDirect[] = {
        {"ar", "ar"}, {"nl", "nl"}, {"fr", "fr"}, {"de", "de"}, {"it", "it"}, {"ja", "ja"}, {"ko", "ko"},
        {"pl", "pl"}, {"pt", "pt"}, {"ru", "ru"}, {"es", "es"}, {"vi", "vi"}, {"en", "en"}, {"ms", "ms"},
    };
    // The region plays no part for these languages: pt_PT and pt_BR both give "pt".
    for (auto& [l, code] : kDirect)
        if (lang == l) return code;
    if (lang == "zh") {
        if (region == "CN" || region == "SG" || region == "HANS") return "zh_cn";
        if (region == "TW" || region == "HK" || region == "MO" || region == "HANT") return "zh_tw";
    }
    return "en";  // Hindi, Thai, Turkish, Indonesian, Ukrainian, Romanian, generic Chinese, …
}

std::string GameManager::LanguageCode() {
    // Tried in the usual POSIX precedence. With LC_ALL=C and LANG=de_DE.UTF-8 the first is skipped
    // and the result is "de".
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::string(v) != "C" && std::string(v) != "POSIX") return LanguageCodeFromLocale(v);
    }
    return "en";
}

// ---------------------------------------------------------------------------------------
// Developer test markers

bool GameManager::IsSandbox() {
#ifdef CRUMBFALL_DEVELOPER
    std::error_code ec;
    // The error_code overload makes a missing or unreadable folder count as false instead of
    // throwing.
    if (std::filesystem::is_directory(s_markerRoot + "/zk_sandbox", ec)) {
        engine::Log::Info("ZK-SANDBOX");
        return true;
    }
#endif
    return false;
}

bool GameManager::AdTest() {
#ifdef CRUMBFALL_DEVELOPER
    std::error_code ec;
    if (IsSandbox() && std::filesystem::is_directory(s_markerRoot + "/zk_adtest", ec)) {
        engine::Log::Info("AdTest");
        return true;
    }
#endif
    return false;
}

bool GameManager::ModeCheck() {
#ifdef CRUMBFALL_DEVELOPER
    std::error_code ec;
    // Needs both marker folders, and is tested before anything is changed, since the lines below
    // overwrite the player's progress.
    if (!IsSandbox() || !std::filesystem::is_directory(s_markerRoot + "/zk_stage", ec)) return false;
    engine::Log::Info("ModeCheck");
    if (PlayerAssetManager::Instance) {
        PlayerAssetManager::Instance->AddStar(100);
        PlayerAssetManager::Instance->AddReservesCoin(5000);
    }
    int last = StageItemManager::Instance ? StageItemManager::Instance->LastStage : 300;
    // Stops one short of last: with 300, stages 1 to 299 get three stars and stage 300 becomes the
    // current, still open one.
    for (int s = 1; s < last; ++s) {
        StageSaveData& rec = m_GameData->SSD_GetData(s);
        rec.SetBestScore(0, false);
        rec.SetBestStarCount(3, false);
        rec.Save();
    }
    for (int i = 0; i < 3; ++i) m_GameData->gameAsset.SetItemCover(i, false);
    m_GameData->gameInfo.currentStage = last;
    m_GameData->SaveData();
    if (StageItemManager::Instance) StageItemManager::Instance->Init(true);
    return true;
#else
    return false;
#endif
}

void GameManager::ShowNotice(const std::string& text) { engine::Log::Warning(text); }

void GameManager::OnApplicationQuit() {
    // Let go before the final SaveData, so that write is not left in a held batch when the app
    // quits during the start-up.
    HoldSaves(false);
    if (m_GameData) m_GameData->SaveData();
}
