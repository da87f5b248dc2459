/*
 * Turns the alpha of an image into closed outlines with few points: Build thresholds the pixels
 * into a mask, widens it, marks pixel corners in two bit grids and traces contour after contour
 * until the second grid is empty. A traced contour is inverted out of that grid together with its
 * inside, which is how holes, and islands within holes, turn up as later contours. Contours that
 * are large enough are wound so that opaque pixels lie left of travel, then thinned, pushed
 * outwards and, in mode 1, simplified. BuildGrids must run before TraceContour, and
 * PrepareSpriteOutline before SimplifySpriteOutline, which starts from the copy and bounds that
 * preparation stores.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/2D/Common/SpriteMeshGenerator.h"
#include "Runtime/Math/Color.h"

// Tracing, preparation and simplification of sprite outlines.

namespace
{
// The eight neighbour steps of the walk, in its fixed order: W, SW, S, SE, E,
// NE, N, NW.
const int kSpriteOutlineStepX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// With y up this order turns counter-clockwise, and opposite steps lie four entries apart.
// TraceContour rotates through it by index, so reordering the entries changes the winding of the
// walk as well as the codes PrepareSpriteOutline compares.
const int kSpriteOutlineStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

int SpriteOutlineDirection(int dx, int dy)
{
    for (int i = 0; i < 8; ++i)
        if (kSpriteOutlineStepX[i] == dx && kSpriteOutlineStepY[i] == dy)
            return i;
    // Reached for (0, 0) and for offsets longer than one step.
    return -1;
}

// Direction code of an edge from its sign pattern; -1 for a zero edge.
int SpriteOutlineEdgeCode(float dx, float dy)
{
    // Reducing the edge to signs maps a length of any size to one of the eight steps: (3, -2)
    // becomes (1, -1), code 3.
    const int sx = dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0);
    const int sy = dy > 0.0f ? 1 : (dy < 0.0f ? -1 : 0);
    if (sx == 0 && sy == 0)
        return -1;
    return SpriteOutlineDirection(sx, sy);
}

// Twice the signed area of the triangle the two vectors span, positive when b points to the left
// of a. Cut and slide costs are both built from it, so they can be compared with each other.
float SpriteOutlineCross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// The tenth-smallest positive float.
const float kSpriteOutlineTiny = std::numeric_limits<float>::denorm_min() * 10.0f;

// Above zero, or between +0 and the tiny bound.
bool SpriteOutlinePositive(float value)
{
    // Zero passes, so a collinear point on the cutting side gets cost 0 and can go at once instead
    // of being unremovable. NaN fails both tests.
    return value > 0.0f || (value >= 0.0f && value <= kSpriteOutlineTiny);
}

// Unit bisector of the normals of the two edges meeting at cur, pointing to the right of travel,
// which is away from the opaque side for outer outlines and holes alike. For (0,0), (4,0), (4,4)
// the edge normals (0,-1) and (1,0) give about (0.707, -0.707).
void SpriteOutlineNormal(const SpriteOutlinePoint& prev, const SpriteOutlinePoint& cur, const SpriteOutlinePoint& next, float& nx,
                         float& ny)
{
    float sx = 0.0f;
    float sy = 0.0f;
    float ax = prev.x - cur.x;
    float ay = prev.y - cur.y;
    float length = std::sqrt(ax * ax + ay * ay);
    // A near-zero edge has no direction and would divide by almost nothing, so the other edge
    // alone decides.
    if (length > 1e-5f)
    {
        sx += -ay / length;
        sy += ax / length;
    }
    ax = cur.x - next.x;
    ay = cur.y - next.y;
    length = std::sqrt(ax * ax + ay * ay);
    if (length > 1e-5f)
    {
        sx += -ay / length;
        sy += ax / length;
    }
    length = std::sqrt(sx * sx + sy * sy);
    // The edge normals cancel where the outline folds back on itself, and both are missing when
    // the three points coincide. A zero normal then keeps the point in place when it is expanded.
    if (length <= 1e-5f)
    {
        nx = 0.0f;
        ny = 0.0f;
        return;
    }
    nx = sx / length;
    ny = sy / length;
}

void SpriteOutlineComputeNormals(dynamic_array<SpriteOutlinePoint>& points)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    dynamic_array<Vector2f> normals(n, kMemTempAlloc);
    // Adding n before subtracting keeps the unsigned index from wrapping below zero at i = 0.
    for (size_t i = 0; i < n; ++i)
        SpriteOutlineNormal(points[(i + n - 1) % n], points[i], points[(i + 1) % n], normals[i].x, normals[i].y);
    for (size_t i = 0; i < n; ++i)
    {
        points[i].nx = normals[i].x;
        points[i].ny = normals[i].y;
    }
}

// Marks the points of segment (first, last) kept by recursive splitting.
void SpriteOutlineSplit(const dynamic_array<Vector2f>& segment, size_t first, size_t last, dynamic_array<uint8_t>& keep)
{
    if (last <= first + 1)
        return;
    const Vector2f& s = segment[first];
    const Vector2f& e = segment[last];
    // Line a*x + b*y + c = 0 through both ends. It is left unnormalised, so the distances below
    // are scaled by the chord length.
    const float a = s.y - e.y;
    const float b = e.x - s.x;
    const float c = s.x * e.y - e.x * s.y;
    float best = -1.0f;
    size_t bestIndex = first;
    for (size_t i = first + 1; i < last; ++i)
    {
        const float distance = std::fabs(a * segment[i].x + b * segment[i].y + c);
        if (distance > best)
        {
            best = distance;
            bestIndex = i;
        }
    }
    // Dividing by the larger of |a| and |b| would give the deviation along one axis, so this drops
    // points within half a pixel of the chord. From (0,0) to (4,2), a = -2 and b = 4: the stair
    // point (1,1) yields 2, the limit is 2, and it goes. When both ends coincide all values are 0
    // and nothing is kept.
    if (best <= 0.5f * std::max(std::fabs(a), std::fabs(b)))
        return;
    keep[bestIndex] = 1;
    SpriteOutlineSplit(segment, first, bestIndex, keep);
    SpriteOutlineSplit(segment, bestIndex, last, keep);
}

// The kept inner points of points[first..last] (indices wrap) and its end.
void SpriteOutlineKeepSegment(const dynamic_array<Vector2f>& points, size_t first, size_t last, dynamic_array<Vector2f>& out)
{
    const size_t n = points.size();
    const size_t count = last - first;
    dynamic_array<Vector2f> segment(kMemTempAlloc);
    segment.reserve(count + 1);
    for (size_t i = first; i <= last; ++i)
        segment.push_back(points[i % n]);
    dynamic_array<uint8_t> keep(count + 1, static_cast<uint8_t>(0), kMemTempAlloc);
    SpriteOutlineSplit(segment, 0, count, keep);
    for (size_t i = 1; i < count; ++i)
        if (keep[i])
            out.push_back(segment[i]);
    // The start point is left out because the segment before has already emitted it as its end.
    // Emitting both would put duplicate points into the outline.
    out.push_back(segment[count]);
}

// Whether segment a-b crosses any edge of the outline (shared end points and
// nearly parallel edges do not count).
bool SpriteOutlineEdgeCrosses(const dynamic_array<SpriteOutlinePoint>& points, float ax, float ay, float bx, float by)
{
    const size_t n = points.size();
    const float rx = bx - ax;
    const float ry = by - ay;
    for (size_t i = 0; i < n; ++i)
    {
        const SpriteOutlinePoint& c = points[i];
        const SpriteOutlinePoint& d = points[(i + 1) % n];
        // Exact comparison is enough for a cut, whose ends are copies of existing points. Without
        // this skip the edges meeting at those ends would count as crossings and block the
        // removal.
        const bool aShared = (ax == c.x && ay == c.y) || (ax == d.x && ay == d.y);
        const bool bShared = (bx == c.x && by == c.y) || (bx == d.x && by == d.y);
        if (aShared || bShared)
            continue;
        const float sx = d.x - c.x;
        const float sy = d.y - c.y;
        const float denominator = SpriteOutlineCross(rx, ry, sx, sy);
        if (std::fabs(denominator) < 1e-5f)
            continue;
        // Solves a + t*r = c + u*s; touching at an end counts as crossing. For (0,0)-(4,0) against
        // (2,-1)-(2,1) the denominator is 8 and t = u = 0.5.
        const double qx = static_cast<double>(c.x) - ax;
        const double qy = static_cast<double>(c.y) - ay;
        const double t = (qx * sy - qy * sx) / denominator;
        const double u = (qx * ry - qy * rx) / denominator;
        if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0)
            return true;
    }
    return false;
}

// Decides how the point could be removed and at what price. It refreshes the normal of this point
// but reads the neighbours' normals as their own last recompute left them, so the order of the
// recompute list affects the result.
void SpriteOutlineRecomputeCost(dynamic_array<SpriteOutlinePoint>& points, size_t index)
{
    const size_t n = points.size();
    SpriteOutlinePoint& C = points[index];
    const SpriteOutlinePoint& P = points[(index + n - 1) % n];
    const SpriteOutlinePoint& N = points[(index + 1) % n];
    SpriteOutlineNormal(P, C, N, C.nx, C.ny);

    // Positive at a corner that dents towards the opaque side: joining P and N there only adds
    // area. At a corner that bulges outwards the same cut would slice opaque pixels off, so the
    // neighbours slide instead.
    const float cr = SpriteOutlineCross(N.x - P.x, N.y - P.y, C.x - P.x, C.y - P.y);
    if (cr > 0.0f)
        C.side = 1;
    else if (cr == 0.0f)
    {
        // P, C and N are collinear, so area cannot choose. The direction from P to N does:
        // downwards or, on a level line, rightwards means cut; the opposite directions mean slide.
        const float tie = P.y - N.y;
        if (tie != 0.0f)
            C.side = tie > 0.0f ? 1 : -1;
        else
            C.side = (N.x - P.x) > 0.0f ? 1 : -1;
    }
    else
        C.side = -1;

    C.cost = -1.0f;
    C.slide = 0.0f;
    if (C.side > 0)
    {
        if (SpriteOutlinePositive(cr))
            C.cost = cr;
        return;
    }

    // Sliding needs neighbour normals less than 90 degrees apart, yet not practically equal. Near
    // 1, the difference of the float bit patterns counts representable steps, so up to ten steps
    // from 1 is treated as equal and the point stays.
    const float dot = P.nx * N.nx + P.ny * N.ny;
    int32_t dotBits;
    int32_t oneBits;
    const float one = 1.0f;
    std::memcpy(&dotBits, &dot, 4);
    std::memcpy(&oneBits, &one, 4);
    const int64_t ulps = static_cast<int64_t>(dotBits) - oneBits;
    if (!(dot > kSpriteOutlineTiny) || (ulps >= -10 && ulps <= 10))
        return;
    // Finds the distance d at which P + d*Pn, C and N + d*Nn become collinear, where Pn and Nn are
    // the neighbours' normals. Setting their cross product to zero gives F*d*d - G*d + H = 0. The
    // new edge then runs through C, so dropping C loses nothing it covered.
    const float F = SpriteOutlineCross(N.nx, N.ny, P.nx, P.ny);
    const float G = P.ny * (P.x - N.x) - P.nx * (P.y - N.y) + (N.nx - P.nx) * (C.y - P.y) - (N.ny - P.ny) * (C.x - P.x);
    const float H = (P.x - N.x) * (C.y - P.y) - (P.y - N.y) * (C.x - P.x);
    float d;
    // With almost parallel normals the square term vanishes and dividing by 2F would blow up, so
    // the linear rest G*d = H is solved. If G vanishes too, there is no usable distance.
    if (std::fabs(F) < 1e-5f)
    {
        if (std::fabs(G) <= 1e-5f)
            return;
        d = H / G;
    }
    else
    {
        const float D = G * G - 4.0f * F * H;
        if (D < 0.0f)
            return;
        const float root = std::sqrt(D);
        const float r1 = (G + root) / (2.0f * F);
        const float r2 = (G - root) / (2.0f * F);
        // With two positive roots the smaller one moves the neighbours least. Otherwise the larger
        // is the one that can be positive, and the test below rejects it if it is not.
        if (r1 > 0.0f && r2 > 0.0f)
            d = std::min(r1, r2);
        else
            d = std::max(r1, r2);
    }
    if (!SpriteOutlinePositive(d))
        return;
    const SpriteOutlinePoint& PP = points[(index + n - 2) % n];
    const SpriteOutlinePoint& NN = points[(index + 2) % n];
    const float pX = P.x + d * P.nx;
    const float pY = P.y + d * P.ny;
    const float nX = N.x + d * N.nx;
    const float nY = N.y + d * N.ny;
    // Twice the area the three new edges add: two triangles between the slid edge and C, and one
    // at each outer neighbour. This is the same unit as a cut's cost.
    C.cost = -SpriteOutlineCross(N.x - C.x, N.y - C.y, nX - C.x, nY - C.y) + SpriteOutlineCross(C.x - pX, C.y - pY, P.x - pX, P.y - pY) +
             SpriteOutlineCross(pX - PP.x, pY - PP.y, P.x - PP.x, P.y - PP.y) + SpriteOutlineCross(NN.x - nX, NN.y - nY, N.x - nX, N.y - nY);
    C.slide = d;
}

// One removal; false when none could be made.
bool SpriteOutlineRemoveOne(SpriteOutline& outline)
{
    dynamic_array<SpriteOutlinePoint>& points = outline.points;
    const size_t n = points.size();
    // Four points are the floor for simplification. It also keeps the point and its two neighbours
    // on either side distinct, which the index updates below depend on.
    if (n < 5)
        return false;
    // A candidate whose new edges would cross the outline is struck out and the search starts
    // again, so there are at most n attempts.
    for (size_t attempt = 0; attempt < n; ++attempt)
    {
        size_t best = n;
        float bestValue = 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            if (!(points[i].cost >= 0.0f))
                continue;
            // The error gathered from earlier removals nearby is added, so repeated removals in
            // one place grow dearer and the loss spreads around the outline. On a tie the lowest
            // index wins.
            const float value = points[i].cost + points[i].error;
            if (best == n || value < bestValue)
            {
                best = i;
                bestValue = value;
            }
        }
        if (best == n)
            return false;
        const size_t iP = (best + n - 1) % n;
        const size_t iN = (best + 1) % n;
        const size_t iPP = (best + n - 2) % n;
        const size_t iNN = (best + 2) % n;
        SpriteOutlinePoint& C = points[best];
        const SpriteOutlinePoint& P = points[iP];
        const SpriteOutlinePoint& N = points[iN];
        const SpriteOutlinePoint& PP = points[iPP];
        const SpriteOutlinePoint& NN = points[iNN];
        bool crosses;
        float pX = P.x, pY = P.y, nX = N.x, nY = N.y;
        if (C.side > 0)
            crosses = SpriteOutlineEdgeCrosses(points, P.x, P.y, N.x, N.y);
        else
        {
            pX = P.x + C.slide * P.nx;
            pY = P.y + C.slide * P.ny;
            nX = N.x + C.slide * N.nx;
            nY = N.y + C.slide * N.ny;
            // All three edges that change are tested against the outline as it stands, with C
            // still in it.
            crosses = SpriteOutlineEdgeCrosses(points, PP.x, PP.y, pX, pY) || SpriteOutlineEdgeCrosses(points, pX, pY, nX, nY) ||
                      SpriteOutlineEdgeCrosses(points, nX, nY, NN.x, NN.y);
        }
        if (crosses)
        {
            // Stays excluded until a removal close by puts this point on the recompute list.
            C.cost = -1.0f;
            continue;
        }
        // Copied out because C is a reference into the array and erase shifts the elements behind
        // it.
        const float cost = C.cost;
        if (C.side < 0)
        {
            points[iP].x = pX;
            points[iP].y = pY;
            points[iN].x = nX;
            points[iN].y = nY;
        }
        // Both removals change the normals and costs of the two points on
        // either side (a cut's stale neighbour would otherwise be cut later
        // with the cost of a corner it no longer has, into opaque pixels).
        outline.recompute.push_back(static_cast<int>(iPP));
        outline.recompute.push_back(static_cast<int>(iP));
        outline.recompute.push_back(static_cast<int>(iN));
        outline.recompute.push_back(static_cast<int>(iNN));
        points[iP].error += cost;
        points[iN].error += cost;
        points.erase(points.begin() + best);
        const int newCount = static_cast<int>(points.size());
        for (int& index : outline.recompute)
        {
            // Indices behind the erased point move down by one: with best = 2 of 6 points, the
            // list 0, 1, 3, 4 becomes 0, 1, 2, 3.
            if (index > static_cast<int>(best))
                --index;
            if (index >= newCount)
                index = 0;
        }
        return true;
    }
    return false;
}

// Crossing of edge a-b with a boundary, from its line y = e + k x.
Vector2f SpriteOutlineCrossX(const Vector2f& a, const Vector2f& b, float boundaryX)
{
    // The caller has a and b on different sides of the vertical boundary, so their x values differ
    // and the division is defined.
    const double k = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
    const double e = a.y - k * a.x;
    return Vector2f(boundaryX, static_cast<float>(e + k * boundaryX));
}

Vector2f SpriteOutlineCrossY(const Vector2f& a, const Vector2f& b, float boundaryY)
{
    // A vertical edge has no slope, so its x is taken directly. For other edges k is not zero,
    // because a and b lie on different sides of a horizontal boundary.
    if (a.x == b.x)
        return Vector2f(a.x, boundaryY);
    const double k = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
    const double e = a.y - k * a.x;
    return Vector2f(static_cast<float>((boundaryY - e) / k), boundaryY);
}

// One Sutherland-Hodgman pass; axis 0 x, 1 y; keepAbove: inside is >= bound.
void SpriteOutlineClipPass(dynamic_array<Vector2f>& points, int axis, float bound, bool keepAbove)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    dynamic_array<Vector2f> out(kMemTempAlloc);
    out.reserve(n + 4);
    auto inside = [&](const Vector2f& p)
    {
        const float v = axis == 0 ? p.x : p.y;
        return keepAbove ? v >= bound : v <= bound;
    };
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& a = points[i];
        const Vector2f& b = points[(i + 1) % n];
        const bool aIn = inside(a);
        const bool bIn = inside(b);
        // The crossing goes in before b, which keeps the order of travel. Points exactly on the
        // bound count as inside.
        if (aIn != bIn)
            out.push_back(axis == 0 ? SpriteOutlineCrossX(a, b, bound) : SpriteOutlineCrossY(a, b, bound));
        if (bIn)
            out.push_back(b);
    }
    points = out;
}
} // namespace

bool SpriteOutlineBuilder::GetBit(const dynamic_array<uint32_t>& grid, int x, int y) const
{
    // Coordinates outside the grid read as clear, so the walk can probe all eight neighbours of a
    // border vertex without checks of its own.
    if (x < 0 || y < 0 || x >= m_GridWidth || y >= m_GridHeight)
        return false;
    // Bits run along x, then y, 32 to a word. In a grid 9 wide, (5, 4) is bit 41: word 1, bit 9.
    const size_t bit = static_cast<size_t>(y) * m_GridWidth + x;
    return (grid[bit >> 5] >> (bit & 31)) & 1;
}

void SpriteOutlineBuilder::ToggleBit(dynamic_array<uint32_t>& grid, int x, int y)
{
    if (x < 0 || y < 0 || x >= m_GridWidth || y >= m_GridHeight)
        return;
    const size_t bit = static_cast<size_t>(y) * m_GridWidth + x;
    grid[bit >> 5] ^= 1u << (bit & 31);
}

void SpriteOutlineBuilder::ClearBit(dynamic_array<uint32_t>& grid, int x, int y)
{
    if (x < 0 || y < 0 || x >= m_GridWidth || y >= m_GridHeight)
        return;
    const size_t bit = static_cast<size_t>(y) * m_GridWidth + x;
    grid[bit >> 5] &= ~(1u << (bit & 31));
}

void SpriteOutlineBuilder::BuildMask(const ColorRGBA32* pixels, int width, int height, int alphaThreshold, dynamic_array<uint8_t>& mask)
{
    const size_t count = static_cast<size_t>(width) * height;
    mask.resize_initialized(count, 0);
    // Strictly above: alpha equal to the threshold counts as transparent.
    for (size_t i = 0; i < count; ++i)
        mask[i] = pixels[i].a > alphaThreshold ? 1 : 0;
}

// Grows the mask by horizontal and vertical steps, so one pixel with dilation 1 becomes a plus of
// five. Two sweeps suffice for these distances: the first carries them from below and left, the
// second from above and right.
void SpriteOutlineBuilder::DilateMask(dynamic_array<uint8_t>& mask, int width, int height, int dilation)
{
    if (dilation < 1)
        return;
    const size_t count = static_cast<size_t>(width) * height;
    // Larger than the longest step distance within the image, width + height - 2, so a distance
    // from an opaque pixel replaces it.
    const int far = width + height + 2;
    dynamic_array<int> distance(count, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        distance[i] = mask[i] ? 0 : far;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            int& d = distance[static_cast<size_t>(y) * width + x];
            if (y > 0)
                d = std::min(d, distance[static_cast<size_t>(y - 1) * width + x] + 1);
            if (x > 0)
                d = std::min(d, distance[static_cast<size_t>(y) * width + x - 1] + 1);
        }
    for (int y = height - 1; y >= 0; --y)
        for (int x = width - 1; x >= 0; --x)
        {
            int& d = distance[static_cast<size_t>(y) * width + x];
            if (y + 1 < height)
                d = std::min(d, distance[static_cast<size_t>(y + 1) * width + x] + 1);
            if (x + 1 < width)
                d = std::min(d, distance[static_cast<size_t>(y) * width + x + 1] + 1);
        }
    for (size_t i = 0; i < count; ++i)
        if (distance[i] <= dilation)
            mask[i] = 1;
}

void SpriteOutlineBuilder::BuildGrids(const dynamic_array<uint8_t>& mask, int width, int height)
{
    // A row of width pixels has width + 1 vertices, hence the extra column and row.
    m_GridWidth = width + 1;
    m_GridHeight = height + 1;
    const size_t bits = static_cast<size_t>(m_GridWidth) * m_GridHeight;
    m_GridA.clear();
    m_GridA.resize_initialized((bits + 31) / 32, 0u);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            if (!mask[static_cast<size_t>(y) * width + x])
                continue;
            // Bit 0 of corner selects x, bit 1 selects y. A vertex stays clear when none of the
            // pixels around it is opaque, so a gap one pixel wide leaves no clear vertices and
            // closes up.
            for (int corner = 0; corner < 4; ++corner)
            {
                const size_t bit = static_cast<size_t>(y + (corner >> 1)) * m_GridWidth + x + (corner & 1);
                m_GridA[bit >> 5] |= 1u << (bit & 31);
            }
        }
    m_GridB = m_GridA;
}

// Inverts grid B inside the contour and clears the contour itself. Solid inside vertices become
// clear, while those of a hole become set and are found as a contour by a later TraceContour call.
void SpriteOutlineBuilder::RemoveContourFromB(const dynamic_array<Vector2f>& points)
{
    const size_t m = points.size();
    if (m == 0)
        return;
    // A shared reference column for all rows. Crossings at 5 and 8 with startX 3 toggle [3,5) and
    // [3,8); the overlap cancels and [5,8) remains inverted.
    const int startX = static_cast<int>(points[0].x);
    // A run must begin where the row changes; with a single row there is no
    // crossing at all.
    size_t first = m;
    for (size_t i = 0; i < m; ++i)
        if (points[i].y != points[(i + m - 1) % m].y)
        {
            first = i;
            break;
        }
    if (first != m)
    {
        size_t i = first;
        size_t visited = 0;
        while (visited < m)
        {
            const float row = points[i % m].y;
            size_t j = i;
            size_t length = 0;
            while (length < m && points[j % m].y == row)
            {
                ++j;
                ++length;
            }
            const float before = points[(i + m - 1) % m].y;
            const float after = points[j % m].y;
            // A run entered and left from the same side is a local top or bottom. It does not pass
            // through the row, and counting it would upset the parity.
            if (before != after)
            {
                const Vector2f& head = points[i % m];
                const Vector2f& tail = points[(j - 1) % m];
                Vector2f crossing = head;
                // A level run counts as one crossing. Going up it is placed at the run's right
                // end, going down at its left end, so the span covers the whole run.
                if (length > 1 && ((tail.x > head.x && before < row) || (tail.x < head.x && before > row)))
                    crossing = tail;
                const int cx = static_cast<int>(crossing.x);
                const int lo = std::min(cx, startX);
                const int hi = std::max(cx, startX);
                for (int x = lo; x < hi; ++x)
                    ToggleBit(m_GridB, x, static_cast<int>(row));
            }
            visited += length;
            i = j;
        }
    }
    // Must follow the toggling: the spans leave out their right end and may set contour points
    // again. It also ensures that the start vertex is gone from B.
    for (size_t k = 0; k < m; ++k)
        ClearBit(m_GridB, static_cast<int>(points[k].x), static_cast<int>(points[k].y));
}

bool SpriteOutlineBuilder::TraceContour(SpriteContour& contour)
{
    contour.points.clear();
    contour.area = 0.0f;
    int sx = -1;
    int sy = -1;
    const size_t words = m_GridB.size();
    for (size_t w = 0; w < words && sx < 0; ++w)
    {
        if (m_GridB[w] == 0)
            continue;
        // The lowest set bit is the leftmost vertex of the lowest occupied row, so nothing is set
        // to its west or below it.
        for (int b = 0; b < 32; ++b)
            if ((m_GridB[w] >> b) & 1)
            {
                const size_t bit = w * 32 + b;
                sx = static_cast<int>(bit % m_GridWidth);
                sy = static_cast<int>(bit / m_GridWidth);
                break;
            }
    }
    if (sx < 0)
        return false;
    // B alone cannot tell the two apart after inversions. A vertex also set in A belongs to opaque
    // pixels; one set in B alone lies in a hole.
    contour.kind = IsSetInA(sx, sy) ? kSpriteOutlineOuter : kSpriteOutlineHole;

    int cx = sx, cy = sy;
    // Pretends the walk came from the west, where no vertex is set, so the first search sweeps
    // from southwest round to the east and the boundary is followed counter-clockwise.
    int px = sx - 1, py = sy;
    double area = 0.0;
    // A walk never visits more points than the grid has edges.
    const size_t limit = static_cast<size_t>(m_GridWidth) * m_GridHeight * 8 + 8;
    for (size_t step = 0; step < limit; ++step)
    {
        contour.points.push_back(Vector2f(static_cast<float>(cx), static_cast<float>(cy)));
        const int back = SpriteOutlineDirection(px - cx, py - cy);
        int nx = 0, ny = 0;
        bool found = false;
        // Starts just past the vertex it came from and tries that one last (k = 8), so the walk
        // hugs the boundary and can turn back at the tip of a line one vertex wide.
        for (int k = 1; k <= 8; ++k)
        {
            const int d = (back + k) & 7;
            const int tx = cx + kSpriteOutlineStepX[d];
            const int ty = cy + kSpriteOutlineStepY[d];
            if (IsSetInB(tx, ty))
            {
                nx = tx;
                ny = ty;
                found = true;
                break;
            }
        }
        if (!found)
            break;
        // Shoelace term of this edge. It is added before the test for the start, so the closing
        // edge is included.
        area += (static_cast<double>(cx) * ny - static_cast<double>(cy) * nx) / 2.0;
        if (nx == sx && ny == sy)
            break;
        px = cx;
        py = cy;
        cx = nx;
        cy = ny;
    }
    contour.area = static_cast<float>(area);
    RemoveContourFromB(contour.points);
    return true;
}

void ComputeSpriteOutlineBounds(SpriteOutline& outline)
{
    if (outline.points.empty())
    {
        outline.minX = static_cast<float>(outline.width);
        outline.minY = static_cast<float>(outline.height);
        outline.maxX = std::numeric_limits<float>::min();
        outline.maxY = std::numeric_limits<float>::min();
        return;
    }
    float minX = std::numeric_limits<float>::infinity(), minY = minX;
    float maxX = -minX, maxY = -minX;
    for (const SpriteOutlinePoint& p : outline.points)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    const float w = static_cast<float>(outline.width);
    const float h = static_cast<float>(outline.height);
    // Expansion can push points past the image. Clamping here is what lets the later clip bring
    // outer outlines back inside it.
    outline.minX = std::clamp(minX, 0.0f, w);
    outline.maxX = std::clamp(maxX, 0.0f, w);
    outline.minY = std::clamp(minY, 0.0f, h);
    outline.maxY = std::clamp(maxY, 0.0f, h);
}

void PrepareSpriteOutline(SpriteOutline& outline, const dynamic_array<Vector2f>& contour, int width, int height, float expansion)
{
    outline.width = width;
    outline.height = height;
    outline.points.clear();
    const size_t n = contour.size();
    // One or two points enclose nothing, so they are copied without thinning, normals or
    // expansion.
    if (n < 3)
    {
        for (const Vector2f& p : contour)
        {
            SpriteOutlinePoint point;
            point.x = p.x;
            point.y = p.y;
            outline.points.push_back(point);
        }
    }
    else
    {
        // Break points: a run of edges keeps at most two neighbouring directions.
        dynamic_array<size_t> breaks(kMemTempAlloc);
        breaks.push_back(0);
        int runFirst = -1;
        int seen[2] = {-1, -1};
        for (size_t i = 0; i < n; ++i)
        {
            const Vector2f& a = contour[i];
            const Vector2f& b = contour[(i + 1) % n];
            const int code = SpriteOutlineEdgeCode(b.x - a.x, b.y - a.y);
            if (code < 0)
                continue;
            if (runFirst < 0)
            {
                runFirst = code;
                seen[0] = code;
                seen[1] = -1;
                continue;
            }
            // Circular distance between codes, so northwest (7) and west (0) are neighbours:
            // min(7, 1) = 1.
            const int difference = std::min((code - runFirst + 8) & 7, (runFirst - code + 8) & 7);
            bool third = false;
            if (code != seen[0] && code != seen[1])
            {
                if (seen[1] < 0)
                    seen[1] = code;
                else
                    third = true;
            }
            if (difference > 1 || third)
            {
                if (i != breaks.back())
                    breaks.push_back(i);
                runFirst = -1;
            }
        }
        dynamic_array<Vector2f> kept(kMemTempAlloc);
        for (size_t k = 0; k < breaks.size(); ++k)
        {
            const size_t first = breaks[k];
            // The last segment runs on past the end to the first break, so contour[0] is emitted
            // once, as the final point.
            const size_t last = k + 1 < breaks.size() ? breaks[k + 1] : breaks[0] + n;
            SpriteOutlineKeepSegment(contour, first, last, kept);
        }
        for (const Vector2f& p : kept)
        {
            SpriteOutlinePoint point;
            point.x = p.x;
            point.y = p.y;
            outline.points.push_back(point);
        }
        // Normals come from the unmoved points. The shift has length expansion along the bisector,
        // so at a right-angled corner an expansion of 1 moves each coordinate by about 0.707.
        SpriteOutlineComputeNormals(outline.points);
        for (SpriteOutlinePoint& p : outline.points)
        {
            p.x += expansion * p.nx;
            p.y += expansion * p.ny;
        }
    }
    ComputeSpriteOutlineBounds(outline);
    // Lets simplification start afresh from the prepared points each time it is called.
    outline.unsimplified = outline.points;
}

void SimplifySpriteOutline(SpriteOutline& outline, float tolerance)
{
    outline.points = outline.unsimplified;
    const size_t n = outline.points.size();
    if (n > 4)
    {
        const float t = std::max(0.0f, std::min(tolerance, 1.0f));
        // Tolerance 0 aims at all n points, 1 at the floor of 5.
        const size_t target = std::max<size_t>(5, static_cast<size_t>(std::floor((1.0f - t) * static_cast<float>(n))));
        outline.recompute.clear();
        for (size_t i = 0; i < n; ++i)
            outline.recompute.push_back(static_cast<int>(i));
        for (;;)
        {
            const size_t countAtStart = outline.points.size();
            for (int index : outline.recompute)
                if (index >= 0 && static_cast<size_t>(index) < outline.points.size())
                    SpriteOutlineRecomputeCost(outline.points, static_cast<size_t>(index));
            outline.recompute.clear();
            const bool removed = SpriteOutlineRemoveOne(outline);
            // The size is tested after the removal, so one more is made from the target size. With
            // n = 20 and tolerance 0.75 the target is 5 and the outline ends with 4 points if no
            // removal is blocked.
            if (!(countAtStart > target && removed))
                break;
        }
        outline.recompute.clear();
    }
    // Holes skip the clip and keep their points as simplified.
    if (outline.kind != kSpriteOutlineOuter)
        return;
    dynamic_array<Vector2f> clipped(kMemTempAlloc);
    clipped.reserve(outline.points.size());
    for (const SpriteOutlinePoint& p : outline.points)
        clipped.push_back(Vector2f(p.x, p.y));
    // Sliding moves points outwards, possibly beyond the bounds taken before simplification. Four
    // passes cut the outline back to them, and the rebuilt points have default normals and costs.
    SpriteOutlineClipPass(clipped, 0, outline.minX, true);
    SpriteOutlineClipPass(clipped, 0, outline.maxX, false);
    SpriteOutlineClipPass(clipped, 1, outline.minY, true);
    SpriteOutlineClipPass(clipped, 1, outline.maxY, false);
    outline.points.clear();
    for (const Vector2f& p : clipped)
    {
        SpriteOutlinePoint point;
        point.x = p.x;
        point.y = p.y;
        outline.points.push_back(point);
    }
}

void SpriteOutlineBuilder::Build(const ColorRGBA32* pixels, int width, int height, int alphaThreshold, bool keepHoles, int dilation, int mode,
                                 float tolerance, float expansion)
{
    m_Outlines.clear();
    if (width <= 0 || height <= 0)
        return;
    dynamic_array<uint8_t> mask(kMemTempAlloc);
    BuildMask(pixels, width, height, alphaThreshold, mask);
    DilateMask(mask, width, height, dilation);
    BuildGrids(mask, width, height);

    float totalArea = 0.0f;
    SpriteContour contour;
    while (TraceContour(contour))
    {
        // Drops specks: a 1 x 3 pixel strip has area 3, a 2 x 2 block just passes. Holes are
        // measured between clear vertices, so a 4 x 4 pixel hole spans 2 x 2 and passes too. The
        // contour has already left grid B, so skipping it does not stop the loop.
        if (std::fabs(contour.area) < 4.0f)
            continue;
        // Outer outlines become counter-clockwise and holes clockwise. The normals, and the choice
        // between cutting and sliding, depend on this.
        if ((contour.kind == kSpriteOutlineOuter && contour.area < 0.0f) || (contour.kind == kSpriteOutlineHole && contour.area > 0.0f))
            std::reverse(contour.points.begin(), contour.points.end());
        contour.area = std::fabs(contour.area);
        if (contour.kind == kSpriteOutlineHole)
        {
            if (!keepHoles)
                continue;
            // With automatic tolerance a hole must cover at least a quarter of the image to be
            // kept.
            if (tolerance < 0.0f && contour.area < 0.25f * static_cast<float>(width) * static_cast<float>(height))
                continue;
        }
        SpriteOutline& outline = m_Outlines.emplace_back();
        outline.kind = contour.kind;
        outline.area = contour.area;
        PrepareSpriteOutline(outline, contour.points, width, height, expansion);
        totalArea += contour.kind == kSpriteOutlineOuter ? contour.area : -contour.area;
    }

    if (tolerance < 0.0f)
    {
        const float k = 0.00040690103f;
        float count = 0.0f;
        // Estimates the triangle count: n - 2 for a simple polygon of n points, a flat 2 for a
        // hole. The more area per triangle, the lower the tolerance: area 10000 over 10 triangles
        // gives about 0.593. With no outlines it is 0.
        for (const SpriteOutline& outline : m_Outlines)
            count += outline.kind == kSpriteOutlineHole ? 2.0f : static_cast<float>(outline.points.size()) - 2.0f;
        tolerance = count != 0.0f ? std::clamp(1.0f - k * totalArea / count, 0.0f, 1.0f) : 0.0f;
    }
    // In other modes the prepared points stay unclipped and go straight to rounding.
    if (mode == 1)
        for (SpriteOutline& outline : m_Outlines)
            SimplifySpriteOutline(outline, tolerance);
    for (SpriteOutline& outline : m_Outlines)
        for (SpriteOutlinePoint& p : outline.points)
        {
            // Rounds to the nearest grid vertex with halves going up, so 2.5 becomes 3 and -0.5
            // becomes 0. The unsimplified copy keeps its fractions.
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
}
