#include <gtest/gtest.h>

#include <cstring>

#include "engine/text/Markup.h"
#include "engine/text/UrlOpener.h"

using engine::Color;
using engine::ParseMarkup;

namespace {

// One character of the expected result: its text and colour ('-' none, 'y' yellow, 'r' red,
// 'w' white, 'g' grey) and link (-1 none).
struct Expect {
    const char* plain;
    const char* colours;     // one letter per character of plain
    std::vector<int> links;  // per character; empty: all -1
    std::vector<std::string> urls;
};

Color ColourOf(char c) {
    switch (c) {
        case 'y':
            return Color::FromHex(0xFFFF00);
        case 'r':
            return Color::FromHex(0xFF0000);
        case 'w':
            return Color::FromHex(0xFFFFFF);
        case 'g':
            return Color::FromHex(0xA0A0A0);
        case 'h':
            return Color::FromHex(0xFF000080, true);
        default:
            return Color::Clear();
    }
}

TEST(MarkupTest, ColoursNestLinksOpenAndCloseOtherBracketsStayText) {
    struct Case {
        const char* markup;
        Expect want;
    };
    const Case cases[] = {
        {"plain", {"plain", "-----", {}, {}}},
        {"[A0A0A0]12[-]/30", {"12/30", "gg---", {}, {}}},
        // Nested: [-] goes back to the colour before.
        {"a[ff0000]b[FFFF00]c[-]d[-]e", {"abcde", "-ryr-", {}, {}}},
        // More pops than pushes: the extra ones do nothing.
        {"[-][-]x[ff0000]y[-][-]z", {"xyz", "-r-", {}, {}}},
        // The agreement's link markup: yellow caption, then white, link ends with [/url].
        {"[url=https://a.example/p][FFFF00]Read[FFFFFF][/url] on",
         {"Read on", "yyyywww", {0, 0, 0, 0, -1, -1, -1}, {"https://a.example/p"}}},
        // A new link ends the open one; an unclosed link runs to the end.
        {"[url=mailto:x@y.z]a[url=https://b.example]b",
         {"ab", "--", {0, 1}, {"mailto:x@y.z", "https://b.example"}}},
        // With alpha.
        {"[ff000080]h", {"h", "h", {}, {}}},
        // Not tags: wrong length, not hex, unfinished, empty.
        {"[12345]x[gg0000]y[ff0000", {"[12345]x[gg0000]y[ff0000", "------------------------", {}, {}}},
        {"[]a[b]", {"[]a[b]", "------", {}, {}}},
        // Multi-byte text keeps its characters.
        {"[ff0000]안녕[-]!", {"안녕!", "rr-", {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const engine::StyledText t = ParseMarkup(c.markup);
        EXPECT_EQ(t.Plain(), c.want.plain);
        ASSERT_EQ(t.chars.size(), std::strlen(c.want.colours));
        for (size_t i = 0; i < t.chars.size(); ++i) {
            const char want = c.want.colours[i];
            if (want == '-') {
                EXPECT_FALSE(t.chars[i].color.has_value()) << "char " << i;
            } else {
                ASSERT_TRUE(t.chars[i].color.has_value()) << "char " << i;
                const Color w = ColourOf(want), got = *t.chars[i].color;
                EXPECT_NEAR(got.r, w.r, 1e-3);
                EXPECT_NEAR(got.g, w.g, 1e-3);
                EXPECT_NEAR(got.b, w.b, 1e-3);
                EXPECT_NEAR(got.a, w.a, 1e-2);
            }
            const int link = c.want.links.empty() ? -1 : c.want.links[i];
            EXPECT_EQ(t.chars[i].link, link) << "char " << i;
        }
        EXPECT_EQ(t.links, c.want.urls);
    }
}

TEST(UrlOpenerTest, OnlyHttpsAndMailtoAreOpenedAndNothingElseReachesTheSystem) {
    std::vector<std::string> opened;
    engine::SetUrlOpenBackend([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://crumbfall.example/privacy", true},
        {"HTTPS://crumbfall.example/terms", true},
        {"mailto:support@crumbfall.example?subject=Hi%20there", true},
        {"MailTo:someone@example.org", true},
        {"http://crumbfall.example/privacy", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"market://details?id=x", false},
        {"ftp://example.org", false},
        {"/usr/bin/xterm", false},
        {"crumbfall.example", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"mailto:", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
        {"https://example.org/;$(id)", true},  // handed to SDL as one address; no shell reads it
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(engine::IsOpenableUrl(c.url), c.allowed);
        opened.clear();
        EXPECT_EQ(engine::OpenUrl(c.url), c.allowed);
        EXPECT_EQ(opened.size(), c.allowed ? 1u : 0u);
    }
    engine::SetUrlOpenBackend(nullptr);
}

}  // namespace
