#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// The base of the rotation limits: a component that keeps its bone's local
// rotation inside a range around the rest rotation captured at set-up. It
// limits its bone once per frame while enabled ("LateUpdate"); a solver
// disables it and then calls Apply after turning the bone, or asks
// GetLimitedRotation without touching the bone.
namespace Posing
{
class RotationLimitBase : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(RotationLimitBase, VeltoEngine::MonoBehaviour)

public:
    // The limit step of each kind: takes the rotation relative to the rest
    // rotation (Inverse(rest) * local) and returns it limited.
    virtual VeltoEngine::Quaternion ClampRelativeRotation(VeltoEngine::Quaternion rotation) = 0;

    // The limited local rotation; the argument itself when the limit left it
    // (within the dot tolerance).
    VeltoEngine::Quaternion GetLimitedRotation(VeltoEngine::Quaternion localRotation, bool& changed);
    // Limits the bone's local rotation in place (written back also when
    // unchanged); whether the limit changed it.
    bool Apply();
    // Sets up (capturing the rest pose) if needed, then disables the
    // component so that only explicit calls limit the bone.
    void Disable();
    void StoreRestRotation();
    void SetUp();
    void LateApply();
    void LogWarning(managed::String* message);

    // Derived from the main axis at each use.
    VeltoEngine::Vector3 GetSideAxis() const;
    VeltoEngine::Vector3 GetNormalAxis() const;

    // The twist about the axis alone.
    static VeltoEngine::Quaternion KeepTwistOnly(VeltoEngine::Quaternion rotation, VeltoEngine::Vector3 axis);
    // Twist about the swung axis limited to maxTwist degrees (clamped to 0 to
    // 180; 180 leaves the rotation as it is, 0 removes the twist).
    static VeltoEngine::Quaternion ClampTwist(VeltoEngine::Quaternion rotation, VeltoEngine::Vector3 axis, VeltoEngine::Vector3 sideAxis,
                                              float maxTwist);
    // Degrees between the two, measured in the plane perpendicular to normal.
    static float AngleInPlane(VeltoEngine::Vector3 first, VeltoEngine::Vector3 second, VeltoEngine::Vector3 normal);

    VeltoEngine::Vector3 mainAxis{0.0f, 0.0f, 1.0f};
    VeltoEngine::Quaternion restLocalRotation{0.0f, 0.0f, 0.0f, 0.0f};
    bool isSetUp = false;

protected:
    RotationLimitBase() = default;

    void LateUpdate() { LateApply(); }
    void OpenUserManual();
    void OpenScriptReference();

    // r with its swing of the main axis turned back to at most maxSwing
    // degrees, its twist kept.
    static VeltoEngine::Quaternion LimitSwingTo(VeltoEngine::Quaternion r, VeltoEngine::Vector3 mainAxis, float maxSwing);

    managed::Ref<VeltoEngine::Transform> GetBone();
};
} // namespace Posing
