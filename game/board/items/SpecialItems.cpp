/*
 * Turns bursts and swaps of the special pieces into AbilityManager calls, and animates the pieces
 * while they rest or fly. A burst starts the piece's own ability; a combination first stores the
 * partner's kind in m_Conbinetype and then picks the ability for the pair. MissionApply later
 * reads that stored kind to report the pair to the goals as well as the piece itself, so the kind
 * must be stored first. Completions are either called as soon as the ability has been started or
 * handed to the ability to call. Init and OnDisable undo the looks that bursting and flying leave
 * behind.
 */
#include "game/board/items/SpecialItems.h"

#include <cmath>

#include "engine/app/Time.h"
#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/ItemManager.h"
#include "game/match/AbilityManager.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"

namespace {

// The piece's own manager wins over the global one. Callers use the result without a test, so one
// of the two must be set before a piece bursts or combines.
AbilityManager* Ability(Item* it) {
    return it->m_AbilityMgr ? it->m_AbilityMgr : AbilityManager::Instance;
}

// Without a MissionManager the report is dropped, yet the caller has already marked the piece as
// applied.
void Report(Item* it, MissionKind kind) {
    if (MissionManager* mm = MissionManager::Instance) mm->MissionApply(it->gameObject(), MissionType::OrderS, kind);
}

bool IsLine(ItemType t) {
    return t == ItemType::Line_X || t == ItemType::Line_Y;
}

// Runs `start` in the first step of a routine on the piece, calls the completion in that same
// step, and ends the routine a frame later.
engine::Routine StartThenComplete(std::function<void()> start, Item::Action complete) {
    // The completion does not wait for what `start` sets going: it tells the caller that the
    // ability was started, not that it has ended.
    if (start) start();
    if (complete) complete();
    co_await engine::WaitForNextFrame();
}

// For pieces with no effect to start; the completion still runs inside a routine on the piece.
engine::Routine CompleteNow(Item::Action complete) {
    if (complete) complete();
    co_await engine::WaitForNextFrame();
}

}  // namespace

// ---- the glow ----------------------------------------------------------------------------------

void GlowItem::Awake() {
    Item::Awake();
    // A glow that is already set is kept with its own settings, so a second one is not stacked on
    // it.
    if (Light) return;
    engine::GameObject* go = engine::GameObject::Create("Light", transform());
    go->transform()->SetLocalPosition({0, 0, 0.05f});  // just behind the piece
    Light = go->AddComponent<engine::ParticleSystem>();
    Light->SetSortingLayer(engine::SortingLayer::Board);
    Light->SetSortingOrder(-1);
    Light->SetMaskable(true);
    Light->playOnEnable = true;
    Light->looping = true;
    Light->duration = 1.0f;
    // At 2.5 particles a second living at most 1.2 s, about 3 are alive at once, well below the
    // cap of 6.
    Light->rateOverTime = 2.5f;
    Light->startLifetime = {0.8f, 1.2f};
    Light->startSpeed = {0.05f, 0.15f};
    Light->startSize = {0.25f, 0.4f};
    Light->SetMaxParticles(6);
    Light->shape.type = engine::ParticleShapeType::Circle;
    Light->shape.radius = 0.22f;
    // Alpha rises from 0 to 0.8 by 40% of the lifetime and falls back to 0, so particles neither
    // pop in nor vanish abruptly.
    Light->colorOverLifetime = engine::ColorGradient{{0.0f, engine::Color(1, 1, 1, 0)},
                                                     {0.4f, engine::Color(1, 1, 1, 0.8f)},
                                                     {1.0f, engine::Color(1, 1, 1, 0)}};
    Light->SetStartColor(engine::Color(1, 1, 1, 0.7f));
    // The sheet holds six tiles side by side, one per colour, and its particles are smaller than
    // the plain glow's, so the size set above is replaced.
    if (SheetByColour()) {
        Light->SetSprite("fx_crumbs");
        Light->textureSheet.enabled = true;
        Light->textureSheet.tilesX = 6;
        Light->startSize = {0.12f, 0.2f};
    } else {
        Light->SetSprite("fx_glow");
    }
    // The colour may have been set before the glow existed; applying it again tints the new
    // particles and picks their tile.
    if (m_Color != ColorType::None) SetColor(m_Color);
}

