/*
 * Builds the editor's screen around an EditorManager and keeps the two in step. Build picks the
 * starting stage, creates the camera and the widgets, starts the model and draws it once. After
 * that, pointer events and buttons change the model through callbacks, Update feeds it the wheel
 * and keys, and Sync copies the model's state back into the widgets each frame. The callbacks hold
 * raw pointers and references into the model, so they are valid only while the scene's editor
 * exists. A test run leaves through EditorHandOff, which also brings the session back when the
 * scene is built again.
 */
#include "game/editor/EditorScene.h"

#include <charconv>
#include <system_error>
#include <utility>

#include "engine/app/Loop.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/text/Font.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UIStandard.h"
#include "game/core/SceneSwitch.h"
#include "game/editor/EditorTestRun.h"

using namespace engine;

namespace {

// The root's layer and the camera's culling mask both come from this number; if they differed, the
// camera would not draw the root's layer.
constexpr int kLayerUI = 5;
// The top-left corner of the grid. y grows upwards, so rows and palette entries step down with
// negative offsets.
constexpr float kGridLeft = -860, kGridTop = 520;
constexpr float kCell = 80;
constexpr float kRightX = 80;
constexpr int kButtonsPerRow = 11;
// Indexed by toggle row, so the order has to match EditorManager::TOGGLE_TYPE.
const char* kRowNames[] = {"DEFAULT", "FOOD", "SPIRAL", "DONUT", "TIMEBOMB", "MYSTERY", "CHAMELEON", "KEY"};
const Color kInk = Color::FromHex(0x4A2C1A);

GameObject* Node(const std::string& name, Transform* parent, Vec2 pos) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition({pos.x, pos.y, 0});
    return go;
}

UIImage* Image(const std::string& name, Transform* parent, const std::string& sprite, Vec2 pos, Vec2 size, int depth) {
    auto* img = Node(name, parent, pos)->AddComponent<UIImage>(sprite);
    img->SetSize(size);
    img->SetDepth(depth);
    return img;
}

// Text that is too long shrinks to fit `size`; a caller that wants other behaviour changes the
// overflow afterwards, as the info list does.
UILabel* Label(Transform* parent, const std::string& text, Vec2 pos, Vec2 size, int fontSize, int depth,
               TextAlignment align = TextAlignment::Left, Color color = kInk) {
    auto* l = Node("label", parent, pos)->AddComponent<UILabel>();
    l->SetFont(FontLibrary::Get().Family("Fredoka One"));
    l->SetFontSize(fontSize);
    l->SetSize(size);
    l->SetDepth(depth);
    l->SetColor(color);
    l->SetAlignment(align);
    l->SetOverflow(TextOverflow::ShrinkContent);
    l->SetText(text);
    return l;
}

// The caption is also the node's name. The label sits one depth above the background so that it is
// drawn over it, and is a little smaller than the button to stay inside its border.
UIButton* Button(Transform* parent, const std::string& caption, Vec2 pos, Vec2 size, std::function<void()> fn) {
    auto* bg = Node(caption, parent, pos)->AddComponent<UISprite>("ui_button", UISpriteType::Sliced);
    bg->SetSize(size);
    bg->SetDepth(20);
    bg->SetAutoResizeCollider(true);
    auto* b = bg->gameObject()->AddComponent<UIButton>();
    b->pressedSprite = "ui_button_pressed";
    b->hoverColor = Color(1.0f, 0.95f, 0.85f, 1);
    b->pressedColor = Color(0.9f, 0.85f, 0.8f, 1);
    b->AddOnClick(std::move(fn));
    Label(bg->transform(), caption, {0, 3}, {size.x - 16, size.y - 14}, 24, 21, TextAlignment::Center, Color::White());
    return b;
}

