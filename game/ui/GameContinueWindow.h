// The two windows of a failed stage.
//
// GameContinueWindow offers to go on when the moves ran out or a time bomb went off: free on
// the first 20 stages, for a rewarded video on the first failure of a play, and for coins
// (price rows 1, 2 and 3 by failure) otherwise. Its opener calls SetUI right after Open. The
// shown mode is fixed at set-up; the stage test and the video check are made again at the
// press, with the price of the set-up. Too few coins open the shop on top and the offer stays.
// An offer whose continue panel or price row is missing is not shown: the window logs it and
// only the way out remains.
//
// GameOverWindow ends the play: every opening counts the play as failed (stage totals and
// analytics); play again restarts the stage, exit goes to the world map, each through an
// interstitial first when one is due.
//
// Both windows take one answer per opening: once a continue, give-up, replay or exit has been
// chosen, further presses (also during the close animation) do nothing.
#pragma once

#include <vector>

#include "game/match/MissionManager.h"
#include "game/ui/WindowManager.h"

namespace engine {
class UILabel;
class UISprite;
}  // namespace engine

class GameContinueWindow : public BackBaseWindow {
public:
    // Stages up to this one continue for free.
    static constexpr int kFreeStages = 20;

    engine::UILabel* m_nowgold = nullptr;  // its parent is the balance group
    engine::UILabel* m_infoTxt = nullptr;
    engine::UILabel* m_Endgame = nullptr;
    engine::UILabel* m_keepPlay = nullptr;
    std::vector<engine::GameObject*> m_continueList;  // one panel per GameContinueType value
    engine::UILabel* m_continueGoldLabel = nullptr;
    engine::GameObject* m_continuGold = nullptr;  // the price group
    engine::UISprite* m_freeContinue = nullptr;   // the video mark of a first failure above stage 20
    engine::UILabel* m_title = nullptr;
    engine::GameObject* m_continueButton = nullptr;
    GameContinueType m_continueType = GameContinueType::MovePlus;
    int m_failCnt = 0;
    int m_continueGold = 0;

    void OnInit() override { m_answered = false; }
    void BackButtonClick() override { Click_EndGame(); }
    void SetUI(GameContinueType continueType, int failCnt);

    void Click_Continue();
    void Click_EndGame();
    void SpecialiconClick() {}
    // Pays the price and continues, or opens the shop when the coins do not reach it.
    void ContinuCoinChk();
    // The price of this failure: price rows 1, 2 and 3 for the first, second and later ones
    // (-1 when the row is missing).
    void NeedGold();
    // Shows the balance again while the balance group is shown (the shop calls it).
    void nowGoldSetting();

    // Whether the offer on show can be taken (its panel exists and, when it costs coins, its
    // price row does).
    bool OfferShown() const { return m_offerShown; }

private:
    bool IsFree() const;
    bool IsVideoOffer() const;
    // Closes the window and grants the continue.
    void Grant();
    bool m_answered = false;
    bool m_offerShown = true;
};

class GameOverWindow : public BackBaseWindow {
public:
    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_infoTxt = nullptr;

    void OnInit() override;
    void BackButtonClick() override { GameOverExit(); }
    void ReplayClick();
    void GameOverExit();

private:
    bool m_answered = false;
};

// Closes `w` once its close action is set: through an interstitial first when one is due (the
// advert's end closes it), else at once.
void CloseThroughInterstitial(BaseWindow* w);
// Plays the stage in play again from its start (a level file from the command line too).
void ReplayStage();

// Registers the continue and game-over templates.
void RegisterGameEndWindows();
