// The tutorial pages through the play script: the binary plays a stage headless as a player
// would and is read back from its dumps and frames. The frames of a page in English, Korean and
// Arabic, and of the windows at two window sizes, are kept under build/test-artifacts/tutorial.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ScriptRun.h"
#include "engine/res/TestTempDir.h"

namespace {

using nlohmann::json;
using testsupport::GameRun;
using testsupport::Png;
using testsupport::ReadJson;
using testsupport::RunScript;
using testsupport::TestTempDir;

// The first start of a new player: it answers the agreement window, then waits for stage play and
// for the board to come to rest. Without the last wait a dump could catch pieces still moving. The
// closing newline lets a test append its own commands directly.
const char* const kFirstLaunch = "wait-window agreement_window 300\ntap-name accept\nwait-screen ThreeMatch 900\nwait-idle 1800\n";
// A developer start straight on a stage, with its tutorial as the normal start shows it.
std::string OnStage(int stage, const std::string& more = "") {
    // The fixed seed matters: two runs of the same stage start on the same board, so a swap worked
    // out from one run's dump can be played in the next. The options end in a space, so `more`
    // needs no separator of its own.
    return "--stage " + std::to_string(stage) + " --tutorial --seed 3 " + more;
}
const char* const kOnField = "wait-screen ThreeMatch 900\nwait-idle 1800\n";

// Board coordinates, x for the column and y for the row, both counted from 0. In what LineSwap
// returns, the second cell is the right or the lower neighbour of the first.
struct Swap {
    int x1, y1, x2, y2;
};

// A swap of two neighbouring plain pieces that lines up three of a colour, avoiding the cells
// in `avoid` (board rows as dumped).
std::optional<Swap> LineSwap(std::vector<std::string> rows, const std::vector<std::pair<int, int>>& avoid = {}) {
    // Reads any coordinate without a bounds check by the caller: a cell off the 9 by 9 board gives
    // '#', which is no plain piece and so ends every run at the border.
    auto at = [&](int x, int y) { return y >= 0 && y < 9 && x >= 0 && x < 9 ? rows[size_t(y)][size_t(x)] : '#'; };
    auto plain = [](char c) { return std::string("RYGBPO").find(c) != std::string::npos; };
    // Counts the run through one cell in both directions, starting at 1 for the cell itself: equal
    // pieces at x = 1 and 2 beside one at x = 3 give h = 3. The plain check has to come first,
    // because a run of '#' would go on for ever past the border, where at() keeps returning '#'.
    auto lines = [&](int x, int y) {
        const char c = at(x, y);
        if (!plain(c)) return false;
        int h = 1, v = 1;
        for (int i = x - 1; at(i, y) == c; --i) ++h;
        for (int i = x + 1; at(i, y) == c; ++i) ++h;
        for (int i = y - 1; at(x, i) == c; --i) ++v;
        for (int i = y + 1; at(x, i) == c; ++i) ++v;
        return h >= 3 || v >= 3;
    };
    auto avoided = [&](int x, int y) {
        for (auto [ax, ay] : avoid)
            if (ax == x && ay == y) return true;
        return false;
    };
    // Trying just the right and the lower neighbour covers each pair once, since a swap to the
    // left or upwards is the same swap seen from the other cell. The scan runs row by row from the
    // top, so the same board and `avoid` give the same answer.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                const int x2 = x + dx, y2 = y + dy;
                if (x2 > 8 || y2 > 8 || !plain(at(x, y)) || !plain(at(x2, y2)) || avoided(x, y) || avoided(x2, y2))
                    continue;
                // The swap is made in the local copy, tested and undone before anything returns,
                // so the next candidate starts from the board as dumped. Both ends are tested
                // because either of the two moved pieces may complete the line.
                std::swap(rows[size_t(y)][size_t(x)], rows[size_t(y2)][size_t(x2)]);
                const bool ok = lines(x, y) || lines(x2, y2);
                std::swap(rows[size_t(y)][size_t(x)], rows[size_t(y2)][size_t(x2)]);
                if (ok) return Swap{x, y, x2, y2};
            }
    // Empty when no plain swap makes a line, so a caller has to check the result before it reads
    // the cells.
    return std::nullopt;
}

