// Right-to-left text: Arabic joining (presentation forms, lam-alef ligatures) and the
// reordering of a line from logical to visual order (fribidi; Unicode bidi algorithm).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One paragraph (no line feeds) after shaping and level resolution.
struct BidiParagraph {
    std::u32string shaped;        // same length as the input; a character merged into a
                                  // ligature becomes U+FEFF (draw nothing)
    std::vector<uint8_t> levels;  // embedding level per character (odd: right to left)
    std::vector<uint32_t> types;  // bidi class per character
    bool rtl = false;             // paragraph direction
};

// Whether a text holds a right-to-left letter (Arabic, Hebrew, …).
bool HasRightToLeft(std::u32string_view text);

// Shapes and resolves a paragraph. Its direction is right to left when it holds a
// right-to-left letter, else left to right; digits and Latin words keep their order inside it.
BidiParagraph AnalyzeParagraph(std::u32string_view text);

// The indices [start, end) of one line of the paragraph in visual order, left to right.
std::vector<int> VisualOrder(const BidiParagraph& p, int start, int end);

}  // namespace engine
