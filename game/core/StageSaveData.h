// One stage's record, stored as JSON under "SSD_" + stage number in the encrypted store.
#pragma once

#include <nlohmann/json.hpp>

class StageSaveData {
public:
    int m_stageIdx = 0;       // the stage number
    int m_bestScore = 0;
    int m_bestStartCnt = 0;   // best number of stars (0-3)
    int m_failCnt = 0;        // failures in a row (0 after a clear)
    int m_totalPlayCnt = 0;
    int m_totalClearCnt = 0;
    int m_totalFailCnt = 0;

    // Stores the record under "SSD_" + m_stageIdx and writes the store to disk.
    bool Save() const;

    // Add 1, save when asked, return the new count.
    int TotalPlayCntPlus(bool save);
    int TotalClearCntPlus(bool save);
    int TotalFailCntPlus(bool save);

    // Take the value only when it is higher; save only when it was raised and save is true.
    void SetBestScore(int bestScore, bool save);
    void SetBestStarCount(int starCount, bool save);
    // m_failCnt + 1 on a failure, 0 otherwise; save when asked.
    void SetFailCount(bool isFail, bool save);

    friend bool operator==(const StageSaveData&, const StageSaveData&) = default;
};

// JSON: members in the order above. Reading starts from the defaults and takes the keys present.
void to_json(nlohmann::ordered_json& j, const StageSaveData& d);
void from_json(const nlohmann::json& j, StageSaveData& d);
