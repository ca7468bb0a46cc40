/*
 * Turns a set of board cells into one textured line mesh that follows the outside of every island
 * of cells and the rim of every hole. The cells are laid out on a grid and grouped by label; each
 * label's edge is traced with marching squares, its corners are rounded, and the closed path is
 * widened into a strip. The grid is then inverted and the same steps run on the empty cells to
 * find the holes. Labelling and tracing share the grid's Exist and Label fields and depend on its
 * cells being stored row by row.
 */
#include "game/board/Border.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

using engine::Mesh;
using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kEpsilon = 0.00001f;

// Gives a zero vector for a length near 0 instead of dividing by it; CreateLineMesh relies on this
// for repeated points.
Vec3 Unit(Vec3 v) {
    const float len = v.Length();
    return len <= kEpsilon ? Vec3{} : v / len;
}

void Append(Mesh& into, const Mesh& part) {
    // Taken before the vertices are inserted, because the part's indices count from its own 0:
    // with 8 vertices already present, its index 3 becomes 11.
    const int base = int(into.vertices.size());
    into.vertices.insert(into.vertices.end(), part.vertices.begin(), part.vertices.end());
    into.uv.insert(into.uv.end(), part.uv.begin(), part.uv.end());
    for (int i : part.triangles) into.triangles.push_back(base + i);
}
}  // namespace

// Null means outside the grid, which callers treat as an empty cell, so windows may reach past the
// border. The pointer lasts only until cells is resized.
Border::MeshInfo* Border::ListMeshInfo::Find(int x, int y) {
    for (MeshInfo& m : cells)
        if (m.x == x && m.y == y) return &m;
    return nullptr;
}

const Border::MeshInfo* Border::ListMeshInfo::Find(int x, int y) const {
    for (const MeshInfo& m : cells)
        if (m.x == x && m.y == y) return &m;
    return nullptr;
}

void Border::Awake() {
    m_renderer = gameObject()->GetComponent<engine::MeshRenderer>();
    if (!m_renderer) m_renderer = gameObject()->AddComponent<engine::MeshRenderer>();
    m_renderer->SetSortingLayer(engine::SortingLayer::Board);
    m_renderer->SetTexture(kSprite);
    // The u coordinate runs past 1 along a loop, so the texture has to repeat rather than clamp.
    m_renderer->SetTextureRepeat(true);
}

void Border::SetBorderMesh(const std::vector<Point>& data) {
    // Covers a call that arrives before Awake has run. The sizes below are scaled by 0.01, so 100
    // becomes 1; lineUVScale is passed on unchanged.
    if (!m_renderer) Awake();
    m_mesh = CreateBorderMesh(data, BlockPixel * 0.01f, round * 0.01f, lineWidth * 0.01f, lineUVScale, &m_loops);
    m_renderer->SetMesh(m_mesh);
}

// Packs a window of 2 by 2 cells into four bits: 1 for (x, y), 2 for its right neighbour, 4 for
// the diagonal one and 8 for the one at y + 1. For a lone cell at (2, 3), the window at (1, 2)
// gives 4.
int Border::CheckMarchingSquare(const ListMeshInfo& data, int x, int y, int label) {
    auto has = [&](int cx, int cy) {
        const MeshInfo* m = data.Find(cx, cy);
        return m && m->Label == label;
    };
    return (has(x, y) ? 1 : 0) | (has(x + 1, y) ? 2 : 0) | (has(x + 1, y + 1) ? 4 : 0) | (has(x, y + 1) ? 8 : 0);
}

// The first pass gives each cell the smallest label among neighbours already visited and notes
// which labels meet; the second replaces each label by the smallest of its set. Labels must be 0
// on entry, and cells must be in row order, since only the row before and the cell to the left are
// looked at.
int Border::ConnectedComponentLabeling(ListMeshInfo& data, bool dir8) {
    std::vector<std::set<int>> equal(1);  // index = label; 0 unused
    for (MeshInfo& m : data.cells) {
        if (!m.Exist) continue;
        std::vector<int> found;
        auto look = [&](int x, int y) {
            if (const MeshInfo* n = data.Find(x, y); n && n->Label != 0) found.push_back(n->Label);
        };
        look(m.x, m.y - 1);
        look(m.x - 1, m.y);
        if (dir8) {
            look(m.x + 1, m.y - 1);
            look(m.x - 1, m.y - 1);
        }
        if (found.empty()) {
            m.Label = int(equal.size());
            equal.push_back({m.Label});
            continue;
        }
        m.Label = *std::min_element(found.begin(), found.end());
        // In a U shape the arms start as 1 and 2. Where they meet, both sets become {1, 2}, and
        // the second pass turns every 2 into 1.
        for (int l : found) equal[size_t(l)].insert(found.begin(), found.end());
    }
    for (size_t l = 1; l < equal.size(); ++l)
        for (int other : std::vector<int>(equal[l].begin(), equal[l].end()))
            if (other != int(l)) equal[size_t(other)].insert(equal[l].begin(), equal[l].end());
    int largest = 0;
    for (MeshInfo& m : data.cells) {
        if (m.Label == 0) continue;
        m.Label = *equal[size_t(m.Label)].begin();
        largest = std::max(largest, m.Label);
    }
    // This is the highest label in use, not a count: merging leaves gaps, and callers must expect
    // labels that no cell has.
    return largest;
}

