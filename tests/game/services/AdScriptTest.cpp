// The consent gate and the house adverts as a player meets them: the game run headless by the
// play script, with the local ad network's settings changed in a copy of the resources.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/res/TestTempDir.h"
#include "support/ScriptRun.h"

namespace {

using nlohmann::json;
using testsupport::TestTempDir;

// The built resources with some settings changed: links to every entry but config/.
std::filesystem::path ResourcesWith(const TestTempDir& dir, const json& settings) {
    const std::filesystem::path src = CRUMBFALL_RESOURCES_DIR, out = dir / "resources";
    // The config folder is a real directory and everything else a link. Were config linked too,
    // writing the settings below would change the built resources for every other test.
    std::filesystem::create_directories(out / "config");
    for (const auto& e : std::filesystem::directory_iterator(src))
        if (e.path().filename() != "config") std::filesystem::create_symlink(e.path(), out / e.path().filename());
    std::ifstream in(src / "config" / "settings.json");
    json s = json::parse(in);
    // Replaces or adds the given top-level keys and keeps the rest. An empty object leaves the
    // built settings as they are.
    s.update(settings);
    // The unnamed stream is closed at the end of this statement, so the file is complete before a
    // game is started on the returned path.
    std::ofstream(out / "config" / "settings.json") << s.dump(2);
    return out;
}

using testsupport::HasButton;
using testsupport::Png;
using testsupport::ReadJson;

// The game's data goes to its own subfolder, apart from the resources copy and the dumps. Calls
// with the same `dir` share that data, so a second call is a later launch by the same player. The
// log is appended, not replaced.
int RunGame(const TestTempDir& dir, const std::filesystem::path& resources, const std::string& script, std::string& output) {
    const testsupport::GameRun r = testsupport::RunScript(dir / "data", script, "--seed 5", "", resources);
    output += r.output;
    return r.status;
}

// A file that does not exist gives an empty list, just like an empty file, so a session that
// recorded nothing needs no special case. A line that is not valid JSON throws and fails the test.
std::vector<json> JsonLines(const std::filesystem::path& p) {
    std::vector<json> out;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(json::parse(line));
    return out;
}

// Uses UTC, so the result does not depend on the machine's time zone. 1 March 2026 gives
// "26-03-01", eight characters, which fits the buffer with its terminator.
std::string TodayYyMmDd() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%y-%m-%d", &tm);
    return buf;
}

TEST(ConsentScript, InsideTheRegionAFirstLaunchAsksAndBothAnswersLeadIntoStageOne) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accept" : "decline");
        TestTempDir dir;
        const auto res = ResourcesWith(dir, {{"ad_consent_geography", "gdpr"}});
        // Full paths put the dumps and frames beside the data folder. The bare names used in the
        // tutorial tests would be looked for in the folder the game runs on.
        auto p = [&](const char* f) { return (dir / f).string(); };
        const std::string script = "wait-window agreement_window\ntap-name accept\nwait-window consent_window\nwait 20\n"
                                   "shot " + p("window.png") + "\ndump " + p("window.json") +
                                   "\ntap-name consent\nwait 20\nshot " + p("form.png") + "\ndump " + p("form.json") +
                                   "\ntap-name " + (accept ? "consent_accept" : "consent_decline") +
                                   "\nwait-screen ThreeMatch\nwait 30\ndump " + p("play.json") + "\n";
        std::string out;
        ASSERT_EQ(RunGame(dir, res, script, out), 0) << out;
        EXPECT_TRUE(HasButton(ReadJson(dir / "window.json"), "leave"));
        const json form = ReadJson(dir / "form.json");
        EXPECT_TRUE(HasButton(form, "consent_accept") && HasButton(form, "consent_decline")) << form.dump();
        EXPECT_EQ(ReadJson(dir / "play.json").at("stage"), 1);

        // The form's shade darkens the screen round its sheet.
        Png window(dir / "window.png"), shaded(dir / "form.png");
        ASSERT_TRUE(window.s && shaded.s);
        // The same pixel near the corner, outside the sheet, must lose more than half its
        // brightness: 300 before the form opens means less than 150 with it.
        EXPECT_LT(shaded.Brightness(20, 60) * 2, window.Brightness(20, 60));

        // Read after the game has ended, so this is what a next launch would find. The answer is
        // stored as strings of 0 and 1, in which the position names the purpose or the vendor.
        const json prefs = ReadJson(dir / "data" / "shared_prefs.json");
        EXPECT_EQ(prefs.at("IABTCF_gdprApplies"), 1);
        EXPECT_EQ(prefs.at("IABTCF_PurposeConsents").get<std::string>().substr(0, 1), accept ? "1" : "0");
        // Positions count from 0, so this is the 755th character. A string too short to hold it
        // throws, which fails the test rather than passing as a refusal.
        EXPECT_EQ(prefs.at("IABTCF_VendorConsents").get<std::string>().at(754), accept ? '1' : '0');

        // The first session's analytics: exactly these, and nothing without consent.
        const auto events = JsonLines(dir / "data" / "analytics.jsonl");
        if (accept) {
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0].at("event"), "daily_first_open");
            EXPECT_EQ(events[0].at("params"), json({{"date", TodayYyMmDd()}}));
            EXPECT_EQ(events[1].at("event"), "Stage_Enter_0001");
            EXPECT_FALSE(events[1].contains("params"));
        } else {
            EXPECT_TRUE(events.empty());
        }
    }
}

