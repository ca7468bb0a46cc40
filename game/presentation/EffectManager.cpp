/*
 * Fetches pooled effect instances and runs them from start to return. An EffectManager method
 * takes an instance by template name, parented to the game field, and calls its Play or hands it
 * to the caller to start. Play sets the instance up afresh, starts it and schedules a delayed call
 * that gives it back to ObjectPool. Instances are reused, so each timer remembers the use number
 * of its own play and acts only if that number is still current. State changed by a play, such as
 * start colours, a looping tween or a followed piece, is undone before the return.
 */
#include "game/presentation/EffectManager.h"

#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/Util.h"
#include "game/match/MatchManager.h"
#include "game/presentation/LineEffects.h"

using engine::Color;
using engine::Vec3;

namespace {

void ReturnToPool(engine::GameObject* go) {
    if (ObjectPool::Instance && go) ObjectPool::Instance->Restore(go);
}

}  // namespace

// ---- ParticleManager ------------------------------------------------------------------------------

void ParticleManager::Stop() {
    for (engine::ParticleSystem* ps : m_ListParticle)
        if (ps) ps->Stop(true);
}

void ParticleManager::PlayAll() {
    for (engine::ParticleSystem* ps : m_ListParticle)
        if (ps) ps->Play();
}

void ParticleManager::Place(Vec3 pos, float z) {
    transform()->SetPosition({pos.x, pos.y, pos.z + z});
}

// Frames are chosen after the old run is stopped and before the new one starts, so that no system
// starts with the previous index's frame.
void ParticleManager::Play(Vec3 pos, int tex_index, float z) {
    Stop();
    Place(pos, z);
    if (m_One_MatSystem) OneMatSystem(tex_index);
    PlayAll();
    ParticleDestroy();
}

// Turns tex_index into a sheet position from 0 to 1, where a is the first frame of the index's
// block. T is a divisor, so an unset sheet is logged and left alone; the caller still plays the
// systems with the frames they have.
void ParticleManager::OneMatSystem(int tex_index) {
    const int T = m_ImageTotalCnt, B = m_ImageBundleCnt;
    if (m_ListParticle.empty() || T < 1 || B < 1) {
        Util::Debug::LogError("EffectManager Setting " + gameObject()->name());
        return;
    }
    const int a = tex_index * B;
    for (size_t i = 0; i < m_ListParticle.size(); ++i) {
        engine::ParticleSystem* ps = m_ListParticle[i];
        if (!ps) continue;
        if (m_ImageRandom) {
            const float lo = float(a) / float(T);
            // With T = 16, a = 8 and a width of 4 the range is 0.5 to 0.75. With a = 14 the end
            // would be 18, past the sheet, so hi drops to lo and the range shrinks to one
            // position, 0.875.
            const float hi = a + m_ImageRandomCnt > T ? lo : float(a + m_ImageRandomCnt) / float(T);
            ps->textureSheet.SetRandomFrame(lo, hi);
            constant = hi;
        } else {
            // Each system takes the next frame of the block: with T = 16, B = 4 and tex_index = 2,
            // system 0 gets 8/16 = 0.5 and system 1 gets 9/16 = 0.5625.
            const int f = a + int(i);
            // Past the end of the sheet a system falls back to its own frame.
            const float p = f > T ? float(i) / float(T) : float(f) / float(T);
            ps->textureSheet.SetFixedFrame(p);
            constant = p;
        }
    }
}

// A null entry records white as a placeholder, which keeps baseColors index for index with
// m_ListParticle. It appends without clearing, so callers must check that baseColors is empty
// first.
void ParticleManager::RecordBaseColors() {
    for (engine::ParticleSystem* ps : m_ListParticle) baseColors.push_back(ps ? ps->startColor() : Color::White());
}

