#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/EngineFixture.h"

using namespace engine;

namespace {

// A small repeatable random source for the soak tests: next(n) is in [0, n).
struct Lcg {
    uint32_t state;
    uint32_t operator()(uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

struct Recorder : Component {
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void Awake() override { log->push_back("Awake"); }
    void OnEnable() override { log->push_back("OnEnable"); }
    void Start() override { log->push_back("Start"); }
    void Update() override { log->push_back("Update"); }
    void OnDisable() override { log->push_back("OnDisable"); }
    void OnDestroy() override { log->push_back("OnDestroy"); }
};

class ObjectTest : public testsupport::EngineFixture {
protected:
    std::vector<std::string> log;  // outlives the scene, whose teardown still records
};

TEST_F(ObjectTest, ActivationHooksRunOncePerRealChange) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent->transform());
    child->AddComponent<Recorder>(&log);
    EXPECT_EQ(log, (std::vector<std::string>{"Awake", "OnEnable"}));

    log.clear();
    child->SetActive(true);  // already active: nothing
    parent->SetActive(false);
    child->SetActive(false);  // hierarchy already inactive: no second OnDisable
    parent->SetActive(true);  // child still inactive itself: no OnEnable
    EXPECT_EQ(log, (std::vector<std::string>{"OnDisable"}));

    log.clear();
    child->SetActive(true);
    child->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"OnEnable"}));

    log.clear();
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"Start", "Update", "Update"}));
}

TEST_F(ObjectTest, AwakeWaitsForFirstActivation) {
    GameObject* o = GameObject::Create("o");
    o->SetActive(false);
    o->AddComponent<Recorder>(&log);
    EXPECT_TRUE(log.empty());
    o->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"Awake", "OnEnable"}));
}

TEST_F(ObjectTest, HandleGoesInvalidAfterDestroyAndSlotReuse) {
    GameObject* o = GameObject::Create("o");
    GameObject* kid = GameObject::Create("kid", o->transform());
    kid->AddComponent<Recorder>(&log);
    ObjectHandle h = o->handle();
    ObjectHandle hk = kid->handle();
    Ref<Recorder> ref(kid->GetComponent<Recorder>());
    ASSERT_TRUE(h.IsValid());

    GameObject::Destroy(o);
    EXPECT_FALSE(h.IsValid()) << "a destroyed object is gone for handles at once";
    EXPECT_FALSE(ref);
    EXPECT_EQ(log, (std::vector<std::string>{"Awake", "OnEnable", "OnDisable", "OnDestroy"}));
    Frames(1);  // freed at the end of the frame
    EXPECT_EQ(scene->ObjectCount(), 0u);

    GameObject* again = GameObject::Create("again");  // takes a freed slot
    EXPECT_FALSE(h.IsValid());
    EXPECT_FALSE(hk.IsValid());
    EXPECT_TRUE(again->handle().IsValid());
}

TEST_F(ObjectTest, SetParentKeepsWorldPlacement) {
    GameObject* a = GameObject::Create("a");
    a->transform()->SetLocalPosition({2, 3, 1});
    a->transform()->SetLocalScale({2, 2, 1});
    a->transform()->SetLocalRotationZ(90);
    GameObject* b = GameObject::Create("b");
    b->transform()->SetLocalPosition({4, 5, 0.5f});
    b->transform()->SetParent(a->transform(), true);
    Vec3 p = b->transform()->position();
    EXPECT_NEAR(p.x, 4, 1e-4);
    EXPECT_NEAR(p.y, 5, 1e-4);
    EXPECT_NEAR(p.z, 0.5f, 1e-4);
    EXPECT_NEAR(b->transform()->lossyScale().x, 1, 1e-4);

    b->transform()->SetParent(nullptr, false);
    Vec3 l = b->transform()->localPosition();
    EXPECT_EQ(b->transform()->position(), l);
    EXPECT_EQ(a->transform()->Find("b"), nullptr);
}