void GlowItem::SetColor(ColorType color) {
    // Read before the stop below, because afterwards isPlaying could no longer tell whether the
    // glow had been running.
    const bool restart = RestartsLight() && Light && Light->isPlaying();
    if (restart) Light->Stop();
    Item::SetColor(color);
    if (Light && color != ColorType::None) {
        engine::Color c = ItemManager::Instance ? ItemManager::Instance->GetColor(color) : engine::Color::White();
        Light->TintStartColor(c);
        // Gives the tile's start as a fraction of the sheet: a colour with value 1 gives 0, one
        // with value 4 gives 3/6 = 0.5. The 6 must match tilesX in Awake.
        if (SheetByColour()) Light->textureSheet.startFrame = float(int(color) - 1) / 6.0f;
    }
    // A glow that was stopped beforehand stays stopped, even though its colour changed.
    if (restart) Light->Play();
}

// ---- row and column lines, cross ---------------------------------------------------------------

void LineXItem::Brust(Action Complete) {
    // The lambda holds the piece, not copies, so m_Board and m_Color are read when the routine
    // runs it.
    StartRoutine(StartThenComplete([this] { Ability(this)->Ability_LineX(m_Board, m_Color); }, std::move(Complete)));
}
bool LineXItem::CheckCombine(ItemType t) {
    return t == ItemType::Butterfly || IsLine(t);
}
void LineXItem::CombineBrust(ItemType t, Action Complete) {
    // Stored before the ability starts, as MissionApply needs it to report the pair.
    m_Conbinetype = t;
    // Here the ability receives the completion, unlike in Brust. A kind with no ability completes
    // at once, so the caller is not left waiting.
    if (t == ItemType::Butterfly)
        Ability(this)->Ability_LineXButterfly(std::move(Complete));
    else if (IsLine(t))
        Ability(this)->Ability_LineLine(m_Color, std::move(Complete));
    else if (Complete)
        Complete();
}
void LineXItem::MissionApply() {
    if (m_MissionApplied) return;
    m_MissionApplied = true;
    Report(this, MissionKind::Line);
    // A line swapped with a line reports Line and Line_Line; one swapped with a butterfly, or
    // burst alone, reports just Line.
    if (IsLine(m_Conbinetype)) Report(this, MissionKind::Line_Line);
}

// Mirrors the row line with the column abilities; a pair of two lines goes to the same
// Ability_LineLine whichever of them runs the combination.
void LineYItem::Brust(Action Complete) {
    StartRoutine(StartThenComplete([this] { Ability(this)->Ability_LineY(m_Board, m_Color); }, std::move(Complete)));
}
bool LineYItem::CheckCombine(ItemType t) {
    return t == ItemType::Butterfly || IsLine(t);
}
void LineYItem::CombineBrust(ItemType t, Action Complete) {
    m_Conbinetype = t;
    if (t == ItemType::Butterfly)
        Ability(this)->Ability_LineYButterfly(std::move(Complete));
    else if (IsLine(t))
        Ability(this)->Ability_LineLine(m_Color, std::move(Complete));
    else if (Complete)
        Complete();
}
void LineYItem::MissionApply() {
    if (m_MissionApplied) return;
    m_MissionApplied = true;
    Report(this, MissionKind::Line);
    if (IsLine(m_Conbinetype)) Report(this, MissionKind::Line_Line);
}

