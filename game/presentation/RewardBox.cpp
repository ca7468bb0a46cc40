/*
 * Rolls at stage start whether a reward box comes, counts down to it, flies it across the screen
 * and, on a tap, opens the advertisement window with its reward. Init arms the stage by setting
 * Count below MaxCount; Update then counts play time and calls PlayRewardBox, which draws a table
 * row by weight and starts the tween. The row stays in m_CurrentReward until the tap reads it.
 * isPaly marks a running flight and stops the count-down meanwhile. BuildRewardBox assembles the
 * objects and hands the component to the match manager.
 */
#include "game/presentation/RewardBox.h"

#include <cctype>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UISprite.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/TableDataManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/TutorialManager.h"
#include "game/services/FirebaseManager.h"
#include "game/ui/AdRewardWindow.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowManager.h"

using namespace engine;

namespace {

constexpr int kTextTitle = 80;
constexpr int kTextInfo = 81;
// The flight runs along x from +650 through 0 to -650, in the local units of the box's root.
constexpr float kEdgeX = 650;

std::vector<FreeBox>* Rows() {
    return &TableDataManager::Instance()->m_FreeBoxlist;
}

}  // namespace

void RewardBox::Awake() {
    // The box draws from a stream of its own, split off the game's seed without drawing from
    // it: a seeded game plays the same board, and the same effects, whether or not a box comes.
    m_random = Random::Logic();
    // Next() advances the copy, so the game's own stream stays where it was. The xor keeps this
    // seed different from the number that stream will hand out next.
    m_random.Seed(m_random.Next() ^ 0x5EEDB0C5ull);
}

void RewardBox::OnEnable() {
    Init();
}

void RewardBox::Init() {
    MatchManager* mm = MatchManager::Instance;
    const int draw = m_random.Range(0, 100);
    // Range leaves out its upper end, so draw is 0 to 99 and a Percentage of 7 accepts 0 to 6.
    // Without a match manager the stage gets no box.
    const bool lucky = draw < Percentage && mm && mm->m_StageIndex > 22;
    if (lucky) {
        m_Time = 0;
        Count = 0;
    } else {
        // A full Count is how a stage without a box is marked: Update returns on it before
        // counting any time.
        Count = MaxCount;
    }
    // The flight's completion callback is what normally clears isPaly and hides the box. A flight
    // cut off here has both done directly below, and the carrier goes back to the right edge.
    m_Sequence.Kill();
    m_StartDelayTiem = m_random.Range(m_StartDelayTiemMin, m_StartDelayTiemMax);
    if (m_ShaftObj) m_ShaftObj->transform()->SetLocalPosition({kEdgeX, 0, 0});
    isPaly = false;
    if (m_RewardBoxObj) m_RewardBoxObj->SetActive(false);
    m_CurrentReward = nullptr;
}

void RewardBox::Update() {
    if (isPaly || Count >= MaxCount) return;
    if (TutorialManager::Instance && TutorialManager::Instance->isTutorial) return;
    m_Time += Time::deltaTime();
    MatchManager* mm = MatchManager::Instance;
    // m_Time keeps growing while the board is busy, so a delay that runs out in the middle of a
    // move launches the box on the first waiting frame.
    if (m_Time > float(m_StartDelayTiem) && mm && mm->m_StepType == StepType::Wait &&
        mm->m_MatchState == MatchState::Playing)
        PlayRewardBox(false);
}

bool RewardBox::ChooseCurrentReward(bool isMoveChoose) {
    m_CurrentReward = nullptr;
    std::vector<FreeBox>& rows = *Rows();
    int total = 0;
    for (FreeBox& r : rows) {
        // The running sums are written into the table rows themselves, and a negative weight
        // counts as 0. Weights 10, 0 and 30 give sums 10, 10 and 40.
        total += std::max(0, isMoveChoose ? r.rate2 : r.rate1);
        (isMoveChoose ? r.accumulateRate2 : r.accumulateRate1) = total;
    }
    // No rows, or no weight on any of them: nothing to draw, so no box.
    if (total <= 0) return false;
    // With sums 10, 10 and 40, a is 0 to 39: 0 to 9 picks the first row and 10 to 39 the third. A
    // row of weight 0 repeats the sum before it and so cannot be picked.
    const int a = m_random.Range(0, total);
    for (const FreeBox& r : rows)
        if (a < (isMoveChoose ? r.accumulateRate2 : r.accumulateRate1)) {
            // This points into the table's own vector, so it holds only as long as those rows are
            // not rebuilt or moved.
            m_CurrentReward = &r;
            return true;
        }
    return false;
}

