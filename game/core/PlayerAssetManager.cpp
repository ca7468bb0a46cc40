/*
 * Changes the player's balances directly in the loaded save data, which each call looks up again
 * through gameDataSource. A change follows a fixed order: fetch the data, store a value held
 * within its limits, save if asked, then call a refresh hook unless told not to, so that screens
 * read the new figure. Without data, the coin, star and bank getters return 0 and changes do
 * nothing. The hooks are static, and an empty one is skipped.
 */
#include "game/core/PlayerAssetManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/ui/WorldMapUI.h"

namespace {

// Held as 64 bits so that sums are formed before they are cut to range: 2,000,000,000 +
// 500,000,000 would overflow an int, but here it stops at 2,147,483,647.
constexpr int64_t kIntMax = std::numeric_limits<int>::max();

// balance + delta, kept between 0 and the largest int.
int AddClamped(int balance, int64_t delta) { return int(std::clamp<int64_t>(int64_t(balance) + delta, 0, kIntMax)); }

GameData* DefaultGameData() { return GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr; }
// Without a GameManager this is false, so AddCoin falls back to the plain top bar refresh.
bool DefaultIsWorldMap() { return GameManager::Instance && GameManager::Instance->GetGameState() == GAMESTATE::WorldMap; }
// This and the next two defaults drop the notice when their screen does not exist.
void DefaultAssetsChanged() {
    if (WorldMapUI::instance) WorldMapUI::instance->UpdateAssets();
}
void DefaultCoinGained(int amount) {
    if (WorldMapUI::instance) WorldMapUI::instance->GoldSetting(amount);
}
void DefaultBoosterChanged(int itemIdx) {
    if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->CashItemUpdate(itemIdx);
}

}  // namespace

// These are set during static initialisation, so a replacement should be installed once the
// program is running, or it may be overwritten here.
std::function<GameData*()> PlayerAssetManager::gameDataSource = DefaultGameData;
std::function<bool()> PlayerAssetManager::isWorldMapState = DefaultIsWorldMap;
std::function<void()> PlayerAssetManager::onAssetsChanged = DefaultAssetsChanged;
std::function<void(int)> PlayerAssetManager::onCoinGained = DefaultCoinGained;
std::function<void(int)> PlayerAssetManager::onBoosterChanged = DefaultBoosterChanged;
std::function<void()> PlayerAssetManager::onReservesCoinUpdated;

// Mirrors the initial values above; a new hook needs an entry in both places.
void PlayerAssetManager::ResetHooks() {
    gameDataSource = DefaultGameData;
    isWorldMapState = DefaultIsWorldMap;
    onAssetsChanged = DefaultAssetsChanged;
    onCoinGained = DefaultCoinGained;
    onBoosterChanged = DefaultBoosterChanged;
    onReservesCoinUpdated = nullptr;
}

PlayerAssetManager::PlayerAssetManager() { Instance = this; }
PlayerAssetManager::~PlayerAssetManager() {
    // If a newer wallet has already replaced this one, its pointer must survive.
    if (Instance == this) Instance = nullptr;
}

// --- helpers ------------------------------------------------------------------------------

GameData* PlayerAssetManager::Data() { return gameDataSource ? gameDataSource() : nullptr; }

// The result points into the save data, so it is fetched for each operation and not kept.
GameAsset* PlayerAssetManager::Asset() {
    GameData* d = Data();
    return d ? &d->gameAsset : nullptr;
}

// Padding alters the loaded data itself, even on a read, and makes indices 0 to 2 valid for the
// callers. A longer list is left as it is.
std::vector<int>* PlayerAssetManager::Items() {
    GameAsset* a = Asset();
    if (!a) return nullptr;
    // A save written elsewhere may hold a shorter list; the missing slots count as empty.
    if (a->MyItemCnt.size() < size_t(kItemCount)) a->MyItemCnt.resize(size_t(kItemCount), 0);
    return &a->MyItemCnt;
}

// With isSave false the change stays in memory until something else saves the data.
void PlayerAssetManager::Save(bool isSave) {
    if (!isSave) return;
    if (GameData* d = Data()) d->SaveData();
}

void PlayerAssetManager::RefreshTopBar() {
    if (onAssetsChanged) onAssetsChanged();
}

void PlayerAssetManager::RefreshBooster(int itemIdx) {
    if (onBoosterChanged) onBoosterChanged(itemIdx);
}

