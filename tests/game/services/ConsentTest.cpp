// The consent gate in the start-up, the TCF reader and the store behind it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/AnalyticsSink.h"
#include "engine/platform/LocalAdNetwork.h"
#include "engine/platform/SharedPreferences.h"
#include "game/core/GameManager.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/services/AdManager.h"
#include "game/services/CMPDataAccess.h"
#include "game/services/LocalAd_Manager.h"
#include "game/ui/ConsentWindow.h"
#include "game/ui/WindowManager.h"
#include "support/PlayFixture.h"
#include "engine/res/TestTempDir.h"

namespace {

using engine::SharedPreferences;
using testsupport::TestTempDir;

// --- the TCF reader ---------------------------------------------------------------------------

class TcfTest : public ::testing::Test {
protected:
    // These tests need only the preference store, so it is opened on a temporary folder without
    // building a scene. The log is quiet meanwhile, as several cases provoke read errors on
    // purpose.
    void SetUp() override {
        engine::Log::SetQuiet(true);
        SharedPreferences::Open(dir.path());
    }
    void TearDown() override {
        SharedPreferences::Close();
        engine::Log::SetQuiet(false);
    }
    // Members are destroyed after TearDown, so the store is closed while its folder still exists.
    // Each test gets its own fixture object and with it its own folder.
    TestTempDir dir{"crumbfall-tcf"};
};

TEST_F(TcfTest, OnlyAOneAtVendor755AndPurposeOneIsConsent) {
    // Positions count from 1, so 754 filler characters put the next one at vendor 755. The fillers
    // are all '1', which shows that consent for other vendors does not count.
    const std::string v754(754, '1');
    struct Case {
        const char* name;
        int applies;  // -2: absent
        std::string vendors;
        std::string purposes;
        bool consent;
    } cases[] = {
        {"nothing stored", -2, "", "", false},
        {"gdpr does not apply", 0, v754 + "1", "1", false},
        {"vendor string one short", 1, v754, "1", false},
        {"vendor 755 refused", 1, v754 + "0", "1", false},
        {"vendor 755 neither 0 nor 1", 1, v754 + "2", "1", false},
        {"purposes empty", 1, v754 + "1", "", false},
        {"purpose 1 refused", 1, v754 + "1", "0111", false},
        {"purpose 1 odd character", 1, v754 + "1", "x111", false},
        {"consent", 1, v754 + "1", "1000", true},
        {"consent, longer vendor string", 1, v754 + "1" + "0000", "11", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPreferences::Close();
        // Every case has its own folder, named after it, so values stored by one case cannot
        // satisfy another.
        SharedPreferences::Open(dir.path() / c.name);
        // Absent values are not written at all. -2 marks that in the table because -1 is what the
        // reader itself returns for an absent key. Empty strings are skipped too, so "purposes
        // empty" tests a missing key.
        if (c.applies != -2) SharedPreferences::PutInt("IABTCF_gdprApplies", c.applies);
        if (!c.vendors.empty()) SharedPreferences::PutString("IABTCF_VendorConsents", c.vendors);
        if (!c.purposes.empty()) SharedPreferences::PutString("IABTCF_PurposeConsents", c.purposes);
        EXPECT_EQ(CMPDataAccess::CheckConsents(), c.consent);
    }
}

TEST_F(TcfTest, AFailingGetterReadsAsAbsent) {
    engine::LocalAdNetwork::WriteTcfValues(true, true);
    // Consent is confirmed first, so the refusal further down can only come from the failing
    // getters.
    ASSERT_TRUE(CMPDataAccess::CheckConsents());
    SharedPreferences::FailGettersForTests(true);
    EXPECT_EQ(CMPDataAccess::GetGDPRApplicability(), -1);
    EXPECT_FALSE(CMPDataAccess::CheckConsents());
    SharedPreferences::FailGettersForTests(false);
    // A key stored under the other type fails its getter the same way.
    SharedPreferences::PutString("IABTCF_gdprApplies", "1");
    // The default argument covers a missing key, not one of the wrong type: the store throws here,
    // and the reader has to turn that into -1 and no consent.
    EXPECT_THROW(SharedPreferences::GetInt("IABTCF_gdprApplies", -1), engine::PreferenceTypeError);
    EXPECT_EQ(CMPDataAccess::GetGDPRApplicability(), -1);
    EXPECT_FALSE(CMPDataAccess::CheckConsents());
}

TEST_F(TcfTest, RemoveAllTakesTheSixKeysAndKeepsTheRest) {
    engine::LocalAdNetwork::WriteTcfValues(true, true);
    CMPDataAccess::RemoveAll();
    for (const char* key : {"IABTCF_gdprApplies", "IABTCF_VendorConsents", "IABTCF_VendorLegitimateInterests",
                            "IABTCF_PurposeConsents", "IABTCF_PurposeLegitimateInterests", "IABTCF_AddtlConsent"})
        EXPECT_FALSE(SharedPreferences::Contains(key)) << key;
    // This key is written along with the others but is not among the six removed. HasDecision is
    // false although it remains, so a decision is not read from it.
    EXPECT_TRUE(SharedPreferences::Contains("IABTCF_TCString"));
    EXPECT_FALSE(CMPDataAccess::HasDecision());
}

TEST_F(TcfTest, ValuesSurviveARestartAndADamagedFileReadsAsEmpty) {
    SharedPreferences::PutInt("IABTCF_gdprApplies", 1);
    SharedPreferences::PutString("IABTCF_PurposeConsents", "1");
    SharedPreferences::Close();
    // Closing and opening again forces the values to come from the file, not from memory.
    SharedPreferences::Open(dir.path());
    EXPECT_EQ(SharedPreferences::GetInt("IABTCF_gdprApplies", -1), 1);
    EXPECT_EQ(SharedPreferences::GetString("IABTCF_PurposeConsents", ""), "1");
    SharedPreferences::Close();
    // The text stops inside an array, so it does not parse. The temporary stream is destroyed at
    // the end of the statement, which writes the file out before the store opens it.
    std::ofstream(dir.path() / SharedPreferences::kFileName) << "{\"IABTCF_gdprApplies\": [1";
    SharedPreferences::Open(dir.path());
    EXPECT_EQ(SharedPreferences::GetInt("IABTCF_gdprApplies", -1), -1);
    // The damaged file is kept under a second name, and the store starts empty.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / (std::string(SharedPreferences::kFileName) + ".damaged")));
}

// --- the gate in the start-up ---------------------------------------------------------------

class ConsentGateTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
    }
    // Builds the play scene with the network set as `tune` says and runs `frames` frames.
    void Start(const std::function<void(engine::AdNetworkSettings&)>& tune, int frames) {
        // The scene comes first because the network instance is taken from it, and the settings
        // are changed before any frame runs so that the start-up sees them. With 0 frames the
        // caller can still adjust the game manager before the start-up moves.
        BuildPlayScene();
        network = engine::LocalAdNetwork::Instance;
        ASSERT_NE(network, nullptr);
        tune(network->settings);
        Frames(frames);
    }
    bool RunUntilStarted(int maxFrames = 600) {
        // Stops at the frame where the start-up ends or at the cap, and returns the flag so the
        // caller can assert it. If the start-up is already done, no frame is run.
        for (int i = 0; i < maxFrames && !GameManager::Instance->m_startupDone; ++i) Frames(1);
        return GameManager::Instance->m_startupDone;
    }
    bool WindowOpen() { return WindowManager::instance->IsActive(WindowIds::consent_window); }
    LocalAd_Manager* Adapter() { return dynamic_cast<LocalAd_Manager*>(AdManager::Instance->ad_sdk); }
    static void Gdpr(engine::AdNetworkSettings& s) { s.geography = engine::ConsentGeography::Gdpr; }

