// The local analytics and attribution services: where an analytics service and an attribution service
// would receive the game's events, this sink writes one JSON line per event into the data
// folder ("analytics.jsonl" and "attribution.jsonl"). Nothing leaves the machine.
//
// Analytics lines: {"time": "2026-12-27T22:10:05Z", "event": "Stage_Play",
//                   "params": {"Stage": 1, "Count": 1}}   (parameters in the order given)
// Attribution lines: {"time": …, "event": "StageClear_50"} or
//                    {"time": …, "ad_revenue": {"platform", "currency", "amount", "network"}}
//
// Consent: the analytics service records an event only once its analytics-storage consent is
// granted; until the game has set the consent types nothing is recorded (events are dropped,
// not queued, as a service without consent drops them). The attribution service records only
// while the player is opted in and data sharing is not limited.
//
// The setting "analytics_sink" (default true) switches the files off; the in-memory copy that
// tests read is kept either way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

struct AnalyticsParam {
    std::string name;
    std::variant<int64_t, double, std::string> value;
};

struct AnalyticsConsent {
    bool adStorage = false;
    bool analyticsStorage = false;
    bool adUserData = false;
    bool adPersonalization = false;
};

struct AdRevenueRecord {
    std::string platform;
    std::string currency;
    double amount = 0;
    std::string network;  // empty: not set
};

class AnalyticsSink {
public:
    static constexpr const char* kAnalyticsFile = "analytics.jsonl";
    static constexpr const char* kAttributionFile = "attribution.jsonl";

    static AnalyticsSink& Get();

    // Starts a run: forgets what was recorded, binds the sink to a data folder and reads the
    // "analytics_sink" setting.
    void Open(const std::filesystem::path& dataDir);
    // Forgets the folder, the consent and the recorded events (tests, a new run).
    void Reset();

    // --- analytics service
    void SetConsent(const AnalyticsConsent& consent);
    const std::optional<AnalyticsConsent>& consent() const { return consent_; }
    void LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params = {});

    // --- attribution service
    void SetDataSharingLimited(bool limited) { sharingLimited_ = limited; }
    bool IsTrackingStopped() const { return trackingStopped_; }
    void SetTrackingStopped(bool stopped) { trackingStopped_ = stopped; }
    void SetOptIn(bool optIn) { optedIn_ = optIn; }
    bool optedIn() const { return optedIn_; }
    void TrackEvent(const std::string& name);
    void TrackAdRevenue(const AdRevenueRecord& record);

    // What was recorded this run, in order (the same objects the files hold, without "time").
    const std::vector<nlohmann::ordered_json>& analyticsEvents() const { return analytics_; }
    const std::vector<nlohmann::ordered_json>& attributionEvents() const { return attribution_; }
    // The names of the recorded analytics events, in order.
    std::vector<std::string> EventNames() const;

private:
    void Append(const char* fileName, nlohmann::ordered_json line);
    bool AttributionOpen() const { return optedIn_ && !sharingLimited_ && !trackingStopped_; }

    std::filesystem::path dir_;
    bool toFiles_ = true;
    std::optional<AnalyticsConsent> consent_;
    bool sharingLimited_ = true;
    bool trackingStopped_ = false;
    bool optedIn_ = false;
    std::vector<nlohmann::ordered_json> analytics_;
    std::vector<nlohmann::ordered_json> attribution_;
};

}  // namespace engine
