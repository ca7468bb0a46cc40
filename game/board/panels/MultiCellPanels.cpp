/*
 * Runs the hits on obstacles that span several cells and clears their cells when they finish. Cake
 * quarters take their own hits but count them in the top-left quarter, which hands the explosion
 * to the ability manager and empties the four cells in its callback. The jewel tree plays an
 * accepted hit as a routine and refuses others until that routine ends. A cover that reaches 0
 * frees its cell and then tries the stele beneath, which leaves only when no cell of its shape is
 * covered. The stele's cell list has to be filled after Init, because Init empties it.
 */
#include "game/board/panels/MultiCellPanels.h"

#include <algorithm>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/core/SoundManager.h"
#include "game/core/Stage.h"
#include "game/match/AbilityManager.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/EffectManager.h"

namespace {
void Play(const char* clip) {
    if (auto* snd = SoundManager::Instance()) snd->PlayEffect(clip);
}

EffectManager* Fx() {
    return EffectManager::Instance;
}
}  // namespace

// ---- cake ------------------------------------------------------------------------------------

void CakePanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
    CakePanel_A = nullptr;
    if (type == PanelType::Cake_A) {
        CakePanel_A = this;
    } else if (board) {
        // Each other quarter looks back to the top-left cell: B lies right of it, C below it and D
        // diagonally below right. The Cake_A panel must already be on that cell, or the link stays
        // null and hits on this quarter do not count towards the explosion.
        Board* a = type == PanelType::Cake_B   ? board->Left()
                   : type == PanelType::Cake_C ? board->Top()
                   : type == PanelType::Cake_D ? board->TopLeft()
                                               : nullptr;
        if (a) CakePanel_A = dynamic_cast<CakePanel*>(a->GetPanel(PanelType::Cake_A));
    }
    CakeBrustCnt = 0;
    CakePanelAbility = false;
}

void CakePanel::Brust(Board* arroundRoot, BrustComplete Complete) {
    // While a cake explodes, no cake takes the blast's hits on its neighbours.
    if (CakePanelAbility && arroundRoot) {
        if (Complete) Complete(false, this);
        return;
    }
    Defence -= 1;
    SetSprite(Defence);
    if (Fx() && m_Board) Fx()->CakeEffect(m_Board->GetBoardPos(), 0);
    Play("defense_destroy");
    if (Complete) Complete(true, this);
    // Complete has already run with the value 1 when it becomes -1. A quarter set up with 3 goes
    // to 2, then to 1 and at once to -1: two hits, so four such quarters give the eight that set
    // off the cake.
    if (Defence == 1) Defence = -1;
    // The test is for equality, so the explosion starts once even if more hits are counted
    // afterwards.
    if (CakePanel_A && ++CakePanel_A->CakeBrustCnt == kHitsToExplode) CakePanel_A->Explode();
}

void CakePanel::Explode() {
    Board* anchor = m_Board;
    if (!anchor || !AbilityManager::Instance) {
        engine::Log::Error("CakePanel::Explode: no cell or no ability manager");
        return;
    }
    // The callback holds the anchor cell and not this panel, because it destroys this very quarter
    // as well. The quarters are looked up only when the callback runs, so one that is already gone
    // is skipped while its cell is still released and checked for matches.
    AbilityManager::Instance->Ability_CakePanel(anchor, [anchor] {
        for (Board* b : {anchor->Right(), anchor->Bottom(), anchor->BottomRight(), anchor}) {
            if (!b) continue;
            if (auto* quarter = b->GetPanel<CakePanel>()) b->PanelDestroy(quarter);
            b->IsCakeBoard = false;
            b->IsMatchingCheck = true;
        }
    });
}

// ---- jewel tree --------------------------------------------------------------------------------

void JewelTreePanel::Awake() {
    Panel::Awake();
    m_ListJewel.clear();
    for (int k = 0; k < 4; ++k)
        if (engine::Transform* t = transform()->Find("Jewel" + std::to_string(k)))
            if (auto* sr = t->gameObject()->GetComponent<engine::SpriteRenderer>()) m_ListJewel.push_back(sr);
}

void JewelTreePanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
    // A routine cut short would leave this set, and a reused tree would then refuse its hits.
    IsProcess = false;
    Init();
}

// Also run in the middle of the fourth hit, so it leaves IsProcess alone. The scale is not
// restored here but when a jewel is lit again.
void JewelTreePanel::Init() {
    JewelCnt = 0;
    for (engine::SpriteRenderer* j : m_ListJewel)
        if (j) {
            j->SetAlpha(1);
            j->gameObject()->SetActive(false);
        }
}

// A hit is refused while the previous one still plays or once the missions are clear. An accepted
// hit is answered by the routine at its end, and there too with false.
void JewelTreePanel::Brust(Board*, BrustComplete Complete) {
    MissionManager* ms = MissionManager::Instance;
    if (IsProcess || (ms && ms->CheckMissionClear())) {
        if (Complete) Complete(false, this);
        return;
    }
    StartRoutine(Co_Tree(std::move(Complete)));
}

