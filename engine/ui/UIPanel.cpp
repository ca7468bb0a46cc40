/*
 * Turns the widgets below a panel into triangles in screen pixels. Emit works out the alpha that
 * reaches the panel, collects its widgets in draw order, intersects the clip rects of the clipping
 * panels from here up, then has each widget fill one geometry buffer and copies, culls or cuts the
 * result into the draw list. Hit tests use the same clip rects through IsVisibleAt, so the setters
 * for depth and clipping bump the hit stamp on a change. The collected list is shared by the
 * panels of a thread and holds only until the next collection.
 */
#include "engine/ui/UIPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawList.h"
#include "engine/ui/UIRoot.h"

namespace engine {

namespace {

struct PixelRect {
    float x0, y0, x1, y1;
};

// Axis-aligned pixel bounds of a local rect drawn through a world matrix.
PixelRect ToPixelRect(const Rect& r, const Affine2& m, const RenderView& view) {
    // All four corners are mapped, since a rotation can put any of them at an extreme; a rotated
    // rect gives its bounding box.
    const Vec2 c[4] = {{r.x, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x + r.w, r.y}};
    PixelRect out{1e30f, 1e30f, -1e30f, -1e30f};
    for (Vec2 p : c) {
        Vec2 px = view.ToPixels(m.Apply(p));
        out.x0 = std::min(out.x0, px.x);
        out.y0 = std::min(out.y0, px.y);
        out.x1 = std::max(out.x1, px.x);
        out.y1 = std::max(out.y1, px.y);
    }
    return out;
}

SDL_Vertex LerpVertex(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    auto ch = [t](Uint8 x, Uint8 y) { return Uint8(std::lround(float(x) + (float(y) - float(x)) * t)); };
    SDL_Vertex v;
    v.position = {a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t};
    v.tex_coord = {a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t,
                   a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t};
    v.color = {ch(a.color.r, b.color.r), ch(a.color.g, b.color.g), ch(a.color.b, b.color.b), ch(a.color.a, b.color.a)};
    return v;
}

// Cuts a convex polygon by one axis-aligned edge (keep where sign * (coord - limit) <= 0).
int ClipEdge(const SDL_Vertex* in, int n, SDL_Vertex* out, bool xAxis, float limit, float sign) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const SDL_Vertex& a = in[i];
        const SDL_Vertex& b = in[(i + 1) % n];
        const float da = sign * ((xAxis ? a.position.x : a.position.y) - limit);
        const float db = sign * ((xAxis ? b.position.x : b.position.y) - limit);
        if (da <= 0) out[m++] = a;
        // An edge that crosses the limit adds the point on it. From x = 10 to 30 with limit 20 and
        // sign 1, da = -10 and db = 10, so t = -10 / -20 = 0.5. One of the two is above zero and
        // the other is not, so da - db cannot be zero.
        if ((da <= 0) != (db <= 0)) out[m++] = LerpVertex(a, b, da / (da - db));
    }
    return m;
}

}  // namespace

UIPanel::UIPanel() {
    AddKind(kKindPanel);
    SetSortingLayer(SortingLayer::UI);
}
UIPanel::~UIPanel() = default;

void UIPanel::SetDepth(int d) {
    if (d != depth_) BumpHitStamp();
    depth_ = d;
}

void UIPanel::SetClipping(UIClipping c) {
    if (c != clipping_) BumpHitStamp();
    clipping_ = c;
}

void UIPanel::SetClipRegion(Rect r) {
    if (r.x != clipRegion_.x || r.y != clipRegion_.y || r.w != clipRegion_.w || r.h != clipRegion_.h) BumpHitStamp();
    clipRegion_ = r;
}

void UIPanel::SetClipOffset(Vec2 o) {
    if (o != clipOffset_) BumpHitStamp();
    clipOffset_ = o;
}

void UIPanel::SetUseSortingOrder(bool use) {
    useSortingOrder_ = use;
    // The order is kept in order_ while switched off, so switching back on restores it.
    SetSortingOrder(use ? order_ : 0);
}

void UIPanel::SetPanelSortingOrder(int order) {
    order_ = order;
    SetSortingOrder(useSortingOrder_ ? order_ : 0);
}

