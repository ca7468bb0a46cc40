/*
 * Checks which font family a label gets for each language, and that the font library builds those
 * families from installed faces. The component sets the font on the label of its own object, one
 * frame late for Korean and at once otherwise, and takes fonts from a static cache shared by all
 * instances. The second test goes to the library directly and replaces its configuration to see
 * how a missing face file is handled.
 */
#include <gtest/gtest.h>

#include "engine/res/TestTempDir.h"
#include "engine/text/Font.h"
#include "engine/ui/UIFixture.h"
#include "engine/ui/UILabel.h"
#include "game/core/FontManager.h"
#include "game/core/TableDataManager.h"

using Lang = TableDataManager::Language;

namespace {

class FontManagerTest : public testsupport::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // The cache is static, so entries from an earlier test would upset the count of two
        // families checked below.
        FontManager::Fonts.clear();
    }
    void TearDown() override {
        // The language choice can change this global flag, which would affect text in later tests.
        engine::TextSettings::arabic = false;
        UIFixture::TearDown();
    }
    // The label is added first so that it is already there when the font component becomes active
    // on the same object.
    engine::UILabel* LabelWithFontManager() {
        auto* go = Child("label");
        auto* l = go->AddComponent<engine::UILabel>();
        l->SetText("Play");
        go->AddComponent<FontManager>();
        return l;
    }
};

TEST_F(FontManagerTest, KoreanGetsOneMobilePopOneFrameAfterActivationOthersFredokaOne) {
    TableDataManager* t = TableDataManager::Instance();
    t->SetCurrentLanguage(Lang::KO);
    engine::UILabel* l = LabelWithFontManager();
    EXPECT_EQ(l->fontFamilyName(), "") << "not at once";
    Frames(1);
    EXPECT_EQ(l->fontFamilyName(), "ONE Mobile POP");
    const engine::Font* ko = l->font();

    // Every other language, stored values outside the table too, gets "Fredoka One" at once.
    auto* fm = l->GetComponent<FontManager>();
    // The loop covers values 1 to 21 and, in place of 22, the value 99, which is outside the table
    // and must fall back to the same family.
    for (int v = 1; v <= 22; ++v) {
        SCOPED_TRACE(v);
        t->SetCurrentLanguage(Lang(v == 22 ? 99 : v));
        fm->FontSetting();
        EXPECT_EQ(l->fontFamilyName(), "Fredoka One");
        // The flag may be on for Arabic alone; whether it is on there is not checked here.
        EXPECT_FALSE(engine::TextSettings::arabic && v != int(Lang::AR));
    }
    t->SetCurrentLanguage(Lang::KO);
    fm->FontSetting();
    // Comparing pointers shows that the very same font object came back. After all the switches
    // the cache holds two entries, one for each family.
    EXPECT_EQ(l->font(), ko) << "served from the shared cache";
    EXPECT_EQ(FontManager::Fonts.size(), 2u);
    EXPECT_EQ(FontManager::Fonts.at("ONE Mobile POP"), ko);
    EXPECT_TRUE(ko->HasCharacterInfo(U'A', l->fontSize())) << "'A' is rastered when the font is first loaded";

    // Without a label nothing happens.
    auto* bare = Child("bare")->AddComponent<FontManager>();
    // The frame runs the delayed activation path without a label, and the call after it runs the
    // direct one.
    Frames(1);
    bare->FontSetting();
}

TEST_F(FontManagerTest, FamiliesStandOnTheDebianFacesAndAMissingFileIsNamed) {
    const engine::Font* pop = engine::FontLibrary::Get().LoadResource(FontManager::Ko_Regular);
    const engine::Font* fredoka = engine::FontLibrary::Get().LoadResource(FontManager::FredokaOne_Regular);
    ASSERT_NE(pop, nullptr);
    ASSERT_NE(fredoka, nullptr);
    EXPECT_EQ(pop->name(), "ONE Mobile POP");
    EXPECT_EQ(pop->primary()->familyName(), "NanumSquareRound");
    EXPECT_EQ(fredoka->name(), "Fredoka One");
    EXPECT_EQ(fredoka->primary()->familyName(), "Comfortaa");
    // The library collects load errors, so this has to be checked before the faulty configuration
    // below adds its own.
    EXPECT_TRUE(engine::FontLibrary::Get().errors().empty());
    // Korean, Japanese, Chinese, Cyrillic, Vietnamese and Arabic letters all have a face.
    for (char32_t cp : {U'한', U'あ', U'中', U'Ж', U'ệ', U'ع', U'ﻋ'}) {
        EXPECT_TRUE(pop->Provides(cp)) << uint32_t(cp);
        EXPECT_TRUE(fredoka->Provides(cp)) << uint32_t(cp);
    }

    testsupport::TestTempDir dir{"crumbfall-fonts"};
    // The family's one face does not exist, but the fallback does. Loading must report one error
    // with both the file and its package, and still return a font.
    dir.Write(dir / "fonts.json", R"({"fontDirs": ["/usr/share/fonts/truetype"],
        "families": {"Fredoka One": {"resource": "New_Font/FredokaOne-Regular",
                     "faces": [{"file": "nope/Missing-Bold.ttf", "package": "fonts-nope"}]}},
        "fallback": [{"file": "noto/NotoSans-Bold.ttf", "package": "fonts-noto-core"}]})");
    engine::FontLibrary::Get().SetConfigFile(dir / "fonts.json");
    const engine::Font* f = engine::FontLibrary::Get().Family("Fredoka One");
    ASSERT_EQ(engine::FontLibrary::Get().errors().size(), 1u);
    EXPECT_NE(engine::FontLibrary::Get().errors()[0].find("nope/Missing-Bold.ttf"), std::string::npos);
    EXPECT_NE(engine::FontLibrary::Get().errors()[0].find("fonts-nope"), std::string::npos);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->primary()->familyName(), "Noto Sans") << "the chain goes on without the missing face";
    // The library and the cache outlive this test, so neither may keep anything that depends on
    // the temporary configuration.
    engine::FontLibrary::Get().SetConfigFile({});
    FontManager::Fonts.clear();
}

}  // namespace
