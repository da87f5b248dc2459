/*
 * Applies a rotation limit to a bone, with the rule itself left to the derived class's
 * ClampRelativeRotation. GetLimitedRotation expresses the local rotation relative to the stored
 * rest rotation, has it clamped and converts it back; Apply does this for the bone's current pose.
 * The rest rotation is captured by SetUp on first use, so the bone should be in its rest pose by
 * then. The static functions split a rotation into swing and twist for the derived limits.
 */
#include "App/Posing/Limits/RotationLimitBase.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void RotationLimitBase::Describe(managed::ClassBuilder<RotationLimitBase>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "RotationLimitBase", kAppAssembly);
    d.Field("mainAxis", &RotationLimitBase::mainAxis, kFieldPublic);
    // The rest pose and its flag are not serialized, so a loaded limit captures the pose again on
    // first use.
    d.Field("restLocalRotation", &RotationLimitBase::restLocalRotation, kFieldPublic | kFieldNotSerialized);
    d.Field("isSetUp", &RotationLimitBase::isSetUp, kFieldPublic | kFieldNotSerialized);
    d.Method<&RotationLimitBase::ClampRelativeRotation>("ClampRelativeRotation", kMethodFamily | kMethodVirtual | kMethodAbstract)
        .Params({"rotation"});
    d.Method<&RotationLimitBase::GetLimitedRotation>("GetLimitedRotation").Params({"localRotation", "changed"});
    d.Method<&RotationLimitBase::Apply>("Apply");
    d.Method<&RotationLimitBase::Disable>("Disable");
    d.Method<&RotationLimitBase::StoreRestRotation>("StoreRestRotation");
    d.Method<&RotationLimitBase::SetUp>("SetUp", kMethodPrivate);
    d.Method<&RotationLimitBase::LateApply>("LateApply", kMethodFamily);
    d.Method<&RotationLimitBase::LateUpdate>("LateUpdate", kMethodPrivate);
    d.Method<&RotationLimitBase::LogWarning>("LogWarning", kMethodFamily).Params({"message"});
    d.Method<&RotationLimitBase::GetSideAxis>("GetSideAxis");
    d.Method<&RotationLimitBase::GetNormalAxis>("GetNormalAxis");
    d.Method<&RotationLimitBase::KeepTwistOnly>("KeepTwistOnly", kMethodPublic | kMethodStatic).Params({"rotation", "axis"});
    d.Method<&RotationLimitBase::ClampTwist>("ClampTwist", kMethodPublic | kMethodStatic)
        .Params({"rotation", "axis", "sideAxis", "maxTwist"});
    d.Method<&RotationLimitBase::AngleInPlane>("AngleInPlane", kMethodPublic | kMethodStatic).Params({"first", "second", "normal"});
    d.Method<&RotationLimitBase::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&RotationLimitBase::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(RotationLimitBase)

managed::Ref<VeltoEngine::Transform> RotationLimitBase::GetBone()
{
    return TransformOf(this);
}

Quaternion RotationLimitBase::GetLimitedRotation(Quaternion localRotation, bool& changed)
{
    if (!isSetUp)
        SetUp();
    const Quaternion relative = Quaternion::Inverse(restLocalRotation) * localRotation;
    const Quaternion limited = ClampRelativeRotation(relative);
    // The quaternion comparison has a tolerance, so a tiny correction counts as no change. The
    // input is then returned as it came, without the rounding of the trip through rest space.
    changed = limited != relative;
    if (!changed)
        return localRotation;
    return restLocalRotation * limited;
}

bool RotationLimitBase::Apply()
{
    bool changed = false;
    managed::Ref<VeltoEngine::Transform> bone = GetBone();
    const Quaternion result = GetLimitedRotation(bone->get_localRotation(), changed);
    bone->set_localRotation(result);
    return changed;
}

void RotationLimitBase::Disable()
{
    // The rest pose is captured before disabling, while the bone may still be unposed.
    // GetLimitedRotation does not look at the enabled state, so a disabled limit can still be
    // applied by direct calls.
    if (!isSetUp)
        SetUp();
    set_enabled(false);
}

