/*
 * Checks a player's wallet of coins, stars, boosters and banked coins against three things: the
 * balance in memory, the save on disk and the screen refreshes it triggers. The wallet reaches its
 * data through a static hook that points at the fixture's own GameData, so tests can set balances
 * directly. Stored() loads a separate copy from the store in a temporary folder, which shows
 * whether a change was saved or only made in memory. Other hooks record refreshes in counters and
 * lists.
 */
#include "game/core/PlayerAssetManager.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/res/TestTempDir.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameData.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "support/EngineFixture.h"

namespace {

constexpr std::array<uint8_t, 8> kSalt{0x21, 0x43, 0x65, 0x87, 0xa9, 0xcb, 0xed, 0x0f};

// A wallet over a save data of the test's own, with the screen refreshes recorded.
class PlayerAssetTest : public testsupport::EngineFixture {
protected:
    // Any store left open is closed before the temporary one is opened, so saves land in this
    // test's folder. The encryption settings come next, since saving and loading depend on them,
    // and the hooks are in place before the wallet exists.
    void SetUp() override {
        EngineFixture::SetUp();
        engine::PlayerPrefs::Close();
        ASSERT_TRUE(engine::PlayerPrefs::Open(dir.path()));
        ASSERT_TRUE(SecurityPlayerPrefs::Configure("w1a2l3l4e5t6t7e8s9t0a1b2c3d4e5",
                                                   "Wa35aqCe6eCi69Lvsv5hNsDuJaFmQsWlLcMoHn", kSalt));
        PlayerAssetManager::gameDataSource = [this] { return &data; };
        PlayerAssetManager::isWorldMapState = [this] { return worldMap; };
        PlayerAssetManager::onAssetsChanged = [this] { ++topBar; };
        PlayerAssetManager::onCoinGained = [this](int amount) { gained.push_back(amount); };
        PlayerAssetManager::onBoosterChanged = [this](int i) { slots.push_back(i); };
        PlayerAssetManager::onReservesCoinUpdated = [this] { ++resultBank; };
        wallet = engine::GameObject::Create("Wallet")->AddComponent<PlayerAssetManager>();
    }
    // The hooks are static and capture this fixture, so they must be cleared before it goes away.
    void TearDown() override {
        PlayerAssetManager::ResetHooks();
        engine::PlayerPrefs::Close();
        SecurityPlayerPrefs::ResetSettings();
        EngineFixture::TearDown();
    }
    // The save as it is on disk now (a default one when nothing was saved).
    GameAsset Stored() const {
        auto d = GameData::LoadData();
        return d ? d->gameAsset : GameAsset{};
    }
    // Compares contents, not save calls: a save that writes the same values again counts as no
    // save.
    bool SavedSince(const GameAsset& before) const { return !(Stored() == before); }
    void ClearRecords() {
        topBar = 0;
        resultBank = 0;
        gained.clear();
        slots.clear();
    }

    testsupport::TestTempDir dir{"wallet"};
    GameData data;
    bool worldMap = false;
    int topBar = 0;
    int resultBank = 0;
    std::vector<int> gained;
    std::vector<int> slots;
    PlayerAssetManager* wallet = nullptr;
};

}  // namespace

TEST_F(PlayerAssetTest, InstanceFollowsTheComponent) {
    EXPECT_EQ(PlayerAssetManager::Instance, wallet);
    engine::GameObject::DestroyImmediate(wallet->gameObject());
    EXPECT_EQ(PlayerAssetManager::Instance, nullptr);
}

TEST_F(PlayerAssetTest, CoinsSaveWhenAskedAndRefreshByScreenState) {
    wallet->AddCoin(120, true);
    EXPECT_EQ(wallet->GetCoin(), 120);
    EXPECT_EQ(Stored().MyGold, 120);
    EXPECT_EQ(topBar, 1);  // not on the world map: the labels only
    EXPECT_TRUE(gained.empty());

    // On the world map a coin gain is reported with its amount through onCoinGained instead of
    // onAssetsChanged, so topBar stays at 1. Spending still goes through onAssetsChanged there,
    // which makes it 2.
    worldMap = true;
    wallet->AddCoin(30, false);
    EXPECT_EQ(wallet->GetCoin(), 150);
    EXPECT_EQ(Stored().MyGold, 120);  // in memory until the next save
    EXPECT_EQ(gained, std::vector<int>{30});
    EXPECT_EQ(topBar, 1);

    EXPECT_TRUE(wallet->SubCoin(50, true));
    EXPECT_EQ(Stored().MyGold, 100);
    EXPECT_EQ(topBar, 2);
    EXPECT_TRUE(wallet->IsCoin(100));
    EXPECT_FALSE(wallet->IsCoin(101));

    data.gameAsset.MyGold = 1234567;
    EXPECT_EQ(wallet->GetCoinSting(), "1,234,567");
}