TEST(ConsentScript, OutsideTheRegionNoWindowOpensAndTheSessionIsRecorded) {
    TestTempDir dir;
    const auto res = ResourcesWith(dir, json::object());
    const std::string script = "wait-window agreement_window\ntap-name accept\nwait-screen ThreeMatch\nwait 30\n";
    std::string out;
    ASSERT_EQ(RunGame(dir, res, script, out), 0) << out;
    // The script has no step for a consent window, so the log is searched as well: the name must
    // not turn up anywhere in it.
    EXPECT_EQ(out.find("consent_window"), std::string::npos);
    const auto events = JsonLines(dir / "data" / "analytics.jsonl");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].at("event"), "Stage_Enter_0001");
}

TEST(AdScript, TheWorldMapCoinAdPaysOnlyWhenWatchedToItsEnd) {
    // The frames come on top of the 20 waited before the advert's dump, so the close button is
    // tapped about 350 frames in for the watched case and about 80 for the other.
    struct Case {
        const char* name;
        int watchFrames;
        bool paid;
    } cases[] = {{"watched", 330, true}, {"closed early", 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTempDir dir(std::string("crumbfall-ad-") + (c.paid ? "paid" : "early"));
        const auto res = ResourcesWith(dir, json::object());
        auto p = [&](const char* f) { return (dir / f).string(); };
        std::string out;
        // A first launch (into stage 1), then a later one that opens the world map.
        ASSERT_EQ(RunGame(dir, res, "wait-window agreement_window\ntap-name accept\nwait-screen ThreeMatch\n", out), 0) << out;
        // The coins are dumped before the offer is opened and again 120 frames after the close,
        // which leaves time for a payment to arrive. The same directory is used as for the first
        // launch, as a new player would be led into stage 1 and not to the map.
        const std::string script = "wait-screen WorldMap\nwait 90\ndump " + p("map.json") +
                                   "\ntap-name free_coins\nwait-window two_button_window\ntap-name ok\nwait 20\nshot " +
                                   p("ad.png") + "\ndump " + p("ad.json") + "\nwait " + std::to_string(c.watchFrames) + "\nshot " + p("end.png") +
                                   "\ntap-name ad_close\nwait 120\ndump " + p("after.json") + "\n";
        out.clear();
        ASSERT_EQ(RunGame(dir, res, script, out), 0) << out;
        const json ad = ReadJson(dir / "ad.json");
        EXPECT_TRUE(HasButton(ad, "ad_close")) << ad.dump();
        Png shot(dir / "ad.png");
        ASSERT_TRUE(shot.s);
        EXPECT_LT(shot.Brightness(8, 480), 200) << "the advert's dark surround";
        const int before = ReadJson(dir / "map.json").at("coins"), after = ReadJson(dir / "after.json").at("coins");
        // Only the direction is checked for a paid advert, so a change to the size of the reward
        // does not break the test. Without payment the balance must be exactly the same.
        if (c.paid)
            EXPECT_GT(after, before);
        else
            EXPECT_EQ(after, before);
    }
}

}  // namespace
