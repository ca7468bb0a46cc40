// The end of a stage as a player meets it: the game binary runs headless on a play script.
// A first launch plays stage 1 to its clear (one lightning booster on a red piece meets its
// goal) and takes the result window's next stage or play again; a level file with 3 moves runs
// out of them, and its continue offer is taken or declined. Screenshots of each window in
// English, Korean and Arabic are checked by their pixels and kept as test artefacts.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/core/GameData.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "support/PlayFixture.h"
#include "support/ScriptRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::GameRun;
using testsupport::HasLabel;
using testsupport::Png;
using testsupport::ReadJson;
using testsupport::RunScript;

const std::string kLevelFile = std::string(CRUMBFALL_SOURCE_DIR) + "/tests/game/ui/fixtures/three_moves.txt";

// A swap of two plain neighbours that lines up three, read from a dump's board; "" for none.
std::string FindSwap(const json& dump) {
    std::vector<std::string> g;
    for (const json& row : dump.at("board")) g.push_back(row.get<std::string>());
    auto at = [&](int x, int y) { return x >= 0 && x < 9 && y >= 0 && y < 9 ? g[size_t(y)][size_t(x)] : '#'; };
    auto plain = [](char c) { return std::string("RYGBPO").find(c) != std::string::npos; };
    auto lines = [&](int x, int y) {
        const char c = at(x, y);
        int h = 1, v = 1;
        for (int i = x - 1; at(i, y) == c; --i) ++h;
        for (int i = x + 1; at(i, y) == c; ++i) ++h;
        for (int j = y - 1; at(x, j) == c; --j) ++v;
        for (int j = y + 1; at(x, j) == c; ++j) ++v;
        return h >= 3 || v >= 3;
    };
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                const int x2 = x + dx, y2 = y + dy;
                if (x2 > 8 || y2 > 8 || !plain(at(x, y)) || !plain(at(x2, y2))) continue;
                std::swap(g[size_t(y)][size_t(x)], g[size_t(y2)][size_t(x2)]);
                const bool hit = lines(x, y) || lines(x2, y2);
                std::swap(g[size_t(y)][size_t(x)], g[size_t(y2)][size_t(x2)]);
                if (hit)
                    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x2) + " " +
                           std::to_string(y2);
            }
    return "";
}

class EndWindowsScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("crumbfall-end-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A fresh data folder for each run.
    fs::path Fresh(const std::string& name) {
        fs::path d = root / name;
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }
    static std::string Lang(const std::string& code) { return code == "en" ? "" : " --lang " + code; }

    // --- first launch, stage 1 -------------------------------------------------------------
    static constexpr const char* kFirstLaunch =
        "wait-window agreement_window\ntap-name accept\nwait-window mission_window\ndump goals.json\nwait-idle\n"
        "key back\nwait 5\n";  // skips stage 1's tutorial page
    // The script up to the result window: a lightning booster on a red piece of stage 1.
    std::string ToResult(const std::string& lang) {
        fs::path probe = Fresh("probe_" + lang);
        // A tutorial page on stage 1 is skipped with the back key first.
        std::string skip;
        json board;
        for (int page = 0; page < 4; ++page) {
            GameRun r = RunScript(Fresh("probe_" + lang), std::string(kFirstLaunch) + skip + "dump board.json\n",
                                  "--seed 5" + Lang(lang));
            EXPECT_EQ(r.status, 0) << r.output;
            board = ReadJson(probe / "board.json");
            if (!board.value("tutorial", false)) break;
            skip += "key back\nwait 20\n";
        }
        std::string cell;
        for (int y = 0; y < 9 && cell.empty(); ++y)
            for (int x = 0; x < 9 && cell.empty(); ++x)
                if (board.at("board").at(size_t(y)).get<std::string>()[size_t(x)] == 'R')
                    cell = std::to_string(x) + " " + std::to_string(y);
        EXPECT_FALSE(cell.empty()) << "a red piece on stage 1";
        return std::string(kFirstLaunch) + skip + "booster lightning " + cell +
               "\nwait-window game_result_window 3000\nwait 240\ndump result.json\nshot result.png\n";
    }

    // --- the level file with 3 moves ----------------------------------------------------------
    // Three swaps that each make a line, found from the board before each one.
    std::string ThreeMoves() {
        if (!swaps.empty()) return swaps;
        std::string lines;
        for (int move = 0; move < 3; ++move) {
            fs::path d = Fresh("swaps");
            GameRun r = RunScript(d, "wait-screen ThreeMatch\nwait-idle\n" + lines + "dump board.json\n",
                                  "--seed 5 --stage-file '" + kLevelFile + "'");
            EXPECT_EQ(r.status, 0) << r.output;
            const std::string swap = FindSwap(ReadJson(d / "board.json"));
            EXPECT_FALSE(swap.empty()) << "a move on the board, move " << move;
            lines += "swap " + swap + "\n" + (move < 2 ? "wait-idle\n" : "");
        }
        swaps = lines;
        return swaps;
    }
    std::string ToContinue() {
        return "wait-screen ThreeMatch\nwait-idle\n" + ThreeMoves() +
               "wait-window game_continue_window 3000\nwait 30\ndump continue.json\nshot continue.png\n";
    }
    GameRun RunFile(const fs::path& d, const std::string& script, const std::string& lang = "en") {
        return RunScript(d, script, "--seed 5 --stage-file '" + kLevelFile + "'" + Lang(lang));
    }

    fs::path root;
    std::string swaps;
};

