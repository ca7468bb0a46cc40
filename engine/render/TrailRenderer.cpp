/*
 * Remembers where a moving object has been and draws those points as a band. LateUpdate drops
 * expired points from the front of points_ and appends new ones at the back, so the list stays in
 * order of birth. Emit walks it backwards into strip_, measures the length for the texture
 * coordinate and passes the strip to EmitStrip. Both take ages from Time::time().
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include "engine/app/Time.h"
#include "engine/render/DrawList.h"

namespace engine {

namespace {
// Slack so that rounding does not keep a point for one more frame: an age of 0.499995 already
// counts as 0.5.
constexpr double kTimeEps = 1e-5;
constexpr int kDefaultMaxPoints = 128;
}  // namespace

TrailRenderer::TrailRenderer() {
    SetMaxPoints(kDefaultMaxPoints);
}

void TrailRenderer::SetMaxPoints(int n) {
    maxPoints_ = std::max(1, n);
    // The oldest points go first: with 10 recorded and a new limit of 4, the front 6 are erased.
    if (int(points_.size()) > maxPoints_)
        points_.erase(points_.begin(), points_.begin() + std::ptrdiff_t(points_.size() - size_t(maxPoints_)));
    points_.reserve(size_t(maxPoints_));
    // One more than the points, for the head that Emit puts at the object's present position.
    strip_.reserve(size_t(maxPoints_) + 1);
}

void TrailRenderer::SetWidth(float start, float end) {
    widthMultiplier = 1.0f;
    widthCurve = AnimationCurve::Linear(0, start, 1, end);
}

void TrailRenderer::SetTexture(const std::string& sprite) {
    textureName_ = sprite;
    texture_ = sprite.empty() ? kNoSprite : SpriteAtlas::Get().Find(sprite);
}

Vec3 TrailRenderer::GetPosition(int index) const {
    return index >= 0 && index < int(points_.size()) ? points_[size_t(index)].pos : Vec3{};
}

void TrailRenderer::LateUpdate() {
    const double now = Time::time();
    // Births only grow along the list, so the scan can stop at the first living point.
    size_t dead = 0;
    while (dead < points_.size() && now - points_[dead].born + kTimeEps >= double(time)) ++dead;
    if (dead) points_.erase(points_.begin(), points_.begin() + std::ptrdiff_t(dead));
    if (!emitting) return;
    const Vec3 p = transform()->position();
    if (!points_.empty() && Vec3::Distance(points_.back().pos, p) < minVertexDistance) return;
    if (int(points_.size()) >= maxPoints_) points_.erase(points_.begin());
    points_.push_back(Point{p, now});
}

bool TrailRenderer::Emit(DrawList& out, const RenderView& view) {
    if (points_.empty()) return false;
    const double now = Time::time();
    // Keeps the division in add defined when the lifetime is zero or negative.
    const float life = time > 0 ? time : 1e-4f;
    strip_.clear();
    auto add = [&](Vec2 pos, double age) {
        const float share = std::clamp(float(age) / life, 0.0f, 1.0f);
        strip_.push_back(
            StripPoint{pos, widthMultiplier * (widthCurve.empty() ? 1.0f : widthCurve.Evaluate(share)),
                       colorGradient.Evaluate(share), 0});
    };
    if (emitting) {
        const Vec2 head = transform()->position().xy();
        // An object still on its newest point would only add a segment without length.
        if ((head - points_.back().pos.xy()).Length() > 1e-5f) add(head, 0);
    }
    for (size_t i = points_.size(); i-- > 0;) add(points_[i].pos.xy(), now - points_[i].born);
    if (strip_.size() < 2) return false;
    float total = 0;
    for (size_t i = 1; i < strip_.size(); ++i) {
        total += (strip_[i].pos - strip_[i - 1].pos).Length();
        strip_[i].u = total;
    }
    // Turns distances into shares: segments of length 1 and 3 give u 0, 0.25 and 1.
    if (total > 0)
        for (StripPoint& s : strip_) s.u /= total;
    return EmitStrip(out, view, strip_, texture_, {1, 1}, {0, 0}, color(), indices_);
}

}  // namespace engine
