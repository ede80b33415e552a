// Scan conversion against a plain reference, and the polygon fills.
#include "RasterTestSupport.h"

#include "graphics/EdgeList.h"
#include "graphics/Polygon.h"
#include "graphics/Surface.h"
#include "tests/support/TreeEdgeList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <gtest/gtest.h>

using namespace raster_test;

namespace {

using Vertices = std::vector<PolygonVertex>;

struct RowSpans {
    int32_t first = 0, last = -1;
    std::vector<std::vector<PolygonSpan>> rows;
};

// The spans without an active-edge list: for every row, each edge whose top vertex has been
// reached (rows start at the top vertex's y truncated toward zero; a vertex is reached in the
// first row whose centre k + 0.5 is at or below it) and whose bottom lies below the row's
// centre crosses it at x, computed at the first such row and then advanced by the slope in
// float. Crossings in ascending x (equal x: smaller slope first) pair into spans whose ends
// are truncated toward zero.
RowSpans ReferenceSpans(const Vertices& v)
{
    RowSpans out;
    size_t n = v.size();
    if (n == 0)
        return out;
    float top = v[0].y, bottom = v[0].y;
    for (const PolygonVertex& p : v) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    out.first = int32_t(top);
    out.last = int32_t(double(bottom) - 0.5);
    if (out.last < out.first)
        return out;
    std::vector<std::vector<std::pair<float, float>>> crossings(size_t(out.last - out.first + 1));
    for (size_t i = 0; i < n; i++) {
        PolygonVertex a = v[i], b = v[(i + 1) % n];
        if (a.y == b.y)
            continue;
        PolygonVertex t = a.y < b.y ? a : b, btm = a.y < b.y ? b : a;
        float slope = (btm.x - t.x) / (btm.y - t.y);
        int32_t k = out.first;
        while (float(k) + 0.5f < t.y)
            k++;
        float x = ((float(k) + 0.5f) - t.y) * slope + t.x;
        for (; k <= out.last && float(k) + 0.5f < btm.y; k++, x += slope)
            crossings[size_t(k - out.first)].push_back({x, slope});
    }
    for (auto& row : crossings) {
        std::sort(row.begin(), row.end());
        std::vector<PolygonSpan> spans;
        for (size_t e = 0; e + 1 < row.size(); e += 2) {
            int32_t l = int32_t(row[e].first), r = int32_t(row[e + 1].first);
            if (l <= r)
                spans.push_back({l, r});
        }
        out.rows.push_back(spans);
    }
    return out;
}

// An active-edge list kept plainly, one change at a time: an insertion walks from the front to
// the first entry not below its x, then past equal x of smaller slope, unless the list holds
// capacity entries; a removal takes the first entry of its edge.
struct PlainList {
    std::vector<EdgeList::Entry> entries;
    size_t capacity = SIZE_MAX;

    void Insert(const EdgeList::Entry& e)
    {
        if (entries.size() >= capacity)
            return;
        size_t at = 0;
        while (at < entries.size() && entries[at].x < e.x)
            at++;
        while (at < entries.size() && entries[at].x == e.x && entries[at].slope < e.slope)
            at++;
        entries.insert(entries.begin() + ptrdiff_t(at), e);
    }
    void Remove(uint32_t edge)
    {
        for (size_t i = 0; i < entries.size(); i++)
            if (entries[i].edge == edge) {
                entries.erase(entries.begin() + ptrdiff_t(i));
                return;
            }
    }
};

// The scan conversion with a plain active-edge list, one change at a time in the order of the
// vertex walk (the polygon's own sorted order). Each row pairs the list as it stands and
// advances every paired entry.
RowSpans WalkedSpans(const Polygon& p)
{
    RowSpans out;
    const uint32_t n = uint32_t(p.VertexCount());
    const PolygonVertex* v = p.Vertices();
    auto order = p.SortedIndices();
    if (n == 0)
        return out;
    out.first = int32_t(v[order[0]].y);
    out.last = int32_t(double(v[order[n - 1]].y) - 0.5);
    PlainList list;
    auto add = [&](uint32_t edge, int32_t k) {
        PolygonVertex a = v[edge], b = v[(edge + 1) % n];
        PolygonVertex t = a.y < b.y ? a : b, btm = a.y < b.y ? b : a;
        float slope = (btm.x - t.x) / (btm.y - t.y);
        float x = ((float(k) + 0.5f) - t.y) * slope + t.x;
        list.Insert({x, slope, edge});
    };
    uint32_t cursor = 0;
    for (int32_t k = out.first; k <= out.last; k++) {
        float s = float(k) + 0.5f, above = float(k) - 0.5f;
        for (; cursor < n && v[order[cursor]].y <= s; cursor++) {
            uint32_t i = order[cursor], u = (i + n - 1) % n, w = (i + 1) % n;
            if (v[u].y <= above)
                list.Remove(u);
            if (v[u].y > s)
                add(u, k);
            if (v[w].y <= above)
                list.Remove(i);
            if (v[w].y > s)
                add(i, k);
        }
        std::vector<PolygonSpan> spans;
        std::vector<EdgeList::Entry>& e = list.entries;
        for (size_t i = 0; i + 1 < e.size(); i += 2) {
            int32_t l = int32_t(e[i].x), r = int32_t(e[i + 1].x);
            if (l <= r)
                spans.push_back({l, r});
            e[i].x += e[i].slope;
            e[i + 1].x += e[i + 1].slope;
        }
        out.rows.push_back(spans);
    }
    return out;
}

std::string CompareSpans(const Polygon& p, const RowSpans& want)
{
    int32_t rows = std::max(0, want.last - want.first + 1);
    if (int32_t(p.RowCount()) != rows)
        return "row count " + std::to_string(p.RowCount()) + " vs " + std::to_string(rows);
    if (rows && p.FirstRow() != want.first)
        return "first row " + std::to_string(p.FirstRow()) + " vs " + std::to_string(want.first);
    int32_t minX = INT32_MAX, maxX = INT32_MIN;
    for (int32_t r = 0; r < rows; r++) {
        auto got = p.RowSpans(uint32_t(r));
        const auto& w = want.rows[size_t(r)];
        if (got.size() != w.size())
            return "row " + std::to_string(want.first + r) + ": " + std::to_string(got.size()) + " spans vs "
                + std::to_string(w.size());
        for (size_t i = 0; i < w.size(); i++) {
            if (got[i].left != w[i].left || got[i].right != w[i].right)
                return "row " + std::to_string(want.first + r) + " span " + std::to_string(i) + ": ("
                    + std::to_string(got[i].left) + ", " + std::to_string(got[i].right) + ") vs ("
                    + std::to_string(w[i].left) + ", " + std::to_string(w[i].right) + ")";
            minX = std::min(minX, w[i].left);
            maxX = std::max(maxX, w[i].right);
        }
    }
    if (p.MinX() != minX || p.MaxX() != maxX)
        return "bounds";
    return "";
}

Vertices Reversed(Vertices v)
{
    std::reverse(v.begin(), v.end());
    return v;
}

Vertices Moved(Vertices v, float dx, float dy)
{
    for (auto& p : v) {
        p.x += dx;
        p.y += dy;
    }
    return v;
}

} // namespace

