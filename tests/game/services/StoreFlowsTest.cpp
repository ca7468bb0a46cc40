// The update check and the review flow over the local store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/AppStore.h"
#include "engine/text/UrlOpener.h"
#include "game/services/AppReviewManager.h"
#include "game/services/AppUpdater.h"
#include "support/EngineFixture.h"

namespace {

class Runner : public engine::Component {};

class StoreFlowsTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::AppStore::Get().Reset();
        engine::SetUrlOpenBackend([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        runner = engine::GameObject::Create("runner")->AddComponent<Runner>();
    }
    void TearDown() override {
        engine::SetUrlOpenBackend(nullptr);
        engine::AppStore::Get().Reset();
        EngineFixture::TearDown();
    }
    // Frames until the routine has ended (or the cap); -1 when it did not end.
    int FramesUntilEnd(engine::Routine r, int cap = 600) {
        engine::RoutineRef ref = runner->StartRoutine(std::move(r));
        for (int i = 0; i <= cap; ++i) {
            if (!ref.IsRunning()) return i;
            Frames(1);
        }
        return -1;
    }

    Runner* runner = nullptr;
    std::vector<std::string> opened;
};

TEST_F(StoreFlowsTest, TheUpdateCheckEndsByTheStoresAnswer) {
    // clang-format off
    const struct { const char* mode; int minFrames; int maxFrames; } cases[] = {
        {"none",         1,  3},   // no update: ends once the information arrives
        {"in_progress",  1,  3},   // a developer-triggered update does not count
        {"fail",         1,  3},   // the information request failed
        {"stuck_failed", 1,  3},   // the flow reports Failed: the wait ends though it is not done
        {"available",    25, 40},  // the immediate flow runs until the store reports it done
        {"cancel",       25, 40},  // a cancelled status alone does not end it; done does
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        engine::AppStore::Get().updateMode = c.mode;
        const int frames = FramesUntilEnd(AppUpdater::Instance()->CheckForUpdate());
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
    }
}

TEST_F(StoreFlowsTest, TheReviewFlowOpensTheStorePageOnlyWhenTheRequestSucceeds) {
    engine::AppStore& store = engine::AppStore::Get();
    store.storePage = "https://crumbfall.example/store";
    ASSERT_GT(FramesUntilEnd(AppReviewManager::Instance()->LaunchReviewFlow()), 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://crumbfall.example/store");

    store.reviewMode = "fail";
    ASSERT_GT(FramesUntilEnd(AppReviewManager::Instance()->LaunchReviewFlow()), 0);
    EXPECT_EQ(opened.size(), 1u) << "a failed request shows nothing";

    store.reviewMode = "ok";
    store.storePage = "javascript:alert(1)";
    ASSERT_GT(FramesUntilEnd(AppReviewManager::Instance()->LaunchReviewFlow()), 0);
    EXPECT_EQ(opened.size(), 1u) << "the link path refuses anything but https and mailto";
}

TEST_F(StoreFlowsTest, TheReviewFlowRunsToItsEndWhenItsStarterGoesAway) {
    engine::AppStore::Get().storePage = "https://crumbfall.example/store";
    {
        engine::GameObject* window = engine::GameObject::Create("rate_window");
        AppReviewManager::Instance()->StartReviewFlow();
        window->SetActive(false);  // the rating window closes right after the start
    }
    Frames(5);
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
