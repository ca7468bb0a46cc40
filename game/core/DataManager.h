// Loads and saves the game's JSON data files: the level files and the two spawn-weight tables
// from the packed resources (password zips), and the editor's unzipped source form.
//
// The JSON form (shared by every stored record): one object per record, its stored members
// named as the fields, in declaration order (each record lists them in Fields()); a member
// holding none (an empty optional) or an empty string is left out; enums are written by name
// and read by name (case-sensitive) or number; a key that names no member is ignored, an
// absent key (or a null) leaves the member at its constructor value. Written with one member
// or element per line, tab-indented, LF line ends; read with any whitespace and one leading
// UTF-8 byte-order mark skipped.
//
// Reading is strict about what it keeps: a wrong JSON type, a fixed-size array of the wrong
// size, an unknown enum name or number, or an integer out of range refuses the whole file
// (DataFormatError), so a bad file never reaches the board half read.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/GameTypes.h"
#include "game/core/Stage.h"

// A data file that is not the JSON form of its record; what() names the member and the fault.
class DataFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace JsonForm {

using Json = nlohmann::ordered_json;

struct NullVisitor {
    template <class M>
    void operator()(const char*, M&) const {}
};

// A record: a type that lists its stored members through a static Fields(self, visitor).
template <class T>
concept Record = requires(T& t) { T::Fields(t, NullVisitor{}); };

template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

[[noreturn]] inline void Fail(const std::string& where, const std::string& what) {
    throw DataFormatError(where.empty() ? what : where + ": " + what);
}

// ---- writing ----------------------------------------------------------------------------

template <class T>
Json Write(const T& value);

template <class T>
bool IsOmitted(const T& value) {
    if constexpr (IsOptional<T>::value)
        return !value.has_value();
    else if constexpr (std::is_same_v<T, std::string>)
        return value.empty();
    else
        return false;
}

template <class T>
Json Write(const T& value) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
        return Json(value);
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (NamedEnum<T>) {
            std::string_view name = EnumName(value);
            if (!name.empty()) return Json(std::string(name));
        }
        return Json(static_cast<long long>(value));  // a value the enum does not name
    } else if constexpr (std::is_integral_v<T>) {
        return Json(static_cast<long long>(value));
    } else if constexpr (IsOptional<T>::value) {
        return value ? Write(*value) : Json(nullptr);
    } else if constexpr (IsStdArray<T>::value || IsVector<T>::value) {
        Json a = Json::array();
        for (const auto& e : value) a.push_back(Write(e));
        return a;
    } else if constexpr (Record<T>) {
        Json o = Json::object();
        T::Fields(value, [&o](const char* key, const auto& member) {
            if (!IsOmitted(member)) o[key] = Write(member);
        });
        return o;
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this type");
    }
}

// The text of a record in the file form (tab-indented, LF line ends, no trailing newline).
template <Record T>
std::string ToText(const T& record) {
    return Write(record).dump(1, '\t', false, Json::error_handler_t::replace);
}

// ---- reading ----------------------------------------------------------------------------

inline long long ReadInteger(const nlohmann::json& j, const std::string& where, long long lo, long long hi) {
    long long v = 0;
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(hi)) Fail(where, "number out of range");
        v = static_cast<long long>(u);
    } else if (j.is_number_integer()) {
        v = j.get<long long>();
    } else if (j.is_number_float()) {
        const double d = j.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
            Fail(where, "not an integer in range");
        v = static_cast<long long>(d);
    } else {
        Fail(where, "expected a number");
    }
    if (v < lo || v > hi) Fail(where, "number out of range");
    return v;
}

template <class T>
void Read(const nlohmann::json& j, T& out, const std::string& where);

template <class T>
void Read(const nlohmann::json& j, T& out, const std::string& where) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) Fail(where, "expected true or false");
        out = j.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) Fail(where, "expected a string");
        out = j.get<std::string>();
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(NamedEnum<T>, "enum without a name table");
        std::optional<T> v;
        if (j.is_string()) {
            v = EnumFromName<T>(j.get_ref<const std::string&>());
            if (!v) Fail(where, "unknown name \"" + j.get<std::string>() + "\"");
        } else if (j.is_number()) {
            const long long n = ReadInteger(j, where, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            v = EnumFromInt<T>(n);
            if (!v) Fail(where, "unknown value " + std::to_string(n));
        } else {
            Fail(where, "expected a name or a number");
        }
        out = *v;
    } else if constexpr (std::is_integral_v<T>) {
        out = static_cast<T>(ReadInteger(j, where, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else if constexpr (IsOptional<T>::value) {
        typename T::value_type v{};
        Read(j, v, where);
        out = std::move(v);
    } else if constexpr (IsStdArray<T>::value) {
        if (!j.is_array()) Fail(where, "expected an array");
        if (j.size() != std::tuple_size_v<T>)
            Fail(where, "expected " + std::to_string(std::tuple_size_v<T>) + " entries, found " +
                            std::to_string(j.size()));
        T a{};
        for (std::size_t i = 0; i < a.size(); ++i) Read(j[i], a[i], where + "[" + std::to_string(i) + "]");
        out = std::move(a);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) Fail(where, "expected an array");
        T v;
        v.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            typename T::value_type e{};
            Read(j[i], e, where + "[" + std::to_string(i) + "]");
            v.push_back(std::move(e));
        }
        out = std::move(v);
    } else if constexpr (Record<T>) {
        if (!j.is_object()) Fail(where, "expected an object");
        T::Fields(out, [&j, &where](const char* key, auto& member) {
            auto it = j.find(key);
            if (it == j.end() || it->is_null()) return;  // keeps the constructor's value
            Read(*it, member, where.empty() ? std::string(key) : where + "." + key);
        });
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this type");
    }
}

