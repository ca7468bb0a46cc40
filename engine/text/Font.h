// Fonts: families with a fallback chain of TrueType faces, and glyph rasters in the sprite atlas.
//
// The list of families lives in one file, "fonts/fonts.json" in the resource folder (packed
// from assets/fonts/fonts.json; the source tree's copy is read when no resource folder has
// one). A family names its own faces and a resource path ("New_Font/…"); every family then
// falls back to the shared list. Face files are found in the listed font folders (Debian font
// packages); a missing file is logged once as an error naming the file and its package, and
// the chain goes on without it.
//
// Characters are drawn glyph by glyph: each one by the first face of the chain that provides
// it. A character no face provides is drawn by the first face (its "missing" box).
//
// Sizes are pixel heights of the font (TTF point size at 72 dpi). Glyph rasters are white with
// the ink in alpha, cropped to the ink, and registered in the SpriteAtlas under
// "__glyph/<face>/<size>/<code point>", so labels batch with sprites on the same pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/SpriteAtlas.h"

struct _TTF_Font;

namespace engine {

// Global switches of the text kit.
struct TextSettings {
    // Arabic texts are joined (presentation forms) and laid out right to left while this is set.
    static inline bool arabic = false;
};

// One glyph raster: where its ink lies relative to the pen (x) and the baseline (y up), in
// pixels of its size.
struct Glyph {
    SpriteId sprite = kNoSprite;  // kNoSprite: no ink (space)
    std::string spriteName;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // ink box: left, bottom, right, top
    float advance = 0;
};

class FontFace {
public:
    FontFace(int index, std::string file, std::string family);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int index() const { return index_; }
    const std::string& file() const { return file_; }
    // The face's own family name (from the file), e.g. "NanumSquareRound".
    const std::string& familyName() const { return family_; }

    bool Provides(char32_t cp);
    // Metrics at a pixel size.
    float Advance(char32_t cp, int size);
    float Ascent(int size);
    float Descent(int size);  // positive, below the baseline
    float LineSkip(int size);
    // The raster of one glyph (made and registered on first use; again after the atlas was
    // cleared).
    const Glyph& GetGlyph(char32_t cp, int size);
    // Whether a raster of this glyph at this size is ready.
    bool HasGlyph(char32_t cp, int size) const;

private:
    _TTF_Font* At(int size);
    int index_;
    std::string file_, family_;
    std::map<int, _TTF_Font*> sizes_;
    std::map<std::pair<char32_t, int>, Glyph> glyphs_;
    std::map<std::pair<char32_t, int>, float> advances_;
};

// A family: its faces and the shared fallbacks, in the order they are tried.
class Font {
public:
    const std::string& name() const { return name_; }
    const std::string& resourcePath() const { return resource_; }
    const std::vector<FontFace*>& chain() const { return chain_; }
    // The first face of the chain that has the character; the first face when none has it;
    // nullptr when the family has no face at all.
    FontFace* FaceFor(char32_t cp) const;
    // Whether some face of the chain has the character.
    bool Provides(char32_t cp) const;
    FontFace* primary() const { return chain_.empty() ? nullptr : chain_.front(); }
    // Whether the glyph of this character at this size is already rastered.
    bool HasCharacterInfo(char32_t cp, int size) const;
    // Rasters the glyphs of a UTF-8 text at a size ahead of use.
    void RequestCharacters(std::string_view utf8, int size) const;

private:
    friend class FontLibrary;
    std::string name_, resource_;
    std::vector<FontFace*> chain_;
};

class FontLibrary {
public:
    static FontLibrary& Get();

    // The family by name; nullptr (and one logged error) when fonts.json has none.
    const Font* Family(const std::string& name);
    // The family whose resource path this is ("New_Font/ONE Mobile POP"); nullptr when none.
    const Font* LoadResource(const std::string& resourcePath);
    // Names of every family in fonts.json.
    std::vector<std::string> FamilyNames();

    // Reads the family list from this file instead (tests); empty: back to the default places.
    void SetConfigFile(const std::filesystem::path& file);
    // Drops every family and face (the next lookup reads the list again).
    void Reset();

    // The problems met while reading the list (missing files).
    const std::vector<std::string>& errors() const { return errors_; }
    // Raised by Reset: labels lay out again with the fonts they look up afresh.
    uint64_t generation() const { return generation_; }

private:
    FontLibrary() = default;
    void EnsureLoaded();
    FontFace* FaceFile(const std::string& file, const std::string& package);

    bool loaded_ = false;
    uint64_t generation_ = 1;
    // Families and faces dropped by Reset stay alive (labels may still point at them).
    std::vector<std::unique_ptr<FontFace>> retiredFaces_;
    std::vector<std::unique_ptr<Font>> retiredFamilies_;
    std::filesystem::path configOverride_;
    std::vector<std::filesystem::path> dirs_;
    std::vector<std::unique_ptr<FontFace>> faces_;
    std::map<std::string, FontFace*> faceByFile_;
    std::map<std::string, std::unique_ptr<Font>> families_;
    std::vector<std::string> errors_;
};

// UTF-8 <-> UTF-32. Bad bytes decode to U+FFFD.
std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);

}  // namespace engine
