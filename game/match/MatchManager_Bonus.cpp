/*
 * Spends the moves left at the end of a level on bonus pieces, and places the special pieces given
 * on a continue or as an ad prize. Co_BonusTime turns one random plain cell per move through
 * CreateBonusItem, then has Co_AllBrustSpecialPiece burst special pieces until none is left.
 * MatchPause cuts this short, and Co_UpdateBonusScore then adds the points of the rest in one go.
 * CreateCnt and m_BonusChanging track the conversions still running, and bursting waits for
 * CreateCnt to reach zero. Continue and prize pieces go through Co_CreateSpecailItem instead.
 */
#include <algorithm>
#include <memory>

#include "engine/core/Random.h"
#include "engine/app/Time.h"
#include "engine/tween/Tween.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/board/items/NormalItem.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/match/steps/MatchingStep.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/UI_ThreeMatch.h"

namespace {
void PlaySfx(const char* clip) {
    SoundManager::Instance()->PlayEffect(clip);
}
bool Playable(const Board* bd) {
    return bd->IsPanelItemExist() && bd->IsPanelItemBrust();
}
}  // namespace

// Null when no cell fits. Co_BonusTime picks a cell every 0.1 s while a conversion waits 0.2 s, so
// without the IsBonusChanging test two moves could go to one cell.
Board* MatchManager::GetNormalItemBoard() {
    std::vector<Board*> c;
    for (Board* bd : m_ListBoard)
        if (Playable(bd) && dynamic_cast<NormalItem*>(bd->m_item) && !IsBonusChanging(bd)) c.push_back(bd);
    if (c.empty()) return nullptr;
    return c[size_t(engine::Random::Logic().Range(0, int(c.size())))];
}

// Draws without putting back, so no cell comes twice as long as m_ListBoard has none twice.
// Returns fewer than count when the candidates run out.
std::vector<Board*> MatchManager::GetNormalItemBoards(int count) {
    std::vector<Board*> c;
    for (Board* bd : m_ListBoard)
        if (Playable(bd) && dynamic_cast<NormalItem*>(bd->m_item) && !bd->IsDropAnim && !bd->IsItemBrusting)
            c.push_back(bd);
    std::vector<Board*> out;
    while (int(out.size()) < count && !c.empty()) {
        int k = engine::Random::Logic().Range(0, int(c.size()));
        out.push_back(c[size_t(k)]);
        c.erase(c.begin() + k);
    }
    return out;
}

// Takes the first match in m_ListBoard order, not a random one. Cells already bursting are passed
// over, so repeated calls move on to the next piece.
Board* MatchManager::GetSpecialItem() {
    for (Board* bd : m_ListBoard)
        if (Playable(bd) && !bd->IsItemBrusting && bd->m_item && bd->m_item->IsSpecialItem()) return bd;
    return nullptr;
}

void MatchManager::EnableMatchPause() {
    UI_ThreeMatch* ui = UI_ThreeMatch::Instance;
    if (!ui) return;
    engine::GameObject* o = ui->MatchPauseOverlay();
    if (!o->activeSelf()) o->SetActive(true);
}

engine::Routine MatchManager::Co_BonusTime() {
    if (IsShowComboText) co_await engine::WaitForSeconds(0.8f);
    int r = m_CSD ? m_CSD->limit_Move : 0;
    if (r > 0) {
        co_await engine::WaitForSeconds(0.3f);
        SoundManager::Instance()->PlayBGM("clear_bgm", true, true, 0);
        if (UI_ThreeMatch* ui = UI_ThreeMatch::Instance) {
            co_await ui->StageClearEvent();
            ui->SetBonusTime();
        }
        // Runs beside the loop below, so the overlay comes up about a second into it.
        Invoke([this] { EnableMatchPause(); }, 1.0f);
        // Seconds in a row without a plain or special piece to use: the board may hold only
        // pieces that cannot be used (obstacles, goal pieces), so after a while the rest of the
        // moves are scored as a skip would score them.
        float searching = 0;
        // MatchPause is tested again on each round because it can change while this routine is
        // suspended.
        while (r > 0 && !MatchPause) {
            Board* bd = GetNormalItemBoard();
            if (!bd) {
                // Read before the burst, which may use up the special pieces and hide that there
                // was progress.
                const bool special = GetSpecialItem() != nullptr;
                co_await Co_AllBrustSpecialPiece();
                if (!GetNormalItemBoard()) {
                    searching = special ? 0 : searching + float(engine::Time::deltaTime());
                    if (searching >= kBonusSearchSeconds && CreateCnt == 0) {
                        MatchPause = true;
                        break;
                    }
                    // Co_AllBrustSpecialPiece can return without waiting when nothing is special,
                    // so this wait lets a frame pass between tries.
                    co_await engine::WaitForNextFrame();
                }
                continue;
            }
            searching = 0;
            // Lowered before it is reported: three moves left are passed on as 2, 1 and 0.
            r -= 1;
            if (MissionManager::Instance) MissionManager::Instance->ApplyOfBonusTime(r);
            // Started, not awaited, so conversions overlap: the next one begins after 0.1 s while
            // this one is still in its 0.2 s wait.
            StartRoutine(CreateBonusItem(bd, 0));
            co_await engine::WaitForSeconds(0.1f);
        }
    }
    if (r <= 0) {
        co_await engine::WaitForSeconds(1.0f);
        if (GetSpecialItem()) EnableMatchPause();
    }
    // Needed on a skip too: it waits for CreateCnt to reach zero before it looks at MatchPause, so
    // running conversions finish before the board is scored.
    co_await Co_AllBrustSpecialPiece();
    if (UI_ThreeMatch* ui = UI_ThreeMatch::Instance; ui && ui->m_MatchPause && ui->m_MatchPause->activeSelf())
        ui->m_MatchPause->SetActive(false);
    // r holds the moves not yet turned into pieces. At zero only the pieces on the board are
    // scored.
    if (MatchPause) co_await Co_UpdateBonusScore(r);
    SetMatchState(MatchState::GameClear);
}

