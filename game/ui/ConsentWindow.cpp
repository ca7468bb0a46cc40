/*
 * Handles the window's two buttons: one runs the opener's action, the other saves the preferences
 * before quitting the app.
 */
#include "game/ui/ConsentWindow.h"

#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "game/core/SecurityPlayerPrefs.h"

void ConsentWindow::OnConsent() {
    engine::Log::Info("OnConsent");
    if (consentFormShow) consentFormShow();
}

void ConsentWindow::OnOut() {
    engine::Log::Info("OnOut");
    SecurityPlayerPrefs::Save();
    if (engine::App* app = engine::App::Get()) app->Quit();
}
