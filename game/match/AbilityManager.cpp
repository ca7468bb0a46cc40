/*
 * Carries out what special pieces do to the board: line and cross sweeps, bombs, the bonus forms
 * and the ghost, along with the shake and the combine tweens. Most abilities start a coroutine
 * that hits cells through Board::Brust with waits in between, so their work goes on after the call
 * has returned. The sweeps share one routine, which passes a jam flag from cell to cell. Callers
 * that need to go on afterwards pass a completion action, and its moment differs from one ability
 * to another. The match and effect managers are looked up on demand, and effects are skipped when
 * there is no effect manager.
 */
#include "game/match/AbilityManager.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/board/items/GoalItems.h"
#include "game/board/items/NormalItem.h"
#include "game/board/items/SpecialItems.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/LineEffects.h"

using engine::Vec3;
using engine::WaitForNextFrame;
using engine::WaitForSeconds;

AbilityManager::AbilityManager() {
    Instance = this;
}

AbilityManager::~AbilityManager() {
    if (Instance == this) Instance = nullptr;
}

void AbilityManager::Start() {
    m_MatchMgr = MatchManager::Instance;
    m_EffectMgr = EffectManager::Instance;
}

void AbilityManager::LevelStart() {
    // Sweeps and bombs still waiting between two hits are dropped here, so they do not go on
    // hitting cells of the level that starts.
    StopAllRoutines();
}

MatchManager* AbilityManager::Match() {
    // Looked up again for as long as it is null, so a call made before Start, or before the
    // manager exists, does not fix a null pointer for good.
    if (!m_MatchMgr) m_MatchMgr = MatchManager::Instance;
    return m_MatchMgr;
}

EffectManager* AbilityManager::Effects() {
    if (!m_EffectMgr) m_EffectMgr = EffectManager::Instance;
    return m_EffectMgr;
}

void AbilityManager::Sound(const char* clip) {
    if (auto* snd = SoundManager::Instance()) snd->PlayEffect(clip);
}

engine::Color AbilityManager::DisplayColor(ColorType color) {
    return ItemManager::Instance ? ItemManager::Instance->GetColor(color) : engine::Color::White();
}

void AbilityManager::HoldBoard() {
    // Must be paired with ReleaseBoard. Co_Ability_Ghost holds on its first line and releases on
    // its last, with all its waits in between.
    if (MatchManager* mm = Match()) mm->SpecialEffect.Hold();
}

void AbilityManager::ReleaseBoard() {
    if (MatchManager* mm = Match()) mm->SpecialEffect.Release();
}

// ---- hit forms ---------------------------------------------------------------------------------

void AbilityManager::AreaHit(Board* bd) {
    // Null is accepted, so callers can pass a neighbour without testing for the board's edge. The
    // three hit forms differ in the first and last arguments of Brust: true and false here, false
    // and false for PlainHit, false and true for ScoringHit.
    if (bd) bd->Brust(true, 0, true, false);
}
void AbilityManager::PlainHit(Board* bd) {
    if (bd) bd->Brust(false, 0, true, false);
}
void AbilityManager::ScoringHit(Board* bd) {
    if (bd) bd->Brust(false, 0, true, true);
}

// ---- shake -------------------------------------------------------------------------------------

void AbilityManager::Shake(float power) {
    StartRoutine(Co_Shake(power));
}

// Six frames of one shared random offset on every piece's sprite, then back to rest. Only the
// sprites move, never the pieces.
engine::Routine AbilityManager::Co_Shake(float power) {
    MatchManager* mm = Match();
    if (!mm) co_return;
    auto each = [mm](auto fn) {
        // The list is walked anew on each call, so pieces that come or go during the shake are
        // picked up or left out without keeping pointers across frames.
        for (Board* bd : mm->m_ListBoard)
            if (bd->m_item && bd->m_item->m_SpriteRender) fn(bd->m_item->m_SpriteRender->transform());
    };
    for (int frame = 0; frame < 6; ++frame) {
        // The shake draws from Looks, while the ghost picks its targets from Logic, so a purely
        // visual effect does not use up draws that decide play.
        engine::RandomStream& r = engine::Random::Looks();
        const float sx = r.Range(0, 2) == 0 ? -1.0f : 1.0f;
        const float sy = r.Range(0, 2) == 0 ? -1.0f : 1.0f;
        // Sign and size are drawn separately, so no axis stays near rest: with a power of 0.05 the
        // offset is 0.02 to 0.05 to one side or the other. The power should not be below 0.02, the
        // lower bound.
        const float x = sx * r.Range(0.02f, power);
        const float y = sy * r.Range(0.02f, power);
        // The offset is set, not added, so frames do not build up and a second shake running at
        // the same time cannot push sprites further away. The z value is kept.
        each([x, y](engine::Transform* tr) { tr->SetLocalPosition({x, y, tr->localPosition().z}); });
        co_await WaitForNextFrame();
    }
    each([](engine::Transform* tr) { tr->SetLocalPosition({0, 0, tr->localPosition().z}); });
}