engine::Routine JewelTreePanel::Co_Tree(BrustComplete Complete) {
    IsProcess = true;
    const int n = int(m_ListJewel.size());
    if (n > 0) {
        // The search starts at a random jewel and wraps round to the first unlit one: with n = 4
        // and r = 2 it tries 2, 3, 0, 1 and passes over those already lit.
        const int r = engine::Random::Logic().Range(0, n);
        for (int i = 0; i < n; ++i) {
            engine::SpriteRenderer* j = m_ListJewel[size_t((r + i) % n)];
            if (!j || j->gameObject()->activeSelf()) continue;
            j->gameObject()->SetActive(true);
            // The fourth hit shrinks the jewels to 0, so the scale has to be set back before one
            // is shown again.
            j->transform()->SetLocalScale({1, 1, 1});
            j->SetAlpha(0);
            engine::Tweens::AlphaTo([j] { return j->color(); }, [j](engine::Color c) { j->SetColor(c); }, 1.0f,
                                    0.4f, gameObject()->handle());
            if (Fx()) Fx()->JewelTreeEffect(j->transform()->position());
            break;
        }
    }
    Shake(0.03f);
    ++JewelCnt;
    Play("cre_candy2");
    co_await engine::WaitForSeconds(0.3f);
    if (JewelCnt != 4) {
        IsProcess = false;
        if (Complete) Complete(false, this);
        co_return;
    }

    co_await engine::WaitForSeconds(0.3f);
    for (engine::SpriteRenderer* j : m_ListJewel)
        if (j) engine::Tweens::Scale(j->transform(), 0.0f, 0.2f).SetEase(engine::Ease::OutBounce);
    co_await engine::WaitForSeconds(0.2f);

    // The four prepared pieces stand on the jewels, then jump to four plain pieces of the board.
    MatchManager* mm = MatchManager::Instance;
    const Stage* st = m_Board ? m_Board->m_stage : nullptr;
    std::vector<Item*> prepared;
    for (int k = 0; k < 4 && st && m_Board; ++k) {
        // A piece that cannot be made is left out, so prepared may hold fewer than four and its
        // index need not match the jewel's.
        Item* it = m_Board->CreateItem(st->JewelTreeItem[size_t(k)], st->JewelTreeItemColor[size_t(k)]);
        if (!it) continue;
        engine::Vec3 p = k < n && m_ListJewel[size_t(k)] ? m_ListJewel[size_t(k)]->transform()->position()
                                                          : m_Board->GetBoardPos();
        it->transform()->SetPosition({p.x, p.y, p.z - 1});
        it->transform()->SetLocalScale({1, 1, 1});
        if (Fx()) Fx()->ItemChangeEffect(it->transform()->position());
        prepared.push_back(it);
    }
    Play("tm");
    Init();
    co_await engine::WaitForSeconds(0.3f);

    std::vector<Board*> targets = mm ? mm->GetNormalItemBoards(int(prepared.size())) : std::vector<Board*>{};
    Play("blockchange");
    auto arrived = std::make_shared<int>(0);  // outlives this routine if the tree leaves
    for (size_t k = 0; k < targets.size() && k < prepared.size(); ++k) {
        Board* t = targets[k];
        t->IsItemBrusting = true;
        t->IsDropAnim = true;
        engine::Transform* tr = prepared[k]->transform();
        engine::Vec3 to = t->GetBoardPos();
        to.z -= 1;
        auto seq = engine::Tweens::NewSequence();
        // Growth takes the first 0.4 s and shrinking the second, so the piece is back at its
        // normal size as the 0.8 s jump lands.
        seq.Insert(0, engine::Tweens::Scale(tr, 1.5f, 0.4f).SetEase(engine::Ease::OutCubic));
        seq.Insert(0.4f, engine::Tweens::Scale(tr, 1.0f, 0.4f).SetEase(engine::Ease::InCubic));
        seq.Insert(0, engine::Tweens::Jump(tr, to, 2.0f, 1, 0.8f).SetEase(engine::Ease::Linear));
        seq.OnComplete([arrived] { ++*arrived; });
    }
    const int want = int(std::min(targets.size(), prepared.size()));
    while (*arrived < want) co_await engine::WaitForNextFrame();
    for (int k = 0; k < want; ++k) {
        Board* t = targets[size_t(k)];
        // The flying piece only carries the type and colour: the cell generates its own piece from
        // them, and all prepared ones, including those without a target, are destroyed below.
        t->GenItem(prepared[size_t(k)]->m_ItemType, prepared[size_t(k)]->m_Color, false, false);
        if (Fx()) Fx()->ItemChangeEffect(t->GetBoardPos());
        t->IsItemBrusting = false;
        t->IsDropAnim = false;
        t->IsMatchingCheck = true;
    }
    Play("tm");
    for (Item* it : prepared) it->Destroy();
    IsProcess = false;
    if (Complete) Complete(false, this);
}

// ---- stele -------------------------------------------------------------------------------------

