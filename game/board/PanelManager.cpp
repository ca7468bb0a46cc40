/*
 * Builds the board's panels from code: a table row gives a kind its flags, score and optional
 * parts, and BuildPanel turns that row into an inactive object tree with the matching Panel
 * component. The constructor lists the kinds by template name; Awake then registers a builder for
 * each and instantiates the prototypes under the manager. After that CreatePanel hands out live
 * panels, through the object pool or directly when there is no pool, while GetPanelInfo returns a
 * prototype whose flags can be read.
 */
#include "game/board/PanelManager.h"

#include <cctype>

#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderMask.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Panel.h"
#include "game/board/UIMask.h"
#include "game/board/panels/ConveyerBeltPanel.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/board/panels/MultiCellPanels.h"
#include "game/board/panels/PassivePanels.h"
#include "game/core/ObjectPool.h"

using engine::GameObject;
using engine::Transform;

namespace {

// What a kind's template carries: the nine flags (in the order of Panel's fields, as a string of
// 0/1), the score of one counted hit, how many layer sprites it has, and its touch and mask parts.
struct PanelTemplateData {
    PanelType type;
    // BuildPanel reads nine characters by position, so a row must keep exactly nine, in the order
    // of BuildPanel's pointer array. A '1' turns the flag on.
    const char* flags;  // ItemExist ItemDrop ItemMatch ItemSwitch ItemBrust PanelBrust PanelDestroy
                        // ArountBrust TogetherMission
    int destroyScore;
    int layers;     // > 0: sprites "_1" .. "_<layers>"
    bool coloured;  // one sprite per colour (`<base>_red` …), tinted with the panel's colour
    bool collider;  // a booster may aim at the cell through this panel
    bool mask;      // carries a mask quad
};

// One row per kind that can be built. The order of the rows becomes the order of TemplateTypes and
// List_Panel, but lookups go by type, so it need not follow the enum. As an example, Ring's
// "000000100" turns on PanelDestroy alone, and its destroyScore is 100. A new kind needs a row
// here and a case in AddPanelComponent.
constexpr PanelTemplateData kTemplateData[] = {
    {PanelType::Default_Empty, "000000000", 0, 0, false, false, true},
    {PanelType::Default_Full, "111110001", 0, 0, false, false, false},
    {PanelType::Creator_Empty, "000000000", 0, 0, false, false, true},
    {PanelType::Stele_Hide, "111111101", 100, 0, false, false, false},
    {PanelType::Stele, "111110101", 1000, 0, false, false, false},
    {PanelType::Wafer_floor, "111111101", 100, 2, false, false, false},
    {PanelType::Jam, "111110001", 0, 0, false, false, false},
    {PanelType::JewelTree_A, "000001010", 0, 0, false, true, false},
    {PanelType::Ring, "000000100", 100, 0, true, false, false},
    {PanelType::MagicColor, "111110001", 0, 0, false, false, false},
    {PanelType::S_Tree, "000001110", 100, 0, false, true, false},
    {PanelType::Cracker, "000001110", 100, 0, true, true, false},
    {PanelType::Cake_D, "000001110", 100, 0, false, true, false},
    {PanelType::Cake_C, "000001110", 100, 0, false, true, false},
    {PanelType::Cake_B, "000001110", 100, 0, false, true, false},
    {PanelType::Cake_A, "000001110", 100, 0, false, true, false},
    {PanelType::ConveyerBelt, "111110001", 0, 0, false, false, false},
    {PanelType::IceCream_Block, "000001110", 100, 0, false, true, false},
    {PanelType::IceCream_Creator, "000000000", 0, 0, false, false, false},
    {PanelType::Bread_Block, "000001110", 100, 3, false, true, false},
    {PanelType::Fixed_Block, "000000000", 0, 0, false, false, false},
    {PanelType::Lolly_Cage, "101001101", 100, 2, false, true, false},
    {PanelType::Ice_Cage, "101001101", 100, 2, false, true, false},
    {PanelType::Bottle_Cage, "100000101", 100, 0, false, true, false},
    {PanelType::Creator_Food, "000000000", 0, 0, false, false, true},
    {PanelType::Creator_Sprial, "000000000", 0, 0, false, false, true},
    {PanelType::Creator_TimeBomb, "000000000", 0, 0, false, false, true},
    {PanelType::Creator_Food_Sprial, "000000000", 0, 0, false, false, true},
    {PanelType::Creator_Food_TimeBomb, "000000000", 0, 0, false, false, true},
    {PanelType::Creator_Sprial_TimeBomb, "000000000", 0, 0, false, false, true},
    {PanelType::Creator_Key, "000000000", 0, 0, false, false, true},
    {PanelType::Creator_Key_Food, "000000000", 0, 0, false, false, true},
    {PanelType::Creator_Key_TimeBomb, "000000000", 0, 0, false, false, true},
    {PanelType::Warp_In, "111110001", 0, 0, false, false, true},
    {PanelType::Warp_Out, "111110001", 0, 0, false, false, true},
    {PanelType::FoodArrive, "111110001", 0, 0, false, false, false},
    {PanelType::JellyBearStart, "111110001", 0, 0, false, false, false},
};

// Scans the table from the top; nullptr means the kind has no row. BuildPanel then builds nothing,
// but SpriteName still returns a plain name, which the jewel tree's parts B to D depend on.
const PanelTemplateData* TemplateDataOf(PanelType type) {
    for (const PanelTemplateData& s : kTemplateData)
        if (s.type == type) return &s;
    return nullptr;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower needs a value that fits an unsigned char (or EOF); without the cast a negative char
    // would be undefined behaviour.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Picks the Panel subclass for a kind. BuildPanel writes through the result without checking it,
// so each kind in kTemplateData must have a case here; nullptr is left for kinds without a row.
Panel* AddPanelComponent(GameObject* go, PanelType type) {
    switch (type) {
        case PanelType::Default_Empty:
            return go->AddComponent<EmptyPanel>();
        case PanelType::Default_Full:
            return go->AddComponent<DefaultPanel>();
        case PanelType::Creator_Empty:
            return go->AddComponent<CreatorEmptyPanel>();
        case PanelType::Stele_Hide:
            return go->AddComponent<SteleHidePanel>();
        case PanelType::Stele:
            return go->AddComponent<StelePanel>();
        case PanelType::Wafer_floor:
            return go->AddComponent<WaferPanel>();
        case PanelType::Jam:
            return go->AddComponent<JamPanel>();
        case PanelType::JewelTree_A:
            return go->AddComponent<JewelTreePanel>();
        case PanelType::Ring:
            return go->AddComponent<RingPanel>();
        case PanelType::MagicColor:
            return go->AddComponent<MagicColorPanel>();
        case PanelType::S_Tree:
            return go->AddComponent<S_TreePanel>();
        case PanelType::Cracker:
            return go->AddComponent<CrackerPanel>();
        case PanelType::Cake_A:
        case PanelType::Cake_B:
        case PanelType::Cake_C:
        case PanelType::Cake_D:
            return go->AddComponent<CakePanel>();
        case PanelType::ConveyerBelt:
            return go->AddComponent<ConveyerBeltPanel>();
        case PanelType::IceCream_Block:
            return go->AddComponent<IceCreamPanel>();
        case PanelType::IceCream_Creator:
            return go->AddComponent<IceCreamCreatorPanel>();
        case PanelType::Bread_Block:
            return go->AddComponent<BreadPanel>();
        case PanelType::Fixed_Block:
            return go->AddComponent<FixedPanel>();
        case PanelType::Lolly_Cage:
            return go->AddComponent<LollyCagePanel>();
        case PanelType::Ice_Cage:
            return go->AddComponent<IceCagePanel>();
        case PanelType::Bottle_Cage:
            return go->AddComponent<BottleCagePanel>();
        case PanelType::Creator_Food:
        case PanelType::Creator_Sprial:
        case PanelType::Creator_TimeBomb:
        case PanelType::Creator_Food_Sprial:
        case PanelType::Creator_Food_TimeBomb:
        case PanelType::Creator_Sprial_TimeBomb:
        case PanelType::Creator_Key:
        case PanelType::Creator_Key_Food:
        case PanelType::Creator_Key_TimeBomb:
            return go->AddComponent<CreatorPanel>();
        case PanelType::Warp_In:
            return go->AddComponent<WarpInPanel>();
        case PanelType::Warp_Out:
            return go->AddComponent<WarpOutPanel>();
        case PanelType::FoodArrive:
            return go->AddComponent<FoodArvPanel>();
        case PanelType::JellyBearStart:
            return go->AddComponent<JellyBearStartPanel>();
        default:
            return nullptr;
    }
}

engine::SpriteRenderer* AddSprite(GameObject* parent, const char* name, const std::string& sprite, engine::Vec3 at) {
    GameObject* obj = GameObject::Create(name, parent->transform());
    obj->transform()->SetLocalPosition(at);
    auto* sr = obj->AddComponent<engine::SpriteRenderer>();
    sr->SetSortingLayer(engine::SortingLayer::Board);
    sr->SetSprite(sprite);
    return sr;
}

// A small looping or one-shot sparkle of the board's particle sheet.
engine::ParticleSystem* AddSparkle(GameObject* parent, const char* name, engine::Color tint, bool looping) {
    GameObject* obj = GameObject::Create(name, parent->transform());
    obj->transform()->SetLocalPosition({0, 0, -0.3f});
    auto* ps = obj->AddComponent<engine::ParticleSystem>();
    ps->SetSortingLayer(engine::SortingLayer::Board);
    ps->SetSortingOrder(5);
    ps->SetSprite("ui_particle_sheet");
    ps->textureSheet.enabled = true;
    ps->textureSheet.tilesX = 4;
    ps->textureSheet.SetRandomFrame(0, 1);
    ps->SetMaxParticles(16);
    ps->looping = looping;
    // A looping sparkle starts with its object and emits steadily at rate 4; a one-shot has rate 0
    // and a single burst, and waits until something plays it.
    ps->playOnEnable = looping;
    ps->duration = looping ? 1.0f : 0.5f;
    ps->rateOverTime = looping ? 4 : 0;
    if (!looping) ps->bursts.push_back({0, 6, 8, 1, 0.1f});
    ps->startLifetime = {0.4f, 0.7f};
    ps->startSpeed = {0.2f, 0.6f};
    ps->startSize = {0.08f, 0.16f};
    ps->SetStartColor(tint);
    ps->shape.type = engine::ParticleShapeType::Circle;
    ps->shape.radius = 0.25f;
    ps->colorOverLifetime =
        engine::ColorGradient{{0.0f, engine::Color(1, 1, 1, 1)}, {1.0f, engine::Color(1, 1, 1, 0)}};
    return ps;
}

// The parts a kind's template carries besides its sprite: the jam's inner corners, the tree's
// jewels, the creator's handle, the belt's arrow and open-side mask, the sparkles.
void AddKindParts(PanelType type, GameObject* go) {
    switch (type) {
        case PanelType::Jam: {
            // lefttop, topright, rightbottom, bottomleft: the quarter fillet turned to its corner.
            static constexpr struct {
                const char* name;
                float x, y, rot;
            } kCorners[] = {{"EdgeLeftTop", -0.36f, 0.36f, 90},
                            {"EdgeTopRight", 0.36f, 0.36f, 0},
                            {"EdgeRightBottom", 0.36f, -0.36f, -90},
                            {"EdgeBottomLeft", -0.36f, -0.36f, 180}};
            // The unturned picture fits the top right corner, so the top left one is turned by 90
            // degrees, the bottom right by -90 and the bottom left by 180. The small negative z
            // keeps them just in front of the tile, and they start hidden.
            for (const auto& c : kCorners) {
                engine::SpriteRenderer* sr = AddSprite(go, c.name, "panel_jam_corner", {c.x, c.y, -0.001f});
                sr->transform()->SetLocalRotationZ(c.rot);
                sr->gameObject()->SetActive(false);
            }
            break;
        }
        case PanelType::JewelTree_A: {
            // One panel stands for the whole tree: it draws the other three quarters too.
            AddSprite(go, "QuarterB", PanelManager::SpriteName(PanelType::JewelTree_B), {0.72f, 0, 0});
            // A cell is 0.72 wide, so B sits to the right of A, C below it, and D below and to the
            // right. These kinds have no table row, and SpriteName gives them their plain names.
            AddSprite(go, "QuarterC", PanelManager::SpriteName(PanelType::JewelTree_C), {0, -0.72f, 0});
            AddSprite(go, "QuarterD", PanelManager::SpriteName(PanelType::JewelTree_D), {0.72f, -0.72f, 0});
            // The four jewels hang over the four cells of the tree.
            static constexpr engine::Vec3 kAt[4] = {
                {0.1f, -0.1f, -0.05f}, {0.62f, -0.1f, -0.05f}, {0.1f, -0.62f, -0.05f}, {0.62f, -0.62f, -0.05f}};
            // Jewel0 to Jewel3 run top left, top right, bottom left, bottom right. They start
            // hidden.
            for (int k = 0; k < 4; ++k) {
                const std::string name = "Jewel" + std::to_string(k);
                AddSprite(go, name.c_str(), "panel_jewel", kAt[k])->gameObject()->SetActive(false);
            }
            break;
        }
        case PanelType::Creator_Food:
        case PanelType::Creator_Sprial:
        case PanelType::Creator_TimeBomb:
        case PanelType::Creator_Food_Sprial:
        case PanelType::Creator_Food_TimeBomb:
        case PanelType::Creator_Sprial_TimeBomb:
        case PanelType::Creator_Key:
        case PanelType::Creator_Key_Food:
        case PanelType::Creator_Key_TimeBomb:
            AddSprite(go, "Handle", "panel_creator_handle", {0.25f, 0.22f, -0.01f});
            break;
        case PanelType::ConveyerBelt: {
            // The arrow and the mask below both start inactive. The belt's table row asks for no
            // mask, so this "Mask" child does not clash with the one BuildPanel makes for other
            // kinds.
            AddSprite(go, "Arrow", "panel_conveyerbelt_arrow", {0, 0, -0.01f})->gameObject()->SetActive(false);
            GameObject* mask = GameObject::Create("Mask", go->transform());
            auto* rm = mask->AddComponent<engine::RenderMask>();
            rm->min = {0, 0};
            rm->max = {0.72f, 0.72f};
            mask->SetActive(false);
            break;
        }
        case PanelType::MagicColor:
            AddSparkle(go, "Shine", engine::Color(1, 1, 1, 1), false);
            break;
        case PanelType::Warp_In:
        case PanelType::Warp_Out:
            AddSparkle(go, "Particle", engine::Color(0.75f, 0.6f, 1, 1), false);
            break;
        default: break;
    }
}

// Builds one panel of a kind: root, "Sprite" child, optional mask and collider, extra parts, then
// the Panel component with its table data. Returns nullptr for a kind without a row, before
// anything is created. The root comes back inactive, so whoever instantiates it has to activate
// it.
GameObject* BuildPanel(PanelType type, Transform* parent) {
    const PanelTemplateData* data = TemplateDataOf(type);
    if (!data) return nullptr;
    GameObject* go = GameObject::Create(std::string("Panel_") + std::string(EnumName(type)), parent);
    go->SetActive(false);  // the pool activates it once the tree is complete
    GameObject* spriteObj = GameObject::Create("Sprite", go->transform());
    auto* sr = spriteObj->AddComponent<engine::SpriteRenderer>();
    sr->SetSortingLayer(engine::SortingLayer::Board);
    if (data->mask) {
        GameObject* maskObj = GameObject::Create("Mask", go->transform());
        // The quad itself is never drawn. Over the cells that never hold a piece (a hole, an
        // empty spawner) it hides the pieces passing through; on other kinds it only marks
        // the place.
        maskObj->AddComponent<engine::MeshRenderer>()->SetVisible(false);
        // The RenderMask sits on the same object as the UIMask because UIMask::Build looks for it
        // there and sets its rectangle to the quad's size.
        if (type == PanelType::Default_Empty || type == PanelType::Creator_Empty)
            maskObj->AddComponent<engine::RenderMask>();
        auto* mask = maskObj->AddComponent<UIMask>();
        // UIMask::Build reads both fields, so they must be set before its Awake runs. The defaults
        // would give a 1 by 1 quad with a box collider of its own, larger than the 0.72 cell.
        mask->size = {0.72f, 0.72f};
        mask->createBoxCollider = false;
    }
    if (data->collider) go->AddComponent<engine::BoxCollider2D>()->SetSize({0.72f, 0.72f});

    AddKindParts(type, go);
    Panel* p = AddPanelComponent(go, type);
    // The pointers follow the characters of the flag string. For Lolly_Cage, "101001101" turns on
    // ItemExist, ItemMatch, PanelBrust, PanelDestroy and TogetherMission and leaves the other four
    // off.
    bool* flags[] = {&p->ItemExist,  &p->ItemDrop,     &p->ItemMatch,   &p->ItemSwitch,     &p->ItemBrust,
                     &p->PanelBrust, &p->PanelDestroy, &p->ArountBrust, &p->TogetherMission};
    for (int i = 0; i < 9; ++i) *flags[i] = data->flags[i] == '1';
    p->DestoryScore = data->destroyScore;
    p->List_Sprite = PanelManager::SpriteList(type);
    if (!p->List_Sprite.empty()) sr->SetSprite(p->List_Sprite.front());
    return go;
}

}  // namespace

// ---- names and templates ----------------------------------------------------------------------

std::string PanelManager::TemplateName(PanelType type) {
    // The constructor and RegisterTemplates both use this function, which is what makes the names
    // in List_Panel match the registered ones.
    return "board/panel_" + Lower(EnumName(type));
}

// On layered kinds n is raised to at least 1, so Bread_Block with n 0 and with n 1 both give
// "panel_bread_block_1"; there is no upper limit. On the other kinds n is ignored, except for the
// floor, where 1 selects the dark picture and any other value the plain one.
std::string PanelManager::SpriteName(PanelType type, int n) {
    if (type == PanelType::Default_Full) return n == 1 ? "cell_floor_dark" : "cell_floor";
    std::string base = "panel_" + Lower(EnumName(type));
    const PanelTemplateData* data = TemplateDataOf(type);
    if (!data) return base;
    if (data->layers > 0) return base + "_" + std::to_string(n < 1 ? 1 : n);
    return base;
}

// The position in the list carries the meaning: index 0 is colour 1 on a coloured kind, layer 1 on
// a layered kind, and the picture without a number on the jam. The floor, the belt and the jam
// have special names and are handled before the table's columns are used. A kind without a row
// gives an empty list.
std::vector<std::string> PanelManager::SpriteList(PanelType type) {
    std::vector<std::string> out;
    const PanelTemplateData* data = TemplateDataOf(type);
    if (type == PanelType::Default_Full) return {SpriteName(type, 0), SpriteName(type, 1)};
    // Straight and turning belt cells.
    if (type == PanelType::ConveyerBelt) return {SpriteName(type, 0), SpriteName(type, 0) + "_turn"};
    // Jam tiles by its jam neighbours: alone, one side, a corner, straight, three sides, all four.
    if (type == PanelType::Jam) {
        for (int n = 0; n < 6; ++n) out.push_back(SpriteName(type, 0) + (n ? "_" + std::to_string(n) : ""));
        return out;
    }
    if (!data) return out;
    // Coloured kinds: one picture per colour (it carries that colour's piece outline), tinted too.
    if (data->coloured)
        for (int c = 1; c <= 6; ++c) out.push_back(SpriteName(type, 0) + "_" + Lower(EnumName(static_cast<ColorType>(c))));
    else if (data->layers > 0)
        for (int n = 1; n <= data->layers; ++n) out.push_back(SpriteName(type, n));
    else
        out.push_back(SpriteName(type, 0));
    return out;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<PanelType>& PanelManager::TemplateTypes() {
    static const std::vector<PanelType> types = [] {
        std::vector<PanelType> v;
        for (const PanelTemplateData& s : kTemplateData) v.push_back(s.type);
        return v;
    }();
    return types;
}

// Registering builds nothing yet; the lambda runs when a template is instantiated. It copies
// `type` because the loop variable is gone by then.
void PanelManager::RegisterTemplates() {
    for (PanelType type : TemplateTypes())
        engine::Scene::RegisterTemplate(TemplateName(type),
                                        [type](Transform* parent) { return BuildPanel(type, parent); });
}

// ---- lifecycle -----------------------------------------------------------------------------------------

PanelManager::PanelManager() {
    for (PanelType type : TemplateTypes()) List_Panel.push_back({type, TemplateName(type)});
}

PanelManager::~PanelManager() {
    // Cleared only if it still points here, so destroying an old manager does not unhook a newer
    // one that has taken over. OnDestroy makes the same test.
    if (Instance == this) Instance = nullptr;
}

// The order matters: BuildPanelInfo instantiates templates by name, so they must be registered
// first.
void PanelManager::Awake() {
    Instance = this;
    RegisterTemplates();
    BuildPanelInfo();
}

void PanelManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

// Can be run again after List_Panel changes: the old prototypes are destroyed and the map is
// refilled. Pointers obtained from GetPanelInfo before that must not be used afterwards.
void PanelManager::BuildPanelInfo() {
    for (engine::ObjectHandle h : m_prototypes)
        if (GameObject* go = h.Get()) GameObject::Destroy(go);
    m_prototypes.clear();
    Dic_PanelInfo.clear();
    for (const PanelObj& o : List_Panel) {
        // A type counts as taken once it has a panel in the map. An entry that cannot be
        // instantiated, or has no Panel, leaves the type open for a later entry.
        if (Dic_PanelInfo.count(o.m_PanelType)) continue;
        GameObject* proto = engine::Scene::Instantiate(o.m_PanelObj, transform());
        if (!proto) continue;
        proto->SetActive(false);
        // Recorded even when the object carries no Panel, so that the next rebuild still destroys
        // it.
        m_prototypes.push_back(proto->handle());
        if (Panel* p = proto->GetComponent<Panel>()) Dic_PanelInfo[o.m_PanelType] = p;
    }
}

// Only the first entry of the type is tried: if its template is not registered the answer is
// nullptr, even when a later entry has one.
GameObject* PanelManager::CreatePanel(PanelType type, Transform* parentBoard) {
    for (const PanelObj& o : List_Panel) {
        if (o.m_PanelType != type) continue;
        if (!engine::Scene::HasTemplate(o.m_PanelObj)) return nullptr;
        if (ObjectPool::Instance) return ObjectPool::Instance->GetObject(o.m_PanelObj, parentBoard);
        GameObject* go = engine::Scene::Instantiate(o.m_PanelObj, parentBoard);
        // A fresh instance comes out of BuildPanel inactive, so this path activates it itself
        // instead of leaving that to the pool.
        if (go) go->SetActive(true);
        return go;
    }
    return nullptr;
}

// Uses find, since operator[] would add a null entry for an unknown type. The panel returned is
// the shared prototype, kept by the manager: read its flags, but do not change or destroy it.
Panel* PanelManager::GetPanelInfo(PanelType type) {
    auto it = Dic_PanelInfo.find(type);
    return it == Dic_PanelInfo.end() ? nullptr : it->second;
}
