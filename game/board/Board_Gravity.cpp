// Feeding sides, the refill walk, spawns, creators, warps and piece creation.
#include <array>

#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/board/Panel.h"
#include "game/core/Stage.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"

namespace {

// Distance between neighbouring cells, used along both axes; the board's width and height
// constants are equal (0.72), so one value serves.
constexpr float kPitch = MatchDefine::BoardWidth;
// Longest chain a walk over cells can make on a 9 x 9 field; a longer one is a closed loop.
constexpr int kMaxChain = MatchDefine::MaxX * MatchDefine::MaxY;

// Marks a cell as being inside the refill walk for the walk's duration.
struct WalkGuard {
    // A reference to the cell's own flag, so the destructor clears it on whichever return the walk
    // leaves by.
    bool& flag;
    explicit WalkGuard(bool& f) : flag(f) { flag = true; }
    ~WalkGuard() { flag = false; }
};

}  // namespace

// ---- the drop tests the walk asks of every cell it passes -----------------------------------

bool Board::IsNowItemDrop() const {
    // The busy flags come first: a piece that is bursting or still falling can't be handed on,
    // which keeps one piece from being claimed by two cells.
    if (IsItemBrusting || IsDropAnim || !m_item || !m_item->Drop || !IsPanelItemDrop()) return false;
    // A warp entry holds back a piece that has used up its passes. With WarpCount 2, a piece whose
    // count is 0 or 1 may enter, and one whose count is 2 stays.
    return !(IsWarpInBoard && m_item->m_WarpPassCount >= WarpCount);
}

// Answers whether this cell could pass a piece on once it has settled. Unlike IsNowItemDrop it
// ignores the busy flags, and an empty cell whose panels allow it counts as true. The refill walk
// returns this to the cell downstream.
bool Board::IsCondItemDrop() const {
    if (!IsPanelItemExist() || !IsPanelItemDrop()) return false;
    if (!m_item) return true;
    return m_item->Drop && !(IsWarpInBoard && m_item->m_WarpPassCount >= WarpCount);
}

// ---- feeding sides ---------------------------------------------------------------------------

void Board::SetDropDir(DROP_DIR dir) {
    // A side that isn't among the possible ones is ignored and the present choice stays.
    for (size_t i = 0; i < m_PossibleDropDirs.size(); ++i)
        if (m_PossibleDropDirs[i] == dir) {
            SeleteDropIndex = int(i);
            return;
        }
}

// The list keeps the order and length of m_PossibleDropDirs, so a side that leads off the grid
// gives a null entry that callers must test for.
std::vector<Board*> Board::Drops() const {
    std::vector<Board*> out;
    out.reserve(m_PossibleDropDirs.size());
    for (DROP_DIR d : m_PossibleDropDirs) out.push_back(At(d));
    return out;
}

// Left is taken looking from this cell towards its feeder, then one step aside from the feeder.
// Fed from the top, cell (4,5) has feeder (4,4) and gets (3,4); fed from the bottom, it has feeder
// (4,6) and gets (5,6).
Board* Board::DropLeft() const {
    Board* f = Drop();
    if (!f) return nullptr;
    switch (DropDir()) {
        case DROP_DIR::U: return f->Left();
        case DROP_DIR::D: return f->Right();
        case DROP_DIR::L: return f->Bottom();
        case DROP_DIR::R: return f->Top();
        default: return nullptr;
    }
}

Board* Board::DropRight() const {
    Board* f = Drop();
    if (!f) return nullptr;
    switch (DropDir()) {
        case DROP_DIR::U: return f->Right();
        case DROP_DIR::D: return f->Left();
        case DROP_DIR::L: return f->Top();
        case DROP_DIR::R: return f->Bottom();
        default: return nullptr;
    }
}

