/*
 * Builds the node trees of the popup windows in code and registers each builder under a "ui/"
 * name. A builder calls MakeFrame, which creates the root, adds the window component and hands its
 * pointer back, then lays out sprites, labels and buttons under the frame. Parts whose text or
 * picture changes at run time are stored in the window's fields, and the window class fills them
 * when it opens or is set up. Button callbacks hold the raw window pointer, so they are valid only
 * while that window exists. Windows made through MakeWindowFrame share one animator controller.
 */
#include "game/ui/WindowTemplates.h"

#include <memory>

#include "engine/render/AnimationClip.h"
#include "engine/render/Animator.h"
#include "engine/ui/UIPanel.h"
#include "game/ui/AdRewardWindow.h"
#include "game/ui/ConsentWindow.h"
#include "game/ui/ItemBuyWindow.h"
#include "game/ui/GameContinueWindow.h"
#include "game/ui/GameResultWindow.h"
#include "game/ui/MissionWindow.h"
#include "game/ui/OptionWindows.h"
#include "game/ui/PauseWindow.h"
#include "game/ui/ShopWindow.h"
#include "game/ui/UiFactory.h"
#include "game/ui/Windows.h"

namespace {

using namespace engine;

// Fades in on every opening (without moving, so a button is where it shows from the first
// frame); on "TO_TOP" shrinks and fades away and fires the end event.
std::shared_ptr<const AnimatorController> PopupController() {
    // The controller is built on the first call and then shared as const, so a change here alters
    // the pop of every window made through MakeWindowFrame.
    static std::shared_ptr<const AnimatorController> ctl = [] {
        auto open = std::make_shared<AnimationClip>("Open");
        // Starting at 0.4 keeps the window visible from the first frame; halfway, at 0.075, alpha
        // is 0.7.
        open->AlphaLinear({{0, 0.4f}, {0.15f, 1.0f}});
        auto idle = std::make_shared<AnimationClip>("Idle");
        // Single keys hold full scale and alpha. Close starts from the same values, so leaving
        // Idle makes no visible jump.
        idle->ScaleLinear({{0, 1.0f}});
        idle->AlphaLinear({{0, 1.0f}});
        auto close = std::make_shared<AnimationClip>("Close");
        // A slight swell comes before the shrink. At 0.1, halfway between the last two keys, scale
        // is 0.82 and alpha about 0.33.
        close->ScaleLinear({{0, 1.0f}, {0.05f, 1.04f}, {0.15f, 0.6f}});
        close->AlphaLinear({{0, 1.0f}, {0.15f, 0.0f}});
        // The event sits on the last key of both curves, when the window has become fully
        // transparent. If the close is made longer, this time has to move with it, or the end is
        // signalled while the window still shows.
        close->Event(0.15f, "Popup_pop");
        auto c = std::make_shared<AnimatorController>();
        c->State("Open", open).State("Idle", idle).State("Close", close).Bool("TO_TOP");
        c->ExitTransition("Open", "Idle");
        // Close can be reached from Open as well as from Idle, so a window dismissed during its
        // fade-in does not have to wait for it to finish.
        c->Transition("Open", "Close", {AnimatorCondition::If("TO_TOP")});
        c->Transition("Idle", "Close", {AnimatorCondition::If("TO_TOP")});
        return c;
    }();
    return ctl;
}

}  // namespace