// A switch drawn at the kit's 2:1 proportions, `size` wide.
UIToggle* Toggle(const std::string& name, Transform* parent, Vec2 pos, float size) {
    // The "off" picture stays visible and takes the pointer, while the "on" picture lies over it
    // at the same size and is the part the toggle shows or hides.
    UIImage* back = Image(name, parent, "ui_toggle_off", pos, {size, size * 0.5f}, 20);
    back->SetAutoResizeCollider(true);
    UIImage* check = Image("check", back->transform(), "ui_toggle_on", {0, 0}, {size, size * 0.5f}, 21);
    auto* t = back->gameObject()->AddComponent<UIToggle>();
    t->graphic.Reset(check);
    t->targetGraphic.Reset(back);
    return t;
}

PointerButtonKind Kind(PointerButton b) {
    return b == PointerButton::Left ? PointerButtonKind::Left
                                    : b == PointerButton::Right ? PointerButtonKind::Right : PointerButtonKind::Middle;
}

// Copies one model image to its widget. A hidden image returns early and keeps its old sprite and
// placement, which are brought up to date when it is shown again. `fill` is the size for images
// that do not ask for their native one.
void Apply(UIImage* w, const EditorImage& img, Vec2 fill) {
    w->SetVisible(img.shown && !img.sprite.empty());
    if (!img.shown) return;
    if (w->sprite() != img.sprite) w->SetSprite(img.sprite);
    w->SetColor(img.color);
    // Comes after SetSprite because the native size is that of the sprite now set.
    if (img.nativeSize)
        w->MakePixelPerfect();
    else
        w->SetSize(fill);
    Transform* t = w->transform();
    t->SetLocalPosition({img.pos.x, img.pos.y, 0});
    // A turn of 180 degrees about x mirrors top to bottom after the z turn: drawn as a flipped
    // sprite turned the other way.
    const bool mirrored = img.angles.x > 90 || img.angles.x < -90;
    // For example, angles x = 180, z = 90 become a flipped sprite at z = -90, while x = 0, z = 90
    // stays unflipped at 90.
    w->flipY = mirrored;
    t->SetLocalRotationZ(mirrored ? -img.angles.z : img.angles.z);
}

// The casts are unchecked, so m_CompType has to agree with the brush's real class.
std::string BrushName(const Comp* c) {
    if (!c) return "no brush";
    switch (c->m_CompType) {
        case CompType::Item: {
            auto* i = static_cast<const ItemComp*>(c);
            return std::string(EnumName(i->m_ItemType)) + " " + std::string(EnumName(i->m_ColorType));
        }
        case CompType::Panel: {
            auto* p = static_cast<const PanelComp*>(c);
            return std::string(EnumName(p->m_PanelType)) + " " + std::to_string(p->Defence);
        }
        case CompType::Drop: return "Drop " + std::string(EnumName(static_cast<const DropComp*>(c)->m_DropDir));
        case CompType::Etc: return "Focus";
    }
    return {};
}

}  // namespace

// Clears the global only when it still points here, so that destroying an old scene does not
// unhook a newer one.
EditorScene::~EditorScene() {
    if (Instance == this) Instance = nullptr;
}

void EditorScene::OnDestroy() {
    if (Instance == this) Instance = nullptr;
    // From here on Update returns at once, because it tests `editor` first.
    editor.reset();
}

engine::GameObject* BuildEditorScene(const EditorSceneOptions& opts) {
    GameObject* root = GameObject::Create("EditorMode");
    root->SetLayer(kLayerUI);
    auto* scene = root->AddComponent<EditorScene>();
    scene->Build(opts);
    return root;
}

