// The consent gate of the ad adapter: the decision on the network's initialised report, the
// consent window and the consent form.
#include "engine/core/Log.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/services/CMPDataAccess.h"
#include "game/services/LocalAd_Manager.h"
#include "game/ui/ConsentWindow.h"
#include "game/ui/WindowManager.h"

namespace {

constexpr int kFormTitle = 2604, kFormBody = 2605, kFormAccept = 2606, kFormDecline = 2607;

void GateLog(const std::string& line) { engine::Log::Info("consent: " + line); }

void CloseConsentWindow() {
    if (WindowManager::instance) WindowManager::instance->Close(WindowIds::consent_window);
}

}  // namespace

// The routines are tested as well as the window because each waits a frame before it shows
// anything, and the form's routine goes on running while the form is up and the consent window is
// closed.
bool LocalAd_Manager::IsAskingConsent() const {
    return m_consentWindowRoutine.IsRunning() || m_consentFormRoutine.IsRunning() ||
           (WindowManager::instance && WindowManager::instance->IsActive(WindowIds::consent_window));
}

// The status is stored and a Granted or Denied choice is passed to the network before
// RunConsentEnd, so whatever that call starts finds both already in place.
void LocalAd_Manager::EndGate(ConsentStatus status) {
    m_consentStatus = status;
    // The network hears the player's own choice, and nothing where no choice is asked for.
    if (engine::LocalAdNetwork* n = Network()) {
        if (status == ConsentStatus::Granted) n->SetHasUserConsent(true);
        if (status == ConsentStatus::Denied) n->SetHasUserConsent(false);
    }
    RunConsentEnd();
}

// Works from the settled cases to the open one: a failed start, a geography other than Gdpr,
// stored consent and an earlier refusal each finish here. Only when none of them applies is the
// player asked, and then co_Consent ends the gate later.
void LocalAd_Manager::ConsentDecision(const engine::AdInitReport& report) {
    m_initReported = true;
    if (!report.success) {
        engine::Log::Warning("consent: the ad network failed to start; going on without ads");
        RunConsentEnd();
        return;
    }
    // Read before the branches below write 1 to the same key, so that 0 still tells a first pass
    // from a later one.
    const int first = SecurityPlayerPrefs::GetInt("firstConsent", 0);
    GateLog(std::string("user geography ") + engine::ConsentGeographyName(report.geography));
    if (report.geography != engine::ConsentGeography::Gdpr) {
        SecurityPlayerPrefs::SetInt("firstConsent", 1);
        EndGate(ConsentStatus::NotRequired);
        return;
    }
    if (CMPDataAccess::CheckConsents()) {
        SecurityPlayerPrefs::SetInt("firstConsent", 1);
        EndGate(ConsentStatus::Granted);
        return;
    }
    if (first != 0 && CMPDataAccess::HasDecision()) {
        // The player declined before: that choice stands, and play goes on without
        // personalised ads.
        EndGate(ConsentStatus::Denied);
        return;
    }
    // A player who was asked before but has no decision on record goes straight to the form; on a
    // first pass the consent window comes first.
    if (first != 0)
        ConsentFormShow();
    else
        ShowConsentWindow();
    SecurityPlayerPrefs::SetInt("firstConsent", 1);
}

void LocalAd_Manager::ShowConsentWindow() {
    // The window routine and the form routine start each other but stop only their own kind, so
    // neither stops itself while it is running.
    StopRoutine(m_consentWindowRoutine);
    m_consentWindowRoutine = StartRoutine(co_ShowConsentWindow());
}

engine::Routine LocalAd_Manager::co_ShowConsentWindow() {
    co_await engine::WaitForNextFrame();
    ConsentWindow* w = WindowManager::instance ? WindowManager::instance->Open<ConsentWindow>(WindowIds::consent_window)
                                               : nullptr;
    if (!w) {
        // Without the window the player still gets the form, where either choice goes on.
        engine::Log::Warning("consent: the consent window cannot open; showing the form");
        ConsentFormShow();
        co_return;
    }
    w->SetConsentFormShow([this] { ConsentFormShow(); });
}

void LocalAd_Manager::ConsentFormShow() {
    CloseConsentWindow();
    StopRoutine(m_consentFormRoutine);
    m_consentFormRoutine = StartRoutine(co_Consent());
}

engine::Routine LocalAd_Manager::co_Consent() {
    co_await engine::WaitForNextFrame();
    // Cleared for each form, since a true left from an earlier round would let the wait below pass
    // before the player answers.
    m_formDone = false;
    m_formError.reset();
    engine::LocalAdNetwork* n = Network();
    if (!n) {
        EndGate(ConsentStatus::Undecided);
        co_return;
    }
    // This is a reference into the network object, so the texts have to be filled in before the
    // form is shown.
    engine::ConsentFormTexts& t = n->formTexts;
    t.title = LocalText(kFormTitle, t.title);
    t.body = LocalText(kFormBody, t.body);
    t.accept = LocalText(kFormAccept, t.accept);
    t.decline = LocalText(kFormDecline, t.decline);
    t.fontFamily = LocalFontFamily();
    n->ShowConsentFormForExistingUser([this](const std::optional<engine::AdError>& e) {
        m_formError = e;
        m_formDone = true;
    });
    // The wait also ends when the network object goes away, as the form might then never report
    // back and the gate would stay open. m_formDone tells the two endings apart.
    co_await engine::WaitUntil([this] { return m_formDone || !Network(); });
    co_await engine::WaitForNextFrame();
    if (!m_formDone) {
        EndGate(ConsentStatus::Undecided);
        co_return;
    }
    if (m_formError) {
        // An error counts as no consent: the stored values go, and play goes on without
        // personalised ads.
        engine::Log::Warning("consent: the consent form failed: " + m_formError->Describe());
        CMPDataAccess::RemoveAll();
        CloseConsentWindow();
        EndGate(ConsentStatus::Denied);
        co_return;
    }
    // Consent is tested before HasDecision, so a decision found further down can only be a
    // refusal.
    if (CMPDataAccess::CheckConsents()) {
        CloseConsentWindow();
        EndGate(ConsentStatus::Granted);
        co_return;
    }
    if (CMPDataAccess::HasDecision()) {
        GateLog("the player declined");
        CloseConsentWindow();
        EndGate(ConsentStatus::Denied);
        co_return;
    }
    ShowConsentWindow();  // closed without a choice: ask again
}
