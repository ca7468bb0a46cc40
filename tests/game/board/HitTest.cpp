// The hit lifecycle of a cell: piece bursts with their destroy time, queued pieces, panel
// layers under the piece, jam, the score popup and the mystery outcome.
#include <gtest/gtest.h>

#include "engine/render/SpriteRenderer.h"
#include "game/board/panels/LayeredPanels.h"
#include "support/BoardFixture.h"

namespace {

using testsupport::StageText;

class HitTest : public testsupport::BoardFixture {
protected:
    static std::string Layer(const char* type, int def) {
        return std::string(R"({"paneltype":")") + type + R"(","defence":)" + std::to_string(def) + R"(,"value":0})";
    }
    void Load(const std::map<int, std::string>& layers = {}) {
        StageText t;
        t.layers = layers;
        LoadField(t.Json());
        ASSERT_TRUE(Settle());
        match->GameScore = 0;
    }
};

TEST_F(HitTest, ABurstHidesThePieceAndEmptiesTheCellAfterAQuarterSecond) {
    Load();
    Board* b = At(4, 4);
    Item* piece = b->m_item;
    const int score = piece->DestoryScore;
    b->Brust(false, 0, false, false);
    EXPECT_TRUE(b->IsItemBrusting);
    EXPECT_FALSE(piece->m_SpriteRender && piece->m_SpriteRender->gameObject()->activeSelf());
    Frames(1);
    EXPECT_EQ(match->GameScore, score);  // the popup shows once the burst has scored
    Frames(13);
    EXPECT_TRUE(b->IsItemBrusting);
    EXPECT_EQ(b->m_item, piece);
    Frames(1);  // 0.25 s = 15 frames
    EXPECT_FALSE(b->IsItemBrusting);
    EXPECT_NE(b->m_item, piece);
    EXPECT_EQ(match->m_StepType, StepType::Matching);
    ASSERT_TRUE(Settle());
}

TEST_F(HitTest, AQueuedPieceTakesTheBurstPiecesColourAfterItsGoalReport) {
    Load();
    Board* b = At(4, 4);
    Item* piece = b->m_item;
    const ColorType color = piece->m_Color;
    b->m_NextItemType = ItemType::Line_X;
    b->Brust(false, 0, false, false);
    Frames(15);
    EXPECT_TRUE(piece->m_MissionApplied);
    ASSERT_NE(b->m_item, nullptr);
    EXPECT_NE(b->m_item, piece);
    EXPECT_EQ(b->m_item->m_ItemType, ItemType::Line_X);
    EXPECT_EQ(b->m_item->m_Color, color);
    EXPECT_EQ(b->m_NextItemType, ItemType::None);
    EXPECT_TRUE(b->IsMatchingCheck || match->m_StepType == StepType::Matching);
}

TEST_F(HitTest, ASecondHitInTheSameFrameFindsThePieceBusy) {
    Load();
    Board* b = At(2, 2);
    Item* piece = b->m_item;
    const int score = piece->DestoryScore;
    b->Brust(false, 0, false, false);
    b->Brust(false, 0, false, false);
    Frames(14);
    EXPECT_EQ(match->GameScore, score);
    ASSERT_TRUE(Settle());
    EXPECT_NE(b->m_item, piece);
}

TEST_F(HitTest, ABurstTakesOneLayerOfThePanelUnderThePiece) {
    Load({{StageText::At(4, 4), Layer("Wafer_floor", 2)}});
    Board* b = At(4, 4);
    Panel* wafer = b->GetPanel(PanelType::Wafer_floor);
    ASSERT_NE(wafer, nullptr);
    const int pieceScore = b->m_item->DestoryScore;
    b->Brust(false, 0, false, false);
    Frames(14);  // before the refill can start a cascade of its own
    // One popup for the piece and the layer together.
    EXPECT_EQ(match->GameScore, pieceScore + wafer->DestoryScore);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(wafer->Defence, 1);
    EXPECT_EQ(b->GetPanel(PanelType::Wafer_floor), wafer);

    match->GameScore = 0;
    b->Brust(false, 0, false, false);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(b->GetPanel(PanelType::Wafer_floor), nullptr);
    EXPECT_TRUE(b->m_listPanel.empty());
}

TEST_F(HitTest, ADirectHitPassesJamAndAnAroundHitNeedsAnAroundLayer) {
    Load({{StageText::At(4, 4), Layer("Wafer_floor", 2) + "," + Layer("Jam", 1)},
          {StageText::At(6, 6), Layer("Bread_Block", 3)}});
    Board* jammed = At(4, 4);
    ASSERT_TRUE(jammed->IsJamBoard);
    jammed->PanelBrust(nullptr);
    EXPECT_EQ(jammed->PanelBrustingCount, 1);
    Frames(30);
    ASSERT_NE(jammed->GetPanel(PanelType::Wafer_floor), nullptr);
    EXPECT_EQ(jammed->GetPanel(PanelType::Wafer_floor)->Defence, 1);
    EXPECT_NE(jammed->GetPanel(PanelType::Jam), nullptr);
    EXPECT_EQ(jammed->PanelBrustingCount, 0);

    // A burst beside the bread hits it through its around flag; the wafer beside (4,5) has none.
    Panel* bread = At(6, 6)->GetPanel(PanelType::Bread_Block);
    ASSERT_NE(bread, nullptr);
    At(5, 6)->Brust(false, 0, false, false);
    At(4, 5)->Brust(false, 0, false, false);
    Frames(3);
    EXPECT_EQ(bread->Defence, 2);
    EXPECT_EQ(jammed->GetPanel(PanelType::Wafer_floor)->Defence, 1);
    ASSERT_TRUE(Settle());
}

TEST_F(HitTest, JamGoesOnlyWhereAPieceCouldBurst) {
    Load({{StageText::At(1, 1), Layer("Fixed_Block", 1)}, {StageText::At(2, 1), Layer("Ice_Cage", 1)}});
    At(0, 0)->JamPanelCreate(0);
    At(1, 1)->JamPanelCreate(0);
    At(2, 1)->JamPanelCreate(0.1f);
    Frames(10);
    EXPECT_TRUE(At(0, 0)->IsJamBoard);
    EXPECT_NE(At(0, 0)->GetPanel(PanelType::Jam), nullptr);
    EXPECT_FALSE(At(1, 1)->IsJamBoard);
    EXPECT_FALSE(At(2, 1)->IsJamBoard);  // the cage keeps its piece from bursting
    // Jam laid twice stays one layer.
    At(0, 0)->JamPanelCreate(0);
    EXPECT_EQ(At(0, 0)->m_listPanel.size(), 1u);
    EXPECT_TRUE(At(3, 3)->JamPanelCreateCountinue(true));
    EXPECT_FALSE(At(3, 4)->JamPanelCreateCountinue(false));
    // Jam travels on past a cell that never counts for goals.
    EXPECT_TRUE(At(1, 1)->JamPanelCreateCountinue(true));
    EXPECT_FALSE(At(1, 1)->IsJamBoard);
}

TEST_F(HitTest, AMysteryPieceOnABeltBecomesAPieceNeverALayer) {
    Load();
    Board* b = At(4, 4);
    b->IsConveyerBeltBoard = true;
    for (int i = 0; i < 200; ++i) {
        b->MysteryChange(ColorType::GREEN);
        ASSERT_NE(b->m_item, nullptr) << "draw " << i;
        ASSERT_TRUE(b->m_listPanel.empty()) << "draw " << i;
    }
    // Off the belt every outcome still leaves the cell sound: a piece, or a layer without one.
    b->IsConveyerBeltBoard = false;
    for (int i = 0; i < 200; ++i) {
        b->PanelDestroy(PanelType::Ice_Cage);
        b->PanelDestroy(PanelType::Lolly_Cage);
        b->PanelDestroy(PanelType::Bread_Block);
        b->PanelDestroy(PanelType::IceCream_Block);
        b->MysteryChange(ColorType::GREEN);
        EXPECT_TRUE(b->m_item || !b->m_listPanel.empty()) << "draw " << i;
    }
}

}  // namespace
