/*
 * Builds the in-play screen as a tree of UI objects and leaves pointers to the changeable parts in
 * the public fields of one UI_ThreeMatch component. BuildPlayScreen registers the pooled templates
 * and sprite borders first, then builds the top bar, booster bar, butterfly and overlays under one
 * panel and makes a second panel for pooled pieces. Objects whose components read their settings
 * in Awake or OnEnable are switched off while they are put together. Templates are factories
 * looked up by name, so the names stored on the screen must match the registered ones.
 */
#include "game/presentation/PlayScreen.h"

#include "engine/render/AnimationClip.h"
#include "engine/render/Animator.h"
#include "engine/render/LegacyAnimation.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIWidgetTween.h"
#include "game/core/FontManager.h"
#include "game/core/ObjectPool.h"
#include "game/match/MatchManager.h"
#include "game/presentation/PlayTexts.h"
#include "game/presentation/PlayWidgets.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/ui/LayoutHelpers.h"
#include "game/ui/UiFactory.h"

using namespace engine;
using ui::Label;
using ui::Node;
using ui::Sprite;
using engine::AnimationClip;
using engine::AnimatorCondition;
using engine::AnimatorController;
using engine::AnimProperty;

namespace {

constexpr int kTextMoves = 2901;
constexpr int kTextZivavUvaHint = 2903;
constexpr int kTextStageClear = 2904;
constexpr int kTextTapToContinue = 2905;
constexpr int kTextShuffle = 2906;
constexpr int kTextBonusTime = 2907;
// These ids must stay consecutive and in banner order, because banner i takes kTextComboFirst + i;
// banner 5 gets 2913.
constexpr int kTextComboFirst = 2908;  // six banners, 2908 to 2913

const Color kOutline = Color::FromHex(0x7A2A52);
// Shared by the registration and by PopPicture, so the pool is asked for exactly the name that was
// registered.
constexpr const char* kAnimTextTemplate = "presentation/PF_AnimText";

// A pooled piece that goes back to its pool by itself after its look has played.
class SelfRestore : public Component {
public:
    // Time from enabling to the return; it has to cover the longest tween that look starts, or the
    // piece vanishes in mid-fade.
    float seconds = 1.0f;
    std::function<void(GameObject*)> look;
    // Runs on each activation, so a piece reused from the pool replays its look and gets a new
    // timer. The look may be empty, since a template can assign it only after the component has
    // been added.
    void OnEnable() override {
        if (look) look(gameObject());
        GameObject* self = gameObject();
        Invoke([self] {
            // Without a pool the piece is just switched off, so it still disappears on time.
            if (ObjectPool::Instance) ObjectPool::Instance->Restore(self);
            else self->SetActive(false);
        }, seconds);
    }
};

// Returns the label it was given, so the call can wrap a label's creation inside an assignment.
UILabel* Outlined(UILabel* l, Color outline = kOutline) {
    l->SetEffect(TextEffect::Outline);
    l->SetEffectColor(outline);
    return l;
}

// Puts the new root on its parent's layer, so a pooled piece is drawn by the same camera as the
// panel it is made under. A null parent leaves the layer as created.
GameObject* TemplateRoot(const std::string& name, Transform* parent) {
    GameObject* go = GameObject::Create(name, parent);
    if (parent) go->SetLayer(parent->gameObject()->layer());
    return go;
}

// --- the animators of the screen's widgets ------------------------------------------------------

using ClipPtr = std::shared_ptr<AnimationClip>;

// Keys are pairs of time in seconds and uniform scale. The path names the child that is scaled, so
// a clip with the path "icon" leaves the button's frame, count and cover at their size.
ClipPtr ScaleClip(const char* name, const std::string& path, std::initializer_list<std::pair<float, float>> keys,
                  bool loop = false) {
    auto c = std::make_shared<AnimationClip>(name);
    c->ScaleLinear(keys, path);
    c->loop = loop;
    return c;
}

// A booster button: a slow breath of its icon, a pop when it appears and a squash when pressed.
std::shared_ptr<AnimatorController> ButtonController() {
    // Built on the first call and then shared by the booster buttons. The controller holds just
    // states and clips; the flags of one button are set through its own Animator.
    static std::shared_ptr<AnimatorController> ctl = [] {
        auto c = std::make_shared<AnimatorController>();
        ClipPtr display = ScaleClip("display", "icon", {{0, 0.4f}, {0.2f, 1.12f}, {0.3f, 1.0f}});
        // The event sits on the last key, at 0.3 s, so ButtonAniManager clears BUTTON_DISPLAY when
        // the pop has finished.
        display->Event(0.3f, "ButtonDisplayEnd");
        ClipPtr press = ScaleClip("press", "icon", {{0, 1.0f}, {0.08f, 0.84f}, {0.2f, 1.0f}});
        // Clears BUTTON_PRESS at the end of the squash. ButtonAniManager::Init also looks at that
        // flag, so the event name must match the one registered in its Awake.
        press->Event(0.2f, "SetPressAniEnd");
        // The breath starts and ends at scale 1, which makes the loop seamless. Display and press
        // have no condition to enter them: ButtonAniManager plays them by state name, and the exit
        // transitions lead back to this loop.
        c->State("Button", ScaleClip("idle", "icon", {{0, 1.0f}, {0.8f, 1.05f}, {1.6f, 1.0f}}, true))
            .State("Button_Display", display)
            .State("Button_press", press)
            .Bool("BUTTON_PRESS")
            .Bool("BUTTON_POP")
            .Bool("BUTTON_DISPLAY")
            .ExitTransition("Button_Display", "Button")
            .ExitTransition("Button_press", "Button");
        return c;
    }();
    return ctl;
}

// Idle, plus one looping or timed state per PlayAni value the object uses.
std::shared_ptr<AnimatorController> PlayAniController(const char* state, ClipPtr clip) {
    // A new controller for each call, because the state and its clip differ per object. The state
    // name doubles as the name of the bool, so it must equal what PlayAni::BoolName returns for
    // the value in use.
    auto c = std::make_shared<AnimatorController>();
    auto idle = std::make_shared<AnimationClip>("idle");
    // Idle has no curves, so it needs an explicit length.
    idle->SetLength(0.1f);
    c->State("Idle", idle).State(state, clip).Bool(state);
    // The bool alone drives both directions: true leads into the state and false leads back to
    // Idle, so the animation lasts as long as PlayAni keeps the bool set.
    c->Transition("Idle", state, {AnimatorCondition::If(state)});
    c->Transition(state, "Idle", {AnimatorCondition::IfNot(state)});
    return c;
}

// A pooled animated picture over the screen's pooled pieces, as an animation event asks.
void PopPicture(UI_ThreeMatch* s, const std::string& sprite) {
    // Without a pool or a panel the picture is skipped; it is decoration and nothing waits for it.
    if (!ObjectPool::Instance || !s->m_objPanel) return;
    auto* t = ObjectPool::Instance->GetObject<Anim_Text>(kAnimTextTemplate, s->m_objPanel->transform());
    if (!t) return;
    // A pooled piece may come back with the layer, scale and position of its last use, so these
    // are reset before it plays. SetSprite comes last because it starts the clip and the timer
    // that returns the piece.
    t->gameObject()->SetLayer(s->m_objPanel->layer(), true);
    t->transform()->SetLocalScale({1, 1, 1});
    t->transform()->SetLocalPosition({0, 0, 0});
    t->SetSprite(sprite);
}

// Adds the animator and its driver to a finished button. The clips address a child named "icon",
// so the caller has to create that child under this name.
void AnimateButton(UIButton* b) {
    GameObject* go = b->gameObject();
    const bool was = go->activeSelf();
    go->SetActive(false);  // the driver reads its flags when the button first shows
    // The Animator is added before ButtonAniManager, whose Awake looks it up on the same object
    // and does nothing with animations if it finds none.
    go->AddComponent<Animator>()->SetController(ButtonController());
    auto* ani = go->AddComponent<ButtonAniManager>();
    ani->default_ani = true;
    ani->button_diplay = true;
    // This is an additional click handler: the button's own action, added by the caller, still
    // runs.
    b->AddOnClick([ani] { ani->SetPressAni(); });
    // Restores the state the button came with, so a button that was hidden stays hidden.
    go->SetActive(was);
}

// One goal: an icon on the left with its count and a check mark on the right. The names count from
// 1, so index 0 becomes "goal_1".
GoalItem* GoalSlot(Transform* parent, int index, Vec3 home) {
    GameObject* go = Node("goal_" + std::to_string(index + 1), parent, {home.x, home.y});
    auto* g = go->AddComponent<GoalItem>();
    // The resting position is kept beside the transform, so the slot can be moved and still be put
    // back.
    g->m_LocalPos = home;
    g->m_Sprite = Sprite("icon", go->transform(), "", {-22, 0}, {58, 58}, 12);
    g->m_Label = Outlined(Label("count", go->transform(), {30, -4}, {64, 40}, 32, 13, Color::White()));
    // The check takes the same place as the count and starts hidden, so a new slot shows the
    // number.
    g->m_Check = Sprite("check", go->transform(), "hud_check", {30, -4}, {40, 40}, 13);
    g->m_Check->gameObject()->SetActive(false);
    return g;
}

void BuildTopBar(UI_ThreeMatch* s, Transform* root) {
    // Half of the 1136 units of screen height. The bar runs from here down to the board's anchor
    // with 8 units added: (568 + 372) / 2 gives centre 470 and 568 - 372 + 8 gives height 204, so
    // it reaches 4 units past both edges.
    const float top = 568;
    Sprite("top_bar", root, "hud_bar", {0, (top + PlayScreenLayout::kTopBarBottom) / 2},
           {680, top - PlayScreenLayout::kTopBarBottom + 8}, 1, UISpriteType::Sliced);

    // goals
    GameObject* goals = Node("Goals", root, {-150, 492});
    Sprite("frame", goals->transform(), "ui_panel", {0, 0}, {290, 140}, 2, UISpriteType::Sliced);
    // Filled row by row: upper left, upper right, lower left, lower right. The goal at index i
    // takes home i.
    const Vec3 homes[UI_ThreeMatch::kGoalSlots] = {{-68, 32, 0}, {68, 32, 0}, {-68, -32, 0}, {68, -32, 0}};
    for (int i = 0; i < UI_ThreeMatch::kGoalSlots; ++i) s->m_listGoalItem.push_back(GoalSlot(goals->transform(), i, homes[i]));

    // moves
    GameObject* moves = Node("Moves", root, {92, 492});
    Sprite("frame", moves->transform(), "hud_moves", {0, 0}, {150, 140}, 2);
    Outlined(ui::TextLabel("caption", moves->transform(), kTextMoves, {0, 42}, {120, 30}, 24, 4, Color::White()));
    s->m_moveLabel = Outlined(Label("count", moves->transform(), {0, -12}, {130, 66}, 58, 4, Color::White()));
    // The screen keeps the normal and the warning colours as pairs of text and outline. The normal
    // pair repeats what the label was just built with, so restoring it brings back the first look
    // exactly.
    s->m_movesColor = Color::White();
    s->m_movesEffectColor = kOutline;
    s->m_movesWarningColor = Color::FromHex(0xFFE14D);
    s->m_movesWarningEffectColor = Color::FromHex(0xC0182A);
    auto* pulse = s->m_moveLabel->gameObject()->AddComponent<UITweenScale>();
    pulse->from = {1, 1, 1};
    pulse->to = {1.15f, 1.15f, 1};
    pulse->duration = 0.35f;
    pulse->style = UITweenStyle::PingPong;
    // Both tweens on the count are ping-pong and would run without end, so they start disabled and
    // the number rests until one is enabled.
    pulse->SetEnabled(false);
    s->m_movesScale = pulse;
    auto* wobble = s->m_moveLabel->gameObject()->AddComponent<UITweenRotation>();
    wobble->from = -6;
    wobble->to = 6;
    wobble->duration = 0.2f;
    wobble->style = UITweenStyle::PingPong;
    wobble->SetEnabled(false);
    s->m_movesRotate = wobble;
    // A separate badge over the count, at the same spot but a higher depth, hidden until it is
    // needed.
    s->m_moveCountAni = Node("move_badge", moves->transform(), {0, -12});
    s->m_moveCountLable = Outlined(Label("text", s->m_moveCountAni->transform(), {0, 0}, {120, 50}, 40, 6,
                                         Color::FromHex(0x7CFF6B)));
    s->m_moveCountAni->SetActive(false);

    // stage and pause
    UIButton* pause = ui::Button("Pause", root, "hud_pause", {262, 520}, {70, 70}, 3, nullptr, UISpriteType::Simple);
    GameObject* pauseObj = pause->gameObject();
    // The button is made without a handler because ButtonClick wants the button's own object,
    // which exists only after the button has been created.
    pause->AddOnClick([s, pauseObj] { s->ButtonClick(pauseObj); });
    s->m_stage = Outlined(Label("stage", root, {262, 456}, {96, 34}, 24, 3, Color::White()));  // kept inside the screen's edge

    // score gauge with the three star markers
    const float gy = 398;
    Sprite("gauge_bg", root, "ui_progress_bar_bg", {-50, gy}, {PlayScreenLayout::kGaugeWidth + 12, 34}, 3,
           UISpriteType::Sliced);
    UISprite* fill = Sprite("gauge", root, "ui_progress_bar_fill", {-50, gy}, {PlayScreenLayout::kGaugeWidth, 24}, 4,
                            UISpriteType::Filled);
    // The fill grows sideways with a fraction from 0 to 1 and starts empty, so its width stays 420
    // and the markers placed on it do not move with the score.
    fill->fillDirection = UIFillDirection::Horizontal;
    fill->SetFillAmount(0);
    s->m_scoreGauge = fill;
    Transform* markers[3];
    GameObject* stars[3];
    for (int i = 0; i < 3; ++i) {
        // Markers stand at thirds of the gauge, measured from its centre: -210 + 420 * 1 / 3 =
        // -70, then 70, then 210, so the third lies on the right end. Being children of the fill,
        // they follow it if it is moved.
        UISprite* mark = Sprite("marker_" + std::to_string(i + 1), fill->transform(), "ui_star_empty",
                                {-PlayScreenLayout::kGaugeWidth / 2 + PlayScreenLayout::kGaugeWidth * (i + 1) / 3.0f, 0},
                                {38, 38}, 5);
        markers[i] = mark->transform();
        // The lit star lies one depth above the empty one and starts hidden; showing it covers the
        // empty star without changing the marker's sprite.
        stars[i] = Sprite("star", mark->transform(), "ui_star", {0, 0}, {38, 38}, 6)->gameObject();
        stars[i]->SetActive(false);
    }
    // The three star markers come in along the gauge one after another each time the screen
    // shows.
    GameObject* show = Node("MarkerShow", root);
    // Switched off while the list is filled: ObjectControl hides the listed objects in Awake and
    // reveals them from OnEnable, and with an empty list it would do neither.
    show->SetActive(false);
    show->AddComponent<ObjectControl>()->m_ListObj = {markers[0]->gameObject(), markers[1]->gameObject(),
                                                      markers[2]->gameObject()};
    show->SetActive(true);
    // The marker transforms and the lit stars are stored in the same order, so m_star1 belongs to
    // m_score1, and so on.
    s->m_score1 = markers[0];
    s->m_score2 = markers[1];
    s->m_score3 = markers[2];
    s->m_star1 = stars[0];
    s->m_star2 = stars[1];
    s->m_star3 = stars[2];
    s->m_scoreLabel = Outlined(Label("score", root, {228, gy}, {150, 38}, 30, 5, Color::White()));
    s->m_scoreLabel->SetText("0");
}

void BuildBoosterBar(UI_ThreeMatch* s, Transform* root) {
    // The centre is (-568 - 420) / 2 + 4 = -490 and the height -420 + 568 + 8 = 156. The bar thus
    // starts at the lower screen edge and ends at -412, 8 units above the board's lower anchor.
    const float by = (-568 + PlayScreenLayout::kBottomBarTop) / 2 + 4;
    Sprite("bottom_bar", root, "hud_bar", {0, by}, {680, PlayScreenLayout::kBottomBarTop + 568 + 8}, 1,
           UISpriteType::Sliced)
        ->flipY = true;
    // The order fixes which booster sits at which index; the booster templates use the same three
    // pictures.
    static const char* const kIcons[] = {"item_01", "item_02", "item_03"};  // the boosters' own pictures
    for (int i = 0; i < UI_ThreeMatch::kCashItems; ++i) {
        const std::string name = "C_Item" + std::to_string(i + 1);
        // The slots stand 130 apart, at x = -150, -20 and 110, which leaves the right end of the
        // bar to the ad button at 262.
        UIButton* b = ui::Button(name, root, "hud_booster_slot", {-150.0f + 130.0f * float(i), by}, {116, 116}, 20,
                                 nullptr, UISpriteType::Simple);
        GameObject* obj = b->gameObject();
        // The click passes the button's own object, the same one stored in m_cashItemButtons
        // below.
        b->AddOnClick([s, obj] { s->ButtonClick(obj); });
        Sprite("icon", b->transform(), kIcons[i], {0, 4}, {82, 82}, 21);
        // The count on its pill; the pill shows and hides with the count.
        UILabel* count = Label("count", b->transform(), {38, -38}, {46, 32}, 26, 23, Color::White());
        // The pill is a child of the count so that both hide together, yet its depth of 22 keeps
        // it behind the digits at 23.
        Sprite("count_bg", count->transform(), "ui_pill", {0, -1}, {54, 40}, 22, UISpriteType::Sliced);
        s->m_cashItemLabels[size_t(i)] = count;
        // The plus occupies the place of the count, and the cover has the highest depth in the
        // slot. Both are left active here, as is the count, so their first state has to be set by
        // the screen.
        s->m_cashItemPlus[size_t(i)] = Sprite("plus", b->transform(), "ui_plus", {38, -38}, {46, 46}, 24)->gameObject();
        s->m_cashItemCovers[size_t(i)] = Sprite("cover", b->transform(), "hud_booster_lock", {0, 0}, {116, 116}, 25)->gameObject();
        s->m_cashItemButtons[size_t(i)] = obj;
        // Comes last, when the icon that the clips scale is already in place.
        AnimateButton(b);
    }

    UIButton* ad = ui::Button("AdPiece", root, "hud_ad_piece", {262, by}, {96, 96}, 20, [s] { s->AdClick(); },
                              UISpriteType::Simple);
    auto* idle = ad->gameObject()->AddComponent<UITweenScale>();
    idle->from = {1, 1, 1};
    idle->to = {1.08f, 1.08f, 1};
    idle->duration = 0.5f;
    idle->style = UITweenStyle::PingPong;
    s->m_adBtnIdle = idle;
    s->m_adBtn = ad->gameObject();
    // Hidden at first. The breathing tween is left enabled, so it runs once the button is shown.
    s->m_adBtn->SetActive(false);
}

void BuildOverlays(UI_ThreeMatch* s, Transform* root) {
    UISprite* block = Sprite("Block", root, "ui_dim", {0, 0}, {640, 1136}, PlayScreenLayout::kBlockDepth);
    // Anchored to the screen with zero offsets, so the block covers displays of other proportions
    // than the 640 by 1136 given as its size.
    block->SetAnchors(UIAnchorTarget::Screen, 0, 0, 0, 0);
    block->SetColor(Color(0.12f, 0.04f, 0.08f, 0.55f));
    s->m_Block = block->gameObject();
    s->m_Block->SetActive(false);
    // Ten depths above the block, which keeps the hint bright while the rest is dimmed.
    s->m_zivavUvaText = Outlined(ui::TextLabel("zivavuva_hint", root, kTextZivavUvaHint, {0, -380}, {560, 50}, 30,
                                               PlayScreenLayout::kBlockDepth + 10, Color::White()))
                            ->gameObject();
    s->m_zivavUvaText->SetActive(false);

    GameObject* clear = Node("StageClear", root, {0, 120});
    // Kept inactive for the whole assembly: PlayAni copies m_Play in Awake and sets the matching
    // bool in OnEnable, so both the Animator and m_Play must be in place before the first show.
    clear->SetActive(false);
    Sprite("ribbon", clear->transform(), "ui_ribbon", {0, 0}, {560, 130}, 600, UISpriteType::Sliced);
    Outlined(ui::TextLabel("text", clear->transform(), kTextStageClear, {0, 8}, {460, 70}, 56, 601, ui::kTitle));
    {
        // Shown: the ribbon pops in and sways for its three seconds (the bonus time waits for
        // the state's length), and the stars pop over it.
        auto c = std::make_shared<AnimationClip>("clear");
        // The last scale key repeats 1.0 at 3 s, which holds the size after the pop is over at 0.4
        // s.
        c->ScaleLinear({{0, 0.2f}, {0.25f, 1.15f}, {0.4f, 1.0f}, {3.0f, 1.0f}});
        // The empty path turns the object itself, so ribbon and text sway together. The sway
        // begins when the pop ends and is back at 0 before the clip is.
        c->Linear("", AnimProperty::RotationZ, {{0.4f, 0}, {1.1f, 3}, {1.8f, -3}, {2.5f, 0}});
        // The string after the event's name arrives as e.stringParameter and is used as the sprite
        // name by the handler registered below.
        c->Event(0.35f, "PopTextSprite", "clear_stars");
        c->SetLength(3.0f);
        clear->AddComponent<Animator>()->SetController(PlayAniController("Clear", c));
        clear->AddComponent<PlayAni>()->m_Play = PlayAni::AniPlay::Clear;
        engine::AnimationEvents::Register(clear->GetComponent<PlayAni>(), "PopTextSprite",
                                          [s](const engine::AnimationEvent& e) { PopPicture(s, e.stringParameter); });
    }
    s->m_StageClear = clear;

    // Depth 700 puts this cover above the ribbon and its text (600 and 601) and above the stars
    // (610), so a tap anywhere reaches it.
    UIButton* tap = ui::Button("MatchPause", root, "ui_dim", {0, 0}, {640, 1136}, 700, nullptr, UISpriteType::Simple);
    tap->gameObject()->GetComponent<UISprite>()->SetAnchors(UIAnchorTarget::Screen, 0, 0, 0, 0);
    tap->gameObject()->GetComponent<UISprite>()->SetColor(Color(0.12f, 0.04f, 0.08f, 0.25f));
    // The three button states share one colour, otherwise the whole screen would flash when
    // touched or hovered.
    tap->normalColor = tap->pressedColor = tap->hoverColor = Color(0.12f, 0.04f, 0.08f, 0.25f);
    {
        UILabel* text = Outlined(
            ui::TextLabel("text", tap->transform(), kTextTapToContinue, {0, -300}, {520, 50}, 36, 701, Color::White()));
        GameObject* go = text->gameObject();
        // Off while the parts are added, for the same reason as the banner: PlayAni has to find
        // m_Play set to Tip when it wakes. Later the text starts to blink each time its parent is
        // shown.
        go->SetActive(false);
        auto blink = std::make_shared<AnimationClip>("tip");
        // The first and last keys are both 1, so the loop has no jump in brightness.
        blink->AlphaLinear({{0, 1}, {0.5f, 0.35f}, {1.0f, 1}});
        blink->loop = true;
        go->AddComponent<Animator>()->SetController(PlayAniController("Tip", blink));
        go->AddComponent<PlayAni>()->m_Play = PlayAni::AniPlay::Tip;
        go->SetActive(true);
    }
    GameObject* tapObj = tap->gameObject();
    // The cover hides itself first, so a second tap cannot reach it. Then MatchPause is set to
    // true on the match manager, if there is one.
    tap->AddOnClick([tapObj] {
        tapObj->SetActive(false);
        if (MatchManager::Instance) MatchManager::Instance->MatchPause = true;
    });
    s->m_MatchPause = tapObj;
    tapObj->SetActive(false);
}

// A butterfly that comes in from either side now and then and wanders over the booster bar.
void BuildButterfly(Transform* root) {
    GameObject* points = Node("ButterflyPath", root);
    auto* path = points->AddComponent<ButterflyPath>();
    // At x = -380 and 380 the start points lie outside the half width of 320, so the butterfly
    // appears and leaves out of sight. The waypoints stay within 260 of the centre, at heights
    // inside the booster bar.
    for (Vec2 p : {Vec2{-380, -470}, Vec2{380, -500}, Vec2{-380, -540}, Vec2{380, -450}})
        path->startPoint.push_back(Node("start", points->transform(), p));
    for (Vec2 p : {Vec2{-260, -468}, Vec2{-90, -540}, Vec2{40, -452}, Vec2{180, -536}, Vec2{250, -462}, Vec2{-210, -532}})
        path->wayPoint.push_back(Node("way", points->transform(), p));
    GameObject* go = Node("Butterfly", root);
    // Butterfly::OnEnable gives up with a warning if the path or the colours are missing, so the
    // object stays off until they are set.
    go->SetActive(false);
    UISprite* nabi = Sprite("nabi", go->transform(), "butterfly", {0, 0}, {48, 42}, 8);
    auto* flap = nabi->gameObject()->AddComponent<UITweenScale>();
    flap->from = {1, 1, 1};
    // Squeezing only the height, back and forth every 0.18 s, makes one picture look like beating
    // wings.
    flap->to = {1, 0.4f, 1};
    flap->duration = 0.18f;
    flap->style = UITweenStyle::PingPong;
    auto* fly = go->AddComponent<Butterfly>();
    fly->butterflyPath = path;
    fly->nabi = nabi;
    fly->colors = {Color::FromHex(0xFFB3D1), Color::FromHex(0xFFE28A), Color::FromHex(0xB8E6FF), Color::FromHex(0xC9F2B5)};
    go->SetActive(true);
}

}  // namespace

