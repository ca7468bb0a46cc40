// The flying reward box on the booted game: which stages get one, the weighted draw from the
// reward-box table, the flight and its sparkles, the tap that opens the reward window, and the
// re-arming at every stage start.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"
#include "game/app/Bot.h"
#include "game/core/GameData.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/TableDataManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/RewardBox.h"
#include "game/presentation/TutorialManager.h"
#include "game/ui/AdRewardWindow.h"
#include "game/ui/MissionWindow.h"
#include "engine/res/TestTempDir.h"
#include "support/PlayFixture.h"
#include "support/ScriptRun.h"

namespace {

using Kind = AdRewardWindow::ItemType;

// Plays the reward box on the booted game, from the arming at a stage start through the draw, the
// flight and the tap to the coins paid out. The fixture's Play brings a stage to the point where
// the board waits for a swap, and the tests then call the box directly instead of waiting out its
// random delay. Tests that need a known reward write through rows into the live table and put the
// shipped rows back at the end. The last test runs the game from a text script and compares the
// JSON dumps of several runs.
FreeBox Row(int index, int type, const std::string& kind, int reward, int rate1) {
    FreeBox r;
    r.index = index;
    r.type = type;
    r.kind = kind;
    r.reward = reward;
    // Both rates get the same weight, so a case does not depend on which of the two a draw reads.
    r.rate1 = r.rate2 = rate1;
    return r;
}

class RewardBoxTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        SaveLaterLaunch(34);
        // AutoDismissSeconds is shared by the whole process. The old value is stored before the
        // first ASSERT, because TearDown also runs when SetUp fails and writes it back.
        savedGoalSeconds = MissionWindow::AutoDismissSeconds;
        MissionWindow::AutoDismissSeconds = 0;
        ASSERT_TRUE(Boot());
        Frames(20);
        mm = MatchManager::Instance;
        ASSERT_NE(mm, nullptr);
        box = mm->RewardBox;
        ASSERT_NE(box, nullptr) << "the play scene gives the match controller its reward box";
        // Points at the table manager's own list, not at a copy: what a test writes here is what
        // the box draws from.
        rows = &TableDataManager::Instance()->m_FreeBoxlist;
        ASSERT_FALSE(rows->empty()) << "the shipped table has rows";
    }
    void TearDown() override {
        MissionWindow::AutoDismissSeconds = savedGoalSeconds;
        PlayFixture::TearDown();
    }
    // Starts a stage and runs until the board waits for a swap.
    bool Play(int stage) {
        GameManager::Instance->SetGameState(GAMESTATE::ThreeMatch);  // as the stage list does
        GameManager::Instance->GameStart(stage);
        // Gives up after 900 frames, 15 s, and returns false, so a stage that never settles fails
        // the caller's ASSERT and does not hang the run.
        for (int i = 0; i < 900; ++i) {
            Frames(1);
            // Playing and Wait alone are not enough: a swap may still be moving, or a tutorial
            // page may lie over the board.
            if (mm->m_MatchState == MatchState::Playing && mm->m_StepType == StepType::Wait && !mm->isSwitching &&
                !(TutorialManager::Instance && TutorialManager::Instance->isTutorial))
                return true;
        }
        return false;
    }
    float savedGoalSeconds = 0;
    MatchManager* mm = nullptr;
    RewardBox* box = nullptr;
    std::vector<FreeBox>* rows = nullptr;
};

TEST_F(RewardBoxTest, OnlyStagesFrom23OnGetABoxAndThenAboutSevenStartsInAHundred) {
    ASSERT_TRUE(Play(34));
    for (int stage : {22, 23}) {
        // Only the index changes and no stage is loaded; Init reads it to decide whether a box is
        // allowed.
        mm->m_StageIndex = stage;
        int lucky = 0;
        for (int i = 0; i < 1000; ++i) {
            box->Init();
            // Count below MaxCount means the stage still has a box to come. The delay is checked
            // for unlucky starts too, as Init sets it either way.
            if (box->Count < box->MaxCount) ++lucky;
            EXPECT_GE(box->m_StartDelayTiem, 30);
            EXPECT_LE(box->m_StartDelayTiem, 119);
        }
        if (stage == 22) {
            EXPECT_EQ(lucky, 0);
        } else {
            // At 7 in 100 the mean is 70 and the standard deviation about 8, so the accepted 41 to
            // 109 lies more than three deviations out on both sides and chance rarely fails it.
            EXPECT_TRUE(lucky > 40 && lucky < 110) << lucky << " of 1000 starts";
        }
    }
}

