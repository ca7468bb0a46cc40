// The consent gate and the house adverts as a player meets them: the game run headless by the
// play script, with the local ad network's settings changed in a copy of the resources.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/res/TestTempDir.h"

namespace {

using nlohmann::json;
using testsupport::TestTempDir;

// The built resources with some settings changed: links to every entry but config/.
std::filesystem::path ResourcesWith(const TestTempDir& dir, const json& settings) {
    const std::filesystem::path src = CRUMBFALL_RESOURCES_DIR, out = dir / "resources";
    std::filesystem::create_directories(out / "config");
    for (const auto& e : std::filesystem::directory_iterator(src))
        if (e.path().filename() != "config") std::filesystem::create_symlink(e.path(), out / e.path().filename());
    std::ifstream in(src / "config" / "settings.json");
    json s = json::parse(in);
    s.update(settings);
    std::ofstream(out / "config" / "settings.json") << s.dump(2);
    return out;
}

int RunGame(const TestTempDir& dir, const std::filesystem::path& resources, const std::string& script, std::string& output) {
    const auto file = dir / "script.txt";
    TestTempDir::Write(file, script);
    const std::string cmd = std::string(CRUMBFALL_BINARY) + " --headless --seed 5 --resources '" + resources.string() +
                            "' --data-dir '" + (dir / "data").string() + "' --script '" + file.string() + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return -1;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    const int raw = pclose(pipe);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

json ReadJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    return json::parse(in, nullptr, false);
}

std::vector<json> JsonLines(const std::filesystem::path& p) {
    std::vector<json> out;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(json::parse(line));
    return out;
}

struct Png {
    SDL_Surface* s = nullptr;
    explicit Png(const std::filesystem::path& p) {
        if (SDL_Surface* raw = IMG_Load(p.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Png() { SDL_FreeSurface(s); }
    int Brightness(int x, int y) const {
        const uint32_t px = static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
        return int((px >> 16) & 255) + int((px >> 8) & 255) + int(px & 255);
    }
};

bool HasButton(const json& dump, const std::string& name) {
    for (const json& b : dump.at("buttons"))
        if (b.at("name") == name) return true;
    return false;
}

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
        EXPECT_LT(shaded.Brightness(20, 60) * 2, window.Brightness(20, 60));

        const json prefs = ReadJson(dir / "data" / "shared_prefs.json");
        EXPECT_EQ(prefs.at("IABTCF_gdprApplies"), 1);
        EXPECT_EQ(prefs.at("IABTCF_PurposeConsents").get<std::string>().substr(0, 1), accept ? "1" : "0");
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
    EXPECT_EQ(out.find("consent_window"), std::string::npos);
    const auto events = JsonLines(dir / "data" / "analytics.jsonl");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].at("event"), "Stage_Enter_0001");
}

TEST(AdScript, TheWorldMapCoinAdPaysOnlyWhenWatchedToItsEnd) {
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
        if (c.paid)
            EXPECT_GT(after, before);
        else
            EXPECT_EQ(after, before);
    }
}

}  // namespace
