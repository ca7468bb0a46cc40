// The wallet: the one place that changes the player's coins, spendable stars, star exchanges,
// the three booster counts and the coin bank. It keeps no balance of its own: every operation
// reads and writes the gameAsset of the loaded save data, saves when asked, and tells the
// screens to show the new figures.
//
// Limits: coins, stars and booster counts stay between 0 and the largest int (adding saturates,
// a negative add stops at 0); a spend larger than the balance is refused and changes nothing.
// The coin bank stays between 0 and RESERVES_COIN_MAX.
//
// Screen refreshes go through the hooks below, so the wallet does not depend on which screens
// exist. The defaults refresh the world-map top bar and the in-play booster slots when those
// exist; the stage-result window's bank figure has no default.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "game/core/GameData.h"

class PlayerAssetManager : public engine::Component {
public:
    static inline PlayerAssetManager* Instance = nullptr;

    // Valid booster indices are ITEM_IDX_MIN to ITEM_IDX_MAX - 1.
    const int ITEM_IDX_MIN = 0;
    const int ITEM_IDX_MAX = 3;
    const int RESERVES_COIN = 100;       // bank gain per new star (stage result)
    const int RESERVES_COIN_MAX = 3000;  // bank cap

    // Reward amounts.
    static constexpr int SHOP_AD_COIN = 200;
    static constexpr int HOT_TIME_COIN = 500;
    static constexpr int RESULT_StAR_COIN1 = 5;
    static constexpr int RESULT_StAR_COIN2 = 10;
    static constexpr int RESULT_StAR_COIN3 = 15;
    static constexpr int RESULT_AD_COIN = 150;
    static constexpr int REWARD_BOX_COIN = 5;

    static constexpr int kReservesCoinMax = 3000;
    static constexpr int kItemCount = 3;

    // --- hooks (main thread) ------------------------------------------------------------
    // The save data the wallet works on. Default: GameManager::Instance->m_GameData.
    static std::function<GameData*()> gameDataSource;
    // Whether the screen state is the world map. Default: GameManager::Instance->GetGameState().
    static std::function<bool()> isWorldMapState;
    // The top bar shows the wallet again. Default: WorldMapUI::instance->UpdateAssets().
    static std::function<void()> onAssetsChanged;
    // Coins were added while the world map shows: the bar counts up by the amount.
    // Default: WorldMapUI::instance->GoldSetting(amount).
    static std::function<void(int amount)> onCoinGained;
    // A booster slot shows its count again. Default: UI_ThreeMatch::Instance->CashItemUpdate(i).
    static std::function<void(int itemIdx)> onBoosterChanged;
    // The stage-result window shows the bank again (GameResultWindow::UpdateReservesCoin on the
    // window WindowManager::GetWindow finds for game_result_window). No default.
    static std::function<void()> onReservesCoinUpdated;
    // Puts every hook back to its default (tests).
    static void ResetHooks();

    PlayerAssetManager();
    ~PlayerAssetManager() override;

    // --- coins ----------------------------------------------------------------------------
    int GetCoin() const;
    std::string GetCoinSting() const;
    void AddCoin(int addCoin, bool isSave = true);
    // False (and nothing changes) when subCoin is more than the balance.
    bool SubCoin(int subCoin, bool isSave = true);
    bool IsCoin(int compareCoin) const;

    // --- stars ----------------------------------------------------------------------------
    int GetStar() const;
    // Grey while the stars are below the exchange price.
    std::string GetStarSting() const;
    void AddStar(int addStar, bool isSave = true);
    // False (and nothing changes) when subStar is more than the balance.
    bool SubStar(int subStar, bool uiUpdate = true, bool isSave = true);
    bool IsStar(int compareStar) const;
    bool IsExchangesStar() const;
    int GetExchangesStar() const;
    void AddExchangesStar(int addExchangesStar, bool uiUpdate = true);
    // The star price of the next exchange.
    int GetMaxExchangesStar() const;
    static int ExchangePrice(int exchangesMade);

    // --- boosters -------------------------------------------------------------------------
    // The stored list itself (changes made through it are not saved).
    std::vector<int>& GetItemCountList();
    // -1 for an index outside 0 to 2.
    int GetItemCount(int itemIdx) const;
    bool GetItemCount(int itemIdx, int& itemCount) const;
    bool AddItem(int itemIdx, int addItemCount);
    // False (and nothing changes) for a bad index or when taking more than there are.
    bool SubItem(int itemIdx, int subItemCount);
    // Sets the count (a negative count is stored as 0).
    bool UpdateItem(int itemIdx, int updateItemCount);
    bool IsItem(int itemIdx, int compareCount) const;

    // --- coin bank ------------------------------------------------------------------------
    int GetReservesCoin() const;
    // Grey while the bank is not full.
    std::string GetReservesCoinSting() const;
    bool IsMaxReservesCoin() const;
    void AddReservesCoin(int addCoin, bool isSave = true);
    void SubReservesCoin(int subCoin, bool isSave = true);
    void UpdateReservesCoin(int updateCoin, bool isSave = true);

    // A number with group separators and no decimals ("N0"): 12345 -> "12,345".
    static std::string FormatN0(int value);
    // Shows text in grey ("[A0A0A0]{0}[-]").
    static std::string Grey(const std::string& text);

private:
    static GameData* Data();
    static GameAsset* Asset();
    // The booster list, padded to three entries when a stored list is shorter.
    static std::vector<int>* Items();
    static bool ValidItem(int itemIdx) { return itemIdx >= 0 && itemIdx < kItemCount; }
    static void Save(bool isSave);
    static void RefreshTopBar();
    static void RefreshBooster(int itemIdx);
};
