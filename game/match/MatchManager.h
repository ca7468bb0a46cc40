// The play controller of one level: the 81 cells, the step objects of a move, the level and
// touch state, the colour pool, score and combo. It carries a level from its set-up through
// swaps, cascades, goals and bonus time to clear or fail and back to the world map.
//
// The operations are spread over several sources:
//   MatchManager.cpp           flow, level lifecycle, the step driver, clear and fail, records
//   MatchManager_Swap.cpp      the swap, possible moves, shuffles
//   MatchManager_Matching.cpp  match bursts, score, combo
//   MatchManager_Bonus.cpp     bonus time and granted pieces
//   MatchManager_Hint.cpp      hint, tutorial focus, gravity arrows
//   MatchManager_Setup.cpp     the level start, cells, panels and pieces, colour pool, centring
//   MatchManager_DropGraph.cpp drop starts and heads, conveyor links, the initial fill, gravity
//   MatchManager_Watchdog.cpp  the bound on a settle: no board stays frozen
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/core/GameTypes.h"
#include "game/core/Stage.h"

class Board;
class Item;
class BaseStep;
class GameManager;
class ItemManager;
class UI_ThreeMatch;
class Border;
class RewardBox;
namespace engine {
class SpriteRenderer;
class ParticleSystem;
}

enum class StepType : int {
    Wait = 0,
    Shuffling = 1,
    Matching = 2,
    TimeBomb = 3,
    IceCream = 4,
    ConveyerBelt = 5,
    Chameleon = 6,
    MagicColor = 7,
    BearJump = 8,
    BearSpawn = 9,
    Mission = 10,
    Clear = 11,
    Fail = 12,
};
inline constexpr int kStepTypeCount = 13;

enum class MatchState : int {
    PrepareGame = 0,
    Playing = 1,
    Shuffling = 2,
    BonusTime = 3,
    GameClear = 4,
    GameFail = 5
};
// The hold that long board effects take while they must keep the board still: while any
// holder has it, the Matching step does nothing in its frame. It counts its holders, so two
// effects that overlap keep the board still until the last of them ends.
class SpecialEffectHold {
public:
    explicit operator bool() const { return m_holders > 0; }
    int Holders() const { return m_holders; }
    void Hold() { ++m_holders; }
    void Release() {
        if (m_holders > 0) --m_holders;
    }
    void Reset() { m_holders = 0; }

private:
    int m_holders = 0;
};

enum class TouchState : int { Switching = 0, CashItemUse = 1, ZivavUvaDrop = 2, NotTouch = 3 };
// Why the level failed (kept by MissionManager).
enum class FailType : int { None = 0, Limit_Move = 1, TimeBombOver = 2, ShufflingOver = 3 };

// A callback list without arguments that pieces subscribe to and leave again.
class MatchEvent {
public:
    using Id = uint64_t;
    Id Add(std::function<void()> fn) {
        entries_.push_back({++next_, std::move(fn)});
        return next_;
    }
    void Remove(Id id) {
        for (auto& e : entries_)
            if (e.id == id) e.fn = nullptr;
    }
    void Clear() { entries_.clear(); }
    bool Empty() const {
        for (auto& e : entries_)
            if (e.fn) return false;
        return true;
    }
    // Runs every subscriber that was there when the call began.
    void Invoke() {
        size_t n = entries_.size();
        for (size_t i = 0; i < n && i < entries_.size(); ++i)
            if (auto fn = entries_[i].fn) fn();
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
    }

private:
    struct Entry {
        Id id;
        std::function<void()> fn;
    };
    std::vector<Entry> entries_;
    Id next_ = 0;
};

class MatchManager : public engine::Component {
public:
    static inline MatchManager* Instance = nullptr;

