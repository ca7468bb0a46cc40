// Triangles grouped into runs that share an atlas page.
//
// Consecutive appends with the same page and mode join the current run, so each run can be
// drawn with one SDL_RenderGeometry call. Clear keeps the buffers' capacity, so steady-state frames
// allocate nothing. Used for the frame's draw list (SDL vertices in target pixels) and for the
// UI kit's widget geometry (vertices in local units).
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

template <class Vertex>
class TriangleRuns {
public:
    // How a run is drawn: blended (the default), or written without blending because every
    // texel it shows is opaque.
    enum Mode : int { kBlend = 0, kOpaque = 1 };
    struct Run {
        int page;
        int firstVertex, vertexCount;
        int firstIndex, indexCount;
        int mode = kBlend;
    };

    // Appends `vertexCount` vertices (returned for the caller to fill) and `indexCount` indices
    // relative to those vertices (0 = the first of them). `page` is the atlas page index.
    Vertex* AddTriangles(int page, int vertexCount, const int* indices, int indexCount, int mode = kBlend) {
        if (vertexCount <= 0 || indexCount <= 0) return nullptr;
        if (runs_.empty() || runs_.back().page != page || runs_.back().mode != mode)
            runs_.push_back(Run{page, int(vertices_.size()), 0, int(indices_.size()), 0, mode});
        Run& run = runs_.back();
        const int base = run.vertexCount;
        const size_t vStart = vertices_.size();
        vertices_.resize(vStart + size_t(vertexCount));
        const size_t iStart = indices_.size();
        indices_.resize(iStart + size_t(indexCount));
        for (int i = 0; i < indexCount; ++i) indices_[iStart + size_t(i)] = base + indices[i];
        run.vertexCount += vertexCount;
        run.indexCount += indexCount;
        return vertices_.data() + vStart;
    }
    // Two triangles (0,1,2) and (2,3,0) over four vertices in order around the quad.
    void AddQuad(int page, const Vertex v[4], int mode = kBlend) {
        static constexpr int kQuad[6] = {0, 1, 2, 2, 3, 0};
        Vertex* out = AddTriangles(page, 4, kQuad, 6, mode);
        for (int i = 0; i < 4; ++i) out[i] = v[i];
    }

    void Clear() {
        vertices_.clear();
        indices_.clear();
        runs_.clear();
    }
    bool empty() const { return runs_.empty(); }
    int runCount() const { return int(runs_.size()); }
    int vertexCount() const { return int(vertices_.size()); }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }  // relative to their run
    const std::vector<Run>& runs() const { return runs_; }

protected:
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Run> runs_;
};

}  // namespace engine
