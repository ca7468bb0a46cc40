// The touch gesture on the board, through the engine's pointer input: down on a piece, moves
// onto other pieces, release, in the four touch states.
#include <gtest/gtest.h>

#include "ItemTestFixture.h"
#include "game/board/items/ZivavUva.h"

using engine::Input;

namespace {

class TouchTest : public testsupport::ItemFieldFixture {
protected:
    void SetUp() override {
        ItemFieldFixture::SetUp();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                Put(x, y, ItemType::Normal, static_cast<ColorType>(1 + (x + 2 * y) % 6));
        Item::SubscribeOnClickItem(this, [this](Item* it) { clicks.push_back(it); });
        Frames(1);
        // No swap runs in these tests: the swap is checked by its own tests; here the gesture
        // only has to name the pair.
        mm->m_StepType = StepType::Wait;
    }
    void TearDown() override {
        Item::UnsubscribeOnClickItem(this);
        ItemFieldFixture::TearDown();
    }
    Item* At(int x, int y) { return Cell(x, y)->m_item; }
    void Down(int x, int y) {
        Input::Get().InjectPointerDown(ScreenOfCell(x, y));
        Frames(1);
    }
    void Move(int x, int y) {
        Input::Get().InjectPointerMove(ScreenOfCell(x, y));
        Frames(1);
    }
    void Up(int x, int y) {
        Input::Get().InjectPointerUp(ScreenOfCell(x, y));
        Frames(1);
    }
    // Keeps the step at Wait so that a started swap does not stop later touches.
    void HoldWait() { mm->m_StepType = StepType::Wait; }

    std::vector<Item*> clicks;
};

TEST_F(TouchTest, DownRaisesTheTapAndArmsTheSwap) {
    Down(4, 4);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], At(4, 4));
    EXPECT_EQ(Item::Swap_A, At(4, 4));
    EXPECT_TRUE(Item::SwitchStart);
    EXPECT_FALSE(Item::SwitchingTouch);
}

// The tap event calls its listeners in the order they joined; one that leaves while the event
// runs (or is made to leave by another) is skipped, one that joins meanwhile waits for the next
// tap, and one that leaves and joins again is called with the handler it had when the tap came.
TEST_F(TouchTest, TheTapReachesTheListenersPresentWhenItCameInTheirOrder) {
    Item::UnsubscribeOnClickItem(this);
    std::vector<std::string> heard;
    int owners[6];
    auto join = [&](int i, const std::string& name) {
        Item::SubscribeOnClickItem(&owners[i], [&heard, name](Item*) { heard.push_back(name); });
    };
    join(0, "a");
    Item::SubscribeOnClickItem(&owners[1], [&](Item*) {
        heard.push_back("b");
        Item::UnsubscribeOnClickItem(&owners[2]);                // c leaves before its turn
        join(3, "late");                                          // waits for the next tap
        Item::SubscribeOnClickItem(&owners[4], [&](Item*) { heard.push_back("e again"); });
    });
    join(2, "c");
    join(4, "e");
    join(5, "f");
    Item::RaiseOnClickItem(At(0, 0));
    // e left and joined again: it still listens, and this tap had its first handler.
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "e", "f"}));
    heard.clear();
    Item::UnsubscribeOnClickItem(&owners[1]);
    Item::RaiseOnClickItem(At(0, 0));
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "f", "late", "e again"}));
    for (int& o : owners) Item::UnsubscribeOnClickItem(&o);
}

TEST_F(TouchTest, NothingHappensOutsidePlayingOrWait) {
    struct Case {
        MatchState state;
        StepType step;
    };
    const Case cases[] = {{MatchState::Playing, StepType::Matching},
                          {MatchState::BonusTime, StepType::Wait},
                          {MatchState::PrepareGame, StepType::Wait}};
    for (const Case& c : cases) {
        mm->m_MatchState = c.state;
        mm->m_StepType = c.step;
        Down(2, 2);
        Move(3, 2);
        Up(3, 2);
        EXPECT_TRUE(clicks.empty());
        EXPECT_EQ(Item::Swap_A, nullptr);
        EXPECT_FALSE(Item::SwitchStart);
    }
}

TEST_F(TouchTest, PassingADiagonalThenANeighbourSwapsOnce) {
    Item* a = At(4, 4);
    Down(4, 4);
    Move(5, 5);  // diagonal: no swap, the gesture stays armed
    EXPECT_TRUE(Item::SwitchStart);
    EXPECT_EQ(Item::Swap_B, nullptr);
    Item* b = At(3, 4);
    Move(3, 4);  // left of A: the swap
    EXPECT_EQ(Item::Swap_A, a);
    EXPECT_EQ(Item::Swap_B, b);
    EXPECT_TRUE(Item::SwitchingTouch);
    EXPECT_FALSE(Item::SwitchStart);
    HoldWait();
    Move(3, 5);  // moving on starts no second swap
    EXPECT_EQ(Item::Swap_B, b);
    Up(3, 5);
}

TEST_F(TouchTest, ReleaseWithoutEnteringAnotherPieceDisarms) {
    Down(1, 1);
    Up(1, 1);
    EXPECT_FALSE(Item::SwitchStart);
    EXPECT_EQ(Item::Swap_B, nullptr);
}

