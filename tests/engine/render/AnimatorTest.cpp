/*
 * Checks how an animator moves through the states of a controller, fires clip events and writes
 * poses onto a tree of game objects. The fixture builds one controller and one object; several
 * tests build their own next to them. Setting a parameter or calling Play takes effect within the
 * call, while Frames lets time pass, at 60 frames a second as the expected numbers show. EventLog
 * stands at the receiving end and notes the frame of each event, so timing is checked to the
 * frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Time.h"
#include "engine/render/Animator.h"
#include "engine/render/SpriteRenderer.h"
#include "support/EngineFixture.h"

using engine::AnimationClip;
using engine::AnimationEvents;
using engine::Animator;
using engine::AnimatorCondition;
using engine::AnimatorController;
using engine::AnimProperty;
using engine::GameObject;
using engine::Time;

namespace {

// Records the frames in which named events reach it.
class EventLog : public engine::Component {
public:
    struct Hit {
        std::string name;
        int64_t frame;
    };
    std::vector<Hit> hits;
    void Listen(const std::string& name) {
        // The component registers itself as the owner of the handler, so the handler can be
        // dropped once the component is destroyed. name is captured by value because the caller's
        // string may be gone when the event comes.
        AnimationEvents::Register(this, name, [this, name] { hits.push_back({name, Time::frameCount()}); });
    }
    std::vector<int64_t> FramesOf(const std::string& name) const {
        std::vector<int64_t> out;
        for (auto& h : hits)
            if (h.name == name) out.push_back(h.frame);
        return out;
    }
};

std::shared_ptr<AnimationClip> Clip(const std::string& name, float length, bool loop = false) {
    auto c = std::make_shared<AnimationClip>(name);
    c->loop = loop;
    // SetLength pins the length: an event added later, even one past the end, does not stretch the
    // clip.
    c->SetLength(length);
    return c;
}

class AnimatorTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        auto idle = Clip("idle", 1.0f, true);
        idle->ScaleLinear({{0, 1}, {1, 1}});
        auto open = Clip("open", 0.5f);
        open->ScaleLinear({{0, 0.5f}, {0.5f, 1.5f}}).Event(0.25f, "OnHalf").Event(0.5f, "Popup_pop");
        auto hit = Clip("hit", 0.3f);
        auto pulse = Clip("pulse", 0.5f, true);
        pulse->Event(0.1f, "Beat");
        controller = std::make_shared<AnimatorController>();
        // Idle is declared first and is the state the animator starts in. "*" stands for any
        // state, so HIT works from the other states alike, while GO is tested by Pulse alone.
        controller->State("Idle", idle)
            .State("Open", open)
            .State("Hit", hit)
            .State("Pulse", pulse)
            .Bool("OPEN")
            .Trigger("HIT")
            .Trigger("GO")
            .Transition("Idle", "Open", {AnimatorCondition::If("OPEN")})
            .Transition("Open", "Idle", {AnimatorCondition::IfNot("OPEN")})
            .Transition("*", "Hit", {AnimatorCondition::Trigger("HIT")})
            .ExitTransition("Hit", "Idle")
            .Transition("Pulse", "Hit", {AnimatorCondition::Trigger("GO")});
        go = GameObject::Create("button");
        log = go->AddComponent<EventLog>();
        // The listeners are in place before SetController starts the first state, so no event can
        // come too early to be recorded.
        for (const char* e : {"OnHalf", "Popup_pop", "Beat"}) log->Listen(e);
        animator = go->AddComponent<Animator>();
        animator->SetController(controller);
    }
    std::shared_ptr<AnimatorController> controller;
    GameObject* go = nullptr;
    EventLog* log = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, SettingABoolSwitchesAtOnceSoTheLengthReadIsTheNewStates) {
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_FLOAT_EQ(animator->CurrentState().length, 1.0f);
    animator->SetBool("OPEN", true);
    EXPECT_EQ(animator->currentStateName(), "Open");
    EXPECT_FLOAT_EQ(animator->CurrentState().length, 0.5f);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 0.5f) << "the new state's pose at 0 is written at once";
    // 15 frames are 0.25 s, half of the 0.5 s clip, where the scale is midway between 0.5 and 1.5.
    Frames(15);
    EXPECT_NEAR(animator->CurrentState().normalizedTime, 0.5f, 1e-4f);
    EXPECT_NEAR(go->transform()->localScale().x, 1.0f, 1e-4f);
    animator->SetBool("OPEN", false);
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, AnEventFiresOnceInTheFrameItsTimeIsReached) {
    const int64_t start = Time::frameCount();
    animator->SetBool("OPEN", true);  // entered in frame `start`
    // 90 frames are 1.5 s, three times the clip, yet each event comes once because Open does not
    // loop. 0.25 s is 15 frames and 0.5 s is 30, so an event at the very end of a clip still
    // fires.
    Frames(90);
    EXPECT_EQ(log->FramesOf("OnHalf"), std::vector<int64_t>{start + 15});
    EXPECT_EQ(log->FramesOf("Popup_pop"), std::vector<int64_t>{start + 30});

    // Looping states fire on every pass; speed scales the clock.
    log->hits.clear();
    const int64_t again = Time::frameCount();
    animator->Play("Pulse");
    // Beat comes 0.1 s, or 6 frames, into each pass, and a pass lasts 30 frames: 6, 36 and 66 fall
    // within the 70.
    Frames(70);
    EXPECT_EQ(log->FramesOf("Beat"), (std::vector<int64_t>{again + 6, again + 36, again + 66}));

    log->hits.clear();
    animator->speed = 2.0f;
    const int64_t fast = Time::frameCount();
    // OPEN is still true from the start of the test. Were it false, the animator would leave Open
    // for Idle before OnHalf was reached.
    animator->Play("Open");
    Frames(20);
    EXPECT_EQ(log->FramesOf("OnHalf"),
              std::vector<int64_t>{fast + 8});  // 0.25 s at twice the speed: 7.5 frames
}

TEST_F(AnimatorTest, ATriggerIsConsumedByItsTransition) {
    animator->SetTrigger("HIT");
    EXPECT_EQ(animator->currentStateName(), "Hit");
    EXPECT_FALSE(animator->GetBool("HIT"));
    Frames(18);  // the 0.3 s state ends and leaves by its exit time
    EXPECT_EQ(animator->currentStateName(), "Idle");
    Frames(5);
    EXPECT_EQ(animator->currentStateName(), "Idle") << "a consumed trigger does not fire again";

    // A trigger no transition tests yet waits until one does.
    animator->SetTrigger("GO");
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_TRUE(animator->GetBool("GO"));
    // Play enters Pulse and tests its transitions before it returns. GO is already set, so the
    // animator is in Hit at once and the caller does not see Pulse.
    animator->Play("Pulse");
    EXPECT_EQ(animator->currentStateName(), "Hit");
    EXPECT_FALSE(animator->GetBool("GO"));
}

TEST_F(AnimatorTest, AHandlerThatChangesTheStateStopsTheOldStatesLaterEvents) {
    auto twice = Clip("twice", 0.5f);
    twice->Event(0.1f, "First").Event(0.1f, "Second");
    auto ctl = std::make_shared<AnimatorController>();
    ctl->State("A", twice).State("B", Clip("b", 1.0f));
    auto* other = GameObject::Create("other");
    auto* otherLog = other->AddComponent<EventLog>();
    auto* anim = other->AddComponent<Animator>();
    anim->SetController(ctl);
    // Both events lie at 0.1 s and so fall due in the same frame. The handler of First moves the
    // animator to B in the middle of that, and Second belongs to a state that has been left.
    AnimationEvents::Register(otherLog, "First", [anim] { anim->Play("B"); });
    otherLog->Listen("Second");
    Frames(10);
    EXPECT_EQ(anim->currentStateName(), "B");
    EXPECT_TRUE(otherLog->FramesOf("Second").empty());
}

TEST_F(AnimatorTest, ActivationStartsAfreshInTheDefaultState) {
    animator->SetBool("OPEN", true);
    go->SetActive(false);
    go->SetActive(true);
    // By default, switching the object on again drops the state and the parameter values. With
    // keepStateOnDisable set, the state survives.
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_FALSE(animator->GetBool("OPEN"));

    animator->keepStateOnDisable = true;
    animator->SetBool("OPEN", true);
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(animator->currentStateName(), "Open");
}

TEST_F(AnimatorTest, ClipsDriveChildrenColoursAndSpritesAndSkipDestroyedHandlers) {
    auto* child = GameObject::Create("star", go->transform());
    auto* sprite = child->AddComponent<engine::SpriteRenderer>();
    auto show = Clip("show", 0.5f);
    show->Linear("star", AnimProperty::PositionX, {{0, 0}, {0.5f, 2}})
        .AlphaLinear({{0, 0}, {0.5f, 1}}, "star")
        .Sprite(0, "star_a", "star")
        .Sprite(0.25f, "star_b", "star")
        .Event(0.2f, "Gone");
    auto ctl = std::make_shared<AnimatorController>();
    ctl->State("Show", show);
    auto* gone = go->AddComponent<EventLog>();
    gone->Listen("Gone");
    // The handler captured a pointer to gone, so calling it after this would touch a destroyed
    // component. Gone falls due at 0.2 s, within the 15 frames run below.
    go->DestroyComponent(gone);
    animator->SetController(ctl);
    // SetController writes the pose at time 0 before it returns, so no frame has to run: the
    // sprite key at 0 and the alpha of 0 are already in place.
    EXPECT_EQ(sprite->sprite(), "star_a");
    EXPECT_FLOAT_EQ(sprite->alpha(), 0.0f);
    Frames(15);
    EXPECT_NEAR(child->transform()->localPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(sprite->alpha(), 0.5f, 1e-4f);
    EXPECT_EQ(sprite->sprite(), "star_b");
    EXPECT_FLOAT_EQ(sprite->color().r, 1.0f) << "only the alpha track is written";
    Frames(30);
    EXPECT_NEAR(child->transform()->localPosition().x, 2.0f, 1e-4f) << "a finished clip holds its last pose";
}

// Transitions are matched by state and parameter indices looked up when the controller changes;
// names declared after the transitions that use them must still be found.
TEST_F(AnimatorTest, TransitionsFindStatesAndParametersDeclaredAfterThem) {
    auto ctl = std::make_shared<AnimatorController>();
    ctl->Transition("Idle", "Press", {AnimatorCondition::If("PRESS")})
        .Transition("*", "Hit", {AnimatorCondition::Trigger("HIT")})
        .State("Idle", Clip("idle", 1.0f, true))
        .Bool("PRESS")
        .State("Press", Clip("press", 0.2f))
        .Transition("Press", "Nowhere", {AnimatorCondition::If("PRESS")})
        .Trigger("HIT")
        .State("Hit", Clip("hit", 0.2f));
    auto* other = GameObject::Create("other")->AddComponent<Animator>();
    other->SetController(ctl);
    Animator* animator = other;
    // PRESS stays true in Press, so the transition to Nowhere has its condition met and is still
    // passed over.
    animator->SetBool("PRESS", true);
    EXPECT_EQ(animator->currentStateName(), "Press") << "a transition to an unknown state is never taken";
    animator->SetTrigger("HIT");
    EXPECT_EQ(animator->currentStateName(), "Hit");
    EXPECT_FALSE(animator->GetBool("HIT")) << "the transition that took the trigger consumed it";
    animator->SetTrigger("HIT");
    EXPECT_EQ(animator->currentStateName(), "Hit") << "an any-state transition does not re-enter its target";
    EXPECT_TRUE(animator->GetBool("HIT")) << "so the trigger stays set";
}

// A binding keeps its target objects between samples; an object marked for destruction since
// the last sample must not be written again.
TEST_F(AnimatorTest, ABindingWritesNoTargetMarkedForDestructionSinceItsLastSample) {
    auto* star = GameObject::Create("star", go->transform());
    auto* ring = GameObject::Create("ring", go->transform());
    auto clip = Clip("spin", 1.0f);
    clip->Linear("star", AnimProperty::PositionX, {{0, 0}, {1, 1}})
        .Linear("ring", AnimProperty::PositionX, {{0, 0}, {1, 1}});
    engine::ClipRef ref = clip;
    engine::ClipBinding binding;
    binding.Bind(ref, go);
    binding.Sample(0.5f);
    EXPECT_FLOAT_EQ(star->transform()->localPosition().x, 0.5f);
    GameObject::Destroy(star);  // gone at the end of the frame; the pointer stays valid until then
    // The position is put back to 0 by hand: a write by the next sample would give 0.75 and be
    // noticed.
    star->transform()->SetLocalPosition({0, 0, 0});
    binding.Sample(0.75f);
    EXPECT_FLOAT_EQ(star->transform()->localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(ring->transform()->localPosition().x, 0.75f) << "the live target is still written";

    // Bound to another clip, it finds that clip's targets, though no handle changed since.
    auto ringOnly = Clip("ring", 1.0f);
    ringOnly->Linear("ring", AnimProperty::PositionY, {{0, 0}, {1, 1}});
    // The second clip drives PositionY, where the first drove PositionX, so a value of 0.25 in y
    // can come from the new clip alone.
    binding.Bind(ringOnly, go);
    binding.Sample(0.25f);
    EXPECT_FLOAT_EQ(ring->transform()->localPosition().y, 0.25f);
}

// The pose of one target is gathered over its tracks and written once; tracks of several
// targets may come in any order, and what no track drives keeps its value.
TEST_F(AnimatorTest, ASampleWritesEveryTrackOfEveryTargetAndNothingElse) {
    auto* star = GameObject::Create("star", go->transform());
    auto* ring = GameObject::Create("ring", go->transform());
    // Each axis starts from a distinct value so that one overwritten by mistake shows up: star has
    // no track for position y, which must stay 6, nor for scale x and z, which stay 2 and 4.
    star->transform()->SetLocalPosition({5, 6, 7});
    star->transform()->SetLocalScale({2, 3, 4});
    ring->transform()->SetLocalPosition({8, 9, 10});
    ring->transform()->SetLocalRotationZ(45);
    auto clip = Clip("pose", 1.0f);
    clip->Linear("star", AnimProperty::PositionX, {{0, 0}, {1, 1}})
        .Linear("ring", AnimProperty::PositionY, {{0, 0}, {1, 2}})
        .Linear("star", AnimProperty::ScaleY, {{0, 0}, {1, 4}})
        .Linear("star", AnimProperty::RotationZ, {{0, 0}, {1, 90}})
        .Linear("ring", AnimProperty::ScaleX, {{0, 1}, {1, 3}})
        .Linear("star", AnimProperty::PositionZ, {{0, 0}, {1, -2}})
        .Linear("", AnimProperty::PositionY, {{0, 0}, {1, 10}});
    engine::ClipBinding binding;
    binding.Bind(clip, go);
    // At 0.5 each linear track is at its midpoint: ring's scale x runs from 1 to 3 and reads 2.
    // The empty path addresses go itself, whose y reaches 5.
    binding.Sample(0.5f);
    EXPECT_EQ(star->transform()->localPosition(), engine::Vec3(0.5f, 6, -1));
    EXPECT_EQ(star->transform()->localScale(), engine::Vec3(2, 2, 4));
    EXPECT_FLOAT_EQ(star->transform()->localRotationZ(), 45);
    EXPECT_EQ(ring->transform()->localPosition(), engine::Vec3(8, 1, 10));
    EXPECT_EQ(ring->transform()->localScale(), engine::Vec3(2, 1, 1));
    EXPECT_FLOAT_EQ(ring->transform()->localRotationZ(), 45) << "no track drives the ring's rotation";
    EXPECT_EQ(go->transform()->localPosition(), engine::Vec3(0, 5, 0));
}

// Transitions out of a state are tested from lists kept per state: those from any state first,
// then the state's own, each in the order declared. The transitions share one trigger, so the
// first one taken consumes it and the animator stays where that one led.
TEST_F(AnimatorTest, AnyStateTransitionsComeFirstThenTheStatesOwnInDeclarationOrder) {
    struct Case {
        bool withAny;
        const char* expect;
    };
    for (const Case c : {Case{true, "D"}, Case{false, "B"}}) {
        auto ctl = std::make_shared<AnimatorController>();
        ctl->State("A", Clip("a", 1.0f, true))
            .Transition("A", "B", {AnimatorCondition::Trigger("GO")})
            .Transition("A", "C", {AnimatorCondition::Trigger("GO")});
        // The any-state transition is declared after A's own two and still wins, so its place in
        // front comes from its kind and not from the order of the calls. Without it, B wins over C
        // by being declared first.
        if (c.withAny) ctl->Transition("*", "D", {AnimatorCondition::Trigger("GO")});
        ctl->State("B", Clip("b", 1.0f)).State("C", Clip("c", 1.0f)).State("D", Clip("d", 1.0f)).Trigger("GO");
        auto* a = GameObject::Create("chooser")->AddComponent<Animator>();
        a->SetController(ctl);
        a->SetTrigger("GO");
        EXPECT_EQ(a->currentStateName(), c.expect) << (c.withAny ? "with" : "without") << " an any-state transition";
        EXPECT_FALSE(a->GetBool("GO"));
    }
}

// A clip's length is kept, not worked out on each read: every builder call must move it.
TEST_F(AnimatorTest, AClipsLengthFollowsEveryChangeToIt) {
    AnimationClip clip("grow");
    EXPECT_EQ(clip.length(), 0.0f);
    struct Step {
        const char* what;
        std::function<void()> change;
        float length;
    };
    // The steps work on one clip and build on each other, so their order matters. The second curve
    // has the same path and property as the first and replaces it, which is why the length can go
    // down to 0.2. After SetLength(0.3) the curve that reaches 1.9 no longer counts, nor does the
    // event at 3.0.
    const Step steps[] = {
        {"a curve", [&] { clip.Linear("", AnimProperty::PositionX, {{0, 0}, {0.5f, 1}}); }, 0.5f},
        {"the curve replaced by a shorter one", [&] { clip.Linear("", AnimProperty::PositionX, {{0, 0}, {0.2f, 1}}); },
         0.2f},
        {"a sprite key", [&] { clip.Sprite(0.8f, "star"); }, 0.8f},
        {"an event", [&] { clip.Event(1.2f, "Pop"); }, 1.2f},
        {"a scale run", [&] { clip.ScaleLinear({{0, 1}, {1.5f, 2}}); }, 1.5f},
        {"an alpha run", [&] { clip.AlphaLinear({{0, 1}, {1.7f, 0}}, "child"); }, 1.7f},
        {"a curve given whole", [&] { clip.Curve("", AnimProperty::RotationZ, engine::AnimationCurve::Linear(0, 0, 1.9f, 90)); },
         1.9f},
        {"a set length", [&] { clip.SetLength(0.3f); }, 0.3f},
        {"a later event after a set length", [&] { clip.Event(3.0f, "Late"); }, 0.3f},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_FLOAT_EQ(clip.length(), s.length) << "after " << s.what;
    }
}

}  // namespace
