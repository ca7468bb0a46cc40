/*
 * Turns sprite names into regions of atlas pages in stages. Find reads and measures a source and
 * gives it an index in entries_; Acquire rasterises it when it is drawn, and PlaceInto copies the
 * raster into a slot chosen by Allocate. PageTexture uploads what has changed since its last call.
 * A frame whose page is negative marks a sprite that needs placing, which is how ResetPages can
 * throw all pages away and let sprites come back as they are drawn. BeginFrame may do such a
 * reset, so it belongs before the frame's first Acquire.
 */
#include "engine/render/SpriteAtlas.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/res/Resources.h"
#include "engine/res/SvgSize.h"

namespace engine {

namespace {
const std::string kEmptyName;
const SpriteFrame kNoFrame{};

// Returns a new surface that the caller must free; the input stays with its owner. Blending is off
// so that later blits copy the alpha values instead of mixing them with the page.
SDL_Surface* ToArgb(SDL_Surface* s) {
    if (!s) return nullptr;
    SDL_Surface* out = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (out) SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_NONE);
    return out;
}

SDL_Surface* SolidSurface(int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s) {
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    }
    return s;
}

// A page's pixels, all transparent. The memory comes zeroed from the system and is only made
// resident where sprites are written, so the unused part of a page costs nothing.
SDL_Surface* NewPagePixels(int size) {
    void* buffer = std::calloc(size_t(size) * size_t(size), 4);
    if (!buffer) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(buffer, size, size, 32, size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        std::free(buffer);
        return nullptr;
    }
    // SDL does not free memory handed to it this way, so the pointer is kept here for
    // FreePagePixels.
    s->userdata = buffer;
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    return s;
}

void FreePagePixels(SDL_Surface*& s) {
    if (!s) return;
    // The pointer has to be read before the surface that holds it is freed, and the pixels must
    // outlive the surface.
    void* buffer = s->userdata;
    SDL_FreeSurface(s);
    std::free(buffer);
    s = nullptr;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    SDL_Rect r;
    SDL_UnionRect(&a, &b, &r);
    return r;
}
}  // namespace

SpriteAtlas& SpriteAtlas::Get() {
    static SpriteAtlas atlas;
    return atlas;
}

SpriteAtlas::SpriteAtlas() { InitBuiltIns(); }

SpriteAtlas::~SpriteAtlas() {
    // The renderer is gone by now; its textures went with it.
    for (auto& p : pages_) {
        p.texture = nullptr;
        FreePage(p);
    }
    for (auto& e : entries_) FreeEntry(e);
}

void SpriteAtlas::FreePage(Page& p) {
    FreePagePixels(p.pixels);
    for (auto& [rect, slot] : p.pending) SDL_FreeSurface(slot);
    p.pending.clear();
}

void SpriteAtlas::FreeEntry(Entry& e) {
    if (e.surface) SDL_FreeSurface(e.surface);
    e.surface = nullptr;
}

void SpriteAtlas::InitBuiltIns() {
    Entry white;
    white.name = "__white";
    white.kind = Kind::Surface;
    white.surface = SolidSurface(4, 4, 255, 255, 255);
    white.natural = {4, 4};
    // 4 pixels at 4 per unit make the square exactly 1 x 1 world unit.
    white.pixelsPerUnit = 4;
    whiteId_ = AddEntry(std::move(white));

    Entry missing;
    missing.name = "__missing";
    missing.kind = Kind::Surface;
    missing.surface = SolidSurface(16, 16, 255, 0, 255);
    missing.natural = {16, 16};
    // This is 25 pixels per unit, so 16 pixels come out as 0.64 world units.
    missing.pixelsPerUnit = 16.0f / 0.64f;
    placeholderId_ = AddEntry(std::move(missing));
    // The white square first, so untextured meshes share page 0 with the first sprites.
    Acquire(whiteId_, 1);
    Acquire(placeholderId_, 1);
}

// An id is the index in entries_, and entries are removed only by Clear, so ids hold until then.
// Adding one can move the others in memory, so an Entry reference must not be kept across this
// call. An entry without a name can be reached by its id alone.
SpriteId SpriteAtlas::AddEntry(Entry e) {
    entries_.push_back(std::move(e));
    SpriteId id = SpriteId(entries_.size() - 1);
    if (!entries_.back().name.empty()) byName_[entries_.back().name] = id;
    return id;
}

