// The widgets and decorations of play, each on a small object tree of its own.
#include <gtest/gtest.h>

#include "engine/render/AnimationClip.h"
#include "engine/render/Animator.h"
#include "engine/render/LegacyAnimation.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UITextList.h"
#include "game/core/ObjectPool.h"
#include "game/presentation/PlayWidgets.h"
#include "support/EngineFixture.h"

using engine::Animator;
using engine::AnimatorCondition;
using engine::AnimatorController;
using engine::AnimationClip;
using engine::GameObject;

namespace {

// Drives the play widgets frame by frame and checks what each shows, hides or schedules. A widget
// under test is built on an inactive object, gets its fields, and is then activated, because the
// activation is what starts its work. Time passes only through Frames, at 60 frames to the second,
// so the counts are chosen to stop just before and just after the moment something is due. The
// clips made here hold the scale at 1 from start to end, so only their length and loop flag
// matter.
std::shared_ptr<AnimationClip> Clip(const char* name, float length, bool loop = false) {
    auto c = std::make_shared<AnimationClip>(name);
    c->ScaleLinear({{0, 1}, {length, 1}});
    c->loop = loop;
    return c;
}

class PlayWidgetsTest : public testsupport::EngineFixture {
protected:
    // An inactive carrier: fields are set before the first activation, as the builders do.
    GameObject* Carrier(const char* name) {
        GameObject* go = GameObject::Create(name);
        // Switched off before a component is added, so the activation comes once, when the test
        // has set its fields and calls SetActive(true).
        go->SetActive(false);
        return go;
    }
};

TEST_F(PlayWidgetsTest, ObjectControlShowsItsObjectsATenthOfASecondApartAndHidesThemAllWhenDeactivated) {
    GameObject* go = Carrier("control");
    GameObject* objs[3] = {GameObject::Create("a", go->transform()), GameObject::Create("b", go->transform()),
                           GameObject::Create("c", go->transform())};
    auto* ctl = go->AddComponent<ObjectControl>();
    ctl->m_ListObj = {objs[0], nullptr, objs[1], objs[2]};  // the empty entry takes no turn
    go->SetActive(true);
    // Counts the children's own flags, so the 0 after the parent is switched off means the control
    // hid them itself.
    auto shown = [&] { return int(objs[0]->activeSelf()) + int(objs[1]->activeSelf()) + int(objs[2]->activeSelf()); };
    EXPECT_EQ(shown(), 1) << "the first at once";
    // Five frames are 0.083 s, just short of the 0.1 s step; the sixth frame reaches it.
    Frames(5);
    EXPECT_EQ(shown(), 1);
    Frames(1);  // 0.1 s
    EXPECT_EQ(shown(), 2);
    // Nine frames in, the second object is up and the third is not due until 0.2 s, so the
    // deactivation falls between two steps.
    Frames(3);  // 0.15 s
    go->SetActive(false);
    EXPECT_EQ(shown(), 0);
    // Half a second runs well past the 0.2 s at which the third was due, so a step left pending
    // would show up here.
    Frames(30);
    EXPECT_EQ(shown(), 0) << "the third never shows";
    go->SetActive(true);
    EXPECT_EQ(shown(), 1) << "a new show on the next activation";
    // Twelve frames are 0.2 s: a at 0, b at 0.1, c at 0.2. If the null entry took a turn, c would
    // come at 0.3 s and the count would be 2.
    Frames(12);
    EXPECT_EQ(shown(), 3);
}

// Gives PlayAni a controller where Tip and Clear are each entered from any state while the bool of
// the same name is set, and fall back to Idle when it is cleared.
class PlayAniTest : public PlayWidgetsTest {
protected:
    void Build(PlayAni::AniPlay start) {
        go = Carrier("ani");
        auto ctl = std::make_shared<AnimatorController>();
        // The clips loop, so no state runs out by itself: a return to Idle has to come from
        // PlayAni clearing the bool. Tip's 0.5 s is the pass that StartAniNoLoop is timed against.
        ctl->State("Idle", Clip("idle", 1, true)).State("Tip", Clip("tip", 0.5f, true)).State("Clear", Clip("clear", 0.5f, true));
        ctl->Bool("Tip").Bool("Clear");
        for (const char* s : {"Tip", "Clear"}) {
            ctl->Transition("*", s, {AnimatorCondition::If(s)});
            ctl->Transition(s, "Idle", {AnimatorCondition::IfNot(s)});
        }
        an = go->AddComponent<Animator>();
        an->SetController(ctl);
        ani = go->AddComponent<PlayAni>();
        // Has to be set before the activation below, which plays whatever value it finds here.
        ani->m_Play = start;
        go->SetActive(true);
    }
    GameObject* go = nullptr;
    Animator* an = nullptr;
    PlayAni* ani = nullptr;
};

TEST_F(PlayAniTest, ActivationSetsTheBoolOfTheValueSetOnTheObject) {
    Build(PlayAni::AniPlay::Clear);
    EXPECT_TRUE(an->GetBool("Clear"));
    EXPECT_EQ(an->currentStateName(), "Clear");
    EXPECT_EQ(ani->m_Play, PlayAni::AniPlay::Clear);
    // No start call is made in this test, so both activations have only m_Play to go by.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(an->currentStateName(), "Clear") << "again on every activation";
}

TEST_F(PlayAniTest, StartAniNoLoopReturnsToIdleAfterOnePassAndDoesNothingForTheValuePlaying) {
    Build(PlayAni::AniPlay::Idle);
    EXPECT_EQ(an->currentStateName(), "Idle");
    // The bool and the state are read with no frame in between, so the call has to switch the
    // animator at once and leave only the return to Idle for later.
    ani->StartAniNoLoop(PlayAni::AniPlay::Tip);
    EXPECT_TRUE(an->GetBool("Tip"));
    EXPECT_EQ(an->currentStateName(), "Tip");
    // 29 frames are 0.483 s, inside the pass; two more make 0.517 s, past its end.
    Frames(29);
    EXPECT_EQ(ani->m_Play, PlayAni::AniPlay::Tip);
    Frames(2);  // the state's 0.5 s
    EXPECT_EQ(ani->m_Play, PlayAni::AniPlay::Idle);
    EXPECT_FALSE(an->GetBool("Tip"));
    EXPECT_EQ(an->currentStateName(), "Idle");

    // The looping Tip started with StartAni: a StartAniNoLoop of Tip schedules no end.
    ani->StartAni(PlayAni::AniPlay::Tip);
    ani->StartAniNoLoop(PlayAni::AniPlay::Tip);
    // Two seconds are four passes of Tip, so an end scheduled by the second call would have come
    // long before.
    Frames(120);
    EXPECT_EQ(ani->m_Play, PlayAni::AniPlay::Tip);
    EXPECT_TRUE(an->GetBool("Tip"));
    // Clear replaces Tip: Tip's bool goes down, Clear's up.
    ani->StartAni(PlayAni::AniPlay::Clear);
    EXPECT_FALSE(an->GetBool("Tip"));
    EXPECT_TRUE(an->GetBool("Clear"));
    // Idle has no bool of its own in this controller; starting it shows only in the other bools
    // going down.
    ani->StartAni(PlayAni::AniPlay::Idle);
    EXPECT_FALSE(an->GetBool("Clear"));
    EXPECT_EQ(ani->m_Play, PlayAni::AniPlay::Idle);
}

// Builds a button whose controller has states and bools but no transitions. A state change seen in
// these tests therefore comes from the manager playing the state directly, and the bools are only
// there to be read back.
class ButtonAniTest : public PlayWidgetsTest {
protected:
    ButtonAniManager* Build(bool defaultAni, bool special, bool display = false) {
        go = Carrier("button");
        auto ctl = std::make_shared<AnimatorController>();
        ctl->State("Idle", Clip("idle", 1, true))
            .State("Button", Clip("button", 1, true))
            .State("Button_Special", Clip("special", 1, true))
            .State("Button_Display", Clip("display", 0.3f))
            .State("Button_press", Clip("press", 0.2f));
        ctl->Bool("BUTTON_PRESS").Bool("BUTTON_POP").Bool("BUTTON_DISPLAY");
        an = go->AddComponent<Animator>();
        an->SetController(ctl);
        auto* b = go->AddComponent<ButtonAniManager>();
        // The three flags are set before the activation, which chooses the state to play from
        // them.
        b->default_ani = defaultAni;
        b->m_special_ani = special;
        b->button_diplay = display;
        go->SetActive(true);
        return b;
    }
    GameObject* go = nullptr;
    Animator* an = nullptr;
};

TEST_F(ButtonAniTest, ActivationPlaysTheStateItsFlagsName) {
    // clang-format off
    const struct { bool defaultAni, special, display; const char* state; } rows[] = {
        {true,  true,  false, "Button"},          // both set: the default wins
        {true,  false, false, "Button"},
        {false, true,  false, "Button_Special"},
        {false, false, false, "Idle"},            // neither: the animator's own default
        {true,  false, true,  "Button_Display"},  // the display plays over either
    };
    // clang-format on
    for (const auto& row : rows) {
        // Each row builds a new button and go and an move on to it; the earlier buttons stay in
        // the scene, but their animators are not looked at again.
        Build(row.defaultAni, row.special, row.display);
        EXPECT_EQ(an->currentStateName(), row.state) << row.defaultAni << row.special << row.display;
    }
}

TEST_F(ButtonAniTest, LeavingTheSpecialLookPlaysThePressAndAPopEndsOnTheDefault) {
    ButtonAniManager* b = Build(false, true);
    EXPECT_EQ(an->currentStateName(), "Button_Special");
    // default_ani is false as well, so leaving the special look has no default look to go to and
    // the press state plays.
    b->set_special_ani(false);
    EXPECT_EQ(an->currentStateName(), "Button_press");
    EXPECT_FALSE(an->GetBool("BUTTON_PRESS")) << "Init ends the press flag it finds set";
    b->SetPressAni();
    EXPECT_TRUE(an->GetBool("BUTTON_PRESS"));
    b->set_special_ani(true);
    EXPECT_EQ(an->currentStateName(), "Button_Special");

    b->button_pop = true;
    // The special look is on here, so the end of the pop clears button_pop and changes nothing
    // else.
    b->EndButtonPop();
    EXPECT_FALSE(b->button_pop);
    EXPECT_FALSE(b->default_ani) << "the special look stays";
    b->set_special_ani(false);
    // button_pop is already down from the first call. What differs now is that the special look is
    // off, and that lets the call turn the default on.
    b->EndButtonPop();
    EXPECT_TRUE(b->default_ani);
    EXPECT_EQ(an->currentStateName(), "Button");
}

TEST_F(PlayWidgetsTest, AnAnimatedTextSpriteShowsItsPictureForOnePassOfItsClipThenGoesBackToThePool) {
    auto* pool = GameObject::Create("ObjectPool")->AddComponent<ObjectPool>();
    // The pool builds its objects from a template name, so the tree is registered under one first.
    // It is left inactive, with the picture one level down where Anim_Text has to search for it.
    engine::Scene::RegisterTemplate("test/anim_text", [](engine::Transform* parent) {
        GameObject* go = GameObject::Create("AnimText", parent);
        go->SetActive(false);
        GameObject* pic = GameObject::Create("pic", go->transform());
        // A size chosen to be recognised: a width other than 10 later means SetSprite took the
        // picture's own size.
        pic->AddComponent<engine::UISprite>()->SetSize({10, 10});
        auto* anim = go->AddComponent<engine::LegacyAnimation>();
        anim->AddClip(Clip("pop", 0.5f));
        go->AddComponent<Anim_Text>();
        return go;
    });
    GameObject* parent = GameObject::Create("panel");
    auto* t = pool->GetObject<Anim_Text>("test/anim_text", parent->transform());
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->m_UISpr, nullptr) << "found among the children";
    ASSERT_NE(t->m_Anim, nullptr);
    // This one call sets the picture, starts the clip and begins the time after which the object
    // goes back to the pool.
    t->SetSprite("ui_star");
    EXPECT_EQ(t->m_UISpr->sprite(), "ui_star");
    EXPECT_NE(t->m_UISpr->size().x, 10.0f) << "its own pixel size";
    EXPECT_TRUE(t->m_Anim->isPlaying());
    // 29 frames are 0.483 s of the 0.5 s clip; the two after them pass its end.
    Frames(29);
    EXPECT_TRUE(t->gameObject()->activeSelf());
    Frames(2);
    EXPECT_FALSE(t->gameObject()->activeSelf()) << "back in the pool after 0.5 s";
    EXPECT_EQ(pool->GetObject<Anim_Text>("test/anim_text", parent->transform()), t) << "and taken again from it";

