/*
 * Implements the managed scalar math functions and registers them with their parameter names. The
 * trigonometric, power, logarithm and rounding functions widen to double, compute there and narrow
 * the result again, while the interpolation and damping helpers work in float throughout. Results
 * that become integers pass through MathfWholeToInt32, which settles NaN and range. The constants
 * live in separate statics objects: FloatLimitsStatics supplies the limits and MathfStatics picks
 * its epsilon from them, so Epsilon and Approximately depend on both being initialized.
 */
#include "ScriptingApi/Core/Mathf.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "Host/ManagedRuntime/ClassLibrary/SystemMath.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Application.h"

namespace VeltoEngine
{
namespace
{
// A whole number as a 32-bit integer; NaN and values outside the range give
// the most negative integer, as the processor's own conversion does, instead
// of undefined behaviour.
int32_t MathfWholeToInt32(double value)
{
    // Both bounds are exact in double, and the upper one is exclusive because 2147483647 is the
    // largest int32_t. The negated form also catches NaN, which fails both comparisons.
    if (!(value >= -2147483648.0 && value < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
} // namespace

void FloatLimits::Describe(managed::ClassBuilder<FloatLimits>& d)
{
    using namespace managed;
    // Abstract and sealed together is how metadata marks a static class. The values themselves
    // live in FloatLimitsStatics, so the names and access given here must stay in step with its
    // own Describe.
    d.Name("VeltoEngine", "FloatLimits", "VeltoEngine.CoreModule.dll").Flags(kTypeAbstract | kTypeSealed);
    d.StaticField("SmallestNormal", &FloatLimitsStatics::SmallestNormal, kFieldAssembly | kFieldInitOnly);
    d.StaticField("SmallestDenormal", &FloatLimitsStatics::SmallestDenormal, kFieldAssembly | kFieldInitOnly);
    d.StaticField("IsFlushToZeroEnabled", &FloatLimitsStatics::IsFlushToZeroEnabled, kFieldAssembly | kFieldInitOnly);
}
MANAGED_CLASS_DEFINE(FloatLimits)

void FloatLimitsStatics::Describe(managed::ClassBuilder<FloatLimitsStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "FloatLimits/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("SmallestNormal", &FloatLimitsStatics::SmallestNormal, kFieldAssembly | kFieldStatic);
    d.Field("SmallestDenormal", &FloatLimitsStatics::SmallestDenormal, kFieldAssembly | kFieldStatic);
    d.Field("IsFlushToZeroEnabled", &FloatLimitsStatics::IsFlushToZeroEnabled, kFieldAssembly | kFieldStatic);
}
MANAGED_CLASS_DEFINE(FloatLimitsStatics)

void FloatLimitsStatics::Initialize()
{
    // Until these assignments run the fields hold 0 and false, and an epsilon computed from them
    // would be 0.
    SmallestNormal = 1.17549435e-38f;
    SmallestDenormal = 1.4e-45f;
    IsFlushToZeroEnabled = true;
}

float FloatLimits::SmallestNormal()
{
    return managed::GetStatics<FloatLimitsStatics>()->SmallestNormal;
}

float FloatLimits::SmallestDenormal()
{
    return managed::GetStatics<FloatLimitsStatics>()->SmallestDenormal;
}

bool FloatLimits::IsFlushToZeroEnabled()
{
    return managed::GetStatics<FloatLimitsStatics>()->IsFlushToZeroEnabled;
}

void Mathf::Describe(managed::ClassBuilder<Mathf>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Mathf", "VeltoEngine.CoreModule.dll").Flags(kTypeAbstract | kTypeSealed);
    d.StaticField("Epsilon", &MathfStatics::Epsilon, kFieldPublic | kFieldInitOnly);
    d.Method<&Mathf::Sin>("Sin", kStatic).Params({"f"});
    d.Method<&Mathf::Cos>("Cos", kStatic).Params({"f"});
    d.Method<&Mathf::Asin>("Asin", kStatic).Params({"f"});
    d.Method<&Mathf::Acos>("Acos", kStatic).Params({"f"});
    d.Method<&Mathf::Atan2>("Atan2", kStatic).Params({"y", "x"});
    d.Method<&Mathf::Sqrt>("Sqrt", kStatic).Params({"f"});
    d.Method<&Mathf::Pow>("Pow", kStatic).Params({"f", "p"});
    d.Method<&Mathf::Log>("Log", kStatic).Params({"f", "p"});
    d.Method<&Mathf::Abs>("Abs", kStatic).Params({"f"});
    // AbsInt, like MinInt, MaxInt, ClampInt and SmoothDampWithFrameTime, has its own C++ name but
    // registers under the shared managed one. Managed code sees an overload, while the member
    // pointer stays unambiguous here.
    d.Method<&Mathf::AbsInt>("Abs", kStatic).Params({"value"});
    d.Method<&Mathf::Min>("Min", kStatic).Params({"a", "b"});
    d.Method<&Mathf::Max>("Max", kStatic).Params({"a", "b"});
    d.Method<&Mathf::MinInt>("Min", kStatic).Params({"a", "b"});
    d.Method<&Mathf::MaxInt>("Max", kStatic).Params({"a", "b"});
    d.Method<&Mathf::Ceil>("Ceil", kStatic).Params({"f"});
    d.Method<&Mathf::Floor>("Floor", kStatic).Params({"f"});
    d.Method<&Mathf::CeilToInt>("CeilToInt", kStatic).Params({"f"});
    d.Method<&Mathf::FloorToInt>("FloorToInt", kStatic).Params({"f"});
    d.Method<&Mathf::Round>("Round", kStatic).Params({"f"});
    d.Method<&Mathf::RoundToInt>("RoundToInt", kStatic).Params({"f"});
    d.Method<&Mathf::Sign>("Sign", kStatic).Params({"f"});
    d.Method<&Mathf::Clamp>("Clamp", kStatic).Params({"value", "min", "max"});
    d.Method<&Mathf::ClampInt>("Clamp", kStatic).Params({"value", "min", "max"});
    d.Method<&Mathf::Clamp01>("Clamp01", kStatic).Params({"value"});
    d.Method<&Mathf::Lerp>("Lerp", kStatic).Params({"a", "b", "t"});
    d.Method<&Mathf::InverseLerp>("InverseLerp", kStatic).Params({"a", "b", "value"});
    d.Method<&Mathf::MoveTowards>("MoveTowards", kStatic).Params({"current", "target", "maxDelta"});
    d.Method<&Mathf::SmoothStep>("SmoothStep", kStatic).Params({"from", "to", "t"});
    d.Method<&Mathf::Approximately>("Approximately", kStatic).Params({"a", "b"});
    d.Method<&Mathf::Repeat>("Repeat", kStatic).Params({"t", "length"});
    d.Method<&Mathf::SmoothDamp>("SmoothDamp", kStatic)
        .Params({"current", "target", "currentVelocity", "smoothTime", "maxSpeed", "deltaTime"});
    d.Method<&Mathf::SmoothDampWithFrameTime>("SmoothDamp", kStatic).Params({"current", "target", "currentVelocity", "smoothTime"});
}
MANAGED_CLASS_DEFINE(Mathf)

void MathfStatics::Describe(managed::ClassBuilder<MathfStatics>& d)
{
    d.Name("VeltoEngine", "Mathf/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("Epsilon", &MathfStatics::Epsilon, managed::kFieldPublic | managed::kFieldStatic);
}
MANAGED_CLASS_DEFINE(MathfStatics)

void MathfStatics::Initialize()
{
    // With the flag true this gives 1.17549435e-38. While denormals are flushed to zero, the
    // smallest denormal would act as 0 and be no use as an epsilon.
    Epsilon = FloatLimits::IsFlushToZeroEnabled() ? FloatLimits::SmallestNormal() : FloatLimits::SmallestDenormal();
}

float Mathf::Epsilon()
{
    return managed::GetStatics<MathfStatics>()->Epsilon;
}

float Mathf::Sin(float f)
{
    return static_cast<float>(std::sin(static_cast<double>(f)));
}

float Mathf::Cos(float f)
{
    return static_cast<float>(std::cos(static_cast<double>(f)));
}

// The result is in radians. An input outside -1 to 1, even by a rounding error, gives NaN.
float Mathf::Asin(float f)
{
    return static_cast<float>(std::asin(static_cast<double>(f)));
}

float Mathf::Acos(float f)
{
    return static_cast<float>(std::acos(static_cast<double>(f)));
}

float Mathf::Atan2(float y, float x)
{
    // Passing y and x separately keeps the quadrant and allows x to be 0: y 1 and x 0 give about
    // 1.5708.
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Mathf::Sqrt(float f)
{
    return static_cast<float>(std::sqrt(static_cast<double>(f)));
}

float Mathf::Pow(float f, float p)
{
    return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
}

float Mathf::Log(float f, float newBase)
{
    // Changes base by dividing natural logarithms: 8 in base 2 is 2.0794 / 0.6931, which is 3.
    return static_cast<float>(std::log(static_cast<double>(f)) / std::log(static_cast<double>(newBase)));
}

float Mathf::Abs(float f)
{
    return std::fabs(f);
}

float Mathf::Ceil(float f)
{
    return static_cast<float>(std::ceil(static_cast<double>(f)));
}

float Mathf::Floor(float f)
{
    return static_cast<float>(std::floor(static_cast<double>(f)));
}

int32_t Mathf::CeilToInt(float f)
{
    return MathfWholeToInt32(std::ceil(static_cast<double>(f)));
}

// Rounds down, not towards zero: -1.5 gives -2, where a plain cast would give -1.
int32_t Mathf::FloorToInt(float f)
{
    return MathfWholeToInt32(std::floor(static_cast<double>(f)));
}

float Mathf::Round(float f)
{
    return static_cast<float>(managed::Math::Round(static_cast<double>(f)));
}

int32_t Mathf::RoundToInt(float f)
{
    // Ties follow Round, so 2.5 gives 2 and 3.5 gives 4.
    return MathfWholeToInt32(managed::Math::Round(static_cast<double>(f)));
}

float Mathf::InverseLerp(float a, float b, float value)
{
    // Equal ends would make the division below divide by zero.
    if (a == b)
        return 0.0f;
    // A falling range works too: a 20, b 10 and value 15 give -5 / -10 = 0.5. Values beyond either
    // end are clamped to 0 or 1.
    return Clamp01((value - a) / (b - a));
}

float Mathf::MoveTowards(float current, float target, float maxDelta)
{
    const float delta = target - current;
    // Returning the target itself when it is within reach prevents overshoot and lets callers
    // compare for arrival exactly.
    if (Abs(delta) <= maxDelta)
        return target;
    // From 5 towards 0 with a step of 2 this gives 3. A negative maxDelta never passes the test
    // above and moves away from the target.
    return current + (delta < 0.0f ? -maxDelta : maxDelta);
}

float Mathf::SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    // The cubic 3t² - 2t³ has zero slope at both ends, which gives the ease in and out: t 0.25
    // becomes 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

bool Mathf::Approximately(float a, float b)
{
    // The tolerance grows with the larger magnitude: around 1000000 it is about 1. Near zero that
    // share vanishes, so eight epsilons serve as a floor, which also lets 0 match 0 under the
    // strict comparison. NaN matches nothing.
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon() * 8.0f);
}

float Mathf::Repeat(float t, float length)
{
    // Floor makes negative input wrap upwards: t -0.5 with length 3 gives -0.5 + 3 = 2.5. The
    // clamp removes rounding error that could land just outside the range.
    return Clamp(t - Floor(t / length) * length, 0.0f, length);
}

float Mathf::SmoothDampWithFrameTime(float current, float target, float& currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, std::numeric_limits<float>::infinity(), Time::get_deltaTime());
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // Keeps the division below finite when smoothTime is zero or negative.
    if (smoothTime < 1e-4f)
        smoothTime = 1e-4f;
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // A polynomial approximation of e to the power -x, cheap and stable for large time steps.
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    // Limits the distance handled in this step. With maxSpeed 2 and smoothTime 0.5 it is at most
    // 1; an infinite maxSpeed leaves it unlimited.
    const float change = Clamp(current - target, -maxChange, maxChange);
    const float originalTarget = target;
    // The spring aims at this nearer point, so the caller's target must be saved first for the
    // overshoot test.
    target = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * exp;
    // From 0 to 10 at rest, with smoothTime 1, no speed limit and deltaTime 0.1: omega is 2, exp
    // about 0.819, change -10 and temp -2. The output is 10 - 12 * 0.819, about 0.17, and the
    // velocity becomes about 3.28.
    float output = target + (change + temp) * exp;
    // True when the step passed the target from either side: both comparisons hold when rising
    // beyond it, and both fail when falling to or below it.
    if ((originalTarget - current > 0.0f) == (output > originalTarget))
    {
        output = originalTarget;
        currentVelocity = (output - originalTarget) / deltaTime;
    }
    return output;
}
} // namespace VeltoEngine
