// The options, language, how-to-play and games windows on the play scene, and the agreement
// panel: what each control changes, the sign-in wait, the support mail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/GamesService.h"
#include "engine/text/UrlOpener.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameData.h"
#include "game/core/SoundManager.h"
#include "game/core/TableDataManager.h"
#include "game/core/TextLocalization.h"
#include "game/core/TimeManager.h"
#include "game/services/GPGS_Manager.h"
#include "game/ui/AgreementPanel.h"
#include "game/ui/OptionWindows.h"
#include "support/PlayFixture.h"

namespace {

// Boots the game inside the test process, opens windows through WindowManager and calls their
// button handlers directly, then reads back labels, active objects, stored settings and service
// results. Nearly every wait is counted in frames, 60 to the second. The games service, the URL
// backend and the sign-in limits are shared by the whole process, so SetUp prepares the first two
// and TearDown puts them all back for the next test. Addresses that would be opened are collected
// in a list.
class OptionWindowsTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        // The save and the accepted terms are written before Boot, so the game starts as a later
        // launch and not at the agreement.
        GameData first;
        first.gameOption.GamePlayFirst = false;
        first.SaveData();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        SecurityPlayerPrefs::SetInt("CurrenLanguage", 1);
        SecurityPlayerPrefs::Save();
        engine::GamesService::Get().Reset();
        ASSERT_TRUE(Boot());
        engine::GamesService::Get().SetCloudFolder(dataDir / "cloud");
        // The callback captures this fixture, so TearDown must remove it before the fixture is
        // destroyed. Returning true reports the address as opened.
        engine::SetUrlOpenBackend([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        Frames(2);
    }
    void TearDown() override {
        engine::SetUrlOpenBackend(nullptr);
        engine::GamesService::Get().Reset();
        // These are static values; a test that shortens the wait would otherwise change the
        // sign-in tests after it.
        OptionWindow::LoginChecks = 100;
        OptionWindow::LoginCheckSeconds = 1.0f;
        PlayFixture::TearDown();
    }
    OptionWindow* Options() { return WindowManager::instance->Open<OptionWindow>(WindowIds::option_window); }
    // Looks the text up in the language current at the time of the call, so expectations follow a
    // language change.
    static std::string T(int id) { return TableDataManager::Instance()->GetLocalizeText(id); }
    static bool Shown(engine::UISprite* s) { return s && s->gameObject()->activeSelf(); }
    std::string NoticeText() {
        // An empty result means that no notice is showing; the window object may still exist after
        // it was closed, hence the separate IsActive check.
        auto* n = WindowManager::instance->GetWindow<NoticeWindow>(WindowIds::notice_window);
        return n && WindowManager::instance->IsActive(WindowIds::notice_window) ? n->m_noticeTxt->text() : "";
    }
    // Presses the notice's OK (the action of a save or load question).
    void Ok() {
        auto* n = WindowManager::instance->GetWindow<NoticeWindow>(WindowIds::notice_window);
        // A failed assertion leaves only this helper; the calling test continues.
        ASSERT_TRUE(n && WindowManager::instance->IsActive(WindowIds::notice_window));
        n->ButtonClick();
    }
    std::vector<std::string> opened;
};

TEST_F(OptionWindowsTest, ALanguageRelabelsTheOptionsWindowAndEveryLocalisedLabelAtOnce) {
    OptionWindow* options = Options();
    ASSERT_NE(options, nullptr);
    auto* lang = WindowManager::instance->Open<LanguageWindow>(WindowIds::language_window);
    ASSERT_NE(lang, nullptr);
    // A localised label elsewhere on screen (the world map's play button).
    std::vector<TextLocalization*> labels;
    // The labels are gathered once, before any change of language, so the same objects are checked
    // after each choice.
    for (engine::GameObject* root : scene->RootObjects())
        for (TextLocalization* t : root->GetComponentsInChildren<TextLocalization>()) labels.push_back(t);
    ASSERT_FALSE(labels.empty());
    for (const char* code : {"ko", "ar", "en"}) {
        SCOPED_TRACE(code);
        lang->Choose(code);
        const int index = int(TableDataManager::Instance()->CurrentLanguage());
        EXPECT_EQ(TableDataManager::LanguageCodeOf(TableDataManager::Language(index)), std::string(code));
        EXPECT_EQ(options->m_title->text(), T(19));
        EXPECT_EQ(lang->m_titletxt->text(), T(184));
        int marks = 0;
        for (size_t i = 0; i < lang->m_languageList.size(); ++i) {
            // Shown adds 1 or 0, so the total proves that one mark is visible, while the next
            // check ties it to the chosen index.
            marks += Shown(lang->m_languageList[i]);
            EXPECT_EQ(Shown(lang->m_languageList[i]), int(i) == index);
        }
        EXPECT_EQ(marks, 1);
        for (TextLocalization* t : labels) {
            // A component without a Text reference falls back to the label on its own object. A
            // target that is not a UILabel gives null and is skipped, as are inactive labels.
            auto* l = dynamic_cast<engine::UILabel*>(t->Text.Get() ? t->Text.Get() : t->GetComponent<engine::UILabel>());
            if (l && t->gameObject()->activeInHierarchy()) {
                EXPECT_EQ(l->text(), T(t->TextIndex));
            }
        }
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("CurrenLanguage", -1), index) << "stored for the next start";
    }
    EXPECT_EQ(lang->m_languageList.size(), 22u);
}