engine::Routine MatchManager::CreateBonusItem(Board* bd, int unused) {
    (void)unused;
    // Raised before the first wait and lowered as the last step. Co_AllBrustSpecialPiece waits on
    // this count, so a path that left without lowering it would stall the bonus time.
    ++CreateCnt;
    // The cell is being changed: no other bonus piece picks it meanwhile.
    m_BonusChanging.push_back(bd);
    PlaySfx("create_bonus");
    if (EffectManager::Instance) EffectManager::Instance->BonusItemChangeEffect(bd->GetBoardPos());
    co_await engine::WaitForSeconds(0.2f);
    ItemType t = engine::Random::Logic().Range(0, 2) == 0 ? ItemType::BonusBomb : ItemType::BonusCross;
    // Tested again because the piece may have gone or begun to burst during the 0.2 s wait. The
    // move is then spent without a new piece.
    if (bd->m_item && !bd->IsItemBrusting) bd->GenItem(t, ColorType::None, false, true);
    std::erase(m_BonusChanging, bd);
    --CreateCnt;
}

// Bursts one special piece every 0.2 s without waiting for the board to settle. Once none is left
// it waits for the Clear step and looks again, since the settled board may hold new ones.
engine::Routine MatchManager::Co_AllBrustSpecialPiece() {
    while (CreateCnt > 0) co_await engine::WaitForEndOfFrame();
    if (MatchPause) co_return;
    Board* bd = GetSpecialItem();
    while (bd) {
        bd->Brust(false, 0, true, true);
        // Leaves the Clear step, so the wait below can't pass on a Clear that dates from before
        // this burst.
        SetStep(StepType::Matching);
        co_await engine::WaitForSeconds(0.2f);
        bd = GetSpecialItem();
        if (bd && !MatchPause) continue;
        if (MatchPause) co_return;
        co_await engine::WaitUntil([this] { return m_StepType == StepType::Clear; });
        if (MatchPause) co_return;
        bd = GetSpecialItem();
    }
}

// Scores a skipped bonus time. ScoreTextShow adds nothing while MatchPause is set, so these points
// go to GameScore here.
engine::Routine MatchManager::Co_UpdateBonusScore(int moves) {
    if (auto* step = dynamic_cast<MatchingStep*>(m_DicStep[StepType::Matching].get())) {
        for (Board* bd : m_ListBoard) bd->IsMatchingCheck = true;
        step->CheckMatchCondition(m_ListBoard, false);
    }
    co_await engine::WaitUntil([this] { return m_StepType == StepType::Clear; });
    int total = 0;
    for (int i = 0; i < moves; ++i) {
        ItemType t = engine::Random::Logic().Range(0, 2) == 0 ? ItemType::BonusBomb : ItemType::BonusCross;
        if (!m_itemMgr) m_itemMgr = ItemManager::Instance;
        // The piece is made only to read its scores and is destroyed right after. A move whose
        // piece can't be made adds nothing.
        engine::GameObject* o = m_itemMgr ? m_itemMgr->CreateItem(t) : nullptr;
        Item* it = o ? o->GetComponent<Item>() : nullptr;
        if (!it) continue;
        total += it->CreateScore + it->GetDestoryScore(true);
        it->Destroy();
    }
    std::vector<Board*> marked;
    // Takes null neighbours and marks a cell once, so a cell reached by two special pieces is
    // scored once.
    auto mark = [&marked](Board* b) {
        if (b && b->IsNowItemBrust() && std::find(marked.begin(), marked.end(), b) == marked.end()) {
            b->IsItemBrusting = true;
            marked.push_back(b);
        }
    };
    // BonusCross marks its own cell and the four diagonals, BonusBomb only the four sides. A
    // bomb's own cell is scored by the last branch of the tally, so a lone bomb with four
    // burstable neighbours counts five pieces.
    for (Board* bd : m_ListBoard) {
        if (!Playable(bd) || !bd->m_item || !bd->m_item->IsSpecialItem()) continue;
        if (bd->m_item->m_ItemType == ItemType::BonusCross) {
            mark(bd);
            mark(bd->TopLeft());
            mark(bd->TopRight());
            mark(bd->BottomLeft());
            mark(bd->BottomRight());
        } else if (bd->m_item->m_ItemType == ItemType::BonusBomb) {
            mark(bd->Top());
            mark(bd->Bottom());
            mark(bd->Left());
            mark(bd->Right());
        }
    }
    // The branches exclude each other: a cell that is marked, matched and special still adds its
    // score once.
    for (Board* bd : m_ListBoard) {
        if (!Playable(bd) || !bd->m_item) continue;
        bool isMarked = std::find(marked.begin(), marked.end(), bd) != marked.end();
        if (isMarked) {
            bd->IsItemBrusting = false;
            total += bd->m_item->GetDestoryScore(true);
        } else if (bd->IsMatchBrust) {
            bd->IsMatchBrust = false;
            total += bd->m_item->GetDestoryScore(true);
        } else if (bd->m_item->IsSpecialItem()) {
            total += bd->m_item->GetDestoryScore(true);
        }
    }
    if (total >= 1) {
        GameScore += total;
        if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->ScoreUpdate(GameScore);
    }
}

