#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <vector>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "game/core/TableDataManager.h"
#include "game/core/Util.h"
#include "engine/core/Config.h"
#include "engine/res/Resources.h"
#include "support/PlayFixture.h"

namespace {

using Lang = TableDataManager::Language;

std::string Row(int id, const std::string& en, const std::string& nl = "nl") {
    std::string s = std::to_string(id);
    const char* cols[] = {"ko", nullptr, "ja", "zh_tw", "zh_cn", "hi", "ar", "ru", "de", "pl", "fr",
                          "it", "es",    "pt", "tr",    "th",    "vi", "id", "ms", "uk", "ro"};
    for (const char* c : cols) {
        s += '|';
        s += c ? std::string(c) : en;
    }
    return s + "|" + nl;
}

bool PrepareRuntimeForTables() {
    engine::Resources::SetRoot(CRUMBFALL_RESOURCES_DIR);
    return engine::Config::Load(std::filesystem::path(CRUMBFALL_RESOURCES_DIR) / "config" / "settings.json");
}

class TableTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Util::Debug::bLogError = true;
        engine::Log::SetSink([this](engine::LogLevel, std::string_view m) { errors.emplace_back(m); });
        t = TableDataManager::Instance();
    }
    void TearDown() override {
        engine::Log::SetSink(nullptr);
        Util::Debug::bLogError = false;
        EngineFixture::TearDown();
    }
    TableDataManager* t = nullptr;
    std::vector<std::string> errors;
};

TEST_F(TableTest, LineFormatEdges) {
    // Ends with LF: every row, no error.
    t->LoadLocalizingText(Row(1, "one") + "\n" + Row(2, "two") + "\n");
    EXPECT_EQ(t->m_LocalizingData.size(), 2u);
    EXPECT_TRUE(errors.empty());

    // An empty line mid-table ends it.
    t->m_LocalizingData.clear();
    t->LoadLocalizingText(Row(1, "one") + "\n\n" + Row(2, "two") + "\n");
    EXPECT_EQ(t->m_LocalizingData.size(), 1u);

    // CR LF: the last column keeps the CR; integer last columns still parse.
    t->m_LocalizingData.clear();
    t->LoadLocalizingText(Row(1, "one") + "\r\n" + Row(2, "two") + "\r\n");
    ASSERT_EQ(t->m_LocalizingData.size(), 2u);
    EXPECT_EQ(t->m_LocalizingData[0].nl, "nl\r");
    t->LoadBuyPriceText("0|free|0|0\r\n1|continue|0|300\r\n");
    EXPECT_EQ(t->m_buyprice.size(), 2u);
    EXPECT_EQ(t->m_buyprice[1].buyprice, 300);

    // A line of only CR is not empty: the loader stops there with its error.
    errors.clear();
    t->m_LocalizingData.clear();
    t->LoadLocalizingText(Row(1, "one") + "\n\r\n" + Row(2, "two") + "\n");
    EXPECT_EQ(t->m_LocalizingData.size(), 1u);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("Load_LocalizingTable"), std::string::npos);
}

TEST_F(TableTest, LookupAndLanguages) {
    EXPECT_EQ(t->GetLocalizeText(1), "NULL Not Load");
    t->LoadLocalizingText(Row(7, "first") + "\n" + Row(7, "second") + "\n");
    t->SetCurrentLanguage(Lang::EN);
    EXPECT_EQ(t->GetLocalizeText(7), "first") << "the first of two rows with one id wins";
    EXPECT_EQ(t->GetLocalizeText(99), "NULL Data");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "99 : Localizing Data NULL");

    for (Lang l : {Lang::HI, Lang::TR, Lang::TH, Lang::ID, Lang::UK, Lang::RO, Lang(40)}) {
        t->SetCurrentLanguage(l);
        EXPECT_EQ(t->GetLocalizeText(7), "first") << int(l);
    }
    t->SetCurrentLanguage(Lang::NL);
    EXPECT_EQ(t->GetLocalizeText(7), "nl");

    t->SetCurrentLanguage(Lang::JA);
    t->LocalTextSetting("EN");  // codes are exact: upper case changes nothing
    EXPECT_EQ(t->CurrentLanguage(), Lang::JA);
    t->LocalTextSetting("ar");
    EXPECT_EQ(t->CurrentLanguage(), Lang::AR);
}

TEST_F(TableTest, OtherTablesAndRefusedRows) {
    t->LoadAchivementText("0|20\n0|50\n2|5\n");
    ASSERT_NE(t->GetAchivements(0), nullptr);
    EXPECT_EQ(t->GetAchivements(0)->size(), 2u);
    EXPECT_EQ(t->GetAchivements(1), nullptr) << "a series without rows is null, not empty";

    t->LoadFreeBoxText("0|0|0|50|10|20\n1|1|2|1|5|5\n");
    ASSERT_EQ(t->m_FreeBoxlist.size(), 2u);
    EXPECT_EQ(t->m_FreeBoxlist[0].accumulateRate1, 0);
    EXPECT_EQ(t->m_FreeBoxlist[0].rate2, 20);

    // Negative amounts and boosters outside 1-3 stop the loader at that row.
    t->LoadFreeBoxText("2|1|4|1|5|5\n3|0|0|50|1|1\n");
    EXPECT_EQ(t->m_FreeBoxlist.size(), 2u);
    t->LoadDailyRewardText("0|0|100\n1|0|-5\n2|0|10\n");
    EXPECT_EQ(t->m_DailyReward.size(), 1u);
    t->LoadShopText("0|0|FREE|-100|0|0|0|0|0|0|0|0|1\n");
    EXPECT_TRUE(t->m_ShopList.empty());
    t->LoadBuyPriceText("0|x|0\n");  // too few fields
    EXPECT_TRUE(t->m_buyprice.empty());
}

