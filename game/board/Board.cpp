/*
 * Sets up, questions and empties one cell of the match field. Init wipes what the cell held and
 * reads its drop sides; GenPanel then stacks panels in m_listPanel, last one on top, while
 * GenSpecialPanel keeps belts, warps and the like outside that stack. The yes/no tests combine the
 * flags of the item with those of the stacked panels. Cells share static lists of special cells
 * and panels, which Clear, SpecialPanelDestory and ResetStatics empty. Init has to come before the
 * panels, since it resets the flags and links they set and fixes the side they face.
 */
#include "game/board/Board.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/RenderMask.h"
#include "engine/tween/Tween.h"
#include "game/board/GravityDisplayer.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/board/Panel.h"
#include "game/board/PanelManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/Stage.h"
#include "game/match/MatchManager.h"
#include "game/board/UIMask.h"
#include "game/board/panels/ConveyerBeltPanel.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/board/panels/MultiCellPanels.h"

namespace {

constexpr float kPitch = MatchDefine::BoardWidth;
constexpr float kHalf = kPitch * 0.5f;

// Handles, not pointers: an object may be destroyed before the list is worked off, and a handle
// can then be asked whether it is still there.
std::vector<engine::ObjectHandle>& SpecialHandles() {
    static std::vector<engine::ObjectHandle> handles;
    return handles;
}

// Puts a component's whole object away for reuse, or switches it off if there is no pool. Null and
// already destroyed objects are passed over, so teardown code can call it without checks.
void RestoreToPool(engine::Component* c) {
    if (!c) return;
    engine::GameObject* go = c->gameObject();
    if (!go || go->isDestroyed()) return;
    if (ObjectPool::Instance)
        ObjectPool::Instance->Restore(go);
    else
        go->SetActive(false);
}

}  // namespace

// ---- templates -------------------------------------------------------------------------------

void Board::RegisterTemplates() {
    ObjectPool::SetCellComponent<Board>();
    // The check lets this function run again without registering the template twice.
    if (!engine::Scene::HasTemplate(kTemplate)) {
        engine::Scene::RegisterTemplate(kTemplate, [](engine::Transform* parent) {
            engine::GameObject* go = engine::GameObject::Create("Board", parent);
            go->AddComponent<Board>();
            engine::GameObject* arrow = engine::GameObject::Create("Arrow", go->transform());
            (void)arrow;
            go->AddComponent<GravityDisplayer>();
            return go;
        });
    }
    if (!engine::Scene::HasTemplate(kMaskTemplate)) {
        engine::Scene::RegisterTemplate(kMaskTemplate, [](engine::Transform* parent) {
            engine::GameObject* go = engine::GameObject::Create("EdgeMask", parent);
            engine::GameObject* quad = engine::GameObject::Create("UIMask", go->transform());
            quad->AddComponent<engine::RenderMask>();  // hides pieces outside the field
            auto* mask = quad->AddComponent<UIMask>();
            mask->size = {kPitch, kPitch};
            mask->createBoxCollider = false;  // an edge mask must never catch a touch
            // Comes after the size and the collider choice, which it is meant to build from.
            mask->Build();
            return go;
        });
    }
}

// ---- life ------------------------------------------------------------------------------------

Board::Board() = default;
Board::~Board() = default;

void Board::Awake() { CacheManagers(); }

void Board::OnDestroy() {
    // Cells live as long as the play scene: one going away means the scene is torn down.
    ResetStatics();
}

// Called from Awake and again from Init, because the managers may not exist yet when the cell
// wakes. A missing manager leaves the earlier pointer as it is. m_cells points at the manager's
// own list, not at a copy, so cells added later show up in it.
void Board::CacheManagers() {
    if (MatchManager::Instance) {
        m_matchMgr = MatchManager::Instance;
        m_cells = &m_matchMgr->m_ListBoard;
    }
    if (ItemManager::Instance) m_itemMgr = ItemManager::Instance;
}

