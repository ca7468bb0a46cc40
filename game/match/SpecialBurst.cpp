// The special pieces' own part of a burst. Their effects (lines, bombs, rainbows, butterflies)
// are started by the ability code; until that exists a special piece bursts like a plain one,
// so that a cell holding it never stays busy.
#include "game/board/items/SpecialItems.h"
#include "game/match/MatchManager.h"

namespace {
void Done(const Item::Action& complete) {
    if (complete) complete();
}
// Reading the score counts the piece: the next bonus piece scores one step more.
int BonusScore(int score) {
    MatchManager* mm = MatchManager::Instance;
    return mm ? score * mm->BonusComboCnt++ : score;
}
}  // namespace

int BonusCrossItem::GetDestoryScore(bool) {
    return BonusScore(DestoryScore);
}
int BonusBombItem::GetDestoryScore(bool) {
    return BonusScore(DestoryScore);
}

void LineXItem::Brust(Action Complete) {
    Done(Complete);
}
void LineYItem::Brust(Action Complete) {
    Done(Complete);
}
void LineCItem::Brust(Action Complete) {
    Done(Complete);
}
void BombItem::Brust(Action Complete) {
    Done(Complete);
}
void RainbowItem::Brust(Action Complete) {
    Done(Complete);
}
void ButterFlyItem::Brust(Action Complete) {
    Done(Complete);
}
void GhostItem::Brust(Action Complete) {
    Done(Complete);
}
void BonusCrossItem::Brust(Action Complete) {
    Done(Complete);
}
void BonusBombItem::Brust(Action Complete) {
    Done(Complete);
}
