/*
 * Moves the player's save between memory and the encrypted store, and holds the stage records used
 * in this run. SaveData passes the whole object through the to_json functions below and Dump;
 * LoadData comes back through the matching from_json functions. Stage records live under keys of
 * their own and are fetched one at a time by SSD_GetData, which leaves them in the cache. SaveData
 * does not write that cache, so a changed stage record has to be stored separately.
 */
#include "game/core/GameData.h"

std::string SaveJson::Dump(const nlohmann::ordered_json& j) {
    return j.dump(1, '\t', false, nlohmann::ordered_json::error_handler_t::replace);
}

void GameAsset::SetItemCover(int idx, bool isCover) {
    // The length is checked against the list itself, since a loaded save replaces the whole list
    // and may hold more or fewer than the three default entries.
    if (idx < 0 || size_t(idx) >= CashItemCover.size()) return;
    CashItemCover[size_t(idx)] = isCover;
}

// --- stage-record cache ---------------------------------------------------------------------

StageSaveData* StageSaveCache::Find(int stage) {
    const auto it = index_.find(stage);
    // The index holds positions in records_, not pointers. They stay right because records are
    // only appended or all cleared together.
    return it == index_.end() ? nullptr : &records_[it->second];
}

const StageSaveData* StageSaveCache::Find(int stage) const {
    const auto it = index_.find(stage);
    return it == index_.end() ? nullptr : &records_[it->second];
}

StageSaveData& StageSaveCache::Put(int stage, const StageSaveData& record) {
    if (StageSaveData* existing = Find(stage)) {
        *existing = record;
        return *existing;
    }
    // The position is taken before the append: with two records held, the new one gets index 2.
    // Appending first would store 3, one past the record.
    index_.emplace(stage, records_.size());
    records_.push_back(record);
    return records_.back();
}

// Both containers must be emptied together, or Find would use positions that no longer exist.
// References handed out earlier become invalid here.
void StageSaveCache::clear() {
    records_.clear();
    index_.clear();
}

// --- records --------------------------------------------------------------------------------

bool GameData::SaveData() const { return SaveToPlayerPrefs(kPrefsKey, *this); }

std::unique_ptr<GameData> GameData::LoadData() {
    auto loaded = LoadFromPlayerPrefs<GameData>(kPrefsKey);
    if (!loaded) return nullptr;
    return std::make_unique<GameData>(std::move(*loaded));
}

std::optional<StageSaveData> GameData::SSD_Load(int stage) {
    // Stage 12 is read from key "SSD_12".
    return LoadFromPlayerPrefs<StageSaveData>(std::string(sd_key) + std::to_string(stage));
}

StageSaveData& GameData::SSD_GetData(int stage) {
    if (StageSaveData* cached = stageSaveDatas.Find(stage)) return *cached;
    StageSaveData record = SSD_Load(stage).value_or(StageSaveData{});
    // The requested number overrides whatever the stored record says, so the record always agrees
    // with its cache key. A new record exists only in the cache until it is saved.
    record.m_stageIdx = stage;
    return stageSaveDatas.Put(stage, record);
}

// Not const, because each fetch may add to the cache. With currentStage 3 it sums stages 1, 2 and
// 3; with 0 it returns 0.
int GameData::TotalStarCount() {
    int total = 0;
    for (int stage = 1; stage <= gameInfo.currentStage; ++stage) total += SSD_GetData(stage).m_bestStartCnt;
    return total;
}

// --- JSON -----------------------------------------------------------------------------------

void to_json(nlohmann::ordered_json& j, const GameInfo& d) {
    j = nlohmann::ordered_json::object();
    SaveJson::Write(j, "currentStage", d.currentStage);
}
void from_json(const nlohmann::json& j, GameInfo& d) { SaveJson::Read(j, "currentStage", d.currentStage); }

