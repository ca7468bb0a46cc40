/*
 * Draws a text label as world-space quads and finds the link under a world point. Emit takes quads
 * from the label in text units, scales them by characterSize, then applies the object's world
 * matrix and the view.
 */
#include "engine/text/TextMesh.h"

#include "engine/render/DrawList.h"

namespace engine {

TextMesh::TextMesh() {
    SetTextColor(color());
}
TextMesh::~TextMesh() = default;

void TextMesh::SetBoxSize(Vec2 s) {
    if (s == box_) return;
    box_ = s;
    // The cached layout depends on the box.
    MarkLayoutDirty();
}

void TextMesh::SetPivot(Vec2 p) {
    if (p == pivot_) return;
    pivot_ = p;
    MarkLayoutDirty();
}

void TextMesh::SetColor(Color c) {
    Renderer::SetColor(c);
    SetTextColor(c);
}

std::string TextMesh::LinkAt(Vec3 world) {
    const Vec3 local = transform()->InverseTransformPoint(world);
    // Same fallback as in Emit, so hits match what is drawn. At 0.01, a local x of 0.5 is 50 text
    // units.
    const float k = characterSize > 0 ? characterSize : 1.0f;
    return LinkAtLocal({local.x / k, local.y / k});
}

bool TextMesh::Emit(DrawList& out, const RenderView& view) {
    if (text().empty()) return false;
    // The renderer's alpha may have been set on its own (SetAlpha).
    SetTextColor(color());
    const Affine2 world = transform()->WorldMatrix();
    const float k = characterSize > 0 ? characterSize : 1.0f;
    // A member, so its storage is reused between frames.
    scratch_.clear();
    CollectDrawQuads(Renderer::DensityFor(world, view) * k, Color::White(), scratch_);
    if (scratch_.empty()) return false;
    for (const TextDrawQuad& q : scratch_) {
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i) {
            const Vec2 px = view.ToPixels(world.Apply({q.pos[i].x * k, q.pos[i].y * k}));
            v[i] = SDL_Vertex{{px.x, px.y}, ToSDLColor(q.color[i]), {q.uv[i].x, q.uv[i].y}};
        }
        out.AddQuad(q.page, v);
    }
    return true;
}

}  // namespace engine
