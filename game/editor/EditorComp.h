// Brushes and palette buttons of the level editor.
//
// A brush (Comp) stands for one thing a cell can hold: a piece of a kind and colour (ItemComp),
// a panel layer of a kind and strength (PanelComp), a drop direction (DropComp) or a marker
// (EtcComp). Its image (sprite and colour) is what a cell shows when painted with it.
//
// A palette button (CompManager) shows one brush and keeps a short list of further brushes
// under it; a right click opens or closes the list, a left click selects a brush. Every brush
// of every button registers in one of four shared registries, and the four lookups return the
// first registered brush with the asked-for values (so a stored stage can be drawn brush by
// brush). The registries are emptied before the editor hands over to the game.
//
// These are plain objects, not scene components: the editor scene draws them (EditorScene),
// and tests and tools drive them directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/core/GameTypes.h"

class EditorManager;

// What a press on a cell does with the brush.
enum class CompType : int { Item = 0, Panel = 1, Drop = 2, Etc = 3 };
// Marker kinds: Focus stands for one entry of Stage::focus.
enum class EtcType : int { Focus = 0 };
// Carried by panel brushes; the editor never reads it.
enum class PanelSort : int { B_Default = 0, B_Bottom = 1, I_Back = 2, I_Front = 3, B_Upper = 4 };

// The picture of a brush.
struct CompImage {
    std::string sprite;
    engine::Color color = engine::Color::White();
};

class Comp {
public:
    virtual ~Comp() = default;
    CompType m_CompType = CompType::Item;
    CompImage m_Image;
    std::string m_Text;     // the caption under the brush ("" = none)
    bool m_HasText = false; // the brush carries a caption (panel brushes show their type's name)
    virtual void Init() {}
};

class ItemComp : public Comp {
public:
    ItemComp() { m_CompType = CompType::Item; }
    ItemType m_ItemType = ItemType::Normal;
    ColorType m_ColorType = ColorType::Rnd;
};

class PanelComp : public Comp {
public:
    PanelComp() { m_CompType = CompType::Panel; }
    PanelType m_PanelType = PanelType::Default_Full;
    PanelSort m_PanelSort = PanelSort::B_Default;
    int Defence = -1;  // as stored; a stele brush's defence is its shape code 1..5
    int Value = 0;     // not read by the editor
    void Init() override;  // the caption shows the panel type's name
};

class DropComp : public Comp {
public:
    DropComp() { m_CompType = CompType::Drop; }
    DROP_DIR m_DropDir = DROP_DIR::U;
};

class EtcComp : public Comp {
public:
    EtcComp() { m_CompType = CompType::Etc; }
    EtcType m_EtcType = EtcType::Focus;
};

enum class PointerButtonKind { Left, Right, Middle };

// One palette button with its brush list.
class CompManager {
public:
    explicit CompManager(std::string name) : m_Name(std::move(name)) {}

    std::string m_Name;
    std::vector<Comp*> m_Extension;  // the brush list, in order (owned by the palette)
    Comp* ShowComp = nullptr;         // the brush the button shows
    int Ext_Cnt = 0;                  // brushes in the list, counted at Start
    bool m_ShowExtention = false;     // whether the list was last set shown
    bool m_ToggleOn = false;          // the button's toggle
    engine::Vec2 m_ListBackSize{0, 0};  // the list's background: 60 wide, 60 per brush high

    // Creation: sizes the list, then Init()s and registers every brush of the list.
    void Create(EditorManager* editor);
    // First frame: the first brush becomes the shown (and the selected) one.
    void Start();

    void SetShowComp(Comp* comp);
    void SetSelectComp(Comp* comp);
    void SetShowExtension(bool show);
    // A click on the button (clicked == nullptr) or on one of its list's brushes.
    void EventPointerClick(PointerButtonKind button, int clickCount, Comp* clicked);
    void OnLeftSingleClick(Comp* clicked);
    void OnRightSingleClick();

    // --- the shared registries and their lookups --------------------------------------------
    static std::vector<ItemComp*> m_ListItemComp;
    static std::vector<PanelComp*> m_ListPanelComp;
    static std::vector<EtcComp*> m_ListEtcComp;
    static std::vector<DropComp*> m_ListDropComp;

    static ItemComp* GetItemComp(ItemType type, ColorType color);
    static PanelComp* GetPanelComp(PanelType type, int defence);
    static DropComp* GetDropComp(DROP_DIR dir);
    static EtcComp* GetEtcComp(EtcType type);
    static void Register(Comp* comp);
    static void Destory_Comp();  // empties all four registries

private:
    EditorManager* m_Editor = nullptr;
};

// The editor's palette: owns its brushes and buttons.
class EditorPalette {
public:
    std::vector<std::unique_ptr<Comp>> brushes;
    std::vector<std::unique_ptr<CompManager>> buttons;

    // A new button with these brushes (taken over).
    CompManager* AddButton(const std::string& name, std::vector<std::unique_ptr<Comp>> list);
    // A brush for a stored value that no button offers, so that a stage is never shown (and
    // later written) without it. Registered after the palette's own brushes; not on a button.
    ItemComp* ExtraItemComp(ItemType type, ColorType color);
    PanelComp* ExtraPanelComp(PanelType type, int defence);

    // The game's palette: every piece kind and colour, every panel kind at the strengths the
    // stages use, the four drop sides and the chain start, and the focus marker.
    static std::unique_ptr<EditorPalette> BuildDefault();

    // Brush pictures drawn from the game's own sprites.
    static CompImage ItemImage(ItemType type, ColorType color);
    static CompImage PanelImage(PanelType type, int defence);
};