namespace ui {

using namespace engine;

// The window component is added before the frame and its children exist, so its part fields are
// still null when this returns; the builder sets them afterwards. Without a ribbon the returned
// title is null, and a builder must not use it.
Frame MakeWindowFrame(Transform* parent, const std::string& name, Vec2 size, int titleId,
                      const std::function<void(GameObject*)>& addWindow, bool ribbon) {
    Frame f;
    f.root = ui::Node(name, parent);
    f.root->AddComponent<UIPanel>();
    // Runs at once, and through MakeFrame's lambda writes the caller's window pointer. Builders
    // can therefore use the pointer as soon as MakeFrame returns.
    addWindow(f.root);
    f.root->AddComponent<Animator>()->SetController(PopupController());
    f.root->AddComponent<Child>();
    UISprite* frame = Sprite("frame", f.root->transform(), "ui_panel", {0, 0}, size, 1, UISpriteType::Sliced);
    frame->SetAutoResizeCollider(true);  // taps on the frame stay in the window
    f.body = frame->transform();
    if (ribbon) {
        // The ribbon's centre lies 8 below the frame's top edge: for a 540 by 400 frame that is y
        // 192, with a width of about 421. The title takes 62% of the frame's width against the
        // ribbon's 78%, which keeps the text clear of the ribbon's ends.
        Sprite("ribbon", f.body, "ui_ribbon", {0, size.y / 2 - 8}, {size.x * 0.78f, 92}, 2, UISpriteType::Sliced);
        // Zero counts as a text id. Only a negative id gives a label without one, which the window
        // then has to fill itself.
        f.title = titleId >= 0 ? ui::TextLabel("title", f.body, titleId, {0, size.y / 2 - 2}, {size.x * 0.62f, 56}, 40, 3,
                                           ui::kTitle)
                               : Label("title", f.body, {0, size.y / 2 - 2}, {size.x * 0.62f, 56}, 40, 3, ui::kTitle);
        f.title->SetEffect(TextEffect::Outline);
        f.title->SetEffectColor(Color::FromHex(0xA8306A));
    }
    return f;
}

// Frame does not keep its size, so the caller must pass the one it gave to MakeFrame. For 540 by
// 400 the centre is at (240, 170); with a half-width of 34 the button reaches 4 past the frame's
// edges.
UIButton* CloseButton(const Frame& f, Vec2 size, std::function<void()> onClick) {
    return Button("close", f.body, "ui_close", {size.x / 2 - 30, size.y / 2 - 30}, {68, 68}, 6, std::move(onClick),
                  UISpriteType::Simple);
}

// The label starts without text, so the builder stores the returned pointer for the window to
// fill.
UILabel* Body(const Frame& f, const std::string& name, Vec2 pos, Vec2 size, int fontSize) {
    UILabel* l = Label(name, f.body, pos, size, fontSize, 4);
    l->SetMultiLine(true);
    return l;
}

}  // namespace ui

