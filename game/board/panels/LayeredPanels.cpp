/*
 * Carries out hits on the panels that cover or share a cell with a piece. A hit comes in through
 * Brust, which tells the caller through Complete whether it counted; LayeredPanel::Brust fixes the
 * common order of steps and leaves refusal, effect, sound and follow-up to the derived panels. The
 * bottle cage is opened by flying keys instead, whose landings are checked against the life of the
 * cage and the epoch of the level. A ring turns itself into a line piece in a coroutine, and jam
 * redraws its tile from its eight neighbours on each update.
 */
#include "game/board/panels/LayeredPanels.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/board/items/GoalItems.h"
#include "game/core/SoundManager.h"
#include "game/core/Stage.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/EffectManager.h"

namespace {
void Play(const char* clip) {
    if (auto* snd = SoundManager::Instance()) snd->PlayEffect(clip);
}

EffectManager* Fx() {
    return EffectManager::Instance;
}

// A panel that is in no cell falls back to its own transform, so effects still have a place to
// appear.
engine::Vec3 CellPos(const Panel* p) {
    return p->m_Board ? p->m_Board->GetBoardPos() : p->transform()->position();
}

void Report(Panel* p, MissionType type, MissionKind kind) {
    if (MissionManager::Instance) MissionManager::Instance->MissionApply(p->gameObject(), type, kind);
}

// Sets the step only when it is a different one, so a matching step already running is not started
// again.
void WakeMatching() {
    MatchManager* mm = MatchManager::Instance;
    if (mm && mm->m_StepType != StepType::Matching) mm->SetStep(StepType::Matching);
}

// Raised at every level set-up: key flights of an earlier level land without touching the
// cells of the new one.
uint32_t g_keyEpoch = 1;
}  // namespace

// ---- the common layered hit -------------------------------------------------------------------

void LayeredPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    // The number of layers left picks the sprite, here and after each hit.
    SetSprite(def);
}

// The default accepts every hit; a panel that can be shielded overrides this.
bool LayeredPanel::RefuseHit(Board*) const {
    return false;
}

bool LayeredPanel::CellHasBottleCage() const {
    return m_Board && m_Board->GetPanel(PanelType::Bottle_Cage);
}

// Refusal is settled before anything changes. Defence then drops first, so that sprite, effect and
// AfterHit all work with the layers left: a panel at 2 shows sprite 1 and passes 1 to the effect.
// Even at 0 the panel is not removed here; the caller only learns that the hit counted.
void LayeredPanel::Brust(Board* arroundRoot, BrustComplete Complete) {
    if (RefuseHit(arroundRoot)) {
        if (Complete) Complete(false, this);
        return;
    }
    Defence -= 1;
    SetSprite(Defence);
    if (Fx()) HitEffect(CellPos(this), Defence);
    Play(HitSound());
    AfterHit();
    if (Complete) Complete(true, this);
}

void LayeredPanel::MissionApply() {
    Report(this, Mission(), Kind());
}

// LayeredPanel::Brust tests Fx() before it calls HitEffect, so these overrides use it unchecked;
// another caller has to test it as well.
void IceCagePanel::HitEffect(engine::Vec3 pos, int n) const { Fx()->IceCageEffect(pos, n); }
void LollyCagePanel::HitEffect(engine::Vec3 pos, int n) const { Fx()->LollyCageEffect(pos, n); }
void BreadPanel::HitEffect(engine::Vec3 pos, int n) const { Fx()->BreadEffect(pos, n); }
void IceCreamPanel::HitEffect(engine::Vec3 pos, int n) const { Fx()->IceCreamEffect(pos, n); }
void S_TreePanel::HitEffect(engine::Vec3 pos, int n) const { Fx()->S_TreeEffect(pos, n); }
void WaferPanel::HitEffect(engine::Vec3 pos, int n) const { Fx()->WaferEffect(pos, n); }

bool BreadPanel::RefuseHit(Board*) const {
    return CellHasBottleCage();
}

