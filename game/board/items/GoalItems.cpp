/*
 * Gives the goal pieces and other special pieces their own bursts and, where they have one, their
 * report to the mission goals. A Brust typically draws its effect where the piece stands and
 * starts Co_SimpleBrust, which plays the sound and calls the completion; food skips both and has
 * Take as a slower way out. The time bomb also shows a count and pulses as it runs low, and the
 * bear replays an idle animation while it is enabled.
 */
#include "game/board/items/GoalItems.h"

#include <string>

#include "engine/core/Random.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/text/TextMesh.h"

#include "game/board/Board.h"
#include "game/board/ItemManager.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/board/panels/PassivePanels.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/EffectManager.h"

namespace {

void Play(const char* clip) {
    if (auto* snd = SoundManager::Instance()) snd->PlayEffect(clip);
}

// The burst of a counted piece: its sound, then the completion at once. The piece's own burst
// effect is drawn by the in-play effects.
engine::Routine Co_SimpleBrust(const char* clip, bool sound, Item::Action Complete) {
    if (sound && clip) Play(clip);
    if (Complete) Complete();
    co_await engine::WaitForNextFrame();
}

EffectManager* Fx() {
    return EffectManager::Instance;
}

// A piece on a cell bursts at the cell's position, even if the piece itself is displaced; one
// without a cell uses its own position.
engine::Vec3 Where(const Item* it) {
    return it->m_Board ? it->m_Board->GetBoardPos() : it->transform()->position();
}

// Reports the piece to the goals once.
void Report(Item* it, MissionType type, MissionKind kind) {
    if (it->m_MissionApplied) return;
    // Set before the manager is called, so a nested call for the same piece would not count twice.
    // It is set even when there is no manager.
    it->m_MissionApplied = true;
    if (MissionManager::Instance) MissionManager::Instance->MissionApply(it->gameObject(), type, kind);
}

}  // namespace

void DonutItem::MissionApply() { Report(this, MissionType::OrderN, MissionKind::Donut); }
void SpiralItem::MissionApply() { Report(this, MissionType::OrderN, MissionKind::Spiral); }
void TimeBombItem::MissionApply() { Report(this, MissionType::OrderS, MissionKind::TimeBomb); }
void JellyBearItem::MissionApply() { Report(this, MissionType::Bear, MissionKind::Bear); }

void FoodItem::MissionApply() {
    // Must run before Report, which sets the flag: this test limits the effect to the first call.
    if (!m_MissionApplied && Fx()) Fx()->BonusItemChangeEffect(transform()->position());
    // Turns the item type into an offset: Misson_Food1 gives 0 and the type five places later
    // gives 5, which is added to StrawberryCake to get the goal. Both enums must keep these six in
    // the same order.
    int k = int(m_ItemType) - int(ItemType::Misson_Food1);
    if (k < 0 || k > 5) {
        m_MissionApplied = true;  // another kind reports nothing
        return;
    }
    Report(this, MissionType::Food, static_cast<MissionKind>(int(MissionKind::StrawberryCake) + k));
}

void DonutItem::Brust(Action Complete) {
    if (Fx()) Fx()->DonutEffect(Where(this));
    StartRoutine(Co_SimpleBrust("defense_destroy", true, std::move(Complete)));
}

void SpiralItem::Brust(Action Complete) {
    if (Fx()) Fx()->SpiralEffect(Where(this));
    StartRoutine(Co_SimpleBrust("spiral_destroy", true, std::move(Complete)));
}

void TimeBombItem::Awake() {
    Item::Awake();
    m_Text = gameObject()->GetComponentInChildren<engine::TextMesh>(true);
}

void TimeBombItem::SetColor(ColorType color) {
    Item::SetColor(color);
    if (!m_Text) return;
    const int c = int(color);
    const bool coloured = c >= int(ColorType::RED) && c <= int(ColorType::ORANGE);
    m_Text->SetTextColor(m_TextColor && coloured && ItemManager::Instance ? ItemManager::Instance->GetColor(color)
                                                                          : engine::Color::White());
}

void TimeBombItem::Init(Board* board, ItemType type, ColorType color) {
    if (!m_Text) Awake();
    if (m_Text && !m_Text->font()) m_Text->SetFont(engine::FontLibrary::Get().Family("Fredoka One"));
    Item::Init(board, type, color);
    // Must precede Set_TimeBombCnt, so that the starting count is shown without a tick. Without
    // m_CSD the count starts at 15.
    m_Firstset = true;
    const MatchManager* mm = m_MatchMgr;
    Set_TimeBombCnt(mm && mm->m_CSD ? mm->m_CSD->TimeBomb_FirstCount : 15);
}

