// The app shell's games-service operations: game results become achievement unlocks and
// leaderboard scores.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/TableDataManager.h"
#include "game/services/GPGS_Manager.h"

namespace {
bool SignedIn() { return GPGS_Manager::Instance && GPGS_Manager::Instance->IsAuthenticated(); }

int* StepIndex(GameAchivenment& g, GameManager::Achivenment type) {
    switch (type) {
        case GameManager::Achivenment::StageClear: return &g.ClearStageIndex;
        case GameManager::Achivenment::StartCollector: return &g.StarIndex;
        case GameManager::Achivenment::Combo: return &g.ComboIndex;
        case GameManager::Achivenment::Score: return &g.ClearPointIndex;
    }
    return nullptr;
}
}  // namespace

const std::vector<std::string>& GameManager::AchievementSteps(Achivenment type) {
    // clang-format off
    static const std::vector<std::string> kStage = {
        "achievement_stage_20_clear", "achievement_stage_50_clear", "achievement_stage_100_clear",
        "achievement_stage_150_clear", "achievement_stage_200_clear", "achievement_stage_250_clear",
        "achievement_stage_300_clear"};
    static const std::vector<std::string> kStars = {
        "achievement_collect_30_stars", "achievement_collect_50_stars", "achievement_collect_100_stars",
        "achievement_collect_150_stars", "achievement_collect_200_stars", "achievement_collect_300_stars",
        "achievement_collect_400_stars", "achievement_collect_500_stars", "achievement_collect_600_stars"};
    static const std::vector<std::string> kCombo = {
        "achievement_5_combo", "achievement_7_combo", "achievement_9_combo", "achievement_12_combo",
        "achievement_15_combo"};
    static const std::vector<std::string> kScore = {
        "achievement_clear_score_5000", "achievement_clear_score_10000", "achievement_clear_score_15000",
        "achievement_clear_score_20000", "achievement_clear_score_25000", "achievement_clear_score_30000",
        "achievement_clear_score_40000", "achievement_clear_score_50000"};
    // clang-format on
    static const std::vector<std::string> kNone;
    switch (type) {
        case Achivenment::StageClear: return kStage;
        case Achivenment::StartCollector: return kStars;
        case Achivenment::Combo: return kCombo;
        case Achivenment::Score: return kScore;
    }
    return kNone;
}

void GameManager::GPGS_LeaderBoardUpdate(LeaderBoard type, int value) {
    if (!SignedIn()) return;
    const char* board = nullptr;
    switch (type) {
        case LeaderBoard::BestScore: board = "leaderboard_high_score"; break;
        case LeaderBoard::BsetStage: board = "leaderboard_best_stage"; break;
        case LeaderBoard::StartCollector: board = "leaderboard_star_collector"; break;
    }
    if (!board) return;
    GPGS_Manager::Instance->ReportScore(GPGS_Manager::Id(board), int64_t(value));
}

void GameManager::GPGS_AchivenmentCompare(Achivenment type, int value) {
    if (!SignedIn() || !m_GameData) return;
    const std::vector<GPGSAchivement>* rows = TableDataManager::Instance()->GetAchivements(int(type));
    if (!rows || rows->empty()) return;
    int* index = StepIndex(m_GameData->gameAchivenment, type);
    if (!index) return;
    // Every step the value reaches from the saved index on goes out now; each one's success
    // moves the index on (the answers come back in order).
    for (int k = std::max(*index, 0); k < int(rows->size()) && value >= (*rows)[size_t(k)].value; ++k)
        ReportStep(type, k);
}

void GameManager::GPGS_AchivementUpdate(Achivenment type) {
    if (!m_GameData) return;
    int* index = StepIndex(m_GameData->gameAchivenment, type);
    if (!index) return;
    if (*index < 0 || *index >= int(AchievementSteps(type).size())) {
        // Past the last step: nothing to report; the index still counts the call.
        ++*index;
        m_GameData->SaveData();
        return;
    }
    ReportStep(type, *index);
}

void GameManager::ReportStep(Achivenment type, int k) {
    const std::vector<std::string>& steps = AchievementSteps(type);
    if (!SignedIn() || k < 0 || k >= int(steps.size())) return;
    // The index moves on only once the service has taken the report, so a step whose report
    // failed is sent again by the next result that reaches it.
    GPGS_Manager::Instance->ReportProgress(GPGS_Manager::Id(steps[size_t(k)]), 100.0f, [k, type](bool ok) {
        GameManager* gm = GameManager::Instance;
        if (!ok || !gm || !gm->m_GameData) return;
        int* idx = StepIndex(gm->m_GameData->gameAchivenment, type);
        if (idx && *idx == k) {
            *idx = k + 1;
            gm->m_GameData->SaveData();
        }
    });
}