namespace {

using namespace engine;
using ui::Body;
using ui::Button;
using ui::CloseButton;
using ui::Frame;
using ui::Label;
using ui::MakeFrame;
using ui::Sprite;
using ui::TextButton;

// ---------------------------------------------------------------------------------------

GameObject* BuildNotice(Transform* parent) {
    // MakeFrame has to run before the button lambdas are created: they copy the pointer, and would
    // otherwise copy null.
    NoticeWindow* w = nullptr;
    const Vec2 size{540, 400};
    Frame f = MakeFrame(parent, "notice_window", size, -1, &w);
    w->m_titleTtxt = f.title;
    w->m_noticeTxt = Body(f, "message", {0, 20}, {460, 180});
    TextButton("ok", f.body, 2005, {0, -130}, {240, 96}, 5, [w] { w->ButtonClick(); });
    // The corner button only closes, while ok also runs the stored action.
    CloseButton(f, size, [w] { w->ExitClick(); });
    return f.root;
}

// Shared layout of the two message dialogs. W must be OneButtonWindow or derive from it, and
// twoButtons may be true only when W is a TwoButtonWindow, because the second button's callbacks
// use the cast pointer unchecked.
template <class W>
W* BuildDialog(Transform* parent, const std::string& name, bool twoButtons, GameObject** rootOut) {
    W* w = nullptr;
    const Vec2 size{560, 560};
    Frame f = MakeFrame(parent, name, size, -1, &w);
    w->m_titleText = f.title;
    w->m_imageSprite = Sprite("picture", f.body, "", {0, 110}, {120, 120}, 4);
    w->m_countText = Label("count", f.body, {0, 30}, {300, 50}, 40, 5, Color::FromHex(0xE8601A));
    w->m_noticeText = Body(f, "message", {0, -55}, {480, 110});
    if (twoButtons) {
        // Both branches are compiled for each W, and OneButtonWindow has no OnCloseClickButton.
        // The cast lets this branch compile for it too.
        auto* two = dynamic_cast<TwoButtonWindow*>(w);
        TextButton("ok", f.body, 2005, {110, -190}, {200, 96}, 5, [w] { w->OnOKClickButton(); }, "ui_button_green");
        TextButton("no", f.body, 2006, {-110, -190}, {200, 96}, 5, [two] { two->OnCloseClickButton(); });
        // The corner counts as a refusal: it takes the same path as "no" and runs the close
        // action.
        CloseButton(f, size, [two] { two->OnCloseClickButton(); });
    } else {
        TextButton("ok", f.body, 2005, {0, -190}, {240, 96}, 5, [w] { w->OnOKClickButton(); }, "ui_button_green");
        // The corner closes without running the ok action. The back key differs, as it goes
        // through OnOKClickButton.
        CloseButton(f, size, [w] { w->ExitClick(); });
    }
    *rootOut = f.root;
    return w;
}

// Both buttons merely close, because the reward is already granted in OnInit; no way of leaving
// the window loses it.
GameObject* BuildDailyReward(Transform* parent) {
    DailyRewardWindow* w = nullptr;
    const Vec2 size{540, 560};
    Frame f = MakeFrame(parent, "daily_reward_window", size, -1, &w);
    w->m_title = f.title;
    Sprite("glow", f.body, "ui_glow", {0, 70}, {260, 260}, 3);
    w->m_dailyRewardSpr = Sprite("picture", f.body, "gold_02", {0, 70}, {150, 150}, 4);
    w->m_dailyRewardLabel = Label("reward", f.body, {0, -80}, {420, 64}, 44, 5, Color::FromHex(0xE8601A));
    UIButton* b = TextButton("collect", f.body, -1, {0, -190}, {260, 96}, 5, [w] { w->Close(); }, "ui_button_green");
    // The button is made without a text id, so its label is looked up by the child name "caption"
    // for OnInit to fill. The name must match the one TextButton gives that child.
    w->m_button = ui::FindLabel(b->gameObject(), "caption");
    CloseButton(f, size, [w] { w->Close(); });
    return f.root;
}

// The title comes from a fixed text id, so the window keeps no title field. Both buttons only
// close, and the bank itself is not changed here.
GameObject* BuildReservesCoin(Transform* parent) {
    ReservesCoinWindow* w = nullptr;
    const Vec2 size{540, 520};
    Frame f = MakeFrame(parent, "reserves_coin_window", size, 2007, &w);
    Sprite("bank", f.body, "ui_bank", {0, 80}, {150, 150}, 4);
    w->m_CoinLabel = Label("amount", f.body, {0, -20}, {420, 56}, 42, 5, Color::FromHex(0xE8601A));
    w->m_noticLabel = Body(f, "notice", {0, -110}, {460, 100}, 26);
    TextButton("ok", f.body, 2005, {0, -200}, {240, 90}, 5, [w] { w->ExitClick(); });
    CloseButton(f, size, [w] { w->ExitClick(); });
    return f.root;
}

// There is no corner button: collect grants the gold and closes, while the back key closes without
// granting.
GameObject* BuildGift(Transform* parent) {
    SpecialGiftWindow* w = nullptr;
    const Vec2 size{540, 560};
    Frame f = MakeFrame(parent, "special_gift_window", size, -1, &w);
    w->m_title = f.title;
    Sprite("glow", f.body, "ui_glow", {0, 90}, {240, 240}, 3);
    Sprite("picture", f.body, "gold_02", {0, 90}, {140, 140}, 4);
    w->m_goldLabel = Label("amount", f.body, {0, -10}, {300, 56}, 44, 5, Color::FromHex(0xE8601A));
    w->m_info = Body(f, "info", {0, -95}, {460, 90}, 28);
    UIButton* b = TextButton("collect", f.body, -1, {0, -200}, {260, 96}, 5, [w] { w->GiftGodeSetting(); },
                             "ui_button_green");
    w->m_btnTxt = ui::FindLabel(b->gameObject(), "caption");
    return f.root;
}

// There is no corner button and the back key does nothing, so the player leaves by accepting or
// declining.
GameObject* BuildAgreement(Transform* parent) {
    AgreementWindow* w = nullptr;
    const Vec2 size{600, 980};
    Frame f = MakeFrame(parent, "agreement_window", size, 2004, &w);
    // A dark sheet: the agreement's link markup turns the text after each link white.
    Sprite("sheet", f.body, "ui_text_box_dark", {0, 30}, {530, 720}, 2, UISpriteType::Sliced);
    // The text box is smaller than the sheet behind it, leaving a margin of 20 at the sides and 15
    // above and below.
    UILabel* text = Label("text", f.body, {0, 30}, {490, 690}, 24, 4, Color::White());
    text->SetMultiLine(true);
    text->SetAlignment(TextAlignment::Left);
    text->SetVerticalAlignment(TextVerticalAlignment::Top);
    text->SetAutoResizeCollider(true);
    // The link handler sits on the label's own object, whose collider receives the tap, and then
    // asks the label which link lies under it.
    auto* links = text->gameObject()->AddComponent<LableUrlClick>();
    links->m_Target = text;
    w->uILabel = text;
    TextButton("decline", f.body, 2003, {-130, -405}, {220, 96}, 5, [w] { w->OnClickCancel(); }, "ui_button_grey");
    TextButton("accept", f.body, 2002, {130, -405}, {220, 96}, 5, [w] { w->OnClickOk(); }, "ui_button_green");
    return f.root;
}

// The corner and the back key both mean keep playing, so only the grey button quits. The fields
// m_back and m_ad stay null here, and OnInit tests for that.
GameObject* BuildQuit(Transform* parent) {
    GameQuitWindow* w = nullptr;
    const Vec2 size{560, 480};
    Frame f = MakeFrame(parent, "game_quit_window", size, -1, &w);
    w->m_title = f.title;
    Sprite("picture", f.body, "ui_cupcake", {0, 90}, {120, 120}, 4);
    w->m_info = Body(f, "message", {0, -20}, {480, 110});
    UIButton* quit = TextButton("quit", f.body, -1, {-120, -160}, {220, 96}, 5, [w] { w->GameQuit(); }, "ui_button_grey");
    UIButton* keep = TextButton("keep_playing", f.body, -1, {120, -160}, {220, 96}, 5, [w] { w->KeepPlay(); },
                                "ui_button_green");
    w->m_quit = ui::FindLabel(quit->gameObject(), "caption");
    w->m_keepGame = ui::FindLabel(keep->gameObject(), "caption");
    CloseButton(f, size, [w] { w->KeepPlay(); });
    return f.root;
}

GameObject* BuildRate(Transform* parent) {
    RateWindow* w = nullptr;
    const Vec2 size{560, 520};
    Frame f = MakeFrame(parent, "rate_window", size, -1, &w);
    w->m_title = f.title;
    // The centres run from -140 to 140 in steps of 70; at 64 wide, neighbouring stars are 6 apart.
    for (int i = 0; i < 5; ++i) Sprite("star", f.body, "ui_star", {-140.0f + 70.0f * float(i), 110}, {64, 64}, 4);
    w->m_info = Body(f, "message", {0, -10}, {480, 140}, 28);
    TextButton("later", f.body, 2008, {-120, -180}, {220, 96}, 5, [w] { w->ExitClick(); }, "ui_button_grey");
    UIButton* rate = TextButton("rate", f.body, -1, {120, -180}, {220, 96}, 5, [w] { w->moveToRate(); },
                                "ui_button_green");
    w->m_btnTxt = ui::FindLabel(rate->gameObject(), "caption");
    // Goes through ExitClick like "later", so closing by the corner is recorded too.
    CloseButton(f, size, [w] { w->ExitClick(); });
    return f.root;
}

// Every text here comes from a constant of ConsentWindow, so no label has to be handed to the
// window.
GameObject* BuildConsent(Transform* parent) {
    ConsentWindow* w = nullptr;
    const Vec2 size{580, 640};
    Frame f = MakeFrame(parent, "consent_window", size, ConsentWindow::kTitle, &w);
    Sprite("picture", f.body, "ui_cupcake", {0, 150}, {110, 110}, 4);
    UILabel* message = ui::TextLabel("message", f.body, ConsentWindow::kMessage, {0, -20}, {500, 210}, 26, 4);
    message->SetMultiLine(true);
    // A long translation is shrunk to fit the 500 by 210 box instead of running down into the
    // buttons.
    message->SetOverflow(TextOverflow::ShrinkContent);
    TextButton("leave", f.body, ConsentWindow::kLeaveButton, {-130, -220}, {220, 96}, 5, [w] { w->OnOut(); },
               "ui_button_grey");
    TextButton("consent", f.body, ConsentWindow::kConsentButton, {130, -220}, {220, 96}, 5, [w] { w->OnConsent(); },
               "ui_button_green");
    return f.root;
}

// Adds the "ui/" prefix, so callers pass the bare window name.
void Template(const std::string& name, std::function<GameObject*(Transform*)> build) {
    Scene::RegisterTemplate("ui/" + name, std::move(build));
}

}  // namespace

