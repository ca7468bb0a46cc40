// One cell of the level editor's 9 x 9 grid: what the stage's cell holds, layer by layer,
// each layer as the brush that stands for it and an image that shows it.
//
// Layers, in the order they are written back into the stage:
//   D  floor        Default_Full, Default_Empty, Creator_Empty
//   B               Stele (PanelB_Value: the stele's anchor cell)
//   F  front goal   Jam, Wafer_floor, Stele_Hide
//   Un              blocks, belts, cake and jewel-tree parts, cracker, tree, magic colour, ring
//   Up              cages and the nine creators
//   T               warps (PanelT_Value: the pair number), food exit, bear start
// plus the piece (Item_Comp) and the focus marker (Stage::focus).
//
// After every paint or erase that writes back, the stage's record of the cell equals what the
// cell shows (the focus marker lives in Stage::focus directly). Positions are in the cell's own
// units: 80 x 80, top-left corner (0, 0), centre (40, -40), y up.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/board/panels/ConveyerBeltPanel.h"
#include "game/core/GameTypes.h"

class Comp;
class ItemComp;
class PanelComp;
class DropComp;
class EtcComp;
class EditorManager;
class Stage;

// What one image of a cell shows; the scene copies it onto its widgets.
struct EditorImage {
    bool shown = false;
    std::string sprite;
    engine::Color color = engine::Color::White();
    engine::Vec2 pos{40, -40};
    engine::Vec3 angles{0, 0, 0};  // degrees about x, y, z; 180 about x mirrors top to bottom
    bool nativeSize = false;       // at the sprite's own size, else filling the cell

    void Show(const std::string& s, engine::Color c) {
        shown = true;
        sprite = s;
        color = c;
    }
    void Hide() { shown = false; }
};

struct EditorText {
    bool shown = false;
    std::string text;
};

// The cell's drop-direction arrows, named for where pieces move (the opposite of the side a
// cell is fed from); Drop_Last marks the start of a drop chain.
class DropEBoard {
public:
    bool visible = false;  // the arrow panel shows only while a drop brush is selected
    bool Drop_U = false, Drop_D = false, Drop_L = false, Drop_R = false, Drop_Last = false;

    void SetDropImage(const DropComp* brush);
    void SetDropImage(DROP_DIR dir);
    void DeleteDropImage();
    // The directions of the shown arrows; [U] when none shows.
    std::vector<DROP_DIR> DropComps() const;
};

class EBoard {
public:
    static constexpr float kSize = 80;

    // Images, in declaration order.
    EditorImage PanelD_Img, PanelB_Img, PanelF_Img, PanelUn_Img, Item_Img, PanelUp_Img, PanelT_Img,
        PanelUn_Img_Sub;
    EditorText PanelB_Text, PanelT_Text;
    std::string PanelD_Spr1 = "cell_floor", PanelD_Spr2 = "cell_floor_dark", PanelD_Spr3 = "editor_floor_marked";
    EditorImage Etc_Img;
    DropEBoard Drop_EBoard;

    PanelComp* PanelD_Comp = nullptr;
    PanelComp* PanelB_Comp = nullptr;
    PanelComp* PanelF_Comp = nullptr;
    PanelComp* PanelUn_Comp = nullptr;
    ItemComp* Item_Comp = nullptr;
    PanelComp* PanelUp_Comp = nullptr;
    PanelComp* PanelT_Comp = nullptr;
    int PanelB_Value = 0;
    int PanelT_Value = 0;

    std::string ConveyerBelt1 = "panel_conveyerbelt", ConveyerBelt2 = "editor_belt_corner",
                ConveyerBelt3 = "editor_belt_cap";
    ConveyerBeltInfo m_ConveyerBeltInfo;

    int X = 0, Y = 0, INDEX = 0;
    EditorManager* Edit_Mgr = nullptr;
    Stage* CCS = nullptr;
    float AxiScrollWheel = 0;
    bool MouseOver = false;

    void Init(int x, int y);
    void Reset();

    void SetPanel(PanelComp* brush, bool save);
    void DeletePanel(PanelComp* brush);
    void SetItem(ItemComp* brush, bool save);
    void DeleteItem(ItemComp* brush);
    void SetEtc(EtcComp* brush);
    void DeleteEtc(EtcComp* brush);
    void SetDropDir(DropComp* brush, bool save);
    void DeleteDropDir(DropComp* brush);
    void IninDropDir(const std::vector<DROP_DIR>& dirs);

    static bool CheckPossbleItem(const PanelComp* brush);
    static bool CheckPossbleTogetherMission(const PanelComp* brush);
    bool CheckPossbleItem() const;
    bool CheckBoardMission() const;

    void SaveCopyData();

    // Input (the pointer handlers of the cell; see EditorManager for the shared state).
    void EventPointerDown(bool left, engine::Vec2 screen);
    void EventPointerEnter();
    void EventPointerExit();
    void EventPointerUp(engine::Vec2 screen);
    void OnLeftSingleDown();
    void OnRightSingleDown();
    void SetPanel_Click(PanelComp* brush);
    std::vector<EBoard*> GetSteleBoads(int shape);
    // The wheel rules for this frame (pointer over the cell).
    void UpdateWheel(float wheel);

    // Belts.
    void ConveyerBeltUpdate(bool save);
    bool HoldsBelt() const;

    // The cells of the 2 x 2 piece or the stele that this cell is part of (this cell included);
    // empty when the cell holds no part of one.
    std::vector<EBoard*> MultiCellPiece() const;

private:
    void ShowFloor(PanelComp* brush, engine::Color color);
    void ClearItem();
    void ClearB();
    void ClearF();
    void ClearUn();
    void ClearUp();
    void ClearT();
    void ClearAllLayers();
    // Before a layer holding a part of a multi-cell piece is replaced or cleared by the user,
    // the whole piece goes, so that no part is left without the others.
    void DismantleAt(bool unLayer);
};
