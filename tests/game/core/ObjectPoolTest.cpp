/*
 * Checks how an object pool hands out instances of scene templates and takes them back. The
 * fixture registers small test templates, then creates the pool and two objects, a and b, that act
 * as parents for what is taken. Tests take instances with GetObject and return them by hand, by
 * template name, in bulk, or through a restore component that acts after a set time. Time is
 * stepped in frames, 60 to the second, so a limit can be tested one frame early.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Animator.h"
#include "game/core/ObjectPool.h"
#include "support/EngineFixture.h"

using engine::GameObject;
using engine::Scene;

namespace {

// Carries no data; its presence alone marks an object as a cell once SetCellComponent<CellMark>()
// has been called.
struct CellMark : engine::Component {};

class ObjectPoolTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Scene::RegisterTemplate("test/piece", [](engine::Transform* p) { return GameObject::Create("test/piece", p); });
        // The pools the pool spares go by the real templates' names. Stand-ins go in only where
        // their owners have not registered the real ones yet, so a later test in this process
        // still gets the real burst, flight and score text (the owners register over these).
        for (const char* name : {ObjectPool::kDefaultEffectTemplate, ObjectPool::kGetMissionItemTemplate,
                                 ObjectPool::kScoreTextTemplate})
            if (!Scene::HasTemplate(name))
                Scene::RegisterTemplate(name, [name](engine::Transform* p) { return GameObject::Create(name, p); });
        Scene::RegisterTemplate("test/cell", [](engine::Transform* p) {
            GameObject* go = GameObject::Create("cell", p);
            go->AddComponent<CellMark>();
            return go;
        });
        Scene::RegisterTemplate("test/effect", [](engine::Transform* p) {
            GameObject* go = GameObject::Create("effect", p);
            go->AddComponent<EffectRestore>()->RestoreTime = 1.0f;
            return go;
        });
        // Both hooks are supplied, so this template needs no animator. The restart hook counts
        // through the captured fixture, so each SetUp has to register the template again for its
        // own test.
        Scene::RegisterTemplate("test/anim", [this](engine::Transform* p) {
            GameObject* go = GameObject::Create("anim", p);
            auto* r = go->AddComponent<AnimatorRestore>();
            r->currentStateLength = [] { return 0.5f; };
            r->restartState = [this] { ++restarts; };
            return go;
        });
        // No hooks are set here, unlike test/anim, so the length has to come from the Animator on
        // the same object. The last scale key, at 0.25 seconds, makes that 15 frames.
        Scene::RegisterTemplate("test/engine_anim", [](engine::Transform* p) {
            GameObject* go = GameObject::Create("engine_anim", p);
            auto clip = std::make_shared<engine::AnimationClip>("pop");
            clip->ScaleLinear({{0.0f, 0.0f}, {0.25f, 1.0f}});
            auto ctl = std::make_shared<engine::AnimatorController>();
            ctl->State("Pop", clip);
            go->AddComponent<engine::Animator>()->SetController(ctl);
            go->AddComponent<AnimatorRestore>();
            return go;
        });
        pool = GameObject::Create("ObjectPool")->AddComponent<ObjectPool>();
        a = GameObject::Create("a");
        b = GameObject::Create("b");
    }
    void TearDown() override {
        // The cell test is static, so one set by a test would otherwise carry over into later
        // ones.
        ObjectPool::SetCellTest(nullptr);
        EngineFixture::TearDown();
    }
    ObjectPool* pool = nullptr;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    int restarts = 0;
};

// No CreatePool call comes first, so GetObject has to start the pool itself. The second take finds
// the only entry in use and grows the pool to 2; the third reuses the restored entry, with its
// scale reset.
TEST_F(ObjectPoolTest, GetObjectMakesThePoolAndGrowsItOnlyWhenNoneIsIdle) {
    ASSERT_EQ(ObjectPool::Instance, pool);
    GameObject* first = pool->GetObject("test/piece", a->transform());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool->EntryCount("test/piece"), 1u);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->transform()->parent(), a->transform());

    GameObject* second = pool->GetObject("test/piece", a->transform());
    EXPECT_NE(second, first);
    EXPECT_EQ(pool->EntryCount("test/piece"), 2u);

    first->transform()->SetLocalScale({2, 3, 4});
    pool->Restore(first);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->transform()->parent(), pool->transform());
    GameObject* again = pool->GetObject("test/piece", b->transform());
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->transform()->parent(), b->transform());
    EXPECT_EQ(again->transform()->localScale(), engine::Vec3(1, 1, 1));
    EXPECT_EQ(pool->EntryCount("test/piece"), 2u);
}

TEST_F(ObjectPoolTest, CreatePoolRefusesUnknownAndExistingTemplates) {
    EXPECT_FALSE(pool->CreatePool("", 3));
    EXPECT_FALSE(pool->CreatePool("test/none", 3));
    EXPECT_TRUE(pool->CreatePool("test/piece", 3));
    // A repeated call is refused rather than topping up the pool, so the count stays 3 instead of
    // reaching 6.
    EXPECT_FALSE(pool->CreatePool("test/piece", 3));
    EXPECT_EQ(pool->EntryCount("test/piece"), 3u);
    ASSERT_EQ(pool->Instances("test/piece").size(), 3u);
    for (GameObject* go : pool->Instances("test/piece")) {
        EXPECT_FALSE(go->activeSelf());
        EXPECT_EQ(go->transform()->parent(), pool->transform());
    }
}

TEST_F(ObjectPoolTest, ADestroyedEntryIsDroppedOnTheWayToAnIdleOne) {
    ASSERT_TRUE(pool->CreatePool("test/piece", 2));
    // This is a copy of the list, so idle[1] can still be compared after the pool drops its
    // destroyed entry.
    auto idle = pool->Instances("test/piece");
    GameObject::DestroyImmediate(idle[0]);
    GameObject* got = pool->GetObject("test/piece", a->transform());
    EXPECT_EQ(got, idle[1]);
    EXPECT_EQ(pool->EntryCount("test/piece"), 1u);
}

TEST_F(ObjectPoolTest, ClearPoolDestroysOnlyIdleInstancesUnderThePool) {
    for (const char* t : {"test/piece", ObjectPool::kDefaultEffectTemplate, ObjectPool::kGetMissionItemTemplate,
                          ObjectPool::kScoreTextTemplate})
        ASSERT_TRUE(pool->CreatePool(t, 2));
    // Two entries are idle, so the third take grows the pool to 3. By the time of ClearPool, third
    // is idle under the pool, inPlace is inactive but still under a, and inUse is active. Only
    // third qualifies for removal, leaving 2.
    GameObject* inPlace = pool->GetObject("test/piece", a->transform());
    GameObject* inUse = pool->GetObject("test/piece", a->transform());
    GameObject* third = pool->GetObject("test/piece", a->transform());
    pool->Restore(third);
    inPlace->SetActive(false);  // deactivated where it is, as Restore_All does

    pool->ClearPool();
    Frames(1);
    EXPECT_EQ(pool->EntryCount("test/piece"), 2u);
    auto left = pool->Instances("test/piece");
    EXPECT_NE(std::find(left.begin(), left.end(), inPlace), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), inUse), left.end());
    // These templates have idle instances under the pool too, yet ClearPool passes them over by
    // name.
    for (const char* t : {ObjectPool::kDefaultEffectTemplate, ObjectPool::kGetMissionItemTemplate, ObjectPool::kScoreTextTemplate})
        EXPECT_EQ(pool->Instances(t).size(), 2u) << t;
}

TEST_F(ObjectPoolTest, RestoreAllLeavesCellsActiveWhereTheyAre) {
    ObjectPool::SetCellComponent<CellMark>();
    std::vector<GameObject*> cells, pieces;
    for (int i = 0; i < 3; ++i) cells.push_back(pool->GetObject("test/cell", a->transform()));
    for (int i = 0; i < 2; ++i) pieces.push_back(pool->GetObject("test/piece", b->transform()));
    // Unlike Restore, this only deactivates: the pieces keep b as their parent. Restore_Obj below
    // makes no exception for cells and does move them under the pool.
    pool->Restore_All();
    for (GameObject* c : cells) EXPECT_TRUE(c->activeSelf());
    for (GameObject* p : pieces) {
        EXPECT_FALSE(p->activeSelf());
        EXPECT_EQ(p->transform()->parent(), b->transform());
    }
    pool->Restore_Obj("test/cell");
    for (GameObject* c : cells) {
        EXPECT_FALSE(c->activeSelf());
        EXPECT_EQ(c->transform()->parent(), pool->transform());
    }
}

TEST_F(ObjectPoolTest, EffectRestoreReturnsOneSecondAfterEachActivation) {
    Frames(1);
    GameObject* fx = pool->GetObject("test/effect", a->transform());
    Frames(59);
    EXPECT_TRUE(fx->activeSelf());
    Frames(1);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_EQ(fx->transform()->parent(), pool->transform());

    // Taken again, returned early by hand and taken once more: the second activation counts.
    EXPECT_EQ(pool->GetObject("test/effect", a->transform()), fx);
    Frames(30);
    pool->Restore(fx);
    EXPECT_EQ(pool->GetObject("test/effect", a->transform()), fx);
    // By the end of this step 75 frames have passed since the first of these two takes, but only
    // 45 since the second. A timer left from the first would have fired at 60, so an active object
    // shows that the count started over.
    Frames(45);
    EXPECT_TRUE(fx->activeSelf());
    Frames(15);
    EXPECT_FALSE(fx->activeSelf());
}

TEST_F(ObjectPoolTest, AnimatorRestoreReturnsAfterTheStateLength) {
    Frames(1);
    GameObject* go = pool->GetObject("test/anim", a->transform());
    // The restart happens inside GetObject, before another frame runs. The 0.5 second length then
    // means 30 frames, checked as 29 plus 1.
    EXPECT_EQ(restarts, 1);
    Frames(29);
    EXPECT_TRUE(go->activeSelf());
    Frames(1);
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(ObjectPoolTest, AnimatorRestoreBindsTheEngineAnimatorByItself) {
    Frames(1);
    GameObject* go = pool->GetObject("test/engine_anim", a->transform());
    Frames(14);
    EXPECT_TRUE(go->activeSelf());
    Frames(1);
    EXPECT_FALSE(go->activeSelf());
}

}  // namespace