// The coins of a first clear with `stars` stars.
int FirstClearCoins(int stars) { return std::array<int, 4>{0, 5, 15, 30}[size_t(std::clamp(stars, 0, 3))]; }

TEST_F(EndWindowsScriptTest, AFirstLaunchClearsStageOneAndGoesOnToStageTwo) {
    fs::path d = Fresh("road");
    GameRun r = RunScript(d, ToResult("en") + "tap-name next\nwait-window mission_window\ndump next.json\n", "--seed 5");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadJson(d / "goals.json").at("windows").at(0), "mission_window");
    const json result = ReadJson(d / "result.json");
    ASSERT_EQ(result.at("windows").at(0), "game_result_window");
    const int stars = std::max(1, result.at("stars").get<int>());
    EXPECT_GE(stars, 1);
    EXPECT_TRUE(HasLabel(result, "Level 1"));
    EXPECT_TRUE(HasLabel(result, "+" + std::to_string(FirstClearCoins(stars)))) << "the coins of the new stars";
    EXPECT_EQ(result.at("coins"), FirstClearCoins(stars));
    EXPECT_EQ(result.at("stars_wallet"), stars);
    EXPECT_TRUE(HasLabel(result, std::to_string(100 * stars) + "\n/3,000")) << "the bank after the coin flights";
    const json next = ReadJson(d / "next.json");
    EXPECT_EQ(next.at("windows").at(0), "mission_window");
    EXPECT_EQ(next.at("stage"), 2);
    EXPECT_EQ(next.at("coins"), FirstClearCoins(stars)) << "nothing paid twice";
}

TEST_F(EndWindowsScriptTest, PlayAgainFromTheResultWindowStartsStageOneOverAndPaysNothingMore) {
    fs::path d = Fresh("again");
    GameRun r = RunScript(d, ToResult("en") + "tap-name retry\nwait-window mission_window\nwait-idle\ndump again.json\n",
                          "--seed 5");
    ASSERT_EQ(r.status, 0) << r.output;
    const json result = ReadJson(d / "result.json");
    const json again = ReadJson(d / "again.json");
    EXPECT_EQ(again.at("stage"), 1);
    EXPECT_EQ(again.at("moves_left"), 20);
    EXPECT_EQ(again.at("score"), 0);
    EXPECT_EQ(again.at("coins"), result.at("coins"));
}

