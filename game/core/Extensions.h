// Small general helpers: cyclic stepping through the values of an enumeration, and a small
// comma-separated-values reader.
//
// Extensions::Next / Before need the enumeration's values: its owner lists them once,
//   template <> struct EnumValues<ConveyerBeltDir> {
//       static constexpr std::array values{ConveyerBeltDir::Left, ConveyerBeltDir::Top,
//                                          ConveyerBeltDir::Right, ConveyerBeltDir::Bottom};
//   };
// in any order; stepping follows ascending value.
#pragma once

#include <algorithm>
#include <array>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

template <class E>
struct EnumValues;  // specialise with `static constexpr std::array values{...}`

namespace Extensions {

namespace detail {
template <class E>
auto SortedValues() {
    auto v = EnumValues<E>::values;
    std::stable_sort(v.begin(), v.end(), [](E a, E b) { return static_cast<std::underlying_type_t<E>>(a) < static_cast<std::underlying_type_t<E>>(b); });
    return v;
}
template <class E>
long IndexOf(const auto& values, E src) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == src) return long(i);
    return -1;
}
}  // namespace detail

// The value after src in ascending order; the first value after the last one, or when src is
// not one of the listed values.
template <class E>
    requires std::is_enum_v<E>
E Next(E src) {
    const auto values = detail::SortedValues<E>();
    static_assert(EnumValues<E>::values.size() > 0, "an enumeration without values cannot be stepped");
    const long i = detail::IndexOf(values, src);
    return (i < 0 || size_t(i) + 1 == values.size()) ? values.front() : values[size_t(i) + 1];
}

// The value before src; the last value before the first one, or when src is not listed.
template <class E>
    requires std::is_enum_v<E>
E Before(E src) {
    const auto values = detail::SortedValues<E>();
    static_assert(EnumValues<E>::values.size() > 0, "an enumeration without values cannot be stepped");
    const long i = detail::IndexOf(values, src);
    return i <= 0 ? values.back() : values[size_t(i) - 1];
}

}  // namespace Extensions

// --- comma-separated values -------------------------------------------------------------------
// Fields are separated by commas; single or double quotes group text that may hold commas (the
// quotes are dropped). Line ends are dropped and separate nothing.

enum class TokenType { Comma = 0, Quote = 1, Value = 2 };

struct Token {
    TokenType Type = TokenType::Value;
    std::string Value;
    Token() = default;
    Token(TokenType type, std::string value) : Type(type), Value(std::move(value)) {}
};

class StreamTokenizer {
public:
    explicit StreamTokenizer(std::istream& reader) : reader_(reader) {}

    std::vector<Token> Tokens() {
        std::vector<Token> out;
        std::string buffer, line;
        auto flush = [&] {
            if (!buffer.empty()) out.emplace_back(TokenType::Value, std::move(buffer));
            buffer.clear();
        };
        while (std::getline(reader_, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            for (char c : line) {
                if (c == '"' || c == '\'') {
                    flush();
                    out.emplace_back(TokenType::Quote, std::string(1, c));
                } else if (c == ',') {
                    flush();
                    out.emplace_back(TokenType::Comma, ",");
                } else {
                    buffer += c;
                }
            }
        }
        flush();  // the text after the last separator is a value too
        return out;
    }

private:
    std::istream& reader_;
};

class CsvParser {
public:
    explicit CsvParser(std::istream& stream) { Parse(stream); }
    explicit CsvParser(const std::string& text) {
        std::istringstream in(text);
        Parse(in);
    }

    const std::vector<std::string>& Fields() const { return fields_; }

private:
    void Parse(std::istream& in) {
        bool quoted = false;
        std::string result;
        for (const Token& t : StreamTokenizer(in).Tokens()) {
            switch (t.Type) {
                case TokenType::Comma:
                    if (quoted) {
                        result += ',';
                    } else {
                        fields_.push_back(std::move(result));
                        result.clear();
                    }
                    break;
                case TokenType::Quote: quoted = !quoted; break;
                case TokenType::Value: result += t.Value; break;
            }
        }
        if (!result.empty()) fields_.push_back(std::move(result));
    }
    std::vector<std::string> fields_;
};
