// One cell of the 9 x 9 play field. The match controller takes 81 cells from the pool once and
// keeps them; each cell holds at most one piece, a stack of panels (index 0 the bottom layer),
// a floor panel kept apart, the sides it may be fed from and the busy flags the match engine
// waits on. The class also keeps the special panels of the current level in static lists.
//
// The operations are spread over several sources:
//   Board.cpp          data, lookups, yes/no tests, per-level reset, panel creation
//   Board_Gravity.cpp  feeding sides, the refill walk, spawns, warps, piece creation
//   Board_Match.cpp    row, column and square searches
//   Board_Hit.cpp      hits, takes, panel hits, score popup, jam, mystery outcome
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/core/GameTypes.h"

class Stage;
class Item;
class Panel;
class RingPanel;
class BottleCagePanel;
class ConveyerBeltPanel;
class MatchManager;
class ItemManager;
class GravityDisplayer;

// Board constants.
struct MatchDefine {
    static constexpr int MaxX = 9;
    static constexpr int MaxY = 9;
    static constexpr int MaxColor = 6;
    static constexpr float BoardWidth = 0.72f;
    static constexpr float BoardHeight = 0.72f;
    static constexpr int RewardBoxStageMin = 23;
    static constexpr int GameContinueFreeStageMax = 20;
    static constexpr int AppearColorMin = 4;
};

class Board : public engine::Component {
public:
    // Template names of the cell and of its edge mask.
    static constexpr const char* kTemplate = "Board";
    static constexpr const char* kMaskTemplate = "board/EdgeMask";
    // Registers the cell and edge-mask templates (once) and tells the pool which objects are cells.
    static void RegisterTemplates();

    // ---- level registries (shared by all cells) ----------------------------------------------
    static inline std::vector<Board*> ListMagicColorBoard;
    static inline std::vector<Panel*> ListWarpPanel;
    static inline std::vector<Panel*> ListFoodArvPanel;
    static inline std::vector<Panel*> ListBearStartPanel;
    static inline std::vector<RingPanel*> ListRingPanel;
    static inline std::vector<BottleCagePanel*> ListBottlePanel;
    static inline std::vector<ConveyerBeltPanel*> ListConveyerBeltPanel;
    static inline std::vector<ColorType> ListSeed;
    static inline bool IsTutorialSeed = false;
    static inline int WarpCount = 0;
    // Moves whenever a cell's feeding sides or warp links are set (a level's set-up), so that
    // what was worked out from the drop graph is made again.
    static inline uint64_t DropGraphStamp = 1;

    // ---- instance fields ---------------------------------------------------------------------
    // The fields the per-frame walks over all cells read (the refill walk, the match scan and
    // the busy tests) come first, so that a walk touches one or two cache lines of each cell.
    int X = 0;
    int Y = 0;
    Item* m_item = nullptr;
    std::vector<Panel*> m_listPanel;
    std::vector<DROP_DIR> m_PossibleDropDirs;
    int SeleteDropIndex = 0;
    int PanelBrustingCount = 0;
    bool IsMatchingCheck = false;
    bool IsMatchBrust = false;  // setting it also sets MatchManager::m_burstsFlagged
    bool IsItemBrusting = false;
    bool IsDropAnim = false;
    bool IsWarpInBoard = false;
    bool IsWarpOutBoard = false;
    bool IsCreatorEmpty = false;
    bool IsPanelBrusting = false;
    Panel* m_defaultPanel = nullptr;
    Board* m_warpInBoard = nullptr;
    Board* m_warpOutBoard = nullptr;

