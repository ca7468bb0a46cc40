// The rainbow: alone it strikes every piece of a random level colour with lightning; with a
// plain piece (or one of several obstacle pieces) the partner's colour; with a butterfly, a
// line, a cross or a bomb it first turns every piece of the partner's colour into the partner's
// kind and then sets them all off; two rainbows clear the board in growing rings.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/items/NormalItem.h"
#include "game/board/items/SpecialItems.h"
#include "game/board/items/ZivavUva.h"
#include "game/match/AbilityManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/LineEffects.h"

using engine::WaitForNextFrame;
using engine::WaitForSeconds;

namespace {

bool InBottleCage(Board* bd) {
    return bd->GetPanel(PanelType::Bottle_Cage) != nullptr;
}

// Board index order of the cell that stands at `bd`'s coordinates among the swapped pair.
Board* SwapCellAt(Board* bd, bool same) {
    Board* a = Item::Swap_A ? Item::Swap_A->m_Board : nullptr;
    Board* b = Item::Swap_B ? Item::Swap_B->m_Board : nullptr;
    // Compares coordinates, not pointers. With A at (2, 3), B at (3, 3) and bd at (2, 3), `same`
    // gives A's cell and its opposite gives B's. A bd that is null or matches neither is treated
    // as standing at B.
    const bool aIs = a && bd && a->X == bd->X && a->Y == bd->Y;
    if (same) return aIs ? a : b;
    return aIs ? b : a;
}

Board* SwapB() {
    return Item::Swap_B ? Item::Swap_B->m_Board : nullptr;
}

}  // namespace

void AbilityManager::Ability_Rainbow(Board* bd, Action complete) {
    const ColorType colour = Match() ? Match()->GetRandomColor() : ColorType::RED;
    StartRoutine(Co_Ability_RainBowColorBrust(bd, colour, bd && bd->IsJamBoard, std::move(complete)));
}

void AbilityManager::Ability_RainbowNormal(Board* bd, Action complete) {
    Board* partner = SwapCellAt(bd, false);
    // An empty partner cell gives None, which the burst routine matches with nothing; the
    // rainbow's own effect and `complete` still run. The jam state comes from cell B even when the
    // rainbow stands at A.
    const ColorType colour = partner && partner->m_item ? partner->m_item->m_Color : ColorType::None;
    Board* b = SwapB();
    StartRoutine(Co_Ability_RainBowColorBrust(bd, colour, b && b->IsJamBoard, std::move(complete)));
}

void AbilityManager::Ability_RainbowButterfly(Board* bd, Action complete) {
    StartRoutine(Co_Ability_RainBowChangeItem(bd, ItemType::Butterfly, 0, std::move(complete)));
}
// Line_X stands for either line here: row and column lines already on the field both qualify, and
// each arrival picks its own direction.
void AbilityManager::Ability_RainbowLine(Board* bd, Action complete) {
    StartRoutine(Co_Ability_RainBowChangeItem(bd, ItemType::Line_X, 0, std::move(complete)));
}
void AbilityManager::Ability_RainbowCross(Board* bd, Action complete) {
    StartRoutine(Co_Ability_RainBowChangeItem(bd, ItemType::Line_C, 0, std::move(complete)));
}
void AbilityManager::Ability_RainbowBomb(Board* bd, Action complete) {
    StartRoutine(Co_Ability_RainBowChangeItem(bd, ItemType::Bomb, 0, std::move(complete)));
}
void AbilityManager::Ability_RainbowRainbow(Board* bd, Action complete) {
    StartRoutine(Co_Ability_RainbowRainbow(bd, std::move(complete)));
}

// ---- presentation ------------------------------------------------------------------------------

void AbilityManager::StartRainBowEffect(Item* item) {
    if (!item) return;
    engine::Transform* tr = item->transform();
    engine::Vec3 p = tr->position();
    // The first of two concurrent rainbows moves by 2.5 and the second by 2.51, which keeps equal
    // starting depths apart.
    tr->SetPosition({p.x, p.y, p.z - (2.5f + 0.01f * float(RainbowItem::m_BurstCount))});
    ++RainbowItem::m_BurstCount;
    tr->SetLocalRotationZ(0);
    engine::Tweens::Scale(tr, 3.0f, 0.2f).SetEase(engine::Ease::OutBack).SetDelay(0.1f);
    if (auto* r = dynamic_cast<RainbowItem*>(item)) r->PlayEffect();
}

