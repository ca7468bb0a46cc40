/*
 * Plays a short clip on an object and checks the pose, the clip time and the event after a counted
 * number of frames. A frame is 1/60 s, so the 0.5 s clip takes 30 frames and x equals twice the
 * clip time. SetUp leaves automatic play off, and the tests start the clip by Play or by
 * activation.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/Time.h"
#include "engine/render/LegacyAnimation.h"
#include "support/EngineFixture.h"

using engine::AnimationClip;
using engine::AnimationEvents;
using engine::AnimProperty;
using engine::GameObject;
using engine::LegacyAnimation;
using engine::WrapMode;

namespace {

class LegacyAnimationTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        go = GameObject::Create("deco");
        // x runs 0 -> 1 over 0.5 s.
        auto c = std::make_shared<AnimationClip>("pop");
        c->Linear("", AnimProperty::PositionX, {{0, 0}, {0.5f, 1}}).Event(0.4f, "Tick");
        clip = c;
        // The event finds its handler by the name "Tick" through a component on the animated
        // object. The handler writes to the fixture, so it must not run after the fixture is gone.
        AnimationEvents::Register(go->AddComponent<engine::Component>(), "Tick", [this] {
            ++ticks;
            tickFrame = engine::Time::frameCount();
        });
        anim = go->AddComponent<LegacyAnimation>();
        anim->playAutomatically = false;
        anim->AddClip(clip);
    }
    float X() const { return go->transform()->localPosition().x; }

    GameObject* go = nullptr;
    LegacyAnimation* anim = nullptr;
    std::shared_ptr<AnimationClip> clip;
    int ticks = 0;
    int64_t tickFrame = 0;
};

TEST_F(LegacyAnimationTest, OncePlaysToTheEndThenStopsAndRewinds) {
    const int64_t start = engine::Time::frameCount();
    ASSERT_TRUE(anim->Play("pop"));
    EXPECT_TRUE(anim->isPlaying());
    Frames(29);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_NEAR(X(), 29 / 30.0f, 1e-4f);
    Frames(1);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(X(), 1.0f) << "the last pose stays";
    EXPECT_FLOAT_EQ(anim->State("pop")->time, 0.0f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(tickFrame, start + 24);
    EXPECT_FALSE(anim->Play("missing"));
}

// Starting at 0.25 s leaves 0.25 s, which is 15 frames: still playing after 14, done after one
// more.
TEST_F(LegacyAnimationTest, AStartTimeSetBeforePlayIsKept) {
    anim->State("pop")->time = 0.25f;
    anim->Play();
    EXPECT_NEAR(X(), 0.5f, 1e-5f) << "the pose at the start time is written at once";
    Frames(14);
    EXPECT_TRUE(anim->isPlaying());
    Frames(1);
    EXPECT_FALSE(anim->isPlaying());
    anim->State("pop")->SetNormalizedTime(0.5f);
    EXPECT_FLOAT_EQ(anim->State("pop")->time, 0.25f);
}

TEST_F(LegacyAnimationTest, WrapModesLoopPingPongAndClamp) {
    struct Case {
        WrapMode mode;
        int frames;
        float x;
        bool playing;
    };
    // 45 frames are 0.75 s. Loop wraps that to 0.25 s and ping-pong comes back to 0.25 s, both x
    // 0.5. ClampForever and Once both hold x 1, and only isPlaying tells them apart.
    for (const Case& c :
         {Case{WrapMode::Loop, 45, 0.5f, true}, Case{WrapMode::PingPong, 45, 0.5f, true},
          Case{WrapMode::PingPong, 40, 2 / 3.0f, true}, Case{WrapMode::ClampForever, 45, 1.0f, true},
          Case{WrapMode::Once, 45, 1.0f, false}}) {
        // The looping modes never end by themselves, so the case before is stopped here and the
        // new mode is set before Play.
        anim->Stop();
        anim->wrapMode = c.mode;
        anim->Play("pop");
        Frames(c.frames);
        EXPECT_NEAR(X(), c.x, 1e-4f) << int(c.mode) << " after " << c.frames;
        EXPECT_EQ(anim->isPlaying(), c.playing) << int(c.mode);
    }
    // Ping-pong at 40 frames (0.667 s) is on its way back: 0.5 - 0.167 = 0.333 s, x 2/3.
}

TEST_F(LegacyAnimationTest, PlaysItsDefaultClipOnActivationAndStopsWhenDeactivated) {
    anim->playAutomatically = true;
    go->SetActive(false);
    EXPECT_FALSE(anim->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(anim->IsPlaying("pop"));
    // No test code chose a default clip: the one added in SetUp became it.
    EXPECT_EQ(anim->clip(), clip);
    go->SetActive(false);
    EXPECT_FALSE(anim->isPlaying());
}

}  // namespace
