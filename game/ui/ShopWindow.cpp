/*
 * Runs the shop window and builds its template. OnInit refreshes the texts from the wallet, and
 * Update keeps the cool-time label in step with TimeManager. A tap on free coins goes through
 * freecoinclick to a confirm window and co_ShowAd, and the ad's callback leads to AdsRewardResult,
 * GoldSetting and the counting routine. The wallet is credited before the counting starts, so the
 * animation is display only and may be cut short without losing coins.
 */
#include "game/ui/ShopWindow.h"

#include <string>

#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/DateTime.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/match/MatchManager.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowTemplates.h"
#include "game/ui/Windows.h"
#include "game/ui/WorldMapUI.h"

namespace {

constexpr int kFreeCoinsText = 3001;  // "Free Coins"

// Falls back to Main without a GameManager, so neither the play branches nor the world-map branch
// of the callers runs.
GAMESTATE State() { return GameManager::Instance ? GameManager::Instance->GetGameState() : GAMESTATE::Main; }

bool AdsFree() {
    GameData* d = GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr;
    return d && d->IsAdFree();
}

void SetCount(engine::UILabel* label, int item) {
    if (label && PlayerAssetManager::Instance) label->SetText(std::to_string(PlayerAssetManager::Instance->GetItemCount(item)));
}

}  // namespace

void ShopWindow::OnEnable() {
    BackBaseWindow::OnEnable();
    if (AdManager::Instance) AdManager::Instance->Banner_Top_Hide();
    if (State() == GAMESTATE::ThreeMatch && MatchManager::Instance)
        MatchManager::Instance->SetTouchState(TouchState::NotTouch);
}

void ShopWindow::OnDisable() {
    BackBaseWindow::OnDisable();
    if (State() != GAMESTATE::ThreeMatch) return;
    // Ad-free players get no banner back. Without game data AdsFree answers false and the banner
    // returns.
    if (!AdsFree() && AdManager::Instance) AdManager::Instance->Banner_Top_Show();
    if (MatchManager::Instance) MatchManager::Instance->SetTouchState(TouchState::Switching);
}

void ShopWindow::OnInit() {
    if (FirebaseManager::Instance) FirebaseManager::Instance->LogEvent_AdLocation(0, "Shop_Validate");
    if (m_titleTxt) m_titleTxt->SetText(ui::Text(129));
    if (m_nowGold) {
        // The normal font size is read once only. On a later OnInit a count-up may have left the
        // label 20 larger, and reading it then would make that size permanent.
        if (!m_onceInit) {
            m_onceInit = true;
            m_defultFontSize = m_nowGold->fontSize();
        }
        // A running count-up has to stop first, or its next frame would write its own number over
        // the balance set here.
        StopRoutine(m_countUp);
        m_nowGold->SetFontSize(m_defultFontSize);
        if (PlayerAssetManager::Instance) m_nowGold->SetText(PlayerAssetManager::Instance->GetCoinSting());
    }
    SetCount(m_itemCountLabel1, 0);
    SetCount(m_itemCountLabel2, 1);
    SetCount(m_itemCountLabel3, 2);
    // Called directly so that the cool-time label is right at once, not only after the next
    // frame's update.
    Update();
}

void ShopWindow::Update() {
    if (!m_freeCoinTime) return;
    TimeManager* tm = TimeManager::Instance;
    const bool cooling = tm && tm->IsAdCoinCoolTime();
    WindowManager::SetActive(m_freeCoinTime->gameObject(), cooling);
    if (cooling) m_freeCoinTime->SetText(WorldMapUI::CoolTimeText(DateTime::TotalSeconds(tm->GetAdCoinCoolTime())));
}

