// Buttons: click versus drag-off, looks per state, disabled buttons; toggles and raw pointer
// events of the standard components.
#include <gtest/gtest.h>

#include <vector>

#include "UIFixture.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIStandard.h"

using namespace engine;

namespace {

// Drives one 200 by 100 button at the screen's centre with injected pointer events and checks its
// state, colours, sprite and click callbacks. SetUp registers a handler that stores the sender of
// each click in `senders`, which the tests count. The fixture's pointer helpers run one frame
// after their event, so the checks that follow read its result. The last test also places an event
// trigger and a group of two toggles around the button.
class UIButtonTest : public testsupport::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        sprite = Sprite("red", {0, 0}, {200, 100});
        button = sprite->gameObject()->AddComponent<UIButton>();
        // With no fade, a colour change is complete at once and can be compared exactly; the 0.1 s
        // fade has its own steps further down.
        button->colorDuration = 0;
        button->pressedSprite = "blue";
        button->AddOnClick([this](GameObject* sender) {
            senders.push_back(sender);
            // current() names the clicked button only while its handlers run; the click test
            // checks that it is nullptr again afterwards.
            EXPECT_EQ(UIButton::current(), button);
        });
        Frames(1);
    }
    UISprite* sprite = nullptr;
    UIButton* button = nullptr;
    std::vector<GameObject*> senders;
};

