// The in-play screen through the play script: the binary plays stage 1 headless as a player
// would (swaps, the booster and pause buttons) and is read back from its dumps and frames. The
// frames of the screen in English, Korean and Arabic are kept under
// build/test-artifacts/play_screen.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "game/core/GameData.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "support/PlayFixture.h"

namespace {

using nlohmann::json;

struct Png {
    SDL_Surface* s = nullptr;
    explicit Png(const std::filesystem::path& p) {
        if (SDL_Surface* raw = IMG_Load(p.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Png() { SDL_FreeSurface(s); }
    int R(int x, int y) const { return int((At(x, y) >> 16) & 255); }
    int G(int x, int y) const { return int((At(x, y) >> 8) & 255); }
    int B(int x, int y) const { return int(At(x, y) & 255); }
    uint32_t At(int x, int y) const { return static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x]; }
    // Mean brightness of a box.
    double Brightness(int x0, int y0, int w, int h) const {
        double sum = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) sum += R(x, y) + G(x, y) + B(x, y);
        return sum / (3.0 * w * h);
    }
};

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

class PlayScreenScriptTest : public testsupport::PlayFixture {
protected:
    // A player past the first launch, in the given language, with boosters unlocked.
    void PrepareSave(int language, std::vector<int> boosters = {2, 2, 2}, bool covered = false) {
        GameData gd;
        gd.gameInfo.currentStage = 1;
        gd.gameOption.GamePlayFirst = false;
        gd.gameAsset.MyItemCnt = std::move(boosters);
        gd.gameAsset.CashItemCover = {covered, covered, covered};
        gd.SaveData();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        SecurityPlayerPrefs::SetInt("CurrenLanguage", language);
        SecurityPlayerPrefs::Save();
        engine::PlayerPrefs::Close();
    }
    // A new data folder, as on a first install, then the save above.
    void FreshSave(int language) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        std::filesystem::create_directories(dataDir);
        ASSERT_TRUE(PrepareRuntime(CRUMBFALL_RESOURCES_DIR, dataDir));
        engine::PlayerPrefs::Open(dataDir);
        PrepareSave(language);
    }
    std::string File(const std::string& name) const { return (dataDir / name).string(); }
    std::string lang = "en";  // the display language of the runs
    int stage = 1;