// Chooses the stage in order of priority: a session handed back from a test run, then the file in
// the options, then a stage number. The palette has to exist before BuildPalette reads it, and the
// widgets before Sync writes to them.
void EditorScene::Build(const EditorSceneOptions& opts) {
    m_root = gameObject();
    editor = std::make_unique<EditorManager>();
    EditorManager& ed = *editor;
    ed.m_StageFolder = EditorManager::DefaultStageFolder(opts.resourcesDir, opts.dataDir, ed.m_Set);
    ed.m_Stage = opts.stage;
    EditorHandOff& handOff = EditorHandOff::Get();
    // A number waiting in the hand-off beats the one in the options. Exchanging it for 0 uses it
    // up, so the next build does not open that stage again.
    if (handOff.openStage > 0) ed.m_Stage = std::exchange(handOff.openStage, 0);
    if (handOff.editor) {
        ed.ImportSession(std::move(*handOff.editor));
        handOff.editor.reset();
    } else if (!opts.file.empty()) {
        // A file that does not exist yet names where the stage will be saved.
        std::error_code ec;
        // m_StageFolder has to be absolute, and a relative path would give a relative parent
        // folder. The error_code overloads report failures without throwing.
        const std::filesystem::path file = std::filesystem::absolute(opts.file, ec);
        if (std::filesystem::exists(file, ec)) {
            ed.LoadFile(file);
        } else {
            ed.m_StageFolder = file.parent_path();
            const std::string stem = file.stem().string();
            int n = 0;
            auto r = std::from_chars(stem.data(), stem.data() + stem.size(), n);
            // The whole name has to be a positive number: "12.txt" selects stage 12, while
            // "12b.txt" stops before the end and "0.txt" fails n > 0. In those cases the folder is
            // still taken, but the stage number stays as chosen above.
            if (r.ec == std::errc() && r.ptr == stem.data() + stem.size() && n > 0) ed.SetStageNumber(n);
        }
    }
    // Runs when the model plays a stage. The hand-off is filled before the switch is requested:
    // the session lets a later Build resume here, and the stage and its number are what the test
    // run is given.
    ed.m_OnPlay = [this](const Stage& s) {
        EditorHandOff& h = EditorHandOff::Get();
        h.editor = editor->ExportSession();
        h.play = s;
        h.playNumber = editor->m_Stage;
        SceneSwitch::Load("Threematch");
    };
    // No palette is given, so the model makes its default one. BuildPalette takes pointers to its
    // buttons, so replacing the palette later would leave those views pointing at the old buttons.
    ed.SetPalette(nullptr);

    GameObject* camObj = Node("EditorCamera", m_root->transform(), {0, 0});
    camObj->transform()->SetLocalPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->SetOrthographicSize(1.0f);
    // 1 << 5, so the camera draws that one layer and nothing else.
    cam->SetCullingMask(1u << kLayerUI);
    cam->backgroundColor = Color::FromHex(0xE9E2F2);

    GameObject* uiObj = Node("UIRoot", m_root->transform(), {0, 0});
    auto* uiRoot = uiObj->AddComponent<UIRoot>();
    uiRoot->camera = cam;
    uiRoot->fitHeight = true;
    uiObj->AddComponent<UIPanel>();
    Transform* rt = uiObj->transform();

    BuildCells(rt);
    BuildToggles(rt);
    BuildPalette(rt);
    BuildControls(rt);
    BuildQuestion(rt);

    ed.Start();
    // Fills the widgets now, so that they do not show their empty starting state until the first
    // Update.
    Sync();
}

