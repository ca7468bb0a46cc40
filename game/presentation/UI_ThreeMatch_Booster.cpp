// The in-play screen's boosters: arming one and applying it to the tapped cell. The booster
// buttons that arm them belong to the in-play screen's layout.
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/core/PlayerAssetManager.h"
#include "game/match/AbilityManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/UI_ThreeMatch.h"

void UI_ThreeMatch::ArmCashItem(CashItem item) {
    m_ArmedCashItem = item;
    if (MatchManager* mm = MatchManager::Instance)
        mm->SetTouchState(item == CashItem::None ? TouchState::Switching : TouchState::CashItemUse);
}

bool UI_ThreeMatch::CashItemUse(Board* bd) {
    m_CashItemTarget = bd;
    MatchManager* mm = MatchManager::Instance;
    AbilityManager* am = AbilityManager::Instance;
    const CashItem item = m_ArmedCashItem;
    if (!bd || !mm || !am || item == CashItem::None) return false;
    // Boosters act only while the level plays and waits for the player: a tap during a swap,
    // an effect or another booster's animation is refused, not kept for later.
    if (mm->m_MatchState != MatchState::Playing || mm->m_StepType != StepType::Wait || mm->isSwitching ||
        mm->SpecialEffect || m_CashItemBusy)
        return false;
    if (item == CashItem::Lightning && (!bd->m_item || bd->m_item->m_Color == ColorType::None)) return false;
    const int index = int(item);
    if (PlayerAssetManager* wallet = PlayerAssetManager::Instance) wallet->SubItem(index, 1);
    CashItemUpdate(index);
    ArmCashItem(CashItem::None);
    // The booster's own animation over the cell, then its ability. The board is held still
    // and out of the Wait step meanwhile, so no swap or second booster gets in between.
    m_CashItemBusy = true;
    mm->SpecialEffect.Hold();
    mm->SetStep(StepType::Matching);
    if (EffectManager* fx = EffectManager::Instance) fx->ItemChangeEffect(bd->GetBoardPos());
    Invoke(
        [this, bd, item, am, mm, index] {
            m_CashItemBusy = false;
            mm->SpecialEffect.Release();
            if (mm->m_MatchState != MatchState::Playing) return;
            switch (item) {
                case CashItem::Hammer: StartRoutine(am->Hammer(bd, [] {})); break;
                case CashItem::Bomb: StartRoutine(am->CrossBomb(bd, [] {})); break;
                case CashItem::Lightning: StartRoutine(am->ColorThunder(bd, [] {})); break;
                default: break;
            }
            Invoke([this, index] { ++m_cashUseCnt[index]; }, 1.0f / 60.0f);
        },
        kCashItemAnimSeconds);
    return true;
}
