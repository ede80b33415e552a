#pragma once
// Polygon: a closed polygon with float vertices, scan-converted once into integer spans per
// pixel row; Surface::FillPolygonTextured and Surface::FillPolygonColor paint it every frame.
//
// Sampling: rows run from (int) y of the top vertex to (int) (y of the bottom vertex - 0.5),
// both truncated toward zero; row k is sampled at its centre k + 0.5. An edge is active on the
// rows with y(top) <= k + 0.5 < y(bottom) (horizontal edges never are); each row's spans join
// successive crossings in list order, ends truncated toward zero and both included, and each
// crossing's x advances by the edge's slope in float from row to row.
//
// A polygon without vertices, or with a coordinate that is not finite or beyond
// POLYGON_MAX_COORDINATE, has no spans; so does one whose spans would exceed POLYGON_MAX_SPANS
// (refused: Refused()).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct PolygonVertex {
    float x;
    float y;
};

// Left and right x of a run of pixels of one row, both included.
struct PolygonSpan {
    int32_t left;
    int32_t right;
};

constexpr float POLYGON_MAX_COORDINATE = 4194304.0f; // 2^22: every sample line is exact in float
constexpr size_t POLYGON_MAX_SPANS = size_t(1) << 23;

class Polygon {
public:
    // A polygon without vertices.
    Polygon() = default;
    // SetVertices.
    Polygon(const PolygonVertex* vertices, int32_t count, bool copy);
    ~Polygon() = default;
    Polygon(const Polygon&) = delete;
    Polygon& operator=(const Polygon&) = delete;

    // Keeps the array (copy false: the caller keeps it alive) or copies it, then sorts the
    // vertices and builds the spans.
    void SetVertices(const PolygonVertex* vertices, int32_t count, bool copy);
    // SetVertices, taking the index order of model instead of sorting when the sort would give
    // that very order: the same count, and along the model's order every y equals the next where
    // the model's do and is below it where the model's is (a scaled or moved copy of the model
    // that makes no new ties). The model's vertices must be those it was sorted with.
    void SetVertices(const PolygonVertex* vertices, int32_t count, bool copy, const Polygon& model);
    // Free, then SetVertices.
    void Reset(const PolygonVertex* vertices, int32_t count, bool copy);
    // Releases the vertex copy, the index array and the spans; no vertices afterwards.
    void Free();
    // Releases the spans and the row table; no rows afterwards.
    void FreeRowSpans();

    // Smallest left end of any span (INT32_MAX when there is none).
    int32_t MinX() const { return minX_; }
    // Largest right end of any span (INT32_MIN when there is none).
    int32_t MaxX() const { return maxX_; }
    int32_t FirstRow() const { return firstRow_; }
    int32_t LastRow() const { return lastRow_; }
    // LastRow - FirstRow + 1, or 0.
    uint32_t RowCount() const { return rowCount_; }
    int32_t VertexCount() const { return vertexCount_; }
    // The vertices: the caller's array, or the polygon's own copy of it.
    const PolygonVertex* Vertices() const { return vertices_; }
    // True when the last scan conversion found more work than it takes (no spans then).
    bool Refused() const { return refused_; }
    // The vertex indices by ascending y.
    std::span<const uint32_t> SortedIndices() const { return sortedIndices_; }
    // The spans of row FirstRow() + index, in ascending x.
    std::span<const PolygonSpan> RowSpans(uint32_t index) const
    {
        return {spans_.data() + rowStart_[index], spans_.data() + rowStart_[index + 1]};
    }

private:
    void KeepVertices(const PolygonVertex* vertices, int32_t count, bool copy);
    // Orders the vertex indices by ascending y.
    void SortVertices();
    // The scan conversion of the sorted vertices.
    void BuildSpans();
    bool TakeOrder(const Polygon& model);

    int32_t minX_ = INT32_MAX;
    int32_t maxX_ = INT32_MIN;
    int32_t firstRow_ = 0;
    int32_t lastRow_ = 0;
    int32_t vertexCount_ = 0;
    const PolygonVertex* vertices_ = nullptr;
    std::vector<uint32_t> rowStart_{0}; // row i's spans are [rowStart_[i], rowStart_[i + 1])
    std::vector<PolygonSpan> spans_;
    std::vector<uint32_t> sortedIndices_;
    uint32_t rowCount_ = 0;
    std::unique_ptr<PolygonVertex[]> ownedVertices_;
    bool sorted_ = false;
    bool refused_ = false;
};

// An upper bound of the rows and span pairs the scan conversion of these vertices looks at:
// the row count plus half the rows each edge is active on (for vertices the scan conversion
// accepts).
size_t SpanWorkOf(const PolygonVertex* vertices, int32_t count);

// Orders two vertices by y: 0 when y(a) - y(b) is 0, -1 when negative, 1 otherwise.
int CompareVertexY(uint32_t a, uint32_t b, const Polygon& polygon);
