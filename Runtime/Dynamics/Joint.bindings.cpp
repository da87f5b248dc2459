/*
 * Hands the managed joint's connected-body change to the physics joint services by instance ID,
 * after checking that the receiver still resolves to a joint; a missing body travels on as
 * kInstanceIDNone rather than as an error.
 */
#include "Runtime/Dynamics/Joint.bindings.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Dynamics/PhysicsJointServices.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

void Joint_set_connectedBody(ScriptingObjectPtr self, ScriptingObjectPtr body)
{
    Object* joint = ScriptingObjectToNativeOrThrow(&self);
    PhysicsJointServices& joints = GetPhysicsJointServices();
    if (!joints.Resolves(joint->GetInstanceID()))
        RaiseEmptyNullReferenceException();
    Object* rigidbody = body != nullptr ? GetCachedNativePointer(body) : nullptr;
    joints.SetConnectedBody(joint->GetInstanceID(), rigidbody != nullptr ? rigidbody->GetInstanceID() : kInstanceIDNone);
}
