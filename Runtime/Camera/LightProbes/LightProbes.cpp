/*
 * Finds the light probe cell around a position and the weights of its probes, by walking from cell
 * to cell starting at a hint. Inner cells are tetrahedra of four probes; outer cells extend a hull
 * face of three probes along the hull rays, which takes the root of a cubic or quadratic. Each
 * step computes weights, stops when none is negative, and otherwise crosses to the neighbour
 * picked by the smallest one. Separate from the walk, a hash-sorted table finds the first probe of
 * a probe set, and realtime probe data is bound only when its hash matches.
 */
#include "Runtime/Camera/LightProbes/LightProbes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GlobalCallbacks.h"

namespace
{

// The negative last weight fails the containment test and is also the smallest, so NeighborTowards
// returns 3 and the walk crosses the hull face inward.
const Vector4f kNoContainingCellWeights(0.0f, 0.0f, 0.0f, -1.0f);

// Orders by the first half of the hash, then the second. Sorting and searching must share this
// order, or the binary search misses entries.
bool ProbeSetEntryLess(const LightProbeSetTableEntry& a, const LightProbeSetTableEntry& b)
{
    if (a.hash.u64[0] != b.hash.u64[0])
        return a.hash.u64[0] < b.hash.u64[0];
    return a.hash.u64[1] < b.hash.u64[1];
}

bool IsIndexIn(int64_t index, size_t count)
{
    return index >= 0 && static_cast<uint64_t>(index) < count;
}

// Probe indices a cell reads: positions for all of them, hull rays for the
// three of an outer cell.
bool CellProbesAreIn(const LightProbeData& data, const LightProbeTetrahedron& cell)
{
    // A negative fourth index marks an outer cell. Its value also picks the solver later: -1 for
    // the cubic, any other negative for the quadratic.
    const bool outer = cell.indices[3] < 0;
    for (int i = 0; i < 3; ++i)
    {
        if (!IsIndexIn(cell.indices[i], data.positions.size()))
            return false;
        if (outer && !IsIndexIn(cell.indices[i], data.hullRays.size()))
            return false;
    }
    return outer || IsIndexIn(cell.indices[3], data.positions.size());
}

// The barycentric coordinates of x in the triangle q0 q1 q2, in the plane of
// the two axes other than the one the triangle's normal points along most.
Vector4f TriangleWeights(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, const Vector3f& x)
{
    // The largest component of the normal names the axis to drop, since the triangle's projection
    // is then at its largest and the division below at its most stable. A triangle in a plane of
    // constant y has a normal along y and is solved in x and z.
    const Vector3f normal = Abs(Cross(q1 - q0, q2 - q0));
    int u = 1, v = 2;
    if (normal.y > normal.x && normal.y >= normal.z)
        u = 0, v = 2;
    else if (normal.z > normal.x && normal.z > normal.y)
        u = 0, v = 1;
    const float e1u = q1[u] - q0[u], e1v = q1[v] - q0[v];
    const float e2u = q2[u] - q0[u], e2v = q2[v] - q0[v];
    const float pu = x[u] - q0[u], pv = x[v] - q0[v];
    // Twice the signed area. The sign cancels in both quotients, so the winding does not matter.
    // With edges (2, 0) and (0, 2) and the point at (0.5, 1), the area term is 4, w1 is 0.25, w2
    // is 0.5 and the first weight is 0.25.
    const float area = e1u * e2v - e2u * e1v;
    const float w1 = (pu * e2v - e2u * pv) / area;
    const float w2 = (e1u * pv - pu * e1v) / area;
    return Vector4f(1.0f - w1 - w2, w1, w2, 0.0f);
}

Vector4f OuterCellWeights(const LightProbeData& data, const LightProbeTetrahedron& cell, const Vector3f& x)
{
    const Vector3f& p0 = data.positions[cell.indices[0]];
    const Vector3f& p1 = data.positions[cell.indices[1]];
    const Vector3f& p2 = data.positions[cell.indices[2]];
    // On the inner side of the hull face the inner cell across it is the one
    // to look at.
    if (Dot(x - p0, Cross(p1 - p0, p2 - p0)) > 0.0f)
        return kNoContainingCellWeights;
    // The cell's matrix and vector turn the position into the coefficients of a polynomial in t,
    // the distance factor along the hull rays at which the moved face passes through x. At t = 0
    // it is the hull face itself.
    const Vector3f coefficients = cell.matrix.MultiplyVector3(x) + cell.vector;
    const float t = cell.indices[3] == -1 ? SolveOuterCellCubic(coefficients.x, coefficients.y, coefficients.z)
                                          : SolveOuterCellQuadratic(coefficients.x, coefficients.y, coefficients.z);
    const Vector3f q0 = p0 + data.hullRays[cell.indices[0]] * t;
    const Vector3f q1 = p1 + data.hullRays[cell.indices[1]] * t;
    const Vector3f q2 = p2 + data.hullRays[cell.indices[2]] * t;
    return TriangleWeights(q0, q1, q2, x);
}

Vector4f InnerCellWeights(const LightProbeData& data, const LightProbeTetrahedron& cell, const Vector3f& x)
{
    // The offset is taken from the fourth probe, so at that probe the first three weights are 0
    // and the last is 1. The four sum to 1, and a point outside the cell gets at least one
    // negative weight.
    const Vector3f w = cell.matrix.MultiplyVector3(x - data.positions[cell.indices[3]]);
    return Vector4f(w.x, w.y, w.z, 1.0f - w.x - w.y - w.z);
}

// Gives the index of the smallest weight; ties go to the later index. For (0.6, -0.2, 0.9, -0.3)
// the result is 3.
int NeighborTowards(const Vector4f& w)
{
    if (w.x < w.y && w.x < w.z && w.x < w.w)
        return 0;
    if (w.y < w.z && w.y < w.w)
        return 1;
    if (w.w > w.z)
        return 2;
    return 3;
}
} // namespace

