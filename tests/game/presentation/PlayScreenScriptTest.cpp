// The in-play screen through the play script: the binary plays a stage headless as a player
// would (swaps, the booster and pause buttons) and is read back from its dumps and frames. The
// frames of the screen in English, Korean and Arabic are kept under
// build/test-artifacts/play_screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/core/GameData.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "support/PlayFixture.h"
#include "support/ScriptRun.h"

namespace {

using nlohmann::json;
using testsupport::HasLabel;
using testsupport::Png;

struct Swap {
    int x1, y1, x2, y2;
};

// A swap of two neighbours that lines up three or more pieces of `colour` (board rows as dumped).
std::optional<Swap> FindSwap(std::vector<std::string> rows, char colour) {
    auto at = [&](int x, int y) { return y >= 0 && y < 9 && x >= 0 && x < 9 ? rows[size_t(y)][size_t(x)] : '#'; };
    auto lines = [&](int x, int y) {
        if (at(x, y) != colour) return false;
        int h = 1, v = 1;
        for (int i = x - 1; at(i, y) == colour; --i) ++h;
        for (int i = x + 1; at(i, y) == colour; ++i) ++h;
        for (int i = y - 1; at(x, i) == colour; --i) ++v;
        for (int i = y + 1; at(x, i) == colour; ++i) ++v;
        return h >= 3 || v >= 3;
    };
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                const int x2 = x + dx, y2 = y + dy;
                if (x2 > 8 || y2 > 8) continue;
                std::swap(rows[size_t(y)][size_t(x)], rows[size_t(y2)][size_t(x2)]);
                const bool ok = lines(x, y) || lines(x2, y2);
                std::swap(rows[size_t(y)][size_t(x)], rows[size_t(y2)][size_t(x2)]);
                if (ok) return Swap{x, y, x2, y2};
            }
    return std::nullopt;
}

// Colour letters of a board, as the dump writes them, to the level file's colour names.
const char* ColourName(char c) {
    switch (c) {
        case 'R': return "RED";
        case 'Y': return "YELLOW";
        case 'G': return "GREEN";
        case 'B': return "BLUE";
        case 'P': return "PURPLE";
        case 'O': return "ORANGE";
        default: return "Rnd";
    }
}