std::string SwapLine(const Swap& s) {
    return "swap " + std::to_string(s.x1) + " " + std::to_string(s.y1) + " " + std::to_string(s.x2) + " " +
           std::to_string(s.y2) + "\n";
}

std::vector<std::string> Rows(const json& d) { return d.at("board").get<std::vector<std::string>>(); }

// Four dumps from one run let each step be compared with the state before it. The second run uses
// the same directory, and with it the same saved data, which is how the end of the tutorial is
// remembered.
TEST(TutorialScript, TheFirstSwapPageTakesOnlyItsOwnSwapAndTheTutorialIsNotShownAgain) {
    TestTempDir dir;
    // Stage 1 of a first launch: the page, a swap outside its cells, the page's swap, the
    // second page (the goals) and its button.
    const std::string script = std::string(kFirstLaunch) +
                               "dump a.json\n"
                               "swap 0 0 1 0\nwait 40\ndump b.json\n"
                               "swap 4 4 4 5\nwait-idle 1800\nwait 10\ndump c.json\n"
                               "tap-name tutorial_next\nwait 40\ndump d.json\n";
    // There is no --stage option here, so the run goes through the agreement like a new player's.
    // The swap of (4,4) with (4,5) in the script is fixed, so it has to match the cells this page
    // opens.
    GameRun r = RunScript(dir.path(), script, "--seed 6");
    ASSERT_EQ(r.status, 0) << r.output;
    const json a = ReadJson(dir / "a.json"), b = ReadJson(dir / "b.json"), c = ReadJson(dir / "c.json"),
               d = ReadJson(dir / "d.json");
    ASSERT_EQ(a.at("tutorial"), true);
    const json& pa = a.at("tutorial_page");
    EXPECT_EQ(pa.at("stage"), 1);
    EXPECT_EQ(pa.at("page"), 0);
    EXPECT_EQ(pa.at("touch_count"), 2);
    EXPECT_EQ(pa.at("windows").size(), 4u);
    EXPECT_EQ(pa.at("seeds"), 3) << "the page queues the colours of the next pieces";
    EXPECT_TRUE(testsupport::HasButton(a, "tutorial_skip")) << "a page of two with a swap to make shows only Skip";
    EXPECT_FALSE(testsupport::HasButton(a, "tutorial_next"));
    EXPECT_TRUE(testsupport::HasLabel(a, "Swap two neighbouring pieces to line up three of a colour. Try this one!"));

    // A refused swap must leave three things alone: the move count, the board and the page number.
    // Checking the moves alone would miss a swap that changed pieces without being charged.
    EXPECT_EQ(b.at("moves_left"), a.at("moves_left")) << "a swap outside the page's cells is refused";
    EXPECT_EQ(b.at("board"), a.at("board"));
    EXPECT_EQ(b.at("tutorial_page").at("page"), 0);

    EXPECT_EQ(c.at("moves_left").get<int>(), a.at("moves_left").get<int>() - 1) << "the page's own swap is a move";
    ASSERT_EQ(c.at("tutorial"), true);
    EXPECT_EQ(c.at("tutorial_page").at("page"), 1) << "the next page follows once the board waits";
    EXPECT_EQ(c.at("tutorial_page").at("seeds"), 0) << "the refill took the seed colours";
    EXPECT_TRUE(testsupport::HasButton(c, "tutorial_next")) << "the last page ends with its button";
    EXPECT_FALSE(testsupport::HasButton(c, "tutorial_skip"));
    EXPECT_EQ(d.at("tutorial"), false);

    // The same player on stage 1 again: no page.
    GameRun again = RunScript(dir.path(), std::string(kOnField) + "dump e.json\n", OnStage(1));
    ASSERT_EQ(again.status, 0) << again.output;
    // The start options still ask for the tutorial, so its absence comes from the saved data. In a
    // fresh directory the same options do show the page, as the other tests on stage 1 rely on.
    EXPECT_EQ(ReadJson(dir / "e.json").at("tutorial"), false) << "a finished tutorial does not show again";
}