// Finds the cell a piece would come from. A warp exit takes from its linked entry whatever its
// feeding side is. Null means that the line, holes included, runs off the grid, and the refill
// walk then tries a spawn.
Board* Board::GetDropBoard() const {
    if (IsWarpOutBoard) return m_warpInBoard;
    Board* b = Drop();
    // Pieces fall straight through holes; a closed ring of holes gives its last hole, which
    // has nothing to pass on.
    for (int steps = 0; b && b->IsHole(); ++steps) {
        Board* f = b->Drop();
        // Stops in front of a feeder with several sides and returns the hole itself, so the walk
        // doesn't reach through holes into a cell that still has to choose its side.
        if (f && f->m_PossibleDropDirs.size() > 1) break;
        if (steps >= kMaxChain) break;
        b = f;
    }
    return b;
}

// Looks the other way from Drops: it collects the neighbours that this cell may feed. Warp exits
// are left out because they are fed by their entry, not by a neighbour.
std::vector<Board*> Board::DropReference() const {
    std::vector<Board*> out;
    if (IsPanelFixed()) return out;
    for (int side = 0; side < 4; ++side) {
        Board* n = At(side);
        if (!n || n->IsPanelFixed() || n->IsWarpOutBoard) continue;
        bool feeds = n->Drop() == this;
        // Drop gives only the side selected now, so a neighbour with several sides has the others
        // tested too.
        if (!feeds && n->m_PossibleDropDirs.size() > 1)
            for (DROP_DIR d : n->m_PossibleDropDirs)
                if (n->At(d) == this) feeds = true;
        if (feeds) out.push_back(n);
    }
    return out;
}

// Wider than DropReference: fixed cells and warp exits stay in, and only neighbours marked
// IsCreatorEmpty are left out.
std::vector<Board*> Board::GravityReference() const {
    std::vector<Board*> out;
    for (int side = 0; side < 4; ++side) {
        Board* n = At(side);
        if (!n || n->IsCreatorEmpty) continue;
        bool feeds = n->Drop() == this;
        if (!feeds && n->m_PossibleDropDirs.size() > 1)
            for (DROP_DIR d : n->m_PossibleDropDirs)
                if (n->At(d) == this) feeds = true;
        if (feeds) out.push_back(n);
    }
    return out;
}

bool Board::GravityReferenceItemExist() const {
    for (Board* n : GravityReference())
        if (n->m_item) return true;
    return false;
}

// Tests one cell r that this one feeds; true means that no piece needs to wait for it. A missing,
// blocked or bursting r takes nothing, an empty one still wants a piece and gives false, and a
// filled warp entry passes the question on to its exit.
bool Board::CheckLastDropOn(const Board* r, int depth) const {
    if (!r) return true;
    if (!r->IsHole() && (!r->IsCondItemDrop() || r->IsItemBrusting)) return true;
    if (r->IsNowItemEmpty()) return false;
    if (r->IsWarpInBoard) return r->CheckLastDropDepth(depth + 1);
    return true;
}

// True when no cell straight downstream is waiting for a piece. The walk asks this of a side
// donor, so that a piece slides sideways only when it has no straight fall left. One waiting cell
// is enough for false.
bool Board::CheckLastDropDepth(int depth) const {
    // Warps that lead into each other: past a full round nothing more can be waiting.
    if (depth > kMaxChain) return true;
    if (IsWarpInBoard) return CheckLastDropOn(m_warpOutBoard, depth);
    if (IsPanelFixed()) return true;
    for (int side = 0; side < 4; ++side) {
        Board* n = At(side);
        if (!n || n->IsPanelFixed() || n->IsWarpOutBoard) continue;
        bool feeds = n->Drop() == this;
        if (!feeds && n->m_PossibleDropDirs.size() > 1)
            for (DROP_DIR d : n->m_PossibleDropDirs)
                if (n->At(d) == this) feeds = true;
        if (feeds && !CheckLastDropOn(n, depth)) return false;
    }
    return true;
}

bool Board::CheckLastDrop() const { return CheckLastDropDepth(0); }

// Tells whether side is two steps up the line, feeding one of this cell's feeders. For cell (4,5)
// fed from the top, with (4,4) fed from the left, side (3,4) gives true: its piece may cut the
// corner.
bool Board::IsCheckDropLine(const Board* side) const {
    if (!side) return false;
    for (DROP_DIR d : m_PossibleDropDirs) {
        Board* f = At(d);
        if (!f) continue;
        for (DROP_DIR dd : f->m_PossibleDropDirs)
            if (f->At(dd) == side) return true;
    }
    return false;
}

