/*
 * Runs the options, language, how-to-play and games windows whose widgets the templates have wired
 * up. Each window refills its texts from the current language when it is set up, so a change of
 * language just runs that setup again. Switches write to the stored options or the time manager
 * and are then redrawn from there, not from the click. Cloud save, cloud load and sign-in share
 * one login routine, which runs on an object of its own and carries out the waiting request once
 * the player is signed in.
 */
#include "game/ui/OptionWindows.h"

#include <SDL.h>

#include <cstdio>

#include "engine/app/Loop.h"
#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/text/UrlOpener.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/FontManager.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TableDataManager.h"
#include "game/core/TextLocalization.h"
#include "game/core/TimeManager.h"
#include "game/services/GPGS_Manager.h"
#include "game/ui/GamesServiceScreen.h"
#include "game/ui/UI_Base.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowTemplates.h"
#include "game/ui/Windows.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/utsname.h>
#endif

namespace {

void SetText(engine::UILabel* l, const std::string& text) {
    // Takes null, so a label that a template leaves out is skipped.
    if (l) l->SetText(text);
}

void Show(engine::UISprite* s, bool on) {
    // Touches the object only when its state really changes, so a repeated refresh causes no extra
    // switching.
    if (s && s->gameObject()->activeSelf() != on) s->gameObject()->SetActive(on);
}

GameData* Data() { return GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr; }

void Click() { SoundManager::Instance()->PlayEffect("button_click"); }

// Every font-switching label under `root` takes the current language's face again.
void RefreshFonts(engine::GameObject* root) {
    for (FontManager* f : root->GetComponentsInChildren<FontManager>(true)) f->FontSetting();
}

std::string DeviceModel() {
#if defined(__unix__) || defined(__APPLE__)
    utsname u{};
    // Gives the hardware name, such as x86_64 or arm64; platforms without uname fall through to
    // "unknown".
    if (uname(&u) == 0) return u.machine;
#endif
    return "unknown";
}

std::string OsDescription() {
    std::string os = SDL_GetPlatform();
#if defined(__unix__) || defined(__APPLE__)
    utsname u{};
    if (uname(&u) == 0) os += std::string(" ") + u.release;
#endif
    return os;
}

std::string GraphicsDevice() {
    if (engine::App* app = engine::App::Get(); app && app->renderer()) {
        SDL_RendererInfo info{};
        // SDL gives the name of its render driver, such as "opengl", not that of the graphics
        // card.
        if (SDL_GetRendererInfo(app->renderer(), &info) == 0 && info.name) return info.name;
    }
    return "none";
}

std::string AppVersion() { return engine::Config::Get().GetString("app_version", "1.0.0"); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Options

void OptionWindow::OnInit() {
    RefreshFonts(gameObject());
    SetText(m_title, ui::Text(19));
    SetText(m_howtoplay, ui::Text(21));
    SetText(m_language, ui::Text(184));
    SetText(m_privacyPolicy, ui::Text(239));
    SetText(m_termsofService, ui::Text(240));
    SetText(m_save, ui::Text(187));
    SetText(m_load, ui::Text(188));
    ShowSwitches();
    if (m_licence) m_licence->SetActive(false);
    // OnInit runs again after a change of language, and without this flag each run would put one
    // more version line on top of the licence text.
    if (!initOnce && m_licenceLabel) {
        m_licenceLabel->SetText(VersionLine() + "\n" + m_licenceLabel->text());
        initOnce = true;
    }
    SetText(m_version, VersionLine());
}

// Reads the state anew each time, so it has to run after a change is stored. With no manager or no
// game data the switches show as off.
void OptionWindow::ShowSwitches() {
    Show(m_notification, TimeManager::Instance && TimeManager::Instance->IsNotification());
    GameData* d = Data();
    Show(m_bgm, d && d->gameOption.Bg_Snd);
    Show(m_effect, d && d->gameOption.Effect_Snd);
    const bool signedIn = GPGS_Manager::Instance && GPGS_Manager::Instance->IsAuthenticated();
    SetText(m_player, signedIn ? ui::Format(ui::Text(2705), engine::GamesService::Get().LocalPlayer().name)
                               : ui::Text(2704));
}

// With the default version and an OpenGL renderer this gives "ver- 1.0.0 / opengl".
std::string OptionWindow::VersionLine() { return "ver- " + AppVersion() + " / " + GraphicsDevice(); }

void OptionWindow::displayhowtoplay() {
    if (WindowManager::instance) WindowManager::instance->Open(WindowIds::game_info_window);
}

void OptionWindow::LanguageClick() {
    if (WindowManager::instance) WindowManager::instance->Open(WindowIds::language_window);
}

void OptionWindow::PrivacyPolicy() {
    if (GameManager::AdTest()) {
        engine::Log::Info("OptionWindow: the ad network's test screen is not part of this build");
        return;
    }
    engine::OpenUrl(engine::Config::Get().GetString("privacy_url"));
}

void OptionWindow::TermsofService() {
    if (GameManager::Instance && GameManager::Instance->ModeCheck()) return;
    engine::OpenUrl(engine::Config::Get().GetString("terms_url"));
}

void OptionWindow::Save() { AskCloud(191, GPGS_Manager::SaveGameType::Save); }

void OptionWindow::Load() { AskCloud(194, GPGS_Manager::SaveGameType::Load); }

// Save and load differ in the question and the type alone. The player's answer starts the login,
// and the login starts the cloud call, so type is copied into both callbacks.
void OptionWindow::AskCloud(int questionId, GPGS_Manager::SaveGameType type) {
    WindowManager* wm = WindowManager::instance;
    if (!wm) return;
    if (auto* n = wm->Open<NoticeWindow>(WindowIds::notice_window))
        n->notice_setting(ui::Text(questionId), [type] {
            StartLogin([type] {
                if (GPGS_Manager::Instance)
                    GPGS_Manager::Instance->OpenSavedGame(GPGS_Manager::kSnapshotName, type, true, true,
                                                          Loading::LoadingType::Circle);
            });
        });
}

void OptionWindow::SignIn() {
    Click();
    // The login can take several checks, and the window may be closed or destroyed by then; the
    // Ref and the active test cover both cases.
    engine::Ref<OptionWindow> self(this);
    StartLogin([self] {
        if (OptionWindow* w = self.Get(); w && w->gameObject()->activeInHierarchy()) w->ShowSwitches();
    });
}

namespace {
// The sign-in wait's runner: it outlives the options window.
class LoginRunner : public engine::Component {};
}  // namespace

void OptionWindow::StartLogin(std::function<void()> request) {
    // Keeps the runner for later logins; if its object has been destroyed, Get() gives null and a
    // new one is made.
    static engine::ObjectHandle runner;
    engine::GameObject* obj = runner.Get();
    if (!obj) {
        obj = engine::GameObject::Create("OptionWindow.co_Login");
        obj->AddComponent<LoginRunner>();
        runner = obj->handle();
    }
    // The request moves into the coroutine's own parameter, so it stays alive across the waits
    // after this function has returned.
    obj->GetComponent<LoginRunner>()->StartRoutine(co_Login(std::move(request)));
}

engine::Routine OptionWindow::co_Login(std::function<void()> request) {
    if (Loading::Instance) Loading::Instance->SetShow(true, Loading::LoadingType::Circle);
    if (GPGS_Manager::Instance) GPGS_Manager::Instance->LoginGPGS();
    // Checks before it waits, so a player already signed in goes on at once. With LoginChecks at 3
    // there would be four checks and three waits before it gives up.
    for (int waits = 0;; ++waits) {
        if (GPGS_Manager::Instance && GPGS_Manager::Instance->IsAuthenticated()) {
            // The circle goes before the request runs, because the request may put up its own, as
            // OpenSavedGame is asked to.
            if (Loading::Instance) Loading::Instance->SetShow(false, Loading::LoadingType::Circle);
            if (request) request();
            co_return;
        }
        if (waits >= LoginChecks) break;
        co_await engine::WaitForSeconds(LoginCheckSeconds);
    }
    if (Loading::Instance) Loading::Instance->SetShow(false, Loading::LoadingType::Circle);
    if (GPGS_Manager::Instance) GPGS_Manager::Instance->Notice(kLoginError);
}

void OptionWindow::OnNotification() {
    Click();
    if (TimeManager::Instance) TimeManager::Instance->SetNotification(!TimeManager::Instance->IsNotification());
    ShowSwitches();
}

void OptionWindow::OnBgm() {
    GameData* d = Data();
    if (!d) return;
    const bool on = !d->gameOption.Bg_Snd;
    // The sound manager gets the new setting before any sound is asked for, so the click and the
    // music are played under it.
    SoundManager::Instance()->isBGM = on;
    Click();
    if (on)
        SoundManager::Instance()->PlayBGM("intro_bgm", true, true, 0);
    else
        SoundManager::Instance()->StopBGM(false, 0);
    // Stored and saved before ShowSwitches, which draws the switch from this value.
    d->gameOption.Bg_Snd = on;
    d->SaveData();
    ShowSwitches();
}

void OptionWindow::OnEffect() {
    GameData* d = Data();
    if (!d) return;
    const bool on = !d->gameOption.Effect_Snd;
    // Set ahead of Click(), so the click sound is already played under the new setting.
    SoundManager::Instance()->isEffect = on;
    Click();
    d->gameOption.Effect_Snd = on;
    d->SaveData();
    ShowSwitches();
}

std::string OptionWindow::EscapeURL(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte, so a UTF-8 letter becomes several codes. The unsigned type keeps isalnum
    // defined and c >> 4 between 0 and 15 for bytes above 127.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
            out += char(c);
        } else if (c == ' ') {
            out += "%20";  // a web form's "+", written as %20 for mail apps
        } else {
            out += '%';
            // The high half comes first: ':' is 0x3A, so 3 and 10 give "%3A", and a line break
            // gives "%0A".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string OptionWindow::SupportMailUrl() {
    const engine::Config& cfg = engine::Config::Get();
    const std::string subject = EscapeURL(cfg.GetString("product_name", "Crumbfall"));
    // The whole body is escaped in one go, so line breaks and any & or ? in the social link can't
    // break up the mailto address.
    const std::string body = EscapeURL("Support Mail.\nApp Version: " + AppVersion() + "\nDevice Model : " +
                                       DeviceModel() + "\nDevice OS : " + OsDescription() +
                                       "\nToo hard ? Please let us know here. " + cfg.GetString("social_url") +
                                       "\n\n");
    return "mailto:" + cfg.GetString("support_email") + "?subject=" + subject + "&body=" + body;
}

void OptionWindow::Support() { engine::OpenUrl(SupportMailUrl()); }

void OptionWindow::ShowLicence() {
    Click();
    if (m_licence) m_licence->SetActive(true);
}

void OptionWindow::CloseSupport() {
    if (m_licence) m_licence->SetActive(false);
}

// ---------------------------------------------------------------------------------------
// Language

const std::vector<std::string>& LanguageWindow::LanguageNames() {
    // The order must match the codes in BuildLanguage, which picks the names by index.
    static const std::vector<std::string> names = {
        "한국어",  "English",  "日本語",   "繁體中文", "简体中文",   "हिन्दी",            "العربية",       "Русский",
        "Deutsch", "Polski",   "Français", "Italiano", "Español",    "Português",        "Türkçe",        "ไทย",
        "Tiếng Việt", "Bahasa Indonesia", "Bahasa Melayu", "Українська", "Română", "Nederlands"};
    return names;
}

void LanguageWindow::OnInit() {
    m_nowLanguageindex = int(TableDataManager::Instance()->CurrentLanguage());
    // All marks go off first, or the one of the previous language would stay lit. An index outside
    // the list then leaves no mark at all.
    for (engine::UISprite* mark : m_languageList) Show(mark, false);
    if (m_nowLanguageindex >= 0 && m_nowLanguageindex < int(m_languageList.size()))
        Show(m_languageList[size_t(m_nowLanguageindex)], true);
    SetText(m_titletxt, ui::Text(184));
    if (m_titletxt)
        if (auto* f = m_titletxt->gameObject()->GetComponent<FontManager>()) f->FontSetting();
}

void LanguageWindow::Choose(const std::string& code) {
    // The language has to change first: OnInit and Change both read their texts from the one now
    // current.
    TableDataManager::Instance()->LocalTextSetting(code);
    OnInit();
    Change();
}

void LanguageWindow::Change() {
    // The options window may still be open underneath; running its OnInit again gives it the new
    // texts and fonts.
    if (WindowManager* wm = WindowManager::instance)
        if (auto* options = wm->GetWindow<OptionWindow>(WindowIds::option_window)) options->OnInit();
    TextLocalization::ChangeCall();
}

// ---------------------------------------------------------------------------------------
// How to play

void GameinfoWindow::OnInit() {
    // Each setup starts again from the first page.
    nowpage = 0;
    for (size_t k = 0; k < m_infoPage.size(); ++k)
        if (engine::UILabel* l = m_infoPage[k]->GetComponentInChildren<engine::UILabel>(true))
            l->SetText(ui::Text(25 + int(k)));
    ShowPage();
    SetText(m_title, ui::Text(21));
    SetText(m_nexTlabel, ui::Text(23));
}

void GameinfoWindow::ShowPage() {
    // Exactly one page stays on while nowpage is inside the list; the counter adds 1, so index 0
    // of nine pages reads "1/9".
    for (size_t k = 0; k < m_infoPage.size(); ++k) m_infoPage[k]->SetActive(int(k) == nowpage);
    SetText(m_nowPageLabel, std::to_string(nowpage + 1) + "/" + std::to_string(m_infoPage.size()));
}

void GameinfoWindow::NextPage() {
    // On the last page the button closes the window: with nine pages that is at nowpage 8. An
    // empty list closes at once.
    if (nowpage + 1 >= int(m_infoPage.size())) {
        Close();
        return;
    }
    ++nowpage;
    ShowPage();
    Click();
}

// ---------------------------------------------------------------------------------------
// Games window

void GameCenterWindow::PopUpSetting() {
    SetText(m_leaderboard, ui::Text(0));
    SetText(m_achievement, ui::Text(1));
    SetText(m_logoutText, ui::Text(34));
    SetText(m_title, "Google Play");
    if (m_logout) m_logout->SetActive(false);
    // Comes after the sign-out button is hidden, so the grid is laid out for the buttons that
    // remain.
    if (m_btnGrid) m_btnGrid->Reposition();
}

void GameCenterWindow::GoToLeaderBoard() {
    Click();
    GPGS_Manager* g = GPGS_Manager::Instance;
    if (!g) return;
    if (g->IsAuthenticated()) {
        g->ShowLeaderboardUI();
        return;
    }
    // The wish is noted on the manager before the login starts, so it is already there however
    // soon the login ends.
    g->IsLeadBoardOpen = true;
    g->LoginGPGS();
}

void GameCenterWindow::GotoAhievement() {
    Click();
    GPGS_Manager* g = GPGS_Manager::Instance;
    if (!g) return;
    if (g->IsAuthenticated()) {
        g->ShowAchievementsUI();
        return;
    }
    // As with the leaderboards, the flag has to be set before the login call.
    g->IsAchivementOpen = true;
    g->LoginGPGS();
}

void GameCenterWindow::logout() {
    if (GPGS_Manager::Instance) GPGS_Manager::Instance->LogoutGPGS();
    // Sets the captions and the grid again, and leaves the sign-out button hidden.
    PopUpSetting();
}