bool LightingData::BindRealtimeProbeData(const RealtimeLightProbeData* record)
{
    // A null record counts as a default hash, so unbinding succeeds only when that is what is
    // expected. A mismatch leaves the present binding alone and invokes no callback.
    const Hash128 offered = record != nullptr ? record->hash : Hash128();
    if (offered != expectedRealtimeProbeHash)
        return false;
    realtimeProbes = record;
    GetGlobalCallbacks().lightingDataChanged.Invoke();
    return true;
}

LightingData* GetLightingData()
{
    return GetLightingDataServices().source != nullptr ? GetLightingDataServices().source() : nullptr;
}

void BuildProbeSetTable(const LightProbeData& data, dynamic_array<LightProbeSetTableEntry>& table)
{
    table.clear();
    table.reserve(data.probeSets.size());
    for (const LightProbeSet& set : data.probeSets)
        table.push_back(LightProbeSetTableEntry{set.hash, set});
    std::sort(table.begin(), table.end(), &ProbeSetEntryLess);
}

int32_t FindProbeSetIndex(const dynamic_array<LightProbeSetTableEntry>& table, const Hash128& hash)
{
    // The comparison reads only the hash, so the set in the key can stay blank.
    const LightProbeSetTableEntry key{hash, LightProbeSet()};
    const LightProbeSetTableEntry* found = std::lower_bound(table.begin(), table.end(), key, &ProbeSetEntryLess);
    // The search gives the first entry not less than the key, which may be a different hash or the
    // end of the table.
    if (found == table.end() || found->hash != hash)
        return -1;
    return found->set.firstProbe;
}