TEST(Polygon, Examples)
{
    Vertices square = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    Polygon p(square.data(), 4, false);
    EXPECT_EQ(p.SortedIndices().size(), 4u);
    EXPECT_EQ(p.Vertices(), square.data());
    EXPECT_EQ(p.FirstRow(), 10);
    EXPECT_EQ(p.LastRow(), 19);
    EXPECT_EQ(p.RowCount(), 10u);
    EXPECT_EQ(p.MinX(), 10);
    EXPECT_EQ(p.MaxX(), 20);
    for (uint32_t r = 0; r < 10; r++) {
        ASSERT_EQ(p.RowSpans(r).size(), 1u);
        EXPECT_EQ(p.RowSpans(r)[0].left, 10);
        EXPECT_EQ(p.RowSpans(r)[0].right, 20);
    }
    auto order = p.SortedIndices();
    for (size_t i = 1; i < order.size(); i++)
        EXPECT_LE(square[order[i - 1]].y, square[order[i]].y);

    // A triangle whose top is at 3.7 starts at row 3, whose sample line 3.5 misses it.
    Vertices tri = {{0, 3.7f}, {10, 9}, {-10, 9}};
    Polygon t(tri.data(), 3, true);
    ASSERT_NE(t.Vertices(), tri.data());
    tri[0].y = 100;
    EXPECT_EQ(t.Vertices()[0].y, 3.7f);
    EXPECT_EQ(t.FirstRow(), 3);
    EXPECT_EQ(t.RowSpans(0).size(), 0u);
    EXPECT_EQ(t.RowSpans(1).size(), 1u);

    // A vertex at exactly k + 0.5 is taken in row k; an edge ending on a sample line is not
    // active on it.
    Vertices onLine = {{0, 2.5f}, {4, 6.5f}, {-4, 6.5f}};
    Polygon o(onLine.data(), 3, false);
    EXPECT_EQ(o.FirstRow(), 2);
    EXPECT_EQ(o.LastRow(), 6);
    ASSERT_EQ(o.RowSpans(0).size(), 1u); // row 2: the apex alone
    EXPECT_EQ(o.RowSpans(0)[0].left, 0);
    EXPECT_EQ(o.RowSpans(0)[0].right, 0);
    EXPECT_EQ(o.RowSpans(4).size(), 0u); // row 6: its edges end on 6.5
    // The same triangle in the other orientation gives the same spans.
    Vertices back = Reversed(onLine);
    Polygon b(back.data(), 3, false);
    for (uint32_t r = 0; r < 5; r++) {
        ASSERT_EQ(b.RowSpans(r).size(), o.RowSpans(r).size()) << r;
        for (size_t i = 0; i < b.RowSpans(r).size(); i++) {
            EXPECT_EQ(b.RowSpans(r)[i].left, o.RowSpans(r)[i].left);
            EXPECT_EQ(b.RowSpans(r)[i].right, o.RowSpans(r)[i].right);
        }
    }
}

TEST(Polygon, CompareVertexY)
{
    Vertices v = {{0, 1}, {0, 2}, {5, 1}};
    Polygon p(v.data(), 3, false);
    EXPECT_EQ(CompareVertexY(0, 1, p), -1);
    EXPECT_EQ(CompareVertexY(1, 0, p), 1);
    EXPECT_EQ(CompareVertexY(0, 2, p), 0);
}

// The index order std::sort gives the vertices with the plain comparison of their y values,
// NaN last: the order a polygon must keep, equal y values included, since a self-crossing
// polygon's spans can depend on the order of equal y.
std::vector<uint32_t> PlainSortOrder(const Vertices& v)
{
    struct Key {
        float y;
        uint32_t index;
    };
    std::vector<Key> keys;
    for (size_t i = 0; i < v.size(); i++)
        keys.push_back({v[i].y, uint32_t(i)});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (std::isnan(a.y) || std::isnan(b.y))
            return !std::isnan(a.y) && std::isnan(b.y);
        return a.y < b.y;
    });
    std::vector<uint32_t> order;
    for (const Key& k : keys)
        order.push_back(k.index);
    return order;
}

// Seeded vertex sets, at x = i mod 7, for the sort cases.
struct SortCase {
    const char* name;
    Vertices vertices;
};

