#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Vector.h"

// Easing shapes over t (never clamped), by code or one function each, and a
// rate-limited approach to a value.
namespace Posing
{
// 0 to 26 select a shape (Easing::Evaluate); other codes give 0.
using EaseKind = int32_t;

class Easing final : public managed::Object
{
    MANAGED_CLASS(Easing, managed::Object)

public:
    static float Evaluate(EaseKind kind, float t);
    // (1 - e) * from + e * to with e = Evaluate(kind, t), not clamped.
    static VeltoEngine::Vector3 EaseVector(EaseKind kind, VeltoEngine::Vector3 from, VeltoEngine::Vector3 to, float t);
    // A constant rate toward target (rise below it, fall above it), never
    // past it; equal values answer target without reading the frame time.
    static float StepTowards(float value, float target, float riseSpeed, float fallSpeed);

    // The single shapes (t, start, x). In the polynomial shapes x is the
    // change; in the sine, elastic and back shapes it is the end value.
    static float Linear(float t, float start, float x);
    static float SmoothStep3(float t, float start, float x);
    static float SmoothStep5(float t, float start, float x);
    static float PowerIn5(float t, float start, float x);
    static float PowerIn4(float t, float start, float x);
    static float PowerIn3(float t, float start, float x);
    static float PowerIn2(float t, float start, float x);
    static float QuinticElasticIn(float t, float start, float x);
    static float QuinticElasticInStrong(float t, float start, float x);
    static float PowerOut5(float t, float start, float x);
    static float PowerOut4(float t, float start, float x);
    static float PowerOut3(float t, float start, float x);
    static float CubicOutIn(float t, float start, float x);
    static float CubicOutInStrong(float t, float start, float x);
    static float QuinticElasticOut(float t, float start, float x);
    static float QuinticElasticOutStrong(float t, float start, float x);
    static float CubicBackOut(float t, float start, float x);
    static float QuarticBackOut(float t, float start, float x);
    static float CubicBackIn(float t, float start, float x);
    static float QuarticBackIn(float t, float start, float x);
    static float SineIn(float t, float start, float x);
    static float SineOut(float t, float start, float x);
    static float SineInOut(float t, float start, float x);
    static float ElasticOut(float t, float start, float x);
    static float ElasticIn(float t, float start, float x);
    static float BackIn(float t, float start, float x);
    static float BackOut(float t, float start, float x);
};
} // namespace Posing
