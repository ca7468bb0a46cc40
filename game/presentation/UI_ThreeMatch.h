// The in-play screen: goals, moves, score and boosters. Until the screen is drawn it keeps what
// it would show, and runs its animations' timings so that play waits on them as it will.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/core/GameTypes.h"
#include "game/core/Stage.h"
#include "game/ui/UI_Base.h"

class UI_ThreeMatch : public UI_Base {
public:
    enum class CashItem : int { None = -1, Hammer = 0, Bomb = 1, Lightning = 2 };

    static inline UI_ThreeMatch* Instance = nullptr;
    UI_ThreeMatch() {
        m_GameState = GAMESTATE::ThreeMatch;
        Instance = this;
    }
    ~UI_ThreeMatch() override {
        if (Instance == this) Instance = nullptr;
    }
    int m_cashUseCnt[3] = {0, 0, 0};
    void CashItemUpdate(int index) { (void)index; }
    void SetBackground(int stage) { m_background = stage; }
    void UI_Init() {
        m_cashUseCnt[0] = m_cashUseCnt[1] = m_cashUseCnt[2] = 0;
        m_ArmedCashItem = CashItem::None;
        m_CashItemBusy = false;
        m_adBtnShown = false;
    }
    void ScoreUpdate(int score) { m_score = score > 0 ? score : 0; }
    int m_background = 0;
    int m_score = 0;

    // The tap-to-skip overlay of bonus time (made on first use when the scene gives none).
    engine::GameObject* m_MatchPause = nullptr;
    engine::GameObject* MatchPauseOverlay() {
        if (!m_MatchPause) {
            m_MatchPause = engine::GameObject::Create("MatchPause", transform());
            m_MatchPause->SetActive(false);
        }
        return m_MatchPause;
    }

    // What the screen shows.
    int m_moveCount = 0;
    int m_moveWarnings = 0;
    bool m_lowMoves = false;
    bool m_comboTextEnabled = true;
    int m_lastComboText = 0;
    int m_shuffleNotices = 0;
    int m_bonusTimeBanners = 0;
    bool m_adBtnShown = false;
    std::vector<MissionInfo> m_missionSlots;
    std::vector<int> m_moveBadges;

    void ScoreUIInit() { m_score = 0; }
    void ScoreText(int score, engine::Vec3 pos, ColorType color) { (void)score, (void)pos, (void)color; }
    bool SetComboText(int count) {
        if (count <= 3 || !m_comboTextEnabled) return false;
        m_lastComboText = count;
        return true;
    }
    void SetShuffling() { ++m_shuffleNotices; }
    void SetBonusTime() { ++m_bonusTimeBanners; }
    engine::Routine StageClearEvent() { co_await engine::WaitForSeconds(3.0f); }
    void MoveLimitSetting(int count) {
        m_moveCount = count;
        m_lowMoves = count < 6;
    }
    void MoveWarning() { ++m_moveWarnings; }
    // The "+n" badge: grows 0.3 s, holds 0.2 s, shrinks 0.3 s, then the end action.
    void MoveCountAni(int count, std::function<void()> onEnd) {
        m_moveBadges.push_back(count);
        if (onEnd) Invoke(std::move(onEnd), 0.8f);
    }
    void MissionInit(const std::vector<MissionInfo>& list) { m_missionSlots = list; }
    void MissionUpdate(int index, const MissionInfo& info) {
        if (index >= 0 && index < int(m_missionSlots.size())) m_missionSlots[size_t(index)] = info;
    }
    // The goal icon's flight to its slot; the later in its wave, the longer it takes.
    engine::Routine GetMissionItemAnim(engine::GameObject* obj, int index, MissionKind kind, int order,
                                       bool grow, std::function<void()> onArrive) {
        (void)obj, (void)index, (void)kind;
        if (grow) co_await engine::WaitForSeconds(1.1f);
        co_await engine::WaitForSeconds(0.5f + 0.05f * float(order));
        if (onArrive) onArrive();
    }
    engine::Routine GetMissionItemAnim_Stele(engine::GameObject* obj, int index, MissionKind kind, int order,
                                             bool grow, int shape, std::function<void()> onArrive) {
        (void)shape;
        return GetMissionItemAnim(obj, index, kind, order, grow, std::move(onArrive));
    }
    void ZivavUva_Select(bool show) { (void)show; }
    // --- boosters (UI_ThreeMatch_Booster.cpp) ---------------------------------------------
    // The armed booster (None: none); arming puts the board in the booster touch state.
    CashItem m_ArmedCashItem = CashItem::None;
    void ArmCashItem(CashItem item);
    // Applies the armed booster to a tapped cell. Refused (the booster stays armed) while a
    // swap, an effect or another booster is under way, and for the colour thunder on a cell
    // without a coloured piece. The last cell a booster tap reached (tests).
    class Board* m_CashItemTarget = nullptr;
    bool CashItemUse(class Board* bd);
    bool m_CashItemBusy = false;  // a booster's animation is playing
    static constexpr float kCashItemAnimSeconds = 0.5f;
    void SetAdBtn(bool show) { m_adBtnShown = show; }
};
