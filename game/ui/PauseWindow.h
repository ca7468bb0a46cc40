// The pause window of play: while it is open the board takes no touches. Resume closes it and
// play goes on where it was; replay books the play as failed and starts the stage again with
// its full moves; quit books it as failed and goes back to the map (both show an interstitial
// first when one is due). The two switches turn sound effects and music on and off and are
// saved at once. While it is open the bottom banner replaces the top one.
#pragma once

#include "game/ui/WindowManager.h"

namespace engine {
class UILabel;
class UISprite;
}  // namespace engine

class PauseWindow : public BackBaseWindow {
public:
    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_resume = nullptr;
    engine::UILabel* m_replay = nullptr;
    engine::UILabel* m_quit = nullptr;
    engine::UISprite* m_effectOff = nullptr;
    engine::UISprite* m_effectOn = nullptr;
    engine::UISprite* m_bgSoundOff = nullptr;
    engine::UISprite* m_bgSoundOn = nullptr;
    bool isExit = false;  // the window is being left for the world map

    // A replay with this many moves left or fewer counts as one more failure in a row.
    static constexpr int kReplayFailMoves = 5;

    void OnInit() override;
    void BackButtonClick() override { resumeClick(); }
    // Shows the switch faces from the stored options.
    void optionchk();
    void resumeClick();
    void Replay();
    void QuitClick();
    void EffectSoundSetting();
    void BGSoundSetting();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static void ReplayAction();
    static void QuitAction();
};

// Registers the "ui/pause_window" template.
void RegisterPauseWindow();
