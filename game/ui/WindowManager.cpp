/*
 * Opens, stacks and closes the pop-up windows and routes the back key and app pauses to them. Open
 * finds or loads a window, activates it, puts a back-key window on top of m_backWindowList, then
 * runs OnInit and moves the dim background. BaseWindow::Close goes the other way: it blocks input,
 * plays the close animation if there is a receiver, and ends in WindowManager::Close, which
 * deactivates the window and unlists it. Activation and deactivation trigger the one-shot OpenCall
 * and CloseCall, which may open further windows, so the order of the steps matters throughout.
 * BackgroundSetting must follow a change of the list, because the dim takes its place from the
 * last entry.
 */
#include "game/ui/WindowManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/AnimationClip.h"
#include "engine/render/Animator.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/TutorialManager.h"
#include "game/services/AdManager.h"

// These names also form the template path and the loaded object's name, so changing one changes
// which template Open looks for. A value outside the enum falls through the switch to the empty
// string.
std::string WindowIdName(WindowIds id) {
    switch (id) {
        case WindowIds::none: return "none";
        case WindowIds::agreement_window: return "agreement_window";
        case WindowIds::ad_reward_window: return "ad_reward_window";
        case WindowIds::daily_reward_window: return "daily_reward_window";
        case WindowIds::game_center_window: return "game_center_window";
        case WindowIds::game_continue_window: return "game_continue_window";
        case WindowIds::game_info_window: return "game_info_window";
        case WindowIds::game_over_window: return "game_over_window";
        case WindowIds::game_quit_window: return "game_quit_window";
        case WindowIds::game_result_window: return "game_result_window";
        case WindowIds::item_buy_window: return "item_buy_window";
        case WindowIds::language_window: return "language_window";
        case WindowIds::mission_window: return "mission_window";
        case WindowIds::notice_window: return "notice_window";
        case WindowIds::one_button_window: return "one_button_window";
        case WindowIds::option_window: return "option_window";
        case WindowIds::pause_window: return "pause_window";
        case WindowIds::rate_window: return "rate_window";
        case WindowIds::shop_window: return "shop_window";
        case WindowIds::two_button_window: return "two_button_window";
        case WindowIds::reserves_coin_window: return "reserves_coin_window";
        case WindowIds::att_window: return "att_window";
        case WindowIds::consent_window: return "consent_window";
        case WindowIds::end: return "end";
    }
    return {};
}

// --- close-animation receivers -----------------------------------------------------------

void IAniWindow::RunEndAniCall() {
    // The list is moved out before it runs, so a subscriber may add or clear subscribers without
    // disturbing this loop. One added during the run waits for the next end event.
    auto calls = std::move(EndAniCall);
    EndAniCall.clear();
    for (auto& fn : calls)
        if (fn) fn();
}

void AniWindowReceiver::Awake() {
    for (const auto& [event, flag] : endEvents_) {
        // The bool's name is copied into the handler. Clearing it lets the animator leave the
        // close state before the subscribers run; for Parent, whichever of its two events fires
        // clears its own bool and runs the same subscribers.
        engine::AnimationEvents::Register(this, event, [this, flag = flag] {
            if (ani) ani->SetBool(flag, false);
            RunEndAniCall();
        });
    }
}

void AniWindowReceiver::Start() { ani = GetComponent<engine::Animator>(); }

// The registered handlers hold a raw pointer to this component, so they must go before it does.
void AniWindowReceiver::OnDestroy() { engine::AnimationEvents::Unregister(this); }

void AniWindowReceiver::CloseAni() {
    // A close may come before Start has looked the animator up.
    if (!ani) ani = GetComponent<engine::Animator>();
    // Without a state machine the clip never ends, and the window stays open.
    if (ani) ani->SetBool(closeBool_, true);
}

void ScaleAni::Awake() {
    engine::AnimationEvents::Register(this, "ScaleAnichk", [this] {
        if (auto* a = GetComponent<engine::Animator>()) a->SetBool("SCALE_CHK", true);
    });
    engine::AnimationEvents::Register(this, "Scaleidlechk", [this] {
        if (auto* a = GetComponent<engine::Animator>()) a->SetBool("SCALE_CHK", false);
    });
}

void ScaleAni::OnDestroy() { engine::AnimationEvents::Unregister(this); }

// --- windows -------------------------------------------------------------------------------