void RegisterPlayTemplates() {
    // One name stands for the whole set. The templates are registered together, so finding this
    // one means the rest exist as well, and building the screen again registers nothing twice.
    if (Scene::HasTemplate("presentation/PF_ComboText")) return;
    Scene::RegisterTemplate(ObjectPool::kGetMissionItemTemplate, [](Transform* parent) {
        GameObject* go = TemplateRoot("GetMissionItem", parent);
        go->AddComponent<UISprite>()->SetDepth(30);
        return go;
    });
    // The outline colour is left open here, since the colour pairs for the floating scores are in
    // m_ScoreTextSetting.
    Scene::RegisterTemplate(ObjectPool::kScoreTextTemplate, [](Transform* parent) {
        GameObject* go = TemplateRoot("ScoreText", parent);
        UILabel* l = go->AddComponent<UILabel>();
        l->SetFontSize(30);
        l->SetSize({140, 40});
        l->SetDepth(20);
        l->SetAlignment(TextAlignment::Center);
        l->SetVerticalAlignment(TextVerticalAlignment::Middle);
        l->SetEffect(TextEffect::Outline);
        go->AddComponent<FontManager>()->FontSetting();
        return go;
    });
    Scene::RegisterTemplate("presentation/PF_ComboText", [](Transform* parent) {
        GameObject* go = TemplateRoot("ComboText", parent);
        auto* combo = go->AddComponent<ComboText>();
        // The six banners are made in advance and hidden; ComboText::Play switches on the one it
        // needs. Their order in the list is the index passed to Play.
        for (int i = 0; i < 6; ++i) {
            UILabel* l = Outlined(ui::TextLabel("banner_" + std::to_string(i), go->transform(), kTextComboFirst + i,
                                                {0, 150}, {560, 110}, 72, 40, Color::FromHex(0xFFE066)),
                                  Color::FromHex(0xC23A7A));
            auto* arch = l->gameObject()->AddComponent<ArchedText>();
            arch->textComponent = l;
            // The default curve peaks at 0.25, so the middle of the text rises by 0.25 * 60 = 15
            // units.
            arch->curveScale = 60;
            l->gameObject()->SetActive(false);
            combo->text_ArchedText.push_back(arch);
        }
        return go;
    });
    // Returns a factory for a one-line text. Its values are captured by copy because the factory
    // runs long after this function has returned; the name stays valid since it is a string
    // literal.
    auto aniText = [](const char* name, int textId, float y) {
        return [name, textId, y](Transform* parent) {
            GameObject* go = TemplateRoot(name, parent);
            auto* t = go->AddComponent<AniText>();
            t->Text = Outlined(ui::TextLabel("text", go->transform(), textId, {0, y}, {560, 90}, 64, 40,
                                             Color::FromHex(0xFFF4D6)),
                               Color::FromHex(0x3A6FD8));
            return go;
        };
    };
    Scene::RegisterTemplate(kAnimTextTemplate, [](Transform* parent) {
        GameObject* go = TemplateRoot("AnimText", parent);
        // Inactive during assembly, so Anim_Text wakes only after its sprite and animation are
        // there to be found.
        go->SetActive(false);
        // At y = 228 the picture sits above the ribbon, whose centre is at 120, and depth 610 puts
        // it in front of the ribbon's text.
        Sprite("pic", go->transform(), "", {0, 228}, {240, 110}, 610);
        auto pop = std::make_shared<AnimationClip>("pop");
        pop->ScaleLinear({{0, 0}, {0.2f, 1.2f}, {0.35f, 1.0f}}, "pic");
        // Full until 0.8 s and gone at 1.1 s. Anim_Text::SetSprite uses the clip's length as the
        // delay before the piece returns, so a longer fade needs no second change.
        pop->AlphaLinear({{0, 1}, {0.8f, 1}, {1.1f, 0}}, "pic");
        go->AddComponent<engine::LegacyAnimation>()->AddClip(pop);
        go->AddComponent<Anim_Text>();
        return go;
    });
    Scene::RegisterTemplate("presentation/PF_ShufflingText", aniText("ShufflingText", kTextShuffle, 0));
    Scene::RegisterTemplate("presentation/PF_BonusTime", aniText("BonusTime", kTextBonusTime, 60));
    Scene::RegisterTemplate("presentation/PF_MoveWarning", [](Transform* parent) {
        GameObject* go = TemplateRoot("MoveWarning", parent);
        // Centred on the moves plate, which is built at the same 92, 492; moving the plate means
        // moving this too.
        UISprite* glow = Sprite("glow", go->transform(), "ui_glow", {92, 492}, {220, 220}, 3);
        glow->SetColor(Color::FromHex(0xFF4A3A));
        auto* r = go->AddComponent<SelfRestore>();
        // Equal to the length of both tweens below, so the piece goes back just as the glow has
        // faded.
        r->seconds = 1.2f;
        // The last run left the glow at scale 1.4 and alpha 0, so both are reset before the tweens
        // start. The alpha tween is tied to the glow's handle because its lambdas hold a bare
        // pointer.
        r->look = [glow](GameObject*) {
            glow->SetAlpha(1);
            glow->transform()->SetLocalScale({0.6f, 0.6f, 1});
            Tweens::Scale(glow->transform(), 1.4f, 1.2f).SetEase(Ease::OutCubic);
            Tweens::AlphaTo([glow] { return glow->color(); }, [glow](Color c) { glow->SetColor(c); }, 0.0f, 1.2f,
                            glow->gameObject()->handle());
        };
        return go;
    });
    // Builds a factory like aniText does, here with a single picture and no animation of its own.
    auto cash = [](const char* name, const char* icon) {
        return [name, icon](Transform* parent) {
            GameObject* go = TemplateRoot(name, parent);
            Sprite("sprite", go->transform(), icon, {0, 30}, {130, 130}, 50);
            return go;
        };
    };
    Scene::RegisterTemplate("presentation/PF_Cash_Hammer", cash("CashHammer", "item_01"));
    Scene::RegisterTemplate("presentation/PF_Cash_Bomb", cash("CashBomb", "item_02"));
    Scene::RegisterTemplate("presentation/PF_Cash_Thunder", cash("CashThunder", "item_03"));
}