void RotationLimitBase::StoreRestRotation()
{
    restLocalRotation = GetBone()->get_localRotation();
}

void RotationLimitBase::SetUp()
{
    StoreRestRotation();
    // A zero axis is reported but does not stop the set-up, so the callers here do not log it
    // again.
    if (mainAxis == Vector3(0.0f, 0.0f, 0.0f))
        VeltoEngine::Debug::LogError(managed::String::Create(KitTexts::kZeroMainAxis).Get());
    isSetUp = true;
}

void RotationLimitBase::LateApply()
{
    Apply();
}

void RotationLimitBase::LogWarning(managed::String* message)
{
    IkLog::Warn(message, GetBone().Get(), false);
}

Vector3 RotationLimitBase::GetSideAxis() const
{
    // Shifting the components gives a perpendicular axis when mainAxis lies along a coordinate
    // axis: (0,0,1) gives (0,1,0). For a tilted axis it need not be perpendicular, so ClampTwist
    // orthonormalizes it.
    return Vector3(mainAxis.y, mainAxis.z, mainAxis.x);
}

Vector3 RotationLimitBase::GetNormalAxis() const
{
    return Vector3::Cross(mainAxis, GetSideAxis());
}

Quaternion RotationLimitBase::KeepTwistOnly(Quaternion rotation, Vector3 axis)
{
    const Vector3 swung = rotation * axis;
    // Turning the swung axis back onto itself removes the swing and leaves a rotation about the
    // axis. A pure twist does not move the axis and comes back unchanged.
    return Quaternion::FromToRotation(swung, axis) * rotation;
}

Quaternion RotationLimitBase::ClampTwist(Quaternion rotation, Vector3 axis, Vector3 sideAxis, float maxTwist)
{
    maxTwist = VeltoEngine::Mathf::Clamp(maxTwist, 0.0f, 180.0f);
    if (maxTwist >= 180.0f)
        return rotation;
    Vector3 normal = rotation * axis;
    Vector3 side = sideAxis;
    // Both side vectors are flattened into the plane across the swung axis, so the angle between
    // them is twist alone.
    Vector3::OrthoNormalize(normal, side);
    Vector3 rotatedSide = rotation * sideAxis;
    Vector3::OrthoNormalize(normal, rotatedSide);
    const Quaternion untwisted = Quaternion::FromToRotation(rotatedSide, side) * rotation;
    if (maxTwist <= 0.0f)
        return untwisted;
    // Starts at zero twist and goes back towards the input by at most maxTwist, so a smaller twist
    // is returned whole. A 90 degree turn about axis (0,0,1) with side (0,1,0) and a limit of 30
    // has the identity as untwisted and ends at 30 degrees.
    return Quaternion::RotateTowards(untwisted, rotation, maxTwist);
}

Quaternion RotationLimitBase::LimitSwingTo(Quaternion r, Vector3 mainAxis, float maxSwing)
{
    const Vector3 swung = r * mainAxis;
    const Quaternion swing = Quaternion::FromToRotation(mainAxis, swung);
    const Quaternion limited = Quaternion::RotateTowards(Quaternion::get_identity(), swing, maxSwing);
    // Turns the swung axis back to the cone's edge: a swing of 60 degrees with a limit of 45 gives
    // a correction of 15. Applied on the left of r, it moves the axis without rebuilding the
    // rotation, so the twist in r is carried along.
    const Quaternion toLimits = Quaternion::FromToRotation(swung, limited * mainAxis);
    return toLimits * r;
}

float RotationLimitBase::AngleInPlane(Vector3 first, Vector3 second, Vector3 normal)
{
    Vector3 n = normal;
    Vector3 a = first;
    // Removes the part along the normal before measuring. For normal (0,1,0), (1,5,0) and (0,-2,1)
    // become (1,0,0) and (0,0,1), which gives 90. The result has no sign and lies between 0 and
    // 180.
    Vector3::OrthoNormalize(n, a);
    Vector3 b = second;
    Vector3::OrthoNormalize(n, b);
    return Vector3::Angle(a, b);
}

void RotationLimitBase::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kUserManualUrl).Get());
}

void RotationLimitBase::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kScriptReferenceUrl).Get());
}
} // namespace Posing
