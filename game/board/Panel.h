// The panel base: one layer of a cell (floor, hole, block, cage, layer under the piece,
// spawner, warp mark, conveyor cell, marker) on a pooled scene object. The cell combines the nine
// behaviour flags of its stacked panels; the hit lifecycle calls Brust and MissionApply.
//
// Hit contract: Brust(arroundRoot, Complete) is a hit on the panel; arroundRoot is the
// neighbouring cell whose burst caused it, or nullptr for a direct hit. A kind that can be hit
// calls Complete(true, this) exactly once when the hit counted, or Complete(false, this) when it
// did not. The base Brust never calls Complete: a kind that keeps it must never be offered a hit
// (its template has PanelBrust off).
//
// Template layout (see PanelManager): the root object holds the Panel component (and, for kinds
// a booster may aim at, a box collider); the sprite renderer sits on a child object.
#pragma once

#include <functional>
#include <string>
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
class Panel;

class Panel : public engine::Component, public engine::PointerHandler {
public:
    using BrustComplete = std::function<void(bool hit, Panel* panel)>;

    // --- template values -------------------------------------------------------------------
    std::vector<std::string> List_Sprite;
    int DestoryScore = 0;
    bool ItemExist = true;        // the cell may hold a piece
    bool ItemDrop = true;         // the piece may fall out of the cell
    bool ItemMatch = true;        // the piece may take part in a match
    bool ItemSwitch = true;       // the piece may be swapped
    bool ItemBrust = true;        // the piece may burst
    bool PanelBrust = true;       // the panel takes hits
    bool PanelDestroy = true;     // the panel can be destroyed
    bool ArountBrust = true;      // the panel takes hits from bursts in the four neighbours
    bool TogetherMission = true;  // a goal layer may share the cell

    // --- per use -----------------------------------------------------------------------------
    engine::SpriteRenderer* m_SpriteRender = nullptr;
    bool m_partsFound = false;  // Awake has looked up the sprite renderer and the kind's parts
    Board* m_Board = nullptr;
    PanelType m_PanelType = PanelType::Default_Full;
    int Defence = 1;
    int Value = 0;

    void Awake() override;  // creation hook: finds the sprite renderer
    virtual void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo);
    virtual void Brust(Board* arroundRoot, BrustComplete Complete);
    virtual void Create();
    virtual void MissionApply();
    virtual void SetSprite(int def);
    virtual void AddAction();
    virtual void PlaySpriteAni();
    virtual void PlayEffect();

    void SetVisible(bool visible);
    void Shake(float power);
    engine::Routine Co_Shake(float power, int count);

    // Booster tap on the panel's collider.
    void OnPointerDown(const engine::PointerEventData& e) override;

    // The nine flags as a string of 0/1 in field order, ItemExist first (tests, the editor).
    std::string FlagString() const;
};