    GameManager* m_gameMgr = nullptr;
    ItemManager* m_itemMgr = nullptr;
    UI_ThreeMatch* m_uiThree = nullptr;
    // Parent of the cells, pieces and board effects; created under this object when not set.
    engine::GameObject* m_gameField = nullptr;
    Border* m_border = nullptr;
    std::string Board_Prefab = "Board";  // template name of one cell
    std::vector<Board*> m_ListBoard;
    std::vector<Board*> m_ListDropStart;
    std::vector<Board*> m_ListDropHead;
    std::map<StepType, std::unique_ptr<BaseStep>> m_DicStep;
    StepType m_StepType = StepType::Wait;
    BaseStep* m_Step = nullptr;
    MatchState m_MatchState = MatchState::Playing;
    TouchState m_TouchState = TouchState::Switching;
    int m_DataSet = 0;
    int m_StageIndex = 0;
    std::optional<Stage> m_CSD;
    std::vector<ColorType> m_AppearColor;
    int m_CrazyColorProb = 0;
    int ComboCnt = 1;
    int MaxComboCnt = 5;
    int BonusComboCnt = 1;
    SpecialEffectHold SpecialEffect;
    int CountineFail = 0;
    int GameScore = 0;
    int TopEmptyCnt = 0;
    int BottomEmptyCnt = 0;
    ::RewardBox* RewardBox = nullptr;
    static inline MatchEvent SwitchingApply;
    bool IsPlaytimeChk = false;
    float GameStartTime = 0;
    engine::SpriteRenderer* m_Background = nullptr;          // the board background, under the field
    engine::ParticleSystem* m_BackgroundParticle = nullptr;  // crumbs drifting over the background
    std::vector<std::string> m_backSprite{"background_1", "background_2", "background_3", "background_4"};
    bool ShowScoreText = true;
    bool MatchPause = false;
    bool isSwitching = false;
    int CreateCnt = 0;
    int MaxShuffleTryCount = 999;
    bool m_IsFocus = false;
    std::vector<Item*> List_FocusItem;
    bool m_HintOffer = false;
    int m_HintBoard = -1;
    float m_HintTime = 0;
    std::vector<Item*> List_HintItem;
    std::vector<Board*> hintbds;
    std::vector<Board*> hintbds2x2;
    std::vector<Board*> li_board_x;
    std::vector<Board*> li_board_y;
    bool IsShowComboText = false;

    int m_background = 0;  // background picture in use
    // Why the last StartGame found no level (empty when it loaded).
    std::string m_loadError;
    // The level came from a level file (--stage-file), not from the stage list: its results
    // are no stage's progress or records and are never stored.
    bool m_LevelFromFile = false;
    // That level as the file gave it, for a replay from the end windows.
    std::optional<Stage> m_LevelFile;
    // The file's name without its folder and extension ("152" for assets/stages/A/152.txt).
    std::string m_LevelName;
    // Frames the current step has been current (the harness's watchdog reads it).
    int64_t m_StepFrames = 0;
    // While set, every step entered is recorded with the frame (tests).
    bool m_TraceSteps = false;
    std::vector<std::pair<int64_t, StepType>> m_StepTrace;

    MatchManager();
    ~MatchManager() override;