void TimeBombItem::Copy(Item* item) {
    // The copied count is treated as a first one, so it makes no tick. An item that is not a time
    // bomb leaves the count alone.
    m_Firstset = true;
    if (auto* other = dynamic_cast<TimeBombItem*>(item)) Set_TimeBombCnt(other->m_Value);
}

void TimeBombItem::OnEnable() {
    CountedItem::OnEnable();
    // A token of 0 means not subscribed, and the test prevents a second subscription. The handler
    // holds `this`, so OnDisable has to remove it.
    if (!m_subscription) m_subscription = MatchManager::SwitchingApply.Add([this] { SwitchingApply(); });
}

void TimeBombItem::OnDisable() {
    if (m_subscription) MatchManager::SwitchingApply.Remove(m_subscription);
    m_subscription = 0;
    KillPulse();
    SetContinuousPulse(false);
    CountedItem::OnDisable();
}

void TimeBombItem::KillPulse() {
    if (m_Seq.IsValid()) m_Seq.Kill();
    m_Seq = {};
    if (m_SpriteRender) m_SpriteRender->transform()->SetLocalScale({1, 1, 1});
}

void TimeBombItem::SetContinuousPulse(bool on) {
    // Returning early when nothing changes lets Set_TimeBombCnt call this with false right after
    // starting a single pulse without cutting that pulse short.
    if (m_pulsing == on) return;
    m_pulsing = on;
    if (m_TweenScale.IsValid()) m_TweenScale.Kill();
    m_TweenScale = {};
    if (!m_SpriteRender) return;
    engine::Transform* tr = m_SpriteRender->transform();
    tr->SetLocalScale({1, 1, 1});
    if (on)
        m_TweenScale = engine::Tweens::Scale(tr, 1.2f, 0.4f).SetEase(engine::Ease::InOutSine).SetLoops(-1,
                                                                                                  engine::LoopType::Yoyo);
}

// One pulse: up to 1.5 and back, 0.3 s each way; `continuous` switches the endless pulse on after.
void TimeBombItem::Pulse(bool continuous) {
    KillPulse();
    ++m_ticks;
    Play("timebomb_ticking");
    // With no sprite there is no sequence to finish, so the endless pulse is switched on at once.
    if (!m_SpriteRender) {
        if (continuous) SetContinuousPulse(true);
        return;
    }
    engine::Transform* tr = m_SpriteRender->transform();
    m_Seq = engine::Tweens::NewSequence();
    m_Seq.Append(engine::Tweens::Scale(tr, 1.5f, 0.3f));
    m_Seq.Append(engine::Tweens::Scale(tr, 1.0f, 0.3f));
    if (continuous) m_Seq.OnComplete([this] { SetContinuousPulse(true); });
}

// Shows the count and picks the pulse. Above kUrgent, a new count of 5 or 4 ticks once. At or
// below it, the first tick leads into the endless pulse, and while that runs new counts change
// only the text. With m_Firstset there is no tick: a low starting count goes straight to the
// endless pulse.
void TimeBombItem::Set_TimeBombCnt(int v) {
    m_Value = v;
    if (m_Text) m_Text->SetText(std::to_string(v));
    if (v > kUrgent) {
        if ((v == 4 || v == 5) && !m_Firstset) Pulse(false);
        SetContinuousPulse(false);
    } else if (!m_pulsing) {
        if (m_Firstset)
            SetContinuousPulse(true);
        else
            Pulse(true);
    }
    m_Firstset = false;
}

void TimeBombItem::Brust(Action Complete) {
    KillPulse();
    transform()->SetLocalScale({1, 1, 1});
    if (Fx()) Fx()->TimeBombEffect(Where(this), int(m_Color) - 1);
    StartRoutine(Co_SimpleBrust("timebomb_destroy", true, std::move(Complete)));
}

void ChameleonItem::Brust(Action Complete) {
    if (m_BrustEffect && Fx())
        if (ItemEffect* e = Fx()->GetDefaultEffect()) e->Play(Where(this), ItemEffectType::Ring | ItemEffectType::Powder, m_Color);
    StartRoutine(Co_SimpleBrust("combo1", m_BrustSound, std::move(Complete)));
}

void MysteryItem::Brust(Action Complete) {
    if (m_BrustEffect && Fx()) Fx()->BonusItemChangeEffect(Where(this));
    StartRoutine(Co_SimpleBrust("combo1", m_BrustSound, std::move(Complete)));
}

