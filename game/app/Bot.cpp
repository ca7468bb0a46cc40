#include "game/app/Bot.h"

#include <chrono>
#include <sstream>

#include "engine/app/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/app/ScreenQuery.h"
#include "game/app/StateDump.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerAssetManager.h"
#include "game/match/MatchManager.h"
#include "game/services/AdManager.h"
#include "game/ui/AdRewardWindow.h"
#include "game/ui/GameContinueWindow.h"
#include "game/ui/GameResultWindow.h"
#include "game/ui/MissionWindow.h"
#include "game/ui/WindowManager.h"

namespace {
double WallMs() {
    using namespace std::chrono;
    return double(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) / 1000.0;
}

// The windows the bot answers, looked up in the window manager once each: a window stays the
// manager's for its id as long as it lives (the manager makes a new one only when the old one
// is gone), so a live reference found before is still the one the manager would give. A
// window not made yet is looked for again only once the manager has made a window.
struct KnownWindow {
    WindowIds id;
    engine::Ref<BaseWindow> window;
    uint64_t missedAt = UINT64_MAX;  // the manager's windowsMade() when the look-up found none
};
KnownWindow g_known[] = {{WindowIds::game_result_window, {}}, {WindowIds::game_over_window, {}},
                         {WindowIds::game_continue_window, {}}, {WindowIds::mission_window, {}},
                         {WindowIds::ad_reward_window, {}}};
WindowManager* g_knownManager = nullptr;

BaseWindow* FindWindow(WindowIds id) {
    WindowManager* wm = WindowManager::instance;
    if (!wm) return nullptr;
    if (wm != g_knownManager) {
        for (KnownWindow& k : g_known) {
            k.window.Reset(nullptr);
            k.missedAt = UINT64_MAX;
        }
        g_knownManager = wm;
    }
    for (KnownWindow& k : g_known) {
        if (k.id != id) continue;
        if (BaseWindow* w = k.window.Get()) return w;
        if (k.missedAt == WindowManager::windowsMade()) return nullptr;
        BaseWindow* w = wm->GetWindow(id);
        k.window.Reset(w);
        k.missedAt = w ? UINT64_MAX : WindowManager::windowsMade();
        return w;
    }
    return wm->GetWindow(id);
}

template <class W>
W* OpenWindow(WindowIds id) {
    // The type is asked only of an open window: most frames have none open.
    BaseWindow* w = FindWindow(id);
    return w && w->gameObject()->activeSelf() ? dynamic_cast<W*>(w) : nullptr;
}
}  // namespace

std::string BotResult::ToJson() const {
    std::ostringstream o;
    o << "{\"stage\":" << stage << ",\"result\":\"" << result << "\",\"moves\":" << movesUsed
      << ",\"score\":" << score << ",\"stars\":" << stars << ",\"frames\":" << frames
      << ",\"wall_ms\":" << int64_t(wallMs) << ",\"violations\":" << violations.size() << "}";
    return o.str();
}

void Bot::Begin() {
    m_rng.seed(seed);
    result = BotResult{};
    result.stage = stage;
    done = false;
    m_gesture = Gesture::Idle;
    m_start = engine::Time::frameCount();
    m_wallStart = WallMs();
    m_lastScore = 0;
    m_movesBefore = -1;
    m_wasWaiting = false;
}

engine::Vec2 Bot::ScreenOf(engine::Vec3 world) const { return crumbfall::BoardScreenPoint(world); }

void Bot::Finish(const char* what) {
    MatchManager* mm = MatchManager::Instance;
    result.result = what;
    result.frames = engine::Time::frameCount() - m_start;
    result.wallMs = WallMs() - m_wallStart;
    if (mm) {
        result.score = mm->GameScore;
        result.movesUsed = mm->m_MoveCount;
        result.stars = std::string(what) == "clear" ? mm->StarsForScore(mm->GameScore) : 0;
    }
    done = true;
}