void LineCItem::Brust(Action Complete) {
    StartRoutine(StartThenComplete([this] { Ability(this)->Ability_Cross(m_Board, m_Color); }, std::move(Complete)));
}
bool LineCItem::CheckCombine(ItemType t) {
    return t == ItemType::Butterfly || IsLine(t) || t == ItemType::Line_C;
}
void LineCItem::CombineBrust(ItemType t, Action Complete) {
    m_Conbinetype = t;
    if (t == ItemType::Butterfly)
        Ability(this)->Ability_CrossButterfly(std::move(Complete));
    else if (IsLine(t) || t == ItemType::Line_C)
        Ability(this)->Ability_CrossLine(m_Color, std::move(Complete));
    else if (Complete)
        Complete();
}
void LineCItem::MissionApply() {
    if (m_MissionApplied) return;
    m_MissionApplied = true;
    Report(this, MissionKind::Cross);
    if (IsLine(m_Conbinetype)) Report(this, MissionKind::Cross_Line);
    if (m_Conbinetype == ItemType::Line_C) Report(this, MissionKind::Cross_Cross);
}

// ---- bomb --------------------------------------------------------------------------------------

void BombItem::Brust(Action Complete) {
    // No routine in between: the ability gets the completion and decides when to call it.
    Ability(this)->Ability_Bomb(m_Board, this, 1, true, std::move(Complete));
}
bool BombItem::CheckCombine(ItemType t) {
    // A range test on the enum's order. Moving a kind into or out of the span from Butterfly to
    // Bomb changes what the bomb combines with, and a kind added there also needs a case in
    // CombineBrust.
    return int(t) >= int(ItemType::Butterfly) && int(t) <= int(ItemType::Bomb);
}
void BombItem::CombineBrust(ItemType t, Action Complete) {
    m_Conbinetype = t;
    AbilityManager* am = Ability(this);
    switch (t) {
        case ItemType::Butterfly: am->Ability_BombButterfly(std::move(Complete)); break;
        case ItemType::Line_X:
        case ItemType::Line_Y: am->Ability_BombLine(m_Color, std::move(Complete)); break;
        case ItemType::Line_C: am->Ability_BombCross(m_Color, std::move(Complete)); break;
        case ItemType::Bomb: am->Ability_BombBomb(m_Board, 3, std::move(Complete)); break;
        default:
            if (Complete) Complete();
            break;
    }
}
void BombItem::MissionApply() {
    if (m_MissionApplied) return;
    m_MissionApplied = true;
    Report(this, MissionKind::Bomb);
    // The pair is reported on top of the plain Bomb: two bombs give Bomb and Bomb_Bomb. A
    // butterfly partner adds nothing.
    if (IsLine(m_Conbinetype)) Report(this, MissionKind::Bomb_Line);
    if (m_Conbinetype == ItemType::Line_C) Report(this, MissionKind::Bomb_Cross);
    if (m_Conbinetype == ItemType::Bomb) Report(this, MissionKind::Bomb_Bomb);
}

// ---- rainbow -----------------------------------------------------------------------------------

void RainbowItem::Awake() {
    Item::Awake();
    // An aura that is already set is kept, so the piece does not end up with two.
    if (m_AuraEffect) return;
    m_AuraEffect = engine::GameObject::Create("Aura", transform());
    m_AuraEffect->transform()->SetLocalPosition({0, 0, 0.05f});
    auto* sr = m_AuraEffect->AddComponent<engine::SpriteRenderer>();
    sr->SetSprite("fx_ring");
    sr->SetSortingLayer(engine::SortingLayer::Board);
    sr->SetSortingOrder(-1);
    sr->SetMaskable(true);
    sr->SetColor(engine::Color(1.0f, 0.9f, 0.6f, 0.7f));
    m_AuraEffect->transform()->SetLocalScale({1.2f, 1.2f, 1});
}

void RainbowItem::Init(Board* board, ItemType type, ColorType color) {
    Item::Init(board, type, color);
    transform()->SetLocalScale({1, 1, 1});
    // Brings the aura back to its resting speed, since an earlier PlayEffect may have left it
    // spinning fast.
    StopEffect();
}

void RainbowItem::Update() {
    if (!m_AuraEffect) return;
    engine::Transform* tr = m_AuraEffect->transform();
    // The remainder keeps the angle within one turn, so it does not grow and lose precision. The
    // step scales with frame time: at speed 100 a frame of 0.02 s turns the aura by 2 degrees, at
    // 1800 by 36.
    tr->SetLocalRotationZ(std::fmod(tr->localRotationZ() - m_AuraEffectSpeed * engine::Time::deltaTime(), 360.0f));
}

