/*
 * Plays three effects on pooled objects that are used again and again. Each play raises the
 * instance's m_use and hands that number to its delayed callbacks, which act only while it still
 * matches, so a timer left from an earlier play cannot end a newer one. TwinLineEffect runs on a
 * tween sequence whose end hides the lines and schedules the return. RainbowConvertEffect is
 * driven by Update, which redraws the line and then fires the completion, while a separate timer
 * gives the object back. GhostEffect starts its tweens and a return timer in one call.
 */
#include "game/presentation/LineEffects.h"

#include <cmath>
#include <memory>

#include "engine/app/Time.h"
#include "engine/core/Random.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/ItemManager.h"
#include "game/core/ObjectPool.h"

using engine::Color;
using engine::Vec3;

namespace {

// Without a pool or an object this does nothing, and the effect stays where it is.
void ReturnToPool(engine::GameObject* go) {
    if (ObjectPool::Instance && go) ObjectPool::Instance->Restore(go);
}

// Falls back to white when there is no ItemManager.
Color DisplayColor(ColorType c) {
    return ItemManager::Instance ? ItemManager::Instance->GetColor(c) : Color::White();
}

}  // namespace

// ---- TwinLineEffect ----------------------------------------------------------------------------

void TwinLineEffect::Awake() {
    HideAll();
}

// Used on waking and at the end of a blast. Missing parts are skipped, so a line may lack a trail
// or a root.
void TwinLineEffect::HideAll() {
    for (LineObject& lo : lineObjects) {
        if (lo.lineObject) lo.lineObject->SetActive(false);
        for (engine::TrailRenderer* tr : {lo.alpha_Trail_Color, lo.beta_Trail_Color})
            if (tr) {
                tr->emitting = false;
                // Drops the points already laid; otherwise the next blast could show the tail of
                // the last one.
                tr->Clear();
            }
    }
}

// Blast tweens the halves to fixed local heights, not by a distance. A half left at 10 would have
// nowhere to go, so it must be back at 0 before each play.
void TwinLineEffect::ResetLine(LineObject& lo) {
    if (lo.lineObject) lo.lineObject->transform()->SetLocalScale({1, 1, 1});
    if (lo.alpha) lo.alpha->transform()->SetLocalPosition({0, 0, 0});
    if (lo.beta) lo.beta->transform()->SetLocalPosition({0, 0, 0});
}

void TwinLineEffect::LineXEffect(Vec3 pos, ColorType color, float size) {
    Blast(pos, color, size, {0});
}
void TwinLineEffect::LineYEffect(Vec3 pos, ColorType color, float size) {
    Blast(pos, color, size, {1});
}
void TwinLineEffect::LineCEffect(Vec3 pos, ColorType color, float size) {
    // Both diagonals play in one sequence and so finish together.
    Blast(pos, color, size, {2, 3});
}