void BaseWindow::SetTakesInput(bool on) {
    // This switches on or off whatever the window itself decided, so a button that should stay
    // disabled has to be disabled after it. Open calls it just before OnInit, which makes OnInit
    // the place for that.
    for (auto* b : gameObject()->GetComponentsInChildren<engine::UIButton>(true)) b->SetEnabled(on);
}

void BaseWindow::OnEnable() {
    m_closing = false;
    SetTakesInput(true);
    // The call is taken out and the member cleared before it runs, so it fires once and may set a
    // new OpenCall for the next activation.
    if (auto call = std::move(OpenCall)) {
        OpenCall = nullptr;
        call();
    }
}

void BaseWindow::OnDisable() {
    // An input lock this window took ends with it, whichever way it was closed.
    if (GameManager::Instance) GameManager::Instance->ReleaseInput(this);
    // Cleared before the call for the same reason as OpenCall: a close action may reopen this
    // window and give it a new CloseCall, which must survive.
    if (auto call = std::move(CloseCall)) {
        CloseCall = nullptr;
        call();
    }
}

void BaseWindow::Close() {
    if (!gameObject()->activeInHierarchy() || m_closing) return;
    WindowManager* wm = WindowManager::instance;
    // Checked before m_closing is set, so a close without a manager leaves the window usable
    // instead of stuck without input.
    if (!wm) return;
    m_closing = true;
    SetTakesInput(false);
    IAniWindow* receiver = nullptr;
    // IAniWindow is not a Component, so the receiver is found by casting the object's components
    // in turn; the first match is used.
    for (engine::Component* c : gameObject()->GetComponents<engine::Component>())
        if ((receiver = dynamic_cast<IAniWindow*>(c))) break;
    if (!receiver) {
        wm->Close(this);
        return;
    }
    // The window can be destroyed while its animation runs. The Ref then yields null and the end
    // call does nothing.
    engine::Ref<BaseWindow> self(this);
    // Subscribed before CloseAni starts the clip, so the end event finds the call in place.
    receiver->AddEndAniCall([self] {
        if (BaseWindow* w = self.Get(); w && WindowManager::instance) WindowManager::instance->Close(w);
    });
    receiver->CloseAni();
}

// --- manager -------------------------------------------------------------------------------

WindowManager::WindowManager() { instance = this; }

WindowManager::~WindowManager() {
    // A newer manager may already have taken over instance; destroying the old one must not clear
    // it.
    if (instance == this) instance = nullptr;
}

void WindowManager::Awake() {
    if (!m_background) MakeBackground();
}

void WindowManager::MakeBackground() {
    engine::Transform* parent = m_windowRoot ? m_windowRoot->transform() : transform();
    m_background = engine::GameObject::Create("WindowBackground", parent);
    m_background->SetLayer(parent->gameObject()->layer());
    auto* panel = m_background->AddComponent<engine::UIPanel>();
    panel->SetDepth(10);
    auto* dim = m_background->AddComponent<engine::UISprite>("ui_dim");
    dim->SetColor(engine::Color(0.12f, 0.04f, 0.08f, 0.62f));
    dim->SetAnchors(engine::UIAnchorTarget::Screen, 0, 0, 0, 0);
    // A collider without a handler: taps on the dim area reach nothing below it.
    dim->SetAutoResizeCollider(true);
    m_background->SetActive(false);
}

engine::GameObject* WindowManager::Load(const std::string& path) {
    engine::Transform* root = m_windowRoot ? m_windowRoot->transform() : transform();
    engine::GameObject* obj = engine::Scene::Instantiate(path, root);
    if (!obj) return nullptr;
    // "ui/pause_window" becomes "pause_window". Without a slash, rfind gives npos, which wraps to
    // 0 when 1 is added, so the whole path is the name.
    obj->SetName(path.substr(path.rfind('/') + 1));
    obj->SetLayer(root->gameObject()->layer());
    obj->transform()->SetLocalScale({1, 1, 1});
    obj->SetActive(true);
    return obj;
}

void WindowManager::SetActive(engine::GameObject* obj, bool active) {
    // Null and an object already in the wanted state are skipped, so callers need not check
    // either.
    if (obj && obj->activeSelf() != active) obj->SetActive(active);
}

