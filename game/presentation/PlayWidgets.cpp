/*
 * Small behaviours for widgets and decoration: button animations, timed reveals, bool-driven
 * animator states, pooled pictures and a wandering butterfly. They follow one pattern: Awake finds
 * the components on the object, OnEnable starts or resets the behaviour, and coroutines, timers,
 * clip events or tween callbacks carry it on. Settings that Awake or OnEnable read must therefore
 * be assigned while the object is inactive. Animator bools are set by name and have to match the
 * controller in use.
 */
#include "game/presentation/PlayWidgets.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/AnimationClip.h"
#include "engine/render/Animator.h"
#include "engine/render/LegacyAnimation.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UITextList.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectPool.h"

using engine::GameObject;
using engine::Vec3;

// --- AddUITextList ---------------------------------------------------------------------------

void AddUITextList::Awake() {
    m_UITextList = GetComponent<engine::UITextList>();
    // The text set on the label is saved here, and Start adds it to the list as an entry.
    if (m_UITextList && m_UITextList->textLabel) m_Text = m_UITextList->textLabel->text();
}

void AddUITextList::OnEnable() {
    // Returns to scroll value 0 on each show, wherever the list was left.
    if (m_UITextList) m_UITextList->SetScrollValue(0);
}

void AddUITextList::Start() {
    if (!m_UITextList) return;
    m_UITextList->SetScrollValue(0);
    m_UITextList->Add(m_Text);
}

// --- ButtonAniManager ------------------------------------------------------------------------

void ButtonAniManager::Awake() {
    m_animator = GetComponent<engine::Animator>();
    // These names are the link to the clips: an event placed on a clip reaches this object only
    // under the same spelling.
    engine::AnimationEvents::Register(this, "SetPressAniEnd", [this] { SetPressAniEnd(); });
    engine::AnimationEvents::Register(this, "ButtonDisplayEnd", [this] { ButtonDisplayEnd(); });
    engine::AnimationEvents::Register(this, "EndButtonPop", [this] { EndButtonPop(); });
}

void ButtonAniManager::set_special_ani(bool value) {
    if (m_special_ani && !value) SetPressAni();
    // Stored before Init, which reads it to choose between the states.
    m_special_ani = value;
    Init();
}

void ButtonAniManager::Init() {
    if (!m_animator) return;
    // A press cut short by hiding the button never reached its end event, so its flag is cleared
    // before a new state is chosen.
    if (m_animator->GetBool("BUTTON_PRESS")) SetPressAniEnd();
    if (default_ani) m_animator->Play("Button");
    else if (m_special_ani) m_animator->Play("Button_Special");
    // Played after the base state and thus replaces it; the controller's exit transition then
    // leads to the idle loop.
    if (button_diplay) m_animator->Play("Button_Display");
    if (GameManager::Instance && button_pop) m_animator->SetBool("BUTTON_POP", true);
}

void ButtonAniManager::SetPressAni() {
    if (!m_animator) return;
    m_animator->SetBool("BUTTON_PRESS", true);
    // Switches the state directly, since no transition leads into it. The bool records that a
    // press is running until the clip's event clears it.
    m_animator->Play("Button_press");
}

void ButtonAniManager::SetPressAniEnd() {
    if (m_animator) m_animator->SetBool("BUTTON_PRESS", false);
}

void ButtonAniManager::ButtonDisplayEnd() {
    if (m_animator) m_animator->SetBool("BUTTON_DISPLAY", false);
}

void ButtonAniManager::EndButtonPop() {
    if (m_animator) m_animator->SetBool("BUTTON_POP", false);
    // Must be cleared before Init, which would otherwise raise BUTTON_POP again and repeat the
    // pop.
    button_pop = false;
    default_ani = !m_special_ani;
    Init();
}

// --- ObjectControl ---------------------------------------------------------------------------

void ObjectControl::Awake() {
    // Hides the objects before the first reveal, so they do not flash up together.
    for (GameObject* go : m_ListObj)
        if (go) go->SetActive(false);
}

void ObjectControl::OnEnable() {
    // Stops a reveal that is still running, so two of them cannot overlap.
    StopRoutine(m_show);
    m_show = StartRoutine(Co_Show());
}

void ObjectControl::OnDisable() {
    StopRoutine(m_show);
    // Hidden in reverse order, last shown first, which leaves the list ready for the next reveal.
    for (auto it = m_ListObj.rbegin(); it != m_ListObj.rend(); ++it)
        if (*it) (*it)->SetActive(false);
}

engine::Routine ObjectControl::Co_Show() {
    bool first = true;
    for (GameObject* go : m_ListObj) {
        if (!go) continue;
        // The wait comes before each object except the first one present, and empty entries cost
        // no time. For {null, A, B}, A appears at once and B after 0.1 s.
        if (!first) co_await engine::WaitForSeconds(0.1f);
        first = false;
        go->SetActive(true);
    }
}