bool RewardBox::PlayRewardBox(bool isMoveChoose) {
    m_Time = 0;
    m_Sequence.Kill();
    // The longer delay matters only when MaxCount is above 1: a first delay of 40 s makes the next
    // one 43 s, counted from 0 after the flight. Init draws a fresh delay.
    m_StartDelayTiem += m_ExtensionDelayTiem;
    Count += 1;
    if (!ChooseCurrentReward(isMoveChoose)) {
        engine::Log::Info("reward box: the reward-box table has no reward to draw; no box this stage");
        Count = MaxCount;
        return false;
    }
    if (m_RewardBoxObj) m_RewardBoxObj->SetActive(true);
    isPaly = true;
    // Each flight lights the sparkles again (a tap or the end of the last flight stopped them).
    if (Shine1) Shine1->Play();
    if (Shine2) Shine2->Play();
    // Both heights lie between -100 and 100. The middle stop uses their mean, so y1 = 60 and y2 =
    // -20 make the box rest at 20.
    const float y1 = (m_random.Range(0.0f, 1.0f) - 0.5f) * 200;
    const float y2 = (m_random.Range(0.0f, 1.0f) - 0.5f) * 200;
    if (m_ShaftObj) {
        Transform* shaft = m_ShaftObj->transform();
        shaft->SetLocalPosition({kEdgeX, y1, 0});
        const float leg = float(VisibleTime);
        m_Sequence = Tweens::NewSequence();
        // The second move is inserted at 14 s while the first ends at 7 s; that gap is the rest in
        // the middle. The link ties the sequence to this object, because the callback holds a bare
        // `this`.
        m_Sequence.Append(Tweens::MoveLocal(shaft, {0, (y1 + y2) / 2, 0}, leg))
            .Insert(2 * leg, Tweens::MoveLocal(shaft, {-kEdgeX, y2, 0}, leg))
            .OnComplete([this] {
                if (m_RewardBoxObj) m_RewardBoxObj->SetActive(false);
                if (Shine1) Shine1->Stop();
                if (Shine2) Shine2->Stop();
                isPaly = false;
            })
            .SetLink(gameObject()->handle());
    }
    if (FirebaseManager::Instance && MatchManager::Instance)
        FirebaseManager::Instance->LogEvent_AdLocation(MatchManager::Instance->m_StageIndex, "RewardBox_Validate");
    return true;
}

bool RewardBox::Launch() {
    // Clearing Count lets a stage that lost the roll have its box too. The delay, the tutorial and
    // the board's state are not asked.
    Count = 0;
    return PlayRewardBox(false);
}

bool RewardBox::flying() const {
    // Both tests are needed: a tap hides the box but leaves isPaly set until the sequence has run
    // out.
    return isPaly && m_RewardBoxObj && m_RewardBoxObj->activeSelf();
}

