/*
 * Plays the swap of two pieces, books it as a move, and recolours the board when no swap is left.
 * Switching starts Co_Switching, which slides the pieces frame by frame and ends with them
 * swinging back, making a match or bursting as a combination. The isSwitching flag keeps a second
 * swap out from the start of the slide until the swing back ends or BookMove has handed over to
 * the Matching step. The shuffles judge the board through GetCanSwitching, which looks for matches
 * first and combinations second.
 */
#include <algorithm>

#include "engine/app/Time.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/board/items/NormalItem.h"
#include "game/board/items/ZivavUva.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/match/steps/BaseStep.h"
#include "game/presentation/TutorialManager.h"
#include "game/presentation/UI_ThreeMatch.h"

namespace {

float Now() {
    return float(engine::Time::time());
}

engine::Vec3 Lerp(engine::Vec3 a, engine::Vec3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Scale of the piece at the moving front: 1 -> peak -> 1 over the phase.
float Curve(float d, float peak) {
    // With a peak of 1.5 this gives 1.25 at d = 0.25, 1.5 at 0.5 and 1.25 again at 0.75; a peak
    // below 1 shrinks the piece instead.
    if (d < 0.5f) return 1 + (peak - 1) * (2 * d);
    return peak + (1 - peak) * (2 * (d - 0.5f));
}

// Sets one frame of a slide. The position is in the world but the scale is local, and both stay as
// set until ResetTransform is called.
void Place(Item* it, engine::Vec3 from, engine::Vec3 to, float d, float peak) {
    if (!it) return;
    engine::Transform* tr = it->transform();
    tr->SetPosition(Lerp(from, to, d));
    float s = Curve(d, peak);
    tr->SetLocalScale({s, s, s});
}

// A negative dz pushes the point away. The swap uses 0.2 for one piece and -0.2 for the other, so
// that they pass at different depths.
engine::Vec3 Nearer(engine::Vec3 p, float dz) {
    return {p.x, p.y, p.z - dz};
}

// This order is also the order of the cells GetCanSwitching returns.
constexpr SQR_DIR kFour[4] = {SQR_DIR::TOP, SQR_DIR::BOTTOM, SQR_DIR::LEFT, SQR_DIR::RIGHT};

// The clock of one swap phase: the position along it grows with the time already spent in
// it (the speed starts at 5 and gains the elapsed time, twice that when swinging back).
struct PhaseClock {
    float t0 = Now();
    float speed = 5;
    bool done = false;
    // Call it once per frame: each call adds to the speed, so extra calls would shorten the slide.
    // At 60 frames a second with accel 1, frame 10 gives 10/60 * 5.92 = 0.99 and frame 11 gives
    // 1.12, so the slide ends after about 0.18 s. The result is clamped, which puts the last frame
    // exactly on the target.
    float Advance(float accel) {
        float e = Now() - t0;
        speed += accel * e;
        float d = e * speed;
        done = d >= 1;
        return std::clamp(d, 0.0f, 1.0f);
    }
};

void PlaySfx(const char* clip) {
    SoundManager::Instance()->PlayEffect(clip);
}

}  // namespace

void MatchManager::Switching(Item* a, Item* b) {
    // A request made while a swap is running is dropped, not queued.
    if (isSwitching || !a || !b) return;
    TutorialManager* tm = TutorialManager::Instance;
    if (tm && tm->isTutorial && !tm->TrySwitchingApply(a, b)) return;
    StartRoutine(Co_Switching(a, b));
}

// Runs one swap to its end. The matches are looked up before the slide, so the outcome is settled
// while the pieces are still moving.
engine::Routine MatchManager::Co_Switching(Item* a, Item* b) {
    // The two cells are read once: the pieces' own cell references change during the swap.
    Board* ba = a->m_Board;
    Board* bb = b->m_Board;
    // The pieces may have moved or become blocked since they were picked. Leaving here is harmless
    // to later swaps because isSwitching is not yet set.
    if (!ba || !bb || ba->m_item != a || bb->m_item != b || !ba->IsNowItemSwitch() || !bb->IsNowItemSwitch())
        co_return;
    isSwitching = true;
    // The swapped pair, as the touch gesture names it; the combinations read it. A swap asked
    // for in code (the tutorial, tests) names its pair here too.
    Item::Swap_A = a;
    Item::Swap_B = b;
    if (FocusContainsItem(a) || FocusContainsItem(b)) FocusInit();
    if (HintContainsItem(a) || HintContainsItem(b)) HintInit();
    PlaySfx("blockchange");
    // Both paths run one unit nearer than the cells, so the moving pieces pass in front of the
    // resting ones.
    engine::Vec3 pa = Nearer(ba->GetBoardPos(), 1);
    engine::Vec3 pb = Nearer(bb->GetBoardPos(), 1);
    // Each piece is asked about the other, since only one of them may know the combination.
    bool combineA = a->CheckCombine(b->m_ItemType);
    bool combineB = b->CheckCombine(a->m_ItemType);

    if (!combineA && !combineB) {
        // Only the cells change hands for now, which is enough for FindMatchesAround to see the
        // board as it would be. The pieces keep their old m_Board until a match is certain.
        ba->m_item = b;
        bb->m_item = a;
        size_t mA = ba->FindMatchesAround().size();
        size_t mB = bb->FindMatchesAround().size();
        for (PhaseClock pc;;) {
            float t = pc.Advance(1);
            Place(a, Nearer(pa, 0.2f), pb, t, 1.5f);
            Place(b, Nearer(pb, -0.2f), pa, t, 0.5f);
            if (pc.done) break;
            co_await engine::WaitForNextFrame();
        }
        // Neither cell has a match, so the cells take their pieces back and both slide home.
        // BookMove is not reached, so the swap costs no move.
        if (mA < 1 && mB < 1) {
            PlaySfx("popup");
            ba->m_item = a;
            bb->m_item = b;
            for (PhaseClock pc;;) {
                float t = pc.Advance(2);
                Place(a, Nearer(pb, 0.2f), pa, t, 1.5f);
                Place(b, Nearer(pa, -0.2f), pb, t, 0.5f);
                if (pc.done) break;
                co_await engine::WaitForNextFrame();
            }
            a->ResetTransform();
            b->ResetTransform();
            isSwitching = false;
            co_return;
        }
        // The swap stands, so the pieces' references now follow the cells. Both cells are marked
        // for checking before BookMove sets the Matching step.
        a->m_Board = bb;
        b->m_Board = ba;
        a->ResetTransform();
        b->ResetTransform();
        ba->IsMatchingCheck = true;
        bb->IsMatchingCheck = true;
        BookMove(a, b, false);
        co_return;
    }

    // In a combination only a travels; b waits in its own cell, slightly farther away, and the
    // cells keep their pieces.
    b->transform()->SetPosition(Nearer(pb, -0.2f));
    for (PhaseClock pc;;) {
        float t = pc.Advance(1);
        Place(a, Nearer(pa, 0.2f), pb, t, 1.5f);
        if (pc.done) break;
        co_await engine::WaitForNextFrame();
    }
    // A ZivavUva returns to its own cell before the burst.
    if (dynamic_cast<ZivavUva*>(a)) {
        PlaySfx("popup");
        for (PhaseClock pc;;) {
            float t = pc.Advance(2);
            Place(a, Nearer(pb, 0.2f), pa, t, 1.5f);
            if (pc.done) break;
            co_await engine::WaitForNextFrame();
        }
        a->ResetTransform();
    }
    // When both pieces know the combination, the burst starts from a's cell.
    if (combineA)
        ba->CombineBrust(b->m_ItemType);
    else
        bb->CombineBrust(a->m_ItemType);
    a->m_BrustEffect = false;
    a->m_BrustArround = false;
    BookMove(a, b, true);
}

// Counts the swap as a move: takes one from the limit, advances the goal and piece intervals, then
// starts the Matching step. isSwitching is released last, so no new swap can begin while the
// counters are changing.
void MatchManager::BookMove(Item* a, Item* b, bool combination) {
    if (MissionManager* mm = MissionManager::Instance) {
        mm->MoveLimitApply();
        mm->MissionInterval();
    }
    if (ItemManager* im = ItemManager::Instance) {
        im->Donut_IntervalApply();
        im->Spiral_IntervalApply();
        im->TimeBomb_IntervalApply();
        im->Mystery_IntervalApply();
        im->Chameleon_IntervalApply();
        im->Key_IntervalApply();
    }
    if (!SwitchingApply.Empty()) SwitchingApply.Invoke();
    if (TutorialManager* tm = TutorialManager::Instance; tm && tm->isTutorial) tm->SwitchingApply(a, b);
    BaseStep::isItemStep = true;
    BaseStep::obstacleChainRan = false;
    ++m_MoveCount;
    if (combination) ComboPlus(false);
    SetStep(StepType::Matching);
    m_HintBoard = -1;
    isSwitching = false;
}

// Tells whether a piece of this colour would complete a line if moved into bd. The side it comes
// from is left out through except, as the piece would no longer be there. Both directions of an
// axis fill one list, so one neighbour on the left and one on the right make the two needed. The
// lists are shared members, cleared on each call.
bool MatchManager::IsPossibleMatch(Board* bd, ColorType color, SQR_DIR except) {
    if (!bd || !bd->IsNowItemSwitch()) return false;
    li_board_x.clear();
    li_board_y.clear();
    if (except != SQR_DIR::LEFT) bd->FindMatches_Dir_Recursive(color, li_board_x, SQR_DIR::LEFT);
    if (except != SQR_DIR::RIGHT) bd->FindMatches_Dir_Recursive(color, li_board_x, SQR_DIR::RIGHT);
    if (except != SQR_DIR::TOP) bd->FindMatches_Dir_Recursive(color, li_board_y, SQR_DIR::TOP);
    if (except != SQR_DIR::BOTTOM) bd->FindMatches_Dir_Recursive(color, li_board_y, SQR_DIR::BOTTOM);
    return li_board_x.size() >= 2 || li_board_y.size() >= 2;
}

bool MatchManager::IsPossibleCombin(Board* a, Board* b) {
    if (!a || !b || !a->IsNowItemSwitch() || !b->IsNowItemSwitch()) return false;
    return a->m_item->CheckCombine(b->m_item->m_ItemType) || b->m_item->CheckCombine(a->m_item->m_ItemType);
}

int MatchManager::GetCanSwitchingCount(Board* bd) {
    return int(GetCanSwitching(bd).size());
}

// Lists the neighbours that bd's piece can usefully be swapped with. Combinations are tried only
// if no match was found, so the two are never mixed. Only bd's own piece is tested for a match;
// one made by the neighbour's piece shows up when that neighbour's cell is asked.
std::vector<Board*> MatchManager::GetCanSwitching(Board* bd) {
    std::vector<Board*> out;
    if (!bd || !bd->IsNowItemSwitch()) return out;
    if (bd->IsNowItemMatch()) {
        ColorType c = bd->m_item->m_Color;
        for (SQR_DIR d : kFour)
            if (IsPossibleMatch(bd->At(d), c, Opposite(d))) out.push_back(bd->At(d));
        if (!out.empty()) return out;
    }
    for (SQR_DIR d : kFour)
        if (IsPossibleCombin(bd, bd->At(d))) out.push_back(bd->At(d));
    return out;
}

// True means the board is stuck and needs a shuffle.
bool MatchManager::ShufflingCheck() {
    for (Board* bd : m_ListBoard)
        if (!GetCanSwitching(bd).empty()) return false;
    return true;
}

// Gives the normal pieces new colours without moving them; other pieces stay as they are.
void MatchManager::ShufflePass() {
    // With fewer than two colours there is no other colour to take.
    if (m_AppearColor.size() < 2) return;
    for (Board* bd : m_ListBoard) {
        Item* it = bd->m_item;
        if (!it || !dynamic_cast<NormalItem*>(it)) continue;
        it->SetColorRandomOther();
        // A cell where every colour completes a match keeps its last colour and is checked,
        // so the match it is left in is played out rather than left on the board.
        int tries = 0;
        while (!bd->FindMatchesAround().empty()) {
            // With five colours this allows 20 further recolourings of a cell before it is left as
            // it is.
            if (++tries > 4 * int(m_AppearColor.size())) {
                bd->IsMatchingCheck = true;
                break;
            }
            it->SetColorRandomOther();
        }
    }
}

// Recolours at least once, then until some swap is possible. k starts at 0 and is tested with >,
// so a MaxShuffleTryCount of 10 allows 12 passes before it gives up.
bool MatchManager::ShuffleUntilPlayable() {
    for (int k = 0;; ++k) {
        ShufflePass();
        if (!ShufflingCheck()) return true;
        if (k > MaxShuffleTryCount) return false;
    }
}

// The animated shuffle: the normal pieces shrink away for half a second, change colour while
// invisible and grow back. Play resumes only after they have regrown; if no playable board was
// found, the stage fails instead.
engine::Routine MatchManager::Co_Shuffling() {
    if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->SetShuffling();
    for (Board* bd : m_ListBoard)
        if (bd->m_item && dynamic_cast<NormalItem*>(bd->m_item))
            engine::Tweens::Scale(bd->m_item->transform(), 0.0f, 0.5f);
    PlaySfx("shuffle");
    co_await engine::WaitForSeconds(0.5f);
    bool ok = ShuffleUntilPlayable();
    for (Board* bd : m_ListBoard)
        if (bd->m_item && dynamic_cast<NormalItem*>(bd->m_item))
            engine::Tweens::Scale(bd->m_item->transform(), 1.0f, 0.5f);
    co_await engine::WaitForSeconds(0.5f);
    if (!ok) {
        if (MissionManager::Instance) MissionManager::Instance->m_FailType = FailType::ShufflingOver;
        SetStep(StepType::Fail);
    } else {
        SetMatchState(MatchState::Playing);
    }
}

// The shuffle without animation. It leaves a playable board untouched and changes the step only on
// failure.
void MatchManager::Start_Shuffling() {
    if (!ShufflingCheck()) return;
    if (ShuffleUntilPlayable()) return;
    if (MissionManager::Instance) MissionManager::Instance->m_FailType = FailType::ShufflingOver;
    SetStep(StepType::Fail);
}
