// The in-play screen: layout, goals, moves, the score gauge and the floating texts.
#include "game/presentation/UI_ThreeMatch.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIWidgetTween.h"
#include "game/core/Bezier.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/PlayTexts.h"
#include "game/presentation/TutorialManager.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowManager.h"

using engine::GameObject;
using engine::Vec3;

namespace {

// A null object is skipped, so callers can pass parts that a layout may not have.
void Show(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

// Two pulses share one shape: up to `peak` over `up` seconds, back to 1 over `down`.
void Pulse(engine::Transform* tr, float peak, float up, float down, std::function<void()> done = {}) {
    // With nothing to animate, `done` still runs at once, so work that a caller leaves for the end
    // of the pulse is not lost.
    if (!tr) {
        if (done) done();
        return;
    }
    // Tweens already on this transform go first. Without this, two quick pulses would both drive
    // the scale and it could end away from 1.
    engine::Tweens::Kill(tr);
    engine::Sequence s = engine::Tweens::NewSequence();
    s.Append(engine::Tweens::Scale(tr, peak, up)).Append(engine::Tweens::Scale(tr, 1.0f, down));
    if (done) s.OnComplete(std::move(done));
}

// "{0:N0}": the whole number with group separators.
std::string Grouped(long long v) {
    // The sign is taken off before grouping and put back on return, so the separator count below
    // sees digits alone.
    std::string digits = std::to_string(v < 0 ? -v : v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three. For 1234567 that
        // is at i = 1 (six left) and i = 4 (three left), giving 1,234,567. The test on `i` keeps
        // 123456 from starting with a comma.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return v < 0 ? "-" + out : out;
}

constexpr int kTextStage = 2902;  // "Stage {0}"

// The stage in play, if any.
const Stage* CurrentStage() {
    // Null both without a match manager and while it holds no stage. The pointer leads into the
    // manager's own `m_CSD`, so fetch it again for each use rather than keeping it across a stage
    // change.
    MatchManager* mm = MatchManager::Instance;
    return mm && mm->m_CSD ? &*mm->m_CSD : nullptr;
}

}  // namespace

// --- GoalItem ------------------------------------------------------------------------------

std::string GoalItem::GetMissionSpriteName(MissionKind kind) {
    // clang-format off
    static const char* const kNames[] = {
        "",              "item_01",          "item_02",           "item_03",          "item_04",
        "item_05",       "item_06",          "item_donut",        "item_spiral",      "panel_bread_01",
        "panel_lolly_cage_01", "panel_ice_cage_01", "panel_cracker_rnd", "panel_bottle_01", "panel_s_tree_01",
        "Mission_L",     "Mission_LL",       "Mission_C",         "Mission_LC",       "Mission_CC",
        "Mission_B",     "Mission_BL",       "Mission_BC",        "Mission_BB",       "Mission_R",
        "Mission_LR",    "Mission_CR",       "Mission_BR",        "Mission_RR",       "Mission_TimeBomb",
        "panel_wafer_01", "Food_01",         "Food_02",           "Food_03",          "Food_04",
        "Food_05",       "Food_06",          "Mission_Bear",      "panel_icecream_01", "panel_jam",
        "panel_Stele",
    };
    // clang-format on
    const int v = int(kind);
    // The table is indexed by the kind's number, so its order must follow the enum. Entry 0 is a
    // filler, and a number outside the table gives an empty name instead of reading past the end.
    if (v < 1 || v >= int(std::size(kNames))) return "";
    return kNames[v];
}

std::string GoalItem::IconSpriteName(MissionKind kind) {
    static const char* const kPieces[] = {"piece_red", "piece_yellow", "piece_green", "piece_blue", "piece_purple", "piece_orange"};
    const int v = int(kind);
    // Kinds 1 to 6 show the board piece itself, so kind 1 gives "piece_red" and not the table's
    // "item_01". From 7 on the table decides, so kind 7 gives "item_donut".
    if (v >= 1 && v <= 6) return kPieces[v - 1];
    return GetMissionSpriteName(kind);
}

void GoalItem::Awake() {
    if (m_HitEffect) m_HitEffect->Stop(true);
}

void GoalItem::SetSprite(MissionKind kind) {
    if (m_Sprite) m_Sprite->SetSprite(IconSpriteName(kind));
}

// Fills a goal slot and places it by how many goals the stage shows. `index` is the slot's place
// in the list and `totalcnt` the number of goals shown.
void GoalItem::SetInfo(const MissionInfo& info, int index, int totalcnt) {
    m_Info = info;
    SetSprite(info.kind);
    if (m_Label) m_Label->gameObject()->SetActive(true);
    if (m_Check) m_Check->gameObject()->SetActive(false);
    SetLabel(info.count, false);

    // The slot's own `m_LocalPos` is the default and stays in force for four goals.
    Vec3 pos = m_LocalPos;
    UI_ThreeMatch* ui = UI_ThreeMatch::Instance;
    // Reads the stored home position of another slot, not its current transform, so the result
    // does not depend on which slots have already been moved. A slot that does not exist gives the
    // origin.
    auto home = [ui](int slot) {
        return ui && slot < int(ui->m_listGoalItem.size()) && ui->m_listGoalItem[size_t(slot)]
                   ? ui->m_listGoalItem[size_t(slot)]->m_LocalPos
                   : Vec3{};
    };
    // One goal sits in the middle. Two keep their own columns but share the height 4. With three,
    // the first is centred on its own row and the goals at index 1 and 2 take the homes of slots 2
    // and 3.
    if (totalcnt == 1) {
        pos = {0, 4, 0};
    } else if (totalcnt == 2) {
        pos = {m_LocalPos.x, 4, 0};
    } else if (totalcnt == 3) {
        if (index == 0) pos = {0, m_LocalPos.y, 0};
        else pos = home(index + 1);
    }
    transform()->SetLocalPosition(pos);
}

// A count of zero or less means the goal is met: the number is hidden and the check mark takes its
// place. `eff` plays the hit effect, and without it a running effect is stopped.
void GoalItem::SetLabel(int num, bool eff) {
    const bool counting = num > 0;
    if (m_Label) {
        m_Label->gameObject()->SetActive(counting);
        if (counting) m_Label->SetText(std::to_string(num));
    }
    if (m_Check) m_Check->gameObject()->SetActive(!counting);
    if (m_HitEffect) {
        if (eff) m_HitEffect->Play();
        else m_HitEffect->Stop();
    }
}

std::string GoalItem::LabelText() const {
    // A met goal hides its label but leaves the old number in it, so a hidden label must read as
    // empty here.
    if (!m_Label || !m_Label->gameObject()->activeSelf()) return "";
    return m_Label->text();
}

// --- the screen ------------------------------------------------------------------------------

UI_ThreeMatch::UI_ThreeMatch() {
    m_GameState = GAMESTATE::ThreeMatch;
    Instance = this;
}

UI_ThreeMatch::~UI_ThreeMatch() {
    // The pointer is cleared only while it still names this screen, so destroying an old screen
    // does not unregister a newer one.
    if (Instance == this) Instance = nullptr;
}

void UI_ThreeMatch::Awake() {
    // The piece on offer for a rewarded ad: drawn once here and again after each reward.
    m_adRewardItem = engine::Random::Logic().Range(0, 5);
    // Entry 0 is the fallback and 1 to 6 belong to the piece colours, which is how ScoreText
    // indexes the list. A list that already has entries is kept.
    if (m_ScoreTextSetting.empty()) m_ScoreTextSetting.resize(7);
}

void UI_ThreeMatch::OnEnable() {
    // The pools are made on the first enable, and later enables skip this.
    if (!m_poolsMade) {
        m_poolsMade = true;
        MakePools();
    }
}

void UI_ThreeMatch::OnDisable() {
    ClearMissionItemAnim();
    if (AdManager* ads = AdManager::Instance) ads->Banner_Top_Hide();
}

void UI_ThreeMatch::MakePools() {
    ObjectPool* pool = ObjectPool::Instance;
    if (!pool) return;
    if (engine::Scene::HasTemplate(PF_GetMissionItem)) pool->CreatePool(PF_GetMissionItem, 10);
    // Without a match manager the score texts count as switched on. The large pool of 90 is left
    // out when they are off.
    const bool scores = !MatchManager::Instance || MatchManager::Instance->ShowScoreText;
    if (scores && engine::Scene::HasTemplate(PF_ScoreText)) pool->CreatePool(PF_ScoreText, 90);
}

// Gives a pooled object placed under the HUD panel, or null when the pool, the panel or the
// template is missing. Callers must handle null, and most of them carry on with their sound or
// timing without the picture.
GameObject* UI_ThreeMatch::TakeFromPool(const std::string& templ) {
    if (!ObjectPool::Instance || !m_objPanel || !engine::Scene::HasTemplate(templ)) return nullptr;
    GameObject* go = ObjectPool::Instance->GetObject(templ, m_objPanel->transform());
    if (!go) return nullptr;
    go->SetLayer(m_objPanel->layer(), true);
    // Pooled objects can come back with the scale their last animation left, so it is reset for
    // the next user.
    go->transform()->SetLocalScale({1, 1, 1});
    return go;
}

void UI_ThreeMatch::StartUI() {
    Show(m_threeMatchObject, true);
}

void UI_ThreeMatch::EndUI() {
    if (m_threeMatchObject) m_threeMatchObject->SetActive(false);
}

// Takes a board position through the match camera to the HUD camera's world, flattened to z = 0.
// Without both cameras the board's x and y are passed on unchanged.
Vec3 UI_ThreeMatch::BoardToHud(Vec3 boardWorld) const {
    GameManager* gm = GameManager::Instance;
    if (!gm || !gm->m_matchCamera || !gm->m_uICamera) return {boardWorld.x, boardWorld.y, 0};
    Vec3 p = engine::Camera::ConvertWorldPoint(*gm->m_matchCamera, *gm->m_uICamera, boardWorld);
    p.z = 0;
    return p;
}

// The reverse trip of BoardToHud: two HUD marker points are taken into the board's world to give
// the height range between them. On false neither output has been written.
bool UI_ThreeMatch::BoardSpan(float& yTop, float& yBottom) const {
    GameManager* gm = GameManager::Instance;
    if (!m_topPoint || !m_bottomPoint || !gm || !gm->m_matchCamera || !gm->m_uICamera) return false;
    yTop = engine::Camera::ConvertWorldPoint(*gm->m_uICamera, *gm->m_matchCamera, m_topPoint->position()).y;
    yBottom = engine::Camera::ConvertWorldPoint(*gm->m_uICamera, *gm->m_matchCamera, m_bottomPoint->position()).y;
    return true;
}

void UI_ThreeMatch::SetBackground(int stage) {
    const int n = int(m_BackSpriteName.size());
    if (n == 0) return;
    // The picture changes every ten stages: 1 to 10 give index 0 and 11 to 20 give index 1. With
    // three pictures, stage 31 is back at 0.
    int i = ((stage - 1) / 10) % n;
    // The remainder of a negative number is negative in C++, so it is shifted back into the list's
    // range.
    if (i < 0) i += n;
    m_background = i;
    if (m_Background) m_Background->SetSprite(m_BackSpriteName[size_t(i)]);
}

void UI_ThreeMatch::UI_Init() {
    // Goal flights remember this number when they start. Raising it here makes FlyTo drop the
    // action of a flight begun before this set-up, so an old flight cannot change the new stage's
    // goals.
    ++m_setupGeneration;
    CashItemInit();
    for (int i = 0; i < kCashItems; ++i) CashItemUpdate(i);
    for (int& c : m_cashUseCnt) c = 0;
    Show(m_Block, false);
    Show(m_zivavUvaText, false);
    ClearMissionItemAnim();
    // A stage start disarms the booster and forgets a booster still in its animation.
    if (SelectCashItem != CashItem::None) CashItemSelect(CashItem::None);
    m_CashItemBusy = false;
    SetAdBtn(false);
    MovesAnimationSetting(false);
    m_lastComboText = 0;
    m_lastComboBanner = -1;
    if (AdManager* ads = AdManager::Instance) ads->Init();
    StartBanner();
}

void UI_ThreeMatch::MissionInit(const std::vector<MissionInfo>& list) {
    if (FirebaseManager* fb = FirebaseManager::Instance) fb->LogScreen("ThreeMatch Screen ", MatchManager::Instance ? MatchManager::Instance->m_StageIndex : 0);
    if (m_stage && MatchManager::Instance) m_stage->SetText(ui::Format(ui::Text(kTextStage), MatchManager::Instance->GetStageText()));
    // The loader keeps at most four goals; a longer list still shows only the four slots.
    m_missionSlots.assign(list.begin(), list.begin() + long(std::min<size_t>(list.size(), kGoalSlots)));
    // All slots go dark first, otherwise a stage with fewer goals would keep slots of the one
    // before.
    for (GoalItem* g : m_listGoalItem)
        if (g) g->gameObject()->SetActive(false);
    const int shown = int(m_missionSlots.size());
    for (int i = 0; i < shown && i < int(m_listGoalItem.size()); ++i) {
        GoalItem* g = m_listGoalItem[size_t(i)];
        if (!g) continue;
        g->gameObject()->SetActive(true);
        g->SetInfo(m_missionSlots[size_t(i)], i, shown);
    }
    if (m_GoalGrid) m_GoalGrid->Reposition();
}

void UI_ThreeMatch::MissionUpdate(int index, const MissionInfo& info) {
    if (index < 0 || index >= int(m_missionSlots.size())) return;
    // The stored goal is updated even if no slot item exists to draw it, so the data stays right
    // without the picture.
    m_missionSlots[size_t(index)] = info;
    if (index >= int(m_listGoalItem.size()) || !m_listGoalItem[size_t(index)]) return;
    GoalItem* g = m_listGoalItem[size_t(index)];
    g->m_Info = info;
    g->SetLabel(info.count, true);
    Pulse(g->transform(), 1.2f, 0.1f, 0.05f);
}

engine::Routine UI_ThreeMatch::FlyTo(GameObject* sprite, Vec3 from, Vec3 control, int index, float speed,
                                     int generation, std::function<void()> action) {
    // The flight spans many frames and the sprite may be destroyed meanwhile, so it is looked up
    // through its handle each time. The flight runs its full length without a sprite too, so
    // `action` still comes at the end.
    const engine::ObjectHandle h = sprite ? sprite->handle() : engine::ObjectHandle{};
    // The target is read once at the start, so a slot that moves later is not followed. If the
    // slot does not exist, the path curves out and returns to its starting point.
    Vec3 to = from;
    if (index >= 0 && index < int(m_listGoalItem.size()) && m_listGoalItem[size_t(index)])
        to = m_listGoalItem[size_t(index)]->transform()->position();
    float t = 0;
    while (true) {
        // `speed` is the share of the path covered per frame, and it grows as the flight goes on.
        // From 0.025 at 60 frames a second, `t` passes 1 on the 36th frame instead of about the
        // 40th. The growth also brings a flight that starts at speed 0 to its end.
        speed += engine::Time::deltaTime() * 0.01f;
        t += speed;
        if (t > 1) break;
        if (GameObject* go = h.Get()) {
            go->transform()->SetRotationZ(t * 360.0f);
            go->transform()->SetPosition(Bezier::Bezier2(from, control, to, t));
        }
        co_await engine::WaitForNextFrame();
    }
    if (GameObject* go = h.Get()) {
        if (ObjectPool::Instance) ObjectPool::Instance->Restore(go);
        // Taken off the list so that a later ClearMissionItemAnim does not return the same sprite
        // a second time.
        std::erase(m_loadedMissionItemTemps, go);
    }
    // A flight of an earlier set-up lands on nothing: its goal list is gone.
    if (generation == m_setupGeneration && action) action();
}

engine::Routine UI_ThreeMatch::GetMissionItemAnim(GameObject* target, int index, MissionKind kind, int sequence,
                                                  bool scale, std::function<void()> action) {
    // Read before the first wait, so a set-up that happens during the pop below already makes this
    // flight an old one.
    const int generation = m_setupGeneration;
    GameObject* sprite = TakeFromPool(PF_GetMissionItem);
    // The start point is also fixed before any wait, since the target may be gone by the time the
    // flight begins. Without a target the board's origin is used.
    const Vec3 from = BoardToHud(target ? target->transform()->position() : Vec3{});
    Vec3 to = from;
    if (index >= 0 && index < int(m_listGoalItem.size()) && m_listGoalItem[size_t(index)])
        to = m_listGoalItem[size_t(index)]->transform()->position();
    if (sprite) {
        if (auto* s = sprite->GetComponent<engine::UISprite>()) s->SetSprite(GoalItem::IconSpriteName(kind), true);
        m_loadedMissionItemTemps.push_back(sprite);
        sprite->transform()->SetRotationZ(0);
        sprite->transform()->SetPosition(from);
    }
    const Vec3 control{engine::Random::Looks().Range(-1.0f, 1.0f), (from.y + to.y) / 2, 0.1f};
    // Later sprites of a group start slower, so they land one after another: sequence 0 starts at
    // 0.025 and sequence 3 at 0.016. From sequence 9 the formula would go negative and is held at
    // 0, leaving the flight to FlyTo's acceleration.
    const float speed = std::max(0.0f, 0.025f - 0.003f * float(sequence));
    // The pop adds 0.7 s before the flight. Both waits run without a sprite as well, so the goal's
    // count changes at the same moment either way.
    if (scale) {
        if (sprite) engine::Tweens::Scale(sprite->transform(), 1.5f, 0.2f).SetEase(engine::Ease::OutQuart);
        co_await engine::WaitForSeconds(0.5f);
        if (GameObject* go = sprite; go && !go->isDestroyed())
            engine::Tweens::Scale(go->transform(), 1.0f, 0.2f).SetEase(engine::Ease::InQuart);
        co_await engine::WaitForSeconds(0.2f);
    }
    co_await FlyTo(sprite, from, control, index, speed, generation, std::move(action));
}

engine::Routine UI_ThreeMatch::GetMissionItemAnim_Stele(GameObject* target, int index, MissionKind kind,
                                                        int sequence, bool scale, int steletype,
                                                        std::function<void()> action) {
    const int generation = m_setupGeneration;
    GameObject* sprite = TakeFromPool(PF_GetMissionItem);
    const Vec3 from = BoardToHud(target ? target->transform()->position() : Vec3{});
    bool shaking = false;
    if (sprite) {
        // These goals have a picture per type, named by the kind's sprite plus "_0" and the type.
        // Type 2 of "panel_Stele" gives "panel_Stele_02", so the scheme fits types of one digit.
        if (auto* s = sprite->GetComponent<engine::UISprite>())
            s->SetSprite(GoalItem::GetMissionSpriteName(kind) + "_0" + std::to_string(steletype), true);
        m_loadedMissionItemTemps.push_back(sprite);
        sprite->transform()->SetPosition(from);
        sprite->transform()->SetRotationZ(0);
        sprite->transform()->SetLocalScale({1, 1, 1});
        if (scale) engine::Tweens::Scale(sprite->transform(), 1.3f, 0.2f);
        engine::Transform* tr = sprite->transform();
        shaking = true;
        engine::Tweens::NewSequence()
            .Append(engine::Tweens::RotateZ(tr, -10, 0.1f).SetEase(engine::Ease::Linear))
            .Append(engine::Tweens::RotateZ(tr, 10, 0.1f).SetEase(engine::Ease::Linear).SetLoops(6, engine::LoopType::Yoyo))
            .Append(engine::Tweens::RotateZ(tr, 0, 0.1f).SetEase(engine::Ease::Linear))
            .OnComplete([&shaking] { shaking = false; });
    }
    // The shake lasts 0.8 s; a recalled sprite's shake is waited out the same way.
    float waited = 0;
    while (shaking && waited < 0.8f + 1e-3f) {
        co_await engine::WaitForNextFrame();
        waited += engine::Time::deltaTime();
    }
    shaking = false;
    if (sprite && !sprite->isDestroyed() && scale) engine::Tweens::Scale(sprite->transform(), 1.0f, 0.2f);
    SoundManager::Instance()->PlayEffect("object_down");
    Vec3 to = from;
    if (index >= 0 && index < int(m_listGoalItem.size()) && m_listGoalItem[size_t(index)])
        to = m_listGoalItem[size_t(index)]->transform()->position();
    Vec3 cam{};
    if (GameManager::Instance && GameManager::Instance->m_uICamera)
        cam = GameManager::Instance->m_uICamera->transform()->position();
    // The control point lies 0.9 to the right of the HUD camera, so these flights bow to the same
    // side, unlike the random curve of GetMissionItemAnim.
    const Vec3 control{cam.x + 0.9f, (from.y + to.y) / 2 + cam.y, cam.z};
    // The same staggering as in GetMissionItemAnim from a slower start: sequence 2 gives 0.014,
    // and from sequence 7 the value is held at 0.
    const float speed = std::max(0.0f, 0.02f - 0.003f * float(sequence));
    co_await FlyTo(sprite, from, control, index, speed, generation, std::move(action));
}

void UI_ThreeMatch::ClearMissionItemAnim() {
    ObjectPool* pool = ObjectPool::Instance;
    if (!pool || m_loadedMissionItemTemps.empty()) return;
    // While the pool is inactive the sprites are just hidden. The list is kept on purpose, so the
    // next call with an active pool can still return them.
    if (!pool->gameObject()->activeInHierarchy()) {
        for (GameObject* go : m_loadedMissionItemTemps)
            if (go && !go->isDestroyed()) go->SetActive(false);
        return;
    }
    for (GameObject* go : m_loadedMissionItemTemps)
        if (go && !go->isDestroyed()) pool->Restore(go);
    m_loadedMissionItemTemps.clear();
}

void UI_ThreeMatch::MoveLimitSetting(int cnt) {
    // The count is stored at once, but the label changes when the pulse ends about 0.15 s later.
    // Code that needs the current number must read the field and not the label.
    m_moveCount = cnt;
    // Fewer than six moves counts as low, except in bonus time, when running down is no warning to
    // the player.
    m_lowMoves = cnt < 6 && !(MatchManager::Instance && MatchManager::Instance->m_MatchState == MatchState::BonusTime);
    if (!m_moveLabel) return;
    engine::ObjectHandle h = gameObject()->handle();
    Pulse(m_moveLabel->transform(), cnt < 6 ? 1.5f : 1.2f, 0.1f, 0.05f, [this, h, cnt] {
        // The pulse ends after this call has returned, so the screen and the label are checked
        // again before they are used.
        if (!h.Get() || !m_moveLabel) return;
        m_moveLabel->SetText(std::to_string(cnt));
        MovesAnimationSetting(cnt < 6);
    });
}

void UI_ThreeMatch::MovesAnimationSetting(bool useFast) {
    // Bonus time overrides the request, so the warning look is taken off even when the caller asks
    // for it.
    const bool warn = useFast && !(MatchManager::Instance && MatchManager::Instance->m_MatchState == MatchState::BonusTime);
    if (!m_moveLabel) return;
    if (warn) {
        if (m_movesScale) m_movesScale->SetEnabled(true);
        if (m_movesRotate) m_movesRotate->SetEnabled(true);
        m_moveLabel->SetColor(m_movesWarningColor);
        m_moveLabel->SetEffectColor(m_movesWarningEffectColor);
    } else {
        if (m_movesScale) m_movesScale->SetEnabled(false);
        if (m_movesRotate) m_movesRotate->SetEnabled(false);
        // Switching the tweens off leaves the label at whatever size and angle they had reached,
        // so both are put back after that.
        m_moveLabel->transform()->SetLocalScale({1, 1, 1});
        m_moveLabel->transform()->SetRotationZ(0);
        m_moveLabel->SetColor(m_movesColor);
        m_moveLabel->SetEffectColor(m_movesEffectColor);
    }
}

void UI_ThreeMatch::MoveWarning() {
    ++m_moveWarnings;
    // The picture is optional: without its template nothing is drawn, while the tally above and
    // the delayed sound below still happen.
    if (GameObject* fx = TakeFromPool(PF_MoveWarning)) fx->transform()->SetLocalPosition({0, 0, 0});
    Invoke([] { SoundManager::Instance()->PlayEffect("5move_reminder"); }, 0.5f);
}

void UI_ThreeMatch::MoveCountAni(int count, std::function<void()> endCall) {
    m_moveBadges.push_back(count);
    if (m_moveCountLable) m_moveCountLable->SetText("+" + std::to_string(count));
    if (!m_moveCountAni) {
        // Without a badge to animate, the callback waits 0.8 s, the length of the animation below
        // (0.3 + 0.2 + 0.3), so the caller's timing is the same.
        if (endCall) Invoke(std::move(endCall), 0.8f);
        return;
    }
    m_moveCountAni->SetActive(true);
    engine::Transform* tr = m_moveCountAni->transform();
    engine::ObjectHandle h = m_moveCountAni->handle();
    engine::Tweens::NewSequence()
        .Append(engine::Tweens::Scale(tr, 3.0f, 0.3f).SetEase(engine::Ease::OutCubic))
        .AppendInterval(0.2f)
        .Append(engine::Tweens::Scale(tr, 0.0f, 0.3f).SetEase(engine::Ease::InCubic))
        .OnComplete([h, endCall = std::move(endCall)] {
            // The badge may be gone when the sequence ends. It is then left alone, but `endCall`
            // still runs because the caller may be waiting for it.
            if (GameObject* go = h.Get()) go->SetActive(false);
            if (endCall) endCall();
        });
}

engine::Routine UI_ThreeMatch::StageClearEvent() {
    if (!m_StageClear) {
        // No banner drawn: the bonus time still waits as long as the banner would show.
        co_await engine::WaitForSeconds(3.0f);
        co_return;
    }
    m_StageClear->SetActive(true);
    // Three seconds is the fallback. An animator that reports a positive length for its current
    // state replaces it, so the banner stays up as long as its own animation.
    float wait = 3.0f;
    if (auto* an = m_StageClear->GetComponentInChildren<engine::Animator>()) {
        const float len = an->CurrentState().length;
        if (len > 0) wait = len;
    }
    co_await engine::WaitForSeconds(wait);
    if (m_StageClear) m_StageClear->SetActive(false);
}

GameObject* UI_ThreeMatch::MatchPauseOverlay() {
    // Made on first request, hidden, as a child of this screen. Later calls return the same
    // object, and showing it is left to the caller.
    if (!m_MatchPause) {
        m_MatchPause = GameObject::Create("MatchPause", transform());
        m_MatchPause->SetActive(false);
    }
    return m_MatchPause;
}

void UI_ThreeMatch::ZivavUva_Select(bool show) {
    // An armed booster needs the block as well, so hiding the text must not take the block away
    // while one is selected.
    Show(m_Block, show || SelectCashItem != CashItem::None);
    Show(m_zivavUvaText, show);
}

void UI_ThreeMatch::ButtonClick(GameObject* obj) {
    if (!obj) return;
    const std::string& name = obj->name();
    if (name == "Pause") {
        MatchManager* mm = MatchManager::Instance;
        // Pausing is accepted only while the board waits for input and no swap is under way, so
        // the window cannot open in the middle of a board step.
        if (!mm || mm->m_StepType != StepType::Wait || mm->isSwitching) return;
        if (TutorialManager::Instance && TutorialManager::Instance->isTutorial) return;
        if (WindowManager::instance) WindowManager::instance->Open(WindowIds::pause_window);
        return;
    }
    // Button names count from 1 and boosters from 0, so "C_Item1" is booster 0. Renaming these
    // objects would cut them off from their boosters.
    for (int i = 0; i < kCashItems; ++i)
        if (name == "C_Item" + std::to_string(i + 1)) {
            // A booster still under its lock cover takes no press.
            if (m_cashItemCovers[size_t(i)] && m_cashItemCovers[size_t(i)]->activeSelf()) return;
            SelectCashItemObject = obj;
            const CashItem c = CashItem(i);
            // Pressing the booster that is already armed disarms it.
            CashItemSelect(SelectCashItem == c ? CashItem::None : c);
            return;
        }
}

// --- score gauge and stars -------------------------------------------------------------------

void UI_ThreeMatch::ScoreUIInit() {
    Show(m_star1, false);
    Show(m_star2, false);
    Show(m_star3, false);
    if (m_scoreGauge) m_scoreGauge->SetFillAmount(0);
    if (m_scoreLabel && m_scoreLabel->enabled()) m_scoreLabel->SetText("0");
    const Stage* st = CurrentStage();
    // The third threshold is the divisor below, so a stage without one must stop here.
    if (!st || st->scoreStar3 == 0) return;
    // Star thresholds are kept as shares of the third one: 1000, 2000 and 4000 points give 0.25
    // and 0.5. The same shares place the markers here and decide in ScoreUpdate when a star
    // lights, so marker and star agree.
    Start1_Score_Percent = float(st->scoreStar1) / float(st->scoreStar3);
    ScoreFillAmountToPosition(Start1_Score_Percent, m_score1);
    Start2_Score_Percent = float(st->scoreStar2) / float(st->scoreStar3);
    ScoreFillAmountToPosition(Start2_Score_Percent, m_score2);
    ScoreFillAmountToPosition(1, m_score3);
}

void UI_ThreeMatch::ScoreFillAmountToPosition(float fillAmount, engine::Transform* target) {
    if (!target || !m_scoreGauge) return;
    const float w = m_scoreGauge->width();
    // Zero is the gauge's centre, so a fill of 0 is half a width to the left and 1 half a width to
    // the right. At width 400, a fill of 0.25 lands at -100. The marker's parent must therefore be
    // centred on the gauge.
    target->SetLocalPosition({-w / 2 + w * fillAmount, 0, 0});
}

void UI_ThreeMatch::SetStar(GameObject* star) {
    // The score tween calls this on each step once a threshold is passed. Ignoring a star that is
    // already lit keeps its pop from restarting.
    if (!star || star->activeSelf()) return;
    star->SetActive(true);
    star->transform()->SetLocalScale({2, 2, 1});
    engine::Tweens::Scale(star->transform(), 1.0f, 0.3f).SetEase(engine::Ease::InQuad);
}

void UI_ThreeMatch::ScoreUpdate(int score) {
    m_updateScore = float(score);
    // `m_score` takes the new value at once, while `m_currentScore` is the displayed value that
    // runs after it.
    m_score = std::max(score, 0);
    // A score of zero or less is a reset: the stars go out and a running count is stopped, so it
    // cannot light them again.
    if (score <= 0) {
        m_bScoreUpdate = false;
        m_currentScore = m_updateScore = 0;
        Show(m_star1, false);
        Show(m_star2, false);
        Show(m_star3, false);
        m_tweenScore.Kill(false);
        return;
    }
    // A count still running gets a new end value. A second tween beside it would have both writing
    // the label, the gauge and `m_currentScore`.
    if (m_bScoreUpdate && m_tweenScore.IsValid()) {
        m_tweenScore.ChangeEndValue(float(score), true);
        return;
    }
    m_bScoreUpdate = true;
    engine::ObjectHandle h = gameObject()->handle();
    // Counting starts from the value now shown, so the number carries on without a jump.
    m_tweenScore = engine::Tweens::To([this] { return m_currentScore; },
                                      [this](float v) {
                                          if (m_scoreLabel && m_scoreLabel->enabled())
                                              m_scoreLabel->SetText(Grouped(std::llround(v)));
                                          m_currentScore = v;
                                          const Stage* st = CurrentStage();
                                          // A stage without a third threshold shows a full gauge at any score.
                                          float f = st && st->scoreStar3 > 0 ? v / float(st->scoreStar3) : 1.0f;
                                          // The stars follow the counted value and not the final
                                          // score, so each lights as the gauge reaches its marker.
                                          if (f >= Start1_Score_Percent) SetStar(m_star1);
                                          if (f >= Start2_Score_Percent) SetStar(m_star2);
                                          if (f >= 1) {
                                              SetStar(m_star3);
                                              // The score may run past the third threshold, but
                                              // the gauge stops at full.
                                              f = 1;
                                          }
                                          if (m_scoreGauge) m_scoreGauge->SetFillAmount(f);
                                      },
                                      float(score), 0.3f, h)
                       .OnComplete([this, h] {
                           if (h.Get()) m_bScoreUpdate = false;
                       });
}

std::string UI_ThreeMatch::ScoreLabelText() const {
    // Without a label the counted value is formatted the same way, so during a count this too
    // gives the number in progress.
    return m_scoreLabel ? m_scoreLabel->text() : Grouped(std::llround(m_currentScore));
}

// --- floating texts --------------------------------------------------------------------------

void UI_ThreeMatch::ScoreText(int score, Vec3 pos, ColorType color) {
    GameObject* go = TakeFromPool(PF_ScoreText);
    if (!go) return;
    auto* label = go->GetComponent<engine::UILabel>();
    const int c = int(color);
    // Colours 1 to 6 use their own entry if the list has it, and other values fall back to entry
    // 0.
    const ScoreTextSettting set = m_ScoreTextSetting.empty()
                                      ? ScoreTextSettting{}
                                      : m_ScoreTextSetting[size_t(c >= 1 && c <= 6 && c < int(m_ScoreTextSetting.size()) ? c : 0)];
    if (label) {
        label->SetText(std::to_string(score));
        // Set on each use, because a text from the pool still carries the faded colour of its last
        // flight.
        label->SetColor(set.color);
        label->SetEffectColor(set.effectColor);
    }
    engine::Transform* tr = go->transform();
    tr->SetPosition(BoardToHud(pos));
    tr->SetLocalScale({0, 0, 1});
    // The main chain grows the text for 0.5 s, settles it for 0.3 s and holds for 2 s, so it
    // returns to the pool after 2.8 s. The inserted tweens overlap it: the rise runs from 0.5 to
    // 0.9 s and the fade from 0.7 to 1.0 s.
    engine::Sequence s = engine::Tweens::NewSequence();
    s.Append(engine::Tweens::Scale(tr, 1.2f, 0.5f).SetEase(engine::Ease::OutBounce))
        .Append(engine::Tweens::Scale(tr, 1.0f, 0.3f).SetEase(engine::Ease::InBounce))
        .AppendInterval(2.0f)
        .Insert(0.5f, engine::Tweens::MoveBy(tr, {0, 0.1f, 0}, 0.4f).SetEase(engine::Ease::OutBounce));
    if (label)
        s.Insert(0.7f, engine::Tweens::AlphaTo([label] { return label->color(); },
                                               [label](engine::Color col) { label->SetColor(col); }, 0.0f, 0.3f,
                                               go->handle()));
    const engine::ObjectHandle h = go->handle();
    s.OnComplete([h] {
        if (GameObject* g = h.Get(); g && ObjectPool::Instance) ObjectPool::Instance->Restore(g);
    });
}

bool UI_ThreeMatch::SetComboText(int combo) {
    // Combos up to 3 pass without praise, and the false result tells the caller that nothing was
    // shown or played.
    if (combo <= 3 || !m_UseComboText) return false;
    static const char* const kSounds[] = {"compose_well_done", "compose_perfect",  "compose_victory",
                                          "compose_fantastic", "compose_amazing", "compose_follow me"};
    // Combo 4 gives banner 0 and combo 9 gives banner 5, where longer combos stay. The same number
    // picks the sound, so the limit must match the last index of `kSounds`.
    const int banner = std::min(combo - 4, 5);
    m_lastComboText = combo;
    m_lastComboBanner = banner;
    if (GameObject* go = TakeFromPool(PF_ComboText))
        if (auto* ct = go->GetComponent<ComboText>()) ct->Play(banner);
    SoundManager::Instance()->PlayEffect(kSounds[banner]);
    return true;
}

void UI_ThreeMatch::SetShuffling() {
    // Counted even when the notice cannot be drawn, so the tally shows how often a shuffle was
    // announced.
    ++m_shuffleNotices;
    if (GameObject* go = TakeFromPool(PF_ShufflingText))
        if (auto* t = go->GetComponent<AniText>()) t->Play();
}

void UI_ThreeMatch::SetBonusTime() {
    ++m_bonusTimeBanners;
    // The banner object and its text component are both optional, and without either the call just
    // leaves the count raised.
    if (GameObject* go = TakeFromPool(PF_BonusTime))
        if (auto* t = go->GetComponent<AniText>()) t->Play();
}
