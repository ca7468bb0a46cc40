/*
 * Builds a panel with two tick rows and a continue button, and keeps the state behind them. Each
 * row's tap flips its flag and its tick, then CheckContinue looks at both flags and takes the
 * cover off the button. Continuing stores the agreement, hides the panel and then calls
 * OnComplete, which the owner has to set beforehand if it wants to be told.
 */
#include "game/ui/AgreementPanel.h"

#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/core/SoundManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/Windows.h"

void Agreement::OnClickAgreePrivacy() {
    isAgreePrivacy = !isAgreePrivacy;
    if (PrivacyCheck) PrivacyCheck->SetActive(isAgreePrivacy);
    CheckContinue();
}

void Agreement::OnClickAgreeService() {
    isAgreeService = !isAgreeService;
    if (ServiceCheck) ServiceCheck->SetActive(isAgreeService);
    CheckContinue();
}

// Called after each flip, so the order in which the boxes are ticked does not matter.
void Agreement::CheckContinue() {
    if (isAgreePrivacy && isAgreeService && ButtonCover) ButtonCover->SetActive(false);
}

// The flags are not tested here; it is the cover in the template that keeps taps away until both
// have been ticked.
void Agreement::OnClickContinue() {
    SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
    gameObject()->SetActive(false);
    if (OnComplete) OnComplete();
}

namespace {

using namespace engine;

// A tick box with a caption; the tick is the returned object.
GameObject* TickRow(Transform* parent, const std::string& name, int textId, float y, std::function<void()> onClick) {
    UIButton* b = ui::Button(name, parent, "ui_row", {0, y}, {520, 90}, 3, std::move(onClick));
    ui::Sprite("box", b->transform(), "ui_text_box", {-210, 0}, {60, 60}, 4, UISpriteType::Sliced);
    // The tick lies on the box at the same spot, one depth higher, and starts hidden to match
    // flags that start as false.
    GameObject* tick = ui::Sprite("tick", b->transform(), "ui_star", {-210, 0}, {50, 50}, 5)->gameObject();
    ui::TextLabel("caption", b->transform(), textId, {40, 0}, {400, 60}, 30, 5)->SetAlignment(TextAlignment::Left);
    tick->SetActive(false);
    return tick;
}

GameObject* BuildAgreementPanel(Transform* parent) {
    GameObject* root = ui::Node("agreement_panel", parent);
    root->AddComponent<UIPanel>();
    auto* a = root->AddComponent<Agreement>();
    ui::Sprite("frame", root->transform(), "ui_panel", {0, 0}, {600, 560}, 1, UISpriteType::Sliced)
        ->SetAutoResizeCollider(true);
    ui::TextLabel("title", root->transform(), 2004, {0, 220}, {520, 60}, 38, 3);
    a->PrivacyCheck = TickRow(root->transform(), "privacy", 239, 100, [a] {
        SoundManager::Instance()->PlayEffect("button_click");
        a->OnClickAgreePrivacy();
    });
    a->ServiceCheck = TickRow(root->transform(), "terms", 240, -10, [a] {
        SoundManager::Instance()->PlayEffect("button_click");
        a->OnClickAgreeService();
    });
    ui::TextButton("continue", root->transform(), 2002, {0, -170}, {280, 96}, 5, [a] { a->OnClickContinue(); },
                   "ui_button_green");
    // Over the button until both boxes are ticked; it takes the taps meant for the button.
    UISprite* cover = ui::Sprite("cover", root->transform(), "ui_button_disabled", {0, -170}, {280, 96}, 8,
                                 UISpriteType::Sliced);
    // The collider is what lets the cover catch taps, and its depth of 8 puts it above the button
    // at 5.
    cover->SetAutoResizeCollider(true);
    a->ButtonCover = cover->gameObject();
    return root;
}

}  // namespace

void RegisterAgreementPanelTemplate() { Scene::RegisterTemplate(Agreement::kTemplate, BuildAgreementPanel); }
