/*
 * Runs the world map's top bar, its flying coin and its slide-out menu. On the map, GoldSetting
 * locks input and shows the flying coin, whose clip end calls AddMyCoin; Co_CountUp then steps the
 * coin label up to the real balance and unlocks. The balance must already include the gain when
 * the count starts, because the starting figure is worked out backwards from it. Alongside this,
 * Co_Refresh polls each frame and repaints the ad button only when its state changes. The menu
 * keeps its own open flag and moves its entries by tweens, and its sound toggles update the live
 * sound state and the saved options together.
 */
#include "game/ui/WorldMapUI.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/AnimationClip.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIWidgetTween.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/services/AdManager.h"
#include "game/ui/AdRewardWindow.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/Windows.h"

namespace {
const engine::Color kGrey(0.5f, 0.5f, 0.5f, 1);
// With no GameManager nothing can hold a lock, so taps are let through.
bool Touchable() { return !GameManager::Instance || GameManager::Instance->IsTouch; }
WindowManager* Windows() { return WindowManager::instance; }
}  // namespace

WorldMapUI::WorldMapUI() { instance = this; }

WorldMapUI::~WorldMapUI() {
    // A newer bar may already have taken over the pointer; only the current owner clears it.
    if (instance == this) instance = nullptr;
}

// Picks the amount added per frame so that larger gains do not take proportionally longer. A gain
// of 499 goes by 50 in 10 frames, 5000 by 200 in 25, and 5001 by 1000 in 6. The 5000 bound is
// inclusive, unlike the others. The step need not divide the gain, so the count can overshoot.
int WorldMapUI::CountStep(int gain) {
    if (gain < 100) return 20;
    if (gain < 500) return 50;
    if (gain <= 5000) return 200;
    if (gain < 50000) return 1000;
    if (gain < 500000) return 10000;
    return 50000;
}

// Fractions are dropped and negative values give "00:00"; 125.9 becomes "02:05". Minutes do not
// roll over into hours, so 3600 gives "60:00".
std::string WorldMapUI::CoolTimeText(double secondsLeft) {
    const int total = secondsLeft > 0 ? int(secondsLeft) : 0;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", total / 60, total % 60);
    return buf;
}

void WorldMapUI::RestartPulse(engine::UIWidgetTween* t, bool run) {
    if (!t) return;
    t->ResetToBeginning();
    if (run) {
        t->PlayForward();
    } else {
        t->SetEnabled(false);
        // A pulse can be stopped at any point of its swing, so the scale is put back to normal by
        // hand.
        t->transform()->SetLocalScale({1, 1, 1});
    }
}

// Safe to call with labels unassigned. When the coin bank is full, its label drops the "/cap" part
// and pulses instead. Each call also rewinds the pulses, so a running one starts over.
void WorldMapUI::UpdateAssets() {
    PlayerAssetManager* w = PlayerAssetManager::Instance;
    if (!w) return;
    if (m_myCoin) m_myCoin->SetText(w->GetCoinSting());
    if (m_myStar) m_myStar->SetText(ui::Format("{0}/{1}", w->GetStarSting(), std::to_string(w->GetMaxExchangesStar())));
    if (w->IsMaxReservesCoin()) {
        if (m_reservesCoin) m_reservesCoin->SetText(w->GetReservesCoinSting());
        RestartPulse(m_reserveGoinTween, true);
    } else {
        if (m_reservesCoin)
            m_reservesCoin->SetText(ui::Format("{0}/{1}", w->GetReservesCoinSting(),
                                               PlayerAssetManager::FormatN0(w->RESERVES_COIN_MAX)));
        RestartPulse(m_reserveGoinTween, false);
    }
    RestartPulse(m_statGiftTween, w->IsExchangesStar());
}

WorldMapUI::CoinSetting WorldMapUI::WantedCoinSetting() const {
    // Cool time outranks a loaded ad: while it runs the button stays grey with its timer, even if
    // an ad is ready.
    if (TimeManager::Instance && TimeManager::Instance->IsAdCoinCoolTime()) return CoinSetting::COOL;
    if (AdManager::Instance && AdManager::Instance->IsAdRewardedReady()) return CoinSetting::READY;
    return CoinSetting::NO_READY;
}

