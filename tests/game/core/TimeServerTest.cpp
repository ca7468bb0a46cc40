// Which time server the start-up asks, and that a headless run asks none off the machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "game/core/TimeManager.h"
#include "support/EngineFixture.h"

namespace {

// The override, the hooks and the log sink are static, so a value left by one test would steer
// whichever test runs next in the same process; TearDown puts all three back.
class TimeServerTest : public testsupport::EngineFixture {
protected:
    void TearDown() override {
        TimeManager::s_timeServerOverride.reset();
        TimeManager::ResetHooks();
        // The headless test's sink captures a local vector by reference. That vector is gone once
        // the test body returns, so the sink must be cleared before anything logs again.
        engine::Log::SetSink(nullptr);
        EngineFixture::TearDown();
    }
};

TEST_F(TimeServerTest, TheCommandLineWinsOverTheSettingsAndTheSwitchTurnsItOff) {
    ASSERT_TRUE(engine::Config::LoadFromString(R"({"time_server_host":"pool.ntp.org","time_server_port":123})"));
    EXPECT_EQ(TimeManager::TimeServer(), (std::pair<std::string, uint16_t>{"pool.ntp.org", 123}));
    TimeManager::s_timeServerOverride = "127.0.0.1:4567";
    EXPECT_EQ(TimeManager::TimeServer(), (std::pair<std::string, uint16_t>{"127.0.0.1", 4567}));
    TimeManager::s_timeServerOverride = "time.example";
    EXPECT_EQ(TimeManager::TimeServer().first, "time.example");
    TimeManager::s_timeServerOverride = "";  // --no-time-server
    // An empty override still counts as set, unlike reset(), so the host comes back empty although
    // the settings name one.
    EXPECT_EQ(TimeManager::TimeServer().first, "");
    TimeManager::s_timeServerOverride.reset();
    ASSERT_TRUE(engine::Config::LoadFromString(R"({"time_server_enabled":false,"time_server_host":"pool.ntp.org"})"));
    EXPECT_EQ(TimeManager::TimeServer().first, "");
    for (const char* h : {"127.0.0.1", "127.1.2.3", "localhost", "::1"}) EXPECT_TRUE(TimeManager::IsLoopbackHost(h)) << h;
    for (const char* h : {"pool.ntp.org", "10.0.0.1", "", "1.127.0.0"}) EXPECT_FALSE(TimeManager::IsLoopbackHost(h)) << h;
}

TEST_F(TimeServerTest, AHeadlessRunAsksNoHostOffTheMachine) {
    ASSERT_TRUE(engine::Config::LoadFromString(R"({"time_server_host":"time.invalid"})"));
    TimeManager::ResetHooks();  // the real query
    std::vector<std::string> lines;
    engine::Log::SetSink([&](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
    auto* tm = engine::GameObject::Create("time")->AddComponent<TimeManager>();
    tm->Init();
    EXPECT_FALSE(tm->HasNetworkTime());
    bool said = false;
    for (const auto& l : lines) said = said || l.find("time.invalid is not asked") != std::string::npos;
    EXPECT_TRUE(said) << "the run says it did not ask";
}

}  // namespace