class PlayScreenScriptTest : public testsupport::PlayFixture {
protected:
    // A player past the first launch, in the given language, with boosters unlocked.
    void PrepareSave(int language, std::vector<int> boosters = {2, 2, 2}, bool covered = false, bool adsFree = false) {
        GameData gd;
        gd.gameInfo.currentStage = 1;
        gd.gameOption.GamePlayFirst = false;
        gd.gameOption.AdsFree = adsFree;
        gd.gameAsset.MyItemCnt = std::move(boosters);
        gd.gameAsset.CashItemCover = {covered, covered, covered};
        gd.SaveData();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        SecurityPlayerPrefs::SetInt("CurrenLanguage", language);
        SecurityPlayerPrefs::Save();
        engine::PlayerPrefs::Close();
    }
    // A new data folder, as on a first install, then the save above.
    void FreshSave(int language, std::vector<int> boosters = {2, 2, 2}, bool adsFree = false) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        std::filesystem::create_directories(dataDir);
        ASSERT_TRUE(PrepareRuntime(CRUMBFALL_RESOURCES_DIR, dataDir));
        engine::PlayerPrefs::Open(dataDir);
        PrepareSave(language, std::move(boosters), false, adsFree);
    }
    std::string lang = "en";  // the display language of the runs
    int stage = 1;
    std::filesystem::path stageFile;  // played instead of `stage` when set

    // A level of our own, kept beside the data folder: a plain 9 x 9 field of the four colours
    // red, yellow, green and blue (or the board given as rows of colour letters), `moves`
    // moves, and a goal of 60 red pieces that none of these tests reaches.
    void UseStageFile(int moves, const std::vector<std::string>& rows = {}) {
        std::ifstream in(std::filesystem::path(CRUMBFALL_SOURCE_DIR) / "assets/stages/A/1.txt");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        json level = json::parse(text);
        level["panels"] = json::array();
        for (int i = 0; i < 81; ++i)
            level["panels"].push_back({{"listinfo", {{{"paneltype", "Default_Full"}, {"defence", -1}, {"value", 0}}}}});
        level["items"] = std::vector<std::string>(81, "Normal");
        level["colors"] = json::array();
        for (int i = 0; i < 81; ++i)
            level["colors"].push_back(rows.empty() ? "Rnd" : ColourName(rows[size_t(i / 9)][size_t(i % 9)]));
        level["appearColor"] = rows.empty() ? json{true, true, true, true, false, false} : json{true, true, true, true, true, true};
        level["limit_Move"] = moves;
        level["missionInfo"] = {{{"type", "OrderN"}, {"kind", "Red"}, {"count", 60}}};
        stageFile = dataDir.parent_path() / (dataDir.filename().string() + "-level.txt");
        std::ofstream(stageFile) << level.dump();
    }
    void TearDown() override {
        std::error_code ec;
        if (!stageFile.empty()) std::filesystem::remove(stageFile, ec);
        PlayFixture::TearDown();
    }

    // Runs a script on the stage (seed 3) from the point where it waits for a swap; "dump X"
    // and "shot X" write into the data folder.
    int Run(const std::string& body, std::string* output = nullptr) {
        const std::string where = stageFile.empty() ? "--stage " + std::to_string(stage) : "--stage-file '" + stageFile.string() + "'";
        const testsupport::GameRun r = testsupport::RunScript(
            dataDir, "wait-screen ThreeMatch 900\nwait-idle 1800\n" + body, where + " --seed 3 --lang " + lang);
        if (output) *output = r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        return r.status;
    }
    json Dump(const std::string& name) const { return testsupport::ReadJson(dataDir / name); }
    std::vector<std::string> Board(const json& d) const { return d.at("board").get<std::vector<std::string>>(); }
    // Keeps a frame as a test artefact.
    void Keep(const std::string& shot, const std::string& as) const {
        testsupport::KeepArtifact(dataDir / shot, "play_screen", as);
    }
    static std::string SwapLine(const Swap& s) {
        return "swap " + std::to_string(s.x1) + " " + std::to_string(s.y1) + " " + std::to_string(s.x2) + " " +
               std::to_string(s.y2) + "\n";
    }
    // The window-pixel box of the first visible label showing `text` whose top lies in
    // [minY, maxY).
    static std::optional<std::array<int, 4>> LabelBox(const json& d, const std::string& text, int minY = 0,
                                                      int maxY = 960) {
        for (const json& l : d.at("labels"))
            if (l.value("text", "") == text && l.at("y").get<int>() >= minY && l.at("y").get<int>() < maxY)
                return std::array<int, 4>{l.at("x").get<int>(), l.at("y").get<int>(), l.at("w").get<int>(),
                                          l.at("h").get<int>()};
        return std::nullopt;
    }
    // Pixels of a box that pass a colour test.
    template <class Test>
    static int Count(const Png& png, std::array<int, 4> box, Test test) {
        int n = 0;
        for (int y = std::max(0, box[1]); y < std::min(png.h(), box[1] + box[3]); ++y)
            for (int x = std::max(0, box[0]); x < std::min(png.w(), box[0] + box[2]); ++x)
                n += test(png.R(x, y), png.G(x, y), png.B(x, y));
        return n;
    }
};

TEST_F(PlayScreenScriptTest, AtTheStartTheScreenShowsTheStagesGoalsMovesAndScore) {
    PrepareSave(1);
    ASSERT_EQ(Run("wait 30\ndump start.json\n"), 0);
    const json d = Dump("start.json");
    const json& hud = d.at("hud");
    ASSERT_EQ(hud.at("goals").size(), d.at("goals").size());
    ASSERT_FALSE(d.at("goals").empty());
    EXPECT_EQ(hud.at("goals")[0].at("label"), std::to_string(d.at("goals")[0].at("left").get<int>()));
    EXPECT_EQ(hud.at("goals")[0].at("icon"), "item_01") << "a red goal";
    EXPECT_EQ(hud.at("moves"), std::to_string(d.at("moves_left").get<int>()));
    EXPECT_EQ(hud.at("score"), "0");
    EXPECT_EQ(hud.at("stars"), 0);
    EXPECT_FALSE(hud.at("moves_warning"));
    EXPECT_TRUE(HasLabel(d, "Stage 1"));
    EXPECT_TRUE(HasLabel(d, "Moves"));
}

