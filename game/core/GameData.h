// The player's save data (key "GameData" in the encrypted store), its parts, the stage-record
// cache, and the generic record storage every save record goes through.
//
// JSON form of the records: one object whose keys are the stored members in declaration order,
// indented with one tab per level; null members and empty strings are not written; on reading,
// keys that are absent (or null) leave the member at its default and unknown keys are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/SecurityPlayerPrefs.h"
#include "game/core/StageSaveData.h"
#include "game/core/Util.h"

// Member-by-member JSON helpers for the save records.
namespace SaveJson {

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

[[noreturn]] inline void WrongType(std::string_view name, const char* what) {
    throw std::invalid_argument(std::string(name) + " is not " + what);
}

template <class J, class T>
void ReadValue(const J& v, T& out, std::string_view name) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) WrongType(name, "a bool");
        out = v.template get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (v.is_number_unsigned()) {
            const auto u = v.template get<uint64_t>();
            if (u > uint64_t(std::numeric_limits<T>::max())) WrongType(name, "an integer in range");
            out = T(u);
        } else if (v.is_number_integer()) {
            const auto i = v.template get<int64_t>();
            if (i < int64_t(std::numeric_limits<T>::min()) ||
                (i > 0 && uint64_t(i) > uint64_t(std::numeric_limits<T>::max())))
                WrongType(name, "an integer in range");
            out = T(i);
        } else {
            WrongType(name, "an integer");
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v.is_number()) WrongType(name, "a number");
        out = v.template get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) WrongType(name, "a string");
        out = v.template get<std::string>();
    } else if constexpr (IsOptional<T>::value) {
        if (v.is_null()) {
            out.reset();
        } else {
            typename T::value_type inner{};
            ReadValue(v, inner, name);
            out = std::move(inner);
        }
    } else if constexpr (IsVector<T>::value) {
        if (!v.is_array()) WrongType(name, "an array");
        T result;
        result.reserve(v.size());
        for (const auto& e : v) {
            typename T::value_type item{};
            ReadValue(e, item, name);
            result.push_back(std::move(item));
        }
        out = std::move(result);
    } else {
        if (!v.is_object() && !v.is_string()) WrongType(name, "an object");
        v.get_to(out);
    }
}
}  // namespace detail

// Reads member `name` of object j into out; absent or null leaves out as it is. Throws
// std::invalid_argument when j is not an object or the member has the wrong type.
template <class J, class T>
void Read(const J& j, std::string_view name, T& out) {
    if (!j.is_object()) throw std::invalid_argument("not a JSON object");
    const auto it = j.find(std::string(name));
    if (it == j.end() || it->is_null()) return;
    detail::ReadValue(*it, out, name);
}

// Writes member `name` (appended, so members come out in call order); an empty optional and
// an empty string are not written.
template <class J, class T>
void Write(J& j, std::string_view name, const T& value) {
    if constexpr (detail::IsOptional<T>::value) {
        if (value) Write(j, name, *value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.empty()) j[std::string(name)] = value;
    } else {
        j[std::string(name)] = value;
    }
}

// The record text: tab-indented, one member or element per line, invalid UTF-8 replaced.
std::string Dump(const nlohmann::ordered_json& j);

}  // namespace SaveJson

class GameInfo {
public:
    int currentStage = 1;  // the highest unlocked stage
    friend bool operator==(const GameInfo&, const GameInfo&) = default;
};

class GameAsset {
public:
    int MyGold = 0;
    int MyStar = 0;
    int MyReservesGold = 0;
    int ExchangesStar = 0;
    std::vector<int> MyItemCnt{2, 2, 2};
    std::vector<bool> CashItemCover{true, true, true};
    int FreeRewardnowindex = 0;

    // Sets entry idx of CashItemCover; an index outside the list is ignored.
    void SetItemCover(int idx, bool isCover);
    friend bool operator==(const GameAsset&, const GameAsset&) = default;
};

