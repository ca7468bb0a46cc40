/*
 * Takes one opening of the reward box through its states: OnInit resets, SetItem and SetAdItem
 * fill in the rewards, OnClickOpen shakes the box and sets m_opened when the shake completes,
 * OnClickAd may lead to AdRewarded, and OnClickRecv pays and closes. SetItem and SetAdItem have to
 * follow OnInit, which clears the reward kinds and the third-reward flag. m_openings numbers the
 * openings, so that a callback from a shake or an advertisement can tell that it belongs to an
 * earlier one. The labels only display amounts; OnClickRecv works out the payment from the stored
 * counts and isAdShow.
 */
#include "game/ui/AdRewardWindow.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SoundManager.h"
#include "game/services/AdManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowTemplates.h"
#include "game/ui/Windows.h"

using namespace engine;

namespace {

constexpr int kTextOpenedDouble = 82;
constexpr int kTextOpenedBonus = 83;
constexpr int kTextNoVideo = 199;
constexpr int kTextCollect = 10;

// Slot targets are local to the box root. OnInit puts the slots at its centre, and from there they
// rise 250 and, as a pair, move 170 to either side.
const Vec3 kSlotLeft{-170, 250, 0};
const Vec3 kSlotRight{170, 250, 0};
const Vec3 kSlotMiddle{0, 250, 0};
const Vec3 kRecvPos{-120, -290, 0};
const Vec3 kAdPos{120, -290, 0};
const Vec3 kRecvAlone{0, -290, 0};
const Vec3 kAdCountBeside{55, -2, 0};

std::string CountText(int n) {
    return "x" + std::to_string(n);
}

void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

void Fly(GameObject* slot, Vec3 to) {
    if (!slot) return;
    Tweens::MoveLocal(slot->transform(), to, 0.1f).SetEase(Ease::Linear).SetLink(slot->handle());
}

// The label grows to 1.5 by 0.2 s and starts to shrink at 0.22 s, so it holds full size for 0.02 s
// and is back at 1 after 0.42 s.
void Pulse(UILabel* l) {
    if (!l) return;
    Transform* t = l->transform();
    Tweens::NewSequence()
        .Append(Tweens::Scale(t, Vec3{1.5f, 1.5f, 1}, 0.2f).SetEase(Ease::Linear))
        .Insert(0.22f, Tweens::Scale(t, Vec3{1, 1, 1}, 0.2f).SetEase(Ease::Linear))
        .SetLink(l->gameObject()->handle());
}

}  // namespace

// None falls through to the coin as well; it is the reward kind, not the sprite, that decides
// whether a slot is shown.
std::string AdRewardWindow::IconOf(ItemType type) {
    switch (type) {
        case ItemType::Item1: return "item_01";
        case ItemType::Item2: return "item_02";
        case ItemType::Item3: return "item_03";
        default: return "coin";
    }
}

// The numbers have a gap: 3 belongs to no kind and gives None, where a plain cast would produce a
// value that no enumerator names.
AdRewardWindow::ItemType AdRewardWindow::FromInt(int value) {
    switch (value) {
        case 0: return ItemType::Item1;
        case 1: return ItemType::Item2;
        case 2: return ItemType::Item3;
        case 4: return ItemType::Gold;
        default: return ItemType::None;
    }
}

void AdRewardWindow::OnInit() {
    // From here on, callbacks that hold the previous number return without touching the new
    // opening.
    ++m_openings;
    isAdShow = false;
    m_opened = m_opening = m_received = false;
    if (m_boxSprite) {
        Tweens::Kill(m_boxSprite->transform());
        m_boxSprite->transform()->SetLocalRotationZ(0);
        m_boxSprite->gameObject()->SetActive(true);
    }
    if (m_boxOpenSprite) m_boxOpenSprite->gameObject()->SetActive(false);
    for (GameObject* s : {m_slot1, m_slot2, m_slot3})
        if (s) {
            // A flight still running would carry the slot away from the centre again, so it is
            // killed before the position is reset.
            Tweens::Kill(s->transform());
            s->SetActive(false);
            s->transform()->SetLocalPosition({0, 0, 0});
        }
    // A pulse that was cut short can leave a label enlarged, so the scale is put back as well.
    for (UILabel* l : {m_itemLabel1, m_itemLabel2, m_itemLabel3})
        if (l) l->transform()->SetLocalScale({1, 1, 1});
    m_itemType1 = m_itemType2 = m_itemType3 = ItemType::None;
    Show(m_openBtn, true);
    Show(m_RecvBtn, false);
    Show(m_adsBtn, false);
    // AdRewarded moves the Receive button to the middle, so a window that is opened again needs
    // both buttons back in their paired places.
    if (m_RecvBtn) m_RecvBtn->transform()->SetLocalPosition(kRecvPos);
    if (m_adsBtn) m_adsBtn->transform()->SetLocalPosition(kAdPos);
    if (m_adItemCount) {
        // The label's designed place, remembered on the first opening.
        if (m_adItemCountPos == Vec3{}) m_adItemCountPos = m_adItemCount->transform()->localPosition();
        else m_adItemCount->transform()->SetLocalPosition(m_adItemCountPos);
        m_adItemCount->SetText("x2");
    }
    if (m_adItemSptite) m_adItemSptite->gameObject()->SetActive(false);
    isAditem = false;
}

