// The templates of the options, language, how-to-play and games windows and of the games
// service's screen, and that screen's behaviour.
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/GamesService.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/Widget.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TableDataManager.h"
#include "game/services/GPGS_Manager.h"
#include "game/ui/AgreementPanel.h"
#include "game/ui/GamesServiceScreen.h"
#include "game/ui/OptionWindows.h"
#include "game/ui/UI_Base.h"
#include "game/ui/UiFactory.h"
#include "game/ui/WindowTemplates.h"

namespace {

using namespace engine;
using ui::Button;
using ui::Frame;
using ui::Label;
using ui::Sprite;
using ui::TextButton;

// A switch: a caption on the left, the off face with the on face above it on the right.
UISprite* Switch(Transform* body, const std::string& name, int textId, float y, std::function<void()> onClick) {
    // The caption covers x from -240 to 60 and the button starts at 105, so the two don't touch.
    ui::TextLabel(name + "_caption", body, textId, {-90, y}, {300, 56}, 32, 4)->SetAlignment(TextAlignment::Left);
    UIButton* b = Button(name, body, "ui_toggle_off", {170, y}, {130, 64}, 4, std::move(onClick), UISpriteType::Simple);
    // The window gets the on face, not the button: hiding this sprite uncovers the off face at
    // depth 4, while the button stays and can still be pressed.
    return Sprite("on", b->transform(), "ui_toggle_on", {0, 0}, {130, 64}, 5);
}

// A candy button whose caption the window fills in.
UILabel* CaptionButton(Transform* body, const std::string& name, Vec2 pos, Vec2 size, std::function<void()> onClick,
                       const std::string& sprite = "ui_button") {
    // Text id -1 leaves the caption to the window's OnInit, which sets it again on each call and
    // so follows a change of language.
    UIButton* b = TextButton(name, body, -1, pos, size, 5, std::move(onClick), sprite);
    UILabel* caption = ui::FindLabel(b->gameObject(), "caption");
    if (caption) caption->SetFontSize(28);
    return caption;
}

GameObject* BuildOptions(Transform* parent) {
    OptionWindow* w = nullptr;
    const Vec2 size{600, 880};
    // MakeFrame sets w. The lambdas below copy the pointer, so building a button before this line
    // would give it a null window.
    Frame f = ui::MakeFrame(parent, "option_window", size, -1, &w);
    w->m_title = f.title;
    Transform* b = f.body;
    // The three switches stand 80 apart and are 64 high, which leaves 16 between them. Their state
    // is not set here; ShowSwitches does that.
    w->m_bgm = Switch(b, "music", 2700, 330, [w] { w->OnBgm(); });
    w->m_effect = Switch(b, "sound", 2701, 250, [w] { w->OnEffect(); });
    w->m_notification = Switch(b, "push", 2702, 170, [w] { w->OnNotification(); });
    // Two columns of 250 centred at -132 and 132 reach from 7 to 257 on each side: a gap of 14 in
    // the middle, and still inside the 600 wide frame. The rows step down by 94 for a height of
    // 84.
    const Vec2 half{250, 84};
    w->m_howtoplay = CaptionButton(b, "how_to_play", {-132, 70}, half, [w] { w->displayhowtoplay(); });
    w->m_language = CaptionButton(b, "language", {132, 70}, half, [w] { w->LanguageClick(); });
    w->m_save = CaptionButton(b, "cloud_save", {-132, -24}, half, [w] { w->Save(); }, "ui_button_green");
    w->m_load = CaptionButton(b, "cloud_load", {132, -24}, half, [w] { w->Load(); }, "ui_button_green");
    w->m_privacyPolicy = CaptionButton(b, "privacy", {-132, -118}, half, [w] { w->PrivacyPolicy(); }, "ui_button_grey");
    w->m_termsofService = CaptionButton(b, "terms", {132, -118}, half, [w] { w->TermsofService(); }, "ui_button_grey");
    // This caption gets its text id here, so the window keeps no pointer to it and OnInit does not
    // touch it; just the font size is matched to its neighbours.
    UIButton* support = TextButton("support", b, 2703, {-132, -212}, half, 5, [w] { w->Support(); }, "ui_button_grey");
    if (UILabel* c = ui::FindLabel(support->gameObject(), "caption")) c->SetFontSize(28);
    w->m_player = CaptionButton(b, "sign_in", {132, -212}, half, [w] { w->SignIn(); });
    // The version line; a tap shows the licence panel.
    UIButton* version = Button("version", b, "ui_pill", {0, -310}, {460, 56}, 4, [w] { w->ShowLicence(); });
    // Left empty here; OptionWindow::OnInit writes the version line into it.
    w->m_version = Label("text", version->transform(), {0, 0}, {430, 44}, 22, 5, ui::kCaption);
    ui::CloseButton(f, size, [w] { w->BackButtonClick(); });

    // The licence panel, above everything else in the window.
    GameObject* licence = ui::Node("licence", b);
    // The panel uses depths 20 to 22, above the 4 and 5 of the window's own buttons and labels. A
    // new widget in the window has to stay below 20, or it would show through the sheet.
    Sprite("sheet", licence->transform(), "ui_text_box", {0, 0}, {540, 760}, 20, UISpriteType::Sliced)
        ->SetAutoResizeCollider(true);
    UILabel* text = Label("text", licence->transform(), {0, 30}, {490, 640}, 22, 21);
    text->SetMultiLine(true);
    text->SetVerticalAlignment(TextVerticalAlignment::Top);
    // This is the base text. OptionWindow::OnInit puts the version line in front of it once, so it
    // must be set before the window is first initialised.
    text->SetText(
        "Crumbfall\n\nFonts: NanumSquareRound (SIL Open Font License), Comfortaa (SIL Open Font License), "
        "Noto Sans and Noto Sans Arabic (SIL Open Font License), Droid Sans Fallback (Apache License 2.0).\n\n"
        "Libraries: SDL2, SDL2_image, SDL2_mixer, SDL2_ttf (zlib License), FriBidi (LGPL 2.1), "
        "nlohmann/json (MIT), libzip (BSD), OpenSSL (Apache License 2.0).");
    w->m_licenceLabel = text;
    // Closes the panel alone; the options window stays open under it.
    TextButton("ok", licence->transform(), 2005, {0, -320}, {220, 84}, 22, [w] { w->CloseSupport(); });
    w->m_licence = licence;
    // Hidden from the start, and hidden again by each OnInit, so the window doesn't open with the
    // panel showing.
    licence->SetActive(false);
    return f.root;
}

GameObject* BuildLanguage(Transform* parent) {
    LanguageWindow* w = nullptr;
    const Vec2 size{600, 1000};
    Frame f = ui::MakeFrame(parent, "language_window", size, 184, &w);
    w->m_titletxt = f.title;
    // The order is a contract: entry i must be the language of LanguageNames()[i] and have the
    // number i in CurrentLanguage(), because LanguageWindow::OnInit uses that number to pick the
    // check mark.
    static const char* kCodes[] = {"ko", "en", "ja", "zh_tw", "zh_cn", "hi", "ar", "ru", "de", "pl", "fr",
                                   "it", "es", "pt", "tr", "th", "vi", "id", "ms", "uk", "ro", "nl"};
    const auto& names = LanguageWindow::LanguageNames();
    // The count is written out, so a new language needs an entry in both lists and a higher bound
    // here.
    for (int i = 0; i < 22; ++i) {
        const float x = (i % 2 == 0) ? -136.0f : 136.0f;
        // Two languages share a row through the integer division. For i = 5 that is row 2 on the
        // right, y = 360 - 148 = 212; the last one, i = 21, is in row 10 at y = -380.
        const float y = 360.0f - float(i / 2) * 74.0f;
        // The lambda takes its own copy of the code, because this string ends with the loop pass
        // while the button lives on.
        const std::string code = kCodes[i];
        UIButton* b = Button("lang_" + code, f.body, "ui_row", {x, y}, {262, 66}, 4, [w, code] {
            SoundManager::Instance()->PlayEffect("button_click");
            w->Choose(code);
        });
        // Each language is named in its own script, whatever the current language.
        UILabel* name = Label("name", b->transform(), {14, 0}, {200, 48}, 26, 5);
        // Set as plain text and not by text id, so a change of language leaves it alone.
        name->SetText(names[size_t(i)]);
        // One mark per language in loop order; OnInit hides them all and shows the current one.
        w->m_languageList.push_back(Sprite("check", b->transform(), "ui_star", {-106, 0}, {40, 40}, 6));
    }
    ui::CloseButton(f, size, [w] { w->ExitClick(); });
    return f.root;
}

// The pictures of the how-to-play pages, made of the game's own sprites.
void PagePicture(Transform* page, int k) {
    // The sprite's name also serves as the node's name. Positions are relative to the picture
    // node, which BuildInfo has already moved up to the board.
    auto s = [page](const char* sprite, float x, float y, float side) {
        Sprite(sprite, page, sprite, {x, y}, {side, side}, 4);
    };
    switch (k) {
        case 0:
            // The last red piece is raised by 60, so it covers y from 20 to 100 and leaves room
            // below for the arrow, which covers -45 to 5.
            s("piece_red", -120, 0, 80), s("piece_red", -40, 0, 80), s("piece_blue", 40, 0, 80), s("piece_red", 120, 60, 80);
            Sprite("arrow", page, "drop_arrow", {120, -20}, {50, 50}, 5);
            break;
        case 1: s("piece_green_line_x", -70, 0, 100), s("piece_green_line_y", 70, 0, 100); break;
        case 2: s("piece_yellow_bomb", -110, 0, 100), s("piece_purple_line_c", 0, 0, 100), s("item_rainbow", 110, 0, 100); break;
        case 3: s("piece_blue_bomb", -60, 0, 100), s("item_rainbow", 60, 0, 100); break;
        case 4: s("item_misson_food1", -90, 0, 90), s("item_misson_food3", 0, 0, 90), s("stage_marker", 90, 0, 90); break;
        case 5: s("panel_ice_cage_1", -110, 0, 90), s("panel_jam", 0, 0, 90), s("panel_wafer_floor_1", 110, 0, 90); break;
        case 6: s("item_01", -110, 0, 90), s("item_02", 0, 0, 90), s("item_03", 110, 0, 90); break;
        case 7: s("ui_star", -90, 0, 80), s("ui_star", 0, 20, 96), s("ui_star", 90, 0, 80); break;
        // Takes k = 8, the ninth page. A page added after it would get this same picture until it
        // has a case of its own.
        default: s("ui_coin", -60, 0, 90), s("ui_sale", 60, 0, 100); break;
    }
}

GameObject* BuildInfo(Transform* parent) {
    GameinfoWindow* w = nullptr;
    const Vec2 size{600, 860};
    Frame f = ui::MakeFrame(parent, "game_info_window", size, -1, &w);
    w->m_title = f.title;
    // The window takes its page count from m_infoPage, so this constant alone sets the length.
    // OnInit gives page k the text 25 + k, so the texts must follow each other without a gap.
    constexpr int kPages = 9;  // texts 25 … 33
    for (int k = 0; k < kPages; ++k) {
        GameObject* page = ui::Node("page_" + std::to_string(k + 1), f.body);
        Sprite("board", page->transform(), "ui_text_box", {0, 180}, {500, 260}, 2, UISpriteType::Sliced);
        GameObject* pic = ui::Node("picture", page->transform(), {0, 180});
        // The picture is made of sprites alone. OnInit looks for a label in the page to write the
        // text into, so a label added here could be taken for it.
        PagePicture(pic->transform(), k);
        UILabel* text = Label("text", page->transform(), {0, -90}, {500, 240}, 28, 4);
        text->SetMultiLine(true);
        // Pages are all built active and lie on top of each other; ShowPage, called by OnInit,
        // leaves one showing.
        w->m_infoPage.push_back(page);
    }
    w->m_nowPageLabel = Label("page", f.body, {0, -250}, {200, 44}, 28, 4);
    // Caption -1 is filled by OnInit through m_nexTlabel.
    UIButton* next = TextButton("next", f.body, -1, {0, -340}, {260, 90}, 5, [w] { w->NextPage(); }, "ui_button_green");
    w->m_nexTlabel = ui::FindLabel(next->gameObject(), "caption");
    ui::CloseButton(f, size, [w] { w->BackButtonClick(); });
    return f.root;
}

GameObject* BuildGameCenter(Transform* parent) {
    GameCenterWindow* w = nullptr;
    const Vec2 size{540, 520};
    Frame f = ui::MakeFrame(parent, "game_center_window", size, -1, &w);
    w->m_title = f.title;
    GameObject* gridObj = ui::Node("buttons", f.body, {0, 110});
    auto* grid = gridObj->AddComponent<UIGrid>();
    grid->arrangement = UIGridArrangement::Vertical;
    // One column with a step of 110 for buttons 96 high, which leaves 14 between them.
    grid->cellHeight = 110;
    grid->cellWidth = 360;
    grid->pivot = {0.5f, 1};
    w->m_btnGrid = grid;
    // The position {0, 0} is a placeholder for all three buttons; PopUpSetting calls Reposition on
    // the grid to lay them out.
    w->m_leaderboard = CaptionButton(gridObj->transform(), "leaderboards", {0, 0}, {360, 96},
                                     [w] { w->GoToLeaderBoard(); });
    w->m_achievement = CaptionButton(gridObj->transform(), "achievements", {0, 0}, {360, 96},
                                     [w] { w->GotoAhievement(); }, "ui_button_green");
    w->m_logoutText = CaptionButton(gridObj->transform(), "sign_out", {0, 0}, {360, 96}, [w] { w->logout(); },
                                    "ui_button_grey");
    // The caption's parent is the button itself, so switching this object off removes the whole
    // button and not just its words.
    w->m_logout = w->m_logoutText->transform()->parent()->gameObject();
    ui::CloseButton(f, size, [w] { w->BackButtonClick(); });
    return f.root;
}

GameObject* BuildServiceScreen(Transform* parent) {
    GamesServiceScreen* w = nullptr;
    const Vec2 size{600, 1000};
    Frame f = ui::MakeFrame(parent, "games_service_screen", size, -1, &w);
    w->m_title = f.title;
    w->m_player = Label("player", f.body, {0, 410}, {520, 40}, 26, 4);
    // The list draws as a panel of its own above the frame.
    GameObject* list = ui::Node("list", f.body);
    list->AddComponent<UIPanel>()->SetDepth(2);
    for (int i = 0; i < GamesServiceScreen::kRows; ++i) {
        // Rows are 26 high and step by 26.5, so they nearly touch: row 4 is at 362 - 106 = 256. A
        // larger font or row height would make them overlap.
        const float y = 362.0f - float(i) * 26.5f;
        // Marks and rows are filled side by side, and OnInit uses one index for both, so the two
        // lists must keep the same length and order.
        w->m_marks.push_back(
            Sprite("mark_" + std::to_string(i), list->transform(), "ui_star_empty", {-250, y}, {24, 24}, 4));
        // The row starts at x = -230 and the star ends at -238, which leaves 8 between them.
        UILabel* row = Label("row_" + std::to_string(i), list->transform(), {20, y}, {500, 26}, 21, 4);
        row->SetAlignment(TextAlignment::Left);
        w->m_rows.push_back(row);
    }
    TextButton("ok", f.body, 2005, {0, -450}, {220, 80}, 5, [w] { w->BackButtonClick(); });
    ui::CloseButton(f, size, [w] { w->BackButtonClick(); });
    return f.root;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The games service's screen

namespace {
// Holds the one screen between calls. The Ref does not have to be cleared by hand: Get() gives
// null once the screen is destroyed, and Show then loads a new one.
engine::Ref<GamesServiceScreen>& ScreenRef() {
    static engine::Ref<GamesServiceScreen> ref;
    return ref;
}

// "Clear stage 20", "Collect 30 stars", "5 combo", "Score 5000 in one stage".
std::string StepTitle(GameManager::Achivenment series, int threshold) {
    // Indexed by the enum's number, so the formats must stay in its order: series 2 takes text
    // 2710. A fifth series would need a fifth entry.
    static const int kFormats[] = {2708, 2709, 2710, 2711};
    return ui::Format(ui::Text(kFormats[int(series)]), std::to_string(threshold));
}
}  // namespace

GamesServiceScreen* GamesServiceScreen::Current() { return ScreenRef().Get(); }

// Opens the screen or reuses the one already loaded, moves it to the top of the window stack and
// fills it for the page. Returns null when there is no window manager or the template can't be
// loaded.
GamesServiceScreen* GamesServiceScreen::Show(Page page) {
    WindowManager* wm = WindowManager::instance;
    if (!wm) return nullptr;
    GamesServiceScreen* s = Current();
    if (!s) {
        engine::GameObject* obj = wm->Load(kTemplate);
        s = obj ? obj->GetComponent<GamesServiceScreen>() : nullptr;
        if (!s) {
            engine::Log::Warning(std::string("games service: no template for ") + kTemplate);
            return nullptr;
        }
        ScreenRef() = engine::Ref<GamesServiceScreen>(s);
    }
    // Set before OnInit, which reads it to choose between achievements and leaderboards.
    s->m_page = page;
    s->gameObject()->SetActive(true);
    // On top of every window, as the phone's own screen would be.
    std::erase(wm->m_backWindowList, s);
    int depth = 10;
    // Ends 10 above the highest other window: with windows at 10 and 30 the screen gets 40, and
    // with none it stays at 10.
    for (auto* other : wm->m_backWindowList) depth = std::max(depth, other->Depth + 10);
    // Shifts by the difference, for example by 30 when going from 10 to 40, which keeps the order
    // inside the screen. It needs the old Depth, so the assignment has to come after it.
    engine::ShiftDepth(s->gameObject(), depth - s->Depth);
    s->Depth = depth;
    wm->m_backWindowList.push_back(s);
    s->OnInit();
    // Called after the list has its new order, so the background is set for the new top window.
    wm->BackgroundSetting();
    return s;
}

void GamesServiceScreen::OnInit() {
    engine::GamesService& service = engine::GamesService::Get();
    const bool achievements = m_page == Page::Achievements;
    if (m_title) m_title->SetText(ui::Text(achievements ? 1 : 0));
    if (m_player) m_player->SetText(service.LocalPlayer().name);
    std::vector<std::pair<std::string, bool>> lines;
    if (achievements) {
        std::map<std::string, bool> unlocked;
        // Keyed by the service's own ids. An id the service did not report is created as false by
        // the [] below and so shows as locked.
        for (const auto& a : service.Achievements()) unlocked[a.id] = a.unlocked;
        for (int series = 0; series < 4; ++series) {
            const auto type = GameManager::Achivenment(series);
            const auto& steps = GameManager::AchievementSteps(type);
            const auto* rows = TableDataManager::Instance()->GetAchivements(series);
            for (size_t k = 0; k < steps.size(); ++k) {
                // A step with no row in the table still gets a line, with 0 as its threshold.
                const int threshold = rows && k < rows->size() ? (*rows)[k].value : 0;
                // Step k of the series is paired with row k of the table, so both must list the
                // steps in the same order.
                lines.emplace_back(StepTitle(type, threshold), unlocked[GPGS_Manager::Id(steps[k])]);
            }
        }
    } else {
        static const std::pair<const char*, int> kBoards[] = {
            {"leaderboard_high_score", 2712}, {"leaderboard_best_stage", 2713}, {"leaderboard_star_collector", 2714}};
        std::map<std::string, engine::LeaderboardEntry> scores;
        for (const auto& e : service.Leaderboards()) scores[e.id] = e;
        for (auto& [board, text] : kBoards) {
            auto it = scores.find(GPGS_Manager::Id(board));
            // A board that is missing and a board without a score look the same: a dash and an
            // empty star.
            const bool has = it != scores.end() && it->second.hasScore;
            lines.emplace_back(ui::Text(text) + ":  " + (has ? std::to_string(it->second.bestScore) : "-"), has);
        }
    }
    // The number of rows is fixed: lines beyond it are not shown, and rows without a line are
    // hidden. The three leaderboards use rows 0 to 2. Rows are switched on again as well, since
    // the same screen may show the longer page next.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const bool used = i < lines.size();
        m_rows[i]->gameObject()->SetActive(used);
        m_marks[i]->gameObject()->SetActive(used);
        if (!used) continue;
        m_rows[i]->SetText(lines[i].first);
        m_marks[i]->SetSprite(lines[i].second ? "ui_star" : "ui_star_empty");
    }
}

void RegisterOptionWindowTemplates() {
    engine::Scene::RegisterTemplate("ui/option_window", BuildOptions);
    engine::Scene::RegisterTemplate("ui/language_window", BuildLanguage);
    engine::Scene::RegisterTemplate("ui/game_info_window", BuildInfo);
    engine::Scene::RegisterTemplate("ui/game_center_window", BuildGameCenter);
    // Uses the same constant that Show loads by, so the two can't drift apart.
    engine::Scene::RegisterTemplate(GamesServiceScreen::kTemplate, BuildServiceScreen);
    RegisterAgreementPanelTemplate();
}