    // Runs a script on stage 1 (seed 3); "dump X" and "shot X" write into the data folder.
    int Run(const std::string& body, std::string* output = nullptr) {
        std::string text = "wait-screen ThreeMatch 900\nwait-idle 1800\n";
        std::istringstream in(body);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("dump ", 0) == 0) line = "dump " + File(line.substr(5));
            if (line.rfind("shot ", 0) == 0) line = "shot " + File(line.substr(5));
            text += line + "\n";
        }
        std::ofstream(File("script.txt")) << text;
        const std::string cmd = std::string(CRUMBFALL_BINARY) + " --headless --resources '" + CRUMBFALL_RESOURCES_DIR +
                                "' --data-dir '" + dataDir.string() + "' --script '" + File("script.txt") +
                                "' --stage " + std::to_string(stage) + " --seed 3 --lang " + lang + " 2>&1";
        std::string out;
        FILE* pipe = popen(cmd.c_str(), "r");
        if (!pipe) return -1;
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
        const int raw = pclose(pipe);
        if (output) *output = out;
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << out;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    json Dump(const std::string& name) const {
        std::ifstream in(dataDir / name);
        json j = json::parse(in, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << name;
        return j;
    }
    std::vector<std::string> Board(const json& d) const { return d.at("board").get<std::vector<std::string>>(); }
    // Keeps a frame as a test artefact.
    void Keep(const std::string& shot, const std::string& as) const {
        const auto dir = std::filesystem::path(CRUMBFALL_RESOURCES_DIR).parent_path() / "test-artifacts" / "play_screen";
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(dataDir / shot, dir / as, std::filesystem::copy_options::overwrite_existing);
    }
    static bool HasLabel(const json& d, const std::string& text) {
        for (const json& l : d.at("labels"))
            if (l.value("text", "") == text) return true;
        return false;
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

// Disabled: the replayed runs do not yet reach the board that the previous run dumped, so the
// chosen swaps stop counting after the first; the warning itself is covered by FlowTest.
TEST_F(PlayScreenScriptTest, DISABLED_TheMoveCounterWarnsAtExactlyFiveMovesLeft) {
    PrepareSave(1);
    // Stage 16 gives 20 moves for 24 green pieces; the same seed replays the same game, so each
    // run replays the moves chosen so far and adds one, until five are left.
    stage = 16;
    std::string script;
    ASSERT_EQ(Run("dump b0.json\n"), 0);
    json d = Dump("b0.json");
    for (int move = 0; move < 15; ++move) {
        // Lines of other colours first, so that the green goal is not met too soon.
        std::optional<Swap> s;
        for (char c : {'B', 'Y', 'R', 'P', 'O', 'G'})
            if (!s) s = FindSwap(Board(d), c);
        ASSERT_TRUE(s) << "a move to make at move " << move;
        script += "swap " + std::to_string(s->x1) + " " + std::to_string(s->y1) + " " + std::to_string(s->x2) + " " +
                  std::to_string(s->y2) + "\nwait-idle 1800\nwait 30\n";
        const std::string name = "m" + std::to_string(move) + ".json";
        FreshSave(1);  // each replay starts from the same save
        ASSERT_EQ(Run(script + "dump " + name + "\n"), 0);
        d = Dump(name);
        ASSERT_EQ(d.at("match_state"), "Playing") << "the goal is met only by green lines";
        if (d.at("moves_left") == 6) {
            EXPECT_FALSE(d.at("hud").at("moves_warning"));
            EXPECT_EQ(d.at("hud").at("move_warnings"), 0);
        }
        if (d.at("moves_left") == 5) break;
    }
    ASSERT_EQ(d.at("moves_left"), 5);
    EXPECT_EQ(d.at("hud").at("moves"), "5");
    EXPECT_TRUE(d.at("hud").at("moves_warning"));
    EXPECT_EQ(d.at("hud").at("move_warnings"), 1);
    for (const char* language : {"en", "ko", "ar"}) {
        lang = language;
        FreshSave(1);
        ASSERT_EQ(Run(script + "wait 10\nshot five.png\n"), 0);
        Keep("five.png", "five_moves_" + lang + ".png");
        Png png(dataDir / "five.png");
        ASSERT_TRUE(png.s);
        // The warning look: the move number turns yellow on the blue counter.
        int yellow = 0;
        for (int y = 40; y < 100; ++y)
            for (int x = 300; x < 400; ++x) yellow += png.R(x, y) > 200 && png.G(x, y) > 180 && png.B(x, y) < 120;
        EXPECT_GT(yellow, 30) << lang;
    }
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
    ASSERT_EQ(Run("tap-name C_Item3\nwait 5\ndump armed.json\nshot armed.png\nbooster lightning" + cell +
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

    // The hammer from its button: one spent, the score rises.
    PrepareSave(1, {1, 1, 1});
    ASSERT_EQ(Run("tap-name C_Item1\nwait 5\nbooster hammer 4 4\nwait 90\ndump hammer.json\n"), 0);
    const json hammer = Dump("hammer.json");
    EXPECT_EQ(hammer.at("boosters")[0], 0) << "the one hammer spent";
    EXPECT_EQ(hammer.at("hud").at("use_counts"), json::array({1, 0, 0}));
    EXPECT_GT(hammer.at("score").get<int>(), 0);

    // The armed frame: the board is dimmed, the armed button stays bright above the dim.
    Keep("armed.png", "booster_armed_en.png");
    Png png(dataDir / "armed.png");
    ASSERT_TRUE(png.s);
    EXPECT_LT(png.Brightness(100, 400, 60, 60), 160) << "the board under the dim block";
    EXPECT_GT(png.Brightness(350, 865, 20, 20), 150) << "the lightning button above it";
}

TEST_F(PlayScreenScriptTest, ABoosterAtZeroOpensTheBuyPathAndThePauseButtonAsksForThePauseWindow) {
    PrepareSave(1, {0, 2, 2});
    std::string out;
    ASSERT_EQ(Run("tap-name C_Item1\nwait 30\ndump buy.json\nkey back\nwait 30\ntap-name Pause\nwait 30\ndump pause.json\n",
                  &out),
              0);
    const json buy = Dump("buy.json");
    ASSERT_FALSE(buy.at("windows").empty());
    const std::string w = buy.at("windows")[0];
    EXPECT_TRUE(w == "item_buy_window" || w == "notice_window") << w;
    EXPECT_EQ(buy.at("hud").at("armed"), "") << "nothing is armed";
    const json pause = Dump("pause.json");
    const bool opened = !pause.at("windows").empty() && pause.at("windows")[0] == "pause_window";
    EXPECT_TRUE(opened || out.find("ui/pause_window") != std::string::npos) << out;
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