// The lists hold raw pointers that would dangle once the scene is gone. OnDestroy brings each cell
// here, so it must also cope with lists that are already empty. The objects themselves are not
// touched.
void Board::ResetStatics() {
    ListMagicColorBoard.clear();
    ListWarpPanel.clear();
    ListFoodArvPanel.clear();
    ListBearStartPanel.clear();
    ListRingPanel.clear();
    ListBottlePanel.clear();
    ListConveyerBeltPanel.clear();
    ListSeed.clear();
    IsTutorialSeed = false;
    WarpCount = 0;
    SpecialHandles().clear();
}

// ---- neighbours ------------------------------------------------------------------------------

const std::vector<Board*>* Board::InstanceCells() {
    return MatchManager::Instance ? &MatchManager::Instance->m_ListBoard : nullptr;
}

engine::Vec3 Board::GetBoardPos() const { return transform()->position(); }

// ---- areas -----------------------------------------------------------------------------------

std::vector<Board*> Board::GetBoardAround(int range, bool onlyboundary) const {
    // Walks the square row by row from its top left, this cell included, and leaves out positions
    // where Cell gives null, so the result is shorter near the edge. Range 1 gives up to 9 cells,
    // or 8 with onlyboundary; range 2 gives 25 or 16. A negative range gives none.
    std::vector<Board*> out;
    if (range < 0) return out;
    for (int y = Y - range; y <= Y + range; ++y)
        for (int x = X - range; x <= X + range; ++x) {
            if (onlyboundary && range > 0 && y != Y - range && y != Y + range && x != X - range && x != X + range)
                continue;
            if (Board* b = Cell(x, y)) out.push_back(b);
        }
    return out;
}

std::vector<Board*> Board::GetBoardAround2X2(int range, bool onlyboundary) const {
    // The same walk around a 2x2 block whose top left is this cell, hence the extra + 1 to the
    // right and down. Range 0 is the block itself, 4 cells; range 1 gives up to 16, or 12 with
    // onlyboundary.
    std::vector<Board*> out;
    if (range < 0) return out;
    const int y0 = Y - range, y1 = Y + range + 1, x0 = X - range, x1 = X + range + 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (onlyboundary && y != y0 && y != y1 && x != x0 && x != x1) continue;
            if (Board* b = Cell(x, y)) out.push_back(b);
        }
    return out;
}

// Collects cells in a straight line, starting with this one, which counts towards the limit: rimit
// 3 gives this cell and two more. Zero or a negative rimit runs on until At gives null. With NONE
// the result is this cell alone.
std::vector<Board*> Board::GetBoardDir(SQR_DIR dir, int rimit) const {
    std::vector<Board*> out;
    out.push_back(const_cast<Board*>(this));
    if (dir == SQR_DIR::NONE) return out;
    for (Board* b = At(dir); b; b = b->At(dir)) {
        if (rimit > 0 && int(out.size()) >= rimit) break;
        out.push_back(b);
    }
    return out;
}

// ---- panels ----------------------------------------------------------------------------------

Panel* Board::GetPanel(PanelType type) const {
    // Searches from the bottom of the stack, so the lowest of several panels of one type is
    // returned.
    for (Panel* p : m_listPanel)
        if (p->m_PanelType == type) return p;
    return nullptr;
}

// Belts are not in m_listPanel, so GetPanel cannot find them; the shared list is searched for the
// one whose cell is this.
ConveyerBeltPanel* Board::GetConveyerBeltPanel() const {
    for (ConveyerBeltPanel* p : ListConveyerBeltPanel)
        if (p && p->m_Board == this) return p;
    return nullptr;
}

bool Board::IsEmptyPanel() const { return GetPanel(PanelType::Default_Empty) != nullptr; }
// Looks at the item and the stack alone: a default panel or a special panel does not make the cell
// count as filled.
bool Board::Empty() const { return !m_item && m_listPanel.empty(); }

// ---- yes/no tests ----------------------------------------------------------------------------

bool Board::IsItemMatch() const { return m_item && m_item->Match; }
bool Board::IsItemSwitch() const { return m_item && m_item->Switch; }
bool Board::IsItemDrop() const { return m_item && m_item->Drop; }
bool Board::IsItemBrust() const { return m_item && m_item->m_Brust; }
bool Board::IsItemArountBrust() const { return m_item && m_item->ArountBrust; }
bool Board::IsItemHaveNextItem() const { return m_item && m_item->HaveNextItem; }