UI_ThreeMatch* BuildPlayScreen(Transform* ui) {
    // Templates and borders go first: the pool needs the templates by name, and the sliced bars
    // below need the border of their sprite.
    RegisterPlayTemplates();
    ui::RegisterBorders();
    UISprite::RegisterBorder("hud_bar", UIBorder::All(24));
    GameObject* root = Node("UI_ThreeMatch", ui);
    auto* s = root->AddComponent<UI_ThreeMatch>();
    // These are lookup names, not objects. A name that differs from its registration compiles and
    // shows up only when the piece is requested.
    s->PF_GetMissionItem = ObjectPool::kGetMissionItemTemplate;
    s->PF_ScoreText = ObjectPool::kScoreTextTemplate;
    s->PF_ComboText = "presentation/PF_ComboText";
    s->PF_ShufflingText = "presentation/PF_ShufflingText";
    s->PF_BonusTime = "presentation/PF_BonusTime";
    s->PF_MoveWarning = "presentation/PF_MoveWarning";
    s->PF_Cash_Hammer = "presentation/PF_Cash_Hammer";
    s->PF_Cash_Bomb = "presentation/PF_Cash_Bomb";
    s->PF_Cash_Thunder = "presentation/PF_Cash_Thunder";

    GameObject* hud = Node("ThreeMatchObject", root->transform());
    hud->AddComponent<UIPanel>()->SetDepth(1);
    s->m_threeMatchObject = hud;
    // The top bar and the board's upper anchor move below the top banner while it is loaded.
    GameObject* top = Node("Top", hud->transform());
    top->AddComponent<AdsHightController>();
    // Only the upper anchor hangs under Top, so a banner that moves Top lowers it while the lower
    // anchor, placed directly under the hud, stays where it is.
    s->m_topPoint = Node("TopPoint", top->transform(), {0, PlayScreenLayout::kTopBarBottom})->transform();
    s->m_bottomPoint = Node("BottomPoint", hud->transform(), {0, PlayScreenLayout::kBottomBarTop})->transform();
    BuildTopBar(s, top->transform());
    BuildBoosterBar(s, hud->transform());
    BuildButterfly(hud->transform());
    BuildOverlays(s, hud->transform());

    GameObject* fx = Node("ObjPanel", root->transform());
    // Floating pieces get their own panel, one depth above the hud's panel. The pointer is also
    // what PopPicture uses as their parent.
    fx->AddComponent<UIPanel>()->SetDepth(2);
    s->m_objPanel = fx;

    s->m_BackSpriteName = {"background_1", "background_2", "background_3", "background_4"};
    // Floating scores: entry 0 for pieces without a colour, then red, yellow, green, blue,
    // purple and orange.
    s->m_ScoreTextSetting = {
        {Color::White(), Color::FromHex(0x6B2F12)},          {Color::FromHex(0xFFD6DE), Color::FromHex(0xC0182A)},
        {Color::FromHex(0xFFF6C2), Color::FromHex(0xB87800)}, {Color::FromHex(0xDDFFD0), Color::FromHex(0x2E8A1E)},
        {Color::FromHex(0xD6ECFF), Color::FromHex(0x1E5FB8)}, {Color::FromHex(0xF0DDFF), Color::FromHex(0x7A2AB8)},
        {Color::FromHex(0xFFE4C8), Color::FromHex(0xC85A00)},
    };
    return s;
}