TEST_F(OptionWindowsTest, TheSwitchesFlipTheStoredOptionsAndShowTheirState) {
    OptionWindow* o = Options();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(Shown(o->m_bgm));
    o->OnBgm();
    o->OnEffect();
    EXPECT_FALSE(Shown(o->m_bgm));
    EXPECT_FALSE(Shown(o->m_effect));
    EXPECT_FALSE(SoundManager::Instance()->isBGM);
    EXPECT_FALSE(SoundManager::Instance()->isEffect);
    // Loaded afresh from the store, so this proves that the switches were saved and not just
    // changed in memory.
    auto stored = GameData::LoadData();
    EXPECT_FALSE(stored->gameOption.Bg_Snd);
    EXPECT_FALSE(stored->gameOption.Effect_Snd);

    // The starting state is not assumed; both later checks are made relative to it.
    const bool push = TimeManager::Instance->IsNotification();
    o->OnNotification();
    EXPECT_EQ(TimeManager::Instance->IsNotification(), !push);
    EXPECT_EQ(Shown(o->m_notification), !push);
    o->OnNotification();
    EXPECT_EQ(TimeManager::Instance->IsNotification(), push) << "twice: back to the old setting";
    EXPECT_EQ(Shown(o->m_notification), push);
}

TEST_F(OptionWindowsTest, TheVersionLineGoesInFrontOfTheLicenceTextOnce) {
    OptionWindow* o = Options();
    const std::string first = o->m_licenceLabel->text();
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with".
    EXPECT_EQ(first.rfind(OptionWindow::VersionLine() + "\n", 0), 0u);
    o->Close();
    Frames(30);
    // The second opening is the point of the test: adding the version line again would make the
    // text differ from the first.
    o = Options();
    EXPECT_EQ(o->m_licenceLabel->text(), first);
    EXPECT_FALSE(o->m_licence->activeSelf());
    o->ShowLicence();
    EXPECT_TRUE(o->m_licence->activeSelf());
    // CloseSupport is also what hides the licence panel.
    o->CloseSupport();
    EXPECT_FALSE(o->m_licence->activeSelf());
}

TEST_F(OptionWindowsTest, SavingWhileSignedInStartsTheCloudSaveWithoutWaiting) {
    engine::GamesService::Get().Authenticate(nullptr);
    Frames(2);
    ASSERT_TRUE(GPGS_Manager::Instance->IsAuthenticated());
    // Save only asks its question here; the request starts when Ok presses the notice's button.
    Options()->Save();
    EXPECT_EQ(NoticeText(), T(191));
    Ok();
    EXPECT_TRUE(Loading::Instance->m_isShow) << "the cloud request is on its way in the same frame";
    Frames(40);
    EXPECT_EQ(NoticeText(), T(192));
    EXPECT_FALSE(Loading::Instance->m_isShow);
}

TEST_F(OptionWindowsTest, TheSignInWaitGivesUpAfterAHundredChecksWithItsNotice) {
    engine::GamesService::Get().script().signInNeverAnswers = true;
    Options()->Load();
    Ok();
    EXPECT_TRUE(Loading::Instance->m_isShow);
    // 99 * 60 frames are 99 seconds, one short of the 100 checks made a second apart. The two
    // further seconds below reach 101 and pass the limit.
    Frames(99 * 60);
    EXPECT_EQ(NoticeText(), "") << "still waiting after 99 s";
    EXPECT_TRUE(Loading::Instance->m_isShow);
    Frames(2 * 60);
    EXPECT_EQ(NoticeText(), OptionWindow::kLoginError);
    EXPECT_FALSE(Loading::Instance->m_isShow);
}

TEST_F(OptionWindowsTest, TheSignInWaitOutlivesTheOptionsWindowAndStillRunsTheRequest) {
    engine::GamesService::Get().script().answerDelayFrames = 150;  // every answer takes 2.5 s
    Options()->Save();
    Ok();
    Frames(20);
    // By now 20 frames have passed, well short of the 150 the sign-in needs, so the window closes
    // while the wait is still running.
    WindowManager::instance->BackKey();  // closes the options window
    Frames(30);
    EXPECT_FALSE(WindowManager::instance->IsActive(WindowIds::option_window));
    EXPECT_TRUE(Loading::Instance->m_isShow);
    // Three answers of 150 frames and a check interval of up to 60 come to 510 frames, so 700
    // leaves room to spare.
    Frames(700);  // sign-in, the next check, open and commit
    EXPECT_EQ(NoticeText(), T(192));
    EXPECT_FALSE(Loading::Instance->m_isShow);
}

