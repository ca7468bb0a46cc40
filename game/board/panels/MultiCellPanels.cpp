#include "game/board/panels/MultiCellPanels.h"

#include "engine/render/SpriteRenderer.h"
#include "game/board/Board.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"

void CakePanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
    CakePanel_A = nullptr;
    if (type == PanelType::Cake_A) {
        CakePanel_A = this;
    } else if (board) {
        Board* a = type == PanelType::Cake_B   ? board->Left()
                   : type == PanelType::Cake_C ? board->Top()
                   : type == PanelType::Cake_D ? board->TopLeft()
                                               : nullptr;
        if (a) CakePanel_A = dynamic_cast<CakePanel*>(a->GetPanel(PanelType::Cake_A));
    }
    CakeBrustCnt = 0;
    CakePanelAbility = false;
}

void JewelTreePanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
    JewelCnt = 0;
    IsProcess = false;
    for (engine::SpriteRenderer* j : m_ListJewel)
        if (j) {
            j->SetAlpha(1);
            j->gameObject()->SetActive(false);
        }
}

engine::Vec3 StelePanel::GetCorrectPos(int steletype) {
    switch (static_cast<SteleType>(steletype)) {
        case SteleType::Stele_2X1:
            return {0.36f, 0, 0};
        case SteleType::Stele_1X2:
            return {0, -0.36f, 0};
        case SteleType::Stele_2X2:
            return {0.36f, -0.36f, 0};
        case SteleType::Stele_3X2:
            return {0.72f, -0.36f, 0};
        case SteleType::Stele_2X3:
            return {0.36f, -0.72f, 0};
    }
    return {0, 0, 0};
}

void StelePanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
    m_ListSteleBoard.clear();
    if (m_SpriteRender) m_SpriteRender->transform()->SetLocalPosition(GetCorrectPos(def));
}

void StelePanel::SetSteleBoards(SteleType type) {
    m_ListSteleBoard.clear();
    MatchManager* mm = MatchManager::Instance;
    if (!m_Board || !mm) return;
    const int x = m_Board->X, y = m_Board->Y;
    auto add = [&](int dx, int dy) {
        if (Board* b = mm->GetBoard(x + dx, y + dy)) m_ListSteleBoard.push_back(b);
    };
    switch (type) {
        case SteleType::Stele_2X1:
            add(0, 0), add(1, 0);
            break;
        case SteleType::Stele_1X2:
            add(0, 0), add(0, 1);
            break;
        case SteleType::Stele_2X2:
            add(0, 0), add(1, 0), add(0, 1), add(1, 1);
            break;
        case SteleType::Stele_3X2:
            add(0, 0), add(1, 0), add(2, 0), add(0, 1), add(1, 1), add(2, 1);
            break;
        case SteleType::Stele_2X3:
            add(0, 0), add(0, 1), add(0, 2), add(1, 0), add(1, 1), add(1, 2);
            break;
    }
}

void SteleHidePanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
}

void SteleHidePanel::Brust(Board*, BrustComplete Complete) {
    Defence -= 1;
    SetSprite(Defence);
    if (auto* snd = SoundManager::Instance()) snd->PlayEffect("w_crush");
    if (Defence == 0) CheckSteleClear();
    if (Complete) Complete(true, this);
}

void SteleHidePanel::CheckSteleClear() {
    if (!m_Board) return;
    m_Board->IsSteleHide = false;
    if (Panel* stele = m_Board->GetPanel(PanelType::Stele)) stele->Brust(nullptr, [](bool, Panel*) {});
}