void SpriteAtlas::SetSpriteFolder(const std::filesystem::path& folder) {
    folder_ = folder;
    for (auto it = byName_.begin(); it != byName_.end();) {
        SpriteId id = it->second;
        // Names that failed earlier point at the placeholder; they are forgotten too, so the new
        // folder gets a chance to supply them. "__missing" itself and registered surfaces stay.
        // Only the names go: the entries remain, and ids already handed out still draw the old
        // pictures.
        bool fromFile = id == placeholderId_ ? it->first != "__missing" : entries_[size_t(id)].kind == Kind::Svg;
        it = fromFile ? byName_.erase(it) : std::next(it);
    }
}

const std::string& SpriteAtlas::NameOf(SpriteId id) const {
    if (id < 0 || size_t(id) >= entries_.size()) return kEmptyName;
    return entries_[size_t(id)].name;
}

std::optional<std::string> SpriteAtlas::ReadSvgSource(const std::string& name) const {
    if (!Resources::IsSafePath(name)) return std::nullopt;
    const std::string file = name + ".svg";
    if (!folder_.empty()) return Resources::ReadWholeFile(folder_ / file);
    if (auto p = Resources::ResolveFile("sprites/" + file)) return Resources::ReadWholeFile(*p);
    // The app may have been given a resource folder that the resource root does not point at.
    if (App* app = App::Get(); app && !app->config().resourcesDir.empty()) {
        std::filesystem::path p = std::filesystem::path(app->config().resourcesDir) / "sprites" / file;
        // With an error code, a path that can't be examined counts as no file instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return Resources::ReadWholeFile(p);
    }
    return std::nullopt;
}

bool SpriteAtlas::MeasureSvg(Entry& e) const {
    // The size the root element declares; only a document that does not say it plainly is
    // measured by a raster at scale 1 (which gives the same size in user units).
    if (std::optional<SvgSize> declared = SvgHeaderSize(e.svg)) {
        e.natural = {float(declared->width), float(declared->height)};
        return true;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(e.svg.data(), int(e.svg.size()));
    if (!rw) return false;
    // A width and height of 0 ask for the document's own size. The stream reads straight from
    // e.svg, which must stay unchanged until it is closed.
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, 0, 0);
    SDL_RWclose(rw);
    if (!s) return false;
    e.natural = {float(s->w), float(s->h)};
    SDL_FreeSurface(s);
    return e.natural.x > 0 && e.natural.y > 0;
}

SpriteId SpriteAtlas::Find(const std::string& name) {
    if (name.empty()) return kNoSprite;
    if (auto it = byName_.find(name); it != byName_.end()) return it->second;
    auto src = ReadSvgSource(name);
    if (!src) {
        Log::Warning("sprite not found: " + name);
        // Remembering the failure makes the next Find of this name a plain map lookup, with no
        // file access and no second warning.
        byName_[name] = placeholderId_;
        return placeholderId_;
    }
    Entry e;
    e.name = name;
    e.kind = Kind::Svg;
    e.svg = std::move(*src);
    if (!MeasureSvg(e)) {
        Log::Warning("sprite is not a readable SVG: " + name);
        byName_[name] = placeholderId_;
        return placeholderId_;
    }
    return AddEntry(std::move(e));
}

bool SpriteAtlas::Exists(const std::string& name) {
    if (name.empty()) return false;
    if (auto it = byName_.find(name); it != byName_.end()) return it->second != placeholderId_;
    // Asking is not using: no warning and no placeholder entry for a name that is not there.
    if (!ReadSvgSource(name)) return false;
    // A source that exists can still fail to be measured, so Find has the last word. A success
    // leaves the sprite loaded for its first draw.
    return Find(name) != placeholderId_;
}

