/*
 * Scores a won play, pays its rewards and shows them star by star. OnInit stores the record and
 * credits the wallet before the first star shows, so the animation only counts up sums that are
 * already paid. ResultStarAni shows the first star; from there the events of each star's clip
 * drive the count-up, the effect and the next star through m_nowCnt. Most buttons pressed earlier
 * are held in onAniEndEvent and run after the last star's effect. Leaving sets m_leaving and a
 * CloseCall, which carries out the choice once the window closes.
 */
#include "game/ui/GameResultWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/AnimationClip.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SoundManager.h"
#include "game/core/StageSaveData.h"
#include "game/core/TimeManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/TutorialManager.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"
#include "game/ui/AdRewardWindow.h"
#include "game/ui/GameContinueWindow.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowTemplates.h"
#include "game/ui/Windows.h"

namespace {

void SetText(engine::UILabel* l, const std::string& text) {
    if (l) l->SetText(text);
}

// Touches the object only when its state changes, so showing a star that is already up does not
// activate it again.
void Show(engine::GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}

// Null when no wallet exists; callers test it before use.
PlayerAssetManager* Wallet() { return PlayerAssetManager::Instance; }

GameData* Data() { return GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr; }

// The exits ask this again when they finally run, because an advert or the close animation can lie
// between the press and the action.
bool InPlay() { return GameManager::Instance && GameManager::Instance->GetGameState() == GAMESTATE::ThreeMatch; }

bool AdFree() { return Data() && Data()->IsAdFree(); }

// The bank as "amount\n/3,000" (grey amount) while it fills, the amount alone when full.
std::string BankText(int amount, int max) {
    // The cap also covers a count above the maximum: with a maximum of 3,000, an amount of 3,100
    // reads 3,000, while 2,900 reads a grey 2,900 over /3,000.
    if (amount >= max) return PlayerAssetManager::FormatN0(max);
    return PlayerAssetManager::Grey(PlayerAssetManager::FormatN0(amount)) + "\n/" + PlayerAssetManager::FormatN0(max);
}

// No video to show: say so and ask for one.
void NoVideo() {
    if (WindowManager::instance)
        if (auto* n = WindowManager::instance->Open<NoticeWindow>(WindowIds::notice_window))
            n->notice_setting(ui::Text(199), nullptr);
    // Requested even when the notice could not be opened, so that a later press may find a video.
    if (AdManager::Instance) AdManager::Instance->LoadRewardedVideo();
}

}  // namespace

// --- rules -----------------------------------------------------------------------------------

int GameResultWindow::StarsFor(int score, int64_t star2, int64_t star3) {
    // A clear is worth one star whatever the score, and a score equal to a threshold counts. With
    // thresholds 5,000 and 10,000, a score of 4,999 gives 1 star, 5,000 gives 2 and 10,000 gives
    // 3.
    return 1 + (int64_t(score) >= star2 ? 1 : 0) + (int64_t(score) >= star3 ? 1 : 0);
}

// Lists the coins of all three stars without looking at how many this clear reached; rewardachive
// stops its sum at m_starCnt. A best of 1 gives {0, COIN2, COIN3}, and a best of 3 gives three
// zeros.
std::array<int, 3> GameResultWindow::StarCoins(int beforeStars) {
    const std::array<int, 3> coins{PlayerAssetManager::RESULT_StAR_COIN1, PlayerAssetManager::RESULT_StAR_COIN2,
                                   PlayerAssetManager::RESULT_StAR_COIN3};
    std::array<int, 3> paid{};
    // The k-th star pays only when it is above the best before this clear.
    for (int k = 0; k < 3; ++k) paid[size_t(k)] = k + 1 > beforeStars ? coins[size_t(k)] : 0;
    return paid;
}

// --- opening ---------------------------------------------------------------------------------

void GameResultWindow::OnEnable() {
    BackBaseWindow::OnEnable();
    if (AdManager::Instance) AdManager::Instance->Banner_Top_Hide();
    // Starts the chain of stars. The routine reads the values of OnInit after its 0.8 second wait,
    // so the set-up has to be complete by then.
    StartRoutine(ResultStarAni());
    StartRoutine(Co_Update());
}

void GameResultWindow::OnDisable() {
    BackBaseWindow::OnDisable();
    // nowgold is the amount counted up so far, not the amount paid, so a window that goes away
    // before the first coins are counted logs nothing.
    if (nowgold > 0 && FirebaseManager::Instance && MatchManager::Instance)
        FirebaseManager::Instance->LogEvent_AdLocation(MatchManager::Instance->m_StageIndex, "AdditionalCoin_Validate");
    if (AdManager::Instance) AdManager::Instance->Banner_Bottom_Hide();
}

