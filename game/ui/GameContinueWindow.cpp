/*
 * Offers a way on after a failed stage, and shows the game-over window when the player gives up.
 * SetUI fixes the price, the panel and whether an offer stands; Click_Continue then goes by coins,
 * by video or for free, and the successful ways meet in Grant. Click_EndGame opens the game-over
 * window, whose buttons replay or leave through CloseThroughInterstitial. In both windows
 * m_answered makes the first answer final, so second taps and late video rewards do nothing.
 */
#include "game/ui/GameContinueWindow.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TableDataManager.h"
#include "game/match/MatchManager.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowTemplates.h"

namespace {

void SetText(engine::UILabel* l, const std::string& text) {
    if (l) l->SetText(text);
}

// Objects already in the wanted state are left alone, so repeated calls from SetUI do not switch
// them again.
void Show(engine::GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}

// Without a running match the stage counts as 0.
int StageInPlay() { return MatchManager::Instance ? MatchManager::Instance->m_StageIndex : 0; }

PlayerAssetManager* Wallet() { return PlayerAssetManager::Instance; }

}  // namespace

// --- continue ----------------------------------------------------------------------------

void GameContinueWindow::NeedGold() {
    // Prices exist for positions 1 to 3: failures 1 and 2 use their own, and any other count uses
    // the third, so a fifth failure costs the same as a third.
    const int position = m_failCnt == 1 ? 1 : m_failCnt == 2 ? 2 : 3;
    m_continueGold = TableDataManager::Instance()->GetBuyPrice(position);
}

bool GameContinueWindow::IsFree() const { return StageInPlay() <= kFreeStages; }

// Only the first failure on a stage past the free ones offers a video; later failures cost coins.
bool GameContinueWindow::IsVideoOffer() const { return !IsFree() && m_failCnt == 1; }

// Must run each time the window is opened, as it clears m_answered and sets everything the click
// handlers rely on. The price is looked up first because the labels and the offer check below use
// it.
void GameContinueWindow::SetUI(GameContinueType continueType, int failCnt) {
    m_continueType = continueType;
    m_failCnt = failCnt;
    m_answered = false;
    NeedGold();

    SetText(m_title, ui::Text(39) + " " + (MatchManager::Instance ? MatchManager::Instance->GetStageText() : "0"));
    SetText(m_continueGoldLabel, PlayerAssetManager::FormatN0(m_continueGold));
    SetText(m_nowgold, Wallet() ? Wallet()->GetCoinSting() : "0");
    SetText(m_Endgame, ui::Text(45));
    SetText(m_keepPlay, ui::Text(38));

    Show(m_continuGold, false);
    for (engine::GameObject* panel : m_continueList) Show(panel, false);
    const int type = int(continueType);
    // The sign is tested before the cast, since a negative type would turn into a huge index. With
    // six panels, type 6 finds none, and the offer is then withdrawn further down.
    const bool panelKnown = type >= 0 && size_t(type) < m_continueList.size() && m_continueList[size_t(type)];
    if (panelKnown) Show(m_continueList[size_t(type)], true);
    else engine::Log::Error("GameContinueWindow: no continue panel for offer " + std::to_string(type));
    if (m_freeContinue) Show(m_freeContinue->gameObject(), true);

    // The balance is the parent of the amount label, so hiding it takes the coin picture away too.
    engine::GameObject* balance = m_nowgold ? m_nowgold->transform()->parent()->gameObject() : nullptr;
    if (IsFree()) {
        Show(m_continuGold, true);
        if (m_freeContinue) Show(m_freeContinue->gameObject(), false);
        Show(balance, false);
        // Replaces the price written above, so this has to come after it.
        SetText(m_continueGoldLabel, ui::Text(2001));
    } else if (m_failCnt == 1) {
        // A video, or free when none is ready: the balance is of no use either way.
        Show(balance, false);
    } else {
        Show(m_continuGold, true);
        if (m_freeContinue) Show(m_freeContinue->gameObject(), false);
        Show(balance, true);
    }
    // Types from 3 up are the bomb offers, the same split that ContinuePanel draws.
    SetText(m_infoTxt, ui::Text(type >= 3 ? 47 : 44));

    // An offer that cannot be carried out is not made: only the way out stays.
    const bool paid = !IsFree() && m_failCnt != 1;
    // A negative price means that none was found. It withdraws the offer only where coins would be
    // charged, so free stages and the first failure are not affected by it.
    m_offerShown = panelKnown && !(paid && m_continueGold < 0);
    if (paid && m_continueGold < 0)
        engine::Log::Error("GameContinueWindow: no price for failure " + std::to_string(m_failCnt));
    Show(m_continueButton, m_offerShown);
}