TEST_F(OptionWindowsTest, TheSupportMailIsAMailtoAddressWithEscapedSubjectAndBody) {
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"a b",       "a%20b"},
        {"1+1=2",     "1%2B1%3D2"},
        {"line\nend", "line%0Aend"},
        {"é",         "%C3%A9"},
        {"a-b_c.d",   "a-b_c.d"},
    };
    // clang-format on
    for (const auto& [text, escaped] : cases) EXPECT_EQ(OptionWindow::EscapeURL(text), escaped) << text;

    Options()->Support();
    ASSERT_EQ(opened.size(), 1u);
    const std::string& url = opened[0];
    // The prefix also shows the escaping at work: a space becomes %20 and a line break %0A.
    EXPECT_EQ(url.rfind("mailto:support@crumbfall.example?subject=Crumbfall&body=Support%20Mail.%0AApp%20Version", 0), 0u)
        << url;
    EXPECT_NE(url.find("https%3A%2F%2Fcrumbfall.example%2Fcommunity%0A%0A"), std::string::npos) << url;
    // A plus sign in a mailto address is a literal plus and not a space, so neither form may
    // appear unescaped.
    EXPECT_EQ(url.find('+'), std::string::npos);
    EXPECT_EQ(url.find(' '), std::string::npos);
}

TEST_F(OptionWindowsTest, ThePrivacyAndTermsButtonsOpenTheirPages) {
    OptionWindow* o = Options();
    o->PrivacyPolicy();
    o->TermsofService();
    // The whole list is compared, so each button must open one page, in the order pressed.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://crumbfall.example/privacy", "https://crumbfall.example/terms"}));
}

TEST_F(OptionWindowsTest, HowToPlayPagesThroughToTheEndAndThenCloses) {
    auto* info = WindowManager::instance->Open<GameinfoWindow>(WindowIds::game_info_window);
    ASSERT_NE(info, nullptr);
    const int pages = int(info->m_infoPage.size());
    ASSERT_GE(pages, 1);
    for (int k = 0; k < pages; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(info->m_nowPageLabel->text(), std::to_string(k + 1) + "/" + std::to_string(pages));
        // Exactly the current page may be active; all the others must be hidden.
        for (int p = 0; p < pages; ++p) EXPECT_EQ(info->m_infoPage[size_t(p)]->activeSelf(), p == k);
        auto* text = info->m_infoPage[size_t(k)]->GetComponentInChildren<engine::UILabel>(true);
        // The page texts have consecutive ids from 25, so the third page, k = 2, shows text 27.
        EXPECT_EQ(text->text(), T(25 + k));
        // Skipped on the last page, so the loop ends there and the call after it is the one that
        // closes the window.
        if (k + 1 < pages) info->NextPage();
    }
    info->NextPage();
    Frames(30);
    EXPECT_FALSE(WindowManager::instance->IsActive(WindowIds::game_info_window));
    info = WindowManager::instance->Open<GameinfoWindow>(WindowIds::game_info_window);
    // nowpage counts from 0, while the label shows it plus one.
    EXPECT_EQ(info->nowpage, 0) << "it always starts on page 1";
}

TEST_F(OptionWindowsTest, TheGamesWindowHidesItsSignOutButton) {
    auto* g = WindowManager::instance->Open<GameCenterWindow>(WindowIds::game_center_window);
    ASSERT_NE(g, nullptr);
    // The title is a fixed name, while the two button texts come from the language table.
    EXPECT_EQ(g->m_title->text(), "Google Play");
    EXPECT_EQ(g->m_leaderboard->text(), T(0));
    EXPECT_EQ(g->m_achievement->text(), T(1));
    EXPECT_FALSE(g->m_logout->activeSelf());
}

TEST_F(OptionWindowsTest, TheAgreementPanelUncoversContinueOnlyWithBothTicks) {
    engine::GameObject* obj = engine::Scene::Instantiate(Agreement::kTemplate, nullptr);
    ASSERT_NE(obj, nullptr);
    auto* a = obj->GetComponent<Agreement>();
    bool done = false;
    a->OnComplete = [&] { done = true; };
    // SetUp stored 1 for the boot. Clearing it here means that the final check can pass only if
    // Continue writes the value itself.
    SecurityPlayerPrefs::SetInt("GamePlayAgreement", 0);
    a->OnClickAgreePrivacy();
    EXPECT_TRUE(a->PrivacyCheck->activeSelf());
    // One tick is not enough: the cover stays until the second one is set.
    EXPECT_TRUE(a->ButtonCover->activeSelf());
    a->OnClickAgreeService();
    EXPECT_FALSE(a->ButtonCover->activeSelf());
    a->OnClickAgreePrivacy();
    EXPECT_FALSE(a->PrivacyCheck->activeSelf());
    EXPECT_FALSE(a->ButtonCover->activeSelf()) << "un-ticking does not cover it again";
    a->OnClickContinue();
    EXPECT_TRUE(done);
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("GamePlayAgreement", 0), 1);
}

}  // namespace