// Creates one view per cell, with the cell's top-left corner as its origin; cell 40 (column 4, row
// 4) lies at 320, -320 within the field. The centre of a cell is therefore 40, -40.
void EditorScene::BuildCells(Transform* rt) {
    GameObject* field = Node("EditorField", rt, {kGridLeft, kGridTop});
    // Centred on the 720-wide grid; 744 leaves a margin of 12 on each side.
    Image("FieldBack", rt, "ui_row", {kGridLeft + 360, kGridTop - 360}, {744, 744}, 0);
    m_cells.resize(Stage::kCells);
    // In drawing order from back to front, and in the same order as the image list in Sync, which
    // pairs the two by index.
    static const char* kNames[] = {"PanelD_Img", "PanelB_Img", "PanelF_Img", "PanelUn_Img", "PanelUn_Img_Sub",
                                   "Item_Img",   "PanelUp_Img", "PanelT_Img", "Etc_Img"};
    for (int i = 0; i < Stage::kCells; ++i) {
        // The reference is kept by the callbacks below. It stays valid because the cells live in a
        // fixed array inside the model and are not reallocated.
        EBoard& model = editor->m_ListEBoard[size_t(i)];
        CellView& v = m_cells[size_t(i)];
        v.root = Node("EBoard_" + std::to_string(i), field->transform(), {kCell * float(i % 9), -kCell * float(i / 9)});
        // An image without a sprite that exists to take the pointer. The pictures above it get no
        // collider, so a cell reacts over its whole 80 x 80 area whatever it shows.
        UIImage* hit = Image("Hit", v.root->transform(), "", {40, -40}, {kCell, kCell}, 1);
        hit->SetAutoResizeCollider(true);
        for (int k = 0; k < 9; ++k) v.images[size_t(k)] = Image(kNames[k], v.root->transform(), "", {40, -40}, {kCell, kCell}, 2 + k);
        v.textB = Label(v.root->transform(), "", {24, -18}, {40, 26}, 20, 12, TextAlignment::Center, Color::White());
        v.textT = Label(v.root->transform(), "", {62, -40}, {30, 26}, 20, 12, TextAlignment::Center, Color::White());
        v.textB->SetEffect(TextEffect::Outline);
        v.textT->SetEffect(TextEffect::Outline);
        v.arrows = Node("Drop_EBoard", v.root->transform(), {0, 0});
        struct ArrowPlace {
            const char* name;
            Vec2 pos;
            float rot;
        };
        // The order has to match the `shown` list in Sync. The fifth entry, at index 4, uses the
        // start marker's sprite and a larger size.
        static const ArrowPlace kArrows[] = {{"Drop_U", {40, -16}, 180}, {"Drop_D", {40, -64}, 0},
                                             {"Drop_L", {16, -40}, -90}, {"Drop_R", {64, -40}, 90},
                                             {"Drop_Last", {40, -40}, 0}};
        for (int a = 0; a < 5; ++a) {
            UIImage* img = Image(kArrows[a].name, v.arrows->transform(), a == 4 ? "editor_drop_start" : "drop_arrow",
                                 kArrows[a].pos, a == 4 ? Vec2{34, 34} : Vec2{20, 26}, 13);
            img->SetColor(Color::FromHex(0x2F5FD0));
            img->transform()->SetLocalRotationZ(kArrows[a].rot);
            v.arrow[size_t(a)] = img;
        }
        auto* trigger = hit->gameObject()->AddComponent<UIEventTrigger>();
        // The middle button is dropped here and on release, so the model sees left (true) and
        // right (false) alone.
        trigger->onPointerDown.push_back([&model](const PointerEventData& e) {
            if (e.button == PointerButton::Middle) return;
            model.EventPointerDown(e.button == PointerButton::Left, e.position);
        });
        trigger->onPointerEnter.push_back([&model](const PointerEventData&) { model.EventPointerEnter(); });
        trigger->onPointerExit.push_back([&model](const PointerEventData&) { model.EventPointerExit(); });
        trigger->onPointerUp.push_back([&model](const PointerEventData& e) {
            if (e.button == PointerButton::Middle) return;
            model.EventPointerUp(e.position);
        });
    }
}