void ParticleManager::Play(Vec3 pos, Color color, float size, float z) {
    Stop();
    Place(pos, z);
    // The colours are recorded once per instance, before the first tint. Recording later would
    // store an already tinted colour as the original.
    const bool record = baseColors.empty();
    if (record) RecordBaseColors();
    for (engine::ParticleSystem* ps : m_ListParticle) {
        if (!ps) continue;
        ps->TintStartColor(color);
        ps->transform()->SetLocalScale({size, size, size});
    }
    PlayAll();
    ParticleDestroy();
}

// An empty list leaves both the position and the colours as they are, and the systems still play.
void ParticleManager::Play(Vec3 pos, const std::vector<Color>& colors, float z) {
    Stop();
    if (!colors.empty()) {
        Place(pos, z);
        if (baseColors.empty()) RecordBaseColors();
        size_t j = 0;
        for (engine::ParticleSystem* ps : m_ListParticle) {
            if (!ps) continue;
            // The colours wrap around: two colours over five systems give 0, 1, 0, 1, 0. Null
            // entries are skipped before this point and use up no colour.
            if (j >= colors.size()) j = 0;
            ps->TintStartColor(colors[j]);
            ++j;
        }
    }
    PlayAll();
    ParticleDestroy();
}

// An index out of range or a null entry shows nothing, but the return is still scheduled, so the
// instance is not lost to the pool.
void ParticleManager::PlayOne(Vec3 pos, int index, float z) {
    Stop();
    Place(pos, z);
    if (index >= 0 && size_t(index) < m_ListParticle.size() && m_ListParticle[size_t(index)])
        m_ListParticle[size_t(index)]->Play();
    ParticleDestroy();
}

// The wait is the longest duration plus maximum lifetime among the systems: 1.0 + 0.5 and 0.6 +
// 1.2 give 1.8 seconds. DestroyItem keeps that maximum, while particletime is overwritten by each
// system and ends with the last one's sum.
void ParticleManager::ParticleDestroy() {
    DestroyItem = 0;
    for (engine::ParticleSystem* ps : m_ListParticle) {
        if (!ps) continue;
        const float L = ps->duration + ps->maxLifetime();
        particletime = L;
        if (L > DestroyItem) DestroyItem = L;
    }
    // If the instance is played again before this timer fires, m_use has moved on, say from 1 to
    // 2. The first timer then finds 1 != 2 and does not cut the second play short.
    const uint64_t use = ++m_use;
    Invoke(
        [this, use] {
            if (use == m_use) Restore();
        },
        DestroyItem);
}

// Puts the recorded colours back before the return, so the next user does not inherit a tint. This
// needs one recorded colour per entry and no null entry; an instance that was never recoloured has
// an empty baseColors and goes straight back.
void ParticleManager::Restore() {
    if (baseColors.size() == m_ListParticle.size()) {
        bool complete = true;
        for (engine::ParticleSystem* ps : m_ListParticle) complete = complete && ps;
        if (complete)
            for (size_t i = 0; i < m_ListParticle.size(); ++i) m_ListParticle[i]->SetStartColor(baseColors[i]);
    }
    ReturnToPool(gameObject());
}

// ---- SignEffect --------------------------------------------------------------------------------------

void SignEffect::Play(engine::SpriteRenderer* render, float time, float size) {
    if (!render || !m_Sr) return;
    engine::Transform* tr = transform();
    // Parenting to the sprite makes the flash move with it. The scale and rotation set below are
    // local, so they are relative to that sprite.
    tr->SetParent(render->transform(), true);
    Vec3 p = render->transform()->position();
    // The small z offset, together with the sorting order raised by one in the same layer, places
    // the flash just over the sprite it copies.
    tr->SetPosition({p.x, p.y, p.z - 0.01f});
    tr->SetLocalScale({size, size, size});
    tr->SetLocalRotationZ(0);
    m_Sr->SetSprite(render->sprite());
    m_Sr->SetSortingLayer(render->sortingLayer());
    m_Sr->SetSortingOrder(render->sortingOrder() + 1);
    m_Sr->SetColor(Color(0, 0, 0, 1));
    engine::SpriteRenderer* sr = m_Sr;
    // Each leg lasts 0.1 s and the loop has no end, so the tween must be killed explicitly. The
    // target set here is the key by which ReStore finds it.
    engine::Tweens::ColorTo([sr] { return sr->color(); }, [sr](Color c) { sr->SetColor(c); }, Color(1, 1, 1, 1),
                            0.1f, gameObject()->handle())
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Yoyo)
        .SetTarget(m_Sr);
    const uint64_t use = ++m_use;
    Invoke(
        [this, use] {
            if (use == m_use) ReStore();
        },
        time);
}

