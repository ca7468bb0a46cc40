// The level file (Stage with its cell layers and goals) and the two spawn-weight tables.
// Their JSON form (member names in declaration order, enums by name) is written and read by
// DataManager; each record lists its stored members in Fields().
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/core/GameTypes.h"

// One cell layer.
struct PanelData {
    PanelType paneltype = static_cast<PanelType>(0);  // all zero until read; files always name one
    int defence = 0;      // hits the layer takes (or a per-type number)
    int value = 0;        // a per-type parameter
    std::string addData;  // per-type extra data; empty = none (not written)

    bool operator==(const PanelData&) const = default;

    template <class Self, class V>
    static void Fields(Self& s, V&& v) {
        v("paneltype", s.paneltype);
        v("defence", s.defence);
        v("value", s.value);
        v("addData", s.addData);
    }
};

// The layer stack of one cell, lowest first.
struct Pannels {
    std::vector<PanelData> listinfo;

    bool operator==(const Pannels&) const = default;

    template <class Self, class V>
    static void Fields(Self& s, V&& v) {
        v("listinfo", s.listinfo);
    }
};

// One goal of a stage.
struct MissionInfo {
    MissionType type = MissionType::OrderN;
    MissionKind kind = MissionKind::None;
    int count = 0;  // how many to clear; met at 0 or below

    void Copy(const MissionInfo& info) {
        type = info.type;
        kind = info.kind;
        count = info.count;
    }

    bool operator==(const MissionInfo&) const = default;

    template <class Self, class V>
    static void Fields(Self& s, V&& v) {
        v("type", s.type);
        v("kind", s.kind);
        v("count", s.count);
    }
};

// One level: a 9 x 9 field, every per-cell array indexed X + 9 * Y (Y from the top).
class Stage {
public:
    static constexpr int kCells = 81;
    static constexpr int kLines = 9;
    static constexpr int kColors = 6;
    static constexpr int kJewelPieces = 4;

    using SpawnLine = std::array<bool, kLines>;
    // Per-row spawn lines may be left out of a file (the editor nulls them for stages without
    // gravity); reading such a file gives the default, all on, so a loaded stage always has them.
    using SpawnLineY = std::optional<SpawnLine>;

    Stage();

    // Per cell the sides it can be fed from; empty for a stage without gravity.
    std::vector<std::vector<DROP_DIR>> DropDirs;
    bool isUseGravity = false;
    std::array<Pannels, kCells> panels{};
    std::array<ItemType, kCells> items{};
    std::array<ColorType, kCells> colors{};
    std::vector<int> focus;

    SpawnLine defaultSpawnLine{};
    SpawnLine foodSpawnLine{};
    SpawnLine SpiralSpawnLine{};
    SpawnLine DonutSpawnLine{};
    SpawnLine TimeBombSpawnLine{};
    SpawnLine MysterySpawnLine{};
    SpawnLine ChameleonSpawnLine{};
    SpawnLine KeySpawnLine{};

    SpawnLineY defaultSpawnLineY;
    SpawnLineY foodSpawnLineY;
    SpawnLineY SpiralSpawnLineY;
    SpawnLineY DonutSpawnLineY;
    SpawnLineY TimeBombSpawnLineY;
    SpawnLineY MysterySpawnLineY;
    SpawnLineY ChameleonSpawnLineY;
    SpawnLineY KeySpawnLineY;

    std::array<bool, kColors> appearColor{};  // entry i: colour i + 1 (RED .. ORANGE) in play

    int64_t scoreStar1 = 0;
    int64_t scoreStar2 = 0;
    int64_t scoreStar3 = 0;
    int limit_Move = 0;

    MissionType missionType = MissionType::OrderN;
    bool isOrderNMission = false;
    bool isOrderSMission = false;
    bool isWaferMission = false;
    bool isFoodMission = false;
    bool isBearMission = false;
    bool isIceCreamMission = false;
    bool isJamMission = false;
    std::vector<MissionInfo> missionInfo;

    int food_MaxExist = 0;
    int food_Interval = 0;
    int food_SpawnCnt = 0;

    int Spiral_MinExist = 0;
    int Spiral_MaxExist = 0;
    int Spiral_Interval = 0;
    int Spiral_SpawnCnt = 0;

    int Donut_MinExist = 0;
    int Donut_MaxExist = 0;
    int Donut_Interval = 0;
    int Donut_SpawnCnt = 0;

    int TimeBomb_MinExist = 0;
    int TimeBomb_MaxExist = 0;
    int TimeBomb_Interval = 0;
    int TimeBomb_SpawnCnt = 0;
    int TimeBomb_FirstCount = 15;

    int Bear_MaxExist = 0;
    int Bear_Interval = 0;
    int Bear_SpawnCnt = 0;

    int IceCream_Interval = 1;
    int IceCreamCreator_Interval = 1;

