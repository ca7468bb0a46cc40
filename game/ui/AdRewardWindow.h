// The reward-box window (`ad_reward_window`): the player taps the closed box, it shakes and
// opens, one or two rewards fly out, and the player takes them, or first watches a rewarded
// advertisement that doubles them or, when the opener offers one, adds a third reward.
//
// The window credits every reward to the wallet itself (each one saved at once); the opener
// supplies the texts, the rewards and a callback for its own bookkeeping. The rewards are
// credited once per opening: a second tap on Receive while the window closes does nothing.
// The back key does nothing while it is on top.
//
// Openers: WindowManager::Open(ad_reward_window), then SetItem, then optionally SetAdItem.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "game/ui/WindowManager.h"

namespace engine {
class UILabel;
class UISprite;
}  // namespace engine

class AdRewardWindow : public BackBaseWindow {
public:
    enum class ItemType : int { None = -1, Item1 = 0, Item2 = 1, Item3 = 2, Gold = 4 };
    using RecvCall = std::function<void(int count1, int count2, int count3)>;

    // The sprite of a reward kind.
    static std::string IconOf(ItemType type);
    // A kind from its number; anything outside the defined kinds is None.
    static ItemType FromInt(int value);

    engine::UISprite* m_boxSprite = nullptr;
    engine::UISprite* m_boxOpenSprite = nullptr;
    engine::UILabel* m_titleLabel = nullptr;
    engine::UILabel* m_infoLabel = nullptr;
    engine::GameObject* m_slot1 = nullptr;
    engine::GameObject* m_slot2 = nullptr;
    engine::GameObject* m_slot3 = nullptr;
    engine::UISprite* m_item1 = nullptr;
    engine::UISprite* m_item2 = nullptr;
    engine::UISprite* m_item3 = nullptr;
    engine::UILabel* m_itemLabel1 = nullptr;
    engine::UILabel* m_itemLabel2 = nullptr;
    engine::UILabel* m_itemLabel3 = nullptr;
    engine::GameObject* m_openBtn = nullptr;
    engine::GameObject* m_RecvBtn = nullptr;
    engine::GameObject* m_adsBtn = nullptr;
    engine::UISprite* m_adItemSptite = nullptr;
    engine::UILabel* m_adItemCount = nullptr;
    ItemType m_itemType1 = ItemType::None;
    ItemType m_itemType2 = ItemType::None;
    ItemType m_itemType3 = ItemType::None;
    int m_itemCount1 = 0;
    int m_itemCount2 = 0;
    int m_itemCount3 = 0;
    bool isAdShow = false;
    bool isAditem = false;
    RecvCall m_recvCall;
    engine::Vec3 m_adItemCountPos{};

    void OnInit() override;
    void BackButtonClick() override {}
    void SetItem(int titleText, int infoText, ItemType slotType1, ItemType slotType2, int count1, int count2,
                 RecvCall recvCall);
    // The same with texts already in the display language.
    void SetItem(const std::string& title, const std::string& info, ItemType slotType1, ItemType slotType2,
                 int count1, int count2, RecvCall recvCall);
    void SetAdItem(ItemType slotType3, int count3);
    void OnClickOpen();
    void OnClickRecv();
    void OnClickAd();

    // What the window has done this opening (tests).
    bool opened() const { return m_opened; }
    bool received() const { return m_received; }

private:
    void AdRewarded();
    static void Credit(ItemType type, int count);
    bool m_opened = false;    // the box has finished opening
    bool m_opening = false;   // the shake runs
    bool m_received = false;  // the rewards of this opening were credited
    int m_openings = 0;       // a reward from an earlier opening's advertisement is dropped
};

// Registers "ui/ad_reward_window".
void RegisterAdRewardWindow();
