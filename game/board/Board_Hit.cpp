// Hits on a cell: piece bursts, combined bursts, takes, hits on the four neighbours, panel
// hits, the score popup, jam and what a burst mystery piece becomes.
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/board/Panel.h"
#include "game/core/Stage.h"
#include "game/match/MatchManager.h"

namespace {

// A null manager is tolerated, and a manager already in Matching is left alone, so a burst that
// ends during matching does not set the step a second time.
void WakeMatching(MatchManager* mm) {
    if (mm && mm->m_StepType != StepType::Matching) mm->SetStep(StepType::Matching);
}

}  // namespace

// There are two ways to wait. A ranged hit with a delay parks in m_pendingHits, and Co_Brust then
// runs with delay 0, so what the cell holds is judged only when the timer ends. Every other hit
// enters Co_Brust at once, which marks the cell busy first and waits afterwards.
void Board::Brust(bool rangebrust, float delay, bool sound, bool comboscore) {
    if (delay > 0 && rangebrust) {
        // The cell is not busy while the timer runs; the hit itself then starts at once.
        std::erase_if(m_pendingHits, [](const engine::Tween& t) { return !t.IsValid(); });
        // The tween is tied to this game object's handle and kept in the list; finished entries
        // are swept just above, before each new one is added, so the list does not grow without
        // end.
        m_pendingHits.push_back(engine::Tweens::DelayedCall(
            delay, [this, sound, comboscore] { StartRoutine(Co_Brust(0, sound, comboscore)); },
            gameObject()->handle()));
        return;
    }
    StartRoutine(Co_Brust(delay, sound, comboscore));
}

// A piece that can burst takes the hit first and passes it to the panel from its callback; without
// such a piece the panel takes it directly. The choice is made before the wait and is not made
// again after it.
engine::Routine Board::Co_Brust(float delay, bool sound, bool comboscore) {
    if (IsNowItemBrust()) {
        // Must be raised before ShowSore_Init: the popup routine waits only while a score flag is
        // up, and would otherwise end with nothing to show.
        m_ItemScoreDelay = true;
        IsItemBrusting = true;
        ShowSore_Init(this, m_item->m_Color);
        if (delay > 0) co_await engine::WaitForSeconds(delay);
        // Read again after the wait, because the cell may have lost or changed its piece
        // meanwhile.
        Item* it = m_item;
        if (!it) {  // the piece left while the hit waited
            m_ItemScoreDelay = false;
            IsItemBrusting = false;
            co_return;
        }
        it->m_BrustSound = sound;
        // The score is added before the flag drops. PanelBrust then raises m_PanelScoreDelay
        // within the same call, so the waiting popup sees no gap and shows piece and panel as one
        // sum: 60 for the piece and 20 for the panel give a single 80.
        it->Brust([this, it, comboscore] {
            m_BrustScore = engine::SaturatingAdd(m_BrustScore, it->GetDestoryScore(comboscore));
            m_ItemScoreDelay = false;
            PanelBrust(nullptr);  // the layer under the piece takes the hit too
            StartRoutine(Co_BrustComplete(it));
        });
        co_return;
    }
    IsPanelBrusting = true;
    if (delay > 0) co_await engine::WaitForSeconds(delay);
    // Has to be lowered before the call, since PanelBrust returns at once while this flag is set.
    IsPanelBrusting = false;
    PanelBrust(nullptr);
}

