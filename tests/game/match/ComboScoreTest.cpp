// Combo waves, their sounds and the combo text, and the score a wave's pieces bring.
#include "engine/audio/Audio.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;

class ComboScoreTest : public MatchHarness {
protected:
    std::vector<std::string> ComboSounds() const {
        std::vector<std::string> out;
        for (const auto& e : engine::Audio::Get().Events())
            if (e.kind == engine::AudioEvent::Kind::Play && e.clip.rfind("combo", 0) == 0)
                out.push_back(e.clip);
        return out;
    }
};

const char* kGoal = R"({"type":"OrderN","kind":"Red","count":99})";

struct ComboCase {
    int waves;
    std::vector<std::string> sounds;
    bool text;
};

class ComboWaveTest : public ComboScoreTest, public ::testing::WithParamInterface<ComboCase> {};

TEST_P(ComboWaveTest, WavesPlayRisingSoundsAndThreeOrMoreShowAText) {
    const ComboCase& c = GetParam();
    ASSERT_TRUE(Play(LevelJson(5, 20, kGoal)));
    engine::Audio::Get().ClearEvents();
    for (int i = 0; i < c.waves; ++i) {
        match->ComboPlus(true);
        Frames(1);  // one wave per frame
    }
    EXPECT_EQ(match->ComboCnt, c.waves + 1);
    EXPECT_EQ(ComboSounds(), c.sounds);
    match->ComboText();
    EXPECT_EQ(match->IsShowComboText, c.text);
    EXPECT_EQ(screen3->m_lastComboText, c.text ? c.waves + 1 : 0);
    EXPECT_EQ(match->ComboCnt, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Waves, ComboWaveTest,
    ::testing::Values(ComboCase{1, {"combo1"}, false}, ComboCase{2, {"combo1", "combo2"}, false},
                      ComboCase{3, {"combo1", "combo2", "combo3"}, true},
                      ComboCase{4, {"combo1", "combo2", "combo3", "combo4"}, true},
                      ComboCase{6, {"combo1", "combo2", "combo3", "combo4", "combo5", "combo5"}, true}),
    [](const auto& i) { return std::to_string(i.param.waves) + "_waves"; });

TEST_F(ComboScoreTest, TheComboCountsOnlyWhilePlaying) {
    ASSERT_TRUE(Play(LevelJson(5, 20, kGoal)));
    match->m_MatchState = MatchState::BonusTime;
    match->ComboPlus(true);
    EXPECT_EQ(match->ComboCnt, 1);
    match->ComboCnt = 5;
    match->ComboText();
    EXPECT_FALSE(match->IsShowComboText);
    EXPECT_EQ(match->ComboCnt, 1);
}

// A move of two waves: a red column at (4,6..8) bursts, the green above it falls three rows
// onto (4,8) between two greens and makes the second wave. Each wave bursts three plain
// pieces: the first scores them once, the second twice.
TEST_F(ComboScoreTest, TheFirstWaveScoresOnceAndTheSecondTwice) {
    ASSERT_TRUE(Play(LevelJson(6, 20, kGoal)));
    // A background without reds and greens, so that nothing else lines up.
    static const ColorType kBack[4] = {ColorType::YELLOW, ColorType::BLUE, ColorType::PURPLE,
                                       ColorType::ORANGE};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) At(x, y)->m_item->SetColor(kBack[size_t((x + 2 * y) % 4)]);
    SetBoard({".........", ".........", ".........", ".........", ".........", "....G....", "...R.....",
              "....R....", "...GRG..."});
    Swap(3, 6, 4, 6);
    std::vector<int> deltas;
    int last = match->GameScore;
    for (int f = 0; f < 600 && deltas.size() < 2; ++f) {
        Frames(1);
        if (match->GameScore != last) {
            deltas.push_back(match->GameScore - last);
            last = match->GameScore;
        }
    }
    ASSERT_EQ(deltas.size(), 2u);
    ASSERT_GT(deltas[0], 0);
    EXPECT_EQ(deltas[1], 2 * deltas[0]);
    ASSERT_TRUE(RunUntilWait());
}

}  // namespace
