// The obstacles that cover more than one cell: the 2 x 2 cake (one panel per quarter), the
// 2 x 2 jewel tree (one panel stacked on its four cells) and the stele (one panel stacked on
// every cell of its shape) with its cover layers.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "game/board/Panel.h"

enum class SteleType : int { Stele_2X1 = 1, Stele_1X2 = 2, Stele_2X2 = 3, Stele_3X2 = 4, Stele_2X3 = 5 };

// One quarter of a cake. Every quarter counts its hits into the top-left one; the eighth hit
// starts the explosion. A quarter's Defence is its hits plus one: it stops at -1 and stays until
// the explosion takes the cake off.
class CakePanel : public Panel {
public:
    static constexpr int kHitsToExplode = 8;
    CakePanel* CakePanel_A = nullptr;
    int CakeBrustCnt = 0;
    static inline bool CakePanelAbility = false;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
private:
    void Explode();
};

// A jewel tree: each hit lights a jewel; the fourth hands four prepared pieces to the board.
class JewelTreePanel : public Panel {
public:
    int JewelCnt = 0;
    bool IsProcess = false;
    std::vector<engine::SpriteRenderer*> m_ListJewel;
    void Awake() override;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Init();  // the jewels off
    void Brust(Board* arroundRoot, BrustComplete Complete) override;

private:
    engine::Routine Co_Tree(BrustComplete Complete);
};

// A hidden stele: collected when the last cover over any of its cells is gone.
class StelePanel : public Panel {
public:
    std::vector<Board*> m_ListSteleBoard;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void MissionApply() override;
    void SetSteleBoards(SteleType type);
    void SetSteleBoards(int type) { SetSteleBoards(static_cast<SteleType>(type)); }
    static engine::Vec3 GetCorrectPos(int steletype);
};

class SteleHidePanel : public Panel {
public:
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void CheckSteleClear();
};
