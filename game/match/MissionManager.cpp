/*
 * Keeps a stage's goals and move limit, and decides when the stage is won or lost. MissionSetting
 * must come first: it stores a pointer to the caller's Stage and works on that object directly.
 * Each goal is counted in two lists with the same order: List_MsInfo_PC drops as soon as a piece
 * is credited and decides the win, while List_MsInfo_UI drops when the piece's flight lands and
 * feeds the display. Food pieces have a quota of their own, released by counters that move on with
 * each booked move. The continue methods add moves, relieve the time bombs and return the match to
 * play.
 */
#include "game/match/MissionManager.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/Panel.h"
#include "game/board/PanelManager.h"
#include "game/board/items/GoalItems.h"
#include "game/core/SoundManager.h"
#include "game/match/AbilityManager.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/UI_ThreeMatch.h"

MissionManager::MissionManager() {
    // The first object made stays the shared instance; the destructor clears the pointer only if
    // it refers to that same object.
    if (!Instance) Instance = this;
}

MissionManager::~MissionManager() {
    if (Instance == this) Instance = nullptr;
}

void MissionManager::Start() {
    Matchmgr = MatchManager::Instance;
    MatchUI = UI_ThreeMatch::Instance;
}

static UI_ThreeMatch* Ui() {
    return UI_ThreeMatch::Instance;
}

// Tells whether the level uses a kind of goal. Steles have no switch in the level, so they count
// as on whenever a stage is set.
bool MissionManager::IsTypeOn(MissionType type) const {
    if (!m_stage) return false;
    switch (type) {
        case MissionType::OrderN:
            return m_stage->isOrderNMission;
        case MissionType::OrderS:
            return m_stage->isOrderSMission;
        case MissionType::Wafer:
            return m_stage->isWaferMission;
        case MissionType::Food:
            return m_stage->isFoodMission;
        case MissionType::Bear:
            return m_stage->isBearMission;
        case MissionType::IceCream:
            return m_stage->isIceCreamMission;
        case MissionType::Jam:
            return m_stage->isJamMission;
        case MissionType::Stele:
            return true;
    }
    return true;
}

// Adds up the layers, not the panels: two panels with defence 3 and 1 give 4, and a defence of 0
// or less adds nothing.
int MissionManager::CheckPanelCnt(PanelType type) const {
    int n = 0;
    if (!m_stage) return 0;
    for (const Pannels& cell : m_stage->panels)
        for (const PanelData& p : cell.listinfo)
            if (p.paneltype == type && p.defence > 0) n += p.defence;
    return n;
}

// Counts each panel once whatever its defence, for panels whose defence is not a number of layers.
int MissionManager::CheckPanelCnt_NotDef(PanelType type) const {
    int n = 0;
    if (!m_stage) return 0;
    for (const Pannels& cell : m_stage->panels)
        for (const PanelData& p : cell.listinfo)
            if (p.paneltype == type) ++n;
    return n;
}

int MissionManager::CheckItemCnt(ItemType type) const {
    if (!m_stage) return 0;
    return int(std::count(m_stage->items.begin(), m_stage->items.end(), type));
}

// Counts the cells that still need jam. A cell drops out if it is empty, already has jam, or holds
// a panel that rules jam out. The long test accepts a panel that has PanelDestroy, or both
// ItemExist and TogetherMission. A panel type without info does not rule the cell out.
int MissionManager::CheckNotJamBoard() const {
    if (!m_stage) return 0;
    PanelManager* pm = PanelManager::Instance;
    int n = 0;
    for (const Pannels& cell : m_stage->panels) {
        if (cell.listinfo.empty()) continue;
        bool ok = true;
        for (const PanelData& p : cell.listinfo) {
            if (p.paneltype == PanelType::Default_Empty || p.paneltype == PanelType::Jam) {
                ok = false;
                break;
            }
            Panel* info = pm ? pm->GetPanelInfo(p.paneltype) : nullptr;
            if (!info) continue;
            if (!((info->ItemExist || info->PanelDestroy) && (info->TogetherMission || info->PanelDestroy))) {
                ok = false;
                break;
            }
        }
        if (ok) ++n;
    }
    return n;
}

void MissionManager::MoveLimitInit() {
    if (Ui() && m_stage) Ui()->MoveLimitSetting(m_stage->limit_Move);
}

