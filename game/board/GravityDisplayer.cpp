#include "game/board/GravityDisplayer.h"

#include <algorithm>

#include "engine/app/Time.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Board.h"
#include "game/board/Item.h"

namespace {
constexpr float kDuration = 0.8f;
constexpr float kTravel = 0.52f;
constexpr float kWaveAt = 0.12f;  // the arrows downstream start when this one is 0.15 through
}  // namespace

GravityDisplayer::GravityDisplayer() {
    // Fully visible at the start, gone at the end; the arrow eases out along its way.
    alphaCurve = [](float t) { return t < 0.5f ? 1.0f : std::max(0.0f, 1.0f - (t - 0.5f) * 2.0f); };
    positionCurve = [](float t) { return 1.0f - (1.0f - t) * (1.0f - t); };
}

float GravityDisplayer::ArrowRotation(int dropDir) {
    switch (dropDir) {
        case 1: return 180;   // fed from below: points up
        case 2: return 90;    // fed from the left: points right
        case 3: return -90;   // fed from the right: points left
        default: return 0;    // fed from above: points down
    }
}

void GravityDisplayer::Awake() {
    GetBoard();
    if (!m_target) {
        engine::Transform* t = transform()->Find("Arrow");
        engine::GameObject* go = t ? t->gameObject() : engine::GameObject::Create("Arrow", transform());
        m_target = go->GetComponent<engine::SpriteRenderer>();
        if (!m_target) m_target = go->AddComponent<engine::SpriteRenderer>();
        m_target->SetSortingLayer(engine::SortingLayer::Board);
        m_target->SetSortingOrder(5);
        m_target->SetMaskable(true);  // an arrow that travels off the field or into a hole is hidden
        m_target->SetAlpha(0);
        go->transform()->SetLocalPosition(offset);
    }
}

void GravityDisplayer::OnEnable() {
    if (m_listening) return;
    m_listening = true;
    Item::SubscribeOnClickItem(this, [this](Item*) { Disable(); });
}

void GravityDisplayer::OnDisable() {
    if (!m_listening) return;
    m_listening = false;
    Item::UnsubscribeOnClickItem(this);
}

Board* GravityDisplayer::GetBoard() {
    if (!m_Board) {
        m_Board = GetComponent<Board>();
        if (m_Board) m_Board->m_GravityDisplayer = this;
    }
    return m_Board;
}

engine::Transform* GravityDisplayer::TargetTransform() {
    if (!m_targetTransform && m_target) m_targetTransform = m_target->transform();
    return m_targetTransform;
}

void GravityDisplayer::Play() {
    Board* bd = GetBoard();
    if (!bd || !m_target) return;
    if (AnimationRoutine) StopRoutine(AnimationRoutine);
    m_fade.Kill();
    const int dir = static_cast<int>(bd->DropDir());
    if (dir != 0) UseDefaultGravity = false;
    if (dir >= 0 && dir < 4) m_target->SetSprite(m_dropDirections[size_t(dir)]);
    if (engine::Transform* t = TargetTransform()) t->SetLocalRotationZ(ArrowRotation(dir));
    engine::Vec3 travel{0, -kTravel, 0};
    switch (dir) {
        case 1: travel = {0, kTravel, 0}; break;
        case 2: travel = {kTravel, 0, 0}; break;
        case 3: travel = {-kTravel, 0, 0}; break;
        default: break;
    }
    AnimationRoutine = StartRoutine(Co_Animation(travel));
}

engine::Routine GravityDisplayer::Co_Animation(engine::Vec3 travel) {
    engine::Transform* t = TargetTransform();
    m_target->SetAlpha(1);
    if (t) t->SetLocalPosition(offset);
    bool waveSent = false;
    float time = 0;
    while (time < kDuration) {
        if (m_Board && !m_Board->IsPanelFixed()) {
            const float u = time / kDuration;
            m_target->SetAlpha(alphaCurve ? alphaCurve(u) : 1 - u);
            const float p = std::clamp(positionCurve ? positionCurve(u) : u, 0.0f, 1.0f);
            if (t) t->SetLocalPosition(offset + travel * p);
        }
        if (!waveSent && time > kWaveAt) {
            waveSent = true;
            if (m_Board)
                for (Board* next : m_Board->GravityReference())
                    if (next->m_GravityDisplayer) next->m_GravityDisplayer->Play();
        }
        co_await engine::WaitForNextFrame();
        time += engine::Time::deltaTime();
    }
    m_target->SetAlpha(0);
    AnimationRoutine = {};
}

void GravityDisplayer::Disable() {
    if (AnimationRoutine) StopRoutine(AnimationRoutine);
    AnimationRoutine = {};
    if (!m_target) return;
    m_fade.Kill();
    // Every arrow hears every tap on a piece; one that shows nothing has nothing to fade.
    if (m_target->alpha() <= 0) {
        m_target->SetAlpha(0);
        return;
    }
    engine::SpriteRenderer* target = m_target;
    const bool fixed = m_Board && m_Board->IsPanelFixed();
    // Fade linearly from the current opacity; a fixed cell keeps it until the end.
    m_fade = engine::Tweens::To([target] { return target->alpha(); },
                                [target, fixed](float a) {
                                    if (!fixed) target->SetAlpha(a);
                                },
                                0.0f, 0.3f)
                 .SetEase(engine::Ease::Linear)
                 .SetLink(gameObject()->handle())
                 .OnComplete([target] { target->SetAlpha(0); });
}