TEST_F(PlayScreenScriptTest, ACountingSwapLowersMovesAndTheGoalAsTheSlotShowsAndTheScoreLabelReachesTheScore) {
    PrepareSave(1);
    ASSERT_EQ(Run("dump before.json\n"), 0);
    const json before = Dump("before.json");
    const std::optional<Swap> s = FindSwap(Board(before), 'R');
    ASSERT_TRUE(s) << "stage 1 with seed 3 has a red line to make";
    const std::string swap = "swap " + std::to_string(s->x1) + " " + std::to_string(s->y1) + " " +
                             std::to_string(s->x2) + " " + std::to_string(s->y2) + "\n";
    ASSERT_EQ(Run(swap + "wait-idle 1800\nwait 120\ndump after.json\n"), 0);
    const json after = Dump("after.json");
    const int left0 = before.at("goals")[0].at("left"), left1 = after.at("goals")[0].at("left");
    EXPECT_EQ(after.at("moves_left"), before.at("moves_left").get<int>() - 1);
    EXPECT_EQ(after.at("hud").at("moves"), std::to_string(after.at("moves_left").get<int>()));
    EXPECT_LE(left1, left0 - 3) << "at least the three red pieces of the line";
    EXPECT_EQ(after.at("hud").at("goals")[0].at("label"), left1 > 0 ? std::to_string(left1) : "");
    const int score = after.at("score");
    EXPECT_GT(score, 0);
    EXPECT_EQ(after.at("hud").at("score"), std::to_string(score).size() > 3
                                               ? std::to_string(score).insert(std::to_string(score).size() - 3, ",")
                                               : std::to_string(score));
}

// The move counter's warning look: yellow digits (in the normal look they are white).
bool WarningYellow(int r, int g, int b) { return r > 200 && g > 170 && b < 130; }

TEST_F(PlayScreenScriptTest, TheMoveCounterWarnsAtExactlyFiveMovesLeft) {
    // Seven moves: two counting swaps, each chosen from a fresh dump of the board, bring it to
    // five. The same seed and save replay the same game, so each run replays the swaps so far.
    PrepareSave(1);
    UseStageFile(7);
    ASSERT_EQ(Run("dump m0.json\n"), 0);
    json board = Dump("m0.json");
    ASSERT_EQ(board.at("moves_left"), 7);
    std::string script;
    std::vector<json> after;  // the dump after each swap
    for (int move = 1; move <= 2; ++move) {
        std::optional<Swap> s;
        for (char c : {'B', 'Y', 'G', 'R'})
            if (!s) s = FindSwap(Board(board), c);
        ASSERT_TRUE(s) << "a line to make on " << board.at("board").dump();
        // The earlier swaps again, checked to reach the board this swap was chosen on.
        const std::string replay = script + "dump replayed.json\n";
        script += SwapLine(*s) + "wait-idle 1800\nwait 30\n";
        const std::string name = "m" + std::to_string(move);
        FreshSave(1);
        ASSERT_EQ(Run(replay + SwapLine(*s) + "wait-idle 1800\nwait 30\ndump " + name + ".json\nshot " + name + ".png\n"), 0);
        EXPECT_EQ(Dump("replayed.json").at("board"), board.at("board")) << "the replay of move " << move;
        board = Dump(name + ".json");
        after.push_back(board);
        if (move == 1) {  // the frame at six moves: white digits on the counter
            const auto box = LabelBox(board, "6", 0, 320);
            ASSERT_TRUE(box) << board.at("labels").dump();
            Png png(dataDir / "m1.png");
            ASSERT_TRUE(png);
            EXPECT_LT(Count(png, *box, WarningYellow), 10) << "white digits at six";
        }
    }
    const json& six = after[0];
    const json& five = after[1];
    EXPECT_EQ(six.at("moves_left"), 6);
    EXPECT_EQ(six.at("hud").at("moves"), "6");
    EXPECT_FALSE(six.at("hud").at("moves_warning")) << "not at six";
    EXPECT_EQ(six.at("hud").at("move_warnings"), 0);
    ASSERT_EQ(five.at("moves_left"), 5);
    EXPECT_EQ(five.at("hud").at("moves"), "5");
    EXPECT_TRUE(five.at("hud").at("moves_warning"));
    EXPECT_EQ(five.at("hud").at("move_warnings"), 1) << "one warning, at exactly five";

    // The frames at five moves: yellow digits on the counter.
    const auto fiveBox = LabelBox(five, "5", 0, 320);
    ASSERT_TRUE(fiveBox) << five.at("labels").dump();
    for (const char* language : {"en", "ko", "ar"}) {
        lang = language;
        FreshSave(1);
        ASSERT_EQ(Run(script + "dump five.json\nshot five.png\n"), 0);
        EXPECT_EQ(Dump("five.json").at("moves_left"), 5) << lang;
        Keep("five.png", "five_moves_" + lang + ".png");
        Png png(dataDir / "five.png");
        ASSERT_TRUE(png);
        EXPECT_GT(Count(png, *fiveBox, WarningYellow), 60) << lang;
    }
}

