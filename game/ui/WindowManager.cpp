#include "game/ui/WindowManager.h"

#include <algorithm>

#include "game/core/SoundManager.h"
#include "game/services/AdManager.h"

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

// ---------------------------------------------------------------------------------------

void BaseWindow::OnEnable() {
    if (auto call = std::move(OpenCall)) {
        OpenCall = nullptr;
        call();
    }
}

void BaseWindow::OnDisable() {
    if (auto call = std::move(CloseCall)) {
        CloseCall = nullptr;
        call();
    }
}

void BaseWindow::Close() {
    if (WindowManager::instance) WindowManager::instance->Close(this);
}

// ---------------------------------------------------------------------------------------

WindowManager::WindowManager() { instance = this; }

WindowManager::~WindowManager() {
    if (instance == this) instance = nullptr;
}

engine::GameObject* WindowManager::Load(const std::string& path) {
    engine::Transform* root = m_windowRoot ? m_windowRoot->transform() : transform();
    engine::GameObject* obj = engine::Scene::Instantiate(path, root);
    if (!obj) return nullptr;
    obj->SetName(path.substr(path.rfind('/') + 1));
    obj->SetLayer(root->gameObject()->layer());
    obj->transform()->SetLocalScale({1, 1, 1});
    obj->SetActive(true);
    return obj;
}

void WindowManager::SetActive(engine::GameObject* obj, bool active) {
    if (obj && obj->activeSelf() != active) obj->SetActive(active);
}

BaseWindow* WindowManager::Open(WindowIds id) {
    BaseWindow* w = GetWindow(id);
    if (!w) {
        engine::GameObject* obj = Load("ui/" + WindowIdName(id));
        if (!obj) return nullptr;
        w = obj->GetComponent<BaseWindow>();
        if (!w) {
            engine::GameObject::Destroy(obj);
            return nullptr;
        }
        w->id = id;
        m_windowList[id] = engine::Ref<BaseWindow>(w);
    }
    SetActive(w->gameObject(), true);
    if (!AdManager::IsShowAd()) SoundManager::Instance()->PlayEffect("popup");
    if (auto* bw = dynamic_cast<BackBaseWindow*>(w)) {
        std::erase(m_backWindowList, bw);
        int depth = 10;
        for (auto* other : m_backWindowList) depth = std::max(depth, other->Depth + 10);
        bw->Depth = depth;
        m_backWindowList.push_back(bw);
    }
    w->OnInit();
    BackgroundSetting();
    return w;
}

BaseWindow* WindowManager::GetWindow(WindowIds id) {
    auto it = m_windowList.find(id);
    return it == m_windowList.end() ? nullptr : it->second.Get();
}

void WindowManager::Close(WindowIds id) { Close(GetWindow(id)); }

void WindowManager::Close(BaseWindow* w) {
    if (!w) return;
    SetActive(w->gameObject(), false);
    SoundManager::Instance()->PlayEffect("popup");
    if (auto* bw = dynamic_cast<BackBaseWindow*>(w)) std::erase(m_backWindowList, bw);
    BackgroundSetting();
}

void WindowManager::CloseAll() {
    for (auto& [id, ref] : m_windowList) {
        BaseWindow* w = ref.Get();
        if (!w || !w->gameObject()->activeSelf()) continue;
        SetActive(w->gameObject(), false);
        if (auto* bw = dynamic_cast<BackBaseWindow*>(w)) std::erase(m_backWindowList, bw);
    }
    BackgroundSetting();
}

bool WindowManager::IsActive(WindowIds id) {
    BaseWindow* w = GetWindow(id);
    return w && w->gameObject()->activeInHierarchy();
}

void WindowManager::BackgroundSetting() {
    // The shared dim background arrives with the UI kit; until then there is nothing to place.
}
