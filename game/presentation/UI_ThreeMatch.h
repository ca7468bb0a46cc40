// The in-play screen: stage number, goals, moves, score gauge and stars, floating texts, the
// booster buttons and the pause button around the board.
//
// The screen decides nothing about the game: the match engine and the goal manager call in
// with what happened, and the screen shows it. It owns two inputs: the pause button and the
// booster arming (a pressed booster dims the board; the next cell press uses it).
//
// Every part is optional: a screen made without its widgets (the tests' bare screen) still
// keeps what it would show and runs the timings the rules wait for. BuildPlayScreen
// (PlayScreen.cpp) makes the full screen with its widgets, templates and art.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/core/GameTypes.h"
#include "game/core/Stage.h"
#include "game/ui/UI_Base.h"

namespace engine {
class UILabel;
class UISprite;
class UIGrid;
class UIButton;
class ParticleSystem;
class Transform;
class UITweenScale;
class UITweenRotation;
class Widget;
}  // namespace engine
class Board;

// One goal slot: the goal's icon and its remaining count, or a check mark once it is met.
class GoalItem : public engine::Component {
public:
    engine::Vec3 m_LocalPos{};  // home position in the goal panel
    engine::UISprite* m_Sprite = nullptr;
    engine::UILabel* m_Label = nullptr;
    engine::UISprite* m_Check = nullptr;
    MissionInfo m_Info;
    engine::ParticleSystem* m_HitEffect = nullptr;

    // The icon of a goal kind ("" for None and anything outside the table).
    static std::string GetMissionSpriteName(MissionKind kind);
    // The picture drawn for a goal kind. The six colour goals' names are also the boosters'
    // pictures, so the colour goals draw the plain pieces; every other kind draws its name.
    static std::string IconSpriteName(MissionKind kind);
    // Shows goal `info` in this slot, slot `index` of `totalcnt` goals.
    void SetInfo(const MissionInfo& info, int index, int totalcnt);
    void SetSprite(MissionKind kind);
    // A count above 0 shows the number; otherwise the check mark. eff plays the hit particles.
    void SetLabel(int num, bool eff);
    // The label's text as shown ("" while the check mark shows).
    std::string LabelText() const;

    void Awake() override;
};

// A HUD object a tutorial page can highlight: the page's target entry with this stage, page
// and index finds it.
struct TutorialTarget {
    int Stage = 0;
    int Page = 0;
    int Index = 0;
    engine::GameObject* Obj = nullptr;
};

class UI_ThreeMatch : public UI_Base {
public:
    enum class CashItem : int { None = -1, Hammer = 0, Bomb = 1, Lightning = 2 };
    static constexpr int kGoalSlots = 4;
    static constexpr int kCashItems = 3;

    struct ScoreTextSettting {
        engine::Color color = engine::Color::White();
        engine::Color effectColor = engine::Color::Black();
    };

    static inline UI_ThreeMatch* Instance = nullptr;
    UI_ThreeMatch();
    ~UI_ThreeMatch() override;

    // --- scene parts (set by BuildPlayScreen; any may be missing) -------------------------
    engine::GameObject* m_threeMatchObject = nullptr;
    engine::Transform* m_topPoint = nullptr;
    engine::Transform* m_bottomPoint = nullptr;
    std::vector<GoalItem*> m_listGoalItem;
    engine::UIGrid* m_GoalGrid = nullptr;
    engine::UILabel* m_moveLabel = nullptr;
    engine::Transform* m_score1 = nullptr;
    engine::Transform* m_score2 = nullptr;
    engine::Transform* m_score3 = nullptr;
    engine::GameObject* m_star1 = nullptr;
    engine::GameObject* m_star2 = nullptr;
    engine::GameObject* m_star3 = nullptr;
    engine::UISprite* m_scoreGauge = nullptr;
    engine::UILabel* m_scoreLabel = nullptr;
    engine::UILabel* m_stage = nullptr;
    std::array<engine::UILabel*, kCashItems> m_cashItemLabels{};
    std::array<engine::GameObject*, kCashItems> m_cashItemPlus{};
    std::array<engine::GameObject*, kCashItems> m_cashItemCovers{};
    std::array<engine::GameObject*, kCashItems> m_cashItemButtons{};  // "C_Item1".."C_Item3"
    engine::GameObject* m_Block = nullptr;
    engine::GameObject* SelectCashItemObject = nullptr;
    int m_cashUseCnt[kCashItems] = {0, 0, 0};
    engine::GameObject* m_zivavUvaText = nullptr;
    engine::GameObject* m_adBtn = nullptr;
    engine::UITweenScale* m_adBtnIdle = nullptr;
    std::string PF_GetMissionItem = "ui/play_goal_flight";
    std::string PF_ScoreText = "ui/play_score_text";
    std::string PF_ComboText = "ui/play_combo_text";
    std::string PF_ShufflingText = "ui/play_shuffle_text";
    std::string PF_BonusTime = "ui/play_bonus_time_text";
    std::string PF_MoveWarning = "ui/play_move_warning";
    std::string PF_Cash_Hammer = "ui/play_cash_hammer";
    std::string PF_Cash_Bomb = "ui/play_cash_bomb";
    std::string PF_Cash_Thunder = "ui/play_cash_thunder";
    std::vector<engine::GameObject*> m_loadedMissionItemTemps;  // flying goal sprites not yet landed
    int m_adRewardItem = 0;
    std::vector<TutorialTarget> List_Tutorial_Target;
    engine::GameObject* m_objPanel = nullptr;
    engine::GameObject* m_StageClear = nullptr;
    engine::UISprite* m_Background = nullptr;
    std::vector<std::string> m_BackSpriteName;
    bool m_UseComboText = true;
    engine::GameObject* m_MatchPause = nullptr;
    engine::UITweenScale* m_movesScale = nullptr;
    engine::UITweenRotation* m_movesRotate = nullptr;
    engine::Color m_movesColor = engine::Color::White();
    engine::Color m_movesEffectColor = engine::Color::Black();
    engine::Color m_movesWarningColor = engine::Color::FromHex(0xFF3B30);
    engine::Color m_movesWarningEffectColor = engine::Color::White();
    engine::GameObject* m_moveCountAni = nullptr;
    engine::UILabel* m_moveCountLable = nullptr;
    std::vector<ScoreTextSettting> m_ScoreTextSetting;
    float Start1_Score_Percent = 0.25f;
    float Start2_Score_Percent = 0.5f;
    engine::Tween m_tweenScore;
    float m_currentScore = 0;
    float m_updateScore = 0;
    bool m_bScoreUpdate = false;
    CashItem SelectCashItem = CashItem::None;

