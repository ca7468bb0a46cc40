/*
 * Builds the widget trees of the loading overlay, the main screen and the world map in code. Each
 * builder creates nodes under a parent, adds the components that run them and stores pointers to
 * the widgets in those components' fields. Button handlers capture the component as a raw pointer,
 * which works because component and button belong to the same tree. The world map is put together
 * from a backdrop, clouds, a recycled list of stage rows, a top bar and a menu, stacked by panel
 * depth.
 */
#include "game/ui/Screens.h"

#include <memory>

#include "engine/render/AnimationClip.h"
#include "engine/render/Animator.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIWidgetTween.h"
#include "game/ui/LayoutHelpers.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/UI_Base.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WorldMapUI.h"

namespace {

using namespace engine;
using ui::Button;
using ui::Label;
using ui::Sprite;
using ui::TextButton;


// Panel depths in use here are 0 for the screens, 1 for the stage list, 5 for the top bar, 6 for
// the menu and 90 for the loading overlay. A new panel has to fit into this order.
UIPanel* Panel(GameObject* go, int depth) {
    auto* p = go->AddComponent<UIPanel>();
    p->SetDepth(depth);
    return p;
}

// Prepares a swelling between normal size and `to`, for example 1 to 1.08, but leaves it switched
// off. The caller keeps the returned tween so that its owner can start it when there is something
// to point out.
UITweenScale* Pulse(GameObject* go, float to, float seconds) {
    auto* t = go->AddComponent<UITweenScale>();
    t->from = {1, 1, 1};
    t->to = {to, to, 1};
    t->duration = seconds;
    t->style = UITweenStyle::PingPong;
    t->SetEnabled(false);
    return t;
}

// A full-screen background that follows the screen's size.
UISprite* Backdrop(Transform* parent, const std::string& sprite) {
    UISprite* bg = Sprite("background", parent, sprite, {0, 0}, {640, 1136}, 0);
    // With all four offsets at 0 the sprite takes the screen's edges, so the 640 by 1136 above is
    // just a starting size.
    bg->SetAnchors(UIAnchorTarget::Screen, 0, 0, 0, 0);
    return bg;
}

// --- stage buttons -------------------------------------------------------------------------

StageItem* StageButton(Transform* row, float x) {
    GameObject* go = ui::Node("stage", row, {x, 0});
    auto* item = go->AddComponent<StageItem>();
    // Four faces and four label colours, kept in the same order. Adding a face calls for a colour
    // at the same place.
    item->m_backAtlasName = {"stage_face_1", "stage_face_2", "stage_face_3", "stage_face_4"};
    item->m_labelColors = {Color::FromHex(0x9A2858), Color::FromHex(0x1F7A5A), Color::FromHex(0x9A6408),
                           Color::FromHex(0x5A3A9A)};
    UIButton* face = Button("face", go->transform(), "stage_face_1", {0, 0}, {128, 128}, 3,
                            [item] { item->OnStageStartButtonClick(); }, UISpriteType::Simple);
    item->m_BackSprite = dynamic_cast<UISprite*>(face->gameObject()->GetComponent<UISprite>());
    item->m_Back = Sprite("cleared", go->transform(), "stage_plate", {0, -50}, {120, 40}, 4)->gameObject();
    // A child of the face, so it moves and scales with the button. The stars, the plate and the
    // covers hang on the item's own node instead.
    item->m_StageNum = Label("number", face->transform(), {0, 6}, {100, 60}, 46, 6, Color::White());
    item->m_StageNum->SetEffect(TextEffect::Outline);
    item->m_StageNum->SetEffectColor(Color::White());
    GameObject* stars = ui::Node("stars", go->transform(), {0, -52});
    item->m_StarObj = stars;
    for (int i = 0; i < 3; ++i) {
        // The slots stand at x -36, 0 and 36, with the middle one 6 lower. The empty star stays as
        // a base, and the full star lies over it as its child.
        UISprite* slot = Sprite("slot", stars->transform(), "ui_star_empty", {-36.0f + 36.0f * float(i), i == 1 ? -6.0f : 0.0f},
                                {38, 38}, 7);
        Sprite("star", slot->transform(), "ui_star", {0, 0}, {38, 38}, 8);
        // The list holds the empty slots; the full star has to be reached through its slot as a
        // child.
        item->m_Stars.push_back(slot);
    }
    // The cover sits beside the button, not under it: a tap on a locked stage hits the cover,
    // which has no handler, and goes no further than the list's scrolling.
    UISprite* cover = Sprite("cover", go->transform(), "stage_lock", {0, 0}, {128, 128}, 9);
    item->m_Cover = cover->gameObject();
    // The collider is set on this second sprite and not on the lock picture. At depth 9 it lies
    // over the face at depth 3, and having its own field it can be switched apart from the
    // picture.
    UISprite* block = Sprite("lock", go->transform(), "", {0, 0}, {128, 128}, 9);
    block->SetAutoResizeCollider(true);
    item->m_CoverBlock = block->gameObject();
    UISprite* marker = Sprite("current", go->transform(), "stage_marker", {44, 62}, {48, 54}, 10);
    // The marker swings between y 58 and 70 at a fixed x of 44. Unlike the tweens from Pulse(),
    // this one is not switched off here.
    auto* bob = marker->gameObject()->AddComponent<UITweenPosition>();
    bob->from = {44, 58, 0};
    bob->to = {44, 70, 0};
    bob->duration = 0.6f;
    bob->ease = Ease::InOutSine;
    bob->style = UITweenStyle::PingPong;
    item->m_Select = marker->gameObject();
    return item;
}

// A press anywhere in the visible list area reaches the scroll view: this catcher stays over
// the clip area while the panel moves.
class ScrollCatcher : public Component {
public:
    UIPanel* panel = nullptr;
    void LateUpdate() override {
        if (!panel) return;
        const Vec2 o = panel->clipOffset();
        // The catcher is a child of the moving panel and would be carried away with it. Adding the
        // clip offset to the clip centre cancels that: with a centre of -55 and an offset of 200
        // it goes to 145.
        transform()->SetLocalPosition({panel->clipRegion().x + o.x, panel->clipRegion().y + o.y, 0});
    }
};

void BuildStageList(Transform* parent) {
    const float H = ScreenLayout::kListHeight, P = ScreenLayout::kRowPitch;
    // The scroll panel rests at its parent's origin (the list positions count from there).
    GameObject* holder = ui::Node("StageListArea", parent, {0, ScreenLayout::kListCentreY});
    GameObject* list = ui::Node("StageList", holder->transform());
    UIPanel* panel = Panel(list, 1);
    panel->SetClipping(UIClipping::Rect);
    // Centre and height change together so that only the top is cut. Were H 1000, the area would
    // be 890 high around -55, reaching from 390 down to -500: the bottom edge stays at -H/2 and
    // the top loses 110.
    panel->SetClipRegion({0, -55, 640, H - 110});
    auto* scroll = list->AddComponent<UIScrollView>();
    scroll->movement = UIScrollMovement::Vertical;
    auto* sim = list->AddComponent<StageItemManager>();
    sim->m_SpringPnael = panel;
    sim->m_ScrollView = scroll;
    sim->m_RowPitch = P;
    sim->m_PanelHeight = H;

    // Depth 0 puts the catcher beneath the stage buttons, so they get their taps first and it
    // takes the presses that fall between them. Its size must match the clip region above.
    UISprite* catcher = Sprite("catcher", list->transform(), "", {0, 0}, {640, H - 110}, 0);
    catcher->SetAutoResizeCollider(true);
    catcher->gameObject()->AddComponent<ScrollCatcher>()->panel = panel;

    GameObject* rows = ui::Node("rows", list->transform());
    auto* rec = rows->AddComponent<UIRowRecycler>();
    rec->itemSize = P;
    rec->vertical = true;
    // Just kRowObjects rows are built, however many stages there are; the recycler moves them and
    // has them filled again for other indices.
    for (int r = 0; r < ScreenLayout::kRowObjects; ++r) {
        GameObject* row = ui::Node("row", rows->transform(), {0, -P * float(r)});
        auto* line = row->AddComponent<StageItemLine>();
        // Gives x -225, -75, 75 and 225. Faces 128 wide leave gaps of 22 and reach to 289 on
        // either side, inside the width of 640.
        for (int i = 0; i < 4; ++i) line->Items.push_back(StageButton(row->transform(), -225.0f + 150.0f * float(i)));
        sim->m_NewStageItemLines.push_back(line);
    }
    sim->m_WrapContent = rec;
    // Row indices run from 0 into the negative, like the y of the rows, with four stages to a row.
    // A LastStage of 100 makes 25 rows, so minIndex is -24. The value is read once, while the list
    // is being built.
    rec->minIndex = 1 - sim->LastStage / 4;
    rec->maxIndex = 0;
    // Set after the rows and their lines exist, since the manager fills a recycled row through
    // them.
    rec->onInitItem = [sim](GameObject* row, int slot, int index) { sim->OnInitailizeItem(row, slot, index); };
}

// --- top bar -------------------------------------------------------------------------------

ClipRef FlyingCoinClip(Vec2 from, Vec2 to) {
    // For the first 0.2 seconds the coin stays at its x, rises by 40 and grows from 0.4 to 1.6;
    // then it flies to the target and shrinks to 0.8. The event sits on the time of the last keys,
    // so it fires on arrival. Changing the flight time means changing all four places.
    auto clip = std::make_shared<AnimationClip>("fly");
    clip->Linear("", AnimProperty::PositionX, {{0, from.x}, {0.2f, from.x}, {0.75f, to.x}});
    clip->Linear("", AnimProperty::PositionY, {{0, from.y}, {0.2f, from.y + 40}, {0.75f, to.y}});
    clip->ScaleLinear({{0, 0.4f}, {0.2f, 1.6f}, {0.75f, 0.8f}});
    clip->Event(0.75f, "rewardgoldaniend");
    return clip;
}

void BuildTopBar(Transform* parent, WorldMapUI* bar) {
    GameObject* top = ui::Node("TopBar", parent, {0, 0});
    Panel(top, 5);
    top->AddComponent<AdsHightController>();
    // 568 is half the design height of 1136 and 62 half the bar's 124, so the bar's top edge meets
    // the top of the design area.
    GameObject* strip = ui::Node("strip", top->transform(), {0, 568 - 62});
    UISprite* bg = Sprite("bar", strip->transform(), "topbar_bg", {0, 0}, {660, 124}, 1);
    // Gives the bar a collider of its own, so that a tap between its buttons does not reach the
    // stage list behind it.
    bg->SetAutoResizeCollider(true);
    Transform* s = strip->transform();

    // coins
    UISprite* coinPill = Sprite("coins", s, "ui_pill", {-178, 4}, {214, 62}, 2, UISpriteType::Sliced);
    Sprite("icon", coinPill->transform(), "ui_coin", {-92, 0}, {62, 62}, 4);
    bar->m_myCoin = Label("amount", coinPill->transform(), {-4, 2}, {130, 44}, 30, 4, Color::White());
    Button("coin_plus", coinPill->transform(), "ui_plus", {88, 0}, {50, 50}, 4, [bar] { bar->OnClickCoinPlus(); },
           UISpriteType::Simple);

    // stars: the pill is the star-exchange button
    UIButton* starPill = Button("star_exchange", s, "ui_pill", {52, 4}, {200, 62}, 2, [bar] { bar->OnClickExchangesStar(); });
    Sprite("icon", starPill->transform(), "ui_star", {-84, 2}, {64, 64}, 4);
    bar->m_myStar = Label("amount", starPill->transform(), {12, 2}, {150, 44}, 30, 4, Color::White());
    bar->m_statGiftTween = Pulse(starPill->gameObject(), 1.08f, 0.5f);

    // coin bank
    UIButton* bank = Button("coin_bank", s, "ui_bank", {232, 12}, {84, 84}, 2, [bar] { bar->OnClickReservesCoin(); },
                            UISpriteType::Simple);
    bar->m_reservesCoin = Label("amount", bank->transform(), {0, -44}, {150, 30}, 22, 4, Color::White());
    bar->m_reservesCoin->SetEffect(TextEffect::Outline);
    bar->m_reservesCoin->SetEffectColor(Color::FromHex(0x7A2A52));
    bar->m_reserveGoinTween = Pulse(bank->gameObject(), 1.1f, 0.45f);

    // free coins for a video, and the shop, under the bar
    UIButton* free = Button("free_coins", s, "ui_ad_coin", {-268, -114}, {76, 76}, 2, [bar] { bar->freecoinclick(); },
                            UISpriteType::Simple);
    bar->m_adCoinButton = free;
    bar->m_adCoinSprite = free->gameObject()->GetComponent<UISprite>();
    bar->m_adCoinTween = Pulse(free->gameObject(), 1.08f, 0.5f);
    ui::TextLabel("caption", free->transform(), 2001, {0, -32}, {100, 30}, 24, 4, Color::White())
        ->SetEffect(TextEffect::Outline);
    bar->m_adCoinCoolTime = Label("cool_time", free->transform(), {0, -58}, {110, 28}, 22, 4, ui::kInk);
    // Hidden at first; the label is handed to the bar, which has to show it when there is a
    // waiting time to display.
    bar->m_adCoinCoolTime->gameObject()->SetActive(false);

    // Shares its handler with the plus on the coin pill, so a change to OnClickCoinPlus() affects
    // both.
    UIButton* shop = Button("shop", s, "ui_shop", {268, -114}, {76, 76}, 2, [bar] { bar->OnClickCoinPlus(); },
                            UISpriteType::Simple);
    UISprite* sale = Sprite("sale", shop->transform(), "ui_sale", {26, 26}, {40, 40}, 4);
    bar->m_shopEventIcon = sale->gameObject();
    // The pulse is on the sale badge, not on the shop button, so it is seen only while the badge
    // is active.
    bar->m_shopIconTween = Pulse(sale->gameObject(), 1.15f, 0.4f);
    sale->gameObject()->SetActive(false);

    // the flying coin of a gain: from the middle of the screen into the coin icon
    UISprite* fly = Sprite("flying_coin", s, "ui_coin", {0, -480}, {80, 80}, 8);
    auto* anim = fly->gameObject()->AddComponent<Animator>();
    auto ctl = std::make_shared<AnimatorController>();
    // The target is the coin icon in the strip's coordinates: the pill at -178 plus the icon at
    // -92 gives -270, at a y of 4. If the pill or the icon moves, this point has to move too.
    ctl->State("fly", FlyingCoinClip({0, -480}, {-270, 4}));
    anim->SetController(ctl);
    fly->gameObject()->AddComponent<dailyrewardgoldani>()->m_worldmap = bar;
    bar->m_coinAniSprite = fly->gameObject();
    // Switched off last, once the animator and its helper are in place, so no coin is seen until
    // the object is activated for a gain.
    fly->gameObject()->SetActive(false);
}

// --- menu ----------------------------------------------------------------------------------

void BuildMenu(Transform* parent) {
    // Puts the menu 70 above the bottom edge of the 1136 design height.
    GameObject* menuObj = ui::Node("Menu", parent, {0, -568 + 70});
    Panel(menuObj, 6);
    auto* menu = menuObj->AddComponent<MenuManager>();
    Transform* m = menuObj->transform();

    GameObject* entries = ui::Node("entries", m, {-250, 0});
    menu->m_Option = entries;
    struct Entry {
        const char* name;
        const char* sprite;
        std::function<void()> click;
    };
    // The order here is also the order of m_OptionObjs, so code that picks entries by index
    // depends on it.
    const Entry list[] = {
        {"options", "menu_options", [menu] { menu->OpenOptionPopup(); }},
        {"games", "menu_games", [menu] { menu->moveToGameCenter(); }},
        {"shop", "menu_shop", [menu] { menu->moveToShop(); }},
        {"music", "menu_blank", [menu] { menu->BGSoundSetting(); }},
        {"sound", "menu_blank", [menu] { menu->EffectSoundSetting(); }},
        {"exit", "menu_exit", [menu] { menu->OnExitClick(); }},
    };
    for (const Entry& e : list) {
        // Every entry starts at the same point, right behind the menu button at x -250, which
        // covers them with its depth of 4. Spreading them out is left to MenuManager.
        UIButton* b = Button(e.name, entries->transform(), e.sprite, {0, 0}, {96, 96}, 2, e.click, UISpriteType::Simple);
        menu->m_OptionObjs.push_back(b->gameObject());
        if (std::string(e.name) == "music" || std::string(e.name) == "sound") {
            const std::string base = std::string("menu_") + e.name;
            UISprite* off = Sprite("off", b->transform(), base + "_off", {0, 0}, {96, 96}, 3);
            // The slot follows from the name, not from the place in the list: music is 0 and sound
            // is 1. The resizing keeps that true in either order; were sound built first, slot 0
            // would stay null until music came.
            const size_t idx = std::string(e.name) == "music" ? 0 : 1;
            if (menu->m_OptionCoverObjs.size() <= idx) menu->m_OptionCoverObjs.resize(idx + 1);
            if (menu->m_OptionCoverObjs2.size() <= idx) menu->m_OptionCoverObjs2.resize(idx + 1);
            menu->m_OptionCoverObjs[idx] = off->gameObject();
            // Both faces lie at the same place and depth, so one of them has to be hidden at any
            // time. The first list holds the off faces, the second the on faces.
            UISprite* on = Sprite("on", b->transform(), base + "_on", {0, 0}, {96, 96}, 3);
            menu->m_OptionCoverObjs2[idx] = on->gameObject();
        }
    }
    entries->SetActive(false);
    Button("menu", m, "menu_button", {-250, 0}, {112, 112}, 4, [menu] { menu->moveToOption(); }, UISpriteType::Simple);

    UIButton* play = TextButton("play", m, 2010, {40, 4}, {300, 112}, 4, [menu] { menu->StartBtn(); }, "ui_button_green");
    if (UILabel* caption = ui::FindLabel(play->gameObject(), "caption")) {
        // Moves the caption up by 18 and narrows it to make room for the stage label at y -24 on
        // the same button.
        caption->transform()->SetLocalPosition({0, 18, 0});
        caption->SetSize({240, 50});
    }
    menu->m_startStage = Label("stage", play->transform(), {0, -24}, {240, 34}, 26, 6, Color::FromHex(0xE9FFF4));
}

// --- sky -----------------------------------------------------------------------------------

// Clouds drifting slowly over the map's background: two copies of the strip side
// by side, moved by `Sky`.
void BuildSky(Transform* parent) {
    GameObject* sky = ui::Node("sky", parent, {0, 320});
    UISprite* strip = Sprite("clouds", sky->transform(), "", {0, 0}, {640, 200}, 0);
    Sprite("a", strip->transform(), "map_clouds", {0, 0}, {640, 200}, 1);
    // One full width to the right of the first copy. When the strip has moved 640 to the left,
    // this copy stands where the first one began, so the strip can jump back unnoticed.
    Sprite("b", strip->transform(), "map_clouds", {640, 0}, {640, 200}, 1);
    auto* s = sky->AddComponent<Sky>();
    s->speed = -0.01f;
    s->target = strip;
}

}  // namespace

