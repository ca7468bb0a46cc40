// The piece base and its factory: templates, colours and sprites, scores, helpers, pooling and
// the live counts of the counted kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <typeinfo>

#include "ItemTestFixture.h"
#include "engine/tween/Tween.h"
#include "game/board/ItemEyeAni.h"
#include "game/board/items/GoalItems.h"
#include "game/board/items/NormalItem.h"
#include "game/board/items/SpecialItems.h"
#include "game/board/items/ZivavUva.h"

namespace {

using ItemTest = testsupport::ItemFieldFixture;

// Runs each row through the factory alone, without Init, so a kind passes on what its template
// provides: the class, an active object parented to the game field, a sprite renderer on a child
// and a collider on the root.
TEST_F(ItemTest, EveryKindHasATemplateOfItsClass) {
    struct Case {
        ItemType type;
        bool (*isClass)(Item*);
    };
// A lambda without captures converts to the plain function pointer in Case, which lets one table
// hold a different class per row. The dynamic_cast also accepts a class derived from T, so this
// proves "is a T", not "is exactly T".
#define CF_CLASS(T) [](Item* i) { return dynamic_cast<T*>(i) != nullptr; }
    const Case cases[] = {
        {ItemType::Normal, CF_CLASS(NormalItem)},         {ItemType::Butterfly, CF_CLASS(ButterFlyItem)},
        {ItemType::Line_X, CF_CLASS(LineXItem)},          {ItemType::Line_Y, CF_CLASS(LineYItem)},
        {ItemType::Line_C, CF_CLASS(LineCItem)},          {ItemType::Bomb, CF_CLASS(BombItem)},
        {ItemType::Rainbow, CF_CLASS(RainbowItem)},       {ItemType::Donut, CF_CLASS(DonutItem)},
        {ItemType::Spiral, CF_CLASS(SpiralItem)},         {ItemType::JellyBear, CF_CLASS(JellyBearItem)},
        {ItemType::TimeBomb, CF_CLASS(TimeBombItem)},     {ItemType::Mystery, CF_CLASS(MysteryItem)},
        {ItemType::Chameleon, CF_CLASS(ChameleonItem)},   {ItemType::ZivavUva, CF_CLASS(ZivavUva)},
        {ItemType::Ghost, CF_CLASS(GhostItem)},           {ItemType::Key, CF_CLASS(KeyItem)},
        {ItemType::BonusCross, CF_CLASS(BonusCrossItem)}, {ItemType::BonusBomb, CF_CLASS(BonusBombItem)},
        {ItemType::Misson_Food1, CF_CLASS(FoodItem)},     {ItemType::Misson_Food6, CF_CLASS(FoodItem)},
    };
#undef CF_CLASS
    // The trace puts the kind's name into a failure message, since the assertions inside the loop
    // are the same for each row.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EnumName(c.type)));
        engine::GameObject* go = itemMgr->CreateItem(c.type);
        ASSERT_NE(go, nullptr);
        Item* it = go->GetComponent<Item>();
        ASSERT_TRUE(c.isClass(it));
        EXPECT_TRUE(go->activeInHierarchy());
        EXPECT_EQ(go->transform()->parent(), mm->m_gameField->transform());
        ASSERT_NE(it->m_SpriteRender, nullptr);
        EXPECT_NE(it->m_SpriteRender->gameObject(), go);  // the sprite sits on a child
        EXPECT_NE(go->GetComponent<engine::BoxCollider2D>(), nullptr);
        it->Destroy();
    }
    // Values that stand for no piece give null instead of an object, so a caller has to check the
    // result before using it.
    EXPECT_EQ(itemMgr->CreateItem(ItemType::None), nullptr);
    EXPECT_EQ(itemMgr->CreateItem(ItemType::CondItem_Last), nullptr);
}

