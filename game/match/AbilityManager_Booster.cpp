// The abilities started by something other than a special piece: the three boosters applied to
// a chosen cell, the 2 x 2 cake's explosion and the full ZivavUva's landing.
#include <algorithm>

#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/Panel.h"
#include "game/board/items/ZivavUva.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/board/panels/MultiCellPanels.h"
#include "game/match/AbilityManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/LineEffects.h"

using engine::WaitForNextFrame;
using engine::WaitForSeconds;

namespace {

// Switches the step back to Matching only when it is in another one, so SetStep is not run again
// for a step already under way. A null manager is ignored.
void WakeMatching(MatchManager* mm) {
    if (mm && mm->m_StepType != StepType::Matching) mm->SetStep(StepType::Matching);
}

}  // namespace

// The boosters take their completion and never call it: the hits they make bring the step back
// to Matching when they complete.
engine::Routine AbilityManager::Hammer(Board* bd, Action complete) {
    (void)complete;
    if (!bd) co_return;
    if (EffectManager* fx = Effects()) fx->SmokeEffect(bd->GetBoardPos());
    Sound("bomb");
    Shake(0.05f);
    // On a ring cell the hammer strikes the ring panel directly instead of making a cell hit. The
    // cell stops being a ring cell, and the ring leaves the shared list, only when the panel
    // reports back through the callback.
    if (bd->IsRingBoard) {
        if (RingPanel* ring = bd->GetPanel<RingPanel>()) {
            MatchManager* mm = Match();
            // The callback may run after this routine has ended, so it holds its own copy of the
            // manager pointer and no reference to a local.
            ring->Brust(nullptr, [mm](bool, Panel* panel) {
                auto* r = static_cast<RingPanel*>(panel);
                if (r->m_Board) r->m_Board->IsRingBoard = false;
                std::erase(Board::ListRingPanel, r);
                WakeMatching(mm);
            });
        }
    } else {
        PlainHit(bd);
    }
    if (MatchManager* mm = Match()) mm->ComboPlus(false);
}

engine::Routine AbilityManager::CrossBomb(Board* bd, Action complete) {
    (void)complete;
    if (!bd) co_return;
    // The colour is read before the hit, which can take the piece away. An empty cell gives None,
    // and both sweeps still run.
    const ColorType colour = bd->m_item ? bd->m_item->m_Color : ColorType::None;
    if (EffectManager* fx = Effects()) fx->SmokeEffect(bd->GetBoardPos());
    Sound("bomb");
    Shake(0.05f);
    PlainHit(bd);
    Ability_LineX(bd, colour);
    Ability_LineY(bd, colour);
    if (MatchManager* mm = Match()) mm->ComboPlus(false);
}

engine::Routine AbilityManager::ColorThunder(Board* bd, Action complete) {
    (void)complete;
    if (!bd) co_return;
    MatchManager* mm = Match();
    EffectManager* fx = Effects();
    if (fx) fx->SmokeEffect(bd->GetBoardPos());
    Sound("bomb");
    Shake(0.05f);
    // Read once before any hit, so every cell of the colour gets the same answer even if the hits
    // change the chosen cell.
    const bool jam = bd->IsJamBoard;
    if (mm)
        for (Board* b : mm->m_ListBoard) {
            // The chosen piece stays in its cell while it bursts, so every test reads one colour.
            if (!bd->m_item || !b->m_item || b->m_item->m_Color != bd->m_item->m_Color) continue;
            // A ZivavUva or a piece under a bottle cage is passed over even when its colour
            // matches: no hit, no link and no jam.
            if (dynamic_cast<ZivavUva*>(b->m_item) || b->GetPanel(PanelType::Bottle_Cage)) continue;
            PlainHit(b);
            if (fx)
                if (RainbowConvertEffect* link = fx->GetRainbowConvertEffect())
                    link->SetInfo(bd->gameObject(), b->gameObject(), 0.4f, 0.1f, RainbowConvertEffect::Play_WorldModule,
                                  [] {});
            if (jam) b->JamPanelCreate(0.1f);
        }
    Sound("lightning");
    if (mm) mm->ComboPlus(false);
}