// Unit vector towards the feeder, with world y pointing up. The warp vector below points the
// opposite way, along the fall, and is one cell long.
engine::Vec3 Board::GetDropVector() const {
    switch (DropDir()) {
        case DROP_DIR::U: return {0, 1, 0};
        case DROP_DIR::D: return {0, -1, 0};
        case DROP_DIR::L: return {-1, 0, 0};
        case DROP_DIR::R: return {1, 0, 0};
        default: return {0, 1, 0};
    }
}

engine::Vec3 Board::GetWarpDropVector(float z) const {
    switch (DropDir()) {
        case DROP_DIR::U: return {0, -kPitch, z};
        case DROP_DIR::D: return {0, kPitch, z};
        case DROP_DIR::L: return {kPitch, 0, z};
        case DROP_DIR::R: return {-kPitch, 0, z};
        default: return {0, 1, 0};
    }
}

void Board::ChangeDropDir(Board* drop) {
    Board* c = drop ? drop : this;
    const int n = int(c->m_PossibleDropDirs.size());
    if (n < 2) return;
    // The draw comes before any look at the feeders, so a cell with several sides uses one number
    // of the logic random stream per call, whatever the board holds.
    const int drawn = engine::Random::Logic().Range(0, n);
    c->SeleteDropIndex = drawn;
    Board* f = c->Drop();
    if (!f || f->IsNowItemDrop()) return;
    // The drawn side has a cell but no piece ready, so the last listed side with a ready piece is
    // used instead. With three sides, side 0 drawn and pieces ready on 1 and 2, side 2 is chosen.
    // If none is ready, the draw stands.
    int last = -1;
    for (int i = 0; i < n; ++i) {
        Board* fi = c->At(c->m_PossibleDropDirs[size_t(i)]);
        if (fi && fi->IsNowItemDrop()) last = i;
    }
    c->SeleteDropIndex = last >= 0 ? last : drawn;
}

// ---- the refill walk -------------------------------------------------------------------------

bool Board::GravityDropItemRow(Board* pb) {
    // One step of the refill: fills this cell if it is empty, then carries on into its feeder. The
    // result tells the cell downstream whether it may expect a piece from here; false lets that
    // cell try its sides.
    if (IsPanelFixed()) return false;
    // A closed loop of warps or holes leads the walk back here: nothing more comes this way.
    if (m_onWalk) return false;
    WalkGuard guard(m_onWalk);

    if (pb) {
        // The walk also ends where the asking cell's direct feeder has no m_defaultPanel and is
        // fed from another side than the asking cell. A null pb skips this test.
        Board* n = pb->Drop();
        if (n && !n->m_defaultPanel && n->DropDir() != pb->DropDir()) return false;
    }
    // A cell with several sides chooses one only while empty, and must do so before GetDropBoard,
    // which follows the selected side.
    if (m_PossibleDropDirs.size() > 1) {
        if (!IsNowItemEmpty()) return false;
        ChangeDropDir(this);
    }
    Board* top = GetDropBoard();

    // A filled cell needs nothing itself, but the walk goes on so that gaps further up are filled
    // in the same pass.
    if (!IsNowItemEmpty()) {
        if (top && top->m_PossibleDropDirs.size() == 1) top->GravityDropItemRow(this);
        return IsCondItemDrop();
    }
    if (!top) {
        const bool made = TopSpawnItem();
        return made && IsCondItemDrop();
    }

    // The piece is taken before the walk enters top, so top is already empty when its turn comes.
    // In a column with row 2 empty and rows 0 and 1 filled, row 2 takes from 1, row 1 from 0, and
    // row 0 then spawns: one walk moves the whole line by a cell.
    bool got = CreatorSpawnItem(top);
    if (!got && top->IsNowItemDrop()) {
        ItemDrop(top, false);
        got = true;
    }
    if (top->m_PossibleDropDirs.size() > 1) return got && IsCondItemDrop();

    const bool upstream = top->GravityDropItemRow(this);
    // Something can still come down the straight line, so no side piece is pulled in ahead of it.
    if (upstream) return IsCondItemDrop();
    if (m_item) return got && IsCondItemDrop();

    // Reached only when this cell is still empty and its line brings nothing. A donor that still
    // has a straight fall is left alone, and the cell stays empty for this walk.
    Board* donor = SideDrop(this);
    if (donor && donor->CheckLastDrop()) {
        ItemDrop(donor, true);
        got = true;
    } else if (!donor) {
        Board* feeder = Drop();
        if (feeder && feeder->IsHole() && !IsWarpInBoard) {
            bool made = false;
            if (Board* l = DropLeft()) made = CreatorSpawnItem_Side(l);
            if (!made)
                if (Board* r = DropRight()) made = CreatorSpawnItem_Side(r);
            got = got || made;
        }
    }
    return got && IsCondItemDrop();
}

