#include "game/physics/GridCost.h"

#include "game/physics/PhysicsConstants.h"

#include <algorithm>

namespace {

constexpr uint32_t SIDE = CollisionGrid::BLOCK_SIDE;
constexpr int64_t REACH = BROAD_PHASE_REACH;
constexpr uint32_t WINDOW = BROAD_PHASE_WINDOW;
static_assert(BROAD_PHASE_REACH <= CollisionGrid::BLOCK_SIDE, "a window reaches at most into the blocks beside its own");

// How often a cell past its share of the step bound has the windows about it summed: a level over
// that bound is then refused part way through its count rather than at its end.
constexpr uint32_t NEARBY_CHECK_STEP = 8;

} // namespace

GridCost::GridCost(const GridLayout& layout_, uint64_t maxBytes_, uint32_t maxNearby_)
    : layout(layout_)
    , maxBytes(maxBytes_)
    , maxNearby(maxNearby_)
    , blocksPerSide(CollisionGrid::BlocksPerSide(layout_.cellsPerSide))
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
    std::unique_ptr<uint32_t[]>& block = blocks[CollisionGrid::BlockIndex(x, y, blocksPerSide)];
    if (!block) {
        block = std::make_unique<uint32_t[]>(SIDE * SIDE);
        bytes += CollisionGrid::BlockBytes();
    }
    uint32_t& count = block[CollisionGrid::SlotIndex(x, y)];
    bytes += CollisionGrid::GrowthBytes(count);
    count++;
    // The window's cells hold more than the bound only if one of them holds more than its
    // share.
    const uint32_t share = maxNearby / (WINDOW * WINDOW);
    if (bytes > maxBytes)
        over = true;
    else if (count > maxNearby) {
        crowded = NearbyWindow{x, y, WindowSum(x, y)};
        over = true;
    } else if (count > share && (count - share) % NEARBY_CHECK_STEP == 0 && NearbyOver(x, y))
        over = true;
}

uint32_t GridCost::CountAt(int64_t x, int64_t y) const
{
    const int64_t n = layout.cellsPerSide;
    if (x < 0 || y < 0 || x >= n || y >= n)
        return 0;
    const auto& block = blocks[CollisionGrid::BlockIndex(uint32_t(x), uint32_t(y), blocksPerSide)];
    return block ? block[CollisionGrid::SlotIndex(uint32_t(x), uint32_t(y))] : 0;
}

uint64_t GridCost::WindowSum(int64_t cx, int64_t cy) const
{
    uint64_t sum = 0;
    for (int64_t i = cx - REACH; i <= cx + REACH; i++)
        for (int64_t j = cy - REACH; j <= cy + REACH; j++)
            sum += CountAt(i, j);
    return sum;
}

bool GridCost::NearbyOver(uint32_t x, uint32_t y)
{
    for (int64_t cx = int64_t(x) - REACH; cx <= int64_t(x) + REACH; cx++)
        for (int64_t cy = int64_t(y) - REACH; cy <= int64_t(y) + REACH; cy++) {
            const uint64_t sum = WindowSum(cx, cy);
            if (sum > maxNearby) {
                crowded = NearbyWindow{cx, cy, sum};
                return true;
            }
        }
    return false;
}

uint32_t GridCost::MostNearby(NearbyWindow* where) const
{
    // Block by block, over the blocks with a used block beside them: the block's counts with a
    // border of REACH cells, summed by columns of a window, then by its rows. Cells off the
    // grid count 0, as the step clamps its cells to the grid.
    const int64_t n = blocksPerSide;
    auto blockAt = [&](int64_t i, int64_t j) -> const uint32_t* {
        if (i < 0 || j < 0 || i >= n || j >= n)
            return nullptr;
        return blocks[CollisionGrid::BlockAt(uint32_t(i), uint32_t(j), blocksPerSide)].get();
    };
    constexpr uint32_t BORDERED = SIDE + 2 * REACH;
    // Which of the three blocks across a bordered row or column holds cell i of it, and where.
    auto blockOf = [](uint32_t i) { return i < REACH ? 0 : i < SIDE + REACH ? 1 : 2; };
    auto cellOf = [](uint32_t i) { return uint32_t(i + SIDE - REACH) & (SIDE - 1); };
    uint32_t most = 0;
    uint64_t local[BORDERED][BORDERED];
    uint64_t columns[BORDERED][SIDE];
    for (int64_t bx = 0; bx < n; bx++) {
        for (int64_t by = 0; by < n; by++) {
            const uint32_t* near[3][3];
            bool any = false;
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++)
                    any |= (near[i][j] = blockAt(bx + i - 1, by + j - 1)) != nullptr;
            if (!any)
                continue;
            // local[i][j] is cell (bx * SIDE + i - REACH, by * SIDE + j - REACH).
            for (uint32_t i = 0; i < BORDERED; i++)
                for (uint32_t j = 0; j < BORDERED; j++) {
                    const uint32_t* block = near[blockOf(i)][blockOf(j)];
                    local[i][j] = block ? block[CollisionGrid::SlotIndex(cellOf(i), cellOf(j))] : 0;
                }
            for (uint32_t i = 0; i < BORDERED; i++)
                for (uint32_t j = 0; j < SIDE; j++) {
                    uint64_t sum = 0;
                    for (uint32_t d = 0; d < WINDOW; d++)
                        sum += local[i][j + d];
                    columns[i][j] = sum;
                }
            for (uint32_t i = 0; i < SIDE; i++)
                for (uint32_t j = 0; j < SIDE; j++) {
                    uint64_t sum = 0;
                    for (uint32_t d = 0; d < WINDOW; d++)
                        sum += columns[i + d][j];
                    if (sum > most) {
                        most = sum > UINT32_MAX ? UINT32_MAX : uint32_t(sum);
                        if (where)
                            *where = NearbyWindow{bx * SIDE + i, by * SIDE + j, sum};
                    }
                }
        }
    }
    return most;
}

