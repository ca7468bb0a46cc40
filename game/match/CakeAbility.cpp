/*
 * Runs a cake's explosion as a timed routine on the match manager: flash, central burst,
 * `complete`, then rings of hits spreading from the two by two block. The special-effect hold and
 * the static CakePanelAbility flag are both raised and dropped inside the routine, so it has to
 * run through to its end. Afterwards the match is put into the matching step.
 */
#include "game/match/CakeAbility.h"

#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "game/board/Board.h"
#include "game/board/panels/MultiCellPanels.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/EffectManager.h"

namespace CakeAbility {
namespace {

engine::Routine Co_Cake(MatchManager* mm, Board* anchor, std::function<void()> complete) {
    mm->SpecialEffect.Hold();
    EffectManager* fx = EffectManager::Instance;
    if (fx)
        for (Board* b : {anchor, anchor->Right(), anchor->Bottom(), anchor->BottomRight()})
            if (CakePanel* quarter = b ? b->GetPanel<CakePanel>() : nullptr; quarter && quarter->m_SpriteRender)
                fx->SignEffect(quarter->m_SpriteRender, kFlash, 1);
    co_await engine::WaitForSeconds(kFlash);
    if (fx) fx->BombBigEffect(anchor->GetBoardPos() + engine::Vec3{0.36f, -0.36f, 0});
    co_await engine::WaitForSeconds(kBurst);
    if (auto* snd = SoundManager::Instance()) snd->PlayEffect("bomb");
    const bool jam = anchor->IsJamBoard;
    if (complete) complete();
    CakePanel::CakePanelAbility = true;
    for (int r = 1; r <= kRings; ++r) {
        for (Board* b : anchor->GetBoardAround2X2(r, true)) {
            // Cells flagged as cake get neither the hit nor the jam.
            if (b->IsCakeBoard) continue;
            b->Brust(true, 0, true, false);
            if (jam) b->JamPanelCreate(0);
        }
        co_await engine::WaitForSeconds(kRingDelay);
    }
    CakePanel::CakePanelAbility = false;
    mm->SpecialEffect.Release();
    // Set only when another step is current, so a matching step already under way is not set
    // again.
    if (mm->m_StepType != StepType::Matching) mm->SetStep(StepType::Matching);
}

}  // namespace

void Ability_CakePanel(Board* anchor, std::function<void()> complete) {
    MatchManager* mm = MatchManager::Instance;
    if (!mm || !anchor) {
        engine::Log::Error("Ability_CakePanel: no match controller or cell");
        return;
    }
    mm->StartRoutine(Co_Cake(mm, anchor, std::move(complete)));
}

}  // namespace CakeAbility