// The per-frame loops only visit components whose class does something in that hook. Each kind
// below does one thing; the log shows who was called, in which order, and that nothing that
// works in a hook is ever left out of it (after being switched off and on, or through a base).
struct Updater : Component {
    std::vector<std::string>* log;
    std::string tag;
    Updater(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
    void Update() override { log->push_back(tag); }
};
struct DerivedUpdater : Updater {
    using Updater::Updater;
};
struct LateOnly : Component {
    std::vector<std::string>* log;
    explicit LateOnly(std::vector<std::string>* l) : log(l) {}
    void LateUpdate() override { log->push_back("late"); }
};
struct FixedOnly : Component {
    int ticks = 0;
    void FixedUpdate() override { ++ticks; }
};
struct StartOnly : Component {
    std::vector<std::string>* log;
    explicit StartOnly(std::vector<std::string>* l) : log(l) {}
    void Start() override { log->push_back("start"); }
};

TEST_F(ObjectTest, FrameHooksReachEveryComponentThatUsesThemInCreationOrder) {
    GameObject* o = GameObject::Create("o");
    o->AddComponent<Updater>(&log, "u1");
    o->AddComponent<StartOnly>(&log);
    auto* late = o->AddComponent<LateOnly>(&log);
    auto* fixed = o->AddComponent<FixedOnly>();
    o->AddComponent<DerivedUpdater>(&log, "u2");
    // Reaching the empty base Update by hand before the first frame must not cost the
    // component its Start.
    auto* early = GameObject::Create("early")->AddComponent<StartOnly>(&log);
    early->Update();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"u1", "start", "u2", "start", "late"}));
    log.clear();
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"u1", "u2", "late", "u1", "u2", "late"}));

    // Off and on again: the components that work come back, in their places.
    log.clear();
    o->SetActive(false);
    Frames(1);
    EXPECT_TRUE(log.empty());
    o->SetActive(true);
    late->SetEnabled(false);
    late->SetEnabled(true);
    const int ticksBefore = fixed->ticks;
    Frames(6);  // 0.1 s: five fixed ticks
    EXPECT_GE(fixed->ticks - ticksBefore, 4);
    ASSERT_EQ(log.size(), 18u);
    EXPECT_EQ((std::vector<std::string>(log.begin(), log.begin() + 3)), (std::vector<std::string>{"u1", "u2", "late"}));

    // A component that uses a hook, added to an object whose others do not, is called too.
    log.clear();
    o->AddComponent<Updater>(&log, "u3");
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"u1", "u2", "u3", "late"}));
}

