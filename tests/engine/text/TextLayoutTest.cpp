#include <gtest/gtest.h>

#include <map>

#include "engine/text/Bidi.h"
#include "engine/text/Font.h"
#include "engine/text/TextLabel.h"
#include "engine/text/TextLayout.h"

using namespace engine;

namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = FontLibrary::Get().Family("Fredoka One");
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->primary(), nullptr) << "fonts-comfortaa missing";
    }
    TextLayoutResult Lay(const std::string& markup, Vec2 box, int size = 20,
                         TextOverflow o = TextOverflow::ResizeHeight, bool rtl = false) {
        TextStyle s;
        s.font = font;
        s.fontSize = size;
        s.box = box;
        s.overflow = o;
        s.rightToLeft = rtl;
        text = ParseMarkup(markup);
        return LayoutText(text, s);
    }
    // The text of each line, in drawn order.
    std::vector<std::u32string> Lines(const TextLayoutResult& r) {
        std::vector<std::u32string> out(r.lines.size());
        for (const LaidGlyph& g : r.glyphs) out[size_t(g.line)].push_back(text.chars[size_t(g.index)].cp);
        return out;
    }
    const Font* font = nullptr;
    StyledText text;
};

// A label with a fixed box, for link lookups.
class BoxLabel : public TextLabel {
public:
    Rect box{-100, -50, 200, 100};
    Rect TextRect() const override { return box; }
};

TEST_F(TextLayoutTest, WordsWrapAtTheWidthLineFeedsBreakAndNoLineIsWider) {
    const std::string words = "Swap two pieces to make a line of three or more";
    const TextLayoutResult r = Lay(words, {150, 400});
    ASSERT_GT(r.lines.size(), 2u);
    std::u32string joined;
    for (const auto& l : Lines(r)) {
        ASSERT_FALSE(l.empty());
        EXPECT_NE(l.front(), U' ');
        EXPECT_NE(l.back(), U' ') << "trailing spaces are not drawn";
        if (!joined.empty()) joined += U' ';
        joined += l;
    }
    // Nothing but spaces was dropped, no word was cut.
    EXPECT_EQ(EncodeUtf8(joined), words);
    for (const LaidLine& l : r.lines) EXPECT_LE(l.x1 - l.x0, 150.0f + 0.01f);
    EXPECT_TRUE(r.fits);
    EXPECT_FLOAT_EQ(r.box.y, std::ceil(r.extent.y)) << "the height follows the text";

    // Line feeds, also empty lines; lines step down.
    const TextLayoutResult f = Lay("a\nb\n\nc", {500, 400});
    ASSERT_EQ(f.lines.size(), 4u);
    for (size_t i = 1; i < f.lines.size(); ++i) EXPECT_LT(f.lines[i].baseline, f.lines[i - 1].baseline);
    EXPECT_EQ(f.glyphs.size(), 3u);

    // A word wider than the box is cut where it must be.
    const TextLayoutResult cut = Lay("Supercalifragilistic", {60, 400});
    EXPECT_GT(cut.lines.size(), 1u);
    for (const LaidLine& l : cut.lines) EXPECT_LE(l.x1 - l.x0, 60.0f + 0.01f);

    // Without word wrap only line feeds break.
    TextStyle single;
    single.font = font;
    single.fontSize = 20;
    single.box = {60, 400};
    single.overflow = TextOverflow::ResizeFreely;
    text = ParseMarkup("one two three\nfour");
    const TextLayoutResult free = LayoutText(text, single);
    EXPECT_EQ(free.lines.size(), 2u);
    EXPECT_GT(free.box.x, 60.0f) << "the box takes the text's width";
    EXPECT_FLOAT_EQ(free.box.x, std::ceil(free.extent.x));
}

TEST_F(TextLayoutTest, ChineseAndJapaneseBreakBetweenCharactersButNotBeforeClosingMarks) {
    const TextLayoutResult r = Lay("同じ色のピースを三つ以上並べて消そう。ボーナスも貰える！", {130, 600});
    ASSERT_GT(r.lines.size(), 2u);
    for (const auto& l : Lines(r)) {
        EXPECT_NE(l.front(), U'。');
        EXPECT_NE(l.front(), U'！');
        EXPECT_NE(l.front(), U'ー');
    }
    for (const LaidLine& l : r.lines) EXPECT_LE(l.x1 - l.x0, 130.0f + 0.01f);
}

