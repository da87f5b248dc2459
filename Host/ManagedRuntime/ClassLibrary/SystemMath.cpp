/*
 * Implements the managed math functions over the C++ library, adding the managed rules where plain
 * C++ differs: integer overflow raises, Min and Max order NaN and signed zeros, and halves round
 * to even. The float and double overloads share the templates MinOf, MaxOf and ClampOf, while
 * Round with digits scales and then relies on the one-argument Round. Nothing here keeps state, so
 * calls may come in any order.
 */
#include "Host/ManagedRuntime/ClassLibrary/SystemMath.h"

#include <climits>
#include <cmath>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{
void Math::Describe(ClassBuilder<Math>& d)
{
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Abstract and sealed together are how metadata marks a static class: it can be neither
    // created nor derived from.
    d.Name("System", "Math", kCorlibFileName).Flags(kTypeAbstract | kTypeSealed);
    // Overloaded members spell out their signature so that the right function address is chosen;
    // single ones such as Floor need only the name.
    d.Method<int32_t(int32_t), &Math::Abs>("Abs", kStatic).Params({"value"});
    d.Method<int64_t(int64_t), &Math::Abs>("Abs", kStatic).Params({"value"});
    d.Method<float(float), &Math::Abs>("Abs", kStatic).Params({"value"});
    d.Method<double(double), &Math::Abs>("Abs", kStatic).Params({"value"});
    d.Method<int32_t(int32_t, int32_t), &Math::Min>("Min", kStatic).Params({"val1", "val2"});
    d.Method<int64_t(int64_t, int64_t), &Math::Min>("Min", kStatic).Params({"val1", "val2"});
    d.Method<uint32_t(uint32_t, uint32_t), &Math::Min>("Min", kStatic).Params({"val1", "val2"});
    d.Method<float(float, float), &Math::Min>("Min", kStatic).Params({"val1", "val2"});
    d.Method<double(double, double), &Math::Min>("Min", kStatic).Params({"val1", "val2"});
    d.Method<int32_t(int32_t, int32_t), &Math::Max>("Max", kStatic).Params({"val1", "val2"});
    d.Method<int64_t(int64_t, int64_t), &Math::Max>("Max", kStatic).Params({"val1", "val2"});
    d.Method<uint32_t(uint32_t, uint32_t), &Math::Max>("Max", kStatic).Params({"val1", "val2"});
    d.Method<float(float, float), &Math::Max>("Max", kStatic).Params({"val1", "val2"});
    d.Method<double(double, double), &Math::Max>("Max", kStatic).Params({"val1", "val2"});
    d.Method<int32_t(int32_t, int32_t, int32_t), &Math::Clamp>("Clamp", kStatic).Params({"value", "min", "max"});
    d.Method<float(float, float, float), &Math::Clamp>("Clamp", kStatic).Params({"value", "min", "max"});
    d.Method<double(double, double, double), &Math::Clamp>("Clamp", kStatic).Params({"value", "min", "max"});
    d.Method<&Math::Floor>("Floor", kStatic).Params({"d"});
    d.Method<&Math::Ceiling>("Ceiling", kStatic).Params({"a"});
    d.Method<double(double), &Math::Round>("Round", kStatic).Params({"a"});
    d.Method<double(double, int32_t), &Math::Round>("Round", kStatic).Params({"value", "digits"});
    d.Method<&Math::Sqrt>("Sqrt", kStatic).Params({"d"});
    d.Method<&Math::Pow>("Pow", kStatic).Params({"x", "y"});
    d.Method<&Math::Sin>("Sin", kStatic).Params({"a"});
    d.Method<&Math::Cos>("Cos", kStatic).Params({"d"});
    d.Method<&Math::Tan>("Tan", kStatic).Params({"a"});
    d.Method<&Math::Atan2>("Atan2", kStatic).Params({"y", "x"});
}
MANAGED_CLASS_DEFINE(Math)

int32_t Math::Abs(int32_t value)
{
    // Tested before negating, because -INT32_MIN does not fit in int32_t and signed overflow is
    // undefined in C++.
    if (value == INT32_MIN)
        Raise<OverflowException>("Negating the minimum value of a twos complement number is invalid.");
    return value < 0 ? -value : value;
}

