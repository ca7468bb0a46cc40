// Reading a rendered frame back and checking that a label's glyphs were really drawn: every
// character is provided by some face of the label's font chain (no missing-glyph boxes), and
// every glyph quad has ink on screen.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/text/Font.h"
#include "engine/text/TextLabel.h"

namespace testsupport {

struct Frame {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // ARGB

    static Frame Read(SDL_Renderer* r, int w, int h) {
        Frame f;
        f.w = w;
        f.h = h;
        f.px.resize(size_t(w) * size_t(h));
        EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, f.px.data(), w * 4), 0)
            << SDL_GetError();
        return f;
    }
    // Pixels in [x0, x1) × [y0, y1) that pass the test.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(uint32_t)>& test) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
                n += test(px[size_t(y) * size_t(w) + size_t(x)]);
        return n;
    }
    // Bright pixels (the text is drawn white on black).
    int Ink(int x0, int y0, int x1, int y1) const {
        return Count(x0, y0, x1, y1, [](uint32_t p) {
            return ((p >> 16) & 255) > 96 && ((p >> 8) & 255) > 96 && (p & 255) > 96;
        });
    }
};

// Every character of the label's text (without markup and spaces) has a face in the chain.
inline void ExpectNoMissingGlyphs(const engine::TextLabel& label) {
    ASSERT_NE(label.font(), nullptr);
    for (const engine::StyledChar& c : label.styled().chars) {
        if (c.cp == U' ' || c.cp == U'\n') continue;
        EXPECT_TRUE(label.font()->Provides(c.cp))
            << "no face of " << label.font()->name() << " has U+" << std::hex << uint32_t(c.cp);
    }
}

// Each glyph quad (mapped to screen pixels by `toPixel`) has ink under it; returns the total.
inline int ExpectEveryGlyphInked(const engine::TextLabel& label, const Frame& f,
                                 const std::function<engine::Vec2(engine::Vec2)>& toPixel) {
    int total = 0;
    EXPECT_FALSE(label.glyphQuads().empty());
    for (const engine::GlyphQuad& q : label.glyphQuads()) {
        const engine::Vec2 a = toPixel(q.v[1]), b = toPixel(q.v[3]);  // top-left, bottom-right
        const int x0 = int(std::floor(std::min(a.x, b.x))), x1 = int(std::ceil(std::max(a.x, b.x)));
        const int y0 = int(std::floor(std::min(a.y, b.y))), y1 = int(std::ceil(std::max(a.y, b.y)));
        const int ink = f.Ink(x0, y0, x1, y1);
        EXPECT_GT(ink, 0) << "glyph U+" << std::hex << uint32_t(q.cp) << " drew nothing";
        total += ink;
    }
    return total;
}

// The centre x of the quad of a logical character (its index in the text without markup).
inline float QuadCentreX(const engine::TextLabel& label, int charIndex) {
    for (const engine::GlyphQuad& q : label.glyphQuads())
        if (q.charIndex == charIndex) return (q.v[0].x + q.v[2].x) * 0.5f;
    ADD_FAILURE() << "no quad for character " << charIndex;
    return 0;
}

// Index of the last character of the text that is a right-to-left letter.
inline int LastRtlLetter(const engine::TextLabel& label) {
    const auto& chars = label.styled().chars;
    for (int i = int(chars.size()) - 1; i >= 0; --i)
        if (chars[size_t(i)].cp >= 0x0600 && chars[size_t(i)].cp <= 0x06FF) return i;
    return -1;
}

}  // namespace testsupport
