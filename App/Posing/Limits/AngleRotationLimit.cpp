/*
 * Limits a bone's rotation relative to its rest pose, first the swing of the main axis and then
 * the twist about it. ClampTwist turns only about the already swung axis, so the second step keeps
 * the cone limit set by the first.
 */
#include "App/Posing/Limits/AngleRotationLimit.h"

#include "App/Posing/PosingKit.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void AngleRotationLimit::Describe(managed::ClassBuilder<AngleRotationLimit>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AngleRotationLimit", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("Rotation Limit Angle");
    d.Field("maxSwingAngle", &AngleRotationLimit::maxSwingAngle, kFieldPublic);
    d.Field("maxTwistAngle", &AngleRotationLimit::maxTwistAngle, kFieldPublic);
    d.Method<&AngleRotationLimit::ClampRelativeRotation>("ClampRelativeRotation", kMethodFamily | kMethodVirtual).Params({"rotation"});
    d.Method<&AngleRotationLimit::LimitSwing>("LimitSwing", kMethodPrivate).Params({"rotation"});
}
MANAGED_CLASS_DEFINE(AngleRotationLimit)

Quaternion AngleRotationLimit::ClampRelativeRotation(Quaternion rotation)
{
    return ClampTwist(LimitSwing(rotation), mainAxis, GetSideAxis(), maxTwistAngle);
}

Quaternion AngleRotationLimit::LimitSwing(Quaternion rotation)
{
    // Without a main axis there is no direction to hold inside a cone.
    if (mainAxis == Vector3(0.0f, 0.0f, 0.0f))
        return rotation;
    if (rotation == Quaternion::get_identity())
        return rotation;
    // A cone of 180 degrees covers the whole sphere, so there is nothing to limit.
    if (maxSwingAngle >= 180.0f)
        return rotation;
    return LimitSwingTo(rotation, mainAxis, maxSwingAngle);
}
} // namespace Posing
