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
    blocksPerSide = BlocksPerSide(cellsPerSide);
    blocks = static_cast<Cell***>(std::calloc(size_t(blocksPerSide) * blocksPerSide, sizeof(Cell**)));
    if (!blocks)
        throw std::bad_alloc();
}

bool GridLayout::EdgeBoxOf(float p0x, float p0y, float p1x, float p1y, EdgeBox& e) const
{
    const int64_t cs = cellSize;
    const uint32_t n = cellsPerSide;
    uint32_t ax = CellX(p0x), bx = CellX(p1x);
    uint32_t ay = CellY(p0y), by = CellY(p1y);
    if (!ClampToGrid(ax < bx ? ax : bx, ax < bx ? bx : ax, n, e.x0, e.x1) ||
        !ClampToGrid(ay < by ? ay : by, ay < by ? by : ay, n, e.y0, e.y1))
        return false;
    e.sx0 = float(SaturateToInt32(p0x)), e.sy0 = float(SaturateToInt32(p0y));
    e.sx1 = float(SaturateToInt32(p1x)), e.sy1 = float(SaturateToInt32(p1y));
    // A cell farther than EDGE_MARGIN from the edge's line over its column never touches it:
    // those rows are skipped, so that a long slanted edge costs the cells along it rather than
    // every cell of its box. The line, not the edge: the test of a cell takes the line beyond
    // an end that lies in the cell's column.
    auto within = [](double v) { return v >= -EDGE_EXACT_RANGE && v <= EDGE_EXACT_RANGE; };
    e.skipRows = e.sx0 != e.sx1 && within(e.sx0) && within(e.sx1) && within(e.sy0) && within(e.sy1) &&
                 within(double(minX)) && within(double(minY)) && within(double(minX) + double(e.x1 + 1) * double(cs)) &&
                 within(double(minY) + double(e.y1 + 1) * double(cs));
    e.slope = e.skipRows ? (double(e.sy1) - double(e.sy0)) / (double(e.sx1) - double(e.sx0)) : 0;
    return true;
}

GridLayout::EdgeCost GridLayout::EdgeCostOf(float p0x, float p0y, float p1x, float p1y) const
{
    EdgeBox e;
    if (!EdgeBoxOf(p0x, p0y, p1x, p1y, e))
        return {};
    const uint64_t columns = e.x1 - e.x0 + 1, rows = e.y1 - e.y0 + 1;
    EdgeCost cost;
    // Over a column the line moves |slope| cells; the walk takes EDGE_MARGIN more on each side,
    // and the band's ends fall within a row each.
    const double band = std::floor(std::fabs(e.slope) + 2 * EDGE_MARGIN / double(cellSize)) + 2;
    cost.walk = e.skipRows && band < double(rows) ? columns * uint64_t(band) : columns * rows;
    // With both ends on the grid the edge runs through every column and every row of its box.
    const uint32_t n = cellsPerSide;
    const bool onGrid = CellX(p0x) < n && CellX(p1x) < n && CellY(p0y) < n && CellY(p1y) < n;
    cost.joined = onGrid ? (columns > rows ? columns : rows) : 0;
    return cost;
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
    const uint64_t side = BlocksPerSide(cellsPerSide);
    return HeapBytes(side * side * sizeof(Cell**));
}

uint64_t CollisionGrid::EntryBytes() { return sizeof(BodyVertex*); }

uint64_t CollisionGrid::BlockBytes() { return HeapBytes(uint64_t(BLOCK_SIDE) * BLOCK_SIDE * sizeof(Cell*)); }

uint64_t CollisionGrid::CellBytes(uint32_t count)
{
    if (count == 0)
        return 0;
    uint64_t capacity = FIRST_CAPACITY;
    while (capacity < count)
        capacity *= 2;
    return UsedCellBytes(capacity);
}

uint64_t CollisionGrid::UsedCellBytes(uint64_t capacity)
{
    return HeapBytes(sizeof(Cell)) + HeapBytes(capacity * sizeof(BodyVertex*));
}

uint64_t CollisionGrid::GrowthBytes(uint32_t count)
{
    if (count == 0)
        return CellBytes(1);
    // The slots grow only when full, from FIRST_CAPACITY (a power of two) by doubling.
    if (count < FIRST_CAPACITY || (count & (count - 1)) != 0)
        return 0;
    return UsedCellBytes(uint64_t(count) * 2) - UsedCellBytes(count);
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
                bytes += UsedCellBytes(cell->capacity);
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
    Cell** block = blocks[BlockIndex(x, y, blocksPerSide)];
    if (!block)
        return nullptr;
    return &block[SlotIndex(x, y)];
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
    Cell**& block = blocks[BlockIndex(x, y, blocksPerSide)];
    if (!block) {
        block = static_cast<Cell**>(std::calloc(size_t(BLOCK_SIDE) * BLOCK_SIDE, sizeof(Cell*)));
        if (!block)
            throw std::bad_alloc();
    }
    Cell*& cell = *Slot(x, y);
    if (!cell)
        cell = new Cell{0, 0, nullptr};
    if (cell->count == cell->capacity) {
        // The capacity follows the slots only once they are there: a failed allocation leaves
        // the cell as it was.
        const uint32_t capacity = cell->capacity ? cell->capacity * 2 : FIRST_CAPACITY;
        cell->items = static_cast<BodyVertex**>(
            ReallocBlock(cell->items, size_t(capacity) * sizeof(BodyVertex*), size_t(cell->count) * sizeof(BodyVertex*)));
        cell->capacity = capacity;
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
