// The in-play screen's boosters: arming one from its button, applying it to the pressed cell,
// and the rewarded-ad piece button.
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIWidgetTween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TableDataManager.h"
#include "game/match/AbilityManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/services/AdManager.h"
#include "game/ui/LayoutHelpers.h"
#include "game/ui/ItemBuyWindow.h"
#include "game/ui/Windows.h"
#include "game/ui/WindowManager.h"

using engine::GameObject;

namespace {

constexpr int kArmedDepth = 1001;  // lifts the armed button above the dim block
constexpr float kCashSceneSeconds = 0.5f;

// Kills running tweens on the transform first, so a second pop soon after the first doesn't leave
// two sequences writing the same scale. The last step goes to exactly 1.0, so a widget caught
// halfway, at 1.2 say, still settles at normal size.
void Pop(engine::Transform* tr) {
    engine::Tweens::Kill(tr);
    engine::Tweens::NewSequence()
        .Append(engine::Tweens::Scale(tr, 1.3f, 0.3f).SetEase(engine::Ease::OutBack))
        .Append(engine::Tweens::Scale(tr, 1.0f, 0.2f).SetEase(engine::Ease::InBack));
}

std::string LocalText(int id) {
    return TableDataManager::Instance()->GetLocalizeText(id);
}

}  // namespace

// Missing game data, or a CashItemCover list shorter than kCashItems, counts as not covered.
// CashItemUpdate reads the covers' active state, so the covers have to be set before the counts
// are refreshed.
void UI_ThreeMatch::CashItemInit() {
    GameData* gd = GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr;
    for (int i = 0; i < kCashItems; ++i) {
        const bool cover = gd && i < int(gd->gameAsset.CashItemCover.size()) && gd->gameAsset.CashItemCover[size_t(i)];
        if (m_cashItemCovers[size_t(i)]) m_cashItemCovers[size_t(i)]->SetActive(cover);
    }
}

// Hides both the count and the plus sign, then turns on at most one. A covered button keeps both
// hidden, a count of 3 shows the label with "3", and 0 or a missing PlayerAssetManager shows the
// plus.
void UI_ThreeMatch::CashItemUpdate(int index) {
    if (index < 0 || index >= kCashItems) return;
    engine::UILabel* label = m_cashItemLabels[size_t(index)];
    GameObject* plus = m_cashItemPlus[size_t(index)];
    if (label) label->gameObject()->SetActive(false);
    if (plus) plus->SetActive(false);
    if (m_cashItemCovers[size_t(index)] && m_cashItemCovers[size_t(index)]->activeSelf()) return;
    const int count = PlayerAssetManager::Instance ? PlayerAssetManager::Instance->GetItemCount(index) : 0;
    if (count <= 0) {
        if (plus) {
            plus->SetActive(true);
            Pop(plus->transform());
        }
    } else if (label) {
        label->gameObject()->SetActive(true);
        label->SetText(std::to_string(count));
        Pop(label->transform());
    }
}

void UI_ThreeMatch::TutorialCashItemInit(int index) {
    if (index < 0 || index >= kCashItems) return;
    // The cover has to go first, because CashItemUpdate stops at an active cover and would leave
    // label and plus hidden. CashItemCover in the game data is not changed, so a later
    // CashItemInit can put the cover back.
    if (m_cashItemCovers[size_t(index)]) m_cashItemCovers[size_t(index)]->SetActive(false);
    CashItemUpdate(index);
}

// Subtracts the lift instead of restoring a saved depth, so a depth change made while the button
// was raised is kept. The owner handle tells whether the widget's object still exists before the
// raw pointer is used. With the list emptied, a second call does nothing.
void UI_ThreeMatch::LowerArmedButton() {
    for (const RaisedWidget& r : m_raisedWidgets)
        if (r.owner.Get()) r.widget->SetDepth(r.widget->depth() - kArmedDepth);
    m_raisedWidgets.clear();
}