// Both macros form a whole function body, return included. On a cell without stacked panels CF_ALL
// answers true and CF_ANY false, so a bare cell blocks nothing.
#define CF_ALL(flag)                            \
    for (const Panel* p : m_listPanel)          \
        if (!p->flag) return false;             \
    return true
#define CF_ANY(cond)                            \
    for (const Panel* p : m_listPanel)          \
        if (cond) return true;                  \
    return false

// One panel that says no is enough to forbid it for the whole cell, wherever it lies in the stack.
bool Board::PanelsLetItemExist() const { CF_ALL(ItemExist); }
bool Board::PanelsLetItemDrop() const { CF_ALL(ItemDrop); }
bool Board::PanelsLetItemMatch() const { CF_ALL(ItemMatch); }
bool Board::PanelsLetItemSwitch() const { CF_ALL(ItemSwitch); }
bool Board::IsPanelItemBrust() const { CF_ALL(ItemBrust); }
bool Board::IsPanelBrust() const { CF_ALL(PanelBrust); }
bool Board::IsPanelDestory() const { CF_ALL(PanelDestroy); }
bool Board::IsPanelArountBrust() const { CF_ANY(p->ArountBrust); }
bool Board::IsPanelTogetherMission() const { CF_ANY(p->TogetherMission); }
// A cage is a panel that lets an item be there but does not let it fall.
bool Board::IsPanelCage() const { CF_ANY(p->ItemExist && !p->ItemDrop); }
bool Board::IsPanelNeverMission() const { CF_ANY(!p->TogetherMission && !p->PanelDestroy); }
bool Board::PanelsFixed() const { CF_ANY(!p->ItemExist && !p->PanelDestroy); }

#undef CF_ALL
#undef CF_ANY

// Asks the top panel alone, unlike IsPanelBrust and IsPanelDestory, which need the whole stack to
// agree.
bool Board::IsPanelBrustDestroy() const {
    return !m_listPanel.empty() && m_listPanel.back()->PanelBrust && m_listPanel.back()->PanelDestroy;
}
bool Board::IsNowPanelBrust() const { return !m_listPanel.empty() && m_listPanel.back()->PanelBrust; }
bool Board::IsNowItemSwitch() const { return IsItemSwitch() && IsPanelItemSwitch(); }
bool Board::IsNowMatchSwitch() const { return IsItemMatch() && IsNowItemSwitch(); }
// The IsItemBrusting check keeps an item that is already bursting from being hit a second time.
bool Board::IsNowItemBrust() const { return m_item && IsPanelItemBrust() && IsItemBrust() && !IsItemBrusting; }
bool Board::IsNowPanelBrustDestroy() const { return IsPanelBrustDestroy() && !IsPanelBrusting; }
// Either part is enough. With a top panel that has PanelBrust and PanelDestroy but not ItemBrust,
// the item is shielded, yet the cell still takes the hit through the panel.
bool Board::IsNowBoardBrust() const { return IsNowItemBrust() || (IsPanelBrustDestroy() && !IsPanelBrusting); }

// IsNowItemDrop and IsCondItemDrop are with the refill walk (Board_Gravity.cpp), IsNowItemMatch
// with the searches (Board_Match.cpp): those ask them all the time.

// ---- set-up ----------------------------------------------------------------------------------