void AdRewardWindow::SetItem(int titleText, int infoText, ItemType slotType1, ItemType slotType2, int count1,
                             int count2, RecvCall recvCall) {
    SetItem(ui::Text(titleText), ui::Text(infoText), slotType1, slotType2, count1, count2, std::move(recvCall));
}

// A kind of None is stored as it is: OnClickOpen then keeps that slot hidden, and Credit pays
// nothing for it whatever the count.
void AdRewardWindow::SetItem(const std::string& title, const std::string& info, ItemType slotType1,
                             ItemType slotType2, int count1, int count2, RecvCall recvCall) {
    if (m_item1) m_item1->SetSprite(IconOf(slotType1));
    if (m_item2) m_item2->SetSprite(IconOf(slotType2));
    m_itemType1 = slotType1;
    m_itemType2 = slotType2;
    m_itemCount1 = count1;
    m_itemCount2 = count2;
    if (m_itemLabel1) m_itemLabel1->SetText(CountText(count1));
    if (m_itemLabel2) m_itemLabel2->SetText(CountText(count2));
    if (m_infoLabel) m_infoLabel->SetText(info);
    if (m_titleLabel) m_titleLabel->SetText(title);
    m_recvCall = std::move(recvCall);
}

// Switches the advertisement's effect from doubling to a third reward. It has to be called before
// the box has opened, because the end of the shake picks the info text from isAditem.
void AdRewardWindow::SetAdItem(ItemType slotType3, int count3) {
    m_itemType3 = slotType3;
    m_itemCount3 = count3;
    isAditem = true;
    if (m_item3) m_item3->SetSprite(IconOf(slotType3));
    if (m_adItemSptite) {
        m_adItemSptite->SetSprite(IconOf(slotType3));
        m_adItemSptite->gameObject()->SetActive(true);
    }
    if (m_itemLabel3) m_itemLabel3->SetText(CountText(count3));
    if (m_adItemCount) {
        m_adItemCount->SetText(CountText(count3));
        m_adItemCount->transform()->SetLocalPosition(kAdCountBeside);
    }
}

void AdRewardWindow::OnClickOpen() {
    // m_opening blocks taps during the shake and m_opened those after it, so the box opens once
    // per opening.
    if (m_opening || m_opened || isClosing()) return;
    m_opening = true;
    if (m_infoLabel) m_infoLabel->SetText("");
    SoundManager::Instance()->PlayEffect("box_open", true);
    isAdShow = false;
    Show(m_openBtn, false);
    if (!m_boxSprite) return;
    Transform* box = m_boxSprite->transform();
    const int opening = m_openings;
    // The box tilts to -10, swings between -10 and 10 six times and returns to 0, which takes 0.1
    // + 6 x 0.1 + 0.1 = 0.8 s. The rewards and the two buttons appear only in the completion
    // callback.
    Sequence shake = Tweens::NewSequence();
    shake.Append(Tweens::RotateZ(box, -10, 0.1f).SetEase(Ease::Linear));
    shake.Append(Tweens::RotateZ(box, 10, 0.1f).SetEase(Ease::Linear).SetLoops(6, LoopType::Yoyo));
    shake.Append(Tweens::RotateZ(box, 0, 0.1f).SetEase(Ease::Linear));
    shake.SetLink(gameObject()->handle());
    shake.OnComplete([this, opening] {
        // A shake that outlives its opening must not open the box that OnInit has just closed
        // again.
        if (opening != m_openings) return;
        m_opening = false;
        m_opened = true;
        if (m_boxSprite) m_boxSprite->gameObject()->SetActive(false);
        if (m_boxOpenSprite) m_boxOpenSprite->gameObject()->SetActive(true);
        SoundManager::Instance()->StopEffect("box_open");
        SoundManager::Instance()->PlayEffect("reward");
        // A pair goes left and right, while a single reward takes the middle whichever of the two
        // slots holds it.
        const bool one = m_itemType1 != ItemType::None, two = m_itemType2 != ItemType::None;
        Show(m_slot1, one);
        Show(m_slot2, two);
        Show(m_slot3, false);
        if (one && two) {
            Fly(m_slot1, kSlotLeft);
            Fly(m_slot2, kSlotRight);
        } else if (one) {
            Fly(m_slot1, kSlotMiddle);
        } else if (two) {
            Fly(m_slot2, kSlotMiddle);
        }
        Show(m_RecvBtn, true);
        Show(m_adsBtn, true);
        if (m_infoLabel) m_infoLabel->SetText(ui::Text(isAditem ? kTextOpenedBonus : kTextOpenedDouble));
    });
}