// Brings a window that may have been open before back to its starting state, then scores and pays
// the clear. The order matters: the old best is read before the record is raised, and the bank
// label is filled before rewardachive adds to the bank.
void GameResultWindow::OnInit() {
    // The coin sprites' places as the template has them, once.
    if (m_moveCoinPos.empty())
        for (engine::UISprite* coin : m_moveCoin) m_moveCoinPos.push_back(coin->transform()->localPosition());

    // An action held from an earlier opening must not run at the end of this animation.
    onAniEndEvent = nullptr;
    m_aniEnd = false;
    m_nowCnt = nowgold = addgold = m_totalRewardGold = 0;
    m_nextLevelClick = false;
    m_leaving = false;
    if (m_adItemCoolLabel) Show(m_adItemCoolLabel->gameObject(), false);

    StageItemManager* sim = StageItemManager::Instance;
    MatchManager* mm = MatchManager::Instance;
    SetText(m_titleTxt, "Level " + std::to_string(sim ? sim->NowPlayStage : 0));
    SetText(m_rewardGold, "+" + std::to_string(nowgold));

    for (engine::UISprite* star : m_resultStar) Show(star->gameObject(), false);
    m_beforeReservesCoin = 0;
    // A coin may still be flying or lie at the bank from the last opening. Its tween is killed
    // first, since it would otherwise go on moving the coin away from the restored place.
    for (size_t i = 0; i < m_moveCoin.size() && i < m_moveCoinPos.size(); ++i) {
        engine::Tweens::Kill(m_moveCoin[i]->transform());
        m_moveCoin[i]->transform()->SetLocalPosition(m_moveCoinPos[i]);
        Show(m_moveCoin[i]->gameObject(), false);
    }
    StartEffectDisable();

    GameData* gd = Data();
    // A play from a level file does not count: it leaves the records, the wallet and the
    // leaderboards alone, and its stars show +0 coins.
    m_counts = gd && mm && !mm->m_LevelFromFile;
    const int stage = mm ? mm->m_StageIndex : 0;
    StageSaveData* record = m_counts ? &gd->SSD_GetData(stage) : nullptr;
    // Read before SetBestStarCount below. Afterwards it would already hold this clear's stars, and
    // no star would count as new.
    m_beforeStarCnt = record ? record->m_bestStartCnt : 0;
    m_nowScore = mm ? mm->GameScore : 0;
    // Without stage data there are no thresholds to compare with, so the clear shows a single
    // star.
    m_starCnt = mm && mm->m_CSD ? StarsFor(m_nowScore, mm->m_CSD->scoreStar2, mm->m_CSD->scoreStar3) : 1;
    SetText(m_myScore, PlayerAssetManager::FormatN0(m_nowScore));

    if (record) {
        record->SetBestScore(m_nowScore, false);
        record->SetBestStarCount(m_starCnt, false);
        record->Save();
        // The best score over all stages is kept apart from the stage's own record, and is saved
        // and reported only when this score beats it.
        if (m_nowScore > gd->gameAchivenment.BestScore) {
            gd->gameAchivenment.BestScore = m_nowScore;
            gd->SaveData();
            GameManager::Instance->GPGS_LeaderBoardUpdate(GameManager::LeaderBoard::BestScore, m_nowScore);
        }
    }

    // The bank as it was before this clear; the coin flights count it up.
    if (PlayerAssetManager* wallet = Wallet()) {
        if (wallet->IsMaxReservesCoin())
            SetText(m_reservesCoinLabel, wallet->GetReservesCoinSting());
        else
            SetText(m_reservesCoinLabel, ui::Format("{0}\n/{1}", wallet->GetReservesCoinSting(),
                                                    PlayerAssetManager::FormatN0(wallet->RESERVES_COIN_MAX)));
    }

    // Cleared even when nothing is paid, because ResultStarAni and ResultStarNext read it for each
    // star shown.
    m_rewardStarList = {};
    if (m_counts) {
        rewardachive();
        AchivenmentSetting();
    }

    // The video bonuses are for a clear that earned a new star.
    const bool bonus = m_totalRewardGold > 0;
    if (m_adGoldBtn) m_adGoldBtn->SetInteractable(bonus);
    // The gift also needs its cool time to be over. This is decided at opening; Co_Update
    // afterwards changes the countdown label but not the button.
    if (m_adItemBtn)
        m_adItemBtn->SetInteractable(bonus && !(TimeManager::Instance && TimeManager::Instance->IsAdGiftCoolTime()));

    Show(m_ad, false);
    if (m_back) m_back->SetSize({m_back->size().x, 430});
    ShowBottomBanner();
    PlaceAboveBanner();
    UpdateAssets();
}

// Pays the clear in one go. Going from a best of 1 star to 3 pays COIN2 + COIN3, adds 2 stars and
// puts 2 * RESERVES_COIN into the bank. A clear without a new star adds 0 coins and leaves stars
// and bank as they were. Needs m_beforeStarCnt and m_starCnt from OnInit.
void GameResultWindow::rewardachive() {
    PlayerAssetManager* wallet = Wallet();
    GameData* gd = Data();
    if (!wallet || !gd) return;
    m_rewardStarList = StarCoins(m_beforeStarCnt);
    for (int k = 0; k < m_starCnt && k < 3; ++k) m_totalRewardGold += m_rewardStarList[size_t(k)];
    wallet->AddCoin(m_totalRewardGold, false);
    if (m_starCnt > m_beforeStarCnt) {
        const int newStars = m_starCnt - m_beforeStarCnt;
        wallet->AddStar(newStars, false);
        // Taken before the bank is credited below, because MoveCoin counts the label up from this
        // amount, one step per coin that lands.
        m_beforeReservesCoin = wallet->GetReservesCoin();
        const bool wasFull = wallet->IsMaxReservesCoin();
        // Pulses now only if the bank was full before this clear. A bank that fills through this
        // clear starts to pulse when the coin that fills it lands.
        SetPulse(m_reservesCoinPulse, m_reservesCoinTween, wasFull);
        wallet->AddReservesCoin(newStars * wallet->RESERVES_COIN, false);
        // OnInit has already put the new best into the stage record at this point.
        const int total = gd->TotalStarCount();
        GameManager::Instance->GPGS_AchivenmentCompare(GameManager::Achivenment::StartCollector, total);
        GameManager::Instance->GPGS_LeaderBoardUpdate(GameManager::LeaderBoard::StartCollector, total);
    }
    gd->SaveData();
}

