#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Time.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

struct Host : Component {
    std::vector<std::string> log;
    std::vector<std::string>* shared = nullptr;
    void Update() override { log.push_back("update"); }
    void LateUpdate() override { log.push_back("late"); }
};

class RoutineTest : public testsupport::EngineFixture {};

Routine Order(Host* h) {
    h->log.push_back("start");
    co_await WaitForNextFrame();
    h->log.push_back("next");
    co_await WaitForEndOfFrame();
    h->log.push_back("eof");
}

TEST_F(RoutineTest, RunsAtOnceThenNextFrameThenEndOfFrame) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    h->StartRoutine(Order(h));
    EXPECT_EQ(h->log, (std::vector<std::string>{"start"})) << "runs inside StartRoutine";
    Frames(1);
    // update -> routine phase -> late -> end of frame
    EXPECT_EQ(h->log, (std::vector<std::string>{"start", "update", "next", "late", "eof"}));
}

Routine Seconds(int* frames, float s) {
    int64_t begin = Time::frameCount();
    co_await WaitForSeconds(s);
    *frames = int(Time::frameCount() - begin);
}

TEST_F(RoutineTest, SecondsLandOnWholeFrames) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    int f1 = -1, f2 = -1, f3 = -1;
    h->StartRoutine(Seconds(&f1, 0.1f));
    h->StartRoutine(Seconds(&f2, 0.25f));
    h->StartRoutine(Seconds(&f3, 0.5f));
    Frames(40);
    EXPECT_EQ(f1, 6);
    EXPECT_EQ(f2, 15);
    EXPECT_EQ(f3, 30);
}

Routine Until(bool* flag, bool* done) {
    co_await WaitUntil([flag] { return *flag; });
    *done = true;
}

Routine Child(int* step) {
    *step = 1;
    co_await WaitForNextFrame();
    co_await WaitForNextFrame();
    *step = 2;
}

Routine Parent(int* step, bool* after) {
    co_await Child(step);
    *after = (*step == 2);
}

TEST_F(RoutineTest, UntilAndNestedRoutines) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    bool flag = false, done = false;
    h->StartRoutine(Until(&flag, &done));
    Frames(3);
    EXPECT_FALSE(done);
    flag = true;
    Frames(1);
    EXPECT_TRUE(done);

    int step = 0;
    bool after = false;
    h->StartRoutine(Parent(&step, &after));
    EXPECT_EQ(step, 1);
    Frames(3);
    EXPECT_TRUE(after);
}

Routine Forever(int* ticks) {
    for (;;) {
        ++*ticks;
        co_await WaitForNextFrame();
    }
}

TEST_F(RoutineTest, StopsWithItsObjectButDelayedCallsGoOn) {
    GameObject* o = GameObject::Create("o");
    auto* h = o->AddComponent<Host>();
    int ticks = 0;
    RoutineRef r = h->StartRoutine(Forever(&ticks));
    int calls = 0;
    h->Invoke([&] { ++calls; }, 0.1f);
    Frames(2);
    EXPECT_EQ(ticks, 3);
    o->SetActive(false);
    EXPECT_FALSE(r.IsRunning());
    Frames(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(calls, 1) << "delayed calls keep running while inactive";

    o->SetActive(true);
    h->Invoke([&] { ++calls; }, 0.1f);
    h->CancelInvoke();
    Frames(10);
    EXPECT_EQ(calls, 1);
    // A routine cannot start on an inactive object.
    o->SetActive(false);
    EXPECT_FALSE(h->StartRoutine(Forever(&ticks)).IsRunning());
}

TEST_F(RoutineTest, RunsOnAnotherOwnersRunner) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    auto* ha = a->AddComponent<Host>();
    auto* hb = b->AddComponent<Host>();
    (void)ha;
    int ticks = 0;
    RoutineRef r = hb->StartRoutine(Forever(&ticks));  // started by a's code, owned by b
    a->SetActive(false);
    Frames(1);
    EXPECT_TRUE(r.IsRunning());
    b->SetActive(false);
    EXPECT_FALSE(r.IsRunning());
}

Routine SelfDestroy(GameObject* o, bool* reached) {
    co_await WaitForNextFrame();
    GameObject::Destroy(o);
    co_await WaitForNextFrame();
    *reached = true;
}

TEST_F(RoutineTest, DestroyingOwnObjectFromInsideStopsCleanly) {
    GameObject* o = GameObject::Create("o");
    auto* h = o->AddComponent<Host>();
    bool reached = false;
    h->StartRoutine(SelfDestroy(o, &reached));
    Frames(4);
    EXPECT_FALSE(reached);
    EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
}

// Routines and delayed calls are looked for only on components that were ever given one; each
// way of giving one must count, or stopping the owner would leave them running.
Routine StartsChildOn(int* ticks) {
    co_await Forever(ticks);  // the child runs on the runner of the routine that waits for it
}

TEST_F(RoutineTest, EveryWayOfGivingAComponentARoutineOrACallStopsWithIt) {
    struct Case {
        const char* what;
        RoutineRef (*start)(Host* owner, int* ticks);
    } cases[] = {
        {"its own StartRoutine", [](Host* h, int* t) { return h->StartRoutine(Forever(t)); }},
        {"the scheduler, from another component's code",
         [](Host* h, int* t) { return RoutineScheduler::Get().Start(h, Forever(t)); }},
        {"a child routine waited for", [](Host* h, int* t) { return h->StartRoutine(StartsChildOn(t)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = GameObject::Create("o");
        auto* h = o->AddComponent<Host>();
        int ticks = 0;
        RoutineRef r = c.start(h, &ticks);
        Frames(1);
        ASSERT_TRUE(r.IsRunning());
        const int before = ticks;
        ASSERT_GT(before, 0);
        o->SetActive(false);
        Frames(3);
        EXPECT_EQ(ticks, before) << "stopped with its object";
        EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
    }
    // A delayed call added for a component by other code goes with that component.
    auto* h = GameObject::Create("o")->AddComponent<Host>();
    int calls = 0;
    DelayedCalls::Get().Add(h, [&] { ++calls; }, 0.05f, -1);
    h->gameObject()->DestroyComponent(h);
    Frames(6);
    EXPECT_EQ(calls, 0);
}

}  // namespace