void Board::Init(int x, int y, Stage* stage) {
    CacheManagers();
    m_stage = stage;
    X = x;
    Y = y;

    // Row by row numbering, the same that GenPanel and GenSpecialPanel undo with % and / by MaxX.
    const int idx = x + y * MatchDefine::MaxX;
    m_PossibleDropDirs.clear();
    if (stage && idx < int(stage->DropDirs.size())) m_PossibleDropDirs = stage->DropDirs[size_t(idx)];
    SeleteDropIndex = 0;
    // "List" marks the start of a drop chain and is no side; a side named twice counts once
    // (a cell that looked multi-sided for a repeated side would wait for a choice that never
    // comes).
    IsListDrop = std::erase(m_PossibleDropDirs, DROP_DIR::List) > 0;
    // Keeps the first of each side and the order of the rest: U, L, U becomes U, L. After an erase
    // i stays put, because the next entry has slid into its place.
    for (size_t i = 1; i < m_PossibleDropDirs.size();)
        if (std::find(m_PossibleDropDirs.begin(), m_PossibleDropDirs.begin() + long(i), m_PossibleDropDirs[i]) !=
            m_PossibleDropDirs.begin() + long(i))
            m_PossibleDropDirs.erase(m_PossibleDropDirs.begin() + long(i));
        else
            ++i;
    // A cell left with no side at all is fed from above, as a cell the file leaves alone.
    if (m_PossibleDropDirs.empty()) m_PossibleDropDirs.push_back(DROP_DIR::U);
    // A change to the drop sides or warp links goes with a new stamp, here and for both warp
    // panels; keep them paired when adding another such change.
    ++DropGraphStamp;

    // Rows count downward while y points up, hence the minus: cell (2, 3) stands at 2 pitches
    // right and 3 pitches down.
    transform()->SetLocalPosition({kPitch * float(x), -kPitch * float(y), 0});

    IsDropAnim = false;
    IsItemBrusting = false;
    IsPanelBrusting = false;
    PanelBrustingCount = 0;

    ItemDestroy();
    PanelDestroy();

    // Forgets the links without putting the panels away; SpecialPanelDestory does that. Running
    // Init after GenSpecialPanel would cut the new links.
    m_warpInBoard = m_warpOutBoard = nullptr;
    m_warpInPanel = m_warpOutPanel = nullptr;
    IsCreatorEmpty = IsCreatorFood = IsCreatorSprial = IsCreatorTimeBomb = IsCreatorFoodSprial = false;
    IsCreatorFoodTimeBomb = IsCreatorSprialTimeBomb = IsCreatorKey = IsCreatorKeyFood = IsCreatorKeyTimeBomb = false;
    IsWarpInBoard = IsWarpOutBoard = IsConveyerBeltBoard = IsCakeBoard = IsJamBoard = IsRingBoard = IsSteleHide =
        false;

    StopAllRoutines();

    // What the last level left behind on this cell: a queued special piece, a score popup that
    // was still collecting, hits still waiting for their delay, and piece links.
    for (auto& t : m_pendingHits) t.Kill();
    m_pendingHits.clear();
    m_NextItemType = ItemType::None;
    m_ScoreShowing = false;
    m_BrustScore = 0;
    m_ItemScoreDelay = false;
    m_PanelScoreDelay = false;
    IsMatchingCheck = false;
    IsMatchBrust = false;
    CoveyerItem = nullptr;

    // Takes one draw from the logic generator per call, so the number and order of Init calls
    // affect what later draws return.
    Side_Dir = engine::Random::Logic().Range(0, 2) == 0 ? SQR_DIR::TOPLEFT : SQR_DIR::TOPRIGHT;
}

// Gives each type its own z and keeps types up to 0 apart from the positive ones: 30 gives 0.30, 0
// gives -0.5 and -3 gives -0.53.
float Board::LayerDepth(PanelType type) {
    const float t = float(static_cast<int>(type));
    return t > 0 ? t / 100.0f : t / 100.0f - 0.5f;
}

// Returns null, after logging, if there is no manager, no object or no Panel on the object;
// callers must check. An object without a Panel is put away again instead of staying under the
// cell.
Panel* Board::MakePanel(PanelType type) {
    PanelManager* pm = PanelManager::Instance;
    engine::GameObject* go = pm ? pm->CreatePanel(type, transform()) : nullptr;
    Panel* p = go ? go->GetComponent<Panel>() : nullptr;
    if (!p) {
        engine::Log::Error("no panel template for " + std::string(EnumName(type)));
        if (go) RestoreToPool(go->GetComponent<engine::Component>());
    }
    return p;
}

void Board::PlacePanel(Panel* panel, PanelType type, int def, int val, const std::string& addInfo) {
    panel->transform()->SetLocalPosition({0, 0, LayerDepth(type)});
    panel->Init(this, type, def, val, addInfo);
}

