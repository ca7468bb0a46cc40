/*
 * Prepares right-to-left text with FriBidi in two steps. AnalyzeParagraph shapes a whole paragraph
 * and resolves its levels, and VisualOrder then orders any one line cut from it. The paragraph
 * carries the levels and types between the two, and since shaping keeps the length, an index means
 * the same character in both.
 */
#include "engine/text/Bidi.h"

#include <fribidi.h>

#include <numeric>

namespace engine {

bool HasRightToLeft(std::u32string_view text) {
    for (char32_t c : text) {
        FriBidiCharType t = fribidi_get_bidi_type(FriBidiChar(c));
        if (t == FRIBIDI_TYPE_RTL || t == FRIBIDI_TYPE_AL) return true;
    }
    return false;
}

BidiParagraph AnalyzeParagraph(std::u32string_view text) {
    BidiParagraph p;
    const FriBidiStrIndex n = FriBidiStrIndex(text.size());
    p.shaped.assign(text.begin(), text.end());
    // These defaults are the answer for an empty text and for a failed level resolution: unshaped,
    // all left to right.
    p.levels.assign(text.size(), 0);
    p.types.assign(text.size(), FRIBIDI_TYPE_LTR);
    if (n == 0) return p;

    std::vector<FriBidiChar> str(text.begin(), text.end());
    std::vector<FriBidiCharType> types(static_cast<size_t>(n));
    std::vector<FriBidiBracketType> brackets(static_cast<size_t>(n));
    std::vector<FriBidiLevel> levels(static_cast<size_t>(n));
    std::vector<FriBidiArabicProp> props(static_cast<size_t>(n));
    fribidi_get_bidi_types(str.data(), n, types.data());
    fribidi_get_bracket_types(str.data(), n, types.data(), brackets.data());
    // One right-to-left letter anywhere decides, so a Hebrew text that opens with a Latin word is
    // still right to left.
    FriBidiParType dir = HasRightToLeft(text) ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data()) == 0)
        return p;
    // Joining needs the resolved levels, and shaping needs the joined properties, so these calls
    // cannot change places.
    fribidi_get_joining_types(str.data(), n, props.data());
    fribidi_join_arabic(types.data(), n, levels.data(), props.data());
    fribidi_shape(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, levels.data(), n, props.data(), str.data());

    p.rtl = FRIBIDI_IS_RTL(dir);
    for (size_t i = 0; i < size_t(n); ++i) {
        p.shaped[i] = char32_t(str[i]);
        p.levels[i] = uint8_t(levels[i]);
        p.types[i] = uint32_t(types[i]);
    }
    return p;
}

std::vector<int> VisualOrder(const BidiParagraph& p, int start, int end) {
    const int len = end - start;
    std::vector<int> order;
    if (len <= 0) return order;
    std::vector<FriBidiStrIndex> map(p.levels.size());
    // FriBidi permutes the map it is given, so it must start as the identity. Three right-to-left
    // letters at [2, 5) come out as 4, 3, 2.
    std::iota(map.begin(), map.end(), 0);
    // A copy, because FriBidi resets the levels of white space at the line's end, and the
    // paragraph must stay intact for its other lines.
    std::vector<FriBidiLevel> levels(p.levels.begin(), p.levels.end());
    std::vector<FriBidiCharType> types(p.types.begin(), p.types.end());
    const FriBidiLevel maxLevel =
        fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), len, start,
                             p.rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR, levels.data(), nullptr, map.data());
    if (maxLevel == 0) {  // failure: keep the logical order
        for (int i = start; i < end; ++i) order.push_back(i);
        return order;
    }
    order.reserve(size_t(len));
    for (int i = start; i < end; ++i) order.push_back(int(map[size_t(i)]));
    return order;
}

}  // namespace engine
