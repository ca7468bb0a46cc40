// Builds the in-play screen under the UI object of the play scene: the top bar with goals,
// moves, stage, pause and the score gauge, the booster bar, the dim block, the banners, and
// the templates of its pooled pieces (goal flights, floating texts, booster animations).
#pragma once

namespace engine {
class Transform;
}
class UI_ThreeMatch;

struct PlayScreenLayout {
    static constexpr float kTopBarBottom = 372;     // the board's upper anchor
    static constexpr float kBottomBarTop = -420;    // the board's lower anchor
    static constexpr float kGaugeWidth = 420;
    static constexpr int kBlockDepth = 500;          // the dim block; an armed booster rises above it
};

UI_ThreeMatch* BuildPlayScreen(engine::Transform* ui);
// Registers the templates of the screen's pooled pieces (once per run).
void RegisterPlayTemplates();
