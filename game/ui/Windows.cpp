/*
 * Fills the popup windows with text, grants their rewards and runs what their buttons ask for.
 * Fixed texts are set in OnInit, while the message dialogs get theirs, with their callbacks,
 * through notice_setting or SetUI. The windows reach the wallet, the ads, the game data and the
 * map through global instances, which they look up at each use and mostly test for null, so a
 * missing one usually just skips that step. Close only starts the closing, so code after it can
 * still use the window.
 */
#include "game/ui/Windows.h"

#include "engine/app/Loop.h"
#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/text/UrlOpener.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/core/TableDataManager.h"
#include "game/core/TimeManager.h"
#include "game/services/AdManager.h"
#include "game/services/AppReviewManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WorldMapUI.h"

namespace {
// A null label is skipped, so a window also works with a template that lacks that part.
void SetText(engine::UILabel* l, const std::string& text) {
    if (l) l->SetText(text);
}
// Null until GameManager exists and holds its data. GameManager keeps ownership, so callers test
// the pointer and do not store it.
GameData* Data() { return GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr; }
// Without game data the answer is false, which means ads are treated as not removed.
bool AdsFree() { return Data() && Data()->IsAdFree(); }
}  // namespace

void QuitApp() {
    if (engine::App* app = engine::App::Get()) app->Quit();
}

// --- notice --------------------------------------------------------------------------------

void NoticeWindow::OnInit() { SetText(m_titleTtxt, ui::Text(190)); }

// Replaces the action of any earlier notice. With an empty action, OK just closes.
void NoticeWindow::notice_setting(const std::string& text, std::function<void()> action) {
    SetText(m_noticeTxt, text);
    m_clickAction = std::move(action);
}

void NoticeWindow::ButtonClick() {
    Close();
    // Called in place and not cleared, so a second press before the window is gone runs it again;
    // OneButtonWindow clears its action first.
    if (m_clickAction) m_clickAction();
}

// --- one- and two-button dialogs -----------------------------------------------------------

std::string OneButtonWindow::BoosterSprite(int index) {
    // The index counts from 0 and the sprite names from 1, so index 2 gives "item_03".
    // DailyRewardWindow tests for the empty result before setting a sprite.
    switch (index) {
        case 0: return "item_01";
        case 1: return "item_02";
        case 2: return "item_03";
        default: return {};
    }
}

// The other SetUI forms and SetUIByCoin all end here. Each call replaces the earlier ok action,
// even with an empty one.
void OneButtonWindow::SetUI(const std::string& title, const std::string& message, int count,
                            const std::string& sprite, std::function<void()> ok) {
    m_oKButtonAction = std::move(ok);
    SetText(m_titleText, title);
    SetText(m_noticeText, message);
    // A negative count hides the number; zero still shows as "+0", and 5 as "+5".
    SetText(m_countText, count < 0 ? std::string() : "+" + std::to_string(count));
    if (m_imageSprite) m_imageSprite->SetSprite(sprite);
}

// The ids are turned into text at the time of the call, so a later language change does not reach
// an open dialog.
void OneButtonWindow::SetUI(int titleId, int messageId, int count, const std::string& sprite,
                            std::function<void()> ok) {
    SetUI(ui::Text(titleId), ui::Text(messageId), count, sprite, std::move(ok));
}

// An int as the fourth argument selects a booster picture by index, while a string names the
// sprite directly.
void OneButtonWindow::SetUI(const std::string& title, const std::string& message, int count, int boosterIndex,
                            std::function<void()> ok) {
    SetUI(title, message, count, BoosterSprite(boosterIndex), std::move(ok));
}

void OneButtonWindow::SetUI(int titleId, int messageId, int count, int boosterIndex, std::function<void()> ok) {
    SetUI(titleId, messageId, count, BoosterSprite(boosterIndex), std::move(ok));
}

void OneButtonWindow::SetUIByCoin(int titleId, int messageId, int count, std::function<void()> ok) {
    SetUI(titleId, messageId, count, std::string("coin"), std::move(ok));
}

void OneButtonWindow::OnOKClickButton() {
    // The action is moved out and the member cleared before it runs, so a second press during the
    // close cannot run it again. An action that calls SetUI on this window keeps the new callback
    // it stores.
    if (auto ok = std::move(m_oKButtonAction)) {
        m_oKButtonAction = nullptr;
        ok();
    }
    Close();
}

// Only this form sets the close action; the inherited ones leave an earlier one in place. Pressing
// OK does not clear it either.
void TwoButtonWindow::SetUI(int titleId, int messageId, int count, const std::string& sprite,
                            std::function<void()> ok, std::function<void()> close) {
    m_closeButtonAction = std::move(close);
    OneButtonWindow::SetUI(titleId, messageId, count, sprite, std::move(ok));
}