void AbilityManager::EndRainBowEffect(Item* item) {
    if (!item) return;
    // The count drops when the shrinking ends, 0.3 s after the call, so a rainbow started
    // meanwhile still gets the larger offset. Each start needs a matching end, or the offsets keep
    // growing; the test stops the count from going below zero.
    engine::Tweens::Scale(item->transform(), 0.0f, 0.3f).SetEase(engine::Ease::InBack).OnComplete([item] {
        if (auto* r = dynamic_cast<RainbowItem*>(item)) r->StopEffect();
        if (RainbowItem::m_BurstCount > 0) --RainbowItem::m_BurstCount;
    });
}

// ---- colour burst --------------------------------------------------------------------------------

engine::Routine AbilityManager::Co_Ability_RainBowColorBrust(Board* bd, ColorType color, bool jam, Action complete) {
    MatchManager* mm = Match();
    Item* rainbow = bd ? bd->m_item : nullptr;
    Sound("line_ready");
    StartRainBowEffect(rainbow);
    co_await WaitForSeconds(0.5f);

    std::vector<Item*> targets;
    if (mm)
        for (Board* b : mm->m_ListBoard) {
            Item* it = b->m_item;
            // Colour None must match nothing, since a partner without a colour would otherwise
            // pick out the colourless pieces.
            if (!it || it->m_Color != color || color == ColorType::None) continue;
            if (b->IsDropAnim || b->IsItemBrusting || dynamic_cast<ZivavUva*>(it) || InBottleCage(b)) continue;
            b->IsItemBrusting = true;  // no other effect takes it now
            targets.push_back(it);
        }
    ShuffleList(targets);
    const int count = int(targets.size());
    // About three pieces per group, with at least one group so that the division below cannot be
    // by zero. Eight pieces give 3 groups with per = 2, and the last group takes the rest: 2, 2
    // and 4.
    const int groups = std::clamp(int(std::lround(double(count) / 3.0)), 1, 3);
    const int per = count / groups;
    for (int g = 0; g < groups; ++g) {
        const int from = g * per;
        const int to = g == groups - 1 ? count : from + per;
        std::vector<Item*> part(targets.begin() + from, targets.begin() + to);
        const float delay = g == 0 ? 0.0f : engine::Random::Logic().Range(0.1f, 0.2f);
        StartRoutine(RainBowColorBrustEffect(std::move(part), bd, delay));
    }
    // A fixed wait: the group routines are not tracked, so longer lightning or start delays would
    // have to be matched here.
    co_await WaitForSeconds(1.0f);

    for (Item* it : targets) {
        // The cell is looked up again because the piece may have moved during the wait; one that
        // no longer has a cell is skipped.
        Board* cell = it->m_Board;
        if (!cell) continue;
        if (auto* mark = dynamic_cast<IRainbowBurst*>(it)) mark->SetRainbowBurst(true);
        cell->IsItemBrusting = false;
        PlainHit(cell);
        if (jam) cell->JamPanelCreate(0);
    }
    Sound("bomb");
    Shake(0.05f);
    EndRainBowEffect(rainbow);
    co_await WaitForSeconds(0.2f);
    if (complete) complete();
    co_await WaitForNextFrame();
}

// Shows the lightning and deals no hits; those come from the caller after its own wait. Each link
// starts at the rainbow, whereas the change routine runs from piece to piece. `from` is taken
// before the delay, so a group that starts late still uses the piece seen at the start.
engine::Routine AbilityManager::RainBowColorBrustEffect(std::vector<Item*> targets, Board* start, float delay) {
    EffectManager* fx = Effects();
    if (!fx || targets.empty() || !start || !start->m_item) co_return;
    Item* from = start->m_item;
    if (delay > 0) co_await WaitForSeconds(delay);
    for (Item* target : targets) {
        RainbowConvertEffect* link = fx->GetRainbowConvertEffect();
        if (!link) continue;
        engine::Transform* tr = target->transform();
        link->SetInfo(from->gameObject(), target->gameObject(), 0.8f, 0.1f, RainbowConvertEffect::Play_WorldModule,
                      [tr] { engine::Tweens::Kill(tr); });
    }
    Sound("lightning");
}

