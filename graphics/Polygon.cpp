#include "graphics/Polygon.h"

#include "foundation/Saturate.h"
#include "graphics/EdgeList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

int CompareVertexY(uint32_t a, uint32_t b, const Polygon& polygon)
{
    float d = polygon.Vertices()[a].y - polygon.Vertices()[b].y;
    return d == 0 ? 0 : d < 0 ? -1 : 1;
}

Polygon::Polygon(const PolygonVertex* vertices, int32_t count, bool copy) { SetVertices(vertices, count, copy); }

void Polygon::KeepVertices(const PolygonVertex* vertices, int32_t count, bool copy)
{
    if (!vertices || count < 0)
        count = 0;
    if (copy && count > 0) {
        ownedVertices_.reset(new PolygonVertex[size_t(count)]);
        std::memcpy(ownedVertices_.get(), vertices, size_t(count) * sizeof(PolygonVertex));
        vertices_ = ownedVertices_.get();
    } else {
        ownedVertices_.reset();
        vertices_ = count > 0 ? vertices : nullptr;
    }
    vertexCount_ = count;
}

void Polygon::SetVertices(const PolygonVertex* vertices, int32_t count, bool copy)
{
    KeepVertices(vertices, count, copy);
    SortVertices();
    BuildSpans();
}

void Polygon::SetVertices(const PolygonVertex* vertices, int32_t count, bool copy, const Polygon& model)
{
    KeepVertices(vertices, count, copy);
    if (!TakeOrder(model))
        SortVertices();
    BuildSpans();
}

void Polygon::Reset(const PolygonVertex* vertices, int32_t count, bool copy)
{
    Free();
    SetVertices(vertices, count, copy);
}

void Polygon::FreeRowSpans()
{
    minX_ = INT32_MAX;
    maxX_ = INT32_MIN;
    firstRow_ = lastRow_ = 0;
    rowCount_ = 0;
    rowStart_.assign(1, 0);
    spans_.clear();
    spans_.shrink_to_fit();
    refused_ = false;
}

void Polygon::Free()
{
    FreeRowSpans();
    sortedIndices_.clear();
    sortedIndices_.shrink_to_fit();
    ownedVertices_.reset();
    vertices_ = nullptr;
    vertexCount_ = 0;
    sorted_ = false;
}

namespace {

struct SortEntry {
    uint32_t y;
    uint32_t index;
};

// Reused from polygon to polygon: a level has many small ones. What a large one leaves is given
// back.
struct Scratch {
    static constexpr size_t KEEP = size_t(1) << 14;

    EdgeList list{0};
    std::vector<EdgeList::Change> changes;
    std::vector<PolygonSpan> spans;
    std::vector<SortEntry> keys;