Board* Board::SideDrop(Board* bd) {
    if (!bd) return nullptr;
    const bool leftFirst = Side_Dir != SQR_DIR::TOPRIGHT;
    Board* first = leftFirst ? bd->DropLeft() : bd->DropRight();
    Board* second = leftFirst ? bd->DropRight() : bd->DropLeft();
    // A donor must have a piece ready and either share this cell's single feeding side or lie on
    // the line of one of its feeders.
    auto qualifies = [&](Board* d) {
        if (!d || !d->IsNowItemDrop()) return false;
        if (d->m_PossibleDropDirs.size() == 1 && m_PossibleDropDirs.size() == 1 && d->DropDir() == DropDir())
            return true;
        return IsCheckDropLine(d);
    };
    if (qualifies(first)) return first;
    if (qualifies(second)) {
        // The side that gave is tried first next time. Starting at TOPLEFT with only the right
        // ready, the right piece is returned and later calls begin on the right until it fails and
        // the left can give.
        Side_Dir = leftFirst ? SQR_DIR::TOPRIGHT : SQR_DIR::TOPLEFT;
        return second;
    }
    return nullptr;
}

// ---- spawns ----------------------------------------------------------------------------------

bool Board::TopSpawnItem() {
    if (!m_stage) return false;
    // Spawning is allowed per column and, with gravity in use, per row as well when such a list
    // exists.
    if (!m_stage->defaultSpawnLine[size_t(X)]) return false;
    if (m_stage->isUseGravity && m_stage->defaultSpawnLineY && !(*m_stage->defaultSpawnLineY)[size_t(Y)])
        return false;
    ItemManager* im = m_itemMgr ? m_itemMgr : ItemManager::Instance;

    Item* made = nullptr;
    // Clearing the flag here keeps front() below from being called on an empty list.
    if (IsTutorialSeed && ListSeed.empty()) IsTutorialSeed = false;  // a seed list that ran dry
    if (IsTutorialSeed) {
        made = GenItem(ItemType::Normal, ListSeed.front(), true, false);
        ListSeed.erase(ListSeed.begin());
        if (ListSeed.empty()) IsTutorialSeed = false;
    } else if (MissionManager::Instance && MissionManager::Instance->CreatFoodItem(this, true)) {
        made = m_item;
    } else if (im && im->IsCreateSpiral(this, true)) {
        made = GenItem(ItemType::Spiral, ColorType::None, true, false);
    } else if (im && im->IsCreateDonut(this)) {
        made = GenItem(ItemType::Donut, ColorType::None, true, false);
    } else if (im && im->IsCreateTimeBomb(this, true)) {
        made = GenItem(ItemType::TimeBomb, ColorType::Rnd, true, false);
    } else if (im && im->IsCreateMystery(this)) {
        made = GenItem(ItemType::Mystery, ColorType::Rnd, true, false);
    } else if (im && im->IsCreateChameleon(this)) {
        made = GenItem(ItemType::Chameleon, ColorType::Rnd, true, false);
    } else if (im && im->IsCreateKey(this, true)) {
        made = GenItem(ItemType::Key, ColorType::Rnd, true, false);
    } else {
        made = GenItem(ItemType::Normal, ColorType::Rnd, true, false);
    }
    if (!made || !m_item) return false;
    ItemDropAnim(true, false);
    return true;
}

