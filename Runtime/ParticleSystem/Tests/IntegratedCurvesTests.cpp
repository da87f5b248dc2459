/*
 * Checks the first and second integrals of particle curves, and the ranges taken from them,
 * against results worked out by hand. A polynomial-ready record is integrated as cubic segments,
 * while one that is not goes through the segmented form, whose last piece ends at 1.01. Either
 * form is built from a record, integrated in place and only then evaluated, so a single and a
 * double integral need separate objects. Further tests cover the cubic solver, plain value ranges,
 * the remap to 0..1 and the displacement box.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/IntegratedCurves.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"

namespace
{
// Spreads the keys evenly from 0 to 1 with values alternating between 0 and 1, so count keys make
// count - 1 segments. The count must be at least 2: a single key would divide 0 by 0.
std::vector<Keyframe> EvenKeys(int count)
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(Key(static_cast<float>(i) / static_cast<float>(count - 1), static_cast<float>(i % 2)));
    return keys;
}

struct Range
{
    float lo, hi;
};
Range IntegralRange(const MinMaxCurve& curve)
{
    Range r{};
    GetIntegralRange(curve, r.lo, r.hi);
    return r;
}
Range DoubleIntegralRange(const MinMaxCurve& curve)
{
    Range r{};
    GetDoubleIntegralRange(curve, r.lo, r.hi);
    return r;
}
} // namespace

TEST(IntegratedCurvesTest, TheRampIntegratesToOneAndTwiceToAThird)
{
    // The record stands for f(t) = 2t. Its integral is t^2, so 0.25 at 0.5 and 1 at 1; its second
    // integral is t^3 / 3, so 1/3 at 1.
    MinMaxCurve ramp(kMemDefault, kMinMaxCurveCurve, 2.0f);
    ASSERT_TRUE(ramp.IsPolynomialReady());
    CubicCurveSegments once, twice;
    CubicCurveSegments::FromMinMaxCurve(once, ramp);
    CubicCurveSegments::FromMinMaxCurve(twice, ramp);
    CubicCurveSegments::Integrate(once);
    CubicCurveSegments::DoubleIntegrate(twice);
    // Four times are evaluated per call; the second 1 only fills the last lane.
    const float t[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    float first[4], second[4];
    CubicCurveSegments::EvaluateIntegral4(once.halves[0], t, first);
    CubicCurveSegments::EvaluateDoubleIntegral4(twice.halves[0], t, second);
    EXPECT_FLOAT_EQ(first[2], 1.0f);
    EXPECT_FLOAT_EQ(first[1], 0.25f);
    EXPECT_FLOAT_EQ(second[2], 1.0f / 3.0f);

    // The segmented form of the same record agrees.
    SegmentedPolynomialCurve pair[2];
    SegmentedPolynomialCurve::BuildPairFromMinMaxCurve(pair, ramp);
    // The copies must be taken before IntegratePair rewrites pair, because the double integration
    // starts from the plain curve.
    SegmentedPolynomialCurve doubled[2] = {pair[0], pair[1]};
    SegmentedPolynomialCurve::IntegratePair(pair);
    SegmentedPolynomialCurve::DoubleIntegratePair(doubled);
    pair[0].EvaluateIntegral4(t, first);
    doubled[0].EvaluateDoubleIntegral4(t, second);
    EXPECT_FLOAT_EQ(first[2], 1.0f);
    EXPECT_FLOAT_EQ(second[2], 1.0f / 3.0f);

    const Range range = IntegralRange(ramp);
    EXPECT_FLOAT_EQ(range.lo, 0.0f);
    EXPECT_FLOAT_EQ(range.hi, 1.0f);
}

TEST(IntegratedCurvesTest, RangesOfConstants)
{
    // A single constant c integrates to c t and c t^2 / 2, and its range keeps the 0 at t = 0: 4
    // gives 0..4 and 0..2. Two constants give just their results at t = 1, in ascending order
    // whichever field holds the larger: 5 and 2 give 2..5 and 1..2.5, without 0.
    struct Case
    {
        uint16_t mode;
        float minScalar, scalar;
        Range integral, twice;
    } cases[] = {
        {kMinMaxCurveScalar, -3.0f, -3.0f, {-3.0f, 0.0f}, {-1.5f, 0.0f}},
        {kMinMaxCurveScalar, 4.0f, 4.0f, {0.0f, 4.0f}, {0.0f, 2.0f}},
        {kMinMaxCurveTwoScalars, 2.0f, 5.0f, {2.0f, 5.0f}, {1.0f, 2.5f}},
        {kMinMaxCurveTwoScalars, 5.0f, 2.0f, {2.0f, 5.0f}, {1.0f, 2.5f}},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve(kMemDefault, c.mode, c.scalar);
        curve.minScalar = c.minScalar;
        const Range once = IntegralRange(curve);
        const Range two = DoubleIntegralRange(curve);
        EXPECT_EQ(once.lo, c.integral.lo);
        EXPECT_EQ(once.hi, c.integral.hi);
        EXPECT_EQ(two.lo, c.twice.lo);
        EXPECT_EQ(two.hi, c.twice.hi);
    }
}

TEST(IntegratedCurvesTest, CurvesWithoutPolynomialFormIntegrateSegmentBySegment)
{
    // Keys at 0.25 and 0.75 with clamped wraps: a constant, the cubic, a constant.
    AnimationCurve inner(kMemDefault);
    SetKeys(inner, {Key(0.25f, 1.0f), Key(0.75f, 3.0f)});
    EXPECT_EQ(SegmentedPolynomialCurve::CheckCurve(inner), SegmentedPolynomialCurve::kCurveConvertible);
    SegmentedPolynomialCurve segmented;
    SegmentedPolynomialCurve::BuildFromCurve(segmented, inner, 1.0f);
    EXPECT_EQ(segmented.segmentCount, 3);
    EXPECT_EQ(segmented.endTimes[0], 0.25f);
    EXPECT_EQ(segmented.endTimes[1], 0.75f);
    EXPECT_EQ(segmented.endTimes[2], 1.01f);
    // A curve that starts at 0.25 can be padded with a constant piece only while it clamps there;
    // a loop would need other values before the first key, so the check names that side.
    inner.SetPreInfinity(kCurveWrapLoop);
    EXPECT_EQ(SegmentedPolynomialCurve::CheckCurve(inner), SegmentedPolynomialCurve::kCurveStartsLateWithWrap);
    // Clamping the start again leaves the wrap after the last key as the only obstacle to report.
    inner.SetPreInfinity(kCurveWrapClamp);
    inner.SetPostInfinity(kCurveWrapPingPong);
    EXPECT_EQ(SegmentedPolynomialCurve::CheckCurve(inner), SegmentedPolynomialCurve::kCurveEndsEarlyWithWrap);

    AnimationCurve eight(kMemDefault), ten(kMemDefault);
    SetKeys(eight, EvenKeys(8));
    SetKeys(ten, EvenKeys(10));
    EXPECT_EQ(SegmentedPolynomialCurve::CheckCurve(eight), SegmentedPolynomialCurve::kCurveConvertible);
    // Eight keys give seven segments, which fit, and the build replaces the three left in the same
    // object. Ten keys would need nine and are refused.
    SegmentedPolynomialCurve::BuildFromCurve(segmented, eight, 1.0f);
    EXPECT_EQ(segmented.segmentCount, 7);
    EXPECT_EQ(SegmentedPolynomialCurve::CheckCurve(ten), SegmentedPolynomialCurve::kCurveTooManySegments);

    // The inner curve integrated: 0.25 x 1, the smooth step from 1 to 3 (mean
    // 2) over 0.5, then 3 per unit of time.
    MinMaxCurve record(kMemDefault, kMinMaxCurveCurve, 2.0f);
    SetKeys(record.EditMaxCurve(), {Key(0.25f, 1.0f), Key(0.75f, 3.0f)});
    // The ready bit follows the curve as of the last rebuild. It has to come out false here, since
    // the range check below is meant to take the segmented path.
    record.RebuildPolynomialCurves();
    ASSERT_FALSE(record.IsPolynomialReady());
    SegmentedPolynomialCurve pair[2];
    SegmentedPolynomialCurve::BuildPairFromMinMaxCurve(pair, record);
    SegmentedPolynomialCurve::IntegratePair(pair);
    // With the scalar 2 the areas double: 2 x 0.25 = 0.5 at the first key, plus 2 x 2 x 0.5 = 2
    // makes 2.5 at the second, plus 2 x 3 x 0.25 = 1.5 makes 4 at 1.
    const float t[4] = {0.25f, 0.75f, 1.0f, 2.0f};
    float values[4];
    pair[0].EvaluateIntegral4(t, values);
    EXPECT_FLOAT_EQ(values[0], 0.5f);
    EXPECT_FLOAT_EQ(values[1], 2.5f);
    EXPECT_FLOAT_EQ(values[2], 4.0f);
    EXPECT_EQ(values[3], 1.0f); // beyond the last end
    // The constant 3 runs on past 1, so the last 0.01 adds 2 x 3 x 0.01 = 0.06 to the 4 reached
    // there.
    const Range range = IntegralRange(record);
    EXPECT_EQ(range.lo, 0.0f);
    EXPECT_FLOAT_EQ(range.hi, 4.06f); // at the last end, 1.01
}

TEST(IntegratedCurvesTest, SolveCubicFindsTheRealRootsLargestFirst)
{
    // Coefficients run from the cubic term down to the constant. Leading zeros turn the equation
    // into a quadratic or a line, and a bare constant has no roots. A triple root is reported
    // three times.
    struct Case
    {
        float a, b, c, d;
        std::vector<float> roots;
    } cases[] = {
        {1, -6, 11, -6, {3, 2, 1}},
        {0, 1, -3, 2, {2, 1}},
        {0, 0, 0, 1, {}},
        {0, 0, 2, -1, {0.5f}},
        {0, 1, 0, 1, {}},
        {1, 0, 0, -8, {2}},
        // Cases where the closed form divides by zero: a real root on the
        // other branch of the resolvent, and a triple root.
        {1, 0, 0, 1, {-1}},
        {1, -3, 3, -1, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        float roots[3] = {};
        const int count = SolveCubic(c.a, c.b, c.c, c.d, roots);
        // A wrong count ends the test here, because the loop below uses it to index the expected
        // roots.
        ASSERT_EQ(count, static_cast<int>(c.roots.size())) << c.a << " " << c.b << " " << c.c << " " << c.d;
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(roots[i], c.roots[static_cast<size_t>(i)], 1e-4f) << i;
    }
}

TEST(IntegratedCurvesTest, ValueRangesOfCurvesAndRecords)
{
    AnimationCurve hump(kMemDefault);
    // Rises from 0 with slope 4, returns to 0 with slope -4: the cubic peaks inside.
    SetKeys(hump, {Key(0.0f, 0.0f, 0.0f, 4.0f), Key(1.0f, 0.0f, -4.0f, 0.0f)});
    float lo = INFINITY, hi = -INFINITY;
    // These keys and slopes give 4t(1 - t). Its ends are both 0, so looking at the keys alone
    // would miss the peak of 1, which lies where the derivative 4 - 8t is zero, at 0.5.
    GetCurveValueRange(lo, hi, hump);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_NEAR(hi, hump.Evaluate(0.5f), 1e-5f);
    EXPECT_NEAR(hi, 1.0f, 1e-5f);

    AnimationCurve none(kMemDefault);
    float keepLo = -2.0f, keepHi = 5.0f;
    // A curve without keys leaves both ends as the caller set them.
    GetCurveValueRange(keepLo, keepHi, none);
    EXPECT_EQ(keepLo, -2.0f);
    EXPECT_EQ(keepHi, 5.0f);

    // For one constant or one curve the range reaches to 0, as in -2..0; two constants are only
    // put in order, so 6 and -1 give -1..6.
    struct Case
    {
        const char* what;
        uint16_t mode;
        float minScalar, scalar;
        Range range;
    } cases[] = {
        {"constant 3", kMinMaxCurveScalar, 3, 3, {0, 3}},          {"constant -2", kMinMaxCurveScalar, -2, -2, {-2, 0}},
        {"two constants", kMinMaxCurveTwoScalars, 6, -1, {-1, 6}}, {"the ramp times 2", kMinMaxCurveCurve, 2, 2, {0, 2}},
        {"the ramp times -2", kMinMaxCurveCurve, -2, -2, {-2, 0}},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve(kMemDefault, c.mode, c.scalar);
        curve.minScalar = c.minScalar;
        Range r{};
        curve.GetRange(r.lo, r.hi);
        EXPECT_EQ(r.lo, c.range.lo) << c.what;
        EXPECT_EQ(r.hi, c.range.hi) << c.what;
    }

    float scale = 0.0f, offset = 0.0f;
    // Scale 0.25 and offset -0.5 send 2 to 0 and 6 to 1.
    GetRangeRemap(2.0f, 6.0f, scale, offset);
    EXPECT_FLOAT_EQ(2.0f * scale + offset, 0.0f);
    EXPECT_FLOAT_EQ(6.0f * scale + offset, 1.0f);
    // A range of no width still gets finite numbers, where 1 / (hi - lo) would divide by zero: 3 x
    // 3 - 9 = 0.
    GetRangeRemap(3.0f, 3.0f, scale, offset);
    EXPECT_EQ(scale, 3.0f);
    EXPECT_EQ(offset, -9.0f);
}

TEST(IntegratedCurvesTest, DisplacementBoxIgnoresTheTranslationInWorldSpace)
{
    // Integral ranges (0, 1) on every axis: the ramp times 2.
    MinMaxCurve x(kMemDefault, kMinMaxCurveCurve, 2.0f), y(x), z(x);
    Matrix4x4f matrix;
    for (float& v : matrix.m_Data)
        v = 0.0f;
    matrix.m_Data[0] = matrix.m_Data[5] = matrix.m_Data[10] = 2.0f;
    matrix.m_Data[12] = matrix.m_Data[13] = matrix.m_Data[14] = 5.0f;
    matrix.m_Data[15] = 1.0f;
    // The range 0..1 times the last argument, 2, gives 0..2 in the local case, where the matrix
    // has no effect. The world case also applies the matrix's scale of 2 for 0..4; adding its
    // translation would have given 5..9.
    const MinMaxAABB world = GetIntegratedDisplacementBounds(x, y, z, true, matrix, 2.0f);
    const MinMaxAABB local = GetIntegratedDisplacementBounds(x, y, z, false, matrix, 2.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_FLOAT_EQ(world.m_Min[axis], 0.0f);
        EXPECT_FLOAT_EQ(world.m_Max[axis], 4.0f);
        EXPECT_FLOAT_EQ(local.m_Min[axis], 0.0f);
        EXPECT_FLOAT_EQ(local.m_Max[axis], 2.0f);
    }
}

TEST(IntegratedCurvesTest, TwoCurveRangesCombineBothCurvesInEitherForm)
{
    // Min curve flat at -1, max the ramp, scalar 1: first integrals -t and
    // t^2 / 2, second -t^2 / 2 and t^3 / 6.
    MinMaxCurve two(kMemDefault, kMinMaxCurveTwoCurves, 1.0f);
    SetKeys(two.EditMinCurve(), {Key(0.0f, -1.0f), Key(1.0f, -1.0f)});
    two.RebuildPolynomialCurves();
    ASSERT_TRUE(two.IsPolynomialReady());
    Range once = IntegralRange(two);
    Range twice = DoubleIntegralRange(two);
    EXPECT_FLOAT_EQ(once.lo, -1.0f);
    EXPECT_FLOAT_EQ(once.hi, 0.5f);
    EXPECT_FLOAT_EQ(twice.lo, -0.5f);
    EXPECT_FLOAT_EQ(twice.hi, 1.0f / 6.0f);

    // The same curves with a fourth key on the ramp: no polynomial form, the
    // segmented one (evaluated up to 1.01) gives the same ranges near 1.
    SetKeys(two.EditMaxCurve(), {Key(0.0f, 0.0f, 1, 1), Key(0.25f, 0.25f, 1, 1), Key(0.5f, 0.5f, 1, 1), Key(1.0f, 1.0f, 1, 1)});
    two.RebuildPolynomialCurves();
    ASSERT_FALSE(two.IsPolynomialReady());
    once = IntegralRange(two);
    twice = DoubleIntegralRange(two);
    // The first integral is expected at the last end: -1.01, and 1.01^2 / 2 = 0.51005. The second
    // is expected at 1, as -0.5; at 1.01 it would be -0.51005, well outside the tolerance.
    EXPECT_NEAR(once.lo, -1.01f, 1e-5f);
    EXPECT_NEAR(once.hi, 1.01f * 1.01f / 2.0f, 1e-5f);
    EXPECT_NEAR(twice.lo, -0.5f, 1e-5f);
    EXPECT_NEAR(twice.hi, 1.0f / 6.0f, 1e-5f);
}
