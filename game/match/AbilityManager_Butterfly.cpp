// The butterfly's flight and its choice of target: it flies from a cell to a cell the game
// picks by the goals still open, bursts it there, and releases the effect it carries.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/Panel.h"
#include "game/board/items/SpecialItems.h"
#include "game/board/panels/MultiCellPanels.h"
#include "game/core/ObjectPool.h"
#include "game/core/SoundManager.h"
#include "game/match/AbilityManager.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/EffectManager.h"

using engine::Vec3;

namespace {

// Gives the direction in degrees from the x axis: (0, 1) gives 90 and (-1, 0) gives 180. A zero
// vector gives 0, so callers that must keep their angle have to test for movement first.
float AngleOf(Vec3 d) {
    return std::atan2(d.y, d.x) * 57.29578f;
}

// Relies on the food kinds lying in one unbroken run of the enum, from StrawberryCake to
// Hamburger.
bool IsFoodKind(MissionKind k) {
    return int(k) >= int(MissionKind::StrawberryCake) && int(k) <= int(MissionKind::Hamburger);
}

// A cell reserved by a butterfly on its way has both flags set, so it does not count as idle and
// the goal searches built on this test leave it alone.
bool Idle(const Board* bd) {
    return !bd->IsItemBrusting && !bd->IsPanelBrusting;
}

bool HasPanel(const Board* bd, PanelType t) {
    return bd->GetPanel(t) != nullptr;
}

}  // namespace

void AbilityManager::Ability_Butterfly(Board* bd, ColorType color, ItemType combine) {
    StartRoutine(Co_Ability_Butterfly(bd, color, combine));
}

