// The layout helpers' arithmetic and the decorations' timing.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/UIRoot.h"
#include "game/ui/LayoutHelpers.h"
#include "support/EngineFixture.h"

namespace {

// Checks layout results against hand-worked numbers and follows scene components through simulated
// frames. The plain TEST cases fill in a ScreenInfo or call static functions, so they need no
// engine. The TEST_F cases use the fixture, because they create GameObjects with components and,
// for the rocking decoration, advance time with Frames.
class LayoutHelpersTest : public testsupport::EngineFixture {};

TEST(LayoutMath, TheTopInsetInUiUnits) {
    layout::ScreenInfo s;
    s.width = 1080;
    s.height = 2340;
    s.safeHeight = 2250;
    s.safeBottom = 0;
    // With safeBottom at 0, the inset is what the safe area leaves over: 2340 - 2250 = 90 pixels.
    EXPECT_EQ(layout::TopInset(s), 90);
    // 90 pixels scaled by 1136 / 2340 give about 43.69 units; a camera size of 1.25 raises that to
    // about 54.62.
    EXPECT_NEAR(layout::TopInsetUnits(s), 90.0 * 1136 / 2340, 1e-3);
    s.uiCameraSize = 1.25f;
    EXPECT_NEAR(layout::TopInsetUnits(s), 90.0 * 1136 / 2340 * 1.25, 1e-3);
    s.safeHeight = 2340;
    EXPECT_EQ(layout::TopInsetUnits(s), 0) << "no offset when the safe area is the screen";
}

TEST(LayoutMath, TheBannerOffsetFollowsTheAdsOption) {
    layout::ScreenInfo full{1080, 1920, 1920, 0, 1.0f};
    layout::ScreenInfo notch{1080, 2340, 2250, 0, 1.0f};
    // The expected notch offsets are built from this value, about 43.69, so the table checks only
    // how inset and banner height combine: with ads shown, -(43.69 + 90) = -133.69.
    const float inset = layout::TopInsetUnits(notch);
    // clang-format off
    struct Case { const layout::ScreenInfo* s; bool adsFree, isAds; float expect; } cases[] = {
        {&full,  true,  true,  0},
        {&full,  false, true,  -90},
        {&full,  false, false, 0},
        {&notch, true,  true,  -inset},
        {&notch, false, true,  -(inset + 90)},
        {&notch, false, false, -inset},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AdsHightController::Offset(*c.s, c.adsFree, c.isAds, 90), c.expect);
}

TEST_F(LayoutHelpersTest, TheMediumBannerHolderStopsBelowTheTop) {
    auto* m = engine::GameObject::Create("holder")->AddComponent<AdsMediumHightController>();
    m->heightHalf = 300;
    EXPECT_TRUE(m->Apply(250, false));
    EXPECT_FLOAT_EQ(m->transform()->localPosition().y, -30);
    EXPECT_FALSE(m->Apply(250, false)) << "the same height is applied once";
    EXPECT_FALSE(m->Apply(0, false)) << "a hidden banner leaves the last place";
    EXPECT_TRUE(m->Apply(900, false));
    // 268 is 1136 / 2 - 300, so a 900-high banner cannot push the holder's upper half past the
    // top.
    EXPECT_FLOAT_EQ(m->transform()->localPosition().y, 268);
    EXPECT_TRUE(m->Apply(400, true));
    EXPECT_FLOAT_EQ(m->transform()->localPosition().y, 0);
}

TEST(LayoutMath, TheBoardCoversTouchTheUsedRows) {
    EXPECT_NEAR(UIBlock::TopEdge(0, 0) - UIBlock::TopEdge(0, 2), 1.44f, 1e-5) << "two empty rows: 1.44 lower";
    // 6.48 is nine rows of 0.72 and 0.36 is half a row, which puts this edge at -6.12.
    EXPECT_NEAR(UIBlock::BottomEdge(0, 0), 0.36f - 6.48f, 1e-5);
    EXPECT_NEAR(UIBlock::BottomEdge(0, 1) - UIBlock::BottomEdge(0, 0), 0.72f, 1e-5);
}

TEST_F(LayoutHelpersTest, FitHeightOnlyForTheListedRatios) {
    engine::GameObject* o = engine::GameObject::Create("root");
    auto* root = o->AddComponent<engine::UIRoot>();
    auto* fit = o->AddComponent<FitController>();
    fit->uiroot = root;
    // 1536 / 2048 is exactly 3 / 4 and matches the list; 1080 / 2340 is about 0.46 and does not.
    // Each Apply must set one flag and clear the other.
    fit->m_ListPPI_Ratio = {{3, 4}};
    fit->Apply(1536, 2048);
    EXPECT_TRUE(root->fitHeight);
    EXPECT_FALSE(root->fitWidth);
    fit->Apply(1080, 2340);
    EXPECT_TRUE(root->fitWidth);
    EXPECT_FALSE(root->fitHeight);
}

TEST_F(LayoutHelpersTest, RockingSwingsToTheMinThenTheMaxAndStaysPutWhenDeactivatedAtTheOrigin) {
    engine::GameObject* o = engine::GameObject::Create("deco");
    auto* rock = o->AddComponent<Rocking>();
    Frames(1);
    EXPECT_TRUE(rock->IsPlay());
    Frames(60);
    EXPECT_NEAR(o->transform()->localRotationZ(), 0, 1e-3) << "still during the first wait";
    float lo = 0, hi = 0;
    // Five seconds at 60 frames a second, sampled every frame. The half-degree tolerance allows
    // for a peak that falls between two samples.
    for (int i = 0; i < 5 * 60; ++i) {
        Frames(1);
        lo = std::min(lo, o->transform()->localRotationZ());
        hi = std::max(hi, o->transform()->localRotationZ());
    }
    EXPECT_NEAR(lo, -10, 0.5f);
    EXPECT_NEAR(hi, 10, 0.5f);
    o->transform()->SetLocalPosition({0, 0, 0});
    o->SetActive(false);
    EXPECT_FALSE(rock->IsPlay());
    EXPECT_EQ(o->transform()->localPosition().x, 0);
}

TEST(LayoutMath, TheSkyOffsetWrapsBelowMinusOne) {
    Sky sky;
    sky.speed = -0.5f;
    float o = 0;
    for (int i = 0; i < 100; ++i) o = sky.Step(0.02f);  // -1.0 after 100 steps: not below yet
    EXPECT_NEAR(o, -1.0f, 1e-4);
    // The next step would reach -1.01; the offset restarts at exactly 0 and does not carry over
    // the extra -0.01.
    EXPECT_EQ(sky.Step(0.02f), 0.0f);
    sky.speed = 0.5f;
    sky.newOffest = 0;
    for (int i = 0; i < 300; ++i) o = sky.Step(0.02f);
    EXPECT_NEAR(o, 3.0f, 1e-3) << "a positive speed grows without reset";
}

}  // namespace