TEST_F(RewardBoxTest, TheDrawTakesARowByWeightAndNoRowWhenThereIsNoWeight) {
    struct Case {
        const char* name;
        std::vector<FreeBox> table;
        int expectIndex;  // -1: no row, no box
    };
    // clang-format off
    const Case cases[] = {
        {"an empty table",            {},                                                       -1},
        {"all weights 0",             {Row(1, 0, "0", 50, 0), Row(2, 0, "0", 90, 0)},           -1},
        {"one row with weight",       {Row(1, 0, "0", 50, 0), Row(2, 1, "2", 1, 5), Row(3, 0, "0", 9, 0)}, 2},
        {"negative weights count 0",  {Row(1, 0, "0", 50, -9), Row(2, 0, "0", 70, 3)},          2},
    };
    // clang-format on
    ASSERT_TRUE(Play(34));
    // A copy of the shipped rows, since each case replaces the live table.
    const std::vector<FreeBox> shipped = *rows;
    for (const Case& c : cases) {
        *rows = c.table;
        // The draw is random, so it is repeated: a draw that ignored the weights might hit the
        // expected row once, but hardly 20 times running. In the negative case -9 counts as 0,
        // which leaves a total of 3, all of it row 2's.
        for (int i = 0; i < 20; ++i) {
            const bool drawn = box->ChooseCurrentReward(false);
            EXPECT_EQ(drawn, c.expectIndex >= 0) << c.name;
            if (c.expectIndex < 0) {
                EXPECT_EQ(box->m_CurrentReward, nullptr) << c.name;
            } else {
                ASSERT_NE(box->m_CurrentReward, nullptr) << c.name;
                EXPECT_EQ(box->m_CurrentReward->index, c.expectIndex) << c.name;
            }
        }
    }
    *rows = {};
    // Launch draws for itself, so with an empty table it has to report false and leave the box
    // where it is.
    EXPECT_FALSE(box->Launch()) << "no reward to draw: no box flies";
    EXPECT_FALSE(box->flying());
    *rows = shipped;
}

TEST_F(RewardBoxTest, TheBoxFliesForTwentyOneSecondsWithItsSparklesRestartedEveryFlight) {
    ASSERT_TRUE(Play(34));
    ASSERT_TRUE(box->Launch());
    EXPECT_TRUE(box->flying());
    ASSERT_NE(box->Shine1, nullptr);
    EXPECT_TRUE(box->Shine1->isPlaying());
    Frames(60 * 10);
    EXPECT_TRUE(box->flying()) << "still on screen at 10 s";
    // The shaft carries the box across the screen; near x = 0 at 10 s means it has stopped in the
    // middle for the player to tap.
    EXPECT_NEAR(box->m_ShaftObj->transform()->localPosition().x, 0, 1) << "it holds in the middle";
    // Brings the flight to 22 s, one second past its 21.
    Frames(60 * 12);
    EXPECT_FALSE(box->flying());
    EXPECT_FALSE(box->isPaly);
    // One more second lets the sparkles run out, so the second Launch has to start them again from
    // rest.
    Frames(60);
    EXPECT_FALSE(box->Shine1->isPlaying());
    ASSERT_TRUE(box->Launch());
    EXPECT_TRUE(box->Shine1->isPlaying()) << "the second flight sparkles again";
    EXPECT_TRUE(box->Shine2->isPlaying());
}

TEST_F(RewardBoxTest, ATapOpensTheWindowWithCoinsAndTheTableRewardForTheVideo) {
    // The row is made the table's only one, so the draw must take it; kind and count are what the
    // window's video slot should then hold.
    struct Case {
        FreeBox row;
        Kind kind;
        int count;
    };
    const Case cases[] = {
        {Row(7, 1, "2", 3, 1), Kind::Item2, 3},          // booster number 2 is index 1
        {Row(8, 1, "Item_3", 1, 1), Kind::Item3, 1},     // only the digits count
        {Row(9, 1, "7", 2, 1), Kind::None, 0},           // no such booster
        {Row(10, 0, "0", 200, 1), Kind::Gold, 200},
        {Row(11, 2, "0", 5, 1), Kind::None, 0},          // a type that gives nothing
    };
    ASSERT_TRUE(Play(34));
    const std::vector<FreeBox> shipped = *rows;
    for (const Case& c : cases) {
        *rows = {c.row};
        ASSERT_TRUE(box->Launch());
        Frames(30);
        box->OnRewardBoxClick();
        EXPECT_FALSE(box->m_RewardBoxObj->activeSelf()) << "the box hides on the tap";
        // Shine1 may be stopped or may only be hidden along with the box; either one passes.
        EXPECT_FALSE(box->Shine1->isPlaying() && box->Shine1->isActiveAndEnabled());
        auto* w = WindowManager::instance->GetWindow<AdRewardWindow>(WindowIds::ad_reward_window);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(WindowManager::instance->IsActive(WindowIds::ad_reward_window));
        EXPECT_EQ(w->m_itemType1, Kind::Gold);
        // The free coins are drawn at random, so only their range is checked, and the amount shown
        // is used below to check the payment.
        EXPECT_GE(w->m_itemCount1, 1);
        EXPECT_LE(w->m_itemCount1, PlayerAssetManager::REWARD_BOX_COIN);
        EXPECT_EQ(w->m_itemType2, Kind::None);
        EXPECT_TRUE(w->isAditem);
        // The third slot holds the table's reward, given only for the video. A row that names no
        // usable reward leaves it None with a count of 0.
        EXPECT_EQ(w->m_itemType3, c.kind) << "row " << c.row.index;
        EXPECT_EQ(w->m_itemCount3, c.count) << "row " << c.row.index;
        // Taken without the video: only the coins.
        const int coins = PlayerAssetManager::Instance->GetCoin();
        const std::vector<int> boosters = PlayerAssetManager::Instance->GetItemCountList();
        // Opening comes before receiving, and the 70 frames between them let the opening finish.
        w->OnClickOpen();
        Frames(70);
        w->OnClickRecv();
        Frames(40);
        EXPECT_EQ(PlayerAssetManager::Instance->GetCoin(), coins + w->m_itemCount1);
        EXPECT_EQ(PlayerAssetManager::Instance->GetItemCountList(), boosters);
        // 22 s outlast the 21 s flight, so the next case launches from a finished one.
        Frames(60 * 22);  // the flight ends unseen
        EXPECT_FALSE(box->isPaly);
    }
    *rows = shipped;
}

