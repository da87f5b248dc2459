/*
 * Builds keyframes and curves from brace lists and reads single SIMD lanes, so that particle tests
 * can state inputs and results briefly.
 */
#pragma once

#include <emmintrin.h>

#include <vector>

#include "Runtime/Math/AnimationCurve.h"

// Small builders the particle tests share.
inline Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

inline void SetKeys(AnimationCurve& curve, std::vector<Keyframe> keys)
{
    curve.SetKeys(keys.data(), keys.size());
}

inline AnimationCurve CurveOf(std::vector<Keyframe> keys)
{
    AnimationCurve curve(kMemDefault);
    curve.SetKeys(keys.data(), keys.size());
    return curve;
}

inline float Lane(__m128 v, int i)
{
    // _mm_store_ps needs a 16-byte aligned target; i has to be 0 to 3.
    alignas(16) float out[4];
    _mm_store_ps(out, v);
    return out[i];
}
