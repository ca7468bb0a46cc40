/*
 * Updates one stage's counters and best results in memory, writes the record to the player store
 * when asked, and converts it to and from JSON.
 */
#include "game/core/StageSaveData.h"

#include <string>

#include "game/core/GameData.h"

// m_stageIdx has to be set beforehand, as it selects the key that gets overwritten.
bool StageSaveData::Save() const {
    return GameData::SaveToPlayerPrefs(std::string(GameData::sd_key) + std::to_string(m_stageIdx), *this);
}

int StageSaveData::TotalPlayCntPlus(bool save) {
    // Raised before saving, so the stored record holds the new count.
    ++m_totalPlayCnt;
    if (save) Save();
    return m_totalPlayCnt;
}

int StageSaveData::TotalClearCntPlus(bool save) {
    ++m_totalClearCnt;
    if (save) Save();
    return m_totalClearCnt;
}

int StageSaveData::TotalFailCntPlus(bool save) {
    ++m_totalFailCnt;
    if (save) Save();
    return m_totalFailCnt;
}

void StageSaveData::SetBestScore(int bestScore, bool save) {
    // An equal score returns here too, so nothing is written even with save true.
    if (bestScore <= m_bestScore) return;
    m_bestScore = bestScore;
    if (save) Save();
}

void StageSaveData::SetBestStarCount(int starCount, bool save) {
    if (starCount <= m_bestStartCnt) return;
    m_bestStartCnt = starCount;
    if (save) Save();
}

void StageSaveData::SetFailCount(bool isFail, bool save) {
    // A streak of 2 becomes 3 on a failure and 0 otherwise.
    m_failCnt = isFail ? m_failCnt + 1 : 0;
    if (save) Save();
}

void to_json(nlohmann::ordered_json& j, const StageSaveData& d) {
    // Starts from an empty object, so earlier content of j is dropped.
    j = nlohmann::ordered_json::object();
    SaveJson::Write(j, "m_stageIdx", d.m_stageIdx);
    SaveJson::Write(j, "m_bestScore", d.m_bestScore);
    SaveJson::Write(j, "m_bestStartCnt", d.m_bestStartCnt);
    SaveJson::Write(j, "m_failCnt", d.m_failCnt);
    SaveJson::Write(j, "m_totalPlayCnt", d.m_totalPlayCnt);
    SaveJson::Write(j, "m_totalClearCnt", d.m_totalClearCnt);
    SaveJson::Write(j, "m_totalFailCnt", d.m_totalFailCnt);
}

// Keys must match those in to_json, or a saved value is not found again.
void from_json(const nlohmann::json& j, StageSaveData& d) {
    SaveJson::Read(j, "m_stageIdx", d.m_stageIdx);
    SaveJson::Read(j, "m_bestScore", d.m_bestScore);
    SaveJson::Read(j, "m_bestStartCnt", d.m_bestStartCnt);
    SaveJson::Read(j, "m_failCnt", d.m_failCnt);
    SaveJson::Read(j, "m_totalPlayCnt", d.m_totalPlayCnt);
    SaveJson::Read(j, "m_totalClearCnt", d.m_totalClearCnt);
    SaveJson::Read(j, "m_totalFailCnt", d.m_totalFailCnt);
}