// Sets up the flight and returns at once; the rest happens in the sequence's callbacks. All early
// exits come before the target is reserved, so none of them can leave a cell marked busy.
engine::Routine AbilityManager::Co_Ability_Butterfly(Board* start, ColorType color, ItemType combine) {
    if (!start) co_return;
    Board* target = GetFlyTargetBoard(start->IsJamBoard);
    if (!target) co_return;
    Item* fly = start->CreateItem(ItemType::Butterfly, color);
    auto* butterfly = dynamic_cast<ButterFlyItem*>(fly);
    if (!butterfly) co_return;
    butterfly->Animation_Fly();
    // Reserves the target for the whole flight. The landing callback clears the same three flags,
    // so the two places must be kept in step.
    target->IsItemBrusting = target->IsPanelBrusting = target->IsDropAnim = true;
    const bool jam = start->IsJamBoard;

    engine::Transform* tr = butterfly->transform();
    Vec3 from = tr->position();
    from.z -= 1;
    tr->SetPosition(from);
    Vec3 end = target->GetBoardPos();
    end.z -= 1;
    const Vec3 delta = end - from;
    const float len = Vec3(delta.x, delta.y, 0).Length();
    // If start and target share a position the length is 0. The guard avoids dividing by it, and
    // the zero direction also removes the sideways swing.
    const Vec3 d = len > 0 ? Vec3(delta.x / len, delta.y / len, 0) : Vec3{};
    tr->SetLocalRotationZ(AngleOf(d) + butterfly->ImageAngle);
    // Flight time follows distance within limits: a length of 1 gives 0.8 s, 3 gives 1 s, and 6
    // gives 1.6 s. The swing below grows with it, from a factor of 0.2 at the shortest time to 1.0
    // at the longest.
    const float T = std::clamp(len / 3.0f, 0.8f, 1.6f);
    const Vec3 side = Vec3(-d.y, d.x, 0) * (T - 0.6f);
    Sound("butterfly_ready");

    if (combine == ItemType::Line_X || combine == ItemType::Line_Y || combine == ItemType::Line_C) {
        // This line piece is made only to hand its look to SetLineSprite and goes straight back to
        // the pool.
        if (Item* look = start->CreateItem(combine, color)) {
            butterfly->SetLineSprite(look);
            if (ObjectPool::Instance) ObjectPool::Instance->Restore(look->gameObject());
        }
    } else if (combine == ItemType::Bomb) {
        if (EffectManager* fx = Effects()) fx->SignEffect(butterfly, T, 1);
    }

    // Picks at random which side the curve swings to first.
    const float sigma = engine::Random::Logic().Range(0, 2) == 0 ? 1.0f : -1.0f;
    engine::Sequence seq = engine::Tweens::NewSequence();
    seq.Insert(0, engine::Tweens::MoveBy(tr, delta, T).SetEase(engine::Ease::Linear));
    seq.Insert(0, engine::Tweens::Scale(tr, 1.75f, T / 2).SetEase(engine::Ease::OutCubic));
    seq.Insert(T / 2, engine::Tweens::Scale(tr, 1.0f, T / 2).SetEase(engine::Ease::InCubic));
    // The sideways moves are relative and add to the straight one. Their shares of +1/2, -1 and
    // +1/2 cancel out, so the butterfly ends exactly on the target. With T = 1 it is 0.2 to one
    // side at a quarter of the way, 0.2 to the other at three quarters, and 0 at the end. Changing
    // one share means changing the others.
    seq.Insert(0, engine::Tweens::MoveBy(tr, side * (sigma * T * 0.5f), T / 4).SetEase(engine::Ease::OutSine));
    seq.Insert(T / 4, engine::Tweens::MoveBy(tr, side * (-sigma * T), T / 2).SetEase(engine::Ease::InOutSine));
    seq.Insert(3 * T / 4, engine::Tweens::MoveBy(tr, side * (sigma * T * 0.5f), T / 4).SetEase(engine::Ease::InSine));
    // Shared ownership keeps the previous position alive for the update callback, which outlasts
    // this routine.
    auto last = std::make_shared<Vec3>(from);
    seq.OnUpdate([tr, butterfly, last] {
        const Vec3 p = tr->position();
        const Vec3 m = p - *last;
        // Turns the butterfly along its real path, swing included. A frame with almost no movement
        // keeps the old angle, since a zero step would turn it to angle 0.
        if (std::abs(m.x) + std::abs(m.y) > 1e-6f) tr->SetLocalRotationZ(AngleOf(m) + butterfly->ImageAngle);
        *last = p;
    });
    seq.OnComplete([this, butterfly, target, combine, color, jam] {
        // The reservation is lifted before the hit, so the hit and the carried effect meet the
        // cell in its ordinary state.
        target->IsItemBrusting = target->IsPanelBrusting = target->IsDropAnim = false;
        if (jam) target->JamPanelCreate(0);
        // Returns the butterfly to the pool only while it is still active, so one that has already
        // been put away is not restored twice.
        auto home = [butterfly] {
            if (ObjectPool::Instance && butterfly->gameObject()->activeSelf())
                ObjectPool::Instance->Restore(butterfly->gameObject());
        };
        ScoringHit(target);
        switch (combine) {
            case ItemType::Line_X: Ability_LineX(target, color); break;
            case ItemType::Line_Y: Ability_LineY(target, color); break;
            case ItemType::Line_C: Ability_Cross(target, color); break;
            case ItemType::Bomb:
                // The bomb is given the butterfly as its piece, so it must outlive this callback.
                // The bomb's completion sends it home, and the return skips the call below.
                StartRoutine(Co_Ability_Bomb(target, butterfly, 1, false, home));
                return;
            default: break;
        }
        home();
    });
}

// ---- target choice ---------------------------------------------------------------------------------

bool AbilityManager::IsMissionTargetBoard(Board* bd) {
    if (HasPanel(bd, PanelType::Bottle_Cage)) return false;
    // A cake quarter is refused once its Defence is below 2: at 2 it is still a target, at 1 it is
    // not. Cells without a cake panel pass.
    for (PanelType t : {PanelType::Cake_A, PanelType::Cake_B, PanelType::Cake_C, PanelType::Cake_D})
        if (Panel* p = bd->GetPanel(t); p && p->Defence < 2) return false;
    return true;
}