SpriteId SpriteAtlas::RegisterSurface(const std::string& name, SDL_Surface* surface, float pixelsPerUnit) {
    if (!surface || surface->w <= 0 || surface->h <= 0) return kNoSprite;
    SDL_Surface* copy = ToArgb(surface);
    if (!copy) {
        Log::Warning("could not copy a sprite surface: " + name);
        return kNoSprite;
    }
    // The padding lies on both sides, so a 2048 page takes at most 2044 pixels each way.
    if (copy->w > pageSize_ - 2 * kPadding || copy->h > pageSize_ - 2 * kPadding) {
        Log::Warning("sprite surface larger than an atlas page: " + name);
        SDL_FreeSurface(copy);
        return kNoSprite;
    }
    Entry fresh;
    fresh.name = name;
    fresh.kind = Kind::Surface;
    fresh.surface = copy;
    fresh.natural = {float(copy->w), float(copy->h)};
    fresh.pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    if (!name.empty()) {
        // Replacing a sprite keeps its id, so whoever holds the id gets the new picture at the
        // next Acquire. The built-in entries are not overwritten: a name that points at one of
        // them, such as one that was missing before, gets an entry of its own.
        if (auto it = byName_.find(name); it != byName_.end() && it->second != placeholderId_ &&
                                          it->second != whiteId_) {
            Entry& old = entries_[size_t(it->second)];
            if (old.frame.page >= 0) {
                // The old slot stays in its page unused, so its area moves from used to wasted,
                // which BeginFrame weighs when it decides on a repack.
                usedArea_ -= old.areaPx;
                wastedArea_ += old.areaPx;
            }
            FreeEntry(old);
            old = std::move(fresh);
            return it->second;
        }
    }
    return AddEntry(std::move(fresh));
}

Vec2 SpriteAtlas::SizeOf(SpriteId id) const {
    if (id < 0 || size_t(id) >= entries_.size()) return {};
    const Entry& e = entries_[size_t(id)];
    if (e.kind == Kind::Surface) return e.natural / e.pixelsPerUnit;
    return e.natural / kSvgUnitsPerWorldUnit;
}

// Surfaces are placed once at their own resolution. An SVG has one main raster that serves
// requests up to 5 % above its density, and DrawnSize may offer a closer match. With a main raster
// at 100, a request for 104 reuses it, while one for 120 draws a new one at 150.
const SpriteFrame& SpriteAtlas::Acquire(SpriteId id, float ppu) {
    if (id < 0 || size_t(id) >= entries_.size()) return kNoFrame;
    Entry& e = entries_[size_t(id)];
    if (e.kind == Kind::Surface) {
        if (e.frame.page < 0 && e.surface) {
            Place(e, e.surface);
            // PlaceInto leaves the world size alone, so each of its callers sets it.
            e.frame.size = e.natural / e.pixelsPerUnit;
        }
        return e.frame;
    }
    // The placeholder is a surface entry, so this call goes no deeper.
    if (e.unreadable) return Acquire(placeholderId_, ppu);
    if (!std::isfinite(ppu)) ppu = 100.0f;
    if (!(ppu > 0)) ppu = 1.0f;  // drawn at no size: the least raster
    if (e.frame.page >= 0 && ppu <= e.density * 1.05f) {
        if (const SpriteFrame* f = DrawnSize(e, ppu)) return *f;
        return e.frame;
    }
    // First raster at exactly the density asked for (crisp at 1:1); a raster that grew too
    // small gets headroom so a growing sprite is not rasterised every frame.
    float density = e.frame.page >= 0 ? ppu * 1.25f : std::max(ppu, e.density);
    // For a sprite that lost its page, the density starts from the remembered one, so after a
    // repack it returns at the sharpness it had reached. Rasterise lowers the variable when it has
    // to cap the size, and e.density then records what was really drawn.
    SDL_Surface* argb = Rasterise(e, density);
    if (!argb) {
        if (e.frame.page >= 0) {
            Log::Warning("could not rasterise sprite: " + e.name);
            return e.frame;
        }
        // Its size came from the header, but the drawing does not parse: the placeholder from
        // now on, with one warning.
        Log::Warning("sprite is not a readable SVG: " + e.name);
        e.unreadable = true;
        return Acquire(placeholderId_, ppu);
    }
    ++rasterCount_;
    // Shelves don't take slots back, so the old one becomes waste. This waits until the new raster
    // exists: on failure the old frame is still in use and still counted.
    if (e.frame.page >= 0) {
        usedArea_ -= e.areaPx;
        wastedArea_ += e.areaPx;
    }
    Place(e, argb);
    SDL_FreeSurface(argb);
    e.density = density;
    e.frame.size = e.natural / kSvgUnitsPerWorldUnit;
    return e.frame;
}

