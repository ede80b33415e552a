#pragma once
// EdgeList: the active-edge list of a polygon's scan conversion, the edges crossing the current
// sample line in the order Insert gives them, which is ascending x as long as no two edges have
// crossed. Its capacity is the polygon's vertex count: no more edges can be active.
//
// A self-intersecting polygon (a crossed ground) is converted rather than refused, because a
// refused level costs the player the pack's progress. Once two of its edges have crossed, the
// list is out of x order and a row's insertions no longer merge in at once: each must walk the
// list as it stands. Where those walks would cost more, the row's changes go through a tree of
// the entries, which finds each walk's very place in steps of its depth; so such a polygon needs
// no bound on the walk, only the span budget every polygon has.
#include <cstddef>
#include <cstdint>
#include <vector>

class Polygon;

class EdgeList {
public:
    struct Entry {
        float x;     // crossing at the current sample line
        float slope; // dx / dy
        uint32_t edge;
    };

    // A removal of an edge (remove set) or an entry to insert.
    struct Change {
        Entry entry;
        bool remove;
    };

    explicit EdgeList(int32_t capacity);
    ~EdgeList();
    // Empties the list for the given capacity, keeping its memory.
    void Clear(int32_t capacity);
    // Releases its memory when it holds more than entries would need.
    void Trim(size_t entries);
    // Edge i (vertex i to vertex i + 1) with its crossing of row k's sample line.
    static Entry MakeEntry(const Polygon& polygon, uint32_t edge, int32_t row);
    // Inserts edge i with its crossing of row k's sample line, before the entries of larger x
    // and, at equal x, before those of larger slope.
    void AddEdge(const Polygon& polygon, uint32_t edge, int32_t row);
    // Inserts the entry as AddEdge does (nothing when the list is full).
    void Insert(const Entry& entry);
    // Removes the first entry of that edge, if any.
    void RemoveEdge(uint32_t edge);
    // Makes the changes in order, leaving the list as Insert and RemoveEdge one after another
    // would: while the list is in order it merges the insertions in at once, otherwise it walks
    // them in, or makes them in the tree where the walk would cost more by its TreeCost. A few
    // changes are always walked in.
    void Apply(const std::vector<Change>& changes);
    // The first position, walking the list as it stands, whose x is not below x (the count
    // when there is none).
    uint32_t FindInsertPosition(float x) const;
    uint32_t Count() const { return uint32_t(entries_.size()); }
    Entry& operator[](uint32_t i) { return entries_[i]; }

protected:
    // What Apply reckons the tree costs against a walk of the list (one step per entry for each
    // insertion and each run of removals): steps per entry to build and write out the tree, and
    // per change made in it.
    struct TreeCost {
        size_t perEntry = 175;
        size_t perChange = 1500;
    };
    TreeCost treeCost_;

private:
    struct Node; // of the tree

    bool Merge(const std::vector<Change>& changes, size_t from);
    size_t ApplyInTree(const std::vector<Change>& changes, size_t from);
    bool BuildTree();
    void FlattenTree();
    void Refresh(uint32_t node);
    void RefreshUp(uint32_t node);
    void RotateUp(uint32_t node);
    void TreeInsert(const Entry& entry);
    void TreeRemove(uint32_t edge);
    uint32_t NextPriority();
    bool ReachesX(uint32_t node, float x) const;
    bool EndsRun(uint32_t node, float x, float slope) const;
    template <typename Take, typename Subtree>
    uint32_t FirstIn(uint32_t node, Take take, Subtree subtree) const;
    template <typename Take, typename Subtree>
    uint32_t FirstFrom(uint32_t node, Take take, Subtree subtree) const;

    std::vector<Entry> entries_;
    std::vector<Entry> merged_, inserted_; // scratch of Merge
    std::vector<uint32_t> removing_;       // by edge number, scratch of Apply
    std::vector<Node> nodes_;              // the tree, scratch of ApplyInTree
    std::vector<uint32_t> nodeOfEdge_;     // by edge number, every one absent between uses
    std::vector<uint32_t> stack_;          // scratch of BuildTree and FlattenTree
    uint32_t root_ = 0;
    uint32_t treeCount_ = 0;
    uint32_t seed_ = 0x9E3779B9u;
    int32_t capacity_;
};