    // --- level lifecycle (MatchManager.cpp) ----------------------------------------------------
    void StartGame(int stage);
    void StartGame(Stage stage);  // MatchManager_Setup.cpp
    void StartGame();
    void SetStep(StepType step);
    void SetMatchState(MatchState state);
    void SetTouchState(TouchState state) { m_TouchState = state; }
    void EndGame();
    Board* GetBoard(int x, int y) const;
    ColorType GetRandomColor();
    // What the play screen and the windows call the level: its stage number, or a level file's
    // name (a level file is no stage: its number is 0).
    std::string GetStageText() const;
    bool TutorialCheck();
    void StageFailCount(bool isfail);
    void Analytics_GameEnd(bool isClear);
    void PlayTimeCheck();
    void SetBackground(int stage);
    void SetBackgroundSize();
    // Makes the background picture and its particles under the game field when missing.
    void EnsureBackground();
    void Shuffling();
    void BonusTime();
    void ItemSetting(const Stage& stage);
    void GoToEditor();
    void StepInit();
    void VariableInit();
    void MissionPopupSetting();
    void StageSetting();
    void CrazyLevelSetting();
    bool TryCrazyLevelColor(ColorType color) const;
    void SetBonusTimeRandomColor();
    void GameClear();
    void GameFail();
    // Stars for a score by the level's thresholds (1 to 3).
    int StarsForScore(int64_t score) const;
    // Static piece counters that live for one level.
    void ResetPieceCounters();
    // Every cell whose panels let a piece exist and burst and whose piece is a T.
    template <class T, class B = Board>
    std::vector<B*> GetItemBoards() {
        std::vector<B*> out;
        for (B* b : m_ListBoard)
            if (b->IsPanelItemExist() && b->IsPanelItemBrust() && dynamic_cast<T*>(b->m_item))
                out.push_back(b);
        return out;
    }
    // Every cell whose panels let a piece exist and burst and that has a panel of type T.
    template <class T, class B = Board>
    std::vector<B*> GetPanelBoards() {
        std::vector<B*> out;
        for (B* b : m_ListBoard) {
            if (!b->IsPanelItemExist() || !b->IsPanelItemBrust()) continue;
            for (auto* p : b->m_listPanel)
                if (dynamic_cast<T*>(p)) {
                    out.push_back(b);
                    break;
                }
        }
        return out;
    }

    // --- level set-up from the file (MatchManager_Setup.cpp) ---------------------------------
    void BoardCreate();
    void BoardSetting();
    void PanelSetting();
    void BoardPosionSetting();

    // --- drop graph, initial fill and gravity (MatchManager_DropGraph.cpp) -------------------
    void ConveyerBeltAddSetting();
    void GetBoardDropStartSetting();
    std::vector<Board*> FindListDropBoards(Board* bd);
    static bool IsCheckSameDirection(const std::vector<DROP_DIR>& dirs, DROP_DIR dir);
    void GetGravitySetting();
    engine::Routine RegenMatches(Stage& stage, bool flag);
    void GenerateNewItems(Stage& stage, bool flag);
    bool MatchsCheckAndChange(Stage& stage);
    // One frame of gravity and refill: the refill walk from every drop start, in order.
    // The walk changes a cell only where it finds one without a piece that could hold one
    // (a fall, a spawn, a feeding side drawn); over a board without such a cell it only
    // reads, so the frame leaves it out, and so is each walk whose cells (all it could pass,
    // whichever feeding side is drawn) are all filled when its turn comes.
    void GravityDropFrame();
    // True when some cell could hold a piece and holds none.
    bool AnyCellEmpty() const;
    // Tests: walk from every drop start even over a full board.
    static inline bool AlwaysWalkGravity = false;

    // --- swap, possible moves, shuffle (MatchManager_Swap.cpp) --------------------------------
    void Switching(Item* a, Item* b);
    engine::Routine Co_Switching(Item* a, Item* b);
    bool ShufflingCheck();
    int GetCanSwitchingCount(Board* bd);
    std::vector<Board*> GetCanSwitching(Board* bd);
    bool IsPossibleMatch(Board* bd, ColorType color, SQR_DIR except);
    bool IsPossibleCombin(Board* a, Board* b);
    engine::Routine Co_Shuffling();
    void Start_Shuffling();
    void ShufflePass();
    // Passes under the give-up rule; true when a possible move exists at the end.
    bool ShuffleUntilPlayable();
    // Books a counting swap: the move, the per-move counters, and the Matching step.
    void BookMove(Item* a, Item* b, bool combination);
    // Counting swaps of this level (the bot's and the tests' check on the move counter).
    int m_MoveCount = 0;

    // --- matching, score, combo (MatchManager_Matching.cpp) ----------------------------------
    void MatchBrust(const std::vector<Board*>& list);
    // Set whenever a cell's IsMatchBrust is set; cleared by MatchBrust once it has looked at
    // every cell. While it is clear no cell is flagged, and MatchBrust has nothing to look for.
    bool m_burstsFlagged = false;
    void ScoreTextShow(int score, Board* bd, ColorType color);
    void ComboPlus(bool sound);
    void ComboText();

