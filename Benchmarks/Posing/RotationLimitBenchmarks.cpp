#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Limits/HingeRotationLimit.h"
#include "App/Posing/Limits/PolygonRotationLimit.h"
#include "App/Posing/Limits/SplineRotationLimit.h"
#include "App/Posing/PosingKit.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/Mathf.h"

// GetLimitedRotation of each limit kind over 10,000 prepared local rotations
// (the polygon smoothed twice), beside the two quaternion products every
// limit step makes (Inverse(rest) * local, rest * limited) on the same data,
// and the hinge, angle and spline limits beside their own steps written
// straight (the hinge's carried angle; the swing to the cone and the twist
// clamp, with the same calls and the spline limit's own curve), checked to
// give the limits' rotations.
// The limits are set up by hand: no bone is read.

namespace
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

constexpr int kRotationCount = 10000;

const Quaternion kRest(0.0f, 0.38268343f, 0.0f, 0.9238795f);

// Swings of up to 120 degrees in every direction with twists of up to 90.
const std::vector<Quaternion>& PreparedRotations()
{
    static const std::vector<Quaternion> rotations = []
    {
        std::vector<Quaternion> result;
        result.reserve(kRotationCount);
        uint32_t seed = 12345u;
        const auto next = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < kRotationCount; ++i)
        {
            const float direction = next() * 360.0f;
            const Vector3 swingAxis = Quaternion::op_MultiplyVector3(Quaternion::AngleAxis(direction, {0, 0, 1}), {1, 0, 0});
            const Quaternion relative = Quaternion::op_Multiply(Quaternion::AngleAxis(next() * 120.0f, swingAxis),
                                                                Quaternion::AngleAxis(next() * 180.0f - 90.0f, {0, 0, 1}));
            result.push_back(Quaternion::op_Multiply(kRest, relative));
        }
        return result;
    }();
    return rotations;
}

template <class T> managed::Ref<T> PreparedLimit()
{
    posingbench::EnsurePosingBenchmarkEnvironment();
    managed::Ref<T> limit = managed::New<T>();
    limit->restLocalRotation = kRest;
    limit->isSetUp = true;
    return limit;
}

void RunLimit(benchmark::State& state, Posing::RotationLimitBase& limit)
{
    const std::vector<Quaternion>& rotations = PreparedRotations();
    for (auto _ : state)
        for (const Quaternion& rotation : rotations)
        {
            bool changed = false;
            benchmark::DoNotOptimize(limit.GetLimitedRotation(rotation, changed));
            benchmark::DoNotOptimize(changed);
        }
    state.SetItemsProcessed(state.iterations() * kRotationCount);
}

void BM_AngleLimit(benchmark::State& state)
{
    managed::Ref<Posing::AngleRotationLimit> limit = PreparedLimit<Posing::AngleRotationLimit>();
    limit->maxTwistAngle = 40.0f;
    RunLimit(state, *limit);
}
BENCHMARK(BM_AngleLimit);

void BM_HingeLimit(benchmark::State& state)
{
    managed::Ref<Posing::HingeRotationLimit> limit = PreparedLimit<Posing::HingeRotationLimit>();
    RunLimit(state, *limit);
}
BENCHMARK(BM_HingeLimit);

void BM_PolygonLimitTwoSmoothingPasses(benchmark::State& state)
{
    managed::Ref<Posing::PolygonRotationLimit> limit = PreparedLimit<Posing::PolygonRotationLimit>();
    limit->smoothingPasses = 2;
    limit->ResetToDefault();
    limit->maxTwistAngle = 40.0f;
    RunLimit(state, *limit);
}
BENCHMARK(BM_PolygonLimitTwoSmoothingPasses);

