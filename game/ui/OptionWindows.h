// The options window and the windows it leads to: the language picker, the how-to-play
// pages and the games window (leaderboards and achievements of the games service). All four
// close on the back key; their texts are read again on every opening and after a change of
// language.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "game/services/GPGS_Manager.h"
#include "game/ui/WindowManager.h"

namespace engine {
class UIGrid;
class UILabel;
class UISprite;
}  // namespace engine

class OptionWindow : public BackBaseWindow {
public:
    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_howtoplay = nullptr;
    engine::UILabel* m_language = nullptr;
    engine::UILabel* m_privacyPolicy = nullptr;
    engine::UILabel* m_termsofService = nullptr;
    engine::UILabel* m_save = nullptr;
    engine::UILabel* m_load = nullptr;
    engine::UISprite* m_notification = nullptr;  // the switch's "on" face
    engine::UISprite* m_bgm = nullptr;           // the music switch's "on" face
    engine::UISprite* m_effect = nullptr;        // the sound switch's "on" face
    engine::UILabel* m_player = nullptr;         // who is signed in to the games service
    engine::UILabel* m_version = nullptr;
    engine::GameObject* m_licence = nullptr;
    engine::UILabel* m_licenceLabel = nullptr;
    bool initOnce = false;

    // How often the sign-in wait checks, and how long each wait is.
    static inline int LoginChecks = 100;
    static inline float LoginCheckSeconds = 1.0f;
    static constexpr const char* kLoginError = "GooglePlayGames Login Error";

    void OnInit() override;
    void BackButtonClick() override { Close(); }

    void displayhowtoplay();
    void LanguageClick();
    void PrivacyPolicy();
    void TermsofService();
    void Save();
    void Load();
    void SignIn();
    void OnNotification();
    void OnBgm();
    void OnEffect();
    void Support();
    void ShowLicence();
    void CloseSupport();

    // The support mail's address (mailto: with subject and body).
    static std::string SupportMailUrl();
    // Web-form URL encoding, then "+" as "%20".
    static std::string EscapeURL(const std::string& text);
    // "ver- " + app version + " / " + graphics device.
    static std::string VersionLine();

private:
    // Shows the busy overlay, signs in and runs `request` once signed in; gives up after
    // LoginChecks waits with the login error notice. Runs to its end on a runner of its own.
    static engine::Routine co_Login(std::function<void()> request);
    static void StartLogin(std::function<void()> request);
    // The save or load question; its OK starts the sign-in wait with the cloud request.
    void AskCloud(int questionId, GPGS_Manager::SaveGameType type);
    void ShowSwitches();
};

class LanguageWindow : public BackBaseWindow {
public:
    std::vector<engine::UISprite*> m_languageList;  // the check marks, in language order
    int m_nowLanguageindex = 0;
    engine::UILabel* m_titletxt = nullptr;

    void OnInit() override;
    void BackButtonClick() override { ExitClick(); }
    void ExitClick() { Close(); }
    // The handler of language `code` ("ko", "en", … "nl").
    void Choose(const std::string& code);
    // Relabels everything: the options window's set-up, then every localised label.
    static void Change();

    // Each language's own name, in language order.
    static const std::vector<std::string>& LanguageNames();
};

class GameinfoWindow : public BackBaseWindow {
public:
    std::vector<engine::GameObject*> m_infoPage;
    engine::UILabel* m_nowPageLabel = nullptr;
    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_nexTlabel = nullptr;
    int nowpage = 0;

    void OnInit() override;
    void BackButtonClick() override { Close(); }
    void NextPage();

private:
    void ShowPage();
};

class GameCenterWindow : public BackBaseWindow {
public:
    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_leaderboard = nullptr;
    engine::UILabel* m_achievement = nullptr;
    engine::UILabel* m_logoutText = nullptr;
    engine::GameObject* m_logout = nullptr;
    engine::UIGrid* m_btnGrid = nullptr;

    void OnInit() override { PopUpSetting(); }
    void BackButtonClick() override { Close(); }
    void PopUpSetting();
    void GoToLeaderBoard();
    void GotoAhievement();
    void logout();
};

// Registers the templates of these windows and of the games service's screen.
void RegisterOptionWindowTemplates();
