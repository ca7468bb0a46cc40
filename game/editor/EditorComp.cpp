/*
 * Builds the level editor's brushes, groups them under palette buttons and finds the brush that
 * stands for a stored value. BuildDefault only makes the objects; each button's Create must
 * follow, because that is where brushes get their captions and enter the registries the lookups
 * search. After Start has picked a first brush, clicks enter at EventPointerClick and end in
 * EditorManager::SetSelectComp, which receives the brush to paint with. The registries are static
 * and hold plain pointers into the palette's brush list, so they have to be emptied before a
 * palette is destroyed.
 */
#include "game/editor/EditorComp.h"

#include "game/board/ItemManager.h"
#include "game/board/PanelManager.h"
#include "game/editor/EditorManager.h"

// Shared by all buttons and not owning: the objects belong to EditorPalette::brushes. A pointer
// left here after its palette is gone would be handed out by the next lookup.
std::vector<ItemComp*> CompManager::m_ListItemComp;
std::vector<PanelComp*> CompManager::m_ListPanelComp;
std::vector<EtcComp*> CompManager::m_ListEtcComp;
std::vector<DropComp*> CompManager::m_ListDropComp;

void PanelComp::Init() {
    // Needs m_PanelType and m_HasText set beforehand, as MakePanel does; a brush without the flag
    // keeps an empty caption.
    if (m_HasText) m_Text = std::string(EnumName(m_PanelType));
}

// ---- palette button ---------------------------------------------------------------------------

void CompManager::Create(EditorManager* editor) {
    // Kept for later clicks; until this is set, showing or selecting a brush changes only the
    // button. A list of seven brushes gets a background of 60 by 420.
    m_Editor = editor;
    // SetExtension: the list's background is 60 wide and 60 per brush high.
    m_ListBackSize = {60, 60.0f * float(m_Extension.size())};
    // SetTotalComp
    for (Comp* c : m_Extension) {
        // The caption is filled in before the brush can be found through a registry.
        c->Init();
        // Registration follows button order, then list order, and that order decides which of two
        // equal brushes a lookup returns.
        Register(c);
    }
}

void CompManager::Start() {
    // Showing a brush also selects it, so when the editor starts its buttons one after another,
    // the first brush of the last non-empty one stays selected.
    if (!m_Extension.empty()) SetShowComp(m_Extension.front());
    // Counted once; a brush added to the list later does not change what a right click does until
    // Start runs again.
    Ext_Cnt = int(m_Extension.size());
}

void CompManager::SetShowComp(Comp* comp) {
    // The shown brush and the editor's selection change together here, while SetSelectComp leaves
    // ShowComp as it is.
    ShowComp = comp;
    if (m_Editor) m_Editor->SetSelectComp(comp);
}

void CompManager::SetSelectComp(Comp* comp) {
    if (m_Editor) m_Editor->SetSelectComp(comp);
    // Choosing a brush switches the button's toggle on and closes its list, whether or not the
    // list was open.
    m_ToggleOn = true;
    SetShowExtension(false);
}

void CompManager::SetShowExtension(bool show) { m_ShowExtention = show; }

void CompManager::EventPointerClick(PointerButtonKind button, int clickCount, Comp* clicked) {
    // Only a count of exactly one acts, so an event reported as a double click cannot open the
    // list and close it again.
    if (clickCount != 1) return;
    if (button == PointerButtonKind::Left) OnLeftSingleClick(clicked);
    if (button == PointerButtonKind::Right) OnRightSingleClick();
}

void CompManager::OnLeftSingleClick(Comp* clicked) {
    // A click on the button itself passes null and selects the brush already shown. That is null
    // too for a button with an empty list, and the editor's selection is then cleared.
    Comp* brush = ShowComp;
    if (clicked) {
        brush = clicked;
        SetShowComp(brush);
    }
    // For a brush from the list the editor was already told by SetShowComp; this call adds the
    // toggle and closes the list.
    SetSelectComp(brush);
}