// Prepares the goals for a new stage. The counts are corrected inside the stage first and copied
// to the working lists at the end, so the copies hold the final numbers.
void MissionManager::MissionSetting(Stage& stage) {
    m_stage = &stage;
    Matchmgr = MatchManager::Instance;
    MatchUI = UI_ThreeMatch::Instance;
    IsTimeBombOver = false;
    TimeBombOver = nullptr;
    m_FailType = FailType::None;
    m_MoveAddtype = MoveAddType::None;
    MoveLimitInit();
    if (Ui()) Ui()->ScoreUIInit();

    // The steles are a goal of their own, first in the row, unless the file names one.
    bool hasStele = std::any_of(stage.missionInfo.begin(), stage.missionInfo.end(),
                                [](const MissionInfo& m) { return m.type == MissionType::Stele; });
    if (!hasStele) {
        int steles = 0;
        for (int i = 0; i < Stage::kCells; ++i)
            for (const PanelData& p : stage.panels[size_t(i)].listinfo)
                if (p.paneltype == PanelType::Stele && p.value == i) ++steles;
        if (steles > 0) {
            MissionInfo m;
            m.type = MissionType::Stele;
            m.kind = MissionKind::Stele;
            m.count = steles;
            stage.missionInfo.insert(stage.missionInfo.begin(), m);
        }
    }

    // For the goals below, the number in the level is replaced by what the board really holds, so
    // clearing them all is exactly enough. Other goals keep the number from the level.
    for (MissionInfo& m : stage.missionInfo) {
        if (stage.isOrderNMission && m.type == MissionType::OrderN) {
            switch (m.kind) {
                case MissionKind::Bread:
                    m.count = CheckPanelCnt(PanelType::Bread_Block);
                    break;
                case MissionKind::LollyCage:
                    m.count = CheckPanelCnt(PanelType::Lolly_Cage);
                    break;
                case MissionKind::IceCage:
                    m.count = CheckPanelCnt(PanelType::Ice_Cage);
                    break;
                case MissionKind::Cracker:
                    // A cracker's defence is a colour number, so adding it up would give a wrong
                    // total.
                    m.count = CheckPanelCnt_NotDef(PanelType::Cracker);
                    break;
                case MissionKind::Bottle:
                    m.count = CheckPanelCnt(PanelType::Bottle_Cage);
                    break;
                case MissionKind::S_Tree:
                    m.count = CheckPanelCnt(PanelType::S_Tree);
                    break;
                default:
                    break;
            }
        }
        if (stage.isOrderSMission && m.type == MissionType::OrderS && m.kind == MissionKind::TimeBomb)
            m.count = CheckItemCnt(ItemType::TimeBomb);
        if (stage.isWaferMission && m.type == MissionType::Wafer)
            m.count = CheckPanelCnt(PanelType::Wafer_floor);
    }

    // This copy is the quota of food still to be put on the board, separate from the goal itself.
    List_MsInfo_Food.clear();
    if (stage.isFoodMission) {
        for (const MissionInfo& m : stage.missionInfo)
            if (m.type == MissionType::Food) List_MsInfo_Food.push_back(m);
        // Reset before the loop, because CreatFoodItemApply changes them for food already on the
        // board. With a goal of 3 and one such piece at the start, 2 are left to spawn.
        food_Interval = 0;
        food_SpawnCnt = 0;
        food_Spawn = false;
        for (ItemType t : stage.items)
            if (int(t) >= int(ItemType::Misson_Food1) && int(t) <= int(ItemType::Misson_Food6))
                CreatFoodItemApply(t);
    }
    if (stage.isIceCreamMission)
        for (MissionInfo& m : stage.missionInfo)
            if (m.type == MissionType::IceCream) m.count = CheckIceCreamCnt();
    if (stage.isJamMission) {
        Jam_RemainCnt = CheckNotJamBoard();
        for (MissionInfo& m : stage.missionInfo)
            if (m.type == MissionType::Jam) m.count = Jam_RemainCnt;
    }

    List_MsInfo_PC.clear();
    List_MsInfo_UI.clear();
    for (const MissionInfo& m : stage.missionInfo) {
        // Goals past the limit are left out of both lists, so they are neither shown nor needed to
        // win.
        if (int(List_MsInfo_PC.size()) >= MaxMissionCount) break;
        List_MsInfo_PC.push_back(m);
        List_MsInfo_UI.push_back(m);
    }
    if (Ui()) Ui()->MissionInit(List_MsInfo_UI);
    SequenceInit();
}

