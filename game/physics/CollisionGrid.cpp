#include "game/physics/CollisionGrid.h"

#include "foundation/Memory.h"
#include "foundation/Saturate.h"

#include <cstdlib>
#include <new>

GridLayout::GridLayout(int32_t cellSize_, int32_t minX_, int32_t maxX_, int32_t minY_, int32_t maxY_)
    : cellSize(cellSize_ > 0 ? cellSize_ : 1)
    , cellsPerSide(0)
    , extent(0)
    , minX(minX_)
    , minY(minY_)
    , maxX(maxX_)
    , maxY(maxY_)
{
    uint32_t spanX = uint32_t(maxX) - uint32_t(minX);
    uint32_t spanY = uint32_t(maxY) - uint32_t(minY);
    extent = spanX > spanY ? spanX : spanY;
    uint64_t n = uint64_t(extent / uint32_t(cellSize)) + 1;
    if (n > MAX_CELLS_PER_SIDE)
        n = MAX_CELLS_PER_SIDE;
    cellsPerSide = uint32_t(n);
}

uint32_t GridLayout::CellOf(float value, int32_t origin) const
{
    return (uint32_t(SaturateToInt32(value)) - uint32_t(origin)) / uint32_t(cellSize);
}

uint32_t GridLayout::CellX(float x) const { return CellOf(x, minX); }

uint32_t GridLayout::CellY(float y) const { return CellOf(y, minY); }

CollisionGrid::CollisionGrid(int32_t cellSize_, int32_t minX_, int32_t maxX_, int32_t minY_, int32_t maxY_)
    : GridLayout(cellSize_, minX_, maxX_, minY_, maxY_)
    , blocksPerSide(0)
    , blocks(nullptr)
{
    blocksPerSide = (cellsPerSide + BLOCK_SIDE - 1) >> BLOCK_SHIFT;
    blocks = static_cast<Cell***>(std::calloc(size_t(blocksPerSide) * blocksPerSide, sizeof(Cell**)));
    if (!blocks)
        throw std::bad_alloc();
}

uint64_t GridLayout::EdgeWalk(float p0x, float p0y, float p1x, float p1y) const
{
    uint64_t cells = 0;
    VisitEdgeColumns(p0x, p0y, p1x, p1y, [&cells](uint32_t, uint32_t from, uint32_t to) { cells += to - from + 1; });
    return cells;
}

namespace {

// The heap a block of that many bytes takes from the C library's allocator: a word of header,
// rounded up to 16 bytes, 32 at least.
uint64_t HeapBytes(uint64_t size)
{
    const uint64_t chunk = (size + 8 + 15) & ~uint64_t(15);
    return chunk < 32 ? 32 : chunk;
}

} // namespace

uint64_t CollisionGrid::TableBytes(uint32_t cellsPerSide)
{
    const uint64_t side = (uint64_t(cellsPerSide) + BLOCK_SIDE - 1) >> BLOCK_SHIFT;
    return HeapBytes(side * side * sizeof(Cell**));
}

uint64_t CollisionGrid::BlockBytes() { return HeapBytes(uint64_t(BLOCK_SIDE) * BLOCK_SIDE * sizeof(Cell*)); }

uint64_t CollisionGrid::CellBytes(uint32_t count)
{
    if (count == 0)
        return 0;
    uint64_t capacity = FIRST_CAPACITY;
    while (capacity < count)
        capacity *= 2;
    return HeapBytes(sizeof(Cell)) + HeapBytes(capacity * sizeof(BodyVertex*));
}

template <class Visit>
void CollisionGrid::VisitBlocks(Visit visit) const
{
    for (size_t i = 0; i < size_t(blocksPerSide) * blocksPerSide; i++)
        if (blocks[i])
            visit(blocks[i]);
}

uint64_t CollisionGrid::Bytes() const
{
    uint64_t bytes = TableBytes(cellsPerSide);
    VisitBlocks([&bytes](Cell** block) {
        bytes += BlockBytes();
        for (uint32_t i = 0; i < BLOCK_SIDE * BLOCK_SIDE; i++)
            if (const Cell* cell = block[i])
                bytes += HeapBytes(sizeof(Cell)) + HeapBytes(uint64_t(cell->capacity) * sizeof(BodyVertex*));
    });
    return bytes;
}

