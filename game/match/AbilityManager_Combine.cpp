// The ten swap combinations of the butterfly, the two lines, the cross and the bomb. The
// winner of the pair (decided by the swap) calls one of these; every one is centred on the
// cell of Swap_B, the piece the touch was dragged onto. Cell B itself is never swept.
#include "engine/render/SpriteRenderer.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/match/AbilityManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/LineEffects.h"

using engine::WaitForNextFrame;
using engine::WaitForSeconds;

namespace {

// The swapped pair as the combination found it.
struct Pair {
    // The statics are read once, when a routine builds its Pair, and the copies then live in that
    // routine's frame across its waits. A later change of Swap_A or Swap_B does not alter a
    // combination already under way, and cellA and cellB still name the original cells after a
    // piece has moved or burst.
    Item* A = Item::Swap_A;
    Item* B = Item::Swap_B;
    Board* cellA = A ? A->m_Board : nullptr;
    Board* cellB = B ? B->m_Board : nullptr;
    bool ok() const { return A && B && cellA && cellB; }
};

void CombineBurstNone(Board* bd) {
    if (bd) bd->CombineBrust(ItemType::None);
}

// Checks the pointer against the cell's present piece before reading the colour, so `was` is not
// dereferenced once it has left the cell.
ColorType ColourOf(Board* bd, Item* was, ColorType fallback) {
    // A piece that has left its cell by now gives the fallback colour.
    if (bd && bd->m_item == was && was) return was->m_Color;
    return fallback;
}

}  // namespace

void AbilityManager::Ability_ButterflyButterfly(ColorType color, Action complete) {
    (void)color;  // the three butterflies take the colours of the two swapped pieces
    StartRoutine(Co_ButterflyButterfly(std::move(complete)));
}

// The pair merges for 0.4 s and settles for another 0.3 s before anything bursts. `complete` runs
// after both bursts but before the butterflies start, so it marks the end of the merge and not of
// their flights. An incomplete pair calls it at once, with nothing burst.
engine::Routine AbilityManager::Co_ButterflyButterfly(Action complete) {
    Pair p;
    if (!p.ok()) {
        if (complete) complete();
        co_return;
    }
    StartCombineEffect(p.A, p.B, 2, 0.8f, 1);
    co_await WaitForSeconds(0.4f);
    EndCombineEffect(p.A, p.B);
    co_await WaitForSeconds(0.3f);
    // Copied before the bursts, which may replace or remove the pieces that hold the colours.
    const ColorType cA = p.A->m_Color, cB = p.B->m_Color;
    CombineBurstNone(p.cellA);
    CombineBurstNone(p.cellB);
    if (complete) complete();
    // All three start from cell B. A's colour is used twice, so a red A and a blue B send out two
    // red butterflies and one blue.
    for (ColorType c : {cA, cA, cB}) StartRoutine(Co_Ability_Butterfly(p.cellB, c, ItemType::Butterfly));
}

void AbilityManager::Ability_LineXButterfly(Action complete) {
    StartRoutine(Co_LineButterfly(ItemType::Line_X, std::move(complete)));
}
void AbilityManager::Ability_LineYButterfly(Action complete) {
    StartRoutine(Co_LineButterfly(ItemType::Line_Y, std::move(complete)));
}
void AbilityManager::Ability_CrossButterfly(Action complete) {
    StartRoutine(Co_LineButterfly(ItemType::Line_C, std::move(complete)));
}
void AbilityManager::Ability_BombButterfly(Action complete) {
    StartRoutine(Co_LineButterfly(ItemType::Bomb, std::move(complete)));
}

// One butterfly from cell B that carries the partner's effect to its target.
engine::Routine AbilityManager::Co_LineButterfly(ItemType carried, Action complete) {
    Pair p;
    if (!p.ok()) {
        if (complete) complete();
        co_return;
    }
    // If A is not of the carried kind, B is taken as the carrier without a test, so the caller
    // must pass a kind that one of the two has. With a row line at A, cellA is the carrier's cell
    // and the butterfly is B.
    const bool aCarries = p.A->m_ItemType == carried;
    Board* carrierCell = aCarries ? p.cellA : p.cellB;
    Board* butterflyCell = aCarries ? p.cellB : p.cellA;
    Item* butterfly = aCarries ? p.B : p.A;
    StartCombineEffect(p.A, p.B, 2, 0.8f, 1);
    co_await WaitForSeconds(0.4f);
    EndCombineEffect(p.A, p.B);
    co_await WaitForSeconds(0.3f);
    const ColorType colour = butterfly->m_Color;
    // The bomb is the winner: only the butterfly's cell is burst here.
    if (carried != ItemType::Bomb) CombineBurstNone(carrierCell);
    CombineBurstNone(butterflyCell);
    if (complete) complete();
    // The flight starts at cell B even when the butterfly stood at A. It keeps the butterfly's
    // colour and takes only the kind from the partner.
    StartRoutine(Co_Ability_Butterfly(p.cellB, colour, carried));
}

