// The app shell: frame settings, camera sizing, the three screen states, the start-up
// sequence, stage start and end, and the player's save data.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/core/GameState.h"

namespace engine {
class Camera;
}
class GameData;
class UI_Base;

class GameManager : public engine::Component {
public:
    static inline GameManager* Instance = nullptr;

    engine::Camera* m_uICamera = nullptr;
    engine::Camera* m_matchCamera = nullptr;
    std::vector<UI_Base*> m_uiRootInfo;
    std::unique_ptr<GameData> m_GameData;
    UI_Base* m_CrruntUI = nullptr;
    bool isPlayFromEditor = false;
    std::string m_zipCode;
    bool m_Agreement = true;
    int m_currentScreenHeight = 0;
    int m_currentScreenWidth = 0;

    // The meta-game's input gate: false while any owner holds a lock. Locks are counted per
    // owner and released with it (a window releases its locks when it closes or is
    // deactivated, the top bar and the stage list when they are deactivated), so a lock
    // cannot outlive the work that took it.
    bool IsTouch = true;
    void LockInput(const void* owner);
    void UnlockInput(const void* owner);
    // Drops every lock the owner holds.
    void ReleaseInput(const void* owner);
    int InputLockCount() const;
    bool IsRequestNotificationPermission = false;

    // Raised after the camera sizes were recomputed for a changed screen.
    static inline std::vector<std::pair<int, std::function<void()>>> ResolutionChange;
    static int SubscribeResolutionChange(std::function<void()> fn);
    static void UnsubscribeResolutionChange(int token);

    // How long the start-up waits for the consent flow and the permission answer before it
    // goes on without them (a service that never answers must not hold the loading screen).
    float m_serviceWaitSeconds = 10.0f;
    // A language code given on the command line; it wins over the device and the store.
    std::string m_forcedLanguage;
    // Set once the start-up routine has run to its end.
    bool m_startupDone = false;

    GameManager();
    ~GameManager() override;

    void SetGameState(GAMESTATE state);
    GAMESTATE GetGameState() const;
    void GameStart(int stage);
    void GameEnd();
    void GameDataLoad();
    engine::Routine Co_GameStart(int stage);
    engine::Routine Co_GameEnd();

    // The display-language code from the device's locale (LC_ALL, LC_MESSAGES, LANG).
    static std::string LanguageCode();
    // The same mapping from one locale text such as "pt_BR.UTF-8" (tests).
    static std::string LanguageCodeFromLocale(const std::string& locale);

    // The developer test markers. They do anything only in a developer build.
    bool ModeCheck();
    static bool AdTest();
    static bool IsSandbox();
    static inline std::string s_markerRoot = "/storage/emulated/0/Download";

    // Camera sizes for a screen (play camera, UI camera).
    static std::pair<float, float> CameraSizes(int screenWidth, int screenHeight);
    void SizeCameras();

    // Games-service scoring: achievements unlocked step by step, leaderboard scores
    // (game/services/GameManager_GPGS.cpp). Nothing happens while the player is signed out.
    enum class Achivenment { StageClear = 0, StartCollector = 1, Combo = 2, Score = 3 };
    enum class LeaderBoard { BestScore = 0, BsetStage = 1, StartCollector = 2 };
    void GPGS_LeaderBoardUpdate(LeaderBoard type, int value);
    void GPGS_AchivenmentCompare(Achivenment type, int value);
    void GPGS_AchivementUpdate(Achivenment type);
    // The GPGSIds constant names of a series' steps, in order.
    static const std::vector<std::string>& AchievementSteps(Achivenment type);
    // Unlocks step k of a series; its index moves on when the service has taken it.
    void ReportStep(Achivenment type, int k);

    // A short message to the player (until the notice window exists it goes to the log).
    void ShowNotice(const std::string& text);

    // Called when the app quits.
    void OnApplicationQuit();

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    engine::Routine Co_Startup();
    bool m_agreementAccepted = false;
    std::vector<std::pair<const void*, int>> m_inputLocks;
    bool m_consentDone = false;
};