    MatchManager* m_matchMgr = nullptr;
    ItemManager* m_itemMgr = nullptr;
    Stage* m_stage = nullptr;
    std::string m_maskPrefab = kMaskTemplate;
    engine::GameObject* m_maskX = nullptr;
    engine::GameObject* m_maskY = nullptr;
    bool IsCreatorFood = false;
    bool IsCreatorSprial = false;
    bool IsCreatorTimeBomb = false;
    bool IsCreatorFoodSprial = false;
    bool IsCreatorFoodTimeBomb = false;
    bool IsCreatorSprialTimeBomb = false;
    bool IsCreatorKey = false;
    bool IsCreatorKeyFood = false;
    bool IsCreatorKeyTimeBomb = false;
    bool IsConveyerBeltBoard = false;
    bool IsCakeBoard = false;
    bool IsJamBoard = false;
    bool IsRingBoard = false;
    bool IsSteleHide = false;
    Panel* m_warpInPanel = nullptr;
    Panel* m_warpOutPanel = nullptr;
    ItemType m_NextItemType = ItemType::None;
    Item* CoveyerItem = nullptr;
    bool IsListDrop = false;
    GravityDisplayer* m_GravityDisplayer = nullptr;
    std::vector<Board*> MatchItemList;
    std::vector<Board*> TempList;
    SQR_DIR Side_Dir = SQR_DIR::TOPLEFT;
    std::vector<Board*> m_AroundList;
    bool m_ScoreShowing = false;
    int m_BrustScore = 0;
    bool m_ItemScoreDelay = false;
    bool m_PanelScoreDelay = false;

    Board();
    ~Board() override;

    // ---- neighbours (null off the grid) --------------------------------------------------------
    // Inline: the refill walk and the match searches step from cell to cell all the time.
    Board* Top() const { return Cell(X, Y - 1); }
    Board* Bottom() const { return Cell(X, Y + 1); }
    Board* Left() const { return Cell(X - 1, Y); }
    Board* Right() const { return Cell(X + 1, Y); }
    Board* TopLeft() const { return Cell(X - 1, Y - 1); }
    Board* TopRight() const { return Cell(X + 1, Y - 1); }
    Board* BottomLeft() const { return Cell(X - 1, Y + 1); }
    Board* BottomRight() const { return Cell(X + 1, Y + 1); }
    Board* operator[](SQR_DIR dir) const {
        switch (dir) {
            case SQR_DIR::TOP: return Top();
            case SQR_DIR::BOTTOM: return Bottom();
            case SQR_DIR::LEFT: return Left();
            case SQR_DIR::RIGHT: return Right();
            case SQR_DIR::TOPRIGHT: return TopRight();
            case SQR_DIR::TOPLEFT: return TopLeft();
            case SQR_DIR::BOTTOMLEFT: return BottomLeft();
            case SQR_DIR::BOTTOMRIGHT: return BottomRight();
            default: return nullptr;
        }
    }
    // The four sides by number: 0 top, 1 bottom, 2 right, 3 left.
    Board* operator[](int side) const {
        switch (side) {
            case 0: return Top();
            case 1: return Bottom();
            case 2: return Right();
            case 3: return Left();
            default: return nullptr;
        }
    }
    Board* operator[](DROP_DIR dir) const {
        switch (dir) {
            case DROP_DIR::U: return Top();
            case DROP_DIR::D: return Bottom();
            case DROP_DIR::L: return Left();
            case DROP_DIR::R: return Right();
            default: return nullptr;
        }
    }
    Board* At(SQR_DIR dir) const { return (*this)[dir]; }
    Board* At(int side) const { return (*this)[side]; }
    Board* At(DROP_DIR dir) const { return (*this)[dir]; }
    int Index() const { return X + Y * MatchDefine::MaxX; }
    bool Equals(const Board* bd) const { return bd && bd->X == X && bd->Y == Y; }
    engine::Vec3 GetBoardPos() const;

    // ---- areas (new lists; cells off the grid left out) ----------------------------------------
    std::vector<Board*> GetBoardAround(int range, bool onlyboundary) const;
    std::vector<Board*> GetBoardAround2X2(int range, bool onlyboundary) const;
    std::vector<Board*> GetBoardDir(SQR_DIR dir, int rimit) const;

    // ---- panels --------------------------------------------------------------------------------
    Panel* GetPanel(PanelType type) const;
    template <class T>
    T* GetPanel() const {
        for (Panel* p : m_listPanel)
            if (auto* t = dynamic_cast<T*>(p)) return t;
        return nullptr;
    }
    ConveyerBeltPanel* GetConveyerBeltPanel() const;
    bool IsEmptyPanel() const;
    bool Empty() const;