bool Board::CreatorSpawnItem(Board* top) {
    if (!top) return false;
    // On a warp exit, top is the linked entry. The copy must be made before the entry's piece is
    // released, because WarpInItemDestroy clears the field that WarpOutItemCreate reads.
    if (IsWarpOutBoard) {
        if (!top->IsNowItemDrop()) return false;
        if (m_warpOutPanel) m_warpOutPanel->PlayEffect();
        if (top->m_warpInPanel) top->m_warpInPanel->PlayEffect();
        WarpOutItemCreate(top);
        WarpInItemDestroy(top);
        return true;
    }
    if (top->IsCreatorEmpty) return TopSpawnItem();

    ItemManager* im = m_itemMgr ? m_itemMgr : ItemManager::Instance;
    // These helpers return true only if a piece was made, so each chain below stops at its first
    // success and falls back to normal.
    auto food = [&] { return MissionManager::Instance && MissionManager::Instance->CreatFoodItem(this, false); };
    auto spiral = [&] {
        return im && im->IsCreateSpiral(this, false) && GenItem(ItemType::Spiral, ColorType::None, true, false);
    };
    auto timeBomb = [&] {
        return im && im->IsCreateTimeBomb(this, false) && GenItem(ItemType::TimeBomb, ColorType::Rnd, true, false);
    };
    auto key = [&] { return im && im->IsCreateKey(this, false) && GenItem(ItemType::Key, ColorType::Rnd, true, false); };
    auto normal = [&] { return GenItem(ItemType::Normal, ColorType::Rnd, true, false) != nullptr; };

    PanelType creator;
    if (top->IsCreatorFood) {
        creator = PanelType::Creator_Food;
        (void)(food() || normal());
    } else if (top->IsCreatorSprial) {
        creator = PanelType::Creator_Sprial;
        (void)(spiral() || normal());
    } else if (top->IsCreatorTimeBomb) {
        creator = PanelType::Creator_TimeBomb;
        (void)(timeBomb() || normal());
    } else if (top->IsCreatorFoodSprial) {
        creator = PanelType::Creator_Food_Sprial;
        (void)(food() || spiral() || normal());
    } else if (top->IsCreatorFoodTimeBomb) {
        creator = PanelType::Creator_Food_TimeBomb;
        (void)(food() || timeBomb() || normal());
    } else if (top->IsCreatorSprialTimeBomb) {
        creator = PanelType::Creator_Sprial_TimeBomb;
        (void)(spiral() || timeBomb() || normal());
    } else if (top->IsCreatorKey) {
        creator = PanelType::Creator_Key;
        (void)(key() || normal());
    } else if (top->IsCreatorKeyFood) {
        creator = PanelType::Creator_Key_Food;
        (void)(key() || food() || normal());
    } else if (top->IsCreatorKeyTimeBomb) {
        creator = PanelType::Creator_Key_TimeBomb;
        (void)(key() || timeBomb() || normal());
    } else {
        // Top is no creator; false lets the walk take top's own piece instead.
        return false;
    }
    if (!m_item) return false;
    if (Panel* p = top->GetPanel(creator)) p->AddAction();
    ItemDropAnim(true, false);
    return true;
}

bool Board::CreatorSpawnItem_Side(Board* side) {
    if (side && side->IsCreatorEmpty) return TopSpawnItem();
    return false;
}

// ---- warps -----------------------------------------------------------------------------------

void Board::WarpOutItemCreate(Board* top) {
    Item* src = top ? top->m_item : nullptr;
    if (!src) return;
    Item* it = GenItem(src->m_ItemType, src->m_Color, false, false);
    if (!it) return;
    it->Copy(src);
    it->m_ItemDrop.Copy(src->m_ItemDrop);
    // Set after Copy so that the raised count is the one that stays; the drop tests compare it
    // with WarpCount.
    it->m_WarpPassCount = src->m_WarpPassCount + 1;
    const engine::Vec3 here = GetBoardPos();
    // Starts one cell back towards the feeding side. Fed from the top, that is 0.72 above the
    // cell, with z 0.02 lower until the landing restores it.
    it->transform()->SetPosition(here - GetWarpDropVector(0.02f));
    IsDropAnim = true;
    StartRoutine(it->DropAnim(here + engine::Vec3{0, 0, -0.02f}, false, false, this,
                              [this, it] {
                                  IsDropAnim = false;
                                  IsMatchingCheck = true;
                                  it->transform()->SetPosition(GetBoardPos());
                              },
                              DropDir()));
}