// Reports stage progress only for the furthest completed stage. Replaying stage 7 with 12 stages
// completed reports nothing.
void GameResultWindow::AchivenmentSetting() {
    StageItemManager* sim = StageItemManager::Instance;
    if (!sim || !GameManager::Instance || sim->CompleteStage != sim->NowPlayStage) return;
    GameManager::Instance->GPGS_LeaderBoardUpdate(GameManager::LeaderBoard::BsetStage, sim->NowPlayStage);
    GameManager::Instance->GPGS_AchivenmentCompare(GameManager::Achivenment::StageClear, sim->NowPlayStage);
}

// Shows the stars owned over the price of an exchange and lets the exchange button pulse while
// they cover it. Called again after an exchange, when both may have changed.
void GameResultWindow::UpdateAssets() {
    PlayerAssetManager* wallet = Wallet();
    if (!wallet) return;
    SetText(m_starLabel, ui::Format("{0}/{1}", wallet->GetStarSting(), std::to_string(wallet->GetMaxExchangesStar())));
    SetPulse(m_statGiftPulse, m_statGiftTween, wallet->IsExchangesStar());
}

// Shows the wallet's real balance, whereas MoveCoin shows its own running count, which lags behind
// it during the animation.
void GameResultWindow::UpdateReservesCoin() {
    if (PlayerAssetManager* wallet = Wallet())
        SetText(m_reservesCoinLabel, BankText(wallet->GetReservesCoin(), wallet->RESERVES_COIN_MAX));
}

// The caller's tween handle is passed by reference so that the next call can end the pulse started
// here; a second one is never stacked on top of it.
void GameResultWindow::SetPulse(engine::GameObject* target, engine::Tween& pulse, bool on) {
    pulse.Kill();
    if (!target) return;
    // A killed pulse leaves the target at whatever size it had reached. Without this reset the
    // next pulse would swing from there instead of from 1.
    target->transform()->SetLocalScale({1, 1, 1});
    if (!on) return;
    pulse = engine::Tweens::Scale(target->transform(), 1.1f, 0.5f)
                .SetEase(engine::Ease::InOutSine)
                .SetLoops(-1, engine::LoopType::Yoyo);
}

void GameResultWindow::ShowBottomBanner() {
    if (!AdFree() && AdManager::Instance) AdManager::Instance->Banner_Bottom_Show();
}

void GameResultWindow::PlaceAboveBanner() {
    if (!m_back) return;
    // The frame's bottom 10 units above the medium rectangle while one is loaded, its top
    // never past the top of the screen (1136 units high).
    const float banner = AdFree() ? 0 : AdManager::Banner_Medium_Height();
    const float half = kFrameHeight / 2;
    // Were the frame 800 high and the banner 250, half would be 400 and y = -568 + 250 + 10 + 400
    // = 92, below the upper limit of 168. Without a banner the frame stays centred. std::clamp
    // needs its lower bound not above the upper one, so the frame height must not exceed 1136.
    const float y = banner > 0 ? std::clamp(-568 + banner + 10 + half, 0.0f, 568 - half) : 0;
    engine::Transform* frame = m_back->transform()->parent();
    // Co_Update comes here every frame, so the position is written only when it differs.
    if (frame->localPosition().y != y) frame->SetLocalPosition({0, y, 0});
}

void GameResultWindow::StartEffectDisable() {
    for (engine::ParticleSystem* fx : m_effectStar) {
        fx->Stop(true);
        Show(fx->gameObject(), false);
    }
}

// --- the star animation ---------------------------------------------------------------------

engine::Routine GameResultWindow::ResultStarAni() {
    co_await engine::WaitForSeconds(0.8f);
    // Set before the star appears: the star's clip soon calls RewardGoldSetting, which adds
    // addgold to the count.
    addgold = m_rewardStarList[size_t(m_nowCnt)];
    ShowStar(m_nowCnt);
    // From here on m_nowCnt is the number of stars shown, so the star now popping has index
    // m_nowCnt - 1, as starEffect expects.
    ++m_nowCnt;
}

void GameResultWindow::ShowStar(int index) {
    if (index < 0 || size_t(index) >= m_resultStar.size()) return;
    // Activating the star plays its pop clip from the start.
    Show(m_resultStar[size_t(index)]->gameObject(), true);
}

// Called near the end of a star's clip, after that star's own coin and effect events. Coming
// earlier, it would raise m_nowCnt too soon and those events would work on the following star. The
// chain ends once m_starCnt stars are up, which also keeps the index inside the reward list.
void GameResultWindow::ResultStarNext() {
    if (m_nowCnt >= m_starCnt) return;
    ShowStar(m_nowCnt);
    addgold = m_rewardStarList[size_t(m_nowCnt)];
    ++m_nowCnt;
}

