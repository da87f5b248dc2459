/*
 * Computes easing curves over a single number and steps a value toward a target at a limited rate.
 * A code given to Evaluate indexes a table of curve functions that share one signature, and
 * EaseVector blends two vectors with the number that comes back. The polynomial curves hand their
 * coefficients to one shared evaluator, while the curves from SineIn to BackOut work out their own
 * formulas. These two groups read the last argument differently, which makes no difference through
 * Evaluate because it passes 0 and 1. Nothing is kept between calls, and only StepTowards reads
 * outside input, the frame time.
 */
#include "App/Posing/Kit/Easing.h"

#include <cmath>

#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Application.h"

namespace Posing
{
namespace
{
constexpr float kEaseHalfPi = 1.5707964f;
constexpr float kEasePi = 3.1415927f;
constexpr float kEaseTwoPi = 6.2831855f;
constexpr float kElasticPeriod = 0.3f;
// A quarter of kElasticPeriod, so at t = 0 the sine in ElasticOut is -1 and the formula meets
// start there. Change the two together.
constexpr float kElasticShift = 0.075f;
constexpr float kBackOvershoot = 1.70158f;
// Must stay kBackOvershoot + 1: at t = 1 the bracket in BackIn is then 2.70158 - 1.70158 = 1 and
// the curve lands on its end value.
constexpr float kBackOvershootPlusOne = 2.70158f;

using EaseFunction = float (*)(float, float, float);

// Code -> single function, start 0 and change (or end) 1.
constexpr EaseFunction kEaseByKind[] = {
    &Easing::Linear,
    &Easing::SmoothStep3,
    &Easing::SmoothStep5,
    &Easing::SineInOut,
    &Easing::PowerIn5,
    &Easing::PowerIn4,
    &Easing::PowerIn3,
    &Easing::PowerIn2,
    &Easing::ElasticOut,
    &Easing::QuinticElasticIn,
    &Easing::QuinticElasticInStrong,
    &Easing::SineIn,
    &Easing::BackIn,
    &Easing::PowerOut5,
    &Easing::PowerOut4,
    &Easing::PowerOut3,
    &Easing::CubicOutIn,
    &Easing::CubicOutIn,
    &Easing::ElasticOut,
    &Easing::QuinticElasticOut,
    &Easing::QuinticElasticOutStrong,
    &Easing::SineOut,
    &Easing::BackOut,
    &Easing::CubicBackOut,
    &Easing::QuarticBackOut,
    &Easing::CubicBackIn,
    &Easing::QuarticBackIn,
};
// Catches an entry added or dropped but not two swapped; the position in the table is the code
// that callers pass.
static_assert(sizeof(kEaseByKind) / sizeof(kEaseByKind[0]) == 27);

// f(t) * change + start for f with the coefficients of t^5 down to t (no
// constant term). Evaluated in double: the terms of the quintic shapes reach
// hundreds while their sum stays near 1, so float terms would lose the
// result's last digits.
float Polynomial(const double (&coefficients)[5], float t, float start, float change)
{
    // Horner's scheme. Multiplying by t after the last addition too is why t = 0 gives exactly
    // start. For {0, 0, -2, 3, 0} at t = 0.5, value runs 0, 0, -1, 1, 0.5.
    double value = 0.0;
    for (double coefficient : coefficients)
        value = (value + coefficient) * t;
    return static_cast<float>(value * change + start);
}
} // namespace

void Easing::Describe(managed::ClassBuilder<Easing>& d)
{
    using namespace managed;
    const uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kPosingNamespace, "Easing", kAppAssembly);
    d.Method<&Easing::Evaluate>("Evaluate", kStatic).Params({"kind", "t"});
    d.Method<&Easing::EaseVector>("EaseVector", kStatic).Params({"kind", "from", "to", "t"});
    d.Method<&Easing::StepTowards>("StepTowards", kStatic).Params({"value", "target", "riseSpeed", "fallSpeed"});
    d.Method<&Easing::Linear>("Linear", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::SmoothStep3>("SmoothStep3", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::SmoothStep5>("SmoothStep5", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::PowerIn5>("PowerIn5", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::PowerIn4>("PowerIn4", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::PowerIn3>("PowerIn3", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::PowerIn2>("PowerIn2", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::QuinticElasticIn>("QuinticElasticIn", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::QuinticElasticInStrong>("QuinticElasticInStrong", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::PowerOut5>("PowerOut5", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::PowerOut4>("PowerOut4", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::PowerOut3>("PowerOut3", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::CubicOutIn>("CubicOutIn", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::CubicOutInStrong>("CubicOutInStrong", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::QuinticElasticOut>("QuinticElasticOut", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::QuinticElasticOutStrong>("QuinticElasticOutStrong", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::CubicBackOut>("CubicBackOut", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::QuarticBackOut>("QuarticBackOut", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::CubicBackIn>("CubicBackIn", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::QuarticBackIn>("QuarticBackIn", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::SineIn>("SineIn", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::SineOut>("SineOut", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::SineInOut>("SineInOut", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::ElasticOut>("ElasticOut", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::ElasticIn>("ElasticIn", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::BackIn>("BackIn", kStatic).Params({"t", "start", "x"});
    d.Method<&Easing::BackOut>("BackOut", kStatic).Params({"t", "start", "x"});
}
MANAGED_CLASS_DEFINE(Easing)

float Easing::Evaluate(EaseKind kind, float t)
{
    // Tested before indexing, since a negative code or one of 27 and up would read outside the
    // table.
    if (kind < 0 || kind >= static_cast<EaseKind>(sizeof(kEaseByKind) / sizeof(kEaseByKind[0])))
        return 0.0f;
    return kEaseByKind[kind](t, 0.0f, 1.0f);
}

// An unknown code makes e 0, so the answer is from. Curves that leave the range 0 to 1 carry the
// result off the segment: code 25 at t = 0.5 has e = -0.25, which gives 1.25 * from - 0.25 * to.
VeltoEngine::Vector3 Easing::EaseVector(EaseKind kind, VeltoEngine::Vector3 from, VeltoEngine::Vector3 to, float t)
{
    const float e = Evaluate(kind, t);
    return from * (1.0f - e) + to * e;
}

// With a frame time of 0.1 and riseSpeed 2, 0.2 moves to 0.4 on the way to 1, while 0.9 would
// reach 1.1 and is held at 1. Both speeds are expected to be zero or more: a negative one moves
// the value away from target, where the limit never stops it.
float Easing::StepTowards(float value, float target, float riseSpeed, float fallSpeed)
{
    if (value == target)
        return target;
    const float dt = VeltoEngine::Time::get_deltaTime();
    if (value < target)
        return std::fmin(value + dt * riseSpeed, target);
    return std::fmax(value - dt * fallSpeed, target);
}

// Because x is a change here, Linear(0.5, 2, 6) gives 5, while SineInOut(0.5, 2, 6) gives 4.
float Easing::Linear(float t, float start, float x)
{
    return Polynomial({0.0, 0.0, 0.0, 0.0, 1.0}, t, start, x);
}

float Easing::SmoothStep3(float t, float start, float x)
{
    return Polynomial({0.0, 0.0, -2.0, 3.0, 0.0}, t, start, x);
}

// Slope and curvature are both zero at t = 0 and t = 1, where SmoothStep3 has only a zero slope.
float Easing::SmoothStep5(float t, float start, float x)
{
    return Polynomial({6.0, -15.0, 10.0, 0.0, 0.0}, t, start, x);
}

float Easing::PowerIn5(float t, float start, float x)
{
    return Polynomial({1.0, 0.0, 0.0, 0.0, 0.0}, t, start, x);
}

float Easing::PowerIn4(float t, float start, float x)
{
    return Polynomial({0.0, 1.0, 0.0, 0.0, 0.0}, t, start, x);
}

float Easing::PowerIn3(float t, float start, float x)
{
    return Polynomial({0.0, 0.0, 1.0, 0.0, 0.0}, t, start, x);
}

float Easing::PowerIn2(float t, float start, float x)
{
    return Polynomial({0.0, 0.0, 0.0, 1.0, 0.0}, t, start, x);
}

// The coefficients sum to 1, so t = 1 gives start + x. The -5t^2 term rules near 0, so the curve
// first dips slightly below start.
float Easing::QuinticElasticIn(float t, float start, float x)
{
    return Polynomial({33.0, -59.0, 32.0, -5.0, 0.0}, t, start, x);
}

float Easing::QuinticElasticInStrong(float t, float start, float x)
{
    return Polynomial({56.0, -105.0, 60.0, -10.0, 0.0}, t, start, x);
}

// 1 - (1 - t)^5 multiplied out, the mirror of PowerIn5; t = 0.5 gives 0.96875. PowerOut4 and
// PowerOut3 are built the same way.
float Easing::PowerOut5(float t, float start, float x)
{
    return Polynomial({1.0, -5.0, 10.0, -10.0, 5.0}, t, start, x);
}

float Easing::PowerOut4(float t, float start, float x)
{
    return Polynomial({0.0, -1.0, 4.0, -6.0, 4.0}, t, start, x);
}

float Easing::PowerOut3(float t, float start, float x)
{
    return Polynomial({0.0, 0.0, 1.0, -3.0, 3.0}, t, start, x);
}

// 0.5 + 4(t - 0.5)^3 multiplied out: quick at both ends, with zero slope at the middle.
float Easing::CubicOutIn(float t, float start, float x)
{
    return Polynomial({0.0, 0.0, 4.0, -6.0, 3.0}, t, start, x);
}

// Not monotonic: it rises to 5/9 at t = 1/3, falls back to 4/9 at t = 2/3, then climbs to 1.
float Easing::CubicOutInStrong(float t, float start, float x)
{
    return Polynomial({0.0, 0.0, 6.0, -9.0, 4.0}, t, start, x);
}

// 1 - QuinticElasticIn(1 - t) multiplied out, so a change to either set of coefficients needs the
// matching change in the other. The strong pair is tied in the same way.
float Easing::QuinticElasticOut(float t, float start, float x)
{
    return Polynomial({33.0, -106.0, 126.0, -67.0, 15.0}, t, start, x);
}

float Easing::QuinticElasticOutStrong(float t, float start, float x)
{
    return Polynomial({56.0, -175.0, 200.0, -100.0, 20.0}, t, start, x);
}

// The mirror of CubicBackIn: it peaks at 1.25 when t = 0.5 and settles back to 1 with zero slope.
float Easing::CubicBackOut(float t, float start, float x)
{
    return Polynomial({0.0, 0.0, 4.0, -9.0, 6.0}, t, start, x);
}

float Easing::QuarticBackOut(float t, float start, float x)
{
    return Polynomial({0.0, -2.0, 10.0, -15.0, 8.0}, t, start, x);
}

// Lowest at t = 0.5, where 0.5 - 0.75 = -0.25; it is back at start when t = 0.75.
float Easing::CubicBackIn(float t, float start, float x)
{
    return Polynomial({0.0, 0.0, 4.0, -3.0, 0.0}, t, start, x);
}

float Easing::QuarticBackIn(float t, float start, float x)
{
    return Polynomial({0.0, 2.0, 2.0, -3.0, 0.0}, t, start, x);
}

float Easing::SineIn(float t, float start, float x)
{
    const float c = x - start;
    return start + c - c * std::cos(t * kEaseHalfPi);
}

float Easing::SineOut(float t, float start, float x)
{
    const float c = x - start;
    return start + c * std::sin(t * kEaseHalfPi);
}

float Easing::SineInOut(float t, float start, float x)
{
    const float c = x - start;
    return start + (std::cos(kEasePi * t) - 1.0f) * (-0.5f * c);
}

float Easing::ElasticOut(float t, float start, float x)
{
    const float c = x - start;
    // The ends are answered exactly. At t = 1 the formula would still be off by about 0.0005 of c,
    // because 2^-10 has not decayed to zero. Between them it overshoots, to about 1.35 at t =
    // 0.15.
    if (t == 0.0f)
        return start;
    if (t == 1.0f)
        return start + c;
    return start + c + c * std::pow(2.0f, -10.0f * t) * std::sin((t - kElasticShift) * kEaseTwoPi / kElasticPeriod);
}

float Easing::ElasticIn(float t, float start, float x)
{
    const float c = x - start;
    if (t == 0.0f)
        return start;
    if (t == 1.0f)
        return start + c;
    // The mirror of ElasticOut: the swing grows as t nears 1, reaching about -0.35 at t = 0.85
    // before the final rise.
    return start + c * std::pow(2.0f, 10.0f * (t - 1.0f)) * std::sin((t - 1.0f - kElasticShift) * -kEaseTwoPi / kElasticPeriod);
}

float Easing::BackIn(float t, float start, float x)
{
    const float c = x - start;
    return start + c * t * t * (kBackOvershootPlusOne * t - kBackOvershoot);
}

// BackIn mirrored through u, which runs from -1 to 0. At t = 0 the bracket is -1 + 1 = 0; at t =
// 0.5 it is about 1.088, past the end.
float Easing::BackOut(float t, float start, float x)
{
    const float c = x - start;
    const float u = t - 1.0f;
    return start + c * (u * u * (kBackOvershootPlusOne * u + kBackOvershoot) + 1.0f);
}
} // namespace Posing
