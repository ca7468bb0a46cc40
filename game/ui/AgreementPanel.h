// The terms agreement as a panel inside a screen (a template may hold it instead of the
// agreement window): two check boxes, privacy and terms, and a continue button that stays
// covered until both are ticked. Continuing stores the agreement, hides the panel and runs
// OnComplete. Template: "ui/agreement_panel".
#pragma once

#include <functional>

#include "engine/object/GameObject.h"

class Agreement : public engine::Component {
public:
    static constexpr const char* kTemplate = "ui/agreement_panel";

    bool isAgreePrivacy = false;
    bool isAgreeService = false;
    engine::GameObject* PrivacyCheck = nullptr;
    engine::GameObject* ServiceCheck = nullptr;
    engine::GameObject* ButtonCover = nullptr;
    std::function<void()> OnComplete;

    void OnClickAgreePrivacy();
    void OnClickAgreeService();
    void OnClickContinue();

private:
    // Uncovers the continue button once both are ticked; un-ticking does not cover it again.
    void CheckContinue();
};

void RegisterAgreementPanelTemplate();