TEST_F(RewardBoxTest, TheBotTakesTheCoinsOfABoxItsPressOpenedAndPlaysOn) {
    ASSERT_TRUE(Play(34));
    Bot* bot = engine::GameObject::Create("Bot")->AddComponent<Bot>();
    // The stage is set before Begin starts the bot.
    bot->stage = 34;
    bot->Begin();
    ASSERT_TRUE(box->Launch());
    Frames(30);
    box->OnRewardBoxClick();  // a press of the bot's that landed on the flying box
    ASSERT_TRUE(WindowManager::instance->IsActive(WindowIds::ad_reward_window));
    // Both are read with the window already open, so the gains below are what the bot itself
    // brings about.
    const int coins = PlayerAssetManager::Instance->GetCoin();
    const int moves = mm->m_MoveCount;
    // Waits up to 10 s but stops as soon as the window closes.
    for (int i = 0; i < 600 && WindowManager::instance->IsActive(WindowIds::ad_reward_window); ++i) Frames(1);
    EXPECT_FALSE(WindowManager::instance->IsActive(WindowIds::ad_reward_window));
    auto* w = WindowManager::instance->GetWindow<AdRewardWindow>(WindowIds::ad_reward_window);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->received());
    // Only the first slot is paid: the bot takes the coins and leaves the video reward.
    EXPECT_EQ(PlayerAssetManager::Instance->GetCoin(), coins + w->m_itemCount1);
    for (int i = 0; i < 600 && mm->m_MoveCount == moves; ++i) Frames(1);
    EXPECT_GT(mm->m_MoveCount, moves) << "the bot swaps again";
    EXPECT_FALSE(bot->done);
}

TEST_F(RewardBoxTest, EveryStageStartRearmsTheBoxAndATutorialHoldsItsCountDown) {
    ASSERT_TRUE(Play(34));
    ASSERT_TRUE(box->Launch());
    ASSERT_TRUE(box->flying());
    // Starts the stage again while the box is still in the air, so the start has to break off a
    // running flight.
    ASSERT_TRUE(Play(34));  // the same stage again
    EXPECT_FALSE(box->isPaly);
    EXPECT_FALSE(box->m_RewardBoxObj->activeSelf());
    EXPECT_FLOAT_EQ(box->m_ShaftObj->transform()->localPosition().x, 650);
    // 25 s outlast the 21 s flight, so a tween left running would have moved the shaft, yet they
    // are fewer than the 30 s that Init draws at the least.
    Frames(60 * 25);
    EXPECT_FLOAT_EQ(box->m_ShaftObj->transform()->localPosition().x, 650) << "the old flight was stopped";

    // Armed with a short delay: a page holds the count-down, which resumes after it.
    box->Count = 0;
    // Count, time and delay are written by hand because a stage start arms the box only now and
    // then, and with at least 30 s to wait.
    box->m_Time = 0;
    box->m_StartDelayTiem = 2;
    TutorialManager::Instance->isTutorial = true;
    // 3 s exceed the 2 s delay, so without the hold the box would already have left.
    Frames(60 * 3);
    EXPECT_FLOAT_EQ(box->m_Time, 0);
    EXPECT_FALSE(box->isPaly);
    TutorialManager::Instance->isTutorial = false;
    Frames(60 * 3);
    EXPECT_TRUE(box->isPaly) << "the box leaves once the delay has run";
    // The launch uses up the stage's box: Count at MaxCount is also how Init leaves a stage that
    // gets none.
    EXPECT_EQ(box->Count, box->MaxCount);
}

}  // namespace

