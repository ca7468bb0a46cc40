// The piece base: one piece in one cell of the play field, on a pooled scene object that is a
// child of the game field. It carries the piece's kind, colour, sprite, behaviour flags, its fall
// state, the touch gesture on the board and the virtual interface through which the cell's hit
// lifecycle bursts, collects, combines and counts it.
//
// Template layout (see ItemManager): the root object holds the Item component and a box
// collider (the touch target); the sprite renderer sits on a child object, so hiding a piece
// (SetVisible) never deactivates the piece itself.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "game/core/GameTypes.h"

namespace engine {
class SpriteRenderer;
}

class Board;
class Item;
class MatchManager;
class UI_ThreeMatch;
class EffectManager;
class AbilityManager;

// The fall state of one piece, owned by the piece for its whole life. Speeds are world units
// per second; the acceleration grows once per frame (the game runs at 60 frames per second).
class ItemDrop {
public:
    float C_Speed = 0;           // speed while falling as a newly created piece
    float E_Speed = 0;           // speed while falling as a piece already on the field
    float Accel = 0;             // acceleration built up so far
    bool CreateDrop = false;     // the fall began with the piece's creation
    bool FirstBoardDrop = true;  // still on the first cell step of its fall

    // Start speeds from the factory's tuning (ItemManager; its defaults without one).
    void Init();
    void Copy(const ItemDrop& ida);
    // The piece has reached or passed `des` along a fall fed from side `drop_Dir`.
    static bool Arrive(DROP_DIR drop_Dir, const Item* item, engine::Vec3 des);
    static bool Arrive(DROP_DIR drop_Dir, engine::Vec3 at, engine::Vec3 des);
    // The movement itself, run on the piece (see Item::DropAnim).
    engine::Routine Co_ItemDrop(Item* item, engine::Vec3 des, bool Create, bool side, Board* bd,
                                std::function<void()> onComplete, DROP_DIR drop_Dir);
};

// Pieces that a rainbow sweep marks before bursting them.
class IRainbowBurst {
public:
    virtual ~IRainbowBurst() = default;
    virtual bool isRainbowBurst() const = 0;
    virtual void SetRainbowBurst(bool value) = 0;
    virtual void RainbowBurstEffect() = 0;
};

class Item : public engine::Component, public engine::PointerHandler {
public:
    using Action = std::function<void()>;

    // --- template values ---------------------------------------------------------------
    std::vector<std::string> List_KindSprite;  // index = colour - 1 for the six colours
    int CreateScore = 0;
    int DestoryScore = 0;
    bool Match = true;
    bool Switch = true;
    bool Drop = true;
    bool m_Brust = true;
    bool ArountBrust = false;
    bool HaveNextItem = false;
    bool m_TintSprite = false;  // the sprite is tinted with the display colour of m_Color

    // --- per use -------------------------------------------------------------------------
    MatchManager* m_MatchMgr = nullptr;
    UI_ThreeMatch* m_UIMgr = nullptr;
    EffectManager* m_EffectMgr = nullptr;
    AbilityManager* m_AbilityMgr = nullptr;
    engine::SpriteRenderer* m_SpriteRender = nullptr;
    Board* m_Board = nullptr;
    ItemType m_ItemType = ItemType::None;
    ColorType m_Color = ColorType::None;
    ItemType m_Conbinetype = ItemType::None;
    ItemDrop m_ItemDrop;
    bool m_BrustEffect = true;
    bool m_BrustScore = true;
    bool m_BrustArround = true;
    bool m_BrustSound = true;
    bool m_CreateAnim = false;
    int m_WarpPassCount = 0;
    float m_ItemDestoryTime = 0.25f;
    bool m_MissionApplied = false;

    // --- the swap gesture, shared by all pieces ------------------------------------------
    static inline bool SwitchingTouch = false;
    static inline bool SwitchStart = false;
    static inline Item* Swap_A = nullptr;
    static inline Item* Swap_B = nullptr;

    // --- the tap event (raised on every accepted touch-down on a piece) ------------------
    using ClickHandler = std::function<void(Item*)>;
    static void SubscribeOnClickItem(const void* owner, ClickHandler handler);
    static void UnsubscribeOnClickItem(const void* owner);
    static void RaiseOnClickItem(Item* item);

    ~Item() override;

    // --- virtual interface ----------------------------------------------------------------
    virtual int GetDestoryScore(bool combo);
    void Awake() override;  // creation hook: finds the sprite renderer
    virtual void Init(Board* board, ItemType type, ColorType color);
    virtual void Copy(Item* item);
    virtual void Brust(Action Complete);
    virtual void Take(Action Complete);
    virtual bool CheckCombine(ItemType combinetype);
    virtual void CombineBrust(ItemType combinetype, Action Complete);
    virtual void MissionApply();
    virtual void Destroy();
    virtual void SetSprite(int index);
    virtual void ResetSprite();
    virtual void SetColor(ColorType color);
    // Touch handlers (down, enter, release on the piece the touch went down on).
    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerEnter(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;
    void OnDisable() override;  // deactivation hook
    void OnDestroy() override;

    // --- non-virtual ------------------------------------------------------------------------
    void SetVisible(bool visible);
    void SetDestroyTime(float DestoryTime, bool bBust);
    void SetBrustSound(bool snd) { m_BrustSound = snd; }
    void SetColorRandom();
    ColorType GetRandomColor();
    ColorType GetRandomOtherColor();
    void SetColorRandomOther();
    bool CheackNeighbor(const Item* _item) const;
    void ResetPosition();
    void ResetTransform();
    bool IsSpecialItem() const;
    static bool IsSpecialItem(ItemType type);

    // The fall of this piece into `des` (run by the cell as a routine on the cell): waits for
    // the creation scale-in, then starts the movement on the piece.
    engine::Routine DropAnim(engine::Vec3 des, bool Create, bool side, Board* bd, Action onComplete,
                             DROP_DIR drop_Dir);
    // The landing squash.
    void ListDropAnim(DROP_DIR drop_Dir);

protected:
    // Hooks of the touch gesture; return without doing anything unless the level is playing
    // and the step is Wait.
    static bool TouchAllowed();
    virtual void TouchRelease();

private:
    static std::vector<std::pair<const void*, ClickHandler>>& ClickHandlers();
};
