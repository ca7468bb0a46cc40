/*
 * Sells a pack of one booster for coins and hands the player on to the shop when the sale can't be
 * made. The registered builder makes the window and fills its pointers, SetItem then picks the
 * picture and price, and the buy button runs itembuy with what SetItem stored. Until SetItem has
 * stored a price, m_itemPrice is 0 and itembuy makes no sale. Enabling and disabling the window
 * also switch the touch state of the board, but only during play.
 */
#include "game/ui/ItemBuyWindow.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TableDataManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/services/FirebaseManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowTemplates.h"
#include "game/ui/Windows.h"

namespace {

// A missing GameManager counts as not in play, so the board's touch state is then left alone.
bool InPlay() { return GameManager::Instance && GameManager::Instance->GetGameState() == GAMESTATE::ThreeMatch; }

}  // namespace

void ItemBuyWindow::OnEnable() {
    BackBaseWindow::OnEnable();
    if (InPlay() && MatchManager::Instance) MatchManager::Instance->SetTouchState(TouchState::NotTouch);
}

void ItemBuyWindow::OnDisable() {
    BackBaseWindow::OnDisable();
    // The shop, opened for want of coins, keeps the board still itself.
    const bool shopOpen = WindowManager::instance && WindowManager::instance->IsActive(WindowIds::shop_window);
    if (InPlay() && !shopOpen && MatchManager::Instance) MatchManager::Instance->SetTouchState(TouchState::Switching);
}

bool ItemBuyWindow::SetItem(int itemkind) {
    m_itemkind = itemkind;
    // Pictures are matched by index, so a kind outside the list hides them all.
    for (size_t i = 0; i < itemeffectlist.size(); ++i) WindowManager::SetActive(itemeffectlist[i], int(i) == itemkind);
    if (m_titleTxt) m_titleTxt->SetText(ui::Text(185));
    if (m_buyLabel) m_buyLabel->SetText(ui::Text(186));
    // The range is tested before the table is read: kind 2 reads position 6, while kind -1 skips
    // the lookup and takes the same path as a negative price.
    const int price = itemkind >= 0 && itemkind < PlayerAssetManager::kItemCount
                          ? TableDataManager::Instance()->GetBuyPrice(itemkind + kPriceRowBase)
                          : -1;
    if (price < 0) {
        // No price row for this booster: no offer (the table has logged the missing row).
        engine::Log::Warning("booster buy: no price for booster " + std::to_string(itemkind));
        // Clears the price of an earlier booster, so that itembuy can't charge it for this one.
        m_itemPrice = 0;
        if (WindowManager::instance) WindowManager::instance->Close(this);
        return false;
    }
    m_itemPrice = price;
    if (m_itemPriceLabel) m_itemPriceLabel->SetText(std::to_string(price));
    return true;
}

void ItemBuyWindow::itembuy() {
    // A second tap while the window closes is dropped, so one opening can't charge twice.
    if (isClosing() || !gameObject()->activeInHierarchy()) return;
    PlayerAssetManager* wallet = PlayerAssetManager::Instance;
    if (!wallet) return;
    // The tests run left to right: coins are taken only for a positive price the wallet can cover,
    // and boosters are added only once SubCoin has succeeded.
    if (m_itemPrice > 0 && wallet->IsCoin(m_itemPrice) && wallet->SubCoin(m_itemPrice, true)) {
        SoundManager::Instance()->PlayEffect("buy");
        wallet->AddItem(m_itemkind, kCount);
        if (FirebaseManager::Instance) {
            const int stage = MatchManager::Instance ? MatchManager::Instance->m_StageIndex : 0;
            FirebaseManager::Instance->LogEvent_UseGold(stage, "Item_" + std::to_string(m_itemkind), m_itemPrice);
        }
        Close();
    } else {
        Close();
        if (WindowManager::instance) WindowManager::instance->Open(WindowIds::shop_window);
    }
    // Runs after a sale and after a refusal alike, for the kind last set.
    if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->CashItemUpdate(m_itemkind);
}

// ---------------------------------------------------------------------------------------
// The template

namespace {

using namespace engine;

GameObject* BuildItemBuy(Transform* parent) {
    ItemBuyWindow* w = nullptr;
    const Vec2 size{540, 600};
    ui::Frame f = ui::MakeFrame(parent, "item_buy_window", size, -1, &w);
    w->m_titleTxt = f.title;
    ui::Sprite("glow", f.body, "ui_glow", {0, 110}, {260, 260}, 3);
    // The pictures share one spot and are added in booster order, which SetItem relies on when it
    // shows one by index.
    for (int i = 0; i < PlayerAssetManager::kItemCount; ++i)
        w->itemeffectlist.push_back(
            ui::Sprite("item_" + std::to_string(i + 1), f.body, OneButtonWindow::BoosterSprite(i), {0, 110}, {150, 150}, 4)
                ->gameObject());
    UILabel* times = ui::Label("count", f.body, {78, 44}, {120, 56}, 44, 5, Color::FromHex(0xE8601A));
    times->SetText("x" + std::to_string(ItemBuyWindow::kCount));
    times->SetEffect(TextEffect::Outline);
    times->SetEffectColor(Color::White());
    UIButton* buy = ui::TextButton("buy", f.body, -1, {0, -150}, {300, 120}, 5, [w] { w->itembuy(); },
                                   "ui_button_green");
    // The caption moves up to y 22 to leave room for the price row at y -22; SetItem gives it its
    // text.
    UILabel* caption = ui::FindLabel(buy->gameObject(), "caption");
    caption->transform()->SetLocalPosition({0, 22, 0});
    caption->SetSize({260, 44});
    caption->SetFontSize(30);
    w->m_buyLabel = caption;
    // The price: a coin and the figure, under the caption.
    ui::Sprite("coin", buy->transform(), "ui_coin", {-50, -22}, {40, 40}, 6);
    w->m_itemPriceLabel = ui::Label("price", buy->transform(), {20, -22}, {110, 40}, 32, 6, ui::kCaption);
    w->m_itemPriceLabel->SetEffect(TextEffect::Shadow);
    ui::CloseButton(f, size, [w] { w->BackButtonClick(); });
    return f.root;
}

}  // namespace

void RegisterItemBuyWindow() { engine::Scene::RegisterTemplate("ui/item_buy_window", BuildItemBuy); }
