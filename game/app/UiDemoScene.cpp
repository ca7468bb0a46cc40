/*
 * Builds a whole UI screen in code: one object tree under a root, a camera that draws that tree's
 * layer, and below a UIRoot the card, labels, buttons, gauge and recycled list. Local helpers make
 * the nodes and widgets; BuildUiDemoScene places them and wires them up with lambdas. Those
 * lambdas hold raw pointers to the returned struct and to widgets, so the struct must stay alive
 * for as long as the buttons and the recycler can call back. Click handlers and FillRow write the
 * struct's counters while the scene runs.
 */
#include "game/app/UiDemoScene.h"

#include <memory>
#include <string>

#include "engine/object/GameObject.h"
#include "engine/render/AnimationClip.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/text/Font.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIWidgetTween.h"

namespace {

using namespace engine;

// Used twice, as the root's layer and as the one bit in the camera's culling mask (1 << 5 = 32);
// if the two differed, the camera would skip the demo's layer.
constexpr int kLayerUI = 5;
constexpr int kRows = 300;
// Ten rows of 84 span 840 units against a list window 500 high, which leaves rows to spare for
// moving to the other end.
constexpr int kRowObjects = 10;
// Centre to centre. The row sprites are 74 high, so 10 units stay free between two rows.
constexpr float kRowPitch = 84;

GameObject* Node(const char* name, Transform* parent, Vec2 pos) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition({pos.x, pos.y, 0});
    return go;
}

UISprite* Sprite(const char* name, Transform* parent, const std::string& sprite, Vec2 pos, Vec2 size, int depth,
                 UISpriteType type = UISpriteType::Sliced) {
    auto* s = Node(name, parent, pos)->AddComponent<UISprite>(sprite, type);
    s->SetSize(size);
    s->SetDepth(depth);
    return s;
}

UILabel* Label(Transform* parent, const std::string& text, Vec2 pos, Vec2 size, int fontSize, int depth,
               Color color = Color::FromHex(0x5A2D0C)) {
    auto* l = Node("label", parent, pos)->AddComponent<UILabel>();
    l->SetFont(FontLibrary::Get().Family("ONE Mobile POP"));
    l->SetFontSize(fontSize);
    l->SetSize(size);
    l->SetDepth(depth);
    l->SetColor(color);
    l->SetText(text);
    return l;
}

// The background sprite carries the button, and the caption sits one depth above it (11 over 10)
// so that it stays readable. Counting the click is the first handler; callers add their own to the
// returned button.
UIButton* Button(UiDemoScene* demo, Transform* parent, const std::string& caption, Vec2 pos, Vec2 size) {
    UISprite* bg = Sprite("button", parent, "ui_button", pos, size, 10);
    auto* b = bg->gameObject()->AddComponent<UIButton>();
    b->pressedSprite = "ui_button_pressed";
    b->disabledSprite = "ui_button_disabled";
    b->hoverColor = Color(1.0f, 0.95f, 0.85f, 1);
    b->pressedColor = Color(0.9f, 0.85f, 0.8f, 1);
    b->AddOnClick([demo] { ++demo->clicks; });
    Label(bg->transform(), caption, {0, 4}, {size.x - 20, size.y - 16}, 30, 11, Color::White());
    return b;
}

// Called by the recycler whenever a row object takes on a new index. Indexes run from 0 down to
// -299, so index 0 reads "Stage 1" and index -299 reads "Stage 300".
void FillRow(UiDemoScene* demo, GameObject* row, int index) {
    // Counted before the range check, so a fill that ends up hiding the row counts too.
    ++demo->rowsFilled;
    const int n = -index;  // rows count downward from 0
    const bool exists = n >= 0 && n < kRows;
    // Set both ways: a row hidden for an index outside the list has to reappear when it is reused
    // for one inside.
    row->SetActive(exists);
    if (!exists) return;
    // The result of Find is used unchecked, so a row must have children named exactly "caption"
    // and "star".
    if (auto* l = row->transform()->Find("caption")->gameObject()->GetComponent<UILabel>())
        l->SetText("Stage [ff7a00]" + std::to_string(n + 1) + "[-]");
    // The fill cycles through 0, 1/3, 2/3 and 1: n = 5 gives 5 % 4 = 1, a third of the star.
    if (auto* star = row->transform()->Find("star")->gameObject()->GetComponent<UISprite>())
        star->SetFillAmount(float(n % 4) / 3.0f);
}

}  // namespace

// Leaves the object tree alone: root is a plain pointer, so dropping the struct does not destroy
// the objects under it.
UiDemoScene::~UiDemoScene() = default;