// Walks the edge of one label and returns the window positions, with the start repeated at the
// end. A lone cell at (2, 3) gives (1, 2), (2, 2), (2, 3), (1, 3), (1, 2). A label without cells
// gives nullopt.
std::optional<std::vector<Border::Point>> Border::DetectingMarchingSquares(const ListMeshInfo& data, int label) {
    const MeshInfo* first = nullptr;
    for (const MeshInfo& m : data.cells)
        if (m.Label == label) {
            first = &m;
            break;
        }
    if (!first) return std::nullopt;
    // In row order the first cell has none of its label above it or to its left, so the window up
    // and left of it holds that cell alone and is sure to lie on the edge.
    const Point start{first->x - 1, first->y - 1};
    int c = CheckMarchingSquare(data, start.x, start.y, label);
    if (c == 0 || c == 15) return std::nullopt;
    std::vector<Point> out{start};
    enum class Move { None, Left, Up, Right, Down } prev = Move::None;
    Point at = start;
    // A closed outline passes each window corner at most twice; anything longer is a broken trace.
    const size_t cap = 4 * (data.cells.size() + 4);
    while (out.size() <= cap) {
        c = CheckMarchingSquare(data, at.x, at.y, label);
        Move mv = Move::None;
        switch (c) {
            case 1: case 3: case 7: mv = Move::Left; break;
            case 2: case 6: case 14: mv = Move::Up; break;
            case 4: case 12: case 13: mv = Move::Right; break;
            case 8: case 9: case 11: mv = Move::Down; break;
            // Two diagonal cells: keep turning the way the trace came in.
            case 5: mv = prev == Move::Down ? Move::Right : Move::Left; break;
            case 10: mv = prev == Move::Left ? Move::Down : Move::Up; break;
            default: return std::nullopt;  // 0 or 15: lost the edge
        }
        switch (mv) {
            case Move::Left: --at.x; break;
            case Move::Up: --at.y; break;
            case Move::Right: ++at.x; break;
            case Move::Down: ++at.y; break;
            case Move::None: break;
        }
        prev = mv;
        out.push_back(at);
        if (at == start) return out;
    }
    engine::Log::Warning("Border: an outline did not close; left out");
    return std::nullopt;
}

// Expects a closed path whose last point repeats the first. A corner near a right angle becomes
// three points; straight ones stay. With arms along x and y and radius 10, a corner at the origin
// becomes (10, 0), (3, 3), (0, 10). Keep the radius below half a block, or points of neighbouring
// corners pass each other.
std::vector<Vec3> Border::MakeRound(const std::vector<Vec3>& vec, float radius) {
    std::vector<Vec3> out;
    const size_t n = vec.size();
    if (n < 3) return vec;
    for (size_t i = 0; i < n; ++i) {
        if (i == n - 1) {
            // Repeats the first rounded point, not the original corner, so the loop still closes
            // exactly.
            out.push_back(out.front());
            break;
        }
        const Vec3 p = vec[i];
        // For the first point, the one before it is n - 2, as n - 1 is the same point again.
        const Vec3 prev = vec[i == 0 ? n - 2 : i - 1];
        const Vec3 next = vec[i + 1];
        const Vec3 e1 = Unit(prev - p), e2 = Unit(next - p);
        if (std::fabs(e1.x * e2.x + e1.y * e2.y + e1.z * e2.z) < 0.1f) {
            out.push_back(p + e1 * radius);
            out.push_back(p + (e1 + e2) * (radius * 0.3f));
            out.push_back(p + e2 * radius);
        } else {
            out.push_back(p);
        }
    }
    return out;
}

