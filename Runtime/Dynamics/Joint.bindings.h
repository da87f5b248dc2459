#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal call of VeltoEngine.Joint over the joint components
// (Runtime/Dynamics/PhysicsJointServices.h). A receiver without its joint raises
// the empty System.NullReferenceException.

// A null or destroyed body connects the joint to the world.
void Joint_set_connectedBody(ScriptingObjectPtr self, ScriptingObjectPtr body);
