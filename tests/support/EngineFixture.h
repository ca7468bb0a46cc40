// A headless app and a fresh scene per test, driven frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace testsupport {

// Runs each test on its own seeded headless app and scene, and empties the shared tween, routine
// and delayed-call singletons before the app goes.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetQuiet(true);
        engine::AppConfig cfg;
        cfg.headless = true;
        cfg.seed = 1234;
        cfg.resourcesDir = CRUMBFALL_RESOURCES_DIR;
        app = std::make_unique<engine::App>(cfg);
        // A failure returns from SetUp with scene still null; TearDown runs all the same, and
        // resetting a null pointer does nothing.
        ASSERT_TRUE(app->Init());
        scene = std::make_unique<engine::Scene>();
    }
    void TearDown() override {
        scene.reset();
        engine::TweenEngine::Instance().Clear();
        engine::RoutineScheduler::Get().Clear();
        engine::DelayedCalls::Get().Clear();
        app.reset();
        engine::Log::SetQuiet(false);
    }
    void Frames(int n) { app->RunFrames(n); }

    std::unique_ptr<engine::App> app;
    // Declared after app, so implicit destruction also drops the scene first.
    std::unique_ptr<engine::Scene> scene;
};

}  // namespace testsupport
