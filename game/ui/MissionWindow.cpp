/*
 * Shows a stage's goals and holds back play until the window has gone. The timer, the buttons, the
 * back key and the ad's reward all end in Close(); the close clip then raises Mission_Pop, the one
 * place here that starts the match. An earned reward travels to that point in m_isReward, so it
 * has to be set before Close(). The second half builds the window and its animation states, and
 * the event name in the clip ties the two halves together.
 */
#include "game/ui/MissionWindow.h"

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/AnimationClip.h"
#include "engine/render/Animator.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/services/AdManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowTemplates.h"

namespace {

constexpr int kAdButtonText = 3000;  // "+3 Moves"
constexpr int kGoalSlots = 4;        // a stage has at most four goals

}  // namespace

void MissionWindow::Awake() {
    // The lambda holds a raw this, so OnDestroy has to take the handler away before the window is
    // gone.
    engine::AnimationEvents::Register(this, "Mission_Pop", [this] { Mission_Pop(); });
}

void MissionWindow::OnDestroy() { engine::AnimationEvents::Unregister(this); }

void MissionWindow::OnInit() {
    // A reward left over from an earlier opening must not pay again.
    m_isReward = false;
    if (m_title) m_title->SetText(ui::Text(42));
    if (m_missionTxt) m_missionTxt->SetText(ui::Text(43));
}

void MissionWindow::OnEnable() {
    BackBaseWindow::OnEnable();
    // Every opening gives the player the full three seconds again.
    StopRoutine(m_autoClose);
    // The old timer is stopped first; if both ran, the earlier one would close this opening too
    // soon.
    m_autoClose = StartRoutine(co_Click_MissionPop());
}

void MissionWindow::MissioninfoSetting(const Stage& stage) {
    // All slots go dark first, so a stage with two goals shows nothing left from one with four.
    for (engine::GameObject* slot : m_mission) slot->SetActive(false);
    // This early return leaves the slots hidden and skips the grid and the ad button, which keep
    // the state they had.
    if (stage.missionInfo.empty()) {
        engine::Log::Warning("미션이 세팅되어 있지 않습니다.!");
        return;
    }
    if (stage.missionInfo.size() > m_mission.size())
        engine::Log::Warning("goals window: the stage has " + std::to_string(stage.missionInfo.size()) +
                             " goals, the window shows the first " + std::to_string(m_mission.size()));
    // Stops at the shorter of the two lists: five goals on four slots show the first four.
    for (size_t i = 0; i < stage.missionInfo.size() && i < m_mission.size(); ++i) {
        const MissionInfo& goal = stage.missionInfo[i];
        engine::GameObject* slot = m_mission[i];
        slot->SetActive(true);
        if (auto* icon = slot->GetComponent<engine::UISprite>()) icon->SetSprite(GoalItem::IconSpriteName(goal.kind));
        if (engine::UILabel* count = ui::FindLabel(slot, "count")) count->SetText(std::to_string(goal.count));
    }
    // Runs after the slots were switched on or off, so the grid is laid out for the final set.
    if (m_missionGrid) m_missionGrid->Reposition();
    // Readiness is read once here and not followed afterwards, which is why AdView asks again.
    if (m_adObject) m_adObject->SetActive(AdManager::Instance && AdManager::Instance->IsAdRewardedReady());
}

engine::Routine MissionWindow::co_Click_MissionPop() {
    co_await engine::WaitForSeconds(AutoDismissSeconds);
    // An ad on screen holds the goals; once it is gone the player gets the full time again.
    bool adShown = false;
    // Polls once a frame. With 3 s set, an ad that is up at 3 s and gone at 20 s gives a close at
    // about 23 s.
    while (AdManager::IsShowAd()) {
        adShown = true;
        co_await engine::WaitForNextFrame();
    }
    if (adShown) co_await engine::WaitForSeconds(AutoDismissSeconds);
    Close();
}

void MissionWindow::Click_MissionPop() {
    // Without this the timer could wake during the close animation and call Close() a second time.
    StopRoutine(m_autoClose);
    Close();
}

void MissionWindow::AdView() {
    if (isClosing()) return;
    AdManager* ads = AdManager::Instance;
    if (!ads || !ads->IsAdRewardedReady()) {
        // The ad went away meanwhile: play starts without the bonus.
        Click_MissionPop();
        return;
    }
    StopRoutine(m_autoClose);
    m_isReward = false;
    // The reward can come after the window was destroyed; the Ref then gives null and the callback
    // does nothing.
    engine::Ref<MissionWindow> self(this);
    ads->ShowRewardedVideo("InGame", [self] {
        if (MissionWindow* w = self.Get()) w->AdRewardResult();
    });
}

void MissionWindow::AdRewardResult() {
    // Once closing has begun the match start is already on its way, so a late reward is dropped.
    if (!gameObject()->activeInHierarchy() || isClosing()) return;
    // Set before Close(), because Mission_Pop reads it when the close clip ends.
    m_isReward = true;
    Close();
}

