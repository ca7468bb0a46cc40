/*
 * Connects the game to the games service: sign-in, achievements, scores, and the saved game that
 * goes to the cloud and back. A save or load begins in OpenSavedGame, which may have to sign in
 * first and is then called again from the sign-in callback. Each later step (open, then commit or
 * read) is a request whose answer leads into the next method, while Update pumps the service every
 * frame. Loaded bytes must pass CheckPayload before they replace anything local. Played time is
 * split between the stored total and m_unsavedPlay, and travels with the snapshot's metadata.
 */
#include "game/services/GPGS_Manager.h"

#include <cmath>
#include <ctime>
#include <set>

#include "engine/app/Time.h"
#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameData.h"
#include "game/core/GameDataSave.h"
#include "game/core/GameManager.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/core/TableDataManager.h"
#include "game/services/AdManager.h"
#include "game/ui/OptionWindows.h"
#include "game/ui/GamesServiceScreen.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/WindowManager.h"
#include "game/ui/Windows.h"

namespace {

constexpr const char* kPlayedTimeKey = "PlayedTime";
// Played seconds are put in the store at least this often (the next save writes them out).
constexpr float kPlayedTimeFlushSeconds = 5.0f;

engine::GamesService& Service() { return engine::GamesService::Get(); }

std::string LocalDateTime() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
#if defined(_WIN32)
    // Both variants fill the local tm instead of the static one that localtime shares; they take
    // their arguments in opposite order.
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char buf[64];
    // The format follows the C locale, so the text suits a description that people read and should
    // not be parsed.
    std::strftime(buf, sizeof buf, "%x %X", &tm);
    return buf;
}

std::string Text(int id) { return TableDataManager::Instance()->GetLocalizeText(id); }

}  // namespace

// The newest manager becomes the shared one. The destructor clears the pointer only while it still
// points to itself, so an older manager that goes later does not take its successor away.
GPGS_Manager::GPGS_Manager() { Instance = this; }

GPGS_Manager::~GPGS_Manager() {
    if (Instance == this) Instance = nullptr;
}

void GPGS_Manager::Awake() {
    // The account and its saved games live in the cloud folder: the setting, or a folder of
    // its own next to the player's data.
    std::filesystem::path folder = engine::Config::Get().GetString("games_cloud_folder", "");
    // Without a data directory either, the folder is a relative "cloud", which depends on the
    // working directory.
    if (folder.empty()) {
        std::filesystem::path data = engine::PlayerPrefs::DataDir();
        folder = data.empty() ? std::filesystem::path("cloud") : data / "cloud";
    }
    // A manager made again with the same settings leaves the service's folder as it is.
    if (Service().CloudFolder() != folder) Service().SetCloudFolder(folder);
    // What the local sign-in sheet answers (tests and play scripts choose).
    const std::string answer = engine::Config::Get().GetString("games_sign_in", "accept");
    auto& script = Service().script();
    // Only "none", "fail" and "cancel" change the outcome; any other text, a misspelt one
    // included, counts as accepting.
    script.signInNeverAnswers = answer == "none";
    script.signInAnswer = answer == "fail"     ? engine::SignInStatus::InternalError
                          : answer == "cancel" ? engine::SignInStatus::Canceled
                                               : engine::SignInStatus::Success;
}

void GPGS_Manager::Update() {
    Service().Pump();
    m_unsavedPlay += engine::Time::deltaTime();
    // The total already includes the unsaved part, so writing it folds both into one: 100 stored
    // and 5.02 unsaved become "105.020" and 0. Collecting frames first avoids parsing and writing
    // the text on every one.
    if (m_unsavedPlay >= kPlayedTimeFlushSeconds) SetTotalPlayedSeconds(TotalPlayedSeconds());
}

// ---------------------------------------------------------------------------------------
// Played time

double GPGS_Manager::TotalPlayedSeconds() {
    double stored = 0;
    const std::string text = SecurityPlayerPrefs::GetString(kPlayedTimeKey, "0");
    try {
        stored = std::stod(text);
    } catch (const std::exception&) {
        stored = 0;
    }
    // stod also takes a minus sign and words such as "nan" and "inf" without throwing, so those
    // results are turned into 0 here.
    if (!std::isfinite(stored) || stored < 0) stored = 0;
    const double unsaved = Instance ? Instance->m_unsavedPlay : 0;
    return stored + unsaved;
}