// ---- sweeps ------------------------------------------------------------------------------------

namespace {

// A sweep ends at the first spiral piece or spiral-tree panel it meets (after hitting it).
bool StopsSweep(Board* bd) {
    // An empty cell is fine: dynamic_cast on a null item gives null, and the panel alone decides.
    return dynamic_cast<SpiralItem*>(bd->m_item) != nullptr || bd->GetPanel(PanelType::S_Tree) != nullptr;
}

}  // namespace

engine::Routine AbilityManager::Shot_Dir(Board* start, SQR_DIR dir, float delay, bool jam) {
    return BigShot_Dir(start, dir, delay, jam, false);
}

engine::Routine AbilityManager::BigShot_Dir(Board* start, SQR_DIR dir, float delay, bool jam, bool noWaitOne) {
    // A sweep that would start beyond the edge has a null start and ends here without a hit.
    if (!start) co_return;
    const std::vector<Board*> path = start->GetBoardDir(dir, 0);
    for (size_t k = 0; k < path.size(); ++k) {
        Board* bd = path[k];
        AreaHit(bd);
        if (StopsSweep(bd)) co_return;
        // The flag goes into each cell and comes back as the value for the next one, so a cell can
        // change it for the rest of the sweep. This runs after the stop test, so the cell that
        // ends a sweep does not take part.
        jam = bd->JamPanelCreateCountinue(jam);
        // Returning before the wait ends the routine with its last hit: a path of four cells waits
        // three times.
        if (k + 1 == path.size()) co_return;
        // noWaitOne shortens only the first gap, to one frame; later gaps use the full delay.
        if (k == 0 && noWaitOne)
            co_await WaitForNextFrame();
        else
            co_await WaitForSeconds(delay);
    }
}

// ---- combine presentation ----------------------------------------------------------------------

void AbilityManager::CombineEffect(Item* itemA, Item* itemB) {
    if (itemA) {
        engine::Transform* tr = itemA->transform();
        Vec3 p = tr->position();
        tr->SetPosition({p.x, p.y, p.z - 1});
        engine::Tweens::Scale(tr, 2.0f, 0.3f).SetEase(engine::Ease::OutBack);
    }
    if (itemB) engine::Tweens::Scale(itemB->transform(), 0.5f, 0.3f).SetEase(engine::Ease::OutBack);
}

void AbilityManager::StartCombineEffect(Item* itemA, Item* itemB, float size, float dist, int effectCount) {
    if (!itemA || !itemB) return;
    for (Item* it : {itemA, itemB}) {
        Vec3 p = it->transform()->position();
        it->transform()->SetPosition({p.x, p.y, p.z - 1});
    }
    if (EffectManager* fx = Effects())
        for (int i = 0; i < effectCount; ++i)
            if (RainbowConvertEffect* link = fx->GetRainbowConvertEffect())
                link->SetInfo(itemA->gameObject(), itemB->gameObject(), 0.7f, 0.1f, RainbowConvertEffect::Follow_Object,
                              [] {});
    Sound("electricity");
    for (Item* it : {itemA, itemB}) engine::Tweens::Scale(it->transform(), size, 0.3f).SetEase(engine::Ease::OutBack);
    // Apart along the line of their cells: right/left in a row, up/down in a column.
    Board* a = itemA->m_Board;
    Board* b = itemB->m_Board;
    // Without both cells there is no direction to part in; the pieces keep the scaling started
    // above.
    if (!a || !b) return;
    Vec3 da, db;
    if (a->Y == b->Y) {
        // Piece a at X 3 and b at X 4 gives a -dist and b +dist, so they part. In the other branch
        // the piece with the smaller Y moves up, as board rows count downwards while world y grows
        // upwards.
        da = {a->X > b->X ? dist : -dist, 0, 0};
    } else {
        da = {0, a->Y < b->Y ? dist : -dist, 0};
    }
    db = -da;
    engine::Tweens::MoveBy(itemA->transform(), da, 0.3f).SetEase(engine::Ease::OutBack);
    engine::Tweens::MoveBy(itemB->transform(), db, 0.3f).SetEase(engine::Ease::OutBack);
}