void Board::DefaultPanel(PanelType type, int def, int val, const std::string& addInfo) {
    Panel* p = MakePanel(type);
    if (!p) return;
    PlacePanel(p, type, def, val, addInfo);
    // Kept outside m_listPanel, so the yes/no tests do not see it. There is one slot, and
    // PanelDestroy empties it.
    m_defaultPanel = p;
}

void Board::MakeMask(engine::GameObject*& slot, engine::Vec3 offset) {
    // A filled slot is left as it is, so a cell has at most one mask per slot and a repeated call
    // changes nothing.
    if (slot) return;
    engine::GameObject* go = engine::Scene::Instantiate(m_maskPrefab, transform());
    if (!go) return;
    go->transform()->SetLocalPosition(offset);
    if (engine::Transform* quad = go->transform()->Find("UIMask")) {
        float depth = 1.0f;
        if (auto* m = quad->gameObject()->GetComponent<UIMask>()) depth = m->depth;
        // Moves the quad by half a cell both ways to centre it. In z the parent's offset cancels
        // out: with depth 1 and offset 1.01 the quad gets -0.51, which is 0.5 measured from the
        // cell.
        quad->SetLocalPosition({-kHalf, -kHalf, depth * 0.5f - offset.z});
    }
    slot = go;
}

// The X mask is shifted along y and the Y mask along x; each has its own slot, so a corner cell
// can have both.
void Board::MaskPanelX(float y) { MakeMask(m_maskX, {0, y, 1.01f}); }
void Board::MaskPanelY(float x) { MakeMask(m_maskY, {x, 0, 1.01f}); }

void Board::GenPanel(PanelType type, int def, int val, const std::string& addInfo) {
    // For a stele val is the index of the anchor cell. The anchor makes the panel; its other cells
    // push that same pointer, so they all ask and hit one panel.
    if (type == PanelType::Stele && val != Index()) {
        // A part of a stele: the anchor's panel is in this stack too.
        Board* anchor = (val >= 0 && val < MatchDefine::MaxX * MatchDefine::MaxY)
                            ? Cell(val % MatchDefine::MaxX, val / MatchDefine::MaxX)
                            : nullptr;
        // The anchor must have its panel by now; otherwise nothing is pushed and the part stays
        // without one.
        if (Panel* p = anchor ? anchor->GetPanel(PanelType::Stele) : nullptr) m_listPanel.push_back(p);
        return;
    }
    if (type == PanelType::JewelTree_B || type == PanelType::JewelTree_C || type == PanelType::JewelTree_D) {
        // B lies right of A, C below it and D diagonally below, so each looks back to A.
        // Generating cells row by row from the top left has A ready in time.
        Board* a = type == PanelType::JewelTree_B ? Left() : type == PanelType::JewelTree_C ? Top() : TopLeft();
        if (Panel* p = a ? a->GetPanel(PanelType::JewelTree_A) : nullptr) m_listPanel.push_back(p);
        return;
    }
    Panel* p = MakePanel(type);
    if (!p) return;
    PlacePanel(p, type, def, val, addInfo);
    // The push order is the stacking order: the panel generated last is the top one that
    // IsNowPanelBrust and IsPanelBrustDestroy ask.
    m_listPanel.push_back(p);

    switch (type) {
        case PanelType::Cake_A:
        case PanelType::Cake_B:
        case PanelType::Cake_C:
        case PanelType::Cake_D: IsCakeBoard = true; break;
        case PanelType::MagicColor: ListMagicColorBoard.push_back(this); break;
        case PanelType::Ring:
            IsRingBoard = true;
            if (auto* r = dynamic_cast<RingPanel*>(p)) ListRingPanel.push_back(r);
            break;
        case PanelType::Bottle_Cage:
            if (auto* b = dynamic_cast<BottleCagePanel*>(p)) ListBottlePanel.push_back(b);
            break;
        case PanelType::Creator_Food: IsCreatorFood = true; break;
        case PanelType::Creator_Sprial: IsCreatorSprial = true; break;
        case PanelType::Creator_TimeBomb: IsCreatorTimeBomb = true; break;
        case PanelType::Creator_Food_Sprial: IsCreatorFoodSprial = true; break;
        case PanelType::Creator_Food_TimeBomb: IsCreatorFoodTimeBomb = true; break;
        case PanelType::Creator_Sprial_TimeBomb: IsCreatorSprialTimeBomb = true; break;
        case PanelType::Creator_Key: IsCreatorKey = true; break;
        case PanelType::Creator_Key_Food: IsCreatorKeyFood = true; break;
        case PanelType::Creator_Key_TimeBomb: IsCreatorKeyTimeBomb = true; break;
        case PanelType::Jam: IsJamBoard = true; break;
        case PanelType::Stele_Hide: IsSteleHide = true; break;
        case PanelType::Creator_Empty: IsCreatorEmpty = true; break;
        case PanelType::Stele:
            // Reached on the anchor alone, since the parts have returned above.
            if (auto* s = dynamic_cast<StelePanel*>(p)) s->SetSteleBoards(def);
            break;
        default: break;
    }
}