    // Set by each Start to the network of the scene just built. It is null before the first Start
    // and should not be used across a Relaunch.
    engine::LocalAdNetwork* network = nullptr;
};

TEST_F(ConsentGateTest, OutsideTheRegionTheGateEndsAtOnceAndTellsTheNetworkNothing) {
    Start([](engine::AdNetworkSettings&) {}, 0);
    ASSERT_TRUE(RunUntilStarted());
    // A null result means the window was not even created, which is stronger than it being closed.
    EXPECT_EQ(WindowManager::instance->GetWindow(WindowIds::consent_window), nullptr);
    EXPECT_FALSE(network->IsConsentFormShowing());
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("firstConsent", 0), 1);
    // An empty optional means the network was told nothing, which is different from being told
    // false.
    EXPECT_FALSE(network->hasUserConsent().has_value());
    EXPECT_TRUE(network->PersonalisedAds());
    ASSERT_TRUE(engine::AnalyticsSink::Get().consent().has_value());
    EXPECT_TRUE(engine::AnalyticsSink::Get().consent()->analyticsStorage);
}

TEST_F(ConsentGateTest, InsideTheRegionAcceptAndDeclineBothLeadIntoTheGame) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accept" : "decline");
        if (!accept) {
            Relaunch();
            // The second pass has to look like a first launch again. The store is closed before
            // its file is removed and then opened empty, the sink is opened anew so that events of
            // the accept pass do not count, and firstConsent goes back to 0.
            SharedPreferences::Close();
            std::filesystem::remove(dataDir / SharedPreferences::kFileName);
            SharedPreferences::Open(dataDir);
            engine::AnalyticsSink::Get().Open(dataDir);
            SecurityPlayerPrefs::SetInt("firstConsent", 0);
        }
        GameManager* gm = nullptr;
        // No frames yet, so the shorter service wait below is in place before the start-up begins
        // to count.
        Start(Gdpr, 0);
        gm = GameManager::Instance;
        gm->m_serviceWaitSeconds = 1.0f;  // the player's answer is waited for all the same
        Frames(300);
        ASSERT_TRUE(WindowOpen()) << "the first decision starts at the window";
        EXPECT_FALSE(gm->m_startupDone);
        // The flag is set once the window has been shown, before any answer. A launch that ends
        // here therefore leads to the form directly next time.
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("firstConsent", 0), 1);
        EXPECT_FALSE(network->hasUserConsent().has_value()) << "nothing is said before the choice";
        EXPECT_TRUE(engine::AnalyticsSink::Get().analyticsEvents().empty());
        WindowManager::instance->GetWindow<ConsentWindow>(WindowIds::consent_window)->OnConsent();
        Frames(3);
        ASSERT_TRUE(network->IsConsentFormShowing());
        network->AnswerConsentForm(accept);
        ASSERT_TRUE(RunUntilStarted());
        EXPECT_FALSE(WindowOpen());
        // One answer has to reach four places: the stored TCF values, the network, the adapter's
        // status and the analytics consent.
        EXPECT_EQ(CMPDataAccess::CheckConsents(), accept);
        EXPECT_EQ(network->hasUserConsent(), std::optional<bool>(accept));
        EXPECT_EQ(Adapter()->consentStatus(),
                  accept ? LocalAd_Manager::ConsentStatus::Granted : LocalAd_Manager::ConsentStatus::Denied);
        EXPECT_EQ(engine::AnalyticsSink::Get().consent()->analyticsStorage, accept);
        // Both sides are booleans: with accept the event list must not be empty, with decline it
        // must be.
        EXPECT_EQ(engine::AnalyticsSink::Get().analyticsEvents().empty(), !accept)
            << "events only with consent";
    }
}