NearbyFloor::NearbyFloor(const GridLayout& layout_) : layout(layout_) {}

void NearbyFloor::AddVertex(float p0x, float p0y, float p1x, float p1y)
{
    const uint32_t n = layout.cellsPerSide;
    const uint32_t ax = layout.CellX(p0x), bx = layout.CellX(p1x);
    const uint32_t ay = layout.CellY(p0y), by = layout.CellY(p1y);
    if (ax >= n || bx >= n || ay >= n || by >= n)
        return;
    const uint32_t x0 = std::min(ax, bx), x1 = std::max(ax, bx);
    const uint32_t y0 = std::min(ay, by), y1 = std::max(ay, by);
    if (x1 - x0 + 1 < LONG_EDGE_COLUMNS || y1 - y0 + 1 > WINDOW)
        return;
    // Every window whose rows hold rows y0 to y1: its centre row at most REACH from each.
    const uint32_t from = y1 > REACH ? uint32_t(y1 - REACH) : 0;
    const uint32_t to = std::min<uint64_t>(uint64_t(y0) + REACH, n - 1);
    for (uint32_t centre = from; centre <= to; centre++)
        runs.push_back(Run{centre, x0, x1});
}

uint32_t NearbyFloor::Most(NearbyWindow* where) const
{
    // Row by row of window centres: how many runs cover each column, as steps at the runs'
    // ends, and the most a window's columns hold together. The sum over a window changes its
    // slope only where a step enters or leaves it, so the windows at those places are enough.
    std::vector<Run> sorted = runs;
    std::sort(sorted.begin(), sorted.end(), [](const Run& a, const Run& b) { return a.centre < b.centre; });
    struct Step {
        int64_t column;
        int64_t change;
    };
    std::vector<Step> steps;
    std::vector<std::pair<int64_t, uint64_t>> cover; // from this column on, until the next
    uint64_t most = 0;
    for (size_t first = 0; first < sorted.size();) {
        size_t last = first;
        steps.clear();
        while (last < sorted.size() && sorted[last].centre == sorted[first].centre) {
            steps.push_back({sorted[last].from, 1});
            steps.push_back({int64_t(sorted[last].to) + 1, -1});
            last++;
        }
        std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.column < b.column; });
        cover.clear();
        int64_t level = 0;
        for (size_t k = 0; k < steps.size(); k++) {
            level += steps[k].change;
            if (k + 1 == steps.size() || steps[k + 1].column != steps[k].column)
                cover.push_back({steps[k].column, uint64_t(level)});
        }
        auto coverAt = [&](int64_t column) -> uint64_t {
            auto it = std::upper_bound(cover.begin(), cover.end(), column,
                                       [](int64_t c, const std::pair<int64_t, uint64_t>& p) { return c < p.first; });
            return it == cover.begin() ? 0 : std::prev(it)->second;
        };
        for (const auto& place : cover)
            for (int64_t centre = place.first - int64_t(WINDOW); centre <= place.first + int64_t(WINDOW); centre++) {
                uint64_t sum = 0;
                for (int64_t c = centre - REACH; c <= centre + REACH; c++)
                    sum += coverAt(c);
                if (sum > most) {
                    most = sum;
                    if (where)
                        *where = NearbyWindow{centre, sorted[first].centre, sum};
                }
            }
        first = last;
    }
    return most > UINT32_MAX ? UINT32_MAX : uint32_t(most);
}
