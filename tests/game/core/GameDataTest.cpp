/*
 * Checks how player progress is stored: game data as one JSON text under its own key, stage
 * records under a key for each stage, and a combined payload for the cloud. Values go through the
 * encrypted preferences layer into a store in a temporary directory, so that layer must be
 * configured and the store open before anything is saved or loaded. Stage records are read into a
 * cache inside the game data when first asked for. That cache stays out of the game data's own
 * JSON and travels as a separate list in the payload.
 */
#include "game/core/GameData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/res/TestTempDir.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameDataSave.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/core/StageSaveData.h"

namespace {

using engine::PlayerPrefs;
using testsupport::TestTempDir;

constexpr std::array<uint8_t, 8> kSalt{0x10, 0x22, 0x34, 0x46, 0x58, 0x6a, 0x7c, 0x8e};

// The store and the security settings are static, so each test opens its own directory and undoes
// both afterwards.
class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetQuiet(true);
        // A store that is still open from elsewhere is closed first, so that Open starts on this
        // test's directory.
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir.path()));
        ASSERT_TRUE(SecurityPlayerPrefs::Configure("a1b2c3d4e5f6g7h8i9j0k1l2m3n4o5",
                                                   "Zx2Ix4Ow7Rw6Vg5Bg8Nu2Ke2Im1Kr8DzHnWcWv", kSalt));
    }
    void TearDown() override {
        PlayerPrefs::Close();
        SecurityPlayerPrefs::ResetSettings();
        Util::Debug::bLogError = false;
        engine::Log::SetSink(nullptr);
        engine::Log::SetQuiet(false);
    }
    // Closes the store and opens it again on the same directory, so that later reads show what was
    // really written out and not what was still in memory.
    void Reopen() {
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir.path()));
    }
    // Sets the three main fields and leaves the play, clear and fail counters at their defaults.
    static StageSaveData Record(int stage, int score, int stars) {
        StageSaveData r;
        r.m_stageIdx = stage;
        r.m_bestScore = score;
        r.m_bestStartCnt = stars;
        return r;
    }

    TestTempDir dir{"gamedata"};
};

}  // namespace

