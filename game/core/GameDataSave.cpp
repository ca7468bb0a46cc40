/*
 * Packs the save and its cached stage records into one JSON payload, and unpacks such a payload
 * into the local store. Outgoing data goes from the constructor to ToJson; incoming text goes
 * through FromJson and then SavePlayerPrefs.
 */
#include "game/core/GameDataSave.h"

#include "game/core/Util.h"

GameDataSave::GameDataSave(const GameData& data) {
    // Copied part by part so that the copy's own cache stays empty; the records travel in the
    // separate list below.
    GameData& copy = gameData.emplace();
    copy.gameInfo = data.gameInfo;
    copy.gameAsset = data.gameAsset;
    copy.gameOption = data.gameOption;
    copy.gameAchivenment = data.gameAchivenment;
    auto& list = stageSaveDatas.emplace();
    list.assign(data.stageSaveDatas.begin(), data.stageSaveDatas.end());
}

void GameDataSave::SavePlayerPrefs() const {
    if (gameData) gameData->SaveData();
    if (stageSaveDatas)
        for (const StageSaveData& record : *stageSaveDatas) record.Save();
}

std::string GameDataSave::ToJson() const {
    const nlohmann::ordered_json j = *this;
    return SaveJson::Dump(j);
}

std::optional<GameDataSave> GameDataSave::FromJson(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    try {
        const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end());
        // The text "null" is valid JSON but no payload; from_json would throw on it.
        if (j.is_null()) return std::nullopt;
        GameDataSave payload;
        j.get_to(payload);
        return payload;
    } catch (const std::exception& e) {
        Util::Debug::LogError(std::string("error Load Data GameDataSave ") + e.what());
        return std::nullopt;
    }
}

void to_json(nlohmann::ordered_json& j, const GameDataSave& d) {
    // Without this, a payload with both parts none would become "null", which FromJson rejects,
    // instead of "{}".
    j = nlohmann::ordered_json::object();
    SaveJson::Write(j, "gameData", d.gameData);
    SaveJson::Write(j, "stageSaveDatas", d.stageSaveDatas);
}

void from_json(const nlohmann::json& j, GameDataSave& d) {
    SaveJson::Read(j, "gameData", d.gameData);
    // The inner optional lets a null entry be read instead of throwing, so [record, null, record]
    // yields two records.
    std::optional<std::vector<std::optional<StageSaveData>>> records;
    SaveJson::Read(j, "stageSaveDatas", records);
    if (records) {
        // An empty array gives an empty list, not none.
        auto& list = d.stageSaveDatas.emplace();
        for (auto& r : *records)
            if (r) list.push_back(*r);
    }
}