void BreadPanel::AfterHit() {
    // Shakes only while a layer is left; the last hit skips it.
    if (Defence > 0) Shake(0.05f);
}

bool IceCreamPanel::RefuseHit(Board*) const {
    return CellHasBottleCage();
}

void IceCreamPanel::AfterHit() {
    m_IceCreamBrust = true;
}

void IceCreamPanel::OnEnable() {
    // The flag makes enabling and disabling count once each, even when one of them is called twice
    // in a row, so m_Count stays the number of enabled panels.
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
    // A tree with 2 layers shakes on the first hit and releases its piece on the second.
    if (Defence > 0)
        Shake(0.05f);
    else
        ItemCreate();
}

void S_TreePanel::ItemCreate() {
    if (!m_Board) return;
    // Column of the weight row -> the piece and its colour (Rnd: a colour of the level).
    static constexpr struct {
        ItemType type;
        ColorType color;
    } kRelease[] = {
        {ItemType::Normal, ColorType::Rnd},    {ItemType::Line_X, ColorType::Rnd},
        {ItemType::Line_Y, ColorType::Rnd},    {ItemType::Line_C, ColorType::Rnd},
        {ItemType::Bomb, ColorType::Rnd},      {ItemType::Rainbow, ColorType::None},
        {ItemType::Donut, ColorType::None},    {ItemType::Spiral, ColorType::None},
        {ItemType::JellyBear, ColorType::Rnd}, {ItemType::TimeBomb, ColorType::Rnd},
        {ItemType::Mystery, ColorType::Rnd},   {ItemType::Chameleon, ColorType::Rnd},
        {ItemType::ZivavUva, ColorType::Rnd},  {ItemType::Ghost, ColorType::None},
        {ItemType::Key, ColorType::Rnd},
    };
    // One row for each drawable type keeps the drawn value a valid index; a new type without a row
    // stops the build.
    static_assert(std::size(kRelease) == size_t(S_TreeItemType::Last));
    ItemManager* im = ItemManager::Instance;
    const Stage* st = m_Board->m_stage;
    // Row 0, a normal piece in a level colour, stands when there is no manager, weight data or
    // stage, or when the draw gives nothing.
    int pick = 0;
    if (im && im->m_S_TreeData && st)
        if (auto drawn = im->m_S_TreeData->Draw(st->S_Tree_SettingType)) pick = int(*drawn);
    m_Board->GenItem(kRelease[pick].type, kRelease[pick].color, false, false);
}

// ---- bottle cage ------------------------------------------------------------------------------------

void BottleCagePanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetSprite(def);
    // m_life is deliberately not reset with it: it has to stay different from the values held by
    // keys sent earlier.
    m_flying = 0;
}

void BottleCagePanel::MissionApply() {
    Report(this, MissionType::OrderN, MissionKind::Bottle);
}

void BottleCagePanel::OnDisable() {
    // Keys still on their way now land without effect; each still frees the cell once.
    ++m_life;
    m_flying = 0;
    // KeyLanded may already have taken the cage out of the list; erasing a missing entry does
    // nothing.
    std::erase(Board::ListBottlePanel, this);
    Panel::OnDisable();
}

