// The meta-game through the play script: the binary runs headless on a prepared data folder
// and is driven as a player drives it (taps, the back key), then read back from its dumps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/core/GameData.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "support/PlayFixture.h"
#include "support/ScriptRun.h"
#include "support/SntpResponder.h"

namespace {

using nlohmann::json;

using testsupport::GameRun;

// Runs the game on a play script and judges it by its exit status, its output and the JSON dumps
// it leaves in the data folder. A test may first write a save with PrepareSave, which closes the
// store before Run starts the game; Dump then reads what that run wrote. Later runs in the same
// test see the data left by earlier ones, so their order matters. Status 0 means the script
// finished, while 3 is expected where the game quits before the script ends.
class MetaGameScriptTest : public testsupport::PlayFixture {
protected:
    // A later launch: the terms accepted, the first play done, this stage the highest open.
    void PrepareSave(int currentStage) {
        // Both the game data and the preferences go through the same store, so everything must be
        // written before it is closed below. Calling a setter after Close would come too late for
        // the run.
        GameData gd;
        gd.gameInfo.currentStage = currentStage;
        gd.gameOption.GamePlayFirst = false;
        gd.SaveData();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        SecurityPlayerPrefs::SetInt("CurrenLanguage", 1);  // English
        SecurityPlayerPrefs::Save();
        // From here on the game's runs own the store.
        engine::PlayerPrefs::Close();
    }
    // The fixed default seed keeps runs repeatable. A caller that passes its own options replaces
    // the whole string and has to repeat the seed.
    GameRun Run(const std::string& script, const std::string& options = "--seed 4", const std::string& env = "") {
        return testsupport::RunScript(dataDir, script, options, env);
    }
    json Dump(const std::string& name) const { return testsupport::ReadJson(dataDir / name); }
    static std::vector<std::string> Texts(const json& dump, const char* what) { return testsupport::Texts(dump, what); }
    static bool Has(const std::vector<std::string>& v, const std::string& s) { return testsupport::Contains(v, s); }
};

TEST_F(MetaGameScriptTest, AFirstLaunchWaitsForTheTermsAndEntersStageOneOnceTheyAreAccepted) {
    // No save is prepared, so this is a true first launch. The extra wait after the window appears
    // gives the start-up time to move on, which the first dump must show it has not done.
    GameRun r = Run("wait-window agreement_window 300\nwait 300\ndump wait.json\n"
                    "tap-text Accept\nwait-screen ThreeMatch 900\nwait-idle 1800\ndump play.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const json w = Dump("wait.json");
    EXPECT_EQ(w.at("screen"), "Main") << "the start-up waits behind the agreement";
    EXPECT_EQ(w.at("windows"), json::array({"agreement_window"}));
    EXPECT_TRUE(Has(Texts(w, "buttons"), "Decline"));
    const json p = Dump("play.json");
    EXPECT_EQ(p.at("stage"), 1);
    // Another window may be open on stage one, so only the agreement is ruled out. The empty check
    // comes first because index 0 needs an entry.
    EXPECT_TRUE(p.at("windows").empty() || p.at("windows")[0] != "agreement_window");
}

TEST_F(MetaGameScriptTest, DecliningTheTermsQuitsAndTheyAreAskedAgainNextTime) {
    GameRun r = Run("wait-window agreement_window 300\nkey back\nwait 30\ndump back.json\ntap-name decline\nwait 5\n");
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("line 6: the game has quit"), std::string::npos) << r.output;
    EXPECT_EQ(Dump("back.json").at("windows"), json::array({"agreement_window"})) << "the back key cannot dismiss it";
    // The same data folder is used again; had declining stored a consent, this window would not
    // appear.
    GameRun again = Run("wait-window agreement_window 300\n");
    EXPECT_EQ(again.status, 0) << again.output;
}

TEST_F(MetaGameScriptTest, ALaterLaunchShowsTheMapScrolledToTheCurrentStage) {
    PrepareSave(120);
    GameRun r = Run("wait-screen WorldMap 900\nwait 30\ndump map.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const json m = Dump("map.json");
    EXPECT_TRUE(m.at("windows").empty());
    const auto buttons = Texts(m, "buttons");
    EXPECT_TRUE(Has(buttons, "120")) << m.at("buttons").dump();
    EXPECT_TRUE(Has(buttons, "119"));
    // Has must compare whole texts here, as "120" and "119" both contain a "1".
    EXPECT_FALSE(Has(buttons, "1")) << "the top of the list is scrolled away";
    EXPECT_TRUE(Has(Texts(m, "labels"), "Level 120"));
}

TEST_F(MetaGameScriptTest, ALockedStageTakesNoTapAndTheCurrentOneStarts) {
    PrepareSave(3);
    // This first run only finds out where the buttons are. The second run uses the same save and
    // seed, so the map is laid out alike and the pixels still fit.
    ASSERT_EQ(Run("wait-screen WorldMap 900\nwait 30\ndump look.json\n").status, 0);
    // Where stage 5 (locked) shows; the play script will not tap a covered button by its text,
    // so the tap goes to its pixels as a finger would.
    int x = -1, y = -1;
    const json look = Dump("look.json");
    for (const json& b : look.at("buttons")) {
        if (b.value("text", "") == "5") {
            // The tap aims at the centre: a button at x 100 with width 80 gives 100 + 80 / 2 =
            // 140.
            x = b.at("x").get<int>() + b.at("w").get<int>() / 2;
            y = b.at("y").get<int>() + b.at("h").get<int>() / 2;
            EXPECT_FALSE(b.at("reachable")) << "the dump tells a covered stage button";
        }
        if (b.value("text", "") == "3") {
            EXPECT_TRUE(b.at("reachable"));
        }
    }
    // Still -1 if no button carried the text 5; the test stops here, since a tap at -1 would prove
    // nothing.
    ASSERT_GE(x, 0) << "stage 5 is on the map";
    // The dump between the two taps shows that the locked stage left the map in place before stage
    // 3 is started.
    GameRun r = Run("wait-screen WorldMap 900\nwait 30\ntap " + std::to_string(x) + " " + std::to_string(y) +
                    "\nwait 40\ndump locked.json\ntap-text 3\nwait-screen ThreeMatch 300\nwait 30\ndump play.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Dump("locked.json").at("screen"), "WorldMap");
    EXPECT_EQ(Dump("play.json").at("stage"), 3);
}

TEST_F(MetaGameScriptTest, TheBackKeyWalksTheWindowsAndAsksBeforeQuittingOnTheMap) {
    PrepareSave(2);
    // Back is pressed three times: it closes the coin window, then opens the quit question on the
    // bare map, then closes that question. Each press has its own dump.
    GameRun r = Run("wait-screen WorldMap 900\nwait 20\ntap-name coin_bank\nwait-window reserves_coin_window 60\n"
                    "key back\nwait 30\ndump bank.json\n"
                    "key back\nwait-window game_quit_window 60\ndump quit.json\n"
                    "key back\nwait 30\ndump kept.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Dump("bank.json").at("windows").empty()) << "the top window answers, nothing else";
    EXPECT_EQ(Dump("quit.json").at("windows"), json::array({"game_quit_window"}));
    const json kept = Dump("kept.json");
    EXPECT_TRUE(kept.at("windows").empty()) << "back on the quit window keeps playing";
    EXPECT_EQ(kept.at("screen"), "WorldMap");
}

TEST_F(MetaGameScriptTest, TheDailyRewardComesOncePerUtcDayOfTheServersClock) {
    PrepareSave(5);
    constexpr int64_t kJan5_0030 = 1893803400;  // 2030-01-05 00:30 UTC
    testsupport::SntpResponder server(kJan5_0030);
    const std::string opts = "--seed 4 --time-server 127.0.0.1:" + std::to_string(server.port());
    const std::string script = "wait-screen WorldMap 900\nwait 60\ndump day.json\n";
    // The cases run in order on one save. Starting at 00:30, 23 hours later is 23:30 on the same
    // day, and 24 hours later is 00:30 on the next.
    struct Case {
        int64_t serverTime;
        bool offered;
        const char* what;
    } cases[] = {
        {kJan5_0030, true, "the first visit of a day"},
        {kJan5_0030 + 23 * 3600, false, "later the same UTC day"},
        {kJan5_0030 + 24 * 3600, true, "the next UTC day"},
    };
    // -1 means no earlier run, so the first case has no balance to compare with.
    int coinsBefore = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.SetTime(c.serverTime);
        GameRun r = Run(script, opts);
        ASSERT_EQ(r.status, 0) << r.output;
        const json d = Dump("day.json");
        const bool offered = !d.at("windows").empty() && d.at("windows")[0] == "daily_reward_window";
        EXPECT_EQ(offered, c.offered) << d.at("windows").dump();
        const int coins = d.at("coins").get<int>();
        int boosters = 0;
        for (const json& b : d.at("boosters")) boosters += b.get<int>();
        if (coinsBefore >= 0 && !c.offered) {
            EXPECT_EQ(coins, coinsBefore) << "nothing granted twice";
        }
        if (c.offered) {
            // A reward may be coins or boosters, so either one satisfies the check. The max turns
            // the initial -1 into 0.
            EXPECT_TRUE(coins > std::max(coinsBefore, 0) || boosters > 0) << "the reward is granted as it opens";
        }
        coinsBefore = coins;
    }
    // Three launches must bring at least three requests in total; repeated requests are allowed.
    EXPECT_GE(server.requests(), 3);
}

}  // namespace
