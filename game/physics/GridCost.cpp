#include "game/physics/GridCost.h"

namespace {

constexpr uint32_t SHIFT = CollisionGrid::BLOCK_SHIFT;
constexpr uint32_t SIDE = CollisionGrid::BLOCK_SIDE;

// How often a cell past a ninth of the step bound has the cells about it summed: a level over
// that bound is then refused part way through its count rather than at its end.
constexpr uint32_t NEARBY_CHECK_STEP = 8;

} // namespace

GridCost::GridCost(const GridLayout& layout_, uint64_t maxBytes_, uint32_t maxNearby_)
    : layout(layout_)
    , maxBytes(maxBytes_)
    , maxNearby(maxNearby_)
    , blocksPerSide((layout_.cellsPerSide + SIDE - 1) >> SHIFT)
{
    blocks.resize(size_t(blocksPerSide) * blocksPerSide);
    bytes = CollisionGrid::TableBytes(layout.cellsPerSide);
    over = bytes > maxBytes;
}

bool GridCost::AddVertex(float p0x, float p0y, float p1x, float p1y)
{
    if (over)
        return false;
    layout.VisitEdgeCells(p0x, p0y, p1x, p1y, [this](uint32_t x, uint32_t y) { Count(x, y); });
    return !over;
}

void GridCost::Count(uint32_t x, uint32_t y)
{
    if (over)
        return;
    std::unique_ptr<uint32_t[]>& block = blocks[(y >> SHIFT) + size_t(x >> SHIFT) * blocksPerSide];
    if (!block) {
        block = std::make_unique<uint32_t[]>(SIDE * SIDE);
        bytes += CollisionGrid::BlockBytes();
    }
    uint32_t& count = block[(y & (SIDE - 1)) + size_t(x & (SIDE - 1)) * SIDE];
    bytes += CollisionGrid::GrowthBytes(count);
    count++;
    // Nine cells hold more than the bound only if one of them holds more than a ninth of it.
    const uint32_t ninth = maxNearby / 9;
    if (bytes > maxBytes || count > maxNearby ||
        (count > ninth && (count - ninth) % NEARBY_CHECK_STEP == 0 && NearbyOver(x, y)))
        over = true;
}

uint32_t GridCost::CountAt(int64_t x, int64_t y) const
{
    const int64_t n = layout.cellsPerSide;
    if (x < 0 || y < 0 || x >= n || y >= n)
        return 0;
    const std::unique_ptr<uint32_t[]>& block = blocks[size_t(y >> SHIFT) + size_t(x >> SHIFT) * blocksPerSide];
    return block ? block[size_t(y & (SIDE - 1)) + size_t(x & (SIDE - 1)) * SIDE] : 0;
}

bool GridCost::NearbyOver(uint32_t x, uint32_t y) const
{
    for (int64_t cx = int64_t(x) - 1; cx <= int64_t(x) + 1; cx++)
        for (int64_t cy = int64_t(y) - 1; cy <= int64_t(y) + 1; cy++) {
            uint64_t sum = 0;
            for (int64_t i = cx - 1; i <= cx + 1; i++)
                for (int64_t j = cy - 1; j <= cy + 1; j++)
                    sum += CountAt(i, j);
            if (sum > maxNearby)
                return true;
        }
    return false;
}

uint32_t GridCost::MostNearby() const
{
    // Block by block, over the blocks with a used block beside them: the block's counts with a
    // border of one cell, summed by columns of three, then by rows of three. Cells off the
    // grid count 0, as the step clamps its cells to the grid.
    const int64_t n = blocksPerSide;
    auto blockAt = [&](int64_t i, int64_t j) -> const uint32_t* {
        return i >= 0 && j >= 0 && i < n && j < n ? blocks[size_t(j + i * n)].get() : nullptr;
    };
    uint32_t most = 0;
    uint64_t local[SIDE + 2][SIDE + 2];
    uint64_t columns[SIDE + 2][SIDE];
    for (int64_t bx = 0; bx < n; bx++) {
        for (int64_t by = 0; by < n; by++) {
            const uint32_t* near[3][3];
            bool any = false;
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++)
                    any |= (near[i][j] = blockAt(bx + i - 1, by + j - 1)) != nullptr;
            if (!any)
                continue;
            // local[i][j] is cell (bx * SIDE + i - 1, by * SIDE + j - 1).
            for (uint32_t i = 0; i < SIDE + 2; i++) {
                const int bi = i == 0 ? 0 : i <= SIDE ? 1 : 2;
                const uint32_t ci = (i + SIDE - 1) & (SIDE - 1);
                for (uint32_t j = 0; j < SIDE + 2; j++) {
                    const int bj = j == 0 ? 0 : j <= SIDE ? 1 : 2;
                    const uint32_t cj = (j + SIDE - 1) & (SIDE - 1);
                    const uint32_t* block = near[bi][bj];
                    local[i][j] = block ? block[cj + size_t(ci) * SIDE] : 0;
                }
            }
            for (uint32_t i = 0; i < SIDE + 2; i++)
                for (uint32_t j = 0; j < SIDE; j++)
                    columns[i][j] = local[i][j] + local[i][j + 1] + local[i][j + 2];
            for (uint32_t i = 0; i < SIDE; i++)
                for (uint32_t j = 0; j < SIDE; j++) {
                    const uint64_t sum = columns[i][j] + columns[i + 1][j] + columns[i + 2][j];
                    if (sum > most)
                        most = sum > UINT32_MAX ? UINT32_MAX : uint32_t(sum);
                }
        }
    }
    return most;
}
