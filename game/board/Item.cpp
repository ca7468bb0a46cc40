/*
 * Takes a piece from its set-up, through falls and touches, to its return to the pool. A cell runs
 * DropAnim, which hands the movement to ItemDrop::Co_ItemDrop on the piece; the speed kept in
 * m_ItemDrop carries over from one cell step to the next until the piece lands. Touch-down raises
 * the tap event first and then, by the match's touch state, starts a swap or drag through the
 * static Swap_A and Swap_B, which pointer-enter and release carry on. Init has to run before a
 * pooled piece is used again, since it resets what the last use left.
 */
#include "game/board/Item.h"
#include "game/match/AbilityManager.h"
#include "game/presentation/EffectManager.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "engine/core/Random.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/ItemManager.h"
#include "game/board/items/ZivavUva.h"
#include "game/core/ObjectPool.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/UI_ThreeMatch.h"

using engine::Vec3;

// ---- ItemDrop --------------------------------------------------------------------------------

void ItemDrop::Init() {
    const ItemManager* im = ItemManager::Instance;
    C_Speed = im ? im->CreateStartSpeed : 7.4f;
    E_Speed = im ? im->ExistStartSpeed : 0.6f;
    Accel = 0;
    CreateDrop = false;
    FirstBoardDrop = true;
}

// The speeds, built-up acceleration and phase flags go together: without the flags the copied
// speeds could feed the wrong branch of Co_ItemDrop.
void ItemDrop::Copy(const ItemDrop& ida) {
    C_Speed = ida.C_Speed;
    E_Speed = ida.E_Speed;
    Accel = ida.Accel;
    CreateDrop = ida.CreateDrop;
    FirstBoardDrop = ida.FirstBoardDrop;
}

bool ItemDrop::Arrive(DROP_DIR drop_Dir, const Item* item, Vec3 des) {
    return Arrive(drop_Dir, item->transform()->position(), des);
}

bool ItemDrop::Arrive(DROP_DIR drop_Dir, Vec3 p, Vec3 des) {
    // Tests for passing, not nearness, because one frame's step can jump over des: fed from above,
    // a piece at y 2.9 has arrived at des.y 3.0. A side not listed here never arrives, which
    // leaves Co_ItemDrop its distance test, made when there is no board.
    switch (drop_Dir) {
        case DROP_DIR::U:
            return des.y >= p.y;
        case DROP_DIR::D:
            return des.y <= p.y;
        case DROP_DIR::L:
            return des.x <= p.x;
        case DROP_DIR::R:
            return des.x >= p.x;
        default:
            return false;
    }
}

