// The editor's test run: the stage handed over by the editor is played in the game scene, and
// the editor comes back, with the stage as it was, when the run is over: the level left (the
// end windows' exits), a restart or another stage asked for, or the back key.
#pragma once

#include <optional>

#include "engine/object/GameObject.h"
#include "game/core/Stage.h"
#include "game/editor/EditorManager.h"

// What crosses the scene switch in both directions.
struct EditorHandOff {
    std::optional<EditorManager::Session> editor;  // the editor's stage and files, unchanged
    std::optional<Stage> play;                      // the stage the test run plays
    int playNumber = 0;
    int openStage = 0;  // the editor opens on this stage number (0: its own choice)
    static EditorHandOff& Get() {
        static EditorHandOff h;
        return h;
    }
};

class EditorTestRun : public engine::Component {
public:
    static inline EditorTestRun* Instance = nullptr;
    Stage stage;
    int stageNumber = 0;

    void Awake() override { Instance = this; }
    void OnDestroy() override {
        if (Instance == this) Instance = nullptr;
    }
    void Update() override;
    // Back to the editor scene.
    void ReturnToEditor();

    bool started() const { return m_started; }
    bool returning() const { return m_returning; }

private:
    bool m_started = false;
    bool m_sawPlay = false;
    bool m_returning = false;
};