    // --- bonus time and granted pieces (MatchManager_Bonus.cpp) ------------------------------
    // Moves left past this many are scored at once when bonus time starts; the rest turn into
    // bonus pieces one every 0.1 s.
    static constexpr int kBonusMovesOneByOne = 30;
    // The score of the bonus pieces of that many moves (a skip scores the moves left this way).
    int BonusMovesScore(int moves);
    engine::Routine Co_BonusTime();
    engine::Routine CreateBonusItem(Board* bd, int unused);
    engine::Routine Co_AllBrustSpecialPiece();
    engine::Routine Co_UpdateBonusScore(int moves);
    void EnableMatchPause();
    Board* GetNormalItemBoard();
    std::vector<Board*> GetNormalItemBoards(int count);
    Board* GetSpecialItem();
    void Continue_BonusItem(int count, std::function<void()> onComplete);
    void AdReward_Item(int prize);
    engine::Routine Co_CreateSpecailItem(Board* bd, ItemType type, ColorType color);
    // Cells a bonus piece is being made on (not picked again meanwhile).
    std::vector<Board*> m_BonusChanging;
    bool IsBonusChanging(const Board* bd) const {
        return std::find(m_BonusChanging.begin(), m_BonusChanging.end(), bd) != m_BonusChanging.end();
    }
    // Developer check (MatchManager_Watchdog.cpp): a cell busy for this long means a burst or
    // combine that never completed; it is logged as an error (and asserts in debug builds).
    static constexpr int kBusyWatchdogFrames = 60 * 30;
    std::vector<int> m_busyFrames;
    void CheckBusyCells();
    // How long bonus time looks for a piece to use before it scores the rest of the moves.
    static constexpr float kBonusSearchSeconds = 2.0f;

    // --- hint, focus, gravity arrows (MatchManager_Hint.cpp) ---------------------------------
    void HintOffer(float delay);
    void HintTimeInit() { m_HintTime = 0; }
    void HintInit();
    bool HintContainsItem(Item* item) const;
    std::vector<Board*> GetHintBoard(SQR_DIR& dir);
    SQR_DIR GetHintBoard(Board* bd, int countX, int countY, bool cheackY);
    std::vector<Board*> GetPossibleMatch(Board* bd, ColorType color, SQR_DIR exception, int countX,
                                         int countY, bool cheackY);
    void GetHintBoard(Board* bd, SQR_DIR dir, ColorType color, std::vector<Board*>& list);
    SQR_DIR GetHintBoard2x2(Board* bd);
    void GetHintBoardCombin(Board* bd, SQR_DIR& dir);
    void FocusShow();
    void FocusShow(const std::vector<Item*>& items);
    void FocusInit();
    bool FocusContainsItem(Item* item) const;
    void ShowGravity();

    // --- the settle watchdog (MatchManager_Watchdog.cpp) ---------------------------------------
    // A settle (the steps from a swap until the level waits again) that lasts longer than
    // SettleWatchdogSeconds of game time, or that matches again more than kMaxSettleWaves times
    // in a row, is ended: in play the level fails with the game-over window, in bonus time it
    // goes on to the result. Logged with the level and the cell that stayed busy.
    static inline float SettleWatchdogSeconds = 60.0f;
    static constexpr int kMaxSettleWaves = 200;
    int m_SettleFrames = 0;
    void WatchSettle();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    // The cells the walk from each drop start could pass (whichever feeding sides are drawn),
    // made from the drop starts and the cells' drop graph they were made for; made again when
    // either changes.
    void MakeDropReach();
    std::vector<std::vector<Board*>> m_dropReach;
    std::vector<Board*> m_dropReachStarts;
    uint64_t m_dropReachGraph = 0;
    engine::Routine Co_StopHint();
    engine::Routine Co_StopFocus();
    engine::Routine Co_ContinueBonusItem(int count, std::function<void()> onComplete);
    int m_resolutionToken = -1;
};
