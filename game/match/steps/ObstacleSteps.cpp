/*
 * Gives the obstacles their turn after a player's move, in a fixed chain: TimeBomb, IceCream,
 * ConveyerBelt, Chameleon, MagicColor, BearJump, BearSpawn, then Mission. A step with nothing to
 * do passes on at once or in its next frame. A step with animations counts the running ones, and
 * its Step_Process passes on when the count is back at zero. When a colour change, a jump or a
 * spawn ends, its cell is flagged with IsMatchingCheck, and the Mission step returns to Matching
 * if it finds such a cell.
 */
#include "game/match/steps/ObstacleSteps.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/Panel.h"
#include "game/board/items/GoalItems.h"
#include "game/board/items/NormalItem.h"
#include "game/board/items/SpecialItems.h"
#include "game/board/panels/ConveyerBeltPanel.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/board/panels/PassivePanels.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/EffectManager.h"

using engine::Tweens::Scale;

static void PlaySfx(const char* clip) {
    SoundManager::Instance()->PlayEffect(clip);
}

// ---- TimeBomb --------------------------------------------------------------------------------

void TimeBombStep::Step_Play() {
    // The gate for the whole chain: on true the step has already been changed to Mission. The
    // later steps do not ask again.
    if (SpecialItmeStep_Before()) return;
    if (TimeBombItem::m_Count > 0) {
        for (Board* bd : MatchMgr->m_ListBoard) {
            auto* bomb = dynamic_cast<TimeBombItem*>(bd->m_item);
            // Only the first bomb that has run down is recorded. The chain still goes on, and
            // failing is decided in the Mission step.
            if (!bomb || bomb->m_TimeBombCnt() > 0) continue;
            board = bd;
            MissionMgr->IsTimeBombOver = true;
            MissionMgr->TimeBombOver = bomb;
            break;
        }
    }
    MatchMgr->SetStep(StepType::IceCream);
}

// ---- IceCream --------------------------------------------------------------------------------

void IceCreamStep::Step_Init() {
    IceCream_Interval = 0;
    IceCreamCreator_Interval = 0;
    IceCreamPanel::m_IceCreamBrust = false;
}

void IceCreamStep::Step_Play() {
    bool blocks = IceCreamPanel::m_Count > 0;
    bool creators = IceCreamCreatorPanel::m_Count > 0;
    if (!blocks && !creators) {
        MatchMgr->SetStep(StepType::ConveyerBelt);
        return;
    }
    // A set m_IceCreamBrust stops growth for this move and restarts both counts, so with an
    // interval of 3 that kind comes due again three turns later at the earliest.
    if (IceCreamPanel::m_IceCreamBrust) {
        IceCream_Interval = 0;
        IceCreamCreator_Interval = 0;
        IceCreamPanel::m_IceCreamBrust = false;
        MatchMgr->SetStep(StepType::ConveyerBelt);
        return;
    }
    if (blocks) ++IceCream_Interval;
    if (creators) ++IceCreamCreator_Interval;
    const Stage& st = *MatchMgr->m_CSD;
    // An interval of 0 (or less) means that kind never spreads.
    const bool blockDue = st.IceCream_Interval > 0 && IceCream_Interval >= st.IceCream_Interval;
    const bool creatorDue = st.IceCreamCreator_Interval > 0 && IceCreamCreator_Interval >= st.IceCreamCreator_Interval;
    if (blockDue || creatorDue) {
        // Either kind coming due resets both counts: with both on the board, creators at 2 and
        // blocks at 3, the creators come due first and the blocks' count does not reach 3. Sources
        // of both kinds are gathered below, whichever was due.
        IceCream_Interval = 0;
        IceCreamCreator_Interval = 0;
        struct Pair {
            Panel* source;
            Board* target;
        };
        std::vector<Pair> pairs;
        for (Board* bd : MatchMgr->m_ListBoard) {
            if (bd->IsPanelCage()) continue;
            for (Panel* p : bd->m_listPanel) {
                if (!dynamic_cast<IceCreamPanel*>(p) && !dynamic_cast<IceCreamCreatorPanel*>(p)) continue;
                for (int side = 0; side < 4; ++side) {
                    // top, bottom, left, right
                    static constexpr SQR_DIR kOrder[4] = {SQR_DIR::TOP, SQR_DIR::BOTTOM, SQR_DIR::LEFT,
                                                          SQR_DIR::RIGHT};
                    Board* n = bd->At(kOrder[side]);
                    if (!n || !n->IsNowItemBrust() || !dynamic_cast<NormalItem*>(n->m_item) ||
                        !n->IsPanelDestory() || n->GetConveyerBeltPanel())
                        continue;
                    // One entry for each source and target, so a cell that touches three sources
                    // has three chances to be picked.
                    pairs.push_back({p, n});
                }
            }
        }
        if (!pairs.empty()) {
            const Pair& pick = pairs[size_t(engine::Random::Logic().Range(0, int(pairs.size())))];
            // One cell grows per turn. Ice cream passes on its own Defence and a creator gives 1;
            // the same number is reported to the goals, so a source with Defence 2 reports 2.
            int def = dynamic_cast<IceCreamPanel*>(pick.source) ? pick.source->Defence : 1;
            Board* t = pick.target;
            t->ItemDestroy();
            t->GenPanel(PanelType::IceCream_Block, def, 0, "");
            if (!t->m_listPanel.empty()) {
                engine::Transform* tr = t->m_listPanel.back()->transform();
                tr->SetLocalScale({0.25f, 0.25f, 0.25f});
                Scale(tr, 1.0f, 0.5f).SetEase(engine::Ease::OutBack);
            }
            MissionMgr->MissionPlusCount(MissionType::IceCream, MissionKind::IceCream, def);
            PlaySfx("icecream_grows");
        }
    }
    MatchMgr->SetStep(StepType::ConveyerBelt);
}