void AdRewardWindow::OnClickAd() {
    // An advertisement counts only between the end of the shake and Receive, and once per opening,
    // since isAdShow stays set after the first reward.
    if (!m_opened || isAdShow || m_received || isClosing()) return;
    AdManager* ads = AdManager::Instance;
    if (ads && ads->IsAdRewardedReady()) {
        const int opening = m_openings;
        ads->ShowRewardedVideo("AdRewardWindow", [this, opening] {
            // A reward that arrives after this opening was taken (or the window reopened) is dropped.
            if (opening != m_openings || m_received || isAdShow) return;
            AdRewarded();
        });
        return;
    }
    if (WindowManager* wm = WindowManager::instance)
        if (auto* n = wm->Open<NoticeWindow>(WindowIds::notice_window)) n->notice_setting(ui::Text(kTextNoVideo), nullptr);
    // Asks for a video after the notice, so that a later tap may find one ready.
    if (ads) ads->LoadRewardedVideo();
}

// Changes the display and sets isAdShow, but credits nothing. With counts of 3 and 5 and no third
// reward the labels turn to x6 and x10, while the stored counts stay 3 and 5 for OnClickRecv to
// double; storing the doubled values here would pay four times the amount.
void AdRewardWindow::AdRewarded() {
    isAdShow = true;
    if (m_RecvBtn) m_RecvBtn->transform()->SetLocalPosition(kRecvAlone);
    Show(m_adsBtn, false);
    if (m_infoLabel) m_infoLabel->SetText("");
    if (isAditem) {
        Show(m_slot3, m_itemType3 != ItemType::None);
        const bool one = m_slot1 && m_slot1->activeSelf(), two = m_slot2 && m_slot2->activeSelf();
        // A lone reward leaves the middle for the left so that the third can take the right. With
        // two already at the sides, the third goes into the gap between them.
        if (one != two) {
            Fly(one ? m_slot1 : m_slot2, kSlotLeft);
            Fly(m_slot3, kSlotRight);
        } else if (one && two) {
            Fly(m_slot3, kSlotMiddle);
        }
    } else {
        if (m_itemLabel1) m_itemLabel1->SetText(CountText(m_itemCount1 * 2));
        if (m_itemLabel2) m_itemLabel2->SetText(CountText(m_itemCount2 * 2));
        Pulse(m_itemLabel1);
        Pulse(m_itemLabel2);
    }
}

// Pays one reward into the wallet. A count of zero or less, a kind of None or an absent wallet
// pays nothing. The item kinds pass their enum value, 0 to 2, as the item number, so those values
// must stay in step with the wallet.
void AdRewardWindow::Credit(ItemType type, int count) {
    PlayerAssetManager* w = PlayerAssetManager::Instance;
    if (!w || count <= 0) return;
    switch (type) {
        case ItemType::Item1:
        case ItemType::Item2:
        case ItemType::Item3: w->AddItem(int(type), count); break;
        case ItemType::Gold: w->AddCoin(count, true); break;
        default: break;
    }
}

void AdRewardWindow::OnClickRecv() {
    // Once per opening: the close animation keeps the window up for a moment, and a second tap
    // (or a late advertisement reward) must not pay again.
    if (!m_opened || m_received || isClosing()) return;
    // Set before anything is paid, so that a tap or an advertisement reward arriving while the
    // rest runs finds this opening already settled.
    m_received = true;
    // These are the amounts handed to the callback. Counts of 3 and 5 give 3, 5, 0, or 6, 10, 0
    // after an advertisement. With a third reward of 2 they give 3, 5, 2 after an advertisement
    // and 3, 5, 0 without one.
    int c1 = m_itemCount1, c2 = m_itemCount2, c3 = 0;
    if (isAditem) {
        if (isAdShow) c3 = m_itemCount3;
        Credit(m_itemType1, c1);
        Credit(m_itemType2, c2);
        if (isAdShow) Credit(m_itemType3, c3);
    } else {
        if (isAdShow) c1 *= 2, c2 *= 2;
        Credit(m_itemType1, c1);
        Credit(m_itemType2, c2);
    }
    // The callback is moved out and the member cleared before the call, so it runs once at most
    // and a new one set from inside it is not wiped.
    RecvCall call = std::move(m_recvCall);
    m_recvCall = nullptr;
    if (call) call(c1, c2, c3);
    SoundManager::Instance()->PlayEffect("coin");
    Close();
}

