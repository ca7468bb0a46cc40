// The obstacle layers of a single cell: cages over a piece, blocks that fill a cell, floor
// layers under a piece, the coloured cracker and ring, and jam. The layered kinds lose one
// layer per counted hit.
#pragma once

#include "game/board/Panel.h"

class KeyItem;

// The common hit of the layered kinds: one layer off, the sprite of the layers left, counted.
class LayeredPanel : public Panel {
public:
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;

protected:
    // Whether this hit is refused (answered as not counted, nothing changes).
    virtual bool RefuseHit(Board* arroundRoot) const;
    // The sound of one layer.
    virtual const char* HitSound() const = 0;
    // Runs after the layer is taken off, before Complete.
    virtual void AfterHit() {}
    // The cell holds a bottle cage.
    bool CellHasBottleCage() const;
};

class IceCagePanel : public LayeredPanel {
protected:
    const char* HitSound() const override { return "ice_crush"; }
};

class LollyCagePanel : public LayeredPanel {
protected:
    const char* HitSound() const override { return "cage_destroy"; }
};

class BreadPanel : public LayeredPanel {
protected:
    bool RefuseHit(Board* arroundRoot) const override;
    const char* HitSound() const override { return "bread_destroy"; }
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
    void AfterHit() override;

private:
    bool m_counted = false;
};

class S_TreePanel : public LayeredPanel {
protected:
    const char* HitSound() const override { return "defense_destroy"; }
    void AfterHit() override;
};

class WaferPanel : public LayeredPanel {
protected:
    const char* HitSound() const override { return "w_crush"; }
};

// Opened by flying keys; never takes an ordinary hit (its template has PanelBrust off).
class BottleCagePanel : public Panel {
public:
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    // A burst key sends one key to this cage.
    void BottleBrust(KeyItem* key);
};

// Breaks for a direct hit or for a burst of a piece of its colour next to it.
class CrackerPanel : public Panel {
public:
    ColorType m_Color = ColorType::None;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void SetColorSprite(int def);
};

// Turns a piece of its colour into a line piece.
class RingPanel : public Panel {
public:
    ColorType m_Color = ColorType::None;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void SetColorSprite(int def);
};

// Spreads from matches and effects and tiles itself with its neighbours; never hit.
class JamPanel : public Panel {
public:
    std::vector<engine::GameObject*> List_SpriteEdge;  // lefttop, topright, rightbottom, bottomleft
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    static bool IsPanel(Board* bd);
};
