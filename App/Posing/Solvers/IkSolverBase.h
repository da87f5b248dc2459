#pragma once

#include <cstdint>
#include <initializer_list>

#include "App/Posing/Solvers/IkPoints.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
namespace delegate_tags
{
struct SolverUpdateHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
struct SolverIterationHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

// Raised around a solver's set-up and update.
using SolverUpdateHandler = managed::DelegateOf<delegate_tags::SolverUpdateHandlerTag, void()>;
// Raised by iterating solvers with the index of the iteration about to run.
using SolverIterationHandler = managed::DelegateOf<delegate_tags::SolverIterationHandlerTag, void(int32_t)>;

// The base of every solver: the target and its weight, the root, the set-up
// life cycle and the callbacks around set-up and update. A solver is a plain
// object owned by an IK component or a tool; the owner calls Initialize once
// with a root, FixTransforms before animation and Update after it.
class IkSolverBase : public managed::Object
{
    MANAGED_CLASS(IkSolverBase, managed::Object)

public:
    // The solver's own steps, in this order for every solver.
    virtual bool CheckValid(bool log) = 0;
    virtual managed::Ref<PointBaseArray> CollectPoints() = 0;
    virtual managed::Ref<IkPointBase> FindPoint(VeltoEngine::Transform* bone) = 0;
    virtual void FixTransforms() = 0;
    virtual void StoreDefaultLocalState() = 0;

protected:
    virtual void OnInitialize() = 0;
    virtual void OnUpdate() = 0;

public:
    // A missing root is an error but set-up goes on (the solver's check then
    // fails on it); a failed check leaves the solver uninitialized and
    // raises no afterInitialize.
    void Initialize(VeltoEngine::Transform* rootTransform);
    // A solver that was never set up warns; one whose set-up failed since
    // does nothing after beforeUpdate.
    void Update();

    VeltoEngine::Vector3 get_TargetPosition() const { return targetPosition; }
    void set_TargetPosition(VeltoEngine::Vector3 value) { targetPosition = value; }
    float get_TargetWeight() const { return targetWeight; }
    void set_TargetWeight(float value) { targetWeight = ClampWeight(value); }
    managed::Ref<VeltoEngine::Transform> get_RootOwner() const { return root; }
    bool get_IsInitialized() const { return isInitialized; }

    // A warning with the root as context, shown also outside play.
    void LogWarning(managed::String* message);

    // The first bone whose transform another bone has too, or null.
    static managed::Ref<VeltoEngine::Transform> FindDuplicateBone(PointArray* bones);
    // Each bone has the one before it among its ancestors (a missing bone
    // passes).
    static bool BonesFormParentChain(PointArray* bones);

    // Weights clamp to 0..1, and NaN counts as 0: a plain clamp compares, so
    // NaN would pass both tests and reach every turned bone.
    static float ClampWeight(float weight);

    VeltoEngine::Vector3 targetPosition{0.0f, 0.0f, 0.0f};
    float targetWeight = 1.0f;
    bool isInitialized = false;
    managed::Ref<SolverUpdateHandler> beforeInitialize;
    managed::Ref<SolverUpdateHandler> afterInitialize;
    managed::Ref<SolverUpdateHandler> beforeUpdate;
    managed::Ref<SolverUpdateHandler> afterUpdate;
    bool neverInitialized = true;
    managed::Ref<VeltoEngine::Transform> root;

protected:
    IkSolverBase() = default;

    void set_IsInitialized(bool value) { isInitialized = value; }

    // Every solver asks this after reading its goals and before turning a
    // bone: false, after a warning, when a goal is NaN or infinite, and the
    // solver then skips the solve of this update (the pose stays as it is).
    bool GoalsAreFinite(std::initializer_list<VeltoEngine::Vector3> positions, std::initializer_list<VeltoEngine::Quaternion> rotations);

    static void Raise(managed::Ref<SolverUpdateHandler> handler);
    // A warning composed only while none was shown yet.
    void LogWarningText(const char* message);
};

template <class R, class... A, class Builder> void delegate_tags::SolverUpdateHandlerTag::Describe(Builder& d)
{
    d.Name("Posing", "SolverUpdateHandler", "VeltoApp.dll");
}

template <class R, class... A, class Builder> void delegate_tags::SolverIterationHandlerTag::Describe(Builder& d)
{
    d.Name("Posing", "SolverIterationHandler", "VeltoApp.dll");
}
} // namespace Posing