void AbilityManager::Ability_LineLine(ColorType color, Action complete) {
    StartRoutine(Co_LineLine(color, std::move(complete)));
}

engine::Routine AbilityManager::Co_LineLine(ColorType color, Action complete) {
    Pair p;
    if (!p.ok()) {
        if (complete) complete();
        co_return;
    }
    CombineEffect(p.A, p.B);
    co_await WaitForSeconds(0.4f);
    const ColorType cA = ColourOf(p.cellA, p.A, color), cB = ColourOf(p.cellB, p.B, color);
    // One row and one column result whatever the two directions were. Two row lines, red at A and
    // blue at B, give a red row and a blue column; two column lines in the same colours give a
    // blue row and a red column.
    const bool aIsRow = p.A->m_ItemType == ItemType::Line_X;
    const ColorType rowColour = aIsRow ? cA : cB;
    const ColorType columnColour = aIsRow ? cB : cA;
    CombineBurstNone(p.cellA);
    CombineBurstNone(p.cellB);
    if (complete) complete();
    Ability_LineX(p.cellB, rowColour);
    Ability_LineY(p.cellB, columnColour);
}

void AbilityManager::Ability_CrossLine(ColorType color, Action complete) {
    StartRoutine(Co_CrossLine(color, std::move(complete)));
}

engine::Routine AbilityManager::Co_CrossLine(ColorType color, Action complete) {
    Pair p;
    if (!p.ok()) {
        if (complete) complete();
        co_return;
    }
    const bool aIsCross = p.A->m_ItemType == ItemType::Line_C;
    Item* cross = aIsCross ? p.A : p.B;
    Item* other = aIsCross ? p.B : p.A;
    CombineEffect(cross, other);
    co_await WaitForSeconds(0.4f);
    // B gives the colour unless it is itself a cross, in which case A does. For one cross and one
    // line that is the line's colour while the line is still in its cell. The cross below uses the
    // colour passed in, so the two can differ.
    const ColorType lineColour = p.B->m_ItemType != ItemType::Line_C ? ColourOf(p.cellB, p.B, color)
                                                                     : ColourOf(p.cellA, p.A, color);
    CombineBurstNone(p.cellA);
    CombineBurstNone(p.cellB);
    if (complete) complete();
    Ability_LineX(p.cellB, lineColour);
    Ability_LineY(p.cellB, lineColour);
    Ability_Cross(p.cellB, color);
}

void AbilityManager::Ability_BombLine(ColorType color, Action complete) {
    (void)color;  // the line piece gives the colour
    StartRoutine(Co_BombLine(false, std::move(complete)));
}
void AbilityManager::Ability_BombCross(ColorType color, Action complete) {
    (void)color;
    StartRoutine(Co_BombLine(true, std::move(complete)));
}

