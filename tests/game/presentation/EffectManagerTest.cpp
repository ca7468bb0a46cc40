// The effect catalogue: pooled effects that play and give themselves back, the texture-sheet
// frame rule of the indexed play, recolouring, the line blast, the lightning line, the ghost
// flight and the sign flash.
#include <gtest/gtest.h>

#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/LineEffects.h"
#include "support/BoardFixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::ParticleSystem;

// Runs the effects on the board fixture with time advanced by hand: Frames(n) steps 1/60 s at a
// time, so the frame counts in the tests are seconds times 60.
class EffectManagerTest : public testsupport::BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        if (match && match->m_gameField) match->m_gameField->SetActive(true);  // as during play
    }
    // Counts the pooled instances that are switched on. An effect that has given itself back stays
    // in the pool but is inactive, so this number falls while the size of Instances() does not.
    int Active(const char* templateName) const {
        int n = 0;
        for (GameObject* go : pool->Instances(templateName)) n += go->activeSelf();
        return n;
    }
    // A particle template made by hand: `systems` systems under one ParticleManager.
    ParticleManager* MakeManager(int systems, int T, int B) {
        GameObject* go = GameObject::Create("fx");
        auto* pm = go->AddComponent<ParticleManager>();
        for (int i = 0; i < systems; ++i) {
            auto* ps = GameObject::Create("ps", go->transform())->AddComponent<ParticleSystem>();
            // Keeps the systems from starting by themselves, so that what the tests see comes from
            // their own calls to Play.
            ps->playOnEnable = false;
            // A different alpha for each system, 0.25, 0.5, 0.75 and so on, makes a mixed-up or
            // overwritten alpha visible. The fifth gets 1.25, and the recolouring test expects
            // that value back unclamped.
            ps->SetStartColor(Color(0.5f, 0.5f, 0.5f, 0.25f * float(i + 1)));
            pm->m_ListParticle.push_back(ps);
        }
        pm->m_ImageTotalCnt = T;
        pm->m_ImageBundleCnt = B;
        return pm;
    }
};

TEST_F(EffectManagerTest, TheDefaultBurstPoolHoldsTwentyIdleInstancesBeforePlay) {
    EXPECT_EQ(pool->Instances(EffectManager::PF_DefaultEffect).size(), 20u);
    EXPECT_EQ(Active(EffectManager::PF_DefaultEffect), 0);
    ItemEffect* fx = effects->GetDefaultEffect();
    ASSERT_NE(fx, nullptr);
    // The parts are flags joined with |: the two named here must play, and Shine and Flash must
    // stay still.
    fx->Play({0, 0, 0}, ItemEffectType::Ring | ItemEffectType::Powder, ColorType::None);
    EXPECT_FALSE(fx->Shine->isPlaying());
    EXPECT_TRUE(fx->Ring->isPlaying());
    EXPECT_TRUE(fx->Powder->isPlaying());
    EXPECT_FALSE(fx->Flash->isPlaying());
    EXPECT_EQ(fx->Ring->startColor().r, 1.0f);  // None tints white
    EXPECT_EQ(Active(EffectManager::PF_DefaultEffect), 1);
    // 89 frames are about 1.48 s, just short of the lifetime; the single frame after them
    // completes 90, which is 1.5 s.
    Frames(89);
    EXPECT_EQ(Active(EffectManager::PF_DefaultEffect), 1);
    Frames(1);  // 1.5 s
    EXPECT_EQ(Active(EffectManager::PF_DefaultEffect), 0);
}

TEST_F(EffectManagerTest, APieceBurstShowsTheFrameOfItsColourAndReturnsWhenItsParticlesAreOver) {
    // clang-format off
    const struct { ColorType color; float frame; } rows[] = {
        {ColorType::RED, 0.0f}, {ColorType::GREEN, 2.0f / 6}, {ColorType::ORANGE, 5.0f / 6},
    };
    // clang-format on
    for (const auto& row : rows) {
        // The sheet has six frames and the expected value is the colour's place divided by six, as
        // with green at 2/6. The call passes z = 0, but the burst is expected at z = -2.
        effects->PieceEffect({1, 2, 0}, row.color);
        GameObject* shown = nullptr;
        for (GameObject* go : pool->Instances(EffectManager::PF_DefaultPiece))
            if (go->activeSelf()) shown = go;
        // The search above relies on one active instance at a time. The last check of each round,
        // that the burst has gone back, keeps the next round from finding the old one.
        ASSERT_NE(shown, nullptr);
        auto* pm = shown->GetComponent<ParticleManager>();
        EXPECT_FLOAT_EQ(pm->m_ListParticle[0]->textureSheet.frame, row.frame);
        EXPECT_FLOAT_EQ(shown->transform()->position().z, -2.0f);
        EXPECT_GT(pm->DestroyItem, 0.3f);
        // Turns the lifetime in seconds into frames. The conversion to int drops any fraction, and
        // the two extra frames make up for it: a lifetime of 0.5 s would run 32 frames.
        Frames(int(pm->DestroyItem * 60) + 2);
        EXPECT_FALSE(shown->activeSelf());
    }
}