// Sends a key to the cage without touching the key passed in: the one that flies is a separate
// item created through that key's board. The layer falls only on landing, so several keys can be
// under way at once.
void BottleCagePanel::BottleBrust(KeyItem* key) {
    if (!key || !key->m_Board || !m_Board) return;
    Board* cell = m_Board;
    // Keeps the cell counted as busy for the whole flight; the landing lowers the count again.
    ++cell->PanelBrustingCount;
    ++m_flying;
    Item* flying = key->m_Board->CreateItem(ItemType::Key, key->m_Color);
    const uint32_t life = m_life;
    const uint32_t epoch = g_keyEpoch;
    // The epoch is tested first: after a level change neither the cell nor the cage may be
    // touched. Within one level the cell's count always goes down, and KeyLanded then decides by
    // the life value whether the cage still takes the key.
    auto landed = [this, cell, life, epoch] {
        if (epoch != g_keyEpoch) return;
        --cell->PanelBrustingCount;
        KeyLanded(life);
    };
    // Without an item to fly the key lands at once, which keeps the count balanced.
    if (!flying) {
        landed();
        return;
    }
    engine::Transform* tr = flying->transform();
    engine::Vec3 p = tr->position();
    tr->SetPosition({p.x, p.y, p.z - 1});
    engine::Vec3 to = cell->GetBoardPos();
    to.z -= 1;
    const float height = engine::Random::Logic().Range(2.0f, 3.0f);
    // Grows to 1.5 in the first 0.4 s and shrinks to 0.5 in the second, while one jump spans the
    // full 0.8 s.
    auto seq = engine::Tweens::NewSequence();
    seq.Insert(0, engine::Tweens::Scale(tr, 1.5f, 0.4f).SetEase(engine::Ease::OutCubic));
    seq.Insert(0.4f, engine::Tweens::Scale(tr, 0.5f, 0.4f).SetEase(engine::Ease::InCubic));
    seq.Insert(0, engine::Tweens::Jump(tr, to, height, 1, 0.8f).SetEase(engine::Ease::Linear));
    seq.OnComplete([flying, landed] {
        flying->Destroy();
        landed();
    });
}

void BottleCagePanel::KeyLanded(uint32_t life) {
    if (life != m_life || !m_Board) return;  // the cage has opened or left meanwhile
    Board* cell = m_Board;
    --m_flying;
    Defence -= 1;
    SetSprite(Defence);
    if (Fx()) Fx()->BottleEffect(cell->GetBoardPos());
    Play("bottle_destroy");
    if (MatchManager::Instance) MatchManager::Instance->ScoreTextShow(DestoryScore, cell, ColorType::None);
    MissionApply();
    // Each key takes one layer, with score and mission credit for each; a cage at 2 stays closed
    // until the second lands.
    if (Defence > 0) return;
    cell->IsMatchingCheck = true;
    // Taken out before the test below, which would otherwise still find this cage. Once no cage is
    // left, the remaining keys have nothing to open and become normal pieces of their own colour.
    std::erase(Board::ListBottlePanel, this);
    if (Board::ListBottlePanel.empty() && KeyItem::m_Count > 0 && MatchManager::Instance)
        for (Board* bd : MatchManager::Instance->m_ListBoard)
            if (auto* k = dynamic_cast<KeyItem*>(bd->m_item)) {
                bd->GenItem(ItemType::Normal, k->m_Color, false, false);
                if (Fx()) Fx()->ItemChangeEffect(bd->GetBoardPos());
            }
    // The last use of the panel; what follows needs no member.
    cell->PanelDestroy(this);
    WakeMatching();
}

void BottleCagePanel::NewLevel() {
    // Keys in flight no longer lower PanelBrustingCount after this, so a cell used again has to
    // start from a zero count.
    ++g_keyEpoch;
}

// ---- cracker, ring ----------------------------------------------------------------------------------

namespace {
// The defence value of these panels is a colour code, not a number of layers. Rnd draws a colour
// of the level, or RED without a manager, and a value outside RED to ORANGE gives None.
ColorType ColourFromDefence(int def) {
    if (def == int(ColorType::Rnd)) {
        if (MatchManager::Instance) return MatchManager::Instance->GetRandomColor();
        return ColorType::RED;
    }
    if (def >= int(ColorType::RED) && def <= int(ColorType::ORANGE)) return static_cast<ColorType>(def);
    return ColorType::None;
}

void ShowColourSprite(Panel* p, ColorType c) {
    // Colour value 1 takes sprite 0. A value of 0, or one beyond the list, leaves picture and tint
    // as they are.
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
    // Without a root cell the hit is direct and the colour does not matter; a hit from a neighbour
    // needs a piece of the cracker's colour there. A bottle cage on the cell blocks both.
    bool counts = !(m_Board && m_Board->GetPanel(PanelType::Bottle_Cage)) &&
                  (!arroundRoot || (arroundRoot->m_item && arroundRoot->m_item->m_Color == m_Color));
    if (!counts) {
        if (Complete) Complete(false, this);
        return;
    }
    // Set rather than lowered, since it started as a colour code: one counted hit is enough
    // whatever the colour.
    Defence = 0;
    if (Fx()) Fx()->CrackerEffect(CellPos(this), int(m_Color) - 1);
    Play("cracker_destroy");
    if (Complete) Complete(true, this);
}

void CrackerPanel::MissionApply() {
    Report(this, MissionType::OrderN, MissionKind::Cracker);
}

void RingPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    SetColorSprite(def);
}

