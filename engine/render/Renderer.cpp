#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> all;
    return all;
}
uint64_t g_nextRendererSerial = 1;
}  // namespace

Renderer::Renderer() : serial_(g_nextRendererSerial++) {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

Renderer::~Renderer() {
    auto& r = Registry();
    // Swap-remove: order in the registry does not matter, sorting uses the serial.
    if (registryIndex_ < r.size() && r[registryIndex_] == this) {
        r[registryIndex_] = r.back();
        r[registryIndex_]->registryIndex_ = registryIndex_;
        r.pop_back();
    }
}

const std::vector<Renderer*>& Renderer::All() { return Registry(); }

float Renderer::SortDepth() const { return transform() ? transform()->position().z : 0.0f; }

float Renderer::DensityFor(const Affine2& m, const RenderView& view) {
    float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
    float s = std::max(sx, sy);
    if (!std::isfinite(s)) s = 1;
    // A zero scale (a widget popping in from nothing) shows nothing: no detail is needed, and
    // the sprite is rasterised again as it grows. Read as scale 1 it asked for the density of
    // a world-sized drawing, hundreds of times its own, and got a page-sized raster.
    if (!(s > 0)) return 0;
    return view.ppu * s;
}

}  // namespace engine