void ShopWindow::freecoinclick() {
    if (isClosing()) return;
    WindowManager* wm = WindowManager::instance;
    AdManager* ads = AdManager::Instance;
    // No ad to show: say so and ask for one (before the cool time is looked at).
    if (!ads || !ads->IsAdRewardedReady()) {
        if (wm)
            if (auto* n = wm->Open<NoticeWindow>(WindowIds::notice_window)) n->notice_setting(ui::Text(199), nullptr);
        if (ads) ads->LoadRewardedVideo();
        return;
    }
    if (TimeManager::Instance && TimeManager::Instance->IsAdCoinCoolTime()) return;
    // m_adWait covers the frames between the confirmation and the ad request, IsShowAd the ad
    // itself; together they keep a second tap from starting another.
    if (m_adWait.IsRunning() || AdManager::IsShowAd()) return;  // an ad is on its way already
    if (!wm) return;
    // The confirm window may outlast this one, so its callback holds a Ref and tests it, and it
    // starts no routine on a hidden shop.
    engine::Ref<ShopWindow> self(this);
    if (auto* d = wm->Open<TwoButtonWindow>(WindowIds::two_button_window))
        d->SetUIByCoin(288, 289, PlayerAssetManager::SHOP_AD_COIN, [self] {
            if (ShopWindow* w = self.Get(); w && w->gameObject()->activeInHierarchy()) w->m_adWait = w->StartRoutine(w->co_ShowAd());
        });
}

engine::Routine ShopWindow::co_ShowAd() {
    co_await engine::WaitForNextFrame();
    co_await engine::WaitForNextFrame();
    if (!AdManager::Instance) co_return;
    // The reward arrives later, when the shop may be gone; Get then yields null and the callback
    // does nothing.
    engine::Ref<ShopWindow> self(this);
    AdManager::Instance->ShowRewardedVideo("Shop", [self] {
        if (ShopWindow* w = self.Get()) w->AdsRewardResult();
    });
}

void ShopWindow::AdsRewardResult() {
    // One reward per cool time, however the reward arrives.
    if (TimeManager::Instance) {
        // The cool time is set before the coins are paid, so a second callback for the same ad
        // finds it running and returns without paying.
        if (TimeManager::Instance->IsAdCoinCoolTime()) return;
        TimeManager::Instance->SetAdCoinCoolTime();
    }
    VideoRewardResultSetting();
    GoldSetting(PlayerAssetManager::SHOP_AD_COIN);
}

void ShopWindow::VideoRewardResultSetting() {
    if (m_freeCoinTime) WindowManager::SetActive(m_freeCoinTime->gameObject(), true);
}

void ShopWindow::GoldSetting(int rewardmoney) {
    PlayerAssetManager* wallet = PlayerAssetManager::Instance;
    if (!wallet) return;
    // Read before AddCoin, so the count starts at the old balance: with 500 coins and a reward of
    // 100 it runs from 500 to 600.
    m_nowCoin = wallet->GetCoin();
    m_addCoin = rewardmoney;
    wallet->AddCoin(rewardmoney, true);
    if (State() == GAMESTATE::WorldMap && WorldMapUI::instance && WorldMapUI::instance->m_myCoin)
        WorldMapUI::instance->m_myCoin->SetText(wallet->GetCoinSting());
    AddMyGold();
}

void ShopWindow::AddMyGold() {
    // A hidden shop skips the animation; the coins are already in the wallet and the next OnInit
    // shows the total.
    if (!gameObject()->activeInHierarchy() || !m_nowGold) return;
    StopRoutine(m_countUp);
    m_countUp = StartRoutine(co_AddMyGold());
}

engine::Routine ShopWindow::co_AddMyGold() {
    m_nowGold->SetFontSize(m_defultFontSize + 20);
    SoundManager::Instance()->PlayEffect("coin");
    // The step must be above zero or the loop would not end. It need not divide the amount: 100
    // coins in steps of 30 take four passes and show 20 too many on the last, which the wallet's
    // own text then replaces.
    m_moveGab = WorldMapUI::CountStep(m_addCoin);
    while (m_addCoin > 0) {
        m_nowCoin += m_moveGab;
        m_addCoin -= m_moveGab;
        m_nowGold->SetText(std::to_string(m_nowCoin));
        co_await engine::WaitForNextFrame();
    }
    co_await engine::WaitForNextFrame();
    if (PlayerAssetManager::Instance) m_nowGold->SetText(PlayerAssetManager::Instance->GetCoinSting());
    m_nowGold->SetFontSize(m_defultFontSize);
}

