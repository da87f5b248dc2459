#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

// Integrals of a MinMaxCurve over the normalised age, and value ranges.
//
// CubicCurveSegments: the two-segment polynomial forms of the max and the min
// curve side by side. Rows hold the coefficients of t cubed, t squared, t and
// 1; after Integrate those of t^4 .. t, after DoubleIntegrate those of
// t^5 .. t^2. Segment 1 is in local time from the split.
struct CubicCurveSegments
{
    struct alignas(16) Half
    {
        float segments[2][4];
        float split;
        float integralAtSplit; // set by DoubleIntegrate
    };

    Half halves[2]; // max, then min

    // Copies the polynomial forms (mode 1: the max twice). Only while the
    // polynomial-ready bit is set.
    static void FromMinMaxCurve(CubicCurveSegments& pair, const MinMaxCurve& curve);
    static void Integrate(CubicCurveSegments& pair);
    static void DoubleIntegrate(CubicCurveSegments& pair);

    // Four times at once: the first integral P0(u0) + P1(u1), the second
    // P0(u0) + u1 * integralAtSplit + P1(u1), with u0 = min(t, split) and
    // u1 = max(t - split, 0).
    static void EvaluateIntegral4(const Half& half, const float t[4], float out[4]);
    static void EvaluateDoubleIntegral4(const Half& half, const float t[4], float out[4]);

    // Ranges over t in [0, 1] of a half integrated once (twice).
    static void GetIntegralRange(const Half& half, float& outMin, float& outMax);
    static void GetDoubleIntegralRange(const Half& half, float& outMin, float& outMax);
};

// An exact piecewise-cubic copy of a curve of up to 8 segments, in local time
// from each segment's start. Segment i covers (end[i - 1], end[i]] (from 0 for
// i = 0); the last end is 1.01 so that t = 1 falls inside.
struct SegmentedPolynomialCurve
{
    static constexpr int kMaxSegments = 8;

    enum CheckResult : int
    {
        kCurveConvertible = 0,
        kCurveStartsLateWithWrap = 1, // first key after 0, pre-infinity 0 or 1
        kCurveEndsEarlyWithWrap = 2,  // last key before 1, post-infinity 0 or 1
        kCurveTooManySegments = 3,
    };

    alignas(16) float coeff[kMaxSegments][4];
    float integralOffsets[kMaxSegments];
    float doubleIntegralOffsets[kMaxSegments];
    float endTimes[kMaxSegments];
    int32_t segmentCount;

    static int CheckCurve(const AnimationCurve& curve);
    // The curve must pass CheckCurve; one that would need more rows keeps the
    // first eight (its tail reads the last row's value).
    static bool BuildFromCurve(SegmentedPolynomialCurve& target, const AnimationCurve& curve, float factor);
    // Max into pair[0] with factor scalar; mode 2 the min into pair[1], else a copy.
    static void BuildPairFromMinMaxCurve(SegmentedPolynomialCurve pair[2], const MinMaxCurve& curve);

    void Integrate();
    void DoubleIntegrate();
    static void IntegratePair(SegmentedPolynomialCurve pair[2]);
    static void DoubleIntegratePair(SegmentedPolynomialCurve pair[2]);

    // A time beyond the last end gives 1.
    void EvaluateIntegral4(const float t[4], float out[4]) const;
    void EvaluateDoubleIntegral4(const float t[4], float out[4]) const;

    void GetIntegralRange(float& outMin, float& outMax) const;
    static void GetDoubleIntegralRangePair(const SegmentedPolynomialCurve pair[2], float& outMin, float& outMax);

private:
    float SegmentStart(int i) const { return i == 0 ? 0.0f : endTimes[i - 1]; }
    void ComputeIntegralOffsets();
};

// Real roots of a x^3 + b x^2 + c x + d = 0 (in double precision; the
// largest first for three); answers their count.
int SolveCubic(float a, float b, float c, float d, float roots[3]);

// Widens (ioMin, ioMax) by the values the curve takes between its keys.
void GetCurveValueRange(float& ioMin, float& ioMax, const AnimationCurve& curve);

// (scale, offset) so that value * scale + offset maps lower to 0 and upper to
// 1; for a range narrower than 1e-9, (lower, -lower squared).
void GetRangeRemap(float lower, float upper, float& outScale, float& outOffset);

// Ranges over t in [0, 1] of the first and second integral of the record.
void GetIntegralRange(const MinMaxCurve& curve, float& outMin, float& outMax);
void GetDoubleIntegralRange(const MinMaxCurve& curve, float& outMin, float& outMax);

// The box a particle driven by the three per-axis velocity curves can travel
// within `time` seconds of life: the integral ranges times time; with
// inWorldSpace the box's corners are taken through the matrix without its
// translation (the system's world-to-local matrix).
MinMaxAABB GetIntegratedDisplacementBounds(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool inWorldSpace,
                                           const Matrix4x4f& matrix, float time);