engine::Routine ItemDrop::Co_ItemDrop(Item* item, Vec3 des, bool Create, bool side, Board* bd,
                                      std::function<void()> onComplete, DROP_DIR drop_Dir) {
    const ItemManager* im = ItemManager::Instance;
    const float createAccel = im ? im->CreateAccel : 0.04f;
    const float existAccel = im ? im->ExistAccel : 0.07f;
    const float maxSpeed = im ? im->MaxSpeed : 16.0f;
    // A diagonal slide builds up its acceleration faster (single-precision square root of 2).
    const float k = side ? 1.4142135f : 1.0f;

    // Set but not cleared here, so later steps of the same fall, called with Create false, stay on
    // the created-piece speed until Init or Copy changes it.
    if (Create) CreateDrop = true;
    engine::Transform* tr = item->transform();
    Vec3 delta = des - tr->position();
    float len = delta.Length();
    // A distance of almost nothing gives a zero direction instead of a division by zero; the piece
    // stays put and the arrival test decides.
    Vec3 dir = len < 0.00001f ? Vec3{} : delta / len;

    for (;;) {
        float speed;
        if (CreateDrop) {
            // Accel itself grows per frame, so the speed climbs ever faster up to maxSpeed: with
            // the fallback values, Accel goes 0.04, 0.08, 0.12 and C_Speed 7.44, 7.52, 7.64.
            Accel += createAccel * k;
            C_Speed = std::min(C_Speed + Accel, maxSpeed);
            speed = C_Speed;
        } else if (FirstBoardDrop) {
            Accel += existAccel * k;
            E_Speed = std::min(E_Speed + Accel, maxSpeed);
            speed = E_Speed;
        } else {
            // After the first cell the speed gains a fixed amount per frame, with no build-up and
            // no diagonal factor: with the fallback value, 2.0 becomes 2.07, then 2.14.
            E_Speed = std::min(E_Speed + existAccel, maxSpeed);
            speed = E_Speed;
        }
        tr->SetPosition(tr->position() + dir * (engine::Time::deltaTime() * speed));

        // Where the piece now is, as the transform gives it back, read once for both tests.
        const Vec3 at = tr->position();
        bool arrived = Arrive(drop_Dir, at, des);
        if (!arrived && !bd) arrived = Vec3::Distance(at, des) <= 0.01f;
        if (arrived) break;
        co_await engine::WaitForNextFrame();
    }

    // The final step can overshoot, by up to about 0.27 units at speed 16 and 60 frames per
    // second, so the piece is put exactly on its target.
    tr->SetPosition(des);
    if (!bd) {
        Init();
    } else if (bd->CheckLastDrop()) {
        if (auto* snd = SoundManager::Instance()) snd->PlayEffect("drop");
        item->ListDropAnim(drop_Dir);
        Init();
    } else {
        // There are more cells to fall, so the speed is kept for the next step. The Init below
        // turns this flag back on, and that piece then starts again from the slow E_Speed.
        FirstBoardDrop = false;
        // A created piece that falls on past a piece already at rest below goes on at the
        // speed of a piece that was on the field.
        if (CreateDrop && bd->GravityReferenceItemExist()) Init();
    }
    // Called after the fall state is settled, so that a next step started from the callback reads
    // the right speed and flags.
    if (onComplete) onComplete();
}

// ---- Item: the tap event -----------------------------------------------------------------------

std::vector<std::pair<const void*, Item::ClickHandler>>& Item::ClickHandlers() {
    // Built on first use, so a subscriber does not depend on the order in which static objects are
    // initialised.
    static std::vector<std::pair<const void*, ClickHandler>> handlers;
    return handlers;
}

namespace {
// Bumped whenever an owner joins or leaves the tap event.
uint64_t g_clickHandlersVersion = 0;
}  // namespace

void Item::SubscribeOnClickItem(const void* owner, ClickHandler handler) {
    // Removing first keeps one handler per owner; subscribing again replaces the old handler and
    // moves the owner to the end of the calling order.
    UnsubscribeOnClickItem(owner);
    ClickHandlers().emplace_back(owner, std::move(handler));
    ++g_clickHandlersVersion;
}

void Item::UnsubscribeOnClickItem(const void* owner) {
    auto& h = ClickHandlers();
    h.erase(std::remove_if(h.begin(), h.end(), [owner](const auto& e) { return e.first == owner; }), h.end());
    // Bumped even if the owner was not listed; that costs RaiseOnClickItem one needless rebuild
    // during an event and changes nothing else.
    ++g_clickHandlersVersion;
}

void Item::RaiseOnClickItem(Item* item) {
    auto copy = ClickHandlers();  // handlers may leave while the event runs
    // The owners still listening, sorted, looked up again only after someone joined or left
    // (every cell's arrow listens, so a search of the live list per handler adds up).
    std::vector<const void*> live;
    // Differs from the current version on purpose, so the first pass of the loop builds the list.
    uint64_t liveVersion = g_clickHandlersVersion + 1;
    for (auto& [owner, fn] : copy) {
        if (liveVersion != g_clickHandlersVersion) {
            live.clear();
            live.reserve(ClickHandlers().size());
            for (const auto& e : ClickHandlers()) live.push_back(e.first);
            std::sort(live.begin(), live.end(), std::less<const void*>());
            liveVersion = g_clickHandlersVersion;
        }
        // An owner that left during the event is skipped: if A's handler unsubscribes C, the
        // version changes, the list is rebuilt before B, and C is no longer found. An owner that
        // joins during the event is not in the copy and first hears the next tap.
        if (std::binary_search(live.begin(), live.end(), owner, std::less<const void*>()) && fn) fn(item);
    }
}