BaseWindow* WindowManager::Open(WindowIds id) {
    // A window that was destroyed also gives null here and is loaded afresh, its new Ref replacing
    // the dead one under the same id.
    BaseWindow* w = GetWindow(id);
    if (!w) {
        engine::GameObject* obj = Load("ui/" + WindowIdName(id));
        if (!obj) {
            engine::Log::Warning("WindowManager: no template for ui/" + WindowIdName(id));
            return nullptr;
        }
        w = obj->GetComponent<BaseWindow>();
        if (!w) {
            engine::Log::Warning("WindowManager: ui/" + WindowIdName(id) + " carries no window");
            engine::GameObject::Destroy(obj);
            return nullptr;
        }
        w->id = id;
        m_windowList[id] = engine::Ref<BaseWindow>(w);
        ++s_windowsMade;
    }
    if (w->m_closing && w->gameObject()->activeSelf()) {
        // Reopened during its close animation: that close ends here (its close action runs, and
        // its animation's end can no longer take the new opening down), and the window opens
        // afresh with its open animation.
        for (engine::Component* c : w->gameObject()->GetComponents<engine::Component>())
            if (auto* receiver = dynamic_cast<IAniWindow*>(c)) receiver->RemoveEndAniCall();
        // The end calls are dropped first. Deactivating runs the pending CloseCall, and the
        // activation below then counts as a new opening.
        SetActive(w->gameObject(), false);
        if (auto* bw = dynamic_cast<BackBaseWindow*>(w)) std::erase(m_backWindowList, bw);
    }
    SetActive(w->gameObject(), true);
    // Repeats what OnEnable does, because a window that was already active gets no new activation.
    w->m_closing = false;
    w->SetTakesInput(true);
    if (!AdManager::IsShowAd()) SoundManager::Instance()->PlayEffect("popup");
    if (auto* bw = dynamic_cast<BackBaseWindow*>(w)) {
        // The window leaves the list first, so its own old depth does not count. With A at 10 and
        // B at 20, reopening A gives it 30 and the order B, A.
        std::erase(m_backWindowList, bw);
        int depth = 10;
        for (auto* other : m_backWindowList) depth = std::max(depth, other->Depth + 10);
        if (m_backWindowList.empty()) depth = 10;
        // ShiftDepth gets the difference, since the window's parts already carry the earlier
        // shift: going from 10 to 30 passes 20, and a first opening starts from Depth 0.
        engine::ShiftDepth(bw->gameObject(), depth - bw->Depth);
        bw->Depth = depth;
        m_backWindowList.push_back(bw);
    }
    // The window is already listed here, so one opened from OnInit lands above it.
    // BackgroundSetting reads the list afterwards and so follows whichever window is then on top.
    w->OnInit();
    BackgroundSetting();
    return w;
}

BaseWindow* WindowManager::GetWindow(WindowIds id) {
    auto it = m_windowList.find(id);
    return it == m_windowList.end() ? nullptr : it->second.Get();
}

void WindowManager::Close(WindowIds id) { Close(GetWindow(id)); }

// Closes at once, without the close animation; BaseWindow::Close is the way that plays it.
void WindowManager::Close(BaseWindow* w) {
    if (!w) return;
    // The close action runs here, while the window is still listed, so that a window it opens
    // goes above this one.
    SetActive(w->gameObject(), false);
    SoundManager::Instance()->PlayEffect("popup");
    if (auto* bw = dynamic_cast<BackBaseWindow*>(w)) std::erase(m_backWindowList, bw);
    BackgroundSetting();
}

void WindowManager::CloseAll() {
    // The open windows are collected before the first is deactivated, because a CloseCall may open
    // a window and change m_windowList during the loop. A window that was inactive at this point
    // and is opened that way stays open.
    std::vector<BaseWindow*> open;
    for (auto& [id, ref] : m_windowList)
        if (BaseWindow* w = ref.Get(); w && w->gameObject()->activeSelf()) open.push_back(w);
    for (BaseWindow* w : open) {
        SetActive(w->gameObject(), false);
        if (auto* bw = dynamic_cast<BackBaseWindow*>(w)) std::erase(m_backWindowList, bw);
    }
    BackgroundSetting();
}

bool WindowManager::IsActive(WindowIds id) {
    BaseWindow* w = GetWindow(id);
    // A window playing its close animation still counts as active.
    return w && w->gameObject()->activeInHierarchy();
}

