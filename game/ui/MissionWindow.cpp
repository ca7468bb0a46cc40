#include "game/ui/MissionWindow.h"

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"
#include "game/match/MatchManager.h"
#include "game/ui/MatchWindows.h"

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

void RegisterMissionWindow() {
    engine::Scene::RegisterTemplate("ui/mission_window", [](engine::Transform* parent) {
        engine::GameObject* o = engine::GameObject::Create("mission_window", parent);
        o->AddComponent<MissionWindow>();
        return o;
    });
}