// Keeps the armed booster, the dim block, the touch state and the button depths in step. It checks
// neither the match step nor the count, and SelectCashItemObject must already point at the button
// to raise.
void UI_ThreeMatch::SetArmed(CashItem c) {
    MatchManager* mm = MatchManager::Instance;
    // Lowering comes first so that going straight from one booster to another puts the earlier
    // button back under the block.
    LowerArmedButton();
    SelectCashItem = c;
    if (c == CashItem::None) {
        if (m_Block) m_Block->SetActive(false);
        if (mm) mm->SetTouchState(TouchState::Switching);
        return;
    }
    if (m_Block) m_Block->SetActive(true);
    if (mm) mm->SetTouchState(TouchState::CashItemUse);
    if (!SelectCashItemObject) return;
    std::vector<engine::Widget*> widgets = SelectCashItemObject->GetComponentsInChildren<engine::Widget>(true);
    if (auto* own = SelectCashItemObject->GetComponent<engine::Widget>()) widgets.insert(widgets.begin(), own);
    for (engine::Widget* w : widgets) {
        if (w->depth() > 1000) continue;
        // The button's own widget is inserted by hand and may also come from the child search. The
        // depth test doesn't catch every repeat: a widget at -5 goes to 996, still not above 1000,
        // and without this check would be raised again to 1997.
        if (std::any_of(m_raisedWidgets.begin(), m_raisedWidgets.end(), [w](const RaisedWidget& r) { return r.widget == w; }))
            continue;
        w->SetDepth(w->depth() + kArmedDepth);
        m_raisedWidgets.push_back({w->gameObject()->handle(), w});
    }
}

// Choosing the booster that is already armed does nothing, so disarming takes CashItem::None.
// Outside the Wait step the call is ignored, disarming included.
void UI_ThreeMatch::CashItemSelect(CashItem c) {
    MatchManager* mm = MatchManager::Instance;
    if (!mm || mm->m_StepType != StepType::Wait || c == SelectCashItem) return;
    if (c == CashItem::None) {
        SetArmed(CashItem::None);
        return;
    }
    const int count = PlayerAssetManager::Instance ? PlayerAssetManager::Instance->GetItemCount(int(c)) : 0;
    if (count <= 0) {
        // None left: the buy path; the armed booster stays as it was.
        WindowManager* wm = WindowManager::instance;
        if (!wm) return;
        if (auto* buy = wm->Open<ItemBuyWindow>(WindowIds::item_buy_window)) buy->SetItem(int(c));
        return;
    }
    SetArmed(c);
}

// Arms without the step and count checks of CashItemSelect. The button is recorded before
// SetArmed, which lifts the widgets of that object.
void UI_ThreeMatch::ArmCashItem(CashItem item) {
    if (item != CashItem::None && int(item) < kCashItems) SelectCashItemObject = m_cashItemButtons[size_t(item)];
    SetArmed(item);
}

// Returns true once the booster routine has started. A refusal over the cell or the state of the
// board leaves the booster armed, so another press can follow, while an empty stock disarms it.
bool UI_ThreeMatch::CashItemUse(Board* bd) {
    m_CashItemTarget = bd;
    MatchManager* mm = MatchManager::Instance;
    const CashItem item = SelectCashItem;
    if (!bd || !mm || !AbilityManager::Instance || item == CashItem::None) return false;
    // One booster at a time, and only while the level plays and waits for the player.
    if (m_CashItemBusy || mm->m_MatchState != MatchState::Playing || mm->m_StepType != StepType::Wait ||
        mm->isSwitching || mm->SpecialEffect)
        return false;
    // Lightning needs a coloured item: an empty cell or one of ColorType::None is refused here,
    // before the board is held or a booster spent.
    if (item == CashItem::Lightning && (!bd->m_item || bd->m_item->m_Color == ColorType::None)) return false;
    PlayerAssetManager* wallet = PlayerAssetManager::Instance;
    if (wallet && wallet->GetItemCount(int(item)) <= 0) {
        SetArmed(CashItem::None);
        return false;
    }
    // Resets SelectCashItem and the touch state, which is why the booster was copied into a local
    // first.
    SetArmed(CashItem::None);
    // The booster's animation over the cell, then its ability. The board is held still and out
    // of the Wait step meanwhile, so no swap or second booster gets in between.
    m_CashItemBusy = true;
    // The matching Release is in C0_CashItemUse, after the animation.
    mm->SpecialEffect.Hold();
    mm->SetStep(StepType::Matching);
    StartRoutine(C0_CashItemUse(bd, item, m_setupGeneration));
    return true;
}