std::vector<SortCase> SortCases()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    std::mt19937 rng(57);
    auto pick = [&rng](std::initializer_list<float> values) {
        return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng));
    };
    auto make = [](int count, const std::function<float(int)>& y) {
        Vertices v(static_cast<size_t>(count));
        for (int i = 0; i < count; i++)
            v[size_t(i)] = {float(i % 7), y(i)};
        return v;
    };
    return {
        {"empty", {}},
        {"one", make(1, [](int) { return 3.0f; })},
        {"small with ties", make(17, [&](int) { return pick({1, 2, 2, 3}); })},
        // A long climb over bumps, rounded to a grid: many ties, and a pattern that sends the
        // sort's quicksort on to its heapsort.
        {"bumpy climb", make(16000, [](int i) { return std::round((0.0024f * float(i) + 0.3f * std::sin(float(i) * 0.9f)) * 64.0f) / 64.0f; })},
        {"few values", make(5000, [&](int) { return pick({-1.0f, -0.0f, 0.0f, 1.0f, 2.0f}); })},
        {"odd values", make(3000, [&](int) { return pick({nan, -nan, inf, -inf, tiny, -tiny, -0.0f, 0.0f, 1e30f, -1e30f, 7.5f}); })},
        {"descending", make(4000, [](int i) { return float(-(i / 3)); })},
    };
}

void ExpectSameSpans(const Polygon& got, const Polygon& want, const std::string& name)
{
    ASSERT_EQ(got.FirstRow(), want.FirstRow()) << name;
    ASSERT_EQ(got.RowCount(), want.RowCount()) << name;
    EXPECT_EQ(got.MinX(), want.MinX()) << name;
    EXPECT_EQ(got.MaxX(), want.MaxX()) << name;
    for (uint32_t r = 0; r < got.RowCount(); r++) {
        ASSERT_EQ(got.RowSpans(r).size(), want.RowSpans(r).size()) << name << " row " << r;
        for (size_t i = 0; i < got.RowSpans(r).size(); i++) {
            ASSERT_EQ(got.RowSpans(r)[i].left, want.RowSpans(r)[i].left) << name << " row " << r;
            ASSERT_EQ(got.RowSpans(r)[i].right, want.RowSpans(r)[i].right) << name << " row " << r;
        }
    }
}

void ExpectOrder(const Polygon& p, const std::vector<uint32_t>& want, const std::string& name)
{
    const auto order = p.SortedIndices();
    ASSERT_EQ(order.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); i++)
        ASSERT_EQ(order[i], want[i]) << name << " at " << i;
}

TEST(Polygon, SortKeepsTheOrderOfEqualY)
{
    for (const SortCase& c : SortCases()) {
        Polygon p(c.vertices.data(), int32_t(c.vertices.size()), false);
        ExpectOrder(p, PlainSortOrder(c.vertices), c.name);
    }
}

// A polygon given a model ends in the order its own sort would give, whether it takes the
// model's order (a copy scaled or moved without new ties) or sorts (new ties, another order,
// another count), and so with the same spans.
TEST(Polygon, ModelOrderOnlyWhereTheSortWouldGiveIt)
{
    struct Change {
        const char* name;
        std::function<float(float)> y;
        int drop; // vertices left out of the copy
    };
    const Change changes[] = {
        {"the same", [](float y) { return y; }, 0},
        {"scaled down as the minimap", [](float y) { return float(y * 0.1 - -3.25f); }, 0},
        {"moved far: ties made by rounding", [](float y) { return y + 3e7f; }, 0},
        {"rounded to whole rows", [](float y) { return std::floor(y); }, 0},
        {"upside down", [](float y) { return -y; }, 0},
        {"one vertex fewer", [](float y) { return y; }, 1},
    };
    for (const SortCase& c : SortCases()) {
        Polygon model(c.vertices.data(), int32_t(c.vertices.size()), false);
        for (const Change& change : changes) {
            const std::string name = std::string(c.name) + ", " + change.name;
            Vertices copy(c.vertices.begin(), c.vertices.end() - std::min<ptrdiff_t>(change.drop, ptrdiff_t(c.vertices.size())));
            for (PolygonVertex& v : copy)
                v.y = change.y(v.y);
            Polygon p;
            p.SetVertices(copy.data(), int32_t(copy.size()), false, model);
            EXPECT_EQ(p.SortedIndices().size(), copy.size()) << name;
            ExpectOrder(p, PlainSortOrder(copy), name);
            const Polygon sorted(copy.data(), int32_t(copy.size()), false);
            ExpectSameSpans(p, sorted, name);
        }
    }
}

TEST(Polygon, EdgeList)
{
    Vertices v = {{0, 0}, {10, 10}, {0, 20}, {-10, 10}};
    Polygon p(v.data(), 4, false);
    EdgeList list(4);
    list.AddEdge(p, 0, 2); // (0, 0) to (10, 10): x = 2.5 at 2.5
    list.AddEdge(p, 3, 2); // (-10, 10) to (0, 0): x = -2.5
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0].edge, 3u);
    EXPECT_FLOAT_EQ(list[0].x, -2.5f);
    EXPECT_FLOAT_EQ(list[1].x, 2.5f);
    EXPECT_FLOAT_EQ(list[1].slope, 1.0f);
    EXPECT_EQ(list.FindInsertPosition(-2.5f), 0u);
    EXPECT_EQ(list.FindInsertPosition(0.0f), 1u);
    EXPECT_EQ(list.FindInsertPosition(9.0f), 2u);
    // Edges that have crossed leave the list out of x order; the walk takes the first entry
    // not below x as the list stands.
    list[0].x = 8.0f;
    list[1].x = 2.0f;
    EXPECT_EQ(list.FindInsertPosition(5.0f), 0u);
    EXPECT_EQ(list.FindInsertPosition(1.0f), 0u);
    EXPECT_EQ(list.FindInsertPosition(9.0f), 2u);
    list.RemoveEdge(3);
    list.RemoveEdge(7);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0].edge, 0u);
}