std::string PlayerAssetManager::FormatN0(int value) {
    const bool negative = value < 0;
    // Negated in 64 bits because the smallest int, -2147483648, has no positive int counterpart.
    std::string digits = std::to_string(negative ? -int64_t(value) : int64_t(value));
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the number of digits left is a multiple of three. For 1234567 that
        // is at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567; i > 0 prevents a leading
        // comma in numbers such as 123.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return negative ? "-" + out : out;
}

std::string PlayerAssetManager::Grey(const std::string& text) { return "[A0A0A0]" + text + "[-]"; }

// --- coins --------------------------------------------------------------------------------

int PlayerAssetManager::GetCoin() const {
    const GameAsset* a = Asset();
    return a ? a->MyGold : 0;
}

std::string PlayerAssetManager::GetCoinSting() const { return FormatN0(GetCoin()); }

void PlayerAssetManager::AddCoin(int addCoin, bool isSave) {
    GameAsset* a = Asset();
    if (!a) return;
    a->MyGold = AddClamped(a->MyGold, addCoin);
    Save(isSave);
    if (isWorldMapState && isWorldMapState()) {
        // The hook receives the amount asked for, even if the balance was clamped. It replaces the
        // top bar refresh here, so the bar can count up from the old figure.
        if (onCoinGained) onCoinGained(addCoin);
    } else {
        RefreshTopBar();
    }
}

bool PlayerAssetManager::SubCoin(int subCoin, bool isSave) {
    GameAsset* a = Asset();
    // Missing data and too small a balance both give false. subCoin is expected to be 0 or more,
    // since a negative amount passes this test and adds coins.
    if (!a || int64_t(subCoin) > a->MyGold) return false;
    a->MyGold = AddClamped(a->MyGold, -int64_t(subCoin));
    Save(isSave);
    RefreshTopBar();
    return true;
}

// Without data the balance reads as 0, so IsCoin(0) is true although SubCoin(0) would return
// false.
bool PlayerAssetManager::IsCoin(int compareCoin) const { return GetCoin() >= compareCoin; }

// --- stars --------------------------------------------------------------------------------

int PlayerAssetManager::GetStar() const {
    const GameAsset* a = Asset();
    return a ? a->MyStar : 0;
}

std::string PlayerAssetManager::GetStarSting() const {
    const std::string text = FormatN0(GetStar());
    // With 6 stars after one exchange the price is 7, so the text is grey; at 7 stars it is plain.
    return GetStar() < GetMaxExchangesStar() ? Grey(text) : text;
}

void PlayerAssetManager::AddStar(int addStar, bool isSave) {
    GameAsset* a = Asset();
    if (!a) return;
    a->MyStar = AddClamped(a->MyStar, addStar);
    Save(isSave);
    RefreshTopBar();
}

// A caller that passes uiUpdate as false can change the stars now and have the top bar redrawn
// later.
bool PlayerAssetManager::SubStar(int subStar, bool uiUpdate, bool isSave) {
    GameAsset* a = Asset();
    if (!a || int64_t(subStar) > a->MyStar) return false;
    a->MyStar = AddClamped(a->MyStar, -int64_t(subStar));
    Save(isSave);
    if (uiUpdate) RefreshTopBar();
    return true;
}

bool PlayerAssetManager::IsStar(int compareStar) const { return GetStar() >= compareStar; }

bool PlayerAssetManager::IsExchangesStar() const { return GetStar() >= GetMaxExchangesStar(); }

int PlayerAssetManager::GetExchangesStar() const {
    const GameAsset* a = Asset();
    return a ? a->ExchangesStar : 0;
}

void PlayerAssetManager::AddExchangesStar(int addExchangesStar, bool uiUpdate) {
    GameAsset* a = Asset();
    if (!a) return;
    // Clamped to the whole int range, not at 0 like the balances, and saved on every call.
    a->ExchangesStar = int(std::clamp<int64_t>(int64_t(a->ExchangesStar) + addExchangesStar,
                                               std::numeric_limits<int>::min(), kIntMax));
    Save(true);
    if (uiUpdate) RefreshTopBar();
}

// The price rises with exchanges already made: the first costs 5, the fourth 30, and the fifth and
// later ones 70. A negative count also falls to 70.
int PlayerAssetManager::ExchangePrice(int exchangesMade) {
    switch (exchangesMade) {
        case 0: return 5;
        case 1: return 7;
        case 2: return 15;
        case 3: return 30;
        default: return 70;
    }
}

int PlayerAssetManager::GetMaxExchangesStar() const { return ExchangePrice(GetExchangesStar()); }

// --- boosters -----------------------------------------------------------------------------