TEST_F(ConsentGateTest, AFormErrorCountsAsDeclined) {
    // Planted so that their removal can be seen. They do not amount to a decision, since the
    // window still opens below.
    SharedPreferences::PutInt("IABTCF_gdprApplies", 1);
    SharedPreferences::PutString("IABTCF_AddtlConsent", "2~~");
    Start(
        [](engine::AdNetworkSettings& s) {
            Gdpr(s);
            s.consentFormFails = true;
        },
        300);
    ASSERT_TRUE(WindowOpen());
    WindowManager::instance->GetWindow<ConsentWindow>(WindowIds::consent_window)->OnConsent();
    ASSERT_TRUE(RunUntilStarted());
    EXPECT_FALSE(SharedPreferences::Contains("IABTCF_gdprApplies"));
    EXPECT_FALSE(SharedPreferences::Contains("IABTCF_AddtlConsent"));
    // Unlike a start outside the region, the network is told an explicit false here, not left
    // without an answer.
    EXPECT_EQ(network->hasUserConsent(), std::optional<bool>(false));
    EXPECT_FALSE(engine::AnalyticsSink::Get().consent()->adPersonalization);
}

TEST_F(ConsentGateTest, AStoredChoiceIsNotAskedForAgain) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted before" : "declined before");
        // Both answers count as stored decisions. The declined one matters most, since it must not
        // lead to a new question.
        engine::LocalAdNetwork::WriteTcfValues(accept, true);
        SecurityPlayerPrefs::SetInt("firstConsent", 1);
        Start(Gdpr, 0);
        int frames = 0;
        // The loop is written out instead of using RunUntilStarted because the window and the form
        // must stay hidden in every frame, not just at the end.
        while (!GameManager::Instance->m_startupDone && frames < 600) {
            EXPECT_FALSE(WindowOpen());
            EXPECT_FALSE(network->IsConsentFormShowing());
            Frames(1);
            ++frames;
        }
        EXPECT_TRUE(GameManager::Instance->m_startupDone);
        EXPECT_EQ(network->hasUserConsent(), std::optional<bool>(accept));
        Relaunch();
    }
}

TEST_F(ConsentGateTest, ALaterLaunchWithoutAStoredChoiceShowsTheFormAtOnce) {
    SecurityPlayerPrefs::SetInt("firstConsent", 1);
    // With the flag set but no stored TCF values, the window is skipped and the network's form
    // appears without a click.
    Start(Gdpr, 30);
    EXPECT_TRUE(network->IsConsentFormShowing());
    EXPECT_FALSE(WindowOpen());
    network->AnswerConsentForm(false);
    EXPECT_TRUE(RunUntilStarted());
}

TEST_F(ConsentGateTest, AFailedNetworkStartLetsTheStartUpGoOnWithoutAds) {
    Start(
        [](engine::AdNetworkSettings& s) {
            Gdpr(s);
            s.initFails = true;
        },
        0);
    ASSERT_TRUE(RunUntilStarted());
    EXPECT_FALSE(WindowOpen());
    EXPECT_FALSE(AdManager::Instance->IsInit());
    // The sink has been given a consent value, with storage denied. A region where consent is
    // needed and no decision can be made counts as refusal.
    EXPECT_FALSE(engine::AnalyticsSink::Get().consent()->analyticsStorage) << "no decision, no consent";
}

TEST_F(ConsentGateTest, WithoutTheNetworkTheGateEndsAtOnce) {
    Start([](engine::AdNetworkSettings& s) { s.reachable = false; }, 0);
    ASSERT_TRUE(RunUntilStarted());
    // The network was not started at all, unlike the failed start above, where the call is made
    // and fails.
    EXPECT_EQ(network->initializeCalls(), 0);
    EXPECT_FALSE(AdManager::Instance->IsInit());
}

}  // namespace