// Lowers the displayed count when a flight lands. The index was taken when the flight began, so it
// is checked against the list as it is now.
void MissionManager::CountArrived(int index) {
    if (index < 0 || index >= int(List_MsInfo_UI.size())) return;
    List_MsInfo_UI[size_t(index)].count -= 1;
    if (Ui()) Ui()->MissionUpdate(index, List_MsInfo_UI[size_t(index)]);
}

// Credits one piece to the first goal of this kind that is still open. The type only decides
// whether the goal is in use; the search goes by kind. A piece with no open goal is ignored, so
// counts do not drop below 0 here.
void MissionManager::MissionApply(engine::GameObject* obj, MissionType type, MissionKind kind) {
    if (type != MissionType::Stele && !IsTypeOn(type)) return;
    int index = -1;
    for (size_t i = 0; i < List_MsInfo_PC.size(); ++i)
        if (List_MsInfo_PC[i].kind == kind && List_MsInfo_PC[i].count > 0) {
            index = int(i);
            break;
        }
    if (index < 0) return;
    List_MsInfo_PC[size_t(index)].count -= 1;
    // Jam has no flight, so both lists are lowered at once.
    if (List_MsInfo_PC[size_t(index)].type == MissionType::Jam) {
        CountArrived(index);
        return;
    }
    // There are four flight counters; goals from index 3 on share the last one.
    size_t slot = size_t(std::min(index, 3));
    int order = oder_speed[slot];
    if (Ui())
        StartRoutine(Ui()->GetMissionItemAnim(obj, index, kind, order, type == MissionType::Food,
                                              [this, index] { CountArrived(index); }));
    else
        CountArrived(index);
    oder_speed[slot] += 1;
    // The order runs from 0 to 5 and starts over, so the seventh flight to a slot has the same
    // order as the first.
    if (oder_speed[slot] > 5) oder_speed[slot] = 0;
}

// The same crediting as MissionApply, with the stele's shape passed on to its flight and no check
// that the type is in use.
void MissionManager::MissionApply_Stele(engine::GameObject* obj, MissionType type, MissionKind kind,
                                        int shape) {
    (void)type;
    int index = -1;
    for (size_t i = 0; i < List_MsInfo_PC.size(); ++i)
        if (List_MsInfo_PC[i].kind == kind && List_MsInfo_PC[i].count > 0) {
            index = int(i);
            break;
        }
    if (index < 0) return;
    List_MsInfo_PC[size_t(index)].count -= 1;
    size_t slot = size_t(std::min(index, 3));
    int order = oder_speed[slot];
    if (Ui())
        StartRoutine(Ui()->GetMissionItemAnim_Stele(obj, index, kind, order, true, shape,
                                                    [this, index] { CountArrived(index); }));
    else
        CountArrived(index);
    oder_speed[slot] += 1;
    if (oder_speed[slot] > 5) oder_speed[slot] = 0;
}

// Raises a goal in both lists so they stay level. Unlike MissionApply it also finds a goal already
// at 0, and so can reopen it.
void MissionManager::MissionPlusCount(MissionType type, MissionKind kind, int amount) {
    if (type != MissionType::Stele && !IsTypeOn(type)) return;
    for (size_t i = 0; i < List_MsInfo_PC.size(); ++i) {
        if (List_MsInfo_PC[i].kind != kind) continue;
        List_MsInfo_PC[i].count += amount;
        if (i < List_MsInfo_UI.size()) {
            List_MsInfo_UI[i].count += amount;
            if (Ui()) Ui()->MissionUpdate(int(i), List_MsInfo_UI[i]);
        }
        return;
    }
}

// Returns 0 both for a finished goal and for one the stage does not have; HasMission tells them
// apart.
int MissionManager::GetMissionLeftCnt(MissionType type, MissionKind kind) const {
    (void)type;
    for (const MissionInfo& m : List_MsInfo_PC)
        if (m.kind == kind) return m.count;
    return 0;
}

bool MissionManager::HasMission(MissionKind kind) const {
    return std::any_of(List_MsInfo_PC.begin(), List_MsInfo_PC.end(), [kind](const MissionInfo& m) { return m.kind == kind; });
}