// ---- change and burst ----------------------------------------------------------------------------

engine::Routine AbilityManager::Co_Ability_RainBowChangeItem(Board* bd, ItemType type, float delay, Action complete) {
    (void)delay;
    // Released at the end, after `complete`, so whatever `complete` does happens with the board
    // still held.
    HoldBoard();
    MatchManager* mm = Match();
    Board* R = SwapCellAt(bd, true);
    Board* L = SwapCellAt(bd, false);
    Sound("ch_2");
    Item* rainbow = R ? R->m_item : nullptr;
    StartRainBowEffect(rainbow);
    co_await WaitForSeconds(0.4f);

    std::vector<Board*> tracking;
    std::vector<Item*> toBurst;
    Item* partner = L ? L->m_item : nullptr;
    const ColorType colour = partner ? partner->m_Color : ColorType::None;
    // First in the list, so the partner bursts without a delay. It is not changed, and the scan
    // below leaves out L so that it is not listed twice.
    if (partner) toBurst.push_back(partner);
    if (mm && partner)
        for (Board* b : mm->m_ListBoard) {
            Item* it = b->m_item;
            if (!it || b == L || b->IsItemBrusting || dynamic_cast<ZivavUva*>(it) || InBottleCage(b)) continue;
            if (it->m_Color != colour) continue;
            // Plain pieces and pieces already of the wanted kind join; other special pieces of the
            // colour stay as they are.
            const bool kind = it->m_ItemType == ItemType::Normal || it->m_ItemType == type ||
                              (type == ItemType::Line_X && it->m_ItemType == ItemType::Line_Y);
            if (kind) tracking.push_back(b);
        }
    ShuffleList(tracking);
    const int count = int(tracking.size());
    // Groups of about ten, one to five of them, an exact half going to the even number.
    const int groups = std::clamp(int(std::nearbyint(double(count) / 10.0)), 1, 5);
    // 23 pieces make 2 groups, the first of 11 and the last of 12. 3 pieces round to 0 and are
    // clamped to a single group, which also keeps this division valid.
    const int per = count / groups;
    std::vector<engine::RoutineRef> chains;
    for (int g = 0; g < groups; ++g) {
        const int from = g * per;
        const int to = g == groups - 1 ? count : from + per;
        std::vector<Board*> part(tracking.begin() + from, tracking.begin() + to);
        chains.push_back(StartRoutine(RainbowChangeEffectVisit(std::move(part), SwapB(), type, nullptr)));
    }
    // Every group's chain has to end, not only the last one's.
    while (std::any_of(chains.begin(), chains.end(), [](const engine::RoutineRef& r) { return r.IsRunning(); }))
        co_await WaitForNextFrame();

    // Cells were tracked instead of pieces because an arrival generates a piece in the cell, which
    // may be a different object from the one found by the scan.
    for (Board* b : tracking)
        if (b->m_item) toBurst.push_back(b->m_item);
    co_await WaitForSeconds(0.7f);
    // The burst delay grows by 0.05 s per entry, so the tenth piece in the list gets 0.45 s.
    for (size_t i = 0; i < toBurst.size(); ++i) {
        Board* cell = toBurst[i]->m_Board;
        if (cell) cell->Brust(false, 0.05f * float(i), true, false);
    }
    EndRainBowEffect(rainbow);
    co_await WaitForSeconds(0.2f);
    if (complete) complete();
    ReleaseBoard();
    co_await WaitForNextFrame();
}