void Board::GenSpecialPanel(PanelType type, int def, int val, const std::string& addInfo) {
    // Other types are ignored without a message, so a caller may pass a cell's whole panel list
    // through here.
    if (type != PanelType::ConveyerBelt && type != PanelType::Warp_In && type != PanelType::Warp_Out &&
        type != PanelType::FoodArrive && type != PanelType::JellyBearStart)
        return;
    Panel* p = MakePanel(type);
    if (!p) return;
    // These panels are not in m_listPanel, so PanelDestroy does not reach them; this handle is how
    // SpecialPanelDestory finds them again.
    SpecialHandles().push_back(p->gameObject()->handle());

    // The first cell in index order whose file entry holds `want` with the same value.
    auto partner = [&](PanelType want) -> Board* {
        // Reads the stage data and not the panels already made, so either end of a warp may be
        // generated first. A Warp_In with value 3 finds the first cell that lists a Warp_Out with
        // value 3; without a stage or a match the link stays null.
        if (!m_stage) return nullptr;
        for (int i = 0; i < Stage::kCells; ++i)
            for (const PanelData& d : m_stage->panels[size_t(i)].listinfo)
                if (d.paneltype == want && d.value == val) return Cell(i % MatchDefine::MaxX, i / MatchDefine::MaxX);
        return nullptr;
    };

    switch (type) {
        case PanelType::ConveyerBelt:
            p->transform()->SetLocalPosition({0, 0, 0.23f});
            p->Init(this, type, def, val, addInfo);
            if (auto* belt = dynamic_cast<ConveyerBeltPanel*>(p)) ListConveyerBeltPanel.push_back(belt);
            IsConveyerBeltBoard = true;
            break;
        case PanelType::Warp_In: {
            m_warpInPanel = p;
            p->Init(this, type, def, val, addInfo);
            ListWarpPanel.push_back(p);
            p->transform()->SetLocalPosition(GetDropPanelPostion(type, 0));
            SetDropRotation(p->transform());
            IsWarpInBoard = true;
            m_warpOutBoard = partner(PanelType::Warp_Out);
            ++DropGraphStamp;
            // Counted at the entrance alone, so an entrance and its exit add 1 and not 2.
            ++WarpCount;
            break;
        }
        case PanelType::Warp_Out: {
            m_warpOutPanel = p;
            p->Init(this, type, def, val, addInfo);
            ListWarpPanel.push_back(p);
            engine::Vec3 pos = GetDropPanelPostion(type, 0);
            // Mirrored to the opposite edge, where pieces come in, while the entrance sits where
            // they leave. With drop side U the entrance is at the bottom edge and the exit at the
            // top; z is kept.
            p->transform()->SetLocalPosition({-pos.x, -pos.y, pos.z});
            SetDropRotation(p->transform());
            IsWarpOutBoard = true;
            m_warpInBoard = partner(PanelType::Warp_In);
            ++DropGraphStamp;
            break;
        }
        case PanelType::FoodArrive:
        case PanelType::JellyBearStart:
            p->transform()->SetLocalPosition(GetDropPanelPostion(type, 0));
            p->Init(this, type, def, val, addInfo);
            (type == PanelType::FoodArrive ? ListFoodArvPanel : ListBearStartPanel).push_back(p);
            SetDropRotation(p->transform());
            break;
        default: break;
    }
}