TEST_F(ObjectTest, SettingTheSameTransformValueKeepsCachesAndANewOneRefreshesThem) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent->transform());
    parent->transform()->SetLocalPosition({1, 0, 0});
    child->transform()->SetLocalPosition({1, 0, 0});
    EXPECT_EQ(child->transform()->position(), Vec3(2, 0, 0));

    const uint64_t stamp = SceneStamp();
    parent->transform()->SetLocalPosition({1, 0, 0});
    parent->transform()->SetLocalScale({1, 1, 1});
    parent->transform()->SetLocalRotationZ(0);
    child->transform()->SetPosition({2, 0, 0});  // works out the local position it already has
    EXPECT_EQ(SceneStamp(), stamp);

    struct Case {
        const char* what;
        void (*change)(Transform*);
        Vec3 childWorld;
    } cases[] = {
        {"move", [](Transform* t) { t->SetLocalPosition({3, 0, 0}); }, {4, 0, 0}},
        {"scale", [](Transform* t) { t->SetLocalScale({2, 2, 1}); }, {5, 0, 0}},
        // -0 is another value to the bit: it counts as a change and nothing breaks.
        {"negative zero", [](Transform* t) { t->SetLocalRotationZ(-0.0f); }, {5, 0, 0}},
        {"turn", [](Transform* t) { t->SetLocalRotationZ(90); }, {3, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = SceneStamp();
        c.change(parent->transform());
        EXPECT_NE(SceneStamp(), before);
        const Vec3 p = child->transform()->position();
        EXPECT_NEAR(p.x, c.childWorld.x, 1e-5);
        EXPECT_NEAR(p.y, c.childWorld.y, 1e-5);
        const Vec3 back = child->transform()->InverseTransformPoint(p);  // the inverse follows too
        EXPECT_NEAR(back.x, 0, 1e-5);
        EXPECT_NEAR(back.y, 0, 1e-5);
    }

    // Matrices kept below a transform follow it through a grandparent and a new parent.
    GameObject* grandchild = GameObject::Create("grandchild", child->transform());
    grandchild->transform()->SetLocalPosition({0, 1, 0});
    const Vec3 before = grandchild->transform()->position();
    parent->transform()->SetLocalPosition({4, 0, 0});
    EXPECT_NEAR(grandchild->transform()->position().x, before.x + 1, 1e-5);
    GameObject* other = GameObject::Create("other");
    other->transform()->SetLocalPosition({-10, 0, 0});
    child->transform()->SetParent(other->transform(), false);
    const Vec3 moved = grandchild->transform()->position();
    EXPECT_NEAR(moved.x, -9, 1e-5);
    EXPECT_NEAR(moved.y, 1, 1e-5);
}

// World matrices are kept until something above them changes. Against a plain bottom-up
// product of the local values, to the bit, after a long mixed run of changes at every level,
// re-parenting and reads of some transforms only (a read is what brings a cached matrix up to
// date, so which ones were read in between is what a stale cache would show).
TEST_F(ObjectTest, KeptWorldMatricesEqualAFreshBottomUpProductThroughAnyMixOfChangesAndReads) {
    auto fresh = [](const Transform* t) {
        auto local = [](const Transform* x) {
            return Affine2::TRS(x->localPosition().xy(), x->localRotationZ(),
                                {x->localScale().x, x->localScale().y});
        };
        Affine2 m = local(t);
        for (const Transform* p = t->parent(); p; p = p->parent()) m = local(p) * m;
        return m;
    };
    auto freshZ = [](const Transform* t) {
        float z = t->localPosition().z;
        for (const Transform* p = t->parent(); p; p = p->parent()) z += p->localPosition().z;
        return z;
    };
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
    std::vector<Transform*> ts;
    for (int i = 0; i < 8; ++i)
        ts.push_back(GameObject::Create("t" + std::to_string(i), i ? ts[size_t(i) - (i % 3 ? 1 : 2)] : nullptr)->transform());
    auto isBelow = [](const Transform* t, const Transform* top) {
        for (; t; t = t->parent())
            if (t == top) return true;
        return false;
    };
    Lcg next{12345u};
    int reads = 0, reparents = 0;
    for (int step = 0; step < 1000; ++step) {
        Transform* t = ts[next(8)];
        const float v = float(int(next(200)) - 100) * 0.37f;
        switch (next(6)) {
            case 0: t->SetLocalPosition({v, v * 0.5f, v * 0.01f}); break;
            case 1: t->SetLocalRotationZ(v); break;
            case 2: t->SetLocalScale({1 + v * 0.01f, 1 - v * 0.02f, 1}); break;
            case 3: {
                Transform* p = next(4) == 0 ? nullptr : ts[next(8)];
                if (p && isBelow(p, t)) break;
                t->SetParent(p, next(2) == 0);
                ++reparents;
                break;
            }
            default:
                // Reads of a few transforms, not all: the others keep what they had. A world
                // position reads the parent's matrix, not the transform's own.
                for (int k = 0, n = int(next(3)) + 1; k < n; ++k) {
                    const Transform* r = ts[next(8)];
                    SCOPED_TRACE(testing::Message() << "step " << step << ", " << r->gameObject()->name());
                    if (next(2) == 0) {
                        ASSERT_TRUE(same(r->WorldMatrix(), fresh(r)));
                        ASSERT_TRUE(same(r->WorldInverse(), fresh(r).Inverse()));
                    } else {
                        const Vec2 xy = r->parent() ? fresh(r->parent()).Apply(r->localPosition().xy())
                                                    : r->localPosition().xy();
                        ASSERT_TRUE(same(r->position(), Vec3(xy.x, xy.y, freshZ(r))));
                    }
                    ++reads;
                }
        }
    }
    EXPECT_GT(reads, 100);
    EXPECT_GT(reparents, 20);
    for (const Transform* r : ts) EXPECT_TRUE(same(r->WorldMatrix(), fresh(r))) << r->gameObject()->name();
}

// activeInHierarchy is kept on each object. Against a walk up the parents after every step of
// a long mixed run of switching, re-parenting and new children under any object, and with the
// components' live state (what their hooks saw) agreeing.
TEST_F(ObjectTest, KeptActiveInHierarchyEqualsAWalkUpTheParentsThroughSwitchesAndMoves) {
    struct Live : Component {};
    auto walk = [](const GameObject* o) {
        for (const Transform* t = o->transform(); t; t = t->parent())
            if (!t->gameObject()->activeSelf()) return false;
        return true;
    };
    auto isBelow = [](const Transform* t, const Transform* top) {
        for (; t; t = t->parent())
            if (t == top) return true;
        return false;
    };
    std::vector<GameObject*> os;
    for (int i = 0; i < 6; ++i) {
        os.push_back(GameObject::Create("o" + std::to_string(i), i ? os[size_t(i - 1)]->transform() : nullptr));
        os.back()->AddComponent<Live>();
    }
    Lcg next{777u};
    int inactiveSeen = 0;
    for (int step = 0; step < 600; ++step) {
        GameObject* o = os[next(uint32_t(os.size()))];
        switch (next(4)) {
            case 0:
            case 1: o->SetActive(next(3) != 0); break;
            case 2: {
                GameObject* p = next(4) == 0 ? nullptr : os[next(uint32_t(os.size()))];
                if (!p || !isBelow(p->transform(), o->transform())) o->transform()->SetParent(p ? p->transform() : nullptr, next(2) == 0);
                break;
            }
            default:
                if (os.size() < 14) {
                    os.push_back(GameObject::Create("n" + std::to_string(step), o->transform()));
                    os.back()->AddComponent<Live>();
                }
        }
        for (const GameObject* x : os) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", " << x->name());
            ASSERT_EQ(x->activeInHierarchy(), walk(x));
            ASSERT_EQ(x->GetComponent<Live>()->isActiveAndEnabled(), walk(x));
            inactiveSeen += !walk(x);
        }
    }
    EXPECT_GT(inactiveSeen, 500);
}