// Coins, stars and boosters stay within 0 and INT_MAX; spending more than there is is refused
// and leaves the balance, the store and the screens alone.
TEST_F(PlayerAssetTest, BalancesNeverGoNegativeNorOverflow) {
    // expectOk covers more than the return value: it also says whether the save and a screen
    // refresh must have happened.
    struct Case {
        const char* what;
        int start;
        int amount;
        bool expectOk;
        int expect;
    };
    enum Op { AddCoin, SubCoin, AddStar, SubStar, AddItem, SubItem };
    // The extreme rows guard the arithmetic. INT_MAX - 5 plus 100 doesn't fit an int, and INT_MIN
    // can't be negated in one, so spending it has to be worked out in a wider type or checked
    // beforehand.
    const struct {
        Op op;
        Case c;
    } cases[] = {
        {SubCoin, {"spend more coins than owned", 30, 50, false, 30}},
        {SubCoin, {"spend all coins", 30, 30, true, 0}},
        {AddCoin, {"negative add stops at 0", 30, -50, true, 0}},
        {AddCoin, {"add saturates", INT_MAX - 5, 100, true, INT_MAX}},
        {SubCoin, {"negative spend saturates", INT_MAX - 5, INT_MIN, true, INT_MAX}},
        {SubStar, {"spend more stars than owned", 4, 5, false, 4}},
        {SubStar, {"spend all stars", 5, 5, true, 0}},
        {AddStar, {"negative star add stops at 0", 3, -10, true, 0}},
        {AddStar, {"star add saturates", INT_MAX - 1, 5, true, INT_MAX}},
        {SubItem, {"take more boosters than owned", 1, 2, false, 1}},
        {SubItem, {"take the last booster", 1, 1, true, 0}},
        {AddItem, {"negative booster add stops at 0", 1, -4, true, 0}},
        {AddItem, {"booster add saturates", INT_MAX - 1, 9, true, INT_MAX}},
    };
    for (const auto& [op, c] : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from fresh data with the same balance everywhere, saved before the
        // snapshot. Without that save, leftovers from the previous row would show up as a
        // difference.
        data = GameData{};
        data.gameAsset.MyGold = data.gameAsset.MyStar = c.start;
        data.gameAsset.MyItemCnt = {c.start, c.start, c.start};
        data.SaveData();
        const GameAsset before = Stored();
        ClearRecords();
        // Stays true for AddCoin and AddStar, whose rows check no return value.
        bool ok = true;
        int now = 0;
        switch (op) {
            case AddCoin: wallet->AddCoin(c.amount, true); now = wallet->GetCoin(); break;
            case SubCoin: ok = wallet->SubCoin(c.amount, true); now = wallet->GetCoin(); break;
            case AddStar: wallet->AddStar(c.amount, true); now = wallet->GetStar(); break;
            case SubStar: ok = wallet->SubStar(c.amount, true, true); now = wallet->GetStar(); break;
            case AddItem: ok = wallet->AddItem(1, c.amount); now = wallet->GetItemCount(1); break;
            case SubItem: ok = wallet->SubItem(1, c.amount); now = wallet->GetItemCount(1); break;
        }
        EXPECT_EQ(ok, c.expectOk);
        EXPECT_EQ(now, c.expect);
        // This works only because each accepted row really moves its balance; a successful change
        // of nothing would look unsaved.
        EXPECT_EQ(SavedSince(before), c.expectOk);
        const bool refreshed = topBar > 0 || !slots.empty();
        EXPECT_EQ(refreshed, c.expectOk);
    }
}

TEST_F(PlayerAssetTest, StarsExchangePriceLadderAndGreyFigure) {
    // The price depends on the exchanges already made and stays at 70 from the fourth on. A
    // negative count also gets 70, not the cheapest price.
    const std::pair<int, int> ladder[] = {{0, 5}, {1, 7}, {2, 15}, {3, 30}, {4, 70}, {40, 70}, {-1, 70}};
    for (auto [made, price] : ladder) {
        data.gameAsset.ExchangesStar = made;
        EXPECT_EQ(wallet->GetMaxExchangesStar(), price) << made << " exchanges";
    }

    // With no exchange made the price is 5, so 6 stars are enough. One exchange raises it to 7,
    // and the same 6 stars fall short and are shown in grey.
    data.gameAsset.ExchangesStar = 0;
    data.gameAsset.MyStar = 6;
    EXPECT_TRUE(wallet->IsExchangesStar());
    EXPECT_EQ(wallet->GetStarSting(), "6");
    wallet->AddExchangesStar(1, false);  // always saved
    EXPECT_EQ(Stored().ExchangesStar, 1);
    EXPECT_EQ(topBar, 0);
    EXPECT_FALSE(wallet->IsExchangesStar());
    EXPECT_EQ(wallet->GetStarSting(), "[A0A0A0]6[-]");

    EXPECT_TRUE(wallet->SubStar(2, false, false));
    EXPECT_EQ(topBar, 0);
    EXPECT_EQ(Stored().MyStar, 6);  // saved with the exchange count, not since
    EXPECT_EQ(wallet->GetStar(), 4);
    wallet->AddCoin(1, true);  // any later save takes the stars along
    EXPECT_EQ(Stored().MyStar, 4);
}

