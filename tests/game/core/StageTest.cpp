// The level file's JSON form: defaults, round trip, enums by name or number, files without
// gravity, refused inputs; and the weight tables with their draw.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Random.h"
#include "game/core/DataManager.h"
#include "game/core/Stage.h"

namespace {

// Joins n copies with commas and no trailing one, so the result fits between JSON brackets: "0"
// three times gives 0,0,0, and n = 0 gives an empty text.
std::string Repeat(const std::string& item, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + item;
    return s;
}

// A refused text fails the test with the reader's reason, then yields a default Stage so that the
// remaining checks can still run.
Stage ReadStage(const std::string& text) {
    std::string why;
    auto s = DataManager::FromText<Stage>(text, &why);
    EXPECT_TRUE(s.has_value()) << why;
    return s.value_or(Stage{});
}

TEST(StageJson, EmptyObjectGivesTheConstructorsStage) {
    const Stage s = ReadStage("{}");
    // Equality alone would still pass if the constructor's defaults changed, so the checks below
    // pin the values themselves.
    EXPECT_EQ(s, Stage{});
    EXPECT_TRUE(s.DropDirs.empty());
    EXPECT_FALSE(s.isUseGravity);
    for (int i = 0; i < Stage::kCells; ++i) {
        EXPECT_TRUE(s.panels[i].listinfo.empty());
        EXPECT_EQ(s.items[i], ItemType::Normal);
        EXPECT_EQ(s.colors[i], ColorType::None);
    }
    for (bool b : s.appearColor) EXPECT_FALSE(b);
    for (int x = 0; x < 9; ++x) {
        EXPECT_FALSE(s.defaultSpawnLine[x]);
        EXPECT_FALSE(s.KeySpawnLine[x]);
        // The row arrays are optional, and reading an empty optional is undefined, so this stops
        // the test first. Column flags default to off, row flags to on.
        ASSERT_TRUE(s.defaultSpawnLineY && s.KeySpawnLineY);
        EXPECT_TRUE((*s.defaultSpawnLineY)[x]);
        EXPECT_TRUE((*s.KeySpawnLineY)[x]);
    }
    EXPECT_EQ(s.TimeBomb_FirstCount, 15);
    EXPECT_EQ(s.IceCream_Interval, 1);
    EXPECT_EQ(s.IceCreamCreator_Interval, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.JewelTreeItem[i], ItemType::Line_X);
        EXPECT_EQ(s.JewelTreeItemColor[i], ColorType::Rnd);
    }
    EXPECT_EQ(s.Mystery_SettingType, MysterySettingType::Mystery_Basic);
    EXPECT_EQ(s.S_Tree_SettingType, S_TreeSettingType::Basic);
    EXPECT_EQ(s.difficultyType, DifficultyType::Unknown);
    EXPECT_TRUE(s.serialKey.empty());
}