// Each frame's Update and LateUpdate must reach exactly the components live at its start, once
// each, and their enable and disable hooks must balance, through switches, moves that change the
// activity of a subtree and moves that do not, components taken off and objects destroyed.
TEST_F(ObjectTest, FrameLoopsAndEnableHooksFollowEverySwitchMoveAndRemoval) {
    struct Worker : Component {
        int updates = 0, lates = 0, enables = 0, disables = 0;
        void OnEnable() override { ++enables; }
        void OnDisable() override { ++disables; }
        void Update() override { ++updates; }
        void LateUpdate() override { ++lates; }
    };
    struct Quiet : Component {};  // in no frame loop
    auto isBelow = [](const Transform* t, const Transform* top) {
        for (; t; t = t->parent())
            if (t == top) return true;
        return false;
    };
    std::vector<GameObject*> os;
    std::vector<Worker*> ws;
    auto make = [&](Transform* parent) {
        GameObject* o = GameObject::Create("o" + std::to_string(os.size()), parent);
        os.push_back(o);
        o->AddComponent<Quiet>();
        ws.push_back(o->AddComponent<Worker>());
        ws.push_back(o->AddComponent<Worker>());
    };
    for (int i = 0; i < 8; ++i) make(i ? os[size_t(i / 2)]->transform() : nullptr);
    Frames(1);  // everyone started
    Lcg next{4242u};
    int quietMoves = 0, checked = 0;
    for (int step = 0; step < 500; ++step) {
        GameObject* o = os[next(uint32_t(os.size()))];
        switch (next(9)) {
            case 0:
            case 1: o->SetActive(!o->activeSelf()); break;
            case 2: {
                Worker* w = ws[next(uint32_t(ws.size()))];
                if (w) w->SetEnabled(!w->enabled());
                break;
            }
            case 3:
            case 4:
            case 5: {
                GameObject* p = next(5) == 0 ? nullptr : os[next(uint32_t(os.size()))];
                if (p && isBelow(p->transform(), o->transform())) break;
                const bool before = o->activeInHierarchy();
                o->transform()->SetParent(p ? p->transform() : nullptr, next(2) == 0);
                quietMoves += o->activeInHierarchy() == before;
                break;
            }
            case 6:
                if (os.size() < 24) make(o->transform());
                break;
            case 7:
                for (Worker*& w : ws)
                    if (w && w->gameObject() == o && next(3) == 0) {
                        o->DestroyComponent(w);
                        w = nullptr;
                        break;
                    }
                break;
            default:
                if (next(6) == 0 && os.size() > 3 + size_t(std::count_if(os.begin(), os.end(), [&](GameObject* x) {
                                                      return isBelow(x->transform(), o->transform());
                                                  }))) {
                    for (Worker*& w : ws)
                        if (w && isBelow(w->transform(), o->transform())) w = nullptr;
                    std::erase_if(os, [&](GameObject* x) { return isBelow(x->transform(), o->transform()); });
                    GameObject::Destroy(o);
                }
        }
        if (step % 3 != 0) continue;
        std::vector<Worker*> live;
        for (Worker* w : ws)
            if (w) {
                SCOPED_TRACE(testing::Message() << "step " << step << ", " << w->gameObject()->name());
                ASSERT_EQ(w->enables - w->disables, w->isActiveAndEnabled() ? 1 : 0);
                w->updates = w->lates = 0;
                if (w->isActiveAndEnabled()) live.push_back(w);
            }
        Frames(1);
        for (Worker* w : ws)
            if (w) {
                SCOPED_TRACE(testing::Message() << "step " << step << ", " << w->gameObject()->name());
                const int want = std::find(live.begin(), live.end(), w) != live.end() ? 1 : 0;
                ASSERT_EQ(w->updates, want);
                ASSERT_EQ(w->lates, want);
                checked += want;
            }
    }
    EXPECT_GT(quietMoves, 50);
    EXPECT_GT(checked, 500);
}

