#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"

namespace managed
{
// System.Math: the members managed callers use. Floating-point results follow
// IEEE rules (NaN in, NaN out) except where noted.
class Math final : public Object
{
    MANAGED_CLASS(Math, Object)

public:
    static constexpr double PI = 3.14159265358979323846;
    static constexpr double E = 2.7182818284590452354;

    // The minimum integer raises System.OverflowException: it has no positive
    // counterpart.
    static int32_t Abs(int32_t value);
    static int64_t Abs(int64_t value);
    static float Abs(float value);
    static double Abs(double value);

    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }
    static uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    static int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }
    static uint32_t Max(uint32_t a, uint32_t b) { return a > b ? a : b; }
    // NaN wins; -0 is below +0.
    static float Min(float a, float b);
    static double Min(double a, double b);
    static float Max(float a, float b);
    static double Max(double a, double b);

    // min > max raises System.ArgumentException.
    static int32_t Clamp(int32_t value, int32_t min, int32_t max);
    static float Clamp(float value, float min, float max);
    static double Clamp(double value, double min, double max);

    static double Floor(double value);
    static double Ceiling(double value);
    // To the nearest integer, halves to the even neighbour (2.5 gives 2).
    static double Round(double value);
    // To `digits` decimals (0 to 15, else System.ArgumentOutOfRangeException),
    // halves to even.
    static double Round(double value, int32_t digits);

    static double Sqrt(double value);
    static double Pow(double x, double y);
    static double Sin(double radians);
    static double Cos(double radians);
    static double Tan(double radians);
    static double Atan2(double y, double x);

private:
    Math() = default;
};
} // namespace managed