void TwoButtonWindow::OnCloseClickButton() {
    // Both members are cleared before the close action runs, so a late press on OK cannot carry
    // out what was just refused.
    auto close = std::move(m_closeButtonAction);
    m_closeButtonAction = nullptr;
    m_oKButtonAction = nullptr;
    if (close) close();
    ExitClick();
}

// --- daily reward ----------------------------------------------------------------------------

void DailyRewardWindow::OnInit() {
    // The reward is drawn and granted as the window opens, so each run of OnInit grants one more.
    SetText(m_title, ui::Text(119));
    SetText(m_button, ui::Text(10));
    // Booked before the draw: opening the window uses up the day, whatever is drawn or pressed
    // afterwards.
    if (TimeManager::Instance) TimeManager::Instance->SetDailyReward();
    const auto& rows = TableDataManager::Instance()->m_DailyReward;
    if (rows.empty()) {
        // Nothing to draw from: the day is booked and nothing is granted.
        engine::Log::Error("DailyRewardWindow: the daily-reward table is empty");
        return;
    }
    // The upper bound has to be exclusive: with 7 rows the index runs from 0 to 6. The test for an
    // empty table above is what makes this indexing valid.
    const DailyReward& row = rows[size_t(engine::Random::Logic().Range(0, int(rows.size())))];
    DailyRewardtype = row.type;
    if (m_dailyRewardSpr) m_dailyRewardSpr->gameObject()->SetActive(true);
    PlayerAssetManager* wallet = PlayerAssetManager::Instance;
    // The type decides what the reward number means: for 1 it is a booster index and one piece is
    // granted, for 0 it is an amount of coins. Other types grant nothing and leave the label as it
    // is.
    if (DailyRewardtype == 1) {
        itemtype = row.reward;
        const std::string sprite = OneButtonWindow::BoosterSprite(itemtype);
        if (!sprite.empty() && m_dailyRewardSpr) m_dailyRewardSpr->SetSprite(sprite);
        if (wallet) wallet->AddItem(itemtype, 1);
        // Booster names are consecutive texts from id 48, so index 2 uses text 50.
        SetText(m_dailyRewardLabel, ui::Format("{0} x1", ui::Text(48 + itemtype)));
    } else if (DailyRewardtype == 0) {
        if (m_dailyRewardSpr) m_dailyRewardSpr->SetSprite("gold_02");
        DailyRewardcnt = row.reward;
        SetText(m_dailyRewardLabel, std::to_string(DailyRewardcnt));
        if (wallet) wallet->AddCoin(DailyRewardcnt, true);
    }
}

// --- coin bank -------------------------------------------------------------------------------

void ReservesCoinWindow::OnInit() {
    PlayerAssetManager* wallet = PlayerAssetManager::Instance;
    // Without a wallet the labels keep what the template gave them.
    if (!wallet) return;
    // A full bank shows its amount alone; otherwise the greyed amount stands before the maximum,
    // and the notice text changes to match.
    if (wallet->IsMaxReservesCoin()) {
        SetText(m_CoinLabel, wallet->GetReservesCoinSting());
        SetText(m_noticLabel, ui::Text(271));
    } else {
        SetText(m_CoinLabel, ui::Format("{0} / {1}", PlayerAssetManager::Grey(PlayerAssetManager::FormatN0(
                                                         wallet->GetReservesCoin())),
                                        PlayerAssetManager::FormatN0(wallet->RESERVES_COIN_MAX)));
        SetText(m_noticLabel, ui::Text(272));
    }
}

// --- gift ------------------------------------------------------------------------------------

void SpecialGiftWindow::OnInit() {
    SetText(m_title, ui::Text(8));
    SetText(m_info, ui::Text(9));
    SetText(m_btnTxt, ui::Text(10));
    SetText(m_goldLabel, "+" + std::to_string(Gold));
}

// The coins enter the wallet at once, so the gift does not depend on the map's count-up. The
// amount is left in m_addedCoin before the close starts, ready for AddMyCoin.
void SpecialGiftWindow::GiftGodeSetting() {
    SetText(m_goldLabel, "+" + std::to_string(Gold));
    if (PlayerAssetManager::Instance) PlayerAssetManager::Instance->AddCoin(Gold, true);
    if (WorldMapUI::instance) WorldMapUI::instance->m_addedCoin = Gold;
    // Looks the map up again instead of capturing it, since it may be gone by the time this runs.
    CloseCall = [] {
        if (WorldMapUI::instance) WorldMapUI::instance->AddMyCoin();
    };
    Close();
}

