// The root's scaling and widget anchors at two window sizes, and the safe area.
#include <gtest/gtest.h>

#include "UIFixture.h"

using namespace engine;

namespace {

using UIAnchorTest = testsupport::UIFixture;

TEST_F(UIAnchorTest, RootShowsTheReferenceHeightWithFitHeightAndTheReferenceWidthWithFitWidth) {
    struct Case {
        int w, h;
        bool fitWidth, fitHeight;
        float activeHeight;
    };
    const Case cases[] = {
        {568, 1136, false, true, 1136}, {540, 960, false, true, 1136},  {1136, 1136, false, true, 1136},
        {540, 960, true, false, 1137.78f}, {480, 960, true, false, 1280},   {480, 960, true, true, 1280},
        {1136, 1136, true, true, 1136}, {300, 600, false, false, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " fitWidth " << c.fitWidth << " fitHeight " << c.fitHeight);
        app->SetScreenSize(c.w, c.h);
        root->fitWidth = c.fitWidth;
        root->fitHeight = c.fitHeight;
        root->Refresh();
        EXPECT_NEAR(root->activeHeight(), c.activeHeight, 0.01f);
        // The camera's 2 world units of height hold activeHeight UI units.
        EXPECT_NEAR(root->transform()->localScale().x, 2.0f / c.activeHeight, 1e-6f);
        EXPECT_NEAR(root->PixelsToUnits(float(c.h)), c.activeHeight, 0.01f);
    }
}

TEST_F(UIAnchorTest, AnchoredSidesFollowTheScreenAndTheSafeAreaAtTwoSizes) {
    UISprite* fill = Sprite("red", {0, 0}, {10, 10});
    fill->SetAnchors(UIAnchorTarget::Screen, 10, 20, -10, -20);
    UISprite* corner = Sprite("green", {0, 0}, {100, 60});
    corner->anchorTarget = UIAnchorTarget::Screen;
    corner->rightAnchor = {true, 1, -50};
    corner->topAnchor = {true, 1, -30};
    UISprite* safe = Sprite("blue", {0, 0}, {100, 60});
    safe->anchorTarget = UIAnchorTarget::SafeArea;
    safe->topAnchor = {true, 1, -30};
    safe->leftAnchor = {true, 0.5f, 0};  // its left edge on the safe area's middle
    auto* holder = Child("holder", fill->transform());
    UISprite* inner = Sprite("blue", {0, 0}, {10, 10}, 0, holder->transform());
    inner->SetAnchors(UIAnchorTarget::Parent, 5, 5, -5, -5);  // the nearest widget above: `fill`
    Frames(1);

    struct Expect {
        Vec2 fillSize, cornerPos, safePos, innerSize;
    };
    auto check = [&](const Expect& e) {
        EXPECT_EQ(fill->size(), e.fillSize);
        EXPECT_EQ(fill->transform()->localPosition().xy(), Vec2(0, 0));
        EXPECT_EQ(corner->size(), Vec2(100, 60));
        EXPECT_EQ(corner->transform()->localPosition().xy(), e.cornerPos);
        EXPECT_EQ(safe->transform()->localPosition().xy(), e.safePos);
        EXPECT_EQ(inner->size(), e.innerSize);
    };
    {
        SCOPED_TRACE("568 x 1136");
        check({{548, 1096}, {184, 508}, {50, 508}, {538, 1086}});
    }
    app->SetScreenSize(1136, 1136);  // twice as wide: the root shows 1136 × 1136 units
    Frames(1);
    {
        SCOPED_TRACE("1136 x 1136");
        check({{1116, 1096}, {468, 508}, {50, 508}, {1106, 1086}});
    }
    // A notch of 100 pixels (100 units here) at the top and 40 at the left.
    UIRoot::SetSafeAreaOverride(Rect{40, 100, 1096, 1036});
    Frames(1);
    {
        SCOPED_TRACE("safe area");
        // Safe area in units: x -528..568, top 468; its middle is x = 20.
        check({{1116, 1096}, {468, 508}, {70, 408}, {1106, 1086}});
    }
}

// A widget that re-applies its anchors every frame follows its moving target; one that does
// not stays put, also after it was left out of the frame loop while it had nothing to do.
TEST_F(UIAnchorTest, AnchoringEveryFrameFollowsAMovingTargetFromTheFrameItIsSwitchedOn) {
    UISprite* target = Sprite("red", {0, 0}, {100, 100});
    UISprite* follower = Sprite("blue", {0, 0}, {20, 20});
    follower->anchorTarget = UIAnchorTarget::Widget;
    follower->anchorWidget = target;
    follower->leftAnchor = {true, 0, 10};  // its left edge 10 units right of the target's
    Frames(3);
    const float start = follower->transform()->localPosition().x;
    struct Step {
        const char* what;
        float moveBy;   // the target moves by this much
        int everyFrame; // -1: leave the setting, else switch it to this
        bool cycle;     // switch the follower off and on before the frame
        float expected; // the follower's x after one frame, from the start
    } steps[] = {
        {"off: stays", 50, -1, false, 0},
        {"switched on: catches up", 0, 1, false, 50},
        {"on: follows", 30, -1, false, 80},
        {"on, off and on again: follows", 20, -1, true, 100},
        {"switched off: stays", 40, 0, false, 100},
        {"on again after idle frames: catches up", 0, 1, false, 140},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        const Vec3 p = target->transform()->localPosition();
        target->transform()->SetLocalPosition({p.x + st.moveBy, p.y, p.z});
        if (st.everyFrame >= 0) follower->SetAnchorEveryFrame(st.everyFrame == 1);
        if (st.cycle) {
            follower->gameObject()->SetActive(false);
            follower->gameObject()->SetActive(true);
            follower->transform()->SetLocalPosition({start + 80, 0, 0});  // where it was
        }
        Frames(2);
        EXPECT_FLOAT_EQ(follower->transform()->localPosition().x, start + st.expected);
    }
}

}  // namespace
