/*
 * Builds the pause window from its template and runs it while a match is held. Opening and closing
 * go through OnEnable and OnDisable, which swap the ad banners and change the board's touch state.
 * Replay and quit first put their follow-up action in CloseCall and then close the window,
 * directly or from the callback of an interstitial, so the action has to be stored before Close()
 * is reached. The two switches change the stored options, and optionchk() redraws their faces from
 * there.
 */
#include "game/ui/PauseWindow.h"

#include "engine/core/Random.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/services/AdManager.h"
#include "game/ui/GameContinueWindow.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowTemplates.h"

namespace {

GameData* Data() { return GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr; }

bool InPlay() { return GameManager::Instance && GameManager::Instance->GetGameState() == GAMESTATE::ThreeMatch; }

bool AdsFree() {
    // Without game data this is false, so a missing GameData counts as "ads not removed" and the
    // banner calls still go through.
    GameData* d = Data();
    return d && d->IsAdFree();
}

void Show(engine::UISprite* s, bool on) {
    if (s) WindowManager::SetActive(s->gameObject(), on);
}

void SetText(engine::UILabel* l, int textId) {
    if (l) l->SetText(ui::Text(textId));
}

}  // namespace

void PauseWindow::OnInit() {
    SetText(m_title, 54);
    SetText(m_resume, 55);
    SetText(m_replay, 204);
    SetText(m_quit, 37);
    optionchk();
}

void PauseWindow::optionchk() {
    GameData* d = Data();
    // Both options count as on when there is no game data, so exactly one face of each switch
    // shows in either case.
    const bool effect = d ? d->gameOption.Effect_Snd : true;
    const bool music = d ? d->gameOption.Bg_Snd : true;
    Show(m_effectOn, effect);
    Show(m_effectOff, !effect);
    Show(m_bgSoundOn, music);
    Show(m_bgSoundOff, !music);
}

void PauseWindow::OnEnable() {
    BackBaseWindow::OnEnable();
    // Cleared on every opening, because a true left over from an earlier quit would keep
    // OnDisable() from bringing back the top banner after a plain resume.
    isExit = false;
    if (!AdsFree() && AdManager::Instance) {
        AdManager::Instance->Banner_Top_Hide();
        AdManager::Instance->Banner_Bottom_Show();
    }
    if (InPlay() && MatchManager::Instance) MatchManager::Instance->SetTouchState(TouchState::NotTouch);
}

void PauseWindow::OnDisable() {
    BackBaseWindow::OnDisable();
    if (!AdsFree() && AdManager::Instance) {
        // The game state alone does not tell a resume from a quit. isExit adds that, so the top
        // banner is not put back for a player who is leaving for the map.
        if (!isExit && InPlay()) AdManager::Instance->Banner_Top_Show();
        AdManager::Instance->Banner_Bottom_Hide();
    }
    if (InPlay() && MatchManager::Instance) MatchManager::Instance->SetTouchState(TouchState::Switching);
}

void PauseWindow::resumeClick() { Close(); }

void PauseWindow::Replay() {
    // A second tap while the window is closing or an ad is on screen is dropped, so the replay
    // cannot be started twice.
    if (isClosing() || AdManager::IsShowAd()) return;
    SoundManager::Instance()->PlayEffect("play_click");
    CloseCall = ReplayAction;
    AdManager* ads = AdManager::Instance;
    if (ads && ads->IsInterstitial()) {
        // The ad's callback may come after the window is gone. The Ref is asked again at that
        // moment, and nothing happens if it yields null.
        engine::Ref<PauseWindow> self(this);
        ads->ShowInterstitial([self] {
            if (PauseWindow* w = self.Get()) w->Close();
        });
    } else {
        Close();
    }
}

void PauseWindow::ReplayAction() {
    MatchManager* mm = MatchManager::Instance;
    if (!mm) return;
    // With the limit at 5, a replay at 5 moves left adds to the failure count and one at 6 does
    // not.
    if (mm->m_CSD && mm->m_CSD->limit_Move <= kReplayFailMoves) mm->StageFailCount(true);
    // Reported before ReplayStage(), while the match still holds the play that is being given up.
    mm->Analytics_GameEnd(false);
    if (WindowManager::instance) WindowManager::instance->CloseAll();
    // The same replay as the end windows': a level from a file starts over from the file.
    ReplayStage();
}

void PauseWindow::QuitClick() {
    if (isClosing() || AdManager::IsShowAd()) return;
    CloseCall = QuitAction;
    AdManager* ads = AdManager::Instance;
    if (ads && ads->IsInterstitial()) {
        engine::Ref<PauseWindow> self(this);
        ads->ShowInterstitial([self] {
            if (PauseWindow* w = self.Get()) {
                // Has to come before Close(), since OnDisable() reads it. It is set here and not
                // at the tap, so it stays false while the ad is still running.
                w->isExit = true;
                w->Close();
            }
        });
    } else {
        isExit = true;
        Close();
    }
}