void AbilityManager::EndCombineEffect(Item* itemA, Item* itemB) {
    if (!itemA || !itemB) return;
    Vec3 pa = itemA->transform()->position(), pb = itemB->transform()->position();
    Vec3 mid = (pa + pb) / 2;
    // Both pieces meet at the midpoint in x and y, but each keeps its own z, so their depth order
    // does not change on the way.
    engine::Tweens::Move(itemA->transform(), {mid.x, mid.y, pa.z}, 0.3f).SetEase(engine::Ease::InBack);
    engine::Tweens::Move(itemB->transform(), {mid.x, mid.y, pb.z}, 0.3f).SetEase(engine::Ease::InBack);
    Sound("swish");
}

// ---- lines and cross ---------------------------------------------------------------------------

void AbilityManager::Ability_LineX(Board* bd, ColorType color) {
    if (!bd) return;
    if (EffectManager* fx = Effects())
        if (TwinLineEffect* line = fx->GetTwinLineEffect()) line->LineXEffect(bd->GetBoardPos(), color, 1);
    Sound("line");
    // Read once before either sweep starts, so both arms begin with the same flag whatever the
    // first hits do to this cell. The sweeps begin at the neighbours; the cell itself is not hit
    // here.
    const bool jam = bd->IsJamBoard;
    StartRoutine(Shot_Dir(bd->Left(), SQR_DIR::LEFT, SerialBrustDelay, jam));
    StartRoutine(Shot_Dir(bd->Right(), SQR_DIR::RIGHT, SerialBrustDelay, jam));
}

void AbilityManager::Ability_LineY(Board* bd, ColorType color) {
    if (!bd) return;
    if (EffectManager* fx = Effects())
        if (TwinLineEffect* line = fx->GetTwinLineEffect()) line->LineYEffect(bd->GetBoardPos(), color, 1);
    Sound("line");
    const bool jam = bd->IsJamBoard;
    StartRoutine(Shot_Dir(bd->Top(), SQR_DIR::TOP, SerialBrustDelay, jam));
    StartRoutine(Shot_Dir(bd->Bottom(), SQR_DIR::BOTTOM, SerialBrustDelay, jam));
}

void AbilityManager::Ability_Cross(Board* bd, ColorType color) {
    if (!bd) return;
    if (EffectManager* fx = Effects())
        if (TwinLineEffect* line = fx->GetTwinLineEffect()) line->LineCEffect(bd->GetBoardPos(), color, 1);
    Sound("line");
    const bool jam = bd->IsJamBoard;
    // Four independent sweeps, each with its own copy of the jam flag, so one arm stopping early
    // does not affect the others.
    for (SQR_DIR d : {SQR_DIR::TOPLEFT, SQR_DIR::TOPRIGHT, SQR_DIR::BOTTOMLEFT, SQR_DIR::BOTTOMRIGHT})
        StartRoutine(Shot_Dir(bd->At(d), d, DiagonalBrustDelay, jam));
}

// ---- bomb --------------------------------------------------------------------------------------

void AbilityManager::Ability_Bomb(Board* bd, Item* item, int range, bool effect, Action complete) {
    StartRoutine(Co_Ability_Bomb(bd, item, range, effect, std::move(complete)));
}

