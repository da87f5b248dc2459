/*
 * Checks how a clip's flat array of sampled floats becomes typed slots (positions, rotations,
 * scales, floats, ints) and how several clips are summed by weight. Binding tables give the place
 * of each slot's first float, with -1 for an unbound slot. The first tests compare the Euler
 * conversion and the polynomial sine with independent maths, and the next ones read single slots
 * with small hand-worked numbers. The accumulation tests then form a chain: reading into a scratch
 * and accumulating it is the reference for the direct path, and the direct path is the reference
 * for the one-pass sum. Those comparisons are made on bytes, so both sides must receive the same
 * inputs in the same order.
 */
#include <cfenv>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/ClipValues.h"
#include "Runtime/Animation/Data/PolynomialSine.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"

using namespace gestalo;

namespace
{
// Quaternion product with w as the real part. It composes rotations so that b acts before a, which
// lets the order test build its expected values without calling the conversion it checks.
float4 Multiply(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// The axis is 0, 1 or 2 and indexes the components from x onwards, which relies on x, y and z
// lying next to each other. An axis of 3 would overwrite the cosine in w.
float4 AxisRotation(int axis, float degrees)
{
    // Dividing by 360 instead of 180 gives the half angle in radians: 90 degrees becomes
    // 0.7853982, whose sine and cosine are both 0.7071068.
    const double half = degrees * 3.14159265358979 / 360.0;
    float4 q(0.0f, 0.0f, 0.0f, float(std::cos(half)));
    (&q.x)[axis] = float(std::sin(half));
    return q;
}

// Compares component by component, so q and -q count as different although they turn a vector
// alike; the sign of the result is therefore pinned too. A tolerance of 0 asks for exact equality.
void ExpectRotation(const float4& actual, const float4& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// A value array and mask of one slot of each kind.
struct OneSlotEach
{
    // Every array below takes its storage from this allocator, so it has to live as long as they
    // do; keeping it in the same object ensures that.
    memory::ChainedAllocator allocator{4096, kMemAnimation};
    ValueArray values;
    ValueArrayMask mask;
    OneSlotEach()
    {
        // The tests index slot 0 directly, so each array needs its one element before use. The
        // mask entries are expected to start out false, which the write-mask test relies on.
        BlobArrayResize(values.m_PositionValues, values.m_PositionCount, allocator, 1);
        BlobArrayResize(values.m_QuaternionValues, values.m_QuaternionCount, allocator, 1);
        BlobArrayResize(values.m_ScaleValues, values.m_ScaleCount, allocator, 1);
        BlobArrayResize(values.m_FloatValues, values.m_FloatCount, allocator, 1);
        BlobArrayResize(values.m_IntValues, values.m_IntCount, allocator, 1);
        BlobArrayResize(mask.m_PositionValues, mask.m_PositionCount, allocator, 1);
        BlobArrayResize(mask.m_QuaternionValues, mask.m_QuaternionCount, allocator, 1);
        BlobArrayResize(mask.m_ScaleValues, mask.m_ScaleCount, allocator, 1);
        BlobArrayResize(mask.m_FloatValues, mask.m_FloatCount, allocator, 1);
        BlobArrayResize(mask.m_IntValues, mask.m_IntCount, allocator, 1);
    }
};
} // namespace

TEST(ClipValues, EulerAnglesGiveTheirRotationInEveryOrder)
{
    for (int order = 0; order < 6; ++order)
    {
        SCOPED_TRACE(order);
        // With two angles at zero their factors are the identity, so all six orders must agree on
        // a single-axis turn. Half of 90 degrees is 45, hence 0.7071068 in x and w.
        ExpectRotation(EulerToQuaternion(90.0f, 0.0f, 0.0f, order), float4(0.7071068f, 0.0f, 0.0f, 0.7071068f));
        ExpectRotation(EulerToQuaternion(0.0f, 0.0f, 0.0f, order), float4(0.0f, 0.0f, 0.0f, 1.0f));
    }
    // Order 0: X first, then Y, then Z (the rightmost factor acts first);
    // order 5: Z, Y, X.
    const float4 x = AxisRotation(0, 23.0f), y = AxisRotation(1, 41.0f), z = AxisRotation(2, -67.0f);
    // Three different non-zero angles make the six products differ, so two swapped orders would
    // show. Read from the rightmost factor, orders 1 to 4 apply X Z Y, Y Z X, Y X Z and Z X Y.
    ExpectRotation(EulerToQuaternion(23.0f, 41.0f, -67.0f, 0), Multiply(z, Multiply(y, x)));
    ExpectRotation(EulerToQuaternion(23.0f, 41.0f, -67.0f, 1), Multiply(y, Multiply(z, x)));
    ExpectRotation(EulerToQuaternion(23.0f, 41.0f, -67.0f, 2), Multiply(x, Multiply(z, y)));
    ExpectRotation(EulerToQuaternion(23.0f, 41.0f, -67.0f, 3), Multiply(z, Multiply(x, y)));
    ExpectRotation(EulerToQuaternion(23.0f, 41.0f, -67.0f, 4), Multiply(y, Multiply(x, z)));
    ExpectRotation(EulerToQuaternion(23.0f, 41.0f, -67.0f, 5), Multiply(x, Multiply(y, z)));
}

TEST(ClipValues, ThePolynomialSineFollowsTheTrueOneAndRadiansMatchDegrees)
{
    // Zero is compared exactly, not within a tolerance, so that an angle of zero adds no rounding
    // error to a rotation.
    EXPECT_EQ(PolynomialCosTurns(0.0f), 1.0f);
    EXPECT_EQ(PolynomialSinTurns(0.0f), 0.0f);
    EXPECT_EQ(PolynomialTan(0.0f), 0.0f);
    const double twoPi = 6.283185307179586;
    // The argument counts whole turns, so 0.25 is a quarter turn with cosine 0 and sine 1. Values
    // such as -1.3 and 2.9 lie beyond one turn and need the wrap: -1.3 turns must give the cosine
    // of -0.3 turns, about -0.309.
    for (const float turns : {-1.3f, -0.5f, -0.25f, -0.1f, 0.03f, 0.125f, 0.2f, 0.25f, 0.37f, 0.5f, 0.75f, 2.9f})
    {
        SCOPED_TRACE(turns);
        EXPECT_NEAR(PolynomialCosTurns(turns), std::cos(twoPi * turns), 3e-7);
        EXPECT_NEAR(PolynomialSinTurns(turns), std::sin(twoPi * turns), 3e-7);
    }
    // The tangent of half angles up to just short of a quarter turn, as the
    // muscle axes take them.
    for (const float radians : {-1.5f, -0.7f, 0.01f, 0.4f, 1.0f, 1.5f})
    {
        SCOPED_TRACE(radians);
        // The allowed error grows with the tangent, because a fixed one would be too strict near
        // the pole. At 1.5 the tangent is about 14.1, which allows about 3e-5; at 0.01 it stays
        // near 2e-6.
        EXPECT_NEAR(PolynomialTan(radians), std::tan(static_cast<double>(radians)), 2e-6 * (1.0 + std::fabs(std::tan(radians))));
    }
    // The argument is roughly 9e-7 below a quarter turn, so the true tangent is near 1.1e6. The
    // two bounds leave about a factor of ten on either side, since a tiny error in the angle
    // changes the result greatly here.
    EXPECT_GT(PolynomialTan(1.5707954f), 1e5f) << "finite and positive just short of the pole";
    EXPECT_LT(PolynomialTan(1.5707954f), 1e7f);
    ExpectRotation(EulerRadiansToQuaternion(1.5707964f, 0.0f, 0.0f, 0), float4(0.7071068f, 0.0f, 0.0f, 0.7071068f));
    const float4 degrees = EulerToQuaternion(23.0f, 41.0f, -67.0f, 3);
    // The factor 0.017453292 is pi / 180. The same three angles go through both entry points,
    // which must agree more closely than the default tolerance of ExpectRotation.
    const float4 radians = EulerRadiansToQuaternion(23.0f * 0.017453292f, 41.0f * 0.017453292f, -67.0f * 0.017453292f, 3);
    EXPECT_NEAR(radians.x, degrees.x, 1e-6f);
    EXPECT_NEAR(radians.y, degrees.y, 1e-6f);
    EXPECT_NEAR(radians.z, degrees.z, 1e-6f);
    EXPECT_NEAR(radians.w, degrees.w, 1e-6f);
}

#if defined(__SSE2__)
// Uses EXPECT_EQ and no tolerance: code that switches between the four-wide and the single version
// must not change its results.
TEST(ClipValues, TheFourWidePolynomialIsTheSingleOneInEachLane)
{
    // Steps of four with four lanes cover each integer from -400 to 403 once, which is about -5.5
    // to 5.5 turns.
    for (int i = -400; i <= 400; i += 4)
    {
        // The aligned load and store below fault on addresses that are not multiples of 16, so
        // both arrays need this alignment. Lane 3 is moved back a quarter turn, where the cosine
        // equals the sine of the unshifted angle, so the lanes do not simply hold neighbouring
        // values.
        alignas(16) float turns[4], wide[4];
        for (int k = 0; k < 4; ++k)
            turns[k] = static_cast<float>(i + k) * 0.0137f - (k == 3 ? 0.25f : 0.0f);
        _mm_store_ps(wide, PolynomialCosTurns4(_mm_load_ps(turns)));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(wide[k], PolynomialCosTurns(turns[k])) << turns[k];
    }
}
#endif

TEST(ClipValues, SampledRotationsAreNormalised)
{
    // A zero quaternion has no direction to keep and dividing by its length would give NaN, so the
    // expected result is the identity. The second one has length 2 and must come back at length 1.
    const float zero[4] = {0, 0, 0, 0};
    const float doubled[4] = {0, 0, 0, 2};
    ExpectRotation(NormalizedClipRotation(zero), float4(0, 0, 0, 1), 0.0f);
    ExpectRotation(NormalizedClipRotation(doubled), float4(0, 0, 0, 1), 0.0f);
}

TEST(ClipValues, ReadClipValuesFillsBoundAndDefaultSlots)
{
    OneSlotEach result;
    // Clip values: position 0..2, rotation 3..6 (zero), scale 7..9, float 10, int 11.
    const float clip[12] = {1, 2, 3, 0, 0, 0, 0, 4, 5, 6, 0.5f, 2.0f};
    // Each index names the first float of its slot, so a position at 0 uses floats 0 to 2 and a
    // scale at 7 uses 7 to 9. The rotation has both a quaternion and an Euler table, and -1 in one
    // leaves it to the other.
    const int16_t position = 0, quaternion = 3, none = -1, scale = 7, floatIndex = 10, intIndex = 11;
    const uint16_t lookup = 1;
    const int32_t table[4] = {10, 20, 30, 40};
    // The bindings hold pointers to the tables, not the tables themselves, so the locals above
    // must outlive each read and a later case only has to swap a pointer.
    ClipValueBindings bindings;
    bindings.positionIndex = &position;
    bindings.quaternionIndex = &quaternion;
    bindings.eulerIndex = &none;
    bindings.scaleIndex = &scale;
    bindings.floatIndex = &floatIndex;
    bindings.intIndex = &intIndex;
    bindings.intLookupFlag = &lookup;
    bindings.lookupTable = reinterpret_cast<const uint8_t*>(table);
    // No defaults are passed: every slot is bound one way or another, so none has to fall back on
    // them. The last null means that no write mask holds a slot back.
    ReadClipValues(nullptr, clip, bindings, 4, result.values, result.mask, false, nullptr);
    EXPECT_EQ(result.values.m_PositionValues[0].z, 3.0f);
    EXPECT_EQ(result.values.m_PositionValues[0].w, 0.0f);
    // The clip's rotation is all zeros, so this also shows that the read normalises as
    // NormalizedClipRotation does.
    ExpectRotation(result.values.m_QuaternionValues[0], float4(0, 0, 0, 1), 0.0f);
    EXPECT_EQ(result.values.m_ScaleValues[0].x, 4.0f);
    EXPECT_EQ(result.values.m_FloatValues[0], 0.5f);
    // Value 2.0 with stride 4 is the third entry.
    EXPECT_EQ(result.values.m_IntValues[0], 30);
    // The default flag passed above is false, yet these marks are true: the flag applies to
    // unbound slots, while a bound slot is marked as written regardless.
    EXPECT_TRUE(result.mask.m_FloatValues[0]);
    EXPECT_TRUE(result.mask.m_IntValues[0]);

    // Without the lookup flag the value converts toward zero.
    const uint16_t noLookup = 0;
    // The lookup table stays bound, so the flag alone decides how the value is taken. Truncation
    // turns -2.7 into -2, where rounding to the nearest or downwards would give -3.
    bindings.intLookupFlag = &noLookup;
    const float clip2[12] = {1, 2, 3, 0, 0, 0, 2, 4, 5, 6, 0.5f, -2.7f};
    ReadClipValues(nullptr, clip2, bindings, 4, result.values, result.mask, false, nullptr);
    EXPECT_EQ(result.values.m_IntValues[0], -2);
    ExpectRotation(result.values.m_QuaternionValues[0], float4(0, 0, 0, 1), 0.0f);

    // An Euler-bound rotation.
    bindings.quaternionIndex = &none;
    // The Euler index equals the position index, so both slots read floats 0 to 2. The floats 90,
    // 0, 0 are degrees here and give the quarter turn about X.
    const int16_t euler = 0, order = 0;
    bindings.eulerIndex = &euler;
    bindings.rotationOrder = &order;
    const float clip3[12] = {90, 0, 0, 0, 0, 0, 0, 4, 5, 6, 0.5f, 1.0f};
    ReadClipValues(nullptr, clip3, bindings, 4, result.values, result.mask, false, nullptr);
    ExpectRotation(result.values.m_QuaternionValues[0], float4(0.7071068f, 0, 0, 0.7071068f));
}

TEST(ClipValues, AFalseWriteMaskEntryKeepsValueAndMask)
{
    OneSlotEach result;
    OneSlotEach write; // its mask: everything false
    const float clip[1] = {9.0f};
    const int16_t floatIndex = 0;
    ClipValueBindings bindings;
    bindings.floatIndex = &floatIndex;
    // The old 3 and false differ from what a write would leave, 9 and true, so either one slipping
    // through would show.
    result.values.m_FloatValues[0] = 3.0f;
    result.mask.m_FloatValues[0] = false;
    ReadClipValues(nullptr, clip, bindings, 4, result.values, result.mask, true, &write.mask);
    EXPECT_EQ(result.values.m_FloatValues[0], 3.0f);
    EXPECT_FALSE(result.mask.m_FloatValues[0]);
    // The position, unbound and not written, is left too.
    EXPECT_FALSE(result.mask.m_PositionValues[0]);

    // Unbound slots take the defaults and the default flag.
    OneSlotEach defaults;
    // The position has no table at all, which counts as unbound. Once the write mask lets it
    // through it must take 7, 8, 9 from the defaults and its mark from the default flag, true in
    // this call.
    defaults.values.m_PositionValues[0] = float3(7, 8, 9);
    write.mask.m_PositionValues[0] = true;
    write.mask.m_FloatValues[0] = true;
    ReadClipValues(&defaults.values, clip, bindings, 4, result.values, result.mask, true, &write.mask);
    EXPECT_EQ(result.values.m_PositionValues[0].y, 8.0f);
    EXPECT_TRUE(result.mask.m_PositionValues[0]);
    EXPECT_EQ(result.values.m_FloatValues[0], 9.0f);
}

TEST(ClipValues, DeltaValuesComeFromTheConstant)
{
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator);
    BlobArrayResize(constant->m_ValueArrayDelta, constant->m_ValueArrayCount, allocator, 4);
    // Entry k holds start k and stop k + 10, so each expected number reveals which entry and which
    // side it came from.
    for (uint32_t k = 0; k < 4; ++k)
        constant->m_ValueArrayDelta[k] = {float(k), float(k) + 10.0f};
    OneSlotEach start, stop, reference;
    OneSlotEach mask;
    // The mask selects the slots to read; the position and the float are the two that have a
    // binding here.
    mask.mask.m_PositionValues[0] = true;
    mask.mask.m_FloatValues[0] = true;
    // The position spans entries 0 to 2, so its start y is 1 and its stop z is 2 + 10 = 12. The
    // float sits in entry 3, giving start 3 and stop 13.
    const int16_t position = 0, floatIndex = 3;
    ClipValueBindings bindings;
    bindings.positionIndex = &position;
    bindings.floatIndex = &floatIndex;
    ReadClipDeltaValues(*constant, bindings, mask.mask, start.values, stop.values, reference.values);
    EXPECT_EQ(start.values.m_PositionValues[0].y, 1.0f);
    EXPECT_EQ(stop.values.m_PositionValues[0].z, 12.0f);
    // No reference pose: the start value.
    EXPECT_EQ(reference.values.m_FloatValues[0], 3.0f);
    EXPECT_EQ(stop.values.m_FloatValues[0], 13.0f);

    xform s, e, r;
    // Only the first of the three indices names a slot; the two -1s leave rotation and scale
    // without one. The stop translation comes from the position slot, x = 0 + 10, while rotation
    // and scale must still have a w of 1.
    ReadClipRootDeltaTransforms(0, -1, -1, *constant, bindings, mask.mask, s, e, r);
    EXPECT_EQ(e.t.x, 10.0f);
    EXPECT_EQ(s.q.w, 1.0f);
    EXPECT_EQ(s.s.w, 1.0f);
}

namespace
{
// Three slots of each kind; per kind one slot bound, one bound another way
// (a quaternion beside Euler angles, a lookup int beside a plain one) and one
// unbound, so that each slot takes a different rule.
struct ThreeSlotsEach
{
    // Has to be declared before the constant, because members are initialised in declaration order
    // and the constant's initialiser already allocates from it.
    blobtest::CountingAllocator allocator;
    ValueArrayConstant* constant = blobtest::MakeConstant(
        allocator, {{1, kPositionValue, 0}, {2, kPositionValue, 1}, {3, kPositionValue, 2}, {4, kRotationValue, 0}, {5, kRotationValue, 1},
                    {6, kRotationValue, 2}, {7, kScaleValue, 0}, {8, kScaleValue, 1}, {9, kScaleValue, 2}, {10, kFloatValue, 0},
                    {11, kFloatValue, 1}, {12, kFloatValue, 2}, {13, kIntValue, 0}, {14, kIntValue, 1}, {15, kIntValue, 2}});
    // Together the tables divide a clip of 23 floats without overlap: positions at 0 and 3, the
    // quaternion at 6 to 9, Euler angles at 10 to 12, scales at 13 and 16, floats at 19 and 20,
    // ints at 21 and 22.
    const int16_t positions[3] = {0, -1, 3};
    const int16_t quaternions[3] = {6, -1, -1};
    const int16_t eulers[3] = {-1, 10, -1};
    // Only slot 1 has Euler angles, so only its order matters. Order 4 applies Z, X, Y, so code
    // that ignored the table and used order 0 would give another rotation.
    const int16_t orders[3] = {0, 4, 0};
    const int16_t scales[3] = {-1, 13, 16};
    const int16_t floats[3] = {19, -1, 20};
    const int16_t ints[3] = {21, 22, -1};
    // Slot 0 goes through the table, so a clip value of 1 becomes 41 and 2 becomes 42. Slot 1 is
    // converted directly.
    const uint16_t lookups[3] = {1, 0, 0};
    const int32_t table[4] = {40, 41, 42, 43};
    // Points at the arrays of this very object. A copied fixture would still refer to the tables
    // of the one it was copied from.
    ClipValueBindings bindings;

