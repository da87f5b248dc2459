#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"

namespace posingtest
{
// A solver that holds chains and nothing else: its points are the chains'
// nodes, its set-up initiates every chain, its update does nothing (the
// tests run the chain steps themselves). It offers no chain lookup.
class ChainHolderSolver : public Posing::IkSolverBase
{
    MANAGED_CLASS(ChainHolderSolver, Posing::IkSolverBase)

public:
    bool CheckValid(bool log) override;
    managed::Ref<Posing::PointBaseArray> CollectPoints() override;
    managed::Ref<Posing::IkPointBase> FindPoint(VeltoEngine::Transform* bone) override;
    void FixTransforms() override {}
    void StoreDefaultLocalState() override {}

    managed::Ref<Posing::BodyChainArray> chains;

protected:
    void OnInitialize() override;
    void OnUpdate() override {}
};

// The same solver that also finds a chain by one of its bones.
class ChainLookupSolver : public ChainHolderSolver, public Posing::IBodyChainLookup
{
    MANAGED_CLASS(ChainLookupSolver, ChainHolderSolver)

public:
    managed::Ref<Posing::BodyChain> GetChain(VeltoEngine::Transform* bone) override;
};

// Loads the test assembly of the two solvers once.
void EnsureChainSolverAssembly();

inline bool VectorsNear(VeltoEngine::Vector3 a, VeltoEngine::Vector3 b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

inline std::string VectorText(VeltoEngine::Vector3 v)
{
    return std::string("(").append(std::to_string(v.x)).append(", ").append(std::to_string(v.y)).append(", ").append(std::to_string(v.z)).append(")");
}

#define EXPECT_VECTOR_NEAR(actual, expected)                                                                                               \
    EXPECT_TRUE(::posingtest::VectorsNear((actual), (expected))) << ::posingtest::VectorText(actual) << " vs " << ::posingtest::VectorText(expected)

// Posing tests on body chains: bones made at world positions, each chain's
// bones the children of the one before, and a solver holding the chains.
class BodyChainTest : public PosingTest
{
protected:
    void SetUp() override
    {
        PosingTest::SetUp();
        EnsureChainSolverAssembly();
        m_Root = &MakeGameObject("Figure");
    }

    // Bones named by the prefix and their index, the first under the parent
    // (the figure's root when none is given).
    std::vector<GameObject*> MakeBones(const char* prefix, const std::vector<Vector3f>& positions, GameObject* parent = nullptr)
    {
        std::vector<GameObject*> made;
        GameObject* above = parent != nullptr ? parent : m_Root;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const std::string name = prefix + std::to_string(i);
            above = &MakeGameObject(name.c_str(), above, positions[i]);
            made.push_back(above);
        }
        return made;
    }
    managed::Ref<Posing::TransformArray> Transforms(const std::vector<GameObject*>& bones)
    {
        managed::Ref<Posing::TransformArray> array = managed::NewArray<managed::Ref<VeltoEngine::Transform>>(static_cast<int32_t>(bones.size()));
        for (size_t i = 0; i < bones.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = bones[i] != nullptr ? TransformShell(*bones[i]) : managed::Ref<VeltoEngine::Transform>();
        return array;
    }
    managed::Ref<Posing::BodyChain> MakeChain(const std::vector<GameObject*>& bones, float pin = 0.0f, float pull = 1.0f)
    {
        return managed::New<Posing::BodyChain>(pin, pull, Transforms(bones).Get());
    }
    template <class S = ChainLookupSolver> managed::Ref<S> MakeSolver(std::initializer_list<managed::Ref<Posing::BodyChain>> chains)
    {
        managed::Ref<S> solver = managed::New<S>();
        solver->chains = managed::NewArray<managed::Ref<Posing::BodyChain>>(static_cast<int32_t>(chains.size()));
        int32_t i = 0;
        for (const managed::Ref<Posing::BodyChain>& chain : chains)
            (*solver->chains)[i++] = chain;
        return solver;
    }
    static void SetChildren(Posing::BodyChain& chain, std::initializer_list<int32_t> children)
    {
        chain.childIndices = managed::NewArray<int32_t>(static_cast<int32_t>(children.size()));
        int32_t i = 0;
        for (int32_t child : children)
            (*chain.childIndices)[i++] = child;
    }
    static Posing::IkNode& NodeOf(Posing::BodyChain& chain, int32_t i) { return *(*chain.nodes)[i]; }
    VeltoEngine::Transform* Bone(GameObject* gameObject) { return TransformShell(*gameObject).Get(); }
    VeltoEngine::Vector3 Position(GameObject* gameObject) { return TransformShell(*gameObject)->get_position(); }

    GameObject* m_Root = nullptr;
};
} // namespace posingtest
