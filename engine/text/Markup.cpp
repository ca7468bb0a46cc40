/*
 * Turns label text with bracket tags into a flat list of characters, each carrying its own colour
 * and link index, and back into plain UTF-8. ParseMarkup decodes to UTF-32 first, so positions
 * count code points rather than bytes, then walks the text once with a stack of open colours and
 * one current link. StripMarkup runs the same parse and drops the styles, so both agree on what
 * counts as a tag.
 */
#include "engine/text/Markup.h"

#include "engine/text/Font.h"

namespace engine {

namespace {
int HexDigit(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

// A colour tag's body (between the brackets): 6 or 8 hex digits.
std::optional<Color> ParseColour(std::u32string_view body) {
    // Checking the length first keeps the value within 32 bits, at four bits a digit: "ff8000"
    // becomes 0xff8000, and eight digits fill the word with alpha included.
    if (body.size() != 6 && body.size() != 8) return std::nullopt;
    uint32_t v = 0;
    for (char32_t c : body) {
        int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        v = (v << 4) | uint32_t(d);
    }
    return Color::FromHex(v, body.size() == 8);
}

bool StartsWith(std::u32string_view s, std::u32string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}
}  // namespace

std::string StyledText::Plain() const {
    std::u32string s;
    s.reserve(chars.size());
    for (const auto& c : chars) s.push_back(c.cp);
    return EncodeUtf8(s);
}

StyledText ParseMarkup(std::string_view utf8) {
    const std::u32string text = DecodeUtf8(utf8);
    const std::u32string_view v(text);
    StyledText out;
    out.chars.reserve(text.size());
    std::vector<Color> colours;
    int link = -1;
    size_t i = 0;
    while (i < v.size()) {
        if (v[i] == U'[') {
            // A failed tag gives up only its '[', not the whole body. In "[a[ff0000]" the first
            // bracket finds the body "a[ff0000", which is no tag, so '[' and 'a' become text and
            // the second bracket then opens the colour.
            const size_t close = v.find(U']', i + 1);
            if (close != std::u32string_view::npos) {
                const std::u32string_view body = v.substr(i + 1, close - i - 1);
                bool tag = true;
                if (body == U"-") {
                    if (!colours.empty()) colours.pop_back();
                } else if (body == U"/url") {
                    link = -1;
                } else if (StartsWith(body, U"url=")) {
                    // Each opening tag adds its own entry, even for a repeated address, so two
                    // links to the same place keep different indices.
                    out.links.push_back(EncodeUtf8(body.substr(4)));
                    link = int(out.links.size() - 1);
                } else if (auto c = ParseColour(body)) {
                    colours.push_back(*c);
                } else {
                    tag = false;
                }
                if (tag) {
                    i = close + 1;
                    continue;
                }
            }
        }
        StyledChar sc;
        sc.cp = v[i];
        if (!colours.empty()) sc.color = colours.back();
        sc.link = link;
        out.chars.push_back(sc);
        ++i;
    }
    return out;
}

std::string StripMarkup(std::string_view utf8) {
    return ParseMarkup(utf8).Plain();
}

}  // namespace engine