// --- PlayAni ---------------------------------------------------------------------------------

const char* PlayAni::BoolName(AniPlay v) {
    switch (v) {
        case AniPlay::Tip: return "Tip";
        case AniPlay::Clear: return "Clear";
        case AniPlay::Idle: break;
    }
    // Idle has no bool. The callers test for Idle first, so this empty name does not reach the
    // animator.
    return "";
}

void PlayAni::Awake() {
    if (!animator) animator = GetComponent<engine::Animator>();
    // Keeps the value configured before the object woke; a later change of m_Play does not alter
    // what plays on the next show.
    m_startPlay = m_Play;
}

void PlayAni::OnEnable() {
    if (!animator) return;
    // With a start animation configured, each activation sets its bool again. Without one, a bool
    // left over from before the object was hidden is cleared and the state falls back to Idle.
    if (m_startPlay != AniPlay::Idle) {
        animator->SetBool(BoolName(m_startPlay), true);
        return;
    }
    if (m_Play != AniPlay::Idle) animator->SetBool(BoolName(m_Play), false);
    m_Play = AniPlay::Idle;
}

void PlayAni::StartAni(AniPlay value) {
    if (!animator) return;
    // The animator has no bool for Idle: there is nothing to clear while idle.
    if (m_Play != AniPlay::Idle) animator->SetBool(BoolName(m_Play), false);
    // The old bool is cleared before the new one is set, so two states are not requested together.
    m_Play = value;
    if (value != AniPlay::Idle) animator->SetBool(BoolName(value), true);
}

void PlayAni::StartAniNoLoop(AniPlay value) {
    // A repeated request for the running animation is ignored and so starts no second timer.
    if (value == AniPlay::Idle || value == m_Play || !animator) return;
    StartAni(value);
    StartRoutine(Co_EndAfter(animator->CurrentState().length));
}

engine::Routine PlayAni::Co_EndAfter(float seconds) {
    co_await engine::WaitForSeconds(seconds);
    // m_Play is read after the wait, so if StartAni(Idle) came in between there is no bool left to
    // clear.
    if (animator && m_Play != AniPlay::Idle) animator->SetBool(BoolName(m_Play), false);
    m_Play = AniPlay::Idle;
}

// --- Anim_Text -------------------------------------------------------------------------------

void Anim_Text::Awake() {
    GameObject* go = gameObject();
    if (!m_UISpr) m_UISpr = go->GetComponent<engine::UISprite>();
    // The search continues into children, inactive ones included, because the picture may sit
    // below the root that carries the animation.
    if (!m_UISpr) m_UISpr = go->GetComponentInChildren<engine::UISprite>(true);
    if (!m_Anim) m_Anim = go->GetComponent<engine::LegacyAnimation>();
    if (!m_Anim) m_Anim = go->GetComponentInChildren<engine::LegacyAnimation>(true);
}

void Anim_Text::SetSprite(const std::string& spriteName) {
    if (m_UISpr) {
        m_UISpr->SetSprite(spriteName);
        // Follows the sprite change because the size comes from the new picture.
        m_UISpr->MakePixelPerfect();
    }
    // Stays 0 without an animation or a clip, and the piece is then returned without any showing
    // time.
    float length = 0;
    if (m_Anim) {
        m_Anim->Play();
        if (engine::ClipRef clip = m_Anim->clip()) length = clip->length();
    }
    Invoke([this] { Restore(); }, length);
}

void Anim_Text::Restore() {
    // Drops the pending timer. After an early return it would otherwise fire later and take the
    // piece away from its next user.
    CancelInvoke();
    if (ObjectPool::Instance) ObjectPool::Instance->Restore(gameObject());
    else gameObject()->SetActive(false);
}

// --- ButterflyPath ---------------------------------------------------------------------------

namespace {
GameObject* Pick(const std::vector<GameObject*>& list) {
    if (list.empty()) return nullptr;
    // The upper bound is exclusive, so the largest index is size - 1.
    return list[size_t(engine::Random::Looks().Range(0, int(list.size())))];
}
}  // namespace

GameObject* ButterflyPath::StartPointRandomPick() const { return Pick(startPoint); }
GameObject* ButterflyPath::WayPointRandomPick() const { return Pick(wayPoint); }

// --- Butterfly -------------------------------------------------------------------------------

void Butterfly::ApplyColor() {
    if (!nabi || colors.empty()) return;
    engine::Color c = colors[size_t(engine::Random::Looks().Range(0, int(colors.size())))];
    // The random colour has an alpha of its own; the current one is kept so the tint does not
    // change visibility.
    c.a = nabi->color().a;
    nabi->SetColor(c);
}