    MysterySettingType Mystery_SettingType = MysterySettingType::Mystery_Basic;
    int Mystery_MinExist = 0;
    int Mystery_MaxExist = 0;
    int Mystery_Interval = 0;
    int Mystery_SpawnCnt = 0;

    int Chameleon_MinExist = 0;
    int Chameleon_MaxExist = 0;
    int Chameleon_Interval = 0;
    int Chameleon_SpawnCnt = 0;

    int Key_MinExist = 0;
    int Key_MaxExist = 0;
    int Key_Interval = 0;
    int Key_SpawnCnt = 0;

    S_TreeSettingType S_Tree_SettingType = S_TreeSettingType::Basic;
    std::array<ItemType, kJewelPieces> JewelTreeItem{};
    std::array<ColorType, kJewelPieces> JewelTreeItemColor{};

    DifficultyType difficultyType = DifficultyType::Unknown;
    std::string serialKey;  // empty = none (not written)

    // The default feeding of a stage without gravity: 81 arrays [U] (sides the file carries
    // are not used without gravity).
    void CreateGravity();

    // The largest move limit a level may have (what the move counter can show).
    static constexpr int kMaxMoveLimit = 999;

    // The file's consistency rules beyond the JSON types (array sizes are fixed by the types):
    // DropDirs empty or one non-empty array per cell, focus entries on the field, every layer
    // of a known type. Returns an empty string when the stage is sound, else the reason.
    std::string Validate() const;
    // What keeps a sound file from being played to an end, as a reason naming the place, or
    // empty: fewer than two colours in play (every refill would match again), a move limit
    // outside 0 .. kMaxMoveLimit, or (with gravity) a cell with a choice of sides on a closed
    // loop of feeding sides. Checked where a level is loaded for play.
    std::string PlayProblem() const;
    // The links between cells: stele and jewel-tree parts need their anchor, a belt start its end.
    std::string ValidateLinks() const;
    // Obstacles that could never play out: cake quarters not at 3, a stele without a cover.
    std::string ValidateObstacles() const;

    bool operator==(const Stage&) const = default;

    template <class Self, class V>
    static void Fields(Self& s, V&& v) {
        v("DropDirs", s.DropDirs);
        v("isUseGravity", s.isUseGravity);
        v("panels", s.panels);
        v("items", s.items);
        v("colors", s.colors);
        v("focus", s.focus);
        v("defaultSpawnLine", s.defaultSpawnLine);
        v("foodSpawnLine", s.foodSpawnLine);
        v("SpiralSpawnLine", s.SpiralSpawnLine);
        v("DonutSpawnLine", s.DonutSpawnLine);
        v("TimeBombSpawnLine", s.TimeBombSpawnLine);
        v("MysterySpawnLine", s.MysterySpawnLine);
        v("ChameleonSpawnLine", s.ChameleonSpawnLine);
        v("KeySpawnLine", s.KeySpawnLine);
        v("defaultSpawnLineY", s.defaultSpawnLineY);
        v("foodSpawnLineY", s.foodSpawnLineY);
        v("SpiralSpawnLineY", s.SpiralSpawnLineY);
        v("DonutSpawnLineY", s.DonutSpawnLineY);
        v("TimeBombSpawnLineY", s.TimeBombSpawnLineY);
        v("MysterySpawnLineY", s.MysterySpawnLineY);
        v("ChameleonSpawnLineY", s.ChameleonSpawnLineY);
        v("KeySpawnLineY", s.KeySpawnLineY);
        v("appearColor", s.appearColor);
        v("scoreStar1", s.scoreStar1);
        v("scoreStar2", s.scoreStar2);
        v("scoreStar3", s.scoreStar3);
        v("limit_Move", s.limit_Move);
        v("missionType", s.missionType);
        v("isOrderNMission", s.isOrderNMission);
        v("isOrderSMission", s.isOrderSMission);
        v("isWaferMission", s.isWaferMission);
        v("isFoodMission", s.isFoodMission);
        v("isBearMission", s.isBearMission);
        v("isIceCreamMission", s.isIceCreamMission);
        v("isJamMission", s.isJamMission);
        v("missionInfo", s.missionInfo);
        v("food_MaxExist", s.food_MaxExist);
        v("food_Interval", s.food_Interval);
        v("food_SpawnCnt", s.food_SpawnCnt);
        v("Spiral_MinExist", s.Spiral_MinExist);
        v("Spiral_MaxExist", s.Spiral_MaxExist);
        v("Spiral_Interval", s.Spiral_Interval);
        v("Spiral_SpawnCnt", s.Spiral_SpawnCnt);
        v("Donut_MinExist", s.Donut_MinExist);
        v("Donut_MaxExist", s.Donut_MaxExist);
        v("Donut_Interval", s.Donut_Interval);
        v("Donut_SpawnCnt", s.Donut_SpawnCnt);
        v("TimeBomb_MinExist", s.TimeBomb_MinExist);
        v("TimeBomb_MaxExist", s.TimeBomb_MaxExist);
        v("TimeBomb_Interval", s.TimeBomb_Interval);
        v("TimeBomb_SpawnCnt", s.TimeBomb_SpawnCnt);
        v("TimeBomb_FirstCount", s.TimeBomb_FirstCount);
        v("Bear_MaxExist", s.Bear_MaxExist);
        v("Bear_Interval", s.Bear_Interval);
        v("Bear_SpawnCnt", s.Bear_SpawnCnt);
        v("IceCream_Interval", s.IceCream_Interval);
        v("IceCreamCreator_Interval", s.IceCreamCreator_Interval);
        v("Mystery_SettingType", s.Mystery_SettingType);
        v("Mystery_MinExist", s.Mystery_MinExist);
        v("Mystery_MaxExist", s.Mystery_MaxExist);
        v("Mystery_Interval", s.Mystery_Interval);
        v("Mystery_SpawnCnt", s.Mystery_SpawnCnt);
        v("Chameleon_MinExist", s.Chameleon_MinExist);
        v("Chameleon_MaxExist", s.Chameleon_MaxExist);
        v("Chameleon_Interval", s.Chameleon_Interval);
        v("Chameleon_SpawnCnt", s.Chameleon_SpawnCnt);
        v("Key_MinExist", s.Key_MinExist);
        v("Key_MaxExist", s.Key_MaxExist);
        v("Key_Interval", s.Key_Interval);
        v("Key_SpawnCnt", s.Key_SpawnCnt);
        v("S_Tree_SettingType", s.S_Tree_SettingType);
        v("JewelTreeItem", s.JewelTreeItem);
        v("JewelTreeItemColor", s.JewelTreeItemColor);
        v("difficultyType", s.difficultyType);
        v("serialKey", s.serialKey);
    }
};