// The moment a star lands. The last star also ends the animation and releases a held button press.
void GameResultWindow::starEffect() {
    if (m_nowCnt <= 0) return;
    if (size_t(m_nowCnt - 1) < m_effectStar.size()) {
        engine::ParticleSystem* fx = m_effectStar[size_t(m_nowCnt - 1)];
        Show(fx->gameObject(), true);
        fx->Play();
    }
    SoundManager::Instance()->PlayEffect("star" + std::to_string(m_nowCnt));
    engine::Tweens::ShakePosition(transform(), 0.3f, {10, 10, 0}, 100, 90, true);
    if (m_nowCnt == m_starCnt) {
        if (m_counts && GameManager::Instance)
            GameManager::Instance->GPGS_AchivenmentCompare(GameManager::Achivenment::Score, m_nowScore);
        // Must be set before the held action runs: the action asks HoldUntilAnimated again and
        // would otherwise just be stored once more.
        m_aniEnd = true;
        if (auto action = std::move(onAniEndEvent)) {
            // The slot is emptied before the call, so the action runs once and whatever it stores
            // is not wiped afterwards.
            onAniEndEvent = nullptr;
            action();
        }
    }
    // A coin flies for each star above the earlier best. With a best of 1 and a clear of 3 stars,
    // the second and third stars send one and the first does not.
    if (m_beforeStarCnt < m_nowCnt && size_t(m_nowCnt - 1) < m_moveCoin.size()) MoveCoin(m_nowCnt - 1);
}

void GameResultWindow::RewardGoldSetting(bool bSound) { StartRoutine(rewardgoldani(bSound)); }

engine::Routine GameResultWindow::rewardgoldani(bool sound) {
    // The sum is raised at once while its label follows after the wait. The size of the step is
    // noted now as well, since addgold is overwritten when the next star comes up.
    nowgold += addgold;
    const bool pulse = addgold > 0;
    co_await engine::WaitForSeconds(0.2f);
    // The number grows for half a second when coins were added; a star that pays nothing leaves
    // its size alone.
    if (pulse && m_rewardGold) m_rewardGold->transform()->SetLocalScale({1.4f, 1.4f, 1});
    SetText(m_rewardGold, "+" + std::to_string(nowgold));
    if (sound) SoundManager::Instance()->PlayEffect("coin");
    co_await engine::WaitForSeconds(0.5f);
    if (m_rewardGold) m_rewardGold->transform()->SetLocalScale({1, 1, 1});
}

// Sends one coin along a curve to the bank button in one second. The money is in the wallet
// already, so a flight that is cut short costs the player nothing.
void GameResultWindow::MoveCoin(int index) {
    engine::UISprite* coin = m_moveCoin[size_t(index)];
    if (!coin || !m_ReservesCoinBtn) return;
    engine::Transform* tr = coin->transform();
    const engine::Vec3 d = m_ReservesCoinBtn->transform()->position() - tr->position();
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A coin that already sits on the bank has no direction; the zero vector avoids dividing by
    // zero.
    const engine::Vec3 dir = length > 1e-5f ? engine::Vec3{d.x / length, d.y / length, d.z / length} : engine::Vec3{};
    // At right angles to the flight in the screen plane, so the coin swings out on its way.
    const engine::Vec3 side{-dir.y * 0.6f, dir.x * 0.6f, 0};
    tr->SetLocalScale({0, 0, 0});
    Show(coin->gameObject(), true);
    engine::Ref<GameResultWindow> self(this);
    // Two moves run together: one covers d + side with a slow start, the other takes side back.
    // Their sum is exactly d, so the coin ends on the bank, and the different easing bends the
    // path. Flying straight down, dir is (0, -1) and side is (0.6, 0). The coin grows during the
    // first 0.2 seconds and shrinks to half during the last 0.2.
    engine::Tweens::NewSequence()
        .Insert(0, engine::Tweens::Scale(tr, 1.0f, 0.2f))
        .Insert(0.8f, engine::Tweens::Scale(tr, 0.5f, 0.2f))
        .Insert(0, engine::Tweens::MoveBy(tr, d + side, 1.0f).SetEase(engine::Ease::InBack))
        .Insert(0, engine::Tweens::MoveBy(tr, engine::Vec3{-side.x, -side.y, 0}, 1.0f))
        .OnComplete([self, coin] {
            // The window can be gone or hidden by the time the coin lands, so it is looked up
            // again. In a hidden window the coin is put away without counting.
            GameResultWindow* w = self.Get();
            if (!w || !w->gameObject()->activeInHierarchy()) {
                if (w) Show(coin->gameObject(), false);
                return;
            }
            PlayerAssetManager* wallet = Wallet();
            const int max = wallet ? wallet->RESERVES_COIN_MAX : PlayerAssetManager::kReservesCoinMax;
            // One landing adds one star's share: 2,800 with a share of 100 becomes 2,900. The
            // count itself is not capped; BankText limits what is shown, and the pulse starts once
            // the count reaches the maximum.
            w->m_beforeReservesCoin += wallet ? wallet->RESERVES_COIN : 100;
            SetText(w->m_reservesCoinLabel, BankText(w->m_beforeReservesCoin, max));
            w->SetPulse(w->m_reservesCoinPulse, w->m_reservesCoinTween, w->m_beforeReservesCoin >= max);
            SoundManager::Instance()->PlayEffect("coin");
            Show(coin->gameObject(), false);
            engine::Transform* bank = w->m_ReservesCoinBtn->transform();
            engine::Tweens::NewSequence()
                .Append(engine::Tweens::Scale(bank, 1.2f, 0.1f))
                .Append(engine::Tweens::Scale(bank, 1.0f, 0.1f))
                .AppendCallback([bank] { bank->SetLocalScale({1, 1, 1}); });
        });
}