// Lays out eight rows of nine toggles under the grid, with a switch for the whole row at the
// right. Handlers write straight into the model, and Sync carries changes made by the model back
// to the toggles.
void EditorScene::BuildToggles(Transform* rt) {
    GameObject* groups = Node("CheckGroups", rt, {0, 0});
    // 520 - 720 - 30 = -230, which is 30 below the grid's lower edge.
    const float top = kGridTop - 9 * kCell - 30;
    Label(groups->transform(), "Spawn lines", {kGridLeft + 120, top}, {240, 30}, 24, 20);
    m_switch = Toggle("ToggleSwitch", groups->transform(), {kGridLeft + 9 * kCell + 30, top}, 48);
    m_switchText = Label(m_switch->transform(), "X", {40, 0}, {40, 30}, 24, 22);
    // Set before the handler is attached, so the starting value is not sent back to the model.
    m_switch->SetIsOn(editor->ToggleSwitch, false);
    // Just records the switch; the model acts on it in its next Update.
    m_switch->AddOnValueChanged([this](bool on) { editor->ToggleSwitch = on; });
    GameObject* all = Node("AllCheckGroups", groups->transform(), {0, 0});
    for (int r = 0; r < EditorManager::kRows; ++r) {
        const float y = top - 40 - 38 * float(r);
        for (int k = 0; k < 9; ++k) {
            // Toggle k is centred under grid column k: -860 + 40 + 80 * k.
            UIToggle* t = Toggle(std::string(kRowNames[r]) + "_" + std::to_string(k), groups->transform(),
                                 {kGridLeft + 40 + kCell * float(k), y}, 56);
            t->AddOnValueChanged([this, r, k](bool on) { editor->m_Toggles[size_t(r)][size_t(k)] = on; });
            m_toggles[size_t(r)][size_t(k)] = t;
        }
        // This switch is not stored in m_toggles, so Sync does not touch it: it shows the last
        // click on it, not whether the nine toggles agree.
        UIToggle* a = Toggle(kRowNames[r], all->transform(), {kGridLeft + 9 * kCell + 30, y}, 48);
        a->AddOnValueChanged([this, r](bool on) { editor->clickAllCheckToggle(r, on); });
        Label(groups->transform(), kRowNames[r], {kGridLeft + 9 * kCell + 60 + 75, y}, {150, 30}, 20, 20);
    }
}

// Makes one view per palette button, in the same order as the model's buttons, since Sync pairs
// them by index. Each view also holds the list of brushes that opens from it.
void EditorScene::BuildPalette(Transform* rt) {
    GameObject* palette = Node("Palette", rt, {kRightX, kGridTop});
    EditorPalette* p = editor->palette();
    for (size_t k = 0; k < p->buttons.size(); ++k) {
        CompManager* b = p->buttons[k].get();
        PaletteView v;
        // Eleven buttons to a row: button 13 is in column 2, row 1, at 175, -105.
        v.root = Node(b->m_Name, palette->transform(), {35 + 70 * float(k % kButtonsPerRow), -35 - 70 * float(k / kButtonsPerRow)});
        v.frame = Image("Toggle", v.root->transform(), "ui_row", {0, 0}, {64, 64}, 20);
        v.frame->SetAutoResizeCollider(true);
        v.image = Image("Image", v.root->transform(), "", {0, 0}, {50, 50}, 21);
        auto* trigger = v.frame->gameObject()->AddComponent<UIEventTrigger>();
        // A click on the button itself passes no brush, which tells it apart from a click in the
        // list, where the brush clicked is passed.
        trigger->onPointerClick.push_back(
            [b](const PointerEventData& e) { b->EventPointerClick(Kind(e.button), e.clickCount, nullptr); });
        // The brush list opens under the button, above everything else.
        v.list = Node("Extension", v.root->transform(), {0, -70});
        auto* listPanel = v.list->AddComponent<UIPanel>();
        listPanel->SetDepth(5);
        const int perColumn = 10;
        for (size_t j = 0; j < b->m_Extension.size(); ++j) {
            Comp* brush = b->m_Extension[j];
            // Fills downwards, ten to a column: brush 12 is in column 1, row 2, at 60, -120.
            const Vec2 pos{60 * float(j / perColumn), -60 * float(j % perColumn)};
            UIImage* back = Image("Brush", v.list->transform(), "ui_panel", pos, {60, 60}, 30);
            back->SetAutoResizeCollider(true);
            UIImage* img = Image("Image", back->transform(), brush->m_Image.sprite, {0, 0}, {48, 48}, 31);
            img->SetColor(brush->m_Image.color);
            if (brush->m_CompType == CompType::Drop) {
                auto d = static_cast<DropComp*>(brush)->m_DropDir;
                // Arrows point where pieces go: away from the side a cell is fed from.
                const float rot = d == DROP_DIR::U ? 0 : d == DROP_DIR::D ? 180 : d == DROP_DIR::L ? 90 : d == DROP_DIR::R ? -90 : 0;
                img->transform()->SetLocalRotationZ(rot);
                img->SetSize(d == DROP_DIR::List ? Vec2{40, 40} : Vec2{28, 36});
            }
            if (brush->m_CompType == CompType::Panel) {
                int def = static_cast<PanelComp*>(brush)->Defence;
                // A negative defence gets no number on the brush.
                if (def >= 0)
                    Label(back->transform(), std::to_string(def), {16, -16}, {24, 22}, 18, 32, TextAlignment::Center,
                          Color::White())
                        ->SetEffect(TextEffect::Outline);
            }
            auto* t = back->gameObject()->AddComponent<UIEventTrigger>();
            t->onPointerClick.push_back(
                [b, brush](const PointerEventData& e) { b->EventPointerClick(Kind(e.button), e.clickCount, brush); });
        }
        m_palette.push_back(v);
    }
    m_brushImage = Image("SelectedBrush", rt, "", {kRightX + 40, kGridTop - 290}, {60, 60}, 20);
    m_brushName = Label(rt, "", {kRightX + 260, kGridTop - 290}, {380, 40}, 26, 20);
}