// The answer is recorded before Close and the bonus, so nothing that these set off can grant a
// second time.
void GameContinueWindow::Grant() {
    m_answered = true;
    Close();
    if (MissionManager::Instance) MissionManager::Instance->ContinueBonus(int(m_continueType));
}

void GameContinueWindow::Click_Continue() {
    if (m_answered || isClosing() || !gameObject()->activeInHierarchy() || !m_offerShown) return;
    SoundManager::Instance()->PlayEffect("play_click");
    if (!IsFree() && m_failCnt != 1) {
        ContinuCoinChk();
        return;
    }
    AdManager* ads = AdManager::Instance;
    if (IsVideoOffer() && ads && ads->IsAdRewardedReady()) {
        // The video can outlast the window, so the callback holds a Ref and asks it for the window
        // instead of keeping a bare pointer.
        engine::Ref<GameContinueWindow> self(this);
        ads->ShowRewardedVideo("Continue", [self] {
            GameContinueWindow* w = self.Get();
            // The reward of a video started from this offer; the offer may have been answered
            // meanwhile (the back key while the video loaded).
            if (!w || w->m_answered || w->isClosing() || !w->gameObject()->activeInHierarchy()) return;
            w->Grant();
        });
        return;
    }
    // Reached on free stages, and on a first failure when no video is ready: the player continues
    // without paying.
    Grant();
}

// Pays for the continue with coins. The bonus is granted only after the coins have been taken, so
// every early return leaves the offer open and the balance as it was.
void GameContinueWindow::ContinuCoinChk() {
    if (m_answered || isClosing() || !m_offerShown) return;
    PlayerAssetManager* wallet = Wallet();
    if (!wallet || m_continueGold < 0) return;
    // With too few coins the shop opens on top and m_answered stays false, so the player can buy
    // coins and tap continue again.
    if (!wallet->IsCoin(m_continueGold)) {
        if (WindowManager::instance && !WindowManager::instance->Open(WindowIds::shop_window))
            engine::Log::Warning("GameContinueWindow: the shop could not be opened");
        return;
    }
    if (!wallet->SubCoin(m_continueGold, true)) return;
    // Copied before Grant, so the logged amount is what was paid, whatever closing and the bonus
    // do to the window's state.
    const int price = m_continueGold;
    Grant();
    if (FirebaseManager::Instance) FirebaseManager::Instance->LogEvent_UseGold(StageInPlay(), "Continu", price);
}

// Giving up also counts as an answer, so a video reward that arrives afterwards is dropped in the
// callback of Click_Continue.
void GameContinueWindow::Click_EndGame() {
    if (m_answered || isClosing() || !gameObject()->activeInHierarchy()) return;
    m_answered = true;
    SoundManager::Instance()->PlayEffect("play_click");
    SoundManager::Instance()->PlayEffect("buy");
    Close();
    if (WindowManager::instance) WindowManager::instance->Open(WindowIds::game_over_window);
}

// Refreshes the amount only while the balance is on show; SetUI hides it for free and video
// offers.
void GameContinueWindow::nowGoldSetting() {
    engine::GameObject* balance = m_nowgold ? m_nowgold->transform()->parent()->gameObject() : nullptr;
    if (balance && balance->activeSelf() && Wallet()) SetText(m_nowgold, Wallet()->GetCoinSting());
}

// --- game over ---------------------------------------------------------------------------

void GameOverWindow::OnInit() {
    m_answered = false;
    // The stage chosen on the map takes precedence, and the match's own index is the fallback.
    const int stage = StageItemManager::Instance ? StageItemManager::Instance->NowPlayStage : StageInPlay();
    SetText(m_title, ui::Text(39) + " " + std::to_string(stage));
    SetText(m_infoTxt, ui::Text(40));
    if (MatchManager* mm = MatchManager::Instance) {
        // The lost game is reported when this window opens, not when a button is pressed, so each
        // opening reports once.
        mm->Analytics_GameEnd(false);
        mm->PlayTimeCheck();
    }
}

