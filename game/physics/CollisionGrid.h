#pragma once
// A uniform grid of square cells laid over the level's bounds. Every static vertex sits in each
// cell its outgoing edge passes through (a vertex without an edge in its own cell only). The
// grid points at the vertices; it does not own them.
#include "foundation/Saturate.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

class BodyVertex;

// Cells from..to (inclusive) of one axis, clamped to the grid; false when none is on it.
inline bool ClampToGrid(int64_t lo, int64_t hi, uint32_t n, uint32_t& from, uint32_t& to)
{
    if (hi < 0 || lo >= int64_t(n) || lo > hi)
        return false;
    from = uint32_t(lo < 0 ? 0 : lo);
    to = uint32_t(hi >= int64_t(n) ? int64_t(n) - 1 : hi);
    return true;
}

// Whether the segment (x0, y0)-(x1, y1) touches the rectangle, borders included. Horizontal
// segments rely on IEEE infinities.
bool SegmentTouchesCell(float x0, float y0, float x1, float y1, int32_t minY, int32_t maxY, int32_t minX, int32_t maxX);

// Where the cells of a grid over the level's bounds lie, without the cells themselves.
struct GridLayout {
    // Cells per side are capped; cells beyond the cap are out of range, like any point off
    // the grid.
    static constexpr uint32_t MAX_CELLS_PER_SIDE = 4096;

    // extent = the larger span (as unsigned); n = extent / cellSize + 1 cells per side.
    GridLayout(int32_t cellSize, int32_t minX, int32_t maxX, int32_t minY, int32_t maxY);

    // Cell column of x: ((int) x - minX) / cellSize, unsigned; far beyond the grid before minX.
    uint32_t CellX(float x) const;
    // Cell row of y, likewise.
    uint32_t CellY(float y) const;
    // Calls visit(x, y) for every cell of the grid that a static vertex at p0 joins, its edge
    // running to p1 (p1 = p0 for a vertex without one): the cells of the edge's box that the
    // edge touches, column by column, row by row within each.
    template <class Visit>
    void VisitEdgeCells(float p0x, float p0y, float p1x, float p1y, Visit visit) const;
    // Calls visit(x, fromY, toY) for every column of the grid in which VisitEdgeCells tests
    // cells for that edge, with the rows it tests there, in the same order.
    template <class Visit>
    void VisitEdgeColumns(float p0x, float p0y, float p1x, float p1y, Visit visit) const;
    // What VisitEdgeCells costs for that edge, told without walking it: at most walk cells
    // tested, and at least joined cells joined.
    struct EdgeCost {
        uint64_t walk = 0;
        uint64_t joined = 0;
    };
    EdgeCost EdgeCostOf(float p0x, float p0y, float p1x, float p1y) const;
    // How far beyond the edge's line over a column (in world units) VisitEdgeCells still tests
    // cells; the test of a cell is exact to within a few units where every coordinate is below
    // EDGE_EXACT_RANGE in magnitude.
    static constexpr double EDGE_MARGIN = 64;
    static constexpr double EDGE_EXACT_RANGE = double(1 << 22);

    int32_t cellSize;
    uint32_t cellsPerSide;
    uint32_t extent;
    int32_t minX;
    int32_t minY;
    int32_t maxX;
    int32_t maxY;

private:
    // The cells of an edge's box on the grid, its end points as the cell tests take them, and
    // whether the rows far from its line are skipped.
    struct EdgeBox {
        uint32_t x0, x1, y0, y1;
        float sx0, sy0, sx1, sy1;
        bool skipRows;
        double slope;
    };
    // False when the box is off the grid.
    bool EdgeBoxOf(float p0x, float p0y, float p1x, float p1y, EdgeBox& box) const;
    uint32_t CellOf(float value, int32_t origin) const;
};

class CollisionGrid : public GridLayout {
public:
    CollisionGrid(int32_t cellSize, int32_t minX, int32_t maxX, int32_t minY, int32_t maxY);
    ~CollisionGrid();
    CollisionGrid(const CollisionGrid&) = delete;
    CollisionGrid& operator=(const CollisionGrid&) = delete;

    // Number of vertices in the cell; 0 off the grid.
    uint32_t Count(uint32_t x, uint32_t y) const;
    // The k-th vertex of the cell, from 1; null off the grid or past the count.
    BodyVertex* Item(uint32_t x, uint32_t y, uint32_t k) const;
    // Appends the vertex to the cell; ignored off the grid.
    void Add(uint32_t x, uint32_t y, BodyVertex* vertex);

