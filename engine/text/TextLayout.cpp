/*
 * Places the characters of a styled text in a box and gives back glyph positions, line extents and
 * link rectangles. LayoutText picks the font size and runs LayoutAt once, or once per candidate
 * size when shrinking. LayoutAt splits the text at line feeds, measures each paragraph into
 * entries, has Wrap cut these into ranges, and only then measures the block and places lines from
 * the top down. Wrapping works in logical order and right-to-left reordering is done per finished
 * line, so the order of these steps matters.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Bidi.h"

namespace engine {

namespace {

bool IsSpace(char32_t c) {
    // The ideographic space 0x3000 also lies in the IsCjk range; Wrap tests for spaces first, so
    // it acts as a space there.
    return c == U' ' || c == U'\t' || c == 0x3000;
}

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, kana, CJK punctuation, ideographs
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF);  // extension planes
}

bool NoBreakBefore(char32_t c) {
    static constexpr std::u32string_view kSet =
        U"、。，．！？）」』】〉》〕］｝…ー々ゝゞぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ・：；！？.,!?:;"
        U")]}%";
    return kSet.find(c) != std::u32string_view::npos;
}

bool NoBreakAfter(char32_t c) {
    static constexpr std::u32string_view kSet = U"（「『【〈《〔［｛([{";
    return kSet.find(c) != std::u32string_view::npos;
}

// One character after shaping. The index leads back to its StyledChar, so colour and link survive
// reordering.
struct Entry {
    char32_t cp;
    int index;  // in the styled text
    float advance;
    FontFace* face;
};

}  // namespace

bool IsInvisibleControl(char32_t c) {
    // Carriage return is included, so text with CR LF line ends shows no stray glyph.
    return c == 0xFEFF || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2069) || c == 0x00AD || c == U'\r';
}

bool CanBreakBetween(char32_t before, char32_t after) {
    // One CJK side is enough: a break may fall between an ideograph and a Latin letter, but not
    // between two Latin letters. Breaks after spaces are handled in Wrap.
    if (!IsCjk(before) && !IsCjk(after)) return false;
    return !NoBreakBefore(after) && !NoBreakAfter(before);
}

namespace {

// One paragraph wrapped into lines of logical index ranges (into `entries`).
void Wrap(const std::vector<Entry>& e, float width, bool wrap, bool forceBreaks,
          std::vector<std::pair<int, int>>& out, bool& tooWide) {
    // Greedy wrap. With width 50 and advances of 10, "abc def" overflows at 'e' (50 + 10); the
    // last break is 4, so [0, 4) is emitted, 'd' is carried over and the rest becomes [4, 7).
    const int n = int(e.size());
    int lineStart = 0, lastBreak = -1;
    float x = 0;
    for (int i = 0; i < n; ++i) {
        const char32_t c = e[size_t(i)].cp;
        const float adv = e[size_t(i)].advance;
        if (IsSpace(c)) {
            // A space adds width but never starts a new line itself, so spaces may hang past the
            // edge; LayoutAt trims them.
            lastBreak = i + 1;
            x += adv;
            continue;
        }
        if (i > lineStart && CanBreakBetween(e[size_t(i - 1)].cp, c)) lastBreak = i;
        // i > lineStart keeps at least one character on a line, even in a box narrower than a
        // glyph. The 0.01 absorbs float rounding.
        if (wrap && i > lineStart && x + adv > width + 0.01f) {
            if (lastBreak > lineStart && lastBreak <= i) {
                out.emplace_back(lineStart, lastBreak);
                lineStart = lastBreak;
                x = 0;
                // Characters between the break and i move to the new line, so their widths are
                // summed again.
                for (int k = lineStart; k < i; ++k) x += e[size_t(k)].advance;
                lastBreak = -1;
            } else if (forceBreaks) {
                out.emplace_back(lineStart, i);
                lineStart = i;
                x = 0;
                lastBreak = -1;
            } else {
                // The word stays whole and sticks out; the flag makes the layout not fit, which
                // sends LayoutText to a smaller size.
                tooWide = true;
            }
        }
        x += adv;
    }
    // Runs for an empty paragraph too, giving (0, 0), so a blank line still takes its height.
    out.emplace_back(lineStart, n);
}

TextLayoutResult LayoutAt(const StyledText& text, const TextStyle& style, int size, bool forceBreaks) {
    TextLayoutResult r;
    r.size = size;
    r.box = style.box;
    FontFace* primary = style.font ? style.font->primary() : nullptr;
    // Without a primary face the size itself stands in for ascent and line skip, with no descent.
    const float ascent = primary ? primary->Ascent(size) : float(size);
    const float descent = primary ? primary->Descent(size) : 0.0f;
    const float lineSkip = (primary ? primary->LineSkip(size) : float(size)) + style.spacingY;
    const bool wrap = style.multiLine && style.overflow != TextOverflow::ResizeFreely;
    const float width = style.box.x;

    struct Line {
        std::vector<int> order;  // entry indices in visual order
        std::vector<Entry>* entries;
        float width = 0;
    };
    std::vector<std::vector<Entry>> paragraphs;
    std::vector<Line> lines;
    // Paragraphs at line feeds.
    std::vector<std::u32string> paraText(1);
    std::vector<std::vector<int>> paraIndex(1);
    for (size_t i = 0; i < text.chars.size(); ++i) {
        if (text.chars[i].cp == U'\n') {
            paraText.emplace_back();
            paraIndex.emplace_back();
            continue;
        }
        paraText.back().push_back(text.chars[i].cp);
        paraIndex.back().push_back(int(i));
    }
    // Sized once before the loop: each Line keeps a pointer to its paragraph's entries, which
    // growing this vector later would leave dangling.
    paragraphs.resize(paraText.size());
    bool tooWide = false;
    for (size_t p = 0; p < paraText.size(); ++p) {
        const bool bidi = style.rightToLeft && HasRightToLeft(paraText[p]);
        BidiParagraph bp;
        if (bidi) bp = AnalyzeParagraph(paraText[p]);
        const std::u32string& shaped = bidi ? bp.shaped : paraText[p];
        std::vector<Entry>& entries = paragraphs[p];
        entries.reserve(shaped.size());
        for (size_t i = 0; i < shaped.size(); ++i) {
            // Relies on shaping keeping one character per input character, since paraIndex is read
            // with the same i.
            Entry en{shaped[i], paraIndex[p][i], 0, nullptr};
            if (!IsInvisibleControl(en.cp) && style.font) {
                en.face = style.font->FaceFor(en.cp);
                if (en.face) en.advance = en.face->Advance(en.cp, size) + style.spacingX;
            }
            entries.push_back(en);
        }
        std::vector<std::pair<int, int>> ranges;
        Wrap(entries, width, wrap, forceBreaks, ranges, tooWide);
        for (auto [a, b] : ranges) {
            // Spaces at the end of a line take no room.
            int end = b;
            while (end > a && IsSpace(entries[size_t(end - 1)].cp)) --end;
            Line line;
            line.entries = &entries;
            if (bidi) {
                line.order = VisualOrder(bp, a, end);
            } else {
                for (int k = a; k < end; ++k) line.order.push_back(k);
            }
            for (int k : line.order) line.width += entries[size_t(k)].advance;
            // Each glyph's advance includes the spacing after it, so the last one is taken off:
            // three glyphs of 10 with spacing 2 measure 36 - 2 = 34.
            if (!line.order.empty()) line.width -= style.spacingX;
            lines.push_back(std::move(line));
        }
    }

    float maxWidth = 0;
    for (const Line& l : lines) maxWidth = std::max(maxWidth, l.width);
    const int lineCount = int(lines.size());
    const float blockHeight = lineCount > 0 ? (ascent + descent) + float(lineCount - 1) * lineSkip : 0.0f;
    r.extent = {maxWidth, blockHeight};
    // The box is resized before the fit test and the alignment below, so both use the new size.
    if (style.overflow == TextOverflow::ResizeFreely) r.box = {std::ceil(maxWidth), std::ceil(blockHeight)};
    if (style.overflow == TextOverflow::ResizeHeight) r.box.y = std::ceil(blockHeight);
    r.fits = !tooWide && maxWidth <= r.box.x + 0.01f && blockHeight <= r.box.y + 0.01f;

    float top = r.box.y;
    // Centres the whole block. Box height 150, ascent 24, descent 6, skip 36 and three lines give
    // blockHeight 102 and top 126, leaving 24 above and 24 below.
    if (style.verticalAlignment == TextVerticalAlignment::Middle) top = r.box.y * 0.5f + blockHeight * 0.5f;
    if (style.verticalAlignment == TextVerticalAlignment::Bottom) top = blockHeight;

    for (int li = 0; li < lineCount; ++li) {
        const Line& l = lines[size_t(li)];
        const float baseline = top - ascent - float(li) * lineSkip;
        // The first line is kept even when the box is too low for it.
        if (style.overflow == TextOverflow::ClampContent && li > 0 && baseline - descent < -0.01f) break;
        float x = 0;
        if (style.alignment == TextAlignment::Center) x = (r.box.x - l.width) * 0.5f;
        if (style.alignment == TextAlignment::Right) x = r.box.x - l.width;
        LaidLine ll;
        ll.baseline = baseline;
        ll.top = baseline + ascent;
        ll.bottom = baseline - descent;
        ll.x0 = x;
        for (int k : l.order) {
            const Entry& en = (*l.entries)[size_t(k)];
            const StyledChar& sc = text.chars[size_t(en.index)];
            if (!IsInvisibleControl(en.cp)) {
                LaidGlyph g;
                // May be null when no face was found; the glyph is still listed, with zero
                // advance.
                g.face = en.face;
                g.cp = en.cp;
                g.index = en.index;
                g.line = li;
                g.penX = x;
                g.baseline = baseline;
                g.advance = en.advance;
                g.color = sc.color;
                g.link = sc.link;
                if (g.link >= 0) {
                    LinkRegion* last = r.links.empty() ? nullptr : &r.links.back();
                    const float w = std::max(en.advance, 0.0f);
                    // Neighbouring glyphs of one link on one line grow a single rectangle. A link
                    // that wraps, or is split by reordering, gets several regions.
                    if (last && last->link == g.link && std::abs(last->rect.x + last->rect.w - x) < 0.5f &&
                        std::abs(last->rect.y - ll.bottom) < 0.01f) {
                        last->rect.w = x + w - last->rect.x;
                    } else {
                        r.links.push_back(LinkRegion{g.link, Rect{x, ll.bottom, w, ascent + descent}});
                    }
                }
                r.glyphs.push_back(g);
            }
            x += en.advance;
        }
        ll.x1 = x;
        r.lines.push_back(ll);
    }
    return r;
}

}  // namespace

TextLayoutResult LayoutText(const StyledText& text, const TextStyle& style) {
    const int full = std::max(1, style.fontSize);
    if (style.overflow != TextOverflow::ShrinkContent) return LayoutAt(text, style, full, true);
    const int minSize = std::clamp(style.minFontSize, 1, full);
    // Tries each size downwards with words kept whole; minSize is left to the last call, whose
    // result is returned whether or not it fits.
    for (int size = full; size > minSize; --size) {
        TextLayoutResult r = LayoutAt(text, style, size, false);
        if (r.fits) return r;
    }
    // The smallest size: words may break anywhere now.
    return LayoutAt(text, style, minSize, true);
}

}  // namespace engine
