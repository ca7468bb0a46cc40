// Builds the start screen and the world map under the UI object of the play scene, with every
// part wired to its component (the scene data of the two screen roots).
#pragma once

namespace engine {
class Transform;
}
class GameManager;
class UI_Main;
class UI_WorldMap;
class Loading;

struct ScreenLayout {
    static constexpr float kListHeight = 960;   // the stage list's panel height H
    static constexpr float kRowPitch = 170;     // P
    static constexpr int kRowObjects = 7;
    static constexpr float kListCentreY = -40;
};

UI_Main* BuildMainScreen(engine::Transform* ui);
UI_WorldMap* BuildWorldMap(engine::Transform* ui);
// The busy overlay, above every screen and window; hidden until asked for.
Loading* BuildLoadingOverlay(engine::Transform* ui);
