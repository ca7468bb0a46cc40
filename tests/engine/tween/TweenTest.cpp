/*
 * Steps the tween engine a fixed number of frames at a time, 60 to the second, and checks where
 * values, callbacks and handles stand after exactly that many. A test builds tweens or sequences
 * through Tweens, runs Frames, then reads the transform or local variable that the tween writes.
 * Expected numbers therefore come from frame arithmetic: 0.25 s is 15 frames, and a linear tween
 * has done 1/15 of its way after one. The tests share one TweenEngine instance, which the fixture
 * empties around each of them. Callbacks mostly capture a test's locals by reference, so no frame
 * may run once the test body has returned while such tweens are alive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class TweenTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The engine instance outlives a single test, so tweens left from an earlier one would
        // advance here and upset the checks that LiveTweens is 0.
        TweenEngine::Instance().Clear();
    }
    void TearDown() override {
        // Emptied while the fixture is still up. Tweens that a test left running hold references
        // to locals that no longer exist, so they must be gone before anything could advance them
        // again.
        TweenEngine::Instance().Clear();
        EngineFixture::TearDown();
    }
    Transform* Obj(const char* name = "o") { return GameObject::Create(name)->transform(); }
    // Frames until the flag is set (cap 1000); -1 when it never is.
    int FramesUntil(const bool& flag) {
        // The flag comes in by reference because a callback sets it while Frames runs. It is read
        // only after a frame, so the result is at least 1 even for a flag that was already set,
        // and it counts from this call, not from the tween's creation.
        for (int i = 1; i <= 1000; ++i) {
            Frames(1);
            if (flag) return i;
        }
        return -1;
    }
};

// --- eases -------------------------------------------------------------------------------

// Every ease is sampled at both ends of its curve and through each half, so the second half of
// an in-out ease and every segment of a bounce (the last one lies beyond t = 2.5 / 2.75) are seen.
constexpr int kSampleFrames[] = {2, 15, 30, 45, 59};  // of a 60-frame (1 s) tween

// One row of the table below. The columns of `at` pair up by index with kSampleFrames, so a new
// sample frame needs a new column in every row; a row left short would compile and be filled with
// zeros. Example: InQuad's second value is for frame 15, t = 15/60 = 0.25, and 0.25 squared is
// 0.0625.
struct EaseCase {
    Ease ease;
    const char* name;
    float at[std::size(kSampleFrames)];  // the value at each sample frame
};

// Expected values worked out from the textbook curve definitions, independently of Ease.cpp.
// clang-format off
const EaseCase kEases[] = {
    //                                 t = 1/30       0.25          0.5          0.75         59/60
    {Ease::Linear,      "Linear",      {0.033333333f,  0.25f,        0.5f,        0.75f,       0.98333333f}},
    {Ease::InQuad,      "InQuad",      {0.0011111111f, 0.0625f,      0.25f,       0.5625f,     0.96694444f}},
    {Ease::OutQuad,     "OutQuad",     {0.065555556f,  0.4375f,      0.75f,       0.9375f,     0.99972222f}},
    {Ease::InOutQuad,   "InOutQuad",   {0.0022222222f, 0.125f,       0.5f,        0.875f,      0.99944444f}},
    {Ease::InCubic,     "InCubic",     {3.7037037e-05f, 0.015625f,   0.125f,      0.421875f,   0.9508287f}},
    {Ease::OutCubic,    "OutCubic",    {0.096703704f,  0.578125f,    0.875f,      0.984375f,   0.99999537f}},
    {Ease::InOutCubic,  "InOutCubic",  {0.00014814815f, 0.0625f,     0.5f,        0.9375f,     0.99998148f}},
    {Ease::InQuart,     "InQuart",     {1.2345679e-06f, 0.00390625f, 0.0625f,     0.31640625f, 0.93498156f}},
    {Ease::OutQuart,    "OutQuart",    {0.12681358f,   0.68359375f,  0.9375f,     0.99609375f, 0.99999992f}},
    {Ease::InOutQuart,  "InOutQuart",  {9.8765432e-06f, 0.03125f,    0.5f,        0.96875f,    0.99999938f}},
    {Ease::InSine,      "InSine",      {0.0013704652f, 0.076120467f, 0.29289322f, 0.61731657f, 0.97382305f}},
    {Ease::OutSine,     "OutSine",     {0.052335956f,  0.38268343f,  0.70710678f, 0.92387953f, 0.99965732f}},
    {Ease::InOutSine,   "InOutSine",   {0.0027390523f, 0.14644661f,  0.5f,        0.85355339f, 0.99931477f}},
    {Ease::InCirc,      "InCirc",      {0.00055570996f, 0.031754163f, 0.1339746f, 0.33856217f, 0.81818813f}},
    {Ease::OutCirc,     "OutCirc",     {0.25603819f,   0.66143783f,  0.8660254f,  0.96824584f, 0.9998611f}},
    {Ease::InOutCirc,   "InOutCirc",   {0.0011123484f, 0.066987298f, 0.5f,        0.9330127f,  0.99972215f}},
    {Ease::InBack,      "InBack",      {-0.0017905859f, -0.064136563f, -0.0876975f, 0.18259031f, 0.92340648f}},
    {Ease::OutBack,     "OutBack",     {0.14970477f,   0.81740969f,  1.0876975f,  1.0641366f,  1.0004602f}},
    {Ease::InOutBack,   "InOutBack",   {-0.0052338864f, -0.099681844f, 0.5f,      1.0996818f,  1.001375f}},
    {Ease::InBounce,    "InBounce",    {0.014513889f,  0.02734375f,  0.234375f,   0.52734375f, 0.99789931f}},
    {Ease::OutBounce,   "OutBounce",   {0.0084027778f, 0.47265625f,  0.765625f,   0.97265625f, 0.99064236f}},
    {Ease::InOutBounce, "InOutBounce", {0.0061111111f, 0.1171875f,   0.5f,        0.8828125f,  0.99274306f}},
};
// clang-format on

TEST_F(TweenTest, EveryEaseHitsBothEndsAndItsValuesThroughBothHalves) {
    constexpr size_t n = std::size(kEases);
    // Sized once, before the lambdas refer to it. Going from 10 to 20 instead of 0 to 1 checks
    // start + (end - start) * ease and not just the bare curve: InQuad must show 10 + 10 * 0.0625
    // = 10.625 at frame 15.
    std::vector<float> v(n, 10.0f);  // each tweens 10 -> 20 over 1 s
    int done = 0;
    for (size_t i = 0; i < n; ++i)
        Tweens::To([&v, i] { return v[i]; }, [&v, i](float x) { v[i] = x; }, 20.0f, 1.0f)
            .SetEase(kEases[i].ease)
            .OnComplete([&] { ++done; });
    int frame = 0;
    for (size_t k = 0; k < std::size(kSampleFrames); ++k) {
        // Sample frames are absolute, Frames takes a difference: the steps are 2, 13, 15, 15 and
        // 14, which leaves the tweens at frame 59 of 60 after the loop.
        Frames(kSampleFrames[k] - frame);
        frame = kSampleFrames[k];
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(v[i], 10 + 10 * kEases[i].at[k], 1e-4) << kEases[i].name << " at frame " << frame;
    }
    // One frame before the end nothing may have completed, not even the eases that have already
    // gone past 20, such as OutBack.
    EXPECT_EQ(done, 0);
    Frames(1);
    EXPECT_EQ(done, int(n));
    // Compared without a tolerance: the last frame has to leave the end value itself, not a curve
    // result that is nearly there.
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(v[i], 20.0f) << kEases[i].name;
    for (const auto& c : kEases) {
        EXPECT_EQ(EaseValue(c.ease, 0.0f), 0.0f) << c.name;
        EXPECT_EQ(EaseValue(c.ease, 1.0f), 1.0f) << c.name;
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    float v = 0;
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
    Frames(30);
    // OutQuad at half time is 1 - (1 - 0.5)^2 = 0.75. No other ease in the table has 0.75 in its t
    // = 0.5 column, so this one sample is enough to tell them apart.
    EXPECT_NEAR(v, 0.75f, 1e-4);
}

// --- timing ------------------------------------------------------------------------------

TEST_F(TweenTest, DurationsLandOnWholeFramesAndEndExactly) {
    struct Case { float seconds; int frames; };
    // Seconds such as 0.1 and 0.7 have no exact float value, so summed frame times can fall a hair
    // short of the duration. The count must still be the whole number, 42 for 0.7 s, and not one
    // frame more.
    for (Case c : {Case{0.1f, 6}, Case{0.25f, 15}, Case{0.5f, 30}, Case{0.7f, 42}}) {
        SCOPED_TRACE(c.seconds);
        Transform* tr = Obj();
        const Vec3 end{0.72f * 3, -1.37f, 0.3f};
        bool done = false;
        // OutBack overshoots and comes back, so landing on `end` exactly depends on the final
        // write and not on the curve creeping up to it.
        Tweens::MoveLocal(tr, end, c.seconds).SetEase(Ease::OutBack).OnComplete([&] { done = true; });
        EXPECT_EQ(FramesUntil(done), c.frames);
        EXPECT_EQ(tr->localPosition(), end);
    }
    bool called = false;
    Tweens::DelayedCall(0.5f, [&] { called = true; });
    // A delayed call keeps the same frame count as a tween of that length: 0.5 * 60 = 30.
    EXPECT_EQ(FramesUntil(called), 30);
}

// Starts a tween from inside a frame's Update and notes the target's x in LateUpdate of the same
// frame, which a test cannot see from outside, between two calls of Frames.
struct Spawner : Component {
    Transform* target = nullptr;
    bool spawn = false;
    // Starts at -1, a value the move never produces, so a LateUpdate that did not run cannot pass
    // for the expected 0.
    float lateX = -1;
    void Update() override {
        if (spawn) {
            // Cleared before the tween is made so that the Updates of later frames do not start a
            // second one.
            spawn = false;
            Tweens::MoveLocalX(target, 1.0f, 0.25f).SetEase(Ease::Linear);
        }
    }
    void LateUpdate() override { lateX = target->localPosition().x; }
};

TEST_F(TweenTest, TweenCreatedInAFrameFirstAdvancesInTheNextFrame) {
    Transform* tr = Obj();
    auto* s = GameObject::Create("spawner")->AddComponent<Spawner>();
    s->target = tr;
    s->spawn = true;
    Frames(1);
    EXPECT_EQ(s->lateX, 0.0f) << "created in this frame's Update, not advanced in its tween phase";
    Frames(1);
    // 0.25 s is 15 frames, so one linear step from 0 to 1 is 1/15.
    EXPECT_NEAR(s->lateX, 1.0f / 15, 1e-5);

    // Created inside a completion: also waits for the next frame, then takes its full length.
    Transform* tr2 = Obj();
    bool second = false;
    int frameOfFirst = -1;
    Tweens::MoveLocalX(tr2, 1.0f, 0.1f).OnComplete([&] {
        // Noted inside the completion, because the frame in which the first move ends is the frame
        // in which the second is created.
        frameOfFirst = int(Time::frameCount());
        Tweens::MoveLocalX(tr2, 2.0f, 0.1f).OnComplete([&] { second = true; });
    });
    FramesUntil(second);
    // A 0.1 s tween takes 6 frames. Had it also advanced in the frame of its creation, the
    // difference would be 5.
    EXPECT_EQ(int(Time::frameCount()) - frameOfFirst, 6);
    EXPECT_EQ(tr2->localPosition().x, 2.0f);
}

TEST_F(TweenTest, DelayComesFirstAndStartValueIsReadWhenTheTweenStarts) {
    Transform* tr = Obj();
    bool done = false;
    Tweens::MoveLocalX(tr, 4.0f, 0.25f).SetEase(Ease::Linear).SetDelay(0.2f).OnComplete([&] { done = true; });
    Frames(6);
    tr->SetLocalPosition({1, 0, 0});  // moved during the delay: the tween starts from here
    Frames(6);
    // Twelve frames use up the 0.2 s delay exactly, so the tween stands at its very start. That
    // start is x = 1, set halfway through the delay; the 0 that held at creation must not come
    // back.
    EXPECT_NEAR(tr->localPosition().x, 1.0f, 1e-5);
    Frames(3);
    // Three of 15 frames have run on the way from 1 to 4: 1 + 3 * 3/15 = 1.6.
    EXPECT_NEAR(tr->localPosition().x, 1.0f + 3.0f * 3 / 15, 1e-4);
    EXPECT_EQ(FramesUntil(done), 12);  // 12 + 15 frames in all
    EXPECT_EQ(tr->localPosition().x, 4.0f);
}

// --- sequences ---------------------------------------------------------------------------

TEST_F(TweenTest, SequencePlacesAppendJoinInsertIntervalAndCallbacksOnTheirFrames) {
    Transform* tr = Obj();
    std::vector<std::pair<std::string, int>> log;
    const int64_t f0 = Time::frameCount();
    // Times are logged relative to f0, so the first frame run after this point counts as 1 and an
    // event at 0.35 s is expected at 0.35 * 60 = 21.
    auto mark = [&](const char* what) { log.push_back({what, int(Time::frameCount() - f0)}); };

    Sequence s = Tweens::NewSequence();
    // Append puts a part at the current end and moves the end on; Join gives the part the start of
    // the one appended before it; Insert and InsertCallback take an absolute time. The order of
    // these calls is thus not the order of play: the rotation is added last but runs from 0.1 s.
    s.Append(Tweens::MoveLocalX(tr, 1.0f, 0.25f).SetEase(Ease::Linear))             // 0 .. 0.25
        .Join(Tweens::Scale(tr, 2.0f, 0.25f).SetEase(Ease::Linear))                 // 0 .. 0.25
        .AppendInterval(0.1f)                                                       // .. 0.35
        .AppendCallback([&] { mark("append"); })                                    // 0.35
        .Append(Tweens::MoveLocalX(tr, 3.0f, 0.25f).SetEase(Ease::Linear))          // 0.35 .. 0.6
        .InsertCallback(0.5f, [&] { mark("insert"); })                              // 0.5
        .Insert(0.1f, Tweens::RotateZ(tr, 90.0f, 0.1f).SetEase(Ease::Linear))      // 0.1 .. 0.2
        .OnComplete([&] { mark("complete"); });
    // 0.25 + 0.1 + 0.25. The joined scale and the two inserts end no later than that, so they add
    // nothing.
    EXPECT_NEAR(s.Duration(), 0.6f, 1e-6);

    Frames(9);
    // Frame 9 is 0.15 s, halfway through the rotation that runs from 0.1 to 0.2 s.
    EXPECT_NEAR(tr->localRotationZ(), 45.0f, 1e-3);
    Frames(3);
    EXPECT_EQ(tr->localRotationZ(), 90.0f);
    Frames(3);  // 15
    EXPECT_EQ(tr->localPosition().x, 1.0f);
    EXPECT_EQ(tr->localScale(), Vec3(2, 2, 2));
    Frames(6);  // 21: the second move starts from where the first one ended
    EXPECT_NEAR(tr->localPosition().x, 1.0f, 1e-5);
    Frames(6);  // 27 = 0.45 s
    // 0.1 s into a 0.25 s move from 1 to 3: 1 + 2 * 0.4 = 1.8. The start of 1 is where the first
    // move left the object, not the 0 it had when the sequence was built.
    EXPECT_NEAR(tr->localPosition().x, 1.0f + 2.0f * 0.1f / 0.25f, 1e-4);
    Frames(10);
    EXPECT_EQ(tr->localPosition().x, 3.0f);
    // By frame 37, one past the end, the finished sequence has been given back and its handle no
    // longer refers to anything.
    EXPECT_FALSE(s.IsValid());
    const std::vector<std::pair<std::string, int>> want = {{"append", 21}, {"insert", 30}, {"complete", 36}};
    EXPECT_EQ(log, want);
}

TEST_F(TweenTest, ConsecutiveScalesInASequenceChainTheirStartValues) {
    // A pop: up to 1.5 with out-back, back to 1 with in-back.
    Transform* tr = Obj();
    bool done = false;
    Tweens::NewSequence()
        .Append(Tweens::Scale(tr, 1.5f, 0.3f).SetEase(Ease::OutBack))
        .AppendInterval(0.2f)
        .Append(Tweens::Scale(tr, 1.0f, 0.3f).SetEase(Ease::InBack))
        .OnComplete([&] { done = true; });
    Frames(18);
    EXPECT_EQ(tr->localScale(), Vec3(1.5f, 1.5f, 1.5f));
    Frames(12);
    // Frame 30 is 0.5 s, where the second scale begins. If it had read its start while the
    // sequence was being built it would have taken 1 and the scale would drop here at once; it
    // must have taken the 1.5 left by the first.
    EXPECT_NEAR(tr->localScale().x, 1.5f, 1e-5);
    EXPECT_EQ(FramesUntil(done), 18);
    EXPECT_EQ(tr->localScale(), Vec3(1, 1, 1));
}

TEST_F(TweenTest, LoopingSequenceReplaysItsCallbacksAndRestartsItsParts) {
    Transform* tr = Obj();
    int starts = 0;
    bool done = false;
    // The callback and the move both sit at time 0 of each pass. The callback is added first, so
    // its reset of the position comes before the move's write in the same frame.
    Tweens::NewSequence()
        .AppendCallback([&] { ++starts; tr->SetLocalPosition({0, 0, 0}); })
        .Append(Tweens::MoveLocalX(tr, 1.0f, 0.25f).SetEase(Ease::Linear))
        .SetLoops(3)
        .OnComplete([&] { done = true; });
    Frames(1);
    EXPECT_EQ(starts, 1);
    Frames(14);
    // Frame 15 still shows the end of the first pass. The callback of the second pass belongs to
    // frame 16; fired here already, it would have put x back to 0.
    EXPECT_EQ(tr->localPosition().x, 1.0f);
    Frames(1);
    EXPECT_EQ(starts, 2);
    EXPECT_NEAR(tr->localPosition().x, 1.0f / 15, 1e-5);
    // Sixteen frames have run, so 29 more make 3 * 15 = 45: passes follow each other without a
    // frame lost between them.
    EXPECT_EQ(FramesUntil(done), 29);  // 45 frames for three loops
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(tr->localPosition().x, 1.0f);
}

// --- loops -------------------------------------------------------------------------------

// The walk over a sequence's parts starts past those already done; a restart, from outside or
// from a part's own callback, must bring every part back.
TEST_F(TweenTest, ARestartedSequencePlaysItsFinishedPartsAgain) {
    Transform* tr = Obj();
    int firsts = 0, seconds = 0, restarts = 0;
    Sequence s = Tweens::NewSequence();
    s.AppendCallback([&] { ++firsts; })
        .Append(Tweens::MoveLocalX(tr, 1.0f, 0.1f))
        .AppendCallback([&] {
            ++seconds;
            // Only the first time round restarts. An unconditional restart would send the sequence
            // back on every pass and the Y move would never be reached. The lambda refers to `s`
            // itself, which is declared before it for that reason.
            if (restarts++ == 0) s.Restart();
        })
        .Append(Tweens::MoveLocalY(tr, 1.0f, 0.5f));
    Frames(6);  // the move is done, and the second callback restarted the sequence
    // Frame 6 is where the second callback falls and restarts the sequence, but the replay waits
    // for the next frame, so the first callback has still run once.
    EXPECT_EQ(firsts, 1);
    EXPECT_EQ(seconds, 1);
    Frames(1);
    EXPECT_EQ(firsts, 2) << "the first callback is played again after the restart";
    Frames(5);
    EXPECT_EQ(tr->localPosition().x, 1.0f);
    // Frame 12, six after the restart: the X move was played in full again and the second callback
    // ran again, this time without a restart.
    EXPECT_EQ(seconds, 2);
    Frames(10);
    s.Restart();
    // Read without running a frame: Restart itself puts the start value back.
    EXPECT_EQ(tr->localPosition().x, 0.0f) << "a restart rewinds the finished move";
    Frames(1);
    EXPECT_EQ(firsts, 3);
    EXPECT_GT(tr->localPosition().x, 0.0f);
}


// A sequence whose parts are done up to an interval rests until the next part's start. Each
// way out of that rest must still come on its own frame: the next part and callback, the end,
// the next loop, an update callback set while resting, and a restart.
TEST_F(TweenTest, ASequenceRestingBetweenItsPartsWakesOnItsFrames) {
    Transform* a = Obj("parts");
    Transform* b = Obj("update");
    Transform* c = Obj("loops");
    Transform* d = Obj("restart");
    std::vector<std::pair<std::string, int>> log;
    const int64_t f0 = Time::frameCount();
    auto mark = [&](const char* what) { log.push_back({what, int(Time::frameCount() - f0)}); };

    Tweens::NewSequence()
        .Append(Tweens::MoveLocalX(a, 1.0f, 0.1f).SetEase(Ease::Linear))  // frames 1 .. 6
        .AppendInterval(0.2f)
        .AppendCallback([&] { mark("a callback"); })                      // 0.3 s: frame 18
        .Append(Tweens::MoveLocalX(a, 2.0f, 0.1f).SetEase(Ease::Linear))  // frames 18 .. 24
        .AppendInterval(0.1f)
        .OnComplete([&] { mark("a complete"); });                         // 0.5 s: frame 30
    Sequence sb = Tweens::NewSequence();
    // Scale 6 frames, then rest for 60. This sequence is still resting when the test ends at frame
    // 30.
    sb.Append(Tweens::Scale(b, 2.0f, 0.1f)).AppendInterval(1.0f);
    Tweens::NewSequence()
        .Append(Tweens::MoveLocalX(c, 1.0f, 0.1f).SetEase(Ease::Linear))
        .AppendInterval(0.1f)
        .SetLoops(2)
        .OnComplete([&] { mark("c complete"); });  // two passes of 12 frames
    Sequence sd = Tweens::NewSequence();
    sd.Append(Tweens::MoveLocalX(d, 1.0f, 0.1f).SetEase(Ease::Linear)).AppendInterval(0.5f);

    Frames(12);
    EXPECT_EQ(a->localPosition().x, 1.0f);
    // Frame 12 is the last of the first pass and must show that pass's end. The jump back to the
    // start is seen only in frame 13.
    EXPECT_EQ(c->localPosition().x, 1.0f);
    EXPECT_EQ(d->localPosition().x, 1.0f);
    int updates = 0;
    sb.OnUpdate([&] { ++updates; });
    // Restarted at frame 12, the 36 frames of this sequence now end at frame 48, which is why it
    // is still valid at frame 30.
    sd.Restart();
    EXPECT_EQ(d->localPosition().x, 0.0f) << "a restart while resting rewinds the finished move";
    Frames(1);  // 13
    EXPECT_NEAR(c->localPosition().x, 1.0f / 6, 1e-5) << "the second pass plays the move again";
    EXPECT_NEAR(d->localPosition().x, 1.0f / 6, 1e-5) << "the restarted move plays again";
    Frames(4);  // 17
    EXPECT_EQ(updates, 5) << "an update callback set while resting runs on every frame";
    EXPECT_TRUE(log.empty());
    Frames(2);  // 19
    // The second move starts at frame 18, so frame 19 is one step of six: 1 + 1/6.
    EXPECT_NEAR(a->localPosition().x, 1.0f + 1.0f / 6, 1e-5) << "the part after the interval starts on time";
    Frames(11);  // 30
    EXPECT_EQ(a->localPosition().x, 2.0f);
    EXPECT_EQ(c->localPosition().x, 1.0f);
    const std::vector<std::pair<std::string, int>> want = {
        {"a callback", 18}, {"c complete", 24}, {"a complete", 30}};
    EXPECT_EQ(log, want);
    // Set after frame 12, so frames 13 to 30 give 18 calls.
    EXPECT_EQ(updates, 18);
    EXPECT_TRUE(sb.IsValid());
    EXPECT_TRUE(sd.IsValid());
}
TEST_F(TweenTest, YoyoAndRestartLoopsShowExactEndsAfterEachLoop) {
    Transform* a = Obj("yoyo");
    Transform* b = Obj("restart");
    Transform* c = Obj("forever");
    bool aDone = false, bDone = false;
    Tweens::MoveLocalX(a, 3.0f, 0.25f).SetEase(Ease::InQuad).SetLoops(3, LoopType::Yoyo)
        .OnComplete([&] { aDone = true; });
    Tweens::MoveLocalX(b, 3.0f, 0.25f).SetEase(Ease::Linear).SetLoops(2, LoopType::Restart).SetDelay(0.1f)
        .OnComplete([&] { bDone = true; });
    Tween forever = Tweens::MoveLocalX(c, 1.0f, 0.1f).SetLoops(-1, LoopType::Yoyo);

    Frames(15);
    EXPECT_EQ(a->localPosition().x, 3.0f);
    Frames(6);  // b: delay 6 frames, then 15 per loop
    // Frame 21 is 6 frames of delay plus one loop of 15.
    EXPECT_EQ(b->localPosition().x, 3.0f);
    // Six of 15 frames into the way back the time runs from the far end, t = 1 - 0.4 = 0.6, and
    // InQuad gives 3 * 0.36 = 1.08. Easing afresh from 3 down to 0 would give 3 * (1 - 0.16) =
    // 2.52.
    EXPECT_NEAR(a->localPosition().x, 3.0f * (1 - 0.4f) * (1 - 0.4f), 1e-4) << "back along the same curve";
    Frames(1);
    EXPECT_NEAR(b->localPosition().x, 3.0f / 15, 1e-4) << "restart jumps back to the start";
    Frames(8);  // 30
    EXPECT_EQ(a->localPosition().x, 0.0f);
    EXPECT_FALSE(aDone);
    Frames(6);  // 36
    // 6 + 2 * 15 = 36: the delay is spent once and not again before the second loop.
    EXPECT_TRUE(bDone);
    EXPECT_EQ(b->localPosition().x, 3.0f);
    Frames(8);
    EXPECT_FALSE(aDone);
    Frames(1);  // 45
    EXPECT_TRUE(aDone);
    // With an odd number of yoyo loops the last one runs forwards, so the tween finishes on its
    // end value.
    EXPECT_EQ(a->localPosition().x, 3.0f);

    // 0.1 s is 6 frames, so frame 120 closes the 20th loop, and after an even number of loops the
    // object is back at 0.
    Frames(120 - 45);  // 20 loops of the endless yoyo: back at its start
    EXPECT_TRUE(forever.IsPlaying());
    EXPECT_EQ(c->localPosition().x, 0.0f);
    // Endless loops have no completion, so a tween like this lives until it is killed or the
    // engine is cleared.
    forever.Kill();
}

// --- control -----------------------------------------------------------------------------

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    Transform* a = Obj();
    Transform* b = Obj();
    int aDone = 0, bDone = 0;
    Tween ta = Tweens::MoveLocalX(a, 2.0f, 0.5f).OnComplete([&] { ++aDone; });
    Tween tb = Tweens::MoveLocalX(b, 2.0f, 0.5f).OnComplete([&] { ++bDone; });
    Frames(10);
    float aMid = a->localPosition().x;
    ta.Kill();
    tb.Kill(true);
    // Checked before another frame runs: Kill(true) writes the end value and calls OnComplete
    // within the call itself. The plain Kill leaves the object where it was and calls nothing.
    EXPECT_EQ(b->localPosition().x, 2.0f);
    EXPECT_EQ(bDone, 1);
    Frames(30);
    EXPECT_EQ(a->localPosition().x, aMid);
    EXPECT_EQ(aDone, 0);
    EXPECT_EQ(bDone, 1);
    EXPECT_FALSE(ta.IsValid());
    EXPECT_FALSE(tb.IsPlaying());

    // Stale handles stay harmless after their slot is reused.
    Tween tc = Tweens::MoveLocalX(a, 5.0f, 0.25f);
    // Both handles refer to tweens that are gone, while the new tween may sit in the same slot.
    // Completing, restarting or pausing through them must do nothing, neither to the new tween nor
    // to the old counters.
    ta.Kill(true);
    tb.Restart();
    tb.Pause();
    EXPECT_TRUE(tc.IsPlaying());
    EXPECT_EQ(aDone, 0);
    EXPECT_EQ(bDone, 1);

    // Completing a sequence fires its remaining callbacks in order and lands every part.
    std::vector<int> order;
    Sequence s = Tweens::NewSequence();
    // The times are: move 0 to 0.5, callback 1 at 0.5, scale 0.5 to 1, callback 2 at 0.9, end at
    // 1. Only 3 frames run before the kill, so all three callbacks and both end values come from
    // Kill(true).
    s.Append(Tweens::MoveLocalY(b, 1.0f, 0.5f))
        .AppendCallback([&] { order.push_back(1); })
        .Append(Tweens::Scale(b, 3.0f, 0.5f))
        .InsertCallback(0.9f, [&] { order.push_back(2); })
        .OnComplete([&] { order.push_back(3); });
    Frames(3);
    s.Kill(true);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b->localPosition().y, 1.0f);
    EXPECT_EQ(b->localScale(), Vec3(3, 3, 3));
}

TEST_F(TweenTest, KillByTargetTakesTweensAndSequencesOnThatObjectOnly) {
    Transform* a = Obj();
    Transform* b = Obj();
    int done = 0;
    Tweens::MoveLocal(a, {1, 1, 0}, 0.5f).OnComplete([&] { ++done; });
    Tweens::Scale(a, 2.0f, 0.5f);
    Sequence s = Tweens::NewSequence();
    s.AppendInterval(0.1f).Append(Tweens::RotateZ(a, 30.0f, 0.5f));
    Tween other = Tweens::MoveLocal(b, {1, 1, 0}, 0.5f);
    float fa = 0;
    // Bound to the object only by the handle given as its link. It writes a float, so there is no
    // transform under which a kill by target could find it.
    Tween linked = Tweens::To([&] { return fa; }, [&](float v) { fa = v; }, 1.0f, 0.5f, a->gameObject()->handle());
    Frames(3);
    EXPECT_TRUE(Tweens::IsTweening(a));
    // Three: the move, the scale and the sequence, which counts as one and is found through its
    // rotation. That rotation has not begun yet (0.05 s have passed, it starts at 0.1 s), but
    // completing still brings it to 30 degrees.
    EXPECT_EQ(Tweens::Kill(a, true), 3);
    EXPECT_EQ(a->localPosition(), Vec3(1, 1, 0));
    EXPECT_EQ(a->localScale(), Vec3(2, 2, 2));
    EXPECT_EQ(a->localRotationZ(), 30.0f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(s.IsValid());
    EXPECT_FALSE(Tweens::IsTweening(a));
    EXPECT_TRUE(linked.IsValid()) << "a getter/setter tween has no transform target";
    EXPECT_EQ(Tweens::Kill(a->gameObject()), 1) << "but it is bound to the object";
    EXPECT_FALSE(linked.IsValid());
    EXPECT_TRUE(other.IsPlaying());
    EXPECT_EQ(Tweens::Kill(a), 0);
}

// Kills by target find their tweens through a chain kept per target; the chains must follow
// every way a tween gains, changes or loses a target (kills by object ride along as a check).
TEST_F(TweenTest, KillByTargetAndByObjectFollowEveryChangeOfTargetOrLink) {
    Transform* a = Obj("a");
    Transform* b = Obj("b");
    float f = 0;
    auto get = [&] { return f; };
    auto set = [&](float v) { f = v; };

    // A new target or link moves the tween from the old one's chain to the new one's.
    Tween moved = Tweens::To(get, set, 1.0f, 5.0f, a->gameObject()->handle()).SetTarget(a);
    // Both bindings are changed in one go, so any answer for `a` below would come from an entry
    // left behind.
    moved.SetTarget(b).SetLink(b->gameObject()->handle());
    EXPECT_FALSE(Tweens::IsTweening(a));
    EXPECT_EQ(Tweens::Kill(a), 0);
    EXPECT_EQ(Tweens::Kill(a->gameObject()), 0);
    EXPECT_TRUE(Tweens::IsTweening(b));
    EXPECT_EQ(Tweens::Kill(b->gameObject()), 1);
    EXPECT_FALSE(moved.IsValid());

    // A slot recycled for another target no longer answers for the old one.
    Tweens::MoveLocalX(a, 1.0f, 0.1f);
    // The move takes 6 frames; 8 make sure that it has ended and its record is free for the tween
    // on b.
    Frames(8);
    ASSERT_EQ(TweenEngine::Instance().LiveTweens(), 0);
    Tween onB = Tweens::MoveLocalX(b, 1.0f, 5.0f);
    EXPECT_EQ(Tweens::Kill(a), 0);
    EXPECT_EQ(Tweens::Kill(b), 1);
    EXPECT_FALSE(onB.IsValid());

    // A part of a nested sequence takes the whole sequence with it, once; a part killed on its
    // own (or whose sequence is gone) answers no more.
    Transform* c = Obj("c");
    Sequence outer = Tweens::NewSequence();
    Sequence inner = Tweens::NewSequence();
    Tween partA = Tweens::MoveLocalX(a, 1.0f, 1.0f);
    // Two tweens on `a`, both inside `inner`, which is itself a part of `outer`. The kill below
    // must climb to the outermost sequence and count it once, not once for each part found on the
    // way.
    inner.Append(partA).Join(Tweens::ScaleX(a, 2.0f, 1.0f));
    outer.Append(Tweens::MoveLocalY(c, 1.0f, 1.0f)).Append(inner);
    Frames(2);
    // True although these parts would only start after the 1 s move on c: a part waiting for its
    // turn already counts as tweening its target.
    EXPECT_TRUE(Tweens::IsTweening(a));
    EXPECT_EQ(Tweens::Kill(a), 1);
    EXPECT_FALSE(outer.IsValid());
    EXPECT_FALSE(Tweens::IsTweening(c));
    Sequence again = Tweens::NewSequence();
    Tween partB = Tweens::MoveLocalX(b, 1.0f, 1.0f);
    again.Append(partB).Append(Tweens::MoveLocalY(c, 1.0f, 1.0f));
    // Killing a part by its own handle removes just that part. The sequence goes on with the rest,
    // so it can still be found through c.
    partB.Kill();
    EXPECT_FALSE(Tweens::IsTweening(b));
    EXPECT_EQ(Tweens::Kill(b), 0);
    EXPECT_TRUE(again.IsValid());
    EXPECT_EQ(Tweens::Kill(c->gameObject()), 1);
    Frames(2);

    // Many targets, killed in a scrambled order by target or by object: each kill takes exactly
    // that target's tweens, and every other target keeps its own.
    constexpr int kTargets = 300;
    std::vector<Transform*> objs;
    for (int i = 0; i < kTargets; ++i) {
        objs.push_back(Obj("many"));
        // Target i gets i % 3 + 1 tweens, so a kill that takes too few or too many shows in its
        // return value. They last 10 s, far longer than the test runs, so none ends by itself.
        for (int k = 0; k <= i % 3; ++k) Tweens::MoveLocalX(objs.back(), float(k), 10.0f);
    }
    Frames(1);
    std::vector<bool> killed(kTargets, false);
    // A fixed seed with wrapping 32-bit arithmetic gives the same scrambled order on every run, so
    // a failure can be repeated.
    uint32_t r = 12345;
    for (int n = 0; n < kTargets; ++n) {
        int i;
        do {
            r = r * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short periods, so they are shifted out
            // before the remainder is taken. The loop ends because a target is still left to kill
            // in each round.
            i = int((r >> 8) % kTargets);
        } while (killed[size_t(i)]);
        killed[size_t(i)] = true;
        const int got = n % 2 ? Tweens::Kill(objs[size_t(i)]) : Tweens::Kill(objs[size_t(i)]->gameObject());
        ASSERT_EQ(got, i % 3 + 1) << "target " << i << " after " << n << " kills";
        // The look at all 300 targets is done for n = 0, 25, 50 and so on up to 275, which keeps
        // the test from doing 300 * 300 lookups.
        if (n % 25 != 0) continue;
        for (int j = 0; j < kTargets; ++j) {
            ASSERT_EQ(Tweens::IsTweening(objs[size_t(j)]), !killed[size_t(j)]) << "target " << j;
        }
    }
    Frames(1);
    EXPECT_EQ(TweenEngine::Instance().LiveTweens(), 0);
}

TEST_F(TweenTest, DestroyedObjectKillsItsTweensQuietlyButInactiveOnesRun) {
    Transform* gone = Obj("gone");
    Transform* hidden = Obj("hidden");
    int callbacks = 0;
    float f = 0;
    int setterCalls = 0;
    Tween t = Tweens::MoveLocalX(gone, 1.0f, 0.25f).OnUpdate([&] { ++callbacks; }).OnComplete([&] { ++callbacks; });
    Tweens::To([&] { return f; }, [&](float v) { f = v; ++setterCalls; }, 1.0f, 0.25f, gone->gameObject()->handle())
        .OnComplete([&] { ++callbacks; });
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::MoveLocalY(gone, 1.0f, 0.25f)).OnComplete([&] { ++callbacks; });
    bool hiddenDone = false;
    Tweens::MoveLocalX(hidden, 1.0f, 0.25f).OnComplete([&] { hiddenDone = true; });
    hidden->gameObject()->SetActive(false);

    Frames(5);
    // OnUpdate has counted the first 5 frames. From here the counter must stay at 0, and the
    // setter's count is kept for the same comparison.
    callbacks = 0;
    int setterBefore = setterCalls;
    GameObject::Destroy(gone->gameObject());
    // Ten frames would have finished the 0.25 s tweens, so any completion of the destroyed
    // object's tweens would have shown up within these 20.
    Frames(20);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(setterCalls, setterBefore);
    EXPECT_FALSE(t.IsValid());
    EXPECT_FALSE(s.IsValid());
    EXPECT_TRUE(hiddenDone);
    EXPECT_EQ(hidden->localPosition().x, 1.0f);
    EXPECT_EQ(TweenEngine::Instance().LiveTweens(), 0);
    EXPECT_EQ(TweenEngine::Instance().LiveSequences(), 0);
}

// Links found alive are not looked up again until an object is marked for destruction; each
// other way a tween or sequence can come to hold a dead link must still be seen on the next
// frame: it is then killed without writing or calling back.
TEST_F(TweenTest, ALinkThatDiesAfterItWasCheckedStillKillsQuietly) {
    ObjectHandle dead;  // an object destroyed in an earlier frame
    Tween part;
    Sequence seq;
    int writes = 0;
    // The getter is constant and the setter only counts, so each advance shows up as a write. At 2
    // s the tween cannot finish by itself during the few frames of a case.
    auto counting = [&writes](ObjectHandle link = {}) {
        return Tweens::To([] { return 0.0f; }, [&writes](float) { ++writes; }, 1.0f, 2.0f, link);
    };
    struct Case {
        const char* what;
        // `build` and `change` capture by reference, so they use the `dead` handle of the current
        // round, although the table is filled before any object has been destroyed.
        std::function<TweenRef()> build;  // what is watched; it runs for a few frames first
        std::function<void()> change;     // gives it a dead link
    };
    // clang-format off
    const Case cases[] = {
        {"a running tween linked to a dead object",
         [&] { return part = counting(); },
         [&] { part.SetLink(dead); }},
        {"a part of a running sequence linked to a dead object",
         [&] { part = counting(); return seq = Tweens::NewSequence().Append(part); },
         [&] { part.SetLink(dead); }},
        {"a part of a sequence inside a sequence linked to a dead object",
         [&] {
             part = counting();
             Sequence inner = Tweens::NewSequence().Append(part);
             return seq = Tweens::NewSequence().Append(inner);
         },
         [&] { part.SetLink(dead); }},
        {"a part with a dead link placed in a sequence still waiting out its delay",
         [&] { return seq = Tweens::NewSequence().AppendInterval(0.5f).SetDelay(1.0f); },
         [&] { seq.Append(counting(dead)); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* gone = GameObject::Create("gone");
        // The handle is taken while the object still exists; the frame after Destroy then makes it
        // one that died in an earlier frame.
        dead = gone->handle();
        GameObject::Destroy(gone);
        Frames(1);
        TweenRef watched = c.build();
        // Long enough for the links to have been looked at while they were fine. The delayed
        // sequence is still waiting after this, as its 1 s delay is 60 frames.
        Frames(5);
        ASSERT_TRUE(watched.IsValid());
        // `writes` runs on through all the cases, so each one compares with its own starting
        // count.
        const int before = writes;
        c.change();
        Frames(2);
        EXPECT_FALSE(watched.IsValid());
        EXPECT_EQ(writes, before);
        TweenEngine::Instance().Clear();
    }
}

TEST_F(TweenTest, CallbacksMayKillTheirOwnTweenOrStartNewOnes) {
    Transform* tr = Obj();
    // OnUpdate kills its own tween: no completion.
    int updates = 0, completes = 0;
    // Declared first so that the callback can refer to it. The handle is filled in before the
    // callback can run, since a new tween does not advance until a frame is run.
    Tween self;
    self = Tweens::MoveLocalX(tr, 1.0f, 0.25f).OnUpdate([&] { if (++updates == 3) self.Kill(); })
               .OnComplete([&] { ++completes; });
    Frames(20);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completes, 0);

    // OnUpdate completes its own tween: one completion, end value, no recursion.
    Tween selfDone;
    updates = 0;
    // The first advance calls OnUpdate, which completes the tween, and the completing write calls
    // OnUpdate once more. The Kill(true) calls made from that second OnUpdate and from OnComplete
    // must find the completion under way and do nothing, or this would recurse.
    selfDone = Tweens::MoveLocalY(tr, 2.0f, 0.25f).OnUpdate([&] { ++updates; selfDone.Kill(true); })
                   .OnComplete([&] { ++completes; selfDone.Kill(true); });
    Frames(20);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(updates, 2);  // its own advance, then the completing one
    EXPECT_EQ(tr->localPosition().y, 2.0f);

    // OnComplete kills by target and starts the next move on the same object.
    bool next = false;
    Tweens::Scale(tr, 2.0f, 0.1f).OnComplete([&] {
        Tweens::Kill(tr);
        Tweens::Scale(tr, 3.0f, 0.1f).OnComplete([&] { next = true; });
    });
    // Six frames for each scale. The kill by target comes before the second scale is created, so
    // it must take nothing but what was there at that moment.
    EXPECT_EQ(FramesUntil(next), 12);
    EXPECT_EQ(tr->localScale(), Vec3(3, 3, 3));

    // A sequence callback kills the sequence: later callbacks and the completion never run.
    std::vector<int> seen;
    Sequence s = Tweens::NewSequence();
    // Callbacks 2 and 3 both fall at 0.1 s and are due in the same frame, so the kill has to stop
    // the walk over the parts in the middle of that frame.
    s.AppendCallback([&] { seen.push_back(1); })
        .AppendInterval(0.1f)
        .AppendCallback([&] { seen.push_back(2); s.Kill(); })
        .AppendCallback([&] { seen.push_back(3); })
        .AppendInterval(0.1f)
        .OnComplete([&] { seen.push_back(4); });
    Frames(20);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));

    // Clearing everything from inside a callback is safe.
    bool after = false;
    // The running lambda is held by one of the tweens being cleared. It goes on to use its
    // captures after Clear returns, so its function object must not be destroyed during the call.
    Tweens::DelayedCall(0.1f, [&] { TweenEngine::Instance().Clear(); Tweens::DelayedCall(0.1f, [&] { after = true; }); });
    Tween victim = Tweens::MoveLocalX(tr, 9.0f, 1.0f);
    Frames(6);
    EXPECT_FALSE(victim.IsValid());
    EXPECT_EQ(FramesUntil(after), 6);
}

TEST_F(TweenTest, ChangeEndValueRestartsFromTheShownValue) {
    float score = 0;
    bool done = false;
    Tween up = Tweens::To([&] { return score; }, [&](float v) { score = v; }, 100.0f, 0.3f).SetEase(Ease::Linear)
                   .OnComplete([&] { done = true; });
    Frames(9);
    EXPECT_NEAR(score, 50.0f, 1e-3);
    up.ChangeEndValue(200.0f);
    Frames(9);
    // Nine of 18 frames from the shown 50 towards 200: 50 + 150 * 0.5 = 125. Starting again from 0
    // would give 100 here.
    EXPECT_NEAR(score, 125.0f, 1e-3);
    EXPECT_EQ(FramesUntil(done), 9);  // a full 0.3 s after the change
    EXPECT_EQ(score, 200.0f);

    Transform* tr = Obj();
    done = false;
    Tween m = Tweens::MoveLocalX(tr, 1.0f, 0.25f).OnComplete([&] { done = true; });
    Frames(10);
    m.Restart();
    // Restart shows the start value at once, and the full 15 frames run again no matter that 10
    // had been spent.
    EXPECT_EQ(tr->localPosition().x, 0.0f);
    EXPECT_EQ(FramesUntil(done), 15);
}

TEST_F(TweenTest, PauseHoldsATweenAndPlayResumesIt) {
    Transform* tr = Obj();
    Tween t = Tweens::MoveLocalX(tr, 1.0f, 0.25f).SetEase(Ease::Linear);
    Frames(5);
    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    Frames(10);
    // The 10 paused frames add nothing: x stays at 5/15, and 10 more frames after Play complete
    // the 15.
    EXPECT_NEAR(tr->localPosition().x, 5.0f / 15, 1e-5);
    t.Play();
    Frames(10);
    EXPECT_EQ(tr->localPosition().x, 1.0f);
    EXPECT_FALSE(t.IsValid());
}

// --- targets -----------------------------------------------------------------------------

TEST_F(TweenTest, AdditiveMovesOnOneObjectAddUp) {
    // A bent flight: two moves at once whose deltas sum to D.
    Transform* tr = Obj();
    tr->SetPosition({1, 1, 0});
    // The first move goes d + p, the second -p, so p cancels out in the end and the object lands
    // at (1, 1) + (3, -2) = (4, -1). In between their eases differ and p bends the path.
    const Vec3 d{3, -2, 0}, p{0.6f, 0.9f, 0};
    bool done = false;
    Tweens::NewSequence()
        .Insert(0, Tweens::MoveBy(tr, d + p, 1.0f).SetEase(Ease::InBack))
        .Insert(0, Tweens::MoveBy(tr, -p, 1.0f))
        .Insert(0, Tweens::Scale(tr, 0.5f, 0.2f))
        .OnComplete([&] { done = true; });
    Frames(30);
    Vec3 mid = tr->position();
    Vec3 straight = Vec3{1, 1, 0} + d * 0.5f;
    // Halfway InBack is at about -0.088 and OutQuad at 0.75, which puts the object near (0.23,
    // 0.42), while the middle of the straight line is (2.5, 0).
    EXPECT_GT(Vec3::Distance(mid, straight), 0.1f) << "the path bends";
    EXPECT_EQ(FramesUntil(done), 30);
    EXPECT_NEAR(tr->position().x, 4.0f, 1e-4);
    EXPECT_NEAR(tr->position().y, -1.0f, 1e-4);

    // A relative move ends at start + value; local x and y tweens run side by side.
    Transform* r = Obj();
    r->SetLocalPosition({2, 5, 1});
    Tweens::MoveLocal(r, {1, 0, 0}, 0.25f).SetRelative();
    Frames(16);
    EXPECT_EQ(r->localPosition(), Vec3(3, 5, 1));
    // Each of the two writes only its own axis. If one wrote the whole vector, it would undo the
    // other's progress; the x move ends after 15 frames and must keep its -1 while y runs on to
    // 30.
    Tweens::MoveLocalX(r, -1.0f, 0.25f);
    Tweens::MoveLocalY(r, 7.0f, 0.5f);
    Frames(30);
    EXPECT_EQ(r->localPosition(), Vec3(-1, 7, 1));
}

TEST_F(TweenTest, WorldMovesAndJumpsFollowTheParent) {
    Transform* parent = Obj("parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 1});
    Transform* child = Obj("child");
    child->SetParent(parent, false);
    Tweens::Move(child, {12, 4, 0}, 0.25f);
    Frames(15);
    EXPECT_NEAR(child->position().x, 12.0f, 1e-5);
    EXPECT_NEAR(child->position().y, 4.0f, 1e-5);
    // The parent stands at x = 10 with scale 2, so world x = 12 is local (12 - 10) / 2 = 1.
    EXPECT_NEAR(child->localPosition().x, 1.0f, 1e-5);

    // One jump of height 2 over 1 s, linear: the top is at the midpoint.
    Transform* j = Obj("jumper");
    const Vec3 end{4, 0, -1};
    bool done = false;
    Tweens::Jump(j, end, 2.0f, 1, 1.0f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
    Frames(30);
    EXPECT_NEAR(j->position().x, 2.0f, 1e-4);
    // Start and end are both at y = 0, so at the midpoint y is the jump's height alone.
    EXPECT_NEAR(j->position().y, 2.0f, 1e-4);
    EXPECT_EQ(FramesUntil(done), 30);
    EXPECT_EQ(j->position(), end);
}

TEST_F(TweenTest, ShakesStayWithinStrengthAndSettleBack) {
    Transform* tr = Obj();
    tr->SetLocalPosition({5, 5, 2});
    tr->SetLocalRotationZ(10);
    Tween sp = Tweens::ShakePosition(tr, 0.5f, {0.3f, 0.3f, 0}, 20, 90, true);
    Tweens::ShakeRotation(tr, 0.5f, 15.0f, 20, 90, false);
    float maxOff = 0, maxRot = 0;
    bool moved = false;
    // 29 of the 30 frames of a 0.5 s shake, so every sample is taken while it still runs.
    for (int i = 0; i < 29; ++i) {
        Frames(1);
        Vec3 o = tr->localPosition() - Vec3{5, 5, 2};
        // The length of the x and y offset together is held to 0.3, which is stricter than
        // checking each axis by itself. The strength in z is 0, so z must not move at all.
        maxOff = std::max(maxOff, std::hypot(o.x, o.y));
        maxRot = std::max(maxRot, std::fabs(tr->localRotationZ() - 10));
        moved = moved || o.Length() > 0.01f;
        EXPECT_EQ(tr->localPosition().z, 2.0f);
    }
    EXPECT_TRUE(moved);
    EXPECT_LE(maxOff, 0.3f + 1e-4);
    EXPECT_LE(maxRot, 15.0f + 1e-3);
    EXPECT_GT(maxRot, 1.0f);
    Frames(1);
    EXPECT_FALSE(sp.IsValid());
    // The last frame must restore the exact starting values; a leftover offset would add up when
    // shakes follow one another.
    EXPECT_EQ(tr->localPosition(), Vec3(5, 5, 2));
    EXPECT_EQ(tr->localRotationZ(), 10.0f);
}

TEST_F(TweenTest, CatmullRomPathRunsThroughItsPointsAtSteadySpeed) {
    Transform* tr = Obj();
    // The object's own position is the start of the curve and is not listed among the points.
    const std::vector<Vec3> pts = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}};  // from (0,0)
    bool done = false;
    Tweens::Path(tr, pts, 1.0f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
    float lastStep = -1, minStep = 1e9f, maxStep = 0;
    Vec3 prev = tr->position();
    float closest = 1e9f;
    for (int i = 0; i < 59; ++i) {
        Frames(1);
        Vec3 p = tr->position();
        float step = Vec3::Distance(p, prev);
        minStep = std::min(minStep, step);
        maxStep = std::max(maxStep, step);
        lastStep = step;
        closest = std::min(closest, Vec3::Distance(p, {2, 0, 0}));
        prev = p;
    }
    (void)lastStep;
    // The path is about 4 units long, so a frame covers about 4/60 = 0.067. The nearest sample can
    // miss the corner by about half of that, hence 0.05 and not a tighter limit.
    EXPECT_LT(closest, 0.05f) << "passes the corner point";
    // With a linear ease equal times must cover equal lengths of the curve. Without evening out,
    // the steps would grow and shrink between the points and around the corner.
    EXPECT_LT(maxStep / minStep, 1.3f) << "steady speed along the curve";
    Frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(tr->position(), Vec3(2, 2, 0));
}

TEST_F(TweenTest, ColourAndAlphaThroughGetterAndSetter) {
    Color c{1, 0, 0, 1};
    Color sign{0, 0, 0, 1};
    auto get = [&] { return c; };
    auto set = [&](Color v) { c = v; };
    Tweens::ColorTo(get, set, Color{0, 0, 1, 0.5f}, 0.25f).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_EQ(c, (Color{0, 0, 1, 0.5f}));

    Tweens::AlphaTo(get, set, 0.0f, 0.25f).SetEase(Ease::Linear);
    Frames(5);
    // The alpha tween has to read the current colour through the getter on each write and replace
    // only its alpha. A colour remembered from the start would put green back to 0.
    c.g = 1;  // someone else changes the colour meanwhile: the alpha tween keeps it
    Frames(10);
    EXPECT_EQ(c, (Color{0, 1, 1, 0}));

    // A flash: to white and back for ever, killed by its renderer key.
    int key = 0;
    Tweens::ColorTo([&] { return sign; }, [&](Color v) { sign = v; }, Color::White(), 0.1f)
        .SetLoops(-1, LoopType::Yoyo).SetTarget(&key);
    Frames(6);
    EXPECT_EQ(sign, Color::White());
    Frames(6);
    EXPECT_EQ(sign, (Color{0, 0, 0, 1}));
    EXPECT_EQ(Tweens::Kill(&key), 1);
}

// A recycled record clears only the fields its own kind sets; whatever the getters, setters
// and callbacks of a finished or killed tween hold must still be let go.
TEST_F(TweenTest, AFinishedOrKilledTweenLetsGoOfWhatItsFunctionsHold) {
    Transform* tr = Obj();
    auto token = std::make_shared<int>(0);
    using Start = std::function<TweenRef(std::shared_ptr<int>)>;
    const std::pair<const char*, Start> kinds[] = {
        {"float", [](std::shared_ptr<int> t) {
             return Tweens::To([t] { return float(*t); }, [t](float v) { *t = int(v); }, 3.0f, 0.1f);
         }},
        {"colour", [](std::shared_ptr<int> t) {
             return Tweens::ColorTo([t] { return Color{}; }, [t](Color) { ++*t; }, Color::White(), 0.1f);
         }},
        {"alpha", [](std::shared_ptr<int> t) {
             return Tweens::AlphaTo([t] { return Color{}; }, [t](Color) { ++*t; }, 1.0f, 0.1f);
         }},
        {"delayed call", [](std::shared_ptr<int> t) { return Tweens::DelayedCall(0.1f, [t] { ++*t; }); }},
        {"update callback", [tr](std::shared_ptr<int> t) { return Tweens::Scale(tr, 2.0f, 0.1f).OnUpdate([t] { ++*t; }); }},
        {"path", [tr](std::shared_ptr<int> t) {
             return Tweens::Path(tr, {{1, 0, 0}, {1, 1, 0}}, 0.1f).OnComplete([t] { ++*t; });
         }},
        {"shake", [tr](std::shared_ptr<int> t) {
             return Tweens::ShakePosition(tr, 0.1f, {0.2f, 0.2f, 0}).OnComplete([t] { ++*t; });
         }},
    };
    for (bool kill : {false, true}) {
        for (const auto& [name, start] : kinds) {
            TweenRef t = start(token);
            ASSERT_TRUE(t.IsValid()) << name;
            // Shows first that the functions do hold the token, otherwise the check for 1 at the
            // end would prove nothing.
            EXPECT_GT(token.use_count(), 1) << name;
            if (kill) {
                Frames(2);
                t.Kill();
            }
            // Eight frames are more than the 6 that 0.1 s takes, so without a kill the tween has
            // finished by now.
            Frames(8);
            EXPECT_FALSE(t.IsValid()) << name;
            // Only the local `token` is left. The handle `t` is still in scope here, so merely
            // keeping a handle must not keep a tween's functions alive.
            EXPECT_EQ(token.use_count(), 1) << name << (kill ? ", killed" : ", finished");
        }
    }
}

TEST_F(TweenTest, PoolGrowsPastItsCapacityWithOneWarning) {
    std::vector<std::string> warnings;
    Log::SetSink([&](LogLevel level, std::string_view m) {
        // Other warnings in the log are none of this test's business, so only those with the tween
        // prefix are collected.
        if (level == LogLevel::Warning && m.find("tween:") != std::string_view::npos) warnings.emplace_back(m);
    });
    auto& engine = TweenEngine::Instance();
    // Room for 4 tweens and 1 sequence. The 600 tweens below outgrow the first limit and the
    // second sequence the other, which makes the two warnings expected: one per pool, however many
    // times it is exceeded.
    engine.SetCapacity(4, 1);
    std::vector<float> v(600, 0.0f);
    int done = 0;
    for (size_t i = 0; i < v.size(); ++i)
        Tweens::To([&v, i] { return v[i]; }, [&v, i](float x) { v[i] = x; }, 1.0f, 0.1f).OnComplete([&] { ++done; });
    Tweens::NewSequence().AppendInterval(0.1f);
    Tweens::NewSequence().AppendInterval(0.1f);
    Frames(6);
    // The sink writes to a local vector, so it is taken off before the ASSERT below, which can
    // leave the function early.
    Log::SetSink(nullptr);
    // The capacity belongs to the shared engine instance and would otherwise stay tiny for the
    // tests that follow.
    engine.SetCapacity(3000, 1000);
    // All 600 completed, so growing the pool neither drops tweens nor delays them past their 6
    // frames.
    EXPECT_EQ(done, 600);
    EXPECT_EQ(engine.LiveTweens(), 0);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("4"), std::string::npos);
}

}  // namespace