// --- template -----------------------------------------------------------------------------------

namespace {

// Builds one hidden slot and hands its icon and count label back through the two pointers. The
// coin is only a start value, which SetItem or SetAdItem replaces.
GameObject* Slot(Transform* parent, const std::string& name, UISprite** icon, UILabel** label) {
    GameObject* s = ui::Node(name, parent);
    ui::Sprite("glow", s->transform(), "ui_glow", {0, 0}, {170, 170}, 6);
    ui::Sprite("frame", s->transform(), "reward_slot", {0, 0}, {124, 124}, 7);
    *icon = ui::Sprite("icon", s->transform(), "coin", {0, 6}, {84, 84}, 8);
    *label = ui::Label("count", s->transform(), {0, -52}, {140, 44}, 34, 9, engine::Color::FromHex(0xE8601A));
    (*label)->SetEffect(TextEffect::Outline);
    (*label)->SetEffectColor(engine::Color::White());
    s->SetActive(false);
    return s;
}

GameObject* BuildAdReward(Transform* parent) {
    AdRewardWindow* w = nullptr;
    const Vec2 size{560, 780};
    // MakeFrame fills in w, so it has to run before the members are assigned and before the button
    // lambdas copy the pointer.
    ui::Frame f = ui::MakeFrame(parent, "ad_reward_window", size, -1, &w);
    w->m_titleLabel = f.title;
    GameObject* stage = ui::Node("box_root", f.body, {0, -20});
    Transform* st = stage->transform();
    // The glow round the closed box is the Open button: a tap on the box opens it.
    UIButton* open = ui::Button("open", st, "ui_glow", {0, 0}, {300, 300}, 3, [w] { w->OnClickOpen(); },
                                UISpriteType::Simple);
    w->m_openBtn = open->gameObject();
    w->m_boxSprite = ui::Sprite("box", st, "reward_box", {0, 0}, {220, 210}, 4);
    // The open box shares the closed one's place and depth, so only one of the two may be active
    // at a time.
    w->m_boxOpenSprite = ui::Sprite("box_open", st, "reward_box_open", {0, 0}, {220, 230}, 4);
    w->m_boxOpenSprite->gameObject()->SetActive(false);
    w->m_slot1 = Slot(st, "slot1", &w->m_item1, &w->m_itemLabel1);
    w->m_slot2 = Slot(st, "slot2", &w->m_item2, &w->m_itemLabel2);
    w->m_slot3 = Slot(st, "slot3", &w->m_item3, &w->m_itemLabel3);
    w->m_infoLabel = ui::Label("info", st, {0, -165}, {480, 80}, 28, 5);
    w->m_infoLabel->SetMultiLine(true);
    w->m_infoLabel->SetOverflow(TextOverflow::ShrinkContent);
    UIButton* recv = ui::TextButton("receive", st, kTextCollect, {kRecvPos.x, kRecvPos.y}, {220, 92}, 6,
                                    [w] { w->OnClickRecv(); }, "ui_button_green");
    w->m_RecvBtn = recv->gameObject();
    UIButton* ad = ui::Button("ad", st, "ui_button", {kAdPos.x, kAdPos.y}, {220, 92}, 6, [w] { w->OnClickAd(); });
    ui::Sprite("video", ad->transform(), "reward_video", {-76, 0}, {60, 48}, 7);
    w->m_adItemSptite = ui::Sprite("icon", ad->transform(), "coin", {-18, 0}, {52, 52}, 7);
    w->m_adItemCount = ui::Label("count", ad->transform(), {30, -2}, {110, 50}, 34, 8, ui::kCaption);
    w->m_adItemCount->SetEffect(TextEffect::Outline);
    w->m_adItemCount->SetEffectColor(engine::Color::FromHex(0x7A2A52));
    w->m_adsBtn = ad->gameObject();
    return f.root;
}

}  // namespace

void RegisterAdRewardWindow() {
    Scene::RegisterTemplate("ui/ad_reward_window", BuildAdReward);
}