// --- buttons ----------------------------------------------------------------------------------

bool GameResultWindow::TakesPress() const {
    // Asked by every button first. Held presses pass through here a second time when they run, so
    // one that was overtaken by leaving the window is dropped.
    return !m_leaving && !isClosing() && gameObject()->activeInHierarchy();
}

// True means the press was stored and the caller must return. There is a single slot, so the
// latest press wins: map followed by next during the animation only runs next.
bool GameResultWindow::HoldUntilAnimated(OnAniEndEvent action) {
    if (m_aniEnd) return false;
    onAniEndEvent = std::move(action);
    return true;
}

void GameResultWindow::nextlevelclick() {
    if (!TakesPress() || HoldUntilAnimated([this] { nextlevelclick(); })) return;
    // Set before the window can close, since CloseThroughInterstitial relies on a close action
    // that is already in place.
    CloseCall = [this] { NextLevelAction(); };
    if (m_nextLevelClick) return;
    m_nextLevelClick = true;
    // Blocks the other buttons while an advert or the close animation runs; OnInit lifts it for
    // the next opening.
    m_leaving = true;
    SoundManager::Instance()->PlayEffect("play_click");
    CloseThroughInterstitial(this);
}

// Goes on only from the furthest completed stage. With 12 completed and 12 just played, stage 13
// starts. After a replay of stage 7, or when the last stage is completed, the game ends instead.
void GameResultWindow::NextLevelAction() {
    StageItemManager* sim = StageItemManager::Instance;
    GameManager* gm = GameManager::Instance;
    // The match may have been left between the press and the close; starting a stage then would
    // override that.
    if (!InPlay() || !sim || !gm) return;
    if (sim->CompleteStage == sim->LastStage || sim->CompleteStage != sim->NowPlayStage) {
        gm->GameEnd();
        return;
    }
    // A tutorial still running belongs to the finished stage and is ended before the next stage
    // starts.
    if (TutorialManager::Instance && TutorialManager::Instance->isTutorial) TutorialManager::Instance->Tutorial_Abort();
    gm->SetGameState(GAMESTATE::ThreeMatch);
    gm->GameStart(sim->CompleteStage + 1);
}

void GameResultWindow::PlayExit() {
    if (!TakesPress() || HoldUntilAnimated([this] { PlayExit(); })) return;
    m_leaving = true;
    // Captures nothing of the window, so it can be handed on to the advert's callback and to
    // CloseCall without depending on the window's lifetime.
    auto exit = [] {
        if (InPlay()) GameManager::Instance->GameEnd();
    };
    AdManager* ads = AdManager::Instance;
    if (ads && ads->IsInterstitial()) {
        engine::Ref<GameResultWindow> self(this);
        // The window stays up behind the advert and closes when it ends. It is held by a Ref
        // because it may be destroyed in the meantime.
        ads->ShowInterstitial([self, exit] {
            if (GameResultWindow* w = self.Get()) {
                w->CloseCall = exit;
                w->Close();
            }
        });
        return;
    }
    CloseCall = exit;
    Close();
}

// Unlike the other buttons this one does not wait for the stars: the clear was recorded and paid
// in OnInit, so cutting the animation short loses nothing.
void GameResultWindow::restartclick() {
    if (!TakesPress()) return;
    m_leaving = true;
    CloseCall = [] { ReplayStage(); };
    Close();
    SoundManager::Instance()->PlayEffect("play_click");
}

// Common path of both video bonuses. The button is named by a member pointer so that the callback
// can find it again through the window, and its enabled state is what limits the bonus to once per
// opening. The reward is a plain function pointer, so the lambdas passed in cannot capture and get
// the window as their argument.
void GameResultWindow::ShowVideoOnce(engine::UIButton* GameResultWindow::*button, void (*reward)(GameResultWindow&)) {
    if (!(this->*button) || !(this->*button)->isEnabled()) return;
    AdManager* ads = AdManager::Instance;
    if (!ads || !ads->IsAdRewardedReady()) {
        NoVideo();
        return;
    }
    engine::Ref<GameResultWindow> self(this);
    ads->ShowRewardedVideo("AdditionalCoin", [self, button, reward] {
        GameResultWindow* w = self.Get();
        // Checked a second time because the video takes a while. The button is then disabled
        // before the reward is given, so a repeated callback finds it disabled and pays nothing.
        if (!w || !(w->*button) || !(w->*button)->isEnabled()) return;
        (w->*button)->SetInteractable(false);
        reward(*w);
    });
}

void GameResultWindow::OnClickAdGold() {
    if (!TakesPress() || HoldUntilAnimated([this] { OnClickAdGold(); })) return;
    ShowVideoOnce(&GameResultWindow::m_adGoldBtn, [](GameResultWindow& w) {
        // The count is set to its final value rather than raised, and addgold is zeroed so that
        // rewardgoldani does not add the last star's coins again. With 60 coins earned and a bonus
        // of 50 the label goes to +110.
        w.nowgold = w.m_totalRewardGold + PlayerAssetManager::RESULT_AD_COIN;
        w.addgold = 0;
        if (w.gameObject()->activeInHierarchy()) w.RewardGoldSetting(true);
        w.m_totalRewardGold += PlayerAssetManager::RESULT_AD_COIN;
        if (PlayerAssetManager* wallet = Wallet()) wallet->AddCoin(PlayerAssetManager::RESULT_AD_COIN, true);
    });
}

