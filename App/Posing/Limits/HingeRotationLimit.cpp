/*
 * Reduces a rotation to its turn about the main axis and limits that turn with a running angle.
 * With limits on, every call measures the step from the previous result and adds it to hingeAngle,
 * so results depend on the order of calls. Because the angle accumulates, a range may go beyond
 * 180 degrees.
 */
#include "App/Posing/Limits/HingeRotationLimit.h"

#include "App/Posing/PosingKit.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void HingeRotationLimit::Describe(managed::ClassBuilder<HingeRotationLimit>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "HingeRotationLimit", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("Rotation Limit Hinge");
    d.Field("limitsEnabled", &HingeRotationLimit::limitsEnabled, kFieldPublic);
    d.Field("minAngle", &HingeRotationLimit::minAngle, kFieldPublic);
    d.Field("maxAngle", &HingeRotationLimit::maxAngle, kFieldPublic);
    d.Field("previousRotation", &HingeRotationLimit::previousRotation, kFieldPrivate);
    d.Field("hingeAngle", &HingeRotationLimit::hingeAngle, kFieldPrivate);
    d.Method<&HingeRotationLimit::ClampRelativeRotation>("ClampRelativeRotation", kMethodFamily | kMethodVirtual).Params({"rotation"});
    d.Method<&HingeRotationLimit::LimitHinge>("LimitHinge", kMethodPrivate).Params({"rotation"});
}
MANAGED_CLASS_DEFINE(HingeRotationLimit)

Quaternion HingeRotationLimit::ClampRelativeRotation(Quaternion rotation)
{
    const Quaternion result = LimitHinge(rotation);
    // With limits on, the next step must start from the limited pose that hingeAngle describes. At
    // 90 of 90, a request for 60 then steps -30 and leaves the stop at once.
    previousRotation = result;
    return result;
}

Quaternion HingeRotationLimit::LimitHinge(Quaternion rotation)
{
    if (minAngle == 0.0f && maxAngle == 0.0f && limitsEnabled)
        return Quaternion::AngleAxis(0.0f, mainAxis);
    const Quaternion free = KeepTwistOnly(rotation, mainAxis);
    if (!limitsEnabled)
        return free;
    const Quaternion delta = free * Quaternion::Inverse(previousRotation);
    // Angle has no sign, so the side test below supplies it. For mainAxis (0,0,1), hingeSide is
    // (1,0,0) and hingeCross (0,-1,0); a positive turn moves the side towards +Y, the dot is
    // negative and the step stays positive.
    float step = Quaternion::Angle(Quaternion::get_identity(), delta);
    const Vector3 hingeSide(mainAxis.z, mainAxis.x, mainAxis.y);
    const Vector3 hingeCross = Vector3::Cross(hingeSide, mainAxis);
    if (Vector3::Dot(delta * hingeSide, hingeCross) > 0.0f)
        step = -step;
    hingeAngle = VeltoEngine::Mathf::Clamp(hingeAngle + step, minAngle, maxAngle);
    return Quaternion::AngleAxis(hingeAngle, mainAxis);
}
} // namespace Posing
