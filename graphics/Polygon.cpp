#include "graphics/Polygon.h"

#include "foundation/Saturate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

EdgeList::EdgeList(int32_t capacity) { Clear(capacity); }

void EdgeList::Clear(int32_t capacity)
{
    entries_.clear();
    capacity_ = capacity;
    entries_.reserve(size_t(std::max(capacity, 0)));
}

void EdgeList::Trim(size_t entries)
{
    for (std::vector<Entry>* kept : {&entries_, &merged_, &inserted_})
        if (kept->capacity() > entries)
            *kept = {};
    for (std::vector<uint32_t>* kept : {&removing_, &nodeOfEdge_, &stack_})
        if (kept->capacity() > entries)
            *kept = {};
    if (nodes_.capacity() > entries)
        nodes_ = {};
}

uint32_t EdgeList::FindInsertPosition(float x) const
{
    // A walk, not a binary search: once two edges of a self-intersecting polygon have crossed,
    // the list is no longer in x order.
    auto at = std::find_if(entries_.begin(), entries_.end(), [x](const Entry& e) { return !(e.x < x); });
    return uint32_t(at - entries_.begin());
}

EdgeList::Entry EdgeList::MakeEntry(const Polygon& polygon, uint32_t edge, int32_t row)
{
    uint32_t n = uint32_t(polygon.VertexCount());
    const PolygonVertex& a = polygon.Vertices()[edge];
    const PolygonVertex& b = polygon.Vertices()[(edge + 1) % n];
    const PolygonVertex& top = a.y < b.y ? a : b;
    const PolygonVertex& bottom = a.y < b.y ? b : a;
    float slope = (bottom.x - top.x) / (bottom.y - top.y);
    float x = ((float(row) + 0.5f) - top.y) * slope + top.x;
    return Entry{x, slope, edge};
}

void EdgeList::AddEdge(const Polygon& polygon, uint32_t edge, int32_t row) { Insert(MakeEntry(polygon, edge, row)); }

void EdgeList::Insert(const Entry& entry)
{
    if (int32_t(entries_.size()) >= capacity_)
        return;
    // Among equal crossings the edge going further left below the line comes first, so that
    // the order stays right on the rows below (two edges leaving a vertex on the sample line).
    uint32_t at = FindInsertPosition(entry.x);
    while (at < entries_.size() && entries_[at].x == entry.x && entries_[at].slope < entry.slope)
        at++;
    entries_.insert(entries_.begin() + at, entry);
}

void EdgeList::RemoveEdge(uint32_t edge)
{
    auto at = std::find_if(entries_.begin(), entries_.end(), [edge](const Entry& e) { return e.edge == edge; });
    if (at != entries_.end())
        entries_.erase(at);
}

namespace {

// a goes before b in a list in order: smaller x, or equal x and smaller slope.
bool Before(const EdgeList::Entry& a, const EdgeList::Entry& b)
{
    return a.x < b.x || (a.x == b.x && a.slope < b.slope);
}

bool Comparable(const EdgeList::Entry& e) { return !std::isnan(e.x) && !std::isnan(e.slope); }

// In order: each entry's place is then where Insert would put it, as in a sorted list.
bool InOrder(const std::vector<EdgeList::Entry>& entries)
{
    for (size_t i = 0; i < entries.size(); i++)
        if (!Comparable(entries[i]) || (i > 0 && Before(entries[i], entries[i - 1])))
            return false;
    return true;
}

// Removes, for each removal of changes[from, to), the first entry of its edge still there.
void RemoveMarked(std::vector<EdgeList::Entry>& entries, const std::vector<EdgeList::Change>& changes, size_t from,
                  size_t to, std::vector<uint32_t>& counts)
{
    for (size_t c = from; c < to; c++)
        if (changes[c].remove) {
            const uint32_t edge = changes[c].entry.edge;
            if (counts.size() <= edge)
                counts.resize(size_t(edge) + 1, 0);
            counts[edge]++;
        }
    std::erase_if(entries, [&counts](const EdgeList::Entry& e) {
        if (e.edge >= counts.size() || counts[e.edge] == 0)
            return false;
        counts[e.edge]--;
        return true;
    });
    for (size_t c = from; c < to; c++)
        if (changes[c].remove)
            counts[changes[c].entry.edge] = 0;
}

} // namespace

