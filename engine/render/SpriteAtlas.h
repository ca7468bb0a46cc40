// Sprites by name, rasterised from SVG and packed into atlas pages.
//
// Sizes: 100 SVG user units = 1 world unit. A sprite whose SVG is 70 × 70 units is drawn
// 0.7 × 0.7 world units at scale 1, with its pivot at the centre.
//
// Sources: "<resources>/sprites/<name>.svg" (through Resources), or a folder set with
// SetSpriteFolder (tests, tools), or an in-memory surface registered with RegisterSurface
// (glyphs, generated images).
//
// Density: an SVG sprite is rasterised at the pixels per world unit its drawers ask for (the
// camera's pixels per unit times the object's scale), once; it is rasterised again only when a
// drawer needs noticeably more (then with some headroom), and all sprites are rasterised afresh
// when the screen size changes. A sprite drawn steadily at another size than its raster (a piece
// at rest after a raster made for its bounce) also gets a raster of exactly that size, so it is
// copied texel for texel instead of scaled; up to kDrawnSizes such sizes are kept per sprite,
// the least recently used one giving way. Pages are 2048 × 2048 (or the renderer's maximum texture size),
// filled shelf by shelf with 2 px of transparent padding round every sprite. Without a
// renderer and with SDL's software renderer each page keeps its pixels in memory (only the
// part sprites use is resident); a GPU renderer keeps the only copy, in the page's texture,
// and the atlas frees its own once uploaded. When the renderer changes, textures are made
// again from the pixels kept, or the sprites are rasterised again as they are drawn.
//
// A name with no source draws a magenta placeholder (0.64 × 0.64 world units) and logs one
// warning per name.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/SoftBlit.h"

namespace engine {

using SpriteId = int;
constexpr SpriteId kNoSprite = -1;

// Where a sprite sits in the atlas. UVs are normalized; (u0, v0) is the top-left texel corner.
struct SpriteFrame {
    int page = -1;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    Vec2 size;  // world units at scale 1
    bool opaque = false;  // every texel of the raster is fully opaque
};

class SpriteAtlas {
public:
    static constexpr float kSvgUnitsPerWorldUnit = 100.0f;
    static constexpr int kPadding = 2;
    static constexpr int kDefaultPageSize = 2048;
    static constexpr int kMaxSpritePixels = 2048 - 2 * kPadding;
    static constexpr int kDrawnSizes = 3;
    // Draws at one size (within 0.4 %) before that size gets a raster of its own; up to
    // kDrawnSizes sizes drawn lately are counted side by side, the least recently drawn giving way.
    static constexpr int kSteadyDraws = 24;

    static SpriteAtlas& Get();

    // Overrides where SVG sources are read from (empty path: back to the resource folder).
    // Forgets every SVG sprite looked up so far.
    void SetSpriteFolder(const std::filesystem::path& folder);
    const std::filesystem::path& spriteFolder() const { return folder_; }

    // The id of a sprite by name; loads its source on first use. A name without a source gives
    // the placeholder's id (see IsPlaceholder). The empty name gives kNoSprite.
    SpriteId Find(const std::string& name);
    // Whether a sprite by that name can be drawn (registered or has a readable source file);
    // logs nothing for a missing one.
    bool Exists(const std::string& name);
    bool IsPlaceholder(SpriteId id) const { return id == placeholderId_; }
    const std::string& NameOf(SpriteId id) const;

    // Adds or replaces a sprite from a surface (copied; any pixel format). Its world size is
    // pixel size / pixelsPerUnit; it is never rasterised again.
    SpriteId RegisterSurface(const std::string& name, SDL_Surface* surface, float pixelsPerUnit = 100.0f);

    // World size at scale 1 without rasterising.
    Vec2 SizeOf(SpriteId id) const;
    // Makes sure the sprite is in a page at a density of at least `pixelsPerWorldUnit` and
    // returns where it is. The reference stays valid until the next Acquire or BeginFrame.
    const SpriteFrame& Acquire(SpriteId id, float pixelsPerWorldUnit);
    // A white region (for untextured meshes); always on page 0.
    SpriteId white() const { return whiteId_; }
    SpriteId placeholder() const { return placeholderId_; }

    // Texture of a page for the current renderer (created or refreshed on demand).
    SDL_Texture* PageTexture(int page);
    // A page's pixels (ARGB8888) and its span table, brought up to date with them, for copies
    // written straight into the target. Null for a page that does not exist.
    const SDL_Surface* PagePixels(int page) const;
    const SpanTable* PageSpans(int page);
    // Whether, in the rectangle of a page, every row (`rows`) and/or every column (`columns`)
    // holds one value: both, a plain square; rows only, a strip that does not change across.
    // False for a rectangle that leaves the page.
    bool IsFlat(int page, const SDL_Rect& texels, bool rows, bool columns) const;