// Ends a piece's burst: neighbours are hit first, then the piece turns into something else or
// leaves, and only at the end is the cell free again. Co_Brust, CombineBrust and a neighbour's
// AroundBrust all finish here.
engine::Routine Board::Co_BrustComplete(Item* item) {
    // AroundBrust bursts only neighbouring pieces that have ArountBrust set, and those fail this
    // test in their own completion, so the hit spreads one cell and does not run on.
    if (item->m_BrustArround && !item->ArountBrust) AroundBrust();

    // A mystery piece with a next type already set skips the draw and takes the other branch,
    // where that type decides what appears.
    if (item->m_ItemType == ItemType::Mystery && m_NextItemType == ItemType::None) {
        co_await engine::WaitForSeconds(0.2f);
        MysteryChange(item->m_Color);
        IsMatchingCheck = true;
    } else {
        item->SetVisible(false);
        // Copied before the wait; after it, only m_item is used, which may be another piece or
        // null by then.
        const ColorType color = item->m_Color;
        co_await engine::WaitForSeconds(item->m_ItemDestoryTime);
        if (m_item) m_item->MissionApply();
        const int next = static_cast<int>(m_NextItemType);
        // The test relies on the enum order: every type numbered from Normal to Bomb keeps the old
        // colour and asks for a match check. Rainbow is handled apart because it has no colour.
        if (next >= static_cast<int>(ItemType::Normal) && next <= static_cast<int>(ItemType::Bomb)) {
            GenItem(m_NextItemType, color, false, true);
            IsMatchingCheck = true;
        } else if (m_NextItemType == ItemType::Rainbow) {
            GenItem(ItemType::Rainbow, ColorType::None, false, true);
        } else if (m_NextItemType == ItemType::None) {
            ItemDestroy();
        }
        // Reset so that the next burst in this cell does not create the same piece again.
        m_NextItemType = ItemType::None;
    }
    WakeMatching(m_matchMgr ? m_matchMgr : MatchManager::Instance);
    IsItemBrusting = false;
}

// Runs the same course as the piece branch of Co_Brust, but with no delay and no combo score, and
// without asking IsNowItemBrust: a piece in a cell that is not already bursting is enough.
void Board::CombineBrust(ItemType combinetype) {
    if (!m_item || IsItemBrusting) return;
    Item* it = m_item;
    m_ItemScoreDelay = true;
    IsItemBrusting = true;
    ShowSore_Init(this, it->m_Color);
    it->CombineBrust(combinetype, [this, it] {
        m_BrustScore = engine::SaturatingAdd(m_BrustScore, it->GetDestoryScore(false));
        m_ItemScoreDelay = false;
        PanelBrust(nullptr);
        StartRoutine(Co_BrustComplete(it));
    });
}

// Removes the piece without a burst: neither the panel below nor the neighbours are hit.
void Board::Take() {
    if (IsItemBrusting || !m_item) return;
    Item* it = m_item;
    IsItemBrusting = true;
    // The piece's take animation calls back when done; should it never do so, the take ends
    // after a while all the same, so that the cell cannot stay busy for ever.
    auto done = std::make_shared<bool>(false);
    // The lambda is copied into both the piece's callback and the timer, so the done flag lives in
    // a shared_ptr that both copies see. Whichever comes first starts Co_Take; the other returns.
    auto finish = [this, it, done] {
        if (*done) return;
        *done = true;
        StartRoutine(Co_Take(it));
    };
    it->Take(finish);
    // No timer is needed if Take has already called back before returning. When the timer fires it
    // acts only if the same piece is still in the cell; the pointer is compared, not followed.
    if (!*done) Invoke([finish, this, it] {
        if (m_item == it) finish();
    }, kTakeTimeoutSeconds);
}

// The score goes straight to the manager instead of through m_BrustScore, so it is not merged with
// a burst popup in this cell.
engine::Routine Board::Co_Take(Item* item) {
    item->SetVisible(false);
    item->MissionApply();
    if (MatchManager* mm = m_matchMgr ? m_matchMgr : MatchManager::Instance)
        mm->ScoreTextShow(item->GetDestoryScore(false), this, item->m_Color);
    co_await engine::WaitForSeconds(item->m_ItemDestoryTime);
    ItemDestroy();
    IsItemBrusting = false;
}