// The buttons just call the model; their results appear through Sync. The captured pointer is
// owned by this scene and must not outlive it.
void EditorScene::BuildControls(Transform* rt) {
    GameObject* controls = Node("Controls", rt, {kRightX, 0});
    Transform* ct = controls->transform();
    struct B {
        const char* name;
        std::function<void()> fn;
    };
    EditorManager* ed = editor.get();
    const B kButtons[] = {
        {"Load", [ed] { ed->LoadStage(); }},       {"Save", [ed] { ed->SaveStage(); }},
        {"Play", [ed] { ed->PlayGame(); }},        {"New", [ed] { ed->NewStage(); }},
        {"Random", [ed] { ed->RandomStage(); }},   {"Turn", [ed] { ed->RotStage(); }},
        {"Turn drops", [ed] { ed->RotStage_Drop(); }},
    };
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        // Steps of 112 for buttons 104 wide leave gaps of 8.
        UIButton* b = Button(ct, kButtons[i].name, {56 + 112 * float(i), 150}, {104, 60}, kButtons[i].fn);
        // Recorded by caption so that ButtonObject can find it; changing a caption changes the
        // name to look up.
        m_buttons.emplace_back(kButtons[i].name, b->gameObject());
    }
    Label(ct, "Stage", {60, 80}, {110, 40}, 28, 20);
    UIButton* minus = Button(ct, "-", {150, 80}, {56, 50}, [ed] { ed->SetStageNumber(ed->m_Stage - 1); });
    m_stageNumber = Label(ct, "", {240, 80}, {110, 44}, 32, 20, TextAlignment::Center);
    UIButton* plus = Button(ct, "+", {330, 80}, {56, 50}, [ed] { ed->SetStageNumber(ed->m_Stage + 1); });
    m_buttons.emplace_back("-", minus->gameObject());
    m_buttons.emplace_back("+", plus->gameObject());
    m_file = Label(ct, "", {390, 30}, {780, 34}, 20, 20);
    m_status = Label(ct, "", {390, -10}, {780, 34}, 22, 20);
    Label(ct, "In this stage", {200, -50}, {360, 34}, 24, 20, TextAlignment::Center);
    Image("InfoBack", ct, "ui_row", {200, -310}, {400, 480}, 10);
    m_info = Label(ct, "", {200, -320}, {340, 440}, 22, 20, TextAlignment::Left);
    m_info->SetVerticalAlignment(TextVerticalAlignment::Top);
    // Overrides Label's shrinking, so a long list keeps its letter size and is cut at the box
    // instead.
    m_info->SetOverflow(TextOverflow::ClampContent);
    Label(ct,
          "Left: paint   Right: erase   Ctrl + right: remove pieces\n"
          "Wheel: turn a belt end   Ctrl + wheel: warp number\n"
          "Keypad Enter: save and play   Esc: quit",
          {610, -300}, {380, 120}, 18, 20);
}

