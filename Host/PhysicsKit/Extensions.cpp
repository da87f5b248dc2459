/*
 * Helpers that cut world bounds into a grid of regions, derive a body's mass properties from its
 * shapes, and apply a force or read a velocity at a point. They keep no state of their own. The
 * rigid body functions reach the shapes and the Bullet body through CoreOf, while computed mass
 * properties go back through the RigidDynamic setters.
 */
#include <cmath>

#include "Host/PhysicsKit/KitInternal.h"

namespace physkit
{
namespace BroadPhaseExt
{
// Writes n * n regions, so the caller's array must have room for that many. Invalid input returns
// 0 and leaves the array untouched.
uint32_t CreateRegionsFromWorldBounds(Bounds* regions, const Bounds& worldBounds, uint32_t n, uint32_t upAxis)
{
    if (regions == nullptr || n == 0 || upAxis > 2 || !IsFinite(worldBounds.minimum) || !IsFinite(worldBounds.maximum))
        return 0;
    // Picks the two axes other than the up axis: up 0 gives 1 and 2, up 1 gives 0 and 2, up 2
    // gives 0 and 1. Along the up axis each region keeps the full extent.
    const int axis0 = upAxis == 0 ? 1 : 0;
    const int axis1 = upAxis == 2 ? 1 : 2;
    const Vector3f size = worldBounds.maximum - worldBounds.minimum;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        for (uint32_t j = 0; j < n; ++j)
        {
            Bounds region = worldBounds;
            region.minimum[axis0] = worldBounds.minimum[axis0] + size[axis0] * float(i) / float(n);
            // Uses the same formula as the next cell's minimum, so neighbours meet exactly with no
            // gap. An extent of 0 to 10 with n = 2 gives 0 to 5 and 5 to 10.
            region.maximum[axis0] = worldBounds.minimum[axis0] + size[axis0] * float(i + 1) / float(n);
            region.minimum[axis1] = worldBounds.minimum[axis1] + size[axis1] * float(j) / float(n);
            region.maximum[axis1] = worldBounds.minimum[axis1] + size[axis1] * float(j + 1) / float(n);
            regions[count++] = region;
        }
    }
    return count;
}
} // namespace BroadPhaseExt

namespace RigidBodyExt
{
// Spreads the mass over the counted shapes at uniform density. A false return does not always mean
// nothing changed: with no usable volume the mass is still set, along with a fallback inertia.
bool SetMassAndUpdateInertia(RigidDynamic& body, float mass, const Vector3f* massLocalPosition, bool includeNonSimShapes)
{
    if (!std::isfinite(mass) || mass < 0.0f || (massLocalPosition != nullptr && !IsFinite(*massLocalPosition)))
    {
        KIT_REPORT(kErrorInvalidParameter, "RigidBodyExt::SetMassAndUpdateInertia: the mass and centre of mass must be finite, the mass "
                                           "not negative");
        return false;
    }
    const ActorCore& core = CoreOf(body);
    // A temporary that only borrows the child shapes, used for its principal axis calculation;
    // false skips building a bounding tree for it.
    btCompoundShape compound(false);
    KitVector<btScalar> masses;
    float volume = 0.0f;
    for (const ShapeImpl* shape : core.m_Shapes)
    {
        const bool counts = includeNonSimShapes || (shape->Simulates() && !shape->IsTrigger());
        if (!counts || !IsConvexGeometry(shape->m_Geometry.type))
            continue;
        compound.addChildShape(ToBt(shape->m_LocalPose), shape->m_BulletShape);
        // Holds volumes for now; they are scaled into masses once the total is known.
        masses.push_back(GeometryVolume(shape->m_Geometry));
        volume += masses.back();
    }
    body.SetMass(mass);
    // Without volume there is no distribution to integrate, so each axis gets an inertia equal to
    // the mass. The negated test also catches a NaN total.
    if (masses.empty() || !(volume > 0.0f))
    {
        body.SetCMassLocalPose(Pose(massLocalPosition != nullptr ? *massLocalPosition : Vector3f::zero));
        body.SetMassSpaceInertiaTensor(Vector3f(mass, mass, mass));
        return false;
    }
    // Volumes 1 and 3 with a mass of 8 give a factor of 2, hence child masses 2 and 6.
    for (btScalar& childMass : masses)
        childMass *= mass / volume;
    btTransform principal;
    btVector3 inertia;
    compound.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    if (massLocalPosition != nullptr)
    {
        // The tensor about the requested point: shift it there (parallel
        // axes) in the actor's frame, then diagonalise again.
        btMatrix3x3 tensor = principal.getBasis().scaled(inertia) * principal.getBasis().transpose();
        const btVector3 d = ToBt(*massLocalPosition) - principal.getOrigin();
        // This is |d|^2 times the identity minus the outer product of d with itself. With d = (2,
        // 0, 0) and a mass of 3, it adds 12 to the y and z moments and nothing to x.
        btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), d.dot(d) - d.y() * d.y(), -d.y() * d.z(),
                          -d.z() * d.x(), -d.z() * d.y(), d.dot(d) - d.z() * d.z());
        for (int r = 0; r < 3; ++r)
            tensor[r] += shift[r] * mass;
        btMatrix3x3 rotation;
        rotation.setIdentity();
        // Leaves the moments on the tensor's diagonal and the axes they belong to in rotation; it
        // stops at the tolerance or after 20 steps.
        tensor.diagonalize(rotation, 1e-5f, 20);
        inertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        principal.setBasis(rotation);
        principal.setOrigin(ToBt(*massLocalPosition));
    }
    btQuaternion rotation;
    principal.getBasis().getRotation(rotation);
    body.SetCMassLocalPose(Pose(Normalize(FromBt(rotation)), FromBt(principal.getOrigin())));
    body.SetMassSpaceInertiaTensor(Vector3f(std::fabs(inertia.x()), std::fabs(inertia.y()), std::fabs(inertia.z())));
    return true;
}

// Force and position are in world space. A kinematic body ignores the call without a report.
void AddForceAtPos(RigidDynamic& body, const Vector3f& force, const Vector3f& position, ForceMode mode, bool wake)
{
    ActorCore& core = CoreOf(body);
    if (!IsFinite(force) || !IsFinite(position))
        return KIT_REPORT(kErrorInvalidParameter, "RigidBodyExt::AddForceAtPos: the force and position must be finite");
    if (!core.m_InWorld)
        return KIT_REPORT(kErrorInvalidOperation, "RigidBodyExt::AddForceAtPos: the body is in no scene");
    if (core.IsKinematic())
        return;
    // Bullet expects the lever arm from the centre of mass, not from the actor's origin.
    const btVector3 arm = ToBt(position) - core.m_Body->getCenterOfMassPosition();
    // An impulse changes the velocity at once; every other mode is applied as a force, which
    // Bullet accumulates for the next step.
    if (mode == kForceModeImpulse)
        core.m_Body->applyImpulse(ToBt(force), arm);
    else
        core.m_Body->applyForce(ToBt(force), arm);
    if (wake)
        core.WakeUp();
}

Vector3f GetVelocityAtPos(const RigidDynamic& body, const Vector3f& position)
{
    const ActorCore& core = CoreOf(body);
    // Adds spin cross offset to the linear velocity, with the offset in world axes. A spin of (0,
    // 0, 2) at offset (1, 0, 0) contributes (0, 2, 0).
    return FromBt(core.m_Body->getVelocityInLocalPoint(ToBt(position) - core.m_Body->getCenterOfMassPosition()));
}
} // namespace RigidBodyExt
} // namespace physkit