// Common to all three directions: recolours and centres the chosen lines, shows them, then sends
// the halves apart while the trails fade. With the default times the flight takes 1 s and the
// object goes back 0.5 s later.
void TwinLineEffect::Blast(Vec3 pos, ColorType color, float size, std::vector<int> lines) {
    // Takes only x and y from the caller; the depth is fixed so that the blast does not depend on
    // the piece's own z.
    transform()->SetPosition({pos.x, pos.y, -1.5f});
    // The upper bound is exclusive, so a blast without a colour gets one of the values 1 to 6.
    if (color == ColorType::None) color = static_cast<ColorType>(engine::Random::Looks().Range(1, 7));
    const Color c = DisplayColor(color);
    const int sprite = int(color) - 1;
    engine::Sequence seq = engine::Tweens::NewSequence();
    for (int li : lines) {
        if (li < 0 || size_t(li) >= lineObjects.size()) continue;
        LineObject& lo = lineObjects[size_t(li)];
        ResetLine(lo);
        for (engine::SpriteRenderer* half : {lo.alpha, lo.beta}) {
            if (!half) continue;
            if (!m_ListLineSpr.empty())
                half->SetSprite(sprite >= 0 && size_t(sprite) < m_ListLineSpr.size() ? m_ListLineSpr[size_t(sprite)]
                                                                                      : std::string());
            half->transform()->SetLocalScale({size, size, size});
        }
        for (engine::TrailRenderer* tr : {lo.alpha_Trail_Color, lo.beta_Trail_Color}) {
            if (!tr) continue;
            // The fade of an earlier play leaves the trail's alpha at 0, so the whole colour is
            // written again here. Without a fade the trail's own alphas are kept and only the hue
            // changes.
            if (scale_out > 0) {
                tr->SetStartColor(c);
                tr->SetEndColor(c);
            } else {
                tr->SetStartColor(Color(c.r, c.g, c.b, tr->startColor().a));
                tr->SetEndColor(Color(c.r, c.g, c.b, tr->endColor().a));
            }
        }
        // Shown only after ResetLine, and emission starts last, so the jump back to the centre
        // leaves no streak.
        if (lo.lineObject) lo.lineObject->SetActive(true);
        for (engine::TrailRenderer* tr : {lo.alpha_Trail_Color, lo.beta_Trail_Color})
            if (tr) tr->emitting = true;
        if (lo.alpha)
            seq.Insert(0, engine::Tweens::MoveLocalY(lo.alpha->transform(), move_amount, scale_time)
                              .SetEase(engine::Ease::OutSine));
        if (lo.beta)
            seq.Insert(0, engine::Tweens::MoveLocalY(lo.beta->transform(), -move_amount, scale_time)
                              .SetEase(engine::Ease::OutSine));
        if (scale_out > 0) {
            engine::TrailRenderer* a = lo.alpha_Trail_Color;
            engine::TrailRenderer* b = lo.beta_Trail_Color;
            // Copies the two trail pointers, since it runs long after this loop has ended. It
            // changes only the alpha, at both ends of both trails.
            auto setAlpha = [a, b](float v) {
                for (engine::TrailRenderer* tr : {a, b}) {
                    if (!tr) continue;
                    Color s = tr->startColor(), e = tr->endColor();
                    tr->SetStartColor(Color(s.r, s.g, s.b, v));
                    tr->SetEndColor(Color(e.r, e.g, e.b, v));
                }
            };
            // The tween reads and writes its value through this cell during later frames, so it is
            // shared with the callbacks and not a local variable. Each line gets its own.
            auto cell = std::make_shared<float>(1.0f);
            engine::Tween fade = engine::Tweens::To([cell] { return *cell; },
                                                    [cell, setAlpha](float v) {
                                                        *cell = v;
                                                        setAlpha(v);
                                                    },
                                                    0.0f, scale_time * scale_out, gameObject()->handle())
                                     .SetEase(engine::Ease::OutQuart);
            // Placed to end together with the flight: with scale_time 1 and scale_out 0.6 the fade
            // starts at 0.4 and lasts 0.6.
            seq.Insert((1 - scale_out) * scale_time, fade);
        }
    }
    const uint64_t use = ++m_use;
    seq.SetLink(gameObject()->handle());
    // Takes the line list by value because the argument is gone when the sequence ends. The number
    // is checked here and once more after the half second, as a new blast may begin in between.
    seq.OnComplete([this, use, lines] {
        if (use != m_use) return;
        HideAll();
        for (int li : lines)
            if (li >= 0 && size_t(li) < lineObjects.size()) ResetLine(lineObjects[size_t(li)]);
        Invoke(
            [this, use] {
                if (use == m_use) Restore();
            },
            0.5f);
    });
}

void TwinLineEffect::Restore() {
    if (!ObjectPool::Instance) return;
    ReturnToPool(gameObject());
}

// ---- RainbowConvertEffect -------------------------------------------------------------------------

void RainbowConvertEffect::SetInfo(engine::GameObject* start, engine::GameObject* end, float time, float range,
                                   int options, std::function<void()> onComplete) {
    CompleteAction = std::move(onComplete);
    // Handles, not pointers, because either object may be destroyed while the line is showing;
    // GenerateLine then falls back on the positions stored below.
    Start = start ? start->handle() : engine::ObjectHandle{};
    End = end ? end->handle() : engine::ObjectHandle{};
    LineRange = range;
    RunTime = time;
    PlayOptions = options;
    StartPosition = start ? start->transform()->position() : Vec3{};
    // With no end object the line shrinks to a point at the start.
    EndPosition = end ? end->transform()->position() : StartPosition;
    transform()->SetPosition({StartPosition.x, StartPosition.y, StartPosition.z - 0.15f});
    const uint64_t use = ++m_use;
    Invoke(
        [this, use] {
            // Comes 0.3 s after the run time, which leaves Update room to fire the completion
            // first; ReStore throws away an action that has not run.
            if (use == m_use) ReStore();
        },
        time + 0.3f);
    if ((options & Play_WorldModule) && WorldModule) {
        WorldModule->transform()->SetPosition({EndPosition.x, EndPosition.y, EndPosition.z - 0.5f});
        // A burst that is still emitting is left to finish instead of being started again.
        if (!WorldModule->isEmitting()) WorldModule->Play();
    }
    // Has to precede the first draw, which may already use and advance Frame. Drawing here shows
    // the line at once, without waiting for Update.
    Frame = StartFrame;
    GenerateLine();
}

