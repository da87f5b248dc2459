/*
 * Builds the scene and records that tests of the root solver work on: bones in the transform tree,
 * FABRIK components that refer to them, and chain records that refer to the components. A test
 * adds its chains with AddChain, wraps them with Record, and passes the records to MakeRootSolver.
 * Nothing here initializes a solver, so the test does that itself once the tree and records are
 * complete. Results can be read from a chain's work positions or from the transforms of the same
 * bones.
 */
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "App/Posing/Components/FabrikComponent.h"
#include "App/Posing/Components/FabrikRootChain.h"
#include "App/Posing/Solvers/FabrikRootSolver.h"
#include "App/Posing/Tests/BoneChainTestSupport.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"

namespace posingtest
{
// A body ("Body", at the origin) with chains of bones hanging from it: each
// chain's bones are the child of the one before, the first under a given
// parent, and a "FABRIK" component on an object of the chain's name holds
// them (not set up).
class FabrikRootTest : public ComponentTest
{
protected:
    struct Chain
    {
        // Shared by handle: a copy of the struct refers to the same component and solver, which is
        // why const methods can change work positions.
        managed::Ref<Posing::FabrikComponent> component;
        std::vector<GameObject*> bones;

        Posing::FabrikSolver& Solver() const { return *component->solver; }
        // The solver's own copy of the position. It can differ from Position(i), which reads the
        // transform, until a pass has written its result.
        VeltoEngine::Vector3 Work(size_t i) const { return (*component->solver->bones)[static_cast<int32_t>(i)]->workPosition; }
        void SetWork(size_t i, VeltoEngine::Vector3 p) const { (*component->solver->bones)[static_cast<int32_t>(i)]->workPosition = p; }
        VeltoEngine::Vector3 Position(size_t i) const
        {
            const Vector3f p = bones[i]->GetTransform().GetPosition();
            return VeltoEngine::Vector3(p.x, p.y, p.z);
        }
    };

    void SetUp() override
    {
        ComponentTest::SetUp();
        m_Body = &MakeGameObject("Body");
    }

    // Bones at world positions (name0, name1, ...) under parent (the body
    // when null).
    const Chain& AddChain(const char* name, const std::vector<Vector3f>& positions, GameObject* parent = nullptr)
    {
        Chain chain;
        chain.component = AddKitComponent<Posing::FabrikComponent>(MakeGameObject(name));
        managed::Ref<Posing::PointArray> records = managed::NewArray<managed::Ref<Posing::IkPoint>>(static_cast<int32_t>(positions.size()));
        // Holds the parent for the next bone. It starts at the given parent or the body and moves
        // down to the bone just made, which turns the list of positions into one line of descent.
        GameObject* above = parent != nullptr ? parent : m_Body;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            above = &MakeGameObject((std::string(name) + std::to_string(i)).c_str(), above, positions[i]);
            chain.bones.push_back(above);
            (*records)[static_cast<int32_t>(i)] = managed::New<Posing::IkPoint>(TransformShell(*above).Get());
        }
        chain.component->solver->bones = records;
        m_Chains.push_back(chain);
        return m_Chains.back();
    }
    static managed::Ref<Posing::FabrikRootChain> Record(const Chain* chain, float pull = 1.0f, float pin = 1.0f,
                                                        const std::vector<int32_t>& children = {})
    {
        managed::Ref<Posing::FabrikRootChain> record = managed::New<Posing::FabrikRootChain>();
        // A null chain gives a record whose component is left as construction made it, for tests
        // of incomplete records.
        if (chain != nullptr)
            record->chainComponent = chain->component;
        record->pull = pull;
        record->pin = pin;
        // Allocated even when the list is empty, so a record without children holds an array of
        // length 0.
        record->childIndices = managed::NewArray<int32_t>(static_cast<int32_t>(children.size()));
        for (size_t i = 0; i < children.size(); ++i)
            (*record->childIndices)[static_cast<int32_t>(i)] = children[i];
        return record;
    }
    static managed::Ref<Posing::FabrikRootChainArray> Records(const std::vector<managed::Ref<Posing::FabrikRootChain>>& records)
    {
        managed::Ref<Posing::FabrikRootChainArray> array =
            managed::NewArray<managed::Ref<Posing::FabrikRootChain>>(static_cast<int32_t>(records.size()));
        // Record i keeps index i, so numbers chosen by the test stay valid in the array.
        for (size_t i = 0; i < records.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = records[i];
        return array;
    }
    // A root solver on the body with the chain records (not set up).
    managed::Ref<Posing::FabrikRootSolver> MakeRootSolver(const std::vector<managed::Ref<Posing::FabrikRootChain>>& records)
    {
        managed::Ref<Posing::FabrikRootSolver> solver = managed::New<Posing::FabrikRootSolver>();
        solver->chains = Records(records);
        return solver;
    }
    VeltoEngine::Vector3 BodyPosition()
    {
        const Vector3f p = m_Body->GetTransform().GetPosition();
        return VeltoEngine::Vector3(p.x, p.y, p.z);
    }

    GameObject* m_Body = nullptr;
    // A deque, so that a chain handed out stays where it is.
    std::deque<Chain> m_Chains;
};

inline bool NearlyAt(VeltoEngine::Vector3 a, VeltoEngine::Vector3 b, float tolerance = 1e-5f)
{
    // The bound is inclusive. A NaN in either position makes the comparison false, so it does not
    // pass as near.
    return VeltoEngine::Vector3::Magnitude(a - b) <= tolerance;
}

inline std::string Show(VeltoEngine::Vector3 v)
{
    // to_string prints six decimals, so differences below about 1e-6 do not show in the text.
    return std::string("(").append(std::to_string(v.x)).append(", ").append(std::to_string(v.y)).append(", ").append(std::to_string(v.z)).append(")");
}
} // namespace posingtest