TEST_F(TouchTest, HoverWithoutAPressIsNoTouch) {
    Down(4, 4);
    Up(4, 4);
    Item::SwitchStart = true;  // even an armed gesture is not finished by a hover
    Move(4, 3);
    EXPECT_EQ(Item::Swap_B, nullptr);
}

TEST_F(TouchTest, CashItemUseHandsTheCellToTheBooster) {
    mm->m_TouchState = TouchState::CashItemUse;
    Down(6, 2);
    EXPECT_EQ(ui->m_CashItemTarget, Cell(6, 2));
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_FALSE(Item::SwitchStart);
}

TEST_F(TouchTest, NotTouchOnlyRaisesTheTap) {
    mm->m_TouchState = TouchState::NotTouch;
    Down(6, 2);
    Move(7, 2);
    Up(7, 2);
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(Item::Swap_A, nullptr);
    EXPECT_EQ(Item::Swap_B, nullptr);
    EXPECT_EQ(ui->m_CashItemTarget, nullptr);
}

TEST_F(TouchTest, AColliderThatTheBoardCameraDoesNotDrawTakesNoTouchFromTheBoard) {
    // As in play, the board camera draws the board's layer only. A collider made after the
    // pieces, at their depth, lying on cells 4,0 and 4,1 in board units, as a banner ad's does.
    camera->SetCullingMask(1u << 0);
    engine::GameObject* widget = engine::GameObject::Create("Banner");
    widget->transform()->SetPosition(At(4, 0)->transform()->position());
    widget->AddComponent<engine::BoxCollider2D>()->SetSize({0.5f, 2.0f});
    // On the board's layer it is the board's own and takes the press.
    Down(4, 0);
    EXPECT_TRUE(clicks.empty());
    Up(4, 0);
    // On another layer (the UI's, drawn by its own camera) the board does not see it.
    widget->SetLayer(5);
    Item* a = At(4, 0);
    Item* b = At(4, 1);
    Down(4, 0);
    Move(4, 1);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], a);
    EXPECT_EQ(Item::Swap_A, a);
    EXPECT_EQ(Item::Swap_B, b);
    Up(4, 1);
}

class ZivavUvaTouchTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        zu = dynamic_cast<ZivavUva*>(Put(0, 8, ItemType::ZivavUva, ColorType::GREEN));
        ASSERT_NE(zu, nullptr);
        zu->Copy(11);  // full
        ZivavUva::m_BrustZivavUva = zu;
        ZivavUva::ZivavUva_Fly = false;
        mm->m_TouchState = TouchState::ZivavUvaDrop;
    }
    void TearDown() override {
        ZivavUva::ZivavUva_Fly = false;
        ZivavUva::m_BrustZivavUva = nullptr;
        TouchTest::TearDown();
    }
    ZivavUva* zu = nullptr;
};

TEST_F(ZivavUvaTouchTest, TapDropsTheZivavUvaOnThatCell) {
    Down(5, 3);
    EXPECT_EQ(Item::Swap_A, At(5, 3));
    Up(5, 3);
    EXPECT_TRUE(ZivavUva::ZivavUva_Fly);
    // The flight lasts 1 s; then the old cell is emptied and the target gets a hungry one.
    Frames(65);
    EXPECT_FALSE(ZivavUva::ZivavUva_Fly);
    EXPECT_EQ(mm->m_TouchState, TouchState::Switching);
    auto* landed = dynamic_cast<ZivavUva*>(Cell(5, 3)->m_item);
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->m_EatCnt, 0);
    EXPECT_EQ(Cell(0, 8)->m_item, nullptr);
    EXPECT_EQ(ZivavUva::m_BrustZivavUva, nullptr);
}

TEST_F(ZivavUvaTouchTest, ADragDropsNothing) {
    Down(5, 3);
    Move(6, 3);
    EXPECT_TRUE(Item::SwitchingTouch);
    EXPECT_EQ(Item::Swap_B, At(6, 3));
    Up(6, 3);
    EXPECT_FALSE(ZivavUva::ZivavUva_Fly);
    EXPECT_EQ(Cell(0, 8)->m_item, zu);
}

TEST_F(ZivavUvaTouchTest, DroppingOntoAZivavUvaIsRefused) {
    EXPECT_FALSE(ZivavUva::ZivavUvaDrop(Cell(0, 8)));
    EXPECT_FALSE(ZivavUva::ZivavUva_Fly);
    ZivavUva::m_BrustZivavUva = nullptr;
    EXPECT_FALSE(ZivavUva::ZivavUvaDrop(Cell(3, 3)));  // nothing selected
}

TEST_F(ZivavUvaTouchTest, TappingAFullZivavUvaSelectsAndCancels) {
    ZivavUva::m_BrustZivavUva = nullptr;
    mm->m_TouchState = TouchState::Switching;
    Down(0, 8);
    Up(0, 8);
    EXPECT_EQ(ZivavUva::m_BrustZivavUva, zu);
    EXPECT_EQ(mm->m_TouchState, TouchState::ZivavUvaDrop);
    Down(0, 8);
    Up(0, 8);
    EXPECT_EQ(ZivavUva::m_BrustZivavUva, nullptr);
    EXPECT_EQ(mm->m_TouchState, TouchState::Switching);
    zu->Copy(10);  // ten eaten is not full: a tap does nothing
    zu->m_EatCnt = 10;
    Down(0, 8);
    Up(0, 8);
    EXPECT_EQ(ZivavUva::m_BrustZivavUva, nullptr);
}

}  // namespace
