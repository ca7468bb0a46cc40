/*
 * Builds a flat rectangle mesh for the renderer on the same object and fits the object's
 * RenderMask and box collider to it. Awake runs Build once; after a change of size, depth or
 * collider setting it has to be called again. The renderer and collider pointers are cached on
 * first use and dropped in OnDestroy.
 */
#include "game/board/UIMask.h"

#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderMask.h"

void UIMask::Awake() {
    Build(0);
}

engine::MeshRenderer* UIMask::ThisMeshFilter() {
    if (!_thisMeshFilter) _thisMeshFilter = gameObject()->GetComponent<engine::MeshRenderer>();
    return _thisMeshFilter;
}

engine::BoxCollider2D* UIMask::ThisBoxCollider() {
    if (!_thisBoxCollider) _thisBoxCollider = gameObject()->GetComponent<engine::BoxCollider2D>();
    return _thisBoxCollider;
}

void UIMask::Build(int) {
    engine::Mesh mesh;
    // Lower left, lower right, upper left, upper right: the `uv` and `indices` tables rely on this
    // order.
    mesh.vertices = {{0, 0, -depth}, {size.x, 0, -depth}, {0, size.y, -depth}, {size.x, size.y, -depth}};
    mesh.uv.assign(uv.begin(), uv.end());
    mesh.triangles.assign(indices.begin(), indices.end());
    if (engine::MeshRenderer* mr = ThisMeshFilter()) {
        mr->SetMesh(std::move(mesh));
        m_hasMesh = true;
    }
    if (auto* hide = gameObject()->GetComponent<engine::RenderMask>()) {
        hide->min = {0, 0};
        hide->max = size;
    }
    // Bounds from (0, 0, 0) to (size.x, size.y, 0).
    const engine::Vec3 centre{size.x / 2, size.y / 2, 0};
    const engine::Vec3 extent{size.x / 2, size.y / 2, 0};
    if (createBoxCollider) {
        engine::BoxCollider2D* box = ThisBoxCollider();
        if (!box) box = _thisBoxCollider = gameObject()->AddComponent<engine::BoxCollider2D>();
        m_colliderCenter = {centre.x, centre.y, -depth};
        m_colliderSize = {2 * extent.x, 2 * extent.y, kColliderThickness};
        box->SetOffset({m_colliderCenter.x, m_colliderCenter.y});
        box->SetSize({m_colliderSize.x, m_colliderSize.y});
    } else {
        // A rebuild with the flag off also removes a collider made by an earlier one, and the
        // cached pointer must go with it.
        if (engine::BoxCollider2D* box = ThisBoxCollider()) gameObject()->DestroyComponent(box);
        _thisBoxCollider = nullptr;
        m_colliderCenter = m_colliderSize = {};
    }
}

// The mesh lives in the renderer on the same object and goes with it.
void UIMask::OnDestroy() {
    m_hasMesh = false;
    _thisMeshFilter = nullptr;
    _thisBoxCollider = nullptr;
}