void RainbowConvertEffect::GenerateLine() {
    if (!LineRenderer) return;
    Vec3 s, e;
    engine::GameObject* so = Start.Get();
    engine::GameObject* eo = End.Get();
    // Following needs both ends alive; if one is gone, the whole line uses the positions taken in
    // SetInfo.
    if ((PlayOptions & Follow_Object) && so && eo) {
        s = so->transform()->position() + Vec3{0, 0, 1};
        e = eo->transform()->position() + Vec3{0, 0, 1};
    } else {
        s = StartPosition + Vec3{0, 0, -1};
        e = EndPosition + Vec3{0, 0, -1};
    }
    LineRenderer->SetPositionCount(3);
    const Vec3 d = e - s;
    const float len = d.Length();
    // Two ends in the same place give a zero direction, which avoids a division by zero and leaves
    // the middle point unbent.
    const Vec3 n = len > 0.00001f ? d / len : Vec3{};
    const float r = engine::Random::Looks().Range(-LineRange, LineRange);
    LineRenderer->SetPosition(0, s);
    // Shifts the midpoint at right angles to the line. From (0,0) to (4,0) the direction is (1,0)
    // and its perpendicular (0,1), so r = 0.3 puts the bend at (2, 0.3).
    LineRenderer->SetPosition(1, (s + e) / 2 + Vec3{-n.y, n.x, n.z} * r);
    LineRenderer->SetPosition(2, e);
    // Worked out on the first draw and then kept, so LineRow and LineCol must be set before it.
    // Four rows and one column give a scale of (1, 0.25) and offsets of 0, 0.25, 0.5 and 0.75 in
    // height.
    if (LineOffset.empty()) {
        LineSize = {1.0f / float(LineCol), 1.0f / float(LineRow)};
        LineRenderer->textureScale = LineSize;
        for (int i = 0; i < LineRow; ++i)
            for (int j = 0; j < LineCol; ++j) LineOffset.push_back({float(j) / float(LineCol), float(i) / float(LineRow)});
    }
    if (LineOffset.size() > 1) {
        if (StartFrame < 0) {
            LineRenderer->textureOffset = LineOffset[size_t(engine::Random::Looks().Range(0, int(LineOffset.size())))];
        } else {
            // Runs past the last strip back to 0, not to StartFrame: starting at 2 of 4 gives 2,
            // 3, 0, 1.
            if (Frame < 0 || Frame >= int(LineOffset.size())) Frame = 0;
            LineRenderer->textureOffset = LineOffset[size_t(Frame)];
            ++Frame;
        }
    }
    timer = duration;
}

void RainbowConvertEffect::Update() {
    const float dt = float(engine::Time::deltaTime());
    if (RunTime > 0) {
        RunTime -= dt;
        // Tested before the subtraction: with 0.02 s frames the timer goes 0.05, 0.03, 0.01,
        // -0.01, and the next frame redraws.
        if (timer <= 0) {
            GenerateLine();
            timer = duration;
        }
        timer -= dt;
    } else if (CompleteAction) {
        // Moved out and cleared before the call so that it runs once, and so that a callback
        // starting a new play through SetInfo does not lose its new action. The line is emptied
        // first for the same reason. Without an action the last line stays until ReStore.
        auto fn = std::move(CompleteAction);
        CompleteAction = nullptr;
        if (LineRenderer) LineRenderer->SetPositionCount(0);
        fn();
    }
}

// An action still waiting is dropped, not called, so returning early means no completion.
void RainbowConvertEffect::ReStore() {
    Start = {};
    End = {};
    CompleteAction = nullptr;
    if (LineRenderer) LineRenderer->SetPositionCount(0);
    ReturnToPool(gameObject());
}

// ---- GhostEffect -------------------------------------------------------------------------------------

void GhostEffect::SetInfo(engine::GameObject* start, engine::GameObject* end, float dis, float time) {
    (void)dis;
    engine::Transform* tr = transform();
    const Vec3 sp = start ? start->transform()->position() : Vec3{};
    // Begins one unit of depth apart from the target's -1, so the flight also carries the sprite
    // through z.
    tr->SetPosition(sp + Vec3{0, 0, -2});
    const Vec3 target = (end ? end->transform()->position() : sp) + Vec3{0, 0, -1};
    const Vec3 d = target - tr->position();
    const float len = d.Length();
    const Vec3 n = len > 0.00001f ? d / len : Vec3{};
    // A unit vector perpendicular to the flight in the board plane (any one for a flight
    // straight along the depth axis).
    Vec3 w{-n.y, n.x, 0};
    // Reached when start and end share x and y, or when there is no end object: the travel is then
    // (0, 0, 1) and has no sideways direction of its own.
    if (w.Length() < 0.00001f) w = {1, 0, 0};
    // The depth part makes the x and y of the direction shorter than 1; scaling back gives a swing
    // of exactly one unit.
    w = w / w.Length();
    const float side = engine::Random::Looks().Range(0, 2) == 0 ? 1.0f : -1.0f;
    engine::Sequence seq = engine::Tweens::NewSequence();
    // All three moves are relative, so they add up on one transform. Flying from (0,0) to (3,0),
    // the ghost is 1 unit to the side at x = 1.5 after 0.25 s and back on the line at x = 3 after
    // 0.5 s.
    seq.Insert(0, engine::Tweens::MoveBy(tr, d, 0.5f).SetEase(engine::Ease::Linear));
    seq.Insert(0, engine::Tweens::MoveBy(tr, w * side, 0.25f));
    seq.Insert(0.25f, engine::Tweens::MoveBy(tr, w * -side, 0.25f));
    const uint64_t use = ++m_use;
    Invoke(
        [this, use] {
            // The time given sets only this return, not the flight, which lasts 0.5 s regardless.
            // A shorter time cuts the flight off.
            if (use == m_use) ReStore();
        },
        time);
}

void GhostEffect::ReStore() {
    // Stops moves still running before the object goes back, so they cannot drag it about in its
    // next use.
    engine::Tweens::Kill(transform(), false);
    ReturnToPool(gameObject());
}
