/*
 * Holds what the steps share: the gate and the exit of the obstacle chain, and two checks that
 * MatchingStep runs every frame. The gate lets the chain through once for a player's move and
 * otherwise sends the flow straight to the Mission step. The checks work on the static panel lists
 * of Board.
 */
#include "game/match/steps/BaseStep.h"

#include <algorithm>

#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/items/GoalItems.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/match/steps/ObstacleSteps.h"

BaseStep::BaseStep() : MatchMgr(MatchManager::Instance), MissionMgr(MissionManager::Instance) {}

// The caller must return at once on true, because the step has then already been changed to
// Mission. With isItemStep set, the first call gives false and the next one true.
bool BaseStep::SpecialItmeStep_Before() {
    if (isItemStep && !obstacleChainRan) {
        obstacleChainRan = true;
        return false;
    }
    if (isItemStep) {
        MatchMgr->SetStep(StepType::Mission);
        return true;
    }
    // Without a player's move the BearJump step is not reached, so bears left after their goal is
    // met are replaced here.
    if (BearJumpStep::BearGoalMet() && JellyBearItem::m_Count > 0) BearJumpStep::ReplaceBear();
    MatchMgr->SetStep(StepType::Mission);
    return true;
}

void BaseStep::SpecialItemStep_After() {
    MatchMgr->SetStep(StepType::Mission);
}

void BaseStep::CheckFood() {
    // A take may change the list (a food exit is never removed, but be safe with a copy).
    std::vector<Panel*> exits = Board::ListFoodArvPanel;
    for (Panel* p : exits) {
        Board* bd = p ? p->m_Board : nullptr;
        if (!bd || !bd->m_item || !dynamic_cast<FoodItem*>(bd->m_item)) continue;
        if (bd->IsDropAnim || bd->IsItemBrusting) continue;
        p->PlaySpriteAni();
        bd->Take();
    }
}

void BaseStep::CheckRing() {
    // Backwards, since the burst's callback erases the ring from this list; the size is tested
    // again in case more than one entry has gone.
    for (int i = int(Board::ListRingPanel.size()) - 1; i >= 0; --i) {
        if (i >= int(Board::ListRingPanel.size())) continue;
        RingPanel* ring = Board::ListRingPanel[size_t(i)];
        Board* bd = ring ? ring->m_Board : nullptr;
        if (!bd) continue;
        std::vector<Board*> feeders = bd->Drops();
        for (size_t k = 0; k < feeders.size(); ++k) {
            Board* f = feeders[k];
            if (!f || !f->m_item || !f->IsNowItemMatch() || f->IsItemBrusting || f->IsDropAnim) continue;
            if (f->m_item->m_ItemType != ItemType::Normal || f->m_item->m_Color != ring->m_Color) continue;
            bd->SeleteDropIndex = int(k);
            ring->Brust(f, [](bool, Panel* panel) {
                auto* r = static_cast<RingPanel*>(panel);
                if (r->m_Board) r->m_Board->IsRingBoard = false;
                std::erase(Board::ListRingPanel, r);
            });
            break;
        }
    }
}
