/*
 * Gives each layer of a cell its common behaviour: it looks up its sprite, takes its per-use
 * values in Init, and offers a sprite choice, a shake and a pulse that act on the sprite's
 * transform. The hit, creation, mission and effect hooks are empty, so a kind overrides just those
 * it needs. Presses go to the UI with the panel's cell.
 */
#include "game/board/Panel.h"

#include "engine/core/Random.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/match/MatchManager.h"
#include "game/presentation/UI_ThreeMatch.h"

using engine::Vec3;

void Panel::Awake() {
    m_SpriteRender = gameObject()->GetComponentInChildren<engine::SpriteRenderer>(true);
    m_partsFound = true;
}

void Panel::Init(Board* board, PanelType type, int def, int val, const std::string&) {
    // A panel made under an inactive field has not been woken yet; every kind's Awake only
    // looks up its parts, so run it now to have them for the set-up.
    if (!m_partsFound) Awake();
    SetVisible(true);
    m_Board = board;
    m_PanelType = type;
    Defence = def;
    Value = val;
}

void Panel::Brust(Board*, BrustComplete) {}
void Panel::Create() {}
void Panel::MissionApply() {}
void Panel::AddAction() {}
void Panel::PlayEffect() {}

// def counts from 1: 2 shows List_Sprite[1]. Zero, a negative value or one beyond the list leaves
// the picture unchanged.
void Panel::SetSprite(int def) {
    if (!m_SpriteRender || def <= 0 || int(List_Sprite.size()) < def) return;
    m_SpriteRender->SetSprite(List_Sprite[size_t(def - 1)]);
}

void Panel::SetVisible(bool visible) {
    if (m_SpriteRender) m_SpriteRender->gameObject()->SetActive(visible);
}

void Panel::Shake(float power) {
    StartRoutine(Co_Shake(power, 5));
}

engine::Routine Panel::Co_Shake(float power, int count) {
    if (!m_SpriteRender) co_return;
    engine::Transform* tr = m_SpriteRender->transform();
    Vec3 start = tr->localPosition();
    for (int i = 0; i < count; ++i) {
        float rx = engine::Random::Looks().Range(-power / 2, power / 2);
        float ry = engine::Random::Looks().Range(-power / 2, power / 2);
        // Each offset starts from the saved position, so the shake cannot drift; a power of 0.2
        // moves at most 0.1 on each axis.
        tr->SetLocalPosition(start + Vec3{rx, ry, 0});
        co_await engine::WaitForNextFrame();
    }
    tr->SetLocalPosition(start);
}

void Panel::PlaySpriteAni() {
    if (!m_SpriteRender) return;
    engine::Transform* tr = m_SpriteRender->transform();
    tr->SetLocalScale({1, 1, 1});
    Vec3 rest = tr->position();
    // The depth shift lasts for the whole pulse, 0.3 + 0.2 + 0.3 = 0.8 seconds, and is undone on
    // completion.
    tr->SetPosition({rest.x, rest.y, rest.z - 0.2f});
    auto seq = engine::Tweens::NewSequence();
    seq.Append(engine::Tweens::Scale(tr, Vec3{1.5f, 1.5f, 1}, 0.3f).SetEase(engine::Ease::OutBack));
    seq.AppendInterval(0.2f);
    seq.Append(engine::Tweens::Scale(tr, Vec3{1, 1, 1}, 0.3f).SetEase(engine::Ease::InBack));
    seq.OnComplete([tr, rest] { tr->SetPosition(rest); });
    seq.SetTarget(tr);
}

void Panel::OnPointerDown(const engine::PointerEventData&) {
    MatchManager* mm = MatchManager::Instance;
    // Presses count only while the match waits for input and a booster is being aimed.
    if (!mm || mm->m_StepType != StepType::Wait || mm->m_TouchState != TouchState::CashItemUse) return;
    if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->CashItemUse(m_Board);
}

std::string Panel::FlagString() const {
    std::string s;
    for (bool f : {ItemExist, ItemDrop, ItemMatch, ItemSwitch, ItemBrust, PanelBrust, PanelDestroy,
                   ArountBrust, TogetherMission})
        s += f ? '1' : '0';
    return s;
}
