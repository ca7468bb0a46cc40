// Lays a styled text out in a box: line feeds, word wrap at the box width, shrink to fit,
// alignment, right-to-left lines while the Arabic flag is set, and link regions.
//
// Units: a font size of n draws text n units high (one unit = one pixel of the font at that
// size). Positions are relative to the box's lower-left corner, y up.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/text/Font.h"
#include "engine/text/Markup.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };
enum class TextVerticalAlignment { Top, Middle, Bottom };
enum class TextOverflow {
    ShrinkContent,  // wrap at the width; the size goes down until every line fits the box
    ClampContent,   // wrap at the width; lines below the box are left out
    ResizeFreely,   // no wrap (line feeds only); the box takes the text's size
    ResizeHeight,   // wrap at the width; the box's height takes the text's height
};

struct TextStyle {
    const Font* font = nullptr;
    int fontSize = 30;
    int minFontSize = 1;  // shrinking stops here
    TextAlignment alignment = TextAlignment::Center;
    TextVerticalAlignment verticalAlignment = TextVerticalAlignment::Middle;
    TextOverflow overflow = TextOverflow::ShrinkContent;
    Vec2 box{200, 50};
    float spacingX = 0, spacingY = 0;
    bool multiLine = true;     // false: no word wrap (line feeds still break)
    bool rightToLeft = false;  // shape and reorder right-to-left paragraphs (the Arabic flag)
};

struct LaidGlyph {
    FontFace* face = nullptr;
    char32_t cp = 0;
    int index = 0;  // in StyledText::chars
    int line = 0;
    float penX = 0, baseline = 0, advance = 0;
    std::optional<Color> color;  // markup colour, nullopt: the label's
    int link = -1;
};

struct LaidLine {
    float baseline = 0;
    float x0 = 0, x1 = 0;  // ink extent of the pen run
    float top = 0, bottom = 0;
};

struct LinkRegion {
    int link = -1;
    Rect rect;  // lower-left corner and size, box units
};

struct TextLayoutResult {
    std::vector<LaidGlyph> glyphs;  // drawn order: line by line, left to right
    std::vector<LaidLine> lines;
    std::vector<LinkRegion> links;
    int size = 0;      // font size used (after shrinking)
    Vec2 box;          // the box (changed by the resize modes)
    Vec2 extent;       // width of the widest line, height of the lines
    bool fits = true;  // every line fits the box
};

TextLayoutResult LayoutText(const StyledText& text, const TextStyle& style);

// Whether a line may break between these two characters (CJK ideographs and kana break
// anywhere but before closing punctuation and after opening one).
bool CanBreakBetween(char32_t before, char32_t after);
// Characters that take no room and draw nothing (bidi controls, joiners, ligature filler).
bool IsInvisibleControl(char32_t cp);

}  // namespace engine