// Parses the text (one leading byte-order mark skipped) into a new T: T's constructor first,
// then every member whose key is present. Throws DataFormatError.
template <Record T>
T FromText(std::string_view text) {
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw DataFormatError(std::string("not JSON: ") + e.what());
    }
    if (!j.is_object()) throw DataFormatError("not a JSON object");
    T t{};
    Read(j, t, std::string());
    return t;
}

}  // namespace JsonForm

class DataManager {
public:
    // The editor's source folder; SaveStage writes <Path_Stage><letter>/<n>.txt.
    static inline std::string Path_Stage = "assets/stages/";

    // The data-archive password as hex digits (the bytes, read as UTF-16LE text, are the
    // password). The app shell sets it from its m_zipCode; when it was never set the configured
    // value (settings key "archive_password_hex") is used.
    static void SetZipCode(std::optional<std::string> hex);
    static std::string ZipCode();

    // "Data/Stage/<stage>"; `set` is not used. nullopt ("no stage") when the resource is
    // missing (reason left empty) or cannot be read as a level (reason says why).
    static std::optional<Stage> LoadStage(int stage, int set, std::string* reason = nullptr);
    // "Data/Stage/Item/MysteryData"; `set` is not used.
    static std::optional<MysteryData> LoadMysteryData(int set, std::string* reason = nullptr);
    // "Data/Stage/Item/S_TreeData"; `set` is not used. Any failure is logged through the debug
    // log gate as "S_TreeData.txt not exist".
    static std::optional<S_TreeData> LoadSTreeData(int set, std::string* reason = nullptr);

    // The common road of the loaders: packed resource -> password zip -> text -> T. Never
    // throws; a missing resource gives nullopt with an empty reason.
    template <JsonForm::Record T>
    static std::optional<T> LoadFromResourceZip(std::string_view path, std::string* reason = nullptr);

    // The editor's save: <Path_Stage> + ('A' + set) + "/" + stage + ".txt".
    static bool SaveStage(int stage, const Stage& csd, int set, std::string* error = nullptr);
    static bool SaveMysteryData(const MysteryData& info, int set, std::string* error = nullptr);
    static bool SaveSTreeData(const S_TreeData& info, int set, std::string* error = nullptr);
    static std::filesystem::path StageFilePath(int stage, int set);

    // The JSON of `obj` as a whole UTF-8 file with a byte-order mark, replacing any earlier file
    // (written to a temporary file first, then renamed). False with `error` on failure.
    template <JsonForm::Record T>
    static bool SaveToFile(const std::filesystem::path& path, const T& obj, std::string* error = nullptr) {
        return WriteTextFile(path, "\xEF\xBB\xBF" + JsonForm::ToText(obj), error);
    }

    // Reads a record from the text of a file (the editor's source form or a fixture).
    template <JsonForm::Record T>
    static std::optional<T> FromText(std::string_view text, std::string* reason = nullptr);

private:
    static std::optional<std::string> ReadPackedText(std::string_view path, std::string* reason);
    static bool WriteTextFile(const std::filesystem::path& path, const std::string& text, std::string* error);
    static bool Check(const Stage& s, std::string* reason);
    template <class T>
    static bool Check(const T&, std::string*) {
        return true;
    }
};

template <JsonForm::Record T>
std::optional<T> DataManager::FromText(std::string_view text, std::string* reason) {
    try {
        T t = JsonForm::FromText<T>(text);
        if (!Check(t, reason)) return std::nullopt;
        return t;
    } catch (const DataFormatError& e) {
        if (reason) *reason = e.what();
    } catch (const std::exception& e) {  // allocation failure on a huge file and the like
        if (reason) *reason = e.what();
    }
    return std::nullopt;
}

template <JsonForm::Record T>
std::optional<T> DataManager::LoadFromResourceZip(std::string_view path, std::string* reason) {
    if (reason) reason->clear();
    std::optional<std::string> text = ReadPackedText(path, reason);
    if (!text) return std::nullopt;
    std::string why;
    std::optional<T> t = FromText<T>(*text, &why);
    if (!t && reason) *reason = std::string(path) + ": " + why;
    return t;
}