Loading* BuildLoadingOverlay(Transform* ui) {
    GameObject* obj = ui::Node("Loading", ui);
    auto* loading = obj->AddComponent<Loading>();
    // The visible part is a child of the node with the Loading component, so it can be hidden
    // without switching off the component itself.
    GameObject* root = ui::Node("overlay", obj->transform());
    Panel(root, 90);
    UISprite* dim = Sprite("dim", root->transform(), "ui_dim", {0, 0}, {640, 1136}, 0);
    dim->SetColor(Color(0.12f, 0.04f, 0.08f, 0.5f));
    dim->SetAnchors(UIAnchorTarget::Screen, 0, 0, 0, 0);
    dim->SetAutoResizeCollider(true);  // nothing below takes a tap while the games service works
    UISprite* spinner = Sprite("spinner", root->transform(), "ui_coin", {0, 0}, {96, 96}, 2);
    spinner->gameObject()->AddComponent<Rotate>()->speed = -270;
    loading->root = root;
    loading->loading1 = spinner->gameObject();
    return loading;
}

UI_Main* BuildMainScreen(Transform* ui) {
    GameObject* root = ui::Node("UI_Main", ui);
    Panel(root, 0);
    auto* main = root->AddComponent<UI_Main>();
    Backdrop(root->transform(), "map_bg_1");
    GameObject* logo = Sprite("logo", root->transform(), "logo", {0, 200}, {520, 300}, 2)->gameObject();
    auto* rock = logo->AddComponent<Rocking>();
    rock->RotateZ_Max = 3;
    rock->RotateZ_Min = -3;
    UISprite* barBg = Sprite("bar_bg", root->transform(), "ui_progress_bar_bg", {0, -380}, {440, 40}, 3, UISpriteType::Sliced);
    // Six units smaller than its background on each side, and of the filled type so that progress
    // can be shown as a part of the sprite.
    UISprite* bar = Sprite("bar", barBg->transform(), "ui_progress_bar_fill", {0, 0}, {428, 28}, 4, UISpriteType::Filled);
    main->Progress_barbg = barBg;
    main->Progress_bar = bar;
    main->Porcess_txt = ui::TextLabel("loading", root->transform(), 2009, {0, -440}, {440, 44}, 30, 4, ui::kInk);
    // The fill is a child of this sprite and disappears with it. The text is a sibling and needs
    // its own call.
    barBg->gameObject()->SetActive(false);
    main->Porcess_txt->gameObject()->SetActive(false);
    return main;
}

UI_WorldMap* BuildWorldMap(Transform* ui) {
    GameObject* root = ui::Node("UI_WorldMap", ui);
    Panel(root, 0);
    auto* map = root->AddComponent<UI_WorldMap>();
    // Both components share the root: UI_WorldMap is what the caller gets back, while WorldMapUI
    // holds the widgets. It must exist before BuildTopBar(), whose handlers capture it.
    auto* bar = root->AddComponent<WorldMapUI>();
    bar->m_background = Backdrop(root->transform(), "map_bg_1");
    // The first name is the one the backdrop starts with, so the picture and entry 0 agree before
    // any change of background.
    bar->m_backSpriteName = {"map_bg_1", "map_bg_2", "map_bg_3", "map_bg_4"};
    BuildSky(root->transform());
    BuildStageList(root->transform());
    BuildTopBar(root->transform(), bar);
    BuildMenu(root->transform());
    return map;
}