void RainbowItem::PlayEffect() {
    // 1800 degrees a second is five full turns; it lasts until StopEffect or Init.
    if (m_AuraEffect) m_AuraEffectSpeed = 1800;
}
void RainbowItem::StopEffect() {
    if (m_AuraEffect) m_AuraEffectSpeed = 100;
}

void RainbowItem::Brust(Action Complete) {
    // Kept in a local so that the cell marked busy is also the one released, even if m_Board
    // changes during the effect.
    Board* bd = m_Board;
    if (bd) bd->IsDropAnim = true;  // the cell stays busy for the whole rainbow effect
    Action extended = [bd, Complete = std::move(Complete)] {
        if (Complete) Complete();
        // Cleared after the completion has run, so the cell still counts as busy while the
        // completion does its work.
        if (bd) bd->IsDropAnim = false;
    };
    // The completion goes into the ability and null goes to the helper. Passing it to the helper
    // instead would free the cell in the step that starts the effect.
    StartRoutine(StartThenComplete([this, bd, extended] { Ability(this)->Ability_Rainbow(bd, extended); }, nullptr));
}

bool RainbowItem::CheckCombine(ItemType t) {
    // Must stay in step with the switch in CombineBrust: a kind accepted here without a case there
    // would complete with no effect.
    switch (t) {
        case ItemType::Normal:
        case ItemType::Butterfly:
        case ItemType::Line_X:
        case ItemType::Line_Y:
        case ItemType::Line_C:
        case ItemType::Bomb:
        case ItemType::Rainbow:
        case ItemType::JellyBear:
        case ItemType::TimeBomb:
        case ItemType::Mystery:
        case ItemType::Chameleon:
        case ItemType::ZivavUva:
        case ItemType::Key:
            return true;
        default:
            return false;
    }
}

void RainbowItem::CombineBrust(ItemType t, Action Complete) {
    m_Conbinetype = t;
    AbilityManager* am = Ability(this);
    switch (t) {
        // These partners have no pair effect of their own, so they are treated like a plain piece.
        case ItemType::Normal:
        case ItemType::JellyBear:
        case ItemType::TimeBomb:
        case ItemType::Mystery:
        case ItemType::Chameleon:
        case ItemType::ZivavUva:
        case ItemType::Key: am->Ability_RainbowNormal(m_Board, std::move(Complete)); break;
        case ItemType::Butterfly: am->Ability_RainbowButterfly(m_Board, std::move(Complete)); break;
        case ItemType::Line_X:
        case ItemType::Line_Y: am->Ability_RainbowLine(m_Board, std::move(Complete)); break;
        case ItemType::Line_C: am->Ability_RainbowCross(m_Board, std::move(Complete)); break;
        case ItemType::Bomb: am->Ability_RainbowBomb(m_Board, std::move(Complete)); break;
        case ItemType::Rainbow:
            am->Ability_RainbowRainbow(m_Board, [Complete = std::move(Complete)] {
                if (Complete) Complete();
            });
            break;
        default:
            if (Complete) Complete();
            break;
    }
}

void RainbowItem::MissionApply() {
    if (m_MissionApplied) return;
    m_MissionApplied = true;
    Report(this, MissionKind::Rainbow);
    // Partners outside these four tests, such as Normal or Butterfly, add no second report.
    if (IsLine(m_Conbinetype)) Report(this, MissionKind::Rainbow_Line);
    if (m_Conbinetype == ItemType::Line_C) Report(this, MissionKind::Rainbow_Cross);
    if (m_Conbinetype == ItemType::Bomb) Report(this, MissionKind::Rainbow_Bomb);
    if (m_Conbinetype == ItemType::Rainbow) Report(this, MissionKind::Rainbow_Rainbow);
}

// ---- butterfly ---------------------------------------------------------------------------------