void WindowManager::BackgroundSetting() {
    engine::UIPanel* bg = m_background ? m_background->GetComponent<engine::UIPanel>() : nullptr;
    // With nothing listed the dim is hidden and its panel put back to the starting values, so no
    // sorting order is left over from the last window.
    if (m_backWindowList.empty()) {
        SetActive(m_background, false);
        if (bg) {
            bg->SetDepth(10);
            bg->SetUseSortingOrder(false);
            bg->SetPanelSortingOrder(0);
        }
        return;
    }
    SetActive(m_background, true);
    BackBaseWindow* top = m_backWindowList.back();
    if (!top || !top->gameObject() || top->gameObject()->isDestroyed()) return;
    engine::UIPanel* panel = top->gameObject()->GetComponent<engine::UIPanel>();
    if (bg && panel) {
        // The sorting settings are copied along with the depth, so the dim is ordered by the same
        // rule as the window: a panel at depth 30 puts the dim at 29.
        bg->SetUseSortingOrder(panel->useSortingOrder());
        bg->SetPanelSortingOrder(panel->panelSortingOrder());
        bg->SetDepth(panel->depth() - 1);
    }
}

std::vector<std::string> WindowManager::OpenWindowNames() {
    std::vector<std::string> names;
    std::vector<BaseWindow*> seen;
    for (auto it = m_backWindowList.rbegin(); it != m_backWindowList.rend(); ++it) {
        BackBaseWindow* w = *it;
        if (!w || !w->gameObject()->activeInHierarchy()) continue;
        // A screen without an id (the games service's own) goes by its object's name.
        names.push_back(w->id == WindowIds::none ? w->gameObject()->name() : WindowIdName(w->id));
        seen.push_back(w);
    }
    // The map is ordered by id, so these follow in the order of the enum values, not of opening.
    for (auto& [id, ref] : m_windowList) {
        BaseWindow* w = ref.Get();
        if (!w || !w->gameObject()->activeInHierarchy()) continue;
        if (std::find(seen.begin(), seen.end(), w) == seen.end()) names.push_back(WindowIdName(id));
    }
    return names;
}

void WindowManager::Update() {
    if (engine::Input::Get().backPressed()) BackKey();
}

void WindowManager::BackKey() {
    // This stands before the IsTouch check, so a tutorial page can be skipped even while input is
    // locked.
    if (TutorialManager::Instance && TutorialManager::Instance->isTutorial) {
        TutorialManager::Instance->OnClick_Skip();
        return;
    }
    GameManager* gm = GameManager::Instance;
    if (gm && !gm->IsTouch) return;
    if (m_backWindowList.empty()) {
        // Without a GameManager the state counts as Main, which leads to the quit window.
        GAMESTATE state = gm ? gm->GetGameState() : GAMESTATE::Main;
        if (state == GAMESTATE::ThreeMatch) {
            MatchManager* mm = MatchManager::Instance;
            if (mm && ((mm->m_StepType == StepType::Wait && !mm->isSwitching) ||
                       mm->m_MatchState == MatchState::GameClear))
                Open(WindowIds::pause_window);
        } else {
            Open(WindowIds::game_quit_window);
        }
        return;
    }
    // Inactive entries on top are dropped until an active window is found. That window decides
    // what the key does; it stays listed until its own close removes it.
    while (!m_backWindowList.empty()) {
        BackBaseWindow* top = m_backWindowList.back();
        if (top && top->gameObject()->activeInHierarchy()) {
            top->BackButtonClick();
            return;
        }
        m_backWindowList.pop_back();
    }
}

void WindowManager::OnApplicationPause(bool paused) {
    if (paused) {
        isPause = true;
        return;
    }
    // A return without a recorded pause is ignored, and clearing the flag lets one pause be
    // answered once.
    if (!isPause) return;
    isPause = false;
    // The shop and the booster purchase keep the player where they are.
    if (AdManager::IsShowAd() || IsActive(WindowIds::shop_window) || IsActive(WindowIds::item_buy_window)) return;
    GameManager* gm = GameManager::Instance;
    if (gm && gm->GetGameState() == GAMESTATE::ThreeMatch) {
        if (TutorialManager::Instance && TutorialManager::Instance->isTutorial) return;
        MatchManager* mm = MatchManager::Instance;
        // Outside the Playing state a return to the stage brings up neither an ad nor the pause
        // window.
        if (!mm || mm->m_MatchState != MatchState::Playing) return;
        // With an interstitial the pause window waits for the ad's callback, which looks the
        // manager up again because it may be gone by then.
        if (AdManager::Instance && AdManager::Instance->IsInterstitial())
            AdManager::Instance->ShowInterstitial([] {
                if (WindowManager::instance) WindowManager::instance->Open(WindowIds::pause_window);
            });
        else
            Open(WindowIds::pause_window);
        return;
    }
    // Outside play the ad is shown alone, with nothing to do afterwards.
    if (AdManager::Instance && AdManager::Instance->IsInterstitial()) AdManager::Instance->ShowInterstitial([] {});
}