void SignEffect::Play(Item* item, float time, float size) {
    if (!item) return;
    // The piece and its handle are kept for Update, which copies later sprite changes. The handle
    // is what reveals that the piece's object is gone.
    m_Item = item;
    m_ItemHandle = item->gameObject()->handle();
    Play(item->m_SpriteRender, time, size);
}

void SignEffect::Update() {
    // The handle is tested before m_Item is dereferenced, because the raw pointer stays non-null
    // after the piece is destroyed.
    if (!m_Item || !m_ItemHandle.IsValid() || !m_Item->m_SpriteRender || !m_Sr) return;
    if (m_Item->m_SpriteRender->sprite() != m_Sr->sprite()) m_Sr->SetSprite(m_Item->m_SpriteRender->sprite());
}

// Kills the endless tween first, or it would go on recolouring an idle pooled sprite. Forgetting
// the piece matters too: a later play on a bare sprite would otherwise keep copying the old
// piece's sprite.
void SignEffect::ReStore() {
    if (m_Sr) engine::Tweens::Kill(static_cast<const void*>(m_Sr), false);
    m_Item = nullptr;
    m_ItemHandle = {};
    ReturnToPool(gameObject());
}

// ---- ItemEffect ---------------------------------------------------------------------------------------

void ItemEffect::Reset(Vec3 pos) {
    transform()->SetPosition(pos);
    for (engine::ParticleSystem* ps : {Shine, Ring, Powder, Flash})
        if (ps) ps->Stop(true);
}

void ItemEffect::Play(Vec3 pos, ItemEffectType effect, ColorType color) {
    // Reset stops all four parts, including those not selected this time, so nothing from an
    // earlier use carries on.
    Reset({pos.x, pos.y, pos.z - 1});
    Color tint = Color::White();
    if (color != ColorType::None && ItemManager::Instance) tint = ItemManager::Instance->GetColor(color);
    // The numbers are the ItemEffectType bits. Shine | Powder is 5, so 5 & 1 and 5 & 4 start those
    // two parts, while 5 & 2 and 5 & 8 are zero and skip Ring and Flash.
    const std::pair<int, engine::ParticleSystem*> parts[] = {{1, Shine}, {2, Ring}, {4, Powder}, {8, Flash}};
    for (auto [flag, ps] : parts) {
        if (!(int(effect) & flag) || !ps) continue;
        ps->TintStartColor(tint);
        ps->Play();
    }
    // The same use check as in ParticleManager, but with a fixed 1.5 s wait that does not depend
    // on the particle settings.
    const uint64_t use = ++m_use;
    Invoke(
        [this, use] {
            if (use == m_use) Restore();
        },
        1.5f);
}

void ItemEffect::Restore() {
    ReturnToPool(gameObject());
}

// ---- EffectManager ------------------------------------------------------------------------------------

EffectManager::EffectManager() {
    Instance = this;
}

// Clears Instance only if it still points here, so destroying an older manager does not unset a
// newer one.
EffectManager::~EffectManager() {
    if (Instance == this) Instance = nullptr;
}

void EffectManager::Start() {
    matchMgr = MatchManager::Instance;
    RegisterTemplates();
    if (ObjectPool::Instance && !ObjectPool::Instance->HasPool(PF_DefaultEffect))
        ObjectPool::Instance->CreatePool(PF_DefaultEffect, kDefaultEffectCount);
}