// --- through the play script ---------------------------------------------------------------

namespace {

using nlohmann::json;

// Returns the number behind the prefix in the first label that starts with it: with prefix x, the
// label x3 gives 3. Without such a label it is -1. stoi throws if no number follows, so the prefix
// must belong to number labels.
int Count(const json& dump, const std::string& prefix) {
    for (const json& l : dump.at("labels")) {
        const std::string t = l.value("text", "");
        if (t.rfind(prefix, 0) == 0) return std::stoi(t.substr(prefix.size()));
    }
    return -1;
}

TEST(RewardBoxScript, TheBoxIsTappedInFlightAndTheWindowCreditsWhatItShowsOnceWithOrWithoutTheVideo) {
    // The opening shared by the three runs. With the same stage and seed each run should draw the
    // same coins, so a dump of one run can be compared with a dump of another.
    const std::string open =
        "wait-screen ThreeMatch 900\nwait-idle 1800\nreward-box\nwait 300\ndump a.json\n"
        "tap-name reward_box\nwait-window ad_reward_window 60\ndump b.json\ntap-name open\nwait 70\ndump c.json\n";
    // Without the video, and with a second tap where Receive was while the window closes.
    testsupport::TestTempDir first;
    testsupport::GameRun r = testsupport::RunScript(first.path(), open, "--stage 34 --seed 5");
    ASSERT_EQ(r.status, 0) << r.output;
    const json a = testsupport::ReadJson(first / "a.json"), c = testsupport::ReadJson(first / "c.json");
    EXPECT_EQ(a.at("reward_box"), true) << "the box is in flight";
    EXPECT_TRUE(testsupport::HasButton(a, "reward_box"));
    // Read after the window has opened and before anything is received, so c.json holds both the
    // amount on show and the coins before it.
    const int shown = Count(c, "x");
    ASSERT_GE(shown, 1);
    ASSERT_LE(shown, 5);
    const json* recv = nullptr;
    for (const json& b : c.at("buttons"))
        if (b.value("name", "") == "receive") recv = &b;
    ASSERT_NE(recv, nullptr);
    // The centre of the button, e.g. x 100 and w 80 give 140. Tapping a place instead of a name
    // lets the second press land there while the window is closing.
    const std::string tap = "tap " + std::to_string(recv->at("x").get<int>() + recv->at("w").get<int>() / 2) + " " +
                            std::to_string(recv->at("y").get<int>() + recv->at("h").get<int>() / 2) + "\n";
    testsupport::TestTempDir twice;
    r = testsupport::RunScript(twice.path(), open + tap + tap + "wait 60\ndump d.json\n", "--stage 34 --seed 5");
    ASSERT_EQ(r.status, 0) << r.output;
    const json d = testsupport::ReadJson(twice / "d.json");
    // Had the second tap paid again, the gain would be twice the amount shown.
    EXPECT_EQ(d.at("coins").get<int>(), c.at("coins").get<int>() + shown) << "the coins shown, once";
    EXPECT_EQ(d.at("boosters"), c.at("boosters"));
    EXPECT_TRUE(d.at("windows").empty());

    // With the video: the coins and the table's reward for it.
    testsupport::TestTempDir video;
    r = testsupport::RunScript(video.path(),
                               open + "tap-name ad\nwait 340\ntap-name ad_close\nwait 90\ndump e.json\n"
                                      "tap-name receive\nwait 60\ndump f.json\n",
                               "--stage 34 --seed 5");
    ASSERT_EQ(r.status, 0) << r.output;
    const json e = testsupport::ReadJson(video / "e.json"), f = testsupport::ReadJson(video / "f.json");
    EXPECT_FALSE(testsupport::HasButton(e, "ad")) << "the video was watched";
    // Measured against the first run's c.json, which stands for this run's state before the window
    // paid.
    const int coinsGained = f.at("coins").get<int>() - c.at("coins").get<int>();
    int boostersGained = 0;
    for (int i = 0; i < 3; ++i) boostersGained += f.at("boosters")[i].get<int>() - c.at("boosters")[i].get<int>();
    // Holds whichever reward the seed draws: with 3 coins shown, 200 gold makes 203 and one
    // booster makes 3 + 1 = 4, both above 3.
    EXPECT_GT(coinsGained + boostersGained, shown) << "more than the free coins";
    EXPECT_GE(coinsGained, shown);
}

}  // namespace