void AbilityManager::GetRemainCakeBoard(CakePanel* cake, std::vector<Board*>& list) {
    if (!cake || !cake->m_Board) return;
    Board* tl = cake->m_Board;
    // Walks the four cells from the panel's own cell as the top left corner and keeps those whose
    // cake panel has a Defence other than -1. Cells off the board are skipped.
    for (Board* q : {tl, tl->Right(), tl->Bottom(), tl->BottomRight()}) {
        if (!q) continue;
        Panel* p = q->GetPanel<CakePanel>();
        if (p && p->Defence != -1) list.push_back(q);
    }
}

void AbilityManager::GetMissionTargetBoards(MissionKind kind, std::vector<Board*>& list) {
    MatchManager* mm = Match();
    if (!mm) return;
    // Two tests cover most goals: pieceOf wants a piece of the given type that can burst now,
    // panelOf an idle cell with the given panel.
    auto pieceOf = [](Board* b, ItemType t) { return b->IsNowItemBrust() && b->m_item && b->m_item->m_ItemType == t; };
    auto panelOf = [this](Board* b, PanelType t) { return Idle(b) && HasPanel(b, t) && IsMissionTargetBoard(b); };
    for (Board* b : mm->m_ListBoard) {
        const int k = int(kind);
        bool take = false;
        if (k >= int(MissionKind::Red) && k <= int(MissionKind::Orange)) {
            // The goal's number is compared directly with the piece's colour number, so the colour
            // kinds and ColorType must keep matching values.
            take = pieceOf(b, ItemType::Normal) && int(b->m_item->m_Color) == k && IsMissionTargetBoard(b);
        } else if (IsFoodKind(kind)) {
            if (!b->m_item || !IsMissionTargetBoard(b)) continue;
            const int t = int(b->m_item->m_ItemType);
            // The kind asked for is not looked at here: any of the six food pieces counts. That is
            // why one call with StrawberryCake can serve every food goal.
            if (t < int(ItemType::Misson_Food1) || t > int(ItemType::Misson_Food6)) continue;
            // A food piece is not a target itself; the cells from its DropReference that can burst
            // are. A cell named by two food pieces is listed twice, which doubles its chance in
            // the draw.
            for (Board* fed : b->DropReference()) {
                if (!fed || !fed->IsNowBoardBrust()) continue;
                if (fed->IsCakeBoard) {
                    GetRemainCakeBoard(fed->GetPanel<CakePanel>(), list);
                } else {
                    list.push_back(fed);
                }
            }
            continue;
        } else {
            switch (kind) {
                case MissionKind::Donut: take = pieceOf(b, ItemType::Donut) && IsMissionTargetBoard(b); break;
                case MissionKind::Spiral: take = pieceOf(b, ItemType::Spiral) && IsMissionTargetBoard(b); break;
                case MissionKind::Bread: take = panelOf(b, PanelType::Bread_Block); break;
                case MissionKind::LollyCage: take = panelOf(b, PanelType::Lolly_Cage); break;
                case MissionKind::IceCage: take = panelOf(b, PanelType::Ice_Cage); break;
                case MissionKind::Cracker: take = panelOf(b, PanelType::Cracker); break;
                case MissionKind::Bottle: take = pieceOf(b, ItemType::Key) && IsMissionTargetBoard(b); break;
                case MissionKind::S_Tree: take = panelOf(b, PanelType::S_Tree); break;
                case MissionKind::TimeBomb: take = pieceOf(b, ItemType::TimeBomb) && IsMissionTargetBoard(b); break;
                case MissionKind::Wafer:
                    take = panelOf(b, PanelType::Wafer_floor) && b->IsNowPanelBrustDestroy();
                    break;
                case MissionKind::Bear: take = pieceOf(b, ItemType::JellyBear) && IsMissionTargetBoard(b); break;
                case MissionKind::IceCream: take = panelOf(b, PanelType::IceCream_Block); break;
                case MissionKind::Jam: {
                    if (!Idle(b) || b->IsJamBoard || b->IsPanelNeverMission() || !IsMissionTargetBoard(b)) break;
                    Panel* bottom = b->m_listPanel.empty() ? nullptr : b->m_listPanel.front();
                    // A cell with one panel or none qualifies outright. With more, the bottom one
                    // must be burstable and have Defence left: 1 is taken, 0 is not.
                    take = b->m_listPanel.size() <= 1 || (bottom && bottom->PanelBrust && bottom->Defence > 0);
                    break;
                }
                case MissionKind::Stele:
                    // Both the stele and its cover must still be there, and a ring on the cell
                    // rules it out.
                    take = Idle(b) && b->IsNowPanelBrustDestroy() && HasPanel(b, PanelType::Stele) &&
                           HasPanel(b, PanelType::Stele_Hide) && !HasPanel(b, PanelType::Ring) &&
                           IsMissionTargetBoard(b);
                    break;
                default: break;
            }
        }
        if (take) list.push_back(b);
    }
}