bool Bot::PickMove() {
    MatchManager* mm = MatchManager::Instance;
    std::vector<std::pair<Board*, Board*>> moves, combinations;
    int best = 0;
    for (Board* b : mm->m_ListBoard) {
        for (Board* n : mm->GetCanSwitching(b)) moves.emplace_back(b, n);
        // Two pieces that combine are the strongest move the search can find: take one, two
        // special pieces together before a special piece with a plain one.
        for (Board* n : {b->Right(), b->Bottom()}) {
            if (!n || !mm->IsPossibleCombin(b, n)) continue;
            const int strength = 1 + (b->m_item->IsSpecialItem() && n->m_item->IsSpecialItem());
            if (strength > best) combinations.clear();
            if (strength >= best) {
                best = strength;
                combinations.emplace_back(b, n);
            }
        }
    }
    if (!combinations.empty()) moves = combinations;
    if (moves.empty()) return false;
    auto [a, b] = moves[size_t(m_rng() % moves.size())];
    m_from = ScreenOf(a->GetBoardPos());
    m_to = ScreenOf(b->GetBoardPos());
    return true;
}

void Bot::Update() {
    MatchManager* mm = MatchManager::Instance;
    if (done || !mm) return;
    if (engine::Time::frameCount() - m_start > frameCap) {
        Finish("timeout");
        return;
    }
    // Rules seen from outside.
    if (mm->GameScore < m_lastScore) result.violations.push_back("score fell");
    m_lastScore = mm->GameScore;
    if (m_movesBefore >= 0 && mm->m_MoveCount != m_countBefore) {
        int used = mm->m_MoveCount - m_countBefore;
        int expect = std::max(0, m_movesBefore - used);
        if (mm->m_CSD && mm->m_CSD->limit_Move != expect)
            result.violations.push_back("moves did not fall by one");
        m_movesBefore = -1;
    }

    if (!answerWindows && !crumbfall::OpenWindowNames().empty()) return;
    if (OpenWindow<GameResultWindow>(WindowIds::game_result_window)) {
        Finish("clear");
        return;
    }
    if (OpenWindow<GameOverWindow>(WindowIds::game_over_window)) {
        Finish("fail");
        return;
    }
    if (auto* w = OpenWindow<GameContinueWindow>(WindowIds::game_continue_window)) {
        if (w->isClosing()) return;
        // The bot takes a continue it can pay for without a video; anything else ends the play.
        const bool free = mm->m_StageIndex <= GameContinueWindow::kFreeStages;
        const bool videoOffer = !free && w->m_failCnt == 1;
        const bool videoReady = AdManager::Instance && AdManager::Instance->IsAdRewardedReady();
        const bool coins = PlayerAssetManager::Instance && w->m_continueGold >= 0 &&
                           PlayerAssetManager::Instance->IsCoin(w->m_continueGold);
        if (acceptContinues && w->OfferShown() && (free || (videoOffer && !videoReady) || (!videoOffer && coins)))
            w->Click_Continue();
        else
            w->Click_EndGame();
        return;
    }
    if (auto* w = OpenWindow<MissionWindow>(WindowIds::mission_window)) {
        w->Click_MissionPop();
        return;
    }
    // A press that lands on the gift box flying over the board opens it, as a player's would:
    // the bot opens the box and takes the coins (without the video), then plays on.
    if (auto* w = OpenWindow<AdRewardWindow>(WindowIds::ad_reward_window)) {
        if (w->isClosing()) return;
        if (!w->opened())
            w->OnClickOpen();
        else
            w->OnClickRecv();
        return;
    }

    engine::Input& in = engine::Input::Get();
    switch (m_gesture) {
        case Gesture::Down:
            in.InjectPointerMove(m_to);
            m_gesture = Gesture::Enter;
            return;
        case Gesture::Enter:
            in.InjectPointerUp(m_to);
            m_gesture = Gesture::Up;
            return;
        case Gesture::Up:
            m_gesture = Gesture::Idle;
            return;
        case Gesture::Idle:
            break;
    }
    bool waiting = mm->m_MatchState == MatchState::Playing && mm->m_StepType == StepType::Wait &&
                   !mm->isSwitching && mm->m_TouchState == TouchState::Switching;
    if (!waiting) {
        m_wasWaiting = false;
        return;
    }
    if (!m_wasWaiting && onSettle) onSettle();
    m_wasWaiting = true;
    if (!PickMove()) return;
    m_movesBefore = mm->m_CSD ? mm->m_CSD->limit_Move : 0;
    m_countBefore = mm->m_MoveCount;
    in.InjectPointerDown(m_from);
    m_gesture = Gesture::Down;
}
