/*
 * Measures a look-at solve against bare transform calls on one small skeleton built by hand from
 * native objects. The skeleton is a function-local static shared by both benchmarks, made on first
 * use before the timed loop starts. Native transforms are needed to parent and place the bones,
 * while the solver and the baseline work through their managed wrappers. Both loops flip between
 * two inputs, so no iteration repeats the one before.
 */
#include <benchmark/benchmark.h>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Solvers/LookAtSolver.h"
#include "Benchmarks/Posing/PosingBenchmarkEnvironment.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// One LookAtSolver::Update of a figure's three spine bones, head and two eyes
// (parent and child in that order, the target alternating between two
// points to the side), beside the transform work no solve can avoid through
// the same managed Transform API: every bone's rotation read and written,
// the positions of the last spine bone, the head and the eyes read.

namespace
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// The bone, position and parent tables share this order and length, and the loops below rely on
// the fixed indices: 0 to 2 spine, 3 head, 4 and 5 eyes.
constexpr int kLookAtBoneCount = 6;

struct LookingFigure
{
    managed::Ref<VeltoEngine::Transform> root;
    // Spine, chest, neck, head, left eye, right eye.
    managed::Ref<VeltoEngine::Transform> bones[kLookAtBoneCount];
    managed::Ref<Posing::LookAtSolver> solver;

    // Makes one active object with its transform under the given parent, or a root when the parent
    // is null. The position is a world position.
    static Transform* MakeBone(Transform* parent, const Vector3f& position)
    {
        GameObject* gameObject = CreateObjectFromCode<GameObject>();
        Transform* transform = CreateObjectFromCode<Transform>();
        gameObject->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, kLocalPositionStays);
        // Must follow SetParent, which keeps the local position. Placed first, a chest at height
        // 1.3 would end up at 2.3 once parented to the spine bone at 1.0.
        transform->SetPosition(position);
        gameObject->Activate();
        return transform;
    }
    static managed::Ref<VeltoEngine::Transform> Shell(Transform* transform)
    {
        return managed::As<VeltoEngine::Transform>(GetOrCreateScriptingWrapper(transform).Get());
    }

    LookingFigure()
    {
        // Objects and wrappers can be made only once the engine's classes are registered, so this
        // comes first.
        posingbench::EnsurePosingBenchmarkEnvironment();
        Transform* rootTransform = MakeBone(nullptr, Vector3f(0, 0, 0));
        root = Shell(rootTransform);
        Transform* native[kLookAtBoneCount] = {};
        const Vector3f positions[kLookAtBoneCount] = {Vector3f(0, 1.0f, 0), Vector3f(0, 1.3f, 0),           Vector3f(0, 1.6f, 0),
                                                      Vector3f(0, 1.8f, 0), Vector3f(-0.03f, 1.85f, 0.08f), Vector3f(0.03f, 1.85f, 0.08f)};
        // Indices into the same table, with -1 for the figure's root. A parent must stand before
        // its children, because native[parents[i]] is read while the array is still being filled.
        // Both eyes name 3, so they are siblings under the head.
        const int parents[kLookAtBoneCount] = {-1, 0, 1, 2, 3, 3};
        for (int i = 0; i < kLookAtBoneCount; ++i)
        {
            native[i] = MakeBone(parents[i] < 0 ? rootTransform : native[parents[i]], positions[i]);
            bones[i] = Shell(native[i]);
        }
        managed::Ref<Posing::TransformArray> spine = managed::NewArray<managed::Ref<VeltoEngine::Transform>>(3);
        for (int i = 0; i < 3; ++i)
            (*spine)[i] = bones[i];
        managed::Ref<Posing::TransformArray> eyes = managed::NewArray<managed::Ref<VeltoEngine::Transform>>(2);
        (*eyes)[0] = bones[4];
        (*eyes)[1] = bones[5];
        solver = managed::New<Posing::LookAtSolver>();
        // Called last, when every bone is parented and placed, so the solver is given the finished
        // pose.
        solver->SetChain(spine.Get(), bones[3].Get(), eyes.Get(), root.Get());
    }
};

LookingFigure& Figure()
{
    // The pose is not reset between runs: each benchmark starts from whatever rotations the last
    // one left.
    static LookingFigure figure;
    return figure;
}

void BM_LookAtSolverUpdate(benchmark::State& state)
{
    LookingFigure& figure = Figure();
    if (!figure.solver->get_IsInitialized())
    {
        state.SkipWithError("the figure did not set up");
        return;
    }
    const Vector3 targets[2] = {Vector3(1.5f, 2.2f, 2.0f), Vector3(-1.2f, 1.4f, 2.5f)};
    int flip = 0;
    for (auto _ : state)
    {
        figure.solver->targetPosition = targets[flip];
        // Toggles 0 and 1 after the target has been read, so the solves see targets 0, 1, 0, 1 and
        // each one has to turn the figure to the other side.
        flip ^= 1;
        figure.solver->Update();
    }
}
BENCHMARK(BM_LookAtSolverUpdate);

// The baseline: the reads and writes of one solve alone.
void BM_LookAtTransformWork(benchmark::State& state)
{
    // No set-up check is needed here, as this loop uses the bones alone and never the solver.
    LookingFigure& figure = Figure();
    const Quaternion rotations[2] = {Quaternion::AngleAxis(10, Vector3(0, 1, 0)), Quaternion::AngleAxis(-15, Vector3(1, 0, 0))};
    int flip = 0;
    for (auto _ : state)
    {
        // Starting at 2 reads four positions: the last spine bone, the head and both eyes.
        for (int i = 2; i < kLookAtBoneCount; ++i)
            benchmark::DoNotOptimize(figure.bones[i]->get_position());
        for (const managed::Ref<VeltoEngine::Transform>& bone : figure.bones)
        {
            // DoNotOptimize keeps the unused result alive, so the compiler cannot drop the read
            // being measured.
            benchmark::DoNotOptimize(bone->get_rotation());
            // Parents come before children in the array, so each child is read after its parent
            // has been turned in the same pass.
            bone->set_rotation(rotations[flip]);
        }
        flip ^= 1;
    }
}
BENCHMARK(BM_LookAtTransformWork);
} // namespace