TEST(TutorialScript, NextSkipAndTheBackKeyEachEndThePageAndFreeTheBoard) {
    struct Case {
        const char* name;
        int stage;
        const char* end;  // what ends the page
    };
    // Next is tried on stage 3 because the first page of stage 1 offers only Skip. Stage 1 has two
    // pages, so Skip and the back key must end the whole tutorial there, not just turn to the
    // second page.
    const Case cases[] = {
        {"Next on the only page", 3, "tap-name tutorial_next\nwait 30\n"},
        {"Skip", 1, "tap-name tutorial_skip\n"},
        {"the back key", 1, "key back\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTempDir dir;
        // The step that ends the page sits between the two dumps, so `a` proves that a page was up
        // and `b` shows what ending it did. Each case has its own directory, or the first one on
        // stage 1 would mark the tutorial as seen for the next.
        GameRun r = RunScript(dir.path(), std::string(kOnField) + "dump a.json\n" + c.end + "wait 5\ndump b.json\n", OnStage(c.stage));
        ASSERT_EQ(r.status, 0) << r.output;
        const json a = ReadJson(dir / "a.json"), b = ReadJson(dir / "b.json");
        ASSERT_EQ(a.at("tutorial"), true);
        EXPECT_EQ(b.at("tutorial"), false);
        EXPECT_TRUE(b.at("windows").empty()) << "no pause window comes with it";
        // Free play: a line anywhere goes through.
        std::optional<Swap> s = LineSwap(Rows(b));
        ASSERT_TRUE(s) << b.at("board").dump();
        // This run shares the directory and the seed with the one before. The swap found in b.json
        // is therefore legal here, and the wait of 2 gives a page time to appear if the ending had
        // not been saved.
        GameRun play = RunScript(dir.path(), std::string(kOnField) + "wait 2\ndump c.json\n" + SwapLine(*s) + "wait-idle 1800\ndump d.json\n",
                                 OnStage(c.stage));
        ASSERT_EQ(play.status, 0) << play.output;
        const json cj = ReadJson(dir / "c.json"), dj = ReadJson(dir / "d.json");
        EXPECT_EQ(cj.at("tutorial"), false) << "the ended tutorial counts as seen";
        // Fatal, because the swap was chosen from the board in `b`: on any other board it might
        // line up nothing, and the move count below would prove nothing.
        ASSERT_EQ(cj.at("board"), b.at("board")) << "the same seed starts on the same board";
        EXPECT_EQ(dj.at("moves_left").get<int>(), cj.at("moves_left").get<int>() - 1);
    }
}

TEST(TutorialScript, ABoosterPageLetsItsSlotBeTappedThroughTheLayerAndCoversTheRest) {
    TestTempDir dir;
    GameRun r = RunScript(dir.path(), std::string(kOnField) + "dump a.json\ntap-name C_Item1\nwait 5\ndump b.json\n", OnStage(6));
    ASSERT_EQ(r.status, 0) << r.output;
    const json a = ReadJson(dir / "a.json"), b = ReadJson(dir / "b.json");
    ASSERT_EQ(a.at("tutorial"), true);
    EXPECT_EQ(a.at("tutorial_page").at("windows").size(), 1u);
    // Looks a button up by name in the dump taken before the tap. A missing button is reported as
    // a failure of its own, so a check that something is not reachable cannot pass just because
    // its name is gone.
    auto reachable = [&](const char* name) {
        for (const json& btn : a.at("buttons"))
            if (btn.value("name", "") == name) return btn.value("reachable", false);
        ADD_FAILURE() << "no button " << name;
        return false;
    };
    EXPECT_TRUE(reachable("C_Item1")) << "the hammer's slot lies in the page's window";
    EXPECT_FALSE(reachable("Pause")) << "the dim covers the rest of the screen";
    EXPECT_FALSE(reachable("C_Item2"));
    EXPECT_TRUE(reachable("tutorial_next"));
    EXPECT_EQ(b.at("hud").at("armed"), "hammer") << "the tap went through to the slot";
}

// Leaves the game while the page is still up, then starts again on the same saved data. It is the
// counterpart of the tests that end the page first: being shown is not enough to count as seen.
TEST(TutorialScript, QuittingMidTutorialDoesNotCountItAsSeen) {
    TestTempDir dir;
    GameRun r = RunScript(dir.path(), std::string(kFirstLaunch) + "dump a.json\nquit\n", "--seed 6");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(ReadJson(dir / "a.json").at("tutorial"), true);
    GameRun again = RunScript(dir.path(), std::string(kOnField) + "dump b.json\n", OnStage(1));
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(ReadJson(dir / "b.json").at("tutorial"), true) << "the page shows again next time";
}

// The mean brightness of a strip, in window pixels.
double Strip(const Png& p, double x, double y, double w, double h) {
    // The strip is cut to the frame before it is read: x = -4.5 with a width of 10 becomes columns
    // 0 to 4. A strip with no pixels left gives -1 instead of a mean.
    const int x0 = std::max(0, int(x)), y0 = std::max(0, int(y));
    const int x1 = std::min(p.w(), int(x + w)), y1 = std::min(p.h(), int(y + h));
    if (x1 <= x0 || y1 <= y0) return -1;
    return p.Brightness(x0, y0, x1 - x0, y1 - y0);
}

TEST(TutorialScript, TheWindowsLieOnTheirCellsAtThePortraitAndAWideWindowSize) {
    for (const char* size : {"540x960", "720x960"}) {
        SCOPED_TRACE(size);
        TestTempDir dir;
        // Stage 3: one page over the biscuit blocks, without a finger or pulsing pieces.
        GameRun r = RunScript(dir.path(),
                              std::string(kOnField) + "wait 30\ndump a.json\nshot a.png\ntap-name tutorial_next\nwait 20\nshot b.png\n",
                              OnStage(3, std::string("--window-size ") + size));
        ASSERT_EQ(r.status, 0) << r.output;
        // A copy, not a reference: the parsed file is a temporary that is gone after this
        // statement, while `windows` and `cells` below refer into `page`.
        const json page = ReadJson(dir / "a.json").at("tutorial_page");
        const json& windows = page.at("windows");
        const json& cells = page.at("cells");
        ASSERT_EQ(windows.size(), cells.size());
        ASSERT_FALSE(cells.empty());
        // Windows and cells are paired by index, which is why their counts are compared first.
        // Each edge may be off by up to 2, enough for rounding but not for a window laid out for
        // another size.
        for (size_t i = 0; i < cells.size(); ++i)
            for (const char* k : {"x", "y", "w", "h"})
                EXPECT_NEAR(windows[i].at(k).get<double>(), cells[i].at(k).get<double>(), 2.0)
                    << "window " << i << " " << k;
        // In the frame: the dim stops at the window's edge. Just inside, the frame is as bright
        // as without the page; just outside, it is dimmed.
        Png a(dir / "a.png"), b(dir / "b.png");
        ASSERT_TRUE(a && b);
        testsupport::KeepArtifact(dir / "a.png", "tutorial", std::string("windows_") + size + ".png");
        int checked = 0;
        for (const json& w : windows) {
            const double x = w.at("x"), y = w.at("y"), ww = w.at("w"), hh = w.at("h");
            // The strip is 3 high and starts 3 in from the edge, so the edge itself stays out: a
            // window at (100, 200) of width 60 is read from x = 103 to 157 and from y = 203 to
            // 206. The same strip without the page is the reference.
            const double in = Strip(a, x + 3, y + 3, ww - 6, 3), inB = Strip(b, x + 3, y + 3, ww - 6, 3);
            EXPECT_NEAR(in, inB, 8) << "inside the top edge of the window at " << x << "," << y;
            // Below the window, when no other window lies there.
            bool free = true;
            // A window directly below would light the strip that should be dim. It counts as
            // directly below when its left edge and its top lie within 2 of this one's left edge
            // and bottom, such as y = 260 under a window at y = 200 of height 60.
            for (const json& o : windows)
                if (&o != &w && std::abs(o.at("x").get<double>() - x) < 2 && std::abs(o.at("y").get<double>() - (y + hh)) < 2)
                    free = false;
            if (!free) continue;
            const double out = Strip(a, x + 3, y + hh + 3, ww - 6, 3), outB = Strip(b, x + 3, y + hh + 3, ww - 6, 3);
            // The dim must take away more than 30 percent: a strip that reads 400 without the page
            // has to be below 280 with it.
            EXPECT_LT(out, outB * 0.7) << "the dim just below the window at " << x << "," << y;
            ++checked;
        }
        // Keeps the test from passing without having looked at the dim at all, should every window
        // be skipped as having a neighbour below.
        EXPECT_GT(checked, 0);
    }
}

TEST(TutorialScript, APageDrawsItsTalkBoxInEnglishKoreanAndArabic) {
    struct Lang {
        const char* code;
        const char* text;  // the page's text as the dump shows it
    };
    const Lang langs[] = {
        {"en", "Swap two neighbouring pieces to line up three of a colour. Try this one!"},
        {"ko", "이웃한 두 조각을 바꿔서 같은 색 세 개를 맞춰 보세요. 여기서 해 봐요!"},
        {"ar", nullptr},  // shaped and reordered on screen
    };
    // One mask for each language, in the order of `langs`, so index 0 is English in the
    // comparisons at the end.
    std::vector<std::vector<bool>> inks;
    for (const Lang& l : langs) {
        SCOPED_TRACE(l.code);
        TestTempDir dir;
        GameRun r = RunScript(dir.path(), std::string(kOnField) + "wait 30\ndump a.json\nshot a.png\n",
                              OnStage(1, std::string("--lang ") + l.code));
        ASSERT_EQ(r.status, 0) << r.output;
        const json a = ReadJson(dir / "a.json");
        ASSERT_EQ(a.at("tutorial"), true);
        if (l.text) {
            EXPECT_TRUE(testsupport::HasLabel(a, l.text));
        }
        testsupport::KeepArtifact(dir / "a.png", "tutorial", std::string("page_") + l.code + ".png");
        Png p(dir / "a.png");
        ASSERT_TRUE(p);
        // The talk box: the cream card with dark text on it, above the board; the baker on its left.
        int ink = 0, card = 0;
        std::vector<bool> mask;
        // Every second pixel both ways gives 65 rows of 165 samples, 10725 in all, so the card has
        // to fill nearly a fifth of them. The fixed coordinates suit the default window size, and
        // these runs ask for no other.
        for (int y = 170; y < 300; y += 2)
            for (int x = 150; x < 480; x += 2) {
                const int v = p.Brightness(x, y);
                const bool dark = v < 300 && p.R(x, y) > p.B(x, y);
                // Light and dark samples are both stored, so an index means the same spot in every
                // mask. Asking for more red than blue leaves out neutral and bluish dark pixels.
                mask.push_back(dark);
                ink += dark;
                card += v > 690;
            }
        EXPECT_GT(card, 2000) << "the talk box's card";
        EXPECT_GT(ink, 150) << "its text";
        inks.push_back(mask);
        EXPECT_GT(p.R(85, 200), 150) << "the baker's face";
        EXPECT_LT(p.B(85, 200), 120);
    }
    ASSERT_EQ(inks.size(), 3u);
    // Counts the spots where one picture has ink and the other has none. Text left in English, or
    // drawn as the same glyphs, would give nearly equal masks and stay below the 100 asked for.
    auto differ = [](const std::vector<bool>& x, const std::vector<bool>& y) {
        int n = 0;
        for (size_t i = 0; i < x.size() && i < y.size(); ++i) n += x[i] != y[i];
        return n;
    };
    EXPECT_GT(differ(inks[0], inks[1]), 100) << "Korean draws other glyphs than English";
    EXPECT_GT(differ(inks[0], inks[2]), 100) << "so does Arabic";
}

}  // namespace
