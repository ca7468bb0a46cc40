// Particle systems: pooled 2D particles drawn as one textured quad each.
//
// Settings are public fields, grouped as below; a template sets them once. Everything random
// draws from Random::Looks (particles only show).
//
// Play starts a cycle of `duration` seconds: bursts at time 0 are emitted inside the call,
// then the system first advances in frame F + 1 (F = the frame of the call), in LateUpdate,
// after tweens have moved it. Each advance ages the live particles (a particle dies once its
// age reaches its lifetime), moves them, then emits: `rateOverTime` particles per second and
// every burst whose time was passed. A looping system starts a new cycle (bursts again) at the
// end of each; a one-shot system stops emitting at the end of its duration. Stop ends the
// emission and lets the live particles finish (Stop(true) also clears them); Clear removes
// the live particles only. isPlaying() is true while the system emits or has live particles.
// Play on a system that is still emitting does nothing.
//
// Shapes (in the system's local space, axis = local +y turned by shape.rotation degrees):
//   Point   from the origin, in a direction within ±arc/2 of the axis (arc 360: all round)
//   Circle  from a point inside the circle of `radius` (on its edge with emitFromEdge),
//           moving outwards, within ±arc/2 of the axis
//   Cone    from a point on the base line of half-width `radius` across the axis, in a
//           direction within ±angle degrees of the axis
//   Box     from a point inside the `box` rectangle centred on the origin, in a direction
//           within ±arc/2 of the axis (a screen-wide drift of crumbs)
// Start speed, size, lifetime and rotation are ranges drawn per particle (min == max for a
// constant). gravity pulls down the world's −y in units/s²; drag slows particles by that
// fraction per second.
//
// Space: Local particles live in the system's transform (they move, turn and scale with it);
// World particles are placed in the world when emitted (the transform's scale scales the shape,
// the speed and the size then) and stay where they are when the system moves.
// Scale: only the system's own local scale scales its particles; the scale of the objects above
// it does not, so a system under a UI root (hundreds of UI units to a world unit) keeps the
// world-unit sizes and speeds it was given, wherever it is placed.
//
// Colour of a particle: its start colour (startColor when it was emitted) × colorOverLifetime
// at its age fraction × the renderer's colour. Size: its start size × sizeOverLifetime at its
// age fraction (an empty curve is 1). SetStartColor replaces the start colour;
// TintStartColor changes its rgb only and keeps the system's alpha.
//
// Texture sheet (textureSheet.enabled): the sprite is cut into tilesX × tilesY frames, frame 0
// at the top-left, then along the row, then down. A frame position p (0..1) addresses frame
// floor(p × N) of the N frames, clamped to N − 1 (so 1.0 is the last frame). Fixed: every
// particle shows the frame at `frame` (+ startFrame). Random: each particle picks its frame
// once, uniformly among the frames from the one at `frame` up to, not including, the one at
// `frameMax`; when there are none in between it shows the frame at `frame`. OverLifetime: the
// frame runs from startFrame through the sheet `cycles` times over a particle's life.
//
// Sorting and visibility as for every renderer (Renderer.h). The particles of one system
// are drawn in emission order, as one run of quads. Particles are kept in a buffer sized by
// maxParticles (default 100), taken at the first emission; emission beyond it is dropped, and
// nothing is allocated per frame.
//
// Activation: with playOnEnable the system plays in the frame it is enabled (its object
// activated), at its LateUpdate, unless Play or Stop is called on it before that (so code
// that takes a pooled effect and plays it by hand gets one play, where the code places it).
// Disabling it stops it and clears its particles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/AnimationCurve.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {

class RandomStream;

struct FloatRange {
    float min = 0, max = 0;
    constexpr FloatRange() = default;
    constexpr FloatRange(float v) : min(v), max(v) {}  // NOLINT: a constant converts
    constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
    float Pick(RandomStream& r) const;
};

enum class ParticleSpace : uint8_t { Local, World };
enum class ParticleShapeType : uint8_t { Point, Circle, Cone, Box };
enum class SheetFrameMode : uint8_t { Fixed, Random, OverLifetime };

struct ParticleBurst {
    float time = 0;
    int minCount = 1, maxCount = 1;  // both included
    int cycles = 1;                  // repeats within one cycle of the system
    float interval = 0.1f;           // seconds between repeats
};