void WorldMapUI::AdCoinSetting() {
    const CoinSetting s = WantedCoinSetting();
    const engine::Color c = s == CoinSetting::READY ? engine::Color::White() : kGrey;
    if (m_adCoinSprite) m_adCoinSprite->SetColor(c);
    if (m_adCoinButton) {
        m_adCoinButton->SetNormalColor(c);
        m_adCoinButton->hoverColor = c;
    }
    RestartPulse(m_adCoinTween, s == CoinSetting::READY);
    if (m_adCoinCoolTime) m_adCoinCoolTime->gameObject()->SetActive(s == CoinSetting::COOL);
    // Recording what was painted is what stops Co_Refresh from repainting, and rewinding the
    // pulse, on every frame.
    m_coinCoolSetting = s;
}

void WorldMapUI::OnEnable() {
    // A flight cut short when the map was left does not show again.
    if (m_coinAniSprite) m_coinAniSprite->SetActive(false);
    // WantedCoinSetting never returns NONE, so the first pass of Co_Refresh is certain to repaint
    // the ad button.
    m_coinCoolSetting = CoinSetting::NONE;
    StartRoutine(Co_Refresh());
}

void WorldMapUI::OnDisable() {
    // The bar may be disabled before Co_CountUp reaches its unlock, so its lock is given back here
    // as well.
    if (GameManager::Instance) GameManager::Instance->ReleaseInput(this);
}

engine::Routine WorldMapUI::Co_Refresh() {
    for (;;) {
        TimeManager* tm = TimeManager::Instance;
        if (tm && tm->IsAdCoinCoolTime() && m_adCoinCoolTime)
            m_adCoinCoolTime->SetText(CoolTimeText(DateTime::TotalSeconds(tm->GetAdCoinCoolTime())));
        if (WantedCoinSetting() != m_coinCoolSetting) AdCoinSetting();
        co_await engine::WaitForNextFrame();
    }
}

void WorldMapUI::freecoinclick() {
    if (!Touchable()) return;
    AdManager* ads = AdManager::Instance;
    // Ad readiness is tested before cool time. Without an ad the player gets a notice and a new
    // load is requested, even during cool time; with an ad ready but cool time running, the tap
    // does nothing.
    if (!ads || !ads->IsAdRewardedReady()) {
        if (WindowManager* wm = Windows())
            if (auto* n = wm->Open<NoticeWindow>(WindowIds::notice_window)) n->notice_setting(ui::Text(199), nullptr);
        if (ads) ads->LoadRewardedVideo();
        return;
    }
    if (TimeManager::Instance && TimeManager::Instance->IsAdCoinCoolTime()) return;
    if (WindowManager* wm = Windows())
        if (auto* d = wm->Open<TwoButtonWindow>(WindowIds::two_button_window))
            d->SetUIByCoin(288, 289, PlayerAssetManager::HOT_TIME_COIN, [this] { StartRoutine(Co_AdCoin()); });
}

engine::Routine WorldMapUI::Co_AdCoin() {
    co_await engine::WaitForNextFrame();
    co_await engine::WaitForNextFrame();
    if (!AdManager::Instance) co_return;
    // The reward callback may run after the bar is gone, so it holds a Ref and checks it. Cool
    // time and coins do not depend on the bar and are applied either way.
    engine::Ref<WorldMapUI> self(this);
    AdManager::Instance->ShowRewardedVideo("WorldMap", [self] {
        WorldMapUI* bar = self.Get();
        if (TimeManager::Instance) TimeManager::Instance->SetAdCoinCoolTime();
        if (bar) {
            if (bar->m_adCoinSprite) bar->m_adCoinSprite->SetColor(kGrey);
            if (bar->m_adCoinButton) bar->m_adCoinButton->SetNormalColor(kGrey);
            RestartPulse(bar->m_adCoinTween, false);
            if (bar->m_adCoinCoolTime) bar->m_adCoinCoolTime->gameObject()->SetActive(true);
        }
        if (PlayerAssetManager::Instance) PlayerAssetManager::Instance->AddCoin(PlayerAssetManager::HOT_TIME_COIN, true);
    });
}