// Builds the yes/no box once and keeps it hidden. It opens and closes through Sync, which follows
// m_Question, so the buttons need only pass on the answer.
void EditorScene::BuildQuestion(Transform* rt) {
    m_question = Node("Question", rt, {0, 0});
    auto* panel = m_question->AddComponent<UIPanel>();
    // Higher than the palette lists' depth of 5, so the question also covers an open brush list.
    panel->SetDepth(20);
    UIImage* dim = Image("Dim", m_question->transform(), "ui_panel", {0, 0}, {1800, 1136}, 0);
    dim->SetAnchors(UIAnchorTarget::Screen, 0, 0, 0, 0);  // the whole screen, whatever its shape
    dim->SetColor(Color(0.1f, 0.05f, 0.1f, 0.55f));
    dim->SetAutoResizeCollider(true);  // nothing under the question takes the pointer
    Image("Box", m_question->transform(), "ui_panel", {0, 0}, {760, 300}, 1);
    m_questionText = Label(m_question->transform(), "", {0, 50}, {700, 130}, 28, 2, TextAlignment::Center);
    EditorManager* ed = editor.get();
    UIButton* yes = Button(m_question->transform(), "Yes", {-120, -80}, {180, 64}, [ed] { ed->Answer(true); });
    UIButton* no = Button(m_question->transform(), "No", {120, -80}, {180, 64}, [ed] { ed->Answer(false); });
    m_buttons.emplace_back("Yes", yes->gameObject());
    m_buttons.emplace_back("No", no->gameObject());
    m_question->SetActive(false);
}

// Back answers a pending question with "no" and does nothing more. So with unsaved changes, the
// first press asks about quitting and a second one cancels it.
void EditorScene::OnBack() {
    EditorManager& ed = *editor;
    if (ed.m_Question) {
        ed.Answer(false);
        return;
    }
    auto quit = [] {
        if (App::Get()) App::Get()->Quit();
    };
    if (ed.IsDirty())
        ed.m_Question = EditorManager::Question{"Quit the editor and drop the unsaved changes?", quit};
    else
        quit();
}

// The model is updated before Sync, so this frame already shows what the input changed.
void EditorScene::Update() {
    if (!editor) return;
    Input& in = Input::Get();
    if (in.backPressed()) OnBack();
    // Tested again because OnBack runs an answer or quits the application, after which the editor
    // may be gone.
    if (!editor) return;
    // While the question is open the wheel is passed as 0, so scrolling cannot change the cell
    // beneath it.
    editor->Update(m_question->activeSelf() ? 0.0f : in.wheelDelta(), in.leftCtrlHeld(), in.keypadEnterPressed());
    Sync();
}

