#include "engine/res/SvgSize.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/res/Resources.h"

using engine::SvgHeaderSize;
using engine::SvgSize;

namespace {

// clang-format off
TEST(SvgSizeTest, TheRootElementsWidthAndHeightInPixels) {
    struct Case { const char* svg; int w, h; } cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="72" height="70" viewBox="0 0 72 70"><rect/></svg>)", 72, 70},
        {R"(<svg width='540px' height = '960px'></svg>)", 540, 960},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- art -->\n<!DOCTYPE svg>\n<svg\n  height=\"5\"\n  width=\"7.0\">", 7, 5},
        {R"(<svg stroke-width="3" data-width="9" width="12" height="4"/>)", 12, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.svg);
        std::optional<SvgSize> size = SvgHeaderSize(c.svg);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, c.w);
        EXPECT_EQ(size->height, c.h);
    }
}

// Whatever the header does not say plainly is left to the rasteriser.
TEST(SvgSizeTest, SizesItCannotReadPlainlyAreLeftToTheRasteriser) {
    const char* cases[] = {
        R"(<svg viewBox="0 0 72 72"></svg>)",                  // no width or height
        R"(<svg width="72"></svg>)",                           // no height
        R"(<svg width="50%" height="72"></svg>)",              // a percentage
        R"(<svg width="20mm" height="20mm"></svg>)",           // other units
        R"(<svg width="72.5" height="72"></svg>)",             // not a whole pixel
        R"(<svg width="0" height="72"></svg>)",
        R"(<svg width="-72" height="72"></svg>)",
        R"(<svg width="1e9" height="72"></svg>)",
        R"(<svg width="&w;" height="72"></svg>)",
        "<!DOCTYPE svg [<!ENTITY w \"72\">]><svg width=\"72\" height=\"72\"></svg>",
        R"(<html><svg width="72" height="72"></svg></html>)",  // not the root
        R"(<svg width="72" height="72)",                       // cut short
        R"(<svgx width="72" height="72">)",
        "<!-- never closed <svg width=\"72\" height=\"72\">",
        "",
        "not a document",
    };
    for (const char* svg : cases) {
        SCOPED_TRACE(svg);
        EXPECT_FALSE(SvgHeaderSize(svg).has_value());
    }
}
// clang-format on

// The atlas takes a sprite's size from its header instead of rasterising it: for every sprite
// the game ships, the header must say its size, and say the size the rasteriser gives.
TEST(SvgSizeTest, EveryShippedSpriteDeclaresTheSizeItRastersAt) {
    const std::filesystem::path dir = std::filesystem::path(CRUMBFALL_RESOURCES_DIR) / "sprites";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".svg") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::optional<std::string> text = engine::Resources::ReadWholeFile(entry.path());
        ASSERT_TRUE(text.has_value());
        std::optional<SvgSize> declared = SvgHeaderSize(*text);
        ASSERT_TRUE(declared.has_value());
        SDL_RWops* rw = SDL_RWFromConstMem(text->data(), int(text->size()));
        SDL_Surface* raster = IMG_LoadSizedSVG_RW(rw, 0, 0);
        SDL_RWclose(rw);
        ASSERT_NE(raster, nullptr);
        EXPECT_EQ(declared->width, raster->w);
        EXPECT_EQ(declared->height, raster->h);
        SDL_FreeSurface(raster);
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

}  // namespace