// A board whose swap of (5, 8) and (6, 8) lines up red, and then, as the columns fall, green
// and then blue along the bottom row: three waves in one move, a combo banner.
const std::vector<std::string> kCascade = {
    "YPOYPPOYY", "PYPOYPOYO", "YPOPYOYOY", "OYYPPOPPY", "YPYOPPYYO",
    "OOPOOYYPY", "OOYYOBOOP", "YPYYGGBOY", "PPORRGRBY",
};

// The combo banner's pink outline.
bool BannerPink(int r, int g, int b) { return r > 170 && g < 110 && b > 90 && b < 170 && r > b + 40; }

TEST_F(PlayScreenScriptTest, MidStageTheFloatingScoresAndTheComboBannerDrawInEnglishKoreanAndArabic) {
    PrepareSave(1);
    UseStageFile(20, kCascade);
    for (auto [language, banner] :
         {std::pair{"en", "Perfect!"}, std::pair{"ko", "완벽해요!"}, std::pair{"ar", "مثالي!"}}) {
        lang = language;
        FreshSave(1);
        ASSERT_EQ(Run("swap 5 8 6 8\nwait 20\ndump early.json\nshot early.png\nwait 124\ndump combo.json\n"
                      "shot combo.png\n"),
                  0);
        const json early = Dump("early.json"), combo = Dump("combo.json");
        EXPECT_EQ(early.at("hud").at("combo_banner"), -1) << lang;
        EXPECT_EQ(combo.at("hud").at("combo_banner"), 1) << lang << ": five in a row of combos counts from 1";
        EXPECT_EQ(combo.at("score"), 700) << lang;
        EXPECT_EQ(combo.at("hud").at("score"), "700") << lang;
        const auto box = LabelBox(combo, banner);
        ASSERT_TRUE(box) << lang << ": " << combo.at("labels").dump();
        // A floating score over the board (between the two bars).
        bool floating = false;
        for (const json& l : combo.at("labels"))
            floating |= l.value("text", "") == "100" && l.at("y").get<int>() > 220 && l.at("y").get<int>() < 760;
        EXPECT_TRUE(floating) << lang << ": " << combo.at("labels").dump();
        Keep("combo.png", "mid_stage_" + std::string(lang) + ".png");
        Png before(dataDir / "early.png"), with(dataDir / "combo.png");
        ASSERT_TRUE(before && with);
        EXPECT_LT(Count(before, *box, BannerPink), 40) << lang << ": the board alone";
        EXPECT_GT(Count(with, *box, BannerPink), 300) << lang << ": the banner's outline";
    }
}