Rect UIPanel::ClipRectLocal() const {
    // From centre to lower-left corner: the default region with offset (0, -50) gives x = -150 and
    // y = 0 - 50 - 150 = -200.
    if (clipping_ == UIClipping::Rect)
        return Rect{clipRegion_.x + clipOffset_.x - clipRegion_.w * 0.5f,
                    clipRegion_.y + clipOffset_.y - clipRegion_.h * 0.5f, clipRegion_.w, clipRegion_.h};
    UIRoot* root = UIRoot::Find(gameObject());
    // Without a root there is no screen to measure, so a huge rect stands for no limit.
    if (!root) return Rect{-1e6f, -1e6f, 2e6f, 2e6f};
    // The root's screen rect in this panel's space.
    const Rect s = root->ScreenRectLocal();
    const Affine2 m = transform()->WorldMatrix().Inverse() * root->transform()->WorldMatrix();
    Vec2 a = m.Apply({s.x, s.y}), b = m.Apply({s.x + s.w, s.y + s.h});
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

bool UIPanel::IsVisibleAt(Vec2 world) const {
    // Each clipping panel tests the point in its own local space; one miss is enough to hide it.
    for (const Transform* t = transform(); t; t = t->parent()) {
        auto* p = t->gameObject()->GetComponent<UIPanel>();
        if (!p || p->clipping_ != UIClipping::Rect) continue;
        Vec2 local = t->InverseTransformPoint(Vec3{world.x, world.y, 0}).xy();
        if (!p->ClipRectLocal().Contains(local)) return false;
    }
    return true;
}

float UIPanel::finalAlpha() const {
    float a = alpha();
    // Starts at the parent, so a widget on the panel's own object is left out here; CollectRec
    // applies that one to the objects below it.
    for (const Transform* t = transform()->parent(); t; t = t->parent()) {
        const GameObject* o = t->gameObject();
        if (o->MayHave(kKindWidget))
            if (auto* w = o->GetComponent<Widget>()) a *= w->alpha();
        if (o->MayHave(kKindPanel))
            if (auto* p = o->GetComponent<UIPanel>()) a *= p->alpha();
    }
    return a;
}

UIPanel* UIPanel::Find(const GameObject* obj) {
    for (const Transform* t = obj ? obj->transform() : nullptr; t; t = t->parent())
        if (t->gameObject()->MayHave(kKindPanel))
            if (auto* p = t->gameObject()->GetComponent<UIPanel>()) return p;
    return nullptr;
}

namespace {

struct Collected {
    Widget* w;
    float inherited;  // alpha of everything above the widget
    int order;
};

void CollectRec(GameObject* obj, const UIPanel* self, float alpha, std::vector<Collected>& out) {
    if (!obj->activeInHierarchy()) return;
    // Widgets on one object do not fade each other, but they all fade the children. Under alpha
    // 0.8, a widget with alpha 0.5 is stored with 0.8 and its children get 0.4.
    float below = alpha;
    for (auto& c : obj->components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        if (!w || !w->isActiveAndEnabled()) continue;
        out.push_back({w, alpha, int(out.size())});
        below *= w->alpha();
    }
    for (Transform* ch : obj->transform()->children()) {
        GameObject* co = ch->gameObject();
        if (co->GetComponent<UIPanel>() && co->GetComponent<UIPanel>() != self) continue;
        CollectRec(co, self, below, out);
    }
}

// Kept between calls for its room. Emit walks it while OnFill runs, so OnFill must not start
// another collection.
thread_local std::vector<Collected> g_collected;

void CollectSorted(const UIPanel* self, float alpha) {
    g_collected.clear();
    CollectRec(self->gameObject(), self, alpha, g_collected);
    // Stable, so widgets of equal depth keep hierarchy order, parents before children.
    std::stable_sort(g_collected.begin(), g_collected.end(),
                     [](const Collected& a, const Collected& b) { return a.w->depth() < b.w->depth(); });
}

}  // namespace

void UIPanel::CollectWidgets(std::vector<Widget*>& out) const {
    // Only the order matters here, hence alpha 1. Widgets that Emit would skip as not visible are
    // listed too.
    CollectSorted(this, 1.0f);
    out.clear();
    for (const Collected& c : g_collected) out.push_back(c.w);
}

bool UIPanel::Emit(DrawList& out, const RenderView& view) {
    lastWidgets_ = lastTriangles_ = 0;
    const float panelAlpha = finalAlpha();
    if (panelAlpha <= 0.0f) return false;
    CollectSorted(this, panelAlpha);

    // The clip area in pixels: this panel's and every clipping panel's above it.
    PixelRect clip{view.clipX0, view.clipY0, view.clipX1, view.clipY1};
    // Set only by clipping panels: the view bounds alone cull whole runs but do not cause cutting.
    bool clipped = false;
    for (const Transform* t = transform(); t; t = t->parent()) {
        auto* p = t->gameObject()->GetComponent<UIPanel>();
        if (!p || p->clipping_ != UIClipping::Rect) continue;
        PixelRect r = ToPixelRect(p->ClipRectLocal(), t->WorldMatrix(), view);
        clip.x0 = std::max(clip.x0, r.x0);
        clip.y0 = std::max(clip.y0, r.y0);
        clip.x1 = std::min(clip.x1, r.x1);
        clip.y1 = std::min(clip.y1, r.y1);
        clipped = true;
    }
    if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0) return false;

    std::vector<int> idxScratch;
    for (const Collected& c : g_collected) {
        Widget* w = c.w;
        if (!w->visible() || c.inherited <= 0.0f) continue;
        const Affine2 m = w->transform()->WorldMatrix();
        UIFillContext ctx;
        ctx.pixelsPerUnit = Renderer::DensityFor(m, view);
        geo_.Clear();
        w->OnFill(geo_, ctx);
        if (geo_.empty()) continue;
        // Counted before the clip tests, so a widget that lies wholly outside still counts.
        ++lastWidgets_;
        // Holds only the alpha from above; the widget's own alpha has to be in the colours OnFill
        // wrote.
        const Color tint{1, 1, 1, c.inherited};
        const auto& verts = geo_.vertices();
        const auto& inds = geo_.indices();
        for (const UIGeometry::Run& run : geo_.runs()) {
            // Move the run to pixels.
            clipScratch_.resize(size_t(run.vertexCount));
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (int i = 0; i < run.vertexCount; ++i) {
                const UIVertex& v = verts[size_t(run.firstVertex + i)];
                const Vec2 px = view.ToPixels(m.Apply(v.pos));
                clipScratch_[size_t(i)] = SDL_Vertex{{px.x, px.y}, ToSDLColor(v.color * tint), {v.uv.x, v.uv.y}};
                x0 = std::min(x0, px.x);
                x1 = std::max(x1, px.x);
                y0 = std::min(y0, px.y);
                y1 = std::max(y1, px.y);
            }
            if (x1 < clip.x0 || x0 > clip.x1 || y1 < clip.y0 || y0 > clip.y1) continue;
            // Indices count from the run's first vertex, which is why they fit clipScratch_ as
            // they are.
            const int* runIdx = inds.data() + run.firstIndex;
            const bool inside = x0 >= clip.x0 && x1 <= clip.x1 && y0 >= clip.y0 && y1 <= clip.y1;
            if (inside || !clipped) {
                SDL_Vertex* dst = out.AddTriangles(run.page, run.vertexCount, runIdx, run.indexCount);
                std::copy(clipScratch_.begin(), clipScratch_.end(), dst);
                lastTriangles_ += run.indexCount / 3;
                continue;
            }
            // Cut each triangle to the clip rect and fan the remainder.
            for (int t = 0; t + 2 < run.indexCount; t += 3) {
                // Each cut of a convex polygon adds at most one corner, so a triangle ends with no
                // more than 3 + 4 = 7. Four cuts swap the buffers an even number of times, which
                // leaves the result in a.
                SDL_Vertex a[9], b[9];
                a[0] = clipScratch_[size_t(runIdx[t])];
                a[1] = clipScratch_[size_t(runIdx[t + 1])];
                a[2] = clipScratch_[size_t(runIdx[t + 2])];
                int n = 3;
                n = ClipEdge(a, n, b, true, clip.x0, -1.0f);
                n = ClipEdge(b, n, a, true, clip.x1, 1.0f);
                n = ClipEdge(a, n, b, false, clip.y0, -1.0f);
                n = ClipEdge(b, n, a, false, clip.y1, 1.0f);
                if (n < 3) continue;
                idxScratch.clear();
                // Five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4): n - 2 triangles.
                for (int k = 1; k + 1 < n; ++k) {
                    idxScratch.push_back(0);
                    idxScratch.push_back(k);
                    idxScratch.push_back(k + 1);
                }
                SDL_Vertex* dst = out.AddTriangles(run.page, n, idxScratch.data(), int(idxScratch.size()));
                std::copy(a, a + n, dst);
                lastTriangles_ += n - 2;
            }
        }
    }
    return lastTriangles_ > 0;
}

}  // namespace engine