// Works down a list of preferences and goes on to the next step only while no cell has been found.
// The reserved cell is not marked here; that is left to the caller.
Board* AbilityManager::GetFlyTargetBoard(bool isJam) {
    MatchManager* mm = Match();
    MissionManager* ms = MissionManager::Instance;
    if (!mm) return nullptr;
    std::vector<Board*> L;
    // Without a mission manager the goal list is empty, and the choice starts at the key search.
    std::vector<MissionInfo> goals = ms ? ms->List_MsInfo_PC : std::vector<MissionInfo>{};
    auto open = [&goals](auto pred) {
        return std::any_of(goals.begin(), goals.end(), [&](const MissionInfo& g) { return g.count > 0 && pred(g.kind); });
    };
    // 1. The goals that send every butterfly one way.
    if (open([](MissionKind k) { return k == MissionKind::Stele; })) {
        // Only the first matching branch runs. If a stele goal is open but has no cell to offer,
        // wafer, jam and food are not tried in its place.
        GetMissionTargetBoards(MissionKind::Stele, L);
    } else if (open([](MissionKind k) { return k == MissionKind::Wafer; })) {
        GetMissionTargetBoards(MissionKind::Wafer, L);
    } else if (isJam) {
        GetMissionTargetBoards(MissionKind::Jam, L);
    } else if (open(IsFoodKind)) {
        GetMissionTargetBoards(MissionKind::StrawberryCake, L);
    }
    // 2. Every other open goal in list order.
    if (L.empty())
        for (const MissionInfo& g : goals) {
            if (g.count <= 0) continue;
            // These kinds belong to the first step and are not tried again. A jam goal therefore
            // guides only butterflies that start on jam.
            if (g.kind == MissionKind::Stele || g.kind == MissionKind::Wafer || g.kind == MissionKind::Jam ||
                IsFoodKind(g.kind))
                continue;
            // All remaining goals fill one list, so the draw is by cell and not by goal: ten red
            // pieces and two donuts give the donuts 2 chances in 12.
            GetMissionTargetBoards(g.kind, L);
        }
    // 3. Keys, when no bottle goal asks for them.
    if (L.empty() && std::none_of(goals.begin(), goals.end(),
                                  [](const MissionInfo& g) { return g.kind == MissionKind::Bottle; }))
        GetMissionTargetBoards(MissionKind::Bottle, L);
    // 4. Cells whose top panel can be destroyed now.
    if (L.empty())
        for (Board* b : mm->m_ListBoard) {
            if (b->IsItemBrusting || !b->IsNowPanelBrustDestroy()) continue;
            if (b->IsCakeBoard) {
                // Only the quarter with the Cake_A panel adds the cake's cells, so one cake is not
                // entered four times.
                if (Panel* p = b->GetPanel(PanelType::Cake_A)) GetRemainCakeBoard(dynamic_cast<CakePanel*>(p), L);
            } else {
                L.push_back(b);
            }
        }
    // 5. Any piece that can burst now.
    if (L.empty())
        for (Board* b : mm->m_ListBoard)
            if (b->IsNowItemBrust() && b->m_item->gameObject()->activeSelf()) L.push_back(b);
    // With no target at all, the caller ends before it creates a butterfly.
    if (L.empty()) return nullptr;
    return L[size_t(engine::Random::Logic().Range(0, int(L.size())))];
}