// A batch of changes leaves the list as the changes one by one on a plain list would: lists out
// of order, crossings that tie, NaN, infinite and signed-zero crossings and slopes, removals of
// edges there and not there, edge numbers given twice or past the capacity, and a full list.
TEST(Polygon, EdgeListChangesInABatchAsOneByOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float xs[] = {nan, -inf, inf, -0.0f, 0.0f, -1, 1, 2, 2, 2.5f, 3, 7};
    const float slopes[] = {nan, -inf, inf, -0.0f, 0.0f, -1, 0.5f, 1, 1, 3};
    std::mt19937 rng(38);
    auto pick = [&rng](const auto& values) { return values[rng() % std::size(values)]; };
    auto same = [](const std::vector<EdgeList::Entry>& want, EdgeList& got) {
        if (got.Count() != want.size())
            return "count " + std::to_string(got.Count()) + " vs " + std::to_string(want.size());
        for (uint32_t i = 0; i < got.Count(); i++)
            if (std::bit_cast<uint32_t>(got[i].x) != std::bit_cast<uint32_t>(want[i].x)
                || std::bit_cast<uint32_t>(got[i].slope) != std::bit_cast<uint32_t>(want[i].slope)
                || got[i].edge != want[i].edge)
                return "entry " + std::to_string(i) + ": edge " + std::to_string(got[i].edge) + " vs "
                    + std::to_string(want[i].edge);
        return std::string();
    };
    TreeEdgeList list(0); // one list, cleared for each trial as the conversion reuses it
    for (int trial = 0; trial < 400; trial++) {
        const int32_t capacity = 8 + int32_t(rng() % 200);
        const bool odd = trial % 4 == 3; // edge numbers twice or past the capacity
        list.Clear(capacity);
        PlainList plain{{}, size_t(capacity)};
        std::vector<uint32_t> present;
        std::vector<bool> inList(size_t(capacity) + 3, false);
        uint32_t nextEdge = 0;
        for (int batch = 0; batch < 12; batch++) {
            std::vector<EdgeList::Change> changes;
            const size_t count = 5 + rng() % (batch % 3 ? 40 : 300);
            while (changes.size() < count) {
                const uint32_t kind = rng() % 8;
                if (kind < 3 && !present.empty()) {
                    const size_t at = rng() % present.size();
                    changes.push_back({{0, 0, present[at]}, true});
                    inList[present[at]] = false;
                    present.erase(present.begin() + ptrdiff_t(at));
                } else if (kind == 3) {
                    changes.push_back({{0, 0, uint32_t(rng() % uint32_t(capacity + 5))}, true});
                } else {
                    uint32_t edge = nextEdge++ % uint32_t(capacity);
                    for (uint32_t tries = 0; inList[edge] && tries < uint32_t(capacity); tries++)
                        edge = nextEdge++ % uint32_t(capacity);
                    if (odd && rng() % 6 == 0)
                        edge = rng() % 2 && !present.empty() ? present[rng() % present.size()] : uint32_t(capacity) + rng() % 3;
                    const uint32_t spread = rng() % 3;
                    const float x = spread == 0 ? pick(xs) : spread == 1 ? float(rng() % 9) * 0.5f : float(rng() % 1000) * 0.01f;
                    changes.push_back({{x, pick(slopes), edge}, false});
                    present.push_back(edge);
                    inList[edge] = true;
                }
            }
            for (const EdgeList::Change& c : changes)
                c.remove ? plain.Remove(c.entry.edge) : plain.Insert(c.entry);
            list.Apply(changes);
            ASSERT_EQ(same(plain.entries, list), "") << "trial " << trial << " batch " << batch;
            // The rows in between move the crossings, out of order or back in.
            present.clear();
            std::fill(inList.begin(), inList.end(), false);
            for (uint32_t i = 0; i < list.Count(); i++) {
                inList[list[i].edge] = true;
                if (batch % 2 == 0)
                    list[i].x = plain.entries[i].x = rng() % 4 ? float(rng() % 1000) * 0.01f : pick(xs);
                present.push_back(list[i].edge);
            }
        }
    }
}

// Squares, U shapes, spikes both ways, vertices on sample lines, horizontal edges and negative
// coordinates, in both orientations and at many sub-pixel offsets, against the reference.
TEST(Polygon, SpansMatchPlainReference)
{
    const std::vector<Vertices> shapes = {
        {{10, 10}, {20, 10}, {20, 20}, {10, 20}},
        {{5, 0}, {8.5f, 0}, {8.5f, 10}, {12, 10}, {12, 0}, {15.5f, 0}, {15.5f, 20}, {5, 20}}, // U
        {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 8}, {10, 8}, {10, 30}, {0, 30}},          // U, square
        {{0, 20}, {5, 0.5f}, {10, 20}, {15, 2.5f}, {20, 20}},                                 // spikes up
        {{0, 0}, {20, 0}, {15, 18.5f}, {10, 1}, {5, 18.5f}},                                  // spikes down
        {{0, 0.5f}, {10, 0.5f}, {10, 5.5f}, {6, 5.5f}, {6, 9.5f}, {0, 9.5f}},               // on sample lines
        {{-12.3f, -7.6f}, {-2.1f, -7.6f}, {-2.1f, -1.2f}, {-12.3f, -1.2f}},                    // negative
        {{-5, -5}, {5, -0.5f}, {-3, 4.5f}, {-8, 0.5f}},
        {{0, 0}, {1, 40}, {2, 0}},                                                            // thin spike
        {{0, 3}, {9, 3}, {9, 3}, {9, 8}, {4, 8}, {4, 12}, {0, 12}},                           // repeated vertex
        {{0.5f, 0.5f}, {7.5f, 0.5f}, {7.5f, 7.5f}, {0.5f, 7.5f}},
        {{3, 0}, {6, 3}, {3, 6}, {0, 3}},                                                     // diamond
    };
    const float offsets[] = {0, 0.25f, 0.5f, -0.5f, -3.75f, 17.125f};
    for (size_t s = 0; s < shapes.size(); s++)
        for (float dx : offsets)
            for (float dy : offsets)
                for (bool reverse : {false, true}) {
                    Vertices v = Moved(shapes[s], dx, dy);
                    if (reverse)
                        v = Reversed(v);
                    Polygon p(v.data(), int32_t(v.size()), true);
                    ASSERT_EQ(CompareSpans(p, ReferenceSpans(v)), "")
                        << "shape " << s << " offset " << dx << "," << dy << " reversed " << reverse;
                }
}