// Draws the SVG at the given density and returns a surface the caller must free, or null. The
// density is also an output: a 3000 x 1500 unit sprite asked for at 100 exceeds the 2044 pixel
// limit, so it is drawn at 2044 x 1022 and density becomes about 68.1.
SDL_Surface* SpriteAtlas::Rasterise(const Entry& e, float& density) {
    float scale = density / kSvgUnitsPerWorldUnit;
    float longest = std::max(e.natural.x, e.natural.y) * scale;
    const float maxPx = float(std::min(kMaxSpritePixels, pageSize_ - 2 * kPadding));
    if (longest > maxPx) {
        scale *= maxPx / longest;
        density = scale * kSvgUnitsPerWorldUnit;
    }
    // A very small or thin sprite still gets one pixel each way, since 0 would mean the document's
    // own size to the loader.
    int w = std::max(1, int(std::lround(e.natural.x * scale)));
    int h = std::max(1, int(std::lround(e.natural.y * scale)));
    SDL_RWops* rw = SDL_RWFromConstMem(e.svg.data(), int(e.svg.size()));
    SDL_Surface* raw = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    SDL_Surface* argb = ToArgb(raw);
    if (raw) SDL_FreeSurface(raw);
    return argb;
}

// Looks for a raster that matches the drawn size, and makes one once that size has been asked for
// often enough. Null means the caller should use the main raster, which is also the answer while
// draws are still being counted or when a raster can't be made.
const SpriteFrame* SpriteAtlas::DrawnSize(Entry& e, float ppu) {
    // Near enough when the sprite comes out within a pixel of its drawn size (a large one at
    // 0.4 % off would still be stretched by a few pixels).
    const float extent = std::max(e.natural.x, e.natural.y) / kSvgUnitsPerWorldUnit;
    // Both limits must hold. At ppu 100 the first allows a difference of 0.4; a sprite 0.7 units
    // long is then 0.28 pixels off, but one 5 units long would be 2 pixels off, so there the
    // difference must stay below 0.2.
    auto near = [ppu, extent](float d) {
        return std::fabs(d - ppu) <= ppu * 0.004f && std::fabs(d - ppu) * extent < 1.0f;
    };
    if (near(e.density)) return nullptr;  // the main raster is this size
    for (Entry::Sized& s : e.sized)
        if (near(s.density) && s.frame.page >= 0) {
            s.lastUse = frameNumber_;
            return &s.frame;
        }
    auto asked = std::find_if(e.asked.begin(), e.asked.end(), [&](const Entry::Asked& a) { return near(a.density); });
    if (asked == e.asked.end()) {
        if (int(e.asked.size()) < kDrawnSizes) {
            asked = e.asked.insert(e.asked.end(), Entry::Asked{});
        } else {
            // A new size takes over the record asked for longest ago, whose count is lost and
            // starts again from nothing if that size returns.
            asked = std::min_element(e.asked.begin(), e.asked.end(),
                                     [](const Entry::Asked& a, const Entry::Asked& b) { return a.lastUse < b.lastUse; });
        }
        *asked = Entry::Asked{ppu, 0, 0};
    }
    // This counts draws rather than frames, so sizes asked for within the same frame still have an
    // order.
    asked->lastUse = ++drawSerial_;
    // The first 23 draws at a size return here and the 24th makes the raster.
    if (++asked->count < kSteadyDraws) return nullptr;
    // Removing the record first means that a failed attempt is repeated only after another full
    // count, not on the next draw.
    e.asked.erase(asked);
    float density = ppu;
    SDL_Surface* argb = Rasterise(e, density);
    if (!argb) return nullptr;
    ++rasterCount_;
    if (int(e.sized.size()) >= kDrawnSizes) {
        auto oldest = std::min_element(e.sized.begin(), e.sized.end(),
                                       [](const Entry::Sized& a, const Entry::Sized& b) { return a.lastUse < b.lastUse; });
        if (oldest->frame.page >= 0) {
            usedArea_ -= oldest->areaPx;
            wastedArea_ += oldest->areaPx;
        }
        e.sized.erase(oldest);
    }
    Entry::Sized fresh;
    fresh.density = density;
    fresh.lastUse = frameNumber_;
    PlaceInto(e, argb, fresh.frame, fresh.areaPx);
    SDL_FreeSurface(argb);
    // Without room in the atlas nothing is recorded, and the main raster goes on serving this
    // size.
    if (fresh.frame.page < 0) return nullptr;
    fresh.frame.size = e.natural / kSvgUnitsPerWorldUnit;
    e.sized.push_back(fresh);
    return &e.sized.back().frame;
}