    // ---- yes/no tests (the floor panel never counts) -------------------------------------------
    bool IsItemExist() const { return m_item != nullptr; }
    bool IsItemMatch() const;
    bool IsItemSwitch() const;
    bool IsItemDrop() const;
    bool IsItemBrust() const;
    bool IsItemArountBrust() const;
    bool IsItemHaveNextItem() const;
    // The tests over the panel stack answer without a look at the panels for a cell that
    // has none, as most cells have (the refill walk and the match scan ask them all the time).
    bool IsPanelItemExist() const { return m_listPanel.empty() || PanelsLetItemExist(); }
    bool IsPanelItemDrop() const { return m_listPanel.empty() || PanelsLetItemDrop(); }
    bool IsPanelItemMatch() const { return m_listPanel.empty() || PanelsLetItemMatch(); }
    bool IsPanelItemSwitch() const { return m_listPanel.empty() || PanelsLetItemSwitch(); }
    bool IsPanelItemBrust() const;
    bool IsPanelBrust() const;
    bool IsPanelDestory() const;
    bool IsPanelArountBrust() const;
    bool IsPanelTogetherMission() const;
    bool IsPanelCage() const;
    bool IsPanelNeverMission() const;
    bool IsPanelFixed() const { return !m_listPanel.empty() && PanelsFixed(); }
    bool IsPanelBrustDestroy() const;
    bool IsNowPanelBrust() const;
    bool IsNowItemEmpty() const { return !m_item && IsPanelItemExist(); }
    bool IsNowItemMatch() const;
    bool IsNowItemSwitch() const;
    bool IsNowMatchSwitch() const;
    bool IsNowItemBrust() const;
    bool IsNowPanelBrustDestroy() const;
    bool IsNowBoardBrust() const;
    bool IsNowItemDrop() const;
    bool IsCondItemDrop() const;
    // The cell holds a hole panel (Default_Empty).
    bool IsHole() const { return !m_listPanel.empty() && IsEmptyPanel(); }

    // ---- set-up and tear-down ------------------------------------------------------------------
    void Init(int x, int y, Stage* stage);
    void DefaultPanel(PanelType type, int def, int val, const std::string& addInfo);
    void MaskPanelX(float y);
    void MaskPanelY(float x);
    void GenPanel(PanelType type, int def, int val, const std::string& addInfo);
    void GenSpecialPanel(PanelType type, int def, int val, const std::string& addInfo);
    void ItemDestroy();
    void PanelDestroy();
    void PanelDestroy(PanelType type);
    void PanelDestroy(Panel* panel);
    static void Clear();
    static void SpecialPanelDestory();
    // Forgets every static registry (a new scene).
    static void ResetStatics();
    void SetDropRotation(engine::Transform* trans) const;
    engine::Vec3 GetDropPanelPostion(PanelType type, float margin) const;
    engine::Vec3 GetDropPanelPostion(PanelType type, float x, float y) const;
    // Drawing depth of a panel kind relative to the cell's plane.
    static float LayerDepth(PanelType type);

    // ---- feeding sides and refill --------------------------------------------------------------
    // Inline: the refill walk asks them of every cell it passes.
    DROP_DIR DropDir() const {
        if (m_PossibleDropDirs.empty()) return DROP_DIR::U;
        int i = SeleteDropIndex;
        if (i < 0 || i >= int(m_PossibleDropDirs.size())) i = 0;
        return m_PossibleDropDirs[size_t(i)];
    }
    void SetDropDir(DROP_DIR dir);
    Board* Drop() const { return At(DropDir()); }
    std::vector<Board*> Drops() const;
    Board* DropLeft() const;
    Board* DropRight() const;
    Board* GetDropBoard() const;
    std::vector<Board*> DropReference() const;
    std::vector<Board*> GravityReference() const;
    bool GravityReferenceItemExist() const;
    bool CheckLastDrop() const;
    bool IsCheckDropLine(const Board* side) const;
    engine::Vec3 GetDropVector() const;
    engine::Vec3 GetWarpDropVector(float z) const;