TEST_F(ItemTest, SpriteNames) {
    struct Case {
        ItemType type;
        ColorType color;
        int variant;
        const char* name;
    };
    // Two naming schemes meet here. Coloured kinds build the name from colour and kind, as in RED
    // plus Chameleon giving piece_red_chameleon. Single-picture kinds ignore the colour, so a RED
    // Donut is still item_donut. Variant 1 changes neither of the kinds tried with it, and a
    // Normal piece without a colour has an empty name.
    const Case cases[] = {
        {ItemType::Normal, ColorType::RED, 0, "piece_red"},
        {ItemType::Normal, ColorType::ORANGE, 0, "piece_orange"},
        {ItemType::Line_X, ColorType::BLUE, 0, "piece_blue_line_x"},
        {ItemType::Line_C, ColorType::GREEN, 0, "piece_green_line_c"},
        {ItemType::Bomb, ColorType::PURPLE, 0, "piece_purple_bomb"},
        {ItemType::Butterfly, ColorType::YELLOW, 0, "piece_yellow_butterfly"},
        {ItemType::Rainbow, ColorType::None, 0, "item_rainbow"},
        {ItemType::Donut, ColorType::RED, 0, "item_donut"},
        {ItemType::Misson_Food1, ColorType::None, 0, "item_misson_food1"},
        {ItemType::TimeBomb, ColorType::BLUE, 0, "item_timebomb"},
        {ItemType::Chameleon, ColorType::RED, 0, "piece_red_chameleon"},
        {ItemType::Chameleon, ColorType::RED, 1, "piece_red_chameleon"},
        {ItemType::ZivavUva, ColorType::GREEN, 1, "item_zivavuva"},
        {ItemType::Normal, ColorType::None, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemManager::SpriteName(c.type, c.color, c.variant), c.name);
}

// Dirties the state that one use of a piece can leave behind, then calls Init again on the same
// object, as happens when a pooled piece is reused. A new per-use field needs a reset in Init and
// a line here, or it leaks into the next piece.
TEST_F(ItemTest, InitSetsColourSpriteAndResetsPerUseState) {
    Item* it = Put(2, 3, ItemType::Normal, ColorType::YELLOW);
    EXPECT_EQ(it->m_Color, ColorType::YELLOW);
    EXPECT_EQ(it->m_SpriteRender->sprite(), "piece_yellow");
    it->m_MissionApplied = true;
    it->m_WarpPassCount = 3;
    it->m_Conbinetype = ItemType::Bomb;
    it->SetDestroyTime(0.5f, false);
    it->m_BrustArround = false;
    it->SetVisible(false);
    it->Init(Cell(2, 3), ItemType::Normal, ColorType::GREEN);
    EXPECT_FALSE(it->m_MissionApplied);
    EXPECT_EQ(it->m_WarpPassCount, 0);
    EXPECT_EQ(it->m_Conbinetype, ItemType::None);
    // The 0.5 s set above falls back to the default quarter second.
    EXPECT_FLOAT_EQ(it->m_ItemDestoryTime, 0.25f);
    EXPECT_TRUE(it->m_BrustSound && it->m_BrustScore && it->m_BrustEffect && it->m_BrustArround);
    EXPECT_TRUE(it->m_SpriteRender->gameObject()->activeSelf());
    EXPECT_TRUE(it->gameObject()->activeSelf());

    // A random colour is one of the level's colours in play, never Rnd.
    mm->m_AppearColor = {ColorType::GREEN, ColorType::PURPLE};
    // The set catches both errors at once: a colour outside the level's two would add an entry,
    // and a colour that is never drawn would be missing. With even draws, 40 tries miss one of the
    // two about twice in 2^40 runs.
    std::set<ColorType> seen;
    for (int i = 0; i < 40; ++i) {
        it->Init(Cell(2, 3), ItemType::Normal, ColorType::Rnd);
        seen.insert(it->m_Color);
    }
    EXPECT_EQ(seen, (std::set<ColorType>{ColorType::GREEN, ColorType::PURPLE}));
}

// With two colours in play the result must flip between RED and BLUE on each call. A plain random
// draw would repeat the old colour about half the time, so 20 rounds would expose it.
TEST_F(ItemTest, OtherColourDiffers) {
    mm->m_AppearColor = {ColorType::RED, ColorType::BLUE};
    Item* it = Put(0, 0, ItemType::Normal, ColorType::RED);
    for (int i = 0; i < 20; ++i) {
        ColorType before = it->m_Color;
        it->SetColorRandomOther();
        EXPECT_NE(it->m_Color, before);
    }
}

// Picture and colour are separate state: a bad index or the colour None leaves the last picture
// standing, while m_Color still takes the new value.
TEST_F(ItemTest, SpriteIndexOutOfRangeAndColourNoneChangeNothing) {
    Item* it = Put(0, 0, ItemType::Normal, ColorType::RED);
    it->SetSprite(6);
    EXPECT_EQ(it->m_SpriteRender->sprite(), "piece_red");
    it->SetColor(ColorType::None);
    EXPECT_EQ(it->m_Color, ColorType::None);
    EXPECT_EQ(it->m_SpriteRender->sprite(), "piece_red");
    // A valid index still works after the colour became None; index 3 is the blue picture.
    it->SetSprite(3);
    EXPECT_EQ(it->m_SpriteRender->sprite(), "piece_blue");
    // A tinted kind shows its one picture in the display colour of its colour.
    auto* zu = dynamic_cast<ZivavUva*>(Put(1, 0, ItemType::ZivavUva, ColorType::BLUE));
    EXPECT_EQ(zu->m_SpriteRender->sprite(), "item_zivavuva");
    EXPECT_EQ(zu->m_SpriteRender->color(), itemMgr->GetColor(ColorType::BLUE));
    // The picture changes when the piece fills up, and the tint has to survive that change.
    zu->Copy(11);  // full: the second half of its sprite list
    EXPECT_EQ(zu->List_KindSprite.size(), 12u);
    EXPECT_EQ(zu->m_SpriteRender->color(), itemMgr->GetColor(ColorType::BLUE));
}

TEST_F(ItemTest, NormalScoreTable) {
    Item* it = Put(0, 0, ItemType::Normal, ColorType::RED);
    // A fixed base score keeps the table below independent of the template's own value.
    it->DestoryScore = 20;
    mm->ComboCnt = 3;
    struct Case {
        bool brustScore, combo;
        int score;
    };
    // The combo flag multiplies by the combo count, so 20 becomes 20 * 3 = 60. With m_BrustScore
    // off the result is 0 whatever the combo says.
    const Case cases[] = {{true, false, 20}, {true, true, 60}, {false, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        it->m_BrustScore = c.brustScore;
        EXPECT_EQ(it->GetDestoryScore(c.combo), c.score) << c.brustScore << c.combo;
    }
}

TEST_F(ItemTest, NormalBurstCompletesOnceAtOnceAndMissionOnlyOnce) {
    Item* it = Put(0, 0, ItemType::Normal, ColorType::RED);
    int calls = 0;
    // A Normal piece calls its completion inside Brust itself, before any frame runs. The three
    // frames afterwards would reveal a second, late call, which would make the caller finish the
    // burst twice.
    it->Brust([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    Frames(3);
    EXPECT_EQ(calls, 1);
    // The combined burst completes at once too, and it also records the partner's kind on the
    // piece.
    it->CombineBrust(ItemType::Bomb, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(it->m_Conbinetype, ItemType::Bomb);
    EXPECT_FALSE(it->CheckCombine(ItemType::Rainbow));
    it->MissionApply();
    EXPECT_TRUE(it->m_MissionApplied);
    it->MissionApply();  // returns at once the second time
    EXPECT_TRUE(it->m_MissionApplied);
}

TEST_F(ItemTest, NeighboursAreTheFourSides) {
    // A full 3 by 3 block gives the centre piece a neighbour in all eight directions, so the
    // diagonal at (5,5) is refused for its position and not because the cell is empty.
    for (int y = 3; y <= 5; ++y)
        for (int x = 3; x <= 5; ++x) Put(x, y, ItemType::Normal, ColorType::RED);
    Item* c = Cell(4, 4)->m_item;
    EXPECT_TRUE(c->CheackNeighbor(Cell(4, 3)->m_item));
    EXPECT_TRUE(c->CheackNeighbor(Cell(4, 5)->m_item));
    EXPECT_TRUE(c->CheackNeighbor(Cell(3, 4)->m_item));
    EXPECT_TRUE(c->CheackNeighbor(Cell(5, 4)->m_item));
    EXPECT_FALSE(c->CheackNeighbor(Cell(5, 5)->m_item));
    EXPECT_FALSE(c->CheackNeighbor(c));
    // The corner cell lacks neighbours on two sides, so the lookup meets missing cells before it
    // can answer false.
    Item* corner = Put(0, 0, ItemType::Normal, ColorType::RED);
    EXPECT_FALSE(corner->CheackNeighbor(c));  // missing neighbours are skipped
}

TEST_F(ItemTest, SpecialKinds) {
    for (ItemType t : ItemManager::PieceTypes()) {
        int v = int(t);
        // The expected set is spelled in raw enum values, so renumbering ItemType breaks this
        // test. A kind added to PieceTypes() outside these values is expected not to be special.
        bool special = (v >= 1 && v <= 6) || v == 90 || v == 91;
        EXPECT_EQ(Item::IsSpecialItem(t), special) << v;
    }
}

// The colour table starts at RED with entry 0 and reaches ORANGE at entry 5. Rnd and a value that
// names no colour, such as 42, give white.
TEST_F(ItemTest, DisplayColours) {
    EXPECT_EQ(itemMgr->GetColor(ColorType::RED), itemMgr->m_itemColor[0]);
    EXPECT_EQ(itemMgr->GetColor(ColorType::ORANGE), itemMgr->m_itemColor[5]);
    EXPECT_EQ(itemMgr->GetColor(ColorType::Rnd), engine::Color::White());
    EXPECT_EQ(itemMgr->GetColor(static_cast<ColorType>(42)), engine::Color::White());
    // None: any entry of the table, also one past ORANGE when the table holds more.
    itemMgr->m_itemColor.push_back(engine::Color::Black());
    // The black entry was appended last, so seeing it proves that the draw covers the table's
    // current size and not a fixed six. With seven entries and even draws, 200 misses in a row
    // have a chance of (6/7)^200, far below one in a billion.
    bool sawExtra = false;
    for (int i = 0; i < 200; ++i) {
        engine::Color c = itemMgr->GetColor(ColorType::None);
        EXPECT_NE(std::find(itemMgr->m_itemColor.begin(), itemMgr->m_itemColor.end(), c),
                  itemMgr->m_itemColor.end());
        sawExtra = sawExtra || c == engine::Color::Black();
    }
    EXPECT_TRUE(sawExtra);
}

// The flag is normally cleared by the tween's completion callback. A piece that goes back to the
// pool before that has to lose the flag on its return, or its next fall would wait for a growth
// that is over.
TEST_F(ItemTest, APieceReturnedWhileGrowingDoesNotComeBackWaiting) {
    Item* it = Put(2, 0, ItemType::Normal, ColorType::RED);
    // The cell's scale-in: 0.5 to 1 in 0.1 s, then the flag is cleared.
    it->m_CreateAnim = true;
    it->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
    engine::Tweens::Scale(it->transform(), 1.0f, 0.1f).OnComplete([it] { it->m_CreateAnim = false; });
    // Two frames are about 0.03 s of the 0.1 s tween, so the piece is still growing when it is
    // destroyed.
    Frames(2);
    Cell(2, 0)->ItemDestroy();  // burst away before it has grown
    EXPECT_FALSE(it->m_CreateAnim);
    engine::GameObject* again = itemMgr->CreateItem(ItemType::Normal);
    // This has to be the same object; a fresh one would have a clear flag anyway and the checks
    // after it would prove nothing.
    ASSERT_EQ(again, it->gameObject());  // the same pooled object
    EXPECT_FALSE(it->m_CreateAnim);
    // Its fall starts at once.
    it->Init(Cell(2, 1), ItemType::Normal, ColorType::RED);
    Cell(2, 1)->m_item = it;
    engine::Vec3 start = it->transform()->position();
    // No frame runs between starting the routine and the check, so the fall must already move the
    // piece in the routine's first step. The target lies one unit below the start, hence the
    // smaller y.
    Cell(2, 1)->StartRoutine(
        it->DropAnim(start - engine::Vec3{0, 1, 0}, true, false, nullptr, nullptr, DROP_DIR::U));
    EXPECT_LT(it->transform()->position().y, start.y);
}

// Compares the static counter with an independent count of active pool instances after each way of
// leaving the field. The double Destroy must take the count from 5 to 4, not 3, and Restore_All
// has to bring it to 0 with the hidden donut included.
TEST_F(ItemTest, LiveCountsFollowActivation) {
    EXPECT_EQ(DonutItem::m_Count, 0);
    std::vector<Item*> donuts;
    for (int x = 0; x < 5; ++x) donuts.push_back(Put(x, 2, ItemType::Donut, ColorType::None));
    auto active = [&] {
        int n = 0;
        for (engine::GameObject* go : pool->Instances(ItemManager::TemplateName(ItemType::Donut)))
            n += go->activeInHierarchy() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(DonutItem::m_Count, 5);
    EXPECT_EQ(active(), 5);
    donuts[0]->Destroy();
    donuts[0]->Destroy();  // a second return changes nothing
    EXPECT_EQ(DonutItem::m_Count, 4);
    EXPECT_EQ(active(), 4);
    donuts[1]->SetVisible(false);  // hiding is not leaving
    EXPECT_EQ(DonutItem::m_Count, 4);
    pool->Restore_All();
    EXPECT_EQ(DonutItem::m_Count, 0);
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(TimeBombItem::m_Count, 0);
}

TEST_F(ItemTest, EyesBlinkAtRandomIntervals) {
    engine::GameObject* eyes = engine::GameObject::Create("Eyes", mm->m_gameField->transform());
    // The object stays inactive until the component has its renderers and sprite lists, so that it
    // starts blinking with all of them set.
    eyes->SetActive(false);
    auto* open =
        engine::GameObject::Create("Open", eyes->transform())->AddComponent<engine::SpriteRenderer>();
    auto* closed =
        engine::GameObject::Create("Closed", eyes->transform())->AddComponent<engine::SpriteRenderer>();
    closed->gameObject()->SetActive(false);
    auto* ani = eyes->AddComponent<ItemEyeAni>();
    ani->m_open = open;
    ani->m_close = closed;
    ani->m_openSprite = {"eyes_open_a", "eyes_open_b"};
    ani->m_closeSprite = {"eyes_closed_a", "eyes_closed_b"};
    eyes->SetActive(true);
    // The limit of 400 frames ends the loop if the eyes never change. At 60 frames a second, 3 to
    // 5 s are 180 to 300 frames, and the upper bound allows one frame more.
    int frames = 0;
    while (ani->isOpen() && frames < 400) Frames(1), ++frames;
    EXPECT_GE(frames, 180);  // 3 to 5 s open
    EXPECT_LE(frames, 301);
    EXPECT_TRUE(closed->gameObject()->activeSelf());
    frames = 0;
    while (!ani->isOpen() && frames < 400) Frames(1), ++frames;
    // Counted the same way, 1 to 3 s are 60 to 180 frames, again with one to spare.
    EXPECT_GE(frames, 60);  // 1 to 3 s closed
    EXPECT_LE(frames, 181);
    ani->SetColor(5);  // out of range: the first sprites
    EXPECT_EQ(open->sprite(), "eyes_open_a");
    EXPECT_EQ(closed->sprite(), "eyes_closed_a");
    // Changing the sprites must not disturb the blink state: exactly one of the two renderers is
    // showing.
    EXPECT_NE(open->gameObject()->activeSelf(), closed->gameObject()->activeSelf());
}

}  // namespace