// ---- cake --------------------------------------------------------------------------------------

void AbilityManager::Ability_CakePanel(Board* bd, Action complete) {
    StartRoutine(Co_CakePanel(bd, std::move(complete)));
}

// Timeline: the four quarters flash for 0.5 s, the big blast shows for 0.3 s, then seven rings go
// off 0.15 s apart. The first ring lands at 0.8 s, the last at 1.7 s, and the hold is given back
// at 1.85 s.
engine::Routine AbilityManager::Co_CakePanel(Board* bd, Action complete) {
    // The completion is called even without a cell, so a caller waiting for it goes on. No hold
    // has been taken yet, so none has to be returned.
    if (!bd) {
        if (complete) complete();
        co_return;
    }
    HoldBoard();
    if (EffectManager* fx = Effects())
        for (Board* q : {bd, bd->Right(), bd->Bottom(), bd->BottomRight()})
            if (q)
                if (CakePanel* cake = q->GetPanel<CakePanel>(); cake && cake->m_SpriteRender)
                    fx->SignEffect(cake->m_SpriteRender, 0.5f, 1);
    co_await WaitForSeconds(0.5f);
    // bd is the top left cell of the four, so the offset goes right and down to put the blast in
    // the middle of the cake.
    const engine::Vec3 centre = bd->GetBoardPos() + engine::Vec3{0.36f, -0.36f, 0};
    if (EffectManager* fx = Effects()) fx->BombBigEffect(centre);
    co_await WaitForSeconds(0.3f);
    Sound("bomb");
    // The caller is released before the rings start; from here on only the hold keeps the board
    // still.
    if (complete) complete();
    // This flag is static and so shared by all cake panels. It stays up from before the first ring
    // until after the last wait.
    CakePanel::CakePanelAbility = true;
    const bool jam = bd->IsJamBoard;
    for (int r = 1; r <= 7; ++r) {
        for (Board* b : bd->GetBoardAround2X2(r, true)) {
            // Cells marked as cake get neither the hit nor the jam.
            if (b->IsCakeBoard) continue;
            AreaHit(b);
            if (jam) b->JamPanelCreate(0);
        }
        co_await WaitForSeconds(0.15f);
    }
    CakePanel::CakePanelAbility = false;
    ReleaseBoard();
}

// ---- ZivavUva landing --------------------------------------------------------------------------

void AbilityManager::Ability_ZivavUva(Board* bd, int range, Action complete) {
    StartRoutine(Co_ZivavUva(bd, range, std::move(complete)));
}

engine::Routine AbilityManager::Co_ZivavUva(Board* bd, int range, Action complete) {
    if (!bd) {
        if (complete) complete();
        co_return;
    }
    HoldBoard();
    if (EffectManager* fx = Effects()) fx->SmokeEffect(bd->GetBoardPos());
    Shake(0.05f);
    Sound("bomb");
    std::vector<Board*> around;
    // The rings are gathered before anything bursts. With range 2, ring 1 comes first and then
    // ring 2, all hit in the same frame.
    for (int r = 1; r <= range; ++r)
        for (Board* b : bd->GetBoardAround(r, true)) around.push_back(b);
    const bool jam = bd->IsJamBoard;
    auto hitAround = [&] {
        for (Board* b : around) {
            AreaHit(b);
            if (jam) b->JamPanelCreate(0);
        }
    };
    // A cell that already has a next piece waiting is not hit itself, so that piece is not
    // overwritten. Only the surroundings burst, and the completion runs before them.
    if (bd->IsItemHaveNextItem()) {
        if (complete) complete();
        hitAround();
    } else {
        // The next piece is set before the hit, so it is already in place when the cell's burst
        // begins.
        bd->m_NextItemType = ItemType::ZivavUva;
        AreaHit(bd);
        // A cell whose piece could not burst took the hit on its panels: nothing to keep.
        if (!bd->IsItemBrusting) bd->m_NextItemType = ItemType::None;
        hitAround();
        while (bd->IsItemBrusting) co_await WaitForNextFrame();
        if (complete) complete();
    }
    WakeMatching(Match());
    ReleaseBoard();
}
