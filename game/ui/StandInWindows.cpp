/*
 * Accepts the agreement window by itself on its second Update, stores that choice, and registers
 * the window templates.
 */
#include "engine/app/Time.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/ui/AgreementWindow.h"
#include "game/ui/MatchWindows.h"
#include "game/ui/StandInWindows.h"

void AgreementWindow::OkButtonClick() {
    SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
    SecurityPlayerPrefs::Save();
    // The callback is moved out before Close, so it runs once and no longer depends on the window.
    auto done = std::move(m_onComplete);
    m_onComplete = nullptr;
    Close();
    if (done) done();
}

void AgreementWindow::Update() {
    // The first Update only notes the frame, so the window is not closed on the update that first
    // sees it.
    if (m_openedFrame < 0) {
        m_openedFrame = engine::Time::frameCount();
        return;
    }
    OkButtonClick();
}

void RegisterStandInWindows() {
    RegisterMatchWindows();
    engine::Scene::RegisterTemplate("ui/agreement_window", [](engine::Transform* parent) {
        engine::GameObject* o = engine::GameObject::Create("agreement_window", parent);
        o->AddComponent<AgreementWindow>();
        return o;
    });
}