// ---- Item: lifecycle -----------------------------------------------------------------------------

Item::~Item() {
    // The swap pointers are static and outlive the piece; left set, they would dangle and the next
    // pointer-enter would read a dead object.
    if (Swap_A == this) Swap_A = nullptr;
    if (Swap_B == this) Swap_B = nullptr;
}

void Item::OnDestroy() {
    if (Swap_A == this) Swap_A = nullptr;
    if (Swap_B == this) Swap_B = nullptr;
}

void Item::Awake() {
    m_SpriteRender = gameObject()->GetComponentInChildren<engine::SpriteRenderer>(true);
}

void Item::Init(Board* board, ItemType type, ColorType color) {
    // A piece made under an inactive field has not been woken yet: find its renderer now.
    if (!m_SpriteRender) m_SpriteRender = gameObject()->GetComponentInChildren<engine::SpriteRenderer>(true);
    m_MatchMgr = MatchManager::Instance;
    m_UIMgr = UI_ThreeMatch::Instance;
    m_EffectMgr = EffectManager::Instance;
    m_AbilityMgr = AbilityManager::Instance;
    SetVisible(true);
    m_Board = board;
    // Per-use state has to be reset here, or a pooled piece would start with the flags of its last
    // use, such as a mission already counted or a silenced burst. m_CreateAnim is the exception:
    // OnDisable clears it.
    m_Conbinetype = ItemType::None;
    m_MissionApplied = false;
    m_WarpPassCount = 0;
    m_ItemDestoryTime = 0.25f;
    m_ItemType = type;
    m_BrustEffect = m_BrustScore = m_BrustArround = m_BrustSound = true;
    m_ItemDrop.Init();
    transform()->SetLocalScale({1, 1, 1});
    if (m_SpriteRender) m_SpriteRender->transform()->SetLocalPosition({0, 0, 0});
    // The colour comes last because SetColor draws through the renderer found above and the random
    // draw goes through m_MatchMgr.
    if (color == ColorType::Rnd)
        SetColorRandom();
    else
        SetColor(color);
}

void Item::OnDisable() {
    // This also cuts off a fall in progress, whose onComplete is then not called; m_ItemDrop keeps
    // its half-way state until the next Init.
    StopAllRoutines();
    // A piece returned while it was still growing must not come back from the pool waiting
    // for a scale-in that will never finish; its own scale tweens end with it.
    engine::Tweens::Kill(transform());
    m_CreateAnim = false;
}

// ---- Item: the virtual interface -----------------------------------------------------------------

int Item::GetDestoryScore(bool) {
    return DestoryScore;
}
void Item::Copy(Item*) {}
// The base Brust and Take do not call the action they are given, so a kind whose caller waits for
// completion has to override them.
void Item::Brust(Action) {}
void Item::Take(Action) {}
bool Item::CheckCombine(ItemType) {
    return false;
}
// A kind without a combination of its own completes at once, so its cell never stays busy.
void Item::CombineBrust(ItemType combinetype, Action Complete) {
    m_Conbinetype = combinetype;
    if (Complete) Complete();
}
void Item::MissionApply() {
    m_MissionApplied = true;
}

void Item::Destroy() {
    // The object is handed back, not freed, so a pointer kept past this call may later refer to
    // the same piece in another cell.
    if (ObjectPool::Instance)
        ObjectPool::Instance->Restore(gameObject());
    else
        gameObject()->SetActive(false);
}

void Item::SetSprite(int index) {
    if (!m_SpriteRender || index < 0 || index >= int(List_KindSprite.size())) return;
    m_SpriteRender->SetSprite(List_KindSprite[size_t(index)]);
}

void Item::ResetSprite() {
    if (!m_SpriteRender) return;
    m_SpriteRender->transform()->SetLocalScale({1, 1, 1});
    m_SpriteRender->transform()->SetLocalRotationZ(0);
}