void GameOverWindow::ReplayClick() {
    if (m_answered || isClosing() || !gameObject()->activeInHierarchy()) return;
    m_answered = true;
    SoundManager::Instance()->PlayEffect("play_click");
    // CloseCall is set before the helper runs, because without an interstitial the window is
    // closed at once.
    CloseCall = [] { ReplayStage(); };
    CloseThroughInterstitial(this);
}

void GameOverWindow::GameOverExit() {
    if (m_answered || isClosing() || !gameObject()->activeInHierarchy()) return;
    m_answered = true;
    CloseCall = [] {
        // The state is checked when the call runs and not at the tap, since an interstitial may
        // have come in between and the game may have left the match.
        if (GameManager::Instance && GameManager::Instance->GetGameState() == GAMESTATE::ThreeMatch)
            GameManager::Instance->GameEnd();
    };
    CloseThroughInterstitial(this);
}

// --- shared --------------------------------------------------------------------------------

void CloseThroughInterstitial(BaseWindow* w) {
    // Closes the window after an interstitial if one is ready, otherwise straight away. The window
    // must not be used as if still open after this call.
    AdManager* ads = AdManager::Instance;
    if (ads && ads->IsInterstitial()) {
        engine::Ref<BaseWindow> self(w);
        ads->ShowInterstitial([self] {
            if (BaseWindow* win = self.Get()) win->Close();
        });
        return;
    }
    w->Close();
}

namespace {
// The level is taken by value because the coroutine goes on after its caller has returned. The
// match manager is fetched again after the wait, as it may have gone within that frame.
engine::Routine Co_ReplayFile(Stage level, int stage) {
    co_await engine::WaitForNextFrame();
    MatchManager* mm = MatchManager::Instance;
    if (!mm) co_return;
    mm->SetBackground(stage);
    mm->m_StageIndex = stage;
    mm->m_LevelFromFile = true;
    mm->StartGame(std::move(level));
}
}  // namespace

void ReplayStage() {
    MatchManager* mm = MatchManager::Instance;
    GameManager* gm = GameManager::Instance;
    if (!mm || !gm) return;
    // A level file from the command line is no packaged stage: it starts over from the file.
    if (mm->m_LevelFromFile && mm->m_LevelFile) {
        // Passing the dereferenced level makes a copy, so StartGame can consume it while
        // m_LevelFile stays intact for the next replay. The routine runs on the game manager and
        // so does not depend on the window that is closing.
        gm->StartRoutine(Co_ReplayFile(*mm->m_LevelFile, mm->m_StageIndex));
        return;
    }
    gm->GameStart(mm->m_StageIndex);
}

// --- templates -----------------------------------------------------------------------------