void PauseWindow::QuitAction() {
    if (MatchManager::Instance) MatchManager::Instance->Analytics_GameEnd(false);
    // InPlay() has already checked GameManager::Instance for null, so it can be used here
    // directly.
    if (InPlay()) GameManager::Instance->GameEnd();
}

void PauseWindow::EffectSoundSetting() {
    GameData* d = Data();
    if (!d || isClosing()) return;
    SoundManager* sm = SoundManager::Instance();
    const bool on = !d->gameOption.Effect_Snd;
    sm->isEffect = on;
    // Comes after isEffect is set, so switching effects on is confirmed with a click, while
    // switching them off stays silent.
    if (on) sm->PlayEffect("button_click");
    d->gameOption.Effect_Snd = on;
    d->SaveData();
    // Runs last because it takes the faces from the stored option, not from the local value.
    optionchk();
}

void PauseWindow::BGSoundSetting() {
    GameData* d = Data();
    if (!d || isClosing()) return;
    SoundManager* sm = SoundManager::Instance();
    const bool on = !d->gameOption.Bg_Snd;
    sm->isBGM = on;
    sm->PlayEffect("button_click");  // heard only while sound effects are on
    // A result of 0 picks play_bgm1 and anything else play_bgm2, so the track may change each time
    // music is switched on.
    if (on)
        sm->PlayBGM(engine::Random::Looks().Range(0, 2) == 0 ? "play_bgm1" : "play_bgm2", true, true, 0);
    else
        sm->StopBGM(false, 0);
    d->gameOption.Bg_Snd = on;
    d->SaveData();
    optionchk();
    // The sound of ads follows the music switch; the effects switch has no say in it.
    if (AdManager::Instance) AdManager::Instance->SetAdSoundFromMusic(on);
}

// ---------------------------------------------------------------------------------------
// The template

namespace {

using namespace engine;

// A round switch: the off face with the on face over it, and its caption below.
void Switch(Transform* body, const std::string& name, const std::string& face, int captionId, float x,
            std::function<void()> onClick, UISprite** off, UISprite** on) {
    UIButton* b = ui::Button(name, body, "hud_booster_slot", {x, 160}, {120, 120}, 4, std::move(onClick),
                             UISpriteType::Simple);
    *off = ui::Sprite("off", b->transform(), face + "_off", {0, 0}, {96, 96}, 5);
    *on = ui::Sprite("on", b->transform(), face + "_on", {0, 0}, {96, 96}, 6);
    ui::TextLabel(name + "_caption", body, captionId, {x, 76}, {200, 44}, 28, 4);
}

// A candy button whose caption the window fills in.
UILabel* CaptionButton(Transform* body, const std::string& name, float y, std::function<void()> onClick,
                       const std::string& sprite) {
    // The -1 stands in place of a text id, because OnInit() writes the caption. The label is then
    // looked up by the name "caption".
    UIButton* b = ui::TextButton(name, body, -1, {0, y}, {340, 96}, 5, std::move(onClick), sprite);
    return ui::FindLabel(b->gameObject(), "caption");
}

GameObject* BuildPause(Transform* parent) {
    PauseWindow* w = nullptr;
    const Vec2 size{560, 660};
    // MakeFrame() fills in w, so it must run before the lambdas below, which copy the pointer.
    ui::Frame f = ui::MakeFrame(parent, "pause_window", size, -1, &w);
    w->m_title = f.title;
    Transform* b = f.body;
    // Raised, so that the medium rectangle shown under it while paused leaves the buttons free.
    b->SetLocalPosition({0, 150, 0});
    Switch(b, "sound", "menu_sound", 2701, -100, [w] { w->EffectSoundSetting(); }, &w->m_effectOff, &w->m_effectOn);
    Switch(b, "music", "menu_music", 2700, 100, [w] { w->BGSoundSetting(); }, &w->m_bgSoundOff, &w->m_bgSoundOn);
    // The three buttons are 105 apart and 96 high, which leaves a gap of 9 between them.
    w->m_resume = CaptionButton(b, "resume", -20, [w] { w->resumeClick(); }, "ui_button_green");
    w->m_replay = CaptionButton(b, "replay", -125, [w] { w->Replay(); }, "ui_button");
    w->m_quit = CaptionButton(b, "quit", -230, [w] { w->QuitClick(); }, "ui_button_grey");
    // The corner button does the same as resume, and so does the back key.
    ui::CloseButton(f, size, [w] { w->resumeClick(); });
    return f.root;
}

}  // namespace

void RegisterPauseWindow() { engine::Scene::RegisterTemplate("ui/pause_window", BuildPause); }
