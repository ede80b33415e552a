#include "tools/PlaneGeometry.h"

#include <algorithm>
#include <vector>

namespace {

// The z of (b - a) x (c - a): positive when c lies clockwise on the screen from a -> b.
double Turn(PlanePoint a, PlanePoint b, PlanePoint c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

double Dot(PlanePoint a, PlanePoint b, PlanePoint c) { return (b.x - a.x) * (c.x - a.x) + (b.y - a.y) * (c.y - a.y); }

int Sign(double v) { return (v > 0) - (v < 0); }

// Whether the collinear segments ab and cd share more than a point, measured along a -> b in
// multiples of its squared length.
bool Overlap(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d)
{
    const double length = Dot(a, b, b);
    if (length == 0)
        return false;
    double from = Dot(a, b, c);
    double to = Dot(a, b, d);
    if (from > to)
        std::swap(from, to);
    return std::min(to, length) > std::max(from, 0.0);
}

// Whether two edges that share no corner cross.
bool Cross(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d)
{
    const int c1 = Sign(Turn(a, b, c));
    const int c2 = Sign(Turn(a, b, d));
    const int c3 = Sign(Turn(c, d, a));
    const int c4 = Sign(Turn(c, d, b));
    if (c1 == 0 && c2 == 0)
        return Overlap(a, b, c, d);
    return c1 * c2 < 0 && c3 * c4 < 0;
}

// Whether edges first < second of the ring cross.
bool EdgesCross(std::span<const PlanePoint> ring, EdgePair pair)
{
    const uint32_t n = uint32_t(ring.size());
    auto start = [&](uint32_t e) { return ring[e]; };
    auto end = [&](uint32_t e) { return ring[(e + 1) % n]; };
    if (pair.second == pair.first + 1 || (pair.first == 0 && pair.second == n - 1)) {
        // Neighbours share a corner; they cross when the second folds back along the first.
        const bool wraps = pair.second != pair.first + 1;
        const PlanePoint corner = wraps ? start(pair.first) : end(pair.first);
        const PlanePoint p = wraps ? end(pair.first) : start(pair.first);
        const PlanePoint q = wraps ? start(pair.second) : end(pair.second);
        return Turn(corner, p, q) == 0 && Dot(corner, p, q) > 0;
    }
    return Cross(start(pair.first), end(pair.first), start(pair.second), end(pair.second));
}

// The range of edge e along one axis.
std::pair<double, double> EdgeRange(std::span<const PlanePoint> ring, uint32_t e, double PlanePoint::*axis)
{
    const double a = ring[e].*axis;
    const double b = ring[(e + 1) % ring.size()].*axis;
    return {std::min(a, b), std::max(a, b)};
}

// How many pairs of edges have ranges along the axis that overlap.
uint64_t PairsOverlapping(std::span<const PlanePoint> ring, double PlanePoint::*axis)
{
    std::vector<double> lows, highs;
    for (uint32_t e = 0; e < ring.size(); e++) {
        const auto [low, high] = EdgeRange(ring, e, axis);
        lows.push_back(low);
        highs.push_back(high);
    }
    std::sort(lows.begin(), lows.end());
    std::sort(highs.begin(), highs.end());
    // Each edge meets those starting before it, less those that end before it starts.
    uint64_t pairs = 0;
    for (size_t i = 0; i < lows.size(); i++)
        pairs += i - size_t(std::lower_bound(highs.begin(), highs.end(), lows[i]) - highs.begin());
    return pairs;
}

// FirstCrossing by a sweep from left to right, each edge against those whose x range it meets.
std::optional<EdgePair> SweepAlongX(std::span<const PlanePoint> ring)
{
    const uint32_t n = uint32_t(ring.size());
    std::vector<uint32_t> order(n);
    for (uint32_t e = 0; e < n; e++)
        order[e] = e;
    auto low = [&](uint32_t e) { return EdgeRange(ring, e, &PlanePoint::x).first; };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return low(a) < low(b); });
    std::vector<uint32_t> active;
    std::optional<EdgePair> best;
    for (uint32_t e : order) {
        const double left = low(e);
        std::erase_if(active, [&](uint32_t a) { return EdgeRange(ring, a, &PlanePoint::x).second < left; });
        for (uint32_t a : active) {
            const EdgePair pair{std::min(a, e), std::max(a, e)};
            const bool later
                = best && (pair.first > best->first || (pair.first == best->first && pair.second > best->second));
            if (!later && EdgesCross(ring, pair))
                best = pair;
        }
        active.push_back(e);
    }
    return best;
}

} // namespace

double TwiceSignedArea(std::span<const PlanePoint> ring)
{
    double sum = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        const PlanePoint a = ring[i];
        const PlanePoint b = ring[(i + 1) % ring.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

bool RingContains(std::span<const PlanePoint> ring, PlanePoint p)
{
    bool inside = false;
    for (size_t i = 0; i < ring.size(); i++) {
        const PlanePoint a = ring[i];
        const PlanePoint b = ring[(i + 1) % ring.size()];
        if ((a.y <= p.y) == (b.y <= p.y))
            continue;
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x < p.x)
            inside = !inside;
    }
    return inside;
}

std::optional<EdgePair> FirstCrossing(std::span<const PlanePoint> ring)
{
    if (ring.size() < 3)
        return std::nullopt;
    // The sweep meets every pair of edges whose x ranges overlap; crossings are the same with x
    // and y exchanged, so it runs along the axis with fewer such pairs.
    if (PairsOverlapping(ring, &PlanePoint::x) <= PairsOverlapping(ring, &PlanePoint::y))
        return SweepAlongX(ring);
    std::vector<PlanePoint> turned;
    for (const PlanePoint& p : ring)
        turned.push_back(PlanePoint{p.y, p.x});
    return SweepAlongX(turned);
}
