// Boots the play scene headless with a seed, a temporary data folder and the built resources.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "engine/platform/Notifications.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/tween/Tween.h"
#include "game/app/PlayScene.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/ui/Windows.h"
#include "support/EngineFixture.h"

namespace testsupport {

class PlayFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        dataDir = std::filesystem::temp_directory_path() /
                  ("crumbfall-play-" + std::to_string(std::random_device{}()) + "-" +
                   std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dataDir);
        engine::Notifications::Get().Reset();
        ASSERT_TRUE(PrepareRuntime(CRUMBFALL_RESOURCES_DIR, dataDir));
    }
    void TearDown() override {
        scene.reset();
        engine::TweenEngine::Instance().Clear();
        engine::PlayerPrefs::Close();
        engine::Notifications::Get().Reset();
        EngineFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    // A fresh scene on the same data folder (a second launch).
    void Relaunch() {
        scene.reset();
        engine::TweenEngine::Instance().Clear();
        engine::RoutineScheduler::Get().Clear();
        engine::DelayedCalls::Get().Clear();
        engine::PlayerPrefs::Open(dataDir);
        engine::Notifications::Get().Open(dataDir);
        scene = std::make_unique<engine::Scene>();
    }
    // Builds the play scene and runs frames until the start-up has finished (or the cap). The
    // terms agreement of a first launch is accepted as it shows, unless acceptAgreement is off.
    bool Boot(int maxFrames = 600) {
        BuildPlayScene();
        for (int i = 0; i < maxFrames; ++i) {
            Frames(1);
            if (acceptAgreement && WindowManager::instance && WindowManager::instance->IsActive(WindowIds::agreement_window))
                if (auto* w = WindowManager::instance->GetWindow<AgreementWindow>(WindowIds::agreement_window);
                    w && !w->isClosing())
                    w->OnClickOk();
            if (GameManager::Instance && GameManager::Instance->m_startupDone) return true;
        }
        return false;
    }
    bool acceptAgreement = true;

    // The store of a later launch: the terms accepted, the first play done, `currentStage` the
    // highest open stage, the display language set; `more` changes the save before it is written.
    static void SaveLaterLaunch(int currentStage, int language = 1, const std::function<void(GameData&)>& more = {}) {
        GameData gd;
        gd.gameInfo.currentStage = currentStage;
        gd.gameOption.GamePlayFirst = false;
        if (more) more(gd);
        gd.SaveData();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        SecurityPlayerPrefs::SetInt("CurrenLanguage", language);
        SecurityPlayerPrefs::Save();
    }

    std::filesystem::path dataDir;
};

}  // namespace testsupport
