/*
 * Connects script calls on a mesh filter to the native filter, translating between script objects
 * and instance IDs.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.bindings.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

ScriptingObjectRef MeshFilter_get_sharedMesh(ScriptingObjectPtr self)
{
    const MeshFilter& filter = *ScriptingObjectToNativeOrThrow<MeshFilter>(&self);
    Mesh* mesh = PPtr<Mesh>::FromInstanceID(filter.GetMeshReference());
    return mesh != nullptr ? GetOrCreateScriptingWrapper(mesh) : nullptr;
}

void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter& filter = *ScriptingObjectToNativeOrThrow<MeshFilter>(&self);
    // Unlike the receiver, the mesh argument is not required to be alive; only its instance ID is
    // passed on.
    filter.SetMeshReference(GetInstanceIDFromScriptingObject(mesh));
}
