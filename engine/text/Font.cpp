/*
 * Turns a JSON font list into families, and characters into measured glyph sprites. FontLibrary
 * reads the list at the first lookup and gives each Font a chain of faces, its own first and the
 * shared fallbacks after them. A Font picks the first face that has a character, and that FontFace
 * opens sizes, measures, and rasters into the SpriteAtlas, caching each result. Chains hold plain
 * pointers to faces the library owns, which is why Reset retires faces instead of deleting them.
 * The UTF-8 functions at the top convert between byte strings and the code points used here.
 */
#include "engine/text/Font.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/res/Resources.h"

namespace engine {

namespace {
constexpr int kMaxGlyphSize = 512;
// Advance, Ascent, Descent and LineSkip all read this one size, so their results stay in
// proportion to each other.
constexpr int kMetricsSize = 128;

bool EnsureTtf() {
    // TTF_Init counts its calls, so it runs only when the library is down. A failed start is tried
    // again at the next call.
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        Log::Error(std::string("SDL_ttf init failed: ") + TTF_GetError());
        return false;
    }
    return true;
}
}  // namespace

// --- UTF-8 ------------------------------------------------------------------------------

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length: 0 is one byte, 110 two, 1110 three, 11110
        // four. A stray continuation byte or anything from 0xF8 up gives 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Only one byte is skipped after an error, so decoding picks up again at the next lead
        // byte. A text ending in E2 82 yields two U+FFFD, one per byte.
        if (len == 0 || i + size_t(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload; each further byte adds six bits. For E2 82 AC: 0x2, then
        // 0x82, then 0x20AC.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length. It rejects overlong
        // forms: C0 80 decodes to 0, below the 0x80 that two bytes require.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s) {
        // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them first keeps the
        // output valid whatever comes in.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // The reverse of decoding: 0x20AC splits into 0x2, 0x02 and 0x2C and becomes E2 82 AC.
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// --- FontFace ---------------------------------------------------------------------------

FontFace::FontFace(int index, std::string file, std::string family)
    : index_(index), file_(std::move(file)), family_(std::move(family)) {}

// The library is a static and may be destroyed after TTF_Quit, when fonts must no longer be
// closed. Sizes that failed to open are stored as null and skipped.
FontFace::~FontFace() {
    for (auto& [size, f] : sizes_)
        if (f && TTF_WasInit()) TTF_CloseFont(f);
}

_TTF_Font* FontFace::At(int size) {
    size = std::clamp(size, 1, kMaxGlyphSize);
    if (auto it = sizes_.find(size); it != sizes_.end()) return it->second;
    TTF_Font* f = EnsureTtf() ? TTF_OpenFont(file_.c_str(), size) : nullptr;
    if (!f) Log::Error("cannot open font " + file_ + ": " + TTF_GetError());
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // Null is remembered too, so a face that cannot be opened is logged once per size and not for
    // every character.
    sizes_[size] = f;
    return f;
}

bool FontFace::Provides(char32_t cp) {
    // Whether a glyph exists does not depend on the size, so the metrics size serves and no other
    // is opened. A face that fails to open provides nothing.
    TTF_Font* f = At(kMetricsSize);
    return f && TTF_GlyphIsProvided32(f, Uint32(cp)) != 0;
}

// Layout metrics come from one face size and scale linearly, so laying a text out at many
// sizes (shrink to fit) opens no further sizes; rasters are made at the size they are drawn.
float FontFace::Advance(char32_t cp, int size) {
    // The 0 stands in for the size, as one entry serves them all: an advance of 64 at size 128
    // becomes 64 * 24 / 128 = 12 at size 24.
    auto key = std::make_pair(cp, 0);
    float adv;
    if (auto it = advances_.find(key); it != advances_.end()) {
        adv = it->second;
    } else {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, a = 0;
        TTF_Font* f = At(kMetricsSize);
        if (!f || TTF_GlyphMetrics32(f, Uint32(cp), &minx, &maxx, &miny, &maxy, &a) != 0) a = 0;
        adv = float(a);
        advances_[key] = adv;
    }
    return adv * float(size) / float(kMetricsSize);
}

float FontFace::Ascent(int size) {
    TTF_Font* f = At(kMetricsSize);
    // Without a font the ascent equals the requested size, which keeps lines from collapsing to no
    // height.
    return (f ? float(TTF_FontAscent(f)) : float(kMetricsSize)) * float(size) / float(kMetricsSize);
}

float FontFace::Descent(int size) {
    TTF_Font* f = At(kMetricsSize);
    // SDL_ttf gives the descent as a negative number below the baseline; the sign is turned so
    // that callers get a distance.
    return (f ? float(-TTF_FontDescent(f)) : 0.0f) * float(size) / float(kMetricsSize);
}

float FontFace::LineSkip(int size) {
    TTF_Font* f = At(kMetricsSize);
    return (f ? float(TTF_FontLineSkip(f)) : float(kMetricsSize)) * float(size) / float(kMetricsSize);
}

bool FontFace::HasGlyph(char32_t cp, int size) const {
    auto it = glyphs_.find({cp, std::clamp(size, 1, kMaxGlyphSize)});
    if (it == glyphs_.end()) return false;
    const Glyph& g = it->second;
    // Answers without rastering. A glyph without a sprite counts as present, and a sprite counts
    // only while the atlas still has it under our name.
    return g.sprite == kNoSprite || SpriteAtlas::Get().NameOf(g.sprite) == g.spriteName;
}

const Glyph& FontFace::GetGlyph(char32_t cp, int size) {
    size = std::clamp(size, 1, kMaxGlyphSize);
    auto key = std::make_pair(cp, size);
    auto it = glyphs_.find(key);
    // A cleared atlas forgets our registrations: raster again then.
    if (it != glyphs_.end() && (it->second.sprite == kNoSprite ||
                                SpriteAtlas::Get().NameOf(it->second.sprite) == it->second.spriteName))
        return it->second;

    Glyph g;
    // Face number, size and code point together make the name unique: face 2, size 24 and 'A' give
    // "__glyph/2/24/65".
    g.spriteName =
        "__glyph/" + std::to_string(index_) + "/" + std::to_string(size) + "/" + std::to_string(uint32_t(cp));
    TTF_Font* f = At(size);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (f && TTF_GlyphMetrics32(f, Uint32(cp), &minx, &maxx, &miny, &maxy, &adv) == 0) g.advance = float(adv);
    // White ink leaves the shape in the alpha channel alone, which the scan below relies on.
    SDL_Surface* raw = f ? TTF_RenderGlyph32_Blended(f, Uint32(cp), SDL_Color{255, 255, 255, 255}) : nullptr;
    SDL_Surface* argb = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    if (argb) {
        // The raster's top row is the font's ascent above the baseline; the pen sits at x 0,
        // or right of a glyph that reaches left of the pen.
        const int ascent = TTF_FontAscent(f);
        // A minx of -3 puts the pen at column 3, so ink starting in column 0 gets x0 = -3.
        const int originX = std::max(0, -minx);
        // The bounds start inside out. If no pixel has ink, right stays below left and the glyph
        // keeps its advance but gets no sprite.
        int left = argb->w, right = -1, top = argb->h, bottom = -1;
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            // Rows are pitch bytes apart, which can be more than the width times four.
            const Uint32* row =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                // In ARGB8888 the top byte is alpha; zero means no ink.
                if ((row[x] >> 24) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        SDL_UnlockSurface(argb);
        if (right >= left && bottom >= top) {
            const int w = right - left + 1, h = bottom - top + 1;
            SDL_Surface* ink = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (ink) {
                SDL_Rect src{left, top, w, h};
                // Copies the pixels with their alpha unchanged. Blending onto the empty surface
                // would weaken the soft edges.
                SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_NONE);
                SDL_BlitSurface(argb, &src, ink, nullptr);
                g.sprite = SpriteAtlas::Get().RegisterSurface(g.spriteName, ink, 100.0f);
                SDL_FreeSurface(ink);
                g.x0 = float(left - originX);
                g.x1 = float(right + 1 - originX);
                // y grows upwards from the baseline and the box includes its last row. With ascent
                // 20, top 5 and bottom 19, y1 is 15 and y0 is 20 - 19 - 1 = 0.
                g.y1 = float(ascent - top);
                g.y0 = float(ascent - bottom - 1);
            }
        }
        SDL_FreeSurface(argb);
    }
    // Stored even when rastering failed, so the attempt is not repeated at each use; an entry the
    // atlas has forgotten is overwritten.
    return glyphs_[key] = std::move(g);
}

// --- Font -------------------------------------------------------------------------------

FontFace* Font::FaceFor(char32_t cp) const {
    for (FontFace* f : chain_)
        if (f->Provides(cp)) return f;
    // When no face has the character, the primary face draws whatever it shows for missing ones.
    // Callers still test the result for null.
    return primary();
}

bool Font::Provides(char32_t cp) const {
    for (FontFace* f : chain_)
        if (f->Provides(cp)) return true;
    return false;
}

bool Font::HasCharacterInfo(char32_t cp, int size) const {
    // Picks the face just as RequestCharacters does, so the two agree on where a glyph is cached.
    FontFace* f = FaceFor(cp);
    return f && f->HasGlyph(cp, size);
}

void Font::RequestCharacters(std::string_view utf8, int size) const {
    for (char32_t cp : DecodeUtf8(utf8))
        if (FontFace* f = FaceFor(cp)) f->GetGlyph(cp, size);
}

// --- FontLibrary ------------------------------------------------------------------------

FontLibrary& FontLibrary::Get() {
    static FontLibrary lib;
    return lib;
}

void FontLibrary::SetConfigFile(const std::filesystem::path& file) {
    configOverride_ = file;
    // Nothing is read here; the new list is loaded at the next lookup.
    Reset();
}

void FontLibrary::Reset() {
    // Callers may still hold Font and FontFace pointers, so the objects move to the retired lists
    // and stay alive. Both moves must come before the clears.
    for (auto& [name, f] : families_) retiredFamilies_.push_back(std::move(f));
    for (auto& f : faces_) retiredFaces_.push_back(std::move(f));
    families_.clear();
    faceByFile_.clear();
    faces_.clear();
    ++generation_;
    dirs_.clear();
    errors_.clear();
    loaded_ = false;
}

FontFace* FontLibrary::FaceFile(const std::string& file, const std::string& package) {
    // Keyed by the name as listed, so families naming the same file share one face. Null entries
    // count as found, and a missing file is reported once until Reset.
    if (auto it = faceByFile_.find(file); it != faceByFile_.end()) return it->second;
    std::filesystem::path found;
    std::error_code ec;
    if (std::filesystem::path(file).is_absolute()) {
        if (std::filesystem::is_regular_file(file, ec)) found = file;
    } else {
        // Folders are tried in listed order and the first hit wins.
        for (const auto& d : dirs_)
            if (std::filesystem::is_regular_file(d / file, ec)) {
                found = d / file;
                break;
            }
    }
    FontFace* face = nullptr;
    if (found.empty()) {
        std::string msg = "font file not found: " + file;
        if (!package.empty()) msg += " (from the Debian package " + package + "; run tools/install-deps)";
        Log::Error(msg);
        errors_.push_back(msg);
    } else if (EnsureTtf()) {
        // A trial opening at a small size, to check the file and read its family name; FontFace
        // opens its own sizes later.
        TTF_Font* probe = TTF_OpenFont(found.c_str(), 16);
        if (!probe) {
            std::string msg = "not a readable font: " + found.string() + ": " + TTF_GetError();
            Log::Error(msg);
            errors_.push_back(msg);
        } else {
            const char* fam = TTF_FontFaceFamilyName(probe);
            // Face numbers are never reused, so glyph sprite names stay unique across resets.
            static int nextFace = 0;
            faces_.push_back(std::make_unique<FontFace>(nextFace++, found.string(), fam ? fam : ""));
            // Closed only after the name is copied, because fam points into the open font.
            TTF_CloseFont(probe);
            face = faces_.back().get();
        }
    }
    faceByFile_[file] = face;
    return face;
}

void FontLibrary::EnsureLoaded() {
    if (loaded_) return;
    // Set before any work, so a missing or broken list is reported once and not at every lookup;
    // Reset allows another try.
    loaded_ = true;
    std::optional<std::string> text;
    std::string where;
    if (!configOverride_.empty()) {
        where = configOverride_.string();
        text = Resources::ReadWholeFile(configOverride_);
    } else {
        where = "fonts/fonts.json";
        text = Resources::ReadFile("fonts/fonts.json");
#ifdef CRUMBFALL_SOURCE_DIR
        // A build that knows its source folder falls back to the list there when the resources
        // have none.
        if (!text) {
            where = std::string(CRUMBFALL_SOURCE_DIR) + "/assets/fonts/fonts.json";
            text = Resources::ReadWholeFile(where);
        }
#endif
    }
    if (!text) {
        std::string msg = "font list not found: " + where;
        Log::Error(msg);
        errors_.push_back(msg);
        return;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        std::string msg = "font list " + where + " is not valid JSON: " + e.what();
        Log::Error(msg);
        errors_.push_back(msg);
        return;
    }
    // The folders must be known before the first faceList call, which searches them for relative
    // names.
    if (j.contains("fontDirs") && j["fontDirs"].is_array())
        for (const auto& d : j["fontDirs"])
            if (d.is_string()) dirs_.emplace_back(d.get<std::string>());
    // Malformed entries and faces that fail to load are left out, so a chain can be shorter than
    // its list, or empty.
    auto faceList = [&](const nlohmann::json& arr) {
        std::vector<FontFace*> out;
        if (!arr.is_array()) return out;
        for (const auto& f : arr) {
            if (!f.is_object() || !f.contains("file") || !f["file"].is_string()) continue;
            if (FontFace* face = FaceFile(f["file"].get<std::string>(), f.value("package", std::string())))
                out.push_back(face);
        }
        return out;
    };
    std::vector<FontFace*> fallback = faceList(j.value("fallback", nlohmann::json::array()));
    if (!j.contains("families") || !j["families"].is_object()) return;
    for (const auto& [name, fam] : j["families"].items()) {
        auto font = std::make_unique<Font>();
        font->name_ = name;
        font->resource_ = fam.value("resource", std::string());
        font->chain_ = faceList(fam.value("faces", nlohmann::json::array()));
        // Shared faces are the same pointer, so comparing pointers finds duplicates: faces A, B
        // with fallback B, C make the chain A, B, C.
        for (FontFace* f : fallback)
            if (std::find(font->chain_.begin(), font->chain_.end(), f) == font->chain_.end())
                font->chain_.push_back(f);
        families_[name] = std::move(font);
    }
}

const Font* FontLibrary::Family(const std::string& name) {
    EnsureLoaded();
    if (auto it = families_.find(name); it != families_.end()) return it->second.get();
    Log::Error("no font family \"" + name + "\" in the font list");
    return nullptr;
}

const Font* FontLibrary::LoadResource(const std::string& resourcePath) {
    EnsureLoaded();
    for (auto& [name, f] : families_)
        if (f->resource_ == resourcePath) return f.get();
    // An unknown path gives null without a log entry, unlike an unknown name in Family.
    return nullptr;
}

std::vector<std::string> FontLibrary::FamilyNames() {
    // If the list could not be loaded, the result is empty.
    EnsureLoaded();
    std::vector<std::string> out;
    for (auto& [name, f] : families_) out.push_back(name);
    return out;
}

}  // namespace engine