bool EdgeList::Merge(const std::vector<Change>& changes, size_t from)
{
    // Into a list in order each insertion goes before the first entry not before it (equal
    // ones: the latest first), and a removal of an entry that was there before takes out the
    // same entry whenever it comes; so the inserted entries merge in at once. Removals of an
    // edge inserted here, or of more than one entry per edge, are left to the walk.
    if (!InOrder(entries_))
        return false;
    size_t inserts = 0;
    for (size_t c = from; c < changes.size(); c++)
        if (changes[c].remove) {
            const uint32_t edge = changes[c].entry.edge;
            if (removing_.size() <= edge)
                removing_.resize(size_t(edge) + 1, 0);
            if (removing_[edge]++ != 0)
                inserts = SIZE_MAX;
        }
    for (size_t c = from; c < changes.size() && inserts != SIZE_MAX; c++)
        if (!changes[c].remove) {
            const Entry& e = changes[c].entry;
            if (!Comparable(e) || (e.edge < removing_.size() && removing_[e.edge]))
                inserts = SIZE_MAX;
            else
                inserts++;
        }
    for (size_t c = from; c < changes.size(); c++)
        if (changes[c].remove)
            removing_[changes[c].entry.edge] = 0;
    if (inserts == SIZE_MAX || entries_.size() + inserts > size_t(std::max(capacity_, 0)))
        return false;

    // Sorted with the later of equal entries first.
    inserted_.clear();
    for (size_t c = changes.size(); c-- > from;)
        if (!changes[c].remove)
            inserted_.push_back(changes[c].entry);
    const auto before = [](const Entry& a, const Entry& b) { return Before(a, b); };
    std::stable_sort(inserted_.begin(), inserted_.end(), before);
    merged_.clear();
    merged_.reserve(entries_.size() + inserted_.size());
    std::merge(inserted_.begin(), inserted_.end(), entries_.begin(), entries_.end(), std::back_inserter(merged_),
               before);
    entries_.swap(merged_);
    RemoveMarked(entries_, changes, from, changes.size(), removing_);
    return true;
}

namespace {

constexpr uint32_t NO_NODE = UINT32_MAX;

float LowOf(float v) { return std::isnan(v) ? -INFINITY : v; }
float HighOf(float v) { return std::isnan(v) ? INFINITY : v; }

} // namespace

uint32_t EdgeList::NextPriority()
{
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
}

void EdgeList::Refresh(uint32_t node)
{
    Node& n = nodes_[node];
    float low = LowOf(n.entry.x), high = HighOf(n.entry.x), slope = HighOf(n.entry.slope);
    for (uint32_t child : {n.left, n.right})
        if (child != NO_NODE) {
            const Node& c = nodes_[child];
            low = std::min(low, c.lowX);
            high = std::max(high, c.highX);
            slope = std::max(slope, c.highSlope);
        }
    n.lowX = low;
    n.highX = high;
    n.highSlope = slope;
}

void EdgeList::RefreshUp(uint32_t node)
{
    // Where a subtree's summary stays as it was, so do those of the subtrees holding it.
    for (; node != NO_NODE; node = nodes_[node].parent) {
        const Node& n = nodes_[node];
        const float low = n.lowX, high = n.highX, slope = n.highSlope;
        Refresh(node);
        if (n.lowX == low && n.highX == high && n.highSlope == slope)
            return;
    }
}

void EdgeList::RotateUp(uint32_t node)
{
    Node& n = nodes_[node];
    const uint32_t up = n.parent;
    Node& p = nodes_[up];
    const uint32_t top = p.parent;
    if (p.left == node) {
        p.left = n.right;
        if (n.right != NO_NODE)
            nodes_[n.right].parent = up;
        n.right = up;
    } else {
        p.right = n.left;
        if (n.left != NO_NODE)
            nodes_[n.left].parent = up;
        n.left = up;
    }
    p.parent = node;
    n.parent = top;
    if (top == NO_NODE)
        root_ = node;
    else if (nodes_[top].left == up)
        nodes_[top].left = node;
    else
        nodes_[top].right = node;
    Refresh(up);
    Refresh(node);
}

// Some entry of the subtree is not below x (as FindInsertPosition compares).
bool EdgeList::ReachesX(uint32_t node, float x) const { return std::isnan(x) || nodes_[node].highX >= x; }

// Some entry of the subtree is not one that Insert steps past: of equal x and smaller slope.
bool EdgeList::EndsRun(uint32_t node, float x, float slope) const
{
    const Node& n = nodes_[node];
    return std::isnan(x) || std::isnan(slope) || n.lowX != x || n.highX != x || n.highSlope >= slope;
}