void GPGS_Manager::SetTotalPlayedSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", seconds);
    SecurityPlayerPrefs::SetString(kPlayedTimeKey, buf);
    // The value given is a complete total, so the seconds collected so far must go; kept, they
    // would be added a second time by TotalPlayedSeconds.
    if (Instance) Instance->m_unsavedPlay = 0;
}

// ---------------------------------------------------------------------------------------
// Sign-in and the service's screens

bool GPGS_Manager::IsAuthenticated() const { return Service().IsAuthenticated(); }

void GPGS_Manager::LoginGPGS() {
    // No callback comes when the player is signed in already, so requests that wait for one are
    // only picked up after a real sign-in. OpenSavedGame tests this itself before it leaves its
    // request waiting.
    if (IsAuthenticated()) return;
    // The callbacks hold a Ref instead of this, because an answer may arrive after the manager is
    // destroyed; Get() is then null and the answer is dropped. The other requests below do the
    // same.
    engine::Ref<GPGS_Manager> self(this);
    Service().Authenticate([self](engine::SignInStatus status) {
        if (GPGS_Manager* m = self.Get()) m->LoginCallBackGPGS(status);
    });
}

void GPGS_Manager::LoginCallBackGPGS(engine::SignInStatus status) {
    if (status == engine::SignInStatus::Success) {
        // Takes up what was waiting for the sign-in: first a screen, with achievements ahead of
        // the leaderboard when both are marked, then a save or load.
        if (IsAchivementOpen || IsLeadBoardOpen) {
            if (WindowManager* wm = WindowManager::instance)
                if (auto* w = wm->Open<GameCenterWindow>(WindowIds::game_center_window)) w->PopUpSetting();
            if (IsAchivementOpen)
                ShowAchievementsUI();
            else
                ShowLeaderboardUI();
        }
        if (m_SaveGameChk != SaveGameType::None)
            OpenSavedGame(kSnapshotName, m_SaveGameChk, IsNoitc, true, Loading::LoadingType::Circle);
    } else {
        engine::Log::Info(status == engine::SignInStatus::Canceled ? "games service: sign-in cancelled"
                                                                   : "games service: sign-in failed");
    }
    // Cleared after success and failure alike, so a request from a cancelled sign-in does not
    // start by surprise at a later one. It comes last because the branches above still read these
    // values.
    m_SaveGameChk = SaveGameType::None;
    IsLeadBoardOpen = false;
    IsAchivementOpen = false;
}

void GPGS_Manager::ShowAchievementsUI() { GamesServiceScreen::Show(GamesServiceScreen::Page::Achievements); }

void GPGS_Manager::ShowLeaderboardUI() { GamesServiceScreen::Show(GamesServiceScreen::Page::Leaderboards); }

void GPGS_Manager::LogoutGPGS() {
    // The service keeps the player signed in; this only leaves a note.
    if (IsAuthenticated()) engine::Log::Debug("games service: sign-out asked; the player stays signed in");
}

void GPGS_Manager::ReportProgress(const std::string& id, float value, std::function<void(bool)> answer) {
    // The answer moves into the wrapper, which may outlive this call; an empty one is allowed and
    // is tested before use.
    Service().ReportProgress(id, value, [answer = std::move(answer)](bool ok) {
        engine::Log::Info(ok ? "AchieveProgress Success" : "AchieveProgress Fail");
        if (answer) answer(ok);
    });
}

void GPGS_Manager::ReportScore(const std::string& id, int64_t value) {
    Service().ReportScore(id, value, [id](bool ok) {
        engine::Log::Info((ok ? "ReportScore Success : " : "ReportScore Fail : ") + id);
    });
}