    // Returned early (a stage start returns every pooled object), then used again: the first
    // use's return does not end the second.
    t->SetSprite("ui_star");
    // The first use would end at frame 30. It is returned at frame 20 and used again, so by the
    // check at frame 40 the old end has gone by while the second use has run for only 20 frames.
    Frames(20);
    pool->Restore(t->gameObject());
    ASSERT_EQ(pool->GetObject<Anim_Text>("test/anim_text", parent->transform()), t);
    t->SetSprite("ui_star");
    Frames(20);
    EXPECT_TRUE(t->gameObject()->activeSelf()) << "0.33 s into its second use";
    // 32 frames into the second use, 0.533 s, its own end has come.
    Frames(12);
    EXPECT_FALSE(t->gameObject()->activeSelf());
}

// Lays out start points and waypoints as scene objects and puts a butterfly over them. A test that
// needs a predictable path passes one of each; the wait and the colour stay random.
class ButterflyTest : public PlayWidgetsTest {
protected:
    void Build(std::vector<engine::Vec3> starts, std::vector<engine::Vec3> ways) {
        GameObject* points = GameObject::Create("points");
        path = points->AddComponent<ButterflyPath>();
        for (auto p : starts) {
            path->startPoint.push_back(GameObject::Create("start", points->transform()));
            path->startPoint.back()->transform()->SetPosition(p);
        }
        for (auto p : ways) {
            path->wayPoint.push_back(GameObject::Create("way", points->transform()));
            path->wayPoint.back()->transform()->SetPosition(p);
        }
        go = Carrier("butterfly");
        sprite = GameObject::Create("nabi", go->transform())->AddComponent<engine::UISprite>();
        // The alpha of 0.5 shows whether taking a colour from the list leaves the transparency
        // alone.
        sprite->SetColor({1, 1, 1, 0.5f});
        fly = go->AddComponent<Butterfly>();
        fly->butterflyPath = path;
        fly->nabi = sprite;
        fly->colors = {engine::Color::FromHex(0xFF0000), engine::Color::FromHex(0x00FF00)};
        go->SetActive(true);
    }
    // Frames until the butterfly starts a flight (the wait is at most 5 s).
    bool UntilFlying() {
        // 320 frames are 5.33 s, a little more than the longest wait of 300 frames. The flag is
        // read before each frame, so a flight already under way costs no time.
        for (int i = 0; i < 320; ++i) {
            if (fly->isMove) return true;
            Frames(1);
        }
        return fly->isMove;
    }
    ButterflyPath* path = nullptr;
    GameObject* go = nullptr;
    engine::UISprite* sprite = nullptr;
    Butterfly* fly = nullptr;
};

