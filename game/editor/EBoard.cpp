/*
 * Paints and erases the layers of one editor cell and copies the result into the stage being
 * edited. The pointer handlers keep the stroke state in the shared EditorManager, take its
 * selected brush and dispatch on the brush kind, left to paint and right to erase. SetPanel and
 * DeletePanel then choose the layer from the panel type, take apart pieces that span several cells
 * and put back a floor or a random piece where one is needed. Such edits end in SaveCopyData,
 * which rebuilds the cell's whole record from its layers, so the layers must be final before it
 * runs.
 */
#include "game/editor/EBoard.h"

#include <algorithm>

#include "game/core/Stage.h"
#include "game/editor/EditorComp.h"
#include "game/editor/EditorManager.h"

namespace {

// The group tests below compare enumerator values, so they depend on the order of PanelType: a
// type inserted inside a range joins that group.
bool Between(PanelType t, int lo, int hi) { return int(t) >= lo && int(t) <= hi; }
bool IsCakePart(PanelType t) { return Between(t, int(PanelType::Cake_A), int(PanelType::Cake_D)); }
bool IsJewelPart(PanelType t) { return Between(t, int(PanelType::JewelTree_A), int(PanelType::JewelTree_D)); }
bool IsCreator(PanelType t) { return Between(t, int(PanelType::Creator_Key_TimeBomb), int(PanelType::Creator_Food)); }
bool IsCage(PanelType t) { return Between(t, int(PanelType::Bottle_Cage), int(PanelType::Lolly_Cage)); }
bool IsMark(PanelType t) { return Between(t, int(PanelType::JellyBearStart), int(PanelType::Warp_In)); }

// The top-left part's offset from a 2 x 2 part (A 0, B 1, C 9, D 10).
int PartOffset(PanelType t) {
    // The type must be a cake or jewel-tree part; another type would index outside the four
    // offsets. An offset is column + 9 * row, so 10 means one right and one down.
    const int first = IsCakePart(t) ? int(PanelType::Cake_A) : int(PanelType::JewelTree_A);
    static constexpr int kOffsets[] = {0, 1, 9, 10};
    return kOffsets[int(t) - first];
}

}  // namespace

// ---- arrows -----------------------------------------------------------------------------------

void DropEBoard::SetDropImage(const DropComp* brush) {
    if (brush) SetDropImage(brush->m_DropDir);
}

// Each feeding side lights the opposite arrow: a cell fed from U moves its pieces down, so Drop_D
// is set. Arrows add up, because nothing is switched off here.
void DropEBoard::SetDropImage(DROP_DIR dir) {
    switch (dir) {
        case DROP_DIR::U: Drop_D = true; break;
        case DROP_DIR::D: Drop_U = true; break;
        case DROP_DIR::L: Drop_R = true; break;
        case DROP_DIR::R: Drop_L = true; break;
        case DROP_DIR::List: Drop_Last = true; break;
    }
}

void DropEBoard::DeleteDropImage() { Drop_U = Drop_D = Drop_L = Drop_R = Drop_Last = false; }

// Reverses the mapping of SetDropImage. The order of the result is fixed by these tests, not by
// the order in which the arrows were painted.
std::vector<DROP_DIR> DropEBoard::DropComps() const {
    std::vector<DROP_DIR> out;
    if (Drop_U) out.push_back(DROP_DIR::D);
    if (Drop_D) out.push_back(DROP_DIR::U);
    if (Drop_L) out.push_back(DROP_DIR::R);
    if (Drop_R) out.push_back(DROP_DIR::L);
    if (Drop_Last) out.push_back(DROP_DIR::List);
    if (out.empty()) out.push_back(DROP_DIR::U);
    return out;
}

// ---- cell -------------------------------------------------------------------------------------

void EBoard::Init(int x, int y) {
    X = x;
    Y = y;
    INDEX = x + 9 * y;
}

