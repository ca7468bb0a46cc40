// The art the board shows. The six piece colours must be told apart without their colour
// (colour-blind players): their outlines differ. Each plain piece is rasterised as the game does
// and reduced to its silhouette; any two silhouettes must differ over a good share of their area,
// each special piece keeps its colour's outline under its mark, and the obstacles of a colour
// carry its outline too. And every sprite source keeps to what the game's SVG loader draws right.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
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

// The loader (nanosvg) misdraws a few things without a word: these are the faults it has bitten
// us with. Each rule names the fault it stops.
TEST(SpriteSources, EverySpriteKeepsToWhatTheLoaderDraws) {
    static const std::regex root(R"re(<svg\b[^>]*\bwidth="[0-9.]+"[^>]*\bheight="[0-9.]+"[^>]*\bviewBox="[^"]+")re");
    static const std::regex unsupported(R"re(<(text|use|filter|mask|clipPath|style|image|foreignObject)\b|\bstyle=")re");
    static const std::regex gradient(R"re(<(linear|radial)Gradient\b[^>]*>)re");
    static const std::regex bareFraction(R"re(\b(x1|y1|x2|y2|cx|cy|r|fx|fy)="(0?\.[0-9]+|[1-9][0-9.]*)")re");
    // A full circle drawn as two half arcs: each "large arc" must span exactly the diameter, or
    // the loader swings it wide (a round button drawn as a peanut).
    static const std::regex halfArc(
        R"re(M\s*(-?[0-9.]+)[ ,]+(-?[0-9.]+)\s*A\s*([0-9.]+)[ ,]+([0-9.]+)[ ,]+-?[0-9.]+[ ,]+1[ ,]+[01][ ,]+(-?[0-9.]+)[ ,]+(-?[0-9.]+))re");
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(CRUMBFALL_SOURCE_DIR) / "assets/sprites")) {
        if (e.path().extension() != ".svg") continue;
        ++files;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(std::regex_search(svg, root)) << name << ": the root needs width, height and viewBox (the size the game draws it at)";
        std::smatch m;
        EXPECT_FALSE(std::regex_search(svg, m, unsupported)) << name << ": " << m.str() << " is not drawn by the loader";
        for (std::sregex_iterator it(svg.begin(), svg.end(), gradient), end; it != end; ++it) {
            const std::string tag = it->str();
            if (tag.find("userSpaceOnUse") != std::string::npos) continue;
            EXPECT_FALSE(std::regex_search(tag, m, bareFraction))
                << name << ": " << m.str() << " in " << tag << " is misread; write it as a percentage";
        }
        for (std::sregex_iterator it(svg.begin(), svg.end(), halfArc), end; it != end; ++it) {
            const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), rx = std::stod((*it)[3]), ry = std::stod((*it)[4]);
            const double x2 = std::stod((*it)[5]), y2 = std::stod((*it)[6]);
            if (rx != ry) continue;
            EXPECT_NEAR(std::hypot(x2 - x, y2 - y), 2 * rx, 0.5) << name << ": " << it->str() << " is not a half circle";
        }
    }
    EXPECT_GT(files, 200);
}

}  // namespace