// Finds room for a padded slot and returns its page and top left corner. The first pass takes the
// lowest shelf that fits without much waste, or opens a new shelf in that page. The second accepts
// any shelf tall enough, and only then is a page added. For a height of 24 the first pass
// considers shelves from 24 to 56, so one of 64 is left for the second.
bool SpriteAtlas::Allocate(int w, int h, int& page, int& x, int& y) {
    const int ps = pageSize_;
    if (w > ps || h > ps) return false;
    // Best-fitting shelf that is not much taller than the sprite.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t p = 0; p < pages_.size(); ++p) {
            Page& pg = pages_[p];
            Shelf* best = nullptr;
            for (Shelf& s : pg.shelves)
                if (s.h >= h && s.x + w <= ps && (pass == 1 || s.h <= h * 2 + 8) && (!best || s.h < best->h))
                    best = &s;
            if (best) {
                page = int(p);
                x = best->x;
                y = best->y;
                best->x += w;
                return true;
            }
            // nextY is the first row below all shelves, so a new shelf can't overlap an older one.
            if (pass == 0 && pg.nextY + h <= ps) {
                pg.shelves.push_back(Shelf{pg.nextY, h, w});
                page = int(p);
                x = 0;
                y = pg.nextY;
                pg.nextY += h;
                return true;
            }
        }
    }
    Page pg;
    pg.pixels = NewPagePixels(ps);
    if (!pg.pixels) return false;
    pg.spans.Reset(ps, ps);
    pg.shelves.push_back(Shelf{0, h, w});
    pg.nextY = h;
    pages_.push_back(std::move(pg));
    page = int(pages_.size() - 1);
    x = 0;
    y = 0;
    return true;
}

// Compares each pixel with the first of its row, with the one at the top of its column, or both.
// Rows AAA and BBB pass for rows but not for columns. A page whose pixels have been freed gives
// false, as there is nothing to compare.
bool SpriteAtlas::IsFlat(int page, const SDL_Rect& texels, bool rows, bool columns) const {
    if (page < 0 || size_t(page) >= pages_.size() || texels.w <= 0 || texels.h <= 0) return false;
    const SDL_Surface* px = pages_[size_t(page)].pixels;
    if (!px || texels.x < 0 || texels.y < 0 || texels.x + texels.w > px->w || texels.y + texels.h > px->h) return false;
    // The pitch is in bytes and may exceed the row's pixels, so the offset is taken before the
    // cast to pixels.
    auto row = [px](int y) { return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(px->pixels) + y * px->pitch); };
    const Uint32* top = row(texels.y);
    for (int y = texels.y; y < texels.y + texels.h; ++y) {
        const Uint32* r = row(y);
        for (int x = texels.x; x < texels.x + texels.w; ++x) {
            if (rows && r[x] != r[texels.x]) return false;
            if (columns && r[x] != top[x]) return false;
        }
    }
    return true;
}

void SpriteAtlas::Place(Entry& e, SDL_Surface* argb) { PlaceInto(e, argb, e.frame, e.areaPx); }