class GameOption {
public:
    bool GamePlayFirst = true;
    bool AdsFree = false;
    bool RateRecodeChk = false;
    bool Bg_Snd = true;
    bool Effect_Snd = true;
    friend bool operator==(const GameOption&, const GameOption&) = default;
};

class GameAchivenment {
public:
    int ClearStageIndex = 0;
    int StarIndex = 0;
    int ComboIndex = 0;
    int ClearPointIndex = 0;
    int BestScore = 0;
    friend bool operator==(const GameAchivenment&, const GameAchivenment&) = default;
};

// The stage records asked for in this run, by stage number, in the order they were first
// asked for. References to records stay valid while the cache lives.
class StageSaveCache {
public:
    StageSaveData* Find(int stage);
    const StageSaveData* Find(int stage) const;
    // Adds the record under stage (replacing an earlier one in place) and returns it.
    StageSaveData& Put(int stage, const StageSaveData& record);
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    void clear();
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

private:
    std::deque<StageSaveData> records_;
    std::unordered_map<int, size_t> index_;
};

class GameData {
public:
    static constexpr std::string_view sd_key = "SSD_";    // key prefix of stage records
    static constexpr std::string_view kPrefsKey = "GameData";

    GameInfo gameInfo;
    GameAsset gameAsset;
    GameOption gameOption;
    GameAchivenment gameAchivenment;
    StageSaveCache stageSaveDatas;  // not stored

    // Stores this save under "GameData" and writes the store to disk.
    bool SaveData() const;
    // The stored save; none when absent or unreadable.
    static std::unique_ptr<GameData> LoadData();

    // The cached record of the stage, else the stored one, else a new zeroed one (the last two
    // are cached with m_stageIdx = stage). Never fails.
    StageSaveData& SSD_GetData(int stage);
    static std::optional<StageSaveData> SSD_Load(int stage);
    // Sum of the best stars of stages 1 to gameInfo.currentStage (each fetched and cached).
    int TotalStarCount();
    bool IsAdFree() const { return gameOption.AdsFree; }

    // Any record as JSON in the encrypted store (then written to disk). T needs
    // to_json(nlohmann::ordered_json&, const T&).
    template <class T>
    static bool SaveToPlayerPrefs(std::string_view key, const T& obj) {
        const nlohmann::ordered_json j = obj;
        SecurityPlayerPrefs::SetString(key, SaveJson::Dump(j));
        return SecurityPlayerPrefs::Save();
    }

    // The record stored under key; none when absent, stored as "-1", or not JSON of T (then
    // "error Load Data " + key + the failure goes to the debug log). T needs
    // from_json(const nlohmann::json&, T&) and a default constructor.
    template <class T>
    static std::optional<T> LoadFromPlayerPrefs(std::string_view key) {
        std::string text = SecurityPlayerPrefs::GetString(key, "-1");
        if (text == "-1") return std::nullopt;
        try {
            if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
            const nlohmann::json j = nlohmann::json::parse(text);
            if (j.is_null()) return std::nullopt;
            T obj{};
            j.get_to(obj);
            return obj;
        } catch (const std::exception& e) {
            Util::Debug::LogError("error Load Data " + std::string(key) + e.what());
            return std::nullopt;
        }
    }
};

void to_json(nlohmann::ordered_json& j, const GameInfo& d);
void from_json(const nlohmann::json& j, GameInfo& d);
void to_json(nlohmann::ordered_json& j, const GameAsset& d);
void from_json(const nlohmann::json& j, GameAsset& d);
void to_json(nlohmann::ordered_json& j, const GameOption& d);
void from_json(const nlohmann::json& j, GameOption& d);
void to_json(nlohmann::ordered_json& j, const GameAchivenment& d);
void from_json(const nlohmann::json& j, GameAchivenment& d);
// The four stored parts; the stage-record cache is not part of it.
void to_json(nlohmann::ordered_json& j, const GameData& d);
void from_json(const nlohmann::json& j, GameData& d);