TEST_F(GameDataTest, NewSaveHasTheStartingValues) {
    const GameData d;
    EXPECT_EQ(d.gameInfo.currentStage, 1);
    EXPECT_EQ(d.gameAsset.MyGold, 0);
    EXPECT_EQ(d.gameAsset.MyStar, 0);
    EXPECT_EQ(d.gameAsset.MyReservesGold, 0);
    EXPECT_EQ(d.gameAsset.ExchangesStar, 0);
    EXPECT_EQ(d.gameAsset.MyItemCnt, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(d.gameAsset.CashItemCover, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(d.gameOption.GamePlayFirst);
    EXPECT_FALSE(d.gameOption.AdsFree);
    EXPECT_FALSE(d.IsAdFree());
    EXPECT_FALSE(d.gameOption.RateRecodeChk);
    EXPECT_TRUE(d.gameOption.Bg_Snd);
    EXPECT_TRUE(d.gameOption.Effect_Snd);
    EXPECT_EQ(d.gameAchivenment, GameAchivenment{});
    EXPECT_TRUE(d.stageSaveDatas.empty());
    // Nothing stored yet.
    EXPECT_EQ(GameData::LoadData(), nullptr);

    GameAsset a;
    // Three covers exist, so index 1 takes effect while 3 and -1 are ignored without growing the
    // list.
    a.SetItemCover(1, false);
    a.SetItemCover(3, false);
    a.SetItemCover(-1, false);
    EXPECT_EQ(a.CashItemCover, (std::vector<bool>{true, false, true}));
}

TEST_F(GameDataTest, JsonFormKeepsDeclarationOrderAndStoredNames) {
    GameData d;
    d.SSD_GetData(4);  // the cache is not stored
    const std::string expected =
        "{\n"
        "\t\"gameInfo\": {\n\t\t\"currentStage\": 1\n\t},\n"
        "\t\"gameAsset\": {\n"
        "\t\t\"MyGold\": 0,\n\t\t\"MyStar\": 0,\n\t\t\"MyReservesGold\": 0,\n\t\t\"ExchangesStar\": 0,\n"
        "\t\t\"MyItemCnt\": [\n\t\t\t2,\n\t\t\t2,\n\t\t\t2\n\t\t],\n"
        "\t\t\"CashItemCover\": [\n\t\t\ttrue,\n\t\t\ttrue,\n\t\t\ttrue\n\t\t],\n"
        "\t\t\"FreeRewardnowindex\": 0\n\t},\n"
        "\t\"gameOption\": {\n"
        "\t\t\"GamePlayFirst\": true,\n\t\t\"AdsFree\": false,\n\t\t\"RateRecodeChk\": false,\n"
        "\t\t\"Bg_Snd\": true,\n\t\t\"Effect_Snd\": true\n\t},\n"
        "\t\"gameAchivenment\": {\n"
        "\t\t\"ClearStageIndex\": 0,\n\t\t\"StarIndex\": 0,\n\t\t\"ComboIndex\": 0,\n"
        "\t\t\"ClearPointIndex\": 0,\n\t\t\"BestScore\": 0\n\t}\n"
        "}";
    // The whole text is compared, because names and order are the stored format. The ordered JSON
    // type keeps insertion order, where the plain one would sort the keys. Renaming a field, even
    // an oddly spelled one, would make existing saves lose its value.
    EXPECT_EQ(SaveJson::Dump(nlohmann::ordered_json(d)), expected);

    nlohmann::ordered_json stage = Record(7, 1200, 2);
    std::vector<std::string> keys;
    for (auto it = stage.begin(); it != stage.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"m_stageIdx", "m_bestScore", "m_bestStartCnt", "m_failCnt",
                                              "m_totalPlayCnt", "m_totalClearCnt", "m_totalFailCnt"}));

    // A payload without its parts writes neither.
    EXPECT_EQ(GameDataSave().ToJson(), "{}");
}

TEST_F(GameDataTest, ReadingKeepsDefaultsForAbsentKeysAndRefusesWrongTypes) {
    // Stores raw text under the real key and loads it the normal way, so decoding and parsing are
    // tested together.
    const auto load = [](const std::string& text) {
        SecurityPlayerPrefs::SetString("GameData", text);
        return GameData::LoadData();
    };
    // Unknown keys are ignored, and a part given as null counts as absent and keeps its defaults,
    // so currentStage stays 1.
    auto partial = load(R"({"gameAsset": {"MyGold": 350, "Unknown": 1}, "gameOption": {"AdsFree": true},
                            "gameInfo": null, "extra": [1, 2]})");
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->gameAsset.MyGold, 350);
    EXPECT_EQ(partial->gameAsset.MyItemCnt, (std::vector<int>{2, 2, 2}));
    EXPECT_TRUE(partial->gameOption.AdsFree);
    EXPECT_TRUE(partial->gameOption.GamePlayFirst);
    EXPECT_EQ(partial->gameInfo.currentStage, 1);

    std::vector<std::string> logged;
    engine::Log::SetSink([&](engine::LogLevel, std::string_view m) { logged.emplace_back(m); });
    Util::Debug::bLogError = true;
    // One bad field refuses the whole save. Numbers must fit: 4294967297 is 2^32 + 1 and would
    // turn into 1 if cut to 32 bits. A 1 is not taken for a boolean either.
    for (const char* bad : {"not json", "[1, 2]", R"({"gameAsset": {"MyGold": "lots"}})",
                            R"({"gameAsset": {"MyGold": 1e12}})", R"({"gameAsset": {"MyItemCnt": 3}})",
                            R"({"gameOption": {"AdsFree": 1}})", R"({"gameInfo": {"currentStage": 4294967297}})"}) {
        logged.clear();
        EXPECT_EQ(load(bad), nullptr) << bad;
        // Each refusal writes exactly one log line, and the sink is emptied before each case so
        // that lines don't add up.
        ASSERT_EQ(logged.size(), 1u) << bad;
        EXPECT_EQ(logged[0].rfind("error Load Data GameData", 0), 0u) << logged[0];
    }
    // "-1" and JSON null mean absent.
    EXPECT_EQ(load("-1"), nullptr);
    EXPECT_EQ(load("null"), nullptr);
}