// Star-shaped polygons (simple by construction) on a quarter-pixel grid, so that many vertices
// lie on sample lines and many edges are horizontal.
TEST(Polygon, SeededStarsMatchPlainReference)
{
    std::mt19937 rng(81);
    for (int trial = 0; trial < 400; trial++) {
        int n = 4 + int(rng() % 14);
        std::vector<double> angles; // gaps below half a turn keep the centre inside
        for (int i = 0; i < n; i++)
            angles.push_back((i + double(rng() % 1000) / 1250.0) / n * 2 * M_PI);
        float cx = float(int(rng() % 200) - 100) / 4.0f, cy = float(int(rng() % 200) - 100) / 4.0f;
        Vertices v;
        for (double a : angles) {
            double r = 3.0 + double(rng() % 120) / 4.0;
            v.push_back({cx + std::round(float(r * std::cos(a)) * 4) / 4, cy + std::round(float(r * std::sin(a)) * 4) / 4});
        }
        Polygon p(v.data(), n, false);
        ASSERT_EQ(CompareSpans(p, ReferenceSpans(v)), "") << "trial " << trial;
    }
}

// Self-intersecting polygons: once edges cross, the active list stays in the order they were
// inserted and advanced, and a new edge goes before the first entry not below it. Worked by hand
// from the scan rule.
TEST(Polygon, SelfIntersectingShapesPairEdgesInListOrder)
{
    struct Case {
        const char* name;
        Vertices vertices;
        int32_t first;
        std::vector<std::vector<PolygonSpan>> rows;
    };
    const Case cases[] = {
        // Row 1: the edges from (1, 0) and (4, 0) have crossed (5.5 and 2.875). Row 2: the edge
        // from (7, 2) down to (2, 4) enters at 5.75 ahead of 8.5 while (7, 2) ends the edge
        // at 8.5, leaving 5.75, 2.125: no span (a binary search or a sorted list: (2, 5)).
        {"bow", {{1, 4}, {2, 4}, {7, 2}, {1, 0}, {4, 0}}, 0, {{{2, 3}}, {}, {}, {}}},
        // Row 5: the edges from (1, 1) and (6, 1) have crossed (4 and 2.625); the edge from
        // (3, 5) down to (5, 7) enters at 3.5 ahead of 4 while (3, 5) ends the one at 2.625:
        // (3, 4) (a binary search: none).
        {"knot", {{1, 1}, {5, 7}, {3, 5}, {6, 1}, {4, 2}}, 1,
         {{{1, 2}, {5, 5}}, {{2, 4}}, {{2, 4}}, {{3, 3}}, {{3, 4}}, {{4, 4}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon p(c.vertices.data(), int32_t(c.vertices.size()), false);
        RowSpans want;
        want.first = c.first;
        want.last = c.first + int32_t(c.rows.size()) - 1;
        want.rows = c.rows;
        EXPECT_EQ(CompareSpans(p, want), "");
    }
}

// Large and hostile polygons, many vertices to a row: the same spans as the plain walk.
// Vertices on a coarse grid give many equal crossings, sample-line vertices, horizontal edges and
// repeated vertices; random ones cross themselves everywhere.
TEST(Polygon, ManyChangesPerRowMatchPlainWalk)
{
    std::mt19937 rng(38);
    auto coarse = [&rng](int range, float step) { return float(int(rng() % uint32_t(range)) - range / 2) * step; };
    const std::vector<std::pair<std::string, std::function<Vertices()>>> makers = {
        {"random on a grid", [&] {
             Vertices v(5 + rng() % 400);
             for (PolygonVertex& p : v)
                 p = {coarse(40, 0.5f), coarse(24, 0.5f)};
             return v;
         }},
        {"random with repeats and flats", [&] {
             Vertices v;
             const size_t n = 5 + rng() % 400;
             while (v.size() < n) {
                 PolygonVertex p = {coarse(4000, 0.01f), coarse(60, 0.25f)};
                 if (!v.empty() && rng() % 4 == 0)
                     p = rng() % 2 ? v.back() : PolygonVertex{p.x, v.back().y};
                 v.push_back(p);
             }
             return v;
         }},
        {"zigzag", [&] {
             Vertices v;
             const int teeth = 20 + int(rng() % 2000);
             const float depth = float(1 + rng() % 12) + (rng() % 2 ? 0.5f : 0.0f), width = 0.001f * float(1 + rng() % 500);
             for (int i = 0; i < teeth; i++)
                 v.push_back({float(i) * width, i % 2 ? depth : 0.0f});
             v.push_back({float(teeth) * width, depth + 5});
             v.push_back({0, depth + 5});
             return v;
         }},
        {"crossed zigzag", [&] {
             Vertices v;
             const int teeth = 20 + int(rng() % 1000);
             for (int i = 0; i < teeth; i++)
                 v.push_back({float(i) * 0.7f + (i % 2 ? coarse(20, 0.5f) : 0.0f), i % 2 ? coarse(8, 1.0f) + 9 : coarse(4, 0.5f)});
             v.push_back({float(teeth) * 0.7f, 20});
             v.push_back({0, 20});
             return v;
         }},
        {"fan from one point", [&] {
             Vertices v;
             const int spokes = 10 + int(rng() % 300);
             for (int i = 0; i < spokes; i++) {
                 v.push_back({0, 0.5f});
                 v.push_back({coarse(400, 0.25f), float(2 + rng() % 10)});
             }
             return v;
         }},
    };
    for (int trial = 0; trial < 60; trial++)
        for (const auto& [name, make] : makers) {
            Vertices v = make();
            if (trial % 3 == 1)
                v = Reversed(v);
            if (trial % 3 == 2)
                v = Moved(v, 0.25f * float(trial % 7), -0.5f);
            Polygon p(v.data(), int32_t(v.size()), false);
            ASSERT_FALSE(p.Refused()) << name << " trial " << trial;
            ASSERT_EQ(CompareSpans(p, WalkedSpans(p)), "") << name << " trial " << trial;
        }
}

// Edges crossed everywhere in long rows of changes, the list far out of order: the same spans as
// the plain walk. The shapes: points scattered across a few levels, some on sample lines; a
// zigzag whose teeth lean across many of their neighbours; a fan of spokes from one point on a
// sample line (equal crossings of every slope) woven through crossed edges; each also reversed.
TEST(Polygon, LargeCrossedShapesMatchPlainWalk)
{
    std::mt19937 rng(138);
    auto scattered = [&rng](int points, std::initializer_list<float> levels) {
        Vertices v;
        for (int i = 0; i < points; i++)
            v.push_back({float(rng() % 4000) * 0.25f, *(levels.begin() + i % int(levels.size()))});
        return v;
    };
    auto leaning = [&rng](int teeth) {
        Vertices v;
        for (int i = 0; i < teeth; i++)
            v.push_back({float(i) + (i % 2 ? float(rng() % 400) - 200.0f : 0.0f), i % 2 ? 12.5f + float(rng() % 4) : 0.5f});
        v.push_back({float(teeth), 30});
        v.push_back({0, 30});
        return v;
    };
    auto wovenFan = [&rng](int spokes) {
        Vertices v;
        for (int i = 0; i < spokes; i++) {
            v.push_back({500, 3.5f});
            v.push_back({float(rng() % 1000), float(4 + rng() % 12)});
            v.push_back({float(rng() % 1000), i % 3 ? 1.0f : 3.5f});
        }
        return v;
    };
    struct Case {
        const char* name;
        Vertices vertices;
    };
    const Case cases[] = {
        {"scattered on four levels", scattered(8000, {0, 2.5f, 5, 2.5f})},
        {"scattered on sample lines", scattered(6000, {0.5f, 3.5f, 6.5f, 3.5f, 9.5f})},
        {"scattered on many levels", scattered(8000, {0, 1, 2.25f, 3, 4.5f, 1.5f, 6, 0.5f})},
        {"leaning zigzag", leaning(6000)},
        {"fan woven through crossings", wovenFan(2500)},
    };
    for (const Case& c : cases)
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reverse ? ", reversed" : ""));
            const Vertices v = reverse ? Reversed(c.vertices) : c.vertices;
            Polygon p(v.data(), int32_t(v.size()), false);
            ASSERT_FALSE(p.Refused());
            EXPECT_EQ(CompareSpans(p, WalkedSpans(p)), "");
        }
}