void GameResultWindow::OnClickAdItem() {
    if (!TakesPress() || HoldUntilAnimated([this] { OnClickAdItem(); })) return;
    // Tested at the press too, as the cool time may have begun since the button was set up.
    if (TimeManager::Instance && TimeManager::Instance->IsAdGiftCoolTime()) return;
    ShowVideoOnce(&GameResultWindow::m_adItemBtn, [](GameResultWindow& w) {
        // A negative value means that no booster is drawn. The drawn one is kept until the reward
        // is taken, so reopening the box cannot be used to draw another.
        if (w.m_exchangesItme1 < 0) w.m_exchangesItme1 = engine::Random::Logic().Range(0, 3);
        engine::Ref<GameResultWindow> self(&w);
        w.OpenRewardBox(AdRewardWindow::ItemType::Gold, PlayerAssetManager::RESULT_AD_COIN,
                        AdRewardWindow::FromInt(w.m_exchangesItme1), 1, [self](int coins, int, int) {
                            GameResultWindow* win = self.Get();
                            if (!win) return;
                            win->nowgold = win->m_totalRewardGold + coins;
                            win->addgold = 0;
                            if (win->gameObject()->activeInHierarchy()) win->RewardGoldSetting(false);
                            win->m_totalRewardGold += coins;
                            win->m_exchangesItme0 = win->m_exchangesItme1 = -1;
                            if (win->gameObject()->activeInHierarchy()) win->ShowBottomBanner();
                            // The cool time starts when the reward is received, not when the video
                            // is shown.
                            if (TimeManager::Instance) TimeManager::Instance->SetAdGiftCoolTime();
                        });
    });
}

void GameResultWindow::OnClickExchangesStar() {
    if (!TakesPress() || HoldUntilAnimated([this] { OnClickExchangesStar(); })) return;
    PlayerAssetManager* wallet = Wallet();
    if (!wallet || !wallet->IsExchangesStar()) return;
    // Both are drawn anew if either is missing, so a lone booster left from the video gift is
    // replaced. A complete pair stays the same until it is taken.
    if (m_exchangesItme0 < 0 || m_exchangesItme1 < 0) {
        // Two different boosters.
        m_exchangesItme0 = engine::Random::Logic().Range(0, 3);
        do m_exchangesItme1 = engine::Random::Logic().Range(0, 3);
        while (m_exchangesItme1 == m_exchangesItme0);
    }
    engine::Ref<GameResultWindow> self(this);
    OpenRewardBox(AdRewardWindow::FromInt(m_exchangesItme0), 1, AdRewardWindow::FromInt(m_exchangesItme1), 1,
                  [self](int, int, int) {
                      // The stars go when the reward is taken, at the price of that moment.
                      if (PlayerAssetManager* wallet = Wallet()) {
                          // Done before the window is looked up, so the stars are paid even if the
                          // result window is gone by then. The price is read before
                          // AddExchangesStar counts this exchange.
                          wallet->SubStar(wallet->GetMaxExchangesStar(), false, true);
                          wallet->AddExchangesStar(1, true);
                      }
                      GameResultWindow* win = self.Get();
                      if (!win) return;
                      win->UpdateAssets();
                      win->m_exchangesItme0 = win->m_exchangesItme1 = -1;
                      if (win->gameObject()->activeInHierarchy()) win->ShowBottomBanner();
                  });
}

// The bottom banner is hidden while the box is up. On success the caller's received callback has
// to bring it back; if the box does not open, it is restored here.
void GameResultWindow::OpenRewardBox(AdRewardWindow::ItemType first, int firstCount, AdRewardWindow::ItemType second,
                                     int secondCount, std::function<void(int, int, int)> received) {
    if (AdManager::Instance) AdManager::Instance->Banner_Bottom_Hide();
    Show(m_ad, false);
    auto* box = WindowManager::instance ? WindowManager::instance->Open<AdRewardWindow>(WindowIds::ad_reward_window)
                                        : nullptr;
    if (!box) {
        engine::Log::Error("GameResultWindow: the reward box could not be opened");
        ShowBottomBanner();
        return;
    }
    box->SetItem(80, 81, first, second, firstCount, secondCount, std::move(received));
}

void GameResultWindow::OnClickReservesCoin() {
    if (!TakesPress() || HoldUntilAnimated([this] { OnClickReservesCoin(); })) return;
    if (AdManager::Instance) AdManager::Instance->Banner_Bottom_Hide();
    Show(m_ad, false);
    if (!WindowManager::instance) return;
    if (BaseWindow* bank = WindowManager::instance->Open(WindowIds::reserves_coin_window)) {
        engine::Ref<GameResultWindow> self(this);
        // The banner returns when the bank window closes, unless the result window has been hidden
        // or destroyed by then.
        bank->CloseCall = [self] {
            if (GameResultWindow* w = self.Get(); w && w->gameObject()->activeInHierarchy()) w->ShowBottomBanner();
        };
    }
}

// --- cool time --------------------------------------------------------------------------------