// With six frames and a bundle of one, system i is expected at (index + i) / 6. Index 5 gives 5/6
// and 6/6, and exactly 1.0 still counts as within the sheet. For index 6 the second system would
// reach 7/6, so it falls back to its own 1/6.
TEST_F(EffectManagerTest, FixedFramesPastTheEndOfTheSheetFallBackToTheSystemsOwnFrame) {
    ParticleManager* pm = MakeManager(2, 6, 1);
    // clang-format off
    const struct { int index; float first, second; } rows[] = {
        {5, 5.0f / 6, 1.0f},
        {6, 1.0f, 1.0f / 6},
    };
    // clang-format on
    for (const auto& row : rows) {
        pm->Play({0, 0, 0}, row.index, -2);
        EXPECT_FLOAT_EQ(pm->m_ListParticle[0]->textureSheet.frame, row.first) << row.index;
        EXPECT_FLOAT_EQ(pm->m_ListParticle[1]->textureSheet.frame, row.second) << row.index;
    }
    // Random mode with a + R past the sheet shrinks to the single frame a.
    pm->m_ImageRandom = true;
    // Starting at 4 with a random count of 3 gives 7, past the six frames, so both ends of the
    // range are expected at 4/6 and chance has nothing left to pick.
    pm->m_ImageRandomCnt = 3;
    pm->Play({0, 0, 0}, 4, -2);
    EXPECT_FLOAT_EQ(pm->m_ListParticle[0]->textureSheet.frame, 4.0f / 6);
    EXPECT_FLOAT_EQ(pm->m_ListParticle[0]->textureSheet.frameMax, 4.0f / 6);
}

TEST_F(EffectManagerTest, RecolouringKeepsEachSystemsAlphaAndTheFirstColoursComeBackOnReturn) {
    ParticleManager* pm = MakeManager(5, 0, 0);
    // With this off, the colour list is dealt out to the systems in turn.
    pm->m_One_MatSystem = false;
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    pm->Play({0, 0, 0}, std::vector<Color>{red, blue}, -2);
    // The red channel expected per system: two colours over five systems repeat as red, blue, red,
    // blue, red. The colours passed in have alpha 1, yet each system must keep its own.
    const float want[5] = {1, 0, 1, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pm->m_ListParticle[size_t(i)]->startColor().r, want[i]) << i;
        EXPECT_FLOAT_EQ(pm->m_ListParticle[size_t(i)]->startColor().a, 0.25f * float(i + 1)) << i;
    }
    // A second recolouring on top of the first. Had the base colours been recorded again here, the
    // first would hold the red channel 1 of the earlier tint instead of the original 0.5.
    pm->Play({0, 0, 0}, Color(0, 1, 0, 1), 3.0f, -2);
    EXPECT_EQ(pm->m_ListParticle[0]->transform()->localScale().x, 3.0f);
    ASSERT_EQ(pm->baseColors.size(), 5u);
    EXPECT_FLOAT_EQ(pm->baseColors[0].r, 0.5f);  // recorded once, before the first recolouring
    // Called directly instead of waiting for the return to the pool. The second system had blue
    // and then green, both with a red channel of 0, so 0.5 can come only from the recorded colour.
    pm->Restore();
    EXPECT_FLOAT_EQ(pm->m_ListParticle[1]->startColor().r, 0.5f);
}

TEST_F(EffectManagerTest, ARowBlastInNoColourShowsOneRandomColourAndReturnsAfterOneAndAHalfSeconds) {
    TwinLineEffect* fx = effects->GetTwinLineEffect();
    ASSERT_NE(fx, nullptr);
    fx->LineXEffect({0.72f, -0.72f, 5}, ColorType::None, 3);
    TwinLineEffect::LineObject& row = fx->lineObjects[0];
    EXPECT_TRUE(row.lineObject->activeSelf());
    EXPECT_FALSE(fx->lineObjects[1].lineObject->activeSelf());
    // The colour is random, so the test cannot name the sprite; it asks that both halves share one
    // and that its name begins with fx_line_, which is what rfind with position 0 returning 0
    // means.
    EXPECT_EQ(row.alpha->sprite(), row.beta->sprite());
    EXPECT_EQ(row.alpha->sprite().rfind("fx_line_", 0), 0u);
    EXPECT_FLOAT_EQ(fx->transform()->position().z, -1.5f);
    EXPECT_FLOAT_EQ(row.alpha->transform()->localScale().x, 3.0f);
    // After 1 s the row is hidden and its halves are back at their start, while the effect object
    // itself stays active for the remaining 30 frames, up to 1.5 s.
    Frames(60);
    EXPECT_FLOAT_EQ(row.alpha->transform()->localPosition().y, 0.0f);  // reset at the end
    EXPECT_FALSE(row.lineObject->activeSelf());
    EXPECT_TRUE(fx->gameObject()->activeSelf());
    Frames(30);
    EXPECT_FALSE(fx->gameObject()->activeSelf());
}

