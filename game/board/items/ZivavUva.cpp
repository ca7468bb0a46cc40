/*
 * Turns a count of eaten pieces into a piece that can be picked up and dropped elsewhere. Above
 * ten the sprite changes, and a released touch stores the piece in the shared selection and puts
 * MatchManager into the drop touch state. ZivavUvaDrop then reads that selection, flies the piece
 * to the target and, on landing, empties the home cell and generates a fresh piece at the target.
 * The shared flight flag holds off both steps while a piece is in the air.
 */
#include "game/board/items/ZivavUva.h"

#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/core/SoundManager.h"
#include "game/match/AbilityManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/TutorialManager.h"
#include "game/presentation/UI_ThreeMatch.h"

void ZivavUva::Init(Board* board, ItemType type, ColorType color) {
    m_EatCnt = 0;
    Item::Init(board, type, color);
    m_BrustZivavUva = nullptr;
    // ZivavUvaDrop may have mirrored the sprite toward its target.
    if (m_SpriteRender) m_SpriteRender->SetFlipX(false);
}

void ZivavUva::OnDestroy() {
    if (m_BrustZivavUva == this) m_BrustZivavUva = nullptr;
    Item::OnDestroy();
}

void ZivavUva::Copy(Item* item) {
    if (auto* other = dynamic_cast<ZivavUva*>(item)) Copy(other->m_EatCnt);
}

void ZivavUva::Copy(int eatcnt) {
    // A copied count of 11 goes straight on to the full sprite; a count of 10 leaves the picture
    // alone.
    m_EatCnt = eatcnt;
    FullCheck();
}

namespace {
// The action is taken by value so that it lives in the coroutine across the wait.
engine::Routine CompleteNextFrame(Item::Action complete) {
    co_await engine::WaitForNextFrame();
    if (complete) complete();
}
}  // namespace

void ZivavUva::Brust(Action Complete) {
    StartRoutine(CompleteNextFrame(std::move(Complete)));
}

void ZivavUva::SetSprite(int index) {
    // The full pictures follow the plain ones six places later: index 2 becomes 8.
    Item::SetSprite(m_IsFull() ? index + 6 : index);
}

void ZivavUva::SetFullSprite() {
    SetColor(m_Color);
}

void ZivavUva::FullCheck() {
    if (m_IsFull()) SetFullSprite();
}

void ZivavUva::TouchRelease() {
    if (!TouchAllowed()) return;
    Item::TouchRelease();
    if (SwitchingTouch || !m_IsFull() || ZivavUva_Fly) return;
    MatchManager* mm = MatchManager::Instance;
    UI_ThreeMatch* ui = UI_ThreeMatch::Instance;
    if (!m_BrustZivavUva) {
        // Arming the monster leaves the tutorial: its page would gate the drop.
        if (TutorialManager* tm = TutorialManager::Instance; tm && tm->isTutorial) tm->Tutorial_Abort();
        if (ui) ui->ZivavUva_Select(true);
        mm->SetTouchState(TouchState::ZivavUvaDrop);
        m_BrustZivavUva = this;
    } else {
        if (ui) ui->ZivavUva_Select(false);
        mm->SetTouchState(TouchState::Switching);
        m_BrustZivavUva = nullptr;
    }
}

bool ZivavUva::ZivavUvaDrop(Board* bd) {
    ZivavUva* mon = m_BrustZivavUva;
    // Without a selected ZivavUva (or a target) there is nothing to drop.
    if (!mon || !bd || !mon->m_Board) return false;
    // A target holding a ZivavUva is refused, which also rules out the home cell; an empty target
    // passes, since the cast of null gives null.
    if (SwitchingTouch || ZivavUva_Fly || dynamic_cast<ZivavUva*>(bd->m_item)) return false;

    ZivavUva_Fly = true;
    if (auto* snd = SoundManager::Instance()) snd->PlayEffect("zivavuva_jump");
    if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->ZivavUva_Select(false);

    engine::Transform* tr = mon->transform();
    engine::Vec3 p = tr->position();
    tr->SetPosition({p.x, p.y, p.z - 1});
    if (mon->m_SpriteRender) mon->m_SpriteRender->SetFlipX(!(mon->m_Board->X < bd->X));
    engine::Tweens::Kill(tr);

    engine::Vec3 target = bd->GetBoardPos();
    target.z -= 1;
    Board* home = mon->m_Board;
    auto seq = engine::Tweens::NewSequence();
    seq.Insert(0, engine::Tweens::Scale(tr, 1.5f, 0.5f).SetEase(engine::Ease::OutCubic));
    seq.Insert(0.5f, engine::Tweens::Scale(tr, 1.0f, 0.5f).SetEase(engine::Ease::InCubic));
    seq.Insert(0, engine::Tweens::Jump(tr, target, 2.0f, 1, 1.0f).SetEase(engine::Ease::Linear));
    seq.OnComplete([mon, home, bd] {
        ZivavUva_Fly = false;
        if (MatchManager::Instance) MatchManager::Instance->SetTouchState(TouchState::Switching);
        if (home->IsJamBoard) bd->JamPanelCreate(0);
        ColorType colour = mon->GetRandomColor();
        // Cleared before SetColor, because SetSprite adds six for as long as the piece counts as
        // full.
        mon->m_EatCnt = 0;
        mon->SetColor(colour);
        // Handed to the ability, or run at once without a manager; the home cell is emptied only
        // if it still holds this piece.
        auto landed = [mon, home, bd, colour] {
            if (home->m_item == mon) home->ItemDestroy();
            if (m_BrustZivavUva == mon) m_BrustZivavUva = nullptr;
            bd->GenItem(ItemType::ZivavUva, colour, false, false);
        };
        if (AbilityManager::Instance)
            AbilityManager::Instance->Ability_ZivavUva(bd, 1, landed);
        else
            landed();
    });
    return true;
}
