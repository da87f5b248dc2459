#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.MeshFilter. Every receiver is strict: a
// null reference or a destroyed filter raises System.NullReferenceException
// before any effect.

// The filter's mesh as its wrapper, or null.
ScriptingObjectRef MeshFilter_get_sharedMesh(ScriptingObjectPtr self);
// Null (or a destroyed mesh) clears the reference.
void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