TEST_F(TextLayoutTest, ShrinkToFitScalesTheTextDownUntilItFitsTheBox) {
    struct Case {
        const char* text;
        Vec2 box;
        bool shrinks;
    };
    const Case cases[] = {
        {"OK", {200, 60}, false},
        {"Continue", {60, 40}, true},                                   // one word, too wide
        {"Watch a video to get five more moves now", {200, 40}, true},  // too many lines
        {"Line one\nLine two\nLine three", {300, 50}, true},            // line feeds too tall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextLayoutResult r = Lay(c.text, c.box, 30, TextOverflow::ShrinkContent);
        EXPECT_EQ(r.size < 30, c.shrinks);
        EXPECT_TRUE(r.fits);
        EXPECT_LE(r.extent.x, c.box.x + 0.01f);
        EXPECT_LE(r.extent.y, c.box.y + 0.01f);
        EXPECT_EQ(r.box.x, c.box.x);
        EXPECT_EQ(r.box.y, c.box.y);
        // Words stay whole while shrinking (the one-word case stays on one line).
        if (std::string(c.text) == "Continue") {
            EXPECT_EQ(r.lines.size(), 1u);
        }
        // One size larger would not have fitted.
        if (c.shrinks) {
            const TextLayoutResult bigger = Lay(c.text, c.box, r.size + 1, TextOverflow::ShrinkContent);
            EXPECT_LT(bigger.size, r.size + 1);
        }
    }
    // The lower limit holds even when nothing fits.
    TextStyle s;
    s.font = font;
    s.fontSize = 30;
    s.minFontSize = 12;
    s.box = {20, 10};
    text = ParseMarkup("Far too long for this box");
    EXPECT_EQ(LayoutText(text, s).size, 12);
    EXPECT_FALSE(LayoutText(text, s).fits);

    // Clamp leaves out the lines below the box.
    const TextLayoutResult clamp = Lay("one\ntwo\nthree\nfour", {200, 50}, 20, TextOverflow::ClampContent);
    EXPECT_LT(clamp.lines.size(), 4u);
    EXPECT_GE(clamp.lines.size(), 1u);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheBox) {
    TextStyle s;
    s.font = font;
    s.fontSize = 20;
    s.box = {300, 100};
    s.overflow = TextOverflow::ClampContent;
    text = ParseMarkup("Level 12");
    s.alignment = TextAlignment::Left;
    s.verticalAlignment = TextVerticalAlignment::Top;
    TextLayoutResult r = LayoutText(text, s);
    EXPECT_FLOAT_EQ(r.lines[0].x0, 0);
    EXPECT_NEAR(r.lines[0].top, 100, 0.01);
    s.alignment = TextAlignment::Right;
    s.verticalAlignment = TextVerticalAlignment::Bottom;
    r = LayoutText(text, s);
    EXPECT_NEAR(r.lines[0].x0 + r.extent.x, 300, 0.01);
    EXPECT_NEAR(r.lines[0].bottom, 0, 0.01);
    s.alignment = TextAlignment::Center;
    s.verticalAlignment = TextVerticalAlignment::Middle;
    r = LayoutText(text, s);
    EXPECT_NEAR(r.lines[0].x0, 300 - (r.lines[0].x0 + r.extent.x), 0.01);
    EXPECT_NEAR(r.lines[0].top + r.lines[0].bottom, 100, 0.01);
}

