#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

#include "Runtime/ParticleSystem/IntegratedCurves.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

struct Limits
{
    float lo;
    float hi;
};

// One row per clamp kind, in the order of MinMaxCurveClamp.
constexpr Limits kCurveLimits[] = {
    {0.0f, kUnbounded},        // kNonNegative
    {-100000.0f, 100000.0f},   // kSigned
    {0.0f, 100000.0f},         // kSize
    {-1745.3292f, 1745.3292f}, // kAngle
    {0.0001f, kUnbounded},     // kLifetime
    {0.0f, 10000000.0f},       // kRate
    {0.0f, 1.0f},              // kShare
    {0.0f, 2.0f},              // kBounce
    {0.0f, 0.9999f},           // kSheet
};

constexpr Limits kFloatLimits[] = {
    {0.0f, 1.0f},          // kUnit
    {0.0f, kUnbounded},    // kNonNegative
    {0.0001f, kUnbounded}, // kAtLeastTenThousandth
    {0.0001f, 100000.0f},  // kTenThousandthTo100000
    {1.0f, kUnbounded},    // kAtLeastOne
    {0.05f, 100000.0f},    // kCycleLength
    {0.0f, 100.0f},        // kSimulationSpeed
    {1.0f, 4.0f},          // kOneToFour
};

struct IntLimits
{
    int32_t lo;
    int32_t hi;
};

constexpr IntLimits kIntLimits[] = {
    {0, std::numeric_limits<int32_t>::max()}, // kNonNegative
    {0, 1},                                   // kZeroToOne
    {0, 2},                                   // kZeroToTwo
    {0, 3},                                   // kZeroToThree
    {0, 4},                                   // kZeroToFour
    {1, 4},                                   // kOneToFour
    {1, std::numeric_limits<int32_t>::max()}, // kAtLeastOne
    {0, 8},                                   // kBurstCount
};

// At or below the lower limit becomes the limit (so -0 becomes +0); above
// the upper one becomes that one.
float Clamp(float value, const Limits& limits)
{
    if (value <= limits.lo)
        return limits.lo;
    if (value > limits.hi)
        return limits.hi;
    return value;
}
} // namespace

void ClampScalars(MinMaxCurve& curve, MinMaxCurveClamp kind)
{
    const Limits& limits = kCurveLimits[static_cast<int>(kind)];
    curve.scalar = Clamp(curve.scalar, limits);
    curve.RebuildPolynomialCurves();
    curve.minScalar = Clamp(curve.minScalar, limits);
}

float ClampFloat(float value, FloatClamp kind)
{
    return Clamp(value, kFloatLimits[static_cast<int>(kind)]);
}

int32_t ClampInt(int32_t value, IntClamp kind)
{
    const IntLimits& limits = kIntLimits[static_cast<int>(kind)];
    if (value < limits.lo)
        return limits.lo;
    if (value > limits.hi)
        return limits.hi;
    return value;
}

SpeedScaleOffset SpeedRangeToScaleOffset(float x, float y)
{
    SpeedScaleOffset remap;
    GetRangeRemap(x, y, remap.scale, remap.offset);
    return remap;
}
