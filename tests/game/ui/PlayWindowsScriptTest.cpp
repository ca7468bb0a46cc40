// The goals, pause, booster-buy and shop windows as a player reaches them: the game binary
// runs headless on a prepared data folder through the play script, and the tests read its
// dumps, its store and its frames.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/core/GameData.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/core/StageSaveData.h"
#include "game/presentation/TutorialManager.h"
#include "support/PlayFixture.h"
#include "support/ScriptRun.h"

namespace {

using nlohmann::json;
using testsupport::Contains;
using testsupport::HasButton;
using testsupport::Png;
using testsupport::Texts;

// Runs the game as scripted launches and checks what each run leaves in the data folder: JSON
// dumps, screenshots and the saved store. A test usually writes a save with Prepare, starts one or
// more runs with Play, then reads results through Dump, Stored or StoredRecord. Those steps share
// one folder and one preference store, so the store is closed before a run starts and opened again
// only for short reads. Several tests use a first run as a probe: its dump supplies a button
// position or a matching swap for the script of a second run. That works because both runs use the
// same seed and options.
struct Save {
    int stage = 5;                  // the highest open stage
    int coins = 0;
    // Counts by booster index. The purchase tests set index 0 to zero and then tap C_Item1, and
    // the bought boosters land at that same index.
    std::vector<int> boosters{2, 2, 2};
    int language = 1;               // English
};

class PlayWindowsScriptTest : public testsupport::PlayFixture {
protected:
    // A later launch: terms accepted, first play done, boosters unlocked.
    void Prepare(const Save& s) {
        // Builds the save from a default GameData, so fields not set here keep their defaults. The
        // preference store has to be open on entry, and it is closed on return: a test that calls
        // Prepare twice must open the store again in between.
        GameData gd;
        gd.gameInfo.currentStage = s.stage;
        gd.gameOption.GamePlayFirst = false;
        gd.gameOption.RateRecodeChk = true;  // no rating prompt on the map
        gd.gameAsset.MyGold = s.coins;
        gd.gameAsset.MyItemCnt = s.boosters;
        gd.gameAsset.CashItemCover = {false, false, false};
        gd.SaveData();
        // Acceptance and language are plain preferences outside GameData, so SaveData alone does
        // not cover them. The first goals test skips Prepare and therefore meets agreement_window
        // before anything else.
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        SecurityPlayerPrefs::SetInt("CurrenLanguage", s.language);
        SecurityPlayerPrefs::SetString(TutorialManager::kSeenKey, "|1|");  // stage 1's tutorial is done
        SecurityPlayerPrefs::Save();
        engine::PlayerPrefs::Close();  // the game's runs own the store from here on
    }
    testsupport::GameRun Play(const std::string& script, const std::string& options = "--seed 4") {
        // Options given by a caller replace the default string rather than adding to it. A test
        // that wants a stage must repeat the seed, as in "--seed 4 --stage 1", or the board no
        // longer matches its probe run.
        return testsupport::RunScript(dataDir, script, options);
    }
    json Dump(const std::string& name) const { return testsupport::ReadJson(dataDir / name); }
    std::unique_ptr<GameData> Stored() {
        // Opens the store just long enough to load and closes it before returning, so a later run
        // can own it again. The result may be null, which is why callers assert on it before
        // reading fields.
        engine::PlayerPrefs::Open(dataDir);
        auto d = GameData::LoadData();
        engine::PlayerPrefs::Close();
        return d;
    }
    std::optional<StageSaveData> StoredRecord(int stage) {
        // Same open, read and close pattern as Stored, for the record of one stage. An empty
        // optional means no record was loaded, so tests assert it before looking at the counters.
        engine::PlayerPrefs::Open(dataDir);
        auto r = GameData::SSD_Load(stage);
        engine::PlayerPrefs::Close();
        return r;
    }
    // The centre of a dumped button, as "X Y" for the script's tap.
    static std::string Centre(const json& dump, const std::string& name) {
        // Integer halves keep the point on a whole pixel: a button at x 100 with width 41 gives
        // 100 + 20 = 120. Tests use this where a script must tap a fixed spot even after the
        // button has stopped responding.
        for (const json& b : dump.at("buttons"))
            if (b.value("name", "") == name)
                return std::to_string(b.at("x").get<int>() + b.at("w").get<int>() / 2) + " " +
                       std::to_string(b.at("y").get<int>() + b.at("h").get<int>() / 2);
        // A helper that returns a value cannot use a fatal assertion, so the failure is recorded
        // and "0 0" keeps the script text well formed.
        ADD_FAILURE() << "no button " << name;
        return "0 0";
    }
    // A swap of two plain pieces that lines up three of a colour, as "swap X1 Y1 X2 Y2".
    static std::string MatchingSwap(const json& dump) {
        // The rows are copied into strings so that trial swaps can be made on them. They are
        // indexed row first, b[y][x], while the script's swap command takes x before y.
        std::vector<std::string> b;
        for (const json& row : dump.at("board")) b.push_back(row.get<std::string>());
        const auto plain = [](char c) { return std::string("RYGBPO").find(c) != std::string::npos; };
        // Cells outside the 9 x 9 board read as '#'. Since '#' is not one of the plain letters, a
        // run being counted ends at the border without separate edge checks.
        const auto at = [&b](int x, int y) { return y >= 0 && y < 9 && x >= 0 && x < 9 ? b[size_t(y)][size_t(x)] : '#'; };
        // Counts the run through one cell, first along the row and then along the column, walking
        // both ways from the cell. With R at x 0, 1 and 2 and the cell at x 2, n starts at 1, the
        // right walk adds 0 and the left walk adds 2, so 3 makes a line. The two directions are
        // not added together: two in a row plus two in a column is no match.
        const auto lineAt = [&](int x, int y) {
            const char c = at(x, y);
            for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                int n = 1;
                for (int k = 1; at(x + k * dx, y + k * dy) == c; ++k) ++n;
                for (int k = 1; at(x - k * dx, y - k * dy) == c; ++k) ++n;
                if (n >= 3) return true;
            }
            return false;
        };
        // Looking only right and down is enough, because the left and upper pairs were already
        // tried from the neighbouring cell. The scan order is fixed, so the same board gives the
        // same swap.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    const int x2 = x + dx, y2 = y + dy;
                    // Two equal letters are skipped because exchanging them leaves the board as it
                    // was. Anything outside the six letters is skipped too, so the chosen swap
                    // never depends on how another piece behaves.
                    if (!plain(at(x, y)) || !plain(at(x2, y2)) || at(x, y) == at(x2, y2)) continue;
                    // The trial swap is undone before the result is used. Without the second swap,
                    // later candidates would be judged on a board the game does not have. Both
                    // ends are checked, since either moved piece may complete the line.
                    std::swap(b[size_t(y)][size_t(x)], b[size_t(y2)][size_t(x2)]);
                    const bool hit = lineAt(x, y) || lineAt(x2, y2);
                    std::swap(b[size_t(y)][size_t(x)], b[size_t(y2)][size_t(x2)]);
                    if (hit)
                        return "swap " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x2) + " " +
                               std::to_string(y2);
                }
        ADD_FAILURE() << "no matching swap on the board";
        return "";
    }
    // The first swap that matches on stage 1 with this seed.
    std::string FirstSwap() {
        // Costs a whole extra run that only starts the stage and dumps its board. The answer fits
        // only runs with the same seed and stage. The run makes no move and does not leave the
        // stage, and the pause tests rely on that: they expect exactly one booked play afterwards.
        auto r = Play("wait-screen ThreeMatch\nwait-idle\ndump board.json\n", "--seed 4 --stage 1");
        EXPECT_EQ(r.status, 0) << r.output;
        return MatchingSwap(Dump("board.json"));
    }
};