TEST_F(EndWindowsScriptTest, RunningOutOfMovesOffersAFreeContinueThatAddsFiveMoves) {
    fs::path d = Fresh("continue");
    GameRun r = RunFile(d, ToContinue() + "tap-name continue\nwait-idle\ndump after.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const json offer = ReadJson(d / "continue.json");
    EXPECT_EQ(offer.at("windows").at(0), "game_continue_window");
    EXPECT_EQ(offer.at("moves_left"), 0);
    EXPECT_TRUE(HasLabel(offer, "FREE")) << "a level below stage 21 continues for free";
    EXPECT_TRUE(HasLabel(offer, "Out of moves! Keep playing with 5 extra moves?"));
    const json after = ReadJson(d / "after.json");
    EXPECT_TRUE(after.at("windows").empty());
    EXPECT_EQ(after.at("moves_left"), 5);
    EXPECT_EQ(after.at("coins"), offer.at("coins"));
}

TEST_F(EndWindowsScriptTest, ALevelFileGoesByItsFileNameAndThePauseWindowsRetryStartsTheFileOver) {
    fs::path d = Fresh("pause_retry");
    const std::string firstSwap = ThreeMoves().substr(0, ThreeMoves().find('\n') + 1);
    GameRun r = RunFile(d, "wait-screen ThreeMatch\nwait-idle\n" + firstSwap +
                               "wait-idle\ndump moved.json\nkey back\nwait-window pause_window\ntap-name replay\n"
                               "wait-window mission_window\nwait-idle\ndump replay.json\nshot replay.png\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const json moved = ReadJson(d / "moved.json");
    EXPECT_EQ(moved.at("moves_left"), 2);
    EXPECT_TRUE(HasLabel(moved, "Stage three_moves")) << "the play screen names the file, not stage 0";
    EXPECT_FALSE(HasLabel(moved, "Stage 0"));
    const json replay = ReadJson(d / "replay.json");
    EXPECT_EQ(replay.at("screen"), "ThreeMatch") << "not the world map: the file is no packaged stage";
    EXPECT_TRUE(replay.at("windows").empty());
    EXPECT_EQ(replay.at("moves_left"), 3) << "the level file starts over";
    EXPECT_EQ(replay.at("score"), 0);
    EXPECT_TRUE(HasLabel(replay, "Stage three_moves"));
}

TEST_F(EndWindowsScriptTest, DecliningTheContinueEndsAtGameOverAndTheMapOrAReplay) {
    fs::path d = Fresh("decline");
    GameRun r = RunFile(d, ToContinue() +
                               "tap-name give_up\nwait-window game_over_window\nwait 30\ndump over.json\n"
                               "tap-name map\nwait-screen WorldMap\ndump map.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const json over = ReadJson(d / "over.json");
    EXPECT_EQ(over.at("windows").at(0), "game_over_window");
    EXPECT_TRUE(HasLabel(over, "So close! Don't give up, try this level again."));
    const json map = ReadJson(d / "map.json");
    EXPECT_EQ(map.at("screen"), "WorldMap");
    EXPECT_TRUE(map.at("windows").empty());

    fs::path d2 = Fresh("replay");
    r = RunFile(d2, ToContinue() + "key back\nwait-window game_over_window\nwait 30\n"
                                   "tap-name retry\nwait-idle\ndump replay.json\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const json replay = ReadJson(d2 / "replay.json");
    EXPECT_TRUE(replay.at("windows").empty());
    EXPECT_EQ(replay.at("screen"), "ThreeMatch");
    EXPECT_EQ(replay.at("moves_left"), 3) << "the level file starts over";
    EXPECT_EQ(replay.at("score"), 0);
}

// Above stage 20 a continue is paid from the second failure of a play on. The game runs on a
// copy of the resources whose stage 21 is the 3-move level and whose ad network does not
// answer, so the first continue (a video offer with no video) is free.
class PaidContinueScriptTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        root = dataDir / "work";
        res = root / "resources";
        fs::create_directories(root);
        fs::copy(CRUMBFALL_RESOURCES_DIR, res, fs::copy_options::recursive);
        fs::create_directories(root / "assets/stages/A");
        fs::copy_file(kLevelFile, root / "assets/stages/A/21.txt");
        const fs::path pack = fs::path(CRUMBFALL_BINARY).parent_path() / "pack";
        const std::string cmd = "'" + pack.string() + "' --quiet --assets '" + (root / "assets").string() +
                                "' --config '" + CRUMBFALL_SOURCE_DIR + "/config' --out '" + (root / "packed").string() +
                                "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        fs::copy_file(root / "packed/Data/Stage/21.zip", res / "Data/Stage/21.zip", fs::copy_options::overwrite_existing);
        json settings = ReadJson(res / "config/settings.json");
        settings["ad_network_reachable"] = false;
        std::ofstream(res / "config/settings.json") << settings.dump(2);
        // A later launch with stage 21 open and 600 coins.
        GameData gd;
        gd.gameInfo.currentStage = 22;
        gd.gameOption.GamePlayFirst = false;
        gd.gameOption.RateRecodeChk = true;
        gd.gameAsset.MyGold = 600;
        gd.SaveData();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        SecurityPlayerPrefs::Save();
        engine::PlayerPrefs::Close();  // the game's runs own the store from here on
        save = root / "save";
        fs::create_directories(save);
        for (const fs::directory_entry& e : fs::directory_iterator(dataDir))
            if (e.path() != root) fs::copy(e.path(), save / e.path().filename(), fs::copy_options::recursive);
    }
    // Runs the script on a fresh copy of the prepared save.
    GameRun Run(const std::string& script, const fs::path& d) {
        fs::remove_all(d);
        fs::copy(save, d, fs::copy_options::recursive);
        return RunScript(d, script, "--seed 5 --stage 21", "", res);
    }
    // `count` more swaps that each make a line, after `script`, each found from the board.
    std::string Swaps(const std::string& script, int count, bool lastWaits) {
        std::string lines;
        for (int move = 0; move < count; ++move) {
            GameRun r = Run(script + lines + "dump board.json\n", root / "swaps");
            EXPECT_EQ(r.status, 0) << r.output;
            const std::string swap = FindSwap(ReadJson(root / "swaps/board.json"));
            EXPECT_FALSE(swap.empty()) << "a move on the board, move " << move;
            lines += "swap " + swap + "\n" + (move + 1 < count || lastWaits ? "wait-idle\n" : "");
        }
        return lines;
    }
    fs::path root, res, save;
};

TEST_F(PaidContinueScriptTest, AboveStageTwentyTheSecondContinueTakesItsPriceFromTheWallet) {
    std::string script = "wait-screen ThreeMatch\nwait-idle\n";
    script += Swaps(script, 3, false);
    script += "wait-window game_continue_window 3000\nwait 30\ndump first.json\ntap-name continue\nwait-idle\n";
    script += Swaps(script, 5, false);
    script += "wait-window game_continue_window 3000\nwait 30\ndump second.json\ntap-name continue\nwait-idle\n"
              "dump after.json\n";
    const fs::path d = root / "run";
    GameRun r = Run(script, d);
    ASSERT_EQ(r.status, 0) << r.output;
    const json first = ReadJson(d / "first.json");
    EXPECT_EQ(first.at("stage"), 21);
    EXPECT_FALSE(HasLabel(first, "FREE"));
    EXPECT_FALSE(HasLabel(first, "600")) << "no balance for a video offer";
    const json second = ReadJson(d / "second.json");
    EXPECT_EQ(second.at("windows").at(0), "game_continue_window");
    EXPECT_EQ(second.at("coins"), 600) << "the first continue was free";
    EXPECT_TRUE(HasLabel(second, "500")) << "the price of a second failure";
    EXPECT_TRUE(HasLabel(second, "600")) << "the balance";
    const json after = ReadJson(d / "after.json");
    EXPECT_TRUE(after.at("windows").empty());
    EXPECT_EQ(after.at("coins"), 100);
    EXPECT_EQ(after.at("moves_left"), 5);
}

// --- screenshots ---------------------------------------------------------------------------

// The centre of a dumped button in window pixels.
std::pair<int, int> Centre(const json& dump, const std::string& name) {
    for (const json& b : dump.at("buttons"))
        if (b.value("name", "") == name)
            return {b.at("x").get<int>() + b.at("w").get<int>() / 2, b.at("y").get<int>() + b.at("h").get<int>() / 2};
    ADD_FAILURE() << "no button " << name;
    return {0, 0};
}

// Pixels in a box that differ between two frames.
int Differ(const Png& a, const Png& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(a.h(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(a.w(), x1); ++x)
            n += std::abs(a.R(x, y) - b.R(x, y)) + std::abs(a.G(x, y) - b.G(x, y)) + std::abs(a.B(x, y) - b.B(x, y)) > 60;
    return n;
}

TEST_F(EndWindowsScriptTest, EveryEndWindowDrawsInEnglishKoreanAndArabic) {
    const std::vector<std::string> langs = {"en", "ko", "ar"};
    for (const std::string& lang : langs) {
        SCOPED_TRACE(lang);
        fs::path d = Fresh("shots_" + lang);
        GameRun r = RunScript(d, ToResult(lang), "--seed 5" + Lang(lang));
        ASSERT_EQ(r.status, 0) << r.output;
        r = RunFile(d, ToContinue() + "tap-name give_up\nwait-window game_over_window\nwait 30\ndump over.json\nshot over.png\n",
                    lang);
        ASSERT_EQ(r.status, 0) << r.output;
        for (const char* w : {"result", "continue", "over"}) {
            ASSERT_TRUE(Png(d / (std::string(w) + ".png"))) << w;
            testsupport::KeepArtifact(d / (std::string(w) + ".png"), "end-windows", lang + "_" + w + ".png");
        }
    }
    auto shot = [&](const std::string& lang, const char* w) { return Png(root / ("shots_" + lang) / (std::string(w) + ".png")); };
    auto dump = [&](const std::string& lang, const char* w) {
        return ReadJson(root / ("shots_" + lang) / (std::string(w) + ".json"));
    };
    for (const std::string& lang : langs) {
        SCOPED_TRACE(lang);
        // The result window: its middle star is filled (gold, where the empty star is grey),
        // 562 units above the next button and 190 to its left (0.845 pixels a unit).
        {
            Png p = shot(lang, "result");
            auto [nx, ny] = Centre(dump(lang, "result"), "next");
            const int sx = nx - int(190 * 0.845f), sy = ny - int(562 * 0.845f);
            int gold = 0;
            for (int y = sy - 15; y <= sy + 15; ++y)
                for (int x = sx - 15; x <= sx + 15; ++x) gold += p.R(x, y) > 220 && p.G(x, y) > 150 && p.B(x, y) < 120;
            EXPECT_GT(gold, 300) << "the middle star is earned";
        }
        // The continue button is mint and the game-over window shows its broken heart, 320
        // units above its retry button and 125 to its left.
        {
            Png p = shot(lang, "continue");
            auto [cx, cy] = Centre(dump(lang, "continue"), "continue");
            int mint = 0;
            for (int x = cx - 100; x <= cx + 100; ++x) mint += p.G(x, cy + 30) > p.R(x, cy + 30) + 40;
            EXPECT_GT(mint, 80) << "the continue button";
        }
        {
            Png p = shot(lang, "over");
            auto [rx, ry] = Centre(dump(lang, "over"), "retry");
            const int hx = rx - int(125 * 0.845f), hy = ry - int(320 * 0.845f);
            int red = 0;
            for (int y = hy - 20; y <= hy + 20; ++y)
                for (int x = hx - 30; x <= hx + 30; ++x) red += p.R(x, y) > 200 && p.G(x, y) < 140 && p.B(x, y) < 170;
            EXPECT_GT(red, 200) << "the broken heart";
        }
    }
    // The texts change with the language: the result window's buttons, the continue window's
    // offer and the game-over window's message.
    for (const char* w : {"result", "continue", "over"}) {
        SCOPED_TRACE(w);
        Png en = shot("en", w), ko = shot("ko", w), ar = shot("ar", w);
        EXPECT_GT(Differ(en, ko, 0, 0, 540, 960), 300);
        EXPECT_GT(Differ(en, ar, 0, 0, 540, 960), 300);
    }
}

}  // namespace