void ButterFlyItem::Awake() {
    GlowItem::Awake();
    // The carried sprite and the trail are tested separately, so a piece that has just one of them
    // gets the other.
    if (!LineSprite) {
        engine::GameObject* go = engine::GameObject::Create("LineSprite", transform());
        go->transform()->SetLocalPosition({0, -0.12f, -0.01f});
        go->transform()->SetLocalScale({0.5f, 0.5f, 1});
        LineSprite = go->AddComponent<engine::SpriteRenderer>();
        LineSprite->SetSortingLayer(engine::SortingLayer::Board);
        LineSprite->SetSortingOrder(1);
        // Hidden until SetLineSprite gives it a picture.
        LineSprite->SetEnabled(false);
    }
    if (!Effect) {
        engine::GameObject* go = engine::GameObject::Create("Trail", transform());
        Effect = go->AddComponent<engine::ParticleSystem>();
        Effect->SetSortingLayer(engine::SortingLayer::Effect);
        Effect->playOnEnable = false;
        Effect->looping = true;
        Effect->duration = 1;
        Effect->rateOverTime = 24;
        Effect->startLifetime = {0.3f, 0.5f};
        Effect->startSpeed = {0.0f, 0.2f};
        Effect->startSize = {0.08f, 0.16f};
        // Sparks stay where they were emitted while the butterfly moves on, which is what draws
        // the trail.
        Effect->simulationSpace = engine::ParticleSpace::World;
        // 24 sparks a second living up to 0.5 s make about 12 at once, so the cap of 16 does not
        // thin the trail.
        Effect->SetMaxParticles(16);
        Effect->SetSprite("fx_spark");
    }
}

void ButterFlyItem::Init(Board* board, ItemType type, ColorType color) {
    GlowItem::Init(board, type, color);
    // Piece and sprite are both straightened, so a reused butterfly does not start with the pose
    // of its last flight.
    transform()->SetLocalRotationZ(0);
    if (m_SpriteRender) {
        m_SpriteRender->transform()->SetLocalPosition({0, 0, 0});
        m_SpriteRender->transform()->SetLocalRotationZ(0);
    }
    if (LineSprite) LineSprite->SetEnabled(false);
    // Undoes Animation_Fly, which lets the sprite be drawn beyond the field's edges.
    if (m_SpriteRender) m_SpriteRender->SetMaskable(true);
}

void ButterFlyItem::OnEnable() {
    IsIdle = true;
    StartRoutine(Co_Idle());
}

void ButterFlyItem::OnDisable() {
    Item::OnDisable();
    // Ends the flap and the trail and clears IsIdle, which Co_Idle tests before flapping again.
    Animation_Stop();
}

// Flaps for a second every 3 to 6 s while it rests in its cell.
engine::Routine ButterFlyItem::Co_Idle() {
    // The random first wait keeps butterflies enabled together from flapping in unison.
    co_await engine::WaitForSeconds(engine::Random::Looks().Range(3.0f, 6.0f));
    while (IsIdle && m_Color != ColorType::None) {
        // An IdleAnimSpeed of 10 gives 2.5 beats a second.
        Flap(float(IdleAnimSpeed) / 4);
        co_await engine::WaitForSeconds(IdleAnimTime);
        Flap(0);
        co_await engine::WaitForSeconds(engine::Random::Looks().Range(3.0f, 6.0f));
    }
}

void ButterFlyItem::Flap(float rate) {
    m_flapRate = rate;
    // Phase 0 is full width, so a new flap starts from the resting shape without a jump.
    m_flapPhase = 0;
    // Stopping may catch the wings half closed, so the width returns to 1; height and depth are
    // left alone.
    if (rate <= 0 && m_SpriteRender) {
        engine::Vec3 s = m_SpriteRender->transform()->localScale();
        m_SpriteRender->transform()->SetLocalScale({1, s.y, s.z});
    }
}

void ButterFlyItem::LateUpdate() {
    if (m_flapRate <= 0 || !m_SpriteRender) return;
    m_flapPhase += engine::Time::deltaTime() * m_flapRate;
    // Width swings between 1 and 0.5: phase 0 gives 1, phase 0.25 gives 0.75 and phase 0.5 gives
    // 0.5. One whole phase is one beat.
    const float w = 0.75f + 0.25f * std::cos(m_flapPhase * 6.2831853f);
    engine::Vec3 s = m_SpriteRender->transform()->localScale();
    m_SpriteRender->transform()->SetLocalScale({w, s.y, s.z});
}

