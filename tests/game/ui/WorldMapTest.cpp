// The world map in-process: the stage list against prepared saves, its positioning and star
// replay, and headless screenshots of the map, the top bar, the menu and every window of the
// meta game in English, Korean and Arabic (kept under build/test-artifacts/ui).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "game/core/GameData.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/StageSaveData.h"
#include "game/ui/LayoutHelpers.h"
#include "game/ui/StageItemManager.h"
#include "game/ui/UiFactory.h"
#include "game/ui/Windows.h"
#include "game/ui/WorldMapUI.h"
#include "support/PlayFixture.h"

namespace {

// Boots the whole game on a save written beforehand, lets it run for a set number of frames and
// then reads the live singletons to see what the world map shows. The save and preferences must be
// on disk before the boot, so BootOnSave writes them first and reports whether the map was
// reached. Error log lines gather in `errors` through a sink installed after the base set-up, and
// some tests end by requiring it to be empty. The screenshot tests add pixel reads on top of this
// fixture.
class WorldMapTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // The lambda holds `this`, so the sink must not outlive the fixture; TearDown removes it.
        engine::Log::SetSink([this](engine::LogLevel l, std::string_view m) {
            if (l == engine::LogLevel::Error) errors.emplace_back(m);
        });
    }
    void TearDown() override {
        // Goes before the base tear-down, so errors logged while the game shuts down are not
        // gathered.
        engine::Log::SetSink(nullptr);
        PlayFixture::TearDown();
    }
    // A later launch on a save whose highest open stage is `current`.
    bool BootOnSave(int current, int language = 1) {
        GameData gd;
        gd.gameInfo.currentStage = current;
        gd.gameOption.GamePlayFirst = false;
        gd.SaveData();
        SecurityPlayerPrefs::SetInt("GamePlayAgreement", 1);
        SecurityPlayerPrefs::SetInt("CurrenLanguage", language);
        if (!Boot()) return false;
        // The boot needs frames to get from its first scene to the map; a launch that is elsewhere
        // after 40 of them counts as failed.
        Frames(40);
        return GameManager::Instance->GetGameState() == GAMESTATE::WorldMap;
    }
    StageItemManager* List() const { return StageItemManager::Instance; }
    // The stages on the row buttons that show.
    std::vector<int> ShownStages() const {
        // A row counts only if its whole parent chain is active. Buttons that are switched off or
        // have no stage data are skipped, so the result may be empty.
        std::vector<int> out;
        for (StageItemLine* line : List()->m_NewStageItemLines) {
            if (!line->gameObject()->activeInHierarchy()) continue;
            for (StageItem* item : line->Items)
                if (item->gameObject()->activeSelf() && item->stageData) out.push_back(item->stageData->stageNum);
        }
        // Sorted so that callers can take front() as the lowest stage shown and back() as the
        // highest.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<std::string> errors;
};

// --- saves ----------------------------------------------------------------------------------