// ---------------------------------------------------------------------------------------
// The template

namespace {

using namespace engine;

GameObject* BuildShop(Transform* parent) {
    ShopWindow* w = nullptr;
    const Vec2 size{580, 800};
    // MakeFrame writes the component into w, so this call has to come before anything that fills
    // w's fields or captures w in a callback.
    ui::Frame f = ui::MakeFrame(parent, "shop_window", size, -1, &w);
    w->m_titleTxt = f.title;
    Transform* b = f.body;

    // The balance.
    ui::Sprite("balance_plate", b, "ui_pill", {0, 250}, {420, 96}, 2, UISpriteType::Sliced);
    ui::Sprite("coin", b, "ui_coin", {-160, 250}, {72, 72}, 4);
    w->m_nowGold = ui::Label("balance", b, {30, 250}, {300, 80}, 48, 4, ui::kCaption);
    w->m_nowGold->SetEffect(TextEffect::Outline);
    w->m_nowGold->SetEffectColor(Color::FromHex(0xA8306A));

    // The boosters the player holds.
    UILabel** counts[] = {&w->m_itemCountLabel1, &w->m_itemCountLabel2, &w->m_itemCountLabel3};
    // counts has three entries, so kItemCount must not exceed 3. The slots stand at x = -160, 0
    // and 160, in the item order OnInit uses for the counts.
    for (int i = 0; i < PlayerAssetManager::kItemCount; ++i) {
        const float x = -160.0f + 160.0f * float(i);
        UISprite* slot = ui::Sprite("item_" + std::to_string(i + 1), b, "hud_booster_slot", {x, 90}, {130, 130}, 3);
        ui::Sprite("picture", slot->transform(), OneButtonWindow::BoosterSprite(i), {0, 6}, {96, 96}, 4);
        UILabel* n = ui::Label("count", slot->transform(), {36, -50}, {90, 44}, 34, 5, Color::FromHex(0xE8601A));
        n->SetEffect(TextEffect::Outline);
        n->SetEffectColor(Color::White());
        *counts[i] = n;
    }

    // Free coins for a video, with the cool time under the button while it runs.
    UIButton* free = ui::TextButton("shop_free_coins", b, kFreeCoinsText, {0, -110}, {400, 130}, 5, [w] { w->freecoinclick(); },
                                    "ui_button_green");
    // The caption moves to y = 22 so that the coin amount fits below it at y = -26.
    UILabel* caption = ui::FindLabel(free->gameObject(), "caption");
    caption->transform()->SetLocalPosition({50, 22, 0});
    caption->SetSize({270, 48});
    caption->SetFontSize(32);
    ui::Sprite("video_coin", free->transform(), "ui_ad_coin", {-140, 0}, {92, 92}, 6);
    UILabel* amount = ui::Label("amount", free->transform(), {50, -26}, {200, 44}, 34, 6, Color::FromHex(0xFFF4D6));
    amount->SetText("+" + std::to_string(PlayerAssetManager::SHOP_AD_COIN));
    amount->SetEffect(TextEffect::Shadow);
    w->m_freeCoinTime = ui::Label("cool_time", b, {0, -210}, {240, 44}, 32, 4);
    w->m_freeCoinTime->gameObject()->SetActive(false);

    ui::TextButton("ok", b, 2005, {0, -310}, {240, 90}, 5, [w] { w->ExitClick(); });
    ui::CloseButton(f, size, [w] { w->ExitClick(); });
    return f.root;
}

}  // namespace

void RegisterShopWindow() { engine::Scene::RegisterTemplate("ui/shop_window", BuildShop); }