Mesh Border::CreateLineMesh(const std::vector<Vec3>& pos, float lineWidth, float uvScale, bool flipY, bool closed,
                            bool isHole, LineOffset Loffset) {
    Mesh m;
    const size_t n = pos.size();
    if (n < 2) return m;
    m.vertices.resize(2 * n);
    m.uv.resize(2 * n);
    for (size_t k = 0; k + 1 < n; ++k) {
        const int i = int(2 * k);
        // Point j owns vertices 2j and 2j + 1, and each segment joins two such pairs. Segment 1
        // gives 2, 3, 4 and 3, 5, 4.
        m.triangles.insert(m.triangles.end(), {i, i + 1, i + 2, i + 1, i + 3, i + 2});
    }
    // u runs a whole number of repeats along the loop (a loop of no length gets u 0).
    std::vector<float> dist(n, 0);
    for (size_t j = 1; j < n; ++j) dist[j] = dist[j - 1] + (pos[j] - pos[j - 1]).Length();
    const float L = dist[n - 1];
    for (size_t j = 0; j < n; ++j) {
        // A length of 7.6 is rounded to 8, so with a scale of 1 u ends at exactly 8 and the
        // texture meets itself at the seam, slightly squeezed.
        const float u = L > kEpsilon ? std::floor(L + 0.5f) * uvScale * dist[j] / L : 0.0f;
        m.uv[2 * j] = {u, flipY ? 1.0f : 0.0f};
        m.uv[2 * j + 1] = {u, flipY ? 0.0f : 1.0f};
    }
    auto normal = [](Vec3 a, Vec3 b) {
        const Vec3 d = b - a;
        const float len = d.Length();
        return len <= kEpsilon ? Vec3{} : Vec3{-d.y, d.x, 0} / len;
    };
    // On a closed path the first point takes the last segment's normal, and the last point looks
    // ahead to point 1. Both ends thus get the same mitre and the strip closes without a notch.
    Vec3 prevNormal = closed ? normal(pos[n - 2], pos[n - 1]) : Vec3{};
    for (size_t j = 0; j < n; ++j) {
        const size_t nextIndex = j + 1 < n ? j + 1 : 1;
        const Vec3 nextNormal = normal(pos[j], pos[nextIndex]);
        const Vec3 mdir = Unit(prevNormal + nextNormal);
        const Vec3 seg = Unit(pos[nextIndex] - pos[j]);
        // sin of the angle between the outgoing segment and the mitre direction; a turn back on
        // itself (or a segment of no length) would divide by 0: such a point keeps the width.
        float s = std::fabs(seg.x * mdir.y - seg.y * mdir.x);
        if (s < 0.01f) s = 1;
        Vec3 a, b;
        switch (Loffset) {
            case LineOffset::Centered: {
                // Dividing by the sine keeps the line's width around a bend. At width 2 a straight
                // point moves by 1, and a right-angled corner by 1 / 0.707, about 1.41, along the
                // diagonal.
                const Vec3 o = mdir * (lineWidth / 2 / s);
                a = pos[j] - o;
                b = pos[j] + o;
                // The normal points into the traced cells, which are board for an island but empty
                // for a hole. Swapping keeps the second vertex, and so the same edge of the
                // texture, on the board's side in both cases.
                if (isHole) std::swap(a, b);
                break;
            }
            case LineOffset::Inner:
                a = pos[j] - mdir * lineWidth;
                b = pos[j];
                break;
            case LineOffset::Outer:
                a = pos[j];
                b = pos[j] + mdir * lineWidth;
                break;
        }
        m.vertices[2 * j] = a;
        m.vertices[2 * j + 1] = b;
        prevNormal = nextNormal;
    }
    return m;
}

Mesh Border::CreateBorderMesh(const std::vector<Point>& data, float blockSize, float round, float lineWidth,
                              float lineUVScale, int* loops) {
    Mesh all;
    if (loops) *loops = 0;
    if (data.empty()) return all;
    // Columns start at 0 whatever the data holds, so a cell with negative x finds no place in the
    // grid and is ignored. Rows start at the smallest y: cells (1, 2) and (3, 4) give 4 columns by
    // 3 rows.
    int maxX = 0, minY = data.front().y, maxY = data.front().y;
    for (const Point& p : data) {
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    ListMeshInfo grid;
    for (int y = minY; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) grid.cells.push_back({x, y, false, 0});
    for (const Point& p : data)
        if (MeshInfo* m = grid.Find(p.x, p.y)) m->Exist = true;

    // Adds one closed strip for a label, or nothing if it has no traceable outline; loops counts
    // only strips really added.
    auto band = [&](int label, bool hole) {
        auto outline = DetectingMarchingSquares(grid, label);
        if (!outline) return;
        // A window position stands for the corner its four cells share, half a cell further on
        // each axis. The lone cell at (2, 3) is thus framed from 1.5 to 2.5 and from 2.5 to 3.5,
        // times blockSize.
        std::vector<Vec3> pts;
        for (const Point& p : *outline)
            pts.push_back({(float(p.x) + 0.5f) * blockSize, (float(p.y) + 0.5f) * blockSize, 0});
        Append(all, CreateLineMesh(MakeRound(pts, round), lineWidth, lineUVScale, false, true, hole,
                                   LineOffset::Centered));
        if (loops) ++*loops;
    };

    // Cells that touch only at a corner count as one island here, while the empty cells below are
    // joined by sides alone. Using the same rule for both would let a hole leak out between two
    // diagonal cells.
    const int islands = ConnectedComponentLabeling(grid, true);
    for (int l = 1; l <= islands; ++l) band(l, false);

    // Labels go back to 0 because the labelling reads any other value as a neighbour already
    // visited.
    for (MeshInfo& m : grid.cells) {
        m.Exist = true;
        m.Label = 0;
    }
    for (const Point& p : data)
        if (MeshInfo* m = grid.Find(p.x, p.y)) m->Exist = false;
    const int empties = ConnectedComponentLabeling(grid, false);
    std::set<int> holes;
    for (int l = 1; l <= empties; ++l) holes.insert(l);
    // An empty region that reaches the grid's rim is open to the outside and is no hole. In a ring
    // of eight cells the middle one does not reach it, so it gets its own band.
    for (const MeshInfo& m : grid.cells)
        if (m.x == 0 || m.x == maxX || m.y == minY || m.y == maxY) holes.erase(m.Label);
    for (int l : holes) band(l, true);
    return all;
}
