// The size of an SVG document as its root element declares it, read from the text without
// parsing or drawing the picture.
//
// The size is the root <svg> element's width and height attributes in user units: plain
// numbers, or numbers in "px". Whatever else a document may say (other units, percentages, a
// missing attribute, only a viewBox, a size that is not a whole number of pixels, a document
// type with its own declarations) gives std::nullopt, and the caller measures the document
// by rasterising it instead; for the sizes it does return, the rasteriser makes a picture of
// exactly that many pixels at scale 1.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

struct SvgSize {
    int width = 0;
    int height = 0;
};

std::optional<SvgSize> SvgHeaderSize(std::string_view svg);

}  // namespace engine
