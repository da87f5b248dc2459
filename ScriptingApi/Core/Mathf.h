#pragma once

#include <bit>
#include <cstdint>

#include "Host/ManagedRuntime/Object.h"

// Scalar math of the managed API: single-precision arguments and results,
// computed in the order the formulas give.
namespace VeltoEngine
{
// The float limits Mathf's epsilon comes from.
class FloatLimits final : public managed::Object
{
    MANAGED_CLASS(FloatLimits, managed::Object)

public:
    static float SmallestNormal();
    static float SmallestDenormal();
    static bool IsFlushToZeroEnabled();
};

class FloatLimitsStatics final : public managed::Object
{
    MANAGED_CLASS(FloatLimitsStatics, managed::Object)

public:
    void Initialize();

    float SmallestNormal = 0.0f;
    float SmallestDenormal = 0.0f;
    bool IsFlushToZeroEnabled = false;
};

class Mathf final : public managed::Object
{
    MANAGED_CLASS(Mathf, managed::Object)

public:
    // The smallest normal float (the limits flush denormals to zero).
    static float Epsilon();

    static float Sin(float f);
    static float Cos(float f);
    static float Asin(float f);
    static float Acos(float f);
    static float Atan2(float y, float x);
    static float Sqrt(float f);
    static float Pow(float f, float p);
    static float Log(float f, float newBase);
    static float Abs(float f);
    // The most negative value stays negative.
    static int32_t AbsInt(int32_t value) { return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value; }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
    static float Ceil(float f);
    static float Floor(float f);
    static int32_t CeilToInt(float f);
    static int32_t FloorToInt(float f);
    // Halves to the even neighbour.
    static float Round(float f);
    static int32_t RoundToInt(float f);
    // -1 below 0 and for NaN, else 1.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Clamp(float value, float min, float max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    static int32_t ClampInt(int32_t value, int32_t min, int32_t max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    static float Clamp01(float value)
    {
        if (value < 0.0f)
            return 0.0f;
        if (value > 1.0f)
            return 1.0f;
        return value;
    }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    // 0 when a equals b.
    static float InverseLerp(float a, float b, float value);
    static float MoveTowards(float current, float target, float maxDelta);
    static float SmoothStep(float from, float to, float t);
    static bool Approximately(float a, float b);
    static float Repeat(float t, float length);
    // Moves current towards target like a critically damped spring, never
    // passing it; velocity is read and written back.
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime);
    // The frame's delta time (Time.deltaTime), no speed limit.
    static float SmoothDampWithFrameTime(float current, float target, float& currentVelocity, float smoothTime);

private:
    Mathf() = default;
};

class MathfStatics final : public managed::Object
{
    MANAGED_CLASS(MathfStatics, managed::Object)

public:
    void Initialize();

    float Epsilon = 0.0f;
};

namespace math_detail
{
// A float's hash: 0 for both zeros, otherwise its bits as a signed integer.
inline int32_t HashFloat(float f)
{
    return f == 0.0f ? 0 : std::bit_cast<int32_t>(f);
}
// Exact equality, except that NaN equals NaN.
inline bool SameFloat(float a, float b)
{
    return a == b || (a != a && b != b);
}
} // namespace math_detail
} // namespace VeltoEngine