void ButterFlyItem::ResetSprite() {
    Item::ResetSprite();
    // The flap changes the sprite's scale, so a reset has to end it too.
    Flap(0);
}

void ButterFlyItem::Animation_Stop() {
    Flap(0);
    if (Effect) Effect->Stop();
    IsIdle = false;
}

void ButterFlyItem::Animation_Fly() {
    // Has to come before the flap is started below, because stopping sets the rate back to 0.
    Animation_Stop();
    // In the air above the field: not cut at the field's edges like a piece in its cell.
    if (m_SpriteRender) m_SpriteRender->SetMaskable(false);
    if (Light) Light->Stop(true);
    // A piece without a colour gets no flap and no trail, but it is already unmasked and its glow
    // stopped.
    if (m_Color == ColorType::None) return;
    // A FlyAnimSpeed of 50 gives about 8.3 beats a second, against 2.5 at rest.
    Flap(float(FlyAnimSpeed) / 6);
    if (Effect) {
        if (ItemManager::Instance) Effect->TintStartColor(ItemManager::Instance->GetColor(m_Color));
        Effect->Play();
    }
}

void ButterFlyItem::SetLineSprite(Item* item) {
    // With no item or no sprite to copy, the carried picture stays as it was.
    if (!LineSprite || !item || !item->m_SpriteRender) return;
    LineSprite->SetSprite(item->m_SpriteRender->sprite());
    // Remains visible until Init hides it.
    LineSprite->SetEnabled(true);
}

void ButterFlyItem::Brust(Action Complete) {
    StartRoutine(StartThenComplete([this] { Ability(this)->Ability_Butterfly(m_Board, m_Color, ItemType::None); },
                                   std::move(Complete)));
}
bool ButterFlyItem::CheckCombine(ItemType t) {
    // One-sided: lines, cross, bomb and rainbow accept a butterfly in their own checks, so those
    // pairs depend on the partner being asked.
    return t == ItemType::Butterfly;
}
void ButterFlyItem::CombineBrust(ItemType t, Action Complete) {
    m_Conbinetype = t;
    if (t == ItemType::Butterfly)
        Ability(this)->Ability_ButterflyButterfly(m_Color, std::move(Complete));
    else if (Complete)
        Complete();
}

// ---- ghost -------------------------------------------------------------------------------------

void GhostItem::OnEnable() {
    IsIdle = true;
    StartRoutine(Co_Idle());
}

void GhostItem::OnDisable() {
    Item::OnDisable();
    IsIdle = false;
    // Disabling can cut a bob halfway, so the sprite is put back at the centre of its cell.
    if (m_SpriteRender) m_SpriteRender->transform()->SetLocalPosition({0, 0, 0});
}

void GhostItem::Init(Board* board, ItemType type, ColorType color) {
    Item::Init(board, type, color);
    // Undoes the 0.85 that BrustAnimation leaves on a reused ghost.
    if (m_SpriteRender) m_SpriteRender->SetAlpha(1);
}

// Bobs up and down once every 3 to 6 s.
engine::Routine GhostItem::Co_Idle() {
    while (IsIdle) {
        co_await engine::WaitForSeconds(engine::Random::Looks().Range(3.0f, 6.0f));
        // Tested again after the wait, since the ghost may have burst or been disabled in the
        // meantime.
        if (!IsIdle || !m_SpriteRender) break;
        engine::Transform* tr = m_SpriteRender->transform();
        // Two yoyo loops of 0.3 s go up and back down, 0.6 s in all. The wait below matches this,
        // so bobs do not overlap.
        engine::Tweens::MoveLocalY(tr, 0.06f, 0.3f).SetEase(engine::Ease::InOutSine).SetLoops(2, engine::LoopType::Yoyo);
        co_await engine::WaitForSeconds(0.6f);
    }
}

