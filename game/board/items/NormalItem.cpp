/*
 * Scores, bursts and reports a plain coloured piece. Brust starts a routine that shows the effect
 * and plays the sound as the piece's flags allow, then calls the completion. CombineBrust runs no
 * effect: it stores the partner's kind and completes through a second routine. MissionApply
 * reports the colour to the goals once, guarded by m_MissionApplied.
 */
#include "game/board/items/NormalItem.h"

#include "engine/core/Math.h"
#include "game/board/Board.h"
#include "game/core/SoundManager.h"
#include "game/presentation/EffectManager.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"

int NormalItem::GetDestoryScore(bool combo) {
    if (!m_BrustScore) return 0;
    // The product is clamped instead of overflowing in a long combo; a DestoryScore of 60 at
    // ComboCnt 3 gives 180.
    if (combo && m_MatchMgr) return engine::SaturatingMul(DestoryScore, m_MatchMgr->ComboCnt);
    return DestoryScore;
}

void NormalItem::Brust(Action Complete) {
    StartRoutine(Co_Brust(std::move(Complete)));
}

engine::Routine NormalItem::Co_Brust(Action Complete) {
    if (m_BrustEffect) {
        if (m_isRainbowBurst) {
            // Used up by this burst, so the mark does not carry over to a later one.
            m_isRainbowBurst = false;
            RainbowBurstEffect();
        } else {
            PieceEffect();
        }
    }
    if (m_BrustSound)
        if (auto* snd = SoundManager::Instance()) snd->PlayEffect("combo1");
    // Outside the effect and sound tests, so a silent burst still completes.
    if (Complete) Complete();
    co_await engine::WaitForNextFrame();
}

// The piece effect of the piece's colour at its cell.
void NormalItem::PieceEffect() {
    EffectManager* fx = m_EffectMgr ? m_EffectMgr : EffectManager::Instance;
    if (fx && m_Board) fx->PieceEffect(m_Board->GetBoardPos(), m_Color);
}

void NormalItem::RainbowBurstEffect() {
    PieceEffect();
}

bool NormalItem::CheckCombine(ItemType combinetype) {
    return Item::CheckCombine(combinetype);
}

void NormalItem::CombineBrust(ItemType combinetype, Action Complete) {
    m_Conbinetype = combinetype;
    StartRoutine(Co_Complete(std::move(Complete)));
}

engine::Routine NormalItem::Co_Complete(Action Complete) {
    if (Complete) Complete();
    co_return;
}

void NormalItem::MissionApply() {
    if (m_MissionApplied) return;
    m_MissionApplied = true;
    int c = int(m_Color);
    // The colour's number doubles as the MissionKind, so the two enums must stay aligned.
    if (c < int(ColorType::RED) || c > int(ColorType::ORANGE)) return;
    if (MissionManager::Instance)
        MissionManager::Instance->MissionApply(gameObject(), MissionType::OrderN,
                                               static_cast<MissionKind>(c));
}

void NormalItem::Destroy() {
    Item::Destroy();
}