// Plays the animation, takes the booster from the wallet, runs the ability and then waits for the
// board to settle. The managers are looked up after the first wait, since they may have changed
// during it.
engine::Routine UI_ThreeMatch::C0_CashItemUse(Board* board, CashItem c, int generation) {
    co_await Co_CashScene(board, c, generation);
    MatchManager* mm = MatchManager::Instance;
    AbilityManager* am = AbilityManager::Instance;
    if (generation != m_setupGeneration) co_return;  // a new stage began meanwhile: nothing spent
    if (mm) mm->SpecialEffect.Release();
    const int index = int(c);
    // The booster is spent when its ability starts, never for a refused or abandoned use.
    PlayerAssetManager* wallet = PlayerAssetManager::Instance;
    // SubItem stands last, so short-circuiting keeps the booster in the wallet when a manager is
    // missing or the match has ended. With no wallet the ability runs without payment.
    if (!mm || !am || mm->m_MatchState != MatchState::Playing || (wallet && !wallet->SubItem(index, 1))) {
        m_CashItemBusy = false;
        // CashItemUse moved the step to Matching, and here no ability runs to bring it back, so it
        // is reset by hand. A match that has ended keeps its step.
        if (mm && mm->m_MatchState == MatchState::Playing) mm->SetStep(StepType::Wait);
        co_return;
    }
    CashItemUpdate(index);
    ++m_cashUseCnt[index];
    // The booster routines never call their completion; their hits run the match steps, and the
    // next booster may go once the board waits for the player again.
    auto nothing = [] {};
    switch (c) {
        case CashItem::Hammer: co_await am->Hammer(board, nothing); break;
        case CashItem::Bomb: co_await am->CrossBomb(board, nothing); break;
        case CashItem::Lightning: co_await am->ColorThunder(board, nothing); break;
        default: break;
    }
    // The stage and match tests let the routine finish when the Wait step may never come again.
    co_await engine::WaitUntil([this, generation] {
        MatchManager* m = MatchManager::Instance;
        return generation != m_setupGeneration || !m || m->m_MatchState != MatchState::Playing ||
               m->m_StepType == StepType::Wait;
    });
    // A routine left over from an earlier stage must not clear the flag, or it could let a second
    // booster in beside one running on the new stage.
    if (generation == m_setupGeneration) m_CashItemBusy = false;
}

// Without a pooled effect the wait still runs, so the ability starts after the same half second
// either way.
engine::Routine UI_ThreeMatch::Co_CashScene(Board* board, CashItem c, int generation) {
    const std::string& templ = c == CashItem::Hammer ? PF_Cash_Hammer : c == CashItem::Bomb ? PF_Cash_Bomb : PF_Cash_Thunder;
    GameObject* fx = TakeFromPool(templ);
    if (fx && board) fx->transform()->SetPosition(BoardToHud(board->transform()->position()));
    // A handle is kept across the wait instead of the pointer, because the object may be destroyed
    // in that time.
    const engine::ObjectHandle h = fx ? fx->handle() : engine::ObjectHandle{};
    if (fx) {
        // The template's own motion: a swing, a pop or a flash, all of one length.
        engine::Transform* tr = fx->transform();
        if (c == CashItem::Hammer) {
            // The start pose is set anew because a pooled object can still carry the pose of its
            // last use. The swing and the shrink take 0.3 + 0.2 = 0.5 s, so they fill the scene's
            // length.
            tr->SetRotationZ(30);
            engine::Tweens::NewSequence()
                .Append(engine::Tweens::RotateZ(tr, -35, 0.3f).SetEase(engine::Ease::InBack))
                .Append(engine::Tweens::Scale(tr, 0.9f, 0.2f));
        } else if (c == CashItem::Bomb) {
            tr->SetLocalScale({0.4f, 0.4f, 1});
            engine::Tweens::Scale(tr, 1.3f, kCashSceneSeconds).SetEase(engine::Ease::OutBack);
        } else {
            tr->SetLocalScale({1, 0.2f, 1});
            engine::Tweens::ScaleY(tr, 1.1f, kCashSceneSeconds).SetEase(engine::Ease::OutCubic);
        }
    }
    co_await engine::WaitForSeconds(kCashSceneSeconds);
    if (GameObject* go = h.Get(); go && ObjectPool::Instance) ObjectPool::Instance->Restore(go);
    (void)generation;
}

// --- the rewarded-ad piece -----------------------------------------------------------------

void UI_ThreeMatch::SetAdBtn(bool show) {
    AdManager* ads = AdManager::Instance;
    if (show && ads && ads->IsAdRewardedReady()) {
        // Repeated calls while the button is up don't replay the sound or the animation.
        if (m_adBtnShown) return;
        m_adBtnShown = true;
        SoundManager::Instance()->PlayEffect("bear_jump");
        if (!m_adBtn) return;
        // The idle tween is off while the entrance scales the button, so the two don't compete. It
        // comes on after 0.3 + 0.5 + 0.2 = 1 s.
        if (m_adBtnIdle) m_adBtnIdle->SetEnabled(false);
        engine::Transform* tr = m_adBtn->transform();
        tr->SetLocalScale({0, 0, 1});
        m_adBtn->SetActive(true);
        engine::UITweenScale* idle = m_adBtnIdle;
        engine::Tweens::NewSequence()
            .Append(engine::Tweens::Scale(tr, 1.2f, 0.3f).SetEase(engine::Ease::OutQuart))
            .AppendInterval(0.5f)
            .Append(engine::Tweens::Scale(tr, 1.0f, 0.2f).SetEase(engine::Ease::InQuart))
            .OnComplete([idle] {
                if (idle) idle->SetEnabled(true);
            });
        return;
    }
    // Also reached with show true when no ad is ready, so a button already up is taken down once
    // its ad is gone.
    if (!show || m_adBtnShown) {
        if (m_adBtn && m_adBtn->activeSelf()) {
            m_adBtn->transform()->SetLocalScale({1, 1, 1});
            m_adBtn->SetActive(false);
        }
        m_adBtnShown = false;
    }
}