void MysteryItem::CombineBrust(ItemType combinetype, Action Complete) {
    m_Conbinetype = combinetype;
    StartRoutine(Co_SimpleBrust(nullptr, false, std::move(Complete)));
}

void KeyItem::Brust(Action Complete) {
    // Every bottle cage on the field gets a key, from the last to the first.
    auto cages = Board::ListBottlePanel;
    // `cages` is a copy, so the walk is not upset if BottleBrust changes Board::ListBottlePanel.
    // The key's own flash is drawn only when the list is empty.
    for (auto it = cages.rbegin(); it != cages.rend(); ++it)
        if (*it) (*it)->BottleBrust(this);
    if (cages.empty() && m_BrustEffect && Fx())
        if (ItemEffect* e = Fx()->GetDefaultEffect()) e->Play(Where(this), ItemEffectType::Flash, m_Color);
    StartRoutine(Co_SimpleBrust("combo1", m_BrustSound, std::move(Complete)));
}

void JellyBearItem::Awake() {
    Item::Awake();
    if (!SpriteAnim) SpriteAnim = gameObject()->GetComponentInChildren<UI2DSpriteAnimationEx>(true);
}

void JellyBearItem::OnEnable() {
    CountedItem::OnEnable();
    IsIdle = true;
    StartRoutine(Co_Idle());
}

void JellyBearItem::OnDisable() {
    if (SpriteAnim) SpriteAnim->SetEnabled(false);  // paused where it stands
    IsIdle = false;
    CountedItem::OnDisable();
}

engine::Routine JellyBearItem::Co_Idle() {
    // While the animation runs, this looks again each second; otherwise it waits 3 to 6 seconds
    // before a replay. IsIdle is tested after the wait because the piece may have been disabled
    // meanwhile. The loop has no end of its own.
    for (;;) {
        if (SpriteAnim && SpriteAnim->isPlaying()) {
            co_await engine::WaitForSeconds(1.0f);
            continue;
        }
        co_await engine::WaitForSeconds(engine::Random::Looks().Range(3.0f, 6.0f));
        if (!IsIdle || !SpriteAnim) continue;
        SpriteAnim->frameIndex = 0;  // rewind: the first frame shows at once
        SpriteAnim->Play();
        ++m_idlePlays;
    }
}

void JellyBearItem::SetSprite(int index) {
    Item::SetSprite(index);
    // A bear made under an inactive field is coloured before it wakes: find its animation now.
    if (!SpriteAnim) SpriteAnim = gameObject()->GetComponentInChildren<UI2DSpriteAnimationEx>(true);
    if (!SpriteAnim) return;
    // The six lists, one per colour (the template's frames are tinted, so they are the same).
    if (List_FrameInfo.empty() && !List_AnimSprite.empty())
        for (int k = 0; k < 6; ++k) List_FrameInfo.push_back(List_AnimSprite);
    const int c = int(m_Color) - 1;
    // A colour outside the lists leaves the current frames in place. Looping is off so that a
    // replay comes to an end and Co_Idle can reach its next pause.
    if (c >= 0 && c < int(List_FrameInfo.size())) SpriteAnim->frames = List_FrameInfo[size_t(c)];
    SpriteAnim->framerate = kIdleFramerate;
    SpriteAnim->loop = false;
    SpriteAnim->SetEnabled(false);
}

void JellyBearItem::ResetSprite() {
    Item::ResetSprite();
    if (!SpriteAnim) return;
    SpriteAnim->transform()->SetLocalScale({1, 1, 1});
    SpriteAnim->transform()->SetLocalRotationZ(0);
}

void JellyBearItem::Brust(Action Complete) {
    if (Fx()) Fx()->JellyBearEffect(Where(this), int(m_Color) - 1);
    StartRoutine(Co_SimpleBrust("bear_destroy", true, std::move(Complete)));
}

void FoodItem::Brust(Action Complete) {
    // No sound, effect or routine: the completion has run by the time this returns.
    if (Complete) Complete();
}

void FoodItem::Take(Action Complete) {
    StartRoutine(Co_Take(std::move(Complete)));
}

engine::Routine FoodItem::Co_Take(Action Complete) {
    if (m_SpriteRender) {
        engine::Transform* tr = m_SpriteRender->transform();
        // Keeps x and y and brings the sprite forward to z -2 for the length of kTakeTime; the
        // sound and the completion follow after that wait.
        engine::Vec3 p = tr->localPosition();
        tr->SetLocalPosition({p.x, p.y, -2});
    }
    co_await engine::WaitForSeconds(kTakeTime);
    Play("food_down");
    if (Complete) Complete();
}
