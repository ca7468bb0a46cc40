// The obstacle layers of a single cell: cages over a piece, blocks that fill a cell, floor
// layers under a piece, the coloured cracker and ring, and jam. The layered kinds lose one
// layer per counted hit and report one goal unit for it.
#pragma once

#include <cstdint>

#include "game/board/Panel.h"

class KeyItem;

// The common hit of the layered kinds: one layer off, the sprite of the layers left, counted.
class LayeredPanel : public Panel {
public:
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void MissionApply() override;

protected:
    // Whether this hit is refused (answered as not counted, nothing changes).
    virtual bool RefuseHit(Board* arroundRoot) const;
    // The sound of one layer.
    virtual const char* HitSound() const = 0;
    // Runs after the layer is taken off, before Complete.
    virtual void AfterHit() {}
    // The goal one layer counts for.
    virtual MissionType Mission() const { return MissionType::OrderN; }
    virtual MissionKind Kind() const = 0;
    // The kind's burst effect at the cell, by the layers left.
    virtual void HitEffect(engine::Vec3 pos, int layersLeft) const = 0;
    // The cell holds a bottle cage.
    bool CellHasBottleCage() const;
};

class IceCagePanel : public LayeredPanel {
protected:
    const char* HitSound() const override { return "ice_crush"; }
    MissionKind Kind() const override { return MissionKind::IceCage; }
    void HitEffect(engine::Vec3 pos, int layersLeft) const override;
};

class LollyCagePanel : public LayeredPanel {
protected:
    const char* HitSound() const override { return "cage_destroy"; }
    MissionKind Kind() const override { return MissionKind::LollyCage; }
    void HitEffect(engine::Vec3 pos, int layersLeft) const override;
};

class BreadPanel : public LayeredPanel {
protected:
    bool RefuseHit(Board* arroundRoot) const override;
    const char* HitSound() const override { return "bread_destroy"; }
    MissionKind Kind() const override { return MissionKind::Bread; }
    void HitEffect(engine::Vec3 pos, int layersLeft) const override;
    void AfterHit() override;
};

class IceCreamPanel : public LayeredPanel {
public:
    static inline int m_Count = 0;
    static inline bool m_IceCreamBrust = false;
    void OnEnable() override;
    void OnDisable() override;

protected:
    bool RefuseHit(Board* arroundRoot) const override;
    const char* HitSound() const override { return "icecream_removed"; }
    MissionType Mission() const override { return MissionType::IceCream; }
    MissionKind Kind() const override { return MissionKind::IceCream; }
    void HitEffect(engine::Vec3 pos, int layersLeft) const override;
    void AfterHit() override;

private:
    bool m_counted = false;
};

class S_TreePanel : public LayeredPanel {
public:
    // The piece the tree releases when its last layer goes (by the stage's weight row).
    void ItemCreate();

protected:
    const char* HitSound() const override { return "defense_destroy"; }
    MissionKind Kind() const override { return MissionKind::S_Tree; }
    void HitEffect(engine::Vec3 pos, int layersLeft) const override;
    void AfterHit() override;
};

class WaferPanel : public LayeredPanel {
protected:
    const char* HitSound() const override { return "w_crush"; }
    MissionType Mission() const override { return MissionType::Wafer; }
    MissionKind Kind() const override { return MissionKind::Wafer; }
    void HitEffect(engine::Vec3 pos, int layersLeft) const override;
};

// Opened by flying keys; never takes an ordinary hit (its template has PanelBrust off).
// Every key sent to the cage keeps its cell busy (PanelBrustingCount) until it lands, and
// releases it exactly once, also when the cage has already opened or left the board.
class BottleCagePanel : public Panel {
public:
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void MissionApply() override;
    void OnDisable() override;
    // A burst key sends one key to this cage.
    void BottleBrust(KeyItem* key);
    // Keys flying to this cage right now.
    int m_flying = 0;
    // A new level starts: keys of the last one land without touching its cells.
    static void NewLevel();

private:
    void KeyLanded(uint32_t life);
    uint32_t m_life = 0;  // raised whenever the cage leaves the board; stale keys land harmlessly
};

// Breaks for a direct hit or for a burst of a piece of its colour next to it.
class CrackerPanel : public Panel {
public:
    ColorType m_Color = ColorType::None;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void MissionApply() override;
    void SetColorSprite(int def);
};

// Turns a piece of its colour into a line piece. Leaves the ring registry when it leaves the
// board.
class RingPanel : public Panel {
public:
    ColorType m_Color = ColorType::None;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void OnDisable() override;
    void SetColorSprite(int def);

private:
    engine::Routine Co_Ring(Board* arroundRoot);
};

// Spreads from matches and effects and tiles itself with its neighbours; never hit.
class JamPanel : public Panel {
public:
    std::vector<engine::GameObject*> List_SpriteEdge;  // lefttop, topright, rightbottom, bottomleft
    void Awake() override;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Create() override;
    void MissionApply() override;
    void Update() override;
    static bool IsPanel(Board* bd);
    // The tiling from the jam neighbours; run at set-up and every frame.
    void SetSprite();
    void SetSprite(int def, float rot);
    void SetSpriteEdge(bool lefttop, bool topright, bool rightbottom, bool bottomleft);
    int m_tile = -1;       // tiling sprite shown (tests)
    float m_tileRot = 0;   // its rotation
};