// Reads the list that drops at once, so it can be true while the last pieces are still flying. A
// stage without goals counts as cleared.
bool MissionManager::CheckMissionClear() const {
    return std::all_of(List_MsInfo_PC.begin(), List_MsInfo_PC.end(),
                       [](const MissionInfo& m) { return m.count <= 0; });
}

// Goals are not looked at here, so ask CheckMissionClear first: a stage won with its last move
// would otherwise be reported as failed. A time bomb takes precedence over the move limit as the
// reason.
bool MissionManager::CheckMissionFail() {
    if (IsTimeBombOver) {
        m_FailType = FailType::TimeBombOver;
        return true;
    }
    if (m_stage && m_stage->limit_Move > 0) return false;
    m_FailType = FailType::Limit_Move;
    return true;
}

void MissionManager::MissionFailAnimation(std::function<void()> onComplete) {
    StartRoutine(Co_MissionFailAnimation(std::move(onComplete)));
}

engine::Routine MissionManager::Co_MissionFailAnimation(std::function<void()> onComplete) {
    Item* bomb = TimeBombOver;
    // The explosion is shown only if the bomb is still active and still the piece in its cell.
    // Otherwise the callback runs straight away.
    bool present = bomb && bomb->gameObject()->activeSelf() && bomb->m_Board && bomb->m_Board->m_item == bomb;
    if (IsTimeBombOver && present) {
        EffectManager* fx = EffectManager::Instance;
        if (fx) fx->SignEffect(bomb, 0.5f, 1);
        co_await engine::WaitForSeconds(0.3f);
        // The cell is tested again because the bomb may have lost it during the wait.
        if (fx && bomb->m_Board) {
            fx->SmokeEffect(bomb->m_Board->GetBoardPos());
            fx->BigBrustEffect(bomb->m_Board->GetBoardPos());
        }
        if (AbilityManager::Instance) AbilityManager::Instance->Shake(kFailShake);
        SoundManager::Instance()->PlayEffect("timebomb_explode");
        ++m_failExplosions;
        co_await engine::WaitForSeconds(1.0f);
    }
    if (onComplete) onComplete();
}

void MissionManager::MoveLimitApply() {
    if (!m_stage || m_stage->limit_Move <= 0) return;
    m_stage->limit_Move -= 1;
    if (Ui()) {
        Ui()->MoveLimitSetting(m_stage->limit_Move);
        // Fires only on the move that brings the limit to 5, not on every move below it.
        if (m_stage->limit_Move == 5) Ui()->MoveWarning();
    }
}

void MissionManager::MoveAddCnt(MoveAddType type, int n, std::function<void()> onEnd) {
    m_MoveAddtype = type;
    // The lambda gives its callback away when it runs, so it must be run only once.
    auto run = [this, n, onEnd = std::move(onEnd)]() mutable {
        StartRoutine(Co_MoveAdd(n, std::move(onEnd)));
    };
    if (Ui())
        Ui()->MoveCountAni(n, std::move(run));
    else
        run();
}

// Adds the moves one by one, so the counter is seen climbing. With n = 5 they come at 0, 0.15,
// 0.3, 0.45 and 0.6 s, and onEnd follows at 0.75 s. With n = 0 onEnd runs at once.
engine::Routine MissionManager::Co_MoveAdd(int n, std::function<void()> onEnd) {
    for (int i = 0; i < n; ++i) {
        if (i > 0) co_await engine::WaitForSeconds(0.15f);
        if (m_stage) m_stage->limit_Move += 1;
        if (Ui() && m_stage) Ui()->MoveLimitSetting(m_stage->limit_Move);
    }
    if (n > 0) co_await engine::WaitForSeconds(0.15f);
    m_MoveAddtype = MoveAddType::None;
    if (onEnd) onEnd();
}

