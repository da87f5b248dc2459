/*
 * Measures how long it takes to recompute every world matrix of one large tree. Both benchmarks
 * share a tree that is built on the first request and kept for the life of the process. Each
 * iteration moves the root, which changes every world matrix below it, then fills a buffer of
 * matrices allocated before timing starts.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Transform/Transform.h"

// World matrices of a 10,000-transform hierarchy after its root moved: one
// pass down the hierarchy's depth-first arrays against a naive recursion over
// the Transform objects, each composing its parent's matrix with its own.

namespace
{
constexpr int kTransformCount = 10000;

void EnsureTransformClasses()
{
    EnsureObjectModelForBenchmarks();
}

// A bushy tree: every transform gets up to four children, breadth first.
Transform& BuildHierarchy()
{
    EnsureTransformClasses();
    // Built once, so both benchmarks walk the same objects and neither pays for construction
    // inside its loop.
    static Transform* s_Root = nullptr;
    if (s_Root != nullptr)
        return *s_Root;
    std::vector<Transform*> transforms;
    for (int i = 0; i < kTransformCount; ++i)
    {
        GameObject* gameObject = CreateObjectFromCode<GameObject>();
        Transform* transform = CreateObjectFromCode<Transform>();
        gameObject->AddComponentInternal(transform);
        // The parent of transform i is (i - 1) / 4: 1 to 4 hang under 0, and 5 to 8 under 1. A
        // parent's index is smaller than its child's, so it is already in the vector. Both
        // directions of the link are set by hand, here and in the parent's child list.
        transform->SetParentLinkForLoading(i == 0 ? nullptr : transforms[(i - 1) / 4]);
        if (i != 0)
            transforms[(i - 1) / 4]->GetChildrenForLoading().push_back(transform);
        transforms.push_back(transform);
    }
    for (int i = 0; i < kTransformCount; ++i)
    {
        // The remainders vary the offsets: transform 8 gets (0.1, 0.2, 0.1).
        transforms[i]->SetLocalPosition(Vector3f(0.1f * (i % 7), 0.2f, 0.05f * (i % 3)));
        transforms[i]->SetLocalRotation(Quaternionf(0.0f, 0.0998f, 0.0f, 0.995f));
        transforms[i]->SetLocalScale(Vector3f(1.01f, 1.0f, 0.99f));
    }
    s_Root = transforms[0];
    return *s_Root;
}

// Appends the transform's own matrix, then each child's subtree in turn, so a parent comes before
// its descendants. Recursion stays shallow: 10,000 transforms at four children each make eight
// levels. Children receive the local matrix, not a reference into out, which a growing vector
// could invalidate.
void NaiveRecursive(Transform& transform, const Matrix4x4f& parentWorld, std::vector<Matrix4x4f>& out)
{
    Matrix4x4f local;
    local.SetTRS(transform.GetLocalPosition(), transform.GetLocalRotation(), transform.GetLocalScale());
    Matrix4x4f world;
    MultiplyMatrices4x4(&parentWorld, &local, &world);
    out.push_back(world);
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
        NaiveRecursive(transform.GetChild(c), world, out);
}
} // namespace

static void BM_TransformWorldMatrices_NaiveRecursion(benchmark::State& state)
{
    Transform& root = BuildHierarchy();
    std::vector<Matrix4x4f> out;
    // Reserved once; clear() keeps the capacity, so the timed push_back calls do not allocate.
    out.reserve(kTransformCount);
    float x = 0.0f;
    for (auto _ : state)
    {
        root.SetLocalPosition(Vector3f(x += 0.001f, 0, 0));
        out.clear();
        NaiveRecursive(root, Matrix4x4f::identity, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_TransformWorldMatrices_NaiveRecursion);

static void BM_TransformWorldMatrices_HierarchyArrays(benchmark::State& state)
{
    Transform& root = BuildHierarchy();
    // Sized, not just reserved, because the matrices are written through a raw pointer.
    std::vector<Matrix4x4f> out(kTransformCount);
    float x = 0.0f;
    for (auto _ : state)
    {
        root.SetLocalPosition(Vector3f(x += 0.001f, 0, 0));
        // The access is fetched after the move in each iteration, so its cost is part of the
        // measured time.
        TransformAccess access = root.GetTransformAccess();
        TransformHierarchyOps::CalculateAllGlobalMatrices(*access.hierarchy, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_TransformWorldMatrices_HierarchyArrays);