// A swing limit that changes with the direction, read from a five-key curve.
void BM_SplineLimit(benchmark::State& state)
{
    managed::Ref<Posing::SplineRotationLimit> limit = PreparedLimit<Posing::SplineRotationLimit>();
    const std::initializer_list<VeltoEngine::Keyframe> keys = {{0, 45}, {90, 70}, {180, 30}, {270, 60}, {360, 45}};
    managed::Ref<VeltoEngine::AnimationCurve::KeyArray> array =
        managed::NewArray<VeltoEngine::Keyframe>(static_cast<int32_t>(keys.size()));
    int32_t i = 0;
    for (const VeltoEngine::Keyframe& key : keys)
        (*array)[i++] = key;
    limit->SetCurveKeys(array.Get());
    limit->maxTwistAngle = 40.0f;
    RunLimit(state, *limit);
}
BENCHMARK(BM_SplineLimit);

// A swing-and-twist limit's step about z, straight: the swing turned back
// into the cone of maxSwing (from the direction, for the spline limit), the
// twist clamped to 40.
template <class MaxSwing> Quaternion PlainSwingTwistStep(Quaternion inverseRest, Quaternion local, MaxSwing maxSwingFor)
{
    const Vector3 axis(0, 0, 1);
    const Vector3 sideAxis(axis.y, axis.z, axis.x);
    const Quaternion relative = Quaternion::op_Multiply(inverseRest, local);
    if (relative == Quaternion::get_identity())
        return local;
    const Vector3 swung = relative * axis;
    const float maxSwing = maxSwingFor(swung, axis, sideAxis);
    const Quaternion swing = Quaternion::FromToRotation(axis, swung);
    const Quaternion cone = Quaternion::RotateTowards(Quaternion::get_identity(), swing, maxSwing);
    const Quaternion swungIn = Quaternion::FromToRotation(swung, cone * axis) * relative;
    Vector3 normal = swungIn * axis;
    Vector3 side = sideAxis;
    Vector3::OrthoNormalize(normal, side);
    Vector3 rotatedSide = swungIn * sideAxis;
    Vector3::OrthoNormalize(normal, rotatedSide);
    const Quaternion untwisted = Quaternion::FromToRotation(rotatedSide, side) * swungIn;
    const Quaternion limited = Quaternion::RotateTowards(untwisted, swungIn, 40.0f);
    return limited != relative ? Quaternion::op_Multiply(kRest, limited) : local;
}

template <class MaxSwing> void RunPlainSteps(benchmark::State& state, Posing::RotationLimitBase& limit, MaxSwing maxSwingFor)
{
    const std::vector<Quaternion>& rotations = PreparedRotations();
    const Quaternion inverseRest = Quaternion::Inverse(kRest);
    // Fair only while it gives the limit's rotations.
    for (const Quaternion& rotation : rotations)
    {
        bool changed = false;
        const Quaternion a = limit.GetLimitedRotation(rotation, changed);
        const Quaternion b = PlainSwingTwistStep(inverseRest, rotation, maxSwingFor);
        if (!(std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w) < 1e-5f))
        {
            state.SkipWithError("the straight steps give other rotations than the limit");
            return;
        }
    }
    for (auto _ : state)
        for (const Quaternion& rotation : rotations)
            benchmark::DoNotOptimize(PlainSwingTwistStep(inverseRest, rotation, maxSwingFor));
    state.SetItemsProcessed(state.iterations() * kRotationCount);
}

void BM_AngleLimitPlainSteps(benchmark::State& state)
{
    managed::Ref<Posing::AngleRotationLimit> limit = PreparedLimit<Posing::AngleRotationLimit>();
    limit->maxTwistAngle = 40.0f;
    RunPlainSteps(state, *limit, [](Vector3, Vector3, Vector3) { return 45.0f; });
}
BENCHMARK(BM_AngleLimitPlainSteps);

// The hinge limit's step about z for -45..90 degrees, straight, carrying its
// angle and last rotation from step to step as the limit does.
struct PlainHingeSteps
{
    Quaternion previous = Quaternion::get_identity();
    float angle = 0.0f;

