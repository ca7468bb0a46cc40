// The frame of the play field: a band of fixed width round every island of playable cells and
// round every hole that playable cells enclose, with rounded corners and a texture that repeats
// a whole number of times along each loop. The level set-up hands it the grid coordinates of the
// cells with a full floor; it labels the connected groups, traces each outline along the cell
// corners (marching squares), rounds the corners and turns each loop into a band of quads, all in
// one mesh.
//
// Space: cell (X, Y) has its centre at (X * s, Y * s) in the object's own space, s the block
// size, y growing down the rows. The object sits on the centre of cell (0, 0) with its y axis
// turned down the rows (the match controller places it).
#pragma once

#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/render/MeshRenderer.h"

class Border : public engine::Component {
public:
    struct Point {
        int x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };
    struct MeshInfo {
        int x = 0, y = 0;
        bool Exist = false;
        int Label = 0;
    };
    struct ListMeshInfo {
        std::vector<MeshInfo> cells;
        // The first cell with these coordinates, or nullptr outside the grid.
        MeshInfo* Find(int x, int y);
        const MeshInfo* Find(int x, int y) const;
    };
    enum class LineOffset : int { Centered = 0, Inner = 1, Outer = 2 };

    // Settings, in hundredths of a unit of the object's space (the last: repeats per unit). The
    // defaults draw a frame along the cells of the play field.
    float BlockPixel = 72;
    float round = 7;
    float lineWidth = 15;
    float lineUVScale = 3;

    // The texture of the band.
    static constexpr const char* kSprite = "board_border";

    void Awake() override;
    // Replaces the frame with the one for these playable cells.
    void SetBorderMesh(const std::vector<Point>& data);
    const engine::Mesh& mesh() const { return m_mesh; }
    int loops() const { return m_loops; }
    engine::MeshRenderer* renderer() const { return m_renderer; }

    static engine::Mesh CreateBorderMesh(const std::vector<Point>& data, float blockSize, float round,
                                         float lineWidth, float lineUVScale, int* loops = nullptr);
    static int ConnectedComponentLabeling(ListMeshInfo& data, bool dir8);
    static std::optional<std::vector<Point>> DetectingMarchingSquares(const ListMeshInfo& data, int label);
    static int CheckMarchingSquare(const ListMeshInfo& data, int x, int y, int label);
    static std::vector<engine::Vec3> MakeRound(const std::vector<engine::Vec3>& vec, float radius);
    static engine::Mesh CreateLineMesh(const std::vector<engine::Vec3>& pos, float lineWidth, float uvScale,
                                       bool flipY, bool closed, bool isHole, LineOffset Loffset);

private:
    engine::MeshRenderer* m_renderer = nullptr;
    engine::Mesh m_mesh;
    int m_loops = 0;
};