int64_t Math::Abs(int64_t value)
{
    if (value == INT64_MIN)
        Raise<OverflowException>("Negating the minimum value of a twos complement number is invalid.");
    return value < 0 ? -value : value;
}

float Math::Abs(float value)
{
    // Only the sign bit is cleared, so -0 gives +0 and NaN stays NaN.
    return std::fabs(value);
}

double Math::Abs(double value)
{
    return std::fabs(value);
}

template <class Float> static Float MinOf(Float a, Float b)
{
    // NaN has to be handled first because every ordered comparison with it is false: for a = NaN
    // and b = 1 the last line would answer 1. When both are NaN, a is returned.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) ? a : b;
    // -0 and +0 compare equal, so the sign bit decides: a = +0 and b = -0 gives b, the -0.
    if (a == b)
        return std::signbit(a) ? a : b;
    return a < b ? a : b;
}

template <class Float> static Float MaxOf(Float a, Float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) ? a : b;
    // The mirror of MinOf: a negative a yields to b, so a = -0 and b = +0 gives +0. For equal
    // nonzero values either choice is the same.
    if (a == b)
        return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

float Math::Min(float a, float b)
{
    return MinOf(a, b);
}
double Math::Min(double a, double b)
{
    return MinOf(a, b);
}
float Math::Max(float a, float b)
{
    return MaxOf(a, b);
}
double Math::Max(double a, double b)
{
    return MaxOf(a, b);
}

// Both bounds are inclusive, and min equal to max is allowed. With floating-point types a NaN
// value fails all the comparisons and is returned as it is; a NaN bound likewise passes the first
// check and does not limit the value.
template <class T> static T ClampOf(T value, T min, T max)
{
    if (min > max)
        RaiseArgumentException("The minimum is greater than the maximum.");
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

int32_t Math::Clamp(int32_t value, int32_t min, int32_t max)
{
    return ClampOf(value, min, max);
}
float Math::Clamp(float value, float min, float max)
{
    return ClampOf(value, min, max);
}
double Math::Clamp(double value, double min, double max)
{
    return ClampOf(value, min, max);
}

double Math::Floor(double value)
{
    return std::floor(value);
}

double Math::Ceiling(double value)
{
    return std::ceil(value);
}

// The range test is written as a negated "less than" so that NaN, for which it is false, returns
// unchanged along with the infinities and large values.
double Math::Round(double value)
{
    // From 2^52 on every double is an integer; below, the fraction is exact.
    if (!(std::fabs(value) < 4503599627370496.0))
        return value;
    // floor goes towards negative infinity, so the fraction lies in 0..1 for negative values too:
    // -2.5 splits into -3 and 0.5.
    const double floor = std::floor(value);
    const double fraction = value - floor;
    // Goes up past one half, or at exactly one half when the floor is odd. 2.5 has floor 2 and
    // stays 2; 3.5 has floor 3 and becomes 4; -2.5 has floor -3, whose fmod is -1, and becomes -2.
    double result = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result = floor + 1.0;
    return std::copysign(result, value); // -0.4 rounds to -0
}

double Math::Round(double value, int32_t digits)
{
    if (digits < 0 || digits > 15)
        RaiseArgumentOutOfRangeException("digits", "Rounding digits must be between 0 and 15, inclusive.");
    // NaN and the infinities leave here as well. Below this limit the scaled value stays under
    // 1e31, so the multiplication cannot overflow.
    if (!(std::fabs(value) < 1e16))
        return value;
    // Indexed directly by digits, which the check above keeps within the sixteen entries.
    static const double kPowersOf10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double power = kPowersOf10[digits];
    // For 1.25 and one digit: 12.5 rounds to the even 12, and dividing gives 1.2. The half is
    // judged on the scaled double, after the multiplication's own rounding.
    return Round(value * power) / power;
}

double Math::Sqrt(double value)
{
    // A negative value gives NaN and does not raise.
    return std::sqrt(value);
}
double Math::Pow(double x, double y)
{
    return std::pow(x, y);
}
double Math::Sin(double radians)
{
    return std::sin(radians);
}
double Math::Cos(double radians)
{
    return std::cos(radians);
}
double Math::Tan(double radians)
{
    return std::tan(radians);
}
double Math::Atan2(double y, double x)
{
    // y comes first, and the signs of both pick the quadrant: y = 1, x = -1 gives three quarters
    // of pi.
    return std::atan2(y, x);
}
} // namespace managed