// ---- ConveyerBelt ----------------------------------------------------------------------------

void ConveyerBeltStep::Step_Play() {
    m_MoveCnt = 0;
    if (Board::ListConveyerBeltPanel.empty()) {
        MatchMgr->SetStep(StepType::Chameleon);
        return;
    }
    // Every cell hands its piece over before any cell takes one.
    const std::vector<ConveyerBeltPanel*> belts = Board::ListConveyerBeltPanel;
    for (ConveyerBeltPanel* belt : belts) belt->ConveyerBeltInItSetting();
    for (ConveyerBeltPanel* belt : belts) {
        // Counted before the move starts, so that a callback that comes at once still balances.
        ++m_MoveCnt;
        belt->ConveyerBeltMove([this] { --m_MoveCnt; });
    }
}

// The arrows are switched off only after the last belt has reported its end.
void ConveyerBeltStep::Step_Process() {
    if (m_MoveCnt > 0) return;
    for (ConveyerBeltPanel* belt : Board::ListConveyerBeltPanel) belt->SetArrow(false);
    MatchMgr->SetStep(StepType::Chameleon);
}

// ---- Chameleon -------------------------------------------------------------------------------

void ChameleonStep::Step_Play() {
    if (ChameleonItem::m_Count <= 0) {
        MatchMgr->SetStep(StepType::MagicColor);
        return;
    }
    PlaySfx("chameleon_changed");
    // The two colours as ARGB words: white see-through and white.
    auto argb = [](uint32_t v) {
        // For example, 0x00FFFFFF gives red, green and blue 1 and alpha 0.
        return engine::Color(((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f,
                             ((v >> 24) & 255) / 255.f);
    };
    const engine::Color hidden = argb(m_Change_Color);
    const engine::Color shown = argb(m_Origin_Color);
    for (Board* bd : MatchMgr->m_ListBoard) {
        auto* cham = dynamic_cast<ChameleonItem*>(bd->m_item);
        if (!cham) continue;
        board = bd;
        ++AnimCnt;
        // The old look stays on a copy that fades out while the new colour fades in.
        Item* copy = bd->CreateItem(cham->m_ItemType, cham->m_Color);
        // The copy is made before SetColorRandomOther, while the old colour can still be read.
        // During the change both use sprite colour + 5, and afterwards the piece gets colour - 1:
        // a colour value of 3 shows sprite 8, then 2.
        if (copy) {
            copy->transform()->SetPosition(cham->transform()->position());
            copy->transform()->SetLocalRotationZ(cham->transform()->localRotationZ());
            copy->SetSprite(int(cham->m_Color) + 5);
        }
        cham->SetColorRandomOther();
        cham->SetSprite(int(cham->m_Color) + 5);
        engine::SpriteRenderer* sr = cham->m_SpriteRender;
        if (sr) sr->SetColor(hidden);
        engine::Sequence seq = engine::Tweens::NewSequence();
        if (sr)
            seq.Insert(0.0f, engine::Tweens::ColorTo([sr] { return sr->color(); },
                                                     [sr](engine::Color c) { sr->SetColor(c); }, shown, 0.6f,
                                                     cham->gameObject()->handle()));
        if (copy && copy->m_SpriteRender) {
            engine::SpriteRenderer* csr = copy->m_SpriteRender;
            engine::Transform* pic = csr->transform();
            seq.Insert(0.0f, engine::Tweens::ColorTo([csr] { return csr->color(); },
                                                     [csr](engine::Color c) { csr->SetColor(c); }, hidden, 0.6f,
                                                     copy->gameObject()->handle()));
            seq.Insert(0.0f, Scale(pic, 1.3f, 0.3f));
            seq.Insert(0.3f, Scale(pic, 1.0f, 0.3f));
        }
        seq.AppendInterval(0.0f);
        // The piece may have left the cell during the 0.6 seconds, so its look is set only if it
        // still belongs to bd. The cell is flagged and the count goes down in either case, because
        // Step_Process waits for the count.
        seq.OnComplete([this, cham, copy, bd, shown] {
            if (copy) {
                if (copy->m_SpriteRender) {
                    copy->m_SpriteRender->SetColor(shown);
                    copy->m_SpriteRender->transform()->SetLocalScale({1, 1, 1});
                }
                copy->Destroy();
            }
            if (cham->m_Board == bd) {
                if (cham->m_SpriteRender) cham->m_SpriteRender->SetColor(shown);
                cham->SetSprite(int(cham->m_Color) - 1);
            }
            bd->IsMatchingCheck = true;
            --AnimCnt;
        });
    }
}

void ChameleonStep::Step_Process() {
    if (AnimCnt <= 0) MatchMgr->SetStep(StepType::MagicColor);
}

// ---- MagicColor ------------------------------------------------------------------------------

void MagicColorStep::Step_Play() {
    if (Board::ListMagicColorBoard.empty()) {
        MatchMgr->SetStep(StepType::BearJump);
        return;
    }
    for (Board* bd : Board::ListMagicColorBoard) {
        Item* it = bd->m_item;
        // Pieces without a colour stay out of both the change and the count.
        if (!it || it->m_Color == ColorType::None) continue;
        ++AnimCnt;
        auto* panel = bd->GetPanel<MagicColorPanel>();
        if (panel) panel->PlayEffect();
        engine::Transform* tr = it->transform();
        // The piece shrinks for 0.3 seconds, changes colour at scale 0, where the switch cannot be
        // seen, and grows again for 0.3. Join runs each turn beside the scaling appended just
        // before it.
        engine::Sequence seq = engine::Tweens::NewSequence();
        seq.Append(Scale(tr, 0.0f, 0.3f).SetEase(engine::Ease::Linear));
        seq.Join(engine::Tweens::RotateZ(tr, -360.0f, 0.3f).SetEase(engine::Ease::OutCirc));
        seq.AppendCallback([it] {
            PlaySfx("mcolor");
            it->SetColorRandomOther();
        });
        seq.Append(Scale(tr, 1.0f, 0.3f).SetEase(engine::Ease::Linear));
        seq.Join(engine::Tweens::RotateZ(tr, 0.0f, 0.3f).SetEase(engine::Ease::InCirc));
        seq.OnComplete([this, it, bd] {
            if (it->m_Board == bd) {
                it->ResetSprite();
                it->transform()->SetLocalRotationZ(0);
            }
            bd->IsMatchingCheck = true;
            --AnimCnt;
        });
    }
}

void MagicColorStep::Step_Process() {
    if (AnimCnt <= 0) MatchMgr->SetStep(StepType::BearJump);
}

// ---- BearJump --------------------------------------------------------------------------------

void BearJumpStep::Step_Init() {
    JumpCnt = 0;
    board = nullptr;
    top_board = nullptr;
    Bears.clear();
}

// Static, so that the gate in BaseStep can call it without the step object. Each bear becomes a
// plain piece of its own colour.
void BearJumpStep::ReplaceBear() {
    MatchManager* mm = MatchManager::Instance;
    if (!mm) return;
    for (Board* bd : mm->m_ListBoard) {
        auto* bear = dynamic_cast<JellyBearItem*>(bd->m_item);
        if (!bear) continue;
        bd->GenItem(ItemType::Normal, bear->m_Color, false, false);
        if (EffectManager::Instance) EffectManager::Instance->ItemChangeEffect(bd->GetBoardPos());
        PlaySfx("bear_goal");
    }
}

// A stage without a Bear goal does not count as met, whatever its left count reads.
bool BearJumpStep::BearGoalMet() {
    MatchManager* mm = MatchManager::Instance;
    MissionManager* ms = MissionManager::Instance;
    if (!mm || !ms || !mm->m_CSD || !mm->m_CSD->isBearMission || !ms->HasMission(MissionKind::Bear)) return false;
    return ms->GetMissionLeftCnt(MissionType::Bear, MissionKind::Bear) <= 0;
}

void BearJumpStep::Step_Play() {
    Bears.clear();
    JumpCnt = 0;
    // With the goal met the bears are replaced and none jumps; JumpCnt stays 0, so Step_Process
    // moves on.
    if (BearGoalMet() && JellyBearItem::m_Count > 0) {
        ReplaceBear();
        return;
    }
    if (JellyBearItem::m_Count <= 0) return;
    for (Board* bd : MatchMgr->m_ListBoard) {
        auto* bear = dynamic_cast<JellyBearItem*>(bd->m_item);
        if (!bear || !bd->IsPanelItemDrop()) continue;
        board = bd;
        Board* up = bd->GetDropBoard();
        top_board = up;
        // The bear trades places with the piece in the cell from GetDropBoard; if that cell holds
        // another bear or no piece, it stays where it is. With no such cell, or on a warp exit, it
        // turns into a plain piece, unless it stands on a belt.
        if (up && !bd->IsWarpOutBoard) {
            Item* other = up->m_item;
            if (!other || !up->IsPanelItemDrop() || dynamic_cast<JellyBearItem*>(other)) continue;
            // A bear moved to a cell further on in the list is met again there; Bears keeps it
            // from jumping twice.
            if (std::find(Bears.begin(), Bears.end(), bear) != Bears.end()) continue;
            Bears.push_back(bear);
            ++JumpCnt;
            PlaySfx("bear_jump");
            // The two pieces change cells at once; the animation follows.
            bd->m_item = other;
            other->m_Board = bd;
            up->m_item = bear;
            bear->m_Board = up;
            engine::Vec3 pb = bd->GetBoardPos();
            engine::Vec3 pu = up->GetBoardPos();
            engine::Transform* bt = bear->transform();
            engine::Sequence seq = engine::Tweens::NewSequence();
            seq.Insert(0.0f, engine::Tweens::ScaleY(bt, 0.8f, 0.1f).SetEase(engine::Ease::InQuart));
            seq.Insert(0.1f, engine::Tweens::ScaleY(bt, 1.1f, 0.3f).SetEase(engine::Ease::OutQuart));
            seq.Insert(0.4f, engine::Tweens::ScaleY(bt, 1.0f, 0.1f).SetEase(engine::Ease::InQuart));
            seq.Insert(0.0f,
                       engine::Tweens::Move(other->transform(), pb, 0.5f).SetEase(engine::Ease::OutQuart));
            seq.Insert(
                0.0f,
                engine::Tweens::Move(bt, {pu.x, pu.y, pu.z - 0.3f}, 0.5f).SetEase(engine::Ease::InOutBack));
            seq.Insert(0.1f, engine::Tweens::ScaleX(bt, 0.9f, 0.1f).SetEase(engine::Ease::OutQuart));
            seq.Insert(0.4f, engine::Tweens::ScaleX(bt, 1.0f, 0.1f).SetEase(engine::Ease::OutQuart));
            seq.OnComplete([this, bd, up, bear] {
                // Both cells hold a different piece now, so both are checked for matches. The jump
                // ends 0.3 off in z, and the position is reset only if the bear is still in that
                // cell.
                bd->IsMatchingCheck = true;
                up->IsMatchingCheck = true;
                if (bear->m_Board == up) bear->ResetPosition();
                --JumpCnt;
            });
        } else if (!bd->GetConveyerBeltPanel()) {
            bd->GenItem(ItemType::Normal, bear->m_Color, false, false);
            PlaySfx("bear_goal");
        }
    }
}

void BearJumpStep::Step_Process() {
    if (JumpCnt <= 0) MatchMgr->SetStep(StepType::BearSpawn);
}

// ---- BearSpawn -------------------------------------------------------------------------------

void BearSpawnStep::Step_Init() {
    SpwanCnt = 0;
    Bear_Interval = 0;
    List_PanelIndex.clear();
}

// Pieces that a new bear does not replace while other start cells are left to draw from.
static bool IsSpecialPiece(const Item* it) {
    return dynamic_cast<const LineXItem*>(it) || dynamic_cast<const LineYItem*>(it) ||
           dynamic_cast<const LineCItem*>(it) || dynamic_cast<const BombItem*>(it) ||
           dynamic_cast<const RainbowItem*>(it) || dynamic_cast<const ButterFlyItem*>(it);
}

void BearSpawnStep::Step_Play() {
    const Stage& st = *MatchMgr->m_CSD;
    bool goalOpen =
        !st.isBearMission || MissionMgr->GetMissionLeftCnt(MissionType::Bear, MissionKind::Bear) > 0;
    // The interval count stands still while there is no start panel, the goal is met or the board
    // has its full number of bears. A stage that is no bear mission counts as open.
    if (Board::ListBearStartPanel.empty() || !goalOpen || JellyBearItem::m_Count >= st.Bear_MaxExist) {
        SpecialItemStep_After();
        return;
    }
    ++Bear_Interval;
    // With an interval of 3, two turns only count and the third spawns; 0 or 1 spawns at every
    // turn that gets here.
    if (Bear_Interval < st.Bear_Interval) {
        SpecialItemStep_After();
        return;
    }
    Bear_Interval = 0;
    List_PanelIndex.clear();
    for (size_t i = 0; i < Board::ListBearStartPanel.size(); ++i) {
        Panel* p = Board::ListBearStartPanel[i];
        if (p && p->m_Board && p->m_Board->m_item) List_PanelIndex.push_back(int(i));
    }
    // A count of 0 or less means one bear. The test above leaves room for at least one: with a
    // maximum of 5, 4 bears present and a count of 3, n becomes 1.
    int n = st.Bear_SpawnCnt <= 0 ? 1 : st.Bear_SpawnCnt;
    n = std::min(n, st.Bear_MaxExist - JellyBearItem::m_Count);
    // Each draw is struck off before its tests, so the loop ends even if no cell fits. A cell with
    // a bear is passed over, and so is a special piece while other candidates remain; the last
    // candidate is taken even if it is special.
    while (n > 0 && !List_PanelIndex.empty()) {
        int k = engine::Random::Logic().Range(0, int(List_PanelIndex.size()));
        Panel* p = Board::ListBearStartPanel[size_t(List_PanelIndex[size_t(k)])];
        List_PanelIndex.erase(List_PanelIndex.begin() + k);
        Board* bd = p->m_Board;
        Item* it = bd->m_item;
        if (!it || dynamic_cast<JellyBearItem*>(it)) continue;
        if (!List_PanelIndex.empty() && IsSpecialPiece(it)) continue;
        ColorType color = ColorType::Rnd;
        // Tutorial colours are used up from the front, and taking the last one switches the seed
        // off.
        if (Board::IsTutorialSeed && !Board::ListSeed.empty()) {
            color = Board::ListSeed.front();
            Board::ListSeed.erase(Board::ListSeed.begin());
            if (Board::ListSeed.empty()) Board::IsTutorialSeed = false;
        }
        Item* bear = bd->GenItem(ItemType::JellyBear, color, false, false);
        // Counted before the result is looked at: a null bear takes the count back at once,
        // otherwise the end of the tween does.
        ++SpwanCnt;
        PlaySfx("bear_jump");
        p->PlaySpriteAni();
        if (bear) {
            engine::Transform* tr = bear->transform();
            tr->SetLocalScale({0, 0, 0});
            Scale(tr, 1.0f, 0.5f).SetEase(engine::Ease::OutBack).OnComplete([this, bd] {
                bd->IsMatchingCheck = true;
                --SpwanCnt;
            });
        } else {
            --SpwanCnt;
        }
        --n;
    }
}

void BearSpawnStep::Step_Process() {
    // This also passes on when no start cell could be used, as the count is then still 0.
    if (SpwanCnt <= 0) SpecialItemStep_After();
}
