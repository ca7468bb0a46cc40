/*
 * Scans the start of an SVG text by hand for the root element's width and height, and gives up
 * with std::nullopt on whatever it cannot read plainly. SvgHeaderSize skips the prolog, requires
 * svg as the first element and walks its attributes to the end of the tag, while Length turns a
 * size into whole pixels. A single index moves forward through the text and is checked against its
 * end before a character is read.
 */
#include "engine/res/SvgSize.h"

#include <charconv>
#include <cmath>

namespace engine {
namespace {

constexpr double kMaxSide = 16384;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Skips from `at` past the first `end`; npos when it never comes.
size_t Past(std::string_view s, size_t at, std::string_view end) {
    const size_t i = s.find(end, at);
    return i == std::string_view::npos ? i : i + end.size();
}

// A length in user units: a whole number of pixels, unitless or "px".
std::optional<int> Length(std::string_view v) {
    while (!v.empty() && IsSpace(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsSpace(v.back())) v.remove_suffix(1);
    // A bare "px" keeps its letters and fails as a number. "64px" leaves "64"; "64 px" leaves a
    // trailing space that from_chars does not consume, so it is refused.
    if (v.size() > 2 && v.substr(v.size() - 2) == "px") v.remove_suffix(2);
    if (v.empty() || v.front() == '+') return std::nullopt;
    double d = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    // The negated range also refuses NaN, which from_chars can produce from "nan". "1e2" passes as
    // 100, "99.5" does not.
    if (!(d >= 1 && d <= kMaxSide) || d != std::floor(d)) return std::nullopt;
    return int(d);
}

}  // namespace

std::optional<SvgSize> SvgHeaderSize(std::string_view s) {
    size_t i = 0;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    // The prolog: an XML declaration, comments, processing instructions, a document type.
    for (;;) {
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i >= s.size() || s[i] != '<') return std::nullopt;
        const std::string_view rest = s.substr(i);
        if (rest.substr(0, 4) == "<!--") {
            i = Past(s, i + 4, "-->");
        } else if (rest.substr(0, 2) == "<?") {
            i = Past(s, i + 2, "?>");
        } else if (rest.substr(0, 2) == "<!") {
            // With an internal subset this '>' may lie inside the brackets, but the '[' stands
            // before it and is still found.
            const size_t close = s.find('>', i);
            // Declarations inside a document type could define entities the size refers to.
            if (close == std::string_view::npos || s.substr(i, close - i).find('[') != std::string_view::npos)
                return std::nullopt;
            i = close + 1;
        } else {
            break;
        }
        if (i == std::string_view::npos) return std::nullopt;
    }
    // The space after the name rules out longer names such as <svgx>, and also a plain <svg>,
    // which has no size to offer.
    if (s.substr(i, 4) != "<svg" || i + 4 >= s.size() || !IsSpace(s[i + 4])) return std::nullopt;
    i += 4;
    std::optional<int> width, height;
    for (;;) {
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i >= s.size()) return std::nullopt;
        if (s[i] == '>' || s[i] == '/') break;
        const size_t nameStart = i;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/') ++i;
        const std::string_view name = s.substr(nameStart, i - nameStart);
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (name.empty() || i >= s.size() || s[i] != '=') return std::nullopt;
        ++i;
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return std::nullopt;
        // The value runs to the same kind of quote that opened it, so the other kind, or a '>'
        // inside the value, does not end it.
        const char quote = s[i++];
        const size_t close = s.find(quote, i);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view value = s.substr(i, close - i);
        i = close + 1;
        // The whole name must match, so stroke-width leaves the size alone.
        if (name == "width" || name == "height") {
            // A character or entity reference would have to be decoded first, so the size counts
            // as unreadable.
            if (value.find('&') != std::string_view::npos) return std::nullopt;
            std::optional<int> length = Length(value);
            if (!length) return std::nullopt;
            (name == "width" ? width : height) = length;
        }
    }
    if (!width || !height) return std::nullopt;
    return SvgSize{*width, *height};
}

}  // namespace engine
