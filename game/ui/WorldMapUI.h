// The world map's top bar and its slide-out menu.
//
// The top bar shows the coins, the spendable stars against the next exchange price and the
// coin bank against its cap; it offers free coins for a rewarded ad once per cool time, the
// star exchange, the shop and the coin bank, and sets the map background by stage range. A
// coin gain on the map shows a flying coin and then counts the coin label up, with input
// locked meanwhile (the lock is the bar's and ends with it).
#pragma once

#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"

namespace engine {
class UIButton;
class UILabel;
class UISprite;
class UIWidgetTween;
}  // namespace engine

class WorldMapUI : public engine::Component {
public:
    enum class CoinSetting { NONE = 0, COOL = 1, READY = 2, NO_READY = 3 };

    static inline WorldMapUI* instance = nullptr;
    WorldMapUI();
    ~WorldMapUI() override;

    engine::UILabel* m_myCoin = nullptr;
    engine::UILabel* m_myStar = nullptr;
    engine::UILabel* m_reservesCoin = nullptr;
    engine::UIWidgetTween* m_reserveGoinTween = nullptr;
    engine::UIWidgetTween* m_statGiftTween = nullptr;
    engine::UISprite* m_adCoinSprite = nullptr;
    engine::UIButton* m_adCoinButton = nullptr;
    engine::UIWidgetTween* m_adCoinTween = nullptr;
    engine::UILabel* m_adCoinCoolTime = nullptr;
    engine::GameObject* m_coinAniSprite = nullptr;
    engine::GameObject* m_shopEventIcon = nullptr;
    engine::UIWidgetTween* m_shopIconTween = nullptr;
    engine::UISprite* m_background = nullptr;
    std::vector<std::string> m_backSpriteName;

    int m_exchangesItme0 = -1;
    int m_exchangesItme1 = -1;
    CoinSetting m_coinCoolSetting = CoinSetting::NONE;
    int m_addedCoin = 0;
    int m_nowCoin = 0;
    int m_moveGab = 0;

    void UpdateAssets();
    void GoldSetting(int rewardmoney);
    void AddMyCoin();
    void AdCoinSetting();
    void SetBackground(int stage);
    void ShopEvent(bool show);

    void freecoinclick();
    void OnClickCoinPlus();
    void OnClickExchangesStar();
    void OnClickReservesCoin();
    // The star exchange's receive action: the price is paid and a new offer will be drawn.
    void ExchangeReceived();

    // The count-up step for a gain.
    static int CountStep(int gain);
    // "mm:ss" of a number of seconds left.
    static std::string CoolTimeText(double secondsLeft);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    CoinSetting WantedCoinSetting() const;
    static void RestartPulse(engine::UIWidgetTween* t, bool run);
    engine::Routine Co_Refresh();
    engine::Routine Co_CountUp();
    engine::Routine Co_AdCoin();
};

// On the flying coin: its clip's end event hands over to the count-up.
class dailyrewardgoldani : public engine::Component {
public:
    WorldMapUI* m_worldmap = nullptr;
    void rewardgoldaniend();

protected:
    void Awake() override;
    void OnDestroy() override;
};

class MenuManager : public engine::Component {
public:
    engine::GameObject* m_Option = nullptr;
    std::vector<engine::GameObject*> m_OptionObjs;
    std::vector<engine::GameObject*> m_OptionCoverObjs;   // off faces: 0 music, 1 effects
    std::vector<engine::GameObject*> m_OptionCoverObjs2;  // on faces: 0 music, 1 effects
    engine::UILabel* m_startStage = nullptr;             // "Level 17" on the start button
    bool isOpen = false;

    // Shows the stage the start button plays.
    void StartStageSetting();

    void optionchk();
    void moveToOption();
    void CloseMenu();
    void moveToGameCenter();
    void moveToShop();
    void OpenOptionPopup();
    void OnExitClick();
    void StartBtn();
    void EffectSoundSetting();
    void BGSoundSetting();

protected:
    void Start() override;
    void OnEnable() override;

private:
    void Slide(bool out);
    void ShowFace(int index, bool on);
    bool hideOnIn_ = false;  // hide the panel when the entries are back in
};
