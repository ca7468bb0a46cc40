/*
 * Checks that a label with a text id takes its string and font from the current language when it
 * is activated, and again when the static event ChangeCall is raised. The fixture loads the real
 * settings and text table, Localised builds the label, and Column reads the expected string from
 * the same table. Switching the language alone leaves labels as they were, so the tests call
 * LocalTextSetting first and ChangeCall second. The language lives in the shared TableDataManager,
 * which is why TearDown puts it back to English.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Config.h"
#include "engine/res/Resources.h"
#include "engine/text/Font.h"
#include "engine/text/InkCheck.h"
#include "engine/ui/UIFixture.h"
#include "engine/ui/UILabel.h"
#include "game/core/FontManager.h"
#include "game/core/TableDataManager.h"
#include "game/core/TextLocalization.h"

using Lang = TableDataManager::Language;

namespace {

class TextLocalizationTest : public testsupport::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        FontManager::Fonts.clear();
        engine::Resources::SetRoot(CRUMBFALL_RESOURCES_DIR);
        ASSERT_TRUE(engine::Config::Load(std::filesystem::path(CRUMBFALL_RESOURCES_DIR) / "config" /
                                         "settings.json"));
        tables = TableDataManager::Instance();
        tables->Load_LocalizingTable();
        ASSERT_FALSE(tables->m_LocalizingData.empty());
    }
    void TearDown() override {
        tables->SetCurrentLanguage(Lang::EN);
        UIFixture::TearDown();
    }
    // A label with a text id and the language font, as the window templates build them.
    engine::UILabel* Localised(int textId, engine::Vec2 size = {520, 140}) {
        auto* go = Child("label");
        // The object stays inactive while it is built, because the text is looked up on
        // activation. TextIndex must be set by then, or the label would come up with another id's
        // text.
        go->SetActive(false);
        auto* l = go->AddComponent<engine::UILabel>();
        l->SetSize(size);
        l->SetFontSize(44);
        auto* loc = go->AddComponent<TextLocalization>();
        loc->TextIndex = textId;
        go->AddComponent<FontManager>();
        go->SetActive(true);
        return l;
    }
    // Borrows the shared language for one lookup and puts it back. ChangeCall is not raised, so
    // labels on screen keep their text meanwhile.
    std::string Column(int id, Lang lang) {
        const Lang keep = tables->CurrentLanguage();
        tables->SetCurrentLanguage(lang);
        std::string s = tables->GetLocalizeText(id);
        tables->SetCurrentLanguage(keep);
        return s;
    }
    TableDataManager* tables = nullptr;
};

TEST_F(TextLocalizationTest, ShowsItsTextOnActivationAndFollowsChangeCall) {
    tables->SetCurrentLanguage(Lang::KO);
    engine::UILabel* l = Localised(1);
    EXPECT_EQ(l->text(), Column(1, Lang::KO));
    Frames(1);
    EXPECT_EQ(l->fontFamilyName(), "ONE Mobile POP");

    // Setting the language refreshes nothing; ChangeCall does, font included, at once.
    tables->LocalTextSetting("en");
    EXPECT_EQ(l->text(), Column(1, Lang::KO));
    TextLocalization::ChangeCall();
    EXPECT_EQ(l->text(), "Achievements");
    EXPECT_EQ(l->fontFamilyName(), "Fredoka One");

    // An inactive label is not subscribed; it catches up when it is activated again.
    const size_t subscribed = TextLocalization::ChangeCall.count();
    // Counts are compared with `subscribed` rather than with fixed numbers, so other subscribers
    // would not upset the checks.
    l->gameObject()->SetActive(false);
    EXPECT_EQ(TextLocalization::ChangeCall.count(), subscribed - 1);
    tables->LocalTextSetting("ru");
    TextLocalization::ChangeCall();
    EXPECT_EQ(l->text(), "Achievements");
    l->gameObject()->SetActive(true);
    EXPECT_EQ(l->text(), Column(1, Lang::RU));
    EXPECT_EQ(TextLocalization::ChangeCall.count(), subscribed);

    // An unknown id shows "NULL Data"; `Text` may point at a label on another object.
    auto* other = Child("other")->AddComponent<engine::UILabel>();
    auto* holder = Child("holder");
    holder->SetActive(false);
    auto* loc = holder->AddComponent<TextLocalization>();
    // The holder has no label of its own, so the text can only arrive through this reference,
    // which must be set before activation.
    loc->Text.Reset(other);
    loc->TextIndex = 987654;
    holder->SetActive(true);
    EXPECT_EQ(other->text(), "NULL Data");

    // Destroyed labels leave the event.
    engine::GameObject::DestroyImmediate(holder);
    engine::GameObject::DestroyImmediate(l->gameObject());
    // The holder had added one subscriber and both are gone now: with one at the start, the count
    // went to 2 and ends at 0.
    EXPECT_EQ(TextLocalization::ChangeCall.count(), subscribed - 1);
    // Raising the event once more would reach a destroyed object if either had stayed subscribed.
    TextLocalization::ChangeCall();
}

TEST_F(TextLocalizationTest, LocalisedLabelsDrawInSixLanguagesWithTheirFontsAndArabicRightToLeft) {
    struct Case {
        const char* code;
        Lang lang;
        const char* family;
    };
    const Case cases[] = {
        {"ko", Lang::KO, "ONE Mobile POP"},    {"ja", Lang::JA, "Fredoka One"},
        {"zh_cn", Lang::ZH_CN, "Fredoka One"}, {"zh_tw", Lang::ZH_TW, "Fredoka One"},
        {"ru", Lang::RU, "Fredoka One"},       {"vi", Lang::VI, "Fredoka One"},
        {"ar", Lang::AR, "Fredoka One"},
    };
    // "Enjoying Crumbfall?" embeds the game's Latin name in every language.
    engine::UILabel* l = Localised(5);
    // One label goes through all the cases, so each pass also shows that the previous language's
    // text, font and shaping were replaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        tables->LocalTextSetting(c.code);
        TextLocalization::ChangeCall();
        Frames(1);
        EXPECT_EQ(engine::TextSettings::arabic, c.lang == Lang::AR);
        EXPECT_EQ(l->text(), Column(5, c.lang));
        EXPECT_EQ(l->fontFamilyName(), c.family);
        Render();
        const testsupport::Frame f = testsupport::Frame::Read(app->renderer(), kW, kH);
        testsupport::ExpectNoMissingGlyphs(*l);
        const int ink =
            testsupport::ExpectEveryGlyphInked(*l, f, [](engine::Vec2 p) { return Px(p.x, p.y); });
        EXPECT_GT(ink, 300);
        if (c.lang == Lang::AR) {
            const int last = testsupport::LastRtlLetter(*l);
            ASSERT_GT(last, 0);
            // Index 0 is the first character in reading order, so in right-to-left text it must
            // lie further right than the last letter.
            EXPECT_GT(testsupport::QuadCentreX(*l, 0), testsupport::QuadCentreX(*l, last));
            // The embedded name keeps its letters in order.
            const std::u32string plain = engine::DecodeUtf8(l->styled().Plain());
            // The text is decoded first so that positions count characters, not UTF-8 bytes. A
            // letter that is not found becomes -1 and stops at the assertions below.
            const int c0 = int(plain.find(U'C')), c1 = int(plain.find(U'f'));
            ASSERT_GE(c0, 0);
            ASSERT_GT(c1, c0);
            EXPECT_LT(testsupport::QuadCentreX(*l, c0), testsupport::QuadCentreX(*l, c1));
        }
    }
    // Leaving Arabic turns the shaping off again.
    tables->LocalTextSetting("en");
    // No ChangeCall comes before this check: the flag follows the language setting itself.
    EXPECT_FALSE(engine::TextSettings::arabic);
}

}  // namespace