TEST_F(ButterflyTest, ItEntersFromAStartPointThroughTheWaypointsFacingItsWayAndLeavesAgain) {
    Build({{-5, 0, 0}}, {{5, 0, 0}});
    EXPECT_FALSE(sprite->gameObject()->activeSelf()) << "hidden until its first flight";
    EXPECT_FLOAT_EQ(sprite->color().a, 0.5f) << "the colour keeps the sprite's alpha";
    const float r = sprite->color().r, g = sprite->color().g;
    EXPECT_TRUE((r == 1 && g == 0) || (r == 0 && g == 1));
    ASSERT_TRUE(UntilFlying());
    EXPECT_GE(fly->startTime, 1.0f);
    EXPECT_LE(fly->startTime, 5.0f);
    EXPECT_TRUE(sprite->gameObject()->activeSelf());
    // However many waypoint draws (1 to 3 a path), the one waypoint is on the path once.
    ASSERT_EQ(fly->path.size(), 2u);
    EXPECT_FLOAT_EQ(fly->path[1].x, 5.0f);
    // MakeExitPath writes over path, so the entry path is kept here and put back after the loop.
    const std::vector<engine::Vec3> flying = fly->path;
    // The number of waypoints drawn is random, so one call could give two points by luck; a dozen
    // calls make a repeated waypoint likely to show.
    for (int i = 0; i < 12; ++i) {
        fly->MakeExitPath();
        EXPECT_EQ(fly->path.size(), 2u) << "the waypoint once, then a start point";
    }
    fly->path = flying;
    Frames(60);
    EXPECT_GT(go->transform()->position().x, -5.0f);
    EXPECT_TRUE(sprite->flipX) << "flying toward +x it is turned";
    // A whole flight's time on top of the 60 frames already flown, so the butterfly has reached
    // the waypoint at x = 5.
    Frames(int(Butterfly::kFlightSeconds * 60));
    EXPECT_FALSE(fly->isMove);
    EXPECT_NEAR(go->transform()->position().x, 5.0f, 1e-3f);
    ASSERT_TRUE(UntilFlying()) << "the exit flight";
    ASSERT_EQ(fly->path.size(), 2u) << "the waypoint, then a start point";
    Frames(60);
    EXPECT_FALSE(sprite->flipX) << "flying toward -x it faces its own way";
    Frames(int(Butterfly::kFlightSeconds * 60));
    EXPECT_FALSE(sprite->gameObject()->activeSelf()) << "hidden after leaving";
}