TEST_F(EffectManagerTest, TheLightningCallsItsCompletionOnceAfterItsTimeAndReturnsLater) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    b->transform()->SetPosition({2, 0, 0});
    RainbowConvertEffect* fx = effects->GetRainbowConvertEffect();
    ASSERT_NE(fx, nullptr);
    int calls = 0;
    fx->SetInfo(a, b, 0.4f, 0.1f, RainbowConvertEffect::Play_WorldModule, [&] { ++calls; });
    EXPECT_EQ(fx->LineRenderer->positionCount(), 3);
    EXPECT_FLOAT_EQ(fx->LineRenderer->GetPosition(2).x, 2.0f);
    EXPECT_TRUE(fx->WorldModule->isPlaying());
    // 0.4 s are 24 frames. The completion must not have run yet, and the two frames that follow
    // leave room for rounding in the summed time.
    Frames(24);
    EXPECT_EQ(calls, 0);
    Frames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fx->LineRenderer->positionCount(), 0);
    // 41 frames after the call, about 0.68 s: the line has no points left, but the object is still
    // out of the pool. Two more frames pass the 0.7 s mark, which is frame 42.
    Frames(15);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fx->gameObject()->activeSelf());
    Frames(2);
    EXPECT_FALSE(fx->gameObject()->activeSelf());  // 0.7 s after the call
}

TEST_F(EffectManagerTest, TheGhostReachesItsTargetInHalfASecondAndReturnsAtItsTime) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    b->transform()->SetPosition({1.44f, 0.72f, 0});
    GhostEffect* fx = effects->GetGhostEffect();
    fx->SetInfo(a, b, 0, 1.4f);
    // Half a second is 30 frames, plus one for rounding. The ghost ends at z = -1 although its
    // target lies at z = 0.
    Frames(31);
    EXPECT_NEAR(fx->transform()->position().x, 1.44f, 1e-3);
    EXPECT_NEAR(fx->transform()->position().y, 0.72f, 1e-3);
    EXPECT_NEAR(fx->transform()->position().z, -1.0f, 1e-3);
    // Brings the total to 85 frames, one past the 84 that make up the 1.4 s given to SetInfo.
    Frames(54);
    EXPECT_FALSE(fx->gameObject()->activeSelf());
}

TEST_F(EffectManagerTest, TheSignFlashesOverItsSpriteAsAChildUntilItsTimeRunsOut) {
    GameObject* target = GameObject::Create("target");
    auto* sr = target->AddComponent<engine::SpriteRenderer>();
    sr->SetSprite("piece_red");
    effects->SignEffect(sr, 0.5f, 1);
    GameObject* shown = nullptr;
    for (GameObject* go : pool->Instances(EffectManager::PF_SignEffect))
        if (go->activeSelf()) shown = go;
    ASSERT_NE(shown, nullptr);
    auto* sign = shown->GetComponent<SignEffect>();
    EXPECT_EQ(shown->transform()->parent(), target->transform());
    EXPECT_EQ(sign->m_Sr->sprite(), "piece_red");
    EXPECT_EQ(sign->m_Sr->color().r, 0.0f);
    // Each starts at the opposite extreme, so a flash that never changed colour would fail one of
    // the two checks.
    float brightest = 0, darkest = 1;
    // The colour is read before the frame advances, so this loop sees frames 0 to 7, around the
    // peak at frame 6, and the next sees frames 8 to 13, around the dark point at frame 12.
    for (int i = 0; i < 8; ++i, Frames(1)) brightest = std::max(brightest, sign->m_Sr->color().r);
    for (int i = 0; i < 6; ++i, Frames(1)) darkest = std::min(darkest, sign->m_Sr->color().r);
    EXPECT_GT(brightest, 0.99f);  // white after 0.1 s
    EXPECT_LT(darkest, 0.01f);    // black again after 0.2 s
    // 8 + 6 + 17 = 31 frames, one more than the 30 in the 0.5 s the flash was given.
    Frames(17);
    EXPECT_FALSE(shown->activeSelf());
}

}  // namespace