// Gives many members values that differ from the defaults, so a member lost in writing or reading
// shows up as an inequality. The round-trip test and the gravity test both use it.
Stage RichStage() {
    Stage s;
    s.isUseGravity = true;
    // DropDirs starts empty, so all 81 entries must be added before cells 4 and 80 can be replaced
    // by index.
    for (int i = 0; i < Stage::kCells; ++i) s.DropDirs.push_back({DROP_DIR::U});
    s.DropDirs[4] = {DROP_DIR::List, DROP_DIR::L, DROP_DIR::U};
    s.DropDirs[80] = {DROP_DIR::R};
    s.panels[0].listinfo = {{PanelType::Default_Full, -1, 0, ""}, {PanelType::Ice_Cage, 2, 0, ""}};
    // The last member is a string that itself holds JSON, so its quotes have to be escaped on
    // writing and restored on reading.
    s.panels[10].listinfo = {{PanelType::ConveyerBelt, 1, 3, "{\"Type\":0,\"WaropIndex\":2}"}};
    s.panels[12].listinfo = {{PanelType::ConveyerBelt, 1, 3, "{\"Type\":2,\"WaropIndex\":2}"}};  // the belt's end
    s.panels[11].listinfo = {{PanelType::Warp_In, 0, 1, ""}, {PanelType::JellyBearStart, 0, 0, ""}};
    s.items[3] = ItemType::None;
    s.items[5] = ItemType::Misson_Food6;
    s.colors[6] = ColorType::Rnd;
    s.colors[7] = ColorType::ORANGE;
    s.focus = {0, 40, 80};
    s.defaultSpawnLine.fill(true);
    s.KeySpawnLine[8] = true;
    // One flag off makes this array differ from the all-on default; otherwise dropping it from the
    // file would go unnoticed.
    s.ChameleonSpawnLineY->at(2) = false;
    s.MysterySpawnLineY.reset();  // left out of the file
    s.appearColor = {true, false, true, true, false, true};
    s.scoreStar1 = 1000;
    s.scoreStar3 = 5'000'000'000LL;  // needs 64 bits
    s.limit_Move = 23;
    s.missionType = MissionType::Jam;
    s.isJamMission = true;
    s.isOrderSMission = true;
    s.missionInfo = {{MissionType::Jam, MissionKind::Jam, 30}, {MissionType::OrderS, MissionKind::Rainbow_Bomb, 2}};
    s.TimeBomb_FirstCount = 9;
    s.Key_SpawnCnt = -3;
    s.Mystery_SettingType = MysterySettingType::Mystery_Empty;
    s.S_Tree_SettingType = S_TreeSettingType::Last_Test;
    s.JewelTreeItem = {ItemType::Bomb, ItemType::Ghost, ItemType::Normal, ItemType::Rainbow};
    s.JewelTreeItemColor = {ColorType::RED, ColorType::None, ColorType::Rnd, ColorType::BLUE};
    s.difficultyType = DifficultyType::Hard;
    // Holds a two-byte and a four-byte UTF-8 sequence, so handling of short sequences alone would
    // not be enough.
    s.serialKey = "k-\xC3\xA9\xF0\x9F\x8D\xB0";  // UTF-8 survives
    return s;
}