TEST_F(PlayScreenScriptTest, TheStageClearRibbonPopsItsStarsOverTheBoard) {
    PrepareSave(1);
    UseStageFile(20, kCascade);
    // The same swap meets a goal of three red pieces at once: the ribbon shows after it settles.
    std::ifstream in(stageFile);
    json level = json::parse(in);
    in.close();
    level["missionInfo"] = {{{"type", "OrderN"}, {"kind", "Red"}, {"count", 3}}};
    std::ofstream(stageFile) << level.dump();
    std::string script = "swap 5 8 6 8\nwait 190\n";
    constexpr int kFrames = 12;
    for (int k = 0; k < kFrames; ++k) script += "wait 6\ndump c" + std::to_string(k) + ".json\nshot c" + std::to_string(k) + ".png\n";
    ASSERT_EQ(Run(script), 0);
    int first = -1;
    std::optional<std::array<int, 4>> ribbon;
    for (int k = 0; k < kFrames && first < 0; ++k)
        if ((ribbon = LabelBox(Dump("c" + std::to_string(k) + ".json"), "Stage Clear!"))) first = k;
    ASSERT_GE(first, 0) << "the ribbon within two seconds of the swap";
    ASSERT_LT(first + 5, kFrames);
    // Half a second later the stars stand over the ribbon: the band above it (clear of the
    // ribbon even at the top of its pop) has changed.
    const std::array<int, 4> band{(*ribbon)[0] + (*ribbon)[2] / 2 - 110, (*ribbon)[1] - 100, 220, 70};
    Png shown(dataDir / ("c" + std::to_string(first) + ".png")), popped(dataDir / ("c" + std::to_string(first + 5) + ".png"));
    ASSERT_TRUE(shown && popped);
    int changed = 0;
    for (int y = band[1]; y < band[1] + band[3]; ++y)
        for (int x = band[0]; x < band[0] + band[2]; ++x)
            changed += std::abs(shown.Brightness(x, y) - popped.Brightness(x, y)) > 90;
    EXPECT_GT(changed, 2500) << "the stars' pixels";
    Keep("c" + std::to_string(first + 5) + ".png", "stage_clear_en.png");
}

TEST_F(PlayScreenScriptTest, EachBoosterFromItsButtonCostsOneAndHitsWhatItsAbilityHits) {
    PrepareSave(1, {1, 1, 1});
    ASSERT_EQ(Run("dump before.json\n"), 0);
    const json before = Dump("before.json");
    // Lightning on a yellow piece takes every yellow piece (and leaves the red goal to play for).
    int yellows = 0, rx = -1, ry = -1;
    const auto rows = Board(before);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            if (rows[size_t(y)][size_t(x)] == 'Y') {
                ++yellows;
                rx = x;
                ry = y;
            }
    ASSERT_GT(yellows, 3);
    const std::string cell = " " + std::to_string(rx) + " " + std::to_string(ry) + "\n";
    ASSERT_EQ(Run("tap-name C_Item3\nwait 5\ndump armed.json\nbooster lightning" + cell +
                  "wait 900\ndump used.json\n"),
              0);
    const json armed = Dump("armed.json");
    EXPECT_EQ(armed.at("hud").at("armed"), "lightning");
    EXPECT_TRUE(armed.at("hud").at("block"));
    const json used = Dump("used.json");
    EXPECT_EQ(used.at("boosters"), json::array({1, 1, 0}));
    EXPECT_EQ(used.at("hud").at("use_counts"), json::array({0, 0, 1}));
    EXPECT_EQ(used.at("hud").at("armed"), "");
    EXPECT_FALSE(used.at("hud").at("block"));
    EXPECT_GE(used.at("score").get<int>(), yellows * 10) << "every yellow piece scored";
    EXPECT_EQ(used.at("moves_left"), before.at("moves_left")) << "a booster is not a move";

    // The hammer on a red piece: one spent, that piece taken for the red goal.
    const auto cellOf = [&](char colour) {
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                if (rows[size_t(y)][size_t(x)] == colour) return std::pair{x, y};
        return std::pair{-1, -1};
    };
    const int reds = before.at("goals")[0].at("left");
    const auto [hx, hy] = cellOf('R');
    ASSERT_GE(hx, 0);
    FreshSave(1, {1, 1, 1});
    ASSERT_EQ(Run("tap-name C_Item1\nwait 5\nbooster hammer " + std::to_string(hx) + " " + std::to_string(hy) +
                  "\nwait 120\ndump hammer.json\n"),
              0);
    const json hammer = Dump("hammer.json");
    EXPECT_EQ(hammer.at("boosters"), json::array({0, 1, 1})) << "the one hammer spent";
    EXPECT_EQ(hammer.at("hud").at("use_counts"), json::array({1, 0, 0}));
    EXPECT_LE(hammer.at("goals")[0].at("left").get<int>(), reds - 1) << "the red piece it hit";
    EXPECT_EQ(hammer.at("moves_left"), before.at("moves_left"));

    // The bomb on the middle cell: its row and its column, with every red piece in them.
    int crossReds = 0;
    for (int i = 0; i < 9; ++i) crossReds += (rows[4][size_t(i)] == 'R') + (i != 4 && rows[size_t(i)][4] == 'R');
    ASSERT_GT(crossReds, 1);
    FreshSave(1, {1, 1, 1});
    ASSERT_EQ(Run("tap-name C_Item2\nwait 5\nbooster bomb 4 4\nwait 300\ndump bomb.json\n"), 0);
    const json bomb = Dump("bomb.json");
    EXPECT_EQ(bomb.at("boosters"), json::array({1, 0, 1})) << "the one bomb spent";
    EXPECT_EQ(bomb.at("hud").at("use_counts"), json::array({0, 1, 0}));
    EXPECT_LE(bomb.at("goals")[0].at("left").get<int>(), reds - crossReds) << "every red piece of the cross";
    EXPECT_GE(bomb.at("score").get<int>(), 17 * 10) << "the seventeen cells of the cross scored";
}