// Takes the stage from the manager again and forgets the layer brushes. The belt record, the drop
// arrows and the focus image are left as they are.
void EBoard::Reset() {
    CCS = Edit_Mgr ? Edit_Mgr->CSD.get() : nullptr;
    PanelD_Comp = PanelB_Comp = PanelF_Comp = PanelUn_Comp = PanelUp_Comp = PanelT_Comp = nullptr;
    Item_Comp = nullptr;
    for (EditorImage* img : {&PanelD_Img, &PanelB_Img, &PanelF_Img, &PanelUn_Img, &Item_Img, &PanelUp_Img,
                             &PanelT_Img, &PanelUn_Img_Sub})
        img->Hide();
    PanelB_Text.shown = PanelT_Text.shown = false;
    PanelB_Value = PanelT_Value = 0;
}

// Without a brush or a manager there is nothing to object, so the answer is yes.
bool EBoard::CheckPossbleItem(const PanelComp* brush) {
    if (!brush) return true;
    return !EditorManager::Instance || EditorManager::Instance->PanelItemExist(brush->m_PanelType);
}

bool EBoard::CheckPossbleTogetherMission(const PanelComp* brush) {
    if (!brush) return true;
    return !EditorManager::Instance || EditorManager::Instance->PanelTogetherMission(brush->m_PanelType);
}

// One forbidding layer is enough for a no. A cell with no layer at all also gives no, so a piece
// needs at least a floor beneath it.
bool EBoard::CheckPossbleItem() const {
    const PanelComp* layers[] = {PanelD_Comp, PanelB_Comp, PanelF_Comp, PanelUn_Comp, PanelUp_Comp, PanelT_Comp};
    bool any = false;
    for (const PanelComp* p : layers) {
        if (!p) continue;
        any = true;
        if (!CheckPossbleItem(p)) return false;
    }
    return any;
}

bool EBoard::CheckBoardMission() const {
    const PanelComp* layers[] = {PanelD_Comp, PanelB_Comp, PanelF_Comp, PanelUn_Comp, PanelUp_Comp, PanelT_Comp};
    bool any = false;
    for (const PanelComp* p : layers) {
        if (!p) continue;
        any = true;
        if (!CheckPossbleTogetherMission(p)) return false;
    }
    return any;
}

void EBoard::ClearItem() {
    Item_Comp = nullptr;
    Item_Img.Hide();
}
// PanelB_Value survives this call, as PanelT_Value does in ClearT; callers that end the piece or
// mark set the value to 0 themselves.
void EBoard::ClearB() {
    PanelB_Comp = nullptr;
    PanelB_Img.Hide();
    PanelB_Text.shown = false;
}
void EBoard::ClearF() {
    PanelF_Comp = nullptr;
    PanelF_Img.Hide();
}
void EBoard::ClearUn() {
    PanelUn_Comp = nullptr;
    PanelUn_Img.Hide();
    PanelUn_Img_Sub.Hide();
}
void EBoard::ClearUp() {
    PanelUp_Comp = nullptr;
    PanelUp_Img.Hide();
}
void EBoard::ClearT() {
    PanelT_Comp = nullptr;
    PanelT_Img.Hide();
    PanelT_Text.shown = false;
}
void EBoard::ClearAllLayers() {
    PanelD_Comp = nullptr;
    PanelD_Img.Hide();
    ClearB();
    ClearF();
    ClearUn();
    ClearUp();
    ClearT();
    ClearItem();
}

bool EBoard::HoldsBelt() const { return PanelUn_Comp && PanelUn_Comp->m_PanelType == PanelType::ConveyerBelt; }

std::vector<EBoard*> EBoard::MultiCellPiece() const {
    std::vector<EBoard*> out;
    if (!Edit_Mgr) return out;
    if (PanelUn_Comp && (IsCakePart(PanelUn_Comp->m_PanelType) || IsJewelPart(PanelUn_Comp->m_PanelType))) {
        const PanelType t = PanelUn_Comp->m_PanelType;
        const bool cake = IsCakePart(t);
        const int first = cake ? int(PanelType::Cake_A) : int(PanelType::JewelTree_A);
        // Part D (offset 10) at column 4, row 3 has INDEX 31, which gives anchor 21 and ax 3, ay
        // 2.
        const int anchor = INDEX - PartOffset(t);
        const int ax = X - (PartOffset(t) % 9), ay = Y - (PartOffset(t) / 9);
        static constexpr int kOffsets[] = {0, 1, 9, 10};
        for (int part = 0; part < 4; ++part) {
            const int x = ax + kOffsets[part] % 9, y = ay + kOffsets[part] / 9;
            // Columns and rows are tested apart because an index alone can wrap: a part B at
            // column 0, row 2 has anchor 17, which is column 8 of the row above, while ax is -1.
            if (x < 0 || x > 8 || y < 0 || y > 8) continue;
            EBoard* cell = Edit_Mgr->GetEBoard(anchor + kOffsets[part]);
            // A cell counts only if it holds the very part expected at that place, so a
            // neighbouring piece or an already replaced part is not taken along.
            if (cell && cell->PanelUn_Comp && int(cell->PanelUn_Comp->m_PanelType) == first + part)
                out.push_back(cell);
        }
    }
    return out;
}