// Copies a raster into a new slot and fills in the frame's page, UVs and opacity; the raster still
// belongs to the caller. The area includes the padding, as the slot does: 60 x 30 pixels count as
// 64 x 34 = 2176. If there is no room, page becomes -1 and areaPx is left as it was.
void SpriteAtlas::PlaceInto(const Entry& e, SDL_Surface* argb, SpriteFrame& frame, int& areaPx) {
    const int w = argb->w + 2 * kPadding, h = argb->h + 2 * kPadding;
    int page = -1, x = 0, y = 0;
    if (!Allocate(w, h, page, x, y)) {
        Log::Error("atlas: no room for sprite " + e.name);
        frame.page = -1;
        return;
    }
    // Taken after Allocate, which may add a page and move the others in memory.
    Page& pg = pages_[size_t(page)];
    SDL_Rect dst{x + kPadding, y + kPadding, argb->w, argb->h};
    // A surface that can't be locked counts as not opaque, which claims nothing about its pixels.
    bool opaque = SDL_LockSurface(argb) == 0;
    if (opaque) {
        for (int row = 0; row < argb->h && opaque; ++row) {
            const Uint32* px = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + row * argb->pitch);
            for (int col = 0; col < argb->w; ++col)
                if ((px[col] >> 24) != 0xff) {
                    opaque = false;
                    break;
                }
        }
        SDL_UnlockSurface(argb);
    }
    frame.opaque = opaque;
    SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_NONE);
    if (pg.pixels) {
        SDL_BlitSurface(argb, nullptr, pg.pixels, &dst);
        // The dirty area covers the padding too, so the transparent border reaches the texture
        // along with the sprite.
        pg.dirty = Union(pg.dirty, SDL_Rect{x, y, w, h});
        pg.spans.Invalidate(y, h);
    } else if (SDL_Surface* slot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
        // The page lives in its texture only: the raster goes there with its padding, at the
        // next PageTexture.
        SDL_SetSurfaceBlendMode(slot, SDL_BLENDMODE_NONE);
        SDL_Rect inSlot{kPadding, kPadding, argb->w, argb->h};
        SDL_BlitSurface(argb, nullptr, slot, &inSlot);
        pg.pending.emplace_back(SDL_Rect{x, y, w, h}, slot);
    }
    ++contentStamp_;
    const float ps = float(pageSize_);
    frame.page = page;
    frame.u0 = float(dst.x) / ps;
    frame.v0 = float(dst.y) / ps;
    frame.u1 = float(dst.x + dst.w) / ps;
    frame.v1 = float(dst.y + dst.h) / ps;
    // The entry is recognised by its address, so whiteId_ must be set before the square is first
    // placed, as InitBuiltIns does. Of its 4 texels, 1.5 are cut from each side, leaving the
    // middle one.
    if (&e == &entries_[size_t(whiteId_)]) {
        // Sample only the middle of the white square, far from the transparent padding.
        frame.u0 += 1.5f / ps;
        frame.v0 += 1.5f / ps;
        frame.u1 -= 1.5f / ps;
        frame.v1 -= 1.5f / ps;
    }
    areaPx = w * h;
    usedArea_ += areaPx;
}