engine::Routine AbilityManager::Co_Ability_Bomb(Board* bd, Item* item, int range, bool effect, Action complete) {
    if (!bd) {
        if (complete) complete();
        co_return;
    }
    // Colour and position are read before the waits below, so later steps do not depend on the
    // piece still being there.
    const ColorType colour = item ? item->m_Color : ColorType::None;
    const engine::Color display = DisplayColor(colour);
    const Vec3 pos = bd->GetBoardPos();
    EffectManager* fx = Effects();
    // With the effect, the blast comes 0.6 s after the start; without it, the hits follow at once.
    if (effect) {
        if (fx && item && item->m_SpriteRender) fx->SignEffect(item->m_SpriteRender, 0.5f, 1);
        co_await WaitForSeconds(0.3f);
        if (fx) fx->BombEffect(pos, display, 1);
        co_await WaitForSeconds(0.3f);
        if (fx) fx->PieceEffect(pos, colour);
    } else if (fx) {
        fx->BombEffect(pos, display, 1);
    }
    Shake(0.05f);
    Sound("bomb");
    // Called before the first hit, so the caller goes on while the rings are still spreading.
    if (complete) complete();

    const bool jam = bd->IsJamBoard;
    std::vector<std::vector<Board*>> groups;
    // One group per ring, hit from the inside out, with the four tips as the last group. All are
    // collected before the first hit.
    for (int r = 1; r <= range; ++r) groups.push_back(bd->GetBoardAround(r, true));
    std::vector<Board*> tips;
    for (SQR_DIR d : {SQR_DIR::TOP, SQR_DIR::BOTTOM, SQR_DIR::LEFT, SQR_DIR::RIGHT}) {
        std::vector<Board*> line = bd->GetBoardDir(d, range + 2);
        // The tip is entry range + 1 of the line: for range 1 the line is asked for 3 entries and
        // the one at index 2 is used. A line cut short by the edge gives no tip.
        if (int(line.size()) > range + 1) tips.push_back(line[size_t(range + 1)]);
    }
    groups.push_back(tips);
    for (const std::vector<Board*>& group : groups) {
        for (Board* b : group) {
            AreaHit(b);
            if (jam) b->JamPanelCreate(0);
        }
        co_await WaitForSeconds(RoundBrustDelay);
    }
}

// ---- bonus pieces ------------------------------------------------------------------------------

void AbilityManager::Ability_BonusCross(Board* bd, Action complete) {
    if (!bd) {
        if (complete) complete();
        return;
    }
    const ColorType colour = bd->m_item ? bd->m_item->m_Color : ColorType::None;
    if (EffectManager* fx = Effects())
        if (TwinLineEffect* line = fx->GetTwinLineEffect()) line->LineCEffect(bd->GetBoardPos(), colour, 0.8f);
    Sound("line");
    for (SQR_DIR d : {SQR_DIR::TOPLEFT, SQR_DIR::TOPRIGHT, SQR_DIR::BOTTOMLEFT, SQR_DIR::BOTTOMRIGHT}) {
        const std::vector<Board*> path = bd->GetBoardDir(d, 2);
        // No routine is needed, as the delay is handed to Brust. The square root makes it grow
        // ever more slowly: entry 0 gets no delay, and a SerialBrustDelay of 0.04 would give entry
        // 1 a delay of 0.2. The completion below therefore runs before the delayed hits.
        for (size_t i = 0; i < path.size(); ++i) path[i]->Brust(true, std::sqrt(SerialBrustDelay * float(i)), true, false);
    }
    if (complete) complete();
}

void AbilityManager::Ability_BonusBomb(Board* bd, int range, Action complete) {
    (void)range;  // the bonus bomb's pattern does not depend on its range
    StartRoutine(Co_Ability_BonusBomb(bd, std::move(complete)));
}

engine::Routine AbilityManager::Co_Ability_BonusBomb(Board* bd, Action complete) {
    if (!bd) {
        if (complete) complete();
        co_return;
    }
    if (EffectManager* fx = Effects())
        fx->BombEffect(bd->GetBoardPos(), DisplayColor(bd->m_item ? bd->m_item->m_Color : ColorType::None), 0.8f);
    co_await WaitForSeconds(0.3f);
    Shake(0.03f);
    Sound("bomb");
    // Only the four direct neighbours are hit; missing ones at the edge are null and AreaHit skips
    // them. Unlike in Co_Ability_Bomb, the completion comes after the hits.
    for (Board* n : {bd->Top(), bd->Bottom(), bd->Left(), bd->Right()}) AreaHit(n);
    if (complete) complete();
}

// ---- ghost -------------------------------------------------------------------------------------