// Before its ability the ghost stops floating and shivers.
void GhostItem::BrustAnimation() {
    // Cleared first, so Co_Idle starts no new bob during the shiver.
    IsIdle = false;
    if (!m_SpriteRender) return;
    engine::Transform* tr = m_SpriteRender->transform();
    // A bob still running would overwrite the position set next, so it is ended first; the shake
    // must start after this or it would be ended too.
    engine::Tweens::Kill(tr);
    tr->SetLocalPosition({0, 0, tr->localPosition().z});
    engine::Tweens::ShakeRotation(tr, 0.4f, 12, 20);
    m_SpriteRender->SetAlpha(0.85f);
}

void GhostItem::Brust(Action Complete) {
    BrustAnimation();
    // The last argument tells the ability whether the ghost burst alone (false) or in a swap
    // (true).
    Ability(this)->Ability_Ghost(m_Board, std::move(Complete), false);
}
bool GhostItem::CheckCombine(ItemType) {
    // Since no kind is refused, CombineBrust needs no branch for an unsuited partner.
    return true;
}
void GhostItem::CombineBrust(ItemType t, Action Complete) {
    m_Conbinetype = t;
    BrustAnimation();
    Ability(this)->Ability_Ghost(m_Board, std::move(Complete), true);
}

// ---- bonus pieces ------------------------------------------------------------------------------

namespace {

void SpinOnce(Item* it, bool rotate) {
    if (!rotate || !it->m_SpriteRender) return;
    engine::Transform* tr = it->m_SpriteRender->transform();
    // Starting from 0, a turn of 360 degrees either way ends with the sprite upright.
    tr->SetLocalRotationZ(0);
    const float turn = engine::Random::Looks().Range(0, 2) == 0 ? -360.0f : 360.0f;
    engine::Tweens::RotateZ(tr, turn, 0.4f).SetEase(engine::Ease::OutCubic);
}

int BonusScore(Item* it) {
    MatchManager* mm = it->m_MatchMgr ? it->m_MatchMgr : MatchManager::Instance;
    // Without a match manager the plain score is returned and nothing is counted.
    if (!mm) return it->DestoryScore;
    // Reading the score counts the piece: the n-th bonus piece of a bonus time scores n times.
    const int score = it->DestoryScore * mm->BonusComboCnt;
    // Each call moves the count on, so ask for the score once per piece. With a DestoryScore of
    // 100 and a count of 3, this call returns 300 and the next piece gets 400.
    ++mm->BonusComboCnt;
    return score;
}

}  // namespace

// The combo flag is ignored; the bonus count takes the place of the match combo.
int BonusCrossItem::GetDestoryScore(bool) {
    return BonusScore(this);
}
void BonusCrossItem::Init(Board* board, ItemType type, ColorType color) {
    Item::Init(board, type, color);
    // Runs on each Init, so a reused piece spins again when it is set up.
    SpinOnce(this, m_SpriteRotate);
}
void BonusCrossItem::Brust(Action Complete) {
    Ability(this)->Ability_BonusCross(m_Board, std::move(Complete));
}
void BonusCrossItem::CombineBrust(ItemType t, Action Complete) {
    m_Conbinetype = t;
    // Starts no ability, so a combination leaves the board untouched and just lets the caller go
    // on.
    StartRoutine(CompleteNow(std::move(Complete)));
}

int BonusBombItem::GetDestoryScore(bool) {
    return BonusScore(this);
}
void BonusBombItem::Init(Board* board, ItemType type, ColorType color) {
    Item::Init(board, type, color);
    SpinOnce(this, m_SpriteRotate);
}
void BonusBombItem::Brust(Action Complete) {
    // As with the bonus cross, the ability owns the completion and decides when the burst counts
    // as done.
    Ability(this)->Ability_BonusBomb(m_Board, 1, std::move(Complete));
}
void BonusBombItem::CombineBrust(ItemType t, Action Complete) {
    m_Conbinetype = t;
    StartRoutine(CompleteNow(std::move(Complete)));
}
