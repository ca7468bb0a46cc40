// The cloud save "rf_sd" through the games-service facade on the play scene: a round trip
// between two data folders that share one cloud folder, the played-time rule, the payload
// checks, the failure notices and the sign-in's pending requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/platform/GamesService.h"
#include "engine/ui/UILabel.h"
#include "game/core/GameData.h"
#include "game/core/GameDataSave.h"
#include "game/core/TableDataManager.h"
#include "game/services/GPGS_Manager.h"
#include "game/ui/GamesServiceScreen.h"
#include "game/ui/OptionWindows.h"
#include "support/PlayFixture.h"

namespace {

namespace fs = std::filesystem;
using Type = GPGS_Manager::SaveGameType;

// Plays one or two machines against a shared cloud folder. StartOn boots a machine on its data
// folder, Play gives it progress, Request sends a save or load and returns the text of the notice
// that answers it, PutSnapshot replaces the cloud copy directly, and LocalState captures what is
// on disk for a before and after comparison. Data and Gpgs dereference the instances of the
// running scene, so StartOn has to succeed before they are used.
class CloudSaveTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before dataDir is used.
        if (HasFatalFailure()) return;
        firstData = dataDir;
        // Both extra folders are siblings of the fixture's folder, not children, so removing one
        // data folder leaves the others in place.
        cloud = dataDir.parent_path() / (dataDir.filename().string() + "-cloud");
        otherData = dataDir.parent_path() / (dataDir.filename().string() + "-second");
        engine::GamesService::Get().Reset();
        StartOn(dataDir);
    }
    void TearDown() override {
        // The service is reached through a static accessor, so without a reset the cloud folder
        // and script of one test could reach the next.
        engine::GamesService::Get().Reset();
        PlayFixture::TearDown();
        // The error_code overload does not throw, so a folder that cannot be removed does not stop
        // the removal of the others. A test that did not start on otherData has nothing there,
        // which counts as zero files removed.
        std::error_code ec;
        fs::remove_all(cloud, ec);
        fs::remove_all(firstData, ec);
        fs::remove_all(otherData, ec);
    }
    // A later launch on `data`, on the world map, with the shared cloud folder.
    void StartOn(const fs::path& data) {
        // Both data folders are removed at the end; the fixture removes the current one.
        dataDir = data;
        Relaunch();
        // Only a folder without a save gets a first one. A second start on the same folder finds
        // the save and leaves it alone, which is what lets a test check that loaded progress was
        // really stored.
        if (!GameData::LoadData()) {
            GameData first;
            first.gameOption.GamePlayFirst = false;
            first.SaveData();
            SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
            SecurityPlayerPrefs::SetInt("CurrenLanguage", 1);
            SecurityPlayerPrefs::Save();
        }
        engine::GamesService::Get().Reset();
        // The boot runs before this test's cloud folder is set. A failed ASSERT here returns from
        // StartOn alone, not from its caller.
        ASSERT_TRUE(Boot());
        engine::GamesService::Get().SetCloudFolder(cloud);
        Frames(2);
    }
    GameData& Data() { return *GameManager::Instance->m_GameData; }
    GPGS_Manager& Gpgs() { return *GPGS_Manager::Instance; }

    // Progress worth keeping: stage records 1..n with stars, coins, the next stage open.
    void Play(int stages, int coins) {
        // Every value depends on the stage, so a mixed-up record shows. Stars run 2, 3, 1 for
        // stages 1, 2, 3 and stay within 1 to 3, and the score of stage 12 is 12000.
        for (int s = 1; s <= stages; ++s) {
            StageSaveData& r = Data().SSD_GetData(s);
            r.SetBestScore(1000 * s, false);
            r.SetBestStarCount(1 + s % 3, false);
            r.TotalPlayCntPlus(false);
            r.Save();
        }
        // The open stage is one past the last record: Play(12, ...) leaves 13, the number the
        // tests look for after a load.
        Data().gameInfo.currentStage = stages + 1;
        Data().gameAsset.MyGold = coins;
        Data().SaveData();
        // A new run: the record cache is empty again, as after a restart.
        GameManager::Instance->GameDataLoad();
    }
    // Asks for a cloud request as the options window does, and runs until a notice shows.
    std::string Request(Type type, int cap = 300) {
        Gpgs().OpenSavedGame(GPGS_Manager::kSnapshotName, type, true, true, Loading::LoadingType::Circle);
        return NoticeAfter(cap);
    }
    // Runs one frame at a time until the notice window is active, then reads its text and closes
    // it. If the cap is reached first the result is "<no notice>", which differs from the empty
    // string returned for a notice without a label.
    std::string NoticeAfter(int cap) {
        for (int i = 0; i < cap; ++i) {
            Frames(1);
            if (WindowManager::instance->IsActive(WindowIds::notice_window)) {
                auto* n = WindowManager::instance->GetWindow<NoticeWindow>(WindowIds::notice_window);
                // The text is copied before ExitClick, so it does not depend on the window once
                // that is closing.
                std::string text = n->m_noticeTxt ? n->m_noticeTxt->text() : "";
                n->ExitClick();
                // The window gets 30 frames to close. If it were still active, the next call would
                // take this old text as the answer to its own request.
                Frames(30);
                return text;
            }
        }
        return "<no notice>";
    }
    // Expected texts come from the localisation table, so the tests do not depend on wording. As
    // used here, 192 answers a finished save and 195 a finished load, while 193 and 196 are their
    // failures, followed by a step code.
    static std::string T(int id) { return TableDataManager::Instance()->GetLocalizeText(id); }
    // Writes a payload straight into the cloud folder, as another (or a hostile) client would.
    void PutSnapshot(const std::string& bytes, double played = 10) {
        auto& svc = engine::GamesService::Get();
        // Signs in only if the test has not done so yet, so it can be called before or after a
        // Request.
        bool signed_in = svc.IsAuthenticated();
        if (!signed_in) {
            svc.Authenticate(nullptr);
            svc.Pump();
        }
        engine::SnapshotMetadata meta;
        // The callback fills meta through a reference, and Pump delivers it. The Pump below must
        // therefore come before CommitUpdate reads meta, and before this function returns.
        svc.OpenWithAutomaticConflictResolution("rf_sd", [&](engine::SavedGameStatus, engine::SnapshotMetadata m) { meta = m; });
        svc.Pump();
        svc.CommitUpdate(meta, played, "test", bytes, nullptr);
        svc.Pump();
    }
    // Joins the stored save and the stored records of stages 1 to 5 into one string. It reads from
    // disk, not from the running game, and a missing record adds nothing. Tests that compare it
    // play at most three stages, so a record newly written for stage 4 or 5 would also show.
    // LoadData is dereferenced directly, so a save must exist, which StartOn ensures.
    std::string LocalState() {
        std::string s = nlohmann::ordered_json(*GameData::LoadData()).dump();
        for (int st = 1; st <= 5; ++st)
            if (auto r = GameData::SSD_Load(st)) s += nlohmann::ordered_json(*r).dump();
        return s;
    }

    fs::path firstData, cloud, otherData;
};