void Board::WarpInItemDestroy(Board* top) {
    Item* it = top ? top->m_item : nullptr;
    if (!it) return;
    // Cleared before the animation starts, so the entry counts as empty at once and the same walk
    // can refill it.
    top->m_item = nullptr;
    const engine::Vec3 pos = top->GetBoardPos();
    it->transform()->SetPosition(pos + engine::Vec3{0, 0, 0.02f});
    // The outgoing piece runs on the exit cell, which is the one waiting for the pass.
    StartRoutine(it->DropAnim(pos + top->GetWarpDropVector(0.02f), false, false, nullptr, [it] { it->Destroy(); },
                              DropDir()));
}

// ---- falls -----------------------------------------------------------------------------------

void Board::ItemDrop(Board* drop, bool side) {
    if (!drop || !drop->m_item) return;
    // The piece changes hands before it moves: the donor is free at once, while this cell stays
    // busy until the landing. The cell must be empty, since m_item is overwritten.
    m_item = drop->m_item;
    drop->m_item = nullptr;
    m_item->m_Board = this;
    ItemDropAnim(false, side);
}

void Board::ItemDropAnim(bool create, bool side) {
    if (!m_item) return;
    IsDropAnim = true;
    StartRoutine(m_item->DropAnim(GetBoardPos(), create, side, this,
                                  [this] {
                                      // The next feeding side is chosen on landing, and only then
                                      // do the flags free the cell and ask for a match check.
                                      ChangeDropDir(this);
                                      IsDropAnim = false;
                                      IsMatchingCheck = true;
                                  },
                                  DropDir()));
}

// ---- piece creation --------------------------------------------------------------------------

Item* Board::GenItem(ItemType type, ColorType color, bool falling, bool score) {
    if (type == ItemType::None) return nullptr;
    if (m_item) {
        // A replaced piece is reported to the mission, except a JellyBear giving way to a Normal
        // piece.
        if (!(type == ItemType::Normal && m_item->m_ItemType == ItemType::JellyBear)) m_item->MissionApply();
        ItemDestroy();
    }
    ItemManager* im = m_itemMgr ? m_itemMgr : ItemManager::Instance;
    engine::GameObject* go = im ? im->CreateItem(type) : nullptr;
    Item* it = go ? go->GetComponent<Item>() : nullptr;
    if (!it) return nullptr;
    m_item = it;
    it->Init(this, type, color);

    engine::Transform* tr = it->transform();
    // Running tweens on the transform are ended first, so they can't work against the position and
    // scale set below.
    engine::Tweens::Kill(tr);
    if (falling) {
        // A falling piece starts one cell towards the feeder: fed from the top, 0.72 above its
        // place.
        tr->SetPosition(GetBoardPos() + GetDropVector() * kPitch);
        it->m_CreateAnim = im->WaitCreateAnim;
    } else {
        tr->SetPosition(GetBoardPos());
    }
    tr->SetLocalScale({0.5f, 0.5f, 1});
    engine::Tweens::Scale(tr, 1.0f, 0.1f).OnComplete([it] { it->m_CreateAnim = false; });
    if (score && m_matchMgr) m_matchMgr->ScoreTextShow(it->CreateScore, this, color);
    return it;
}

// Unlike GenItem, this leaves m_item alone: the piece is tied to the cell through Init and placed
// there, but the caller has to keep the returned pointer.
Item* Board::CreateItem(ItemType type, ColorType color) {
    ItemManager* im = m_itemMgr ? m_itemMgr : ItemManager::Instance;
    engine::GameObject* go = im ? im->CreateItem(type) : nullptr;
    Item* it = go ? go->GetComponent<Item>() : nullptr;
    if (!it) return nullptr;
    it->Init(this, type, color);
    it->transform()->SetPosition(GetBoardPos());
    return it;
}
