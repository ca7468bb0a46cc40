// The editor scene through the real pointer and key path: what it draws (checked by pixels),
// painting by mouse, and Play: the stage on screen is saved, played by the game, and the editor
// comes back with it unchanged.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "game/app/Bot.h"
#include "game/app/GameApp.h"
#include "game/app/SceneHost.h"
#include "game/core/DataManager.h"
#include "game/core/SceneSwitch.h"
#include "game/editor/EditorScene.h"
#include "game/editor/EditorTestRun.h"
#include "game/match/MatchManager.h"
#include "game/ui/GameContinueWindow.h"
#include "game/ui/GameResultWindow.h"
#include "support/PlayFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::Input;
using engine::PointerButton;
using engine::Vec2;

// Drives the editor as a user would, by injected pointer and key events, and judges it by pixels,
// by the edited stage and by the file on disk. A test first writes stage 7 with WriteFixture and
// hands the path to StartHost, which builds the editor scene; the click, drag and pixel helpers
// need that scene to exist. They find their targets through the editor's camera, so a click lands
// where the object is drawn. Play destroys the editor scene and a later one replaces it, so
// pointers into it must be fetched again.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class EditorSceneTest : public testsupport::PlayFixture {
protected:
    // The pending scene switch and the editor's hand-off are reached through static calls and
    // outlive a test, so both are emptied here and again in TearDown. The fixed screen size keeps
    // the sampled points the same from run to run.
    void SetUp() override {
        PlayFixture::SetUp();
        app->SetScreenSize(1280, 800);
        SceneSwitch::Take();
        EditorHandOff::Get() = {};
    }
    void TearDown() override {
        SceneSwitch::Take();
        EditorHandOff::Get() = {};
        PlayFixture::TearDown();
    }

    // A stage source in the data folder: stage 1 with a hole, a block, a red bomb and a cake.
    fs::path WriteFixture() {
        std::optional<Stage> s = DataManager::FromText<Stage>(ReadAll(fs::path(CRUMBFALL_SOURCE_DIR) / "assets/stages/A/1.txt"));
        EXPECT_TRUE(s);
        // The whole panel list is replaced here, while cell 40 gets its block pushed on top of the
        // panels it already has. Item and colour are cleared too, so the hole holds no piece.
        s->panels[0].listinfo = {PanelData{PanelType::Default_Empty, -1, 0, {}}};
        s->items[0] = ItemType::None;
        s->colors[0] = ColorType::None;
        s->panels[40].listinfo.push_back(PanelData{PanelType::Fixed_Block, 1, 0, {}});
        s->items[40] = ItemType::None;
        s->items[20] = ItemType::Bomb;
        s->colors[20] = ColorType::RED;
        // The tests expect m_Stage to be 7 once this file is open, so the name and those checks
        // must change together.
        const fs::path file = dataDir / "stages" / "7.txt";
        fs::create_directories(file.parent_path());
        std::string error;
        EXPECT_TRUE(DataManager::SaveToFile(file, *s, &error)) << error;
        return file;
    }

    // Calls the scene's builder directly instead of asking for a scene switch, so the editor
    // exists at once. A failed ASSERT leaves only this helper, and the calling test carries on.
    void StartHost(const fs::path& file) {
        engine::AppConfig cfg;
        cfg.resourcesDir = CRUMBFALL_RESOURCES_DIR;
        crumbfall::Options opts;
        opts.editor = true;
        opts.editorFile = file.string();
        host = crumbfall::AddEditorScenes(cfg, opts);
        host->current = "EditorMode";
        host->builders["EditorMode"]();
        ASSERT_TRUE(EditorScene::Instance);
        Frames(2);
    }

    // Looked up on each call because the camera goes away with its scene; a stored pointer would
    // dangle after a test run.
    engine::Camera* EditorCamera() const {
        return EditorScene::Instance->gameObject()->transform()->Find("EditorCamera")->gameObject()->GetComponent<engine::Camera>();
    }
    Vec2 ScreenOf(engine::Transform* t, engine::Vec3 local = {0, 0, 0}) const {
        engine::Vec3 s = EditorCamera()->WorldToScreenPoint(t->TransformPoint(local));
        return {s.x, s.y};
    }
    // A cell's origin is its top left corner and y points up, so 40 right and 40 down is the
    // middle.
    Vec2 CellCentre(int i) const { return ScreenOf(EditorScene::Instance->CellObject(i)->transform(), {40, -40, 0}); }

    // Reads what was last drawn, so call Render first. The pitch of 4 is one ARGB pixel, and a
    // failed read returns 0 besides failing the test.
    uint32_t Pixel(Vec2 p) const {
        uint32_t px = 0;
        SDL_Rect r{int(p.x), int(p.y), 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(app->renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0) << SDL_GetError();
        return px;
    }
    // With ARGB8888, shift 16 gives red, 8 green and 0 blue.
    static int C(uint32_t px, int shift) { return int((px >> shift) & 255); }
    void Render() { engine::RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight()); }

    // Move, press and release each get a frame of their own, so the editor sees them as separate
    // steps.
    void ClickAt(Vec2 p, PointerButton b = PointerButton::Left) {
        Input::Get().InjectPointerMove(p);
        Frames(1);
        Input::Get().InjectPointerDown(p, b);
        Frames(1);
        Input::Get().InjectPointerUp(p, b);
        Frames(1);
    }
    // Needs at least one cell. The pointer jumps from centre to centre, so cells lying between two
    // listed ones are not visited; list neighbours to paint an unbroken line.
    void DragOver(std::vector<int> cells, PointerButton b = PointerButton::Left) {
        Input::Get().InjectPointerMove(CellCentre(cells[0]));
        Frames(1);
        Input::Get().InjectPointerDown(CellCentre(cells[0]), b);
        Frames(1);
        for (size_t k = 1; k < cells.size(); ++k) {
            Input::Get().InjectPointerMove(CellCentre(cells[k]));
            Frames(1);
        }
        Input::Get().InjectPointerUp(CellCentre(cells.back()), b);
        Frames(1);
    }
    // Opens palette button k's list with a right click and picks its brush j.
    void PickBrush(int k, int j) {
        EditorScene* es = EditorScene::Instance;
        ClickAt(ScreenOf(es->PaletteButtonObject(k)->transform()), PointerButton::Right);
        ASSERT_TRUE(es->PaletteListObject(k)->activeSelf());
        ClickAt(ScreenOf(es->PaletteListObject(k)->transform()->GetChild(j)));
        EXPECT_FALSE(es->PaletteListObject(k)->activeSelf());
    }

    SceneHost* host = nullptr;
};