// A move from inside an activation hook finds the rest of the pass not done yet: the object's
// other components come live at once, as they would without the move.
TEST_F(ObjectTest, AMoveFromInsideAnEnableHookStillBringsTheOtherComponentsLive) {
    struct Mover : Component {
        Transform* to = nullptr;
        Component* sibling = nullptr;
        bool siblingLive = false;
        void OnEnable() override {
            transform()->SetParent(to);
            siblingLive = sibling->isActiveAndEnabled();
        }
    };
    struct Other : Component {};
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    GameObject* o = GameObject::Create("o", a->transform());
    o->SetActive(false);
    auto* mover = o->AddComponent<Mover>();
    mover->to = b->transform();
    mover->sibling = o->AddComponent<Other>();
    o->SetActive(true);
    EXPECT_EQ(o->transform()->parent(), b->transform());
    EXPECT_TRUE(mover->siblingLive);
}

TEST_F(ObjectTest, TemplatesBuildNewTrees) {
    Scene::RegisterTemplate("test/box", [](Transform* parent) {
        GameObject* o = GameObject::Create("box", parent);
        GameObject::Create("lid", o->transform());
        return o;
    });
    GameObject* root = GameObject::Create("root");
    GameObject* x = Scene::Instantiate("test/box", root->transform());
    GameObject* y = Scene::Instantiate("test/box", root->transform());
    ASSERT_NE(x, nullptr);
    EXPECT_NE(x, y);
    EXPECT_NE(root->transform()->Find("box/lid"), nullptr);
    EXPECT_EQ(Scene::Instantiate("test/none"), nullptr);
}

}  // namespace
