#pragma once
// What a collision grid would cost once built, counted before any of it is made: the static
// vertices are walked into the cells the build would put them in, keeping only a count per
// cell.
#include "game/physics/CollisionGrid.h"

#include <cstdint>
#include <memory>
#include <vector>

// A window of BROAD_PHASE_WINDOW x BROAD_PHASE_WINDOW cells by its centre cell (which may lie
// just off the grid), and the entries found in it.
struct NearbyWindow {
    int64_t x = 0;
    int64_t y = 0;
    uint64_t entries = 0;
};

class GridCost {
public:
    // Counts for a grid of that layout; counting stops (or never starts) once the grid would
    // hold more than maxBytes or one cell more than maxNearby entries, or once it finds a window of
    // cells holding more than maxNearby (which MostNearby would tell at the end).
    GridCost(const GridLayout& layout, uint64_t maxBytes, uint32_t maxNearby);

    // Counts the cells a static vertex at p0 joins, its edge running to p1 (p1 = p0 for a
    // vertex without one), as the build enters it. False, counting nothing more, once a
    // bound is passed.
    bool AddVertex(float p0x, float p0y, float p1x, float p1y);
    // The heap bytes the built grid would hold (CollisionGrid::Bytes once every vertex is in).
    uint64_t Bytes() const { return bytes; }
    // The most entries in any window of BROAD_PHASE_WINDOW x BROAD_PHASE_WINDOW cells: what
    // one step of a vertex moving less than a cell walks over in the cells around it; where,
    // when asked, the first such window (by column, then row).
    uint32_t MostNearby(NearbyWindow* where = nullptr) const;
    // Whether counting stopped at a bound; while it did not, Bytes() is within maxBytes.
    bool Over() const { return over; }
    // The window found holding more than maxNearby entries (as many as were counted) when that
    // stopped the count; none (0 entries) otherwise.
    NearbyWindow Crowded() const { return crowded; }

private:
    void Count(uint32_t x, uint32_t y);
    // The count of a cell; 0 off the grid.
    uint32_t CountAt(int64_t x, int64_t y) const;
    // Whether any window that holds (x, y) holds more than maxNearby entries; the first found
    // becomes crowded.
    bool NearbyOver(uint32_t x, uint32_t y);
    // The entries in the window about (cx, cy).
    uint64_t WindowSum(int64_t cx, int64_t cy) const;

    GridLayout layout;
    uint64_t maxBytes;
    uint32_t maxNearby;
    bool over = false;
    NearbyWindow crowded;
    uint64_t bytes = 0;
    uint32_t blocksPerSide;
    // One count per cell, in the grid's blocks, made as the grid's own are.
    std::vector<std::unique_ptr<uint32_t[]>> blocks;
};

// A floor under GridCost::MostNearby told from the edges' boxes alone, without testing a cell:
// an edge with both ends on the grid joins at least one cell of every column of its box, so an
// edge whose box is at most BROAD_PHASE_WINDOW rows high puts one entry per column into every
// window whose rows hold its box. Only long edges are taken: a short one costs the count little.
class NearbyFloor {
public:
    explicit NearbyFloor(const GridLayout& layout);

    // Takes the edge of a static vertex at p0 running to p1, when it is long and low enough.
    void AddVertex(float p0x, float p0y, float p1x, float p1y);
    // At most GridCost::MostNearby of a count over at least the edges taken; where, when asked,
    // a window that holds that many.
    uint32_t Most(NearbyWindow* where = nullptr) const;

    // Columns an edge's box spans at least to be taken.
    static constexpr uint32_t LONG_EDGE_COLUMNS = 64;

private:
    // The columns of an edge within the rows of the windows about the row centre.
    struct Run {
        uint32_t centre;
        uint32_t from;
        uint32_t to;
    };

    GridLayout layout;
    std::vector<Run> runs;
};
