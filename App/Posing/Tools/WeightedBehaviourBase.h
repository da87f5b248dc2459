#pragma once

#include <cstdint>

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace Posing
{
// The base of the behaviours that add offsets to a "Full Body Biped IK"
// figure's effectors before each of its solves. At its start it waits, a
// frame at a time, for its component, then hooks its step to the solver's
// before-update callback. The step runs once per solve in which the game
// time moved on, while the behaviour is enabled, its weight is above 0 (NaN
// counts as 0) and the component is present; it stores the weight clamped
// to 0..1 and calls the subclass's ModifyOffset. Destruction unhooks it.
// The solver clears the offsets after every solve, so modifiers add up
// within a solve and nothing carries over. Main thread only.
class WeightedBehaviourBase : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(WeightedBehaviourBase, VeltoEngine::MonoBehaviour)

public:
    // Per-axis bounds of one effector's offset in the modifier's own frame
    // (its transform's rotation). A spring of 0 or less clamps; above 0 it
    // removes that fraction of the overshoot per application.
    class OffsetLimits final : public managed::Object
    {
        MANAGED_CLASS(OffsetLimits, managed::Object)

    public:
        OffsetLimits() = default;

        // A kind outside 0..8 (no effector) is the null-reference failure.
        void Apply(FullBodyEffector* effector, VeltoEngine::Quaternion rotation);
        float SpringAxis(float value, float min, float max);
        float SpringToLimit(bool belowMin, float value, float limit);

        int32_t effectorKind = 0;
        float spring = 0.0f;
        bool limitX = false;
        bool limitY = false;
        bool limitZ = false;
        float minX = 0.0f;
        float maxX = 0.0f;
        float minY = 0.0f;
        float maxY = 0.0f;
        float minZ = 0.0f;
        float maxZ = 0.0f;
    };
    using OffsetLimitsArray = managed::Array<managed::Ref<OffsetLimits>>;

    // The engine-run entries ("Start", "OnDestroy"). A subclass with its own
    // start calls StartEntry first.
    void StartEntry();
    void DestroyEntry();
    // The start's coroutine: waits for fullBodyIk, hooks, notes the time.
    managed::Ref<managed::IEnumerator> WaitAndHook();
    // The step on the solver's before-update callback.
    void OnSolverPreUpdate();
    // The game time since the last ModifyOffset.
    float get_DeltaTime();
    // Applies each limit to its effector with the transform's rotation.
    void ApplyLimits(OffsetLimitsArray* limits);

    float weight = 1.0f;
    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    float lastModifyTime = 0.0f;
    // The solver the step is hooked to; null while not hooked.
    managed::Ref<FullBodySolver> hookedSolver;

protected:
    WeightedBehaviourBase() = default;

    // The subclass's offsets, with the weight clamped to 0..1.
    virtual void ModifyOffset() = 0;

private:
    void Start() { StartEntry(); }
    void OnDestroy() { DestroyEntry(); }
};

using OffsetLimits = WeightedBehaviourBase::OffsetLimits;
} // namespace Posing