// --- the goals window ----------------------------------------------------------------------

TEST_F(PlayWindowsScriptTest, TheGoalWindowShowsTheGoalsForThreeSecondsAndPlayStartsWhenItIsGone) {
    // The waits add up against the three-second limit at 60 frames a second: 20 + 140 = 160 frames
    // is about 2.7 s, with the window still up, and 40 more make 200 frames, about 3.3 s, which
    // leaves room for the close animation. Changing one wait moves all the dumps after it.
    auto r = Play(
        "wait-window agreement_window\ntap-name accept\nwait-window mission_window\nwait 20\ndump open.json\n"
        "wait 140\ndump later.json\nwait 40\ndump gone.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const json open = Dump("open.json");
    EXPECT_EQ(open.at("screen"), "ThreeMatch");
    EXPECT_EQ(open.at("match_state"), "PrepareGame") << "no play under the goals";
    const auto labels = Texts(open, "labels");
    EXPECT_TRUE(Contains(labels, "Goals"));
    EXPECT_TRUE(Contains(labels, "Clear these goals to win!"));
    ASSERT_FALSE(open.at("goals").empty());
    // The expected count comes from the dump's own goal list, so the check compares the label with
    // the match data and not with a number fixed in the test.
    EXPECT_TRUE(Contains(labels, std::to_string(open.at("goals")[0].at("left").get<int>()))) << "the goal's count";
    EXPECT_EQ(Dump("later.json").at("windows"), json::array({"mission_window"})) << "2.7 s: still up";
    const json gone = Dump("gone.json");
    EXPECT_TRUE(gone.at("windows").empty()) << "3 s and the close animation later";
    EXPECT_EQ(gone.at("match_state"), "Playing");
}

TEST_F(PlayWindowsScriptTest, WatchingTheGoalWindowsAdToItsEndAddsThreeMovesBeforePlayStarts) {
    // The save opens only stage 1, so the map's play button leads into it. The script then enters
    // through the map instead of the --stage option, which is the way a player meets the offer.
    Prepare({.stage = 1});
    auto r = Play(
        "wait-screen WorldMap\nwait 60\ntap-name play\nwait-window mission_window\nwait 20\ndump offer.json\n"
        "tap-name ad\nwait 20\ndump ad.json\nwait 320\ntap-name ad_close\nwait 10\ndump closing.json\n"
        "wait-idle\ndump playing.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const json offer = Dump("offer.json");
    ASSERT_TRUE(HasButton(offer, "ad")) << "a rewarded ad is ready, so the offer shows";
    EXPECT_TRUE(Contains(Texts(offer, "buttons"), "+3 Moves"));
    // Read before the ad starts, as the base for the later comparison. The test therefore holds
    // for whatever move count the stage has, and only the difference of three is fixed.
    const int moves = offer.at("moves_left");
    const json ad = Dump("ad.json");
    EXPECT_TRUE(HasButton(ad, "ad_close")) << "the ad shows";
    EXPECT_EQ(ad.at("windows")[0], "mission_window") << "the timer stopped: the window waits for the ad";
    // By this dump the window has been up for at least 20 + 20 + 320 + 10 = 370 frames, about 6 s
    // and well past its normal three. The match still prepares, so the time spent in the ad did
    // not start play.
    EXPECT_EQ(Dump("closing.json").at("match_state"), "PrepareGame") << "no play before the window has gone";
    const json playing = Dump("playing.json");
    EXPECT_TRUE(playing.at("windows").empty());
    EXPECT_EQ(playing.at("moves_left"), moves + 3);
    EXPECT_EQ(playing.at("match_state"), "Playing");
}

// --- the pause window ----------------------------------------------------------------------

TEST_F(PlayWindowsScriptTest, PauseReplayStartsTheStageAgainWithFullMovesAndBooksAFailedPlay) {
    Prepare({.stage = 1});
    const std::string swap = FirstSwap();
    // The swap command is spliced in as its own script line. One move is spent before the replay
    // so that a reset to full moves can be told apart from a stage that was simply left alone.
    auto r = Play("wait-screen ThreeMatch\nwait-idle\ndump start.json\n" + swap +
                      "\nwait-idle\ndump moved.json\ntap-name Pause\nwait-window pause_window\nwait 20\n"
                      "dump paused.json\ntap-name replay\nwait-window mission_window\nwait 5\ndump replayed.json\n"
                      "wait-idle\ndump again.json\n",
                  "--seed 4 --stage 1");
    ASSERT_EQ(r.status, 0) << r.output;
    const int full = Dump("start.json").at("moves_left");
    EXPECT_EQ(Dump("moved.json").at("moves_left"), full - 1) << "the swap took a move";
    const json paused = Dump("paused.json");
    EXPECT_TRUE(paused.at("input_locked") == false);
    // The captions may be dumped as labels or as button texts, depending on how each one is built,
    // so either list satisfies the check.
    for (const char* text : {"Paused", "Resume", "Retry", "Quit"})
        EXPECT_TRUE(Contains(Texts(paused, "labels"), text) || Contains(Texts(paused, "buttons"), text)) << text;
    const json replayed = Dump("replayed.json");
    EXPECT_EQ(replayed.at("stage"), 1);
    EXPECT_EQ(replayed.at("moves_left"), full) << "the stage starts again with its full moves";
    EXPECT_EQ(replayed.at("score"), 0);
    EXPECT_EQ(Dump("again.json").at("match_state"), "Playing");
    auto rec = StoredRecord(1);
    ASSERT_TRUE(rec);
    // One replay writes one play and one failure into the totals. The separate in-a-row counter
    // stays at 0 because it depends on the moves left: 19 is far above the limit of five that the
    // replay test in PlayWindowsTest.cpp covers.
    EXPECT_EQ(rec->m_totalPlayCnt, 1) << "the left play is booked";
    EXPECT_EQ(rec->m_totalFailCnt, 1);
    EXPECT_EQ(rec->m_failCnt, 0) << "19 moves were left: no failure in a row";
}

TEST_F(PlayWindowsScriptTest, PauseHoldsTheBoardResumeGivesItBackAndQuitReachesTheMap) {
    Prepare({.stage = 1});
    const std::string swap = FirstSwap();
    // The same swap is sent twice: under the pause window, where it must be ignored, and again
    // after resume. The second one can only match if the first left the board untouched, so 20 and
    // then 19 moves prove both halves. The back key later opens the pause window a second time for
    // the quit.
    auto r = Play("wait-screen ThreeMatch\nwait-idle\ntap-name Pause\nwait-window pause_window\nwait 20\n" + swap +
                      "\nwait 30\ndump held.json\ntap-name music\ntap-name sound\nwait 5\ntap-name resume\nwait 30\n" +
                      swap + "\nwait-idle\ndump resumed.json\nkey back\nwait-window pause_window\nwait 20\n"
                      "tap-name quit\nwait-screen WorldMap\nwait 30\ndump map.json\n",
                  "--seed 4 --stage 1");
    ASSERT_EQ(r.status, 0) << r.output;
    const json held = Dump("held.json");
    EXPECT_EQ(held.at("moves_left"), 20) << "a swap under the pause window does nothing";
    EXPECT_EQ(held.at("windows"), json::array({"pause_window"}));
    EXPECT_EQ(Dump("resumed.json").at("moves_left"), 19) << "after resume the board takes the swap";
    const json map = Dump("map.json");
    EXPECT_EQ(map.at("screen"), "WorldMap");
    EXPECT_TRUE(map.at("windows").empty());
    auto d = Stored();
    ASSERT_TRUE(d);
    // Each switch was tapped once, so a saved value of off shows that the change reached the store
    // and was still there after the stage was left.
    EXPECT_FALSE(d->gameOption.Bg_Snd) << "the music switch is saved";
    EXPECT_FALSE(d->gameOption.Effect_Snd) << "the sound switch is saved";
    auto rec = StoredRecord(1);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->m_totalFailCnt, 1) << "quitting books the play as failed";
}

// --- buying boosters -----------------------------------------------------------------------

TEST_F(PlayWindowsScriptTest, BuyingBoostersWithTooFewCoinsOpensTheShopAndClosingItGivesTheBoardBack) {
    // 399 is one coin below the hammer's price of 400, the closest balance that must still be
    // refused.
    Prepare({.stage = 1, .coins = 399, .boosters = {0, 2, 2}});
    const std::string swap = FirstSwap();
    auto r = Play("wait-screen ThreeMatch\nwait-idle\ntap-name C_Item1\nwait-window item_buy_window\nwait 20\n"
                  "dump offer.json\ntap-name buy\nwait-window shop_window\nwait 20\ndump shop.json\n"
                  "key back\nwait 30\ndump closed.json\n" + swap + "\nwait-idle\ndump played.json\n",
                  "--seed 4 --stage 1");
    ASSERT_EQ(r.status, 0) << r.output;
    const json offer = Dump("offer.json");
    const auto labels = Texts(offer, "labels");
    EXPECT_TRUE(Contains(labels, "More Boosters"));
    EXPECT_TRUE(Contains(labels, "400")) << "the hammer's price from the price table";
    const json shop = Dump("shop.json");
    // The list holds the shop alone, so the booster window has already gone when the shop is up.
    // Closing the shop with the back key then leads straight to the board and not back to the
    // offer.
    EXPECT_EQ(shop.at("windows"), json::array({"shop_window"}));
    EXPECT_EQ(shop.at("coins"), 399) << "nothing is taken";
    EXPECT_EQ(shop.at("boosters"), json::array({0, 2, 2}));
    EXPECT_TRUE(Contains(Texts(shop, "labels"), "399")) << "the shop shows the balance";
    EXPECT_TRUE(Dump("closed.json").at("windows").empty());
    EXPECT_EQ(Dump("played.json").at("moves_left"), 19) << "the board takes swaps again";
}

TEST_F(PlayWindowsScriptTest, BuyingBoostersTakesThePriceAndAddsFourEvenWhenTheButtonIsTappedTwice) {
    // 900 coins would cover two purchases. If the second tap counted, the run would end with 100
    // coins and eight boosters instead of 500 and four, so the balance alone reveals a double
    // sale.
    Prepare({.stage = 1, .coins = 900, .boosters = {0, 2, 2}});
    // This probe run stops at the offer without buying, so the second run starts from the same 900
    // coins and finds the button in the same place.
    auto first = Play("wait-screen ThreeMatch\nwait-idle\ntap-name C_Item1\nwait-window item_buy_window\nwait 20\n"
                      "dump offer.json\n",
                      "--seed 4 --stage 1");
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string buy = Centre(Dump("offer.json"), "buy");
    // The second tap lands during the close animation.
    auto r = Play("wait-screen ThreeMatch\nwait-idle\ntap-name C_Item1\nwait-window item_buy_window\nwait 20\n"
                  "tap " + buy + "\nwait 2\ntap " + buy + "\nwait 30\ndump bought.json\n",
                  "--seed 4 --stage 1");
    ASSERT_EQ(r.status, 0) << r.output;
    const json bought = Dump("bought.json");
    EXPECT_EQ(bought.at("coins"), 500) << "one price of 400, though the coins would pay twice";
    EXPECT_EQ(bought.at("boosters"), json::array({4, 2, 2}));
    EXPECT_TRUE(bought.at("windows").empty()) << "no shop: the coins were enough";
    auto d = Stored();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->gameAsset.MyGold, 500) << "saved";
    EXPECT_EQ(d->gameAsset.MyItemCnt, (std::vector<int>{4, 2, 2}));
}

