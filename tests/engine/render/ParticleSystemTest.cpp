/*
 * Runs particle systems frame by frame and checks what they emit, how long it lives, where it is
 * and how it is drawn. A burst at time 0 is emitted inside Play, so many tests read the particles
 * without running a frame; the others count frames of 1/60 s. Settings are made before Play
 * because a particle takes its frame, colour, size and velocity when it is emitted. The drawing
 * tests at the end use the render fixture and read pixels back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/render/ParticleSystem.h"
#include "support/EngineFixture.h"

using engine::Color;
using engine::FloatRange;
using engine::GameObject;
using engine::ParticleBurst;
using engine::ParticleSpace;
using engine::ParticleSystem;
using engine::SheetFrameMode;
using engine::Vec3;

namespace {

class ParticleSystemTest : public testsupport::EngineFixture {
protected:
    // A still system (no speed) whose particles live `life` seconds; not playing yet.
    ParticleSystem* Make(float life = 5.0f, float duration = 1.0f) {
        auto* go = GameObject::Create("fx");
        auto* ps = go->AddComponent<ParticleSystem>();
        // Turned off before a frame runs, so nothing is emitted until the test has set its bursts
        // and calls Play.
        ps->playOnEnable = false;
        ps->duration = duration;
        ps->startLifetime = life;
        ps->startSpeed = 0.0f;
        return ps;
    }
    // Both count bounds are inclusive. With more than one cycle the burst repeats every `interval`
    // seconds, starting at `time`.
    static ParticleBurst Burst(float time, int lo, int hi, int cycles = 1, float interval = 0.1f) {
        ParticleBurst b;
        b.time = time;
        b.minCount = lo;
        b.maxCount = hi;
        b.cycles = cycles;
        b.interval = interval;
        return b;
    }
};

// The bounds are fractions of the whole sheet, not frame numbers. A fixed case uses only `lower`.
// `frames` is the exact set that must turn up, so a missing frame fails as much as a wrong one.
struct FrameCase {
    std::string what;
    int tilesX, tilesY;
    SheetFrameMode mode;
    float lower, upper;
    std::set<int> frames;
};

// A fraction becomes a frame by multiplying with the tile count: 0.5 on a 2 x 2 sheet is 0.5 * 4 =
// frame 2. A fixed 1.0 would give frame 6 of 6 and is held to 5. A random range of 0 to 3/6 gives
// 0, 1 and 2.
TEST_F(ParticleSystemTest, SheetFramesFixedOrRandomPerParticle) {
    const std::vector<FrameCase> cases = {
        {"fixed first", 6, 1, SheetFrameMode::Fixed, 0, 0, {0}},
        {"fixed 1/6", 6, 1, SheetFrameMode::Fixed, 1 / 6.0f, 0, {1}},
        {"fixed 5/6", 6, 1, SheetFrameMode::Fixed, 5 / 6.0f, 0, {5}},
        {"fixed 1.0 is the last frame", 6, 1, SheetFrameMode::Fixed, 1.0f, 0, {5}},
        {"fixed on a 2 x 2 sheet", 2, 2, SheetFrameMode::Fixed, 0.5f, 0, {2}},
        {"random up to, not including, the upper frame",
         6,
         1,
         SheetFrameMode::Random,
         0,
         3 / 6.0f,
         {0, 1, 2}},
        {"random to the end of the sheet", 6, 1, SheetFrameMode::Random, 2 / 6.0f, 1.0f, {2, 3, 4, 5}},
        {"random of equal bounds is that frame", 6, 1, SheetFrameMode::Random, 4 / 6.0f, 4 / 6.0f, {4}},
    };
    for (const FrameCase& c : cases) {
        ParticleSystem* ps = Make();
        // Above the burst of 300, so the cap cannot cut the sample short.
        ps->SetMaxParticles(400);
        ps->textureSheet.enabled = true;
        ps->textureSheet.tilesX = c.tilesX;
        ps->textureSheet.tilesY = c.tilesY;
        if (c.mode == SheetFrameMode::Fixed)
            ps->textureSheet.SetFixedFrame(c.lower);
        else
            ps->textureSheet.SetRandomFrame(c.lower, c.upper);
        // With at most four frames to choose from, 300 draws make it practically impossible to
        // miss one by chance, so comparing whole sets is reliable.
        ps->bursts = {Burst(0, 300, 300)};
        ps->Play();
        ASSERT_EQ(ps->particleCount(), 300) << c.what;
        std::set<int> seen;
        for (const auto& p : ps->particles()) seen.insert(p.frame);
        EXPECT_EQ(seen, c.frames) << c.what;
    }
}

TEST_F(ParticleSystemTest, BurstsFireAtTheirTimesWithTheirCounts) {
    ParticleSystem* ps = Make(10.0f, 1.0f);
    // The third burst fires 2 particles at 0.7, 0.8 and 0.9 s, which makes 5 + 3 + 3 * 2 = 14 in
    // the end. The life of 10 s outlasts the test, so no count drops through expiry.
    ps->bursts = {Burst(0, 5, 5), Burst(0.5f, 3, 3), Burst(0.7f, 2, 2, 3, 0.1f)};
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 5) << "the burst at 0 goes off inside Play";
    Frames(29);
    EXPECT_EQ(ps->particleCount(), 5);
    Frames(1);  // 0.5 s
    EXPECT_EQ(ps->particleCount(), 8);
    Frames(12);  // 0.7 s
    EXPECT_EQ(ps->particleCount(), 10);
    Frames(12);  // 0.9 s: the third repeat
    EXPECT_EQ(ps->particleCount(), 14);
    // This runs to 1.9 s, well past the 1 s duration; a second cycle would have added the bursts
    // again.
    Frames(60);
    EXPECT_EQ(ps->particleCount(), 14) << "a one-shot system emits one cycle only";
    EXPECT_FALSE(ps->isEmitting());
}

TEST_F(ParticleSystemTest, LoopingSystemBurstsAgainEachCycleAndCountsStayInRange) {
    ParticleSystem* ps = Make(10.0f, 0.5f);
    ps->looping = true;
    ps->SetMaxParticles(1000);
    ps->bursts = {Burst(0, 4, 4)};
    ps->Play();
    // 30 frames are one 0.5 s cycle, so the burst of 4 fires at 0, 0.5 and 1 s: 4, 8, then 12
    // particles.
    Frames(30);
    EXPECT_EQ(ps->particleCount(), 8);
    Frames(30);
    EXPECT_EQ(ps->particleCount(), 12);

    // A burst of 2 to 4 gives each count, never one outside.
    std::set<int> counts;
    // 60 fresh systems are enough for each of the three counts to turn up; a single one would show
    // only one of them.
    for (int i = 0; i < 60; ++i) {
        ParticleSystem* q = Make();
        q->bursts = {Burst(0, 2, 4)};
        q->Play();
        counts.insert(q->particleCount());
    }
    EXPECT_EQ(counts, (std::set<int>{2, 3, 4}));
}

TEST_F(ParticleSystemTest, RateEmitsPerSecondAndMaxParticlesCapsIt) {
    ParticleSystem* ps = Make(10.0f, 1.0f);
    ps->rateOverTime = 30;
    ps->Play();
    // 30 per second over the one-shot cycle of 1 s makes 30, and with a life of 10 s all are still
    // there.
    Frames(60);
    EXPECT_EQ(ps->particleCount(), 30);

    ParticleSystem* capped = Make(10.0f, 1.0f);
    capped->SetMaxParticles(7);
    // The burst asks for 20, and the 13 over the maximum are dropped.
    capped->bursts = {Burst(0, 20, 20)};
    capped->Play();
    EXPECT_EQ(capped->particleCount(), 7);
}

// The life of 0.5 s is longer than the cycle of 0.1 s, so there is a stretch in which the system
// no longer emits but still counts as playing.
TEST_F(ParticleSystemTest, ParticlesExpireAndIsPlayingLastsUntilTheLastOne) {
    ParticleSystem* ps = Make(0.5f, 0.1f);
    ps->bursts = {Burst(0, 10, 10)};
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    Frames(6);  // the 0.1 s cycle is over
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    Frames(23);  // age 29/60
    EXPECT_EQ(ps->particleCount(), 10);
    Frames(1);  // age 0.5
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, StopLetsParticlesFinishAndStopWithClearEndsAtOnce) {
    ParticleSystem* ps = Make(0.5f, 1.0f);
    ps->looping = true;
    ps->rateOverTime = 60;
    ps->Play();
    Frames(10);
    const int live = ps->particleCount();
    ASSERT_GT(live, 0);
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    // At most 15 frames old now, the particles are short of their 30-frame life, so any growth in
    // the count could only come from new emission.
    Frames(5);
    EXPECT_LE(ps->particleCount(), live) << "no new particles after Stop";
    // 35 frames after Stop even the youngest particle has passed its 0.5 s.
    Frames(30);
    EXPECT_FALSE(ps->isPlaying());

    ps->Play();
    Frames(10);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isEmitting()) << "Clear keeps it emitting";
    // With true, Stop also removes the live particles, so isPlaying turns false without a further
    // frame.
    ps->Stop(true);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, TintChangesRgbAndKeepsTheSystemsAlpha) {
    ParticleSystem* ps = Make();
    ps->SetStartColor(Color(0.2f, 0.3f, 0.4f, 0.4f));
    // The tint's own alpha of 1 is ignored; the 0.4 set before it stays.
    ps->TintStartColor(Color(1, 0, 0, 1));
    EXPECT_EQ(ps->startColor(), Color(1, 0, 0, 0.4f));
    ps->bursts = {Burst(0, 3, 3)};
    ps->Play();
    ASSERT_EQ(ps->particleCount(), 3);
    for (const auto& p : ps->particles()) EXPECT_EQ(p.color, Color(1, 0, 0, 0.4f));
    // Changes only what later particles start with, as each live one holds its own colour.
    ps->SetStartColor(Color(0, 1, 0, 1));
    ASSERT_EQ(ps->particleCount(), 3);
    for (const auto& p : ps->particles())
        EXPECT_EQ(p.color, Color(1, 0, 0, 0.4f)) << "live particles keep theirs";
}

TEST_F(ParticleSystemTest, PlaysOnActivationAndDeactivationClears) {
    auto* go = GameObject::Create("fx");
    // Switched off before the component is added, so that the later activation is what starts the
    // system.
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->startLifetime = 5.0f;
    ps->bursts = {Burst(0, 4, 4)};
    EXPECT_FALSE(ps->isPlaying());
    go->SetActive(true);
    Frames(1);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 4);
    go->SetActive(false);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);

    ParticleSystem* manual = Make();
    manual->gameObject()->SetActive(false);
    manual->gameObject()->SetActive(true);
    Frames(1);
    EXPECT_FALSE(manual->isPlaying());

    // Played by hand right after activation (a pooled effect): one play, no second burst.
    go->SetActive(true);
    ps->Play();
    Frames(1);
    // Activation and the call by hand together would give 8 if both fired the burst.
    EXPECT_EQ(ps->particleCount(), 4);
}

// The system emits at x = 2 and is then moved to 5. A local particle is stored relative to the
// system and has to go through its transform, giving 5; a world particle is stored in world units
// and stays at 2.
TEST_F(ParticleSystemTest, LocalParticlesFollowTheSystemWorldParticlesStay) {
    for (ParticleSpace space : {ParticleSpace::Local, ParticleSpace::World}) {
        ParticleSystem* ps = Make();
        ps->simulationSpace = space;
        ps->transform()->SetPosition({2, 0, 0});
        ps->bursts = {Burst(0, 1, 1)};
        ps->Play();
        ps->transform()->SetPosition({5, 0, 0});
        Frames(1);
        ASSERT_EQ(ps->particleCount(), 1);
        const engine::Vec2 stored = ps->particles()[0].position;
        const float worldX =
            space == ParticleSpace::Local ? ps->transform()->TransformPoint(Vec3(stored)).x : stored.x;
        EXPECT_NEAR(worldX, space == ParticleSpace::Local ? 5.0f : 2.0f, 1e-5f);
    }
}

TEST_F(ParticleSystemTest, OnlyItsOwnScaleScalesAWorldSystemNotTheParentsAbove) {
    // A system under a UI root (a tiny world scale per UI unit) keeps its world-unit sizes and
    // speeds; its own local scale still scales them.
    struct Case {
        const char* name;
        float parentScale, ownScale;
    };
    const Case cases[] = {{"plain", 1, 1}, {"under a ui root", 0.002f, 1}, {"own scale", 0.002f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = GameObject::Create("root");
        parent->transform()->SetLocalScale({c.parentScale, c.parentScale, 1});
        ParticleSystem* ps = Make();
        // Passing false keeps the local values as they are, so the parent's scale really applies
        // to the child.
        ps->transform()->SetParent(parent->transform(), false);
        ps->transform()->SetLocalPosition({100, 0, 0});
        ps->transform()->SetLocalScale({c.ownScale, c.ownScale, 1});
        ps->simulationSpace = ParticleSpace::World;
        ps->startSize = 0.05f;
        ps->startSpeed = 1.0f;
        ps->bursts = {Burst(0, 1, 1)};
        // No frame runs after this, so the particle is still at its starting point. For "own
        // scale" the size is 0.05 * 2 = 0.1, the speed 2, and the position 100 * 0.002 = 0.2.
        ps->Play();
        ASSERT_EQ(ps->particleCount(), 1);
        const auto& p = ps->particles()[0];
        EXPECT_NEAR(p.size, 0.05f * c.ownScale, 1e-6f);
        EXPECT_NEAR(p.velocity.Length(), 1.0f * c.ownScale, 1e-5f);
        EXPECT_NEAR(p.position.x, 100 * c.parentScale, 1e-4f);  // placed where the system stands
    }
}

// The box is centred on the system, so 6 x 2 means x from -3 to 3 and y from -1 to 1. Make sets
// the speed to 0, so the frame that runs does not carry particles out of it.
TEST_F(ParticleSystemTest, ABoxShapeSpreadsParticlesOverItsWholeRectangle) {
    ParticleSystem* ps = Make();
    ps->SetMaxParticles(400);
    ps->shape.type = engine::ParticleShapeType::Box;
    ps->shape.box = {6, 2};
    ps->bursts = {Burst(0, 400, 400)};
    ps->Play();
    Frames(1);
    ASSERT_EQ(ps->particleCount(), 400);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& p : ps->particles()) {
        minX = std::min(minX, p.position.x);
        maxX = std::max(maxX, p.position.x);
        minY = std::min(minY, p.position.y);
        maxY = std::max(maxY, p.position.y);
    }
    // Inside the box, and reaching close to each of its sides.
    EXPECT_GE(minX, -3.0f);
    EXPECT_LE(maxX, 3.0f);
    EXPECT_GE(minY, -1.0f);
    EXPECT_LE(maxY, 1.0f);
    // The outer 0.5 units are a twelfth of the width and the outer 0.2 a tenth of the height.
    // Among 400 evenly spread particles, some are practically certain to land in each strip.
    EXPECT_LT(minX, -2.5f);
    EXPECT_GT(maxX, 2.5f);
    EXPECT_LT(minY, -0.8f);
    EXPECT_GT(maxY, 0.8f);
}

// 60 frames of gravity 3 add 3 units/s downwards. At a turn of 90 degrees the local axis (0, 1)
// points to (-1, 0) in the world, so the velocity must end at (-1, -3).
TEST_F(ParticleSystemTest, GravityPullsDownTheWorldAlsoInATurnedLocalSystem) {
    for (float turn : {0.0f, 90.0f}) {
        // The life of 2 s is longer than the 1 s simulated, or there would be no particle left to
        // measure.
        ParticleSystem* ps = Make(2.0f);
        ps->transform()->SetRotationZ(turn);
        ps->gravity = 3.0f;
        ps->startSpeed = 1.0f;
        ps->shape.arc = 0;  // straight along the local axis
        ps->bursts = {Burst(0, 1, 1)};
        ps->Play();
        Frames(60);
        ASSERT_EQ(ps->particleCount(), 1);
        const engine::Affine2 m = ps->transform()->WorldMatrix();
        // The velocity is stored in the turned local space; only after this conversion can it be
        // compared with a world-down pull.
        const engine::Vec2 v = m.ApplyVector(ps->particles()[0].velocity);
        // The start speed runs along the turned axis; gravity added 3 units/s downwards.
        const engine::Vec2 axis = m.ApplyVector({0, 1});
        EXPECT_NEAR(v.x, axis.x, 1e-4f) << turn;
        EXPECT_NEAR(v.y, axis.y - 3.0f, 1e-4f) << turn;
    }
}

// At 200 per second and 0.25 s of life about 50 particles are live at a time. The first 60 frames
// are four lifetimes, enough to reach that level; after them the same address and capacity show
// that the vector did not reallocate while particles came and went.
TEST_F(ParticleSystemTest, SteadyEmissionKeepsItsBuffer) {
    ParticleSystem* ps = Make(0.25f, 1.0f);
    ps->looping = true;
    ps->rateOverTime = 200;
    ps->Play();
    Frames(60);
    const auto* data = ps->particles().data();
    const size_t capacity = ps->particles().capacity();
    Frames(120);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_EQ(ps->particles().data(), data);
    EXPECT_EQ(ps->particles().capacity(), capacity);
}

// A system with nothing to do is left out of the frame loop; every call that gives it work
// brings it back, and what it emits then starts from where it is now.
TEST_F(ParticleSystemTest, AnIdleSystemWakesForEveryCallThatGivesItWorkAndEmitsFromWhereItIsNow) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing and get the
        // system as an argument.
        void (*wake)(ParticleSystem*);
    } cases[] = {
        {"Play", [](ParticleSystem* ps) { ps->Play(); }},
        {"EmitParticles while stopped", [](ParticleSystem* ps) { ps->EmitParticles(3); }},
        {"switched on with playOnEnable",
         [](ParticleSystem* ps) {
             // Set before the object is switched off and on, since it is the activation that has
             // to see it.
             ps->playOnEnable = true;
             ps->gameObject()->SetActive(false);
             ps->gameObject()->SetActive(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* holder = GameObject::Create("holder");
        ParticleSystem* ps = Make(0.5f, 0.1f);
        ps->transform()->SetParent(holder->transform(), false);
        ps->simulationSpace = ParticleSpace::World;
        ps->bursts = {Burst(0, 3, 3)};
        ps->Play();
        Frames(40);  // the particles are gone and the system has gone idle
        ASSERT_FALSE(ps->isPlaying());
        // The parent moves, not the system itself, so the new position reaches the system only
        // through the hierarchy. A position remembered from before the idle time would give 0
        // instead of 7.
        holder->transform()->SetLocalPosition({7, 0, 0});  // moved while idle
        c.wake(ps);
        Frames(2);
        // Each way of waking gives 3 particles, either by the burst at 0 or by the count passed
        // in.
        ASSERT_EQ(ps->particleCount(), 3);
        EXPECT_NEAR(ps->particles()[0].position.x, 7.0f, 1e-5f) << "emitted where the system is now";
        EXPECT_GT(ps->particles()[0].age, 0.0f) << "aged by the frame loop";
        // Together with the 2 frames above this is 32, past the 30 frames of life. Particles that
        // were emitted but no longer updated would still be here.
        Frames(30);
        EXPECT_EQ(ps->particleCount(), 0) << "and dies at the end of its life";
    }
}

// Drawing: one quad per particle in one run, showing the chosen sheet frame.
class ParticleDrawTest : public testsupport::RenderFixture {};

TEST_F(ParticleDrawTest, OneQuadPerParticleShowingItsSheetFrame) {
    MakeCamera(5.0f);  // 20 px per unit
    auto* go = GameObject::Create("fx");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->playOnEnable = false;
    ps->startSpeed = 0.0f;
    ps->startLifetime = 5.0f;
    ps->startSize = 2.0f;  // a 2 × 4 unit quad (the tiles of redblue are half as wide as high)
    ps->SetSprite("redblue");
    ps->textureSheet.enabled = true;
    ps->textureSheet.tilesX = 2;
    ps->textureSheet.SetFixedFrame(0.5f);  // the right, blue half
    ParticleBurst b;
    b.minCount = b.maxCount = 3;
    ps->bursts = {b};
    ps->Play();
    Render();
    // Three particles of two triangles each, all at the same spot and drawn in one call.
    EXPECT_EQ(Stats().triangles, 6);
    EXPECT_EQ(Stats().drawCalls, 1);
    EXPECT_TRUE(Near(Pixel(100, 100), kBlue));
    // The quad reaches 20 px to each side of the centre and 40 px up and down. Pixel (100, 70) is
    // 30 px up and inside; (125, 100) is 25 px to the side and outside.
    EXPECT_TRUE(Near(Pixel(100, 70), kBlue)) << "the quad is twice as high as wide";
    EXPECT_TRUE(Near(Pixel(125, 100), 0xFF000000)) << "outside the quad";

    // Live particles keep the frame they were emitted with, so the blue ones have to go before the
    // red half can show.
    ps->Stop(true);
    ps->textureSheet.SetFixedFrame(0);
    ps->Play();
    Render();
    EXPECT_TRUE(Near(Pixel(100, 100), kRed));
}

// Every system draws from one table of quad indices, grown to the largest draw: a system of
// many particles drawn after a small one shows every one of its particles where it is, and a
// system whose maximum grows after its first emission keeps what it has and takes the rest.
TEST_F(ParticleDrawTest, ASystemLargerThanAnyBeforeDrawsEveryParticleItHolds) {
    MakeCamera(5.0f);  // 20 px per unit: a 0.5-unit particle covers a 10 px cell
    auto make = [](int max) {
        auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();
        ps->playOnEnable = false;
        ps->startSpeed = 0.0f;
        ps->startLifetime = 5.0f;
        ps->startSize = 0.5f;
        ps->simulationSpace = ParticleSpace::World;
        ps->SetMaxParticles(max);
        return ps;
    };
    // Cells fill rows of 20 from the top left, 0.5 units apart; i / 20 is an integer division that
    // gives the row. Cell 0 is (-4.75, 4.75), pixel (5, 5), and cell 21 is (-4.25, 4.25), pixel
    // (15, 15), the middle of its 10 px square.
    auto cell = [](int i) { return Vec3{-4.75f + 0.5f * float(i % 20), 4.75f - 0.5f * float(i / 20), 0}; };
    ParticleSystem* small = make(4);
    small->transform()->SetPosition(cell(0));
    // All four sit on cell 0. This small draw comes first, so that the large one below has to grow
    // the shared indices.
    small->EmitParticles(4);
    Render();
    EXPECT_EQ(Stats().triangles, 8);

    ParticleSystem* big = make(150);
    for (int i = 0; i < 150; ++i) {
        // In world space a particle stays where the system stood when it was emitted, so moving
        // the system before each call lays out the grid. The offset of 20 skips the top row, which
        // holds the small system.
        big->transform()->SetPosition(cell(i + 20));
        big->EmitParticles(1);
    }
    big->SetMaxParticles(300);  // grown after its first emission
    for (int i = 150; i < 300; ++i) {
        big->transform()->SetPosition(cell(i + 20));
        big->EmitParticles(1);
    }
    big->EmitParticles(5);  // over the maximum: dropped
    // Neither raising the maximum nor the five extra requests may change the 300 held.
    ASSERT_EQ(big->particleCount(), 300);
    Render();
    EXPECT_EQ(Stats().triangles, 2 * (4 + 300));
    int lit = 0;
    for (int i = 20; i < 320; ++i) {
        const Vec3 c = cell(i);
        // World units become pixels at 20 per unit, with y turned over. The last particle, cell
        // 319, is at (4.75, -2.75), pixel (195, 155), so the check below at (195, 195) lies four
        // rows further down.
        const uint32_t px = Pixel(int(100 + c.x * 20), int(100 - c.y * 20));
        EXPECT_TRUE(Near(px, 0xFFFFFFFF)) << "particle " << i - 20;
        lit += Near(px, 0xFFFFFFFF);
    }
    EXPECT_EQ(lit, 300);
    EXPECT_TRUE(Near(Pixel(195, 195), kBlack)) << "past the last particle";
}

}  // namespace
