#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineFixture.h"

using namespace engine;

namespace {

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