TEST_F(GameDataTest, SaveDataRoundTripsThroughAFreshStore) {
    GameData d;
    d.gameInfo.currentStage = 37;
    d.gameAsset.MyGold = 4210;
    // Counts are stored as they are: the zero and the negative one must come back unchanged.
    d.gameAsset.MyItemCnt = {0, 5, -1};
    d.gameAsset.SetItemCover(0, false);
    d.gameOption.GamePlayFirst = false;
    d.gameOption.Bg_Snd = false;
    d.gameAchivenment.BestScore = 98765;
    ASSERT_TRUE(d.SaveData());
    Reopen();
    const auto loaded = GameData::LoadData();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->gameInfo, d.gameInfo);
    EXPECT_EQ(loaded->gameAsset, d.gameAsset);
    EXPECT_EQ(loaded->gameOption, d.gameOption);
    EXPECT_EQ(loaded->gameAchivenment, d.gameAchivenment);
}

TEST_F(GameDataTest, StageRecordsChangeAndSaveOnlyAsAsked) {
    StageSaveData r = Record(5, 1000, 2);
    ASSERT_TRUE(r.Save());

    // A lower score or star count changes nothing and saves nothing.
    r.m_totalPlayCnt = 9;  // unsaved change: visible in the store only if something saves
    r.SetBestScore(900, true);
    r.SetBestStarCount(1, true);
    EXPECT_EQ(r.m_bestScore, 1000);
    EXPECT_EQ(r.m_bestStartCnt, 2);
    // The store still has the play count from the first Save, which proves that neither call wrote
    // the record.
    EXPECT_EQ(GameData::SSD_Load(5)->m_totalPlayCnt, 0);

    // Higher values are taken; saved only when asked.
    r.SetBestScore(1500, false);
    EXPECT_EQ(r.m_bestScore, 1500);
    EXPECT_EQ(GameData::SSD_Load(5)->m_bestScore, 1000);
    // Saving writes the whole record, so the score of 1500 and the play count of 9 that were held
    // back reach the store too.
    r.SetBestStarCount(3, true);
    EXPECT_EQ(*GameData::SSD_Load(5), r);

    // The counters return their new value, here 9 + 1. The first two calls don't save; the third
    // does and takes their changes along.
    EXPECT_EQ(r.TotalPlayCntPlus(false), 10);
    EXPECT_EQ(r.TotalClearCntPlus(false), 1);
    EXPECT_EQ(r.TotalFailCntPlus(true), 1);
    EXPECT_EQ(*GameData::SSD_Load(5), r);

    // True adds one failure and false sets the count back to 0, so it holds the failures in a row.
    r.SetFailCount(true, false);
    r.SetFailCount(true, false);
    EXPECT_EQ(r.m_failCnt, 2);
    r.SetFailCount(false, true);
    EXPECT_EQ(r.m_failCnt, 0);
    EXPECT_EQ(GameData::SSD_Load(5)->m_failCnt, 0);

    // "-1" under a record key is no record.
    SecurityPlayerPrefs::SetString("SSD_6", "-1");
    EXPECT_FALSE(GameData::SSD_Load(6).has_value());
}

