// The booster-buy window of play: four of one booster for coins, opened when the player taps a
// booster slot that is empty. With the coins it takes the price and adds four; without them
// it closes and opens the shop. While it is open the board takes no touches.
//
// Prices come from the price table (positions 4, 5 and 6 for boosters 0, 1 and 2). A missing
// row is logged by the table and the offer is not shown: SetItem closes the window again.
#pragma once

#include <vector>

#include "game/ui/WindowManager.h"

namespace engine {
class UILabel;
}  // namespace engine

class ItemBuyWindow : public BackBaseWindow {
public:
    static constexpr int kCount = 4;          // boosters per purchase
    static constexpr int kPriceRowBase = 4;   // price table position of booster 0

    engine::UILabel* m_titleTxt = nullptr;
    engine::UILabel* m_buyLabel = nullptr;
    engine::UILabel* m_itemPriceLabel = nullptr;
    std::vector<engine::GameObject*> itemeffectlist;  // one picture per booster
    int m_itemPrice = 0;
    int m_itemkind = 0;

    void OnInit() override {}
    void BackButtonClick() override { Close(); }
    // Shows the offer of booster `itemkind` (0 Hammer, 1 Bomb, 2 Lightning). False, with the
    // window closed, when there is no price for it.
    bool SetItem(int itemkind);
    // The buy button.
    void itembuy();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Registers the "ui/item_buy_window" template.
void RegisterItemBuyWindow();