std::string GPGS_Manager::Id(const std::string& constantName) {
    const nlohmann::json& j = engine::Config::Get().Json();
    auto it = j.find("games_service_ids");
    // Falls back to the constant's own name when the table is missing or no object, or when its
    // entry is missing, no string or empty. A game without configured ids therefore still reports
    // under stable names.
    if (it != j.end() && it->is_object()) {
        auto v = it->find(constantName);
        if (v != it->end() && v->is_string() && !v->get<std::string>().empty()) return v->get<std::string>();
    }
    return constantName;
}

// ---------------------------------------------------------------------------------------
// Cloud save and load

void GPGS_Manager::Notice(const std::string& text) {
    WindowManager* wm = WindowManager::instance;
    // Without a window manager the text goes to the log, so the message is not lost.
    if (!wm) {
        engine::Log::Warning("games service: " + text);
        return;
    }
    if (auto* w = wm->Open<NoticeWindow>(WindowIds::notice_window)) w->notice_setting(text, nullptr);
}

void GPGS_Manager::HideLoading() {
    if (Loading::Instance) Loading::Instance->SetShow(false, Loading::LoadingType::Circle);
}

void GPGS_Manager::OpenSavedGame(const std::string& filename, SaveGameType type, bool isNoitc, bool bLogin,
                                 Loading::LoadingType loading) {
    engine::Log::Info("ZK-OpenSavedGame");
    // Kept in a member because it is needed later: by the sign-in callback when it repeats this
    // call, and by OnSavedGameWritten when it decides whether to show a notice.
    IsNoitc = isNoitc;
    if (IsAuthenticated()) {
        // Shown before the request goes out; each step that ends the chain, well or badly, calls
        // HideLoading.
        if (Loading::Instance) Loading::Instance->SetShow(true, loading);
        engine::Ref<GPGS_Manager> self(this);
        const bool save = type == SaveGameType::Save;
        Service().OpenWithAutomaticConflictResolution(
            filename, [self, save](engine::SavedGameStatus status, engine::SnapshotMetadata meta) {
                GPGS_Manager* m = self.Get();
                if (!m) return;
                if (save)
                    m->OnSavedGameOpenedToSave(status, meta);
                else
                    m->OnSavedGameOpenedToRead(status, meta);
            });
    } else if (bLogin) {
        // Left for LoginCallBackGPGS, which calls back in here once the player is signed in. With
        // bLogin false, a signed-out player gets neither a sign-in nor a notice.
        m_SaveGameChk = type;
        LoginGPGS();
    }
}

std::string GPGS_Manager::BuildPayload(GameData& data) {
    GameDataSave payload(data);
    // Every stage record, not only the ones this run happened to ask for.
    std::vector<StageSaveData> records;
    for (int stage = kFirstStage; stage <= kLastStage; ++stage) {
        // The record in memory wins over the stored one, and a stage with neither is left out. As
        // each stage is visited once, the list holds no duplicates, which CheckPayload would
        // refuse on loading.
        if (const StageSaveData* cached = data.stageSaveDatas.Find(stage)) {
            records.push_back(*cached);
        } else if (auto stored = GameData::SSD_Load(stage)) {
            // The index is taken from the stage it was loaded for, so it is in range and unique
            // whatever the stored record says.
            stored->m_stageIdx = stage;
            records.push_back(*stored);
        }
    }
    payload.stageSaveDatas = std::move(records);
    return payload.ToJson();
}

void GPGS_Manager::OnSavedGameOpenedToSave(engine::SavedGameStatus status, const engine::SnapshotMetadata& metadata) {
    if (status == engine::SavedGameStatus::Success && GameManager::Instance && GameManager::Instance->m_GameData) {
        // The payload is built only after the snapshot has opened, so it holds the progress of
        // this moment and not that of the request.
        const std::string bytes = BuildPayload(*GameManager::Instance->m_GameData);
        SaveGameData(metadata, bytes, TotalPlayedSeconds());
        return;
    }
    HideLoading();
    // The digits after the text tell the failed step: 1011 for opening to save or having no game
    // data, 1012 for the commit, 1021 for opening to read, 1022 for reading or checking the
    // payload.
    Notice(Text(193) + "1011");
}