// --- agreement -------------------------------------------------------------------------------

std::string AgreementWindow::AgreementText() {
    const engine::Config& cfg = engine::Config::Get();
    auto link = [](const std::string& url) {
        // The link text is yellow, and the colour is then switched to white instead of being
        // restored. Both links carry the same caption, text 243.
        return ui::Format("[url={0}][FFFF00]{1}[FFFFFF][/url]", url, ui::Text(243));
    };
    std::string t;
    t += ui::Text(239) + "\n\n";
    t += link(cfg.GetString("privacy_url")) + "\n\n";
    // The ids do not follow the reading order: 241 comes after the privacy link, and 240 opens the
    // part about the terms.
    t += ui::Text(241) + "\n\n\n\n";
    t += ui::Text(240) + "\n\n";
    t += link(cfg.GetString("terms_url")) + "\n\n";
    t += ui::Text(242) + "\n";
    return t;
}

void AgreementWindow::OnInit() { SetText(uILabel, AgreementText()); }

void AgreementWindow::OnClickOk() {
    // Stored before OnComplete runs, so the start-up code it resumes already finds the agreement
    // accepted.
    SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
    Close();
    if (OnComplete) {
        // Moved out and cleared first, so a second press while closing cannot resume the start-up
        // twice.
        auto done = std::move(OnComplete);
        OnComplete = nullptr;
        done();
    }
}

void AgreementWindow::OnClickCancel() { QuitApp(); }

// --- quit ------------------------------------------------------------------------------------

void GameQuitWindow::OnInit() {
    SetText(m_title, ui::Text(35));
    SetText(m_info, ui::Text(36));
    SetText(m_quit, ui::Text(37));
    SetText(m_keepGame, ui::Text(38));
    // The background and the ad area are optional parts, handled only if the template supplied
    // them.
    if (m_back) m_back->SetHeight(350);
    if (m_ad && m_ad->activeSelf()) m_ad->SetActive(false);
    // The bottom banner accompanies this window unless ads are removed; OnDisable takes it down
    // again.
    if (!AdsFree() && AdManager::Instance) AdManager::Instance->Banner_Bottom_Show();
}

void GameQuitWindow::OnDisable() {
    BackBaseWindow::OnDisable();
    // Hidden without asking AdsFree, so the banner goes however the window was closed, even if ads
    // were removed in the meantime.
    if (AdManager::Instance) AdManager::Instance->Banner_Bottom_Hide();
}

void GameQuitWindow::GameQuit() {
    // Preferences are written out before the app is told to stop.
    SecurityPlayerPrefs::Save();
    QuitApp();
}

void GameQuitWindow::KeepPlay() {
    Close();
    if (AdsFree() || !AdManager::Instance) return;
    // Hides the bottom banner right away instead of waiting for OnDisable, so it is down before
    // the top one appears. The top banner returns only during a ThreeMatch game.
    AdManager::Instance->Banner_Bottom_Hide();
    if (GameManager::Instance && GameManager::Instance->GetGameState() == GAMESTATE::ThreeMatch)
        AdManager::Instance->Banner_Top_Show();
}

void GameQuitWindow::OnMoreGameClick() { engine::OpenUrl(engine::Config::Get().GetString("other_games_url")); }

// --- rating ----------------------------------------------------------------------------------

void RateWindow::OnInit() {
    SetText(m_title, ui::Text(5));
    SetText(m_info, ui::Text(6));
    SetText(m_btnTxt, ui::Text(7));
}

void RateWindow::moveToRate() {
    if (GameData* d = Data()) {
        // Saved before the review flow starts, so the mark is kept even if the player does not
        // come back from it.
        d->gameOption.RateRecodeChk = true;
        d->SaveData();
    }
    AppReviewManager::Instance()->StartReviewFlow();
    Close();
}

// Putting the rating off sets the same flag as rating, so the flag alone does not tell whether the
// player rated.
void RateWindow::ExitClick() {
    if (GameData* d = Data()) {
        d->gameOption.RateRecodeChk = true;
        d->SaveData();
    }
    Close();
}

// --- links in labels -------------------------------------------------------------------------

void LableUrlClick::OnPointerClick(const engine::PointerEventData& e) {
    if (!m_Target) return;
    const std::string link =
        e.hasWorldPosition ? m_Target->LinkAt(e.worldPosition) : m_Target->LinkAtScreen(e.position);
    // The tap landed on the label but not on a link.
    if (link.empty()) return;
    if (m_Type == EType::Url) {
        engine::OpenUrl(link);  // refuses anything but https: and mailto:
    } else if (m_SendMessageTarget) {
        m_SendMessageTarget(link);
    }
}