// Data flows one way here, from model to widgets. It runs every frame, so sprites, toggles and
// active states are compared first and written when they differ.
void EditorScene::Sync() {
    EditorManager& ed = *editor;
    for (int i = 0; i < Stage::kCells; ++i) {
        const EBoard& m = ed.m_ListEBoard[size_t(i)];
        CellView& v = m_cells[size_t(i)];
        // The same order as kNames in BuildCells; the sizes below depend on it too.
        const EditorImage* imgs[] = {&m.PanelD_Img, &m.PanelB_Img, &m.PanelF_Img, &m.PanelUn_Img, &m.PanelUn_Img_Sub,
                                     &m.Item_Img,   &m.PanelUp_Img, &m.PanelT_Img, &m.Etc_Img};
        for (int k = 0; k < 9; ++k) {
            // Index 5 is the item, drawn at 66, and 8 the Etc image at 76, both smaller than the
            // 80-wide cell; the rest fill it.
            const Vec2 fill = k == 5 ? Vec2{66, 66} : k == 8 ? Vec2{76, 76} : Vec2{kCell, kCell};
            Apply(v.images[size_t(k)], *imgs[k], fill);
        }
        v.textB->SetVisible(m.PanelB_Text.shown);
        if (m.PanelB_Text.shown) v.textB->SetText(m.PanelB_Text.text);
        v.textT->SetVisible(m.PanelT_Text.shown);
        if (m.PanelT_Text.shown) v.textT->SetText(m.PanelT_Text.text);
        const DropEBoard& d = m.Drop_EBoard;
        if (v.arrows->activeSelf() != d.visible) v.arrows->SetActive(d.visible);
        const bool shown[] = {d.Drop_U, d.Drop_D, d.Drop_L, d.Drop_R, d.Drop_Last};
        for (int a = 0; a < 5; ++a) v.arrow[size_t(a)]->SetVisible(shown[a]);
    }
    EditorPalette* p = ed.palette();
    for (size_t k = 0; k < m_palette.size() && k < p->buttons.size(); ++k) {
        CompManager* b = p->buttons[k].get();
        PaletteView& v = m_palette[k];
        // A button without a current brush keeps the picture it had.
        if (b->ShowComp) {
            if (v.image->sprite() != b->ShowComp->m_Image.sprite) v.image->SetSprite(b->ShowComp->m_Image.sprite);
            v.image->SetColor(b->ShowComp->m_Image.color);
        }
        // The null test matters: with no brush selected, a button without a brush would otherwise
        // compare equal and light up.
        const bool selected = b->ShowComp && b->ShowComp == ed.SelectComp();
        v.frame->SetColor(selected ? Color::FromHex(0xFFB347) : Color::White());
        if (v.list->activeSelf() != b->m_ShowExtention) v.list->SetActive(b->m_ShowExtention);
    }
    for (int r = 0; r < EditorManager::kRows; ++r)
        for (int k = 0; k < 9; ++k)
            if (m_toggles[size_t(r)][size_t(k)]->isOn() != ed.m_Toggles[size_t(r)][size_t(k)])
                m_toggles[size_t(r)][size_t(k)]->SetIsOn(ed.m_Toggles[size_t(r)][size_t(k)], false);
    if (m_switch->isOn() != ed.ToggleSwitch) m_switch->SetIsOn(ed.ToggleSwitch, false);
    m_switchText->SetText(ed.ToggleSwitchText);
    if (Comp* c = ed.SelectComp()) {
        m_brushImage->SetVisible(true);
        if (m_brushImage->sprite() != c->m_Image.sprite) m_brushImage->SetSprite(c->m_Image.sprite);
        m_brushImage->SetColor(c->m_Image.color);
    } else {
        m_brushImage->SetVisible(false);
    }
    m_brushName->SetText(BrushName(ed.SelectComp()));
    m_stageNumber->SetText(std::to_string(ed.m_Stage));
    // The bracketed codes are colour markup in the label: red from [ff4060] until [-].
    m_file->SetText(ed.StageFilePath().string() + (ed.IsDirty() ? "  [ff4060](unsaved)[-]" : ""));
    m_status->SetText(ed.m_Status);
    m_status->SetColor(ed.m_StatusError ? Color::FromHex(0xD0243C) : Color::FromHex(0x2E7D32));
    m_info->SetText(ed.TextInfo);
    const bool asking = ed.m_Question.has_value();
    if (m_question->activeSelf() != asking) m_question->SetActive(asking);
    // Read only while a question is pending, since an empty optional has no text to read.
    if (asking) m_questionText->SetText(ed.m_Question->text);
}

// An index out of range gives null, as does a call before Build, when the list is still empty.
GameObject* EditorScene::CellObject(int index) const {
    return index >= 0 && index < int(m_cells.size()) ? m_cells[size_t(index)].root : nullptr;
}
GameObject* EditorScene::PaletteButtonObject(int button) const {
    return button >= 0 && button < int(m_palette.size()) ? m_palette[size_t(button)].root : nullptr;
}
GameObject* EditorScene::PaletteListObject(int button) const {
    return button >= 0 && button < int(m_palette.size()) ? m_palette[size_t(button)].list : nullptr;
}
// Searches by caption, such as "Save", "-" or "Yes"; an unknown name gives null.
GameObject* EditorScene::ButtonObject(const std::string& name) const {
    for (const auto& [n, o] : m_buttons)
        if (n == name) return o;
    return nullptr;
}
// Returned even while the question is hidden; whether it is open shows in the object's active
// state.
GameObject* EditorScene::QuestionObject() const { return m_question; }
