// A stage rendered headless through the software renderer: each of its 81 cells shows its
// floor and its piece where the cell is on screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/core/GameManager.h"
#include "game/match/MatchManager.h"
#include "game/ui/WindowManager.h"
#include "support/PlayFixture.h"

namespace {

class BoardScreenshotTest : public testsupport::PlayFixture {
protected:
    uint32_t Pixel(int x, int y) const {
        uint32_t px = 0;
        SDL_Rect r{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(app->renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0) << SDL_GetError();
        return px;
    }
    static int Channel(uint32_t px, int shift) { return int((px >> shift) & 255); }
    // The hue of a pixel in degrees, or -1 for a grey one.
    static float Hue(uint32_t px) {
        const float r = Channel(px, 16) / 255.0f, g = Channel(px, 8) / 255.0f, b = Channel(px, 0) / 255.0f;
        const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
        if (d < 0.12f) return -1;
        float h = hi == r ? std::fmod((g - b) / d + 6.0f, 6.0f) : hi == g ? (b - r) / d + 2.0f : (r - g) / d + 4.0f;
        return h * 60.0f;
    }
    // The piece colour whose body hue lies nearest (the pieces' mid gradient stops).
    static ColorType NearestPieceColour(float hue) {
        const std::pair<ColorType, float> kBody[] = {{ColorType::RED, 356},   {ColorType::ORANGE, 28},
                                                    {ColorType::YELLOW, 47}, {ColorType::GREEN, 119},
                                                    {ColorType::BLUE, 211},  {ColorType::PURPLE, 274}};
        ColorType best = ColorType::None;
        float bestD = 1e9f;
        for (auto [c, h] : kBody) {
            const float d = std::min(std::fabs(hue - h), 360.0f - std::fabs(hue - h));
            if (d < bestD) bestD = d, best = c;
        }
        return best;
    }
};

TEST_F(BoardScreenshotTest, EveryCellOfAStageShowsItsPieceOnItsFloor) {
    BuildPlayScene(PlaySceneOptions{true});
    GameManager::Instance->m_Agreement = false;
    for (int i = 0; i < 600 && !GameManager::Instance->m_startupDone; ++i) Frames(1);
    ASSERT_TRUE(GameManager::Instance->m_startupDone);
    MatchManager* mm = MatchManager::Instance;
    mm->StartGame(1);
    ASSERT_TRUE(mm->m_CSD.has_value()) << mm->m_loadError;
    if (WindowManager::instance) WindowManager::instance->CloseAll();
    mm->SetMatchState(MatchState::Playing);
    for (int i = 0; i < 600; ++i) {
        Frames(1);
        if (mm->m_StepType == StepType::Wait) break;
    }
    ASSERT_EQ(mm->m_StepType, StepType::Wait);
    Frames(90);  // the arrows of the start fade and every piece has grown to its size

    engine::Camera* cam = GameManager::Instance->m_matchCamera;
    ASSERT_NE(cam, nullptr);
    engine::RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight());
    const std::string png = (dataDir / "board.png").string();
    EXPECT_TRUE(app->SaveScreenshot(png));

