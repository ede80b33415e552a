#pragma once
// A uniform grid of square cells laid over the level's bounds. Every static vertex sits in each
// cell its outgoing edge passes through (a vertex without an edge in its own cell only). The
// grid points at the vertices; it does not own them.
#include <cstddef>
#include <cstdint>
#include <vector>

class BodyVertex;

class CollisionGrid {
public:
    // Cells per side are capped; cells beyond the cap are out of range, like any point off
    // the grid.
    static constexpr uint32_t MAX_CELLS_PER_SIDE = 4096;

    // extent = the larger span (as unsigned); n = extent / cellSize + 1 cells per side.
    CollisionGrid(int32_t cellSize, int32_t minX, int32_t maxX, int32_t minY, int32_t maxY);
    ~CollisionGrid();
    CollisionGrid(const CollisionGrid&) = delete;
    CollisionGrid& operator=(const CollisionGrid&) = delete;

    // Cell column of x: ((int) x - minX) / cellSize, unsigned; far beyond the grid before minX.
    uint32_t CellX(float x) const;
    // Cell row of y, likewise.
    uint32_t CellY(float y) const;
    // Number of vertices in the cell; 0 off the grid.
    uint32_t Count(uint32_t x, uint32_t y) const;
    // The k-th vertex of the cell, from 1; null off the grid or past the count.
    BodyVertex* Item(uint32_t x, uint32_t y, uint32_t k) const;
    // Appends the vertex to the cell; ignored off the grid.
    void Add(uint32_t x, uint32_t y, BodyVertex* vertex);

    int32_t cellSize;
    uint32_t cellsPerSide;
    uint32_t extent;
    int32_t minX;
    int32_t minY;
    int32_t maxX;
    int32_t maxY;

private:
    struct Cell {
        uint32_t count;
        uint32_t capacity; // grows by doubling
        BodyVertex** items;
    };
    const Cell* Find(uint32_t x, uint32_t y) const;
    uint32_t CellOf(float value, int32_t origin) const;

    // The cell slots come in square blocks of BLOCK_SIDE x BLOCK_SIDE, made when a vertex first
    // lands in one: a long level leaves most of its n x n grid empty, and a table of every
    // slot would cost memory in the square of its length. Within a block and among the blocks,
    // (x, y) is entry y + x * side.
    static constexpr uint32_t BLOCK_SHIFT = 5;
    static constexpr uint32_t BLOCK_SIDE = 1u << BLOCK_SHIFT;
    Cell** Slot(uint32_t x, uint32_t y) const;

    uint32_t blocksPerSide;
    Cell*** blocks;
    // The allocated blocks and cells, for the destructor.
    std::vector<Cell**> usedBlocks;
    std::vector<Cell*> used;
};

// Whether the segment (x0, y0)-(x1, y1) touches the rectangle, borders included. Horizontal
// segments rely on IEEE infinities.
bool SegmentTouchesCell(float x0, float y0, float x1, float y1, int32_t minY, int32_t maxY, int32_t minX, int32_t maxX);