std::unique_ptr<UiDemoScene> BuildUiDemoScene() {
    auto demo = std::make_unique<UiDemoScene>();
    // Returning the unique_ptr moves ownership but not the struct, so this address stays good in
    // the lambdas after the function ends.
    UiDemoScene* d = demo.get();
    // Borders are registered by sprite name, ahead of the first Sprite call, so one entry serves
    // the different widgets that share a sprite.
    for (const char* s : {"ui_button", "ui_button_pressed", "ui_button_disabled"})
        UISprite::RegisterBorder(s, UIBorder::All(24));
    UISprite::RegisterBorder("ui_panel", UIBorder::All(32));
    UISprite::RegisterBorder("ui_row", UIBorder::All(24));
    UISprite::RegisterBorder("ui_progress_bar_bg", UIBorder::All(16));
    // A static setting that nothing in this function turns back, so it outlasts the demo's own
    // labels.
    TextSettings::arabic = true;  // the Arabic sample is shaped and laid out right to left

    demo->root = GameObject::Create("UiDemo");
    demo->root->SetLayer(kLayerUI);

    GameObject* camObj = Node("UICamera", demo->root->transform(), {0, 0});
    // Overrides the z of 0 that Node gives: the widgets lie at z 0, and the camera has to stand
    // back from them.
    camObj->transform()->SetLocalPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->SetOrthographicSize(1.0f);
    cam->SetCullingMask(1u << kLayerUI);
    cam->backgroundColor = Color::FromHex(0xFCE7F0);

    GameObject* rootObj = Node("UIRoot", demo->root->transform(), {0, 0});
    auto* root = rootObj->AddComponent<UIRoot>();
    root->camera = cam;
    root->fitWidth = true;
    root->fitHeight = true;
    rootObj->AddComponent<UIPanel>();
    Transform* rt = rootObj->transform();

    // Background card, anchored to the safe area.
    UISprite* card = Sprite("card", rt, "ui_panel", {0, 0}, {600, 1080}, 0);
    // An inset of 16 on the four sides; the 600 by 1080 above is just the size before anchoring.
    card->SetAnchors(UIAnchorTarget::SafeArea, 16, 16, -16, -16);
    Label(rt, "Crumbfall UI kit", {0, 500}, {560, 60}, 44, 5);

    // Labels in several scripts, laid out by a grid.
    GameObject* scripts = Node("scripts", rt, {-140, 430});
    auto* grid = scripts->AddComponent<UIGrid>();
    grid->cellWidth = 280;
    grid->cellHeight = 46;
    grid->maxPerLine = 2;
    for (const char* text : {"안녕하세요", "こんにちは", "你好，世界", "Привет!", "Xin chào", "مرحبا بك"})
        Label(scripts->transform(), text, {0, 0}, {260, 44}, 32, 5);
    // The labels were made on top of each other at {0, 0}, so this has to follow the loop. Two
    // cells per line put the six labels on three lines.
    grid->Reposition();

    // Buttons: burst, disable toggle, animator pulse.
    GameObject* buttons = Node("buttons", rt, {0, 260});
    UIButton* burst = Button(d, buttons->transform(), "Burst", {-190, 0}, {170, 80});
    UIButton* other = Button(d, buttons->transform(), "Disable", {0, 0}, {170, 80});
    UIButton* pulse = Button(d, buttons->transform(), "Pulse", {190, 0}, {170, 80});
    UIButton* disabled = Button(d, buttons->transform(), "Disabled", {0, -96}, {170, 70});
    disabled->SetInteractable(false);
    // The target starts out disabled, so the first click on "Disable" switches it on.
    other->AddOnClick([disabled] { disabled->SetInteractable(!disabled->isEnabled()); });

    // The particle burst sits on the burst button, drawn above the UI panel.
    GameObject* fx = Node("burst_fx", burst->transform(), {0, 0});
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->SetSortingLayer(SortingLayer::UI);
    ps->SetSortingOrder(10);
    // Keeps the effect quiet until the burst button's handler calls Play.
    ps->playOnEnable = false;
    ps->duration = 0.5f;
    ps->startLifetime = FloatRange(0.5f, 0.9f);
    ps->startSpeed = FloatRange(0.4f, 0.9f);
    ps->startSize = FloatRange(0.02f, 0.05f);
    ps->gravity = 1.2f;
    ps->bursts.push_back(ParticleBurst{0, 24, 32, 1, 0.1f});
    ps->colorOverLifetime = ColorGradient::TwoColors(Color::White(), Color(1, 1, 1, 0));
    ps->SetSprite("ui_particle_sheet");
    ps->textureSheet.enabled = true;
    ps->textureSheet.tilesX = 4;
    // The upper end stays below 1 so that it still falls in the last of the four tiles: 0.999 * 4
    // = 3.996, tile 3.
    ps->textureSheet.SetRandomFrame(0, 0.999f);
    ps->simulationSpace = ParticleSpace::World;
    burst->AddOnClick([ps] { ps->Play(); });

    // The pulse button runs an animator: Idle, and Hot (a scale beat) while its bool is set.
    auto idle = std::make_shared<AnimationClip>("Idle");
    // Idle holds the scale at 1 instead of leaving it alone, so that leaving Hot in mid-beat
    // brings the button back to its normal size.
    idle->ScaleLinear({{0, 1}, {1, 1}});
    auto hot = std::make_shared<AnimationClip>("Hot");
    hot->loop = true;
    // The last key equals the first, so the loop has no jump; at half a second per round the
    // button beats twice a second.
    hot->ScaleLinear({{0, 1}, {0.25f, 1.12f}, {0.5f, 1}});
    auto ctl = std::make_shared<AnimatorController>();
    ctl->State("Idle", idle).State("Hot", hot).Bool("HOT")
        .Transition("Idle", "Hot", {AnimatorCondition::If("HOT")})
        .Transition("Hot", "Idle", {AnimatorCondition::IfNot("HOT")});
    auto* anim = pulse->gameObject()->AddComponent<Animator>();
    anim->SetController(ctl);
    pulse->AddOnClick([anim] { anim->SetBool("HOT", !anim->GetBool("HOT")); });

    // A gauge that fills and empties, and a spinning radial star.
    UISprite* barBg = Sprite("bar_bg", rt, "ui_progress_bar_bg", {0, 100}, {520, 40}, 5);
    UISprite* bar = Sprite("bar", barBg->transform(), "ui_progress_bar_fill", {0, 0}, {508, 30}, 6, UISpriteType::Filled);
    // Runs endlessly between the starting fill and 0. The object handle passed last ties it to the
    // bar, which matters because both lambdas hold the bar by raw pointer.
    Tweens::To([bar] { return bar->fillAmount(); }, [bar](float v) { bar->SetFillAmount(v); }, 0.0f, 2.0f,
               bar->gameObject()->handle())
        .SetEase(Ease::InOutSine)
        .SetLoops(-1, LoopType::Yoyo);
    UISprite* coin = Sprite("coin", rt, "ui_coin", {230, 170}, {60, 60}, 7, UISpriteType::Simple);
    auto* spin = coin->gameObject()->AddComponent<UITweenRotation>();
    spin->from = 0;
    // A full turn ends at the angle it began with, so the loop restarts unseen.
    spin->to = -360;
    spin->duration = 2.0f;
    spin->style = UITweenStyle::Loop;
    // Shares the object with the fill tween above; one changes alpha and the other the fill
    // amount, so they do not fight.
    auto* breathe = bar->gameObject()->AddComponent<UITweenAlpha>();
    breathe->from = 1;
    breathe->to = 0.6f;
    breathe->duration = 0.8f;
    breathe->style = UITweenStyle::PingPong;

    // The list: a clipped scroll panel with ten row objects recycled over 300 rows. Its frame
    // stands outside the scrolled panel, so it stays put while the rows move; the panel's own
    // collider (for drags that start between rows) is moved back as the panel scrolls.
    Sprite("list_frame", rt, "ui_panel", {0, -300}, {560, 520}, 0);
    GameObject* listObj = Node("list", rt, {0, -300});
    auto* listPanel = listObj->AddComponent<UIPanel>();
    listPanel->SetDepth(1);
    listPanel->SetClipping(UIClipping::Rect);
    listPanel->SetClipRegion({0, 0, 540, 500});
    auto* dragArea = listObj->AddComponent<BoxCollider2D>();
    dragArea->SetSize({560, 520});
    auto* scroll = listObj->AddComponent<UIScrollView>();
    scroll->onMoved = [listObj, dragArea] {
        const Vec3 p = listObj->transform()->localPosition();
        // The rest position minus the current one. Scrolled by one row, y goes from -300 to -216
        // and the offset becomes -84, which puts the collider back at -300. The constants must
        // match the position given to the list node.
        dragArea->SetOffset({0 - p.x, -300 - p.y});
    };
    // Half the window height less half a row, 250 - 42 = 208, so the first row's slot starts at
    // the window's top edge.
    GameObject* rowsObj = Node("rows", listObj->transform(), {0, 250 - kRowPitch * 0.5f});
    auto* rec = rowsObj->AddComponent<UIRowRecycler>();
    rec->itemSize = kRowPitch;
    rec->minIndex = 1 - kRows;
    rec->maxIndex = 0;
    rec->onInitItem = [d](GameObject* row, int, int index) { FillRow(d, row, index); };
    for (int i = 0; i < kRowObjects; ++i) {
        UISprite* row = Sprite("row", rowsObj->transform(), "ui_row", {0, 0}, {500, 74}, 2);
        row->SetAutoResizeCollider(true);
        auto* caption = Label(row->transform(), "", {-40, 0}, {380, 50}, 30, 3);
        // Label names its node "label"; FillRow looks for "caption".
        caption->gameObject()->SetName("caption");
        UISprite* star = Sprite("star", row->transform(), "ui_star", {200, 0}, {56, 56}, 3, UISpriteType::Filled);
        star->fillDirection = UIFillDirection::Radial360;
        star->fillOrigin = 2;
        auto* b = row->gameObject()->AddComponent<UIButton>();
        b->AddOnClick([d] { ++d->clicks; });
    }
    // Comes last because the rows all stand at {0, 0} until now, and filling them needs the
    // callback and both named children.
    rec->ResetLayout();
    return demo;
}
