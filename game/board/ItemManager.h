// The piece factory of the play scene: turns an ItemType into a pooled piece, decides whether a
// spawn point may create one of the counted obstacle kinds now, holds the fall tuning and the
// display colour of each ColorType, and keeps the two spawn-weight tables.
//
// Templates: every kind in use has a template registered with the engine under
// TemplateName(kind) ("board/item_<kind>"); RegisterTemplates() registers them all (once per
// run is enough; doing it again replaces them). List_Item lists the templates by kind; the
// first entry of a kind wins.
//
// The manager also owns the board's pointer raycaster (the colliders of pieces and panels,
// seen through the match camera).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "game/core/GameTypes.h"
#include "game/core/Stage.h"

namespace engine {
class ColliderRaycaster;
class Camera;
}  // namespace engine

class Board;
class MatchManager;

struct ItemObj {
    ItemType m_ItemType = ItemType::None;
    std::string m_ItemObj;  // template name
};

class ItemManager : public engine::Component {
public:
    enum class ItemHardness : int { HARD = 0, NORMAL = 1, SOFT = 2 };

    static inline ItemManager* Instance = nullptr;

    MatchManager* MatchMgr = nullptr;
    std::vector<ItemObj> List_Item;

    int Spiral_Interval = 0, Spiral_SpawnCnt = 0;
    bool Spiral_Create = false;
    int Donut_Interval = 0, Donut_SpawnCnt = 0;
    bool Donut_Create = false;
    int TimeBomb_Interval = 0, TimeBomb_SpawnCnt = 0;
    bool TimeBomb_Create = false;
    std::optional<MysteryData> m_MysteryData;
    int Mystery_Interval = 0, Mystery_SpawnCnt = 0;
    bool Mystery_Create = false;
    int Chameleon_Interval = 0, Chameleon_SpawnCnt = 0;
    bool Chameleon_Create = false;
    int Key_Interval = 0, Key_SpawnCnt = 0;
    bool Key_Create = false;
    std::optional<S_TreeData> m_S_TreeData;

    float CreateStartSpeed = 7.4f;
    float ExistStartSpeed = 0.6f;
    float CreateAccel = 0.04f;
    float ExistAccel = 0.07f;
    float MaxSpeed = 16.0f;
    bool WaitCreateAnim = true;
    ItemHardness Hardness = ItemHardness::NORMAL;
    std::vector<engine::Color> m_itemColor;  // entries 0..5: RED .. ORANGE

    ItemManager();
    ~ItemManager() override;

    void Awake() override;  // creation hook: Instance, templates, raycaster
    void Start() override;  // MatchMgr
    void OnDestroy() override;

    // Level start: resets the spiral, donut and time-bomb counters and loads the weight tables
    // once per run.
    void Init();

    // A pooled instance of the kind's first template, under the game field; nullptr when no
    // template is registered for the kind. The caller takes its Item and calls Init.
    engine::GameObject* CreateItem(ItemType type);

    // Spawn tests: true when a piece of the kind may be created at `bd` now; a true answer
    // records the spawn. `istop`: asked by the top spawn line (else by a creator panel).
    bool IsCreateSpiral(Board* bd, bool istop);
    bool IsCreateDonut(Board* bd);
    bool IsCreateTimeBomb(Board* bd, bool istop);
    bool IsCreateMystery(Board* bd);
    bool IsCreateChameleon(Board* bd);
    bool IsCreateKey(Board* bd, bool istop);

    // Once per player move (after the move is counted, before its matches resolve).
    void Spiral_IntervalApply();
    void Donut_IntervalApply();
    void TimeBomb_IntervalApply();
    void Mystery_IntervalApply();
    void Chameleon_IntervalApply();
    void Key_IntervalApply();

    // Display colour of a piece colour (tints of glows, effects and particles).
    engine::Color GetColor(ColorType color);

    // --- templates and sprites ------------------------------------------------------------
    static std::string TemplateName(ItemType type);
    // The sprite of a kind in a colour: "piece_<colour>" for plain pieces,
    // "piece_<colour>_<kind>" for the special pieces and the chameleon, "item_<kind>" for the
    // colourless kinds and for the kinds whose one picture is tinted with their colour.
    // variant 1 names the second look (the chameleon changing colour, the full ZivavUva); it is
    // drawn with the same picture for now.
    static std::string SpriteName(ItemType type, ColorType color, int variant = 0);
    // Kinds drawn with one pale picture tinted with the piece's display colour.
    static bool IsTinted(ItemType type);
    // The kinds that have a piece class (every ItemType but None and CondItem_Last).
    static const std::vector<ItemType>& PieceTypes();
    static void RegisterTemplates();

    // The board's pointer raycaster.
    engine::ColliderRaycaster* raycaster() const { return m_Raycaster.get(); }

private:
    bool SpawnTest(Board* bd, bool checkLine, const Stage::SpawnLine& line, const Stage::SpawnLineY& lineY,
                   int count, int maxExist, int minExist, int& interval, int stageInterval, int& spawnCnt,
                   int stageSpawnCnt, bool& created, bool notInBonus, bool needBottle);
    static void IntervalApply(int& interval, int& spawnCnt, bool& created);
    const Stage* CurrentStage() const;
    engine::Camera* BoardCamera() const;

    std::unique_ptr<engine::ColliderRaycaster> m_Raycaster;
};