TEST_F(UIButtonTest, ClickNeedsTheReleaseOverTheButton) {
    struct Case {
        const char* name;
        std::vector<Vec2> path;  // press at the first point, move through the rest, release at the last
        int clicks;
    };
    // The button covers x -100..100 and y -50..50, so {80, 30} is still on it, while {300, 0} and
    // {0, 200} are off it.
    const Case cases[] = {
        {"still", {{0, 0}}, 1},
        {"move within", {{-80, 0}, {80, 30}}, 1},
        {"drag off", {{0, 0}, {0, 200}}, 0},
        {"off and back", {{0, 0}, {300, 0}, {10, 10}}, 1},
        {"press outside, release over", {{0, 200}, {0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        senders.clear();
        Down(Px(c.path[0].x, c.path[0].y));
        // A path of one point skips this loop, so "still" presses and releases at the same place.
        for (size_t i = 1; i < c.path.size(); ++i) MoveTo(Px(c.path[i].x, c.path[i].y));
        Up(Px(c.path.back().x, c.path.back().y));
        EXPECT_EQ(int(senders.size()), c.clicks);
        // EXPECT_EQ does not end the test, so without this guard a case with no clicks would read
        // senders[0] from an empty vector.
        if (c.clicks) {
            EXPECT_EQ(senders[0], sprite->gameObject());
        }
        EXPECT_EQ(UIButton::current(), nullptr);
        MoveTo(Px(0, 400));
        Frames(30);  // no double clicks across cases
    }
}

TEST_F(UIButtonTest, LooksFollowPressHoverAndDisabled) {
    button->hoverColor = Color{0, 1, 0, 1};
    button->pressedColor = Color{0, 0, 1, 1};
    button->disabledColor = Color{0.5f, 0.5f, 0.5f, 1};
    MoveTo(Px(0, 0));
    EXPECT_EQ(button->state(), UIButtonState::Hover);
    EXPECT_EQ(sprite->color(), button->hoverColor);
    Down(Px(0, 0));
    EXPECT_EQ(button->state(), UIButtonState::Pressed);
    EXPECT_EQ(sprite->color(), button->pressedColor);
    EXPECT_EQ(sprite->sprite(), "blue");
    MoveTo(Px(0, 300));  // dragged off: normal look while still held
    EXPECT_EQ(button->state(), UIButtonState::Normal);
    EXPECT_EQ(sprite->sprite(), "red");
    MoveTo(Px(0, 0));
    EXPECT_EQ(button->state(), UIButtonState::Pressed);
    Up(Px(0, 0));
    // The pointer is still over the button after the release, so the state is Hover, not Normal.
    // Leaving and returning during the press still gave one click.
    EXPECT_EQ(button->state(), UIButtonState::Hover);
    EXPECT_EQ(senders.size(), 1u);

    Frames(30);
    // No frame runs between this call and the checks, so state and colour must change inside
    // SetInteractable itself.
    button->SetInteractable(false);
    EXPECT_EQ(button->state(), UIButtonState::Disabled);
    EXPECT_EQ(sprite->color(), button->disabledColor);
    Down(Px(0, 0));
    Up(Px(0, 0));
    EXPECT_EQ(senders.size(), 1u);  // no click while disabled
    EXPECT_EQ(sprite->color(), button->disabledColor);
    button->SetInteractable(true);
    EXPECT_EQ(sprite->color(), button->hoverColor);  // the pointer is still over it

    // Colours fade over colorDuration (0.1 s = 6 frames).
    button->colorDuration = 0.1f;
    MoveTo(Px(0, 300));
    // MoveTo already ran one frame, so this is frame 3 of a 6 frame fade. The 6 frames after it
    // bring the total to 9, past the end, where the colour must be exactly white.
    Frames(2);
    EXPECT_NE(sprite->color(), Color::White());
    Frames(6);
    EXPECT_EQ(sprite->color(), Color::White());
}

TEST_F(UIButtonTest, HandlersMayRemoveThemselvesAndDestroyTheButton) {
    int second = 0;
    int id = 0;
    // The handler captures `id` by reference because AddOnClick returns it only after the lambda
    // is built; a copy would hold 0 and remove the wrong handler.
    id = button->AddOnClick([&] {
        ++second;
        button->RemoveOnClick(id);
    });
    // This runs in the same click as the two handlers before it, so the button must cope with a
    // list that shrinks and an owner that is destroyed while it is calling them.
    button->AddOnClick([&] { GameObject::Destroy(sprite->gameObject()); });
    Down(Px(0, 0));
    Up(Px(0, 0));
    EXPECT_EQ(senders.size(), 1u);
    EXPECT_EQ(second, 1);
    Frames(2);
    // `sprite` and `button` refer to the destroyed object by now, so the test asks only the
    // raycasters.
    EXPECT_EQ(TopAt(Px(0, 0)), nullptr);
}

TEST_F(UIButtonTest, EventTriggerReportsButtonAndClickCountAndTogglesFlip) {
    UIImage* img = Child("img", nullptr, {0, -300})->AddComponent<UIImage>("green");
    img->SetSize({100, 100});
    img->SetAutoResizeCollider(true);
    auto* trig = img->gameObject()->AddComponent<UIEventTrigger>();
    std::vector<std::string> log;
    auto rec = [&](const char* what) {
        // `what` is copied because the returned lambda outlives the call to rec, while `log` is
        // shared by all five. Entries read name:button:clickCount, so "click:1:1" is a first click
        // with the right button.
        return [&log, what](const PointerEventData& e) {
            log.push_back(std::string(what) + ":" + std::to_string(int(e.button)) + ":" + std::to_string(e.clickCount));
        };
    };
    trig->onPointerDown.push_back(rec("down"));
    trig->onPointerUp.push_back(rec("up"));
    trig->onPointerEnter.push_back(rec("enter"));
    trig->onPointerExit.push_back(rec("exit"));
    trig->onPointerClick.push_back(rec("click"));
    Frames(1);
    const Vec2 at = Px(0, -300);
    MoveTo(at);
    // The Down and Up helpers take no button, so the right click is injected directly, with a
    // frame after each event as they do.
    Input::Get().InjectPointerDown(at, PointerButton::Right);
    Frames(1);
    Input::Get().InjectPointerUp(at, PointerButton::Right);
    Frames(1);
    Down(at);
    Up(at);
    Down(at);
    Up(at);  // a double click
    MoveTo(Px(0, -500));
    // The right click does not count towards the left double click: the left clicks report 1, then
    // 2. Only click entries carry a count; the others show 0.
    const std::vector<std::string> want = {"enter:0:0", "down:1:0", "up:1:0", "click:1:1", "down:0:0", "up:0:0",
                                           "click:0:1", "down:0:0", "up:0:0", "click:0:2", "exit:0:0"};
    EXPECT_EQ(log, want);

    // A toggle with a check mark and a group of two.
    auto* groupObj = Child("group", nullptr, {0, 300});
    UIToggle* t[2];
    UISprite* marks[2];
    for (int i = 0; i < 2; ++i) {
        // The toggles stand at x = 0 * 150 - 75 = -75 and 1 * 150 - 75 = 75 in a group at y 300,
        // which gives the points pressed below.
        UISprite* bg = Sprite("red", {float(i) * 150 - 75, 0}, {100, 100}, 0, groupObj->transform());
        marks[i] = Sprite("blue", {0, 0}, {50, 50}, 1, bg->transform());
        t[i] = bg->gameObject()->AddComponent<UIToggle>();
        t[i]->graphic = marks[i];
        // Sharing a group number makes the toggles exclude each other: switching on the second
        // turns the first off.
        t[i]->group = 1;
        t[i]->allowSwitchOff = false;
    }
    std::vector<int> changes;
    t[0]->AddOnValueChanged([&](bool on) { changes.push_back(on ? 1 : 0); });
    Frames(1);
    t[0]->SetIsOn(true);
    EXPECT_TRUE(marks[0]->visible());
    EXPECT_FALSE(marks[1]->visible());
    Frames(30);
    Down(Px(-75, 300));
    Up(Px(-75, 300));  // the only one on: stays on
    EXPECT_TRUE(t[0]->isOn());
    Frames(30);
    Down(Px(75, 300));
    Up(Px(75, 300));
    EXPECT_TRUE(t[1]->isOn());
    EXPECT_FALSE(t[0]->isOn());
    EXPECT_FALSE(marks[0]->visible());
    // The 1 comes from SetIsOn and the 0 from the second toggle taking over. The click on the lit
    // toggle changed nothing, so it must not be reported.
    EXPECT_EQ(changes, (std::vector<int>{1, 0}));
}

}  // namespace
