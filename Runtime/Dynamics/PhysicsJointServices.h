#pragma once

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/Seam.h"

class GameObject;

// What the contact reports and the joint's internal calls need of joints: the
// joint behind a kit joint, its game object, the force that broke it, its
// immediate destruction, and the body it connects to. The joint class
// installs its implementation at its start-up; without it (a program without
// the joint class) no joint resolves, so no break is recorded or delivered.
class PhysicsJointServices
{
public:
    virtual ~PhysicsJointServices() = default;
    // The instance id of the joint whose kit joint has this user data; 0 when
    // none.
    virtual InstanceID JointOfKitJoint(void* kitJointUserData) { (void)kitJointUserData; return kInstanceIDNone; }
    virtual bool Resolves(InstanceID joint) { (void)joint; return false; }
    // The joint's game object; null when the joint has none.
    virtual GameObject* GetGameObject(InstanceID joint) { (void)joint; return nullptr; }
    virtual float GetLastConstraintForceMagnitude(InstanceID joint) { (void)joint; return 0.0f; }
    virtual void DestroyImmediate(InstanceID joint) { (void)joint; }
    // Connects the joint to the rigidbody (kInstanceIDNone: to the world).
    virtual void SetConnectedBody(InstanceID joint, InstanceID body)
    {
        (void)joint;
        (void)body;
    }
};

// The installed seam (the null default when none, or after installing null).
VELTO_SEAM(PhysicsJointServices, GetPhysicsJointServices, "")