// Must run before this cell's own layer is cleared or repainted, since the piece is found from
// what the cell still holds. The other cells are cleared and saved here; this cell is skipped and
// left to the caller.
void EBoard::DismantleAt(bool unLayer) {
    if (!Edit_Mgr) return;
    std::vector<EBoard*> cells;
    if (unLayer) {
        cells = MultiCellPiece();
    } else if (PanelB_Comp && PanelB_Comp->m_PanelType == PanelType::Stele) {
        // The cells of one stele share the same PanelB_Value, which tells them from another stele
        // on the board.
        for (EBoard& c : Edit_Mgr->m_ListEBoard)
            if (c.PanelB_Comp && c.PanelB_Comp->m_PanelType == PanelType::Stele && c.PanelB_Value == PanelB_Value)
                cells.push_back(&c);
    }
    for (EBoard* c : cells) {
        if (c == this) continue;
        if (unLayer) {
            c->ClearUn();
            // The layer has to be cleared first, because CheckPossbleItem looks at the layers that
            // remain. The piece is set without saving, as the save below covers both changes.
            if (!c->Item_Comp && c->CheckPossbleItem()) c->SetItem(Edit_Mgr->ItemBrushFor(ItemType::Normal, ColorType::Rnd), false);
        } else {
            c->ClearB();
            c->PanelB_Value = 0;
        }
        c->SaveCopyData();
    }
}

void EBoard::ShowFloor(PanelComp* brush, engine::Color color) {
    PanelD_Comp = brush;
    // A negative Defence gives the plain floor in two alternating sprites. As a row has nine
    // cells, the parity of INDEX forms a checkerboard: 0 is even, its neighbours 1 and 9 are odd,
    // and 10 is even again.
    const std::string& spr = brush->Defence < 0 ? (INDEX % 2 == 0 ? PanelD_Spr1 : PanelD_Spr2) : PanelD_Spr3;
    PanelD_Img.Show(spr, color);
    PanelD_Img.pos = {40, -40};
    PanelD_Img.angles = {0, 0, 0};
}