std::vector<int>& PlayerAssetManager::GetItemCountList() {
    if (std::vector<int>* items = Items()) return *items;
    static std::vector<int> none;  // no save data loaded
    none.assign(size_t(kItemCount), 0);
    return none;
}

// The result is also -1 when no save data is loaded, which sets that case apart from a real count
// of 0.
int PlayerAssetManager::GetItemCount(int itemIdx) const {
    int count = 0;
    return GetItemCount(itemIdx, count) ? count : -1;
}

bool PlayerAssetManager::GetItemCount(int itemIdx, int& itemCount) const {
    // Set first, so the caller's variable holds 0 on both failure paths.
    itemCount = 0;
    if (!ValidItem(itemIdx)) return false;
    const std::vector<int>* items = Items();
    if (!items) return false;
    itemCount = (*items)[size_t(itemIdx)];
    return true;
}

bool PlayerAssetManager::AddItem(int itemIdx, int addItemCount) {
    std::vector<int>* items = ValidItem(itemIdx) ? Items() : nullptr;
    if (!items) return false;
    int& count = (*items)[size_t(itemIdx)];
    // A negative amount stops at 0 and still succeeds: 2 with -5 added becomes 0 and returns true,
    // whereas SubItem refuses to take 5 from 2.
    count = AddClamped(count, addItemCount);
    Save(true);
    RefreshBooster(itemIdx);
    return true;
}

bool PlayerAssetManager::SubItem(int itemIdx, int subItemCount) {
    std::vector<int>* items = ValidItem(itemIdx) ? Items() : nullptr;
    if (!items) return false;
    // A reference into the saved list, so the assignment below changes the data that Save then
    // writes.
    int& count = (*items)[size_t(itemIdx)];
    if (int64_t(subItemCount) > count) return false;
    count = AddClamped(count, -int64_t(subItemCount));
    Save(true);
    RefreshBooster(itemIdx);
    return true;
}

bool PlayerAssetManager::UpdateItem(int itemIdx, int updateItemCount) {
    std::vector<int>* items = ValidItem(itemIdx) ? Items() : nullptr;
    if (!items) return false;
    (*items)[size_t(itemIdx)] = std::max(updateItemCount, 0);
    Save(true);
    RefreshBooster(itemIdx);
    return true;
}

bool PlayerAssetManager::IsItem(int itemIdx, int compareCount) const {
    int count = 0;
    // The bool result is tested first, so a bad index gives false even when compareCount is 0 or
    // less.
    return GetItemCount(itemIdx, count) && count >= compareCount;
}

// --- coin bank ----------------------------------------------------------------------------

int PlayerAssetManager::GetReservesCoin() const {
    const GameAsset* a = Asset();
    return a ? a->MyReservesGold : 0;
}

std::string PlayerAssetManager::GetReservesCoinSting() const {
    const std::string text = FormatN0(GetReservesCoin());
    return IsMaxReservesCoin() ? text : Grey(text);
}

// Uses >= so that a stored figure above the cap also counts as full.
bool PlayerAssetManager::IsMaxReservesCoin() const { return GetReservesCoin() >= kReservesCoinMax; }

void PlayerAssetManager::AddReservesCoin(int addCoin, bool isSave) {
    GameAsset* a = Asset();
    if (!a) return;
    // What exceeds the cap is lost: 2950 + 100 is stored as 3000.
    a->MyReservesGold = int(std::clamp<int64_t>(int64_t(a->MyReservesGold) + addCoin, 0, kReservesCoinMax));
    Save(isSave);
    RefreshTopBar();
}

void PlayerAssetManager::SubReservesCoin(int subCoin, bool isSave) {
    GameAsset* a = Asset();
    if (!a) return;
    // Unlike SubCoin, this takes what there is and refuses nothing: 50 - 100 leaves 0, and the
    // caller is not told of the shortfall.
    a->MyReservesGold = int(std::clamp<int64_t>(int64_t(a->MyReservesGold) - subCoin, 0, kReservesCoinMax));
    Save(isSave);
    RefreshTopBar();
}

void PlayerAssetManager::UpdateReservesCoin(int updateCoin, bool isSave) {
    GameAsset* a = Asset();
    if (!a) return;
    a->MyReservesGold = std::clamp(updateCoin, 0, kReservesCoinMax);
    Save(isSave);
    RefreshTopBar();
    // Of the bank's methods only this one notifies the result window, and it does so last, when
    // the new figure is already stored.
    if (onReservesCoinUpdated) onReservesCoinUpdated();
}