// --- the shop ------------------------------------------------------------------------------

TEST_F(PlayWindowsScriptTest, TheShopsFreeCoinsPayOncePerCoolTimeAndCountUpOnTheBalance) {
    Prepare({.coins = 1000});
    // The probe stops at the confirm dialog. No ad is watched and no cool time starts, so the
    // second run can still claim the coins.
    auto first = Play("wait-screen WorldMap\nwait 60\ntap-name coin_plus\nwait-window shop_window\nwait 20\n"
                      "tap-name shop_free_coins\nwait-window two_button_window\nwait 20\ndump confirm.json\n");
    ASSERT_EQ(first.status, 0) << first.output;
    const json confirm = Dump("confirm.json");
    EXPECT_TRUE(Contains(Texts(confirm, "labels"), "Free Reward"));
    const std::string ok = Centre(confirm, "ok");
    std::string countUp;
    // Builds six pairs of "wait 1" and a dump, up0.json to up5.json. Placed right after the ad
    // closes, they sample the balance frame by frame while it is still counting.
    for (int i = 0; i < 6; ++i) countUp += "wait 1\ndump up" + std::to_string(i) + ".json\n";
    auto r = Play("wait-screen WorldMap\nwait 60\ntap-name coin_plus\nwait-window shop_window\nwait 20\n"
                  "tap-name shop_free_coins\nwait-window two_button_window\nwait 20\n"
                  "tap " + ok + "\nwait 2\ntap " + ok + "\nwait 20\ndump ad.json\nwait 320\ntap-name ad_close\n" +
                  countUp + "wait 30\ndump paid.json\ntap-name shop_free_coins\nwait 20\ndump again.json\n"
                  "key back\nwait 30\ndump map.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(HasButton(Dump("ad.json"), "ad_close")) << "the ad shows";
    // The balance counts up in steps of 50 before it shows the grouped total.
    std::vector<std::string> shown;
    // A gain of 200 counts in steps of 50, so the labels pass 1050, 1100, 1150 and 1200 without a
    // separator. The settled total has one, "1,200", so these strings appear only during the
    // count. A step seen in two dumps is counted twice, and two sightings are enough, which leaves
    // room for small shifts in timing.
    for (int i = 0; i < 6; ++i) {
        const auto labels = Texts(Dump("up" + std::to_string(i) + ".json"), "labels");
        for (const char* v : {"1050", "1100", "1150", "1200"})
            if (Contains(labels, v)) shown.push_back(v);
    }
    EXPECT_GE(shown.size(), 2u) << "count-up steps seen";
    const json paid = Dump("paid.json");
    EXPECT_EQ(paid.at("coins"), 1200) << "200 coins, once";
    const auto labels = Texts(paid, "labels");
    EXPECT_TRUE(Contains(labels, "1,200"));
    // The dump comes 36 frames after the ad is closed, so one second or two may have ticked off
    // the three minutes. Both texts are accepted.
    EXPECT_TRUE(Contains(labels, "02:59") || Contains(labels, "02:58")) << "the cool time runs";
    const json again = Dump("again.json");
    // The earlier tap on the same button opened two_button_window. Here the shop is the only
    // window, so the tap did not even reach the confirmation.
    EXPECT_EQ(again.at("windows"), json::array({"shop_window"})) << "within the cool time: nothing";
    EXPECT_EQ(again.at("coins"), 1200);
    EXPECT_TRUE(Contains(Texts(Dump("map.json"), "buttons"), "1,200") ||
                Contains(Texts(Dump("map.json"), "labels"), "1,200"))
        << "the top bar shows the new balance";
    auto d = Stored();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->gameAsset.MyGold, 1200);
}

