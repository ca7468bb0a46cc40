// The label markup.
//
//   [rrggbb] or [rrggbbaa]   following text in that colour (hex digits, any case); colours nest
//   [-]                      back to the colour before the last one (nothing when none is open)
//   [url=address] … [/url]   following text is a link to the address (a new [url=…] ends the
//                            open link; an unclosed link runs to the end of the text)
//
// Any other bracket is text, as are unfinished tags.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct StyledChar {
    char32_t cp = 0;
    // Colour of the markup around the character; nullopt: the label's own colour.
    std::optional<Color> color;
    int link = -1;  // index into StyledText::links, -1: none
};

struct StyledText {
    std::vector<StyledChar> chars;
    std::vector<std::string> links;
    // The text without markup (UTF-8).
    std::string Plain() const;
};

StyledText ParseMarkup(std::string_view utf8);
// Removes the markup (what the player reads).
std::string StripMarkup(std::string_view utf8);

}  // namespace engine