void CompManager::OnRightSingleClick() {
    // A single brush needs no list. Before Start the count is 0, so a right click does nothing
    // then.
    if (Ext_Cnt > 1) SetShowExtension(!m_ShowExtention);
}

// ---- registries -------------------------------------------------------------------------------

void CompManager::Register(Comp* comp) {
    // By exact class, as the brush's kind says.
    switch (comp->m_CompType) {
        // The casts are unchecked and rely on m_CompType matching the real class. The constructors
        // set it; changing it afterwards would make the cast wrong. Duplicates are not filtered
        // out, they just queue behind the earlier brush.
        case CompType::Item: m_ListItemComp.push_back(static_cast<ItemComp*>(comp)); break;
        case CompType::Panel: m_ListPanelComp.push_back(static_cast<PanelComp*>(comp)); break;
        case CompType::Drop: m_ListDropComp.push_back(static_cast<DropComp*>(comp)); break;
        case CompType::Etc: m_ListEtcComp.push_back(static_cast<EtcComp*>(comp)); break;
    }
}

ItemComp* CompManager::GetItemComp(ItemType type, ColorType color) {
    // Kind and colour must both match exactly, with no fallback to the random colour. On null,
    // EditorManager::ItemBrushFor makes an extra brush.
    for (ItemComp* c : m_ListItemComp)
        if (c->m_ItemType == type && c->m_ColorType == color) return c;
    return nullptr;
}

PanelComp* CompManager::GetPanelComp(PanelType type, int defence) {
    // Defence is compared as stored, so Default_Empty at -1 and at 0 are two different brushes.
    for (PanelComp* c : m_ListPanelComp)
        if (c->m_PanelType == type && c->Defence == defence) return c;
    return nullptr;
}

DropComp* CompManager::GetDropComp(DROP_DIR dir) {
    for (DropComp* c : m_ListDropComp)
        if (c->m_DropDir == dir) return c;
    return nullptr;
}

EtcComp* CompManager::GetEtcComp(EtcType type) {
    for (EtcComp* c : m_ListEtcComp)
        if (c->m_EtcType == type) return c;
    return nullptr;
}

void CompManager::Destory_Comp() {
    // Drops the pointers only; the brushes live on in their palette, and cells that show them stay
    // valid while it exists.
    m_ListItemComp.clear();
    m_ListPanelComp.clear();
    m_ListEtcComp.clear();
    m_ListDropComp.clear();
}

// ---- the palette ------------------------------------------------------------------------------

namespace {

using engine::Color;

// Random colours are drawn in the red picture, washed out, so that they read as "any colour".
const Color kRandomTint = Color(0.82f, 0.78f, 0.95f, 1);

// These kinds get their colour from the sprite name; ItemImage handles the others by name and,
// where the kind allows it, a tint.
bool IsColouredKind(ItemType t) {
    switch (t) {
        case ItemType::Normal:
        case ItemType::Butterfly:
        case ItemType::Line_X:
        case ItemType::Line_Y:
        case ItemType::Line_C:
        case ItemType::Bomb:
        case ItemType::Chameleon:
            return true;
        default:
            return false;
    }
}

std::unique_ptr<Comp> MakeItem(ItemType t, ColorType c) {
    auto b = std::make_unique<ItemComp>();
    b->m_ItemType = t;
    b->m_ColorType = c;
    // m_HasText stays false, so piece brushes carry no caption.
    b->m_Image = EditorPalette::ItemImage(t, c);
    return b;
}

std::unique_ptr<Comp> MakePanel(PanelType t, int defence, PanelSort sort = PanelSort::B_Default) {
    auto b = std::make_unique<PanelComp>();
    b->m_PanelType = t;
    b->Defence = defence;
    b->m_PanelSort = sort;
    // Set here so that the later Init, from Create or ExtraPanelComp, fills in the caption.
    b->m_HasText = true;
    b->m_Image = EditorPalette::PanelImage(t, defence);
    return b;
}

std::unique_ptr<Comp> MakeDrop(DROP_DIR d) {
    auto b = std::make_unique<DropComp>();
    b->m_DropDir = d;
    // The four directions share one arrow picture without a rotation in it; only the chain start
    // has a picture of its own.
    b->m_Image.sprite = d == DROP_DIR::List ? "editor_drop_start" : "drop_arrow";
    b->m_Image.color = Color(0.25f, 0.45f, 0.9f, 1);
    return b;
}

// Rnd stands first so that Start shows the random brush on each button built from this table.
constexpr ColorType kColours[] = {ColorType::Rnd,  ColorType::RED,    ColorType::YELLOW, ColorType::GREEN,
                                  ColorType::BLUE, ColorType::PURPLE, ColorType::ORANGE};

}  // namespace

