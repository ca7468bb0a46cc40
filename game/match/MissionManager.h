// A stage's goals and its move counter: goal set-up from the level, counting reports from
// pieces and panels, the end tests, added moves, the continue offers and the food budget.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/core/GameTypes.h"
#include "game/core/Stage.h"
#include "game/match/MatchManager.h"

class Board;
class Item;
class UI_ThreeMatch;

// The continue offers of the continue window.
enum class GameContinueType : int {
    MovePlus = 0,
    MovePlus_Item1 = 1,
    MovePlus_Item2 = 2,
    Bomb_MovePlus = 3,
    Bomb_MovePlus_Item1 = 4,
    Bomb_MovePlus_Item2 = 5,
};

class MissionManager : public engine::Component {
public:
    enum class MoveAddType : int { None = 0, Continue = 1 };

    static inline MissionManager* Instance = nullptr;

    MatchManager* Matchmgr = nullptr;
    UI_ThreeMatch* MatchUI = nullptr;
    Stage* m_stage = nullptr;  // the stage in play (MatchManager::m_CSD)
    std::vector<MissionInfo> List_MsInfo_PC;
    std::vector<MissionInfo> List_MsInfo_UI;
    std::vector<MissionInfo> List_MsInfo_Food;
    std::array<int, 4> oder_speed{};
    bool IsTimeBombOver = false;
    Item* TimeBombOver = nullptr;
    FailType m_FailType = FailType::None;
    int Jam_RemainCnt = 0;
    int MaxMissionCount = 4;
    MoveAddType m_MoveAddtype = MoveAddType::None;
    std::vector<int> fool_indexlist;
    bool food_Spawn = false;
    int food_Interval = 0;
    int food_SpawnCnt = 0;

    MissionManager();
    ~MissionManager() override;

    void MissionSetting(Stage& stage);
    void MoveLimitInit();
    void MissionApply(engine::GameObject* obj, MissionType type, MissionKind kind);
    void MissionApply_Stele(engine::GameObject* obj, MissionType type, MissionKind kind, int shape);
    void MissionPlusCount(MissionType type, MissionKind kind, int amount);
    int GetMissionLeftCnt(MissionType type, MissionKind kind) const;
    // The goals in play include one of this kind.
    bool HasMission(MissionKind kind) const;
    bool CheckMissionClear() const;
    bool CheckMissionFail();
    void MissionFailAnimation(std::function<void()> onComplete);
    void SequenceInit() { oder_speed.fill(0); }
    void MoveLimitApply();
    void MoveAddCnt(MoveAddType type, int n, std::function<void()> onEnd);
    void ContinueBonus(int type);
    void ApplyOfBonusTime(int moves);
    void MissionInterval();
    bool CreatFoodItem(Board* bd, bool topSpawn);
    void CreatFoodItemApply(ItemType type);

    // Counts read from the stage data only.
    int CheckPanelCnt(PanelType type) const;
    int CheckPanelCnt_NotDef(PanelType type) const;
    int CheckItemCnt(ItemType type) const;
    int CheckIceCreamCnt() const { return CheckPanelCnt(PanelType::IceCream_Block); }
    int CheckNotJamBoard() const;
    // Whether a report of this type counts on the stage in play.
    bool IsTypeOn(MissionType type) const;

    // How hard the board shakes when a time bomb goes off, and how many went off (tests).
    static constexpr float kFailShake = 0.3f;
    int m_failExplosions = 0;

protected:
    void Start() override;

private:
    engine::Routine Co_MissionFailAnimation(std::function<void()> onComplete);
    engine::Routine Co_MoveAdd(int n, std::function<void()> onEnd);
    void CountArrived(int index);
    void ContinueAfterMoves(int type);
};
