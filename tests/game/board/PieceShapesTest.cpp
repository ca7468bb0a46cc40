// The six piece colours must be told apart without their colour (colour-blind players): their
// outlines differ. Each plain piece is rasterised as the game does and reduced to its silhouette;
// any two silhouettes must differ over a good share of their area, and each special piece keeps
// its colour's outline under its mark.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/board/PanelManager.h"

namespace {

constexpr int kSize = 70;
const std::array<const char*, 6> kColours = {"red", "yellow", "green", "blue", "purple", "orange"};

// A packed sprite drawn at size x size pixels, as ARGB; empty when it does not load.
std::vector<uint32_t> Raster(const std::string& sprite, int size) {
    const std::filesystem::path p = std::filesystem::path(CRUMBFALL_RESOURCES_DIR) / "sprites" / (sprite + ".svg");
    std::ifstream in(p, std::ios::binary);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> px;
    if (svg.empty()) return px;
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, size, size);
    SDL_RWclose(rw);
    if (!raw) return px;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return px;
    px.resize(size_t(s->w * s->h));
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) px[size_t(y * s->w + x)] = row[x];
    }
    SDL_FreeSurface(s);
    return px;
}

// The opaque pixels of a sprite drawn at its 70-unit size (alpha above half).
std::vector<bool> Silhouette(const std::string& sprite) {
    std::vector<bool> mask;
    for (uint32_t p : Raster(sprite, kSize)) mask.push_back((p >> 24) > 128);
    return mask;
}

// The share of the two shapes' union that only one of them covers.
double Difference(const std::vector<bool>& a, const std::vector<bool>& b) {
    int onlyOne = 0, either = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        onlyOne += a[i] != b[i];
        either += a[i] || b[i];
    }
    return either ? double(onlyOne) / either : 0.0;
}

int Area(const std::vector<bool>& m) {
    int n = 0;
    for (bool v : m) n += v;
    return n;
}

TEST(PieceShapes, EveryTwoPieceColoursHaveDifferentOutlines) {
    std::vector<std::vector<bool>> shapes;
    for (const char* c : kColours) {
        shapes.push_back(Silhouette(std::string("piece_") + c));
        ASSERT_EQ(shapes.back().size(), size_t(kSize * kSize)) << c << " does not load";
        // A piece fills a fair part of its box: neither a speck nor a plain square.
        EXPECT_GT(Area(shapes.back()), kSize * kSize * 35 / 100) << c;
        EXPECT_LT(Area(shapes.back()), kSize * kSize * 90 / 100) << c;
    }
    for (size_t i = 0; i < shapes.size(); ++i)
        for (size_t j = i + 1; j < shapes.size(); ++j)
            EXPECT_GT(Difference(shapes[i], shapes[j]), 0.12) << kColours[i] << " and " << kColours[j] << " have nearly one outline";
}

TEST(PieceShapes, SpecialPiecesKeepTheirColoursOutline) {
    // The line pieces' arrows reach past the outline by design; the rest sit inside it.
    for (const char* c : kColours) {
        const std::vector<bool> plain = Silhouette(std::string("piece_") + c);
        ASSERT_FALSE(plain.empty()) << c;
        for (const char* kind : {"bomb", "butterfly", "chameleon"}) {
            const std::string name = std::string("piece_") + c + "_" + kind;
            const std::vector<bool> special = Silhouette(name);
            ASSERT_FALSE(special.empty()) << name;
            EXPECT_LT(Difference(plain, special), 0.06) << name << " lost its colour's outline";
        }
    }
}

// The cracker and the ring are tinted with the colour of the pieces that break them; each
// colour's picture also carries that colour's outline, so no two colours' pictures are alike.
TEST(PieceShapes, ColouredObstaclesShowTheirColoursOutline) {
    for (PanelType type : {PanelType::Cracker, PanelType::Ring}) {
        const std::vector<std::string> sprites = PanelManager::SpriteList(type);
        ASSERT_EQ(sprites.size(), 6u);
        std::vector<std::vector<uint32_t>> pictures;
        for (const std::string& name : sprites) {
            pictures.push_back(Raster(name, 72));
            ASSERT_EQ(pictures.back().size(), size_t(72 * 72)) << name << " does not load";
        }
        for (size_t i = 0; i < pictures.size(); ++i)
            for (size_t j = i + 1; j < pictures.size(); ++j) {
                int differ = 0;
                for (size_t k = 0; k < pictures[i].size(); ++k) differ += pictures[i][k] != pictures[j][k];
                EXPECT_GT(differ, 72 * 72 * 3 / 100) << sprites[i] << " and " << sprites[j] << " look alike";
            }
    }
}

}  // namespace