// Past the bound the polygon is refused and has no spans: more span pairs than
// POLYGON_MAX_SPANS (a comb of 600 teeth 30,000 rows deep). Below it the same shape converts in
// full, and so do edges crossed everywhere, with a row of thousands of vertices where one edge
// ends and the next begins.
TEST(Polygon, RefusedPastTheBounds)
{
    auto comb = [](int teeth) {
        Vertices v;
        for (int i = 0; i < teeth; i++)
            v.push_back({float(i), i % 2 ? 30000.0f : 0.0f});
        v.push_back({float(teeth), 30010});
        v.push_back({0, 30010});
        return v;
    };
    auto crossed = [](int points) {
        std::mt19937 rng(5);
        const float ys[] = {0, 10, 20, 10};
        Vertices v;
        for (int i = 0; i < points; i++)
            v.push_back({float(rng() % 1000), ys[i % 4]});
        return v;
    };
    struct Case {
        const char* name;
        Vertices vertices;
        bool refused;
    };
    const Case cases[] = {
        {"comb of 600 teeth", comb(600), true},
        {"comb of 500 teeth", comb(500), false},
        {"12,000 crossed points", crossed(12000), false},
        {"3,000 crossed points", crossed(3000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon p(c.vertices.data(), int32_t(c.vertices.size()), false);
        EXPECT_EQ(p.Refused(), c.refused);
        if (c.refused) {
            EXPECT_EQ(p.RowCount(), 0u);
            EXPECT_GT(p.MinX(), p.MaxX());
        } else if (p.RowCount() < 100) {
            EXPECT_EQ(CompareSpans(p, WalkedSpans(p)), "");
        }
        p.Reset(c.vertices.data(), 4, false);
        EXPECT_FALSE(p.Refused());
    }
}

// The work a level may ask of the scan conversion is known before it runs: at least the rows
// and span pairs it looks at, and no more than twice them.
TEST(Polygon, SpanWorkBoundsTheConversion)
{
    const std::vector<Vertices> shapes = {
        {{10, 10}, {20, 10}, {20, 20}, {10, 20}},
        {{-12.3f, -7.6f}, {-2.1f, -7.6f}, {-2.1f, -1.2f}, {-12.3f, -1.2f}},
        {{0, 20}, {5, 0.5f}, {10, 20}, {15, 2.5f}, {20, 20}},
        {{1, 1}, {5, 7}, {3, 5}, {6, 1}, {4, 2}},
        {{0, 0}, {1, 40}, {2, 0}},
    };
    for (const Vertices& v : shapes) {
        Polygon p(v.data(), int32_t(v.size()), false);
        size_t pairs = 0;
        const RowSpans walked = WalkedSpans(p);
        for (int32_t k = walked.first; k <= walked.last; k++) {
            // Pairs looked at: the crossings of each sample line, halved.
            float s = float(k) + 0.5f;
            size_t crossings = 0;
            for (size_t i = 0; i < v.size(); i++) {
                float a = v[i].y, b = v[(i + 1) % v.size()].y;
                crossings += std::min(a, b) <= s && s < std::max(a, b);
            }
            pairs += crossings / 2;
        }
        const size_t rows = p.RowCount(), work = SpanWorkOf(v.data(), int32_t(v.size()));
        EXPECT_GE(work, rows + pairs);
        EXPECT_LE(work, 2 * (rows + pairs) + v.size());
    }
    EXPECT_EQ(SpanWorkOf(nullptr, 4), 0u);
    const Vertices bad = {{0, 0}, {NAN, 5}, {5, 5}};
    EXPECT_EQ(SpanWorkOf(bad.data(), 3), 0u);
}

TEST(Polygon, BadVertices)
{
    const std::vector<Vertices> bad = {
        {},
        {{0, 0}, {NAN, 5}, {5, 5}},
        {{0, 0}, {5, INFINITY}, {5, 5}},
        {{NAN, NAN}, {NAN, NAN}, {NAN, NAN}, {1, 1}},
        {{0, 0}, {1e30f, 5}, {5, 5}},
        {{0, -1e30f}, {3, 1e30f}, {-3, 1e30f}},
        {{0, 0}, {5000000, 0}, {0, 5}},
    };
    for (const Vertices& v : bad) {
        Polygon p(v.data(), int32_t(v.size()), false);
        EXPECT_EQ(p.RowCount(), 0u);
        EXPECT_GT(p.MinX(), p.MaxX());
        Surface d;
        d.Create(8, 8, false);
        EXPECT_EQ(d.FillPolygonColor(&p, Color(255, 255, 255), nullptr, true, 0, 0), RASTER_OK);
        EXPECT_EQ(d.Pixels()[0], 0);
        d.FillPolygonColor(&p, Color(255, 255, 255), nullptr, false, 0, 0); // outside: the whole clip
        for (int i = 0; i < 64; i++)
            ASSERT_EQ(d.Pixels()[i], 0xFFFF);
    }
    Polygon none(nullptr, 5, false);
    EXPECT_EQ(none.VertexCount(), 0);
    Polygon negative(nullptr, -1, true);
    EXPECT_EQ(negative.RowCount(), 0u);

    // Rows and span ends beyond 16 bits, up to the largest coordinates accepted.
    Vertices tall = {{-40000, -100000}, {40000, -100000}, {40000, 100000}, {-40000, 100000}};
    Polygon big(tall.data(), 4, false);
    EXPECT_EQ(big.FirstRow(), -100000);
    EXPECT_EQ(big.RowCount(), 200000u);
    EXPECT_EQ(big.RowSpans(199999)[0].left, -40000);
    EXPECT_EQ(big.RowSpans(199999)[0].right, 40000);
    Vertices far = {{4194000, -4194304}, {4194304, -4194304}, {4194304, -4194300}};
    Polygon edge(far.data(), 3, false);
    EXPECT_EQ(edge.FirstRow(), -4194304);
    EXPECT_EQ(edge.MaxX(), 4194304);

    // Reset and Free.
    Vertices sq = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    big.Reset(sq.data(), 4, true);
    EXPECT_EQ(big.RowCount(), 4u);
    big.Free();
    EXPECT_EQ(big.VertexCount(), 0);
    EXPECT_EQ(big.RowCount(), 0u);
    EXPECT_TRUE(big.SortedIndices().empty());
}

TEST(PolygonFill, Examples)
{
    // A U whose row 5 has the spans (5, 8) and (12, 15).
    Vertices u = {{5, 0}, {8.5f, 0}, {8.5f, 10}, {12, 10}, {12, 0}, {15.5f, 0}, {15.5f, 20}, {5, 20}};
    Polygon p(u.data(), 8, false);
    ASSERT_EQ(p.RowSpans(5).size(), 2u);
    Surface d;
    d.Create(240, 320, false);
    Rect clip(0, 0, 240, 320);
    d.FillPolygonColor(&p, Color(255, 255, 255), &clip, false, 0, 0);
    for (int x = 0; x < 240; x++) {
        bool filled = x <= 5 || (x >= 8 && x <= 12) || x >= 15;
        ASSERT_EQ(Px(d, x, 5), filled ? 0xFFFF : 0) << x;
    }
    EXPECT_EQ(Px(d, 100, 30), 0xFFFF); // below the polygon
    // Inside: the spans, ends included.
    d.Clear();
    d.FillPolygonColor(&p, Color(255, 255, 255), nullptr, true, 0, 0);
    for (int x = 0; x < 240; x++) {
        bool filled = (x >= 5 && x <= 8) || (x >= 12 && x <= 15);
        ASSERT_EQ(Px(d, x, 5), filled ? 0xFFFF : 0) << x;
    }
    // A polygon wholly outside the clip: the outside fill covers the whole clip, inside nothing.
    d.Clear();
    Rect far(100, 100, 20, 10);
    d.FillPolygonColor(&p, Color(0, 0, 255), &far, false, 0, 0);
    for (int y = 0; y < 320; y++)
        for (int x = 0; x < 240; x++)
            ASSERT_EQ(Px(d, x, y), far.ContainsPoint(x, y) && x < 120 && y < 110 ? 0x001F : 0);
    // An inside fill with a clip of width 0 draws nothing.
    d.Clear();
    Rect thin(0, 0, 0, 320);
    d.FillPolygonColor(&p, Color(255, 255, 255), &thin, true, 0, 0);
    EXPECT_EQ(thin, Rect(0, 0, 0, 0));
    for (int i = 0; i < 240 * 320; i++)
        ASSERT_EQ(d.Pixels()[i], 0);
    // The clip is cut to the destination in place.
    Rect wide(-10, 300, 400, 100);
    d.FillPolygonColor(&p, Color(255, 255, 255), &wide, true, 0, 0);
    EXPECT_EQ(wide, Rect(0, 300, 240, 20));
}

TEST(PolygonFill, TextureFollowsThePolygon)
{
    // With offset (-100, -50) polygon row 60 is destination row 10 and texture row 60 mod height.
    Vertices band = {{100, 55}, {300, 55}, {300, 70}, {100, 70}};
    Polygon p(band.data(), 4, false);
    auto tex = MakeSurface(7, 13, 0, 90);
    Surface d;
    d.Create(240, 320, false);
    d.FillPolygonTextured(&p, tex.get(), nullptr, true, -100, -50);
    for (int x = 0; x < 200; x++)
        ASSERT_EQ(Px(d, x, 10), Px(*tex, (x + 100) % 7, 60 % 13)) << x;
    EXPECT_EQ(Px(d, 0, 4), 0);

    // Negative texture coordinates wrap to non-negative columns and rows.
    uint16_t row[10];
    Surface::CopyTextureRow(row, tex.get(), -3, -1, 10);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(row[i], Px(*tex, (i + 4) % 7, 12));
    Surface::CopyTextureRow(row, nullptr, 0, 0, 10);

    // A paletted texture is looked up through its palette; an empty texture draws nothing.
    auto pal = MakeSurface(5, 4, 2, 91);
    d.Clear();
    d.FillPolygonTextured(&p, pal.get(), nullptr, true, -100, -50);
    EXPECT_EQ(Px(d, 3, 10), pal->Pixels()[pal->Plane()[size_t(60 % 4) * 5 + 103 % 5]]);
    Surface empty;
    d.Clear();
    d.FillPolygonTextured(&p, &empty, nullptr, false, 0, 0);
    d.FillPolygonTextured(&p, nullptr, nullptr, false, 0, 0);
    for (int i = 0; i < 240 * 320; i++)
        ASSERT_EQ(d.Pixels()[i], 0);
}

// The colour fill stores spans and gaps unblended; the rows above and below go through
// FillRect, so a translucent colour blends there (and composites into an alpha plane).
TEST(PolygonFill, ColorAlphaOnlyInFullRows)
{
    Vertices sq = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    Polygon p(sq.data(), 4, false);
    Surface d;
    d.Create(10, 10, true);
    std::fill(d.Pixels(), d.Pixels() + 100, 0x1234);
    d.FillPolygonColor(&p, Color(255, 0, 0, 100), nullptr, false, 0, 0);
    EXPECT_EQ(Px(d, 0, 0), Mix(0xF800, 0x1234, 255)); // alpha 0 below: weights (255, 0)
    EXPECT_EQ(Al(d, 0, 0), 100);
    EXPECT_EQ(Px(d, 0, 3), 0xF800); // a gap: stored
    EXPECT_EQ(Al(d, 0, 3), 0);
    EXPECT_EQ(Px(d, 4, 3), 0x1234);
    EXPECT_EQ(Px(d, 0, 9), Mix(0xF800, 0x1234, 255));
}

// The inside fill paints exactly the span pixels inside the clip; the outside fill of a row
// lying within the clip paints the gaps that reach from each span's end to the next one's start.
TEST(PolygonFill, MatchesSpanMembership)
{
    std::mt19937 rng(93);
    for (int trial = 0; trial < 200; trial++) {
        int n = 3 + int(rng() % 10);
        std::vector<double> angles;
        for (int i = 0; i < n; i++)
            angles.push_back(double(rng() % 1000) / 1000.0 * 2 * M_PI);
        std::sort(angles.begin(), angles.end());
        Vertices v;
        for (double a : angles) {
            double r = 2.0 + double(rng() % 40) / 3.0;
            v.push_back({20 + float(r * std::cos(a)), 20 + float(r * std::sin(a))});
        }
        Polygon p(v.data(), n, false);
        Surface in, out;
        in.Create(48, 48, false);
        out.Create(48, 48, false);
        in.FillPolygonColor(&p, Color(255, 255, 255), nullptr, true, 2, 1);
        out.FillPolygonColor(&p, Color(255, 255, 255), nullptr, false, 2, 1);
        for (int y = 0; y < 48; y++) {
            int r = y - 1 - p.FirstRow();
            std::vector<PolygonSpan> spans;
            if (r >= 0 && r < int(p.RowCount()))
                spans.assign(p.RowSpans(uint32_t(r)).begin(), p.RowSpans(uint32_t(r)).end());
            std::vector<bool> inside(48, false), outside(48, false);
            for (const PolygonSpan& s : spans)
                for (int x = s.left + 2; x <= s.right + 2; x++)
                    inside[size_t(x)] = true;
            std::vector<std::pair<int, int>> gaps;
            int from = 0;
            for (const PolygonSpan& s : spans) {
                if (s.left + 2 > from)
                    gaps.push_back({from, s.left + 2});
                from = s.right + 2;
            }
            gaps.push_back({from, 47});
            for (auto [a, b] : gaps)
                for (int x = a; x <= b; x++)
                    outside[size_t(x)] = true;
            for (int x = 0; x < 48; x++) {
                ASSERT_EQ(Px(in, x, y) != 0, inside[size_t(x)]) << trial << " " << x << "," << y;
                ASSERT_EQ(Px(out, x, y) != 0, outside[size_t(x)]) << trial << " " << x << "," << y;
            }
        }
    }
}
