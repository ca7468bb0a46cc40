/*
 * Emits, ages and draws short-lived quads. Play starts emission; LateUpdate then calls Advance,
 * which moves the live particles first and afterwards emits by bursts and rate through
 * EmitParticles and SpawnOne. Particles are stored in simulation space: World ones take the
 * object's matrix at birth, Local ones when Emit draws them. They sit in one vector in emission
 * order, held to maxParticles_. With nothing to emit or age the system goes idle, and whatever
 * starts it again must clear that flag.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "engine/core/Random.h"
#include "engine/render/DrawList.h"

namespace engine {

namespace {

// Slack in seconds for comparing times, so float rounding neither drops a burst at the edge of a
// frame's span nor fires it twice.
constexpr double kTimeEps = 1e-5;
constexpr int kDefaultMaxParticles = 100;

// Direction at `deg` degrees counter-clockwise from +y.
Vec2 DirectionAt(float deg) {
    const float r = deg * kDeg2Rad;
    return {-std::sin(r), std::cos(r)};
}

// Two triangles per quad, (0,1,2) and (2,3,0) over each quad's four vertices, for at least
// `quads` quads: one table for every system, grown to the largest draw asked for.
const int* QuadIndices(size_t quads) {
    static std::vector<int> table;
    if (table.size() < quads * 6) {
        size_t q = table.size() / 6;
        table.resize(quads * 6);
        for (; q < quads; ++q) {
            const int b = int(q * 4);
            int* i = &table[q * 6];
            i[0] = b;
            i[1] = b + 1;
            i[2] = b + 2;
            i[3] = b + 2;
            i[4] = b + 3;
            i[5] = b;
        }
    }
    return table.data();
}

float MatrixScale(const Affine2& m) {
    return std::max(std::sqrt(m.a * m.a + m.b * m.b), std::sqrt(m.c * m.c + m.d * m.d));
}

}  // namespace

float FloatRange::Pick(RandomStream& r) const {
    return max > min ? r.Range(min, max) : min;
}

int ParticleTextureSheet::FrameAt(float position) const {
    const int n = frameCount();
    // A small bias so positions written as f / n land on frame f despite float rounding.
    const int f = int(std::floor(double(position) * n + 1e-4));
    return std::clamp(f, 0, n - 1);
}

int ParticleTextureSheet::PickFrame(RandomStream& r) const {
    if (mode != SheetFrameMode::Random) return FrameAt(frame + startFrame);
    const int n = frameCount();
    const int lo = FrameAt(frame + startFrame);
    // The end is exclusive: with 8 frames, no start offset and a range of 0.25 to 0.75, lo is 2
    // and hi is 6, so the pick is from frames 2 to 5.
    const int hi = std::clamp(int(std::floor(double(frameMax + startFrame) * n + 1e-4)), 0, n);
    if (hi <= lo) return lo;
    return r.Range(lo, hi);
}

ParticleSystem::ParticleSystem() {
    SetMaxParticles(kDefaultMaxParticles);
}

void ParticleSystem::SetMaxParticles(int n) {
    maxParticles_ = std::max(0, n);
    // The buffer is taken at the first emission (most pooled effects are set up more often
    // than they emit); once taken it grows to a larger maximum at once.
    if (particles_.capacity() != 0) particles_.reserve(size_t(maxParticles_));
    // The tail goes, which is the newest particles.
    if (int(particles_.size()) > maxParticles_) particles_.resize(size_t(maxParticles_));
}

void ParticleSystem::SetSprite(const std::string& name) {
    spriteName_ = name;
    sprite_ = name.empty() ? kNoSprite : SpriteAtlas::Get().Find(name);
}

void ParticleSystem::Play() {
    autoPlayPending_ = false;
    // Playing again while emitting does not restart the cycle.
    if (emitting_) return;
    SetLateUpdateIdle(false);
    emitting_ = true;
    time_ = 0;
    rateAccumulator_ = 0;
    playedFrame_ = Time::frameCount();
    // Bursts at time 0 go off here, because Advance looks only at times after its starting point.
    EmitBursts(0, 0, true);
}

void ParticleSystem::Stop(bool clear) {
    autoPlayPending_ = false;
    emitting_ = false;
    if (clear) Clear();
}

Affine2 ParticleSystem::SimulationMatrix() const {
    const Affine2 w = transform()->WorldMatrix();
    // The own scale is part of the world matrix, so a new world matrix covers both.
    const uint64_t version = transform()->worldVersion();
    // The cached matrix has the world position and rotation but only the object's own scale: under
    // a parent scaled by 2 the particles keep their size.
    if (version == simulationVersion_) return simulation_;
    const float flip = (w.a * w.d - w.b * w.c) < 0 ? -1.0f : 1.0f;  // a mirrored parent mirrors the system
    const Vec3 own = transform()->localScale();
    simulation_ = Affine2::TRS({w.tx, w.ty}, std::atan2(w.b, w.a) * kRad2Deg, {own.x, own.y * flip});
    simulationVersion_ = version;
    return simulation_;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::EmitParticles(int n) {
    if (n <= 0) return;
    SetLateUpdateIdle(false);
    if (particles_.capacity() < size_t(maxParticles_)) particles_.reserve(size_t(maxParticles_));
    const Affine2 m = transform() ? SimulationMatrix() : Affine2{};
    const bool toWorld = simulationSpace == ParticleSpace::World;
    RandomStream& rnd = Random::Looks();
    for (int i = 0; i < n && int(particles_.size()) < maxParticles_; ++i) SpawnOne(m, toWorld, rnd);
}

// Builds the particle in the shape's own space and converts it at the end. The picks come from one
// random stream, so adding or reordering one changes the values that later picks get.
void ParticleSystem::SpawnOne(const Affine2& m, bool toWorld, RandomStream& rnd) {
    Particle p;
    Vec2 dir;
    switch (shape.type) {
        case ParticleShapeType::Point:
        case ParticleShapeType::Circle: {
            const float half = std::clamp(shape.arc, 0.0f, 360.0f) * 0.5f;
            dir = DirectionAt(shape.rotation + rnd.Range(-half, half));
            if (shape.type == ParticleShapeType::Circle) {
                // The square root spreads points evenly over the area: a value of 0.25 gives half
                // the radius, which encloses a quarter of the disc.
                const float r = shape.emitFromEdge ? shape.radius : shape.radius * std::sqrt(rnd.Value());
                p.position = dir * r;
            }
            break;
        }
        case ParticleShapeType::Cone: {
            // Square to the aim: at rotation 0 the cone points up and its base runs along x, from
            // -radius to radius.
            const Vec2 across = DirectionAt(shape.rotation - 90.0f);
            p.position = across * rnd.Range(-shape.radius, shape.radius);
            dir = DirectionAt(shape.rotation + rnd.Range(-shape.angle, shape.angle));
            break;
        }
        case ParticleShapeType::Box: {
            p.position = {rnd.Range(-shape.box.x, shape.box.x) * 0.5f, rnd.Range(-shape.box.y, shape.box.y) * 0.5f};
            const float half = std::clamp(shape.arc, 0.0f, 360.0f) * 0.5f;
            dir = DirectionAt(shape.rotation + rnd.Range(-half, half));
            break;
        }
    }
    p.velocity = dir * startSpeed.Pick(rnd);
    // Kept above zero because Emit divides the age by it.
    p.lifetime = std::max(1e-4f, startLifetime.Pick(rnd));
    p.size = startSize.Pick(rnd);
    p.rotation = startRotation.Pick(rnd);
    p.angularVelocity = angularVelocity.Pick(rnd);
    p.color = startColor_;
    p.frame = (textureSheet.enabled && textureSheet.mode != SheetFrameMode::OverLifetime)
                  ? textureSheet.PickFrame(rnd)
                  : 0;
    if (toWorld) {
        p.position = m.Apply(p.position);
        // A velocity is turned and scaled but not shifted by the object's position. Once
        // converted, the particle no longer follows the object.
        p.velocity = m.ApplyVector(p.velocity);
        p.size *= MatrixScale(m);
        p.rotation += std::atan2(m.b, m.a) * kRad2Deg;
    }
    particles_.push_back(p);
}

void ParticleSystem::EmitBursts(double from, double to, bool includeFrom) {
    RandomStream& rnd = Random::Looks();
    for (const ParticleBurst& b : bursts) {
        for (int k = 0; k < std::max(1, b.cycles); ++k) {
            const double t = double(b.time) + double(k) * b.interval;
            // The start is exclusive except at the start of a cycle. A burst at 0.5 fires in the
            // span 0.4..0.5 and is left out of 0.5..0.6, so it goes off once.
            const bool after = includeFrom ? t + kTimeEps >= from : t > from + kTimeEps;
            if (!after || t > to + kTimeEps) continue;
            const int lo = std::min(b.minCount, b.maxCount), hi = std::max(b.minCount, b.maxCount);
            EmitParticles(rnd.Range(lo, hi + 1));
        }
    }
}

void ParticleSystem::Advance(double dt) {
    // Age and move the live particles; the dead ones drop out, keeping emission order.
    if (!particles_.empty()) {
        const Affine2 m = SimulationMatrix();
        Vec2 g{0, -gravity};
        // Gravity pulls down in world space, so Local particles need it in their own axes; the
        // draw matrix turns it back.
        if (simulationSpace == ParticleSpace::Local && gravity != 0) g = m.Inverse().ApplyVector(g);
        const float fdt = float(dt);
        // Held at 0 so a long frame stops a particle and does not reverse it: drag 5 over 0.3 s
        // would give -0.5.
        const float damp = drag > 0 ? std::max(0.0f, 1.0f - drag * fdt) : 1.0f;
        size_t w = 0;
        for (size_t i = 0; i < particles_.size(); ++i) {
            Particle p = particles_[i];
            p.age += fdt;
            if (double(p.age) + kTimeEps >= double(p.lifetime)) continue;
            p.velocity += g * fdt;
            p.velocity = p.velocity * damp;
            p.position += p.velocity * fdt;
            p.rotation += p.angularVelocity * fdt;
            // Survivors slide down over the dead in place; w never passes i.
            particles_[w++] = p;
        }
        particles_.erase(particles_.begin() + std::ptrdiff_t(w), particles_.end());
    }
    if (!emitting_) return;

    double prev = time_, cur = time_ + dt;
    // Each pass covers one cycle's share of the step. With duration 1, time 0.9 and dt 0.3, the
    // first pass emits for 0.9..1 and the second for 0..0.2. The limit bounds the work when the
    // duration is tiny against dt; what is left over is then dropped and the cycle starts at 0.
    for (int guard = 0; guard < 64; ++guard) {
        const double end = std::min(cur, double(duration));
        EmitBursts(prev, end, false);
        if (rateOverTime > 0 && end > prev) {
            rateAccumulator_ += double(rateOverTime) * (end - prev);
            const int n = int(std::floor(rateAccumulator_ + 1e-9));
            // The fraction carries over: a rate of 10 at 0.016 s adds 0.16 a frame, so the first
            // particle comes in the seventh, leaving 0.12.
            rateAccumulator_ -= n;
            EmitParticles(n);
        }
        if (cur + kTimeEps < double(duration)) {
            time_ = cur;
            return;
        }
        // A duration of 0 ends even a looping system, since subtracting it would never use up the
        // step.
        if (!looping || duration <= 0) {
            time_ = duration;
            emitting_ = false;
            return;
        }
        // The next cycle starts: its bursts at 0 go off now.
        cur = std::max(0.0, cur - double(duration));
        prev = 0;
        EmitBursts(0, 0, true);
    }
    time_ = 0;
}

void ParticleSystem::OnEnable() {
    // Only noted here and acted on in LateUpdate, so settings made between the two still count; a
    // Play or Stop before then cancels it.
    autoPlayPending_ = playOnEnable;
    SetLateUpdateIdle(false);
}

void ParticleSystem::OnDisable() {
    Stop(true);
}

void ParticleSystem::LateUpdate() {
    if (autoPlayPending_) {
        autoPlayPending_ = false;
        if (playOnEnable) Play();
    }
    if (playedFrame_ == Time::frameCount()) return;  // played this frame: advances from the next
    if (!emitting_ && particles_.empty()) {
        SetLateUpdateIdle(true);  // nothing to age or emit until Play, EmitParticles or OnEnable
        return;
    }
    Advance(Time::deltaTime());
}

bool ParticleSystem::Emit(DrawList& out, const RenderView& view) {
    if (particles_.empty() || color().a <= 0.0f) return false;
    SpriteAtlas& atlas = SpriteAtlas::Get();
    const SpriteId id = sprite_ == kNoSprite ? atlas.white() : sprite_;
    const bool sheet = textureSheet.enabled && sprite_ != kNoSprite;
    const int tx = sheet ? std::max(1, textureSheet.tilesX) : 1;
    const int ty = sheet ? std::max(1, textureSheet.tilesY) : 1;
    const Vec2 natural = atlas.SizeOf(id);
    const float tileW = natural.x / float(tx), tileH = natural.y / float(ty);
    // Quads are `size` wide and size × aspect high: a 4 × 2 sprite in 4 columns and 1 row has 1 ×
    // 2 tiles, aspect 2.
    const float aspect = (tileW > 0 && sprite_ != kNoSprite) ? tileH / tileW : 1.0f;

    const bool local = simulationSpace == ParticleSpace::Local;
    const Affine2 m = local ? SimulationMatrix() : Affine2{};

    // Bounds first (for culling and for the raster density the largest particle needs).
    float sizeMax = 0;
    float curveMax = 1;
    if (!sizeOverLifetime.empty()) {
        curveMax = 0;
        for (const Keyframe& k : sizeOverLifetime.keys()) curveMax = std::max(curveMax, std::fabs(k.value));
    }
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const Particle& p : particles_) {
        sizeMax = std::max(sizeMax, std::fabs(p.size));
        lo = {std::min(lo.x, p.position.x), std::min(lo.y, p.position.y)};
        hi = {std::max(hi.x, p.position.x), std::max(hi.y, p.position.y)};
    }
    // A full size on each side, though a quad reaches only half along its axes, leaves room for a
    // rotated corner: 0.71 of the size for a square.
    const float reach = sizeMax * curveMax * std::max(1.0f, aspect);
    lo -= Vec2{reach, reach};
    hi += Vec2{reach, reach};
    {
        const Vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const Vec2& c : corners) {
            const Vec2 px = view.ToPixels(m.Apply(c));
            x0 = std::min(x0, px.x);
            x1 = std::max(x1, px.x);
            y0 = std::min(y0, px.y);
            y1 = std::max(y1, px.y);
        }
        if (!view.Overlaps(x0, y0, x1, y1)) return false;
    }

    float density = DensityFor(m, view);
    // The tile, not the whole sheet, spans the particle, so size 2 over a tile 0.5 wide asks for 4
    // times the density.
    if (sprite_ != kNoSprite && tileW > 0) density *= std::max(1e-3f, sizeMax * curveMax / tileW);
    const SpriteFrame& f = atlas.Acquire(id, density);
    if (f.page < 0) return false;

    const int n = int(particles_.size());
    SDL_Vertex* v = out.AddTriangles(f.page, n * 4, QuadIndices(size_t(n)), n * 6);
    if (!v) return false;
    const float halfTexel = 0.5f / float(atlas.pageSize());
    const float du = (f.u1 - f.u0) / float(tx), dv = (f.v1 - f.v0) / float(ty);
    const int frames = tx * ty;
    const Color tint = color();
    for (int i = 0; i < n; ++i) {
        const Particle& p = particles_[size_t(i)];
        const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float size = p.size * (sizeOverLifetime.empty() ? 1.0f : sizeOverLifetime.Evaluate(life));
        const Color c = p.color * colorOverLifetime.Evaluate(life) * tint;

        int frame = p.frame;
        if (sheet && textureSheet.mode == SheetFrameMode::OverLifetime) {
            // Whole cycles drop out: from start 0, 2 cycles at life 0.75 give 1.5, so position
            // 0.5.
            const float pos = std::fmod(textureSheet.startFrame + life * textureSheet.cycles, 1.0f);
            frame = textureSheet.FrameAt(pos);
        }
        // The frame was picked at birth, and the sheet may have fewer tiles since.
        frame = std::clamp(frame, 0, frames - 1);
        // Frames run left to right from the top row: in a 4 × 2 sheet frame 5 is column 1, row 1.
        const int col = frame % tx, row = frame / tx;
        const float u0 = f.u0 + du * float(col) + halfTexel, u1 = f.u0 + du * float(col + 1) - halfTexel;
        const float v0 = f.v0 + dv * float(row) + halfTexel, v1 = f.v0 + dv * float(row + 1) - halfTexel;

        const float hw = size * 0.5f, hh = size * aspect * 0.5f;
        const float cs = std::cos(p.rotation * kDeg2Rad), sn = std::sin(p.rotation * kDeg2Rad);
        const Vec2 ax{cs * hw, sn * hw}, ay{-sn * hh, cs * hh};
        // Upper left first, then clockwise, matching uv below and the two triangles of
        // QuadIndices.
        const Vec2 corner[4] = {p.position - ax + ay, p.position + ax + ay, p.position + ax - ay,
                                p.position - ax - ay};
        const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        const SDL_Color sc = ToSDLColor(c);
        SDL_Vertex* q = v + i * 4;
        for (int k = 0; k < 4; ++k) {
            const Vec2 px = view.ToPixels(m.Apply(corner[k]));
            q[k] = SDL_Vertex{SDL_FPoint{px.x, px.y}, sc, uv[k]};
        }
    }
    return true;
}

}  // namespace engine