TEST_F(TextLayoutTest, LinkRegionsCoverTheLinkTextOnEveryLineItSpans) {
    BoxLabel label;
    label.SetFont(font);
    label.SetFontSize(20);
    label.SetOverflow(TextOverflow::ClampContent);
    label.SetAlignment(TextAlignment::Left);
    label.SetVerticalAlignment(TextVerticalAlignment::Top);
    label.SetText(
        "Read the [url=https://crumbfall.example/privacy][FFFF00]privacy policy[FFFFFF][/url] and "
        "[url=mailto:help@crumbfall.example]write to us[/url].");
    const TextLayoutResult& r = label.Layout();
    ASSERT_GE(r.links.size(), 2u);
    // Every glyph of a link lies inside one of its regions, no glyph outside a link does.
    auto centre = [&](const LaidGlyph& g) {
        return Vec2{label.box.x + g.penX + g.advance / 2, label.box.y + g.baseline + 3};
    };
    for (const LaidGlyph& g : r.glyphs) {
        const std::string at = label.LinkAtLocal(centre(g));
        const std::string want = g.link < 0 ? std::string() : label.styled().links[size_t(g.link)];
        EXPECT_EQ(at, want) << char(g.cp);
    }
    EXPECT_EQ(label.LinkAtLocal({label.box.x + 1, label.box.y + 1}), "") << "below the text";
    EXPECT_EQ(label.LinkAtLocal({500, 500}), "");

    // A link that wraps has a region on each of its lines.
    label.box = {-40, -50, 80, 100};
    label.SetText("[url=https://crumbfall.example/terms]terms of service[/url]");
    const TextLayoutResult& w = label.Layout();
    ASSERT_GT(w.lines.size(), 1u);
    EXPECT_EQ(w.links.size(), w.lines.size());
    for (const LaidLine& l : w.lines) {
        const Vec2 p{label.box.x + l.x0 + 2, label.box.y + (l.top + l.bottom) / 2};
        EXPECT_EQ(label.LinkAtLocal(p), "https://crumbfall.example/terms");
    }
}

TEST_F(TextLayoutTest, ArabicIsJoinedAndRunsRightToLeftOnlyWhileTheFlagIsSet) {
    // "Stage 12 of Crumbfall" with Latin digits and an embedded Latin word.
    const std::string ar = "المرحلة 12 من Crumbfall";
    const std::u32string logical = DecodeUtf8(ar);
    auto penOf = [&](const TextLayoutResult& r, char32_t logicalChar, int nth = 0) {
        for (const LaidGlyph& g : r.glyphs)
            if (logical[size_t(g.index)] == logicalChar && nth-- == 0) return g.penX;
        ADD_FAILURE() << "no glyph for " << uint32_t(logicalChar);
        return 0.0f;
    };
    const TextLayoutResult on = Lay(ar, {600, 100}, 24, TextOverflow::ClampContent, true);
    ASSERT_EQ(on.lines.size(), 1u);
    // Joined: the letters became presentation forms.
    int presentation = 0;
    for (const LaidGlyph& g : on.glyphs) presentation += g.cp >= 0xFE70 && g.cp <= 0xFEFF;
    EXPECT_GE(presentation, 6);
    // The first letter (alef) is right of the last Arabic letter (noon of "من").
    EXPECT_GT(penOf(on, U'ا'), penOf(on, U'ن'));
    // Digits and the Latin word keep their own order.
    EXPECT_LT(penOf(on, U'1'), penOf(on, U'2'));
    EXPECT_LT(penOf(on, U'C'), penOf(on, U'f'));
    // The Latin word, which comes last, is the leftmost.
    EXPECT_LT(penOf(on, U'l', 0), penOf(on, U'ا'));

    const TextLayoutResult off = Lay(ar, {600, 100}, 24, TextOverflow::ClampContent, false);
    for (const LaidGlyph& g : off.glyphs) EXPECT_EQ(g.cp, logical[size_t(g.index)]) << "not shaped";
    EXPECT_LT(penOf(off, U'ا'), penOf(off, U'ن')) << "logical order, left to right";

    // A paragraph without right-to-left letters is not touched by the flag.
    const TextLayoutResult latin = Lay("Level 12", {600, 100}, 24, TextOverflow::ClampContent, true);
    EXPECT_LT(latin.glyphs.front().penX, latin.glyphs.back().penX);
}

TEST_F(TextLayoutTest, ArabicWrapsInReadingOrder) {
    // Each line holds the words in reading order; the first words are on the first line.
    const std::string ar = "اسحب قطعتين متجاورتين لتكوين خط من ثلاث قطع";
    const TextLayoutResult r = Lay(ar, {180, 400}, 24, TextOverflow::ResizeHeight, true);
    ASSERT_GT(r.lines.size(), 1u);
    int firstLineMax = -1, secondLineMin = 1 << 30;
    for (const LaidGlyph& g : r.glyphs) {
        if (g.line == 0) firstLineMax = std::max(firstLineMax, g.index);
        if (g.line == 1) secondLineMin = std::min(secondLineMin, g.index);
    }
    EXPECT_LT(firstLineMax, secondLineMin);
    for (const LaidLine& l : r.lines) EXPECT_LE(l.x1 - l.x0, 180.0f + 0.01f);
}

}  // namespace
