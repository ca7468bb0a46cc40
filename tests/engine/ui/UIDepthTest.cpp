// Draw order and pointer hits of overlapping widgets and panels, and the UI before the board.
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/UIButton.h"

using namespace engine;

namespace {

class UIDepthTest : public testsupport::UIFixture {
protected:
    // Two overlapping squares with colliders; returns them (a is red, b is blue).
    void Pair(UISprite*& a, UISprite*& b, int da, int db, Transform* pa = nullptr, Transform* pb = nullptr) {
        a = Sprite("red", {-20, 0}, {100, 100}, da, pa);
        b = Sprite("blue", {20, 0}, {100, 100}, db, pb);
        a->SetAutoResizeCollider(true);
        b->SetAutoResizeCollider(true);
    }
};

TEST_F(UIDepthTest, HigherDepthDrawsOnTopAndTakesTheHitInOnePanel) {
    struct Case {
        int da, db;
        bool redOnTop;
    };
    const Case cases[] = {{0, 1, false}, {5, 1, true}, {2, 2, false} /* tie: later in hierarchy on top */};
    for (const Case& c : cases) {
        UISprite *a, *b;
        Pair(a, b, c.da, c.db);
        Frames(1);
        Render();
        SCOPED_TRACE(testing::Message() << c.da << " vs " << c.db);
        EXPECT_TRUE(Near(Pixel(Px(0, 0)), c.redOnTop ? kRed : kBlue)) << std::hex << Pixel(Px(0, 0));
        EXPECT_TRUE(Near(Pixel(Px(-60, 0)), kRed));  // only a
        EXPECT_TRUE(Near(Pixel(Px(60, 0)), kBlue));  // only b
        EXPECT_EQ(TopAt(Px(0, 0)), c.redOnTop ? a->gameObject() : b->gameObject());
        EXPECT_EQ(TopAt(Px(-60, 0)), a->gameObject());
        GameObject::DestroyImmediate(a->gameObject());
        GameObject::DestroyImmediate(b->gameObject());
    }
}

TEST_F(UIDepthTest, PanelDepthOutranksWidgetDepthAndTheDepthShiftMovesASubtree) {
    auto* lowObj = Child("low");
    auto* low = lowObj->AddComponent<UIPanel>();
    low->SetDepth(1);
    auto* highObj = Child("high");
    auto* high = highObj->AddComponent<UIPanel>();
    high->SetDepth(2);
    UISprite *a, *b;
    Pair(a, b, 100, 0, lowObj->transform(), highObj->transform());  // a's widget depth is higher...
    Frames(1);
    Render();
    EXPECT_TRUE(Near(Pixel(Px(0, 0)), kBlue));  // ...but its panel is below
    EXPECT_EQ(TopAt(Px(0, 0)), b->gameObject());

    ShiftDepth(lowObj, 10);  // the panel moves, its widgets keep their depth
    EXPECT_EQ(low->depth(), 11);
    EXPECT_EQ(a->depth(), 100);
    Frames(1);
    Render();
    EXPECT_TRUE(Near(Pixel(Px(0, 0)), kRed));
    EXPECT_EQ(TopAt(Px(0, 0)), a->gameObject());

    // A subtree without a panel of its own shifts its widgets within the panel drawing them.
    UISprite* c = Sprite("green", {0, 0}, {40, 40}, 0, lowObj->transform());
    auto* group = Child("group", lowObj->transform());
    c->transform()->SetParent(group->transform(), false);
    Frames(1);
    Render();
    EXPECT_TRUE(Near(Pixel(Px(0, 0)), kRed));
    ShiftDepth(group, 101);
    EXPECT_EQ(c->depth(), 101);
    Frames(1);
    Render();
    EXPECT_TRUE(Near(Pixel(Px(0, 0)), kGreen));

    // Sorting order beats depth when used.
    high->SetUseSortingOrder(true);
    high->SetPanelSortingOrder(5);
    Frames(1);
    Render();
    EXPECT_TRUE(Near(Pixel(Px(0, 0)), kBlue));
    EXPECT_EQ(TopAt(Px(0, 0)), b->gameObject());
}

TEST_F(UIDepthTest, UIWidgetsCatchThePointerBeforeTheBoard) {
    // The board: a collider under a second camera, asked at board priority.
    auto* boardCamObj = GameObject::Create("BoardCamera");
    boardCamObj->transform()->SetPosition({0, 0, -10});
    auto* boardCam = boardCamObj->AddComponent<Camera>();
    boardCam->SetCullingMask(1u);  // layer 0
    ColliderRaycaster board(PointerRaycaster::kPriorityBoard, 1u);
    board.SetScreenToWorld([boardCam](Vec2 s) { return boardCam->ScreenToWorldPoint({s.x, s.y, 0}); });
    auto* cell = GameObject::Create("cell");
    cell->AddComponent<BoxCollider2D>()->SetSize({100, 100});  // covers the whole screen

    UISprite* buttonSprite = Sprite("red", {0, 200}, {120, 80});
    auto* button = buttonSprite->gameObject()->AddComponent<UIButton>();
    int clicks = 0;
    button->AddOnClick([&] { ++clicks; });
    Frames(1);

    EXPECT_EQ(TopAt(Px(0, 200)), buttonSprite->gameObject());
    EXPECT_EQ(TopAt(Px(0, -200)), cell);
    Down(Px(0, 200));
    EXPECT_EQ(Input::Get().captured(), buttonSprite->gameObject());
    Up(Px(0, 200));
    EXPECT_EQ(clicks, 1);

    // A hidden root (inactive) lets the board have the pointer.
    root->gameObject()->SetActive(false);
    EXPECT_EQ(TopAt(Px(0, 200)), cell);
}

TEST_F(UIDepthTest, HitsFollowActivationAndMovesDownTheTreeAndCollidersAddedLater) {
    GameObject* group = Child("group");
    GameObject* inner = Child("inner", group->transform());
    UISprite* s = Sprite("red", {0, 0}, {100, 100}, 0, inner->transform());
    Frames(1);
    EXPECT_EQ(TopAt(Px(0, 0)), nullptr);  // a widget without a collider takes no hit
    s->SetAutoResizeCollider(true);         // the collider comes after the widget
    Frames(1);
    EXPECT_EQ(TopAt(Px(0, 0)), s->gameObject());
    for (GameObject* off : {group, inner, s->gameObject()}) {
        SCOPED_TRACE(off->name());
        off->SetActive(false);
        EXPECT_EQ(TopAt(Px(0, 0)), nullptr);
        off->SetActive(true);
        EXPECT_EQ(TopAt(Px(0, 0)), s->gameObject());
    }
    root->gameObject()->SetActive(false);
    EXPECT_EQ(TopAt(Px(0, 0)), nullptr);
    root->gameObject()->SetActive(true);

    // A subtree with a collider moved in from outside the UI is hit; moved out, it is not, and
    // what stays behind still is.
    GameObject* outside = GameObject::Create("outside");
    GameObject* holder = GameObject::Create("holder", outside->transform());
    UISprite* t = Sprite("blue", {200, 0}, {100, 100}, 0, holder->transform());
    t->SetAutoResizeCollider(true);
    t->gameObject()->SetLayer(kLayerUI);
    EXPECT_EQ(TopAt(Px(200, 0)), nullptr);
    outside->transform()->SetParent(group->transform(), false);
    EXPECT_EQ(TopAt(Px(200, 0)), t->gameObject());
    holder->transform()->SetParent(nullptr, false);
    EXPECT_EQ(TopAt(Px(200, 0)), nullptr);
    EXPECT_EQ(TopAt(Px(0, 0)), s->gameObject());
    holder->transform()->SetParent(inner->transform(), false);
    EXPECT_EQ(TopAt(Px(200, 0)), t->gameObject());
    GameObject::DestroyImmediate(t->gameObject());
    EXPECT_EQ(TopAt(Px(200, 0)), nullptr);
    EXPECT_EQ(TopAt(Px(0, 0)), s->gameObject());
}

TEST_F(UIDepthTest, ClippedAwayWidgetsNeitherDrawNorTakeHits) {
    auto* clipObj = Child("clip");
    auto* clip = clipObj->AddComponent<UIPanel>();
    clip->SetClipping(UIClipping::Rect);
    clip->SetClipRegion({0, 0, 100, 100});
    UISprite* s = Sprite("red", {60, 0}, {100, 100}, 0, clipObj->transform());  // spans x 10..110
    s->SetAutoResizeCollider(true);
    Frames(1);
    Render();
    EXPECT_TRUE(Near(Pixel(Px(30, 0)), kRed));
    EXPECT_TRUE(Near(Pixel(Px(70, 0)), kBlack));
    EXPECT_EQ(TopAt(Px(30, 0)), s->gameObject());
    EXPECT_EQ(TopAt(Px(70, 0)), nullptr);
    // The clip offset moves the window in the panel's space.
    clip->SetClipOffset({50, 0});
    Frames(1);
    Render();
    EXPECT_TRUE(Near(Pixel(Px(70, 0)), kRed));
    EXPECT_TRUE(Near(Pixel(Px(-20, 0)), kBlack));
    EXPECT_EQ(TopAt(Px(70, 0)), s->gameObject());
}

}  // namespace