CompImage EditorPalette::ItemImage(ItemType type, ColorType color) {
    CompImage img;
    // Has to come before the coloured kinds: Normal is one of them and would otherwise get the
    // tinted red picture.
    if (type == ItemType::Normal && color == ColorType::Rnd) {
        img.sprite = "editor_piece_random";
        return img;
    }
    if (IsColouredKind(type)) {
        // A coloured kind stored without a colour is drawn like a random one.
        const bool rnd = color == ColorType::Rnd || color == ColorType::None;
        img.sprite = ItemManager::SpriteName(type, rnd ? ColorType::RED : color);
        if (rnd) img.color = kRandomTint;
        return img;
    }
    img.sprite = ItemManager::SpriteName(type, color);
    // The range test guards the table index below. The table expects RED to be 1 and the other
    // five to follow in its order, so RED reads entry 0 and ORANGE entry 5. Other colours keep the
    // default white.
    if (ItemManager::IsTinted(type) && int(color) >= int(ColorType::RED) && int(color) <= int(ColorType::ORANGE)) {
        static const Color kTints[] = {Color::FromHex(0xF05A5A), Color::FromHex(0xF5C832), Color::FromHex(0x5AC85A),
                                       Color::FromHex(0x4A8CF0), Color::FromHex(0xA864E0), Color::FromHex(0xF59A3C)};
        img.color = kTints[int(color) - 1];
    }
    return img;
}

CompImage EditorPalette::PanelImage(PanelType type, int defence) {
    CompImage img;
    // The floor's strength is a flag, not a layer: -1 gives the plain floor, 0 and above the
    // marked one.
    if (type == PanelType::Default_Full) {
        img.sprite = defence < 0 ? "cell_floor" : "editor_floor_marked";
        return img;
    }
    // Strengths of 0 and below use the first layer. The index is also capped at the last sprite:
    // with three sprites, strength 5 becomes min(5, 3) - 1 = 2, and strength 0 becomes index 0.
    int layer = defence < 1 ? 1 : defence;
    std::vector<std::string> sprites = PanelManager::SpriteList(type);
    if (sprites.size() > 1 && type != PanelType::Cracker && type != PanelType::Ring)
        img.sprite = sprites[size_t(std::min<int>(layer, int(sprites.size())) - 1)];
    else
        img.sprite = PanelManager::SpriteName(type, layer);
    return img;
}

CompManager* EditorPalette::AddButton(const std::string& name, std::vector<std::unique_ptr<Comp>> list) {
    auto button = std::make_unique<CompManager>(name);
    for (auto& b : list) {
        // The plain pointer is taken before ownership moves on. It stays good when the brushes
        // vector grows, since only the unique_ptrs move, not the objects. Nothing is registered
        // here; Create does that.
        button->m_Extension.push_back(b.get());
        brushes.push_back(std::move(b));
    }
    buttons.push_back(std::move(button));
    return buttons.back().get();
}

ItemComp* EditorPalette::ExtraItemComp(ItemType type, ColorType color) {
    auto b = MakeItem(type, color);
    Comp* raw = b.get();
    brushes.push_back(std::move(b));
    // Goes in last, so the palette's own brushes keep precedence, and the next lookup for the same
    // values finds this one instead of making another.
    CompManager::Register(raw);
    return static_cast<ItemComp*>(raw);
}