struct ParticleShape {
    ParticleShapeType type = ParticleShapeType::Point;
    float radius = 0;    // Circle: radius; Cone: half-width of the base
    float arc = 360;     // Point, Circle: spread of directions in degrees
    float angle = 25;    // Cone: half-angle of the spread in degrees
    float rotation = 0;  // degrees; turns the axis (local +y) counter-clockwise
    bool emitFromEdge = false;
    Vec2 box{1, 1};      // Box: width and height
};

struct ParticleTextureSheet {
    bool enabled = false;
    int tilesX = 1, tilesY = 1;
    SheetFrameMode mode = SheetFrameMode::Fixed;
    float frame = 0;       // Fixed: the frame position; Random: the lower position
    float frameMax = 0;    // Random: the upper position
    float startFrame = 0;  // added to the position (a fraction of the sheet)
    float cycles = 1;      // OverLifetime

    int frameCount() const { return std::max(1, tilesX) * std::max(1, tilesY); }
    // The frame a position addresses (see above).
    int FrameAt(float position) const;
    void SetFixedFrame(float position) {
        mode = SheetFrameMode::Fixed;
        frame = frameMax = position;
    }
    void SetRandomFrame(float lower, float upper) {
        mode = SheetFrameMode::Random;
        frame = lower;
        frameMax = upper;
    }
    // The frame a new particle takes (Fixed and Random).
    int PickFrame(RandomStream& r) const;
};

struct Particle {
    Vec2 position;
    Vec2 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    float rotation = 0;         // degrees
    float angularVelocity = 0;  // degrees per second
    Color color;
    int frame = 0;
};

class ParticleSystem : public Renderer {
public:
    ParticleSystem();

    // --- main ---------------------------------------------------------------------------
    float duration = 1.0f;
    bool looping = false;
    bool playOnEnable = true;
    FloatRange startLifetime{1.0f};
    FloatRange startSpeed{1.0f};
    FloatRange startSize{0.2f};
    FloatRange startRotation{0.0f};
    FloatRange angularVelocity{0.0f};
    float gravity = 0;
    float drag = 0;
    ParticleSpace simulationSpace = ParticleSpace::Local;

    Color startColor() const { return startColor_; }
    void SetStartColor(Color c) { startColor_ = c; }
    // rgb of the tint, alpha of the present start colour.
    void TintStartColor(Color tint) { startColor_ = Color(tint.r, tint.g, tint.b, startColor_.a); }

    int maxParticles() const { return maxParticles_; }
    void SetMaxParticles(int n);

    // --- emission -----------------------------------------------------------------------
    float rateOverTime = 0;  // particles per second
    std::vector<ParticleBurst> bursts;

    // --- shape, over lifetime, texture ------------------------------------------------------
    ParticleShape shape;
    AnimationCurve sizeOverLifetime;  // multiplier over 0..1 of the life; empty = 1
    ColorGradient colorOverLifetime;  // multiplier over 0..1 of the life; empty = white
    ParticleTextureSheet textureSheet;

    // The particle texture by sprite name; "" = plain white squares.
    void SetSprite(const std::string& name);
    const std::string& sprite() const { return spriteName_; }

    // --- control ------------------------------------------------------------------------
    void Play();
    void Stop(bool clear = false);
    void Clear();
    // Emits n particles now (also while stopped).
    void EmitParticles(int n);

    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    // Seconds into the present cycle.
    float time() const { return float(time_); }
    int particleCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // The longest a particle may live, and duration + that (how long one play can show).
    float maxLifetime() const { return std::max(startLifetime.min, startLifetime.max); }

    // --- component / renderer -------------------------------------------------------------
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    bool Emit(DrawList& out, const RenderView& view) override;

private:
    // The system's world position and rotation with its own local scale only.
    Affine2 SimulationMatrix() const;
    void Advance(double dt);
    void EmitBursts(double from, double to, bool includeFrom);
    void SpawnOne(const Affine2& world, bool toWorld, RandomStream& rnd);

    std::vector<Particle> particles_;
    int maxParticles_ = 0;
    Color startColor_ = Color::White();
    std::string spriteName_;
    SpriteId sprite_ = kNoSprite;
    bool emitting_ = false;
    double time_ = 0;
    double rateAccumulator_ = 0;
    int64_t playedFrame_ = -1;
    bool autoPlayPending_ = false;
    // SimulationMatrix for the transform's world matrix of that version (0: none yet).
    mutable Affine2 simulation_{};
    mutable uint64_t simulationVersion_ = 0;
};

}  // namespace engine
