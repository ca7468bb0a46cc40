/*
 * Checks how many points a trail holds while its object moves and stands still, and what gets
 * drawn from them. The first fixture steps the engine frame by frame, so a point's age can be
 * counted in frames: 30 of them make up the 0.5 s lifetime. The drawing test places its points by
 * hand, renders once and looks at the triangle count and two pixels.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/TrailRenderer.h"
#include "support/EngineFixture.h"

using engine::GameObject;
using engine::TrailRenderer;
using engine::Vec3;

namespace {

class TrailRendererTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        trail = GameObject::Create("half")->AddComponent<TrailRenderer>();
        trail->time = 0.5f;
        trail->minVertexDistance = 0.05f;
    }
    // Moves the object 0.1 to the right each frame for n frames.
    void Move(int n) {
        // The position is read back on each pass, so successive calls continue the same line:
        // after 11 moves in total x is 1.1.
        for (int i = 0; i < n; ++i) {
            Vec3 p = trail->transform()->position();
            trail->transform()->SetPosition({p.x + 0.1f, p.y, p.z});
            Frames(1);
        }
    }
    TrailRenderer* trail = nullptr;
};

TEST_F(TrailRendererTest, PointsLiveTheirTimeThenExpire) {
    Move(1);
    EXPECT_EQ(trail->positionCount(), 1);
    Move(19);
    EXPECT_EQ(trail->positionCount(), 20);
    Move(20);  // 40 frames in: only the last 30 (0.5 s) remain
    EXPECT_EQ(trail->positionCount(), 30);
    EXPECT_NEAR(trail->GetPosition(0).x, 1.1f, 1e-4f) << "the oldest is the one from frame 11";
    Frames(10);  // standing still records nothing new
    EXPECT_EQ(trail->positionCount(), 20);
    trail->emitting = false;
    // Points already held keep ageing after emission stops: 20 are left, so 19 frames leave one
    // and the next frame removes it.
    Frames(19);
    EXPECT_EQ(trail->positionCount(), 1);
    Frames(1);
    EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(TrailRendererTest, StoppedTrailRecordsNothingAndClearEmptiesIt) {
    Move(10);
    trail->emitting = false;
    Move(10);
    EXPECT_EQ(trail->positionCount(), 10);
    EXPECT_NEAR(trail->GetPosition(9).x, 1.0f, 1e-4f);
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
    trail->emitting = true;
    trail->minVertexDistance = 0.25f;
    Move(10);
    // Steps 1, 4, 7 and 10 record a point: two steps cover 0.2, short of 0.25, and the third
    // reaches 0.3.
    EXPECT_EQ(trail->positionCount(), 4) << "a point every third step of 0.1";
}

class TrailDrawTest : public testsupport::RenderFixture {};

TEST_F(TrailDrawTest, BandRunsFromTheObjectThroughItsPoints) {
    MakeCamera(5.0f);
    auto* trail = GameObject::Create("half")->AddComponent<TrailRenderer>();
    trail->widthMultiplier = 1.0f;
    trail->SetStartColor(engine::Color(0, 1, 0, 1));
    trail->SetEndColor(engine::Color(0, 1, 0, 1));
    for (int i = 0; i < 5; ++i) {
        trail->transform()->SetPosition({-4.0f + float(i), 0, 0});
        app->RunFrames(1);
    }
    trail->transform()->SetPosition({2, 0, 0});  // not recorded yet: the head reaches it
    Render();
    // Five recorded points plus the head at x = 2 give five segments of two triangles each.
    EXPECT_EQ(Stats().triangles, 2 * 5);
    EXPECT_TRUE(Near(Pixel(130, 100), kGreen));
    EXPECT_TRUE(Near(Pixel(30, 100), kGreen));
}

}  // namespace