PanelComp* EditorPalette::ExtraPanelComp(PanelType type, int defence) {
    auto b = MakePanel(type, defence);
    Comp* raw = b.get();
    // No button's Create will reach this brush, so its caption must be set here.
    raw->Init();
    brushes.push_back(std::move(b));
    CompManager::Register(raw);
    return static_cast<PanelComp*>(raw);
}

std::unique_ptr<EditorPalette> EditorPalette::BuildDefault() {
    auto p = std::make_unique<EditorPalette>();
    using V = std::vector<std::unique_ptr<Comp>>;
    // A braced initializer list cannot give up move-only unique_ptrs, so each argument is moved
    // into the vector in turn, keeping the written order.
    auto list = [](auto&&... items) {
        V v;
        (v.push_back(std::move(items)), ...);
        return v;
    };

    // Pieces: one button per kind, its colours in the list (random first).
    for (ItemType t : {ItemType::Normal, ItemType::Line_X, ItemType::Line_Y, ItemType::Line_C, ItemType::Bomb,
                       ItemType::Butterfly, ItemType::Chameleon, ItemType::TimeBomb, ItemType::Mystery, ItemType::Key,
                       ItemType::JellyBear}) {
        V v;
        // Eleven kinds in seven colours make 77 brushes, each with its own lookup key.
        for (ColorType c : kColours) v.push_back(MakeItem(t, c));
        p->AddButton(std::string(EnumName(t)), std::move(v));
    }
    // Stored with ColorType::None because GetItemComp compares the colour as well as the kind.
    p->AddButton("Colourless", list(MakeItem(ItemType::Rainbow, ColorType::None),
                                    MakeItem(ItemType::Donut, ColorType::None), MakeItem(ItemType::Spiral, ColorType::None),
                                    MakeItem(ItemType::Ghost, ColorType::None), MakeItem(ItemType::ZivavUva, ColorType::None),
                                    MakeItem(ItemType::BonusCross, ColorType::None),
                                    MakeItem(ItemType::BonusBomb, ColorType::None)));
    {
        V v;
        for (ItemType t : {ItemType::Misson_Food1, ItemType::Misson_Food2, ItemType::Misson_Food3,
                           ItemType::Misson_Food4, ItemType::Misson_Food5, ItemType::Misson_Food6})
            v.push_back(MakeItem(t, ColorType::None));
        p->AddButton("Food", std::move(v));
    }

    // Floors: the normal floor first (erasing and the other layers lay it), then the empty cell
    // in both stored strengths, the empty spawner and the marked floor.
    p->AddButton("Floor", list(MakePanel(PanelType::Default_Full, -1, PanelSort::B_Bottom),
                               MakePanel(PanelType::Default_Empty, -1, PanelSort::B_Bottom),
                               MakePanel(PanelType::Default_Empty, 0, PanelSort::B_Bottom),
                               MakePanel(PanelType::Creator_Empty, -1, PanelSort::B_Bottom),
                               MakePanel(PanelType::Default_Full, 0, PanelSort::B_Bottom)));
    p->AddButton("Blocks", list(MakePanel(PanelType::Fixed_Block, 1), MakePanel(PanelType::Bread_Block, 1),
                                MakePanel(PanelType::Bread_Block, 2), MakePanel(PanelType::Bread_Block, 3),
                                MakePanel(PanelType::IceCream_Block, 1), MakePanel(PanelType::IceCream_Creator, 1),
                                MakePanel(PanelType::S_Tree, 2), MakePanel(PanelType::MagicColor, 1)));
    {
        V cr, ring;
        // One brush per strength, so that a stored strength from 1 to 5 finds its exact match.
        for (int def = 1; def <= 5; ++def) cr.push_back(MakePanel(PanelType::Cracker, def));
        for (int def = 1; def <= 5; ++def) ring.push_back(MakePanel(PanelType::Ring, def));
        p->AddButton("Cracker", std::move(cr));
        p->AddButton("Ring", std::move(ring));
    }
    p->AddButton("Belt", list(MakePanel(PanelType::ConveyerBelt, 0)));
    // 2 x 2 pieces: the A part paints all four (every cake quarter starts at 3 hits); the other
    // parts are in the list for single cells.
    p->AddButton("Cake", list(MakePanel(PanelType::Cake_A, 3), MakePanel(PanelType::Cake_B, 3),
                              MakePanel(PanelType::Cake_C, 3), MakePanel(PanelType::Cake_D, 3)));
    p->AddButton("JewelTree", list(MakePanel(PanelType::JewelTree_A, 1), MakePanel(PanelType::JewelTree_B, 1),
                                   MakePanel(PanelType::JewelTree_C, 1), MakePanel(PanelType::JewelTree_D, 1),
                                   MakePanel(PanelType::JewelTree_B, 0), MakePanel(PanelType::JewelTree_C, 0),
                                   MakePanel(PanelType::JewelTree_D, 0)));
    {
        V v;
        // The shape travels in Defence, so the ordinary panel lookup can tell the five apart.
        for (int shape = 1; shape <= 5; ++shape) v.push_back(MakePanel(PanelType::Stele, shape));
        p->AddButton("Stele", std::move(v));
    }
    p->AddButton("Goal layers", list(MakePanel(PanelType::Jam, 1, PanelSort::I_Back),
                                     MakePanel(PanelType::Wafer_floor, 1, PanelSort::I_Back),
                                     MakePanel(PanelType::Wafer_floor, 2, PanelSort::I_Back),
                                     MakePanel(PanelType::Stele_Hide, 1, PanelSort::I_Back),
                                     MakePanel(PanelType::Stele_Hide, 2, PanelSort::I_Back)));
    p->AddButton("Cages", list(MakePanel(PanelType::Lolly_Cage, 1, PanelSort::B_Upper),
                               MakePanel(PanelType::Lolly_Cage, 2, PanelSort::B_Upper),
                               MakePanel(PanelType::Ice_Cage, 1, PanelSort::B_Upper),
                               MakePanel(PanelType::Ice_Cage, 2, PanelSort::B_Upper),
                               MakePanel(PanelType::Bottle_Cage, 1, PanelSort::B_Upper)));
    {
        V v;
        for (PanelType t : {PanelType::Creator_Food, PanelType::Creator_Sprial, PanelType::Creator_TimeBomb,
                            PanelType::Creator_Food_Sprial, PanelType::Creator_Food_TimeBomb,
                            PanelType::Creator_Sprial_TimeBomb, PanelType::Creator_Key, PanelType::Creator_Key_Food,
                            PanelType::Creator_Key_TimeBomb})
            v.push_back(MakePanel(t, 0, PanelSort::B_Upper));
        p->AddButton("Creators", std::move(v));
    }
    p->AddButton("Marks", list(MakePanel(PanelType::Warp_In, 0, PanelSort::I_Front),
                               MakePanel(PanelType::Warp_Out, 0, PanelSort::I_Front),
                               MakePanel(PanelType::FoodArrive, 0, PanelSort::I_Front),
                               MakePanel(PanelType::JellyBearStart, 0, PanelSort::I_Front)));
    p->AddButton("Drop", list(MakeDrop(DROP_DIR::U), MakeDrop(DROP_DIR::D), MakeDrop(DROP_DIR::L), MakeDrop(DROP_DIR::R),
                              MakeDrop(DROP_DIR::List)));
    {
        auto focus = std::make_unique<EtcComp>();
        // The marker's type is already Focus by default, so only the picture is set.
        focus->m_Image.sprite = "editor_focus";
        p->AddButton("Focus", list(std::unique_ptr<Comp>(std::move(focus))));
    }
    // Not usable for lookups yet: EditorManager::SetPalette calls Create on the buttons.
    return p;
}