// Call this after the gain has been credited. Away from the world map state it only stores the
// figures, with no lock and no animation.
void WorldMapUI::GoldSetting(int rewardmoney) {
    m_nowCoin = PlayerAssetManager::Instance ? PlayerAssetManager::Instance->GetCoin() : 0;
    m_addedCoin = rewardmoney;
    GameManager* gm = GameManager::Instance;
    if (!gm || gm->GetGameState() != GAMESTATE::WorldMap) return;
    gm->LockInput(this);
    if (m_coinAniSprite && gameObject()->activeInHierarchy())
        m_coinAniSprite->SetActive(true);
    else
        AddMyCoin();  // nothing to fly: count up at once
}

void WorldMapUI::AddMyCoin() {
    if (m_coinAniSprite) m_coinAniSprite->SetActive(false);
    if (!gameObject()->activeInHierarchy()) {
        // Off the map there is nothing to count: show the balance.
        m_addedCoin = 0;
        if (GameManager::Instance) GameManager::Instance->ReleaseInput(this);
        UpdateAssets();
        return;
    }
    // Ends a count already running, so two of them never change the same counters. This stops
    // Co_Refresh too, which is why it is started again before the new count.
    StopAllRoutines();
    StartRoutine(Co_Refresh());
    StartRoutine(Co_CountUp());
}

engine::Routine WorldMapUI::Co_CountUp() {
    PlayerAssetManager* w = PlayerAssetManager::Instance;
    const int balance = w ? w->GetCoin() : 0;
    if (m_myCoin) m_myCoin->SetFontSize(40);
    // Works back to the figure before the gain: a balance of 1250 with 250 added starts at 1000
    // and shows 1050, 1100 and so on up to 1250, in five steps of 50.
    m_nowCoin = balance - m_addedCoin;
    SoundManager::Instance()->PlayEffect("coin");
    m_moveGab = CountStep(m_addedCoin);
    while (m_addedCoin > 0) {
        m_addedCoin -= m_moveGab;
        m_nowCoin += m_moveGab;
        if (m_myCoin) m_myCoin->SetText(std::to_string(m_nowCoin));
        co_await engine::WaitForNextFrame();
    }
    co_await engine::WaitForNextFrame();
    if (m_myCoin) {
        // The final text comes from a fresh read of the balance, which corrects any overshoot (a
        // gain of 130 in steps of 50 counts 150) and picks up coins that changed during the count.
        // It also restores the grouped number format.
        m_myCoin->SetText(PlayerAssetManager::FormatN0(PlayerAssetManager::Instance ? PlayerAssetManager::Instance->GetCoin()
                                                                                    : balance));
        m_myCoin->SetFontSize(30);
    }
    if (GameManager::Instance) GameManager::Instance->UnlockInput(this);
}

void WorldMapUI::OnClickExchangesStar() {
    PlayerAssetManager* w = PlayerAssetManager::Instance;
    if (!w || !w->IsExchangesStar()) return;
    // A drawn offer is kept until it is received, so closing and reopening the window cannot
    // reroll it. -1 means not drawn yet.
    if (m_exchangesItme0 == -1) m_exchangesItme0 = engine::Random::Logic().Range(0, 3);
    if (m_exchangesItme1 == -1) {
        // Redraws until the second booster differs from the first.
        do m_exchangesItme1 = engine::Random::Logic().Range(0, 3);
        while (m_exchangesItme1 == m_exchangesItme0);
    }
    WindowManager* wm = Windows();
    auto* win = wm ? wm->Open<AdRewardWindow>(WindowIds::ad_reward_window) : nullptr;
    if (!win) {
        engine::Log::Error("star exchange: no reward window to open");
        return;
    }
    // One of each of the two boosters drawn; the window credits them and, when the player takes
    // them, the exchange is paid for with stars.
    win->SetItem(80, 81, AdRewardWindow::FromInt(m_exchangesItme0), AdRewardWindow::FromInt(m_exchangesItme1), 1, 1,
                 [this](int, int, int) { ExchangeReceived(); });
}