TEST_F(PlayerAssetTest, BoosterIndexOutsideTheSlotsChangesNothing) {
    data.SaveData();
    const GameAsset before = Stored();
    // The nearest indexes on either side of the valid 0 to 2. Even asking for 0 boosters fails
    // there, and the overload with an output argument overwrites the 99 with 0.
    for (int idx : {-1, 3}) {
        SCOPED_TRACE(idx);
        EXPECT_FALSE(wallet->AddItem(idx, 1));
        EXPECT_FALSE(wallet->SubItem(idx, 1));
        EXPECT_FALSE(wallet->UpdateItem(idx, 1));
        EXPECT_FALSE(wallet->IsItem(idx, 0));
        EXPECT_EQ(wallet->GetItemCount(idx), -1);
        int count = 99;
        EXPECT_FALSE(wallet->GetItemCount(idx, count));
        EXPECT_EQ(count, 0);
    }
    EXPECT_FALSE(SavedSince(before));
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(data.gameAsset.MyItemCnt, (std::vector<int>{2, 2, 2}));

    // UpdateItem sets the count instead of adding to it, and a negative value becomes 0.
    EXPECT_TRUE(wallet->UpdateItem(2, 9));
    EXPECT_TRUE(wallet->UpdateItem(0, -3));
    EXPECT_EQ(Stored().MyItemCnt, (std::vector<int>{0, 2, 9}));
    EXPECT_EQ(slots, (std::vector<int>{2, 0}));
    EXPECT_TRUE(wallet->IsItem(2, 9));
    EXPECT_FALSE(wallet->IsItem(2, 10));

    // The list itself: a change through it is not saved.
    wallet->GetItemCountList()[1] = 5;
    EXPECT_EQ(wallet->GetItemCount(1), 5);
    EXPECT_EQ(Stored().MyItemCnt[1], 2);
}

TEST_F(PlayerAssetTest, ShortStoredBoosterListReadsAsEmptySlots) {
    // Slots past the end read as 0, and adding to slot 2 first fills the gap, so {4} becomes {4,
    // 0, 1}.
    data.gameAsset.MyItemCnt = {4};
    EXPECT_EQ(wallet->GetItemCount(2), 0);
    EXPECT_TRUE(wallet->AddItem(2, 1));
    EXPECT_EQ(data.gameAsset.MyItemCnt, (std::vector<int>{4, 0, 1}));
}

TEST_F(PlayerAssetTest, CoinBankStaysWithinZeroAndTheCap) {
    data.gameAsset.MyReservesGold = 2950;
    EXPECT_FALSE(wallet->IsMaxReservesCoin());
    EXPECT_EQ(wallet->GetReservesCoinSting(), "[A0A0A0]2,950[-]");
    // The bank holds at most 3000, so 2950 plus this amount ends exactly there, and the figure
    // loses its grey markup once full.
    wallet->AddReservesCoin(PlayerAssetManager::Instance->RESERVES_COIN, true);
    EXPECT_EQ(wallet->GetReservesCoin(), 3000);
    EXPECT_TRUE(wallet->IsMaxReservesCoin());
    EXPECT_EQ(wallet->GetReservesCoinSting(), "3,000");
    EXPECT_EQ(Stored().MyReservesGold, 3000);
    EXPECT_EQ(topBar, 1);
    EXPECT_EQ(resultBank, 0);

    wallet->SubReservesCoin(4000, true);
    EXPECT_EQ(wallet->GetReservesCoin(), 0);
    wallet->AddReservesCoin(-10, false);
    EXPECT_EQ(wallet->GetReservesCoin(), 0);
    wallet->AddReservesCoin(INT_MAX, false);
    EXPECT_EQ(wallet->GetReservesCoin(), 3000);

    wallet->UpdateReservesCoin(5000, true);
    EXPECT_EQ(wallet->GetReservesCoin(), 3000);
    wallet->UpdateReservesCoin(700, false);
    EXPECT_EQ(wallet->GetReservesCoin(), 700);
    EXPECT_EQ(Stored().MyReservesGold, 3000);
    // Matches the two UpdateReservesCoin calls; the AddReservesCoin call above left this counter
    // at 0.
    EXPECT_EQ(resultBank, 2);
}

TEST_F(PlayerAssetTest, WithoutSaveDataNothingChangesOrCrashes) {
    // With no data behind the wallet, changes are dropped and reads fall back to fixed answers.
    // The final check shows that even AddCoin with saving requested wrote nothing.
    PlayerAssetManager::gameDataSource = [] { return static_cast<GameData*>(nullptr); };
    wallet->AddCoin(10, true);
    EXPECT_FALSE(wallet->SubCoin(1, true));
    EXPECT_FALSE(wallet->AddItem(0, 1));
    EXPECT_EQ(wallet->GetCoin(), 0);
    EXPECT_EQ(wallet->GetItemCount(0), -1);
    EXPECT_EQ(wallet->GetItemCountList().size(), 3u);
    EXPECT_EQ(topBar, 0);
    EXPECT_EQ(GameData::LoadData(), nullptr);
}
