// Scroll views (drag, clamp, spring, momentum, immediate moves) and the row recycler.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "UIFixture.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIScrollView.h"

using namespace engine;

namespace {

class UIScrollTest : public testsupport::UIFixture {
protected:
    // A 400 × 300 clipped list centred on the screen.
    void MakeList() {
        listObj = Child("list");
        listPanel = listObj->AddComponent<UIPanel>();
        listPanel->SetClipping(UIClipping::Rect);
        listPanel->SetClipRegion({0, 0, 400, 300});
        view = listObj->AddComponent<UIScrollView>();
    }
    // Ten 300 × 100 rows stacked from the clip area's top edge down (content y -850..150).
    void StaticRows() {
        for (int i = 0; i < 10; ++i)
            Sprite(i % 2 ? "red" : "blue", {0, 100.0f - 100.0f * float(i)}, {300, 100}, 0, listObj->transform())
                ->SetAutoResizeCollider(true);
    }
    float Y() const { return listObj->transform()->localPosition().y; }
    void Drag(Vec2 from, Vec2 by, int steps) {
        Down(from);
        for (int i = 1; i <= steps; ++i) MoveTo(from + by * (float(i) / float(steps)));
    }

    GameObject* listObj = nullptr;
    UIPanel* listPanel = nullptr;
    UIScrollView* view = nullptr;
};

TEST_F(UIScrollTest, RecyclerMapsScrollPositionsToRowIndexesWithANegativeMinimum) {
    MakeList();
    auto* rowsObj = Child("rows", listObj->transform());
    auto* rec = rowsObj->AddComponent<UIRowRecycler>();
    rec->itemSize = 100;
    rec->minIndex = -99;  // 100 rows: 0 at the top down to -99
    rec->maxIndex = 0;
    std::map<int, int> filled;  // slot -> index given to the fill callback
    rec->onInitItem = [&](GameObject* row, int slot, int index) {
        filled[slot] = index;
        EXPECT_EQ(rec->Rows()[size_t(slot)], row);
    };
    for (int i = 0; i < 5; ++i) Child("row" + std::to_string(i), rowsObj->transform());
    rec->ResetLayout();

    struct Case {
        float panelY;  // how far the content is scrolled up
        std::set<int> indexes;
    };
    const Case cases[] = {
        {0, {0, -1, -2, -3, -4}},
        {1000, {-8, -9, -10, -11, -12}},
        {9800, {-95, -96, -97, -98, -99}},  // the end: nothing goes past -99
        {20000, {-95, -96, -97, -98, -99}},
        {5049, {-48, -49, -50, -51, -52}},
        {120, {0, -1, -2, -3, -4}},
        {-500, {0, -1, -2, -3, -4}},  // pulled past the top: nothing above 0
        {380, {-2, -3, -4, -5, -6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel y " << c.panelY);
        view->MoveTo({0, c.panelY});
        EXPECT_EQ(listPanel->clipOffset(), Vec2(0, -c.panelY));  // the visible area stays in place
        rec->WrapContent();
        std::set<int> got;
        for (GameObject* row : rec->Rows()) got.insert(rec->IndexOf(row));
        EXPECT_EQ(got, c.indexes);
        // Every row was filled for the index it now stands at.
        const auto rows = rec->Rows();
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(filled[int(i)], rec->IndexOf(rows[i])) << "slot " << i;
    }
    // An endless list (min == max) keeps going past 0.
    rec->minIndex = rec->maxIndex = 0;
    view->MoveTo({0, -1000});
    rec->WrapContent();
    std::set<int> got;
    for (GameObject* row : rec->Rows()) got.insert(rec->IndexOf(row));
    EXPECT_EQ(got, (std::set<int>{8, 9, 10, 11, 12}));
}

TEST_F(UIScrollTest, DragEffectsClampOrSpringBackAtTheBounds) {
    struct Case {
        UIDragEffect effect;
        float pulledMin, pulledMax;  // position after dragging 200 px past the top
    };
    const Case cases[] = {
        {UIDragEffect::None, 0, 0},
        {UIDragEffect::Momentum, 0, 0},
        {UIDragEffect::MomentumAndSpring, -150, -60},  // follows at reduced speed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << int(c.effect));
        MakeList();
        StaticRows();
        view->dragEffect = c.effect;
        Frames(1);
        Drag(Px(0, 0), {0, 200}, 10);  // pointer down the screen: content pulled down
        EXPECT_GE(Y(), c.pulledMin);
        EXPECT_LE(Y(), c.pulledMax);
        Up(Px(0, -200));
        Frames(90);
        EXPECT_NEAR(Y(), 0, 0.5f);  // at rest on the top edge
        EXPECT_FALSE(view->isMoving());
        GameObject::DestroyImmediate(listObj);
        Frames(1);
    }
}

TEST_F(UIScrollTest, MomentumGlidesAfterReleaseAndStopsAtTheFarBound) {
    MakeList();
    StaticRows();
    view->dragEffect = UIDragEffect::Momentum;
    Frames(1);
    Drag(Px(0, -100), {0, -150}, 5);  // a quick flick up
    const float atRelease = Y();
    EXPECT_NEAR(atRelease, 150, 1.0f);
    Up(Px(0, 50));
    Frames(3);
    EXPECT_GT(Y(), atRelease + 20);  // still gliding
    Frames(120);
    EXPECT_FALSE(view->isMoving());
    EXPECT_LE(Y(), 700.0f + 1e-3f);  // the last row's bottom never rises above the clip bottom
    EXPECT_GT(Y(), atRelease + 20);

    // A long flick ends exactly at the far bound.
    Drag(Px(0, -100), {0, -300}, 3);
    Up(Px(0, 200));
    Frames(200);
    EXPECT_NEAR(Y(), 700, 1e-3f);
    EXPECT_NEAR(listPanel->clipOffset().y, -700, 1e-3f);

    // An immediate move that leaves the bounds is pulled back by RestrictWithinBounds.
    view->MoveTo({0, 900});
    EXPECT_EQ(Y(), 900);
    EXPECT_EQ(view->ConstrainDelta(), Vec2(0, -200));
    view->RestrictWithinBounds(true);
    EXPECT_NEAR(Y(), 700, 1e-3f);
}

TEST_F(UIScrollTest, ADragThatStartsOnAButtonGivesNoClick) {
    MakeList();
    StaticRows();
    view->dragEffect = UIDragEffect::None;  // no glide: the button stays where the drag left it
    UISprite* s = Sprite("green", {0, 0}, {200, 60}, 5, listObj->transform());
    auto* button = s->gameObject()->AddComponent<UIButton>();
    int clicks = 0;
    button->AddOnClick([&] { ++clicks; });
    Frames(1);

    // A still press and release clicks; the list does not move.
    Down(Px(0, 0));
    Up(Px(0, 0));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Y(), 0);

    // Dragging the content by 60 units (the button moves along under the pointer): no click.
    Frames(30);
    Drag(Px(0, 0), {0, -60}, 6);
    EXPECT_NEAR(Y(), 60, 1.0f);
    Up(Px(0, 60));
    EXPECT_EQ(clicks, 1);

    // Less than the threshold is still a click.
    Frames(120);
    const float y = Y();  // the button's centre is at (0, y) on screen
    Drag(Px(0, y), {0, -5}, 2);
    Up(Px(0, y + 5));
    EXPECT_EQ(clicks, 2);
    EXPECT_NEAR(Y(), y, 1e-3f);
}

}  // namespace
