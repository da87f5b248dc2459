/*
 * Converts a quaternion curve to three packed vectors, for times, values and slopes, and back
 * again with some loss. Both directions must agree on one layout: four floats per key, and all in
 * slopes ahead of all out slopes. Compression decides whether the out slopes are stored at all,
 * and decompression learns this from the slope count alone. The vectors are checked against each
 * other before anything is unpacked.
 */
#include "Runtime/Animation/CompressedCurves/CompressedQuaternionCurve.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Exact comparison on purpose: a small difference still counts, and a NaN slope equals nothing, so
// it keeps the out slopes stored.
bool SameSlope(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

void CompressQuaternionCurve(const QuaternionCurve& source, CompressedAnimationCurve& compressed)
{
    const AnimationCurveQuaternion& curve = source.curve;
    const uint32_t n = static_cast<uint32_t>(curve.GetKeyCount());

    // Times: hundredths from the earlier of 0 and the first key, as deltas.
    float base = 0.0f;
    // The base is never above 0, so a curve starting at 2 s keeps its lead-in as a first delta of
    // 200, and no time minus base is negative in the unsigned cast below.
    for (uint32_t i = 0; i < n; ++i)
        base = std::min(base, curve.GetKey(int(i)).time);
    dynamic_array<uint32_t> deltas(n, kMemTempAlloc);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The fraction is cut off the total, not off each delta, so the error does not add up: 0,
        // 0.019 and 0.038 give totals 0, 1, 3 and deltas 0, 1, 2.
        const uint32_t hundredths = static_cast<uint32_t>((curve.GetKey(int(i)).time - base) * 100.0f);
        deltas[i] = hundredths - previous;
        previous = hundredths;
    }
    PackInts(compressed.m_Times, deltas.data(), n);

    dynamic_array<float> values(size_t(n) * 4, kMemTempAlloc);
    dynamic_array<float> slopes(size_t(n) * 8, kMemTempAlloc);
    bool outEqualsIn = true;
    for (uint32_t i = 0; i < n; ++i)
    {
        const AnimationCurveQuaternion::KeyframeType& key = curve.GetKey(int(i));
        std::memcpy(&values[size_t(i) * 4], key.value.GetPtr(), 4 * sizeof(float));
        std::memcpy(&slopes[size_t(i) * 4], key.inSlope.GetPtr(), 4 * sizeof(float));
        // The second half of the array. With n = 3, key 1 has its in slope at 4 and its out slope
        // at 16.
        std::memcpy(&slopes[size_t(n + i) * 4], key.outSlope.GetPtr(), 4 * sizeof(float));
        outEqualsIn = outEqualsIn && SameSlope(key.inSlope, key.outSlope);
    }
    PackQuats(compressed.m_Values, values.data(), n);
    // Because the in slopes come first, packing only the first 4 * n floats drops the out slopes
    // without moving anything.
    const uint32_t slopeCount = (outEqualsIn ? 4 : 8) * n;
    PackFloats(compressed.m_Slopes, slopes.data(), 1, sizeof(float), slopeCount, 6, false);

    compressed.m_PreInfinity = curve.GetPreInfinity();
    compressed.m_PostInfinity = curve.GetPostInfinity();
    compressed.m_Path = source.path;
}

// Path and wrap modes are taken over even when the keys are rejected.
void DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& target)
{
    const uint32_t n = compressed.m_Times.m_NumItems;
    const uint32_t slopeItems = compressed.m_Slopes.m_NumItems;
    // Stored data whose vectors disagree on the key count would make the
    // unpacking write past its arrays: such a curve comes back without keys.
    const bool consistent = compressed.m_Values.m_NumItems == n && (slopeItems == 4 * n || slopeItems == 8 * n) &&
                            IsPackedBitVectorConsistent(compressed.m_Times) && IsPackedBitVectorConsistent(compressed.m_Values) &&
                            IsPackedBitVectorConsistent(compressed.m_Slopes);
    if (!consistent)
    {
        ErrorString("Compressed rotation curve has inconsistent key counts; the curve is left without keys");
        target.curve.SetKeys(nullptr, 0);
    }
    else
    {
        dynamic_array<uint32_t> deltas(n, kMemTempAlloc);
        UnpackInts(compressed.m_Times, deltas.data());
        dynamic_array<float> values(size_t(n) * 4, kMemTempAlloc);
        UnpackQuats(compressed.m_Values, values.data());
        dynamic_array<float> slopes(size_t(n) * 8, kMemTempAlloc);
        if (slopeItems != 0)
            UnpackFloats(compressed.m_Slopes, slopes.data(), 1, sizeof(float), 0, -1);
        const bool bothSlopes = slopeItems == 8 * n;

        AnimationCurveQuaternion::KeyframeArray keys(n, kMemTempAlloc);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            AnimationCurveQuaternion::KeyframeType& key = keys[i];
            // Summing whole hundredths keeps rounding out of the running total: 0, 50, 75 becomes
            // 0, 50, 125 and then 0, 0.5, 1.25 s.
            sum += deltas[i];
            key.time = float(sum) * 0.01f;
            std::memcpy(key.value.GetPtr(), &values[size_t(i) * 4], 4 * sizeof(float));
            std::memcpy(key.inSlope.GetPtr(), &slopes[size_t(i) * 4], 4 * sizeof(float));
            // Without stored out slopes the key's in slope serves for both sides.
            std::memcpy(key.outSlope.GetPtr(), &slopes[size_t(bothSlopes ? n + i : i) * 4], 4 * sizeof(float));
            // Weights are not part of the stored form, so the defaults are filled in.
            key.weightedMode = kKeyframeWeightedNone;
            key.inWeight = CurveValueTraits<Quaternionf>::Splat(kDefaultKeyframeWeight);
            key.outWeight = CurveValueTraits<Quaternionf>::Splat(kDefaultKeyframeWeight);
        }
        target.curve.SetKeys(keys.data(), keys.size());
    }
    target.curve.SetPreInfinity(compressed.m_PreInfinity);
    target.curve.SetPostInfinity(compressed.m_PostInfinity);
    target.path = compressed.m_Path;
}
