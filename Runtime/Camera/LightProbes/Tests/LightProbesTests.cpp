/*
 * Checks the tetrahedron walk that finds a position's cell and weights, the root solvers for cells
 * outside the hull, and the lookups around the lighting data. MakeHullMesh builds a small mesh by
 * hand, with one inner cell and two outer cells below its face z = 0. The hint is both the start
 * cell and the result, so a test chooses where a walk begins and reads where it ended. The later
 * tests cover the sorted probe-set table, the hash check on real-time probes and the replaceable
 * source of lighting data.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"

namespace
{
// Hull face z = 0 with the corners (0,0,0), (1,0,0), (0,1,0); the inner cell
// reaches up to (0,0,1), the outer cells open downwards along rays that
// spread with depth.
constexpr int32_t kInnerCell = 0;
// The values are positions in data.tetrahedra, so MakeHullMesh has to add the cells in this order.
constexpr int32_t kCubicCell = 1;
constexpr int32_t kQuadraticCell = 2;

// The last index tells the kinds apart: a probe index for an inner cell, -1 for an outer cell
// solved by the cubic and -2 for one solved by the quadratic. A neighbor of -1 means there is no
// cell across that face.
LightProbeTetrahedron MakeCell(int32_t i0, int32_t i1, int32_t i2, int32_t i3)
{
    LightProbeTetrahedron cell{};
    cell.indices[0] = i0;
    cell.indices[1] = i1;
    cell.indices[2] = i2;
    cell.indices[3] = i3;
    for (int32_t& neighbor : cell.neighbors)
        neighbor = -1;
    cell.matrix = Matrix3x3f::zero;
    cell.vector = Vector3f::zero;
    return cell;
}

LightProbeData MakeHullMesh()
{
    LightProbeData data;
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)})
        data.positions.push_back(p);
    for (const Vector3f& n : {Vector3f(-1, -1, -1), Vector3f(1, 0, -1), Vector3f(0, 1, -1), Vector3f(0, 0, 1)})
        data.hullRays.push_back(n);

    LightProbeTetrahedron inner = MakeCell(0, 1, 2, 3);
    Matrix3x3f edges;
    for (int i = 0; i < 3; ++i)
        edges.SetColumn(i, data.positions[i] - data.positions[3]);
    // The columns are the corners relative to probe 3, so the inverse turns p - p3 into the first
    // three weights, and the fourth is 1 minus their sum. For (0.2, 0.2, 0.2) the offset is (0.2,
    // 0.2, -0.8), which gives (0.4, 0.2, 0.2) and 0.2.
    edges.Invert();
    inner.matrix = edges;
    inner.neighbors[3] = kCubicCell;

    // The face moves by t = -z: the cubic cell solves t^3 + z^3... here
    // t^3 + c with c = z^3 only at z = -1, so its coefficients are (0, 0, z).
    LightProbeTetrahedron cubic = MakeCell(0, 1, 2, -1);
    cubic.matrix(2, 2) = 1.0f;
    cubic.neighbors[3] = kInnerCell;
    // The quadratic cell solves 0 t^2 + 1 t + z = 0.
    LightProbeTetrahedron quadratic = MakeCell(0, 1, 2, -2);
    quadratic.matrix(2, 2) = 1.0f;
    // The vector is added after the matrix and supplies the constant 1 in front of t, so t = -z:
    // at z = -1 both outer cells give 1.
    quadratic.vector = Vector3f(0, 1, 0);
    quadratic.neighbors[3] = kInnerCell;

    data.tetrahedra.push_back(inner);
    data.tetrahedra.push_back(cubic);
    data.tetrahedra.push_back(quadratic);
    return data;
}

void ExpectWeights(const Vector4f& expected, const Vector4f& actual)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << "weight " << i;
}

TEST(LightProbeSearch, HintOutsideTheMeshStartsAtCellZeroAndAnInnerHitStopsAtOnce)
{
    const LightProbeData data = MakeHullMesh();
    const Vector3f inside(0.2f, 0.2f, 0.2f);
    // The mesh has three cells, so 3 is the first index past the end.
    for (int32_t start : {-1, 3, 1000})
    {
        int32_t hint = start;
        Vector4f weights;
        FindTetrahedron(data, inside, hint, weights);
        EXPECT_EQ(kInnerCell, hint) << "start " << start;
        ExpectWeights(Vector4f(0.4f, 0.2f, 0.2f, 0.2f), weights);
    }
}

TEST(LightProbeSearch, APositionBelowTheHullEndsInTheOuterCellWithTheFourthWeightZero)
{
    // At z = -1 both cells give t = 1: the corners have moved to (-1,-1),
    // (2,0) and (0,2), where (0.2, 0.3) has the weights (0.375, 0.2875, 0.3375).
    const Vector3f below(0.2f, 0.3f, -1.0f);
    const Vector4f expected(0.375f, 0.2875f, 0.3375f, 0.0f);
    LightProbeData data = MakeHullMesh();

    int32_t hint = kInnerCell;
    Vector4f weights;
    // The inner cell gives (1.5, 0.2, 0.3, -1) here. The walk follows the smallest weight, the
    // fourth, across neighbors[3].
    FindTetrahedron(data, below, hint, weights);
    EXPECT_EQ(kCubicCell, hint) << "the inner cell's smallest weight is the one across the hull face";
    ExpectWeights(expected, weights);

    data.tetrahedra[kInnerCell].neighbors[3] = kQuadraticCell;
    hint = kInnerCell;
    FindTetrahedron(data, below, hint, weights);
    EXPECT_EQ(kQuadraticCell, hint);
    ExpectWeights(expected, weights);
}

TEST(LightProbeSearch, AnOuterCellSendsAPositionOnItsInnerSideAcrossTheHullFace)
{
    const LightProbeData data = MakeHullMesh();
    // At z = 0.2 the cubic t^3 + 0.2 has one real root, about -0.58. A negative t puts the
    // position on the inner side of the face, so the walk crosses neighbors[3].
    int32_t hint = kCubicCell;
    Vector4f weights;
    FindTetrahedron(data, Vector3f(0.2f, 0.2f, 0.2f), hint, weights);
    EXPECT_EQ(kInnerCell, hint);
    ExpectWeights(Vector4f(0.4f, 0.2f, 0.2f, 0.2f), weights);
}

TEST(LightProbeSearch, AnOscillatingWalkStopsWhenItComesBackToTheCellBeforeLast)
{
    // Two inner cells that each send (2, 0.1, 0.1) to the other; a third cell
    // keeps the step budget from ending the walk first.
    LightProbeData data = MakeHullMesh();
    // Corner 3 is probe 0 at the origin, so with the identity the first three weights are the
    // position itself and the fourth is 1 - 2.2 = -1.2. That is the smallest in both cells, so the
    // walk goes 0, 1, then 0 again.
    LightProbeTetrahedron a = MakeCell(1, 2, 0, 0);
    a.matrix = Matrix3x3f::identity;
    LightProbeTetrahedron b = a;
    a.neighbors[3] = 1;
    b.neighbors[3] = 0;
    data.tetrahedra.clear();
    data.tetrahedra.push_back(a);
    data.tetrahedra.push_back(b);
    data.tetrahedra.push_back(MakeCell(0, 1, 2, 3));

    int32_t hint = 0;
    Vector4f weights;
    FindTetrahedron(data, Vector3f(2.0f, 0.1f, 0.1f), hint, weights);
    EXPECT_EQ(0, hint);
    ExpectWeights(Vector4f(2.0f, 0.1f, 0.1f, -1.2f), weights);
}

TEST(LightProbeSearch, CorruptIndicesStopTheWalkInsteadOfReadingOutsideTheData)
{
    const Vector3f below(0.2f, 0.3f, -1.0f);
    Vector4f weights;

    LightProbeData neighborOutside = MakeHullMesh();
    neighborOutside.tetrahedra[kInnerCell].neighbors[3] = 99;
    int32_t hint = kInnerCell;
    FindTetrahedron(neighborOutside, below, hint, weights);
    EXPECT_EQ(kInnerCell, hint) << "the walk stays on the cell whose weights it has";
    ExpectWeights(Vector4f(1.5f, 0.2f, 0.3f, -1.0f), weights);

    // A negative neighbor other than -1 has to end the walk just as an index past the end does.
    neighborOutside.tetrahedra[kInnerCell].neighbors[3] = -7;
    hint = kInnerCell;
    FindTetrahedron(neighborOutside, below, hint, weights);
    EXPECT_EQ(kInnerCell, hint);

    // A cell that cannot be evaluated reports (0, 0, 0, -1). The three cases are a probe index
    // just past the four probes, one far past them, and an outer corner without a ray.
    for (int corrupt = 0; corrupt < 3; ++corrupt)
    {
        LightProbeData probeOutside = MakeHullMesh();
        if (corrupt == 0)
            probeOutside.tetrahedra[kInnerCell].indices[2] = 4;
        else if (corrupt == 1)
            probeOutside.tetrahedra[kInnerCell].indices[3] = 1 << 30;
        else
            probeOutside.hullRays.resize_uninitialized(2); // the cubic cell's third corner has no ray
        hint = corrupt == 2 ? kCubicCell : kInnerCell;
        FindTetrahedron(probeOutside, below, hint, weights);
        ExpectWeights(Vector4f(0.0f, 0.0f, 0.0f, -1.0f), weights);
    }

    LightProbeData empty;
    hint = 5;
    FindTetrahedron(empty, below, hint, weights);
    EXPECT_EQ(-1, hint);
    EXPECT_EQ(-1.0f, weights.w);
}

TEST(LightProbeSearch, OuterCellPolynomialsTakeTheRootTheWalkNeeds)
{
    // The arguments are the coefficients after the leading t^3. The smallest non-negative root is
    // taken, or the largest root when they are all negative.
    EXPECT_NEAR(1.0f, SolveOuterCellCubic(-6.0f, 11.0f, -6.0f), 1e-5f) << "roots 1, 2, 3: the smallest non-negative";
    EXPECT_NEAR(3.0f, SolveOuterCellCubic(0.0f, -7.0f, -6.0f), 1e-5f) << "roots -2, -1, 3";
    EXPECT_NEAR(-1.0f, SolveOuterCellCubic(6.0f, 11.0f, 6.0f), 1e-5f) << "roots -3, -2, -1: the largest";
    EXPECT_NEAR(1.0f, SolveOuterCellCubic(0.0f, 1.0f, -2.0f), 1e-5f) << "one real root";
    EXPECT_NEAR(2.0f, SolveOuterCellCubic(-6.0f, 12.0f, -8.0f), 1e-4f) << "a triple root";
    EXPECT_NEAR(-1.0f, SolveOuterCellCubic(0.0f, 0.0f, 1.0f), 1e-5f) << "t^3 + 1";

    // The larger of the roots 1 and 2 is taken. A tiny leading coefficient falls back to the
    // linear equation, here 2t - 4, and when the slope is tiny too the answer is 0 instead of
    // -5000000.
    EXPECT_FLOAT_EQ(2.0f, SolveOuterCellQuadratic(1.0f, -3.0f, 2.0f));
    EXPECT_FLOAT_EQ(2.0f, SolveOuterCellQuadratic(1e-6f, 2.0f, -4.0f)) << "nearly linear";
    EXPECT_FLOAT_EQ(0.0f, SolveOuterCellQuadratic(0.0f, 1e-6f, 5.0f)) << "nearly constant";
    EXPECT_FLOAT_EQ(0.0f, SolveOuterCellQuadratic(1.0f, 0.0f, 1.0f)) << "no real root";
}

TEST(LightProbeSets, TheTableIsSortedByBothHalvesAndLookedUpExactly)
{
    LightProbeData data;
    // Two hashes share the first half, so their order rests on the second; the distinct indices
    // 10, 20 and 30 show which set was found.
    data.probeSets.push_back(LightProbeSet{Hash128(5, 1), 10, 0});
    data.probeSets.push_back(LightProbeSet{Hash128(5, 0), 20, 0});
    data.probeSets.push_back(LightProbeSet{Hash128(3, 9), 30, 0});
    dynamic_array<LightProbeSetTableEntry> table;
    table.push_back(LightProbeSetTableEntry{Hash128(1, 1), LightProbeSet()});
    BuildProbeSetTable(data, table);

    ASSERT_EQ(3u, table.size()) << "the table is emptied first";
    EXPECT_EQ(Hash128(3, 9), table[0].hash);
    EXPECT_EQ(Hash128(5, 0), table[1].hash);
    EXPECT_EQ(Hash128(5, 1), table[2].hash);
    EXPECT_EQ(10, FindProbeSetIndex(table, Hash128(5, 1)));
    EXPECT_EQ(20, FindProbeSetIndex(table, Hash128(5, 0)));
    EXPECT_EQ(30, FindProbeSetIndex(table, Hash128(3, 9)));
    // Both lookups miss: (5, 2) matches entries in its first half alone, and (9, 0) sorts past the
    // end.
    EXPECT_EQ(-1, FindProbeSetIndex(table, Hash128(5, 2)));
    EXPECT_EQ(-1, FindProbeSetIndex(table, Hash128(9, 0)));
    EXPECT_EQ(-1, FindProbeSetIndex(dynamic_array<LightProbeSetTableEntry>(), Hash128(5, 1)));
}

int s_LightingDataChanges = 0;
void CountLightingDataChange()
{
    ++s_LightingDataChanges;
}

TEST(LightingDataLookups, RealtimeProbesBindOnlyWhenTheirHashIsTheExpectedOne)
{
    // The callback is a plain function, so its count lives in a static that is cleared here;
    // Unregister at the end keeps later tests from raising it.
    GetGlobalCallbacks().lightingDataChanged.Register(&CountLightingDataChange);
    s_LightingDataChanges = 0;
    LightingData lighting;
    lighting.expectedRealtimeProbeHash = Hash128(7, 7);
    const RealtimeLightProbeData matching{Hash128(7, 7)};
    const RealtimeLightProbeData other{Hash128(7, 8)};

    // The hashes differ in the second half alone. A refused record leaves the binding as it was
    // and raises no callback.
    EXPECT_FALSE(lighting.BindRealtimeProbeData(&other));
    EXPECT_FALSE(lighting.BindRealtimeProbeData(nullptr)) << "no record binds only against a zero hash";
    EXPECT_EQ(nullptr, lighting.realtimeProbes);
    EXPECT_EQ(0, s_LightingDataChanges);
    EXPECT_TRUE(lighting.BindRealtimeProbeData(&matching));
    EXPECT_EQ(&matching, lighting.realtimeProbes);
    EXPECT_EQ(1, s_LightingDataChanges);

    // A default hash is zero, the one case in which a null record matches; binding it still raises
    // the callback.
    lighting.expectedRealtimeProbeHash = Hash128();
    EXPECT_TRUE(lighting.BindRealtimeProbeData(nullptr));
    EXPECT_EQ(nullptr, lighting.realtimeProbes);
    EXPECT_EQ(2, s_LightingDataChanges);
    GetGlobalCallbacks().lightingDataChanged.Unregister(&CountLightingDataChange);
}

LightingData* TestLightingData()
{
    static LightingData s_Data;
    return &s_Data;
}

TEST(LightingDataLookups, TheSceneHasNoLightingDataUntilASourceIsInstalled)
{
    EXPECT_EQ(nullptr, GetLightingData());
    Seam<LightingDataServices>::ScopedOverride lightingDataServicesSeam;
    lightingDataServicesSeam->source = &TestLightingData;
    EXPECT_EQ(TestLightingData(), GetLightingData());
    TestLightingData()->probes.positions.push_back(Vector3f::zero);
    EXPECT_EQ(1, GetLightingData()->probes.GetProbeCount());
    lightingDataServicesSeam->source = nullptr;
    EXPECT_EQ(nullptr, GetLightingData());
}
} // namespace