    ThreeSlotsEach()
    {
        bindings.positionIndex = positions;
        bindings.quaternionIndex = quaternions;
        bindings.eulerIndex = eulers;
        bindings.rotationOrder = orders;
        bindings.scaleIndex = scales;
        bindings.floatIndex = floats;
        bindings.intIndex = ints;
        bindings.intLookupFlag = lookups;
        bindings.lookupTable = reinterpret_cast<const uint8_t*>(table);
    }
    // Each call makes a new array with the layout of the constant. The byte comparisons include
    // slots that no input reaches, so two new arrays must start with equal contents.
    ValueArray* Values() { return CreateValueArray(constant, allocator); }
    // Values with a default of its own in every slot.
    ValueArray* Defaults()
    {
        ValueArray* defaults = Values();
        for (uint32_t i = 0; i < 3; ++i)
        {
            // The fourth component is not zero, so a path that drops it or replaces it shows up in
            // the byte comparison.
            defaults->m_PositionValues[i] = float3(5.0f + float(i), -1.0f, 0.5f, 0.25f);
            // Has length 1 but a negative w, opposite to the identity, so the sum's handling of
            // quaternion signs is exercised by defaults as well as by clip values.
            defaults->m_QuaternionValues[i] = float4(0.0f, 0.6f, 0.0f, -0.8f);
            defaults->m_ScaleValues[i] = float3(1.5f, 1.5f, 1.5f, 0.0f);
            defaults->m_FloatValues[i] = 7.0f + float(i);
            defaults->m_IntValues[i] = 3 + int32_t(i);
        }
        return defaults;
    }
    ValueArrayMask* Mask() { return CreateValueArrayMask(constant, allocator); }
    ValueArrayWeights* Weights() { return CreateValueArrayWeights(constant, allocator); }
};

// The clip's values for one input: odd thirds, a quaternion of length 2 and
// against the identity's hemisphere for the second input.
void FillClip(float* clip, int input)
{
    // Thirds have no exact binary form, so a different order of multiplying and adding is likely
    // to change the last bit and be noticed. The caller's array must hold at least 23 floats.
    for (int k = 0; k < 23; ++k)
        clip[k] = float(k + 1) / 3.0f + float(input);
    const float q[4] = {0.2f, -0.4f, 1.0f, input == 0 ? 1.6f : -1.6f};
    std::memcpy(clip + 6, q, sizeof(q));
    // These two replace the ramp at the int slots. The lookup value is a whole number, 1 or 2 for
    // the two inputs, and the plain one is -2.7 or -3.7, which truncates to -2 or -3.
    clip[21] = float(input + 1);
    clip[22] = -2.7f - float(input);
}

// Stricter than comparing floats with ==: 0 and -0 differ here, while NaNs with equal bits match.
// A count of zero returns before memcmp, so empty arrays need no valid pointer.
template <class T> bool SameBytes(const T* a, const T* b, uint32_t count)
{
    return count == 0 || std::memcmp(a, b, sizeof(T) * count) == 0;
}

// The three slots of every kind of two sums (values, touched marks and
// weight sums) hold the same bytes.
void ExpectSameSums(const ValueArray& expected, const ValueArrayMask& expectedTouched, const ValueArrayWeights& expectedWeights,
                    const ValueArray& actual, const ValueArrayMask& actualTouched, const ValueArrayWeights& actualWeights)
{
    EXPECT_TRUE(SameBytes(expected.m_PositionValues.Get(), actual.m_PositionValues.Get(), 3));
    EXPECT_TRUE(SameBytes(expected.m_QuaternionValues.Get(), actual.m_QuaternionValues.Get(), 3));
    EXPECT_TRUE(SameBytes(expected.m_ScaleValues.Get(), actual.m_ScaleValues.Get(), 3));
    EXPECT_TRUE(SameBytes(expected.m_FloatValues.Get(), actual.m_FloatValues.Get(), 3));
    EXPECT_TRUE(SameBytes(expected.m_IntValues.Get(), actual.m_IntValues.Get(), 3));
    // Pointers to members let one check run over all five arrays of the struct; a new kind of slot
    // would have to be added to both lists and to the values above.
    for (auto section : {&ValueArrayMask::m_PositionValues, &ValueArrayMask::m_QuaternionValues, &ValueArrayMask::m_ScaleValues,
                         &ValueArrayMask::m_FloatValues, &ValueArrayMask::m_IntValues})
        EXPECT_TRUE(SameBytes((expectedTouched.*section).Get(), (actualTouched.*section).Get(), 3));
    for (auto section : {&ValueArrayWeights::m_PositionValues, &ValueArrayWeights::m_QuaternionValues, &ValueArrayWeights::m_ScaleValues,
                         &ValueArrayWeights::m_FloatValues, &ValueArrayWeights::m_IntValues})
        EXPECT_TRUE(SameBytes((expectedWeights.*section).Get(), (actualWeights.*section).Get(), 3));
}
} // namespace

TEST(ClipValues, AccumulatingStraightIntoTheSumsGivesTheBitsOfReadingIntoAScratchAndAccumulatingIt)
{
    struct Case
    {
        const char* name;
        // The mark an unbound slot receives. With false, the scratch route skips the slot when it
        // accumulates, and the direct route has to skip it in the same way.
        bool defaultFlag;
        // The destination already holds a first input's sums.
        bool afterAnotherInput;
        float weights[2];
    };
    const Case cases[] = {
        {"unbound slots take the defaults", true, false, {0.3f, 0.45f}},
        {"unbound slots are left out", false, false, {0.3f, 0.45f}},
        {"added to the sums of an earlier input", true, true, {0.7f, 0.1f}},
        {"left out after an earlier input", false, true, {0.25f, 0.6f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ThreeSlotsEach f;
        ValueArray* defaults = f.Defaults();
        ValueArray* scratch = f.Values();
        ValueArrayMask* scratchMask = f.Mask();
        ValueArray* expected = f.Values();
        ValueArrayMask* expectedTouched = f.Mask();
        ValueArrayWeights* expectedWeights = f.Weights();
        ValueArray* actual = f.Values();
        ValueArrayMask* actualTouched = f.Mask();
        ValueArrayWeights* actualWeights = f.Weights();
        ValueArrayMask* every = f.Mask();
        // Nothing is held back, because the direct function takes no write mask and could not
        // reproduce one.
        ValueArrayMaskSetAll(*every, true);
        if (c.afterAnotherInput)
        {
            ValueArray* earlier = f.Values();
            for (uint32_t i = 0; i < 3; ++i)
            {
                earlier->m_PositionValues[i] = float3(-2.0f, 4.0f, float(i), 0.0f);
                earlier->m_QuaternionValues[i] = float4(0.0f, 0.0f, -0.6f, 0.8f);
                earlier->m_FloatValues[i] = -3.0f;
                earlier->m_IntValues[i] = 9;
            }
            // Both destinations get the earlier input through the same function, so they start
            // with equal bytes and any later difference comes from the two routes under
            // comparison.
            ValueArrayAccumulate(*earlier, *every, *expected, *expectedTouched, *expectedWeights, 0.2f);
            ValueArrayAccumulate(*earlier, *every, *actual, *actualTouched, *actualWeights, 0.2f);
        }
        for (int input = 0; input < 2; ++input)
        {
            float clip[23];
            FillClip(clip, input);
            // The reference route overwrites the scratch and its mask for each input, then adds
            // them to the sums. The direct route below does both at once with the same weight.
            ReadClipValues(defaults, clip, f.bindings, 4, *scratch, *scratchMask, c.defaultFlag, every);
            ValueArrayAccumulate(*scratch, *scratchMask, *expected, *expectedTouched, *expectedWeights, c.weights[input]);
            ASSERT_TRUE(AccumulateClipValues(*defaults, clip, f.bindings, 4, c.defaultFlag, *actual, *actualTouched, *actualWeights,
                                             c.weights[input]));
        }
        // Each rule reached a slot (the sums are not trivially equal).
        EXPECT_EQ(actualTouched->m_PositionValues[1], c.defaultFlag || c.afterAnotherInput);
        EXPECT_NE(actual->m_QuaternionValues[1].y, 0.0f);
        // The lookup int of the heaviest input: table entries 41 and 42.
        const int32_t heaviest = c.weights[1] > c.weights[0] && c.weights[1] > 0.2f ? 42 : c.weights[0] > 0.2f ? 41 : 9;
        EXPECT_EQ(actual->m_IntValues[0], heaviest);
        ExpectSameSums(*expected, *expectedTouched, *expectedWeights, *actual, *actualTouched, *actualWeights);
    }
}

TEST(ClipValues, SummingSeveralClipsInOnePassGivesTheBitsOfAccumulatingThemOneAfterAnother)
{
    struct Case
    {
        const char* name;
        // Two of the counts, 11 and 19, are larger than one pass takes, so the sums must also
        // carry over correctly from one group of clips to the next.
        uint32_t clips;
        // Every position and scale slot bound in every clip (no slot falls
        // back on the defaults).
        bool everySlotBound;
        // The destination already holds an earlier input's sums, in every
        // slot or in the first slot of each kind only.
        int earlierSlots;
        // Each clip its own copy of the tables, or every other clip tables
        // of other slots.
        enum
        {
            kShared,
            kCopies,
            kOthers
        } tables = kShared;
        // The position and scale tables' summaries: none (tables made by
        // hand), each table's own, each table's own with equal tables
        // linked to the first as the binding set links them, or the second
        // clip's copied from the first's bindings before its tables changed.
        enum
        {
            kNoSummaries,
            kOwnSummaries,
            kLinkedSummaries,
            kCopiedSummaries
        } summaries = kNoSummaries;
    };
    // Trailing fields left out keep their initialisers, so a short row means one shared set of
    // tables without summaries.
    const Case cases[] = {
        {"one clip", 1, false, 0},
        {"three clips, unbound slots", 3, false, 0},
        {"three clips, every slot bound", 3, true, 0},
        {"every slot bound, after an earlier input", 4, true, 3},
        {"every slot bound, some slots written before", 4, true, 1},
        {"unbound slots, some slots written before", 5, false, 1},
        {"more clips than one pass takes", 11, false, 3},
        {"more clips than one pass takes, every slot bound", 19, true, 1},
        {"every slot bound, tables of equal slots", 4, true, 0, Case::kCopies},
        {"every slot bound, tables of other slots", 4, true, 0, Case::kOthers},
        {"unbound slots, tables of other slots", 4, false, 0, Case::kOthers},
        {"two clips, every slot bound", 2, true, 0},
        {"six clips, every slot bound, tables of equal slots", 6, true, 0, Case::kCopies},
        {"seven clips, linked summaries", 7, true, 0, Case::kCopies, Case::kLinkedSummaries},
        {"summaries, unbound slots", 3, false, 0, Case::kShared, Case::kOwnSummaries},
        {"summaries, one table", 3, true, 0, Case::kShared, Case::kOwnSummaries},
        {"summaries, some slots written before", 4, true, 1, Case::kShared, Case::kOwnSummaries},
        {"linked summaries, tables of equal slots", 4, true, 0, Case::kCopies, Case::kLinkedSummaries},
        {"linked summaries, more clips than one pass takes", 19, true, 1, Case::kCopies, Case::kLinkedSummaries},
        {"summaries not linked, tables of equal slots", 4, true, 0, Case::kCopies, Case::kOwnSummaries},
        {"summaries, tables of other slots", 4, true, 0, Case::kOthers, Case::kOwnSummaries},
        {"summaries of the tables before, tables of other slots", 4, true, 0, Case::kOthers, Case::kCopiedSummaries},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ThreeSlotsEach f;
        // The slots are not in ascending order of their floats and the ranges overlap those of
        // other kinds, so code that assumes neighbouring slots have neighbouring values would
        // fail. The highest index, 16, ends at float 18.
        const int16_t boundPositions[3] = {0, 16, 3};
        const int16_t boundScales[3] = {13, 9, 16};
        ClipValueBindings bindings = f.bindings;
        if (c.everySlotBound)
        {
            bindings.positionIndex = boundPositions;
            bindings.scaleIndex = boundScales;
        }
        // Same numbers at another address: code that compares only table pointers sees different
        // tables, while code that compares contents sees equal ones. They are filled after the
        // choice above so that they match the tables in use.
        int16_t copies[2][3];
        std::memcpy(copies[0], bindings.positionIndex, sizeof(copies[0]));
        std::memcpy(copies[1], bindings.scaleIndex, sizeof(copies[1]));
        // Without full binding the third slot is -1, so a slot bound in one clip is unbound in the
        // next and the rule cannot be chosen once for all clips.
        const int16_t otherPositions[3] = {16, 3, c.everySlotBound ? int16_t(0) : int16_t(-1)};
        const int16_t otherScales[3] = {9, 16, 13};
        if (c.summaries != Case::kNoSummaries)
        {
            bindings.positionSummary = SummarizeClipVectorTable(bindings.positionIndex, 3);
            bindings.scaleSummary = SummarizeClipVectorTable(bindings.scaleIndex, 3);
        }
        // Copied after the summaries are set, so the second bindings start with those of the
        // first. If they are not recomputed below, they describe tables the second clip no longer
        // uses, which is the copied-summaries case; the sum must still be right.
        ClipValueBindings second = bindings;
        if (c.tables == Case::kCopies)
        {
            second.positionIndex = copies[0];
            second.scaleIndex = copies[1];
        }
        else if (c.tables == Case::kOthers)
        {
            second.positionIndex = otherPositions;
            second.scaleIndex = otherScales;
        }
        if (c.summaries == Case::kOwnSummaries || c.summaries == Case::kLinkedSummaries)
        {
            second.positionSummary = SummarizeClipVectorTable(second.positionIndex, 3);
            second.scaleSummary = SummarizeClipVectorTable(second.scaleIndex, 3);
        }
        if (c.summaries == Case::kLinkedSummaries)
        {
            // A link claims that both tables hold equal indices. The rows that ask for links all
            // use copied tables, so the claim is true in each of them.
            second.positionSummary.sameAs = bindings.positionIndex;
            second.scaleSummary.sameAs = bindings.scaleIndex;
        }
        ValueArray* defaults = f.Defaults();
        // A second set of fallback values, different from the defaults, so that using one clip's
        // fallback for another clip changes the sums.
        ValueArray* kept = f.Values();
        for (uint32_t i = 0; i < 3; ++i)
        {
            kept->m_PositionValues[i] = float3(-0.5f, 2.0f + float(i), 1.25f, 0.0f);
            kept->m_QuaternionValues[i] = float4(0.0f, 0.0f, 0.8f, -0.6f);
            kept->m_ScaleValues[i] = float3(0.75f, 2.5f, 1.0f, 0.0f);
            kept->m_FloatValues[i] = -4.0f - float(i);
            kept->m_IntValues[i] = 11 - int32_t(i);
        }
        ValueArray* expected = f.Values();
        ValueArrayMask* expectedTouched = f.Mask();
        ValueArrayWeights* expectedWeights = f.Weights();
        ValueArray* actual = f.Values();
        ValueArrayMask* actualTouched = f.Mask();
        ValueArrayWeights* actualWeights = f.Weights();
        if (c.earlierSlots != 0)
        {
            ValueArray* earlier = f.Values();
            ValueArrayMask* written = f.Mask();
            for (uint32_t i = 0; i < 3; ++i)
            {
                earlier->m_PositionValues[i] = float3(-2.0f, 4.0f, float(i), 0.0f);
                earlier->m_QuaternionValues[i] = float4(0.0f, 0.0f, -0.6f, 0.8f);
                earlier->m_ScaleValues[i] = float3(2.0f, 0.5f, float(i), 0.0f);
                earlier->m_FloatValues[i] = -3.0f;
                earlier->m_IntValues[i] = 9;
            }
            // Has to come before the first slots are set, since it overwrites the whole mask. With
            // 3 everything is written; with 1 only slot 0 of each kind, so later clips meet both
            // used and fresh slots within one kind.
            ValueArrayMaskSetAll(*written, c.earlierSlots == 3);
            written->m_PositionValues[0] = written->m_QuaternionValues[0] = written->m_ScaleValues[0] = true;
            written->m_FloatValues[0] = written->m_IntValues[0] = true;
            ValueArrayAccumulate(*earlier, *written, *expected, *expectedTouched, *expectedWeights, 0.2f);
            ValueArrayAccumulate(*earlier, *written, *actual, *actualTouched, *actualWeights, 0.2f);
        }
        // Each clip its own values, weight and default rule; every third
        // fills its unbound slots from kept values.
        std::vector<std::vector<float>> clipValues(c.clips, std::vector<float>(23));
        // Each entry keeps a raw pointer into clipValues. Both vectors get their full size here
        // and do not grow afterwards, so the pointers stay valid until the sum is done.
        std::vector<ClipValueSums> sums(c.clips);
        for (uint32_t k = 0; k < c.clips; ++k)
        {
            FillClip(clipValues[k].data(), int(k % 2));
            // The two patterns of FillClip alternate, so a shift that grows with k keeps clips of
            // the same pattern apart.
            for (float& value : clipValues[k])
                value += 0.37f * float(k);
            sums[k].defaults = k % 3 == 2 ? kept : defaults;
            sums[k].clipValues = clipValues[k].data();
            // Odd clips use the second bindings, so neighbours in a pass differ in tables whenever
            // the case asks for it.
            sums[k].bindings = k % 2 == 1 ? &second : &bindings;
            // Gives 0.05, 0.27, 0.49, 0.16, 0.38 and then repeats. The heaviest clip is neither
            // first nor last among the first five, and from ten clips on there are ties for the
            // largest weight, so the choice of ints is tested for both.
            sums[k].weight = 0.05f + 0.11f * float((k * 7) % 5);
            sums[k].defaultFlag = k % 4 != 1;
            // The reference adds the clips one at a time in array order. The single pass must keep
            // that order for each slot, because floating-point addition in another order can round
            // differently.
            ASSERT_TRUE(AccumulateClipValues(*sums[k].defaults, sums[k].clipValues, *sums[k].bindings, 4, sums[k].defaultFlag, *expected,
                                             *expectedTouched, *expectedWeights, sums[k].weight));
        }
        AccumulateClipValuesInOnePass(sums.data(), c.clips, 4, *actual, *actualTouched, *actualWeights);

        // The sums are not trivially equal: clips reached every slot.
        EXPECT_TRUE(actualTouched->m_PositionValues[2]);
        EXPECT_NE(actual->m_PositionValues[2].x, 0.0f);
        ExpectSameSums(*expected, *expectedTouched, *expectedWeights, *actual, *actualTouched, *actualWeights);
    }
}

TEST(ClipValues, SummingInOnePassReadsNothingPastTheHighestSlotsValues)
{
    // Position and scale slots only, the highest slot's values last in each
    // clip's values and a signalling NaN after them: a product made of it
    // would raise the invalid-operation flag.
    ThreeSlotsEach f;
    const int16_t positions[3] = {0, 16, 3};
    const int16_t scales[3] = {13, 9, 16};
    ClipValueBindings bindings;
    bindings.positionIndex = positions;
    bindings.scaleIndex = scales;
    // The run without summaries has to come first: the bindings are shared by both runs and
    // nothing clears the summaries once they are set.
    for (bool summaries : {false, true})
    {
        SCOPED_TRACE(summaries ? "summaries" : "no summaries");
        if (summaries)
        {
            bindings.positionSummary = SummarizeClipVectorTable(positions, 3);
            bindings.scaleSummary = SummarizeClipVectorTable(scales, 3);
        }
        ValueArray* defaults = f.Defaults();
        ValueArray* expected = f.Values();
        ValueArrayMask* expectedTouched = f.Mask();
        ValueArrayWeights* expectedWeights = f.Weights();
        ValueArray* actual = f.Values();
        ValueArrayMask* actualTouched = f.Mask();
        ValueArrayWeights* actualWeights = f.Weights();
        constexpr uint32_t kClips = 3;
        // The highest slot uses floats 16 to 18, so float 19 is the first one past it. Loading
        // four floats from 16 would pick it up in the fourth lane, which does no harm until it is
        // used in arithmetic.
        std::vector<std::vector<float>> clipValues(kClips, std::vector<float>(20));
        std::vector<ClipValueSums> sums(kClips);
        const uint32_t signalling = 0x7fa00000u;
        for (uint32_t k = 0; k < kClips; ++k)
        {
            for (uint32_t v = 0; v < 19; ++v)
                clipValues[k][v] = float(v + 1) / 3.0f + float(k);
            // Copies the bits instead of assigning a float, since passing the value through a
            // floating-point operation could quieten the NaN and then it would raise nothing.
            std::memcpy(&clipValues[k][19], &signalling, sizeof(float));
            sums[k] = ClipValueSums{defaults, clipValues[k].data(), &bindings, 0.2f + 0.1f * float(k), true};
            ASSERT_TRUE(AccumulateClipValues(*defaults, clipValues[k].data(), bindings, 4, true, *expected, *expectedTouched,
                                             *expectedWeights, sums[k].weight));
        }
        // The flags are sticky, so whatever the reference calls raised is cleared first. Only the
        // single pass runs between here and the test of the flag.
        std::feclearexcept(FE_INVALID);
        AccumulateClipValuesInOnePass(sums.data(), kClips, 4, *actual, *actualTouched, *actualWeights);
        EXPECT_FALSE(std::fetestexcept(FE_INVALID));
        // Scale slot 2 is the one at float 16, right before the NaN, so this confirms that the
        // critical slot was really summed.
        EXPECT_TRUE(actualTouched->m_ScaleValues[2]);
        ExpectSameSums(*expected, *expectedTouched, *expectedWeights, *actual, *actualTouched, *actualWeights);
    }
}

TEST(ClipValues, StraightAccumulationOnlyWhereEverySlotMayBeWrittenAndHasADefault)
{
    ThreeSlotsEach f;
    ValueArray* values = f.Values();
    ValueArrayMask* write = f.Mask();
    // No mask at all means that nothing is held back, whereas a new mask is false everywhere and
    // holds back every slot.
    EXPECT_TRUE(ValueArrayMaskLetsEverySlotThrough(nullptr, *values));
    EXPECT_FALSE(ValueArrayMaskLetsEverySlotThrough(write, *values));
    ValueArrayMaskSetAll(*write, true);
    EXPECT_TRUE(ValueArrayMaskLetsEverySlotThrough(write, *values));
    // Ints are always written; one held-back slot of any other kind is enough.
    write->m_IntValues[1] = false;
    EXPECT_TRUE(ValueArrayMaskLetsEverySlotThrough(write, *values));
    // Each pass clears one slot of one kind and sets it again, so the refusal is due to that kind
    // alone. The last slot is used, which a check of only the first would miss.
    for (OffsetPtr<bool> ValueArrayMask::*section : {&ValueArrayMask::m_PositionValues, &ValueArrayMask::m_QuaternionValues,
                                                       &ValueArrayMask::m_ScaleValues, &ValueArrayMask::m_FloatValues})
    {
        (write->*section)[2] = false;
        EXPECT_FALSE(ValueArrayMaskLetsEverySlotThrough(write, *values));
        (write->*section)[2] = true;
    }

    // Defaults with fewer slots than the destination: nothing is touched.
    ValueArrayConstant* shorter = blobtest::MakeConstant(f.allocator, {{1, kPositionValue, 0}, {2, kPositionValue, 1}, {3, kPositionValue, 2},
                                                                      {4, kRotationValue, 2}, {7, kScaleValue, 2}, {10, kFloatValue, 1},
                                                                      {13, kIntValue, 2}});
    // The float slots here stop at index 1, while the destination also has a slot 2 that would
    // find no default.
    ValueArray* defaults = CreateValueArray(shorter, f.allocator);
    ValueArrayMask* touched = f.Mask();
    ValueArrayWeights* weights = f.Weights();
    float clip[23];
    FillClip(clip, 0);
    // The positions have all three defaults and still must stay untouched, so the counts of every
    // kind have to be checked before the first write. A caller that gets false can then take the
    // scratch route with its sums intact.
    EXPECT_FALSE(AccumulateClipValues(*defaults, clip, f.bindings, 4, true, *values, *touched, *weights, 0.5f));
    EXPECT_FALSE(touched->m_PositionValues[0]);
    EXPECT_EQ(weights->m_PositionValues[0], 0.0f);
}
