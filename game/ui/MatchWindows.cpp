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

void GameContinueWindow::SetUI(GameContinueType offer, int failNumber) {
    m_offer = offer;
    m_failNumber = failNumber;
}

void GameContinueWindow::Accept() {
    if (!gameObject()->activeSelf()) return;
    Close();
    if (MissionManager::Instance) MissionManager::Instance->ContinueBonus(int(m_offer));
}

void GameContinueWindow::Decline() {
    if (!gameObject()->activeSelf()) return;
    Close();
    if (WindowManager::instance) WindowManager::instance->Open(WindowIds::game_over_window);
}

void GameContinueWindow::Update() {
    int answer = StandInWindowInput();
    if (answer > 0) Accept();
    if (answer < 0) Decline();
}

void GameOverWindow::OnInit() {
    if (MatchManager* mm = MatchManager::Instance) {
        mm->Analytics_GameEnd(false);
        mm->PlayTimeCheck();
    }
}

void GameOverWindow::Exit() {
    if (!gameObject()->activeSelf()) return;
    Close();
    if (GameManager::Instance) GameManager::Instance->GameEnd();
}

void GameOverWindow::Retry() {
    if (!gameObject()->activeSelf()) return;
    Close();
    if (GameManager::Instance && MatchManager::Instance)
        GameManager::Instance->GameStart(MatchManager::Instance->m_StageIndex);
}

void GameOverWindow::Update() {
    if (StandInWindowInput() > 0) Exit();
}

void GameResultWindow::OnInit() {
    MatchManager* mm = MatchManager::Instance;
    if (!mm) return;
    m_stage = mm->m_StageIndex;
    m_score = mm->GameScore;
    m_stars = mm->StarsForScore(mm->GameScore);
    if (GameManager::Instance && GameManager::Instance->m_GameData && !mm->m_LevelFromFile) {
        StageSaveData& rec = GameManager::Instance->m_GameData->SSD_GetData(m_stage);
        rec.SetBestScore(m_score, true);
        rec.SetBestStarCount(m_stars, true);
    }
}

void GameResultWindow::Exit() {
    if (!gameObject()->activeSelf()) return;
    Close();
    if (GameManager::Instance) GameManager::Instance->GameEnd();
}

void GameResultWindow::Next() {
    if (!gameObject()->activeSelf()) return;
    Close();
    if (GameManager::Instance) GameManager::Instance->GameStart(m_stage + 1);
}

void GameResultWindow::Update() {
    if (StandInWindowInput() > 0) Exit();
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
    RegisterWindow<GameContinueWindow>("game_continue_window");
    RegisterWindow<GameOverWindow>("game_over_window");
    RegisterWindow<GameResultWindow>("game_result_window");
}
