/*
 * Launches short visuals: two calls pass a position to the effect manager if there is one, and
 * FlyCopy builds a duplicate of a cell's piece that swells and then flies to a target. The copy is
 * returned to the caller, who can hand it to RestoreLater for delayed destruction. A level counter
 * ties that cleanup to the level in which it was scheduled.
 */
#include "game/match/MatchEffects.h"

#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/presentation/EffectManager.h"

namespace MatchEffects {

// Raised at every level start: copies of an earlier level went back to the pool with it and
// may be live pieces by now.
static int g_levelEpoch = 0;
void NewLevel() {
    ++g_levelEpoch;
}

void ItemSpecialEffect(engine::Vec3 pos) {
    if (EffectManager::Instance) EffectManager::Instance->ItemSpecialEffect(pos);
}
void ItemChangeEffect(engine::Vec3 pos) {
    if (EffectManager::Instance) EffectManager::Instance->ItemChangeEffect(pos);
}

Item* FlyCopy(Board* bd, engine::Vec3 target, float flyTime, float endScale) {
    Item* src = bd ? bd->m_item : nullptr;
    if (!src) return nullptr;
    Item* c = bd->CreateItem(src->m_ItemType, src->m_Color);
    if (!c) return nullptr;
    engine::Transform* tr = c->transform();
    engine::Vec3 p = src->transform()->position();
    p.z -= 1;
    tr->SetPosition(p);
    engine::Sequence seq = engine::Tweens::NewSequence();
    seq.Insert(0.0f, engine::Tweens::Scale(tr, 1.5f, 0.1f).SetEase(engine::Ease::Linear));
    // The swelling ends at 0.1 s and the flight starts at 0.15 s, so a 0.4 s flight lands at 0.55
    // s; a cleanup scheduled earlier would cut it short.
    seq.Insert(0.15f, engine::Tweens::Move(tr, target, flyTime).SetEase(engine::Ease::InQuad));
    seq.Insert(
        0.15f,
        engine::Tweens::Scale(tr, endScale, flyTime < 0.2f ? 0.05f : 0.17f).SetEase(engine::Ease::Linear));
    return c;
}

void RestoreLater(std::vector<Item*> copies, float seconds) {
    if (copies.empty()) return;
    int epoch = g_levelEpoch;
    engine::Tweens::DelayedCall(seconds, [copies, epoch] {
        if (epoch != g_levelEpoch) return;
        for (Item* c : copies)
            if (c && c->gameObject()->activeSelf()) c->Destroy();
    });
}

}  // namespace MatchEffects