void WorldMapUI::ExchangeReceived() {
    PlayerAssetManager* pw = PlayerAssetManager::Instance;
    if (!pw) return;
    // The price is read and charged before the exchange is counted, so this exchange costs what
    // was shown even if counting it changes the next price.
    pw->SubStar(pw->GetMaxExchangesStar(), false, true);
    pw->AddExchangesStar(1, true);
    m_exchangesItme0 = m_exchangesItme1 = -1;
}

void WorldMapUI::OnClickCoinPlus() {
    if (!Touchable()) return;
    SoundManager::Instance()->PlayEffect("button_click");
    if (WindowManager* wm = Windows()) wm->Open(WindowIds::shop_window);
}

void WorldMapUI::OnClickReservesCoin() {
    if (WindowManager* wm = Windows()) wm->Open(WindowIds::reserves_coin_window);
}

void WorldMapUI::SetBackground(int stage) {
    if (!m_background || m_backSpriteName.empty()) return;
    const int n = int(m_backSpriteName.size());
    // Ten stages share a background, and the list repeats when it runs out. With three names,
    // stages 1 to 10 use index 0, stage 11 uses index 1, and stage 31 gives 3 % 3, index 0 again.
    // Stages below 1 use the first.
    const int range = stage >= 1 ? (stage - 1) / 10 : 0;
    m_background->SetSprite(m_backSpriteName[size_t(range % n)]);
}

void WorldMapUI::ShopEvent(bool show) {
    // Leaving early when nothing changes keeps repeated calls from restarting the pulse.
    if (!m_shopEventIcon || m_shopEventIcon->activeSelf() == show) return;
    m_shopEventIcon->SetActive(show);
    RestartPulse(m_shopIconTween, show);
}

// --- the flying coin ---------------------------------------------------------------------------

void dailyrewardgoldani::Awake() {
    // The handler is found by this string, so it must match the event name in the clip. It
    // captures this, hence the Unregister in OnDestroy.
    engine::AnimationEvents::Register(this, "rewardgoldaniend", [this] { rewardgoldaniend(); });
}

void dailyrewardgoldani::OnDestroy() { engine::AnimationEvents::Unregister(this); }

void dailyrewardgoldani::rewardgoldaniend() {
    if (m_worldmap) m_worldmap->AddMyCoin();
}

// --- the menu ----------------------------------------------------------------------------------

void MenuManager::Start() { optionchk(); }

void MenuManager::OnEnable() {
    CloseMenu();
    StartStageSetting();
}

void MenuManager::StartStageSetting() {
    StageItemManager* sim = StageItemManager::Instance;
    if (!m_startStage || !sim) return;
    // After the last stage there is nothing to start, so the button is hidden. Otherwise it names
    // the stage after the last completed one: CompleteStage 16 shows 17.
    m_startStage->gameObject()->SetActive(!sim->isLastStage());
    m_startStage->SetText(ui::Text(2000) + " " + std::to_string(sim->CompleteStage + 1));
}

void MenuManager::ShowFace(int index, bool on) {
    // A negative index turns into a huge size_t and fails the bounds check, so it is ignored like
    // one past the end.
    if (size_t(index) < m_OptionCoverObjs.size() && m_OptionCoverObjs[size_t(index)])
        m_OptionCoverObjs[size_t(index)]->SetActive(!on);
    if (size_t(index) < m_OptionCoverObjs2.size() && m_OptionCoverObjs2[size_t(index)])
        m_OptionCoverObjs2[size_t(index)]->SetActive(on);
}

void MenuManager::optionchk() {
    ShowFace(1, SoundManager::Instance()->isEffect);
    ShowFace(0, SoundManager::Instance()->isBGM);
}