    Quaternion Step(Quaternion inverseRest, Quaternion local)
    {
        const Vector3 axis(0, 0, 1);
        const Quaternion relative = Quaternion::op_Multiply(inverseRest, local);
        const Quaternion free = Quaternion::FromToRotation(relative * axis, axis) * relative;
        const Quaternion delta = free * Quaternion::Inverse(previous);
        float step = Quaternion::Angle(Quaternion::get_identity(), delta);
        const Vector3 hingeSide(axis.z, axis.x, axis.y);
        if (Vector3::Dot(delta * hingeSide, Vector3::Cross(hingeSide, axis)) > 0.0f)
            step = -step;
        angle = VeltoEngine::Mathf::Clamp(angle + step, -45.0f, 90.0f);
        previous = Quaternion::AngleAxis(angle, axis);
        return previous != relative ? Quaternion::op_Multiply(kRest, previous) : local;
    }
};

void BM_HingeLimitPlainSteps(benchmark::State& state)
{
    managed::Ref<Posing::HingeRotationLimit> limit = PreparedLimit<Posing::HingeRotationLimit>();
    const std::vector<Quaternion>& rotations = PreparedRotations();
    const Quaternion inverseRest = Quaternion::Inverse(kRest);
    PlainHingeSteps plain;
    // Fair only while it gives the limit's rotations, from the same start.
    for (const Quaternion& rotation : rotations)
    {
        bool changed = false;
        const Quaternion a = limit->GetLimitedRotation(rotation, changed);
        const Quaternion b = plain.Step(inverseRest, rotation);
        if (!(std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w) < 1e-5f))
        {
            state.SkipWithError("the straight steps give other rotations than the limit");
            return;
        }
    }
    for (auto _ : state)
        for (const Quaternion& rotation : rotations)
            benchmark::DoNotOptimize(plain.Step(inverseRest, rotation));
    state.SetItemsProcessed(state.iterations() * kRotationCount);
}
BENCHMARK(BM_HingeLimitPlainSteps);

// The swing's direction in the plane across the axis, from the side axis,
// read from the limit's own curve.
void BM_SplineLimitPlainSteps(benchmark::State& state)
{
    managed::Ref<Posing::SplineRotationLimit> limit = PreparedLimit<Posing::SplineRotationLimit>();
    const std::initializer_list<VeltoEngine::Keyframe> keys = {{0, 45}, {90, 70}, {180, 30}, {270, 60}, {360, 45}};
    managed::Ref<VeltoEngine::AnimationCurve::KeyArray> array =
        managed::NewArray<VeltoEngine::Keyframe>(static_cast<int32_t>(keys.size()));
    int32_t i = 0;
    for (const VeltoEngine::Keyframe& key : keys)
        (*array)[i++] = key;
    limit->SetCurveKeys(array.Get());
    limit->maxTwistAngle = 40.0f;
    VeltoEngine::AnimationCurve& curve = *limit->swingCurve;
    RunPlainSteps(state, *limit,
                  [&curve](Vector3 swung, Vector3 axis, Vector3 sideAxis)
                  {
                      Vector3 n = axis;
                      Vector3 a = swung;
                      Vector3::OrthoNormalize(n, a);
                      Vector3 b = sideAxis;
                      Vector3::OrthoNormalize(n, b);
                      float direction = Vector3::Angle(a, b);
                      if (Vector3::Dot(swung, Vector3::Cross(axis, sideAxis)) < 0.0f)
                          direction = 180.0f - direction + 180.0f;
                      return curve.Evaluate(direction);
                  });
}
BENCHMARK(BM_SplineLimitPlainSteps);

// The baseline: the two products alone.
void BM_TwoQuaternionProducts(benchmark::State& state)
{
    posingbench::EnsurePosingBenchmarkEnvironment();
    const std::vector<Quaternion>& rotations = PreparedRotations();
    const Quaternion inverseRest = Quaternion::Inverse(kRest);
    for (auto _ : state)
        for (const Quaternion& rotation : rotations)
        {
            const Quaternion relative = Quaternion::op_Multiply(inverseRest, rotation);
            benchmark::DoNotOptimize(relative);
            benchmark::DoNotOptimize(Quaternion::op_Multiply(kRest, relative));
        }
    state.SetItemsProcessed(state.iterations() * kRotationCount);
}
BENCHMARK(BM_TwoQuaternionProducts);
} // namespace