void EBoard::SetPanel(PanelComp* P, bool save) {
    if (!P) return;
    const PanelType t = P->m_PanelType;
    const bool user = save;  // painting by the user (not the showing of a stored stage)
    // The piece and the front goal go first if the new panel cannot share a cell with them.
    if (!CheckPossbleItem(P)) ClearItem();
    if (!CheckPossbleTogetherMission(P)) ClearF();
    // Show changes only the sprite, the colour and visibility, so position, angles, size mode and
    // the second image are reset here, or they would carry over from the panel shown before.
    auto paintUn = [&] {
        PanelUn_Comp = P;
        PanelUn_Img.Show(P->m_Image.sprite, P->m_Image.color);
        PanelUn_Img.pos = {40, -40};
        PanelUn_Img.angles = {0, 0, 0};
        PanelUn_Img.nativeSize = false;
        PanelUn_Img_Sub.Hide();
    };
    switch (t) {
        case PanelType::Creator_Empty:
        case PanelType::Default_Empty:
            // Both kinds of piece are taken apart while the layers still name them; ClearAllLayers
            // would lose that information.
            if (user) {
                DismantleAt(true);
                DismantleAt(false);
            }
            ClearAllLayers();
            // Default_Empty shows no image but is still recorded as the floor brush, so
            // SaveCopyData writes it to the stage.
            PanelD_Comp = P;
            if (t == PanelType::Creator_Empty)
                PanelD_Img.Show(P->m_Image.sprite, P->m_Image.color);
            else
                PanelD_Img.Hide();
            break;
        case PanelType::Default_Full:
            ShowFloor(P, P->m_Image.color);
            // The layers above the floor stay, and SetItem does nothing if one of them forbids a
            // piece.
            if (Edit_Mgr) SetItem(Edit_Mgr->ItemBrushFor(ItemType::Normal, ColorType::Rnd), false);
            break;
        default: {
            // Other panels need a normal floor, so one is laid under them when the cell is empty
            // or has a different floor. It takes the colour of the panel's image.
            if (!PanelD_Comp || PanelD_Comp->m_PanelType != PanelType::Default_Full) {
                PanelComp* floor = Edit_Mgr ? Edit_Mgr->PanelBrushFor(PanelType::Default_Full, -1) : nullptr;
                if (floor) ShowFloor(floor, P->m_Image.color);
            }
            if (Between(t, 19, 23) || Between(t, 28, 31)) {
                if (user) DismantleAt(true);
                paintUn();
                if (t == PanelType::ConveyerBelt) ConveyerBeltUpdate(save);
            } else if (IsCakePart(t) || IsJewelPart(t)) {
                // A jewel-tree part also displaces the B and F layers, so a stele here is taken
                // apart as a whole. A cake part leaves both layers in place.
                if (user) {
                    DismantleAt(true);
                    if (IsJewelPart(t)) DismantleAt(false);
                }
                if (IsJewelPart(t)) {
                    ClearB();
                    ClearF();
                }
                ClearUn();
                ClearUp();
                ClearT();
                ClearItem();
                paintUn();
            } else if (Between(t, 79, 81)) {
                // The front goal is refused when a layer already in the cell does not allow one.
                // The floor laid above counts as a layer here, so a formerly empty cell can pass.
                if (CheckBoardMission()) {
                    PanelF_Comp = P;
                    PanelF_Img.Show(P->m_Image.sprite, P->m_Image.color);
                }
            } else if (t == PanelType::Stele) {
                PanelB_Comp = P;
                PanelB_Img.Show(P->m_Image.sprite, P->m_Image.color);
                // The number shown is the one already in PanelB_Value, so the caller sets the
                // anchor before painting, as SetPanel_Click does.
                PanelB_Text = {true, std::to_string(PanelB_Value)};
            } else if (t == PanelType::FoodArrive || t == PanelType::JellyBearStart) {
                PanelT_Comp = P;
                PanelT_Img.Show(P->m_Image.sprite, P->m_Image.color);
                PanelT_Img.pos = {40, -70};
                PanelT_Img.nativeSize = true;
                PanelT_Text.shown = false;
                PanelT_Value = 0;
            } else if (t == PanelType::Warp_In || t == PanelType::Warp_Out) {
                PanelT_Comp = P;
                PanelT_Img.Show(P->m_Image.sprite, P->m_Image.color);
                // The way out sits near the top edge (-10) and the way in near the bottom edge
                // (-70). The pair number is whatever PanelT_Value holds at this moment.
                PanelT_Img.pos = {40, t == PanelType::Warp_Out ? -10.0f : -70.0f};
                PanelT_Img.nativeSize = true;
                PanelT_Text = {true, std::to_string(PanelT_Value)};
            } else if (IsCreator(t)) {
                // A creator keeps only the floor beneath it, while a cage further down replaces
                // the Up layer alone.
                if (user) {
                    DismantleAt(true);
                    DismantleAt(false);
                }
                ClearB();
                ClearF();
                ClearUn();
                ClearUp();
                ClearT();
                ClearItem();
                PanelUp_Comp = P;
                PanelUp_Img.Show(P->m_Image.sprite, P->m_Image.color);
            } else if (IsCage(t)) {
                PanelUp_Comp = P;
                PanelUp_Img.Show(P->m_Image.sprite, P->m_Image.color);
            }
            break;
        }
    }
    if (save) SaveCopyData();
}