void Item::SetColor(ColorType color) {
    m_Color = color;
    // Colours count from 1 and sprites from 0, so colour 3 shows sprite 2. None keeps the current
    // picture, and SetSprite ignores an index outside the list.
    if (color != ColorType::None) SetSprite(int(color) - 1);
    if (m_TintSprite && m_SpriteRender) {
        int c = int(color);
        bool coloured = c >= int(ColorType::RED) && c <= int(ColorType::ORANGE);
        m_SpriteRender->SetColor(coloured && ItemManager::Instance ? ItemManager::Instance->GetColor(color)
                                                                   : engine::Color::White());
    }
}

// ---- Item: helpers ----------------------------------------------------------------------------------

void Item::SetVisible(bool visible) {
    if (m_SpriteRender) m_SpriteRender->gameObject()->SetActive(visible);
}

void Item::SetDestroyTime(float DestoryTime, bool bBust) {
    m_ItemDestoryTime = DestoryTime;
    // m_BrustArround is left as it was; Init turns these flags back on and restores the time.
    m_BrustSound = m_BrustScore = m_BrustEffect = bBust;
}

void Item::SetColorRandom() {
    SetColor(GetRandomColor());
}

ColorType Item::GetRandomColor() {
    MatchManager* mm = m_MatchMgr ? m_MatchMgr : MatchManager::Instance;
    if (mm) return mm->GetRandomColor();
    return static_cast<ColorType>(engine::Random::Logic().Range(1, 7));
}

ColorType Item::GetRandomOtherColor() {
    // Needs two colours in play; give up after many draws rather than hang on a one-colour pool.
    ColorType c = GetRandomColor();
    // On a one-colour pool this ends with m_Color itself, so callers cannot rely on the result
    // being different.
    for (int i = 0; i < 1000 && c == m_Color; ++i) c = GetRandomColor();
    return c;
}

void Item::SetColorRandomOther() {
    SetColor(GetRandomOtherColor());
}

bool Item::CheackNeighbor(const Item* _item) const {
    if (!m_Board || !_item) return false;
    // Compares what the four adjoining cells hold, not positions, so diagonals do not count and a
    // piece its cell has already let go is no neighbour.
    for (Board* n : {m_Board->Top(), m_Board->Bottom(), m_Board->Left(), m_Board->Right()})
        if (n && n->m_item == _item) return true;
    return false;
}

void Item::ResetPosition() {
    if (!m_Board) return;
    Vec3 p = m_Board->GetBoardPos();
    transform()->SetPosition({p.x, p.y, 0});
}

void Item::ResetTransform() {
    ResetPosition();
    transform()->SetLocalScale({1, 1, 1});
    transform()->SetRotationZ(0);
}

bool Item::IsSpecialItem(ItemType type) {
    int t = int(type);
    // Relies on the order of ItemType: a kind inserted between Butterfly and Rainbow becomes
    // special without a change here.
    return (t >= int(ItemType::Butterfly) && t <= int(ItemType::Rainbow)) || type == ItemType::BonusCross ||
           type == ItemType::BonusBomb;
}

bool Item::IsSpecialItem() const {
    return IsSpecialItem(m_ItemType);
}

// ---- Item: the fall ----------------------------------------------------------------------------

engine::Routine Item::DropAnim(Vec3 des, bool Create, bool side, Board* bd, Action onComplete,
                               DROP_DIR drop_Dir) {
    while (m_CreateAnim) co_await engine::WaitForNextFrame();
    // This routine runs on the cell and so outlives the piece's deactivation. OnDisable clears
    // m_CreateAnim, which ends the wait above, and this test then stops a returned piece from
    // falling; onComplete is not called.
    if (!gameObject()->activeInHierarchy()) co_return;
    // Started on the piece so that OnDisable can stop it. DropAnim itself does not wait for the
    // landing; onComplete reports that.
    StartRoutine(m_ItemDrop.Co_ItemDrop(this, des, Create, side, bd, std::move(onComplete), drop_Dir));
}

