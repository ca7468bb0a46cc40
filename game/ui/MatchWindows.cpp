#include "game/ui/MatchWindows.h"

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/StageSaveData.h"
#include "game/match/MatchManager.h"
#include "game/ui/StageItemManager.h"

int StandInWindowInput() {
    engine::Input& in = engine::Input::Get();
    if (in.GetButtonDown() || in.keypadEnterPressed()) return 1;
    if (in.GetButtonDown(engine::PointerButton::Right)) return -1;
    return 0;
}

void MissionWindow::MissioninfoSetting(const Stage& stage) {
    m_goals = stage.missionInfo;
    if (m_goals.empty()) engine::Log::Info("미션이 세팅되어 있지 않습니다.!");
}

void MissionWindow::Dismiss() {
    if (!gameObject()->activeSelf()) return;
    Close();
    MatchManager* mm = MatchManager::Instance;
    if (!mm) return;
    auto start = [mm] {
        // A level that already ended while the goals were up (no move possible at all) stays ended.
        if (mm->m_MatchState != MatchState::PrepareGame) return;
        mm->TutorialCheck();
        mm->SetMatchState(MatchState::Playing);
    };
    if (m_adOffer && MissionManager::Instance) {
        m_adOffer = false;
        MissionManager::Instance->MoveAddCnt(MissionManager::MoveAddType::Continue, 3, start);
    } else {
        start();
    }
}

void MissionWindow::Update() {
    if (m_openTime < 0) {
        m_openTime = engine::Time::time();
        return;
    }
    if (StandInWindowInput() > 0 || engine::Time::time() - m_openTime >= double(AutoDismissSeconds))
        Dismiss();
}

template <class W>
static void RegisterWindow(const char* name) {
    engine::Scene::RegisterTemplate(std::string("ui/") + name, [name](engine::Transform* parent) {
        engine::GameObject* o = engine::GameObject::Create(name, parent);
        o->AddComponent<W>();
        return o;
    });
}

void RegisterMatchWindows() {
    RegisterWindow<MissionWindow>("mission_window");
}
