#include "graphics/EdgeList.h"

#include "graphics/Polygon.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// An entry in a tree whose in-order walk is the list, a treap by priority, with what its
// subtree holds: the smallest and largest x (a NaN counts as below and above every x) and the
// largest slope (a NaN counts as above every slope).
struct EdgeList::Node {
    Entry entry;
    float lowX, highX, highSlope;
    uint32_t priority;
    uint32_t left, right, parent;
};

EdgeList::EdgeList(int32_t capacity) { Clear(capacity); }

EdgeList::~EdgeList() = default;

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
    // walk per entry for each insertion and each run of removals, against the tree's cost.
    constexpr size_t FEW = 4;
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
        if (walks * entries > treeCost_.perEntry * entries + treeCost_.perChange * rest)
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
