/*
 * Steps a sprite animation tick by tick on a 60 Hz clock and checks which sprite name shows, when
 * playback stops and how often the end callback runs. Both tests start from the same three-frame,
 * non-looping setup at 10 frames a second, so a frame lasts six ticks.
 */
#include <gtest/gtest.h>

#include "engine/render/SpriteAnimation.h"
#include "engine/render/SpriteRenderer.h"
#include "support/EngineFixture.h"

using engine::GameObject;
using engine::SpriteAnimation;

namespace {

class SpriteAnimationTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        auto* go = GameObject::Create("bear");
        sprite = go->AddComponent<engine::SpriteRenderer>();
        anim = go->AddComponent<SpriteAnimation>();
        // Off until a test calls Play(), so ticks count from a known point.
        anim->SetEnabled(false);
        anim->frames = {"a", "b", "c"};
        anim->framerate = 10;
        anim->loop = false;
        anim->onFinished = [this] { ++finished; };
    }
    engine::SpriteRenderer* sprite = nullptr;
    SpriteAnimation* anim = nullptr;
    int finished = 0;
};

TEST_F(SpriteAnimationTest, OneRunShowsEachFrameForItsTimeThenCallsTheEndOnce) {
    anim->Play();
    EXPECT_EQ(sprite->sprite(), "a");
    Frames(5);
    EXPECT_EQ(sprite->sprite(), "a");
    Frames(1);  // 0.1 s
    EXPECT_EQ(sprite->sprite(), "b");
    Frames(6);
    EXPECT_EQ(sprite->sprite(), "c");
    Frames(5);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_EQ(finished, 0);
    Frames(1);  // c has shown for 0.1 s
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(sprite->sprite(), "c") << "the last frame stays";
    Frames(30);
    EXPECT_EQ(finished, 1);

    // Played again after the end: starts over from the first frame.
    anim->Play();
    EXPECT_EQ(anim->frameIndex, 0);
    EXPECT_EQ(sprite->sprite(), "a");
}

TEST_F(SpriteAnimationTest, LoopsBackwardsPausesAndKeepsTheRateWithoutDrift) {
    anim->loop = true;
    anim->framerate = -10;
    // With a negative rate the beginning is the last frame, index 2.
    anim->ResetToBeginning();
    EXPECT_EQ(sprite->sprite(), "c");
    anim->Play();
    Frames(6);
    EXPECT_EQ(sprite->sprite(), "b");
    // Six ticks take b to a, six more wrap a round to c.
    Frames(12);
    EXPECT_EQ(sprite->sprite(), "c") << "wraps past the first frame";
    anim->Pause();
    Frames(30);
    EXPECT_EQ(sprite->sprite(), "c");
    EXPECT_EQ(finished, 0);

    // 16 frames per second on a 60 Hz clock: 16 steps a second, not 15.
    anim->frames = {"0", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",
                    "9", "10", "11", "12", "13", "14", "15", "16", "17"};
    // A frame lasts 60 / 16 = 3.75 ticks. Dropping the remainder at each step would make it 4
    // ticks, giving 15 steps. Eighteen frames leave room for 16 steps without wrapping, so
    // frameIndex equals the step count.
    anim->framerate = 16;
    anim->frameIndex = 0;
    anim->Play();
    Frames(60);
    EXPECT_EQ(anim->frameIndex, 16);

    anim->frames.clear();
    Frames(1);
    EXPECT_FALSE(anim->isPlaying()) << "no frames switches it off";
}

}  // namespace