// The brush type picks the layer to erase; what that layer holds need not be the same type as the
// brush.
void EBoard::DeletePanel(PanelComp* P) {
    if (!P) return;
    const PanelType t = P->m_PanelType;
    if (Between(t, 19, 35)) {
        if (PanelUn_Comp) {
            DismantleAt(true);
            ClearUn();
            // The belt's record goes with it: an erased belt takes no part in any later belt.
            m_ConveyerBeltInfo = ConveyerBeltInfo{};
        }
    } else if (Between(t, 79, 81)) {
        if (PanelF_Comp) ClearF();
    } else if (t == PanelType::Stele) {
        if (PanelB_Comp) {
            // The value is set to 0 only after DismantleAt, which needs it to find the other cells
            // of the stele.
            DismantleAt(false);
            ClearB();
            PanelB_Value = 0;
        }
    } else if (t == PanelType::Creator_Empty || t == PanelType::Default_Empty) {
        // Erasing with an empty brush lays a normal floor. SetPanel saves the cell itself, hence
        // the early return.
        if (Edit_Mgr) SetPanel(Edit_Mgr->PanelBrushFor(PanelType::Default_Full, -1), true);
        return;
    } else if (t == PanelType::Default_Full) {
        DismantleAt(true);
        DismantleAt(false);
        ClearAllLayers();
        m_ConveyerBeltInfo = ConveyerBeltInfo{};
        Drop_EBoard.DeleteDropImage();
        // The layers are already gone, so the dismantling inside SetPanel finds nothing more to
        // do; this call records the empty floor and saves the cell.
        if (Edit_Mgr) SetPanel(Edit_Mgr->PanelBrushFor(PanelType::Default_Empty, -1), true);
        return;
    } else if (IsMark(t)) {
        if (PanelT_Comp) {
            ClearT();
            PanelT_Value = 0;
        }
    } else if (IsCreator(t) || IsCage(t)) {
        if (PanelUp_Comp) ClearUp();
    }
    // A panel type that kept pieces out is gone now, so a random piece is offered; SetItem still
    // refuses it if a remaining layer forbids pieces.
    if (!CheckPossbleItem(P) && Edit_Mgr) SetItem(Edit_Mgr->ItemBrushFor(ItemType::Normal, ColorType::Rnd), false);
    SaveCopyData();
}

void EBoard::SetItem(ItemComp* brush, bool save) {
    if (!brush || !CheckPossbleItem()) return;
    Item_Comp = brush;
    Item_Img.Show(brush->m_Image.sprite, brush->m_Image.color);
    if (save) SaveCopyData();
}

// While isControl is set the cell stays without a piece; otherwise a random normal one takes the
// place of the erased piece.
void EBoard::DeleteItem(ItemComp*) {
    if (!Item_Comp) return;
    ClearItem();
    if (Edit_Mgr && Edit_Mgr->isControl) {
        SaveCopyData();
        return;
    }
    if (Edit_Mgr) SetItem(Edit_Mgr->ItemBrushFor(ItemType::Normal, ColorType::Rnd), false);
    SaveCopyData();
}

void EBoard::SetEtc(EtcComp* brush) {
    if (!brush || brush->m_EtcType != EtcType::Focus) return;
    Etc_Img.Show(brush->m_Image.sprite, brush->m_Image.color);
    // The focus list belongs to the stage and is changed directly, without SaveCopyData. The
    // search keeps a cell from being listed twice when a stroke crosses it again.
    if (CCS && std::find(CCS->focus.begin(), CCS->focus.end(), INDEX) == CCS->focus.end())
        CCS->focus.push_back(INDEX);
}

void EBoard::DeleteEtc(EtcComp* brush) {
    if (!brush || brush->m_EtcType != EtcType::Focus) return;
    Etc_Img.Hide();
    if (CCS) {
        auto it = std::find(CCS->focus.begin(), CCS->focus.end(), INDEX);
        if (it != CCS->focus.end()) CCS->focus.erase(it);
    }
}

void EBoard::SetDropDir(DropComp* brush, bool save) {
    if (!brush) return;
    Drop_EBoard.SetDropImage(brush);
    if (save) SaveCopyData();
}

// The brush's direction does not matter: every arrow goes, and the saved directions fall back to
// U.
void EBoard::DeleteDropDir(DropComp* brush) {
    if (!brush) return;
    Drop_EBoard.DeleteDropImage();
    SaveCopyData();
}

// Replaces the arrows with the given directions and skips those that have no brush. Nothing is
// written back to the stage.
void EBoard::IninDropDir(const std::vector<DROP_DIR>& dirs) {
    Drop_EBoard.DeleteDropImage();
    for (DROP_DIR d : dirs)
        if (DropComp* b = CompManager::GetDropComp(d)) Drop_EBoard.SetDropImage(b);
}

