/*
 * Checks blending of value arrays, their masks and the quaternion helpers against results worked
 * out by hand. One constant gives the layout for all arrays of a fixture, and each table case runs
 * on its own fixture, so weights and touched flags build up within a case and end with it. The
 * usual path is accumulate, which adds weighted values and records their weights, then complete,
 * which fills the missing weight from defaults and normalises rotations. Layering, subtraction and
 * differences use the same arrays. Later tests hold the single-transform calls against the
 * whole-array ones and chain mask operations, each step starting from the last result.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/BlobMath.h"
#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Data/ValueArray.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// Sine and cosine of 45 degrees, half the angle of a quarter turn, which is what a quaternion
// stores.
const float kHalfRoot2 = std::sqrt(0.5f);

// One value of each blended kind: position, rotation, scale, float, integer.
struct BlendFixture
{
    // Stands first because members are initialised in declaration order and the initialisers below
    // allocate from it.
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant(
        allocator, {{1, kPositionValue, 0}, {2, kRotationValue, 0}, {3, kScaleValue, 0}, {4, kFloatValue, 0}, {5, kIntValue, 0}});
    // The arrays start at each kind's default, which cases rely on for whatever they leave unset:
    // zero for positions, floats and integers, one for scales and the identity for rotations.
    ValueArray* source = CreateValueArray(constant, allocator);
    ValueArray* second = CreateValueArray(constant, allocator);
    ValueArray* base = CreateValueArray(constant, allocator);
    ValueArray* destination = CreateValueArray(constant, allocator);
    ValueArray* defaults = CreateValueArray(constant, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
    // Starts clear and is handed from call to call, so a second blend in a case can tell what the
    // first one wrote.
    ValueArrayMask* touched = CreateValueArrayMask(constant, allocator);
    // Starts at zero and records a weight per value, from which completing works out the share
    // left for the defaults.
    ValueArrayWeights* weights = CreateValueArrayWeights(constant, allocator);

    // A new mask is all clear, and the operations skip values whose entry is clear, so without
    // this the cases would have no effect.
    BlendFixture() { ValueArrayMaskSetAll(*mask, true); }
    float4& Position(ValueArray* values) { return values->m_PositionValues[0]; }
    float4& Rotation(ValueArray* values) { return values->m_QuaternionValues[0]; }
    float& Float(ValueArray* values) { return values->m_FloatValues[0]; }
    int32_t& Int(ValueArray* values) { return values->m_IntValues[0]; }
};

struct Expected
{
    float4 value;
    const char* what;
};

// Allows an absolute error of 1e-5 per component. The sign of a rotation counts: q and -q turn
// alike but do not match here, which lets the hemisphere cases notice a wrong sign.
void ExpectNear(const float4& actual, const float4& expected, const char* name)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << name;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << name;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << name;
    EXPECT_NEAR(actual.w, expected.w, 1e-5f) << name;
}
} // namespace

TEST(ValueArrayBlending, RulesOnHandComputedValues)
{
    struct Case
    {
        const char* name;
        // Runs the operation on a fresh fixture and answers the value checked.
        std::function<float4(BlendFixture&)> run;
        // All four components are compared. A case that checks several scalars packs them into one
        // float4, so what x to w mean depends on its run function.
        float4 expected;
    };
    const float4 quarterTurnZ(0.0f, 0.0f, kHalfRoot2, kHalfRoot2);
    const Case cases[] = {
        {"a rotation against the running sum's hemisphere is subtracted",
         [](BlendFixture& f)
         {
             f.Rotation(f.source) = float4(0, 0, 0, 1);
             f.Rotation(f.second) = float4(0, 0, 0.6f, -0.8f);
             ValueArrayAccumulate(*f.source, *f.mask, *f.destination, *f.touched, *f.weights, 0.5f);
             // The first call has to replace the identity the destination was created with, or w
             // would end at 1.9. It leaves (0, 0, 0, 0.5), whose dot product with the second
             // rotation is -0.4, so half of that rotation is subtracted: z = -0.3 and w = 0.5 +
             // 0.4 = 0.9. The sum is not normalised at this stage.
             ValueArrayAccumulate(*f.second, *f.mask, *f.destination, *f.touched, *f.weights, 0.5f);
             return f.Rotation(f.destination);
         },
         float4(0, 0, -0.3f, 0.9f)},
        {"weighted positions, completed with the defaults' share",
         [](BlendFixture& f)
         {
             f.Position(f.source) = float4(1, 2, 3, 0);
             f.Position(f.second) = float4(3, 2, 1, 0);
             f.Position(f.defaults) = float4(10, 10, 10, 0);
             ValueArrayAccumulate(*f.source, *f.mask, *f.destination, *f.touched, *f.weights, 0.25f);
             ValueArrayAccumulate(*f.second, *f.mask, *f.destination, *f.touched, *f.weights, 0.25f);
             EXPECT_FLOAT_EQ(f.weights->m_PositionValues[0], 0.5f);
             // The sum so far is 0.25 * (1 + 3) = 1 in x at weight 0.5. Completing adds the
             // missing half of the defaults, 0.5 * 10 = 5, which makes 6.
             ValueArrayComplete(f.defaults, *f.mask, *f.weights, *f.destination);
             return f.Position(f.destination);
         },
         float4(6, 6, 6, 0)},
        {"equal-weight integers keep the first, a larger weight wins",
         [](BlendFixture& f)
         {
             f.Int(f.source) = 5;
             f.Int(f.second) = 7;
             ValueArrayAccumulate(*f.source, *f.mask, *f.destination, *f.touched, *f.weights, 0.5f);
             ValueArrayAccumulate(*f.second, *f.mask, *f.destination, *f.touched, *f.weights, 0.5f);
             const float first = static_cast<float>(f.Int(f.destination));
             f.Int(f.second) = 9;
             // Integers are picked, not mixed, and a new one has to beat the stored weight
             // strictly. The weight kept is the largest so far, 0.6, and not the sum of 1.6.
             ValueArrayAccumulate(*f.second, *f.mask, *f.destination, *f.touched, *f.weights, 0.6f);
             return float4(first, static_cast<float>(f.Int(f.destination)), f.weights->m_IntValues[0], 0);
         },
         float4(5, 9, 0.6f, 0)},
        {"complete at weight 1 adds nothing and still normalises rotations",
         [](BlendFixture& f)
         {
             f.Rotation(f.source) = float4(0, 0, 0, 2);
             f.Rotation(f.defaults) = float4(1, 0, 0, 0);
             ValueArrayAccumulate(*f.source, *f.mask, *f.destination, *f.touched, *f.weights, 1.0f);
             // The default points along x, so any share of it would show there. Weight 1 leaves it
             // none, while w still goes from 2 to 1.
             ValueArrayComplete(f.defaults, *f.mask, *f.weights, *f.destination);
             return f.Rotation(f.destination);
         },
         float4(0, 0, 0, 1)},
        {"complete below weight 1 adds the default on the sum's hemisphere, then normalises",
         [](BlendFixture& f)
         {
             f.Rotation(f.source) = float4(0, 0, 0.6f, 0.8f);
             f.Rotation(f.defaults) = float4(0, 0, 0, -1);
             ValueArrayAccumulate(*f.source, *f.mask, *f.destination, *f.touched, *f.weights, 0.5f);
             // The sum is (0, 0, 0.3, 0.4) and the default lies on the opposite hemisphere, so its
             // half share is added with the sign turned: w = 0.4 + 0.5 = 0.9. The squared length
             // is 0.09 + 0.81 = 0.9, hence the root in the expected value.
             ValueArrayComplete(f.defaults, *f.mask, *f.weights, *f.destination);
             return f.Rotation(f.destination);
         },
         float4(0, 0, 0.3f / std::sqrt(0.9f), 0.9f / std::sqrt(0.9f))},
        {"complete without defaults normalises rotations and leaves floats",
         [](BlendFixture& f)
         {
             f.Rotation(f.source) = float4(0, 3, 0, 4);
             f.Float(f.source) = 2.0f;
             ValueArrayAccumulate(*f.source, *f.mask, *f.destination, *f.touched, *f.weights, 0.5f);
             // Nothing makes up for the missing half weight here. The rotation (0, 1.5, 0, 2) is
             // divided by its length 2.5, and the float stays at 0.5 * 2 = 1.
             ValueArrayComplete(nullptr, *f.mask, *f.weights, *f.destination);
             ValueArrayCompleteFloats(nullptr, *f.mask, *f.weights, *f.destination);
             const float4 q = f.Rotation(f.destination);
             return float4(q.y, q.w, f.Float(f.destination), 0);
         },
         float4(0.6f, 0.8f, 1.0f, 0)},
        {"override at weight exactly 1 copies rotations unnormalised",
         [](BlendFixture& f)
         {
             f.Rotation(f.source) = float4(0, 0, 0, 2);
             ValueArrayLayerBlend(*f.base, *f.source, *f.mask, false, *f.destination, *f.touched, 1.0f);
             return f.Rotation(f.destination);
         },
         float4(0, 0, 0, 2)},
        {"override below 1 moves from the base towards the source",
         [](BlendFixture& f)
         {
             f.Position(f.base) = float4(2, 0, 0, 0);
             f.Position(f.source) = float4(10, 0, 0, 0);
             f.Float(f.base) = 4.0f;
             f.Float(f.source) = 8.0f;
             // Base plus weight times difference: 2 + 0.25 * 8 = 4 for the position and 4 + 0.25 *
             // 4 = 5 for the float.
             ValueArrayLayerBlend(*f.base, *f.source, *f.mask, false, *f.destination, *f.touched, 0.25f);
             return float4(f.Position(f.destination).x, f.Float(f.destination), f.touched->m_PositionValues[0] ? 1.0f : 0.0f, 0);
         },
         float4(4, 5, 1, 0)},
        {"override below 1 turns a rotation towards the source's hemisphere",
         [quarterTurnZ](BlendFixture& f)
         {
             f.Rotation(f.source) = float4(0, 0, -quarterTurnZ.z, -quarterTurnZ.w);
             // The base is the identity, and its dot product with the source is negative, so the
             // source is negated before mixing; otherwise the w parts would largely cancel. The
             // result is a turn of 45 degrees.
             ValueArrayLayerBlend(*f.base, *f.source, *f.mask, false, *f.destination, *f.touched, 0.5f);
             return f.Rotation(f.destination);
         },
         blobmath::Normalize(float4(0, 0, 0.5f * kHalfRoot2, 0.5f + 0.5f * kHalfRoot2))},
        {"integers under a layer of at most 0.5 keep the base and are unwritten",
         [](BlendFixture& f)
         {
             f.Int(f.base) = 3;
             f.Int(f.source) = 8;
             ValueArrayLayerBlend(*f.base, *f.source, *f.mask, false, *f.destination, *f.touched, 0.5f);
             const float first = static_cast<float>(f.Int(f.destination));
             const float firstTouched = f.touched->m_IntValues[0] ? 1.0f : 0.0f;
             ValueArrayLayerBlend(*f.base, *f.source, *f.mask, false, *f.destination, *f.touched, 0.75f);
             f.Int(f.source) = 11;
             // The 8 written at weight 0.75 stays, rather than the base's 3 coming back, yet the
             // flag ends clear because this layer wrote no integer itself.
             ValueArrayLayerBlend(*f.base, *f.source, *f.mask, false, *f.destination, *f.touched, 0.25f);
             return float4(first, firstTouched, static_cast<float>(f.Int(f.destination)), f.touched->m_IntValues[0] ? 1.0f : 0.0f);
         },
         float4(3, 0, 8, 0)},
        {"additive layers add the weighted source to the earlier value",
         [quarterTurnZ](BlendFixture& f)
         {
             f.Position(f.base) = float4(1, 1, 1, 0);
             f.Position(f.source) = float4(4, 0, 0, 0);
             f.Rotation(f.source) = quarterTurnZ;
             // The weight scales the xyz part of the rotation and leaves w, so z to w is 1 to 2
             // before normalising. Mixing with the identity, as an override does, would give z =
             // 0.383 instead of 0.447.
             ValueArrayLayerBlend(*f.base, *f.source, *f.mask, true, *f.destination, *f.touched, 0.5f);
             const float4 q = f.Rotation(f.destination);
             EXPECT_NEAR(q.z, 1.0f / std::sqrt(5.0f), 1e-5f);
             EXPECT_NEAR(q.w, 2.0f / std::sqrt(5.0f), 1e-5f);
             return f.Position(f.destination);
         },
         float4(3, 1, 1, 0)},
        {"subtract reference",
         [quarterTurnZ](BlendFixture& f)
         {
             f.Position(f.destination) = float4(5, 5, 5, 0);
             f.Position(f.base) = float4(1, 2, 3, 0);
             f.Rotation(f.destination) = quarterTurnZ;
             f.Rotation(f.base) = quarterTurnZ;
             ValueArraySubtract(*f.base, *f.mask, *f.destination);
             ExpectNear(f.Rotation(f.destination), float4(0, 0, 0, 1), "the reference rotation is taken off");
             return f.Position(f.destination);
         },
         float4(4, 3, 2, 0)},
        {"add difference",
         [quarterTurnZ](BlendFixture& f)
         {
             f.Position(f.source) = float4(3, 0, 0, 0);
             f.Position(f.second) = float4(1, 0, 0, 0);
             f.Position(f.destination) = float4(0, 1, 0, 0);
             f.Rotation(f.source) = quarterTurnZ;
             f.Rotation(f.second) = float4(0, 0, 0, 1);
             f.Float(f.source) = 2.0f;
             f.Float(f.second) = 1.0f;
             // Adds the weight times source minus second: x = 0 + 0.5 * (3 - 1) = 1 and the float
             // 0.5 * (2 - 1) = 0.5. The destination's own y of 1 is kept.
             ValueArrayAddDifference(*f.source, *f.second, *f.mask, *f.destination, 0.5f);
             const float4 q = f.Rotation(f.destination);
             EXPECT_NEAR(q.z, 1.0f / std::sqrt(5.0f), 1e-5f) << "the difference scaled by the weight";
             const float4 p = f.Position(f.destination);
             return float4(p.x, p.y, f.Float(f.destination), 0);
         },
         float4(1, 1, 0.5f, 0)},
        {"masked-out values are left alone",
         [](BlendFixture& f)
         {
             ValueArrayMaskClear(*f.mask);
             f.Position(f.source) = float4(9, 9, 9, 0);
             f.Position(f.destination) = float4(1, 2, 3, 0);
             // All three calls run at full weight, where a value that slipped past the mask would
             // change the most.
             ValueArrayAccumulate(*f.source, *f.mask, *f.destination, *f.touched, *f.weights, 1.0f);
             ValueArrayLayerBlend(*f.base, *f.source, *f.mask, false, *f.destination, *f.touched, 1.0f);
             ValueArrayAddDifference(*f.source, *f.base, *f.mask, *f.destination, 1.0f);
             return f.Position(f.destination);
         },
         float4(1, 2, 3, 0)},
    };
    for (const Case& c : cases)
    {
        BlendFixture fixture;
        ExpectNear(c.run(fixture), c.expected, c.name);
    }
}

// Feeds equal inputs to both forms and compares the results, then checks that an index of -1 makes
// a transform call pass over that kind.
TEST(ValueArrayBlending, TransformFormsMatchTheWholeArrayFormsAndSkipMinusOne)
{
    BlendFixture whole;
    BlendFixture single;
    for (BlendFixture* f : {&whole, &single})
    {
        f->Position(f->source) = float4(1, 2, 3, 0);
        f->Rotation(f->source) = float4(0, 0, 0.6f, 0.8f);
        f->source->m_ScaleValues[0] = float3(2, 2, 2);
        f->Position(f->defaults) = float4(4, 4, 4, 0);
    }
    ValueArrayAccumulate(*whole.source, *whole.mask, *whole.destination, *whole.touched, *whole.weights, 0.5f);
    ValueArrayComplete(whole.defaults, *whole.mask, *whole.weights, *whole.destination);
    // Blends in place: the base is also the destination, so each value has to be read before it is
    // overwritten.
    ValueArrayLayerBlend(*whole.base, *whole.source, *whole.mask, true, *whole.base, *whole.touched, 0.5f);
    AccumulateTransformValues(0, 0, 0, *single.source, *single.mask, *single.destination, *single.touched, *single.weights, 0.5f);
    CompleteTransformValues(0, 0, 0, single.defaults, *single.mask, *single.weights, *single.destination);
    // The weight comes before the touched flags here, while the whole-array form takes them the
    // other way round.
    LayerBlendTransformValues(0, 0, 0, *single.base, *single.source, *single.mask, true, *single.base, 0.5f, *single.touched);
    ExpectNear(single.Position(single.destination), whole.Position(whole.destination), "position");
    ExpectNear(single.Rotation(single.destination), whole.Rotation(whole.destination), "rotation");
    ExpectNear(single.destination->m_ScaleValues[0], whole.destination->m_ScaleValues[0], "scale");
    ExpectNear(single.Rotation(single.base), whole.Rotation(whole.base), "layered rotation");

    xform reference;
    reference.t = float3(1, 1, 1);
    xform other;
    other.q = float4(0, 0, kHalfRoot2, kHalfRoot2);
    SubtractTransformReference(0, 0, 0, reference, *single.destination);
    EXPECT_NEAR(single.Position(single.destination).x, whole.Position(whole.destination).x - 1.0f, 1e-5f);
    // Adds the first transform minus the second. The translation of the first was left at its
    // default, so x goes down by the reference's 1 once more: 2.5, then 1.5, then 0.5.
    AddTransformDifference(0, 0, 0, other, reference, *single.destination, 1.0f);
    EXPECT_NEAR(single.Position(single.destination).x, whole.Position(whole.destination).x - 1.0f - 1.0f, 1e-5f);

    // All three indices -1: nothing changes.
    BlendFixture untouched;
    untouched.Position(untouched.source) = float4(5, 5, 5, 0);
    untouched.Position(untouched.destination) = float4(1, 1, 1, 1);
    // Snapshot of the whole block: the record, three four-float values (48 bytes), one float and
    // one integer (8 bytes). It relies on the arrays lying directly behind the record, and it must
    // be taken after the position is set.
    std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(untouched.destination),
                                reinterpret_cast<const uint8_t*>(untouched.destination) + sizeof(ValueArray) + 48 + 8);
    AccumulateTransformValues(-1, -1, -1, *untouched.source, *untouched.mask, *untouched.destination, *untouched.touched,
                              *untouched.weights, 1.0f);
    CompleteTransformValues(-1, -1, -1, untouched.defaults, *untouched.mask, *untouched.weights, *untouched.destination);
    LayerBlendTransformValues(-1, -1, -1, *untouched.base, *untouched.source, *untouched.mask, false, *untouched.destination, 1.0f,
                              *untouched.touched);
    SubtractTransformReference(-1, -1, -1, reference, *untouched.destination);
    AddTransformDifference(-1, -1, -1, other, reference, *untouched.destination, 1.0f);
    CopyTransformValues(-1, -1, -1, *untouched.source, *untouched.destination);
    SetTransformMask(-1, -1, -1, *untouched.touched, true);
    EXPECT_EQ(std::memcmp(before.data(), untouched.destination, before.size()), 0);
    EXPECT_FALSE(untouched.touched->m_PositionValues[0]);
}

TEST(ValueArrayMask, OperationsAndKindsWithoutValues)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant =
        MakeConstant(allocator, {{1, kPositionValue, 0}, {2, kFloatValue, 0}, {3, kFloatValue, 1}, {4, kBoolValue, 0}});
    CountingAllocator maskAllocator;
    ValueArrayMask* a = CreateValueArrayMask(constant, maskAllocator);
    EXPECT_EQ(maskAllocator.allocations, 2u) << "the record and one byte block";
    EXPECT_EQ(a->m_PositionCount, 1u);
    EXPECT_EQ(a->m_FloatCount, 2u);
    EXPECT_EQ(a->m_QuaternionCount, 0u);
    EXPECT_TRUE(a->m_QuaternionValues.IsNull());
    EXPECT_EQ(a->m_IntCount, 0u) << "booleans have no mask entries";
    EXPECT_FALSE(a->m_FloatValues[1]);
    ValueArrayMask* b = CreateValueArrayMask(constant, maskAllocator);

    ValueArrayMaskSetFloats(*a, true);
    EXPECT_FALSE(a->m_PositionValues[0]);
    EXPECT_TRUE(a->m_FloatValues[1]);
    b->m_PositionValues[0] = true;
    // The second mask is the one changed: it becomes its own flags or those of the first. The
    // steps that follow depend on this result, so their order matters.
    ValueArrayMaskOr(*a, *b);
    EXPECT_TRUE(b->m_FloatValues[0]);
    EXPECT_TRUE(b->m_PositionValues[0]);
    ValueArrayMaskAnd(*a, *b);
    EXPECT_FALSE(b->m_PositionValues[0]);
    EXPECT_TRUE(b->m_FloatValues[1]);
    ValueArrayMaskInvert(*b);
    EXPECT_TRUE(b->m_PositionValues[0]);
    EXPECT_FALSE(b->m_FloatValues[0]);
    ValueArrayMaskCopy(*a, *b);
    EXPECT_FALSE(b->m_PositionValues[0]);
    ValueArrayMaskClearFloats(*a);
    // The first mask's floats were just cleared, so the or must leave the second's set; the float
    // copy after it then clears them.
    ValueArrayMaskOrFloats(*a, *b);
    EXPECT_TRUE(b->m_FloatValues[0]);
    ValueArrayMaskCopyFloats(*a, *b);
    EXPECT_FALSE(b->m_FloatValues[0]);
    SetTransformMask(0, -1, -1, *a, true);
    EXPECT_TRUE(a->m_PositionValues[0]);
    CopyTransformMask(0, -1, -1, *a, *b);
    EXPECT_TRUE(b->m_PositionValues[0]);
    ClearTransformMask(0, -1, -1, *b);
    EXPECT_FALSE(b->m_PositionValues[0]);

    // The kinds the constant lacks are skipped by every operation.
    ValueArrayWeights* weights = CreateValueArrayWeights(constant, maskAllocator);
    EXPECT_EQ(weights->m_QuaternionCount, 0u);
    EXPECT_EQ(weights->m_FloatCount, 2u);
    ValueArray* source = CreateValueArray(constant, allocator);
    ValueArray* destination = CreateValueArray(constant, allocator);
    source->m_FloatValues[1] = 4.0f;
    ValueArrayMaskSetAll(*a, true);
    ValueArrayMaskClear(*b);
    ValueArrayAccumulate(*source, *a, *destination, *b, *weights, 0.5f);
    // Accumulating gave 0.5 * 4 = 2, and the source serving as its own defaults adds the other 2.
    // The weights are read but not raised to 1, so they need clearing before another round.
    ValueArrayComplete(source, *a, *weights, *destination);
    EXPECT_FLOAT_EQ(destination->m_FloatValues[1], 4.0f);
    EXPECT_FLOAT_EQ(weights->m_FloatValues[1], 0.5f);
    ClearValueArrayWeights(*weights);
    EXPECT_EQ(weights->m_FloatValues[1], 0.0f);

    DestroyValueArrayMask(a, maskAllocator);
    DestroyValueArrayMask(b, maskAllocator);
    DestroyValueArrayWeights(weights, maskAllocator);
    EXPECT_EQ(maskAllocator.deallocations, maskAllocator.allocations);
}

TEST(BlobMath, NormalisingAndTheReciprocalSquareRoot)
{
    for (float value : {1e-6f, 0.25f, 1.0f, 2.0f, 1e6f})
        EXPECT_NEAR(blobmath::ReciprocalSqrt(value) * std::sqrt(value), 1.0f, 1e-6f) << value;
    ExpectNear(blobmath::Normalize(float4(0, 0, 0, 0)), float4(0, 0, 0, 1), "zero becomes the identity");
    // The squared length is 1e-32, below the limit of 1e-30, so this non-zero input also becomes
    // the identity.
    ExpectNear(blobmath::Normalize(float4(1e-16f, 0, 0, 0)), float4(0, 0, 0, 1), "below 1e-30 squared");
    ExpectNear(blobmath::Normalize(float4(0, 3, 0, 4)), float4(0, 0.6f, 0, 0.8f), "unit length");
    // The products are all -0 and so is their sum, which a plain comparison with zero would not
    // call negative; the answer hangs on the sign bit.
    EXPECT_EQ(blobmath::Sign(float4(-0.0f, -0.0f, -0.0f, -0.0f), float4(1, 1, 1, 1)), -1.0f) << "negative zero counts as negative";
    ExpectNear(blobmath::QuatMul(float4(0, 0, kHalfRoot2, kHalfRoot2), float4(0, 0, kHalfRoot2, kHalfRoot2)), float4(0, 0, 1, 0),
               "two quarter turns");
}