engine::Vec3 StelePanel::GetCorrectPos(int steletype) {
    // Moves the sprite from the anchor cell to the middle of the shape: 0.36, half a cell, for
    // each cell beyond the first. 3X2 has two extra columns and one extra row, giving 0.72 and
    // -0.36; an unknown type stays on the anchor.
    switch (static_cast<SteleType>(steletype)) {
        case SteleType::Stele_2X1:
            return {0.36f, 0, 0};
        case SteleType::Stele_1X2:
            return {0, -0.36f, 0};
        case SteleType::Stele_2X2:
            return {0.36f, -0.36f, 0};
        case SteleType::Stele_3X2:
            return {0.72f, -0.36f, 0};
        case SteleType::Stele_2X3:
            return {0.36f, -0.72f, 0};
    }
    return {0, 0, 0};
}

void StelePanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
    m_ListSteleBoard.clear();
    if (m_SpriteRender) m_SpriteRender->transform()->SetLocalPosition(GetCorrectPos(def));
}

// Needs the panel on its cell, so it has to follow Init. The panel's own cell is the top-left one
// of the shape, and positions for which the match manager returns no cell are left out.
void StelePanel::SetSteleBoards(SteleType type) {
    m_ListSteleBoard.clear();
    MatchManager* mm = MatchManager::Instance;
    if (!m_Board || !mm) return;
    const int x = m_Board->X, y = m_Board->Y;
    auto add = [&](int dx, int dy) {
        if (Board* b = mm->GetBoard(x + dx, y + dy)) m_ListSteleBoard.push_back(b);
    };
    switch (type) {
        case SteleType::Stele_2X1:
            add(0, 0), add(1, 0);
            break;
        case SteleType::Stele_1X2:
            add(0, 0), add(0, 1);
            break;
        case SteleType::Stele_2X2:
            add(0, 0), add(1, 0), add(0, 1), add(1, 1);
            break;
        case SteleType::Stele_3X2:
            add(0, 0), add(1, 0), add(2, 0), add(0, 1), add(1, 1), add(2, 1);
            break;
        case SteleType::Stele_2X3:
            add(0, 0), add(0, 1), add(0, 2), add(1, 0), add(1, 1), add(1, 2);
            break;
    }
}

// Acts only once the whole shape is uncovered; Complete is not called in either case. The panel is
// stacked on each cell of the shape, so it must come out of every list before it is destroyed, or
// the other cells would keep a pointer to it.
void StelePanel::Brust(Board*, BrustComplete) {
    // Covered while any cell of the shape still has a cover with layers left.
    for (Board* b : m_ListSteleBoard)
        for (Panel* p : b->m_listPanel)
            if (p->m_PanelType == PanelType::Stele_Hide && p->Defence > 0) return;
    Board* anchor = m_Board;
    std::vector<Board*> cells = m_ListSteleBoard;
    MissionApply();
    if (MatchManager::Instance && anchor) MatchManager::Instance->ScoreTextShow(DestoryScore, anchor, ColorType::None);
    for (Board* b : cells) {
        auto it = std::find(b->m_listPanel.begin(), b->m_listPanel.end(), static_cast<Panel*>(this));
        if (it != b->m_listPanel.end()) b->m_listPanel.erase(it);
        b->IsMatchingCheck = true;
    }
    if (anchor) anchor->PanelDestroy(this);  // off its last stack and back to the pool
}

void StelePanel::MissionApply() {
    MissionManager* ms = MissionManager::Instance;
    if (!ms) return;
    ms->MissionApply_Stele(m_SpriteRender ? m_SpriteRender->gameObject() : gameObject(), MissionType::OrderN,
                           MissionKind::Stele, Defence);
    if (ms->GetMissionLeftCnt(MissionType::OrderN, MissionKind::Stele) > 0) return;
    // The last stele is out: every cover left on the board goes with it.
    MatchManager* mm = MatchManager::Instance;
    if (!mm) return;
    for (Board* b : mm->m_ListBoard) {
        Panel* cover = b->GetPanel(PanelType::Stele_Hide);
        if (!cover || cover->Defence <= 0) continue;  // a cover at 0 is leaving by its own hit
        b->IsSteleHide = false;
        if (Fx()) Fx()->SteleHideEffect(b->GetBoardPos(), cover->Defence);
        Play("w_crush");
        // Removed directly and not through Brust, so these covers do not start CheckSteleClear
        // again.
        b->PanelDestroy(cover);
        b->IsMatchingCheck = true;
    }
}

void SteleHidePanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
}

void SteleHidePanel::Brust(Board*, BrustComplete Complete) {
    Defence -= 1;
    SetSprite(Defence);
    if (Fx() && m_Board) Fx()->SteleHideEffect(m_Board->GetBoardPos(), Defence);
    Play("w_crush");
    // The stele is tried before Complete, when this cover may still be on the cell. That works
    // because the stele's test looks for covers above 0: a cover going from 1 to 0 no longer
    // blocks it.
    if (Defence == 0) CheckSteleClear();
    if (Complete) Complete(true, this);
}

void SteleHidePanel::CheckSteleClear() {
    if (!m_Board) return;
    m_Board->IsSteleHide = false;
    if (Panel* stele = m_Board->GetPanel(PanelType::Stele)) stele->Brust(nullptr, [](bool, Panel*) {});
}