void GPGS_Manager::SaveGameData(const engine::SnapshotMetadata& metadata, const std::string& bytes,
                                double playedSeconds) {
    engine::Ref<GPGS_Manager> self(this);
    Service().CommitUpdate(metadata, playedSeconds, "Saved game at " + LocalDateTime(), bytes,
                           [self](engine::SavedGameStatus status, engine::SnapshotMetadata meta) {
                               if (GPGS_Manager* m = self.Get()) m->OnSavedGameWritten(status, meta);
                           });
}

void GPGS_Manager::OnSavedGameWritten(engine::SavedGameStatus status, const engine::SnapshotMetadata& metadata) {
    (void)metadata;
    HideLoading();
    const bool shopOpen = WindowManager::instance && WindowManager::instance->IsActive(WindowIds::shop_window);
    // A save made without notice, or one that ends while the shop is open, stays silent about
    // success and failure alike.
    if (!IsNoitc || shopOpen) return;
    if (status == engine::SavedGameStatus::Success)
        Notice(Text(192));
    else
        Notice(Text(193) + "1012");
}

void GPGS_Manager::OnSavedGameOpenedToRead(engine::SavedGameStatus status, const engine::SnapshotMetadata& metadata) {
    if (status == engine::SavedGameStatus::Success) {
        LoadGameData(metadata);
        return;
    }
    HideLoading();
    Notice(Text(196) + "1021");
}

void GPGS_Manager::LoadGameData(const engine::SnapshotMetadata& metadata) {
    // The played time comes with the metadata and not with the bytes, so it is kept here until
    // OnSavedGameDataRead needs it.
    m_openedPlayedSeconds = metadata.playedSeconds;
    engine::Ref<GPGS_Manager> self(this);
    Service().ReadBinaryData(metadata, [self](engine::SavedGameStatus status, std::string bytes) {
        if (GPGS_Manager* m = self.Get()) m->OnSavedGameDataRead(status, bytes);
    });
}

void GPGS_Manager::OnSavedGameDataRead(engine::SavedGameStatus status, const std::string& bytes) {
    HideLoading();
    std::optional<GameDataSave> payload;
    // A failed read, an empty snapshot and a refused payload all end in the same notice, and up to
    // that point nothing local has changed.
    if (status == engine::SavedGameStatus::Success && !bytes.empty()) {
        std::string why;
        payload = CheckPayload(bytes, &why);
        if (!payload) engine::Log::Warning("games service: the cloud save was refused: " + why);
    }
    if (!payload) {
        Notice(Text(196) + "1022");
        return;
    }
    // The order matters: the payload and the time go into the preferences first, and only then
    // does GameDataLoad rebuild the game's data. Loading earlier would bring back the old
    // progress.
    payload->SavePlayerPrefs();
    // The cloud's time replaces the local total and is not added to it: 3600 in the cloud and 5000
    // here leave 3600. Seconds not yet stored are dropped as well.
    SetTotalPlayedSeconds(m_openedPlayedSeconds > 0 ? m_openedPlayedSeconds : 0);
    SecurityPlayerPrefs::Save();
    GameManager* gm = GameManager::Instance;
    if (gm) gm->GameDataLoad();
    if (gm && gm->m_GameData && gm->m_GameData->IsAdFree() && AdManager::Instance) {
        AdManager::Instance->Banner_Top_Hide();
        AdManager::Instance->Banner_Bottom_Hide();
    }
    // Views are refreshed after the reload, so that they show the loaded progress; each may be
    // absent at this moment.
    if (StageItemManager::Instance) StageItemManager::Instance->Init(true);
    if (UI_WorldMap::Instance) UI_WorldMap::Instance->UpdateUI();
    Notice(Text(195));
}

void GPGS_Manager::OpenLoadSetting() {
    // A quiet side path that takes only the ad-free state from the cloud save: no loading circle
    // and no notice, and a failure at any step leaves the game as it was.
    if (!Service().HasSavedGameClient()) return;
    engine::Ref<GPGS_Manager> self(this);
    Service().OpenWithAutomaticConflictResolution(
        kSnapshotName, [self](engine::SavedGameStatus status, engine::SnapshotMetadata meta) {
            if (GPGS_Manager* m = self.Get()) m->OnLoadSetting(status, meta);
        });
}