// Cells beyond the board's edge come back null and are left out. In each neighbour, a piece that
// reacts to nearby bursts goes first; the panel is tried only when there is no such piece.
void Board::AroundBrust() {
    m_AroundList.clear();
    for (Board* n : {Top(), Bottom(), Left(), Right()})
        if (n) m_AroundList.push_back(n);
    // Bursts below may start other hits; walk a copy.
    const std::vector<Board*> around = m_AroundList;
    for (Board* n : around) {
        if (n->IsNowItemBrust() && n->m_item->ArountBrust) {
            Item* it = n->m_item;
            n->IsItemBrusting = true;
            n->m_ItemScoreDelay = true;
            n->ShowSore_Init(n, it->m_Color);
            it->Brust([this, n, it] {
                // The points are booked on the neighbour, whose own popup shows them, not on the
                // cell that burst.
                n->m_BrustScore = engine::SaturatingAdd(n->m_BrustScore, it->GetDestoryScore(false));
                n->m_ItemScoreDelay = false;
                StartRoutine(n->Co_BrustComplete(it));
            });
        } else if (n->IsPanelArountBrust()) {
            n->PanelBrust(this);
        }
    }
}

// Hits at most one panel, searching from the back of the list. A null arroundRoot means a direct
// hit; otherwise panels without ArountBrust are passed over. With A, B and Jam in the list, a
// direct hit skips Jam and strikes B, and A is untouched.
void Board::PanelBrust(Board* arroundRoot) {
    if (IsPanelBrusting || m_listPanel.empty()) return;
    for (size_t i = m_listPanel.size(); i-- > 0;) {
        Panel* p = m_listPanel[i];
        if (arroundRoot && !p->ArountBrust) continue;
        if (p->m_PanelType == PanelType::Jam) continue;
        // A panel that cannot be broken ends the search, so it shields the ones earlier in the
        // list.
        if (!p->PanelBrust || p->Defence <= 0) return;
        if (static_cast<int>(p->m_PanelType) > 0 && m_item && m_item->ArountBrust) return;

        IsPanelBrusting = true;
        m_PanelScoreDelay = true;
        // Each increment is matched by one decrement in Co_PanelComplete, on the path without a
        // hit as well; a new early exit there must keep that balance.
        ++PanelBrustingCount;
        ShowSore_Init(this, ColorType::None);
        p->Brust(arroundRoot, [this](bool hit, Panel* panel) {
            if (hit) m_BrustScore = engine::SaturatingAdd(m_BrustScore, panel->DestoryScore);
            m_PanelScoreDelay = false;
            StartRoutine(Co_PanelComplete(panel, hit, panel->Defence == 0));
        });
        return;
    }
}

// The busy flag falls after 0.15 s, but mission, removal and count follow 0.1 s later. In that gap
// a destroyed panel is still listed with Defence 0, which stops a direct hit in PanelBrust from
// reaching the panel beneath.
engine::Routine Board::Co_PanelComplete(Panel* panel, bool hit, bool destroyed) {
    if (!hit) {
        IsPanelBrusting = false;
        --PanelBrustingCount;
        co_return;
    }
    if (destroyed) panel->SetVisible(false);
    co_await engine::WaitForSeconds(0.15f);
    IsPanelBrusting = false;
    co_await engine::WaitForSeconds(0.1f);
    panel->MissionApply();
    if (destroyed) PanelDestroy(panel);
    IsMatchingCheck = true;
    --PanelBrustingCount;
    WakeMatching(m_matchMgr ? m_matchMgr : MatchManager::Instance);
}

// One popup runs per cell. Later calls join it through m_BrustScore, and the colour of the first
// call stays: a panel hit under a bursting piece passes None, but the text keeps the piece's
// colour.
void Board::ShowSore_Init(Board* db, ColorType color) {
    if (m_ScoreShowing) return;
    StartRoutine(Co_ScorePopup(db, color));
}

engine::Routine Board::Co_ScorePopup(Board* db, ColorType color) {
    m_ScoreShowing = true;
    while (m_ItemScoreDelay || m_PanelScoreDelay) co_await engine::WaitForNextFrame();
    if (m_BrustScore > 0)
        if (MatchManager* mm = m_matchMgr ? m_matchMgr : MatchManager::Instance)
            mm->ScoreTextShow(m_BrustScore, db, color);
    // Cleared even when there was no manager to show it, so the sum does not leak into the next
    // popup.
    m_BrustScore = 0;
    m_ScoreShowing = false;
}