engine::Routine AbilityManager::RainbowChangeEffectVisit(std::vector<Board*> targets, Board* start, ItemType type,
                                                         int* unused) {
    (void)unused;
    EffectManager* fx = Effects();
    if (!fx || targets.empty()) co_return;
    // Held by a shared pointer since a landing callback can run after this routine has ended. The
    // one flag serves the whole chain, so the landing of an earlier hop also ends the wait for a
    // later one.
    auto running = std::make_shared<bool>(false);
    Board* from = start;
    for (Board* target : targets) {
        RainbowConvertEffect* link = fx->GetRainbowConvertEffect();
        engine::GameObject* a = from && from->m_item ? from->m_item->gameObject() : (from ? from->gameObject() : nullptr);
        engine::GameObject* b = target->m_item ? target->m_item->gameObject() : target->gameObject();
        if (link)
            link->SetInfo(a, b, 0.4f, 0.1f, RainbowConvertEffect::Play_WorldModule, [this, running, target, type] {
                *running = false;
                RainbowChangeEffectArrived(target, type);
            });
        else
            RainbowChangeEffectArrived(target, type);
        Sound("lightning");
        *running = link != nullptr;
        // A draw of 0 drops the wait, so the next hop sets off while this one may still be in the
        // air.
        if (engine::Random::Logic().Range(0, 2) == 0) *running = false;
        while (*running) co_await WaitForNextFrame();
        from = target;
    }
    // The chain ends once its last hop has started and the mark is clear; the hops still in
    // the air land on their own.
    co_await WaitForNextFrame();
}

void AbilityManager::RainbowChangeEffectArrived(Board* target, ItemType type) {
    // A cell emptied while the link was flying gets no new piece.
    if (!target || !target->m_item) return;
    ItemType t = type;
    // Drawn anew for each arrival, so a single swap of a rainbow and a line can leave rows and
    // columns mixed.
    if (t == ItemType::Line_X) t = engine::Random::Logic().Range(0, 2) == 0 ? ItemType::Line_X : ItemType::Line_Y;
    const ColorType colour = target->m_item->m_Color;
    target->GenItem(t, colour, false, false);
    Board* b = SwapB();
    if (b && b->IsJamBoard) target->JamPanelCreate(0);
}

// ---- rainbow and rainbow -------------------------------------------------------------------------

engine::Routine AbilityManager::Co_Ability_RainbowRainbow(Board* bd, Action complete) {
    HoldBoard();
    Board* R1 = SwapCellAt(bd, true);
    Board* R2 = SwapCellAt(bd, false);
    Item* A = Item::Swap_A;
    Item* B = Item::Swap_B;
    StartCombineEffect(A, B, 2.5f, 1.2f, 2);
    if (EffectManager* fx = Effects()) {
        if (A && A->m_SpriteRender) fx->SignEffect(A->m_SpriteRender, 0.8f, 0.5f);
        if (B && B->m_SpriteRender) fx->SignEffect(B->m_SpriteRender, 0.8f, 0.5f);
    }
    co_await WaitForSeconds(0.5f);
    EndCombineEffect(A, B);
    co_await WaitForSeconds(0.3f);
    Shake(0.3f);
    Sound("bomb");
    if (EffectManager* fx = Effects(); fx && R2) fx->RainbowBigBrustEffect(R2->GetBoardPos());
    co_await WaitForSeconds(0.1f);
    if (EffectManager* fx = Effects(); fx && R2) fx->SmokeEffect(R2->GetBoardPos());
    // Comes before the two rainbows burst here, whereas the change routine calls it after its
    // bursts.
    if (complete) complete();
    if (R1) R1->CombineBrust(ItemType::None);
    if (R2) R2->CombineBrust(ItemType::None);
    Board* centre = SwapB();
    // The rings are gathered before the first hit. Eight are enough for the nine by nine field,
    // where a corner is eight cells from the far side. Without a cell B the list stays empty and
    // no ring is hit.
    std::vector<std::vector<Board*>> rings;
    if (centre)
        for (int r = 1; r <= 8; ++r) rings.push_back(centre->GetBoardAround(r, true));
    const bool jam = centre && centre->IsJamBoard;
    for (const std::vector<Board*>& ring : rings) {
        for (Board* b : ring) {
            AreaHit(b);
            if (jam) b->JamPanelCreate(0);
        }
        // Also waited after the last ring, so eight rings keep the board held for 0.8 s from the
        // first hit.
        co_await WaitForSeconds(0.1f);
    }
    ReleaseBoard();
    co_await WaitForNextFrame();
}
