#pragma once

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Tools/PoseFollowers.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"

// Components that steer the two hand effectors of a "Full Body Biped IK"
// figure (kinds 5 and 6) so that it holds things. A missing IK component,
// effector, target or handle is the null-reference failure in the step that
// meets it. Main thread only.
namespace Posing
{
// Every frame the two hands take their targets' positions and rotations;
// their weights stay as they are.
class HandTargetsFollower final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(HandTargetsFollower, VeltoEngine::MonoBehaviour)

public:
    HandTargetsFollower() = default;

    // The engine-run entry ("Update").
    void FrameEntry();

    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    managed::Ref<VeltoEngine::Transform> limb1Target;
    managed::Ref<VeltoEngine::Transform> limb2Target;

private:
    void Update() { FrameEntry(); }
};

// Keeps the two hands in the relation the animation gives them, so that an
// offset of the primary hand carries the other along (both hands on one
// tool). Its step runs inside every solve, before the solver reads the
// pose, while the component is enabled.
class TwoHandGrip final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TwoHandGrip, VeltoEngine::MonoBehaviour)

public:
    TwoHandGrip() = default;

    // The engine-run entries: the set-up on "OnEnable" adds OnBeforeSolve to
    // the solver's before-read callback (once, however often it runs), the
    // tear-down on "OnDisable" and "OnDestroy" removes it from the solver it
    // was added to.
    void SetUpEntry();
    void TearDownEntry();
    void OnBeforeSolve();
    // Pins the primary hand to its bone moved by both hands' offsets
    // (halfway between the two) and turned toward the secondary, and the
    // secondary to the primary's pin with their animated relation; all four
    // weights 1.
    static void Hold(FullBodyEffector* primary, FullBodyEffector* secondary);

    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    bool limb1IsPrimary = true;
    // The solver the step is added to; null while it is not.
    managed::Ref<FullBodySolver> hookedSolver;

private:
    void OnEnable() { SetUpEntry(); }
    void OnDisable() { TearDownEntry(); }
    void OnDestroy() { TearDownEntry(); }
};

// An object carried by two figures: it follows the point between figure A's
// limb-2 hand and figure B's limb-1 hand (balance 0 at A's, 1 at B's),
// turns with both hands, and pins each of those hands to its handle.
class SharedCarriedObject final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SharedCarriedObject, VeltoEngine::MonoBehaviour)

public:
    SharedCarriedObject() = default;

    // The engine-run entries ("Start", "LateUpdate").
    void SetUpEntry();
    void LateEntry();

    managed::Ref<FullBodyBipedIkComponent> firstCarrierIk;
    managed::Ref<FullBodyBipedIkComponent> secondCarrierIk;
    managed::Ref<VeltoEngine::Transform> firstHandle;
    managed::Ref<VeltoEngine::Transform> secondHandle;
    float balance = 0.0f;
    float followSpeed = 10.0f;
    VeltoEngine::Quaternion firstRelativeRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Quaternion secondRelativeRotation{0.0f, 0.0f, 0.0f, 1.0f};

private:
    void Start() { SetUpEntry(); }
    void LateUpdate() { LateEntry(); }
};

// At its start puts a named pose follower on each hand bone's object (the
// first following firstPoseSource, the second secondPoseSource), and every
// frame gives them the solver's target weight as their rotation weight.
class HandPoseAttacher final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(HandPoseAttacher, VeltoEngine::MonoBehaviour)

public:
    using FollowerArray = managed::Array<managed::Ref<NamedPoseFollower>>;

    HandPoseAttacher() = default;

    // The engine-run entries ("Start", "Update"); without firstPoseSource
    // nothing is added and the frames do nothing.
    void SetUpEntry();
    void FrameEntry();

    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    managed::Ref<VeltoEngine::Transform> firstPoseSource;
    managed::Ref<VeltoEngine::Transform> secondPoseSource;
    managed::Ref<FollowerArray> followers;

private:
    void Start() { SetUpEntry(); }
    void Update() { FrameEntry(); }
};
} // namespace Posing
