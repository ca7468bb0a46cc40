/*
 * Holds one process-wide JSON object and reads typed values from it. Both loaders clear the
 * instance first and store the parsed object only once it has proved valid, so a failed load
 * leaves no old settings behind. The getters look a key up through Find and check its JSON type
 * before converting.
 */
#include "engine/core/Config.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/res/Resources.h"

namespace engine {

Config& Config::Get() {
    static Config instance;
    return instance;
}

void Config::Clear() {
    // An empty object rather than a null value, so lookups need no special case before a load.
    json_ = nlohmann::json::object();
    path_.clear();
    loaded_ = false;
}

bool Config::LoadFromString(std::string_view text) {
    Config& c = Get();
    c.Clear();
    // With exceptions off, a syntax error comes back as a discarded value, tested below.
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Config: the settings are not a JSON object");
        return false;
    }
    c.json_ = std::move(j);
    c.loaded_ = true;
    return true;
}

bool Config::Load(const std::filesystem::path& path) {
    Config& c = Get();
    c.Clear();
    auto text = Resources::ReadWholeFile(path);
    if (!text) {
        Log::Error("Config: cannot read " + path.string());
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Config: " + path.string() + " is not a JSON object");
        return false;
    }
    c.json_ = std::move(j);
    c.path_ = path;
    c.loaded_ = true;
    Log::Info("Config: loaded " + path.string());
    return true;
}

// The pointer leads into json_ and is invalid after the next load or Clear.
const nlohmann::json* Config::Find(std::string_view key) const {
    if (!json_.is_object()) return nullptr;
    auto it = json_.find(key);
    return it == json_.end() ? nullptr : &*it;
}

bool Config::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

std::string Config::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto* v = Find(key);
    if (!v || !v->is_string()) return std::string(defaultValue);
    return v->get<std::string>();
}

int Config::GetInt(std::string_view key, int defaultValue) const {
    const auto* v = Find(key);
    if (!v) return defaultValue;
    // 5.0 is stored as a floating-point number and so gives the default.
    if (v->is_number_integer()) {
        const auto i = v->get<int64_t>();
        // Checked as unsigned first, because 18446744073709551615 would turn into -1 as int64_t
        // and pass the range test below.
        if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(std::numeric_limits<int>::max()))
            return defaultValue;
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return defaultValue;
        return int(i);
    }
    return defaultValue;
}

double Config::GetDouble(std::string_view key, double defaultValue) const {
    const auto* v = Find(key);
    // Integers are accepted too: 3 reads as 3.0.
    if (!v || !v->is_number()) return defaultValue;
    return v->get<double>();
}

bool Config::GetBool(std::string_view key, bool defaultValue) const {
    const auto* v = Find(key);
    // Numbers and strings do not count: 1 or "true" gives the default.
    if (!v || !v->is_boolean()) return defaultValue;
    return v->get<bool>();
}

std::optional<std::vector<uint8_t>> Config::GetHexBytes(std::string_view key) const {
    const auto* v = Find(key);
    if (!v || !v->is_string()) return std::nullopt;
    return crypto::HexDecode(v->get_ref<const std::string&>());
}

}  // namespace engine