// Counts the active objects in each listed pool; idle instances add 0. A new template has to be
// added to this list to be counted.
int EffectManager::LiveEffects() {
    if (!ObjectPool::Instance) return 0;
    int n = 0;
    for (const char* name :
         {PF_DefaultEffect, PF_DefaultPiece, PF_BombEffect, PF_BombBigEffect, PF_SpiralEffect, PF_DonutEffect,
          PF_TimeBombEffect, PF_RainbowConvertEffect, PF_GhostEffect, PF_SmokeEffect, PF_JellyBearEffect,
          PF_WaferEffect, PF_BreadEffect, PF_LollyCageEffect, PF_IceCageEffect, PF_IceCreamEffect, PF_CakeEffect,
          PF_JamEffect, PF_CrackerEffect, PF_BottleEffect, PF_S_TreeEffect, PF_JewelTreeEffect, PF_SteleHideEffect,
          PF_TwinLineEffect, PF_ItemChangeEffect, PF_BonusItemChangeEffect, PF_SignEffect, PF_BigBrustEffect,
          PF_RainbowBigBrustEffect, PF_ItemSpecialEffect})
        for (engine::GameObject* go : ObjectPool::Instance->Instances(name)) n += go->activeSelf();
    return n;
}

// Looks the match manager up again while it is unknown, and uses this object's own transform as
// parent when there is no game field.
engine::Transform* EffectManager::Field() {
    if (!matchMgr) matchMgr = MatchManager::Instance;
    if (matchMgr && matchMgr->m_gameField) return matchMgr->m_gameField->transform();
    return transform();
}

// Registers the templates on each request, so effects also work before Start has run. Returns null
// without a pool, and callers then skip the effect.
ParticleManager* EffectManager::Particles(const char* templateName) {
    if (!ObjectPool::Instance) return nullptr;
    RegisterTemplates();
    return ObjectPool::Instance->GetObject<ParticleManager>(templateName, Field());
}

void EffectManager::Indexed(const char* templateName, Vec3 pos, int index, float z) {
    if (ParticleManager* pm = Particles(templateName)) pm->Play(pos, index, z);
}

ItemEffect* EffectManager::GetDefaultEffect() {
    if (!ObjectPool::Instance) return nullptr;
    RegisterTemplates();
    return ObjectPool::Instance->GetObject<ItemEffect>(PF_DefaultEffect, Field());
}