// --- screenshots ---------------------------------------------------------------------------

// A window pixel of a point of the UI's 1136-unit reference height (the window is 540 x 960).
std::pair<int, int> Px(float x, float y) { return {int(270 + x * 960.0f / 1136), int(480 - y * 960.0f / 1136)}; }

TEST_F(PlayWindowsScriptTest, EveryWindowDrawsInEnglishKoreanAndArabic) {
    // The key becomes the prefix of the screenshot names, such as "ko_shop.png", and the value is
    // the language index stored by Prepare.
    const std::map<std::string, int> languages = {{"en", 1}, {"ko", 0}, {"ar", 6}};
    const char* windows[] = {"shop", "mission", "buy", "pause"};
    for (auto& [code, index] : languages) {
        SCOPED_TRACE(code);
        // Prepare closes the store at its end, so from the second language on it has to be opened
        // again before a new save can be written.
        engine::PlayerPrefs::Open(dataDir);
        Prepare({.stage = 1, .coins = 1234, .boosters = {0, 3, 5}, .language = index});
        const std::string s = code + "_";
        // One run visits all four windows in the order shop, mission, buy, pause. The back key
        // between them matters: on the goals window it lets play begin, and wait-idle then holds
        // the script until the board is ready for the booster button.
        auto r = Play("wait-screen WorldMap\nwait 30\ntap-name coin_plus\nwait-window shop_window\nwait 30\n"
                      "shot " + s + "shop.png\nkey back\nwait 30\ntap-name play\nwait-window mission_window\nwait 30\n"
                      "shot " + s + "mission.png\nkey back\nwait-idle\ntap-name C_Item1\nwait-window item_buy_window\n"
                      "wait 30\nshot " + s + "buy.png\nkey back\nwait 30\ntap-name Pause\nwait-window pause_window\n"
                      "wait 30\nshot " + s + "pause.png\n");
        ASSERT_EQ(r.status, 0) << r.output;
        // The pictures are kept before any pixel is checked, so they can still be looked at when a
        // check further down fails.
        for (const char* w : windows) testsupport::KeepArtifact(dataDir / (s + w + ".png"), "play_windows", s + w + ".png");
    }
    for (const char* w : windows) {
        SCOPED_TRACE(w);
        Png en(dataDir / (std::string("en_") + w + ".png")), ko(dataDir / (std::string("ko_") + w + ".png")),
            ar(dataDir / (std::string("ar_") + w + ".png"));
        ASSERT_TRUE(en && ko && ar);
        for (const Png* shot : {&en, &ko, &ar}) {
            const std::string name = w;
            if (name == "shop") {
                // Px turns this into pixel (134, 268): 270 - 160 * 0.845 = 134.8 and 480 - 250 *
                // 0.845 = 268.7, both cut to whole numbers. Positive y points up in UI units but
                // down in the picture, hence the subtraction. High red, medium green and low blue
                // describe the gold of the coin.
                auto [x, y] = Px(-160, 250);  // the balance's coin
                EXPECT_GT(shot->R(x, y), 200);
                EXPECT_GT(shot->G(x, y), 110);
                EXPECT_LT(shot->B(x, y), 120);
            } else if (name == "mission") {
                auto [x, y] = Px(0, 30);  // stage 1's goal: red pieces, drawn as the red heart
                EXPECT_GT(shot->R(x, y), 180);
                EXPECT_LT(shot->G(x, y), 110);
            } else if (name == "buy") {
                auto [x, y] = Px(0, 110);  // the hammer's picture
                // The box reaches 30 pixels to each side of the point, so the check does not hang
                // on one pixel. A missing picture would leave the bright frame showing and push
                // the value over the limit.
                EXPECT_LT(shot->Brightness(x - 30, y - 30, 60, 60), 200) << "a picture, not the cream frame";
            } else {
                auto [x, y] = Px(-100, 310);  // the sound switch's face
                EXPECT_LT(shot->Brightness(x - 25, y - 25, 50, 50), 210) << "a face, not the cream frame";
            }
        }
        // The texts: the window's captions differ between the languages.
        int koDiffer = 0, arDiffer = 0;
        // Compares every second pixel in both directions, a quarter of the picture. Only
        // brightness jumps above 60 count, so slight differences in shading are ignored, and more
        // than 100 such samples are needed before the captions are taken as different. The loop
        // uses the English picture's size for all three.
        for (int y = 0; y < en.h(); y += 2)
            for (int x = 0; x < en.w(); x += 2) {
                koDiffer += std::abs(en.Brightness(x, y) - ko.Brightness(x, y)) > 60;
                arDiffer += std::abs(en.Brightness(x, y) - ar.Brightness(x, y)) > 60;
            }
        EXPECT_GT(koDiffer, 100) << "Korean texts";
        EXPECT_GT(arDiffer, 100) << "Arabic texts";
    }
}

}  // namespace