    bool GravityDropItemRow(Board* pb);
    void ChangeDropDir(Board* drop);
    bool TopSpawnItem();
    bool CreatorSpawnItem(Board* top);
    bool CreatorSpawnItem_Side(Board* side);
    void WarpOutItemCreate(Board* top);
    void WarpInItemDestroy(Board* top);
    void ItemDrop(Board* drop, bool side);
    void ItemDropAnim(bool create, bool side);
    Board* SideDrop(Board* bd);

    Item* GenItem(ItemType type, ColorType color, bool falling, bool score);
    Item* CreateItem(ItemType type, ColorType color);

    // ---- match finding (looks only) ------------------------------------------------------------
    void FindMatches_Dir_Recursive(ColorType color, std::vector<Board*>& list, SQR_DIR dir) const;
    std::vector<Board*>& FindMatchesHorizontal(std::vector<Board*>& list) const;
    std::vector<Board*>& FindMatchesVertical(std::vector<Board*>& list) const;
    std::vector<Board*>& FindMatches2X2(std::vector<Board*>& list) const;
    bool FindMatches2X2(ColorType color, std::vector<Board*>& list) const;
    bool FindMatches2X2(bool right, bool bottom, ColorType color, std::vector<Board*>& list) const;
    bool FindMatches2X2(ColorType color, SQR_DIR exception, std::vector<Board*>& list) const;
    std::vector<Board*>& FindMatchesAround();
    static bool FindMatches_Color_Check(ColorType color, const Board* board);

    // ---- hits ----------------------------------------------------------------------------------
    void Brust(bool rangebrust, float delay, bool sound, bool comboscore);
    void CombineBrust(ItemType combinetype);
    // A take whose piece never reports the end of its animation ends after this long.
    static constexpr float kTakeTimeoutSeconds = 3.0f;
    void Take();
    void AroundBrust();
    void PanelBrust(Board* arroundRoot);
    void ShowSore_Init(Board* db, ColorType color);
    void JamPanelCreate(float delay);
    bool JamPanelCreateCountinue(bool jam);
    bool IsJamPanelPossible() const;
    void MysteryChange(ColorType color);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The panel tests over a stack that is not empty.
    bool PanelsLetItemExist() const;
    bool PanelsLetItemDrop() const;
    bool PanelsLetItemMatch() const;
    bool PanelsLetItemSwitch() const;
    bool PanelsFixed() const;
    // The cell at (x, y) of the match controller's field, null off the grid.
    Board* Cell(int x, int y) const {
        if (x < 0 || x >= MatchDefine::MaxX || y < 0 || y >= MatchDefine::MaxY) return nullptr;
        const std::vector<Board*>* cells = m_cells ? m_cells : InstanceCells();
        if (!cells) return nullptr;
        const size_t i = size_t(x + y * MatchDefine::MaxX);
        return i < cells->size() ? (*cells)[i] : nullptr;
    }
    // The cells of the current match controller, for a cell that has not found its own.
    static const std::vector<Board*>* InstanceCells();
    void CacheManagers();
    void PlacePanel(Panel* panel, PanelType type, int def, int val, const std::string& addInfo);
    Panel* MakePanel(PanelType type);
    void MakeMask(engine::GameObject*& slot, engine::Vec3 offset);
    bool CheckLastDropOn(const Board* r, int depth) const;
    bool CheckLastDropDepth(int depth) const;
    engine::Routine Co_Brust(float delay, bool sound, bool comboscore);
    engine::Routine Co_BrustComplete(Item* item);
    engine::Routine Co_PanelComplete(Panel* panel, bool hit, bool destroyed);
    engine::Routine Co_Take(Item* item);
    engine::Routine Co_ScorePopup(Board* db, ColorType color);
    engine::Routine Co_Jam(float delay);

    // Timers of ranged hits that have not started yet (cancelled by the per-level reset).
    std::vector<engine::Tween> m_pendingHits;
    bool m_onWalk = false;
    const std::vector<Board*>* m_cells = nullptr;
};
