// The windows of the world map and the start: message dialogs, daily reward, coin bank and
// gift, terms agreement, quit and rating. Their templates are registered by
// RegisterWindowTemplates (WindowTemplates.h); the fields are the parts of a template.
#pragma once

#include <functional>
#include <string>

#include "engine/input/Input.h"
#include "game/ui/WindowManager.h"

namespace engine {
class UILabel;
class UISprite;
}  // namespace engine

// --- message dialogs -------------------------------------------------------------------------

class NoticeWindow : public BackBaseWindow {
public:
    engine::UILabel* m_noticeTxt = nullptr;
    engine::UILabel* m_titleTtxt = nullptr;
    std::function<void()> m_clickAction;  // kept until the next notice_setting

    void OnInit() override;
    void BackButtonClick() override { ExitClick(); }
    void notice_setting(const std::string& text, std::function<void()> action);
    // OK: the close starts, then the action runs.
    void ButtonClick();
    void ExitClick() { Close(); }
};

class OneButtonWindow : public BackBaseWindow {
public:
    std::function<void()> m_oKButtonAction;
    engine::UILabel* m_titleText = nullptr;
    engine::UILabel* m_noticeText = nullptr;
    engine::UILabel* m_countText = nullptr;
    engine::UISprite* m_imageSprite = nullptr;

    void OnInit() override {}
    void BackButtonClick() override { OnOKClickButton(); }
    void SetUI(const std::string& title, const std::string& message, int count, const std::string& sprite,
               std::function<void()> ok);
    void SetUI(int titleId, int messageId, int count, const std::string& sprite, std::function<void()> ok);
    void SetUI(const std::string& title, const std::string& message, int count, int boosterIndex,
               std::function<void()> ok);
    void SetUI(int titleId, int messageId, int count, int boosterIndex, std::function<void()> ok);
    void SetUIByCoin(int titleId, int messageId, int count, std::function<void()> ok);
    // OK: the action runs, then the close starts.
    void OnOKClickButton();
    void ExitClick() { Close(); }

    // The picture of a booster index ("" outside 0..2).
    static std::string BoosterSprite(int index);
};

class TwoButtonWindow : public OneButtonWindow {
public:
    std::function<void()> m_closeButtonAction;

    void BackButtonClick() override { OnCloseClickButton(); }
    using OneButtonWindow::SetUI;
    void SetUI(int titleId, int messageId, int count, const std::string& sprite, std::function<void()> ok,
               std::function<void()> close);
    // The second button: the close action runs, both actions are cleared, the close starts.
    void OnCloseClickButton();
};

// --- rewards ------------------------------------------------------------------------------------

class DailyRewardWindow : public BackBaseWindow {
public:
    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_button = nullptr;
    engine::UISprite* m_dailyRewardSpr = nullptr;
    engine::UILabel* m_dailyRewardLabel = nullptr;
    int DailyRewardtype = 0;
    int DailyRewardcnt = 0;
    int itemtype = 0;

    void OnInit() override;
    void BackButtonClick() override { Close(); }
};

class ReservesCoinWindow : public BackBaseWindow {
public:
    engine::UILabel* m_noticLabel = nullptr;
    engine::UILabel* m_CoinLabel = nullptr;

    void OnInit() override;
    void BackButtonClick() override { ExitClick(); }
    void ExitClick() { Close(); }
};

class SpecialGiftWindow : public BackBaseWindow {
public:
    int Gold = 300;
    engine::UILabel* m_goldLabel = nullptr;
    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_info = nullptr;
    engine::UILabel* m_btnTxt = nullptr;

    void OnInit() override;
    void BackButtonClick() override { Close(); }
    // Grants the gift and lets the top bar count it up once the window has gone.
    void GiftGodeSetting();
};

// --- system windows -----------------------------------------------------------------------------

class AgreementWindow : public BackBaseWindow {
public:
    engine::UILabel* uILabel = nullptr;

    void OnInit() override;
    // The back key cannot dismiss the agreement.
    void BackButtonClick() override {}
    void SetUI(std::function<void()> onComplete) {
        if (onComplete) OnComplete = std::move(onComplete);
    }
    // Accept: stores the agreement, closes, then lets the start-up go on.
    void OnClickOk();
    // Decline: quits the app at once; nothing is stored.
    void OnClickCancel();
    // The agreement text with its two links.
    static std::string AgreementText();

private:
    std::function<void()> OnComplete;
};

class GameQuitWindow : public BackBaseWindow {
public:
    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_info = nullptr;
    engine::UILabel* m_quit = nullptr;
    engine::UILabel* m_keepGame = nullptr;
    engine::UISprite* m_back = nullptr;
    engine::GameObject* m_ad = nullptr;

    void OnInit() override;
    void BackButtonClick() override { KeepPlay(); }
    void GameQuit();
    void KeepPlay();
    void OnMoreGameClick();

protected:
    void OnDisable() override;
};

class RateWindow : public BackBaseWindow {
public:
    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_info = nullptr;
    engine::UILabel* m_btnTxt = nullptr;

    void OnInit() override;
    void BackButtonClick() override { ExitClick(); }
    void moveToRate();
    void ExitClick();
};

// Quits the app (the window build's loop ends; headless runs stop at the next frame).
void QuitApp();

// Makes the links of a label clickable: a tap opens the link under it (through the kit's
// checked link path: https and mailto only), or hands it to a receiver.
class LableUrlClick : public engine::Component, public engine::PointerHandler {
public:
    enum class EType { Url = 0, SendMessage = 1 };
    EType m_Type = EType::Url;
    engine::UILabel* m_Target = nullptr;
    std::function<void(const std::string&)> m_SendMessageTarget;

    void OnPointerClick(const engine::PointerEventData& e) override;
};