void EBoard::SaveCopyData() {
    if (!CCS) return;
    // A direction table of the wrong size, for instance an empty one, is rebuilt with U for each
    // cell before this one is written. The panel, item and colour tables must already have their
    // full size.
    if (CCS->DropDirs.size() != size_t(Stage::kCells)) CCS->DropDirs.assign(Stage::kCells, {DROP_DIR::U});
    CCS->DropDirs[size_t(INDEX)] = Drop_EBoard.DropComps();
    auto& list = CCS->panels[size_t(INDEX)].listinfo;
    list.clear();
    // Absent layers leave no entry, so the order of the add calls below is the only layer order in
    // the record. Only a belt carries its belt record along.
    auto add = [&](PanelComp* p, int value, bool belt) {
        if (!p) return;
        PanelData d;
        d.paneltype = p->m_PanelType;
        d.defence = p->Defence;
        d.value = value;
        if (belt && p->m_PanelType == PanelType::ConveyerBelt) d.addData = m_ConveyerBeltInfo.ToJson();
        list.push_back(std::move(d));
    };
    add(PanelD_Comp, 0, false);
    add(PanelB_Comp, PanelB_Value, false);
    add(PanelF_Comp, 0, false);
    add(PanelUn_Comp, 0, true);
    add(PanelUp_Comp, 0, false);
    add(PanelT_Comp, PanelT_Value, false);
    CCS->items[size_t(INDEX)] = Item_Comp ? Item_Comp->m_ItemType : ItemType::None;
    CCS->colors[size_t(INDEX)] = Item_Comp ? Item_Comp->m_ColorType : ColorType::None;
    if (Edit_Mgr) Edit_Mgr->TextInfoUpdate();
}

// ---- input ------------------------------------------------------------------------------------

void EBoard::EventPointerDown(bool left, engine::Vec2 screen) {
    if (!Edit_Mgr) return;
    Edit_Mgr->stratPos = screen;
    Edit_Mgr->isDown = true;
    Edit_Mgr->isLeftDown = left;
    if (left) {
        auto& list = Edit_Mgr->List_EBoard;
        // A left stroke collects its cells in the order they are first touched, each once, even if
        // the pointer comes back.
        if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
        OnLeftSingleDown();
    } else {
        OnRightSingleDown();
    }
}

void EBoard::EventPointerEnter() {
    MouseOver = true;
    if (!Edit_Mgr || !Edit_Mgr->SelectComp() || !Edit_Mgr->isDown) return;
    if (Edit_Mgr->isLeftDown) {
        auto& list = Edit_Mgr->List_EBoard;
        if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
        OnLeftSingleDown();
    } else {
        OnRightSingleDown();
    }
}

void EBoard::EventPointerExit() { MouseOver = false; }

void EBoard::EventPointerUp(engine::Vec2 screen) {
    if (!Edit_Mgr) return;
    Edit_Mgr->isDown = false;
    Edit_Mgr->ConveyerBeltSetting(screen);
    // The list is emptied last, so the stroke's cells are still there while ConveyerBeltSetting
    // runs.
    Edit_Mgr->List_EBoard.clear();
}

// The casts are unchecked and rely on m_CompType matching the real class of the brush.
void EBoard::OnLeftSingleDown() {
    Comp* c = Edit_Mgr ? Edit_Mgr->SelectComp() : nullptr;
    if (!c) return;
    switch (c->m_CompType) {
        case CompType::Item: SetItem(static_cast<ItemComp*>(c), true); break;
        case CompType::Panel: SetPanel_Click(static_cast<PanelComp*>(c)); break;
        case CompType::Drop: SetDropDir(static_cast<DropComp*>(c), true); break;
        case CompType::Etc: SetEtc(static_cast<EtcComp*>(c)); break;
    }
}

void EBoard::OnRightSingleDown() {
    Comp* c = Edit_Mgr ? Edit_Mgr->SelectComp() : nullptr;
    if (!c) return;
    switch (c->m_CompType) {
        case CompType::Item: DeleteItem(static_cast<ItemComp*>(c)); break;
        case CompType::Panel: DeletePanel(static_cast<PanelComp*>(c)); break;
        case CompType::Drop: DeleteDropDir(static_cast<DropComp*>(c)); break;
        case CompType::Etc: DeleteEtc(static_cast<EtcComp*>(c)); break;
    }
}