// The index is the colour's numeric value less one, so the colour with value 1 uses the first
// block of frames.
void EffectManager::PieceEffect(Vec3 pos, ColorType color) {
    Indexed(PF_DefaultPiece, pos, int(color) - 1);
}
void EffectManager::BombEffect(Vec3 pos, Color color, float size) {
    if (ParticleManager* pm = Particles(PF_BombEffect)) pm->Play(pos, color, size, -2);
}
void EffectManager::BombBigEffect(Vec3 pos) {
    Indexed(PF_BombBigEffect, pos, 0);
}
void EffectManager::BombBigEffect(Vec3 pos, const std::vector<Color>& colors) {
    if (ParticleManager* pm = Particles(PF_BombBigEffect)) pm->Play(pos, colors, -2);
}
void EffectManager::SpiralEffect(Vec3 pos) {
    Indexed(PF_SpiralEffect, pos, 0);
}
void EffectManager::DonutEffect(Vec3 pos) {
    Indexed(PF_DonutEffect, pos, 0);
}
void EffectManager::TimeBombEffect(Vec3 pos, int index) {
    Indexed(PF_TimeBombEffect, pos, index);
}
void EffectManager::SmokeEffect(Vec3 pos) {
    Indexed(PF_SmokeEffect, pos, 0);
}
void EffectManager::JellyBearEffect(Vec3 pos, int index) {
    Indexed(PF_JellyBearEffect, pos, index);
}
void EffectManager::WaferEffect(Vec3 pos, int index) {
    Indexed(PF_WaferEffect, pos, index);
}
void EffectManager::BreadEffect(Vec3 pos, int index) {
    Indexed(PF_BreadEffect, pos, index);
}
// Here the index picks one particle system to play, not a block of sheet frames as in the Indexed
// effects.
void EffectManager::LollyCageEffect(Vec3 pos, int index) {
    if (ParticleManager* pm = Particles(PF_LollyCageEffect)) pm->PlayOne(pos, index, -2);
}
void EffectManager::IceCageEffect(Vec3 pos, int index) {
    Indexed(PF_IceCageEffect, pos, index);
}
void EffectManager::IceCreamEffect(Vec3 pos, int index) {
    Indexed(PF_IceCreamEffect, pos, index);
}
void EffectManager::CakeEffect(Vec3 pos, int index) {
    Indexed(PF_CakeEffect, pos, index);
}
void EffectManager::JamEffect(Vec3 pos) {
    Indexed(PF_JamEffect, pos, 0);
}
void EffectManager::CrackerEffect(Vec3 pos, int index) {
    Indexed(PF_CrackerEffect, pos, index);
}
void EffectManager::BottleEffect(Vec3 pos) {
    Indexed(PF_BottleEffect, pos, 0);
}
void EffectManager::S_TreeEffect(Vec3 pos, int index) {
    Indexed(PF_S_TreeEffect, pos, index);
}
void EffectManager::JewelTreeEffect(Vec3 pos) {
    Indexed(PF_JewelTreeEffect, pos, 0);
}
void EffectManager::SteleHideEffect(Vec3 pos, int index) {
    Indexed(PF_SteleHideEffect, pos, index);
}
void EffectManager::ItemChangeEffect(Vec3 pos) {
    Indexed(PF_ItemChangeEffect, pos, 0);
}
void EffectManager::BonusItemChangeEffect(Vec3 pos) {
    Indexed(PF_BonusItemChangeEffect, pos, 0);
}
void EffectManager::BigBrustEffect(Vec3 pos) {
    Indexed(PF_BigBrustEffect, pos, 0);
}
void EffectManager::RainbowBigBrustEffect(Vec3 pos) {
    Indexed(PF_RainbowBigBrustEffect, pos, 0);
}
// Passes z = 0 in place of the default -2, so this effect stays at the depth of pos.
void EffectManager::ItemSpecialEffect(Vec3 pos) {
    Indexed(PF_ItemSpecialEffect, pos, 0, 0);
}

// The instance is handed over unstarted, and it is null when there is no pool.
TwinLineEffect* EffectManager::GetTwinLineEffect() {
    if (!ObjectPool::Instance) return nullptr;
    RegisterTemplates();
    return ObjectPool::Instance->GetObject<TwinLineEffect>(PF_TwinLineEffect, Field());
}

RainbowConvertEffect* EffectManager::GetRainbowConvertEffect() {
    if (!ObjectPool::Instance) return nullptr;
    RegisterTemplates();
    return ObjectPool::Instance->GetObject<RainbowConvertEffect>(PF_RainbowConvertEffect, Field());
}

GhostEffect* EffectManager::GetGhostEffect() {
    if (!ObjectPool::Instance) return nullptr;
    RegisterTemplates();
    return ObjectPool::Instance->GetObject<GhostEffect>(PF_GhostEffect, Field());
}

void EffectManager::SignEffect(engine::SpriteRenderer* spr, float time, float size) {
    if (!ObjectPool::Instance || !spr) return;
    RegisterTemplates();
    // The leading :: is needed because inside EffectManager the plain name SignEffect means the
    // member function, not the component class.
    if (auto* s = ObjectPool::Instance->GetObject<::SignEffect>(PF_SignEffect, Field())) s->Play(spr, time, size);
}

void EffectManager::SignEffect(Item* item, float time, float size) {
    if (!ObjectPool::Instance || !item) return;
    RegisterTemplates();
    if (auto* s = ObjectPool::Instance->GetObject<::SignEffect>(PF_SignEffect, Field())) s->Play(item, time, size);
}