// Resumes play once the moves are added. Types 3 to 5 give every time bomb 5 more; types 0 to 2
// only raise bombs at 4 or less to 5. A bomb at 2 becomes 7 or 5, and one at 6 becomes 11 or stays
// at 6.
void MissionManager::ContinueAfterMoves(int type) {
    // Left set, this would make the next CheckMissionFail report the same bomb again.
    IsTimeBombOver = false;
    MatchManager* mm = MatchManager::Instance;
    if (!mm) return;
    bool bombType = type >= 3;
    for (Board* bd : mm->m_ListBoard) {
        auto* bomb = dynamic_cast<TimeBombItem*>(bd->m_item);
        if (!bomb) continue;
        if (bombType)
            bomb->Set_TimeBombCnt(bomb->m_TimeBombCnt() + 5);
        else if (bomb->m_TimeBombCnt() <= 4)
            bomb->Set_TimeBombCnt(5);
    }
    // Types 3 to 5 map to the same bonuses 0 to 2, and Playing is set only when the bonus reports
    // back.
    mm->Continue_BonusItem(bombType ? type - 3 : type, [mm] { mm->SetMatchState(MatchState::Playing); });
}

// Types 0 to 2 add five moves. Types 3 to 5 only top the limit up to five: with 2 left they add 3,
// and with 5 or more they add none.
void MissionManager::ContinueBonus(int type) {
    if (type < 0 || type > 5 || !m_stage) return;
    if (type <= 2) {
        MoveAddCnt(MoveAddType::Continue, 5, [this, type] { ContinueAfterMoves(type); });
        return;
    }
    if (m_stage->limit_Move > 4) {
        ContinueAfterMoves(type);
        return;
    }
    MoveAddCnt(MoveAddType::Continue, 5 - m_stage->limit_Move, [this, type] { ContinueAfterMoves(type); });
}

// Changes only the number shown; the stage's own limit stays as it is.
void MissionManager::ApplyOfBonusTime(int moves) {
    if (Ui()) Ui()->MoveLimitSetting(moves);
}

// Runs once per booked move. The first move after a spawn restarts the count, and moves count only
// while there is room for more food. With an interval of 3 and room on the board, food is allowed
// again on the third move after a spawn.
void MissionManager::MissionInterval() {
    if (!m_stage || !m_stage->isFoodMission) return;
    if (food_Spawn) {
        food_Interval = 0;
        food_SpawnCnt = 0;
        food_Spawn = false;
    }
    if (FoodItem::m_Count < m_stage->food_MaxExist) food_Interval += 1;
}

// Puts a food piece into the cell if the level allows one now, and returns whether it did.
// Spawning from the top also needs the cell's column to be open for food and, when the level sets
// its own gravity, its row too.
bool MissionManager::CreatFoodItem(Board* bd, bool topSpawn) {
    if (!m_stage || !m_stage->isFoodMission || !bd) return false;
    if (topSpawn) {
        if (bd->X < 0 || bd->X >= Stage::kLines || !m_stage->foodSpawnLine[size_t(bd->X)]) return false;
        if (m_stage->isUseGravity && m_stage->foodSpawnLineY && !(*m_stage->foodSpawnLineY)[size_t(bd->Y)])
            return false;
    }
    // The interval is not reset until the next move, so several pieces may spawn within one move,
    // up to the stage's food_SpawnCnt.
    if (FoodItem::m_Count >= m_stage->food_MaxExist || food_Interval < m_stage->food_Interval ||
        food_SpawnCnt >= m_stage->food_SpawnCnt)
        return false;
    fool_indexlist.clear();
    // Only kinds with quota left take part in the draw, each with the same chance.
    for (size_t i = 0; i < List_MsInfo_Food.size(); ++i)
        if (List_MsInfo_Food[i].count > 0) fool_indexlist.push_back(int(i));
    if (fool_indexlist.empty()) return false;
    int pick = fool_indexlist[size_t(engine::Random::Logic().Range(0, int(fool_indexlist.size())))];
    // CreatFoodItemApply undoes this offset to find the goal, so the two must be changed together.
    ItemType type = ItemType(int(List_MsInfo_Food[size_t(pick)].kind) + 69);
    bd->GenItem(type, ColorType::None, true, false);
    CreatFoodItemApply(type);
    return true;
}

// Records a food piece put on the board. It lowers the spawn quota, not the goal, which drops
// through MissionApply.
void MissionManager::CreatFoodItemApply(ItemType type) {
    food_Spawn = true;
    food_SpawnCnt += 1;
    MissionKind kind = MissionKind(int(type) - 69);
    for (MissionInfo& m : List_MsInfo_Food)
        if (m.kind == kind) {
            m.count -= 1;
            break;
        }
}
