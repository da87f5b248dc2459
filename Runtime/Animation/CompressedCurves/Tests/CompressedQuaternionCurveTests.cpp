/*
 * Compresses small hand-made curves, decompresses them and compares the keys within the loss that
 * the packing allows. Shared helpers build curves with slopes, weights and wrap modes that differ
 * from the defaults, so a field that was lost or reset shows up. Other tests look at the packed
 * form itself: the time deltas, the slope count, the serialized field order and single bits.
 * Damaged input is made by repacking one vector of a good curve.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/CompressedCurves/CompressedQuaternionCurve.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using Key = AnimationCurveQuaternion::KeyframeType;

// The key is marked as weighted and its in weight is 0.5, so the unweighted mode and default
// weight after a round trip must come from decompression.
Key MakeKey(float time, const Quaternionf& value, const Quaternionf& inSlope, const Quaternionf& outSlope)
{
    Key key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    key.weightedMode = kKeyframeWeightedBoth;
    key.inWeight = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    return key;
}

// Needs at least count entries in times. The four unit rotations repeat through i % 4, and the in
// slope's x grows by 0.25 per key so that keys cannot be mixed up unnoticed.
QuaternionCurve MakeCurve(const float* times, int count, bool outDiffers)
{
    const float h = std::sqrt(0.5f);
    const Quaternionf values[] = {{0, 0, 0, 1}, {0, h, 0, h}, {h, 0, 0, h}, {0, 0, 1, 0}};
    dynamic_array<Key> keys(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        const Quaternionf in(0.25f * i, -0.5f, 0.75f, 1.0f);
        Quaternionf out = in;
        // A single differing component on one key is enough to make the compressor store the out
        // slopes of the whole curve.
        if (outDiffers && i == 1)
            out.z = -0.75f;
        keys.push_back(MakeKey(times[i], values[i % 4], in, out));
    }
    QuaternionCurve curve;
    curve.path = "Hips/Spine";
    curve.curve.SetKeys(keys.data(), keys.size());
    curve.curve.SetPreInfinity(kCurveWrapLoop);
    curve.curve.SetPostInfinity(kCurveWrapPingPong);
    return curve;
}

// Compares component by component, so a rotation that came back with all signs flipped would fail
// although it turns the same way.
void ExpectNearQuat(const Quaternionf& expected, const Quaternionf& actual, float tolerance, int key)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << key;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << key;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << key;
    EXPECT_NEAR(expected.w, actual.w, tolerance) << key;
}

TEST(CompressedQuaternionCurveTest, KeyTimesAreStoredAsHundredthDeltasAndComeBack)
{
    const float times[] = {0.0f, 0.5f, 1.25f};
    const QuaternionCurve source = MakeCurve(times, 3, false);
    CompressedAnimationCurve compressed;
    CompressQuaternionCurve(source, compressed);

    ASSERT_EQ(3u, compressed.m_Times.m_NumItems);
    uint32_t deltas[3];
    UnpackInts(compressed.m_Times, deltas);
    EXPECT_EQ(0u, deltas[0]);
    EXPECT_EQ(50u, deltas[1]);
    // 125 hundredths minus the 50 already counted.
    EXPECT_EQ(75u, deltas[2]);
    EXPECT_EQ(3u, compressed.m_Values.m_NumItems);
    EXPECT_EQ("Hips/Spine", compressed.m_Path);

    QuaternionCurve back;
    DecompressQuaternionCurve(compressed, back);
    ASSERT_EQ(3, back.curve.GetKeyCount());
    for (int i = 0; i < 3; ++i)
    {
        const Key& key = back.curve.GetKey(i);
        EXPECT_FLOAT_EQ(times[i], key.time) << i;
        // The tolerance is tight: a zero in a 9-bit component comes back as -1/511, about
        // -0.00196, just inside 0.002.
        ExpectNearQuat(source.curve.GetKey(i).value, key.value, 2e-3f, i);
        EXPECT_EQ(kKeyframeWeightedNone, key.weightedMode) << i;
        EXPECT_EQ(kDefaultKeyframeWeight, key.inWeight.x) << i;
        EXPECT_EQ(kDefaultKeyframeWeight, key.outWeight.w) << i;
    }
    EXPECT_EQ(kCurveWrapLoop, back.curve.GetPreInfinity());
    EXPECT_EQ(kCurveWrapPingPong, back.curve.GetPostInfinity());
    EXPECT_EQ("Hips/Spine", back.path);
}

TEST(CompressedQuaternionCurveTest, TheStoredFormStartsWithThePathAndReadsBack)
{
    const float times[] = {0.0f, 0.5f, 1.25f};
    CompressedAnimationCurve compressed;
    CompressQuaternionCurve(MakeCurve(times, 3, false), compressed);

    TypeTree tree;
    BuildTypeTree(compressed, tree);
    EXPECT_STREQ(tree.Root().Type(), "CompressedAnimationCurve");
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    // The order is part of the stored format, so moving a line in Transfer breaks this expectation
    // as well as data already written.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Path", "m_Times", "m_Values", "m_Slopes", "m_PreInfinity", "m_PostInfinity"}));

    const std::vector<uint8_t> bytes = WriteBinary(compressed);
    CompressedAnimationCurve read;
    // The reader has to use up every byte that was written; a field left unread would make the
    // count smaller.
    EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
    QuaternionCurve back;
    DecompressQuaternionCurve(read, back);
    EXPECT_EQ("Hips/Spine", back.path);
    ASSERT_EQ(3, back.curve.GetKeyCount());
    EXPECT_FLOAT_EQ(1.25f, back.curve.GetKey(2).time);
    EXPECT_EQ(kCurveWrapPingPong, back.curve.GetPostInfinity());
}

TEST(CompressedQuaternionCurveTest, ACurveStartingBeforeZeroComesBackStartingAtZero)
{
    const float times[] = {-0.5f, 0.0f, 1.0f};
    CompressedAnimationCurve compressed;
    CompressQuaternionCurve(MakeCurve(times, 3, false), compressed);
    QuaternionCurve back;
    DecompressQuaternionCurve(compressed, back);
    ASSERT_EQ(3, back.curve.GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, back.curve.GetKey(0).time);
    EXPECT_FLOAT_EQ(0.5f, back.curve.GetKey(1).time);
    // The base is -0.5, so the totals are 0, 50 and 150 hundredths and the whole curve moves half
    // a second later.
    EXPECT_FLOAT_EQ(1.5f, back.curve.GetKey(2).time);
}

TEST(CompressedQuaternionCurveTest, OutSlopesAreStoredOnlyWhenSomeKeyDiffers)
{
    const float times[] = {0.0f, 0.5f, 1.0f};
    for (bool outDiffers : {false, true})
    {
        const QuaternionCurve source = MakeCurve(times, 3, outDiffers);
        CompressedAnimationCurve compressed;
        CompressQuaternionCurve(source, compressed);
        // Three keys with 4 floats each, or with 8 when the out slopes are stored too.
        EXPECT_EQ(outDiffers ? 24u : 12u, compressed.m_Slopes.m_NumItems);
        QuaternionCurve back;
        DecompressQuaternionCurve(compressed, back);
        ASSERT_EQ(3, back.curve.GetKeyCount());
        // Six bits over the range [-0.75, 1] keep the slopes within one step.
        const float step = 1.75f / 63.0f;
        for (int i = 0; i < 3; ++i)
        {
            // Without differing out slopes the values span only [-0.5, 1], which makes the real
            // step smaller, so the same bound holds in both rounds.
            ExpectNearQuat(source.curve.GetKey(i).inSlope, back.curve.GetKey(i).inSlope, step, i);
            ExpectNearQuat(source.curve.GetKey(i).outSlope, back.curve.GetKey(i).outSlope, step, i);
        }
        // Both sides are read from the same stored number here, so they must match exactly and not
        // just within a step.
        if (!outDiffers)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(back.curve.GetKey(i).inSlope.z, back.curve.GetKey(i).outSlope.z) << i;
        else
            EXPECT_LT(back.curve.GetKey(1).outSlope.z, 0.0f);
    }
}

TEST(CompressedQuaternionCurveTest, StoredVectorsThatDisagreeOnTheKeyCountGiveNoKeysAndAnError)
{
    const float times[] = {0.0f, 0.5f, 1.0f};
    CompressedAnimationCurve compressed;
    CompressQuaternionCurve(MakeCurve(times, 3, false), compressed);
    // Each bad curve starts as a copy of the good one and has one vector replaced, so only that
    // vector can cause the rejection.
    CompressedAnimationCurve fewerValues = compressed;
    const float one[4] = {0, 0, 0, 1};
    PackQuats(fewerValues.m_Values, one, 1);
    CompressedAnimationCurve tooManySlopes = compressed;
    float slopes[40] = {};
    slopes[3] = 1.0f;
    // 40 slope floats fit neither of the accepted counts for three keys, 12 and 24.
    PackFloats(tooManySlopes.m_Slopes, slopes, 1, sizeof(float), 40, 6, false);

    for (const CompressedAnimationCurve* bad : {&fewerValues, &tooManySlopes})
    {
        LogCapture log;
        // The target begins with two keys, so a count of 0 proves that the old keys were removed
        // and not merely left unset.
        QuaternionCurve back = MakeCurve(times, 2, false);
        DecompressQuaternionCurve(*bad, back);
        EXPECT_EQ(0, back.curve.GetKeyCount());
        ASSERT_EQ(1u, log.Records().size());
        EXPECT_NE(std::string::npos, log.Records()[0].message.find("inconsistent key counts"));
    }

    // No keys at all is consistent: an empty curve, no error.
    LogCapture log;
    CompressedAnimationCurve empty;
    // With n = 0 the slope count 0 equals 4 * n, so the check passes and the key loop does not
    // run.
    const QuaternionCurve noKeys;
    CompressQuaternionCurve(noKeys, empty);
    QuaternionCurve back = MakeCurve(times, 2, false);
    DecompressQuaternionCurve(empty, back);
    EXPECT_EQ(0, back.curve.GetKeyCount());
    EXPECT_TRUE(log.Records().empty());
}
} // namespace

TEST(CompressedQuaternionCurveTest, PackedKeysFollowTheStoredBitLayout)
{
    // (0, 0, 0, 1) then (-0.5, 0.5, 0.5, -0.5), at 0, 0.5 and 1.0, all slopes 0.
    dynamic_array<Key> keys(kMemTempAlloc);
    const Quaternionf zero(0, 0, 0, 0);
    keys.push_back(MakeKey(0.0f, Quaternionf(0, 0, 0, 1), zero, zero));
    keys.push_back(MakeKey(0.5f, Quaternionf(-0.5f, 0.5f, 0.5f, -0.5f), zero, zero));
    keys.push_back(MakeKey(1.0f, Quaternionf(0, 0, 0, 1), zero, zero));
    QuaternionCurve source;
    source.curve.SetKeys(keys.data(), keys.size());
    CompressedAnimationCurve compressed;
    CompressQuaternionCurve(source, compressed);

    // The largest delta is 50, which needs six bits (up to 63).
    EXPECT_EQ(6u, compressed.m_Times.m_BitSize);
    uint32_t deltas[3];
    UnpackInts(compressed.m_Times, deltas);
    EXPECT_EQ(0u, deltas[0]);
    EXPECT_EQ(50u, deltas[1]);
    EXPECT_EQ(50u, deltas[2]);
    // L = 3 with the sign clear; x (L = 0) with the sign set.
    ASSERT_EQ(12u, compressed.m_Values.m_Data.size());
    EXPECT_EQ(3u, compressed.m_Values.m_Data[0] & 7u);
    EXPECT_EQ(4u, compressed.m_Values.m_Data[4] & 7u);
    // Equal slopes: bit size 0 and no bytes.
    EXPECT_EQ(0u, compressed.m_Slopes.m_BitSize);
    EXPECT_TRUE(compressed.m_Slopes.m_Data.empty());

    QuaternionCurve back;
    DecompressQuaternionCurve(compressed, back);
    ASSERT_EQ(3, back.curve.GetKeyCount());
    const float times[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        // Exact equality works for these times, since 50 and 100 times 0.01f round to exactly 0.5
        // and 1.
        EXPECT_EQ(times[i], back.curve.GetKey(i).time) << i;
        EXPECT_EQ(0.0f, back.curve.GetKey(i).inSlope.w) << i;
    }
    const Quaternionf& identity = back.curve.GetKey(0).value;
    // Zero lies between two steps of the range [-1, 1]. In nine bits it is stored as 255, and 2 *
    // 255 / 511 - 1 = -1/511; the ten-bit y and z give -1/1023 in the same way.
    EXPECT_FLOAT_EQ(-1.0f / 511.0f, identity.x);
    EXPECT_FLOAT_EQ(-1.0f / 1023.0f, identity.y);
    EXPECT_FLOAT_EQ(-1.0f / 1023.0f, identity.z);
    // w was not stored: it is rebuilt from the unit length, so it takes up the small errors of the
    // other three.
    EXPECT_FLOAT_EQ(std::sqrt(1.0f - identity.x * identity.x - identity.y * identity.y - identity.z * identity.z), identity.w);
    // x is rebuilt from a square root, which has no sign; the stored sign bit makes it negative
    // again.
    EXPECT_LT(back.curve.GetKey(1).value.x, -0.49f);

    // Times -0.5 and 0.5 come back as 0 and 1.0.
    keys.resize_uninitialized(2);
    keys[0].time = -0.5f;
    keys[1].time = 0.5f;
    source.curve.SetKeys(keys.data(), keys.size());
    // compressed still holds the three keys from before, so this also needs the compressor to
    // replace old contents. The totals are 0 and 100 hundredths.
    CompressQuaternionCurve(source, compressed);
    DecompressQuaternionCurve(compressed, back);
    ASSERT_EQ(2, back.curve.GetKeyCount());
    EXPECT_EQ(0.0f, back.curve.GetKey(0).time);
    EXPECT_EQ(1.0f, back.curve.GetKey(1).time);
}
