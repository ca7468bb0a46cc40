// What the local ad network draws: the house adverts and the consent form, on an overlay root
// of their own above the game's UI (its own camera, a higher input priority).
#include <cmath>
#include <string>

#include "engine/app/Loop.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/LocalAdNetwork.h"
#include "engine/render/Camera.h"
#include "engine/text/Font.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"

namespace engine {

namespace {

// Widths in dp. The matching heights, 50 and 250, stand in BuildBannerView, so a change of shape
// touches both places.
constexpr float kBannerWidthDp = 320.0f;
constexpr float kMRecWidthDp = 300.0f;

GameObject* Node(const std::string& name, Transform* parent, Vec2 pos = {0, 0}) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition({pos.x, pos.y, 0});
    return go;
}

UISprite* Sprite(const std::string& name, Transform* parent, const std::string& sprite, Vec2 pos, Vec2 size,
                 int depth, UISpriteType type = UISpriteType::Simple) {
    auto* s = Node(name, parent, pos)->AddComponent<UISprite>(sprite, type);
    s->SetSize(size);
    s->SetDepth(depth);
    return s;
}

UILabel* Label(const std::string& name, Transform* parent, const std::string& text, Vec2 pos, Vec2 size,
               int fontSize, int depth, Color color, const std::string& family = "Fredoka One") {
    auto* l = Node(name, parent, pos)->AddComponent<UILabel>();
    l->SetFont(FontLibrary::Get().Family(family));
    l->SetFontSize(fontSize);
    l->SetSize(size);
    l->SetDepth(depth);
    l->SetColor(color);
    l->SetText(text);
    return l;
}

// The button component sits on the sprite's own object, so a caption parented to the button's
// transform is placed relative to the sprite. Art whose name starts with "ui_button" is sliced, so
// its borders keep their shape at sizes such as 400 x 96.
UIButton* Button(const std::string& name, Transform* parent, const std::string& sprite, Vec2 pos, Vec2 size,
                 int depth, std::function<void()> onClick) {
    UISprite* s = Sprite(name, parent, sprite, pos, size, depth,
                         sprite.starts_with("ui_button") ? UISpriteType::Sliced : UISpriteType::Simple);
    auto* b = s->gameObject()->AddComponent<UIButton>();
    b->pressedColor = Color(0.85f, 0.8f, 0.8f, 1);
    b->AddOnClick(std::move(onClick));
    return b;
}

// A full-screen shade that takes every touch, so nothing under the ad reacts.
void Shade(Transform* parent, Color color) {
    // The 100 x 100 size is only a start: the anchors set each edge 4 units beyond the screen. The
    // collider has to follow that size, or the shade would miss touches near the border.
    UISprite* s = Sprite("shade", parent, "ui_dim", {0, 0}, {100, 100}, 0);
    s->SetAnchors(UIAnchorTarget::Screen, -4, -4, 4, 4);
    s->SetColor(color);
    s->SetAutoResizeCollider(true);
}

}  // namespace

// Built on first use and kept in overlay_. Later calls find the root by name, so "AdRoot" here and
// in the creation below must stay the same.
Transform* LocalAdNetwork::Overlay() {
    if (overlay_) return overlay_->transform()->Find("AdRoot");
    overlay_ = GameObject::Create("AdOverlay", gameObject()->transform());
    GameObject* camObj = Node("AdCamera", overlay_->transform());
    camObj->transform()->SetLocalPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->SetOrthographicSize(1.0f);
    // This camera draws the overlay layer alone, and clearing nothing leaves the game's picture in
    // place behind the ads. A view left on another layer would not appear.
    cam->SetCullingMask(1u << kOverlayLayer);
    cam->SetDepth(50);
    cam->clearFlags = CameraClearFlags::Nothing;
    GameObject* rootObj = Node("AdRoot", overlay_->transform());
    auto* root = rootObj->AddComponent<UIRoot>();
    root->camera = cam;
    // Fitting the height alone makes the visible height kReferenceHeight units on every screen,
    // while the visible width varies. The fixed y positions in the builders rely on this.
    root->fitWidth = false;
    root->fitHeight = true;
    if (root->raycaster()) root->raycaster()->SetPriority(PointerRaycaster::kPriorityUI + 50);
    // Panel depths stack the views: root 1000, banner 1050, medium rectangle 1051, fullscreen ad
    // 1100, consent form 1200. A new view needs a depth that fits this order.
    rootObj->AddComponent<UIPanel>()->SetDepth(1000);
    overlay_->SetLayer(kOverlayLayer);
    return rootObj->transform();
}