    void Trim()
    {
        list.Trim(KEEP);
        if (changes.capacity() > KEEP)
            changes = {};
        if (spans.capacity() > KEEP)
            spans = {};
        if (keys.capacity() > KEEP)
            keys = {};
    }
};

thread_local Scratch scratch;

// An unsigned key that orders as CompareVertexY does: -0 and +0 give the same key, every NaN the
// largest one, above infinity.
uint32_t SortKey(float y)
{
    if (std::isnan(y))
        return UINT32_MAX;
    const uint32_t bits = std::bit_cast<uint32_t>(y == 0 ? 0.0f : y);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

} // namespace

bool Polygon::TakeOrder(const Polygon& model)
{
    // Every pair then compares as it did in the model's sort, so the sort would repeat its every
    // step and end in the same order, equal y values included.
    if (&model == this || !model.sorted_ || model.vertexCount_ != vertexCount_ || model.sortedIndices_.size() != size_t(vertexCount_))
        return false;
    const std::vector<uint32_t>& order = model.sortedIndices_;
    uint32_t modelBefore = 0, before = 0;
    for (size_t i = 0; i < order.size(); i++) {
        const uint32_t modelKey = SortKey(model.vertices_[order[i]].y), key = SortKey(vertices_[order[i]].y);
        const bool tie = modelBefore == modelKey;
        if (i > 0 && (modelBefore > modelKey || (tie ? key != before : !(before < key))))
            return false;
        modelBefore = modelKey;
        before = key;
    }
    sortedIndices_ = order;
    sorted_ = true;
    return true;
}

void Polygon::SortVertices()
{
    // Sorted by a key of each y beside its index: the comparisons then read no vertex array,
    // which keeps the sort of a large polygon within the cache, and are one integer compare
    // each. a < b exactly when CompareVertexY(a, b) < 0 (the difference of two floats is
    // negative only when the first is smaller); NaN sorts last, so the order stays strict for
    // any input and such a polygon gets no spans.
    std::vector<SortEntry>& keys = scratch.keys;
    keys.resize(static_cast<size_t>(vertexCount_));
    for (int32_t i = 0; i < vertexCount_; i++)
        keys[size_t(i)] = {SortKey(vertices_[i].y), uint32_t(i)};
    std::sort(keys.begin(), keys.end(), [](const SortEntry& a, const SortEntry& b) { return a.y < b.y; });
    sortedIndices_.resize(size_t(vertexCount_));
    for (size_t i = 0; i < keys.size(); i++)
        sortedIndices_[i] = keys[i].index;
    sorted_ = true;
    scratch.Trim();
}

void Polygon::BuildSpans()
{
    if (!sorted_)
        return;
    FreeRowSpans();
    uint32_t n = uint32_t(vertexCount_);
    if (n == 0)
        return;
    for (uint32_t i = 0; i < n; i++) {
        const PolygonVertex& v = vertices_[i];
        // Written so that NaN fails too.
        if (!(std::fabs(v.x) <= POLYGON_MAX_COORDINATE && std::fabs(v.y) <= POLYGON_MAX_COORDINATE))
            return;
    }
    const PolygonVertex* v = vertices_;
    int32_t first = SaturateToInt32(v[sortedIndices_[0]].y);
    int32_t last = SaturateToInt32(double(v[sortedIndices_[n - 1]].y) - 0.5);
    uint32_t rows = last >= first ? uint32_t(last - first + 1) : 0;

    std::vector<uint32_t> rowStart(size_t(rows) + 1, 0);
    std::vector<PolygonSpan>& spans = scratch.spans;
    spans.clear();
    int32_t minX = INT32_MAX, maxX = INT32_MIN;
    size_t work = 0; // pairs looked at, bounding time and memory alike
    EdgeList& list = scratch.list;
    list.Clear(vertexCount_);
    std::vector<EdgeList::Change>& changes = scratch.changes;
    uint32_t cursor = 0;
    for (uint32_t r = 0; r < rows; r++) {
        int32_t k = first + int32_t(r);
        float s = float(k) + 0.5f, p = float(k) - 0.5f;
        changes.clear();
        while (cursor < n && v[sortedIndices_[cursor]].y <= s) {
            uint32_t i = sortedIndices_[cursor++];
            uint32_t u = (i + n - 1) % n, w = (i + 1) % n;
            if (v[u].y <= p)
                changes.push_back({{0, 0, u}, true});
            if (v[u].y > s)
                changes.push_back({EdgeList::MakeEntry(*this, u, k), false});
            if (v[w].y <= p)
                changes.push_back({{0, 0, i}, true});
            if (v[w].y > s)
                changes.push_back({EdgeList::MakeEntry(*this, i, k), false});
        }
        list.Apply(changes);
        work += list.Count() / 2;
        if (work > POLYGON_MAX_SPANS) {
            refused_ = true;
            scratch.Trim();
            return; // no spans
        }
        for (uint32_t e = 0; e + 1 < list.Count(); e += 2) {
            EdgeList::Entry& a = list[e];
            EdgeList::Entry& b = list[e + 1];
            int32_t left = SaturateToInt32(a.x), right = SaturateToInt32(b.x);
            if (left <= right) {
                spans.push_back({left, right});
                minX = std::min(minX, left);
                maxX = std::max(maxX, right);
            }
            a.x += a.slope;
            b.x += b.slope;
        }
        rowStart[r + 1] = uint32_t(spans.size());
    }
    rowStart_ = std::move(rowStart);
    // A large table is kept as built rather than copied.
    if (spans.capacity() > Scratch::KEEP)
        spans_ = std::move(spans);
    else
        spans_.assign(spans.begin(), spans.end());
    spans.clear();
    scratch.Trim();
    minX_ = minX;
    maxX_ = maxX;
    firstRow_ = first;
    lastRow_ = last;
    rowCount_ = rows;
}

size_t SpanWorkOf(const PolygonVertex* vertices, int32_t count)
{
    if (!vertices || count <= 0)
        return 0;
    double top = vertices[0].y, bottom = vertices[0].y;
    double active = 0;
    for (int32_t i = 0; i < count; i++) {
        const PolygonVertex& a = vertices[i];
        const PolygonVertex& b = vertices[(i + 1) % count];
        if (!(std::fabs(a.x) <= POLYGON_MAX_COORDINATE && std::fabs(a.y) <= POLYGON_MAX_COORDINATE))
            return 0; // no spans at all
        top = std::min(top, double(a.y));
        bottom = std::max(bottom, double(a.y));
        // Active on the rows k with top <= k + 0.5 < bottom.
        const double t = std::min(a.y, b.y), u = std::max(a.y, b.y);
        active += std::ceil(u - 0.5) - std::ceil(t - 0.5);
    }
    const int32_t first = SaturateToInt32(top), last = SaturateToInt32(bottom - 0.5);
    const double rows = last >= first ? double(last) - double(first) + 1 : 0;
    return SaturateCast<size_t>(rows + active / 2);
}