    // The render system drives these.
    void SetRenderer(SDL_Renderer* r);  // releases textures made for another renderer
    void ReleaseTextures();
    // Start of a frame: a changed screen size drops every raster; much wasted page space
    // (sprites rasterised again at a higher density) repacks the pages.
    void BeginFrame(int screenW, int screenH);

    // Drops every sprite, page and registration (tests).
    void Clear();
    // Tests: pages free their pixels once uploaded whatever the renderer, as under a GPU one.
    void SetDropUploadedPixels(bool on) { dropUploaded_ = on; }

    int pageCount() const { return int(pages_.size()); }
    int pageSize() const { return pageSize_; }
    // SVG rasterisations done since start (or Clear).
    int rasterCount() const { return rasterCount_; }
    // Moves whenever pixels of a page change or pages are made again.
    int64_t contentStamp() const { return contentStamp_; }

    ~SpriteAtlas();

private:
    SpriteAtlas();
    enum class Kind { Svg, Surface };
    struct Entry {
        std::string name;
        Kind kind = Kind::Svg;
        std::string svg;                  // source bytes
        SDL_Surface* surface = nullptr;   // Kind::Surface: ARGB8888 copy
        Vec2 natural;                     // SVG user units, or pixels for surfaces
        float pixelsPerUnit = 100.0f;     // surfaces only
        float density = 0;                // rastered / wanted pixels per world unit
        SpriteFrame frame;                // frame.page < 0: not in a page
        int areaPx = 0;
        struct Sized {
            float density = 0;
            SpriteFrame frame;
            int areaPx = 0;
            int64_t lastUse = 0;
        };
        std::vector<Sized> sized;  // rasters at the sizes it is drawn (SVG only)
        // The sizes it was drawn at lately without a raster of their own (a sprite can be drawn
        // at several sizes each frame: a piece on the board and the same piece as a goal icon),
        // each with its count of draws.
        struct Asked {
            float density = 0;
            int count = 0;
            int64_t lastUse = 0;
        };
        std::vector<Asked> asked;
        bool unreadable = false;   // sized by its header, but the drawing does not parse
    };
    struct Shelf {
        int y, h, x;
    };
    struct Page {
        SDL_Surface* pixels = nullptr;
        SDL_Texture* texture = nullptr;
        SDL_Rect dirty{0, 0, 0, 0};
        SpanTable spans;
        // Rasters placed while the page has no pixels in memory (they live in its texture):
        // the slot with its padding, uploaded at the next PageTexture.
        std::vector<std::pair<SDL_Rect, SDL_Surface*>> pending;
        std::vector<Shelf> shelves;
        int nextY = 0;
    };

    SpriteId AddEntry(Entry e);
    std::optional<std::string> ReadSvgSource(const std::string& name) const;
    bool MeasureSvg(Entry& e) const;
    void Place(Entry& e, SDL_Surface* argb);  // packs a raster into a page
    void PlaceInto(const Entry& e, SDL_Surface* argb, SpriteFrame& frame, int& areaPx);
    SDL_Surface* Rasterise(const Entry& e, float& density);  // ARGB raster at (about) a density
    const SpriteFrame* DrawnSize(Entry& e, float ppu);
    bool Allocate(int w, int h, int& page, int& x, int& y);
    void ResetPages(bool keepDensity);
    void FreePage(Page& p);
    void InitBuiltIns();
    void FreeEntry(Entry& e);

    std::vector<Entry> entries_;
    std::unordered_map<std::string, SpriteId> byName_;
    std::vector<Page> pages_;
    std::filesystem::path folder_;
    SDL_Renderer* renderer_ = nullptr;
    int pageSize_ = kDefaultPageSize;
    bool keepPixels_ = true;   // pages keep their pixels once uploaded (see SetRenderer)
    bool lostPages_ = false;   // a page's only copy went with its texture: rasterise again
    bool dropUploaded_ = false;
    int screenW_ = 0, screenH_ = 0;
    int64_t usedArea_ = 0;    // pixels of live sprites in pages
    int64_t wastedArea_ = 0;  // pixels of slots left behind by sprites rasterised again
    int rasterCount_ = 0;
    int64_t frameNumber_ = 0;
    int64_t drawSerial_ = 0;  // counts draws that ask for a size without a raster
    int64_t contentStamp_ = 0;
    SpriteId whiteId_ = kNoSprite;
    SpriteId placeholderId_ = kNoSprite;
};

}  // namespace engine