TEST_F(PlayScreenScriptTest, AnArmedBoosterDrawsAboveTheDimmedBoardInEnglishKoreanAndArabic) {
    PrepareSave(1);
    for (const char* language : {"en", "ko", "ar"}) {
        lang = language;
        ASSERT_EQ(Run("wait 30\nshot before.png\ntap-name C_Item3\nwait 30\ndump armed.json\nshot armed.png\n"), 0);
        const json armed = Dump("armed.json");
        EXPECT_EQ(armed.at("hud").at("armed"), "lightning") << lang;
        EXPECT_TRUE(armed.at("hud").at("block")) << lang;
        std::optional<std::array<int, 4>> button;
        for (const json& b : armed.at("buttons"))
            if (b.value("name", "") == "C_Item3")
                button = std::array<int, 4>{b.at("x").get<int>() + b.at("w").get<int>() / 4,
                                            b.at("y").get<int>() + b.at("h").get<int>() / 4, b.at("w").get<int>() / 2,
                                            b.at("h").get<int>() / 2};
        ASSERT_TRUE(button) << lang;
        Keep("armed.png", "booster_armed_" + std::string(lang) + ".png");
        Png was(dataDir / "before.png"), is(dataDir / "armed.png");
        ASSERT_TRUE(was && is);
        // The middle of the board darkens under the dim block; the armed button does not.
        EXPECT_LT(is.Brightness(210, 420, 120, 120), was.Brightness(210, 420, 120, 120) - 40) << lang;
        const auto& [bx, by, bw, bh] = *button;
        EXPECT_GT(is.Brightness(bx, by, bw, bh), was.Brightness(bx, by, bw, bh) - 10) << lang;
    }
}

// The house banner's band: a strong pink.
bool BannerBand(int r, int g, int b) { return r > 200 && g < 120 && b > 100 && b < 200; }