    const uint32_t background = 0xFF000000u | (uint32_t(cam->backgroundColor.r * 255 + 0.5f) << 16) |
                                (uint32_t(cam->backgroundColor.g * 255 + 0.5f) << 8) |
                                uint32_t(cam->backgroundColor.b * 255 + 0.5f);
    int shown = 0, coloured = 0;
    uint32_t floorOf[2] = {0, 0};  // a corner of the first even and the first odd cell
    int offPattern = 0;
    auto distance = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift : {16, 8, 0}) d += std::abs(int(Channel(a, shift)) - int(Channel(b, shift)));
        return d;
    };
    for (Board* b : mm->m_ListBoard) {
        ASSERT_NE(b->m_item, nullptr) << b->X << "," << b->Y;
        const engine::Vec3 centre = cam->WorldToScreenPoint(b->GetBoardPos());
        const float quarter = 0.72f * cam->pixelsPerUnit() * 0.25f;
        const int cx = int(centre.x), cy = int(centre.y);
        ASSERT_TRUE(cx > 0 && cy > 0 && cx < app->screenWidth() && cy < app->screenHeight()) << b->X << "," << b->Y;
        // Around the centre the piece shows: not the floor's pale cream, not the background.
        int pieceDots = 0;
        uint32_t mid = 0;
        for (auto [dx, dy] : {std::pair{0.0f, 0.4f}, {0.4f, 0.0f}, {0.0f, -0.4f}, {-0.4f, 0.0f}, {0.0f, 0.0f}}) {
            mid = Pixel(int(centre.x + dx * quarter), int(centre.y + dy * quarter));
            const bool pale = Channel(mid, 16) > 225 && Channel(mid, 8) > 200 && Channel(mid, 0) > 170;
            pieceDots += !pale && mid != background;
        }
        EXPECT_GE(pieceDots, 3) << "cell " << b->X << "," << b->Y << " shows no piece: " << std::hex << mid;
        // ... in the piece's own colour: the most common colour among the body samples.
        std::map<ColorType, int> votes;
        for (auto [dx, dy] : {std::pair{0.0f, 0.5f}, {0.5f, 0.0f}, {-0.5f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.3f}}) {
            const float h = Hue(Pixel(int(centre.x + dx * quarter), int(centre.y + dy * quarter)));
            if (h >= 0) ++votes[NearestPieceColour(h)];
        }
        ColorType shownColour = ColorType::None;
        for (auto [c, n] : votes)
            if (shownColour == ColorType::None || n > votes[shownColour]) shownColour = c;
        EXPECT_EQ(shownColour, b->m_item->m_Color) << "cell " << b->X << "," << b->Y << " shows another colour";
        coloured += shownColour == b->m_item->m_Color;
        // A corner of the cell shows the floor, not the background.
        const uint32_t corner = Pixel(int(centre.x - quarter * 1.3f), int(centre.y - quarter * 1.3f));
        EXPECT_NE(corner, background) << "cell " << b->X << "," << b->Y << " has no floor";
        // The floor alternates its two tiles like a checkerboard.
        // Sampled at the very edge of the tile, clear of its pattern and of the piece.
        const uint32_t edge = Pixel(int(centre.x - quarter * 1.9f), int(centre.y - quarter * 1.9f));
        const int parity = (b->X + b->Y) % 2;
        if (!floorOf[parity] && b->X > 0 && b->Y > 0) floorOf[parity] = edge;
        // Cells on the field's edge have the frame over that corner.
        const bool framed = b->X == 0 || b->Y == 0 || !mm->GetBoard(b->X - 1, b->Y - 1) ||
                            mm->GetBoard(b->X - 1, b->Y - 1)->IsEmptyPanel();
        if (!framed && floorOf[1 - parity] && distance(edge, floorOf[parity]) > distance(edge, floorOf[1 - parity]))
            ++offPattern;
        shown += pieceDots >= 3;
    }
    EXPECT_EQ(shown, 81);
    EXPECT_EQ(coloured, 81);
    EXPECT_EQ(offPattern, 0);
    EXPECT_NE(floorOf[0], floorOf[1]) << "the two floor tiles look the same";

    // A piece above the top row (where new pieces come in from) is hidden by the edge mask;
    // half-way in, its lower half shows on the field.
    Item* top = mm->GetBoard(4, 0)->m_item;
    ASSERT_NE(top, nullptr);
    const engine::Vec3 home = top->transform()->position();
    const float pitch = 0.72f * cam->pixelsPerUnit();
    const engine::Vec3 homeOnScreen = cam->WorldToScreenPoint(home);
    const int x = int(homeOnScreen.x);
    auto yAt = [&](float cells) { return int(homeOnScreen.y - pitch * cells); };  // cells above home
    auto renderWithLift = [&](float lift) {
        top->transform()->SetPosition({home.x, home.y + lift, home.z});
        engine::RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight());
    };
    const uint32_t overField = Pixel(x, yAt(1.0f)), overEdge = Pixel(x, yAt(0.7f));  // no piece there yet
    renderWithLift(0.72f);
    EXPECT_EQ(Pixel(x, yAt(1.0f)), overField) << "a piece above the field shows";
    const uint32_t floorBelowEdge = Pixel(x, yAt(0.3f));  // the piece is away: the top cell's floor
    renderWithLift(0.36f);
    EXPECT_EQ(Pixel(x, yAt(0.7f)), overEdge) << "the upper half of a piece coming in shows";
    EXPECT_NE(Pixel(x, yAt(0.3f)), floorBelowEdge) << "the lower half of a piece coming in is hidden";
    top->transform()->SetPosition(home);
}

}  // namespace