TEST_F(GameDataTest, StageRecordCacheReadsEachStageOnce) {
    // The stage number in the key wins: the record is stored with index 999 but read as stage 2,
    // with its score intact.
    StageSaveData stored = Record(999, 500, 3);  // a stored index that does not match its key
    SecurityPlayerPrefs::SetString("SSD_2", SaveJson::Dump(nlohmann::ordered_json(stored)));

    GameData d;
    StageSaveData& fresh = d.SSD_GetData(8);
    // A stage without a stored record gets an empty one that carries its number.
    EXPECT_EQ(fresh, Record(8, 0, 0));
    EXPECT_EQ(&d.SSD_GetData(8), &fresh);

    StageSaveData& two = d.SSD_GetData(2);
    EXPECT_EQ(two.m_stageIdx, 2);
    EXPECT_EQ(two.m_bestScore, 500);
    // Cached: later changes of the store are not read again; references stay valid.
    SecurityPlayerPrefs::DeleteKey("SSD_2");
    // These 190 further records would move the elements of a plain vector. Callers hold references
    // into the cache, so its container must keep elements in place as it grows.
    for (int s = 10; s < 200; ++s) d.SSD_GetData(s);
    EXPECT_EQ(&d.SSD_GetData(2), &two);
    EXPECT_EQ(two.m_bestStartCnt, 3);

    GameData first;
    first.SSD_GetData(1).m_bestStartCnt = 2;
    first.SSD_GetData(2).m_bestStartCnt = 3;
    // Stages from 1 up to and including currentStage are summed, and a new save stands at 1, so
    // the 3 stars of stage 2 don't count yet.
    EXPECT_EQ(first.TotalStarCount(), 2);  // stage 1 only
    first.gameInfo.currentStage = 3;
    EXPECT_EQ(first.TotalStarCount(), 5);
    // Summing up to stage 3 gives 2 + 3 + 0 and also puts the record of stage 3 in the cache.
    EXPECT_EQ(first.stageSaveDatas.size(), 3u);
}

TEST_F(GameDataTest, CloudPayloadCarriesTheCachedRecordsAndRestoresThem) {
    GameData d;
    d.gameAsset.MyGold = 777;
    d.gameOption.AdsFree = true;
    // The stages are first used in the order 3, 1, 2, and the payload must list them in that
    // order, not sorted by number.
    d.SSD_GetData(3) = Record(3, 300, 1);
    d.SSD_GetData(1) = Record(1, 100, 3);
    d.SSD_GetData(2) = Record(2, 200, 2);

    const GameDataSave payload(d);
    ASSERT_TRUE(payload.stageSaveDatas.has_value());
    EXPECT_EQ(*payload.stageSaveDatas,
              (std::vector<StageSaveData>{Record(3, 300, 1), Record(1, 100, 3), Record(2, 200, 2)}));

    const auto back = GameDataSave::FromJson(payload.ToJson());
    ASSERT_TRUE(back && back->gameData && back->stageSaveDatas);
    EXPECT_EQ(back->gameData->gameAsset, d.gameAsset);
    EXPECT_EQ(*back->stageSaveDatas, *payload.stageSaveDatas);
    // The records come back in the payload's own list; the game data's cache stays empty after
    // reading.
    EXPECT_TRUE(back->gameData->stageSaveDatas.empty());

    // Applying it rewrites "GameData" and the three stage keys (store starts empty).
    back->SavePlayerPrefs();
    Reopen();
    const auto loaded = GameData::LoadData();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->gameAsset.MyGold, 777);
    EXPECT_TRUE(loaded->IsAdFree());
    // The formula rebuilds the records set above: stage 3 gives 300 points and 1 star, stage 1
    // gives 100 and 3.
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(GameData::SSD_Load(s), Record(s, s * 100, 4 - s));

    // A payload without game data keeps the stored one; null records are skipped.
    const auto partial = GameDataSave::FromJson(R"({"stageSaveDatas": [null, {"m_stageIdx": 9, "m_bestScore": 90}]})");
    ASSERT_TRUE(partial.has_value());
    EXPECT_FALSE(partial->gameData.has_value());
    ASSERT_EQ(partial->stageSaveDatas->size(), 1u);
    // With no game data in the payload just the record of stage 9 is written, so the gold of 777
    // saved before must still be there.
    partial->SavePlayerPrefs();
    EXPECT_EQ(GameData::LoadData()->gameAsset.MyGold, 777);
    EXPECT_EQ(GameData::SSD_Load(9)->m_bestScore, 90);

    // Empty text and a list of the wrong type both give no payload at all, so there is nothing
    // that could be applied by mistake.
    EXPECT_FALSE(GameDataSave::FromJson("").has_value());
    EXPECT_FALSE(GameDataSave::FromJson(R"({"stageSaveDatas": 5})").has_value());
}