TEST_F(EditorSceneTest, ShowsTheStageAndAnOpenPaletteList) {
    StartHost(WriteFixture());
    EditorScene* es = EditorScene::Instance;
    EditorManager& ed = *es->editor;
    ASSERT_EQ(ed.m_Stage, 7);
    ASSERT_EQ(ed.CSD->items[20], ItemType::Bomb);

    Render();
    // Sampled while the list is still closed, at the place where its brush 3 will appear, to
    // compare with the same point after opening.
    const uint32_t listPlaceBefore = Pixel(ScreenOf(es->PaletteListObject(0)->transform()->GetChild(3)));
    ClickAt(ScreenOf(es->PaletteButtonObject(0)->transform()), PointerButton::Right);
    ASSERT_TRUE(ed.palette()->buttons[0]->m_ShowExtention);
    Frames(1);
    Render();
    EXPECT_TRUE(app->SaveScreenshot((dataDir / "editor.png").string()));
    if (const char* keep = std::getenv("CRUMBFALL_KEEP_SCREENSHOTS")) fs::copy_file(dataDir / "editor.png", fs::path(keep) / "editor.png", fs::copy_options::overwrite_existing);

    // The red bomb is red, the random pieces are not; the hole shows no floor; the block hides
    // its floor; the open list draws its brushes where the screen was empty before.
    const uint32_t bomb = Pixel(CellCentre(20));
    // Red must lead green by more than 60 of 255: 200 against 100 passes, 150 against 120 does
    // not.
    EXPECT_GT(C(bomb, 16), C(bomb, 8) + 60) << std::hex << bomb;
    // Taken near the corner, away from the piece in the middle, so the floor decides the
    // comparison.
    const Vec2 floorCorner = ScreenOf(es->CellObject(1)->transform(), {10, -10, 0});
    const Vec2 holeCorner = ScreenOf(es->CellObject(0)->transform(), {10, -10, 0});
    EXPECT_NE(Pixel(floorCorner), Pixel(holeCorner)) << "the empty cell shows no floor";
    EXPECT_NE(Pixel(CellCentre(40)), Pixel(CellCentre(39))) << "the block covers its cell";
    const uint32_t listPlaceAfter = Pixel(ScreenOf(es->PaletteListObject(0)->transform()->GetChild(3)));
    EXPECT_NE(listPlaceAfter, listPlaceBefore);
    // Brush 1 of the first button is the red piece.
    const uint32_t red = Pixel(ScreenOf(es->PaletteListObject(0)->transform()->GetChild(1)));
    EXPECT_GT(C(red, 16), C(red, 8) + 60) << std::hex << red;
}

