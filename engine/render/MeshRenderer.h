// Draws a triangle mesh in its object's local space: positions, vertex colours, texture
// coordinates and indices, with an optional sprite as texture (none = plain white, so the
// vertex colours show as they are).
//
// Texture coordinates: (0, 0) is the lower-left corner of the sprite, (1, 1) the upper-right.
// With texture repeat on, coordinates outside 0..1 repeat the sprite (a band with u running
// 0..30 shows 30 copies); with it off they are clamped, so the parts outside show the edge
// texels. Both are done by cutting the triangles along the lines where the lookup changes,
// once, when the mesh is set (SDL_RenderGeometry has no wrap mode of its own, and sprites live
// in shared atlas pages).
//
// The mesh's vertex z does not move anything on screen; the mean vertex z is added to the
// object's z for sorting.
#pragma once

#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<Color> colors;  // one per vertex, or empty (white)
    std::vector<Vec2> uv;       // one per vertex, or empty (0, 0)
    std::vector<int> triangles; // three indices per triangle
};

class MeshRenderer : public Renderer {
public:
    void SetMesh(Mesh mesh);
    void ClearMesh() { SetMesh(Mesh{}); }
    const Mesh& mesh() const { return mesh_; }
    // False when the mesh was refused (an index out of range, or colours/uvs of the wrong
    // count); a refused mesh draws nothing.
    bool meshValid() const { return valid_; }

    void SetTexture(const std::string& spriteName);  // "" = white
    const std::string& texture() const { return textureName_; }
    void SetTextureRepeat(bool repeat);
    bool textureRepeat() const { return repeat_; }

    float SortDepth() const override;
    bool Emit(DrawList& out, const RenderView& view) override;

    // Triangles after cutting for texture repeat (tests, statistics).
    int preparedTriangleCount() const { return int(idx_.size() / 3); }

private:
    void Prepare();

    Mesh mesh_;
    std::string textureName_;
    SpriteId texture_ = kNoSprite;
    bool repeat_ = false;
    bool valid_ = true;
    float meanZ_ = 0;
    Vec2 bmin_, bmax_;
    // Prepared local-space triangles with texture coordinates in 0..1.
    std::vector<Vec2> pos_;
    std::vector<Vec2> tex_;
    std::vector<Color> col_;
    std::vector<int> idx_;
};

}  // namespace engine
