// The shop: the coin balance, the three booster counts and free coins for a rewarded ad, at
// most once per cool time of 180 s (the cool time belongs to TimeManager and outlives the
// window). Free coins count up on the balance. Opened from the world map (menu and top-bar
// coin button) and from play when coins do not reach a price; while it is open in play the
// board takes no touches and the top banner is hidden.
#pragma once

#include "engine/routine/Routine.h"
#include "game/ui/WindowManager.h"

namespace engine {
class UILabel;
}  // namespace engine

class ShopWindow : public BackBaseWindow {
public:
    engine::UILabel* m_titleTxt = nullptr;
    engine::UILabel* m_nowGold = nullptr;
    engine::UILabel* m_freeCoinTime = nullptr;
    engine::UILabel* m_itemCountLabel1 = nullptr;
    engine::UILabel* m_itemCountLabel2 = nullptr;
    engine::UILabel* m_itemCountLabel3 = nullptr;
    bool m_onceInit = false;
    int m_defultFontSize = 0;
    int m_nowCoin = 0;
    int m_addCoin = 0;
    int m_moveGab = 0;

    void OnInit() override;
    void BackButtonClick() override { ExitClick(); }
    void freecoinclick();
    void ExitClick() { Close(); }
    // Adds coins to the wallet and counts the balance up to them.
    void GoldSetting(int rewardmoney);
    void AddMyGold();
    // The free-coin ad's reward: the cool time starts and the coins are added.
    void AdsRewardResult();
    // Shows the cool-time label.
    void VideoRewardResultSetting();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    engine::Routine co_ShowAd();
    engine::Routine co_AddMyGold();
    engine::RoutineRef m_countUp;
    engine::RoutineRef m_adWait;
};

// Registers the "ui/shop_window" template.
void RegisterShopWindow();