void GPGS_Manager::OnLoadSetting(engine::SavedGameStatus status, const engine::SnapshotMetadata& metadata) {
    if (status != engine::SavedGameStatus::Success) return;
    engine::Ref<GPGS_Manager> self(this);
    Service().ReadBinaryData(metadata, [self](engine::SavedGameStatus s, std::string bytes) {
        if (GPGS_Manager* m = self.Get()) m->OnLoadSettingData(s, bytes);
    });
}

void GPGS_Manager::OnLoadSettingData(engine::SavedGameStatus status, const std::string& bytes) {
    if (status != engine::SavedGameStatus::Success || bytes.empty()) return;
    auto payload = CheckPayload(bytes);
    if (!payload) return;
    const bool adsFree = payload->gameData && payload->gameData->IsAdFree();
    engine::Log::Info(std::string("ZK-OpenLoadSetting ") + (adsFree ? "True" : "False"));
    // The flag is only ever switched on, so a cloud save without it does not take it away from the
    // player. The change is made in memory and nothing is stored here.
    if (adsFree && GameManager::Instance && GameManager::Instance->m_GameData)
        GameManager::Instance->m_GameData->gameOption.AdsFree = true;
}

// ---------------------------------------------------------------------------------------
// The payload check

std::optional<GameDataSave> GPGS_Manager::CheckPayload(const std::string& text, std::string* why) {
    // The first broken rule refuses the whole save; values are never clamped or repaired. The
    // reason is optional, and OnLoadSettingData leaves it out.
    auto fail = [why](const std::string& reason) -> std::optional<GameDataSave> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // Types are checked by the reader: a member of the wrong type makes the whole text fail.
    std::optional<GameDataSave> payload = GameDataSave::FromJson(text);
    if (!payload) return fail("not the JSON of a cloud save");
    // This must come before the reference below, which needs the data to exist.
    if (!payload->gameData) return fail("no save data");
    const GameData& d = *payload->gameData;
    auto nonNegative = [](int v) { return v >= 0; };
    if (d.gameInfo.currentStage < kFirstStage || d.gameInfo.currentStage > kLastStage)
        return fail("current stage out of range");
    const GameAsset& a = d.gameAsset;
    if (!nonNegative(a.MyGold) || !nonNegative(a.MyStar) || !nonNegative(a.MyReservesGold) ||
        !nonNegative(a.ExchangesStar) || !nonNegative(a.FreeRewardnowindex))
        return fail("a negative count in the wallet");
    if (a.MyItemCnt.size() != 3 || a.CashItemCover.size() != 3) return fail("booster lists of the wrong length");
    for (int n : a.MyItemCnt)
        if (!nonNegative(n)) return fail("a negative booster count");
    const GameAchivenment& g = d.gameAchivenment;
    if (!nonNegative(g.ClearStageIndex) || !nonNegative(g.StarIndex) || !nonNegative(g.ComboIndex) ||
        !nonNegative(g.ClearPointIndex) || !nonNegative(g.BestScore))
        return fail("a negative achievement value");
    if (!payload->stageSaveDatas) payload->stageSaveDatas.emplace();  // a null list holds no records
    std::set<int> seen;
    for (const StageSaveData& r : *payload->stageSaveDatas) {
        if (r.m_stageIdx < kFirstStage || r.m_stageIdx > kLastStage) return fail("a stage record out of range");
        // insert reports false in second when the index is already in the set, so two records for
        // stage 7 refuse the save instead of one silently replacing the other.
        if (!seen.insert(r.m_stageIdx).second) return fail("a stage record twice");
        if (r.m_bestStartCnt < 0 || r.m_bestStartCnt > 3) return fail("best stars out of range");
        if (!nonNegative(r.m_bestScore) || !nonNegative(r.m_failCnt) || !nonNegative(r.m_totalPlayCnt) ||
            !nonNegative(r.m_totalClearCnt) || !nonNegative(r.m_totalFailCnt))
            return fail("a negative count in a stage record");
    }
    // A payload that gets here has both its game data and a stage list, which may be empty, so
    // neither needs another null test.
    return payload;
}
