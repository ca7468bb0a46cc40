// The mask quad: a rectangle of `size` whose lower-left corner lies on its object's origin,
// `depth` in front of it, drawn by the mesh renderer on the same object (its material is
// template data). Cells and passive panels place it at field edges, holes, spawners and warps
// to hide pieces outside the field (an engine RenderMask on the same object, when there is
// one, follows the quad's rectangle); the tutorial uses it as its highlight window.
#pragma once

#include <array>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"

namespace engine {
class MeshRenderer;
class BoxCollider2D;
}  // namespace engine

class UIMask : public engine::Component {
public:
    engine::Vec2 size{1, 1};
    float depth = 1;
    bool createBoxCollider = true;

    static constexpr std::array<engine::Vec2, 4> uv{engine::Vec2{0, 0}, engine::Vec2{1, 0},
                                                    engine::Vec2{0, 1}, engine::Vec2{1, 1}};
    static constexpr std::array<int, 6> indices{0, 3, 1, 2, 3, 0};

    // The thin box collider's thickness (z), which a 2D collider does not keep.
    static constexpr float kColliderThickness = 0.0002f;

    void Awake() override;  // builds the quad
    void OnDestroy() override;

    // (Re)builds the quad; the argument is not used.
    void Build(int sortingOrder = 0);

    engine::MeshRenderer* ThisMeshFilter();
    engine::BoxCollider2D* ThisBoxCollider();

    // The collider's box as built: centre (x, y, z) and size (x, y, z).
    engine::Vec3 colliderCenter() const { return m_colliderCenter; }
    engine::Vec3 colliderSize() const { return m_colliderSize; }
    bool hasMesh() const { return m_hasMesh; }

private:
    engine::MeshRenderer* _thisMeshFilter = nullptr;
    engine::BoxCollider2D* _thisBoxCollider = nullptr;
    engine::Vec3 m_colliderCenter{};
    engine::Vec3 m_colliderSize{};
    bool m_hasMesh = false;
};