// Entry i goes to 120 * (i + 1) when sliding out and to 0 when sliding in, taking 0.1 * i seconds.
// So entry 0 jumps to 120 at once, while entry 2 takes 0.2 s to reach 360.
void MenuManager::Slide(bool out) {
    for (size_t i = 0; i < m_OptionObjs.size(); ++i) {
        engine::Transform* t = m_OptionObjs[i]->transform();
        const float y = out ? 120.0f * float(i + 1) : 0.0f;
        const float duration = 0.1f * float(i);
        const bool last = i + 1 == m_OptionObjs.size();
        if (duration <= 0) {
            t->SetLocalPosition({t->localPosition().x, y, t->localPosition().z});
            // A lone entry is both first and last and gets no tween, so the panel has to be hidden
            // here.
            if (last && !out && m_Option && hideOnIn_) m_Option->SetActive(false);
            continue;
        }
        auto tw = engine::Tweens::MoveLocalY(t, y, duration);
        // The last entry has the longest tween, so its completion means that the others are back
        // in too.
        if (last && !out && hideOnIn_) tw.OnComplete([this] {
            if (m_Option) m_Option->SetActive(false);
        });
    }
}

void MenuManager::moveToOption() {
    optionchk();
    if (isOpen) {
        hideOnIn_ = true;
        Slide(false);
    } else {
        // The panel is shown before its entries slide out; when closing, it stays visible until
        // they are in.
        if (m_Option) m_Option->SetActive(true);
        Slide(true);
    }
    isOpen = !isOpen;
}

void MenuManager::CloseMenu() {
    if (!isOpen) return;
    isOpen = false;
    // Unlike closing through moveToOption, this leaves the panel object active and only pulls the
    // entries in.
    hideOnIn_ = false;
    Slide(false);
}

void MenuManager::moveToGameCenter() {
    if (!Touchable()) return;
    if (WindowManager* wm = Windows()) wm->Open(WindowIds::game_center_window);
    CloseMenu();
}

void MenuManager::moveToShop() {
    if (!Touchable()) return;
    if (WindowManager* wm = Windows()) wm->Open(WindowIds::shop_window);
    CloseMenu();
}

void MenuManager::OpenOptionPopup() {
    if (!Touchable()) return;
    if (WindowManager* wm = Windows()) wm->Open(WindowIds::option_window);
    CloseMenu();
}

void MenuManager::OnExitClick() {
    if (WindowManager* wm = Windows()) wm->Open(WindowIds::game_quit_window);
}

void MenuManager::StartBtn() {
    StageItemManager* sim = StageItemManager::Instance;
    if (!sim || sim->isLastStage()) return;
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    gm->SetGameState(GAMESTATE::ThreeMatch);
    // The start routine runs on the GameManager, so it does not depend on this menu staying
    // enabled.
    gm->StartRoutine(gm->Co_GameStart(sim->CompleteStage + 1));
}

void MenuManager::EffectSoundSetting() {
    GameData* d = GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr;
    if (!d) return;
    // The saved option is what gets flipped; the live flag then follows it.
    const bool on = !d->gameOption.Effect_Snd;
    // Set before the click is played, so switching effects on is confirmed by a sound and
    // switching them off is silent.
    SoundManager::Instance()->isEffect = on;
    if (on) SoundManager::Instance()->PlayEffect("button_click");
    ShowFace(1, on);
    d->gameOption.Effect_Snd = on;
    d->SaveData();
}

void MenuManager::BGSoundSetting() {
    GameData* d = GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr;
    if (!d) return;
    const bool on = !d->gameOption.Bg_Snd;
    SoundManager::Instance()->isBGM = on;
    SoundManager::Instance()->PlayEffect("button_click");
    if (on)
        SoundManager::Instance()->PlayBGM("intro_bgm", true, true, 0);
    else
        SoundManager::Instance()->StopBGM(false, 0);
    ShowFace(0, on);
    // Sound in ads follows the music setting, not the effects one.
    if (AdManager::Instance) AdManager::Instance->SetAdSoundFromMusic(on);
    d->gameOption.Bg_Snd = on;
    d->SaveData();
}
