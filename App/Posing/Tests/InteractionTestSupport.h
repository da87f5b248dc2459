#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Components/PoseFollowerBase.h"
#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/Interaction/EffectorLookup.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/EngineClasses.h"

// What the interaction tests stand on: a solver double that holds nine
// effectors and five chains and answers the effector lookup, a message
// receiver, and an animation double that records the cross-fades asked of
// it.
namespace posingtest
{
class EffectorTableSolver final : public Posing::IkSolverBase, public Posing::IEffectorLookup
{
    MANAGED_CLASS(EffectorTableSolver, Posing::IkSolverBase)

public:
    // Nine effectors and five chains with their defaults.
    EffectorTableSolver();

    bool CheckValid(bool) override { return true; }
    managed::Ref<Posing::PointBaseArray> CollectPoints() override;
    managed::Ref<Posing::IkPointBase> FindPoint(VeltoEngine::Transform*) override { return nullptr; }
    void FixTransforms() override {}
    void StoreDefaultLocalState() override {}

    managed::Ref<Posing::FullBodyEffector> GetEffectorOfKind(int32_t kind) override;
    managed::Ref<Posing::BodyChain> GetChainOfEffectorKind(int32_t kind) override;

    managed::Ref<managed::Array<managed::Ref<Posing::FullBodyEffector>>> effectors;
    managed::Ref<Posing::BodyChainArray> chains;

protected:
    void OnInitialize() override {}
    void OnUpdate() override {}
};

// A plain solver without the lookup.
class LookuplessSolver final : public Posing::IkSolverBase
{
    MANAGED_CLASS(LookuplessSolver, Posing::IkSolverBase)

public:
    bool CheckValid(bool) override { return true; }
    managed::Ref<Posing::PointBaseArray> CollectPoints() override;
    managed::Ref<Posing::IkPointBase> FindPoint(VeltoEngine::Transform*) override { return nullptr; }
    void FixTransforms() override {}
    void StoreDefaultLocalState() override {}

protected:
    void OnInitialize() override {}
    void OnUpdate() override {}
};

// Records the messages it receives: "OnGrab" with a transform.
class MessageReceiver final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MessageReceiver, VeltoEngine::MonoBehaviour)

public:
    void OnGrab(VeltoEngine::Transform* bone);

    int32_t received = 0;
    managed::Ref<VeltoEngine::Transform> lastBone;
};

// Finds nothing; records every cross-fade and root-motion switch as text.
class RecordingFigureAnimation final : public Posing::FigureAnimation
{
public:
    managed::Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component*, bool) override { return nullptr; }
    managed::Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component*, bool) override { return nullptr; }
    int32_t GetUpdateMode(VeltoEngine::Behaviour*) override { return kUpdateModeNormal; }
    bool IsHuman(VeltoEngine::Behaviour*) override { return false; }
    managed::Ref<VeltoEngine::Transform> GetBoneTransform(VeltoEngine::Behaviour*, int32_t) override { return nullptr; }
    bool AnimatesPhysics(VeltoEngine::Behaviour*) override { return false; }
    void SetApplyRootMotion(VeltoEngine::Behaviour* animator, bool apply) override;
    void CrossFadeState(VeltoEngine::Behaviour* animator, managed::String* stateName, float seconds, int32_t layer,
                        float normalizedTime) override;
    void CrossFadeLegacyState(VeltoEngine::Behaviour* legacyAnimation, managed::String* stateName, float seconds, int32_t layer,
                              bool fromStart) override;

    std::vector<std::string> calls;
};

// An IK component that owns an effector table solver, as the full-body
// component owns its solver.
class EffectorTableComponent final : public Posing::IkSolverComponent
{
    MANAGED_CLASS(EffectorTableComponent, Posing::IkSolverComponent)

public:
    EffectorTableComponent();
    managed::Ref<Posing::IkSolverBase> GetSolver() override { return solver; }

    managed::Ref<EffectorTableSolver> solver;
};

// A pose follower that counts its mapping builds.
class MappingCountFollower final : public Posing::PoseFollowerBase
{
    MANAGED_CLASS(MappingCountFollower, Posing::PoseFollowerBase)

public:
    void BuildMapping() override { ++mappings; }

    int32_t mappings = 0;
};

// Loads the test assembly of the classes above once.
void EnsureInteractionTestAssembly();

// A managed array of the items, in order.
template <class T> managed::Ref<managed::Array<managed::Ref<T>>> ItemsOf(std::initializer_list<managed::Ref<T>> items)
{
    managed::Ref<managed::Array<managed::Ref<T>>> array = managed::NewArray<managed::Ref<T>>(static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (const managed::Ref<T>& item : items)
        (*array)[i++] = item;
    return array;
}

// A curve through the keys (time, value), slopes 0.
managed::Ref<VeltoEngine::AnimationCurve> MakeCurve(std::initializer_list<std::pair<float, float>> keys);
} // namespace posingtest