// Leaves pointers to the view's changing parts in f: the countdown, the close button and, for a
// rewarded ad, the note. The countdown starts blank, and RefreshFullscreenView settles its text
// and whether the close button reacts.
GameObject* LocalAdNetwork::BuildFullscreenView(Fullscreen& f) {
    Transform* root = Overlay();
    const bool rewarded = f.format == AdFormat::Rewarded;
    GameObject* view = Node(rewarded ? "ad_rewarded" : "ad_interstitial", root);
    auto* panel = view->AddComponent<UIPanel>();
    panel->SetDepth(1100);
    Shade(view->transform(), Color(0.16f, 0.07f, 0.14f, 0.94f));
    Sprite("poster", view->transform(), "ad_house", {0, -10}, {560, 840}, 2);
    const AdScreenTexts& t = adTexts;
    Label("title", view->transform(), "Crumbfall", {0, 290}, {500, 90}, 68, 4, Color::FromHex(0xFFF4D6))
        ->SetEffect(TextEffect::Outline);
    Label("tagline", view->transform(), t.tagline, {0, -335}, {440, 60}, 30, 4, Color::FromHex(0x6B2F12), t.fontFamily)
        ->SetOverflow(TextOverflow::ShrinkContent);
    Label("ad_tag", view->transform(), t.tag, {0, 520}, {240, 44}, 28, 4, Color::FromHex(0xFFE08A), t.fontFamily)
        ->SetOverflow(TextOverflow::ShrinkContent);
    if (rewarded) {
        f.note = Label("note", view->transform(), t.watchToEnd, {0, 462}, {520, 44}, 28, 4, Color::White(), t.fontFamily);
        f.note->SetOverflow(TextOverflow::ShrinkContent);
    }
    // RefreshFullscreenView looks this sprite up by name beside the countdown label, so the two
    // need the same parent and the name must match.
    Sprite("countdown_bg", view->transform(), "ad_timer", {-250, 520}, {72, 72}, 3);
    f.countdown = Label("countdown", view->transform(), "", {-250, 522}, {64, 56}, 36, 4, Color::White());
    f.close = Button("ad_close", view->transform(), "ui_close", {250, 520}, {72, 72}, 5, [this] { CloseFullscreenAd(); });
    view->SetLayer(kOverlayLayer);
    return view;
}

void LocalAdNetwork::RefreshFullscreenView() {
    if (!fullscreen_) return;
    Fullscreen& f = *fullscreen_;
    const bool running = f.secondsLeft > 0;
    if (f.countdown) {
        // Rounding up keeps the last second visible: 4.2 shows 5 and 0.3 shows 1, and the text
        // goes blank at 0.
        f.countdown->SetText(running ? std::to_string(int(std::ceil(f.secondsLeft))) : "");
        if (GameObject* bg = f.countdown->transform()->parent()->Find("countdown_bg")->gameObject())
            bg->SetActive(running);
    }
    if (f.note) f.note->SetText(running ? adTexts.watchToEnd : adTexts.rewardEarned);
    // An interstitial can be closed once its countdown has run out; a rewarded ad at any time
    // (closing it early forfeits the reward).
    if (f.close) f.close->SetInteractable(f.format == AdFormat::Rewarded || !running);
}