void to_json(nlohmann::ordered_json& j, const GameAsset& d) {
    j = nlohmann::ordered_json::object();
    SaveJson::Write(j, "MyGold", d.MyGold);
    SaveJson::Write(j, "MyStar", d.MyStar);
    SaveJson::Write(j, "MyReservesGold", d.MyReservesGold);
    SaveJson::Write(j, "ExchangesStar", d.ExchangesStar);
    SaveJson::Write(j, "MyItemCnt", d.MyItemCnt);
    SaveJson::Write(j, "CashItemCover", d.CashItemCover);
    SaveJson::Write(j, "FreeRewardnowindex", d.FreeRewardnowindex);
}
// A stored list replaces the default one whole: "MyItemCnt": [5] leaves one entry, not 5, 2, 2.
void from_json(const nlohmann::json& j, GameAsset& d) {
    SaveJson::Read(j, "MyGold", d.MyGold);
    SaveJson::Read(j, "MyStar", d.MyStar);
    SaveJson::Read(j, "MyReservesGold", d.MyReservesGold);
    SaveJson::Read(j, "ExchangesStar", d.ExchangesStar);
    SaveJson::Read(j, "MyItemCnt", d.MyItemCnt);
    SaveJson::Read(j, "CashItemCover", d.CashItemCover);
    SaveJson::Read(j, "FreeRewardnowindex", d.FreeRewardnowindex);
}

void to_json(nlohmann::ordered_json& j, const GameOption& d) {
    j = nlohmann::ordered_json::object();
    SaveJson::Write(j, "GamePlayFirst", d.GamePlayFirst);
    SaveJson::Write(j, "AdsFree", d.AdsFree);
    SaveJson::Write(j, "RateRecodeChk", d.RateRecodeChk);
    SaveJson::Write(j, "Bg_Snd", d.Bg_Snd);
    SaveJson::Write(j, "Effect_Snd", d.Effect_Snd);
}
// A record without "Bg_Snd" loads as true and one without "AdsFree" as false, from the member
// defaults. A number in place of a bool throws.
void from_json(const nlohmann::json& j, GameOption& d) {
    SaveJson::Read(j, "GamePlayFirst", d.GamePlayFirst);
    SaveJson::Read(j, "AdsFree", d.AdsFree);
    SaveJson::Read(j, "RateRecodeChk", d.RateRecodeChk);
    SaveJson::Read(j, "Bg_Snd", d.Bg_Snd);
    SaveJson::Read(j, "Effect_Snd", d.Effect_Snd);
}

void to_json(nlohmann::ordered_json& j, const GameAchivenment& d) {
    j = nlohmann::ordered_json::object();
    SaveJson::Write(j, "ClearStageIndex", d.ClearStageIndex);
    SaveJson::Write(j, "StarIndex", d.StarIndex);
    SaveJson::Write(j, "ComboIndex", d.ComboIndex);
    SaveJson::Write(j, "ClearPointIndex", d.ClearPointIndex);
    SaveJson::Write(j, "BestScore", d.BestScore);
}
void from_json(const nlohmann::json& j, GameAchivenment& d) {
    SaveJson::Read(j, "ClearStageIndex", d.ClearStageIndex);
    SaveJson::Read(j, "StarIndex", d.StarIndex);
    SaveJson::Read(j, "ComboIndex", d.ComboIndex);
    SaveJson::Read(j, "ClearPointIndex", d.ClearPointIndex);
    SaveJson::Read(j, "BestScore", d.BestScore);
}

void to_json(nlohmann::ordered_json& j, const GameData& d) {
    j = nlohmann::ordered_json::object();
    SaveJson::Write(j, "gameInfo", d.gameInfo);
    SaveJson::Write(j, "gameAsset", d.gameAsset);
    SaveJson::Write(j, "gameOption", d.gameOption);
    SaveJson::Write(j, "gameAchivenment", d.gameAchivenment);
}
// Each part is read in place, so a missing part keeps its defaults. One member of the wrong type
// throws, and LoadFromPlayerPrefs then returns no save at all.
void from_json(const nlohmann::json& j, GameData& d) {
    SaveJson::Read(j, "gameInfo", d.gameInfo);
    SaveJson::Read(j, "gameAsset", d.gameAsset);
    SaveJson::Read(j, "gameOption", d.gameOption);
    SaveJson::Read(j, "gameAchivenment", d.gameAchivenment);
}