// Weights of what a mystery piece turns into: one row per MysterySettingType, one weight per
// MysteryItemType column.
class MysteryData {
public:
    static constexpr int kRows = 10;
    static constexpr int kColumns = static_cast<int>(MysteryItemType::Last);

    MysteryData();

    std::vector<std::array<int, kColumns>> List_Prob;
    std::vector<int> total;          // not stored: sum of each row (InitTotal)
    std::vector<int> totalonlyItem;  // not stored: sum of each row's plain-piece columns

    // Whether a column takes part in a draw restricted to plain pieces (conveyor cells).
    static constexpr bool IsPlainPieceColumn(MysteryItemType column) {
        switch (column) {
            case MysteryItemType::Normal:
            case MysteryItemType::Line:
            case MysteryItemType::Bomb:
            case MysteryItemType::XLine:
            case MysteryItemType::Rainbow:
            case MysteryItemType::JellyBear:
            case MysteryItemType::Spiral:
            case MysteryItemType::TimeBomb:
            case MysteryItemType::Chameleon:
            case MysteryItemType::Butterfly:
                return true;
            default:
                return false;
        }
    }

    void InitTotal();

    // A weighted draw from the row of `setting` (against `totalonlyItem` and only the plain-piece
    // columns when `onlyItem`). nullopt when the row or its total is missing, or the total is 0:
    // the caller then makes a Normal piece.
    std::optional<MysteryItemType> Draw(MysterySettingType setting, bool onlyItem) const;

    template <class Self, class V>
    static void Fields(Self& s, V&& v) {
        v("List_Prob", s.List_Prob);
    }
};

// Weights of what a tree panel releases: one row per S_TreeSettingType, one weight per
// S_TreeItemType column.
class S_TreeData {
public:
    static constexpr int kRows = 5;
    static constexpr int kColumns = static_cast<int>(S_TreeItemType::Last);

    S_TreeData();

    std::vector<std::array<int, kColumns>> List_Prob;
    std::vector<int> total;  // not stored: sum of each row (InitTotal)

    void InitTotal();

    // A weighted draw from the row of `setting`; nullopt when the row or its total is missing,
    // or the total is 0 (the caller then releases a Normal piece of a random colour).
    std::optional<S_TreeItemType> Draw(S_TreeSettingType setting) const;

    template <class Self, class V>
    static void Fields(Self& s, V&& v) {
        v("List_Prob", s.List_Prob);
    }
};

// Draws a column from a weight row: r uniform in [0, total) from the game's logic random
// stream, then the first column whose running sum of weights exceeds r. With `use` given, only
// the columns it marks take part (the others add nothing). -1 when total is 0 or less, or when
// no column gets there (weights that do not add up to the total).
int DrawWeightedColumn(std::span<const int> weights, int total, std::span<const bool> use = {});
