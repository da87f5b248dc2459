/*
 * Times managed transform calls and native ones on a single game object. TransformFixture builds
 * the object, its native Transform and the managed shell on first use, and the get and set
 * benchmarks share them. State carries over between benchmarks: the setters leave their last
 * position behind, and Rotate keeps turning the same transform. The quaternion baseline works on
 * local values and needs no fixture.
 */
#include <benchmark/benchmark.h>

#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Transform.h"

// The managed transform beside the native calls it stands for, in one run:
// get_position and set_position through their internal-call slots beside
// Transform::GetPosition and SetPosition called directly (the setter
// alternates two values so that every call stores); one Rotate in the
// transform's own frame (the Euler conversion, the local rotation read, the
// product and the write, each through the engine) beside the native
// quaternion product alone.

namespace
{
struct TransformFixture
{
    GameObject* gameObject = nullptr;
    Transform* native = nullptr;
    managed::Ref<VeltoEngine::Transform> shell;

    TransformFixture()
    {
        apibench::EnsureApiBenchmarkEnvironment();
        gameObject = CreateObjectFromCode<GameObject>();
        gameObject->SetName("Joint");
        native = CreateObjectFromCode<Transform>();
        // The transform is attached before the object is activated, and the shell is made last,
        // from the finished native object.
        gameObject->AddComponentInternal(native);
        gameObject->Activate();
        shell = managed::As<VeltoEngine::Transform>(GetOrCreateScriptingWrapper(native).Get());
    }
};

TransformFixture& TransformFixtureInstance()
{
    static TransformFixture fixture;
    return fixture;
}

void BM_TransformShellGetPosition(benchmark::State& state)
{
    VeltoEngine::Transform* shell = TransformFixtureInstance().shell.Get();
    // The shell is null when the wrapper is not a managed Transform. The benchmark then reports an
    // error and returns before the shell is used.
    if (shell == nullptr)
    {
        state.SkipWithError("no managed Transform class");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(shell->get_position());
}
BENCHMARK(BM_TransformShellGetPosition);

void BM_TransformNativeGetPosition(benchmark::State& state)
{
    Transform* native = TransformFixtureInstance().native;
    for (auto _ : state)
    {
        // Makes the compiler assume the pointer may have changed, so the read cannot be moved out
        // of the loop.
        benchmark::DoNotOptimize(native);
        benchmark::DoNotOptimize(native->GetPosition());
    }
}
BENCHMARK(BM_TransformNativeGetPosition);

void BM_TransformShellSetPosition(benchmark::State& state)
{
    VeltoEngine::Transform* shell = TransformFixtureInstance().shell.Get();
    if (shell == nullptr)
    {
        state.SkipWithError("no managed Transform class");
        return;
    }
    const VeltoEngine::Vector3 positions[2] = {VeltoEngine::Vector3(1.0f, 2.0f, 3.0f), VeltoEngine::Vector3(-1.0f, 0.5f, 4.0f)};
    int flip = 0;
    for (auto _ : state)
    {
        shell->set_position(positions[flip]);
        // Switches the index between 0 and 1, so each call writes a position different from the
        // one before.
        flip ^= 1;
    }
}
BENCHMARK(BM_TransformShellSetPosition);

void BM_TransformNativeSetPosition(benchmark::State& state)
{
    Transform* native = TransformFixtureInstance().native;
    const Vector3f positions[2] = {Vector3f(1.0f, 2.0f, 3.0f), Vector3f(-1.0f, 0.5f, 4.0f)};
    int flip = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(native);
        native->SetPosition(positions[flip]);
        flip ^= 1;
    }
}
BENCHMARK(BM_TransformNativeSetPosition);

void BM_TransformShellRotate(benchmark::State& state)
{
    VeltoEngine::Transform* shell = TransformFixtureInstance().shell.Get();
    if (shell == nullptr)
    {
        state.SkipWithError("no managed Transform class");
        return;
    }
    // The turns add up on the shared transform, so each call starts from the rotation the last one
    // left.
    for (auto _ : state)
        shell->RotateSelf(0.0f, 1.0f, 0.0f);
}
BENCHMARK(BM_TransformShellRotate);

void BM_NativeQuaternionMultiply(benchmark::State& state)
{
    Quaternionf rotation = Quaternionf::identity();
    // One degree about y as x, y, z, w: a quaternion holds the half angle, so y = sin(0.5°) =
    // 0.0087265 and w = cos(0.5°) = 0.9999619.
    const Quaternionf turn(0.0f, 0.0087265f, 0.0f, 0.9999619f);
    for (auto _ : state)
    {
        // Each product needs the one before, so the multiplications cannot be merged or run side
        // by side.
        rotation = rotation * turn;
        benchmark::DoNotOptimize(rotation);
    }
}
BENCHMARK(BM_NativeQuaternionMultiply);
} // namespace