void RingPanel::SetColorSprite(int def) {
    m_Color = ColourFromDefence(def);
    ShowColourSprite(this, m_Color);
}

void RingPanel::OnDisable() {
    std::erase(Board::ListRingPanel, this);
    Panel::OnDisable();
}

void RingPanel::Brust(Board* arroundRoot, BrustComplete Complete) {
    // Complete follows without waiting for the routine, so IsItemBrusting is what marks the cell
    // as busy until the line piece is there.
    StartRoutine(Co_Ring(arroundRoot));
    if (Complete) Complete(true, this);
}

engine::Routine RingPanel::Co_Ring(Board* arroundRoot) {
    Board* cell = m_Board;
    if (!cell) co_return;
    cell->IsItemBrusting = true;
    // Starts the drop from the root cell into this one; the loop below waits for its animation
    // before the piece is replaced.
    if (arroundRoot) cell->ItemDrop(arroundRoot, false);
    while (cell->IsDropAnim) co_await engine::WaitForNextFrame();
    if (Fx()) Fx()->ItemChangeEffect(cell->GetBoardPos());
    Play("tm");
    cell->GenItem(engine::Random::Logic().Range(0, 2) == 0 ? ItemType::Line_X : ItemType::Line_Y, m_Color, false,
                  false);
    if (MatchManager::Instance) MatchManager::Instance->ScoreTextShow(DestoryScore, cell, m_Color);
    cell->IsMatchingCheck = true;
    // The flags have to be cleared before PanelDestroy, because nothing after that call would run.
    cell->IsItemBrusting = false;
    cell->IsRingBoard = false;
    cell->PanelDestroy(this);  // ends this routine
}

// ---- jam ------------------------------------------------------------------------------------------

void JamPanel::Awake() {
    Panel::Awake();
    // The edges are collected in the order in which SetSpriteEdge takes its arguments.
    List_SpriteEdge.clear();
    for (const char* name : {"EdgeLeftTop", "EdgeTopRight", "EdgeRightBottom", "EdgeBottomLeft"})
        if (engine::Transform* t = transform()->Find(name)) List_SpriteEdge.push_back(t->gameObject());
}

void JamPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    // No tile has this number, so the first SetSprite sets a picture.
    m_tile = -1;
    m_tileRot = 0;
    if (m_SpriteRender) m_SpriteRender->SetAlpha(1);
    SetSprite();
    // Tiles without an inner corner leave the edges alone in SetSprite(), so they have to start
    // hidden.
    for (engine::GameObject* edge : List_SpriteEdge)
        if (edge) edge->SetActive(false);
}

bool JamPanel::IsPanel(Board* bd) {
    // A neighbour beyond the border is null and counts as a cell without jam.
    return bd && bd->IsJamBoard;
}

void JamPanel::Create() {
    if (m_SpriteRender) {
        engine::SpriteRenderer* sr = m_SpriteRender;
        sr->SetAlpha(0);
        engine::Tweens::AlphaTo([sr] { return sr->color(); }, [sr](engine::Color c) { sr->SetColor(c); }, 1.0f, 0.5f,
                                gameObject()->handle());
    }
    if (Fx()) Fx()->JamEffect(CellPos(this));
    Play("icecream_grows");
    // Jam earns its mission credit when it appears, not when it is removed.
    MissionApply();
}