// The UI hit test passes over a tree when the kept bounds of the live colliders say none of the
// tree's colliders holds the point. That must never lose a hit: at every point of a grid, the
// hits must be exactly the tree's colliders (all of them, in their order) that hold the point.
TEST_F(UIDepthTest, ATreeIsPassedOverOnlyWhereNoneOfItsCollidersHoldsThePoint) {
    GameObject* group = Child("group", nullptr, {-120, 60});
    GameObject* inner = Child("inner", group->transform(), {40, -30});
    inner->transform()->SetLocalRotationZ(30);
    inner->transform()->SetLocalScale({1.5f, 0.8f, 1});
    UISprite* a = Sprite("red", {0, 0}, {80, 60}, 1, group->transform());
    UISprite* b = Sprite("blue", {30, 10}, {50, 90}, 2, inner->transform());
    UISprite* c = Sprite("green", {150, -100}, {120, 40}, 0);
    for (UISprite* s : {a, b, c}) s->SetAutoResizeCollider(true);
    GameObject* deep = Child("deep", b->transform(), {-20, -40});
    deep->AddComponent<CircleCollider2D>()->SetRadius(25);
    // Colliders of another tree over the same points: they are no hits of this root.
    GameObject* outside = GameObject::Create("outside");
    outside->SetLayer(kLayerUI);
    UISprite* o = Sprite("red", {0, 0}, {500, 500}, 9, outside->transform());
    o->gameObject()->SetLayer(kLayerUI);
    o->SetAutoResizeCollider(true);
    Frames(1);

    UIRaycaster* ray = root->raycaster();
    auto compare = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<PointerHit> all;
        ray->AllTargets(all);
        int held = 0, missed = 0;
        for (float x = -280; x <= 280; x += 8)
            for (float y = -300; y <= 300; y += 8) {
                const Vec2 w = camera->ScreenToWorldPoint({Px(x, y).x, Px(x, y).y, 0}).xy();
                std::vector<const GameObject*> expected, found;
                for (const PointerHit& h : all)
                    for (Collider2D* col : h.object->GetComponents<Collider2D>())
                        if (col->isActiveAndEnabled() && col->OverlapPoint(w)) {
                            expected.push_back(h.object);
                            break;
                        }
                std::vector<PointerHit> hits;
                ray->Raycast(Px(x, y), hits);
                for (const PointerHit& h : hits) found.push_back(h.object);
                ASSERT_EQ(found, expected) << "at " << x << "," << y;
                (expected.empty() ? missed : held)++;
            }
        EXPECT_GT(held, 50);
        EXPECT_GT(missed, 50);
    };
    compare("first test");
    compare("kept bounds");
    group->transform()->SetLocalPosition({-60, 90, 0});
    inner->transform()->SetLocalRotationZ(-50);
    compare("a parent moved, one below it turned");
    b->SetSize({120, 30});
    deep->GetComponent<CircleCollider2D>()->SetRadius(60);
    compare("reshaped");
    a->GetComponent<Collider2D>()->SetEnabled(false);
    inner->SetActive(false);
    compare("switched off");
    inner->SetActive(true);
    a->GetComponent<Collider2D>()->SetEnabled(true);
    c->gameObject()->AddComponent<CircleCollider2D>()->SetRadius(90);
    compare("back on, one more collider");
    o->transform()->SetParent(group->transform(), false);
    deep->transform()->SetParent(outside->transform(), false);
    compare("a collider brought into the tree, one taken out");
    camera->transform()->SetPosition({0.3f, -0.2f, -10});  // the root follows its camera
    compare("the camera moved");
    GameObject::DestroyImmediate(b->gameObject());
    compare("one destroyed");
}