engine::Routine GameResultWindow::Co_Update() {
    while (true) {
        // Repeated every frame because a banner can finish loading, or go away, while the window
        // is open.
        PlaceAboveBanner();
        TimeManager* tm = TimeManager::Instance;
        if (m_adItemCoolLabel) {
            if (tm && tm->IsAdGiftCoolTime()) {
                // The countdown appears only together with its button.
                if (!m_adItemCoolLabel->gameObject()->activeSelf() && m_adItemBtn &&
                    m_adItemBtn->gameObject()->activeInHierarchy())
                    Show(m_adItemCoolLabel->gameObject(), true);
                const auto left = std::chrono::duration_cast<std::chrono::seconds>(tm->GetAdGiftCoolTime()).count();
                char text[16];
                // 125 seconds left read 02:05. Only minutes and seconds are shown, so whole hours
                // drop out: 3,660 seconds read 01:00.
                std::snprintf(text, sizeof text, "%02d:%02d", int((left / 60) % 60), int(left % 60));
                SetText(m_adItemCoolLabel, text);
            } else {
                Show(m_adItemCoolLabel->gameObject(), false);
            }
        }
        co_await engine::WaitForNextFrame();
    }
}

// --- star clip events ---------------------------------------------------------------------------

void ResultStarAni::Awake() {
    // These names must match the events of the clip in StarController letter for letter, including
    // their spelling; a name changed on one side alone breaks the chain of stars.
    engine::AnimationEvents::Register(this, "NextSartAni", [this] { NextSartAni(); });
    engine::AnimationEvents::Register(this, "GoldPlusAni", [this] { GoldPlusAni(); });
    engine::AnimationEvents::Register(this, "starEffect", [this] { starEffect(); });
}

// The registered callbacks hold this component's pointer and must not outlive it.
void ResultStarAni::OnDestroy() { engine::AnimationEvents::Unregister(this); }

void ResultStarAni::NextSartAni() {
    if (m_gameresultpop) m_gameresultpop->ResultStarNext();
}

void ResultStarAni::GoldPlusAni() {
    // Silent, because the star's own sound follows a moment later in starEffect.
    if (m_gameresultpop) m_gameresultpop->RewardGoldSetting(false);
}

void ResultStarAni::starEffect() {
    if (m_gameresultpop) m_gameresultpop->starEffect();
}

// --- template ---------------------------------------------------------------------------------