TEST_F(CloudSaveTest, ProgressSavedOnOneDataFolderAppearsOnAnotherAfterLoad) {
    Play(12, 345);
    ASSERT_EQ(Request(Type::Save), T(192));
    ASSERT_TRUE(fs::exists(cloud / "rf_sd.snapshot.json"));

    StartOn(otherData);
    // The second folder starts at stage 1, so the 13 seen later can only have come through the
    // cloud.
    EXPECT_EQ(Data().gameInfo.currentStage, 1);
    ASSERT_EQ(Request(Type::Load), T(195));
    EXPECT_EQ(Data().gameInfo.currentStage, 13);
    EXPECT_EQ(Data().gameAsset.MyGold, 345);
    // Every record travelled, though none was cached when the save was made.
    for (int s = 1; s <= 12; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Data().SSD_GetData(s).m_bestScore, 1000 * s);
        EXPECT_EQ(Data().SSD_GetData(s).m_bestStartCnt, 1 + s % 3);
    }
    // And it is stored, not only in memory.
    StartOn(otherData);
    EXPECT_EQ(Data().gameInfo.currentStage, 13);
}

TEST_F(CloudSaveTest, AConflictKeepsTheSaveWithMorePlayedTimeWhateverTheTimeOfDay) {
    Play(30, 900);
    // Set before the save so that the snapshot carries it: 18000 seconds here against 600 on the
    // second machine.
    GPGS_Manager::SetTotalPlayedSeconds(5 * 3600);
    ASSERT_EQ(Request(Type::Save), T(192));
    // The sync client could not merge a concurrent write of the second machine: the first
    // machine's version survives as a conflict copy.
    fs::rename(cloud / "rf_sd.snapshot.json", cloud / "rf_sd.snapshot (conflicted copy).json");

    StartOn(otherData);
    Play(2, 5);
    GPGS_Manager::SetTotalPlayedSeconds(600);
    ASSERT_EQ(Request(Type::Save), T(192));
    // The ten-minute save was written last, yet the load must choose the conflict copy: stage 31
    // from 30 played stages, not 3 from 2.
    ASSERT_EQ(Request(Type::Load), T(195));
    EXPECT_EQ(Data().gameInfo.currentStage, 31) << "the five-hour save wins over the ten-minute one";
    EXPECT_NEAR(GPGS_Manager::TotalPlayedSeconds(), 5 * 3600, 1) << "the loaded save's played time carries on";
}