void MatchManager::Continue_BonusItem(int count, std::function<void()> onComplete) {
    StartRoutine(Co_ContinueBonusItem(count, std::move(onComplete)));
}

// The pieces come one after the other: a count of 1 gives a Bomb, 2 or more a Bomb and then a
// Rainbow. Without a plain cell that piece is left out, and onComplete still runs.
engine::Routine MatchManager::Co_ContinueBonusItem(int count, std::function<void()> onComplete) {
    if (count >= 1)
        if (Board* bd = GetNormalItemBoard())
            co_await Co_CreateSpecailItem(bd, ItemType::Bomb, bd->m_item->m_Color);
    if (count >= 2)
        if (Board* bd = GetNormalItemBoard())
            co_await Co_CreateSpecailItem(bd, ItemType::Rainbow, ColorType::None);
    if (onComplete) onComplete();
}

void MatchManager::AdReward_Item(int prize) {
    static constexpr ItemType kPrize[5] = {ItemType::Line_X, ItemType::Line_Y, ItemType::Line_C,
                                           ItemType::Bomb, ItemType::Rainbow};
    if (prize < 0 || prize > 4) return;
    Board* bd = GetNormalItemBoard();
    if (!bd) return;
    // Read now, while the plain piece is still on the cell. Prize 4, the Rainbow, takes no colour.
    ColorType c = prize == 4 ? ColorType::None : bd->m_item->m_Color;
    StartRoutine(Co_CreateSpecailItem(bd, kPrize[prize], c));
}

engine::Routine MatchManager::Co_CreateSpecailItem(Board* bd, ItemType type, ColorType color) {
    // Both flags stay set for the whole flight, which also keeps GetNormalItemBoards from choosing
    // this cell.
    bd->IsItemBrusting = true;
    bd->IsDropAnim = true;
    Item* fly = bd->CreateItem(type, color);
    // Shared with the tween's callback, so the flag stays valid whichever of the two ends first.
    // It starts as true when there is no piece to fly.
    auto done = std::make_shared<bool>(fly == nullptr);
    if (fly) {
        engine::Transform* tr = fly->transform();
        tr->SetPosition({0, 0, -1});
        engine::Vec3 to = bd->GetBoardPos();
        to.z -= 1;
        engine::Sequence seq = engine::Tweens::NewSequence();
        // The piece grows to double size by 0.4 s and is back to normal at 0.8 s, just as the jump
        // lands.
        seq.Insert(0.0f, engine::Tweens::Scale(tr, 2.0f, 0.4f).SetEase(engine::Ease::OutCubic));
        seq.Insert(0.4f, engine::Tweens::Scale(tr, 1.0f, 0.4f).SetEase(engine::Ease::InCubic));
        seq.Insert(0.0f, engine::Tweens::Jump(tr, to, 2.0f, 1, 0.8f).SetEase(engine::Ease::Linear));
        seq.OnComplete([done] { *done = true; });
        // A flight killed with its piece (a new level) ends the wait too.
        while (!*done && seq.IsValid()) co_await engine::WaitForNextFrame();
    }
    // The flown piece is only for show: the cell gets its own piece here, and the flown one is
    // destroyed below.
    bd->GenItem(type, color, false, false);
    bd->IsItemBrusting = false;
    bd->IsDropAnim = false;
    bd->IsMatchingCheck = true;
    if (EffectManager::Instance) EffectManager::Instance->ItemChangeEffect(bd->GetBoardPos());
    if (fly) fly->Destroy();
    PlaySfx("tm");
}