// Three rows and three columns through cell B (bomb + line), or the three diagonals of each
// slope (bomb + cross), as twelve wide sweeps started together.
engine::Routine AbilityManager::Co_BombLine(bool cross, Action complete) {
    Pair p;
    if (!p.ok()) {
        if (complete) complete();
        co_return;
    }
    // Taken only after the pair check, so the early return has nothing to give back. Any exit
    // added below this point would have to call ReleaseBoard first.
    HoldBoard();
    const bool aIsBomb = p.A->m_ItemType == ItemType::Bomb;
    Item* line = aIsBomb ? p.B : p.A;
    Item* bomb = aIsBomb ? p.A : p.B;
    CombineEffect(line, bomb);
    co_await WaitForSeconds(0.4f);
    EffectManager* fx = Effects();
    if (fx && line->m_SpriteRender) fx->SignEffect(line->m_SpriteRender, 0.5f, 1);
    co_await WaitForSeconds(0.3f);
    Shake(0.05f);
    Sound("crossbomb");
    const ColorType lineColour = line->m_Color;
    const engine::Vec3 pos = p.cellB->GetBoardPos();
    if (fx) {
        if (cross) {
            if (TwinLineEffect* t = fx->GetTwinLineEffect()) t->LineCEffect(pos, lineColour, 3);
        } else {
            if (TwinLineEffect* t = fx->GetTwinLineEffect()) t->LineXEffect(pos, lineColour, 3);
            if (TwinLineEffect* t = fx->GetTwinLineEffect()) t->LineYEffect(pos, lineColour, 3);
        }
    }
    CombineBurstNone(p.cellA);
    CombineBurstNone(p.cellB);
    if (complete) complete();

    MatchManager* mm = Match();
    const int X = p.cellB->X, Y = p.cellB->Y;
    const bool jam = p.cellB->IsJamBoard;
    auto at = [mm](int x, int y) { return mm ? mm->GetBoard(x, y) : nullptr; };
    // dx and dy place a sweep's first cell relative to B, with y growing downwards. For B at (4,
    // 4) the upward sweeps start at (3, 4), (4, 3) and (5, 4): the middle one starts a cell out to
    // miss B, the flanking ones level with it so that the cells beside B are covered.
    struct Sweep {
        SQR_DIR dir;
        int dx, dy;
        bool noWaitOne;
    };
    // clang-format off
    static const Sweep kLines[] = {
        {SQR_DIR::TOP, -1, 0, true},    {SQR_DIR::TOP, 0, -1, false},    {SQR_DIR::TOP, 1, 0, true},
        {SQR_DIR::BOTTOM, -1, 0, true}, {SQR_DIR::BOTTOM, 0, 1, false},  {SQR_DIR::BOTTOM, 1, 0, true},
        {SQR_DIR::RIGHT, 0, -1, true},  {SQR_DIR::RIGHT, 1, 0, false},   {SQR_DIR::RIGHT, 0, 1, true},
        {SQR_DIR::LEFT, 0, -1, true},   {SQR_DIR::LEFT, -1, 0, false},   {SQR_DIR::LEFT, 0, 1, true},
    };
    // Here the middle sweep of each direction starts at a diagonal neighbour and the flanking two
    // at side neighbours. For B at (4, 4) the top-left sweeps start at (4, 3), (3, 4) and (3, 3),
    // which lie on three parallel diagonals.
    static const Sweep kDiagonals[] = {
        {SQR_DIR::TOPLEFT, 0, -1, true},     {SQR_DIR::TOPLEFT, -1, 0, true},     {SQR_DIR::TOPLEFT, -1, -1, false},
        {SQR_DIR::BOTTOMRIGHT, 0, 1, true},  {SQR_DIR::BOTTOMRIGHT, 1, 0, true},  {SQR_DIR::BOTTOMRIGHT, 1, 1, false},
        {SQR_DIR::TOPRIGHT, 0, -1, true},    {SQR_DIR::TOPRIGHT, 1, 0, true},     {SQR_DIR::TOPRIGHT, 1, -1, false},
        {SQR_DIR::BOTTOMLEFT, 0, 1, true},   {SQR_DIR::BOTTOMLEFT, -1, 0, true},  {SQR_DIR::BOTTOMLEFT, -1, 1, false},
    };
    // clang-format on
    const float step = cross ? DiagonalBrustDelay : SerialBrustDelay;
    // Both tables must keep the same length: the conditional yields an array that the loop can
    // walk only while the two array types match.
    for (const Sweep& s : cross ? kDiagonals : kLines)
        StartRoutine(BigShot_Dir(at(X + s.dx, Y + s.dy), s.dir, step, jam, s.noWaitOne));
    // A fixed hold counted from the launch; nothing here waits for the sweeps themselves to end.
    co_await WaitForSeconds(0.5f);
    ReleaseBoard();
}

void AbilityManager::Ability_BombBomb(Board* bd, int range, Action complete) {
    (void)bd;  // the rings are centred on cell B whichever bomb won
    StartRoutine(Co_BombBomb(range, std::move(complete)));
}

engine::Routine AbilityManager::Co_BombBomb(int range, Action complete) {
    Pair p;
    if (!p.ok()) {
        if (complete) complete();
        co_return;
    }
    CombineEffect(p.A, p.B);
    co_await WaitForSeconds(0.3f);
    EffectManager* fx = Effects();
    if (fx && p.A->m_SpriteRender) fx->SignEffect(p.A->m_SpriteRender, 0.5f, 1);
    co_await WaitForSeconds(0.3f);
    if (fx) fx->BombBigEffect(p.cellB->GetBoardPos(), {DisplayColor(p.A->m_Color), DisplayColor(p.B->m_Color)});
    co_await WaitForSeconds(0.3f);
    Shake(0.1f);
    Sound("bomb");
    CombineBurstNone(p.cellB);
    if (complete) complete();
    const bool jam = p.cellB->IsJamBoard;
    for (int r = 1; r <= range; ++r) {
        for (Board* b : p.cellB->GetBoardAround(r, true)) {
            AreaHit(b);
            if (jam) b->JamPanelCreate(0);
        }
        // No pause follows the last ring: a range of 3 waits after rings 1 and 2. A range below 1
        // makes no ring and leaves just the burst of cell B.
        if (r < range) co_await WaitForSeconds(RoundBrustDelay);
    }
}