// The first node of the subtree in list order that take accepts, where subtree says the
// subtree holds one.
template <typename Take, typename Subtree>
uint32_t EdgeList::FirstIn(uint32_t node, Take take, Subtree subtree) const
{
    for (;;) {
        const Node& n = nodes_[node];
        if (n.left != NO_NODE && subtree(n.left))
            node = n.left;
        else if (take(n.entry))
            return node;
        else
            node = n.right;
    }
}

// The first node in list order from node on that take accepts (NO_NODE when there is none).
template <typename Take, typename Subtree>
uint32_t EdgeList::FirstFrom(uint32_t node, Take take, Subtree subtree) const
{
    if (node == NO_NODE || take(nodes_[node].entry))
        return node;
    if (nodes_[node].right != NO_NODE && subtree(nodes_[node].right))
        return FirstIn(nodes_[node].right, take, subtree);
    for (uint32_t child = node, up = nodes_[node].parent; up != NO_NODE; child = up, up = nodes_[up].parent) {
        const Node& u = nodes_[up];
        if (u.left != child)
            continue;
        if (take(u.entry))
            return up;
        if (u.right != NO_NODE && subtree(u.right))
            return FirstIn(u.right, take, subtree);
    }
    return NO_NODE;
}

bool EdgeList::BuildTree()
{
    // A treap over the list in its order: each entry takes the later entries of lower priority
    // as its right spine.
    nodes_.clear();
    stack_.clear();
    treeCount_ = uint32_t(entries_.size());
    for (uint32_t i = 0; i < entries_.size(); i++) {
        const Entry& e = entries_[i];
        if (e.edge >= nodeOfEdge_.size() || nodeOfEdge_[e.edge] != NO_NODE) {
            for (uint32_t j = 0; j < i; j++)
                nodeOfEdge_[entries_[j].edge] = NO_NODE;
            return false; // an edge the tree cannot find by its number
        }
        nodeOfEdge_[e.edge] = i;
        nodes_.push_back({e, 0, 0, 0, NextPriority(), NO_NODE, NO_NODE, NO_NODE});
        uint32_t below = NO_NODE;
        while (!stack_.empty() && nodes_[stack_.back()].priority < nodes_[i].priority) {
            below = stack_.back();
            stack_.pop_back();
            Refresh(below);
        }
        nodes_[i].left = below;
        if (below != NO_NODE)
            nodes_[below].parent = i;
        if (!stack_.empty()) {
            nodes_[stack_.back()].right = i;
            nodes_[i].parent = stack_.back();
        }
        stack_.push_back(i);
    }
    root_ = stack_.empty() ? NO_NODE : stack_.front();
    for (; !stack_.empty(); stack_.pop_back())
        Refresh(stack_.back());
    return true;
}

void EdgeList::FlattenTree()
{
    entries_.clear();
    stack_.clear();
    for (uint32_t node = root_; node != NO_NODE || !stack_.empty();) {
        for (; node != NO_NODE; node = nodes_[node].left)
            stack_.push_back(node);
        node = stack_.back();
        stack_.pop_back();
        entries_.push_back(nodes_[node].entry);
        nodeOfEdge_[nodes_[node].entry.edge] = NO_NODE;
        node = nodes_[node].right;
    }
    nodes_.clear();
}

void EdgeList::TreeInsert(const Entry& entry)
{
    // The place Insert finds: the first entry not below x, then past those of equal x and
    // smaller slope.
    const float x = entry.x, slope = entry.slope;
    uint32_t at = NO_NODE;
    if (root_ != NO_NODE && ReachesX(root_, x)) {
        const auto notBelow = [x](const Entry& e) { return !(e.x < x); };
        const auto reaches = [this, x](uint32_t n) { return ReachesX(n, x); };
        at = FirstIn(root_, notBelow, reaches);
        const auto ends = [x, slope](const Entry& e) { return !(e.x == x && e.slope < slope); };
        const auto endsRun = [this, x, slope](uint32_t n) { return EndsRun(n, x, slope); };
        at = FirstFrom(at, ends, endsRun);
    }
    const uint32_t node = uint32_t(nodes_.size());
    nodes_.push_back({entry, LowOf(x), HighOf(x), HighOf(slope), NextPriority(), NO_NODE, NO_NODE, NO_NODE});
    nodeOfEdge_[entry.edge] = node;
    treeCount_++;
    if (root_ == NO_NODE) {
        root_ = node;
        return;
    }
    // Just before at: its left child, or the last of its left subtree; at the end without it.
    uint32_t up = at == NO_NODE ? root_ : nodes_[at].left;
    if (up == NO_NODE) {
        nodes_[at].left = node;
        up = at;
    } else {
        while (nodes_[up].right != NO_NODE)
            up = nodes_[up].right;
        nodes_[up].right = node;
    }
    nodes_[node].parent = up;
    while (nodes_[node].parent != NO_NODE && nodes_[nodes_[node].parent].priority < nodes_[node].priority)
        RotateUp(node);
    RefreshUp(nodes_[node].parent);
}

