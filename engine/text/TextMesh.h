// A label drawn in the world by a camera, like a sprite: a text mesh.
//
// Its box (`boxSize`) is in text units, where a font size of n is n text units high; one text
// unit is `characterSize` world units at scale 1 (0.01 by default, the same as 1 SVG unit of a
// sprite). The pivot places the box on the object's position ((0.5, 0.5): centred).
#pragma once

#include <vector>

#include "engine/render/Renderer.h"
#include "engine/text/TextLabel.h"

namespace engine {

class TextMesh : public Renderer, public TextLabel {
public:
    TextMesh();
    ~TextMesh() override;

    float characterSize = 0.01f;
    Vec2 boxSize() const { return box_; }
    void SetBoxSize(Vec2 s);
    Vec2 pivot() const { return pivot_; }
    void SetPivot(Vec2 p);

    void SetColor(Color c) override;

    // The link under a world point ("" when none).
    std::string LinkAt(Vec3 world);

    bool Emit(DrawList& out, const RenderView& view) override;

protected:
    Rect TextRect() const override { return Rect{-pivot_.x * box_.x, -pivot_.y * box_.y, box_.x, box_.y}; }
    void OnTextBoxResized(Vec2 size) override { box_ = size; }

private:
    Vec2 box_{200, 50};
    Vec2 pivot_{0.5f, 0.5f};
    std::vector<TextDrawQuad> scratch_;
};

}  // namespace engine