TEST_F(ButterflyTest, DeactivatedItSchedulesNothingAndTheNextActivationStartsOneCycle) {
    Build({{-5, 0, 0}, {-5, 2, 0}}, {{5, 0, 0}, {5, 2, 0}, {0, 3, 0}});
    ASSERT_TRUE(UntilFlying());
    // Switched off in mid-flight. isMove still has to fall, so the tween must run to its end on an
    // inactive object.
    go->SetActive(false);
    Frames(int(Butterfly::kFlightSeconds * 60) + 2);
    EXPECT_FALSE(fly->isMove) << "the flight under way finished its tween";
    // 400 frames are 6.67 s, longer than the longest wait of 5 s, so a next flight scheduled
    // before or after the deactivation would have begun.
    Frames(400);
    EXPECT_FALSE(fly->isMove) << "and nothing followed it";
    go->SetActive(true);
    ASSERT_TRUE(UntilFlying());
    EXPECT_EQ(fly->path.size() >= 2 && fly->path.size() <= 4, true) << "an entry: a start point and 1 to 3 waypoints";
}

TEST_F(PlayWidgetsTest, TheTextListFillerPutsTheLabelsTextIntoTheListScrolledToTheTop) {
    GameObject* go = Carrier("list");
    auto* label = go->AddComponent<engine::UILabel>();
    label->SetFontSize(20);
    label->SetSize({200, 45});  // two lines
    label->SetText("one\ntwo\nthree");
    auto* list = go->AddComponent<engine::UITextList>();
    auto* filler = go->AddComponent<AddUITextList>();
    go->SetActive(true);
    EXPECT_EQ(filler->m_Text, "one\ntwo\nthree");
    EXPECT_TRUE(list->entries().empty()) << "added on the first frame";
    // Scrolled to the bottom before the text arrives, so the 0 found after the frame is the
    // filler's doing and not just a starting value.
    list->SetScrollValue(1);
    Frames(1);
    ASSERT_EQ(list->entries().size(), 1u);
    EXPECT_EQ(list->scrollValue(), 0.0f);
    EXPECT_EQ(label->text(), "one\ntwo");
    // Three lines in a label two lines high leave one line to scroll: 0 shows one and two, 1 shows
    // two and three. The list is left at the bottom for the next activation to undo.
    list->SetScrollValue(1);
    EXPECT_EQ(label->text(), "two\nthree");
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(label->text(), "one\ntwo") << "each activation scrolls back to the top";
}

}  // namespace