void EdgeList::TreeRemove(uint32_t edge)
{
    const uint32_t node = nodeOfEdge_[edge];
    if (node == NO_NODE)
        return;
    nodeOfEdge_[edge] = NO_NODE;
    treeCount_--;
    // Down to a leaf, below the child of higher priority each time, then cut off.
    for (;;) {
        const uint32_t left = nodes_[node].left, right = nodes_[node].right;
        if (left == NO_NODE && right == NO_NODE)
            break;
        RotateUp(right == NO_NODE || (left != NO_NODE && nodes_[left].priority > nodes_[right].priority) ? left : right);
    }
    const uint32_t up = nodes_[node].parent;
    if (up == NO_NODE) {
        root_ = NO_NODE;
        return;
    }
    (nodes_[up].left == node ? nodes_[up].left : nodes_[up].right) = NO_NODE;
    RefreshUp(up);
}

size_t EdgeList::ApplyInTree(const std::vector<Change>& changes, size_t from)
{
    // Each change finds its place in the tree in steps of its depth; the list is written out
    // again in order at the end. An edge number the tree cannot keep apart leaves the rest of
    // the changes to the walk.
    const size_t count = size_t(std::max(capacity_, 0));
    if (nodeOfEdge_.size() < count)
        nodeOfEdge_.resize(count, NO_NODE);
    const size_t edges = nodeOfEdge_.size();
    nodes_.reserve(entries_.size() + (changes.size() - from));
    if (!BuildTree())
        return from;
    size_t c = from;
    for (; c < changes.size(); c++) {
        const uint32_t edge = changes[c].entry.edge;
        if (changes[c].remove) {
            if (edge < edges)
                TreeRemove(edge);
        } else if (treeCount_ < count) {
            if (edge >= edges || nodeOfEdge_[edge] != NO_NODE)
                break;
            TreeInsert(changes[c].entry);
        }
    }
    FlattenTree();
    return c;
}

void EdgeList::Apply(const std::vector<Change>& changes)
{
    // A few changes are walked in at once; their walks are bounded by the spans of the row.
    // Otherwise the removals before the first insertion go at once (removals of entries that
    // were there give the same list in any order), and the rest merges at once while the list
    // is in order, or else goes through the tree when walking would cost more: a step of the
    // walk per entry for each insertion and each run of removals, against about 175 steps per
    // entry to build and write out the tree and 1,500 per change in it.
    constexpr size_t FEW = 4, TREE_ENTRY_STEPS = 175, TREE_CHANGE_STEPS = 1500;
    size_t c = 0;
    if (changes.size() > FEW) {
        while (c < changes.size() && changes[c].remove)
            c++;
        if (c > 0)
            RemoveMarked(entries_, changes, 0, c, removing_);
        if (c == changes.size() || Merge(changes, c))
            return;
        size_t walks = 0; // insertions and runs of removals, a walk of the list each
        for (size_t d = c; d < changes.size(); d++)
            walks += !changes[d].remove || d == c || !changes[d - 1].remove;
        const size_t rest = changes.size() - c, entries = entries_.size();
        if (alwaysTree_ || walks * entries > TREE_ENTRY_STEPS * entries + TREE_CHANGE_STEPS * rest)
            c = ApplyInTree(changes, c);
        while (c < changes.size()) {
            size_t end = c;
            while (end < changes.size() && changes[end].remove)
                end++;
            if (end > c)
                RemoveMarked(entries_, changes, c, end, removing_);
            else
                Insert(changes[end++].entry);
            c = end;
        }
        return;
    }
    for (; c < changes.size(); c++)
        changes[c].remove ? RemoveEdge(changes[c].entry.edge) : Insert(changes[c].entry);
}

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
    spansBuilt_ = false;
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
    spansBuilt_ = true;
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
