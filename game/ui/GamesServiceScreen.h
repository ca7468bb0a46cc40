// The games service's own screens, drawn by us in place of the phone's: the player's
// achievements (every step of the four series, unlocked or not) and the leaderboards (the
// player's best on each board). It opens above every window, closes on its button and on the
// back key, and reads the service afresh on every opening.
#pragma once

#include <vector>

#include "game/ui/WindowManager.h"

namespace engine {
class UILabel;
class UISprite;
}  // namespace engine

class GamesServiceScreen : public BackBaseWindow {
public:
    enum class Page { Achievements = 0, Leaderboards = 1 };
    static constexpr const char* kTemplate = "ui/games_service_screen";
    static constexpr int kRows = 29;

    Page m_page = Page::Achievements;
    engine::UILabel* m_title = nullptr;
    engine::UILabel* m_player = nullptr;
    std::vector<engine::UILabel*> m_rows;
    std::vector<engine::UISprite*> m_marks;  // a full star on unlocked steps and boards with a score

    // Opens the screen on a page (made from its template on first use).
    static GamesServiceScreen* Show(Page page);
    static GamesServiceScreen* Current();

    void OnInit() override;
    void BackButtonClick() override { Close(); }
};