// Has to run before the first window is created from a template. The borders come first, ahead of
// the builders that use sliced sprites.
void RegisterWindowTemplates() {
    ui::RegisterBorders();
    RegisterMissionWindow();
    RegisterPauseWindow();
    RegisterItemBuyWindow();
    RegisterShopWindow();
    RegisterGameEndWindows();
    RegisterGameResultWindow();
    Template("notice_window", BuildNotice);
    // BuildDialog returns the window, but a template must return the root object, so the lambda
    // passes that on from the out parameter.
    Template("one_button_window", [](Transform* p) {
        GameObject* root = nullptr;
        BuildDialog<OneButtonWindow>(p, "one_button_window", false, &root);
        return root;
    });
    // True belongs with TwoButtonWindow, the pairing BuildDialog relies on.
    Template("two_button_window", [](Transform* p) {
        GameObject* root = nullptr;
        BuildDialog<TwoButtonWindow>(p, "two_button_window", true, &root);
        return root;
    });
    Template("daily_reward_window", BuildDailyReward);
    Template("reserves_coin_window", BuildReservesCoin);
    Template("special_gift_window", BuildGift);
    Template("agreement_window", BuildAgreement);
    Template("game_quit_window", BuildQuit);
    Template("rate_window", BuildRate);
    Template("consent_window", BuildConsent);
    RegisterOptionWindowTemplates();
    RegisterAdRewardWindow();
}