void Item::ListDropAnim(DROP_DIR drop_Dir) {
    ItemManager::ItemHardness hardness =
        ItemManager::Instance ? ItemManager::Instance->Hardness : ItemManager::ItemHardness::NORMAL;
    if (hardness == ItemManager::ItemHardness::HARD) return;
    const bool vertical = drop_Dir == DROP_DIR::U || drop_Dir == DROP_DIR::D;
    const Vec3 squash{1.1f, 0.9f, 1}, stretch{0.9f, 1.1f, 1};
    engine::Transform* tr = transform();
    // The squashed shape is set at once. A vertical SOFT landing goes from 1.1 by 0.9 through 0.9
    // by 1.1 back to 1 in 0.2 seconds; NORMAL skips the middle shape and takes 0.1.
    tr->SetLocalScale(vertical ? squash : stretch);
    auto seq = engine::Tweens::NewSequence();
    if (hardness == ItemManager::ItemHardness::SOFT)
        seq.Append(
            engine::Tweens::Scale(tr, vertical ? stretch : squash, 0.1f).SetEase(engine::Ease::OutCubic));
    seq.Append(engine::Tweens::Scale(tr, Vec3{1, 1, 1}, 0.1f).SetEase(engine::Ease::OutCubic));
    seq.OnComplete([tr] { tr->SetLocalScale({1, 1, 1}); });
    // Ties the sequence to the transform, so that the Kill in OnDisable finds it.
    seq.SetTarget(tr);
}

// ---- Item: the touch gesture ----------------------------------------------------------------------

bool Item::TouchAllowed() {
    MatchManager* mm = MatchManager::Instance;
    return mm && mm->m_MatchState == MatchState::Playing && mm->m_StepType == StepType::Wait;
}

void Item::OnPointerDown(const engine::PointerEventData&) {
    if (!TouchAllowed()) return;
    // Raised before the touch state is read, so the switch below acts on whatever state the
    // handlers leave.
    RaiseOnClickItem(this);
    MatchManager* mm = MatchManager::Instance;
    if (!mm) return;  // a tap handler may have ended the level
    switch (mm->m_TouchState) {
        case TouchState::Switching:
            Swap_A = this;
            SwitchingTouch = false;
            SwitchStart = true;
            break;
        case TouchState::CashItemUse:
            if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->CashItemUse(m_Board);
            break;
        case TouchState::ZivavUvaDrop:
            Swap_A = this;
            SwitchingTouch = false;
            break;
        case TouchState::NotTouch:
            break;
    }
}

void Item::OnPointerEnter(const engine::PointerEventData&) {
    // Only a held touch moves onto a piece; a mouse passing over the board does not.
    if (!engine::Input::Get().GetButton(engine::PointerButton::Left)) return;
    if (!TouchAllowed()) return;
    MatchManager* mm = MatchManager::Instance;
    switch (mm->m_TouchState) {
        case TouchState::Switching:
            // Crossing a piece that is not a neighbour leaves the gesture armed, so a drag that
            // comes back to a neighbour of Swap_A still swaps.
            if (SwitchStart && Swap_A && Swap_A != this && Swap_A->CheackNeighbor(this)) {
                Swap_B = this;
                SwitchingTouch = true;
                // Disarmed before the call, so one drag makes at most one swap.
                SwitchStart = false;
                mm->Switching(Swap_A, Swap_B);
            }
            break;
        case TouchState::ZivavUvaDrop:
            // No neighbour test here: the last other piece entered becomes Swap_B, and coming back
            // to Swap_A leaves it unchanged.
            if (Swap_A != this) {
                Swap_B = this;
                SwitchingTouch = true;
            }
            break;
        default:
            break;
    }
}

void Item::OnPointerUp(const engine::PointerEventData&) {
    TouchRelease();
}

void Item::TouchRelease() {
    if (!TouchAllowed()) return;
    switch (MatchManager::Instance->m_TouchState) {
        case TouchState::ZivavUvaDrop:
            ZivavUva::ZivavUvaDrop(m_Board);
            break;
        case TouchState::Switching:
            // Lifting the finger before reaching a neighbour cancels the swap.
            SwitchStart = false;
            break;
        default:
            break;
    }
}