// ---- jam -------------------------------------------------------------------------------------

bool Board::IsJamPanelPossible() const {
    return !IsPanelFixed() && !IsSteleHide && IsPanelItemExist() && IsPanelItemBrust() && !IsPanelNeverMission();
}

void Board::JamPanelCreate(float delay) {
    if (IsJamBoard) return;
    StartRoutine(Co_Jam(delay));
}

engine::Routine Board::Co_Jam(float delay) {
    if (delay > 0) co_await engine::WaitForSeconds(delay);
    // Checked again after the delay, as the cell may have changed or been jammed by another
    // routine in the meantime.
    if (!IsJamPanelPossible() || IsJamBoard) co_return;
    GenPanel(PanelType::Jam, -1, 0, {});
    if (Panel* p = GetPanel(PanelType::Jam)) p->Create();
}

// Tells whether jam can carry on through this cell. It is also true where jam cannot be laid
// because of IsPanelNeverMission, and where the cell is jammed already and JamPanelCreate does
// nothing.
bool Board::JamPanelCreateCountinue(bool jam) {
    if (!jam) return false;
    const bool possible = IsJamPanelPossible();
    if (possible) JamPanelCreate(0);
    return possible || IsPanelNeverMission();
}

// ---- mystery ---------------------------------------------------------------------------------

void Board::MysteryChange(ColorType color) {
    ItemManager* im = m_itemMgr ? m_itemMgr : ItemManager::Instance;
    // Stays Normal when the manager, its data or the stage is missing, or when the draw yields
    // nothing, so the cell still gets a plain piece.
    MysteryItemType kind = MysteryItemType::Normal;
    if (im && im->m_MysteryData && m_stage)
        if (auto drawn = im->m_MysteryData->Draw(m_stage->Mystery_SettingType, IsConveyerBeltBoard)) kind = *drawn;

    auto piece = [&](ItemType type, ColorType c) { GenItem(type, c, false, false); };
    auto basic = [&](int row) {
        switch (row) {
            case 0: piece(ItemType::Normal, color); break;
            case 1:
                piece(engine::Random::Logic().Range(0, 2) == 0 ? ItemType::Line_X : ItemType::Line_Y, color);
                break;
            case 2: piece(ItemType::Bomb, color); break;
            case 3: piece(ItemType::Line_X, color); break;
            default: piece(ItemType::Rainbow, ColorType::None); break;
        }
    };
    // The first fifteen kinds are three groups of five, told apart by number. Kind 7 is basic row
    // 2, a bomb, with an ice cage added; kind 12 removes the piece and makes a bread block with 12
    // - 9 = 3. Reordering the enum would break this.
    const int k = static_cast<int>(kind);
    if (k >= 0 && k <= 4) {
        basic(k);
    } else if (k >= 5 && k <= 9) {
        basic(k - 5);
        GenPanel(PanelType::Ice_Cage, 1, 0, {});
    } else if (k >= 10 && k <= 14) {
        ItemDestroy();
        GenPanel(PanelType::Bread_Block, k - 9, 0, {});
    } else {
        switch (kind) {
            case MysteryItemType::IceCream:
                ItemDestroy();
                GenPanel(PanelType::IceCream_Block, 1, 0, {});
                break;
            case MysteryItemType::JellyBear: piece(ItemType::JellyBear, color); break;
            case MysteryItemType::Spiral: piece(ItemType::Spiral, ColorType::None); break;
            case MysteryItemType::TimeBomb: piece(ItemType::TimeBomb, color); break;
            case MysteryItemType::Normal_Lolly:
                piece(ItemType::Normal, color);
                GenPanel(PanelType::Lolly_Cage, 1, 0, {});
                break;
            case MysteryItemType::Chameleon: piece(ItemType::Chameleon, color); break;
            case MysteryItemType::Butterfly: piece(ItemType::Butterfly, color); break;
            default: piece(ItemType::Normal, color); break;
        }
    }
}