void AbilityManager::Ability_Ghost(Board* bd, Action complete, bool iscombine) {
    StartRoutine(Co_Ability_Ghost(bd, std::move(complete), iscombine));
}

Board* AbilityManager::GetGhostTargetBoard() {
    MatchManager* mm = Match();
    if (!mm || mm->m_ListBoard.empty()) return nullptr;
    const int n = int(mm->m_ListBoard.size());
    // A random start and one wrapping walk: with 5 cells and a start of 3 the order is 3, 4, 0, 1,
    // 2. The search thus ends after n steps even when no cell fits, and then gives null.
    const int s = engine::Random::Logic().Range(0, n);
    for (int i = 0; i < n; ++i) {
        Board* bd = mm->m_ListBoard[size_t((s + i) % n)];
        if (dynamic_cast<NormalItem*>(bd->m_item) && !bd->IsDropAnim && !bd->IsItemBrusting) return bd;
    }
    return nullptr;
}

engine::Routine AbilityManager::Co_Ability_Ghost(Board* bd, Action complete, bool iscombine) {
    HoldBoard();
    Board* partner = nullptr;
    if (iscombine && Item::Swap_A && Item::Swap_B) {
        Board* cell = Item::Swap_B->m_Board;
        // The ghost may be either piece of the swap, so the partner is the one whose cell is not
        // bd.
        if (cell == bd) cell = Item::Swap_A->m_Board;
        if (cell && cell != bd && cell->m_item) {
            const ItemType t = cell->m_item->m_ItemType;
            // This range test relies on the order of ItemType: a type placed between Butterfly and
            // Rainbow counts as special. A special partner is kept for a hit at the very end, any
            // other is hit at once.
            const bool special = (int(t) >= int(ItemType::Butterfly) && int(t) <= int(ItemType::Rainbow)) ||
                                 t == ItemType::Ghost;
            if (special)
                partner = cell;
            else
                ScoringHit(cell);
        }
    }
    Item* ghost = bd ? bd->m_item : nullptr;
    if (ghost) {
        engine::Transform* tr = ghost->transform();
        engine::Tweens::MoveBy(tr, {0, 0, -2.4f}, 0.3f).SetEase(engine::Ease::OutBack);
        engine::Tweens::Scale(tr, 2.5f, 0.3f).SetEase(engine::Ease::OutBack);
    }
    co_await WaitForSeconds(0.4f);

    std::vector<Board*> bombs;
    int picked = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Board* target = GetGhostTargetBoard();
        if (!target) continue;
        // The mark makes GetGhostTargetBoard pass over this cell, so the picks are different
        // cells. It is cleared again below, before the bomb is generated.
        target->IsItemBrusting = true;
        bombs.push_back(target);
        // Counts 3, 2, 1 over the picks, so the last value given to the flight is 1.4, 1.2, 1.0.
        // Added to the starts at 0, 0.2 and 0.4 s, each makes 1.4 s, just when the wait after the
        // loop ends for three targets.
        const int d = 3 - picked;
        ++picked;
        if (EffectManager* fx = Effects())
            if (GhostEffect* flight = fx->GetGhostEffect())
                if (ghost && target->m_item)
                    flight->SetInfo(ghost->gameObject(), target->m_item->gameObject(),
                                    Vec3::Distance(ghost->transform()->position(), target->GetBoardPos()),
                                    0.8f + 0.2f * float(d));
        Sound("ghost_sound");
        co_await WaitForSeconds(0.2f);
    }
    co_await WaitForSeconds(0.8f);

    const bool jam = bd && bd->IsJamBoard;
    for (Board* target : bombs) {
        target->IsItemBrusting = false;
        target->GenItem(ItemType::Bomb, ColorType::Rnd, false, false);
        target->Brust(false, 0.3f, true, false);
        if (jam) target->JamPanelCreate(0.8f);
    }
    if (ghost) engine::Tweens::Scale(ghost->transform(), 0.0f, 0.3f).SetEase(engine::Ease::InBack);
    co_await WaitForSeconds(0.2f);

    // The special partner is hit only after the bombs have been set off, then the caller is told,
    // and the hold ends last. With three targets the board is held for about 2 s, with none for
    // 1.4 s.
    if (partner) ScoringHit(partner);
    if (complete) complete();
    ReleaseBoard();
}