namespace {

using namespace engine;

// What a continue grants, drawn: the extra moves or bomb turns, and the pieces that come with
// the second and later continues.
GameObject* ContinuePanel(Transform* parent, GameContinueType type) {
    GameObject* panel = ui::Node("offer_" + std::to_string(int(type)), parent, {0, 120});
    const int t = int(type);
    const bool bomb = t >= 3;
    const int extras = t % 3;  // 0 none, 1 a bomb piece, 2 a bomb and a rainbow
    // Each picture takes 150 and the row is centred. Type 5 has two extras, so the width is 450
    // and the pictures stand at -150, 0 and 150; type 3 has none and its picture stands at 0.
    const float width = 150.0f * float(1 + extras);
    float x = -width / 2 + 75;
    ui::Sprite("glow", panel->transform(), "ui_glow", {x, 0}, {190, 190}, 3);
    ui::Sprite("icon", panel->transform(), bomb ? "item_timebomb" : "hud_moves", {x, 6}, {110, 110}, 4);
    UILabel* plus = ui::Label("plus", panel->transform(), {x + 30, -44}, {110, 56}, 44, 6, Color::FromHex(0xE8601A));
    plus->SetText("+5");
    plus->SetEffect(TextEffect::Outline);
    plus->SetEffectColor(Color::White());
    if (extras >= 1) {
        x += 150;
        ui::Sprite("bomb", panel->transform(), "piece_red_bomb", {x, 0}, {100, 100}, 4);
    }
    if (extras >= 2) {
        x += 150;
        ui::Sprite("rainbow", panel->transform(), "item_rainbow", {x, 0}, {100, 100}, 4);
    }
    return panel;
}

GameObject* BuildContinue(Transform* parent) {
    GameContinueWindow* w = nullptr;
    const Vec2 size{580, 800};
    ui::Frame f = ui::MakeFrame(parent, "game_continue_window", size, -1, &w);
    w->m_title = f.title;
    Transform* b = f.body;

    // The balance: a coin and the player's coins, at the top of the frame.
    UISprite* pill = ui::Sprite("balance", b, "ui_pill", {0, 280}, {260, 64}, 3, UISpriteType::Sliced);
    ui::Sprite("coin", pill->transform(), "ui_coin", {-100, 0}, {48, 48}, 4);
    w->m_nowgold = ui::Label("amount", pill->transform(), {20, 0}, {190, 48}, 32, 5, ui::kCaption);

    // SetUI uses the offer type as an index into this list, so the panels must be added in the
    // order of their numbers.
    for (int t = 0; t < 6; ++t) w->m_continueList.push_back(ContinuePanel(b, GameContinueType(t)));
    w->m_infoTxt = ui::Body(f, "info", {0, -25}, {500, 120}, 28);

    // The -1 leaves the caption without a fixed text; SetUI writes it through the label looked up
    // below.
    UIButton* keep = ui::TextButton("continue", b, -1, {0, -175}, {340, 130}, 5, [w] { w->Click_Continue(); },
                                    "ui_button_green");
    w->m_continueButton = keep->gameObject();
    w->m_keepPlay = ui::FindLabel(keep->gameObject(), "caption");
    if (w->m_keepPlay) {
        // The caption moves up to make room for the price or the video mark beneath it.
        w->m_keepPlay->transform()->SetLocalPosition({0, 22, 0});
        w->m_keepPlay->SetSize({300, 50});
    }
    // The price (or "FREE") under the caption, and the video mark of the first failure.
    GameObject* price = ui::Node("price", keep->transform(), {0, -26});
    ui::Sprite("coin", price->transform(), "ui_coin", {-60, 0}, {40, 40}, 7);
    w->m_continueGoldLabel = ui::Label("amount", price->transform(), {20, 0}, {140, 40}, 30, 7, ui::kCaption);
    w->m_continuGold = price;
    // The video mark shares the price's place at -26, and SetUI shows exactly one of the two.
    w->m_freeContinue = ui::Sprite("video", keep->transform(), "ui_video", {0, -26}, {56, 44}, 7);

    UIButton* giveUp = ui::TextButton("give_up", b, -1, {0, -315}, {260, 90}, 5, [w] { w->Click_EndGame(); },
                                      "ui_button_grey");
    w->m_Endgame = ui::FindLabel(giveUp->gameObject(), "caption");
    // The corner cross counts as giving up, the same as the grey button.
    ui::CloseButton(f, size, [w] { w->Click_EndGame(); });
    return f.root;
}

GameObject* BuildGameOver(Transform* parent) {
    GameOverWindow* w = nullptr;
    const Vec2 size{560, 600};
    ui::Frame f = ui::MakeFrame(parent, "game_over_window", size, -1, &w);
    w->m_title = f.title;
    ui::Sprite("picture", f.body, "ui_broken_heart", {0, 120}, {150, 150}, 4);
    w->m_infoTxt = ui::Body(f, "info", {0, -30}, {480, 120}, 30);
    ui::TextButton("map", f.body, 3050, {-125, -200}, {220, 96}, 5, [w] { w->GameOverExit(); }, "ui_button_grey");
    ui::TextButton("retry", f.body, 204, {125, -200}, {220, 96}, 5, [w] { w->ReplayClick(); }, "ui_button_green");
    // The corner cross leaves for the map and does not replay.
    ui::CloseButton(f, size, [w] { w->GameOverExit(); });
    return f.root;
}

}  // namespace

void RegisterGameEndWindows() {
    Scene::RegisterTemplate("ui/game_continue_window", BuildContinue);
    Scene::RegisterTemplate("ui/game_over_window", BuildGameOver);
}
