// The cloud-save payload: the save data and the stage records asked for in this run. Sent and
// received as the UTF-8 text of its JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/GameData.h"
#include "game/core/StageSaveData.h"

class GameDataSave {
public:
    std::optional<GameData> gameData;                          // none in a payload that lacks it
    std::optional<std::vector<StageSaveData>> stageSaveDatas;  // none in a payload that lacks it

    // Both none (the reader's starting point).
    GameDataSave() = default;
    // The stored parts of data and a copy of every record in its cache, in the cache's order.
    explicit GameDataSave(const GameData& data);

    // Applies a payload read from the cloud: SaveData of gameData, then Save of every record.
    // A missing part is skipped (what is stored for it stays). The caller reloads the game data.
    void SavePlayerPrefs() const;

    std::string ToJson() const;
    // None when the text is not JSON of a payload.
    static std::optional<GameDataSave> FromJson(std::string_view text);
};

// JSON: "gameData" then "stageSaveDatas"; a part that is none is not written. Null entries of
// the record list are skipped on reading.
void to_json(nlohmann::ordered_json& j, const GameDataSave& d);
void from_json(const nlohmann::json& j, GameDataSave& d);