// The calls that take a text id, and which argument (from 0) it is. Window code that makes its
// labels through another helper adds that helper here.
struct TextIdCall {
    const char* name;
    size_t arg;
};
constexpr TextIdCall kTextIdCalls[] = {
    {"GetLocalizeText", 0}, {"Text", 0}, {"localizeText", 0}, {"TextLabel", 2}, {"TextButton", 2},
};

// The arguments of the call whose '(' is at `open`, split at the commas outside brackets.
std::vector<std::string> CallArguments(const std::string& text, size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '(' || ch == '[' || ch == '{') ++depth;
        if (ch == ')' || ch == ']' || ch == '}') {
            if (depth-- == 0) break;
        }
        if (ch == ',' && depth == 0) {
            args.emplace_back();
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(ch))) args.back() += ch;
    }
    return args;
}

// The text ids the game's code asks for: literal ids and named constants given to the calls
// above or to a localised label's `TextIndex`, plus every `kText…` constant. Returns the ids
// and, in `unresolved`, constant-looking names that no integer constant in the sources defines.
std::set<int> TextIdsUsedByTheCode(std::vector<std::string>& unresolved, int& viaConstants) {
    std::map<std::string, int> constants;  // NAME -> value, from `NAME = 123` definitions
    std::vector<std::string> args;         // the ids as written at the calls
    std::set<int> ids;
    const std::regex define(R"((?:constexpr|const)\s+(?:static\s+)?(?:int|int32_t|size_t)\s+(\w+)\s*=\s*(\d+)\s*;)");
    const std::regex index(R"((\bint\s+)?\bTextIndex\s*=\s*([\w:]+))");
    for (auto& entry : std::filesystem::recursive_directory_iterator(std::string(CRUMBFALL_SOURCE_DIR) + "/game")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        auto text = engine::Resources::ReadWholeFile(entry.path());
        if (!text) continue;
        for (std::sregex_iterator it(text->begin(), text->end(), define), end; it != end; ++it)
            constants[(*it)[1]] = std::stoi((*it)[2]);
        for (const TextIdCall& c : kTextIdCalls) {
            const std::string name = c.name;
            for (size_t at = text->find(name); at != std::string::npos; at = text->find(name, at + 1)) {
                const auto word = [&](size_t i) {
                    return std::isalnum(static_cast<unsigned char>((*text)[i])) || (*text)[i] == '_';
                };
                if ((at > 0 && word(at - 1)) || (at + name.size() < text->size() && word(at + name.size()))) continue;
                size_t open = at + name.size();
                while (open < text->size() && std::isspace(static_cast<unsigned char>((*text)[open]))) ++open;
                if (open >= text->size() || (*text)[open] != '(') continue;
                // `row.Text(2)` reads a table field.
                const bool member = (at >= 1 && (*text)[at - 1] == '.') || (at >= 2 && text->compare(at - 2, 2, "->") == 0);
                if (member && name == "Text") continue;
                std::vector<std::string> a = CallArguments(*text, open);
                if (c.arg < a.size() && !a[c.arg].empty()) args.push_back(a[c.arg]);
            }
        }
        for (std::sregex_iterator it(text->begin(), text->end(), index), end; it != end; ++it)
            if (!(*it)[1].matched) args.push_back((*it)[2]);  // `int TextIndex = 0` declares, it gives no id
    }
    viaConstants = 0;
    for (auto& [name, value] : constants)
        if (name.rfind("kText", 0) == 0) ids.insert(value), ++viaConstants;
    for (std::string a : args) {
        if (std::all_of(a.begin(), a.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) {
            ids.insert(std::stoi(a));
            continue;
        }
        if (auto colons = a.rfind("::"); colons != std::string::npos) a = a.substr(colons + 2);
        // Only constants are resolved: `kName` by the house style. Variables (`id`), parameters
        // (`int textId`) and sums (`48 + type`) are not ids the walk can know.
        const bool constantName = a.size() > 1 && a[0] == 'k' && std::isupper(static_cast<unsigned char>(a[1])) &&
                                  std::all_of(a.begin(), a.end(), [](char ch) {
                                      return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
                                  });
        if (!constantName) continue;
        if (auto c = constants.find(a); c != constants.end()) {
            ids.insert(c->second);
            ++viaConstants;
        } else {
            unresolved.push_back(a);
        }
    }
    return ids;
}

// Every text id the game's code asks for has a text in each language with its own column.
TEST_F(TableTest, EveryTextIdTheCodeUsesIsWritten) {
    ASSERT_TRUE(PrepareRuntimeForTables());
    t->Load_LocalizingTable();
    ASSERT_FALSE(t->m_LocalizingData.empty());
    std::vector<std::string> unresolved;
    int viaConstants = 0;
    const std::set<int> ids = TextIdsUsedByTheCode(unresolved, viaConstants);
    // The walk must see the ids, or the checks below run over nothing.
    ASSERT_GE(ids.size(), 4u);
    EXPECT_GT(viaConstants, 0) << "no id was found through a named constant";
    EXPECT_TRUE(unresolved.empty()) << "a text id constant the walk cannot read: " << unresolved.front();
    for (int id : ids) {
        for (Lang l : {Lang::KO, Lang::EN, Lang::JA, Lang::ZH_TW, Lang::ZH_CN, Lang::AR, Lang::RU, Lang::DE, Lang::PL,
                       Lang::FR, Lang::IT, Lang::ES, Lang::PT, Lang::VI, Lang::MS, Lang::NL}) {
            t->SetCurrentLanguage(l);
            std::string s = t->GetLocalizeText(id);
            EXPECT_FALSE(s.empty() || s == "NULL Data") << "text " << id << " in language " << int(l);
        }
    }
}

}  // namespace
