// The games service: sign-in, achievements, leaderboards and the cloud save "rf_sd", over the
// platform's games service (engine/platform/GamesService.h, a local implementation that behaves
// like the service on this build).
//
// Cloud save: the snapshot holds the UTF-8 JSON of a GameDataSave made of the current save
// data and every stage record there is (stored or cached), written with the player's total
// played time; when two versions conflict the service keeps the one with more played time.
// A snapshot read back is checked field by field (types, ranges, array lengths) before
// anything is stored; one that fails, cannot be parsed or is empty is refused with the load
// failure notice and the local save stays as it was.
//
// Notices: 193+"1011" opening for a save failed, 193+"1012" writing failed, 196+"1021" opening
// for a load failed, 196+"1022" reading failed, the snapshot was empty or its content was
// refused; 192 saved, 195 loaded. The save notices only show when the request wants notices
// and the shop is not open; the load notices always show.
//
// Sign-in: a failed or cancelled sign-in drops the pending requests without a message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/object/GameObject.h"
#include "engine/platform/GamesService.h"
#include "engine/routine/Routine.h"
#include "game/ui/UI_Base.h"

class GameData;
class GameDataSave;

class GPGS_Manager : public engine::Component {
public:
    enum class SaveGameType { None = 0, Save = 1, Load = 2 };
    static constexpr const char* kSnapshotName = "rf_sd";
    // The stage numbers a save may hold (the stage list has 300; the progress can point one past).
    static constexpr int kFirstStage = 1;
    static constexpr int kLastStage = 301;

    static inline GPGS_Manager* Instance = nullptr;

    bool IsLeadBoardOpen = false;
    bool IsAchivementOpen = false;
    bool IsNoitc = true;
    SaveGameType m_SaveGameChk = SaveGameType::None;

    GPGS_Manager();
    ~GPGS_Manager() override;

    bool IsAuthenticated() const;
    void LoginGPGS();
    void LoginCallBackGPGS(engine::SignInStatus status);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void OpenSavedGame(const std::string& filename, SaveGameType type, bool isNoitc, bool bLogin,
                       Loading::LoadingType loading);
    void OpenLoadSetting();
    // The answer is logged; `answer` (optional) hears whether the service took the report.
    void ReportProgress(const std::string& id, float value, std::function<void(bool)> answer = nullptr);
    void ReportScore(const std::string& id, int64_t value);
    void LogoutGPGS();

    // The service's answers.
    void OnSavedGameOpenedToSave(engine::SavedGameStatus status, const engine::SnapshotMetadata& metadata);
    void SaveGameData(const engine::SnapshotMetadata& metadata, const std::string& bytes, double playedSeconds);
    void OnSavedGameWritten(engine::SavedGameStatus status, const engine::SnapshotMetadata& metadata);
    void OnSavedGameOpenedToRead(engine::SavedGameStatus status, const engine::SnapshotMetadata& metadata);
    void LoadGameData(const engine::SnapshotMetadata& metadata);
    void OnSavedGameDataRead(engine::SavedGameStatus status, const std::string& bytes);
    void OnLoadSetting(engine::SavedGameStatus status, const engine::SnapshotMetadata& metadata);
    void OnLoadSettingData(engine::SavedGameStatus status, const std::string& bytes);

    // The total time this save has been played, in seconds (kept in the store under
    // "PlayedTime"; a cloud load takes over the snapshot's).
    static double TotalPlayedSeconds();
    static void SetTotalPlayedSeconds(double seconds);

    // The payload of a save: the save data and every stage record of stages 1 to 301 that is
    // cached or stored.
    static std::string BuildPayload(GameData& data);
    // The payload read back, checked; none (with the reason in *why) when it is not JSON of a
    // payload, lacks the save data, or holds a value of the wrong type or out of range.
    static std::optional<GameDataSave> CheckPayload(const std::string& text, std::string* why = nullptr);

    // The identifier of a GPGSIds constant, e.g. "achievement_5_combo" (configured by the build
    // setting games_service_ids; the constant's own name when the setting lacks it).
    static std::string Id(const std::string& constantName);

    // Opens the notice window with text and no action; when the notice window is still
    // closing (its OK started the request that now answers), once it has gone.
    void Notice(const std::string& text);

protected:
    void Awake() override;
    void Update() override;

private:
    static void HideLoading();
    double m_openedPlayedSeconds = 0;  // the played time of the snapshot opened for a load
    float m_unsavedPlay = 0;           // played seconds not yet put in the store
};
