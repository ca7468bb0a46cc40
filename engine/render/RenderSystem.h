// Draws the scene: every active camera in ascending depth, each with the renderers it sees,
// sorted (see Renderer.h) and batched into one SDL_RenderGeometry call per run of triangles
// that share an atlas page.
//
// The target is filled once per frame: with the first camera's background when that camera
// clears the whole target, else with the clear colour. Masks cut only the maskable renderers
// they overlap; the rest pass through whole.
//
// The app calls Init after creating its renderer, Render once per drawn frame and Shutdown
// before destroying the renderer. Atlas textures belong to one renderer and are made again
// after a Shutdown/Init pair.
#pragma once

#include <cstdint>
#include <vector>

#include <SDL.h>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderMask.h"

struct SDL_Renderer;

namespace engine {

class Camera;
class Renderer;

struct RenderStats {
    int drawCalls = 0;     // SDL_RenderGeometry calls
    int spritesDrawn = 0;  // sprite renderers that emitted a quad
    int meshesDrawn = 0;   // other renderers that emitted triangles
    int triangles = 0;
    int rects = 0;     // quads drawn as rectangles (copies in the software renderer)
    int blits = 0;     // of those, copies written straight into the target's pixels
    int cameras = 0;
    int clears = 0;    // fills of the whole target
    bool skipped = false;  // the frame was the same as the last one drawn and was left as it was
    int redrawn = 0;       // parts of the target drawn again (0: the whole target)
    int redrawnPixels = 0; // pixels those parts cover (the whole target's when drawn in full)
};

class RenderSystem {
public:
    static RenderSystem& Get();

    // `target`: the surface a software renderer was created on, so that rectangle copies can
    // be written into it directly (a software-rendered window's surface is found on its own).
    void Init(SDL_Renderer* r, SDL_Surface* target = nullptr);
    void Shutdown();
    // Draws a frame; false when it was skipped (see SetSkipUnchangedFrames).
    bool Render(SDL_Renderer* r, int width, int height);

    // The window build: a frame whose drawing, cameras, clear colour and atlas are all as in
    // the last frame drawn is not drawn again (the target still shows it). Drawing is compared
    // as it reaches the target: rectangles on their whole pixels, so a sprite that moved by
    // less than a pixel leaves the frame as it was. Invalidate forces the next frame (a window
    // exposed or resized, a screenshot).
    void SetSkipUnchangedFrames(bool on) {
        skipUnchanged_ = on;
        haveLast_ = false;
    }
    void Invalidate() { haveLast_ = false; }
    // With unchanged frames skipped, and a target that keeps its pixels from one frame to the
    // next (SDL's software renderer), a frame that differs from the last one drawn in a few
    // places is drawn again only there: the parts of the target that what changed covered
    // before or covers now, each cleared and drawn with everything that reaches into it.
    void SetRedrawChangedParts(bool on) {
        redrawParts_ = on;
        haveLast_ = false;
    }

    // Fills the whole target before the cameras draw (seen where no camera clears).
    void SetClearColor(Color c) { clearColor_ = c; }
    Color clearColor() const { return clearColor_; }

    // The draw path of before: every triangle drawn as emitted, masks cutting every maskable
    // renderer into triangles, a clear of the target and one of each clearing camera. Kept
    // for screenshot comparisons and benchmarks; off by default.
    void SetLegacyDrawPath(bool on) { legacy_ = on; }
    bool legacyDrawPath() const { return legacy_; }

    // Counts of the last rendered frame.
    const RenderStats& Stats() const { return stats_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // Size of the last render target (used by cameras when there is no app).
    Vec2 targetSize() const { return {float(width_), float(height_)}; }

    // The renderers one camera draws, in draw order (tests and hit testing use the same order).
    void CollectVisible(const Camera& cam, std::vector<Renderer*>& out) const;

private:
    RenderSystem() = default;
    struct CameraPass {
        SDL_Rect viewport{0, 0, 0, 0};
        bool full = false, fill = false;
        SDL_Color fillColor{0, 0, 0, 255};
        DrawList list;
    };
    bool PrepareCamera(Camera& cam, bool clearedByTarget, CameraPass& pass);
    // Draws one camera's pass; with `area`, only inside it (the list stays for the next part).
    void DrawPass(SDL_Renderer* r, CameraPass& pass, const SDL_Rect* area = nullptr);
    // What a frame draws, piece by piece in draw order (rectangles on their whole pixels), each
    // with the part of the target it can touch.
    struct Drawn {
        uint64_t hash;
        SDL_Rect box;
        // A stretched copy that SDL draws: cut by a part's edge, SDL's copy would sample its
        // texels a little differently, so a part it reaches takes all of it. (Our own copies
        // sample by each target pixel's centre however they are cut.)
        bool whole = false;
        bool operator==(const Drawn& o) const {
            return hash == o.hash && box.x == o.box.x && box.y == o.box.y && box.w == o.box.w && box.h == o.box.h;
        }
    };
    uint64_t FrameKey(const SDL_Color& clear) const;
    void ListDrawn(std::vector<Drawn>& out) const;
    // The parts of the target where the last frame drawn and this one can differ.
    void FindChanges(const std::vector<Drawn>& was, const std::vector<Drawn>& now);
    void AddChange(SDL_Rect box);
    // Whether the texels a stretched copy shows do not change along the directions it is
    // stretched in (then cutting it loses nothing).
    bool FlatTexels(int page, const RectQuad& q, float texSize, bool acrossX, bool acrossY) const;

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* target_ = nullptr;  // the offscreen surface renderer_ draws into, if known
    SDL_Surface* direct_ = nullptr;  // this frame's target for direct copies (null: SDL draws all)
    bool resolved_ = false;          // this frame's lists were resolved into pieces (not the legacy path)
    Color clearColor_{0.16f, 0.12f, 0.24f, 1.0f};
    RenderStats stats_;
    bool legacy_ = false;
    std::vector<PixelRect> touching_;  // the masks one renderer overlaps
    int width_ = 540, height_ = 960;
    std::vector<CameraPass> passes_;
    size_t passCount_ = 0;
    bool skipUnchanged_ = false, haveLast_ = false, redrawParts_ = false;
    uint64_t lastKey_ = 0;
    std::vector<Drawn> drawn_, lastDrawn_;
    std::vector<SDL_Rect> changed_;  // at most kMaxParts, apart
    struct FlatCheck {
        int page;
        SDL_Rect texels;
        bool acrossX, acrossY, flat;
    };
    mutable std::vector<FlatCheck> flatChecks_;  // for the atlas content of flatStamp_
    mutable int64_t flatStamp_ = -1;
    RenderStats lastStats_;
    DrawList maskScratch_;          // a maskable renderer's triangles before the masks cut them
    std::vector<PixelRect> masks_;  // the masks the camera being drawn sees
    std::vector<Camera*> cameras_;
    std::vector<Renderer*> visible_;
    struct SortItem {
        int layer, order;
        float z;
        uint64_t serial;
        Renderer* r;
    };
    mutable std::vector<SortItem> items_;
};

}  // namespace engine