TEST_F(CloudSaveTest, ADamagedOrHostilePayloadIsRefusedAndChangesNothing) {
    Play(3, 50);
    const std::string before = LocalState();
    // Each edited case starts from this valid payload, so a refusal is due to the one changed
    // place and not to the rest.
    const std::string good = GPGS_Manager::BuildPayload(Data());
    // The good payload with one value replaced (a JSON pointer and the new value).
    auto with = [&good](const char* pointer, nlohmann::json value) {
        // Parsing anew on each call keeps the change of one case out of the next. This json type
        // sorts its keys, so their order may differ from the original text, which has no meaning
        // in JSON.
        nlohmann::json j = nlohmann::json::parse(good);
        j[nlohmann::json::json_pointer(pointer)] = std::move(value);
        return j.dump();
    };
    // clang-format off
    const std::pair<const char*, std::string> cases[] = {
        {"wrong type",         with("/gameData/gameInfo/currentStage", "4")},
        {"stage 100000",       with("/gameData/gameInfo/currentStage", 100000)},
        {"negative coins",     with("/gameData/gameAsset/MyGold", -5000)},
        {"truncated",          good.substr(0, good.size() / 2)},
        {"record of stage 0",  with("/stageSaveDatas/0/m_stageIdx", 0)},
        {"four stars",         with("/stageSaveDatas/1/m_bestStartCnt", 4)},
        {"short booster list", with("/gameData/gameAsset/MyItemCnt", nlohmann::json::array({2, 2}))},
        {"list for a number",  with("/gameData/gameAsset/MyStar", nlohmann::json::array())},
        {"no save data",       "{\"stageSaveDatas\": []}"},
        {"not JSON",           "\x89PNG garbage"},
        {"a number",           "42"},
    };
    // clang-format on
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(name);
        PutSnapshot(payload);
        // Every case ends in the same load notice with 1022, whether the text fails to parse or a
        // value is out of range. The checks below then look at the disk and at the running game,
        // where stage 4 is the 3 played stages plus one.
        EXPECT_EQ(Request(Type::Load), T(196) + "1022");
        EXPECT_EQ(LocalState(), before);
        EXPECT_EQ(Data().gameInfo.currentStage, 4);
    }
}

TEST_F(CloudSaveTest, NullPartsOfAPayloadReadAsDefaults) {
    Play(3, 50);
    PutSnapshot(
        "{\"gameData\": {\"gameInfo\": {\"currentStage\": 7}, \"gameAsset\": null, \"gameOption\": null,"
        " \"gameAchivenment\": null}, \"stageSaveDatas\": null}");
    ASSERT_EQ(Request(Type::Load), T(195));
    // The load replaces the local data as a whole: the null asset part gives 0 coins, not the 50
    // played for, and the null options give sound on.
    EXPECT_EQ(Data().gameInfo.currentStage, 7);
    EXPECT_EQ(Data().gameAsset.MyGold, 0);
    EXPECT_TRUE(Data().gameOption.Bg_Snd);
}

