// A button that loses its press without a release (the window lost the focus mid-press) drops
// its pressed look and gives no click, whether the pointer was still over it or dragged off.
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/UIButton.h"

using namespace engine;

namespace {

class UIButtonCaptureTest : public testsupport::UIFixture {};

TEST_F(UIButtonCaptureTest, ALostCaptureReturnsTheButtonToNormalWithoutAClick) {
    struct Case {
        const char* name;
        Vec2 heldAt;  // where the pointer is when the capture goes
    };
    const Case cases[] = {{"still over the button", {0, 0}}, {"dragged off it", {0, 300}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UISprite* sprite = Sprite("red", {0, 0}, {200, 100});
        auto* button = sprite->gameObject()->AddComponent<UIButton>();
        button->colorDuration = 0;
        button->pressedSprite = "blue";
        int clicks = 0;
        button->AddOnClick([&clicks] { ++clicks; });
        Frames(1);

        Down(Px(0, 0));
        MoveTo(Px(c.heldAt.x, c.heldAt.y));
        if (c.heldAt.y == 0) {
            ASSERT_EQ(button->state(), UIButtonState::Pressed);
        }
        Input::Get().InjectCaptureLost();
        Frames(1);
        EXPECT_EQ(button->state(), UIButtonState::Normal);
        EXPECT_EQ(sprite->sprite(), "red");
        EXPECT_FALSE(Input::Get().GetButton());
        EXPECT_EQ(Input::Get().captured(), nullptr);
        // The release that follows (if the platform still sends one) clicks nothing.
        Up(Px(0, 0));
        EXPECT_EQ(clicks, 0);
        GameObject::Destroy(sprite->gameObject());
        Frames(1);
    }
}

}  // namespace
