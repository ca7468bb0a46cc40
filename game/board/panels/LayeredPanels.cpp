#include "game/board/panels/LayeredPanels.h"

#include "engine/render/SpriteRenderer.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"

namespace {
void Play(const char* clip) {
    if (auto* snd = SoundManager::Instance()) snd->PlayEffect(clip);
}
}  // namespace

// ---- the common layered hit -------------------------------------------------------------------

void LayeredPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
}

bool LayeredPanel::RefuseHit(Board*) const {
    return false;
}

bool LayeredPanel::CellHasBottleCage() const {
    return m_Board && m_Board->GetPanel(PanelType::Bottle_Cage);
}

void LayeredPanel::Brust(Board* arroundRoot, BrustComplete Complete) {
    if (RefuseHit(arroundRoot)) {
        if (Complete) Complete(false, this);
        return;
    }
    Defence -= 1;
    SetSprite(Defence);
    Play(HitSound());
    AfterHit();
    if (Complete) Complete(true, this);
}

bool BreadPanel::RefuseHit(Board*) const {
    return CellHasBottleCage();
}

void BreadPanel::AfterHit() {
    if (Defence > 0) Shake(0.05f);
}

bool IceCreamPanel::RefuseHit(Board*) const {
    return CellHasBottleCage();
}

void IceCreamPanel::AfterHit() {
    m_IceCreamBrust = true;
}

void IceCreamPanel::OnEnable() {
    if (!m_counted) {
        m_counted = true;
        ++m_Count;
    }
}

void IceCreamPanel::OnDisable() {
    if (m_counted) {
        m_counted = false;
        --m_Count;
    }
}

void S_TreePanel::AfterHit() {
    if (Defence > 0) Shake(0.05f);
}

// ---- bottle cage ------------------------------------------------------------------------------------

void BottleCagePanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
}

void BottleCagePanel::BottleBrust(KeyItem*) {}

// ---- cracker, ring ----------------------------------------------------------------------------------

namespace {
ColorType ColourFromDefence(int def) {
    if (def == int(ColorType::Rnd)) {
        if (MatchManager::Instance) return MatchManager::Instance->GetRandomColor();
        return ColorType::RED;
    }
    if (def >= int(ColorType::RED) && def <= int(ColorType::ORANGE)) return static_cast<ColorType>(def);
    return ColorType::None;
}

void ShowColourSprite(Panel* p, ColorType c) {
    int i = int(c) - 1;
    if (!p->m_SpriteRender || i < 0 || i >= int(p->List_Sprite.size())) return;
    p->m_SpriteRender->SetSprite(p->List_Sprite[size_t(i)]);
    // The coloured kinds share one picture, tinted with the piece colour.
    if (ItemManager::Instance) p->m_SpriteRender->SetColor(ItemManager::Instance->GetColor(c));
}
}  // namespace

void CrackerPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetColorSprite(def);
}

void CrackerPanel::SetColorSprite(int def) {
    m_Color = ColourFromDefence(def);
    ShowColourSprite(this, m_Color);
}

void CrackerPanel::Brust(Board* arroundRoot, BrustComplete Complete) {
    bool counts = !(m_Board && m_Board->GetPanel(PanelType::Bottle_Cage)) &&
                  (!arroundRoot || (arroundRoot->m_item && arroundRoot->m_item->m_Color == m_Color));
    if (!counts) {
        if (Complete) Complete(false, this);
        return;
    }
    Defence = 0;
    Play("cracker_destroy");
    if (Complete) Complete(true, this);
}

void RingPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetColorSprite(def);
}

void RingPanel::SetColorSprite(int def) {
    m_Color = ColourFromDefence(def);
    ShowColourSprite(this, m_Color);
}

// ---- jam ------------------------------------------------------------------------------------------

void JamPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    if (m_SpriteRender && !List_Sprite.empty()) m_SpriteRender->SetSprite(List_Sprite.front());
    for (engine::GameObject* edge : List_SpriteEdge)
        if (edge) edge->SetActive(false);
}

bool JamPanel::IsPanel(Board* bd) {
    return bd && bd->GetPanel<JamPanel>() != nullptr;
}