TEST_F(EditorSceneTest, PaintsByMouseAndPlaysTheStageOnScreenThenComesBack) {
    const fs::path file = WriteFixture();
    StartHost(file);
    EditorManager* ed = EditorScene::Instance->editor.get();

    PickBrush(0, 3);  // a green piece
    DragOver({60, 61, 62});
    for (int i : {60, 61, 62}) EXPECT_EQ(ed->CSD->colors[size_t(i)], ColorType::GREEN) << i;
    ed->isControl = false;
    ClickAt(CellCentre(62), PointerButton::Right);  // erased back to a random piece
    EXPECT_EQ(ed->CSD->colors[62], ColorType::Rnd);
    ASSERT_TRUE(ed->IsDirty());
    // A copy by value, because the editor and its stage are destroyed when the game scene is
    // built.
    const Stage edited = *ed->CSD;

    Input::Get().InjectKeyPress(engine::Key::KeypadEnter);
    Frames(1);
    // The host may already have acted on the switch within that frame, so a missing editor counts
    // as success too. The message reads ed only on failure, when the scene is still there.
    ASSERT_TRUE(SceneSwitch::IsPending() || !EditorScene::Instance) << ed->m_Status;
    const std::string onDisk = ReadAll(file);
    std::optional<Stage> saved = DataManager::FromText<Stage>(onDisk);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->colors[60], ColorType::GREEN);

    // The host tears the editor down and builds the game with the test run.
    for (int i = 0; i < 900 && !(EditorTestRun::Instance && EditorTestRun::Instance->started()); ++i) Frames(1);
    ASSERT_TRUE(EditorTestRun::Instance && EditorTestRun::Instance->started());
    EXPECT_FALSE(EditorScene::Instance);
    MatchManager* mm = MatchManager::Instance;
    ASSERT_TRUE(mm && mm->m_CSD);
    EXPECT_EQ(mm->m_StageIndex, 7);
    EXPECT_EQ(mm->m_CSD->colors[60], ColorType::GREEN) << "the game plays the edited stage";

    // The bot plays it to its end; the end window's exit brings the editor back.
    Bot* bot = engine::GameObject::Create("Bot")->AddComponent<Bot>();
    bot->stage = 7;
    bot->Begin();
    for (int i = 0; i < 60 * 60 * 10 && !bot->done; ++i) Frames(1);
    ASSERT_TRUE(bot->done);
    EXPECT_TRUE(bot->result.result == "clear" || bot->result.result == "fail") << bot->result.ToJson();
    for (int i = 0; i < 900 && !EditorScene::Instance; ++i) {
        // The exit of whichever end window shows (the result window's waits for its stars).
        if (i % 30 == 10 && WindowManager::instance) {
            if (auto* r = WindowManager::instance->GetWindow<GameResultWindow>(WindowIds::game_result_window);
                r && r->gameObject()->activeSelf())
                r->PlayExit();
            if (auto* o = WindowManager::instance->GetWindow<GameOverWindow>(WindowIds::game_over_window);
                o && o->gameObject()->activeSelf())
                o->GameOverExit();
        }
        Frames(1);
    }
    ASSERT_TRUE(EditorScene::Instance) << "back in the editor";
    Frames(2);
    ed = EditorScene::Instance->editor.get();
    ed->ToggleBoxSave();
    EXPECT_TRUE(*ed->CSD == edited) << "the stage comes back as it was";
    EXPECT_EQ(ed->m_Stage, 7);
    EXPECT_FALSE(ed->IsDirty());
    // Byte for byte the file that Play wrote: coming back neither marks the stage as changed nor
    // writes it differently.
    EXPECT_EQ(ReadAll(file), onDisk);
}

TEST_F(EditorSceneTest, TheBackKeyEndsATestRunAndAsksBeforeQuittingWithChanges) {
    StartHost(WriteFixture());
    EditorManager* ed = EditorScene::Instance->editor.get();
    ed->PlayGame();
    for (int i = 0; i < 900 && !(EditorTestRun::Instance && EditorTestRun::Instance->started()); ++i) Frames(1);
    ASSERT_TRUE(EditorTestRun::Instance && EditorTestRun::Instance->started());
    // During a test run the back key must lead to the editor and not out of the program, hence the
    // check on quitRequested below.
    Input::Get().InjectBack();
    for (int i = 0; i < 30 && !EditorScene::Instance; ++i) Frames(1);
    ASSERT_TRUE(EditorScene::Instance);
    EXPECT_FALSE(app->quitRequested());

    // This is a new editor; the pointer from before the run is dead.
    ed = EditorScene::Instance->editor.get();
    // One painted cell is enough to make the stage dirty, which turns the next back key into a
    // question.
    ed->SetSelectComp(CompManager::GetItemComp(ItemType::Bomb, ColorType::BLUE));
    ClickAt(CellCentre(30));
    ASSERT_TRUE(ed->IsDirty());
    Input::Get().InjectBack();
    Frames(2);
    ASSERT_TRUE(ed->m_Question);
    EXPECT_TRUE(EditorScene::Instance->QuestionObject()->activeSelf());
    // Answering No has to close the question and leave the program running.
    ClickAt(ScreenOf(EditorScene::Instance->ButtonObject("No")->transform()));
    EXPECT_FALSE(ed->m_Question);
    EXPECT_FALSE(app->quitRequested());
}

}  // namespace