void RewardBox::OnRewardBoxClick() {
    if (!m_RewardBoxObj || !m_RewardBoxObj->activeSelf()) return;
    if (Shine1) Shine1->Stop();
    if (Shine2) Shine2->Stop();
    m_RewardBoxObj->SetActive(false);
    m_Time = 0;
    WindowManager* wm = WindowManager::instance;
    auto* w = wm ? wm->Open<AdRewardWindow>(WindowIds::ad_reward_window) : nullptr;
    if (!w) return;
    AdRewardWindow::ItemType adType = AdRewardWindow::ItemType::None;
    int adCount = 0;
    if (const FreeBox* r = m_CurrentReward) {
        if (r->type == 1) {
            // The booster's number (from 1) is written in the digits of `kind`.
            std::string digits;
            for (char ch : r->kind)
                if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
            // No digits, or more than three, become 0, which the range test below refuses;
            // std::stoi would throw on an empty string. Digits "12" give booster 12, passed on as
            // 11 because the item types count from 0.
            const int number = digits.empty() || digits.size() > 3 ? 0 : std::stoi(digits);
            if (number >= 1 && number <= PlayerAssetManager::kItemCount) {
                adType = AdRewardWindow::FromInt(number - 1);
                adCount = r->reward;
            } else {
                engine::Log::Warning("reward box: row " + std::to_string(r->index) + " names no booster ('" + r->kind +
                                     "'); its advertisement gives nothing");
            }
        } else if (r->type == 0) {
            adType = AdRewardWindow::ItemType::Gold;
            adCount = r->reward;
        }
    }
    // The + 1 makes REWARD_BOX_COIN itself a possible result. These coins do not depend on the
    // drawn row.
    const int coins = m_random.Range(1, PlayerAssetManager::REWARD_BOX_COIN + 1);
    w->SetItem(kTextTitle, kTextInfo, AdRewardWindow::ItemType::Gold, AdRewardWindow::ItemType::None, coins, 0,
               [](int, int, int) {});
    w->SetAdItem(adType, adCount);
}

void RewardBox::Close() {
    isPaly = false;
    if (Shine1) Shine1->Stop();
    if (Shine2) Shine2->Stop();
    if (m_RewardBoxObj) m_RewardBoxObj->SetActive(false);
    // Count is left alone: a box still to come waits its whole delay again, and one that has flown
    // stays counted.
    m_Time = 0;
}

void RewardBox::ResetTime() {
    // Unlike Close, this also ends the tween, so the carrier stops where it is.
    m_Sequence.Kill();
    isPaly = false;
    m_Time = 0;
    if (m_RewardBoxObj) m_RewardBoxObj->SetActive(false);
}

// --- scene -------------------------------------------------------------------------------------

namespace {

ParticleSystem* Sparkles(Transform* parent, float rate, Color tint) {
    GameObject* go = GameObject::Create("shine", parent);
    go->SetLayer(parent->gameObject()->layer());
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->SetSortingLayer(SortingLayer::UI);
    ps->SetSortingOrder(1);
    // PlayRewardBox starts the sparkles; showing the box does not. As they loop, they run until
    // Stop is called.
    ps->playOnEnable = false;
    ps->looping = true;
    ps->duration = 1.0f;
    ps->rateOverTime = rate;
    ps->startLifetime = {0.5f, 0.9f};
    ps->startSpeed = {20.0f, 60.0f};
    ps->startSize = {12.0f, 26.0f};
    ps->shape.type = ParticleShapeType::Circle;
    ps->shape.radius = 60;
    ps->SetStartColor(tint);
    ps->sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0.2f);
    ps->colorOverLifetime = ColorGradient{{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}};
    ps->SetSprite("fx_spark");
    ps->SetMaxParticles(40);
    return ps;
}

}  // namespace

RewardBox* BuildRewardBox(Transform* hud) {
    GameObject* root = ui::Node("RewardBox", hud, {0, 60});
    // Init may run inside AddComponent, before the fields below are set, which is why it checks
    // them for null. The carrier is therefore created at the right edge and the box hidden by hand
    // at the end.
    auto* box = root->AddComponent<RewardBox>();
    GameObject* shaft = ui::Node("Shaft", root->transform(), {kEdgeX, 0});
    box->m_ShaftObj = shaft;
    UIButton* b = ui::Button("reward_box", shaft->transform(), "reward_box", {0, 0}, {120, 114}, 60,
                             [box] { box->OnRewardBoxClick(); }, UISpriteType::Simple);
    // Only the button is switched off between flights. The component sits on the root, so its
    // Update keeps counting while the box is hidden.
    box->m_RewardBoxObj = b->gameObject();
    box->Shine1 = Sparkles(b->transform(), 14, Color::FromHex(0xFFF1A8));
    box->Shine2 = Sparkles(b->transform(), 8, Color::FromHex(0xFFB3D9));
    box->m_RewardBoxObj->SetActive(false);
    if (MatchManager::Instance) MatchManager::Instance->RewardBox = box;
    return box;
}
