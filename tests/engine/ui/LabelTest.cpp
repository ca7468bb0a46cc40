/*
 * These tests draw labels through the engine's renderer and judge the result by the pixels that
 * come back, alongside the layout data the label reports. A typical test builds a label with the
 * fixture's helper, takes a frame, and counts inked or coloured pixels in rectangles that Px
 * converts from UI units. Changes to a label are followed by a new frame, since a frame shows only
 * the moment it was taken. The Arabic flag and the URL backend outlive a single label, so the
 * fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include "engine/text/Font.h"
#include "engine/text/InkCheck.h"
#include "engine/text/TextMesh.h"
#include "engine/text/UrlOpener.h"
#include "engine/ui/UIFixture.h"
#include "engine/ui/UILabel.h"

using engine::Color;
using engine::TextEffect;
using engine::TextOverflow;
using engine::UILabel;
using engine::Vec2;

namespace {

class LabelTest : public testsupport::UIFixture {
protected:
    // Runs even when an ASSERT ends a test early, so a failed Arabic case cannot leave the flag on
    // for the next test. The link test's backend also holds a reference to a vector local to that
    // test, so it must not stay installed.
    void TearDown() override {
        engine::TextSettings::arabic = false;
        engine::SetUrlOpenBackend(nullptr);
        UIFixture::TearDown();
    }
    // The box is centred on `pos`: the default height of 120 puts its top edge at y = 60, which
    // the pixel checks below rely on.
    UILabel* Label(const std::string& text, Vec2 pos = {}, Vec2 size = {500, 120}, int fontSize = 40) {
        auto* l = Child("label", nullptr, pos)->AddComponent<UILabel>();
        l->SetFont(engine::FontLibrary::Get().Family("Fredoka One"));
        l->SetSize(size);
        l->SetFontSize(fontSize);
        l->SetText(text);
        return l;
    }
    testsupport::Frame Shot() {
        Render();
        return testsupport::Frame::Read(app->renderer(), kW, kH);
    }
    // Screen pixel of a point in the label's local units (the label's object sits at `pos`).
    static std::function<Vec2(Vec2)> ToPx(Vec2 pos) {
        // Captures `pos` by value, because the returned function is used after this call has
        // ended.
        return [pos](Vec2 p) { return Px(pos.x + p.x, pos.y + p.y); };
    }
};

TEST_F(LabelTest, SixScriptsDrawEveryGlyphAndArabicRunsRightToLeftWithTheFlag) {
    struct Case {
        const char* lang;
        const char* text;
        bool arabic;
    };
    const Case cases[] = {
        {"ko", "퍼즐을 풀어 보세요", false}, {"ja", "パズルを解こう", false},
        {"zh", "消除三个相同的方块", false}, {"ru", "Соберите три в ряд", false},
        {"vi", "Bảng xếp hạng mới", false},  {"ar", "اجمع ثلاث قطع", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // Set before the label is created, and on each pass, so the text is laid out under the
        // flag its case asks for.
        engine::TextSettings::arabic = c.arabic;
        UILabel* l = Label(c.text);
        const testsupport::Frame f = Shot();
        testsupport::ExpectNoMissingGlyphs(*l);
        const int ink = testsupport::ExpectEveryGlyphInked(*l, f, ToPx({0, 0}));
        EXPECT_GT(ink, 200);
        // Nothing outside the label's box.
        EXPECT_EQ(f.Ink(0, 0, kW, int(Px(0, 60).y) - 2), 0);
        if (c.arabic) {
            // Index of the last right-to-left letter; it must be above 0, or the comparison with
            // glyph 0 would have no second letter to compare.
            const int last = testsupport::LastRtlLetter(*l);
            ASSERT_GT(last, 0);
            EXPECT_GT(testsupport::QuadCentreX(*l, 0), testsupport::QuadCentreX(*l, last));
            // Shaped: joined forms drawn.
            int joined = 0;
            // U+FE70 starts Unicode's Arabic Presentation Forms-B. The source string uses the
            // basic letters around U+0600, so only glyphs replaced by shaping are counted.
            for (const auto& q : l->glyphQuads()) joined += q.cp >= 0xFE70;
            EXPECT_GT(joined, 5);
        }
        // Without this the label would still be drawn in the next case's frame and add its ink
        // there.
        engine::GameObject::DestroyImmediate(l->gameObject());
    }
}

TEST_F(LabelTest, MarkupColoursAndTheOutlineShowOnScreen) {
    UILabel* l = Label("[ff0000]RED[-] [00ff00]GREEN[-]", {0, 0}, {560, 120}, 60);
    testsupport::Frame f = Shot();
    // Pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. 0xFF0000 gives 255,
    // 0, 0 and passes; blended edge pixels between the thresholds are not counted.
    auto red = [](uint32_t p) { return ((p >> 16) & 255) > 180 && ((p >> 8) & 255) < 60 && (p & 255) < 60; };
    auto green = [](uint32_t p) {
        return ((p >> 8) & 255) > 180 && ((p >> 16) & 255) < 60 && (p & 255) < 60;
    };
    auto blue = [](uint32_t p) { return (p & 255) > 180 && ((p >> 16) & 255) < 60 && ((p >> 8) & 255) < 60; };
    EXPECT_GT(f.Count(0, 0, kW / 2, kH, red), 100) << "red on the left";
    EXPECT_GT(f.Count(kW / 2, 0, kW, kH, green), 100) << "green on the right";
    // Proves there is no blue beforehand, so the blue counted later can only come from the
    // outline.
    EXPECT_EQ(f.Count(0, 0, kW, kH, blue), 0);

    // A blue outline appears round the glyphs; a shadow only on one side of them.
    l->SetEffect(TextEffect::Outline);
    l->SetEffectColor(Color(0, 0, 1, 1));
    l->SetEffectDistance({3, 3});
    f = Shot();
    EXPECT_GT(f.Count(0, 0, kW, kH, blue), 100);
    EXPECT_GT(f.Count(0, 0, kW / 2, kH, red), 50) << "the text stays on top";
    l->SetEffect(TextEffect::None);
    f = Shot();
    EXPECT_EQ(f.Count(0, 0, kW, kH, blue), 0);
}

TEST_F(LabelTest, GlyphVerticesCanBeChangedAfterLayout) {
    UILabel* l = Label("WAVE", {0, 0}, {400, 100}, 50);
    testsupport::Frame flat = Shot();
    const int flatInk = flat.Ink(0, 0, kW, kH);
    ASSERT_GT(flatInk, 0);
    // A modifier lifts every glyph by 200 units on each rebuild.
    const int id = l->AddMeshModifier([](std::vector<engine::GlyphQuad>& quads) {
        for (auto& q : quads)
            for (auto& v : q.v) v.y += 200;
    });
    testsupport::Frame lifted = Shot();
    // The box spans y from -50 to 50, and lifting by 200 moves it to 150 to 250. The area below y
    // = 60 must therefore be empty, and the band from 140 to 260 must hold the ink, within a
    // tenth.
    EXPECT_EQ(lifted.Ink(0, int(Px(0, 60).y), kW, kH), 0) << "nothing left at the old place";
    EXPECT_NEAR(lifted.Ink(0, int(Px(0, 260).y), kW, int(Px(0, 140).y)), flatInk, flatInk / 10);
    // The modifier runs again after a text change.
    l->SetText("WAVES");
    testsupport::Frame again = Shot();
    EXPECT_EQ(again.Ink(0, int(Px(0, 60).y), kW, kH), 0);
    l->RemoveMeshModifier(id);

    // Direct edits after a forced rebuild stay until the next change: colour one glyph red.
    Shot();
    // Brings the quads up to date first; a rebuild still pending would overwrite the edit made
    // below.
    l->ForceMeshUpdate();
    ASSERT_EQ(l->glyphQuads().size(), 5u);
    for (auto& c : l->mutableGlyphQuads()[0].c) c = Color(1, 0, 0, 1);
    // Editing the quads must not mark the label as changed, or the next frame would rebuild them
    // and lose the red glyph.
    EXPECT_FALSE(l->havePropertiesChanged());
    testsupport::Frame edited = Shot();
    auto red = [](uint32_t p) { return ((p >> 16) & 255) > 180 && ((p >> 8) & 255) < 60; };
    EXPECT_GT(edited.Count(0, 0, kW, kH, red), 20);
    l->SetText("CALM");
    EXPECT_TRUE(l->havePropertiesChanged());
    EXPECT_EQ(Shot().Count(0, 0, kW, kH, red), 0);
}

TEST_F(LabelTest, ClicksOnLinksGoToTheHandlerAndTheDefaultOpensOnlyHttpsAndMailto) {
    UILabel* l =
        Label("[url=https://crumbfall.example/privacy]Privacy[/url]   [url=http://plain.example]Old[/url]",
              {0, 0}, {560, 100}, 40);
    l->SetAlignment(engine::TextAlignment::Left);
    Shot();
    const auto& links = l->Layout().links;
    ASSERT_EQ(links.size(), 2u);
    const engine::Rect box = l->localRect();
    auto worldOf = [&](const engine::LinkRegion& r) {
        // Link rectangles are relative to the box's corner, so that corner is added before taking
        // the centre. With box.x at -280, a link at x = 0 and 100 wide is clicked at -230.
        const Vec2 local{box.x + r.rect.x + r.rect.w / 2, box.y + r.rect.y + r.rect.h / 2};
        return l->transform()->TransformPoint({local.x, local.y, 0});
    };
    std::vector<std::string> opened;
    engine::SetUrlOpenBackend([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    // Default handler: https opens, http is refused.
    EXPECT_TRUE(l->Click(worldOf(links[0])));
    // Click reports that a link was hit, not that it was opened: it returns true here although the
    // backend never receives the http address.
    EXPECT_TRUE(l->Click(worldOf(links[1])));
    EXPECT_EQ(opened, std::vector<std::string>{"https://crumbfall.example/privacy"});
    // Outside any link: nothing.
    EXPECT_FALSE(l->Click(l->transform()->TransformPoint({box.x + box.w - 2, box.y + 2, 0})));
    // The same through screen coordinates.
    const engine::Vec3 w0 = worldOf(links[0]);
    EXPECT_EQ(l->LinkAtScreen({camera->WorldToScreenPoint(w0).x, camera->WorldToScreenPoint(w0).y}),
              "https://crumbfall.example/privacy");
    // A handler of the game's own gets every link.
    std::vector<std::string> handled;
    // Once set, the handler replaces the default, so the http link reaches it and `opened` keeps
    // its single entry.
    l->linkHandler = [&](const std::string& u) { handled.push_back(u); };
    l->Click(worldOf(links[1]));
    EXPECT_EQ(handled, std::vector<std::string>{"http://plain.example"});
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(LabelTest, ShrinkAndResizeFollowTheWidgetSize) {
    UILabel* l = Label("Watch a video for five more moves", {0, 0}, {1000, 70}, 40);
    EXPECT_EQ(l->printedSize(), 40);
    // The text no longer fits at 40, so it is printed smaller. The size is read back with no
    // render in between.
    l->SetSize({200, 60});
    EXPECT_LT(l->printedSize(), 40);
    EXPECT_LE(l->Layout().extent.x, 200.01f);
    // Shrunk text still draws inside the box.
    testsupport::Frame f = Shot();
    EXPECT_GT(f.Ink(int(Px(-100, 0).x), int(Px(0, 30).y), int(Px(100, 0).x), int(Px(0, -30).y)), 0);
    // The box spans x from -100 to 100; the strips on both sides start 2 units further out to
    // tolerate soft edges.
    EXPECT_EQ(f.Ink(0, 0, int(Px(-102, 0).x), kH) + f.Ink(int(Px(102, 0).x), 0, kW, kH), 0);

    l->SetOverflow(TextOverflow::ResizeHeight);
    l->Layout();
    // Shrinking changed only the printed size, so the requested 40 returns once the height may
    // grow.
    EXPECT_EQ(l->printedSize(), 40);
    EXPECT_GT(l->height(), 60.0f) << "the widget grew to hold the lines";
    EXPECT_EQ(l->width(), 200.0f);
    l->SetOverflow(TextOverflow::ResizeFreely);
    l->Layout();
    // The width starts at the 200 left by the previous mode and must grow until the sentence fits
    // on one line.
    EXPECT_GT(l->width(), 200.0f);
    EXPECT_EQ(l->Layout().lines.size(), 1u);
}

TEST_F(LabelTest, TextMeshDrawsInTheWorldWithTheSameGlyphs) {
    auto* go = engine::GameObject::Create("combo");
    go->SetLayer(kLayerUI);
    auto* tm = go->AddComponent<engine::TextMesh>();
    tm->SetFont(engine::FontLibrary::Get().Family("Fredoka One"));
    tm->SetFontSize(48);
    tm->SetBoxSize({400, 80});
    // 2 / 1136 = 1 / 568, so one text unit covers one pixel and the 400-unit box is about 0.7
    // world units wide. That is why glyph points can go to Px unchanged below.
    tm->characterSize = 1.0f / 568.0f;  // the camera shows 2 world units over 1136 pixels
    tm->SetText("Perfect!");
    testsupport::Frame f = Shot();
    testsupport::ExpectNoMissingGlyphs(*tm);
    const int ink = testsupport::ExpectEveryGlyphInked(*tm, f, [](Vec2 p) { return Px(p.x, p.y); });
    EXPECT_GT(ink, 300);
    // Fading its colour fades every glyph.
    tm->SetColor(Color(1, 1, 1, 0));
    EXPECT_EQ(Shot().Ink(0, 0, kW, kH), 0);
}

}  // namespace