TEST_F(WorldMapTest, ASavedStageOutOfRangeOpensASaneMap) {
    // clang-format off
    struct Case { int saved; int complete; int onScreen; } cases[] = {
        {0,      0,   1},
        {-5,     0,   1},
        {1,      0,   1},
        {150,    149, 150},
        {301,    300, 300},
        {100000, 300, 300},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("saved currentStage " + std::to_string(c.saved));
        // Each case is a launch of its own, because the saved number is put in range while the
        // game starts.
        Relaunch();
        ASSERT_TRUE(BootOnSave(c.saved));
        EXPECT_EQ(List()->CompleteStage, c.complete);
        // The current stage is one past the last cleared one: -5 becomes 1 with 0 cleared, and
        // 100000 becomes 301 with all 300 cleared.
        EXPECT_EQ(GameManager::Instance->m_GameData->gameInfo.currentStage, c.complete + 1);
        const std::vector<int> shown = ShownStages();
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(std::find(shown.begin(), shown.end(), c.onScreen) != shown.end())
            << "stage " << c.onScreen << " is on a row button";
        EXPECT_GE(shown.front(), 1);
        EXPECT_LE(shown.back(), 300);
        EXPECT_EQ(List()->isLastStage(), c.complete >= 300);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST_F(WorldMapTest, AllStagesClearedMakesTheStartButtonDoNothing) {
    // 301 is one past the last stage, so there is no next stage to start.
    ASSERT_TRUE(BootOnSave(301));
    auto* menu = engine::Scene::Current()->FindComponent<MenuManager>();
    ASSERT_NE(menu, nullptr);
    menu->StartBtn();
    // A few frames give a delayed state change time to show before the state is checked.
    Frames(5);
    EXPECT_EQ(GameManager::Instance->GetGameState(), GAMESTATE::WorldMap);
}

TEST_F(WorldMapTest, TheListStandsAtTheTopUpToFifteenClearedAndFollowsFromSixteen) {
    ASSERT_TRUE(BootOnSave(1));
    StageItemManager* sim = List();
    const float P = sim->m_RowPitch;
    // Half the panel height, less half a row, less a fixed 110 units: the resting height of the
    // list. One more cleared stage than 15 moves it up by exactly one row pitch.
    const float top = sim->m_PanelHeight / 2 - P / 2 - 110;
    sim->ListPostionSetting(15);
    EXPECT_FLOAT_EQ(sim->m_SpringPnael->transform()->localPosition().y, top);
    sim->ListPostionSetting(16);
    EXPECT_FLOAT_EQ(sim->m_SpringPnael->transform()->localPosition().y, top + P);
    // Rounding halves away from zero would give 3 for 2.5 rows and 4 for 3.5, so this first check
    // is the one that tells the two rules apart.
    EXPECT_EQ(sim->PostionToIndex(-2.5f * P), 2) << "halves go to the even row";
    EXPECT_EQ(sim->PostionToIndex(-3.5f * P), 4);
}

TEST_F(WorldMapTest, ACleardStageReplaysItsStarsWithInputLockedThenUnlocks) {
    // With 8 as the current stage, stage 7 is the last cleared one and the one whose stars replay.
    ASSERT_TRUE(BootOnSave(8));
    GameManager* gm = GameManager::Instance;
    gm->m_GameData->SSD_GetData(7).m_bestStartCnt = 2;
    StageItemManager* sim = List();
    // The two values that ask the map for a replay of stage 7 on its next entry; the checks below
    // expect both to be reset afterwards.
    sim->IsGameEndAction = true;
    sim->NowPlayEndStage = 7;
    // The map is already showing, so the state has to leave it first for the return to count as an
    // entry.
    gm->SetGameState(GAMESTATE::ThreeMatch);
    Frames(2);
    // Drops the sounds played so far, so that only those of the replay are counted.
    engine::Audio::Get().ClearEvents();
    gm->SetGameState(GAMESTATE::WorldMap);
    Frames(3);
    EXPECT_FALSE(gm->IsTouch) << "input is locked while the stars replay";
    Frames(70);
    int stars = 0;
    for (const auto& e : engine::Audio::Get().Events())
        stars += e.kind == engine::AudioEvent::Kind::Play && e.clip == "star_c";
    // Stage 7 has two stars, yet three sounds are expected: empty slots sound as well.
    EXPECT_EQ(stars, 3) << "one sound per star slot";
    EXPECT_TRUE(gm->IsTouch);
    EXPECT_FALSE(sim->IsGameEndAction);
    EXPECT_EQ(sim->NowPlayEndStage, 0);
    StageItem* item = sim->FindStageToStageIndex(7);
    ASSERT_NE(item, nullptr);
    int shown = 0;
    // The first child of each star slot is its lit picture, so the active ones give the number of
    // stars earned.
    for (auto* s : item->m_Stars) shown += s->transform()->children().front()->gameObject()->activeSelf();
    EXPECT_EQ(shown, 2);
    ASSERT_NE(sim->FindStageToStageIndex(8), nullptr);
    EXPECT_TRUE(sim->FindStageToStageIndex(8)->m_Select->activeSelf()) << "the next stage has the marker";
}

TEST_F(WorldMapTest, TheCloudsDriftAndWrapAroundWithoutAGap) {
    ASSERT_TRUE(BootOnSave(1));
    engine::Transform* sky = WorldMapUI::instance->transform()->Find("sky");
    ASSERT_NE(sky, nullptr);
    Sky* drift = sky->gameObject()->GetComponent<Sky>();
    ASSERT_NE(drift, nullptr);
    ASSERT_NE(drift->target, nullptr);
    engine::Transform* strip = drift->target->transform();
    const float x0 = strip->localPosition().x;
    Frames(120);
    const float x1 = strip->localPosition().x;
    EXPECT_GT(x1, x0) << "a falling texture offset moves the strip to the right";
    // However far it has moved, the two copies still cover the strip's width.
    drift->newOffest = -0.999f;
    // The offset was just set close to a whole turn, so these frames run near the point where the
    // strip wraps.
    Frames(30);
    const float x = strip->localPosition().x;
    // The strip may sit anywhere from 0 down to, but not including, minus one width. Above 0 the
    // left side would be bare, and at minus one width the picture is the same as at 0.
    EXPECT_LE(x, 0.0f);
    EXPECT_GT(x, -drift->target->width());
}

TEST_F(WorldMapTest, TheBackgroundChangesEveryTenStagesAndCycles) {
    ASSERT_TRUE(BootOnSave(1));
    WorldMapUI* bar = WorldMapUI::instance;
    // A list of three known names makes the expected cycle independent of the game's own
    // backgrounds.
    bar->m_backSpriteName = {"map_bg_1", "map_bg_2", "map_bg_3"};
    // Ten stages share a picture: 10 is still in the first group, 11 opens the second, and 31
    // opens the fourth, which wraps to the first name. Stage 0 also gets the first name.
    struct Case {
        int stage;
        const char* sprite;
    } cases[] = {{1, "map_bg_1"}, {10, "map_bg_1"}, {11, "map_bg_2"}, {31, "map_bg_1"}, {0, "map_bg_1"}};
    for (const Case& c : cases) {
        bar->SetBackground(c.stage);
        EXPECT_EQ(bar->m_background->sprite(), c.sprite) << c.stage;
    }
    bar->m_backSpriteName.clear();
    bar->SetBackground(12);  // an empty list shows nothing new and does not crash
}

// --- screenshots ------------------------------------------------------------------------------

class WorldMapShotTest : public WorldMapTest, public ::testing::WithParamInterface<int> {
protected:
    static std::filesystem::path ArtefactDir() {
        auto d = std::filesystem::path(CRUMBFALL_RESOURCES_DIR).parent_path() / "test-artifacts" / "ui";
        // Does nothing when the folder exists, so it can run before every shot.
        std::filesystem::create_directories(d);
        return d;
    }
    // The language becomes part of the file name, so the three runs do not overwrite each other's
    // pictures.
    std::string Lang() const { return GetParam() == 0 ? "ko" : GetParam() == 6 ? "ar" : "en"; }
    void Shot(const std::string& name) {
        // Draws the current state before saving. Pixel checks that follow look at this picture, so
        // take a shot after any change and before reading pixels.
        engine::RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight());
        const auto file = ArtefactDir() / (name + "_" + Lang() + ".png");
        EXPECT_TRUE(app->SaveScreenshot(file.string())) << file;
    }
    uint32_t Pixel(int x, int y) const {
        // Stays 0, which reads as black, if the pixel cannot be read.
        uint32_t px = 0;
        // A point off the screen gives the nearest edge pixel instead of an invalid read.
        SDL_Rect r{std::clamp(x, 0, app->screenWidth() - 1), std::clamp(y, 0, app->screenHeight() - 1), 1, 1};
        SDL_RenderReadPixels(app->renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        return px;
    }
    // The shifts of these three helpers match the ARGB8888 layout requested in Pixel.
    static int R(uint32_t p) { return int((p >> 16) & 255); }
    static int G(uint32_t p) { return int((p >> 8) & 255); }
    static int B(uint32_t p) { return int(p & 255); }
    engine::Vec3 ScreenOf(engine::Transform* t) const {
        return GameManager::Instance->m_uICamera->WorldToScreenPoint(t->position());
    }
    // Pixels inside a widget's screen rect close to a colour.
    int InkIn(engine::Widget* w, int r, int g, int b, int tolerance = 40) const {
        engine::Vec2 c[4];
        w->WorldCorners(c);
        engine::Camera* cam = GameManager::Instance->m_uICamera;
        // Corners 0 and 2 are diagonal opposites. Min and max below make the loops work whichever
        // way the screen's y axis runs.
        engine::Vec3 lo = cam->WorldToScreenPoint({c[0].x, c[0].y, 0});
        engine::Vec3 hi = cam->WorldToScreenPoint({c[2].x, c[2].y, 0});
        int n = 0;
        // Steps of two sample about a quarter of the pixels, so the result counts samples, not
        // area.
        for (int y = int(std::min(lo.y, hi.y)); y < int(std::max(lo.y, hi.y)); y += 2)
            for (int x = int(std::min(lo.x, hi.x)); x < int(std::max(lo.x, hi.x)); x += 2) {
                uint32_t p = Pixel(x, y);
                // The three channel differences are added before comparing. For 255,244,214 with
                // tolerance 60, a pixel of 240,230,200 differs by 43 and counts, while 230,220,190
                // differs by 73 and does not.
                n += std::abs(R(p) - r) + std::abs(G(p) - g) + std::abs(B(p) - b) < tolerance;
            }
        return n;
    }
    // A window is drawn: its frame's icing edge and its title's letters show.
    void ExpectWindowDrawn(BaseWindow* w, const std::string& name) {
        // A failed ASSERT leaves only this helper; the calling test carries on with its next
        // window.
        ASSERT_NE(w, nullptr) << name;
        Frames(20);
        Shot(name);
        engine::Transform* frame = w->transform()->Find("frame");
        ASSERT_NE(frame, nullptr);
        auto* sprite = frame->gameObject()->GetComponent<engine::UISprite>();
        engine::Vec2 c[4];
        sprite->WorldCorners(c);
        engine::Camera* cam = GameManager::Instance->m_uICamera;
        // The middle of the left edge, so the sample stays away from the frame's corners.
        engine::Vec3 left = cam->WorldToScreenPoint({c[0].x, (c[0].y + c[1].y) / 2, 0});
        const uint32_t edge = Pixel(int(left.x) + 4, int(left.y));
        EXPECT_GT(R(edge), 200) << name << ": strawberry icing on the frame's edge " << std::hex << edge;
        // Red alone would also accept white; the upper limit on green rules it out.
        EXPECT_LT(G(edge), 190) << name;
        // A window without a title label at this path skips the letter check.
        if (engine::UILabel* title = ui::FindLabel(w->gameObject(), "frame/title")) {
            EXPECT_GT(InkIn(title, 255, 244, 214, 60), 15) << name << ": the title shows its letters in " << Lang();
        }
        // The dim leaves no thin stripe of the bright map uncovered (a stretched full-screen
        // quad once did, a few pixels wide): a bright pixel between dark ones 4 px either side.
        for (int y : {150, app->screenHeight() - 3}) {
            auto bright = [&](int x) { return R(Pixel(x, y)) >= 200; };
            int stripes = 0;
            // Counts bright bands up to 7 pixels wide. In an 8 pixel band each pixel has a bright
            // one 4 to its left or right, so wider areas do not count. The loop's bounds keep both
            // neighbours on the screen.
            for (int x = 4; x + 4 < app->screenWidth(); ++x) stripes += bright(x) && !bright(x - 4) && !bright(x + 4);
            EXPECT_EQ(stripes, 0) << name << ": a stripe of undimmed pixels in row " << y;
        }
    }
};

TEST_P(WorldMapShotTest, TheMapTopBarMenuAndEveryWindowDraw) {
    // Stages 1 and 2 are cleared and 3 is current.
    ASSERT_TRUE(BootOnSave(3, GetParam()));
    WindowManager* wm = WindowManager::instance;
    Frames(30);

    // The first stages: faces of row 0 (strawberry) with the current stage's ring on stage 3.
    Shot("worldmap_top");
    StageItem* s1 = List()->FindStageToStageIndex(1);
    ASSERT_NE(s1, nullptr);
    engine::Vec3 p1 = ScreenOf(s1->transform());
    const uint32_t face = Pixel(int(p1.x) - 30, int(p1.y));
    // The margin of 30 rejects white and grey, where red and green are equal.
    EXPECT_GT(R(face), G(face) + 30) << "a pink face on stage 1 " << std::hex << face;
    // The top bar's strawberry strip above the coin figure.
    engine::Vec3 coins = ScreenOf(WorldMapUI::instance->m_myCoin->transform());
    const uint32_t bar = Pixel(int(coins.x), 4);
    EXPECT_GT(R(bar), 200) << std::hex << bar;
    EXPECT_GT(InkIn(WorldMapUI::instance->m_myCoin, 255, 255, 255, 60), 5) << "the coin figure shows";

    // The menu open: its exit entry stands 720 units above the menu button.
    auto* menu = engine::Scene::Current()->FindComponent<MenuManager>();
    ASSERT_NE(menu, nullptr);
    engine::GameObject* exitEntry = menu->m_OptionObjs.back();
    // The same call opens and closes the menu, so the second one below reverses this. Both need
    // frames for the entries to travel before positions or visibility are checked.
    menu->moveToOption();
    Frames(50);
    Shot("menu_open");
    EXPECT_NEAR(exitEntry->transform()->localPosition().y, 720, 0.5f);
    engine::Vec3 ex = ScreenOf(exitEntry->transform());
    const uint32_t door = Pixel(int(ex.x) - 6, int(ex.y));
    EXPECT_LT(G(door), 120) << "the exit entry's door shows " << std::hex << door;
    menu->moveToOption();
    Frames(50);
    EXPECT_FALSE(menu->m_Option->activeSelf()) << "the entries went in and the panel hid";

    // Each window of the meta game.
    auto* notice = wm->Open<NoticeWindow>(WindowIds::notice_window);
    ASSERT_NE(notice, nullptr);
    notice->notice_setting(ui::Text(199), nullptr);
    ExpectWindowDrawn(notice, "notice_window");
    // Closes each window before the next opens, so every shot and stripe check sees one window and
    // its dim.
    wm->CloseAll();
    auto* one = wm->Open<OneButtonWindow>(WindowIds::one_button_window);
    ASSERT_NE(one, nullptr);
    one->SetUIByCoin(288, 289, 500, nullptr);
    ExpectWindowDrawn(one, "one_button_window");
    wm->CloseAll();
    auto* two = wm->Open<TwoButtonWindow>(WindowIds::two_button_window);
    ASSERT_NE(two, nullptr);
    two->SetUI(288, 289, 3, "item_02", nullptr, nullptr);
    ExpectWindowDrawn(two, "two_button_window");
    wm->CloseAll();
    // These windows are drawn as they open, with no texts or prices set by the test.
    for (WindowIds id : {WindowIds::daily_reward_window, WindowIds::reserves_coin_window, WindowIds::game_quit_window,
                         WindowIds::rate_window, WindowIds::agreement_window}) {
        ExpectWindowDrawn(wm->Open(id), WindowIdName(id));
        wm->CloseAll();
        Frames(2);
    }
    // Loaded by path instead of opened by id, so the test calls OnInit itself before drawing it.
    engine::GameObject* giftObj = wm->Load("ui/special_gift_window");
    ASSERT_NE(giftObj, nullptr);
    auto* gift = giftObj->GetComponent<SpecialGiftWindow>();
    gift->OnInit();
    ExpectWindowDrawn(gift, "special_gift_window");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_P(WorldMapShotTest, TheMiddleOfTheListDraws) {
    // Far from both ends of the 300 stages, so the list has to scroll to bring the current one
    // into view.
    ASSERT_TRUE(BootOnSave(150, GetParam()));
    Frames(30);
    Shot("worldmap_middle");
    StageItem* current = List()->FindStageToStageIndex(150);
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->m_Select->activeSelf());
    StageItem* cleared = List()->FindStageToStageIndex(149);
    ASSERT_NE(cleared, nullptr);
    EXPECT_TRUE(cleared->m_StarObj->activeSelf());
    engine::Vec3 p = ScreenOf(current->transform());
    // Checked before the ink count, because reads off the screen are clamped to its edge and would
    // say nothing about the number.
    ASSERT_TRUE(p.y > 150 && p.y < app->screenHeight() - 150) << "stage 150 is in view at " << p.y;
    EXPECT_GT(InkIn(current->m_StageNum, 255, 255, 255, 80), 10) << "its number shows";
}

// Runs each screenshot test once per language number; the values must agree with those in Lang().
INSTANTIATE_TEST_SUITE_P(Languages, WorldMapShotTest, ::testing::Values(1, 0, 6),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // Test name suffixes may hold only letters, digits and underscores,
                             // and must differ from each other.
                             return std::string(i.param == 0 ? "Korean" : i.param == 6 ? "Arabic" : "English");
                         });

}  // namespace