void EBoard::SetPanel_Click(PanelComp* P) {
    if (!P || !Edit_Mgr) return;
    const PanelType t = P->m_PanelType;
    // Only the A brush paints a whole piece. Cake_A at column 3, row 2 (INDEX 21) puts B at 22, C
    // at 30 and D at 31; the B, C and D brushes paint just their own cell.
    if (t == PanelType::Cake_A || t == PanelType::JewelTree_A) {
        SetPanel(P, true);
        const int first = int(t);
        static constexpr int kDx[] = {1, 0, 1}, kDy[] = {0, 1, 1};
        for (int part = 0; part < 3; ++part) {
            const int x = X + kDx[part], y = Y + kDy[part];
            if (x > 8 || y > 8) continue;  // a part off the board is left out; none wraps
            PanelComp* brush = Edit_Mgr->PanelBrushFor(PanelType(first + 1 + part), P->Defence);
            if (EBoard* cell = Edit_Mgr->GetEBoard(x + 9 * y)) cell->SetPanel(brush, true);
        }
        return;
    }
    if (t == PanelType::Stele) {
        for (EBoard* cell : GetSteleBoads(P->Defence)) {
            // The anchor is stored before SetPanel, which both shows and saves it. If
            // GetSteleBoads finds no room, the loop has no cells and nothing changes.
            cell->PanelB_Value = INDEX;
            cell->SetPanel(P, true);
        }
        return;
    }
    SetPanel(P, true);
}

std::vector<EBoard*> EBoard::GetSteleBoads(int shape) {
    struct Shape {
        int w, h;
    };
    static constexpr Shape kShapes[] = {{2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}};
    std::vector<EBoard*> out;
    if (shape < 1 || shape > 5 || !Edit_Mgr) return out;
    const Shape s = kShapes[shape - 1];
    // Shape 4 is 3 wide and 2 high: at column 6 it fits (6 + 3 = 9), at column 7 it gives an empty
    // list. The test also keeps the indices below from running into the next row.
    if (X + s.w > 9 || Y + s.h > 9) return out;
    for (int dy = 0; dy < s.h; ++dy)
        for (int dx = 0; dx < s.w; ++dx) out.push_back(Edit_Mgr->GetEBoard(INDEX + dx + 9 * dy));
    // One cell already under a stele rejects the whole shape, so steles never overlap through this
    // path.
    for (EBoard* c : out)
        if (c->PanelB_Comp && c->PanelB_Comp->m_PanelType == PanelType::Stele) return {};
    return out;
}

void EBoard::UpdateWheel(float wheel) {
    if (!MouseOver) return;
    AxiScrollWheel = wheel;
    if (AxiScrollWheel == 0 || !Edit_Mgr) return;
    // With isControl set the wheel changes a warp's pair number, which stops at 0 going down;
    // without it the wheel turns a belt end.
    if (Edit_Mgr->isControl) {
        if (!PanelT_Comp ||
            (PanelT_Comp->m_PanelType != PanelType::Warp_In && PanelT_Comp->m_PanelType != PanelType::Warp_Out))
            return;
        if (AxiScrollWheel < 0) {
            if (PanelT_Value > 0) --PanelT_Value;
        } else {
            ++PanelT_Value;
        }
        PanelT_Text = {true, std::to_string(PanelT_Value)};
        SaveCopyData();
        return;
    }
    if (!HoldsBelt()) return;
    ConveyerBeltInfo& info = m_ConveyerBeltInfo;
    // Only the open side of a belt can be turned: the entry of its start or the exit of its end.
    // Other belt cells ignore the wheel.
    if (info.Type == ConveyerBeltType::Start)
        info.Dir_In = AxiScrollWheel < 0 ? Extensions::Next(info.Dir_In) : Extensions::Before(info.Dir_In);
    else if (info.Type == ConveyerBeltType::End)
        info.Dir_Out = AxiScrollWheel < 0 ? Extensions::Next(info.Dir_Out) : Extensions::Before(info.Dir_Out);
    else
        return;
    ConveyerBeltUpdate(true);
}