void JamPanel::MissionApply() {
    Report(this, MissionType::Jam, MissionKind::Jam);
}

void JamPanel::Update() {
    // Jam can spread to a neighbour at any time; the remembered tile and rotation keep an
    // unchanged frame from setting the renderer again.
    SetSprite();
}

void JamPanel::SetSprite(int def, float rot) {
    // A short list falls back to its last picture: with 3 sprites, tile 5 shows sprite 2.
    if (def != m_tile && m_SpriteRender && !List_Sprite.empty())
        m_SpriteRender->SetSprite(List_Sprite[size_t(std::min(def, int(List_Sprite.size()) - 1))]);
    if (rot != m_tileRot && m_SpriteRender) m_SpriteRender->transform()->SetLocalRotationZ(rot);
    m_tile = def;
    m_tileRot = rot;
}

void JamPanel::SetSpriteEdge(bool lefttop, bool topright, bool rightbottom, bool bottomleft) {
    const bool on[4] = {lefttop, topright, rightbottom, bottomleft};
    for (size_t i = 0; i < List_SpriteEdge.size() && i < 4; ++i)
        if (engine::GameObject* e = List_SpriteEdge[i]; e && e->activeSelf() != on[i]) e->SetActive(on[i]);
}

void JamPanel::SetSprite() {
    if (List_Sprite.empty() || !m_Board) return;
    Board* b = m_Board;
    // Jam above and to the right gives 1 + 4 = 5: tile 2 turned by -270, with the top-right edge
    // shown if the diagonal cell has no jam.
    const bool T = IsPanel(b->Top()), L = IsPanel(b->Left()), R = IsPanel(b->Right()), B = IsPanel(b->Bottom());
    const bool TL = IsPanel(b->TopLeft()), TR = IsPanel(b->TopRight()), BR = IsPanel(b->BottomRight()),
               BL = IsPanel(b->BottomLeft());
    // Bits: 1 top, 2 left, 4 right, 8 bottom.
    switch (int(T) | int(L) << 1 | int(R) << 2 | int(B) << 3) {
        case 0: SetSprite(0, 0); break;
        // Each tile is drawn for one arrangement and turned clockwise in steps of 90 degrees: the
        // open end at the bottom moves to left, top and right.
        case 8: SetSprite(1, 0); break;
        case 2: SetSprite(1, -90); break;
        case 1: SetSprite(1, -180); break;
        case 4: SetSprite(1, -270); break;
        // An edge fills the inner corner between two joined sides, so it shows only while the
        // diagonal cell between them has no jam.
        case 4 | 8: SetSprite(2, 0), SetSpriteEdge(false, false, !BR, false); break;
        case 2 | 8: SetSprite(2, -90), SetSpriteEdge(false, false, false, !BL); break;
        case 1 | 2: SetSprite(2, -180), SetSpriteEdge(!TL, false, false, false); break;
        case 1 | 4: SetSprite(2, -270), SetSpriteEdge(false, !TR, false, false); break;
        case 1 | 8: SetSprite(3, 0); break;
        case 2 | 4: SetSprite(3, -90); break;
        case 1 | 4 | 8: SetSprite(4, 0), SetSpriteEdge(false, !TR, !BR, false); break;
        case 4 | 8 | 2: SetSprite(4, -90), SetSpriteEdge(false, false, !BR, !BL); break;
        case 1 | 8 | 2: SetSprite(4, -180), SetSpriteEdge(!TL, false, false, !BL); break;
        case 1 | 2 | 4: SetSprite(4, -270), SetSpriteEdge(!TL, !TR, false, false); break;
        // Only 15, jam on all four sides, is left for this case; each corner then depends on its
        // own diagonal.
        default: SetSprite(5, 0), SetSpriteEdge(!TL, !TR, !BR, !BL); break;
    }
}