// Brings a page's texture up to date: creates it if needed, uploads the changed area, then the
// waiting slots. Only after that may the pixels in memory be freed, and from then on PlaceInto
// queues new rasters in pending instead.
SDL_Texture* SpriteAtlas::PageTexture(int page) {
    if (!renderer_ || page < 0 || size_t(page) >= pages_.size()) return nullptr;
    Page& pg = pages_[size_t(page)];
    if (!pg.texture) {
        pg.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, pageSize_, pageSize_);
        if (!pg.texture) {
            Log::Error(std::string("atlas texture: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(pg.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(pg.texture, SDL_ScaleModeLinear);
        // Only the shelves hold sprites; nothing below them is ever sampled.
        if (pg.pixels) pg.dirty = SDL_Rect{0, 0, pageSize_, std::min(pg.nextY, pageSize_)};
    }
    if (pg.pixels && pg.dirty.w > 0 && pg.dirty.h > 0) {
        // SDL expects the pointer at the rectangle's first pixel, not at the start of the page,
        // hence the offset of 4 bytes per pixel.
        const Uint8* src = static_cast<const Uint8*>(pg.pixels->pixels) + pg.dirty.y * pg.pixels->pitch + pg.dirty.x * 4;
        SDL_UpdateTexture(pg.texture, &pg.dirty, src, pg.pixels->pitch);
        pg.dirty = SDL_Rect{0, 0, 0, 0};
    }
    for (auto& [rect, slot] : pg.pending) {
        SDL_UpdateTexture(pg.texture, &rect, slot->pixels, slot->pitch);
        SDL_FreeSurface(slot);
    }
    pg.pending.clear();
    // A renderer that keeps its own copy of the texture (a GPU driver) needs ours no more.
    if (!keepPixels_ || dropUploaded_) FreePagePixels(pg.pixels);
    return pg.texture;
}

const SDL_Surface* SpriteAtlas::PagePixels(int page) const {
    if (page < 0 || size_t(page) >= pages_.size()) return nullptr;
    return pages_[size_t(page)].pixels;
}

const SpanTable* SpriteAtlas::PageSpans(int page) {
    if (page < 0 || size_t(page) >= pages_.size()) return nullptr;
    Page& pg = pages_[size_t(page)];
    if (!pg.pixels) return nullptr;  // the page lives in its texture only
    // The table is refreshed when it is asked for, so several sprites placed in a row cost one
    // update.
    if (pg.spans.stale()) pg.spans.Update(pg.pixels);
    return &pg.spans;
}

void SpriteAtlas::ReleaseTextures() {
    for (auto& p : pages_) {
        if (p.texture && renderer_) SDL_DestroyTexture(p.texture);
        p.texture = nullptr;
        if (!p.pixels) lostPages_ = true;  // it lived in that texture only
    }
}

void SpriteAtlas::SetRenderer(SDL_Renderer* r) {
    // Setting the same renderer again must change nothing, or the textures in use would be
    // forgotten.
    if (r == renderer_) return;
    ++contentStamp_;
    // Textures of another renderer: that renderer may already be gone, so they are only
    // forgotten here; Shutdown releases them properly while the renderer still lives.
    for (auto& p : pages_) {
        p.texture = nullptr;
        if (!p.pixels) lostPages_ = true;
    }
    renderer_ = r;
    int size = pageSize_;
    // Pages keep their pixels in memory without a renderer and with SDL's software renderer
    // (whose frames copy from them); a GPU renderer keeps the only copy in its textures.
    keepPixels_ = true;
    SDL_RendererInfo info;
    if (r && SDL_GetRendererInfo(r, &info) == 0) {
        keepPixels_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        size = kDefaultPageSize;
        // A reported maximum of 0 sets no limit here; a maximum of 1024 gives pages of 1024.
        if (info.max_texture_width > 0) size = std::min(size, info.max_texture_width);
        if (info.max_texture_height > 0) size = std::min(size, info.max_texture_height);
    }
    // Frames hold UVs divided by the page size, so another size makes every one of them wrong. If
    // neither condition holds, the pages stay, and PageTexture fills new textures from their
    // pixels.
    if (size != pageSize_ || lostPages_) {
        // Sprites are rasterised again as they are drawn.
        pageSize_ = size;
        ResetPages(true);
    }
}

// Empties the atlas but keeps each sprite's source, so ids stay valid and only placements are
// lost. With keepDensity, sprites return at least as sharp as before; without it, the next draw
// alone decides.
void SpriteAtlas::ResetPages(bool keepDensity) {
    ++contentStamp_;
    // This must come before the pages are cleared, since they hold the texture handles, and before
    // lostPages_ is reset, since it may set that flag.
    ReleaseTextures();
    for (auto& p : pages_) FreePage(p);
    pages_.clear();
    lostPages_ = false;
    for (auto& e : entries_) {
        e.frame.page = -1;
        e.sized.clear();
        e.asked.clear();
        if (!keepDensity) e.density = 0;
    }
    usedArea_ = wastedArea_ = 0;
    // The white square first, so untextured meshes share page 0 with the first sprites.
    Acquire(whiteId_, 1);
    Acquire(placeholderId_, 1);
}

void SpriteAtlas::BeginFrame(int screenW, int screenH) {
    ++frameNumber_;
    if (lostPages_) ResetPages(true);
    if (screenW != screenW_ || screenH != screenH_) {
        // The first call just records the size, so rasters made before the first frame survive it.
        bool had = screenW_ != 0 || screenH_ != 0;
        screenW_ = screenW;
        screenH_ = screenH;
        if (had) {
            ResetPages(false);
            return;
        }
    }
    // Repacks once the waste exceeds the live area, for instance 3.5 million pixels against 3
    // million. A single page is left alone however much of it is wasted.
    if (pages_.size() > 1 && wastedArea_ > usedArea_) ResetPages(true);
}

// Ids from before this call must not be used again, as they may now name other sprites. The sprite
// folder, renderer and page size stay as they are.
void SpriteAtlas::Clear() {
    ReleaseTextures();
    for (auto& p : pages_) FreePage(p);
    pages_.clear();
    lostPages_ = false;
    for (auto& e : entries_) FreeEntry(e);
    entries_.clear();
    byName_.clear();
    usedArea_ = wastedArea_ = 0;
    rasterCount_ = 0;
    // Comes last because the built-ins need the emptied lists: they become entries 0 and 1 again
    // and are placed at once.
    InitBuiltIns();
}

}  // namespace engine