TEST_F(PlayScreenScriptTest, TheTopBannerShowsAboveTheScreenWhichMovesBelowItUnlessAdsAreOff) {
    PrepareSave(1);
    ASSERT_EQ(Run("wait 60\ndump ads.json\nshot ads.png\n"), 0);
    const json ads = Dump("ads.json");
    EXPECT_EQ(ads.at("hud").at("banners_shown"), 1);
    const auto banner = LabelBox(ads, "Crumbfall", 0, 80);  // the house banner's caption
    const auto moves = LabelBox(ads, "Moves");
    ASSERT_TRUE(banner && moves) << ads.at("labels").dump();
    EXPECT_GE((*moves)[1], (*banner)[1] + (*banner)[3]) << "the top bar below the banner";
    const std::array<int, 4> strip{(*banner)[0], 0, (*banner)[2], (*banner)[1] + (*banner)[3]};
    int band = 0;
    {
        Png png(dataDir / "ads.png");
        ASSERT_TRUE(png);
        band = Count(png, strip, BannerBand);
    }
    Keep("ads.png", "banner_en.png");

    FreshSave(1, {2, 2, 2}, true);  // the ads-free option bought
    ASSERT_EQ(Run("wait 60\ndump free.json\nshot free.png\n"), 0);
    const json free = Dump("free.json");
    EXPECT_EQ(free.at("hud").at("banner_checks"), 0) << "no banner routine with ads off";
    EXPECT_EQ(free.at("hud").at("banners_shown"), 0);
    EXPECT_FALSE(LabelBox(free, "Crumbfall", 0, 80));
    const auto top = LabelBox(free, "Moves");
    ASSERT_TRUE(top);
    EXPECT_LT((*top)[1], (*moves)[1]) << "the top bar stays at the top";
    Png png(dataDir / "free.png");
    ASSERT_TRUE(png);
    const int plain = Count(png, strip, BannerBand);
    EXPECT_GT(band, plain + 2000) << "the banner's band at the top (" << band << " against " << plain << ")";
}

TEST_F(PlayScreenScriptTest, ABoosterAtZeroOpensItsBuyWindowAndThePauseButtonOpensThePauseWindow) {
    PrepareSave(1, {0, 2, 2});
    std::string out;
    ASSERT_EQ(Run("tap-name C_Item1\nwait 30\ndump buy.json\nkey back\nwait 30\ntap-name Pause\nwait 30\ndump pause.json\n",
                  &out),
              0);
    const json buy = Dump("buy.json");
    ASSERT_FALSE(buy.at("windows").empty());
    EXPECT_EQ(buy.at("windows")[0], "item_buy_window");
    EXPECT_EQ(buy.at("hud").at("armed"), "") << "nothing is armed";
    const json pause = Dump("pause.json");
    ASSERT_FALSE(pause.at("windows").empty()) << out;
    EXPECT_EQ(pause.at("windows")[0], "pause_window") << out;
}

TEST_F(PlayScreenScriptTest, AThreeDigitStageNameStaysOnTheScreen) {
    PrepareSave(1);
    stage = 152;
    ASSERT_EQ(Run("dump s.json\n"), 0);
    const auto box = LabelBox(Dump("s.json"), "Stage 152");
    ASSERT_TRUE(box);
    EXPECT_GE((*box)[0], 0);
    EXPECT_LE((*box)[0] + (*box)[2], 540) << "the label's box ends at " << (*box)[0] + (*box)[2];
}

TEST_F(PlayScreenScriptTest, TheScreenDrawsInEnglishKoreanAndArabicAtTheStart) {
    PrepareSave(1);
    for (auto [language, label] : {std::pair{"en", "Moves"}, std::pair{"ko", "이동"}, std::pair{"ar", "الحركات"}}) {
        lang = language;
        ASSERT_EQ(Run("wait 30\nshot start.png\ndump start.json\n"), 0);
        Keep("start.png", "start_" + lang + ".png");
        const json d = Dump("start.json");
        EXPECT_TRUE(HasLabel(d, label)) << lang;
        Png png(dataDir / "start.png");
        ASSERT_TRUE(png.s);
        // The blue move counter and the pink top bar only this screen draws.
        EXPECT_GT(png.B(300, 90), 150) << lang;
        EXPECT_LT(png.R(300, 90), 120) << lang;
        EXPECT_GT(png.R(520, 150), 200) << lang;
    }
}

}  // namespace
