#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/core/Extensions.h"

namespace {
enum class Dir { Left = 0, Top = 1, Right = 2, Bottom = 3 };
enum class Sparse { B = 5, A = -2, C = 40 };
}  // namespace

template <>
struct EnumValues<Dir> {
    static constexpr std::array values{Dir::Left, Dir::Top, Dir::Right, Dir::Bottom};
};
template <>
struct EnumValues<Sparse> {
    static constexpr std::array values{Sparse::B, Sparse::A, Sparse::C};  // not in value order
};

namespace {

TEST(ExtensionsTest, NextAndBeforeWrapAround) {
    EXPECT_EQ(Extensions::Next(Dir::Bottom), Dir::Left);
    EXPECT_EQ(Extensions::Before(Dir::Left), Dir::Bottom);
    EXPECT_EQ(Extensions::Next(Dir::Top), Dir::Right);
    EXPECT_EQ(Extensions::Before(Dir::Right), Dir::Top);
    // Ascending value order, whatever order the values were listed in.
    EXPECT_EQ(Extensions::Next(Sparse::A), Sparse::B);
    EXPECT_EQ(Extensions::Next(Sparse::C), Sparse::A);
    EXPECT_EQ(Extensions::Before(Sparse::A), Sparse::C);
    // A value that is not listed: Next gives the first, Before the last.
    EXPECT_EQ(Extensions::Next(static_cast<Dir>(9)), Dir::Left);
    EXPECT_EQ(Extensions::Before(static_cast<Dir>(9)), Dir::Bottom);
}

TEST(ExtensionsTest, CsvFields) {
    struct Case { std::string text; std::vector<std::string> fields; } cases[] = {
        {"a,b,c", {"a", "b", "c"}},  // the last field is kept
        {"a,'x,y',c", {"a", "x,y", "c"}},
        {"'a',' b'", {"a", " b"}},
        {"a,\"q\"\"r\",", {"a", "qr"}},
        {"one,tw\no,three\n", {"one", "two", "three"}},  // line ends separate nothing
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CsvParser(c.text).Fields(), c.fields);
        std::istringstream in(c.text);
        EXPECT_EQ(CsvParser(in).Fields(), c.fields);
    }
}

}  // namespace
