/*
 * Checks at which point of a frame a suspended coroutine is resumed, and what ends it early. A
 * test hands a coroutine to a component, lets Frames advance the engine, then compares what the
 * coroutine recorded. Coroutines report through raw pointers into the test, so the targets must
 * outlive the last resume. The expected counts rest on a step of one sixtieth of a second per
 * frame. The long random test at the end mixes the waits with stops and applies the same rules.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Time.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Logs its own callbacks, so lines that a coroutine adds to the same log show where in the frame
// it was resumed.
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
    // At 60 frames a second the waits take 6, 15 and 30 frames, so 40 outlast the longest. They
    // share one host and must not delay each other.
    Frames(40);
    EXPECT_EQ(f1, 6);
    EXPECT_EQ(f2, 15);
    EXPECT_EQ(f3, 30);
}

Routine Until(bool* flag, bool* done) {
    // The lambda copies the pointer, not the bool, so a change the test makes between frames is
    // seen at the next check.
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
    // Two frames end the child's waits, and the parent is resumed on the frame after the child
    // ends: 2 + 1 = 3.
    Frames(3);
    EXPECT_TRUE(after);
}

// Counts before it waits, so ticks is 1 on starting and grows by one a frame. It has no end of its
// own; it must be stopped.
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
    // 0.1 s is 6 frames: 2 pass while the object is active, the other 4 while it is inactive.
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

// The coroutine is still executing when it destroys its owner, so its frame must stay alive until
// the next suspension. From there it must not be resumed.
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
        // The count covers the whole scheduler, so a parent waiting for a child must be gone as
        // well as the child.
        EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
    }
    // A delayed call added for a component by other code goes with that component.
    auto* h = GameObject::Create("o")->AddComponent<Host>();
    int calls = 0;
    // 0.05 s is 3 frames. The component is destroyed before the first of them, and 6 then pass.
    DelayedCalls::Get().Add(h, [&] { ++calls; }, 0.05f, -1);
    h->gameObject()->DestroyComponent(h);
    Frames(6);
    EXPECT_EQ(calls, 0);
}

// Many routines on a few runners, each waiting for one thing after another, while others are
// started, stopped one by one and stopped with their object on random frames: each wait ends
// exactly when its rule says, and a stopped routine never runs again.
struct Walk {
    int resumes = 0, wrong = 0, afterStop = 0;
    bool stopped = false;
    RoutineRef ref;
};

Routine Steps(int n) {
    for (int i = 0; i < n; ++i) co_await WaitForNextFrame();
}

// Picks a wait, works out the frame it should end on, waits and checks. Each walker carries its
// own number sequence, so its picks do not depend on the order in which walkers are resumed.
Routine Walker(Walk* w, uint32_t r) {
    bool fromEndOfFrame = false;
    for (;;) {
        r = r * 1664525u + 1013904223u;
        const int64_t f = Time::frameCount();
        const int64_t ticks = Time::fixedTickCount();
        const int k = 1 + int((r >> 12) % 4);
        // Stays -1 when no frame is predicted, which switches off the frame check below for the
        // fixed-update wait.
        int64_t want = -1;
        bool eof = false;
        switch ((r >> 8) % 6) {
            case 0: co_await WaitForNextFrame(); want = f + 1; break;
            case 1: co_await WaitForSeconds(float(k) / 60.0f); want = f + k; break;
            case 2: {
                const int64_t at = f + k;
                co_await WaitUntil([at] { return Time::frameCount() >= at; });
                want = at;
                break;
            }
            case 3:
                co_await WaitForEndOfFrame();
                // Begun earlier in a frame, this wait ends in the same frame. Begun at the end of
                // a frame, it must last until the end of the next one.
                want = fromEndOfFrame ? f + 1 : f;
                eof = true;
                break;
            // k frames inside Steps and one more to resume the waiter: k = 2 gives f + 3.
            case 4: co_await Steps(k); want = f + k + 1; break;
            default:
                co_await WaitForFixedUpdate();
                if (Time::fixedTickCount() <= ticks) ++w->wrong;
        }
        // Set only now, because the switch above needs the value left by the previous wait.
        fromEndOfFrame = eof;
        if (w->stopped) ++w->afterStop;
        if (want >= 0 && Time::frameCount() != want) ++w->wrong;
        ++w->resumes;
    }
}

TEST_F(RoutineTest, KeptWaitsEndEachWaitOnTimeAndStoppedRoutinesNeverRunAgain) {
    struct Driver : Component {
        std::vector<Host*> hosts;
        // Walkers hold raw Walk pointers, and unique_ptr keeps each Walk in place while the vector
        // grows.
        std::vector<std::unique_ptr<Walk>> walks;
        std::vector<std::pair<Host*, Walk*>> owned;
        uint32_t r = 99;
        // n must be above 0. The hosts are filled before the first frame, and the first Update
        // starts three walks before it picks one to stop.
        uint32_t Next(uint32_t n) {
            r = r * 1664525u + 1013904223u;
            return (r >> 8) % n;
        }
        void Update() override {
            for (int i = 0; i < 3; ++i) {
                Host* h = hosts[Next(uint32_t(hosts.size()))];
                if (!h->gameObject()->activeInHierarchy()) continue;
                walks.push_back(std::make_unique<Walk>());
                // The walker runs to its first wait inside StartRoutine, so it uses its Walk
                // before ref is assigned.
                walks.back()->ref = h->StartRoutine(Walker(walks.back().get(), Next(1u << 20)));
                owned.emplace_back(h, walks.back().get());
            }
            if (Next(2) == 0) {
                Walk* w = walks[Next(uint32_t(walks.size()))].get();
                if (!w->stopped) {
                    StopRoutine(w->ref);
                    w->stopped = true;
                }
            }
            if (Next(12) == 0) {
                Host* h = hosts[Next(uint32_t(hosts.size()))];
                if (h->gameObject()->activeSelf()) {
                    h->gameObject()->SetActive(false);
                    // Routines on this host end with it. The flag is not cleared when the host is
                    // switched on again, as that must not revive them.
                    for (auto& [host, w] : owned)
                        if (host == h) w->stopped = true;
                } else {
                    h->gameObject()->SetActive(true);
                }
            }
        }
    };
    auto* d = GameObject::Create("driver")->AddComponent<Driver>();
    for (int i = 0; i < 4; ++i) d->hosts.push_back(GameObject::Create("h" + std::to_string(i))->AddComponent<Host>());
    Frames(300);
    int resumes = 0, stopped = 0;
    for (auto& w : d->walks) {
        EXPECT_EQ(w->wrong, 0);
        EXPECT_EQ(w->afterStop, 0);
        EXPECT_EQ(w->ref.IsRunning(), !w->stopped);
        resumes += w->resumes;
        stopped += w->stopped;
    }
    // Without many resumes and stops, the zero counts checked above would prove little.
    EXPECT_GT(resumes, 5000);
    EXPECT_GT(stopped, 100);
}

}  // namespace