GameObject* LocalAdNetwork::BuildBannerView(const Unit& u) {
    Transform* root = Overlay();
    const bool mrec = u.format == AdFormat::MRec;
    GameObject* view = Node(mrec ? "ad_mrec" : "ad_banner", root);
    view->AddComponent<UIPanel>()->SetDepth(mrec ? 1051 : 1050);
    // The banner's size in UI units: dp × (dpi × 1136 / screen height) / 160, as the game's
    // layout reads it.
    const float unitsPerDp = [&] {
        App* app = App::Get();
        // Without an app or a known height, 960 is used, which also keeps the division from
        // meeting zero.
        const float h = app && app->screenHeight() > 0 ? float(app->screenHeight()) : 960.0f;
        return ScreenDpi() * UIRoot::kReferenceHeight / h / 160.0f;
    }();
    const Vec2 size = mrec ? Vec2{kMRecWidthDp * unitsPerDp, 250.0f * unitsPerDp}
                           : Vec2{kBannerWidthDp * unitsPerDp, 50.0f * unitsPerDp};
    UISprite* s = Sprite("art", view->transform(), mrec ? "ad_house_mrec" : "ad_house_banner", {0, 0}, size, 1);
    const bool top = u.position == BannerPosition::TopCenter;
    // The pivot lies on the edge that touches the screen's edge, so the art extends inward from
    // there whatever its height.
    s->SetPivot({0.5f, top ? 1.0f : 0.0f});
    // The overlay fits the reference height, so the screen's top edge is at +568 units.
    const float halfH = UIRoot::kReferenceHeight * 0.5f;
    s->transform()->SetLocalPosition({0, top ? halfH : -halfH, 0});
    s->SetAutoResizeCollider(true);  // a tap on a banner does not reach the game
    // The caption sits on the art's empty band: the middle of a banner, the lower band of a
    // medium rectangle.
    const float centreY = top ? halfH - size.y * 0.5f : -halfH + size.y * 0.5f;
    Label("caption", view->transform(), mrec ? "Crumbfall - " + adTexts.playFree : "Crumbfall",
          {0, mrec ? centreY - size.y * 0.33f : centreY}, {size.x * 0.7f, size.y * (mrec ? 0.16f : 0.6f)},
          mrec ? 30 : 24, 3, Color::FromHex(0xFFF4D6), adTexts.fontFamily)
        ->SetEffect(TextEffect::Outline);
    view->SetLayer(kOverlayLayer);
    return view;
}

void LocalAdNetwork::RefreshBannerView(const std::string& unit, Unit& u) {
    (void)unit;
    // The view is made when the banner has loaded, and shown while the banner is.
    if (u.created && u.ready && !u.view) u.view = BuildBannerView(u);
    // Once made, the view is kept and only switched on or off here. Its size and position are
    // worked out when it is built, not on each refresh.
    if (u.view) u.view->SetActive(u.created && u.ready && u.showing);
}

// The shade blocks the game below, and both buttons end in AnswerConsentForm, with true or false.
// Nothing here removes the view.
GameObject* LocalAdNetwork::BuildConsentForm() {
    Transform* root = Overlay();
    GameObject* view = Node("consent_form", root);
    view->AddComponent<UIPanel>()->SetDepth(1200);
    Shade(view->transform(), Color(0.1f, 0.1f, 0.16f, 0.8f));
    Sprite("sheet", view->transform(), "ui_panel", {0, 0}, {580, 640}, 1, UISpriteType::Sliced);
    const Color ink = Color::FromHex(0x3A2A4A);
    UILabel* title = Label("title", view->transform(), formTexts.title, {0, 240}, {500, 70}, 44, 3, ink,
                           formTexts.fontFamily);
    title->SetOverflow(TextOverflow::ShrinkContent);
    UILabel* body = Label("body", view->transform(), formTexts.body, {0, 40}, {480, 300}, 30, 3, ink,
                          formTexts.fontFamily);
    body->SetMultiLine(true);
    body->SetOverflow(TextOverflow::ShrinkContent);
    UIButton* accept = Button("consent_accept", view->transform(), "ui_button_green", {0, -150}, {400, 96}, 4,
                              [this] { AnswerConsentForm(true); });
    Label("caption", accept->transform(), formTexts.accept, {0, 4}, {360, 70}, 36, 5, Color::White(),
          formTexts.fontFamily)
        ->SetOverflow(TextOverflow::ShrinkContent);
    // The accept button spans y -198 to -102 and this one -298 to -214, which leaves a gap of 16
    // units; the sheet ends at -320.
    UIButton* decline = Button("consent_decline", view->transform(), "ui_button_grey", {0, -256}, {400, 84}, 4,
                               [this] { AnswerConsentForm(false); });
    Label("caption", decline->transform(), formTexts.decline, {0, 4}, {360, 62}, 32, 5, Color::White(),
          formTexts.fontFamily)
        ->SetOverflow(TextOverflow::ShrinkContent);
    view->SetLayer(kOverlayLayer);
    return view;
}

}  // namespace engine
