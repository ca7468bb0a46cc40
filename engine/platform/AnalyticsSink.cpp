/*
 * Builds one JSON object per event, keeps it in memory and passes it to Append, which adds the
 * time and writes a line to the file. The analytics and attribution streams each have their own
 * gate, and a closed gate returns before anything is kept. Open clears consent and opt-in along
 * with the events, so those have to be set after it, not before.
 */
#include "engine/platform/AnalyticsSink.h"

#include <chrono>
#include <ctime>
#include <fstream>

#include "engine/core/Config.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

std::string UtcStamp() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
#if defined(_WIN32)
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

AnalyticsSink& AnalyticsSink::Get() {
    static AnalyticsSink sink;
    return sink;
}

void AnalyticsSink::Open(const std::filesystem::path& dataDir) {
    Reset();
    dir_ = dataDir;
    toFiles_ = Config::Get().GetBool("analytics_sink", true);
}

// Assigning a fresh object puts every field back to its header default: no consent, opted out,
// sharing limited, and an empty dir_ that keeps Append from writing until Open binds a folder.
void AnalyticsSink::Reset() { *this = AnalyticsSink{}; }

void AnalyticsSink::SetConsent(const AnalyticsConsent& consent) { consent_ = consent; }

void AnalyticsSink::LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
    if (!consent_ || !consent_->analyticsStorage) return;
    nlohmann::ordered_json line;
    line["event"] = name;
    if (!params.empty()) {
        // A parameter name given twice keeps its first position and takes the last value.
        nlohmann::ordered_json p = nlohmann::ordered_json::object();
        for (const AnalyticsParam& a : params)
            std::visit([&](const auto& v) { p[a.name] = v; }, a.value);
        line["params"] = std::move(p);
    }
    // The in-memory copy has to be taken first, because the next line moves the object away.
    analytics_.push_back(line);
    Append(kAnalyticsFile, std::move(line));
}

void AnalyticsSink::TrackEvent(const std::string& name) {
    if (!AttributionOpen()) return;
    nlohmann::ordered_json line;
    line["event"] = name;
    attribution_.push_back(line);
    Append(kAttributionFile, std::move(line));
}

void AnalyticsSink::TrackAdRevenue(const AdRevenueRecord& record) {
    if (!AttributionOpen()) return;
    nlohmann::ordered_json r;
    r["platform"] = record.platform;
    r["currency"] = record.currency;
    r["amount"] = record.amount;
    if (!record.network.empty()) r["network"] = record.network;
    nlohmann::ordered_json line;
    line["ad_revenue"] = std::move(r);
    attribution_.push_back(line);
    Append(kAttributionFile, std::move(line));
}

std::vector<std::string> AnalyticsSink::EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : analytics_) names.push_back(e["event"].get<std::string>());
    return names;
}

void AnalyticsSink::Append(const char* fileName, nlohmann::ordered_json line) {
    if (!toFiles_ || dir_.empty()) return;
    nlohmann::ordered_json stamped;
    // ordered_json keeps insertion order, so setting the time before the copy loop makes it the
    // first key.
    stamped["time"] = UtcStamp();
    for (auto& [k, v] : line.items()) stamped[k] = v;
    std::ofstream out(dir_ / fileName, std::ios::binary | std::ios::app);
    out << stamped.dump() << '\n';
    if (!out) Log::Warning(std::string("analytics: cannot append to ") + fileName);
}

}  // namespace engine
