/*
 * Covers curve records from their values to their stored form. A record holds a mode, scalars and
 * optional curves; RebuildPolynomialCurves derives cubic segments from simple curves, and
 * SelectMinMaxCurveForm picks the evaluation that mode and curves allow. Tests compare the
 * four-wide forms with the one-particle Evaluate and the random streams with Rand, since both
 * routes must give the same particle the same value. The last part writes curves to bytes and
 * reads them back, also from layouts that lack newer fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Lists the lanes in reading order: the first argument lands in lane 0, which is what the Lane
// checks rely on.
__m128 Times(float a, float b, float c, float d)
{
    return _mm_setr_ps(a, b, c, d);
}
} // namespace

// The two cubic segments can cover at most three keys. More than one key must span 0 to 1 within
// 1e-4 at either end: 0.00005 and 1.00009 pass, 0.0002 does not. No key or a single key is a
// constant, so its time does not matter.
TEST(PolynomialCurveTest, SupportsUpToThreeUnweightedKeysSpanningZeroToOne)
{
    Keyframe weighted = Key(1.0f, 1.0f);
    weighted.weightedMode = kKeyframeWeightedIn;
    struct Case
    {
        const char* what;
        std::vector<Keyframe> keys;
        bool supported;
    } cases[] = {
        {"no keys", {}, true},
        {"one key anywhere", {Key(0.5f, 2.0f)}, true},
        {"two keys", {Key(0.0f, 0.0f), Key(1.0f, 1.0f)}, true},
        {"three keys", {Key(0.0f, 0.0f), Key(0.3f, 1.0f), Key(1.0f, 0.0f)}, true},
        {"four keys", {Key(0.0f, 0.0f), Key(0.3f, 1.0f), Key(0.6f, 1.0f), Key(1.0f, 0.0f)}, false},
        {"a weighted key", {Key(0.0f, 0.0f), weighted}, false},
        {"last key at 0.9", {Key(0.0f, 0.0f), Key(0.9f, 1.0f)}, false},
        {"ends within 1e-4", {Key(0.00005f, 0.0f), Key(1.00009f, 1.0f)}, true},
        {"first key at 0.0002", {Key(0.0002f, 0.0f), Key(1.0f, 1.0f)}, false},
    };
    for (const Case& c : cases)
    {
        const AnimationCurve curve = CurveOf(c.keys);
        EXPECT_EQ(PolynomialCurve::IsCurveSupported(curve), c.supported) << c.what;
        MinMaxCurve record(kMemDefault, kMinMaxCurveCurve, 1.0f);
        // The predicate and the record's ready bit must agree, and the bit is only brought up to
        // date by the rebuild after the curve is replaced.
        record.EditMaxCurve() = curve;
        record.RebuildPolynomialCurves();
        EXPECT_EQ(record.IsPolynomialReady(), c.supported) << c.what;
    }
}

TEST(PolynomialCurveTest, BuildsConstantAndRampAndStepForms)
{
    PolynomialCurve single;
    // The last argument scales the values as they are built in: 2 x 3 = 6 at any time, also
    // outside 0 to 1.
    ASSERT_TRUE(PolynomialCurve::BuildFromCurve(single, CurveOf({Key(0.4f, 2.0f)}), 3.0f));
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f})
        EXPECT_FLOAT_EQ(single.Evaluate(t), 6.0f) << t;

    PolynomialCurve empty;
    // Having no keys is not a failure; the build succeeds and gives 0, whatever the scale.
    ASSERT_TRUE(PolynomialCurve::BuildFromCurve(empty, CurveOf({}), 3.0f));
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);

    MinMaxCurve ramp(kMemDefault);
    ramp.Reset(kMinMaxCurveCurve, 2.0f);
    ASSERT_NE(ramp.GetMaxStorage(), nullptr);
    EXPECT_TRUE(ramp.IsPolynomialReady());
    const PolynomialCurve& p = ramp.GetMaxStorage()->polynomial;
    // Coefficients run from the cubic term down to the constant, so the ramp times 2 has just the
    // linear one set. Both segments hold the same cubic and the split lies at 1, so either gives
    // the right value.
    for (const PolynomialCurve::Segment& segment : p.segments)
    {
        EXPECT_EQ(segment.coeff[0], 0.0f);
        EXPECT_EQ(segment.coeff[1], 0.0f);
        EXPECT_EQ(segment.coeff[2], 2.0f);
        EXPECT_EQ(segment.coeff[3], 0.0f);
    }
    EXPECT_EQ(p.split, 1.0f);

    PolynomialCurve stepped;
    // An infinite slope means a step: the curve holds 5 up to the next key. Put into the usual
    // cubic formula, it would yield infinities or NaN instead of coefficients.
    ASSERT_TRUE(PolynomialCurve::BuildFromCurve(stepped, CurveOf({Key(0.0f, 5.0f, 0.0f, INFINITY), Key(1.0f, 1.0f)}), 1.0f));
    EXPECT_EQ(stepped.Evaluate(0.0f), 5.0f);
    EXPECT_EQ(stepped.Evaluate(0.7f), 5.0f);
}

TEST(PolynomialCurveTest, AThreeKeyCurveSplitsAtItsMiddleKey)
{
    PolynomialCurve p;
    const AnimationCurve curve = CurveOf({Key(0.0f, 0.0f, 0.0f, 1.0f), Key(0.3f, 1.0f, 0.5f, -2.0f), Key(1.0f, 0.25f)});
    ASSERT_TRUE(PolynomialCurve::BuildFromCurve(p, curve, 1.0f));
    EXPECT_FLOAT_EQ(p.split, 0.3f);
    // Evaluates one segment by hand in nested form. The checks below compare for exact equality,
    // so the order of the multiplications and additions matters.
    auto segment = [&p](int s, float u)
    {
        const float* c = p.segments[s].coeff;
        return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
    };
    // The next float after 0.3 shows on which side the split itself falls: 0.3 still belongs to
    // segment 0.
    const float above = std::nextafter(0.3f, 1.0f);
    const __m128 values = EvaluatePolynomial4(p, Times(0.3f, above, 1.5f, -0.5f));
    // At the split segment 0; just above it segment 1 at t - split.
    EXPECT_EQ(Lane(values, 0), segment(0, 0.3f));
    EXPECT_EQ(Lane(values, 1), segment(1, above - 0.3f));
    // Outside [0, 1] the cubics extend; the curve itself clamps.
    EXPECT_EQ(Lane(values, 2), segment(1, 1.5f - 0.3f));
    EXPECT_EQ(Lane(values, 3), segment(0, -0.5f));
    EXPECT_NE(Lane(values, 2), curve.Evaluate(1.5f));
    EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), 0.25f);
    // The general form hands such times to the curve unchanged.
    MinMaxCurve general(kMemDefault, kMinMaxCurveCurve, 1.0f);
    general.EditMaxCurve() = curve;
    // No rebuild is needed after the edit above, because the general form reads the curve and not
    // its segments. At -0.5 it clamps to the first key's 0.
    const __m128 direct = EvaluateGeneral4(general, Times(1.5f, -0.5f, 0.3f, 2.0f), _mm_setzero_ps());
    EXPECT_EQ(Lane(direct, 0), curve.Evaluate(1.5f));
    EXPECT_EQ(Lane(direct, 1), curve.Evaluate(-0.5f));
    EXPECT_EQ(Lane(direct, 1), 0.0f);
    // Both match the curve inside its range.
    for (float t : {0.1f, 0.3f, 0.65f, 1.0f})
        EXPECT_NEAR(p.Evaluate(t), curve.Evaluate(t), 1e-5f) << t;
}

TEST(MinMaxCurveTest, ResetCopiesAndStorageFollowTheMode)
{
    // A constant record allocates no curve storage, so code that reads curves has to expect null
    // here.
    MinMaxCurve constant(kMemDefault, kMinMaxCurveScalar, 5.0f);
    EXPECT_EQ(constant.GetMaxStorage(), nullptr);
    EXPECT_EQ(constant.GetMinStorage(), nullptr);
    EXPECT_FALSE(constant.IsPolynomialReady());

    MinMaxCurve two(kMemDefault, kMinMaxCurveTwoCurves, 0.5f);
    ASSERT_NE(two.GetMinStorage(), nullptr);
    EXPECT_TRUE(two.IsPolynomialReady());
    // A max curve that fails the support test clears the bit; the min storage exists.
    SetKeys(two.EditMaxCurve(), {Key(0.0f, 0.0f), Key(0.9f, 1.0f)});
    two.RebuildPolynomialCurves();
    EXPECT_FALSE(two.IsPolynomialReady());
    EXPECT_NE(two.GetMinStorage(), nullptr);

    MinMaxCurve source(kMemDefault, kMinMaxCurveCurve, 2.0f);
    // Sets extra bits beside the ready bit; the copy may take over only the ready bit.
    source.flags = 0xF0 | kMinMaxCurvePolynomialReady;
    MinMaxCurve copy(source);
    EXPECT_EQ(copy.flags, kMinMaxCurvePolynomialReady);
    // A copy owns its storage: replacing its two keys by one must leave the source with two.
    ASSERT_NE(copy.GetMaxStorage(), source.GetMaxStorage());
    SetKeys(copy.EditMaxCurve(), {Key(0.0f, 7.0f)});
    EXPECT_EQ(source.GetMaxStorage()->curve.GetKeyCount(), 2);

    // Existing curves go flat: at 1 above 1e-6, at 0 otherwise.
    source.Reset(kMinMaxCurveScalar, 1e-7f);
    EXPECT_EQ(source.GetMaxStorage()->curve.GetKey(1).value, 0.0f);
    // The test is on the magnitude, because -3 also gives a curve flat at 1. Storage already
    // allocated stays in place when the mode turns to a constant.
    source.Reset(kMinMaxCurveScalar, -3.0f);
    EXPECT_EQ(source.GetMaxStorage()->curve.GetKey(1).value, 1.0f);
}

TEST(ParticleRandomTest, DrawsOfOneStreamAndTheFoldedFirstDraw)
{
    // With 77 added, the third seed wraps around to 76; the four-wide code must overflow the same
    // way as the unsigned sum given to Rand.
    const uint32_t seeds[4] = {0, 5, 0xFFFFFFFFu, 123456789u};
    __m128 draws[3];
    ParticleRandom4(seeds, 0, 3, draws);
    EXPECT_FLOAT_EQ(Lane(draws[0], 0), 0.58413965f);
    EXPECT_FLOAT_EQ(Lane(draws[1], 0), 0.58408242f);
    EXPECT_FLOAT_EQ(Lane(draws[2], 0), 0.67360693f);

    const float scale = RandomUnitScale();
    uint32_t bits;
    std::memcpy(&bits, &scale, sizeof(bits));
    // The scale is one float step above 2^-23, so the largest 23-bit draw, 0x7FFFFF, becomes
    // exactly 1. With 2^-23 itself it would stop at about 0.9999999, and the upper end of a blend
    // would never be reached.
    EXPECT_EQ(bits, 0x34000001u);
    // Spells out the first draw for seed 0: one word mixed with its own upper bits, cut to 23 bits
    // and scaled.
    EXPECT_EQ(RandomFromSeed(0, 0), static_cast<float>((1900727103u ^ (1900727103u >> 19)) & 0x7FFFFFu) * scale);
    EXPECT_EQ(RandomBitsToFloat(0x7FFFFFu), 1.0f);

    // The shortcut for the first draw must equal a fully seeded generator, in the four-wide and
    // the single form alike.
    const __m128 first = ParticleRandomFirst4(seeds, 77u);
    for (int lane = 0; lane < 4; ++lane)
    {
        Rand rand(seeds[lane] + 77u);
        const float expected = rand.GetFloat();
        EXPECT_EQ(Lane(first, lane), expected) << lane;
        EXPECT_EQ(RandomFromSeed(seeds[lane], 77u), expected) << lane;
    }
    // Seeding sequence and the three draws of Rand agree with the four-wide stream.
    ParticleRandom4(seeds, 77u, 3, draws);
    Rand rand(seeds[3] + 77u);
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(Lane(draws[d], 3), rand.GetFloat()) << d;
}

// The first argument is included and the second is not, in either direction: 0, 10 gives 0 to 9,
// while 10, 0 gives 10 down to 1.
TEST(ParticleRandomTest, RangeIntDrawsOnlyForUnequalEnds)
{
    // Two generators with the same seed: b shows what a has consumed. Equal ends must leave the
    // state unchanged, so the next draw of a matches the first of b.
    Rand a(42), b(42);
    EXPECT_EQ(a.RangeInt(7, 7), 7);
    EXPECT_EQ(a.GetState(), b.GetState());
    const int32_t up = a.RangeInt(0, 10);
    EXPECT_GE(up, 0);
    EXPECT_LT(up, 10);
    EXPECT_EQ(static_cast<uint32_t>(up), b.Get() % 10u);
    const int32_t down = a.RangeInt(10, 0);
    EXPECT_LE(down, 10);
    EXPECT_GT(down, 0);
}

TEST(MinMaxCurveFormsTest, SelectionAndEachFormsValue)
{
    MinMaxCurve constant(kMemDefault, kMinMaxCurveScalar, 4.0f);
    MinMaxCurve constants(kMemDefault, kMinMaxCurveTwoScalars, 4.0f);
    constants.minScalar = 2.0f;
    MinMaxCurve one(kMemDefault, kMinMaxCurveCurve, 2.0f);
    MinMaxCurve two(kMemDefault, kMinMaxCurveTwoCurves, 2.0f);
    SetKeys(two.EditMinCurve(), {Key(0.0f, 1.0f), Key(1.0f, 1.0f)});
    // Without this rebuild the record would not yet have segments for its new min curve.
    two.RebuildPolynomialCurves();
    MinMaxCurve general(kMemDefault, kMinMaxCurveCurve, 3.0f);
    SetKeys(general.EditMaxCurve(), {Key(0.0f, 0.0f), Key(0.5f, 1.0f), Key(0.7f, 1.0f), Key(1.0f, 0.0f)});
    general.RebuildPolynomialCurves();

    EXPECT_EQ(SelectMinMaxCurveForm(constant), kMinMaxCurveFormConstant);
    EXPECT_EQ(SelectMinMaxCurveForm(constants), kMinMaxCurveFormRandomConstants);
    EXPECT_EQ(SelectMinMaxCurveForm(one), kMinMaxCurveFormPolynomial);
    EXPECT_EQ(SelectMinMaxCurveForm(two), kMinMaxCurveFormRandomPolynomials);
    EXPECT_EQ(SelectMinMaxCurveForm(general), kMinMaxCurveFormGeneral);

    // Each lane pairs one time with one draw. Lane 2, at time 0.5 with draw 0.5, is the one used
    // at the end to compare the forms with Evaluate.
    const __m128 t = Times(0.0f, 0.25f, 0.5f, 1.0f);
    // Masked draws 0 and 0x7FFFFF: the lower and the upper value.
    const __m128 r = _mm_setr_ps(RandomBitsToFloat(0), RandomBitsToFloat(0x7FFFFF), 0.5f, 0.25f);
    const __m128 c = EvaluateMinMaxCurve4(kMinMaxCurveFormRandomConstants, constants, t, r);
    // The value is min + draw x (max - min): 2 + 0 x 2 = 2, 2 + 1 x 2 = 4 and 2 + 0.5 x 2 = 3.
    EXPECT_EQ(Lane(c, 0), 2.0f);
    EXPECT_EQ(Lane(c, 1), 4.0f);
    EXPECT_EQ(Lane(c, 2), 3.0f);
    const __m128 ramp = EvaluateMinMaxCurve4(kMinMaxCurveFormPolynomial, one, t, r);
    // The scalar is already part of the segments: 2 x 0.25 = 0.5 and 2 x 1 = 2.
    EXPECT_EQ(Lane(ramp, 1), 0.5f);
    EXPECT_EQ(Lane(ramp, 3), 2.0f);
    const __m128 blend = EvaluateMinMaxCurve4(kMinMaxCurveFormRandomPolynomials, two, t, r);
    EXPECT_EQ(Lane(blend, 0), 2.0f); // the min curve, flat at 1, times 2
    EXPECT_EQ(Lane(blend, 1), 0.5f); // the ramp at 0.25, times 2
    const __m128 slow = EvaluateMinMaxCurve4(kMinMaxCurveFormGeneral, general, t, r);
    // At 0.5 the curve has a key of value 1, times the scalar 3.
    EXPECT_FLOAT_EQ(Lane(slow, 2), 3.0f);
    EXPECT_FLOAT_EQ(Lane(slow, 1), general.GetMaxStorage()->curve.Evaluate(0.25f) * 3.0f);
    // The scalar record's form and its one-particle value agree.
    for (const MinMaxCurve* curve : {&constant, &constants, &one, &two, &general})
        EXPECT_FLOAT_EQ(Lane(EvaluateMinMaxCurve4(SelectMinMaxCurveForm(*curve), *curve, t, r), 2), curve->Evaluate(0.5f, 0.5f));
}

TEST(MinMaxCurveFormsTest, GeneralFormOfAMixedAxisGroupBlendsOnlyTheTwoCurveRecord)
{
    MinMaxCurve x(kMemDefault, kMinMaxCurveCurve, 1.0f);
    MinMaxCurve y(kMemDefault, kMinMaxCurveTwoCurves, 1.0f);
    MinMaxCurve z(kMemDefault, kMinMaxCurveCurve, 1.0f);
    SetKeys(y.EditMinCurve(), {Key(0.0f, 10.0f), Key(1.0f, 10.0f)});
    // Four keys on x: no polynomial for x, so the group is general.
    SetKeys(x.EditMaxCurve(), {Key(0.0f, 0.0f), Key(0.25f, 0.25f, 1, 1), Key(0.5f, 0.5f, 1, 1), Key(1.0f, 1.0f)});
    for (MinMaxCurve* c : {&x, &y, &z})
        c->RebuildPolynomialCurves();
    // One axis without segments moves the whole group to the general form, even though y and z
    // have theirs. That form must therefore look at each record's own mode.
    ASSERT_EQ(SelectAxisGroupForm(x, y, z), kMinMaxCurveFormGeneral);
    const uint32_t seeds[4] = {1, 2, 3, 4};
    __m128 r[3];
    ParticleRandom4(seeds, 0xD1293BACu, 3, r);
    const __m128 t = _mm_set1_ps(0.5f);
    const __m128 vx = EvaluateMinMaxCurve4<kMinMaxCurveFormGeneral>(x, t, r[0]);
    const __m128 vy = EvaluateMinMaxCurve4<kMinMaxCurveFormGeneral>(y, t, r[1]);
    const __m128 vz = EvaluateMinMaxCurve4<kMinMaxCurveFormGeneral>(z, t, r[2]);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_FLOAT_EQ(Lane(vx, lane), 0.5f);
        EXPECT_FLOAT_EQ(Lane(vz, lane), 0.5f);
        // Only y blends, from 10 towards the ramp's 0.5: a draw of 0.5 would give 10 + 0.5 x (0.5
        // - 10) = 5.25. x and z stay at 0.5 whatever their draws are.
        EXPECT_FLOAT_EQ(Lane(vy, lane), 10.0f + Lane(r[1], lane) * (0.5f - 10.0f));
    }
    // A constant record in a general group keeps its constant.
    MinMaxCurve constant(kMemDefault, kMinMaxCurveScalar, 9.0f);
    EXPECT_EQ(Lane(EvaluateMinMaxCurve4<kMinMaxCurveFormGeneral>(constant, t, r[0]), 0), 9.0f);
}

// Ages are percentages, so the loop has to multiply by 0.01 before it evaluates. Age 60 falls on
// the middle key of the min curve, where the segments change.
TEST(MinMaxCurveFormsTest, LifetimeLoopMatchesTheOneParticleValue)
{
    MinMaxCurve curve(kMemDefault, kMinMaxCurveTwoCurves, 2.0f);
    SetKeys(curve.EditMinCurve(), {Key(0.0f, 1.0f), Key(0.6f, 0.2f, -1, -1), Key(1.0f, 0.0f)});
    curve.RebuildPolynomialCurves();
    ASSERT_TRUE(curve.IsPolynomialReady());
    std::vector<float> age = {0, 10, 25, 50, 60, 75, 99, 100};
    std::vector<uint32_t> seed = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<float> out(8);
    EvaluateMinMaxCurveOverLifetime(curve, age.data(), seed.data(), 99u, 8, out.data());
    // The one-particle route needs the same added constant, 99, or it would draw another random
    // number for the same seed.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(out[i], curve.Evaluate(age[i] * 0.01f, RandomFromSeed(seed[i], 99u))) << i;
}

namespace
{
// Curves and records as older or other writers left them.
struct KeyframeWithoutWeights
{
    float time = 0, value = 0, inSlope = 0, outSlope = 0;
    static const char* GetTypeString() { return "Keyframe"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(time);
        TRANSFER(value);
        TRANSFER(inSlope);
        TRANSFER(outSlope);
    }
};

// A curve made of such keys, without a rotation order. The type string and the field names match
// those of the real curve, which is how the reader pairs the two.
struct CurveWithoutWeightsOrOrder
{
    dynamic_array<KeyframeWithoutWeights> m_Curve;
    int32_t m_PreInfinity = 2;
    int32_t m_PostInfinity = 2;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(m_Curve);
        TRANSFER(m_PreInfinity);
        TRANSFER(m_PostInfinity);
    }
};

// The record in its version 1 layout. Its mode is two bytes wide, so the Align call pads it before
// the floats; dropping the call would shift the fields that follow.
struct VersionOneMinMaxCurve
{
    uint16_t minMaxState = 3;
    float scalar = 4.0f;
    float minScalar = 0.0f;
    AnimationCurve maxCurve{kMemDefault};
    AnimationCurve minCurve{kMemDefault};
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(minMaxState);
        transfer.Align();
        TRANSFER(scalar);
        TRANSFER(minScalar);
        TRANSFER(maxCurve);
        TRANSFER(minCurve);
    }
};

// Describes the stored type in a type tree, writes it and reads the bytes into the target through
// that tree. Fields are matched by description, so the two types may differ in layout.
template <class Stored, class Target> void SafeReadFrom(Stored& stored, Target& target)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadValue(WriteBinary(stored), tree, target);
}
} // namespace

TEST(AnimationCurveStoredFormTest, BinarySizesAndHandLaidLayout)
{
    AnimationCurve two = CurveOf({Key(0.0f, 1.0f, 2.0f, 3.0f), Key(1.0f, 4.0f)});
    const std::vector<uint8_t> bytes = WriteBinary(two);
    // 72 bytes are 4 for the key count, 2 x 28 for the keys and 12 for the three integers that
    // follow. A key is four floats, the weighted mode and two weights.
    ASSERT_EQ(bytes.size(), 72u);
    ByteWriter expected;
    expected.Put<int32_t>(2);
    expected.Put(0.0f).Put(1.0f).Put(2.0f).Put(3.0f).Put<int32_t>(0).Put(kDefaultKeyframeWeight).Put(kDefaultKeyframeWeight);
    expected.Put(1.0f).Put(4.0f).Put(0.0f).Put(0.0f).Put<int32_t>(0).Put(kDefaultKeyframeWeight).Put(kDefaultKeyframeWeight);
    // The two infinity modes and the rotation order close the record. With a key count of 0 before
    // them, they make the 16 bytes of an empty curve.
    expected.Put<int32_t>(2).Put<int32_t>(2).Put<int32_t>(4);
    EXPECT_EQ(bytes, expected.Bytes());

    AnimationCurve empty(kMemDefault);
    EXPECT_EQ(WriteBinary(empty).size(), 16u);

    AnimationCurve read(kMemDefault);
    EXPECT_EQ(ReadBinary(bytes, read), 72u);
    EXPECT_TRUE(AnimationCurve::Equals(&read, &two));
}

TEST(AnimationCurveStoredFormTest, AKeyCountTheBytesCannotHoldReadsAsAnEmptyCurve)
{
    ByteWriter hostile;
    // Announces a million keys of 28 bytes but supplies only 12 bytes. The reader must neither
    // allocate nor read on the strength of that count.
    hostile.Put<int32_t>(1000000).Put(0.0f).Put(1.0f).Put(0.0f);
    // Starts with a key so that the test can tell an emptied curve from an untouched one.
    AnimationCurve curve = CurveOf({Key(0.0f, 3.0f)});
    BytesCache cache(hostile.Bytes());
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, hostile.Bytes().size());
    curve.Transfer(reader);
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_TRUE(reader.GetCachedReader().IsOutOfBounds());
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
}

TEST(AnimationCurveStoredFormTest, MissingWeightsAndRotationOrderKeepTheirDefaults)
{
    CurveWithoutWeightsOrOrder stored;
    KeyframeWithoutWeights key;
    key.time = 0.5f;
    key.value = 2.0f;
    stored.m_Curve.push_back(key);
    AnimationCurve curve(kMemDefault);
    // The tree has no entry for the weights or the rotation order, so the read must leave those
    // members at their defaults instead of taking bytes that belong to other fields.
    SafeReadFrom(stored, curve);
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).value, 2.0f);
    EXPECT_EQ(curve.GetKey(0).weightedMode, 0);
    EXPECT_EQ(curve.GetKey(0).inWeight, kDefaultKeyframeWeight);
    EXPECT_EQ(curve.GetKey(0).outWeight, kDefaultKeyframeWeight);
    EXPECT_EQ(curve.GetRotationOrder(), 4);
    // The read reset the caches: the next evaluation sees the new key.
    EXPECT_EQ(curve.Evaluate(0.1f), 2.0f);
}

TEST(MinMaxCurveStoredFormTest, WritesUnusedCurvesEmptyAndReadsBackWithoutStorage)
{
    MinMaxCurve constant(kMemDefault, kMinMaxCurveScalar, 3.0f);
    const std::vector<uint8_t> bytes = WriteBinary(constant);
    // The two-byte mode padded to 4, two floats, and two empty curves of 16 bytes. Unused curves
    // are written all the same, so the layout does not depend on the mode.
    EXPECT_EQ(bytes.size(), 4u + 8u + 16u + 16u);
    MinMaxCurve read(kMemDefault, kMinMaxCurveScalar, 0.0f);
    EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
    EXPECT_EQ(read.scalar, 3.0f);
    EXPECT_EQ(read.GetMaxStorage(), nullptr);
    EXPECT_EQ(read.GetMinStorage(), nullptr);

    // Both trees list the same fields whatever the mode.
    TypeTree constantTree, curveTree;
    MinMaxCurve curve(kMemDefault, kMinMaxCurveTwoCurves, 1.0f);
    // If the node count changed with the mode, a tree made from one record could not describe the
    // bytes of another.
    BuildTypeTree(constant, constantTree);
    BuildTypeTree(curve, curveTree);
    EXPECT_EQ(constantTree.Nodes().size(), curveTree.Nodes().size());

    // A two-curve record goes through both readers unchanged.
    SetKeys(curve.EditMaxCurve(), {Key(0.0f, 0.0f), Key(0.5f, 1.0f), Key(1.0f, 0.0f)});
    curve.RebuildPolynomialCurves();
    MinMaxCurve binary(kMemDefault), safe(kMemDefault);
    ReadBinary(WriteBinary(curve), binary);
    SafeReadValue(WriteBinary(curve), curveTree, safe);
    for (const MinMaxCurve* copy : {&binary, &safe})
    {
        EXPECT_EQ(copy->minMaxState, kMinMaxCurveTwoCurves);
        // The stored bytes have no room for the ready bit, so both readers must derive the
        // segments again after loading.
        EXPECT_TRUE(copy->IsPolynomialReady());
        EXPECT_TRUE(AnimationCurve::Equals(&copy->GetMaxStorage()->curve, &curve.GetMaxStorage()->curve));
        // A draw of 1 selects the max curve, whose middle key is 1, times the scalar 1.
        EXPECT_FLOAT_EQ(copy->Evaluate(0.5f, 1.0f), 1.0f);
    }
}

// In this version the scalar multiplied the first key of each curve, so the constants must be
// computed on reading: 4 x 0.5 = 2 and 4 x 2 = 8. The stored minScalar of 0 and the second key of
// 9 have no effect, and no curve storage remains.
TEST(MinMaxCurveStoredFormTest, VersionOneTwoConstantsComeFromTheCurvesFirstKeys)
{
    VersionOneMinMaxCurve stored;
    SetKeys(stored.minCurve, {Key(0.0f, 0.5f), Key(1.0f, 9.0f)});
    SetKeys(stored.maxCurve, {Key(0.0f, 2.0f)});
    MinMaxCurve read(kMemDefault);
    SafeReadFrom(stored, read);
    EXPECT_EQ(read.minMaxState, kMinMaxCurveTwoScalars);
    EXPECT_EQ(read.minScalar, 2.0f);
    EXPECT_EQ(read.scalar, 8.0f);
    EXPECT_EQ(read.GetMaxStorage(), nullptr);
}

TEST(AnimationCurveStoredFormTest, TypeTreeNamesVersionsAndHiddenFields)
{
    AnimationCurve curve(kMemDefault);
    TypeTree tree;
    BuildTypeTree(curve, tree);
    const TypeTreeNode& root = tree.Nodes()[0];
    EXPECT_EQ(root.m_Version, 2);
    struct Expected
    {
        const char* name;
        const char* type;
        int32_t byteSize;
    } fields[] = {{"m_PreInfinity", "int", 4}, {"m_PostInfinity", "int", 4}, {"m_RotationOrder", "int", 4}};
    // Nodes are looked up by name, so a missing one would skip its checks unnoticed. The flags and
    // the counter turn that into a failure at the end.
    bool sawCurve = false, sawKey = false;
    int found = 0;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.Next())
    {
        const TypeTreeNode& node = it.GetNode();
        if (std::strcmp(it.Name(), "m_Curve") == 0)
        {
            sawCurve = true;
            EXPECT_STREQ(it.Type(), "vector");
            EXPECT_NE(node.m_MetaFlag & 1u, 0u);
            for (TypeTreeIterator a = it.FirstChild(); !a.IsNull(); a = a.Next())
            {
                EXPECT_STREQ(a.Type(), "Array");
                // The alignment flag sits on the inner Array node and not on the vector around it.
                EXPECT_NE(a.MetaFlags() & 0x4000u, 0u) << "aligned after the keys";
                for (TypeTreeIterator e = a.FirstChild(); !e.IsNull(); e = e.Next())
                    if (std::strcmp(e.Name(), "data") == 0)
                    {
                        sawKey = true;
                        EXPECT_STREQ(e.Type(), "Keyframe");
                        // The key has a version of its own, apart from the curve's 2. Its 28 bytes
                        // are the size the binary layout test counts with.
                        EXPECT_EQ(e.GetNode().m_Version, 3);
                        EXPECT_EQ(e.GetNode().m_ByteSize, 28);
                    }
            }
            // The curve node has been dealt with and is none of the three integer fields below.
            continue;
        }
        for (const Expected& f : fields)
            if (std::strcmp(it.Name(), f.name) == 0)
            {
                ++found;
                EXPECT_STREQ(it.Type(), f.type);
                EXPECT_EQ(node.m_ByteSize, f.byteSize);
                EXPECT_NE(node.m_MetaFlag & 1u, 0u) << f.name;
            }
    }
    EXPECT_TRUE(sawCurve);
    EXPECT_TRUE(sawKey);
    EXPECT_EQ(found, 3);
}