void Butterfly::AddPoint(Vec3 p) {
    for (const Vec3& q : path) {
        const Vec3 d = q - p;
        // Compares squared distance, so points closer than 0.00001 count as the same. Waypoints
        // are picked with repetition, and a path with equal points would have a segment without
        // length.
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
    }
    path.push_back(p);
}

void Butterfly::AddWayPoints() {
    // One to three picks. Repeated ones are dropped by AddPoint, so the path may end up shorter.
    // Callers have to make sure butterflyPath is set.
    const int n = engine::Random::Looks().Range(1, 4);
    for (int i = 0; i < n; ++i)
        if (GameObject* w = butterflyPath->WayPointRandomPick()) AddPoint(w->transform()->position());
}

void Butterfly::MakeEntryPath() {
    path.clear();
    GameObject* start = butterflyPath ? butterflyPath->StartPointRandomPick() : nullptr;
    if (!start) return;
    // Moved to the start while still hidden, so the jump from the last place is not seen.
    transform()->SetPosition(start->transform()->position());
    if (nabi) nabi->gameObject()->SetActive(true);
    ApplyColor();
    path.push_back(start->transform()->position());
    AddWayPoints();
}

void Butterfly::MakeExitPath() {
    path.clear();
    if (!butterflyPath) return;
    AddWayPoints();
    // The way out begins wherever the butterfly is and ends at a start point, which may be on the
    // other side from where it came in. It is pushed directly so that it stays the last point.
    if (GameObject* start = butterflyPath->StartPointRandomPick()) path.push_back(start->transform()->position());
}

void Butterfly::OnEnable() {
    if (!butterflyPath || butterflyPath->startPoint.empty() || butterflyPath->wayPoint.empty() || colors.empty()) {
        engine::Log::Warning("Butterfly::OnEnable: no start points, waypoints or colours set");
        return;
    }
    // Hidden until the first entry flight, which begins after the random delay.
    if (nabi) nabi->gameObject()->SetActive(false);
    ApplyColor();
    m_cycle = StartRoutine(Co_Cycle(true));
}

void Butterfly::OnDisable() { StopRoutine(m_cycle); }

engine::Routine Butterfly::Co_Cycle(bool entry) {
    // A pause of 1 to 5 seconds is drawn anew before each flight, both coming in and leaving.
    startTime = engine::Random::Looks().Range(1.0f, 5.0f);
    co_await engine::WaitForSeconds(startTime);
    Fly(entry);
}

void Butterfly::Fly(bool entry) {
    if (entry) MakeEntryPath();
    else MakeExitPath();
    isMove = true;
    // Taken after the entry path has moved the butterfly, so the first Update compares with the
    // start point and not with the old place.
    r = transform()->position();
    const engine::ObjectHandle self = gameObject()->handle();
    // The tween starts where the butterfly stands; a first point on that spot would only make
    // it wiggle back before it sets off.
    std::vector<Vec3> points = path;
    if (!points.empty()) {
        const Vec3 d = points.front() - r;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) points.erase(points.begin());
    }
    sequence = engine::Tweens::Path(transform(), points, kFlightSeconds, 10)
                   .SetEase(engine::Ease::Linear)
                   .OnComplete([this, self, entry] {
                       // The handle tells whether the object still exists; members may be touched
                       // only after this check.
                       if (!self.Get()) return;
                       isMove = false;
                       // After the way out the picture is hidden until MakeEntryPath shows it
                       // again.
                       if (!entry && nabi) nabi->gameObject()->SetActive(false);
                       // A flight that outlived a deactivation schedules nothing: the next
                       // activation has started a cycle of its own.
                       if (isActiveAndEnabled() && !m_cycle.IsRunning()) m_cycle = StartRoutine(Co_Cycle(!entry));
                   });
}

void Butterfly::Update() {
    if (!isMove) return;
    const Vec3 p = transform()->position();
    // The direction comes from the horizontal step since the last frame; a step of zero counts as
    // leftward and uses `right`.
    const Vec3& face = p.x > r.x ? left : right;
    // The facing is stored as a rotation, but a flat sprite only needs a mirror: a turn of 180
    // degrees about y gives true, 0 gives false.
    const bool mirrored = face.y > 90.0f && face.y < 270.0f;
    // Changes the sprite only when the direction flips, which avoids marking it as changed in each
    // frame.
    if (nabi && nabi->flipX != mirrored) {
        nabi->flipX = mirrored;
        nabi->MarkChanged();
    }
    r = p;
}

// --- Background ------------------------------------------------------------------------------

void Background::Awake() { m_Renderer = GetComponent<engine::SpriteRenderer>(); }