namespace {
// Items 0 and 1 share an icon. An index outside 0 to 4 gives an empty name instead of reading past
// the array.
const char* AdRewardIcon(int item) {
    static const char* const kIcons[] = {"Mission_L", "Mission_L", "Mission_C", "Mission_B", "Mission_R"};
    return item >= 0 && item < 5 ? kIcons[item] : "";
}
}  // namespace

void UI_ThreeMatch::AdClick() {
    MatchManager* mm = MatchManager::Instance;
    if (!mm || mm->m_MatchState != MatchState::Playing || mm->m_StepType != StepType::Wait || !mm->GetNormalItemBoard())
        return;
    WindowManager* wm = WindowManager::instance;
    AdManager* ads = AdManager::Instance;
    if (!wm || !ads) return;
    // With no ad loaded, the press shows a notice and asks for a load, so a later press may find
    // one ready.
    if (!ads->IsAdRewardedReady()) {
        if (auto* n = wm->Open<NoticeWindow>(WindowIds::notice_window)) n->notice_setting(LocalText(199), nullptr);
        ads->LoadRewardedVideo();
        return;
    }
    if (auto* w = wm->Open<TwoButtonWindow>(WindowIds::two_button_window))
        w->SetUI(288, 289, 1, AdRewardIcon(m_adRewardItem), [this] { StartRoutine(ShowAd()); }, nullptr);
}

// Starts the ad a frame after the confirm button's callback, not inside it.
engine::Routine UI_ThreeMatch::ShowAd() {
    co_await engine::WaitForNextFrame();
    if (AdManager* ads = AdManager::Instance) ads->ShowRewardedVideo("InGame", [this] { AdReward(); });
}

void UI_ThreeMatch::AdReward() {
    SetAdBtn(false);
    WindowManager* wm = WindowManager::instance;
    // Taken before the window opens, so place can tell whether the stage was set up again by the
    // time it runs.
    const int generation = m_setupGeneration;
    auto place = [this, generation] {
        // The reward arrives after the ad: the stage may have ended or moved on meanwhile.
        MatchManager* mm = MatchManager::Instance;
        if (!mm || generation != m_setupGeneration || mm->m_MatchState != MatchState::Playing) return;
        mm->AdReward_Item(m_adRewardItem);
        // The next reward is drawn after the current one is placed; drawing it earlier would place
        // a different item from the icon shown in the window.
        m_adRewardItem = engine::Random::Logic().Range(0, 5);
    };
    if (auto* w = wm ? wm->Open<OneButtonWindow>(WindowIds::one_button_window) : nullptr)
        w->SetUI(18, 252, 1, AdRewardIcon(m_adRewardItem), place);
    else place();
}

// --- the top banner --------------------------------------------------------------------------

void UI_ThreeMatch::StartBanner() {
    // One routine at a time: a new stage's start replaces the previous stage's wait.
    StopRoutine(m_bannerRoutine);
    m_bannerChecks = 0;
    GameManager* gm = GameManager::Instance;
    // Leaves after the old routine has been stopped, so a player who became ad-free doesn't get a
    // banner from an earlier wait.
    if (gm && gm->m_GameData && gm->m_GameData->IsAdFree()) return;
    // The routine runs on the screen and stops with it; a stage set up while the screen is
    // hidden shows no banner.
    if (gameObject()->activeInHierarchy()) m_bannerRoutine = StartRoutine(Co_Banner());
}

engine::Routine UI_ThreeMatch::Co_Banner() {
    int attempts = 0;
    while (true) {
        co_await engine::WaitForSeconds(kBannerCheckSeconds);
        ++m_bannerChecks;
        AdManager* ads = AdManager::Instance;
        if (!ads || !ads->IsBannerTopReady()) {
            // Counts checks that found no banner ready. The pre-increment with > allows
            // kBannerAttempts of them to pass and gives up on the next one.
            if (++attempts > kBannerAttempts) co_return;
            continue;
        }
        if (!ads->Banner_Top_Show()) continue;  // not counted: the next check follows
        ++m_bannersShown;
        if (auto* lift = gameObject()->GetComponentInChildren<AdsHightController>(); lift && lift->enabled())
            lift->UpdateHight();
        co_return;
    }
}
