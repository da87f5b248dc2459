/*
 * Limits a bone's swing by a curve read at the swing's direction, then limits its twist.
 * ClampRelativeRotation takes the rotation relative to rest; LimitSwing finds the direction of its
 * swing and passes the curve's value there to LimitSwingTo. SetCurveKeys can supply the curve,
 * which must exist before a swing is limited.
 */
#include "App/Posing/Limits/SplineRotationLimit.h"

#include "App/Posing/PosingKit.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void SplineRotationLimit::Describe(managed::ClassBuilder<SplineRotationLimit>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "SplineRotationLimit", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("Rotation Limit Spline");
    d.Field("maxTwistAngle", &SplineRotationLimit::maxTwistAngle, kFieldPublic);
    d.Field("swingCurve", &SplineRotationLimit::swingCurve, kFieldPublic);
    d.Method<&SplineRotationLimit::ClampRelativeRotation>("ClampRelativeRotation", kMethodFamily | kMethodVirtual).Params({"rotation"});
    d.Method<&SplineRotationLimit::LimitSwing>("LimitSwing", kMethodPrivate).Params({"rotation"});
    d.Method<&SplineRotationLimit::SetCurveKeys>("SetCurveKeys").Params({"keys"});
}
MANAGED_CLASS_DEFINE(SplineRotationLimit)

Quaternion SplineRotationLimit::ClampRelativeRotation(Quaternion rotation)
{
    // The swing goes first, because the twist is measured about the axis as the limited swing
    // leaves it.
    return ClampTwist(LimitSwing(rotation), mainAxis, GetSideAxis(), maxTwistAngle);
}

// No early exit for a curve value of 180 or more: RotateTowards leaves such a
// swing as it is anyway.
Quaternion SplineRotationLimit::LimitSwing(Quaternion rotation)
{
    if (mainAxis == Vector3(0.0f, 0.0f, 0.0f))
        return rotation;
    // An unturned bone has no swing direction to look up and leaves before the curve is read.
    if (rotation == Quaternion::get_identity())
        return rotation;
    const Vector3 swung = rotation * mainAxis;
    float direction = AngleInPlane(swung, GetSideAxis(), mainAxis);
    // A swing to the negative side of the normal axis is read from the far half of the curve: 90
    // degrees becomes 180 - 90 + 180 = 270.
    if (Vector3::Dot(swung, GetNormalAxis()) < 0.0f)
        direction = 180.0f - direction + 180.0f;
    return LimitSwingTo(rotation, mainAxis, swingCurve->Evaluate(direction));
}

void SplineRotationLimit::SetCurveKeys(VeltoEngine::AnimationCurve::KeyArray* keys)
{
    if (!swingCurve)
        swingCurve = VeltoEngine::AnimationCurve::Create(keys);
    else
        swingCurve->set_keys(keys);
}
} // namespace Posing
