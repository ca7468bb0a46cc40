// Draws one sprite from the atlas as a quad centred on its object.
//
// The quad is the sprite's size in world units (100 SVG units = 1 world unit) times the
// object's world transform; the pivot is the centre. Flips mirror the image, not the object.
#pragma once

#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {

enum class SpriteDrawMode { Simple };

class SpriteRenderer : public Renderer {
public:
    SpriteRenderer() = default;
    explicit SpriteRenderer(const std::string& sprite) { SetSprite(sprite); }

    // Sprite by name; "" shows nothing. A name with no source shows the magenta placeholder.
    void SetSprite(const std::string& name);
    const std::string& sprite() const { return name_; }
    bool hasSprite() const { return id_ != kNoSprite; }
    SpriteId spriteId() const { return id_; }

    bool flipX() const { return flipX_; }
    void SetFlipX(bool f) { flipX_ = f; }
    bool flipY() const { return flipY_; }
    void SetFlipY(bool f) { flipY_ = f; }

    SpriteDrawMode drawMode() const { return SpriteDrawMode::Simple; }

    // Size of the sprite in the object's local units (world units at scale 1).
    Vec2 size() const;

    bool Emit(DrawList& out, const RenderView& view) override;
    bool IsSprite() const override { return true; }

private:
    std::string name_;
    SpriteId id_ = kNoSprite;
    bool flipX_ = false, flipY_ = false;
};

}  // namespace engine