    // --- what the screen shows, kept also without widgets (tests and the state dump) ------
    int m_moveCount = 0;
    int m_moveWarnings = 0;
    bool m_lowMoves = false;         // the move counter wears its warning look
    int m_lastComboText = 0;
    int m_lastComboBanner = -1;      // banner index of the last combo text
    int m_shuffleNotices = 0;
    int m_bonusTimeBanners = 0;
    bool m_adBtnShown = false;
    int m_background = 0;            // index into m_BackSpriteName
    int m_score = 0;                 // the last score reported
    std::vector<MissionInfo> m_missionSlots;  // the goals as shown
    std::vector<int> m_moveBadges;
    int m_setupGeneration = 0;       // counts stage set-ups; a flight of an older one is stale

    // --- screen root ---------------------------------------------------------------------
    void StartUI() override;
    void EndUI() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // --- layout, goals and moves -----------------------------------------------------------
    void SetBackground(int stage);
    void UI_Init();
    void MissionInit(const std::vector<MissionInfo>& list);
    void MissionUpdate(int index, const MissionInfo& info);
    engine::Routine GetMissionItemAnim(engine::GameObject* target, int index, MissionKind kind, int sequence,
                                       bool scale, std::function<void()> action);
    engine::Routine GetMissionItemAnim_Stele(engine::GameObject* target, int index, MissionKind kind, int sequence,
                                             bool scale, int steletype, std::function<void()> action);
    void ClearMissionItemAnim();
    void MoveLimitSetting(int cnt);
    void MovesAnimationSetting(bool useFast);
    void MoveWarning();
    void MoveCountAni(int count, std::function<void()> endCall);
    engine::Routine StageClearEvent();
    engine::GameObject* MatchPauseOverlay();
    void ZivavUva_Select(bool show);
    // The click handler of "Pause" and "C_Item1".."C_Item3"; other names do nothing.
    void ButtonClick(engine::GameObject* obj);
    // The anchors' heights in the board camera's world (false without anchors or cameras).
    bool BoardSpan(float& yTop, float& yBottom) const;

    // --- score gauge, stars and floating texts -----------------------------------------------
    void ScoreUIInit();
    void ScoreFillAmountToPosition(float fillAmount, engine::Transform* target);
    void ScoreUpdate(int score);
    void SetStar(engine::GameObject* star);
    void ScoreText(int score, engine::Vec3 pos, ColorType color);
    bool SetComboText(int combo);
    void SetShuffling();
    void SetBonusTime();
    // The score label's text as shown.
    std::string ScoreLabelText() const;

    // --- boosters and the rewarded-ad piece (UI_ThreeMatch_Booster.cpp) --------------------
    void CashItemSelect(CashItem c);
    void CashItemInit();
    void CashItemUpdate(int index);
    void TutorialCashItemInit(int index);
    // Uses the armed booster on a pressed cell. Refused (false; the booster stays armed)
    // while another booster runs, outside play or a waiting board, and for Lightning on a
    // cell without a coloured piece.
    bool CashItemUse(Board* bd);
    // Developer and test path: arms a booster as its button would, without the buy window.
    void ArmCashItem(CashItem item);
    CashItem armedCashItem() const { return SelectCashItem; }
    bool cashItemBusy() const { return m_CashItemBusy; }
    void SetAdBtn(bool show);
    void AdClick();
    // The top banner: checked every 0.5 s from the stage start until it shows, at most 101
    // checks without one; then the layout under the screen moves below it.
    static constexpr float kBannerCheckSeconds = 0.5f;
    static constexpr int kBannerAttempts = 100;
    int m_bannerChecks = 0;   // checks of this stage's banner routine
    int m_bannersShown = 0;   // banners the routine has shown this run
    Board* m_CashItemTarget = nullptr;  // the last cell a booster press reached

private:
    engine::Routine C0_CashItemUse(Board* board, CashItem c, int generation);
    engine::Routine Co_CashScene(Board* board, CashItem c, int generation);
    engine::Routine ShowAd();
    void AdReward();
    void StartBanner();
    engine::Routine Co_Banner();
    engine::RoutineRef m_bannerRoutine;
    engine::Vec3 BoardToHud(engine::Vec3 boardWorld) const;
    void MakePools();
    engine::GameObject* TakeFromPool(const std::string& templ);
    engine::Routine FlyTo(engine::GameObject* sprite, engine::Vec3 from, engine::Vec3 control, int index,
                          float speed, int generation, std::function<void()> action);

    bool m_poolsMade = false;
    bool m_CashItemBusy = false;
    // The armed button's widgets lifted above the dim block, put back exactly on disarm.
    struct RaisedWidget {
        engine::ObjectHandle owner;
        engine::Widget* widget = nullptr;
    };
    std::vector<RaisedWidget> m_raisedWidgets;
    void LowerArmedButton();
    void SetArmed(CashItem c);
};