TEST_F(CloudSaveTest, EachFailingStepOpensItsNotice) {
    Play(1, 1);
    // A real snapshot must exist first. Without one a load also ends in 1022, and the read case
    // would pass without its scripted failure.
    ASSERT_EQ(Request(Type::Save), T(192));
    auto& script = engine::GamesService::Get().script();
    // clang-format off
    const struct { bool engine::GamesService::Script::*fail; Type type; std::string notice; } cases[] = {
        {&engine::GamesService::Script::failOpen,   Type::Save, T(193) + "1011"},
        {&engine::GamesService::Script::failCommit, Type::Save, T(193) + "1012"},
        {&engine::GamesService::Script::failOpen,   Type::Load, T(196) + "1021"},
        {&engine::GamesService::Script::failRead,   Type::Load, T(196) + "1022"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        // Clearing the script first leaves one failing step per case. Otherwise failOpen from the
        // first row would hide failCommit in the second.
        script = {};
        script.*(c.fail) = true;
        EXPECT_EQ(Request(c.type), c.notice);
        EXPECT_FALSE(Loading::Instance->m_isShow) << "the overlay is hidden before the notice";
    }
}

TEST_F(CloudSaveTest, ALoadFromASnapshotNeverWrittenFailsAndKeepsTheLocalSave) {
    Play(2, 20);
    const std::string before = LocalState();
    // The code is 1022, not 1021: opening a snapshot that does not exist succeeds, and the load
    // fails after that.
    EXPECT_EQ(Request(Type::Load), T(196) + "1022");
    EXPECT_EQ(LocalState(), before);
}

TEST_F(CloudSaveTest, AFailedOrCancelledSignInDropsThePendingRequestsSilently) {
    for (auto answer : {engine::SignInStatus::InternalError, engine::SignInStatus::Canceled}) {
        // The reset ends any earlier sign-in, so the request below has to sign in first and meets
        // the scripted answer. The cloud folder and the script are set after it.
        engine::GamesService::Get().Reset();
        engine::GamesService::Get().SetCloudFolder(cloud);
        engine::GamesService::Get().script().signInAnswer = answer;
        // Set by hand to stand for a leaderboard request waiting on the same sign-in as the save.
        // Both have to be dropped.
        Gpgs().IsLeadBoardOpen = true;
        // No notice is expected, so the whole cap is run. 60 frames keep that wait short.
        EXPECT_EQ(Request(Type::Save, 60), "<no notice>");
        EXPECT_EQ(Gpgs().m_SaveGameChk, Type::None);
        EXPECT_FALSE(Gpgs().IsLeadBoardOpen);
        EXPECT_FALSE(WindowManager::instance->IsActive(WindowIds::game_center_window));
        EXPECT_FALSE(fs::exists(cloud / "rf_sd.snapshot.json"));
    }
    // A later sign-in that succeeds runs the request it carries.
    engine::GamesService::Get().script() = {};
    EXPECT_EQ(Request(Type::Save), T(192));
}

TEST_F(CloudSaveTest, TheGamesWindowOpensTheServiceScreenAfterASignIn) {
    auto* games = WindowManager::instance->Open<GameCenterWindow>(WindowIds::game_center_window);
    ASSERT_NE(games, nullptr);
    engine::GamesService::Get().script().signInAnswer = engine::SignInStatus::Canceled;
    // The answer to the sign-in arrives in later frames, so the result is checked after running
    // some.
    games->GotoAhievement();
    Frames(30);
    EXPECT_EQ(GamesServiceScreen::Current(), nullptr) << "a cancelled sign-in opens nothing";
    engine::GamesService::Get().script() = {};
    games->GotoAhievement();
    Frames(30);
    ASSERT_NE(GamesServiceScreen::Current(), nullptr);
    EXPECT_TRUE(GamesServiceScreen::Current()->gameObject()->activeInHierarchy());
    // The screen must be the last entry of the back list, on top of the games window it was opened
    // from.
    EXPECT_EQ(WindowManager::instance->m_backWindowList.back(), GamesServiceScreen::Current());
}

TEST_F(CloudSaveTest, ComboStepsAreReportedTogetherAndCountOnlyOnceTheServiceTookThem) {
    engine::GamesService::Get().Authenticate(nullptr);
    Frames(2);
    ASSERT_TRUE(Gpgs().IsAuthenticated());
    engine::GamesService::Get().script().failReports = true;
    // A combo of 10 passes three steps at once. While reports fail the index has to stay at 0, so
    // that the same steps are still due on the next call.
    GameManager::Instance->GPGS_AchivenmentCompare(GameManager::Achivenment::Combo, 10);
    Frames(3);
    EXPECT_EQ(Data().gameAchivenment.ComboIndex, 0) << "a failed report does not move the index";
    engine::GamesService::Get().script().failReports = false;
    GameManager::Instance->GPGS_AchivenmentCompare(GameManager::Achivenment::Combo, 10);
    Frames(3);
    EXPECT_EQ(Data().gameAchivenment.ComboIndex, 3);  // 5, 7 and 9
    int unlocked = 0;
    for (auto& a : engine::GamesService::Get().Achievements()) unlocked += a.unlocked;
    EXPECT_EQ(unlocked, 3);
    // Read back from disk, since the checks above see only the running game.
    EXPECT_EQ(GameData::LoadData()->gameAchivenment.ComboIndex, 3) << "saved";
}

TEST_F(CloudSaveTest, TheStartUpCopiesOnlyAnAdsFreeOptionThatIsOn) {
    Play(1, 1);
    GameDataSave payload(Data());
    payload.gameData->gameOption.AdsFree = true;
    // A coin count far from the local 1 makes it visible if more than the option were copied.
    payload.gameData->gameAsset.MyGold = 99999;
    PutSnapshot(payload.ToJson());
    // Called directly and followed by plain frames, because this path is not started through
    // Request and no notice is awaited.
    Gpgs().OpenLoadSetting();
    Frames(5);
    EXPECT_TRUE(Data().gameOption.AdsFree);
    EXPECT_EQ(Data().gameAsset.MyGold, 1) << "nothing else is taken";
}

}  // namespace
