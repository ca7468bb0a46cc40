// The stage-clear window, the last step of every won stage.
//
// Its set-up does the bookkeeping of the clear at once: the stars of the score, the stage's
// best score and best stars, the coins for stars above the previous best (5, 10 and 15 for the
// first, second and third star), one spendable star and 100 bank coins per new star, the
// all-time best score, achievements and leaderboards. The star animation then only shows it:
// the stars pop one after the other (each pop's clip calls the count-up, the effect and the
// next star on ResultStarAni), the coin label counts up and each new star's coin flies to the
// bank.
//
// Next stage, exit and the ad buttons wait for the animation: a press before the last star's
// effect is held as the one pending action (the last press wins) and runs when it ends. Play
// again is never held and never shows an interstitial. Next stage and exit close through an
// interstitial when one is due. One leave per opening: after next stage, exit or play again,
// every button is dead until the window opens again, and each ad bonus pays once per opening.
//
// A level file from the command line is no stage of the game: the window shows its stars and
// stores and pays nothing.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/ui/AdRewardWindow.h"
#include "game/ui/WindowManager.h"

namespace engine {
class ParticleSystem;
class UIButton;
class UILabel;
class UISprite;
}  // namespace engine

class GameResultWindow : public BackBaseWindow {
public:
    using OnAniEndEvent = std::function<void()>;
    static constexpr float kFrameHeight = 760;

    // Parts of the template.
    engine::UISprite* m_back = nullptr;
    std::vector<engine::UISprite*> m_resultStar;
    std::vector<engine::ParticleSystem*> m_effectStar;
    std::vector<engine::UISprite*> m_moveCoin;
    engine::UILabel* m_rewardGold = nullptr;
    engine::UILabel* m_myScore = nullptr;
    engine::UILabel* m_titleTxt = nullptr;
    engine::GameObject* m_ad = nullptr;
    engine::UIButton* m_adGoldBtn = nullptr;
    engine::UIButton* m_adItemBtn = nullptr;
    engine::UIButton* m_ReservesCoinBtn = nullptr;
    engine::UILabel* m_reservesCoinLabel = nullptr;
    engine::GameObject* m_reservesCoinPulse = nullptr;  // what the bank pulse scales
    engine::UILabel* m_starLabel = nullptr;
    engine::GameObject* m_statGiftPulse = nullptr;  // what the exchange pulse scales
    engine::UILabel* m_adItemCoolLabel = nullptr;

    // State of one opening.
    int m_starCnt = 1;
    int m_nowCnt = 0;
    int nowgold = 0;
    int addgold = 0;
    int m_totalRewardGold = 0;
    bool m_nextLevelClick = false;
    int m_nowScore = 0;
    int m_beforeStarCnt = 0;
    std::array<int, 3> m_rewardStarList{};
    int m_exchangesItme0 = -1;
    int m_exchangesItme1 = -1;
    int m_beforeReservesCoin = 0;
    std::vector<engine::Vec3> m_moveCoinPos;
    bool m_aniEnd = false;
    OnAniEndEvent onAniEndEvent;

    void OnInit() override;
    void BackButtonClick() override { PlayExit(); }

    // Buttons.
    void restartclick();
    void nextlevelclick();
    void PlayExit();
    void OnClickAdGold();
    void OnClickAdItem();
    void OnClickExchangesStar();
    void OnClickReservesCoin();

    // Star coins, spendable stars and the bank.
    void rewardachive();
    // The best-stage leaderboard and the stage-clear achievement, for the newest stage.
    void AchivenmentSetting();
    // The star label and the exchange pulse.
    void UpdateAssets();
    void StartEffectDisable();
    // Events of the star clip.
    void ResultStarNext();
    void starEffect();
    void RewardGoldSetting(bool bSound);
    // The bank figure as the wallet has it now (after a bank window).
    void UpdateReservesCoin();

    // The stars a score earns on the stage in play: 1, +1 from the second threshold, +1 from
    // the third (each test on its own, so the third alone gives 2).
    static int StarsFor(int score, int64_t star2, int64_t star3);
    // The coins of the first, second and third star, by the best stars before the clear.
    static std::array<int, 3> StarCoins(int beforeStars);
    // Whether this clear is stored and paid (a stage of the game, not a level file).
    bool Counts() const { return m_counts; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine ResultStarAni();
    engine::Routine Co_Update();
    engine::Routine rewardgoldani(bool sound);
    void ShowStar(int index);
    void MoveCoin(int index);
    // Holds `action` until the star animation ends; true when it was held.
    bool HoldUntilAnimated(OnAniEndEvent action);
    // A press may act: the window is open, not closing and no leave was chosen.
    bool TakesPress() const;
    // Shows a rewarded video for a bonus paid once per opening: with no video ready, says so;
    // after the video, turns the button off and pays with `reward` (unless the button went off
    // in the meantime).
    void ShowVideoOnce(engine::UIButton* GameResultWindow::*button, void (*reward)(GameResultWindow&));
    void SetPulse(engine::GameObject* target, engine::Tween& pulse, bool on);
    void ShowBottomBanner();
    // Keeps the frame above the medium rectangle at the bottom of the screen.
    void PlaceAboveBanner();
    void NextLevelAction();
    // Opens the reward box with two rewards (title 80, info 81); it credits them itself.
    void OpenRewardBox(AdRewardWindow::ItemType first, int firstCount, AdRewardWindow::ItemType second,
                       int secondCount, std::function<void(int, int, int)> received);

    bool m_counts = true;
    bool m_leaving = false;
    engine::Tween m_reservesCoinTween;
    engine::Tween m_statGiftTween;
};

// On each star: hands the star clip's events to the result window.
class ResultStarAni : public engine::Component {
public:
    GameResultWindow* m_gameresultpop = nullptr;
    void NextSartAni();
    void GoldPlusAni();
    void starEffect();

protected:
    void Awake() override;
    void OnDestroy() override;
};

// Registers the result window's template.
void RegisterGameResultWindow();