// Solves t^3 + a t^2 + b t + c = 0 by shifting t by a/3 to remove the square term. Works in double
// because the terms nearly cancel close to repeated roots.
float SolveOuterCellCubic(float a, float b, float c)
{
    const double A = static_cast<double>(a) / 3.0;
    const double B = static_cast<double>(b) / 3.0 - A * A;
    const double D = A * A * A - A * static_cast<double>(b) / 2.0 + static_cast<double>(c) / 2.0;
    const double Q = B * B * B + D * D;
    if (Q > 0.0)
    {
        // One real root. For a = 0, b = 0, c = -8: D is -4, Q is 16, E is the cube root of 8, and
        // the result is 2.
        const double E = std::cbrt(std::sqrt(Q) - D);
        // E is 0 only with B = 0, where the one root is the cube root of -2D.
        const double y = E != 0.0 ? E - B / E : std::cbrt(-2.0 * D);
        return static_cast<float>(y - A);
    }
    // Three real roots. Rounding may put the cosine a hair outside [-1, 1];
    // a triple root (B = 0) has the angle 0.
    const double scale = std::sqrt(-B * B * B);
    const double cosine = scale > 0.0 ? std::clamp(-D / scale, -1.0, 1.0) : 1.0;
    const double theta = std::acos(cosine);
    const double R = 2.0 * std::sqrt(-B);
    const double roots[3] = {R * std::cos(theta / 3.0) - A, R * std::cos((theta + 6.2831854820251465) / 3.0) - A,
                             R * std::cos((theta + 12.566370964050293) / 3.0) - A};
    // The smallest root that is not negative is the first time the moving face reaches the point;
    // if all are negative, the largest is nearest to the hull. For a = -6, b = 11, c = -6 the
    // roots are 3, 1 and 2, and 1 is returned.
    double smallestNonNegative = INFINITY;
    double largest = -INFINITY;
    for (double root : roots)
    {
        if (root >= 0.0 && root < smallestNonNegative)
            smallestNonNegative = root;
        largest = std::max(largest, root);
    }
    return static_cast<float>(smallestNonNegative != INFINITY ? smallestNonNegative : largest);
}

float SolveOuterCellQuadratic(float a, float b, float c)
{
    // With almost no square term the equation is linear; with no slope either, 0 keeps the face on
    // the hull. Otherwise a = 1, b = -1, c = -6 has discriminant 25 and gives 3.
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0.0f;
    return (std::sqrt(discriminant) - b) / (2.0f * a);
}

void FindTetrahedron(const LightProbeData& data, const Vector3f& position, int32_t& hint, Vector4f& weights)
{
    const size_t count = data.tetrahedra.size();
    if (count == 0)
    {
        hint = -1;
        weights = kNoContainingCellWeights;
        return;
    }
    // The hint is both input and output: a value outside the cells restarts at cell 0, and on
    // return it names the cell the weights belong to, a good start for a nearby position.
    if (!IsIndexIn(hint, count))
        hint = 0;
    int32_t previous = -1;
    int32_t beforePrevious = -1;
    // At most one step per cell, so the walk ends even if the neighbour links form a loop.
    for (size_t step = 0; step < count; ++step)
    {
        const int32_t current = hint;
        const LightProbeTetrahedron& cell = data.tetrahedra[current];
        if (!CellProbesAreIn(data, cell))
        {
            weights = kNoContainingCellWeights;
            return;
        }
        weights = cell.indices[3] >= 0 ? InnerCellWeights(data, cell, position) : OuterCellWeights(data, cell, position);
        if (weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f)
            return;
        // Back on the cell of two steps ago: in A, B, A, each cell points at the other, as
        // rounding can cause on a shared face. The walk settles on A, and its weights may still
        // hold a negative value.
        if (current == beforePrevious)
            return;
        const int32_t next = cell.neighbors[NeighborTowards(weights)];
        // The weights in hand belong to the current cell: the hint stays on it
        // when the walk cannot go on.
        if (!IsIndexIn(next, count) || step + 1 == count)
            return;
        beforePrevious = previous;
        previous = current;
        hint = next;
    }
}