TEST(StageJson, WriteAndReadBackGiveEqualMembers) {
    const Stage s = RichStage();
    const std::string text = JsonForm::ToText(s);
    // A per-row array left out comes back as the default, all on; everything else as written.
    Stage expected = s;
    expected.MysterySpawnLineY = Stage{}.MysterySpawnLineY;
    EXPECT_EQ(ReadStage(text), expected);
    // Comparing the written texts too catches a difference that the equality operator might not
    // look at.
    EXPECT_EQ(JsonForm::ToText(ReadStage(text)), JsonForm::ToText(expected));

    // Form: declaration order, tab indentation, enums by name, none and empty left out.
    EXPECT_EQ(text.rfind("{\n\t\"DropDirs\": [\n\t\t[\n\t\t\t\"U\"\n\t\t],", 0), 0u) << text.substr(0, 80);
    // Each key must first appear after the one before it. Starting from 0 works because the first
    // key sits at offset 3, behind the brace, newline and tab. The quotes in the search text keep
    // a key from matching inside a longer one.
    std::size_t last = 0;
    for (const char* key : {"\"DropDirs\"", "\"isUseGravity\"", "\"panels\"", "\"items\"", "\"colors\"",
                            "\"KeySpawnLine\"", "\"defaultSpawnLineY\"", "\"appearColor\"", "\"scoreStar3\"",
                            "\"missionInfo\"", "\"TimeBomb_FirstCount\"", "\"Key_SpawnCnt\"",
                            "\"JewelTreeItemColor\"", "\"difficultyType\"", "\"serialKey\""}) {
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_NE(text.find("\"paneltype\": \"Ice_Cage\""), std::string::npos);
    EXPECT_NE(text.find("\"Misson_Food6\""), std::string::npos);
    EXPECT_NE(text.find("\"kind\": \"Rainbow_Bomb\""), std::string::npos);
    EXPECT_NE(text.find("\"List\""), std::string::npos);
    // An unset optional is omitted altogether, not written as null; the search has no quotes, so
    // any trace of the name would fail.
    EXPECT_EQ(text.find("MysterySpawnLineY"), std::string::npos);
    EXPECT_EQ(text.find("\"addData\": \"\""), std::string::npos);
    EXPECT_NE(text.find("\"addData\": \"{\\\"Type\\\":0,\\\"WaropIndex\\\":2}\""), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find("  "), std::string::npos);  // tabs, not spaces

    // An empty serial key and addData are not written and read back as none.
    Stage plain;
    plain.panels[0].listinfo = {{PanelType::Default_Full, 0, 0, ""}};
    const std::string plainText = JsonForm::ToText(plain);
    EXPECT_EQ(plainText.find("serialKey"), std::string::npos);
    EXPECT_EQ(plainText.find("addData"), std::string::npos);
    EXPECT_NE(plainText.find("\"listinfo\": []"), std::string::npos);  // an empty stack is written
    EXPECT_EQ(ReadStage(plainText), plain);
}

TEST(StageJson, EnumsLoadByNameOrNumber) {
    // This text and the next describe one stage, first by names and then by numbers: Default_Full
    // is 100, None is -1, Rnd is 7 and List with R is 4 with 3. The arrays are filled to 81
    // entries because shorter ones are refused.
    const std::string byName = R"({"panels":[)" + Repeat(R"({"listinfo":[{"paneltype":"Default_Full"}]})", 81) +
                               R"(],"items":[)" + Repeat("\"None\"", 80) + R"(,"Misson_Food1"],"colors":[)" +
                               Repeat("\"Rnd\"", 81) + R"(],"missionInfo":[{"type":"Stele","kind":"Hamburger"}],)" +
                               R"("DropDirs":[)" + Repeat("[\"List\",\"R\"]", 81) +
                               R"(],"Mystery_SettingType":"Mystery_Bear","difficultyType":"Normal"})";
    // The closing 2.0 shows that a whole number written with a decimal point is accepted for an
    // enum.
    const std::string byNumber = R"({"panels":[)" + Repeat(R"({"listinfo":[{"paneltype":100}]})", 81) +
                                 R"(],"items":[)" + Repeat("-1", 80) + R"(,100],"colors":[)" + Repeat("7", 81) +
                                 R"(],"missionInfo":[{"type":7,"kind":36}],"DropDirs":[)" + Repeat("[4,3]", 81) +
                                 R"(],"Mystery_SettingType":8,"difficultyType":2.0})";
    const Stage a = ReadStage(byName);
    const Stage b = ReadStage(byNumber);
    EXPECT_EQ(a, b);
    // Equality only proves that both forms agree, so a few cells are compared with the expected
    // enum values as well.
    EXPECT_EQ(a.panels[40].listinfo.at(0).paneltype, PanelType::Default_Full);
    EXPECT_EQ(a.items[80], ItemType::Misson_Food1);
    EXPECT_EQ(a.items[0], ItemType::None);
    EXPECT_EQ(a.missionInfo.at(0).kind, MissionKind::Hamburger);
    EXPECT_EQ(a.DropDirs[0], (std::vector<DROP_DIR>{DROP_DIR::List, DROP_DIR::R}));
}

TEST(StageJson, FileWithoutGravityGetsTheDefaultFeeding) {
    // What the editor saves for a stage fed from the top: no DropDirs, no per-row lines; with
    // a byte-order mark and an unknown key, which are skipped.
    const std::string text = "\xEF\xBB\xBF{\n\t\"isUseGravity\": false,\n\t\"defaultSpawnLine\": [" +
                             Repeat("true", 9) + "],\n\t\"foodSpawnLineY\": null,\n\t\"someOldKey\": [1, 2],\n" +
                             "\t\"limit_Move\": 20\n}";
    Stage s = ReadStage(text);
    EXPECT_TRUE(s.DropDirs.empty());
    ASSERT_TRUE(s.defaultSpawnLineY && s.foodSpawnLineY);
    // A null row array counts as absent and gets the all-on default, just like one whose key is
    // not in the text.
    for (int y = 0; y < 9; ++y) EXPECT_TRUE((*s.defaultSpawnLineY)[y] && (*s.foodSpawnLineY)[y]);
    EXPECT_EQ(s.limit_Move, 20);

    s.CreateGravity();
    ASSERT_EQ(s.DropDirs.size(), 81u);
    for (const auto& d : s.DropDirs) EXPECT_EQ(d, std::vector<DROP_DIR>{DROP_DIR::U});

    // A stage without gravity that still carries sides of its own does not use them: every
    // cell is fed from above (the leftover sides could make a cell wait on a choice for ever).
    Stage g = RichStage();
    // Makes sure the stage really carries a different side in cell 4, since the loop below would
    // otherwise pass without anything being replaced.
    ASSERT_NE(g.DropDirs[4], std::vector<DROP_DIR>{DROP_DIR::U});
    g.CreateGravity();
    ASSERT_EQ(g.DropDirs.size(), 81u);
    for (const auto& d : g.DropDirs) EXPECT_EQ(d, std::vector<DROP_DIR>{DROP_DIR::U});
}

TEST(StageJson, MalformedFilesAreRefusedWithAReason) {
    // Each text is meant to break one rule, so the rest of it stays valid: colour number 8 is
    // repeated 81 times, for example, to keep the array length from being the cause. Several
    // inputs sit right at a limit, such as 80 or 82 entries against 81, or focus 81 when the last
    // cell is 80. The move limit of 3000000000 exceeds the largest signed 32-bit value,
    // 2147483647. In the last case a lead byte is followed by a byte that cannot continue it.
    const std::map<std::string, std::string> cases = {
        {"80 items", R"({"items":[)" + Repeat("0", 80) + "]}"},
        {"82 colours", R"({"colors":[)" + Repeat("0", 82) + "]}"},
        {"80 panel stacks", R"({"panels":[)" + Repeat(R"({"listinfo":[]})", 80) + "]}"},
        {"10 spawn flags", R"({"defaultSpawnLine":[)" + Repeat("true", 10) + "]}"},
        {"8 row flags", R"({"KeySpawnLineY":[)" + Repeat("true", 8) + "]}"},
        {"5 colours in play", R"({"appearColor":[)" + Repeat("true", 5) + "]}"},
        {"3 jewel pieces", R"({"JewelTreeItem":["Bomb","Bomb","Bomb"]})"},
        {"5 jewel colours", R"({"JewelTreeItemColor":[)" + Repeat("1", 5) + "]}"},
        {"colour name in the wrong case", R"({"colors":[)" + Repeat("\"red\"", 81) + "]}"},
        {"colour number 8", R"({"colors":[)" + Repeat("8", 81) + "]}"},
        {"item number 8", R"({"items":[)" + Repeat("8", 81) + "]}"},
        {"unknown panel type", R"({"panels":[)" + Repeat(R"({"listinfo":[{"paneltype":"Lava"}]})", 81) + "]}"},
        {"layer without a type", R"({"panels":[)" + Repeat(R"({"listinfo":[{"defence":1}]})", 81) + "]}"},
        {"unknown mission kind", R"({"missionInfo":[{"type":"OrderN","kind":41}]})"},
        {"unknown drop side", R"({"DropDirs":[)" + Repeat("[\"Up\"]", 81) + "]}"},
        {"80 drop entries", R"({"DropDirs":[)" + Repeat("[\"U\"]", 80) + "]}"},
        {"a cell without a side", R"({"DropDirs":[)" + Repeat("[\"U\"]", 80) + ",[]]}"},
        {"focus off the field", R"({"focus":[0,81]})"},
        {"text for a number", R"({"limit_Move":"20"})"},
        {"number out of range", R"({"limit_Move":3000000000})"},
        {"fraction for a number", R"({"limit_Move":2.5})"},
        {"number for a bool", R"({"isUseGravity":1})"},
        {"null inside an array", R"({"items":[null,)" + Repeat("0", 80) + "]}"},
        {"object for a list", R"({"missionInfo":{"type":0}})"},
        {"not JSON", R"({"limit_Move": 20,)"},
        {"an array, not an object", "[]"},
        {"empty text", ""},
        {"invalid UTF-8", "{\"serialKey\":\"\xC3\x28\"}"},
    };
    for (const auto& [name, text] : cases) {
        // Declared inside the loop, so a reason left by an earlier case cannot satisfy the check
        // for this one.
        std::string why;
        EXPECT_FALSE(DataManager::FromText<Stage>(text, &why).has_value()) << name;
        EXPECT_FALSE(why.empty()) << name;
    }
}

// ---- weight tables ------------------------------------------------------------------------

TEST(WeightTables, TotalsAndDraws) {
    // All-zero weights: totals 0, and a draw gives nothing (the caller makes a Normal piece).
    MysteryData zero;
    zero.InitTotal();
    ASSERT_EQ(zero.total.size(), 10u);
    for (int t : zero.total) EXPECT_EQ(t, 0);
    for (int t : zero.totalonlyItem) EXPECT_EQ(t, 0);
    // Draw returns an empty optional when the row's total is 0, with or without the plain-piece
    // restriction.
    EXPECT_FALSE(zero.Draw(MysterySettingType::Mystery_Basic, false));
    EXPECT_FALSE(zero.Draw(MysterySettingType::Mystery_Basic, true));
    S_TreeData zeroTree;
    zeroTree.InitTotal();
    EXPECT_EQ(zeroTree.total, std::vector<int>(5, 0));
    EXPECT_FALSE(zeroTree.Draw(S_TreeSettingType::Hard));

    // A table of two rows read from a file: totals per row present, the plain-piece total
    // leaves out the ice, bread, ice-cream and lolly columns.
    std::string why;
    auto md = DataManager::FromText<MysteryData>(
        R"({"List_Prob":[[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22],)"
        R"([0,0,0,0,0,100,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1]]})",
        &why);
    ASSERT_TRUE(md) << why;
    EXPECT_FALSE(md->Draw(MysterySettingType::Mystery_Basic, false));  // totals not computed yet
    // Reading a file fills the weights only. InitTotal has to run before Draw, which gives nothing
    // until then.
    md->InitTotal();
    // The first row is 1 + 2 + ... + 22 = 253 and the second 100 + 1 = 101.
    EXPECT_EQ(md->total, (std::vector<int>{253, 101}));
    // The first row keeps 112 of its 253, leaving out weights 6 to 16 and 20. The second loses its
    // 100 and keeps the 1 in the last column.
    EXPECT_EQ(md->totalonlyItem, (std::vector<int>{1 + 2 + 3 + 4 + 5 + 17 + 18 + 19 + 21 + 22, 1}));
    EXPECT_FALSE(md->Draw(MysterySettingType::Mystery_Normal, false));  // no such row in the file

    // A fixed seed makes the counts below the same on every run.
    engine::Random::Logic().Seed(7);
    std::map<int, int> plainOnly, all;
    for (int i = 0; i < 2000; ++i) {
        // Mystery_Easy selects the second row. With the restriction only the last column has
        // weight, so every draw must give Butterfly; value() throws if a draw comes back empty.
        plainOnly[static_cast<int>(md->Draw(MysterySettingType::Mystery_Easy, true).value())]++;
        all[static_cast<int>(md->Draw(MysterySettingType::Mystery_Easy, false).value())]++;
    }
    // On a conveyor cell the heavy Normal_Ice column never comes up.
    EXPECT_EQ(plainOnly, (std::map<int, int>{{static_cast<int>(MysteryItemType::Butterfly), 2000}}));
    // The size is checked before the lookup below, because operator[] on a map inserts a missing
    // key. The heavy column has 100 chances in 101, about 1980 of 2000 draws, so 1900 leaves room
    // for chance.
    EXPECT_EQ(all.size(), 2u);
    EXPECT_GT(all[static_cast<int>(MysteryItemType::Normal_Ice)], 1900);

    // Rows of the wrong width are refused.
    EXPECT_FALSE(DataManager::FromText<MysteryData>(R"({"List_Prob":[[1,2,3]]})"));
    // Neither call passes a string for the reason, so that argument can be left out.
    EXPECT_FALSE(DataManager::FromText<S_TreeData>(R"({"List_Prob":[[)" + Repeat("1", 16) + "]]}"));
}

TEST(WeightTables, DrawWalksTheRunningSum) {
    engine::Random::Logic().Seed(11);
    // The running sums are 0, 3, 3, 4. Of four equally likely draws, three land in column 1 and
    // one in column 3, while a column of weight 0 adds nothing to the sum and cannot be chosen.
    // Over 4000 draws that means about 3000 and 1000; the margin of 150 is more than five standard
    // deviations.
    const std::vector<int> w = {0, 3, 0, 1};
    std::map<int, int> seen;
    for (int i = 0; i < 4000; ++i) seen[DrawWeightedColumn(w, 4)]++;
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[1], 3000, 150);
    EXPECT_NEAR(seen[3], 1000, 150);
    // A total of zero or less gives -1 even though the weights are usable, and an empty list with
    // total 0 gives the same.
    EXPECT_EQ(DrawWeightedColumn(w, 0), -1);
    EXPECT_EQ(DrawWeightedColumn(w, -5), -1);
    EXPECT_EQ(DrawWeightedColumn({}, 0), -1);
    // A total above the weights' sum: a draw past the sum finds no column.
    for (int i = 0; i < 200; ++i) {
        // The weights cover 4 of the 100 possible draws, so most give -1. A caller must therefore
        // pass a total that matches its weights and be ready for -1 when it does not.
        const int c = DrawWeightedColumn(w, 100);
        EXPECT_TRUE(c == -1 || c == 1 || c == 3);
    }
}

}  // namespace