void Board::ItemDestroy() {
    if (m_item) {
        Item* it = m_item;
        // The cell lets go of the item first, so whatever Destroy sets off already finds the cell
        // empty.
        m_item = nullptr;
        it->Destroy();
    }
    IsDropAnim = false;
}

void Board::PanelDestroy() {
    if (m_defaultPanel) RestoreToPool(m_defaultPanel);
    m_defaultPanel = nullptr;
    for (Panel* p : m_listPanel) RestoreToPool(p);
    m_listPanel.clear();
    // Masks come from Scene::Instantiate and not from the pool, so they are destroyed for good.
    if (m_maskX) engine::GameObject::Destroy(m_maskX);
    if (m_maskY) engine::GameObject::Destroy(m_maskY);
    m_maskX = m_maskY = nullptr;
}

// Removes one panel, the lowest of that type, and does nothing if there is none. The flags that
// GenPanel set on the cell stay until the next Init.
void Board::PanelDestroy(PanelType type) {
    auto it = std::find_if(m_listPanel.begin(), m_listPanel.end(), [&](Panel* p) { return p->m_PanelType == type; });
    if (it == m_listPanel.end()) return;
    Panel* p = *it;
    m_listPanel.erase(it);
    RestoreToPool(p);
}

void Board::PanelDestroy(Panel* panel) {
    if (!panel) return;
    auto it = std::find(m_listPanel.begin(), m_listPanel.end(), panel);
    if (it != m_listPanel.end()) m_listPanel.erase(it);
    // Put away even if it was not in this cell's stack.
    RestoreToPool(panel);
}

// Empties shared lists that GenPanel fills, so it belongs once before a level's panels are made,
// not once per cell.
void Board::Clear() {
    BottleCagePanel::NewLevel();
    ListMagicColorBoard.clear();
    ListBottlePanel.clear();
    ListRingPanel.clear();
}

void Board::SpecialPanelDestory() {
    WarpCount = 0;
    // Goes by handle, so a panel whose object is already gone is skipped. The lists below are
    // cleared as well, because their pointers would otherwise lead to panels lying in the pool.
    for (engine::ObjectHandle h : SpecialHandles())
        if (engine::GameObject* go = h.Get(); go && !go->isDestroyed()) {
            if (ObjectPool::Instance)
                ObjectPool::Instance->Restore(go);
            else
                go->SetActive(false);
        }
    SpecialHandles().clear();
    ListWarpPanel.clear();
    ListFoodArvPanel.clear();
    ListBearStartPanel.clear();
    ListConveyerBeltPanel.clear();
}

void Board::SetDropRotation(engine::Transform* trans) const {
    if (!trans) return;
    switch (DropDir()) {
        // Zero is set outright because a panel from the pool may still carry the rotation of its
        // last use.
        case DROP_DIR::U: trans->SetLocalRotationZ(0); break;
        case DROP_DIR::D: trans->SetLocalRotationZ(180); break;
        case DROP_DIR::L: trans->SetLocalRotationZ(90); break;
        case DROP_DIR::R: trans->SetLocalRotationZ(-90); break;
        default: break;
    }
}

engine::Vec3 Board::GetDropPanelPostion(PanelType type, float margin) const {
    // The distance from the cell's centre to its edge; a positive margin pushes the panel past the
    // edge. The edge chosen lies opposite the drop side: a cell fed from the left (L) gets it on
    // the right, at {d, 0}.
    const float d = kHalf + margin;
    const float z = LayerDepth(type);
    switch (DropDir()) {
        case DROP_DIR::U: return {0, -d, z};
        case DROP_DIR::D: return {0, d, z};
        case DROP_DIR::L: return {d, 0, z};
        case DROP_DIR::R: return {-d, 0, z};
        default: return {0, 0, 0};
    }
}

// For callers that choose the spot themselves: the type decides the depth alone, and the drop side
// plays no part.
engine::Vec3 Board::GetDropPanelPostion(PanelType type, float x, float y) const { return {x, y, LayerDepth(type)}; }
