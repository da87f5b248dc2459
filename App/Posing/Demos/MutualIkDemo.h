#pragma once

#include <cstdint>

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// Two figures whose full-body targets are taken from each other: both
// "Full Body Biped IK" components are taken out of the schedule at the start
// and solved alternately, A then B, `iterations` times a frame after
// animation. A missing reference is the null-reference failure in the entry
// that meets it. Main thread only.
namespace Posing
{
// One figure of the pair: its upper arms and body follow an anchor target
// (keeping their offsets from the anchor reference), its hands their hand
// targets; the last spine bone keeps part of its animated rotation and the
// head is twisted after each solve.
class MutualIkFigure final : public managed::Object
{
    MANAGED_CLASS(MutualIkFigure, managed::Object)

public:
    MutualIkFigure() = default;

    void DisableIk();
    // One solve with the weight (each effector weight clamped to 0..1).
    void Solve(float w);
    // The effector of the kind moves toward its bone's position with the
    // reference replaced by the target, by w.
    void FollowTarget(int32_t kind, VeltoEngine::Transform* reference, VeltoEngine::Vector3 target, float w);
    managed::Ref<VeltoEngine::Transform> GetLastSpineBone();

    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    managed::Ref<VeltoEngine::Transform> anchorReference;
    managed::Ref<VeltoEngine::Transform> anchorTarget;
    managed::Ref<VeltoEngine::Transform> handTarget1;
    managed::Ref<VeltoEngine::Transform> handTarget2;
    float horizontalBodyWeight = 0.4f;
    float verticalBodyWeight = 1.0f;
    float spineKeepWeight = 0.3f;
    float boneTwistAngle = 10.0f;
    VeltoEngine::Vector3 boneTwistAxis{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion savedSpineRotation{0.0f, 0.0f, 0.0f, 1.0f};

private:
    FullBodySolver& Solver();
};

class MutualIkDemo final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MutualIkDemo, VeltoEngine::MonoBehaviour)

public:
    // Both figures with their defaults.
    MutualIkDemo();

    // The engine-run entries ("Start", "LateUpdate").
    void StartEntry();
    void LateFrameEntry();

    managed::Ref<MutualIkFigure> figureA;
    managed::Ref<MutualIkFigure> figureB;
    float weight = 0.0f;
    int32_t iterations = 3;

private:
    void Start() { StartEntry(); }
    void LateUpdate() { LateFrameEntry(); }
};
} // namespace Posing