void MissionWindow::Mission_Pop() {
    // The window goes first (the receiver's own end event), then play starts.
    engine::AnimationEvents::Send(*gameObject(), engine::AnimationEvent{.function = "Popup_pop"});
    MatchManager* mm = MatchManager::Instance;
    if (!mm) return;
    // Captures nothing and looks the manager up again, because it may run later, from MoveAddCnt's
    // callback, when the match may have changed.
    auto start = [] {
        MatchManager* m = MatchManager::Instance;
        // A level that already ended while the goals were up (no move possible at all) stays ended.
        if (!m || m->m_MatchState != MatchState::PrepareGame) return;
        m->TutorialCheck();
        m->SetMatchState(MatchState::Playing);
    };
    if (m_isReward && MissionManager::Instance) {
        // Cleared before the moves are added, so one ad pays once.
        m_isReward = false;
        // start is handed over as the callback instead of being called here, which leaves its
        // timing to MoveAddCnt.
        MissionManager::Instance->MoveAddCnt(MissionManager::MoveAddType::Continue, kAdMoves, start);
    } else {
        start();
    }
}

// ---------------------------------------------------------------------------------------
// The template

namespace {

using namespace engine;

// Fades in; on "TO_BOTTOM" sinks a little while it fades out, then raises Mission_Pop.
std::shared_ptr<const AnimatorController> MissionController() {
    // Built on the first call and then shared by later windows, so nothing in it may depend on one
    // window.
    static std::shared_ptr<const AnimatorController> ctl = [] {
        auto open = std::make_shared<AnimationClip>("Open");
        open->AlphaLinear({{0, 0.4f}, {0.15f, 1.0f}});
        auto idle = std::make_shared<AnimationClip>("Idle");
        idle->ScaleLinear({{0, 1.0f}});
        idle->AlphaLinear({{0, 1.0f}});
        auto close = std::make_shared<AnimationClip>("Close");
        close->ScaleLinear({{0, 1.0f}, {0.2f, 0.85f}});
        close->AlphaLinear({{0, 1.0f}, {0.2f, 0.0f}});
        // Fires at 0.2 s, the time of the last keys, when the window is fully transparent. The
        // name must match the one registered in Awake.
        close->Event(0.2f, "Mission_Pop");
        auto c = std::make_shared<AnimatorController>();
        c->State("Open", open).State("Idle", idle).State("Close", close).Bool("TO_BOTTOM");
        c->ExitTransition("Open", "Idle");
        // Open needs its own way to Close, or a window closed during the 0.15 s fade-in would have
        // no direct transition.
        c->Transition("Open", "Close", {AnimatorCondition::If("TO_BOTTOM")});
        c->Transition("Idle", "Close", {AnimatorCondition::If("TO_BOTTOM")});
        return c;
    }();
    return ctl;
}

GameObject* BuildMission(Transform* parent) {
    MissionWindow* w = nullptr;
    const Vec2 size{560, 560};
    // MakeFrame fills w; the button lambdas below copy that pointer, so they must be made after
    // this line.
    ui::Frame f = ui::MakeFrame(parent, "mission_window", size, -1, &w);
    // The goals window closes through its own clip, whose end starts play.
    if (auto* child = f.root->GetComponent<Child>()) f.root->DestroyComponent(child);
    f.root->GetComponent<Animator>()->SetController(MissionController());
    f.root->AddComponent<Banner>();
    w->m_title = f.title;
    w->m_missionTxt = ui::Body(f, "caption", {0, 160}, {480, 80}, 30);

    GameObject* gridObj = ui::Node("goals", f.body, {0, 30});
    auto* grid = gridObj->AddComponent<UIGrid>();
    // Slots stand 120 apart and the plates are 110 wide, which leaves a gap of 10.
    grid->cellWidth = 120;
    grid->pivot = {0.5f, 0.5f};
    w->m_missionGrid = grid;
    for (int i = 0; i < kGoalSlots; ++i) {
        // The slot is its icon; the plate behind and the count below are its children.
        UISprite* icon = ui::Sprite("goal_" + std::to_string(i + 1), gridObj->transform(), "", {0, 0}, {84, 84}, 4);
        ui::Sprite("plate", icon->transform(), "hud_booster_slot", {0, 0}, {110, 110}, 3);
        UILabel* count = ui::Label("count", icon->transform(), {0, -70}, {110, 44}, 34, 5, Color::FromHex(0xE8601A));
        count->SetEffect(TextEffect::Outline);
        count->SetEffectColor(Color::White());
        // Pushed in loop order, so goal i of the stage lands in slot i.
        w->m_mission.push_back(icon->gameObject());
    }

    UIButton* ad = ui::TextButton("ad", f.body, kAdButtonText, {0, -110}, {300, 90}, 5, [w] { w->AdView(); },
                                  "ui_button_green");
    ui::Sprite("video", ad->transform(), "ui_video", {-112, 0}, {56, 56}, 6);
    if (UILabel* caption = ui::FindLabel(ad->gameObject(), "caption")) {
        // The video icon covers x from -140 to -84 on the 300 wide button; the caption moves right
        // to make room.
        caption->transform()->SetLocalPosition({24, 0, 0});
        caption->SetFontSize(30);
    }
    w->m_adObject = ad->gameObject();
    ui::TextButton("start", f.body, 2010, {0, -210}, {240, 84}, 5, [w] { w->Click_MissionPop(); });
    ui::CloseButton(f, size, [w] { w->Click_MissionPop(); });
    return f.root;
}

}  // namespace

void RegisterMissionWindow() { engine::Scene::RegisterTemplate("ui/mission_window", BuildMission); }