namespace {

using namespace engine;

// A star pops in: the count-up starts, then the effect (sound, shake, coin), then the next star.
std::shared_ptr<const AnimatorController> StarController() {
    // Built on first use and shared by all the stars. It holds no window, since the events reach
    // their window through the ResultStarAni component beside each Animator.
    static std::shared_ptr<const AnimatorController> ctl = [] {
        auto pop = std::make_shared<AnimationClip>("Pop");
        pop->ScaleLinear({{0, 0.0f}, {0.15f, 1.3f}, {0.3f, 1.0f}});
        // The order of the three events is what the counting relies on: coins, effect, then next
        // star. Stars start 0.4 seconds apart, so with the first at 0.8 seconds the third appears
        // at about 1.6 and its effect ends the animation at about 1.8.
        pop->Event(0.1f, "GoldPlusAni");
        pop->Event(0.2f, "starEffect");
        pop->Event(0.4f, "NextSartAni");
        // Slightly longer than the last event, so that the event lies inside the clip.
        pop->SetLength(0.45f);
        auto c = std::make_shared<AnimatorController>();
        c->State("Pop", pop).SetDefault("Pop");
        return c;
    }();
    return ctl;
}

ParticleSystem* StarBurst(Transform* parent, Vec2 pos) {
    GameObject* fx = ui::Node("effect", parent, pos);
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->SetSortingLayer(SortingLayer::UI);
    ps->SetSortingOrder(40);
    // The burst waits for starEffect, which activates the object and plays it explicitly.
    ps->playOnEnable = false;
    ps->duration = 0.4f;
    ps->startLifetime = FloatRange(0.4f, 0.7f);
    ps->startSpeed = FloatRange(0.3f, 0.7f);
    ps->startSize = FloatRange(0.03f, 0.06f);
    ps->gravity = 0.8f;
    ps->bursts.push_back(ParticleBurst{0, 18, 24, 1, 0.1f});
    ps->colorOverLifetime = ColorGradient::TwoColors(Color::FromHex(0xFFE066), Color(1, 1, 1, 0));
    ps->SetSprite("ui_particle_sheet");
    ps->textureSheet.enabled = true;
    ps->textureSheet.tilesX = 4;
    ps->textureSheet.SetRandomFrame(0, 0.49f);  // sparkles and stars
    ps->simulationSpace = ParticleSpace::World;
    fx->SetActive(false);
    return ps;
}

// A small button with an icon and a label beside it.
UIButton* IconButton(const std::string& name, Transform* parent, Vec2 pos, Vec2 size, const std::string& sprite,
                     const std::string& icon, std::function<void()> onClick, UILabel** label) {
    UIButton* b = ui::Button(name, parent, sprite, pos, size, 5, std::move(onClick));
    // Places are measured from the button's centre. At a width of 240 the icon sits at x = -76 and
    // reaches to -45, and the label, 144 wide around 30, begins at -42, so the two do not overlap.
    ui::Sprite("icon", b->transform(), icon, {-size.x / 2 + 44, 2}, {62, 62}, 6);
    *label = ui::Label("label", b->transform(), {30, 2}, {size.x - 96, size.y - 20}, 30, 7, ui::kCaption);
    (*label)->SetEffect(TextEffect::Shadow);
    return b;
}

// Builds the window hidden parts included and hands its widgets to the component. The click
// handlers keep the plain pointer w, which works because the buttons belong to the same object
// tree as the window.
GameObject* BuildResult(Transform* parent) {
    GameResultWindow* w = nullptr;
    const Vec2 size{600, GameResultWindow::kFrameHeight};
    ui::Frame f = ui::MakeFrame(parent, "game_result_window", size, -1, &w);
    w->m_titleTxt = f.title;
    Transform* b = f.body;

    // The three stars over their empty places, the middle one higher and larger.
    const Vec2 starPos[3] = {{-150, 240}, {0, 262}, {150, 240}};
    const float starSide[3] = {110, 140, 110};
    for (int i = 0; i < 3; ++i) {
        ui::Sprite("star_place", b, "ui_star_empty", starPos[i], {starSide[i], starSide[i]}, 3);
        UISprite* star = ui::Sprite("star_" + std::to_string(i + 1), b, "ui_star", starPos[i], {starSide[i], starSide[i]}, 4);
        star->gameObject()->AddComponent<Animator>()->SetController(StarController());
        star->gameObject()->AddComponent<ResultStarAni>()->m_gameresultpop = w;
        // Stars start hidden, as it is their activation that plays the clip.
        star->gameObject()->SetActive(false);
        // Stars, bursts and flying coins are stored in the same order, since one index picks all
        // three in the animation.
        w->m_resultStar.push_back(star);
        w->m_effectStar.push_back(StarBurst(b, starPos[i]));
    }

    // The plate of this clear: score, coins, the video bonuses, the star exchange and the bank.
    w->m_back = ui::Sprite("plate", b, "ui_text_box", {0, -35}, {540, 430}, 2, UISpriteType::Sliced);
    w->m_myScore = ui::Label("score", b, {0, 135}, {460, 64}, 52, 5, Color::FromHex(0xE8601A));
    w->m_myScore->SetEffect(TextEffect::Outline);
    w->m_myScore->SetEffectColor(Color::White());
    ui::Sprite("coin", b, "ui_coin", {-70, 68}, {56, 56}, 5);
    w->m_rewardGold = ui::Label("reward", b, {30, 68}, {160, 56}, 42, 6, ui::kInk);

    UILabel* adGold = nullptr;
    w->m_adGoldBtn = IconButton("ad_gold", b, {-135, -25}, {240, 92}, "ui_button_green", "ui_video",
                                [w] { w->OnClickAdGold(); }, &adGold);
    adGold->SetText("+" + std::to_string(PlayerAssetManager::RESULT_AD_COIN));
    w->m_adGoldBtn->disabledSprite = "ui_button_disabled";
    UILabel* gift = nullptr;
    w->m_adItemBtn = IconButton("ad_gift", b, {135, -25}, {240, 92}, "ui_button_green", "ui_gift",
                                [w] { w->OnClickAdItem(); }, &gift);
    // The gift has no amount to show, so a video mark takes the label's place.
    ui::Sprite("video", gift->transform(), "ui_video", {10, 0}, {56, 44}, 8);
    w->m_adItemBtn->disabledSprite = "ui_button_disabled";
    w->m_adItemCoolLabel = ui::Label("cool", w->m_adItemBtn->transform(), {0, -62}, {200, 36}, 26, 7, ui::kInk);

    UIButton* exchange = IconButton("star_exchange", b, {-135, -155}, {240, 100}, "ui_button", "ui_star",
                                    [w] { w->OnClickExchangesStar(); }, &w->m_starLabel);
    w->m_statGiftPulse = exchange->gameObject();
    w->m_ReservesCoinBtn = IconButton("bank", b, {135, -155}, {240, 100}, "ui_button", "ui_bank",
                                      [w] { w->OnClickReservesCoin(); }, &w->m_reservesCoinLabel);
    w->m_reservesCoinLabel->SetFontSize(24);
    // Needed for the line break that BankText puts between the amount and the maximum.
    w->m_reservesCoinLabel->SetMultiLine(true);
    w->m_reservesCoinPulse = w->m_ReservesCoinBtn->gameObject();

    // The advert area: kept hidden.
    w->m_ad = ui::Node("ad", b, {0, -230});
    w->m_ad->SetActive(false);

    ui::TextButton("map", b, 3050, {-190, -300}, {170, 100}, 5, [w] { w->PlayExit(); }, "ui_button_grey");
    ui::TextButton("retry", b, 204, {0, -300}, {170, 100}, 5, [w] { w->restartclick(); });
    ui::TextButton("next", b, 3051, {190, -300}, {170, 100}, 5, [w] { w->nextlevelclick(); }, "ui_button_green");

    // The coins that fly to the bank, above everything else, one per star.
    for (int i = 0; i < 3; ++i) {
        // Each coin starts on its star. OnInit remembers these places at the first opening and
        // returns the coins to them at later ones.
        UISprite* coin = ui::Sprite("flying_coin", b, "ui_coin", starPos[i], {56, 56}, 30);
        coin->gameObject()->SetActive(false);
        w->m_moveCoin.push_back(coin);
    }
    return f.root;
}

}  // namespace

// Has to run before the window is first opened, since this is what ties the template name to its
// builder.
void RegisterGameResultWindow() { Scene::RegisterTemplate("ui/game_result_window", BuildResult); }