    // The cell slots come in square blocks of BLOCK_SIDE x BLOCK_SIDE, made when a vertex first
    // lands in one: a long level leaves most of its n x n grid empty, and a table of every
    // slot would cost memory in the square of its length. Within a block and among the blocks,
    // (x, y) is entry y + x * side.
    static constexpr uint32_t BLOCK_SHIFT = 5;
    static constexpr uint32_t BLOCK_SIDE = 1u << BLOCK_SHIFT;
    // Blocks per side of a grid of that many cells per side; the block (bx, by) among them;
    // the block of cell (x, y) and the cell's slot within its block.
    static constexpr uint32_t BlocksPerSide(uint32_t cellsPerSide)
    {
        return uint32_t((uint64_t(cellsPerSide) + BLOCK_SIDE - 1) >> BLOCK_SHIFT);
    }
    static constexpr size_t BlockAt(uint32_t bx, uint32_t by, uint32_t blocksPerSide)
    {
        return by + size_t(bx) * blocksPerSide;
    }
    static constexpr size_t BlockIndex(uint32_t x, uint32_t y, uint32_t blocksPerSide)
    {
        return BlockAt(x >> BLOCK_SHIFT, y >> BLOCK_SHIFT, blocksPerSide);
    }
    static constexpr size_t SlotIndex(uint32_t x, uint32_t y)
    {
        return (y & (BLOCK_SIDE - 1)) + size_t(x & (BLOCK_SIDE - 1)) * BLOCK_SIDE;
    }
    // The first slot capacity of a cell; it doubles when full.
    static constexpr uint32_t FIRST_CAPACITY = 4;

    // What the grid takes from the C library's heap, by its parts: the table of blocks of a
    // grid of that many cells per side, one block of cell slots, and one used cell holding
    // count vertices (its record and its slots, grown to hold them).
    static uint64_t TableBytes(uint32_t cellsPerSide);
    static uint64_t BlockBytes();
    static uint64_t CellBytes(uint32_t count);
    // CellBytes(count + 1) - CellBytes(count): what one more vertex in a cell of count takes.
    static uint64_t GrowthBytes(uint32_t count);
    // The least one entry of a vertex in a cell takes: its slot.
    static uint64_t EntryBytes();
    // The heap bytes the grid holds now: its table, its blocks and its cells at their capacity.
    uint64_t Bytes() const;

private:
    struct Cell {
        uint32_t count;
        uint32_t capacity; // grows by doubling
        BodyVertex** items;
    };
    const Cell* Find(uint32_t x, uint32_t y) const;
    // The heap a used cell takes with room for capacity vertices: its record and its slots.
    static uint64_t UsedCellBytes(uint64_t capacity);

    Cell** Slot(uint32_t x, uint32_t y) const;
    // Calls visit(block) for every block of cell slots made so far.
    template <class Visit>
    void VisitBlocks(Visit visit) const;

    uint32_t blocksPerSide;
    Cell*** blocks;
};

template <class Visit>
void GridLayout::VisitEdgeColumns(float p0x, float p0y, float p1x, float p1y, Visit visit) const
{
    EdgeBox e;
    if (!EdgeBoxOf(p0x, p0y, p1x, p1y, e))
        return;
    const int64_t cs = cellSize;
    for (uint32_t x = e.x0; x <= e.x1; x++) {
        uint32_t from = e.y0, to = e.y1;
        if (e.skipRows) {
            const double left = double(minX + int64_t(x) * cs);
            const double atLeft = double(e.sy0) + (left - double(e.sx0)) * e.slope;
            const double atRight = double(e.sy0) + (left + double(cs) - double(e.sx0)) * e.slope;
            const double lo = (std::fmin(atLeft, atRight) - EDGE_MARGIN - double(minY)) / double(cs);
            const double hi = (std::fmax(atLeft, atRight) + EDGE_MARGIN - double(minY)) / double(cs);
            if (hi < double(e.y0) || lo > double(e.y1))
                continue;
            if (lo > double(from))
                from = uint32_t(lo);
            if (hi < double(to))
                to = uint32_t(hi);
        }
        visit(x, from, to);
    }
}

template <class Visit>
void GridLayout::VisitEdgeCells(float p0x, float p0y, float p1x, float p1y, Visit visit) const
{
    const int64_t cs = cellSize;
    const float sx0 = float(SaturateToInt32(p0x)), sy0 = float(SaturateToInt32(p0y));
    const float sx1 = float(SaturateToInt32(p1x)), sy1 = float(SaturateToInt32(p1y));
    VisitEdgeColumns(p0x, p0y, p1x, p1y, [&](uint32_t x, uint32_t from, uint32_t to) {
        for (uint32_t y = from; y <= to; y++) {
            int32_t left = SaturateToInt32(double(minX + int64_t(x) * cs));
            int32_t right = SaturateToInt32(double(minX + int64_t(x + 1) * cs));
            int32_t top = SaturateToInt32(double(minY + int64_t(y) * cs));
            int32_t bottom = SaturateToInt32(double(minY + int64_t(y + 1) * cs));
            if (SegmentTouchesCell(sx0, sy0, sx1, sy1, top, bottom, left, right))
                visit(x, y);
        }
    });
}
