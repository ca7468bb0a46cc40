// The terms agreement shown on the first start. Until the real window with its text and
// buttons is built on the UI kit, this one accepts on the frame after it opens.
#pragma once

#include <functional>

#include "game/ui/WindowManager.h"

class AgreementWindow : public BackBaseWindow {
public:
    void OnInit() override { m_openedFrame = -1; }
    void BackButtonClick() override {}
    void SetUI(std::function<void()> onComplete) {
        if (onComplete) m_onComplete = std::move(onComplete);
    }
    // The OK button.
    void OkButtonClick();

protected:
    void Update() override;

private:
    std::function<void()> m_onComplete;
    long long m_openedFrame = -1;
};
