// Build settings: one flat JSON object read from a file (config/settings.json in the repo, copied
// by the packer to <resources>/config/settings.json).
//
// Keys used by the game (values are build secrets or ids: never log them):
//   archive_password_hex   hex digits of the UTF-16LE bytes of the data-archive password
//                          (engine::PasswordFromHex turns it into the UTF-8 password)
//   store_pass_phrase_1    30 characters, lower-case letters and digits (the store's key derivation)
//   store_pass_phrase_2    38 characters, letters of both cases and digits (the store's key derivation)
//   store_salt             the 8-byte salt as 16 hex digits (read it with GetHexBytes)
//   time_server_enabled    false: no network time check
//   time_server_host       SNTP host; empty = no network time check (headless runs ask only a
//                          loopback host unless one is given on the command line)
//   time_server_port       123
//   time_server_timeout_ms the query's time-out (at most 3000)
//   network_reachable      false: nothing leaves the machine
//   privacy_url, terms_url, support_email, social_url, other_games_url
//   ad_unit_banner, ad_unit_interstitial, ad_unit_rewarded, ad_unit_mrec, ad_quality_key
//   games_service_app_id
//   ad_network_reachable, ad_consent_geography, ad_init_fails, ad_load_fails, ad_fill_seconds,
//   ad_show_fails, ad_show_never_reports, ad_length_seconds, ad_consent_form_fails,
//   ad_screen_dpi          the local ad network (engine/platform/LocalAdNetwork.h)
//   analytics_sink         false: no analytics files (engine/platform/AnalyticsSink.h)
//   product_name, app_version   the app's name and version (options window, support mail)
//   store_page_url         the game's page in the store (the review flow opens it)
//   store_update, store_review  what the local store answers (engine/platform/AppStore.h)
//   games_cloud_folder     where the local games service keeps the account and saved games;
//                          empty = "<data dir>/cloud" (engine/platform/GamesService.h)
//   games_sign_in          the local sign-in's answer: accept, fail, cancel or none
//   games_service_ids      optional object: GPGSIds constant name -> identifier
//
// Getters give the default when the key is missing or holds another JSON type. Nothing throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Config {
public:
    // Loads the file into the process-wide instance. On failure (missing, not JSON, not an
    // object) the instance is left empty, an error naming the file is logged, and false returned.
    static bool Load(const std::filesystem::path& path);
    // The same from a JSON text (tests).
    static bool LoadFromString(std::string_view json);
    static Config& Get();

    bool IsLoaded() const { return loaded_; }
    const std::filesystem::path& Path() const { return path_; }
    bool Has(std::string_view key) const;

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    // Integer values only (a JSON number without fraction that fits an int).
    int GetInt(std::string_view key, int defaultValue = 0) const;
    double GetDouble(std::string_view key, double defaultValue = 0.0) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    // A string of hex digits as bytes; std::nullopt when missing or not hex.
    std::optional<std::vector<uint8_t>> GetHexBytes(std::string_view key) const;

    const nlohmann::json& Json() const { return json_; }
    void Clear();

private:
    const nlohmann::json* Find(std::string_view key) const;

    nlohmann::json json_ = nlohmann::json::object();
    std::filesystem::path path_;
    bool loaded_ = false;
};

}  // namespace engine