CollisionGrid::~CollisionGrid()
{
    VisitBlocks([](Cell** block) {
        for (uint32_t i = 0; i < BLOCK_SIDE * BLOCK_SIDE; i++)
            if (Cell* cell = block[i]) {
                ReallocBlock(cell->items, 0, 0);
                delete cell;
            }
        std::free(block);
    });
    std::free(blocks);
}

CollisionGrid::Cell** CollisionGrid::Slot(uint32_t x, uint32_t y) const
{
    Cell** block = blocks[(y >> BLOCK_SHIFT) + size_t(x >> BLOCK_SHIFT) * blocksPerSide];
    if (!block)
        return nullptr;
    return &block[(y & (BLOCK_SIDE - 1)) + size_t(x & (BLOCK_SIDE - 1)) * BLOCK_SIDE];
}

const CollisionGrid::Cell* CollisionGrid::Find(uint32_t x, uint32_t y) const
{
    if (x >= cellsPerSide || y >= cellsPerSide)
        return nullptr;
    Cell** slot = Slot(x, y);
    return slot ? *slot : nullptr;
}

uint32_t CollisionGrid::Count(uint32_t x, uint32_t y) const
{
    const Cell* cell = Find(x, y);
    return cell ? cell->count : 0;
}

BodyVertex* CollisionGrid::Item(uint32_t x, uint32_t y, uint32_t k) const
{
    const Cell* cell = Find(x, y);
    if (!cell || k < 1 || k > cell->count)
        return nullptr;
    return cell->items[k - 1];
}

void CollisionGrid::Add(uint32_t x, uint32_t y, BodyVertex* vertex)
{
    if (x >= cellsPerSide || y >= cellsPerSide)
        return;
    Cell**& block = blocks[(y >> BLOCK_SHIFT) + size_t(x >> BLOCK_SHIFT) * blocksPerSide];
    if (!block) {
        block = static_cast<Cell**>(std::calloc(size_t(BLOCK_SIDE) * BLOCK_SIDE, sizeof(Cell*)));
        if (!block)
            throw std::bad_alloc();
    }
    Cell*& cell = *Slot(x, y);
    if (!cell)
        cell = new Cell{0, 0, nullptr};
    if (cell->count == cell->capacity) {
        cell->capacity = cell->capacity ? cell->capacity * 2 : FIRST_CAPACITY;
        cell->items = static_cast<BodyVertex**>(
            ReallocBlock(cell->items, size_t(cell->capacity) * sizeof(BodyVertex*), size_t(cell->count) * sizeof(BodyVertex*)));
    }
    cell->items[cell->count++] = vertex;
}

bool SegmentTouchesCell(float x0, float y0, float x1, float y1, int32_t minYi, int32_t maxYi, int32_t minXi, int32_t maxXi)
{
    const float minX = float(minXi), maxX = float(maxXi), minY = float(minYi), maxY = float(maxYi);
    if (minX <= x0 && x0 <= maxX && minY <= y0 && y0 <= maxY)
        return true;
    if (minX <= x1 && x1 <= maxX && minY <= y1 && y1 <= maxY)
        return true;
    if ((x0 > maxX && x1 > maxX) || (x0 < minX && x1 < minX) || (y0 < minY && y1 < minY) || (y0 > maxY && y1 > maxY))
        return false;
    if (x0 == x1)
        return true;

    // Cell coordinates: u to the right from the left side, t upward from the bottom side.
    const float u0 = x0 - minX, u1 = x1 - minX;
    const float t0 = maxY - y0, t1 = maxY - y1;
    const float w = maxX - minX, h = maxY - minY;
    const float m = (t1 - t0) / (u1 - u0);
    const float b = t1 - m * u1;
    if (0.0f < b && b <= h)
        return true;
    const float bottom = -((1.0f / m) * b);
    if (0.0f < bottom && bottom <= w)
        return true;
    const float right = m * w + b;
    if (0.0f < right && right <= h)
        return true;
    const float top = (h - b) * (1.0f / m);
    return 0.0f < top && top <= w;
}
