#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Mesh. They move
// vertex channels and index lists between managed arrays and the engine mesh,
// with the mesh's own messages; data failures are logged engine errors with
// the mesh's instance id and leave the mesh as it was. Every receiver is
// strict: a null reference or a destroyed object raises
// System.NullReferenceException before any effect.
//
// Arrays handed in are read in place, `count` elements from the first; a
// count the array cannot back (negative, or more bytes than it holds at the
// element size the channel reads) raises System.ArgumentException and reads
// nothing.
// Channel writes to channel 12 and above are refused with "Mesh component
// setting not implemented".

// A new mesh (made for code, awoken) bound to the given shell.
void Mesh_Internal_Create(ScriptingObjectPtr shell);
// -1: every sub-mesh in order, each with its base vertex; otherwise that
// sub-mesh (its base vertex added when asked). Quads give two triangles each,
// strips are unrolled; line and point sub-meshes and a number past the last
// log their error and are left out. A new int array.
ScriptingArrayRef Mesh_GetTrianglesImpl(ScriptingObjectPtr self, int32_t submesh, bool applyBaseVertex);
// The sub-mesh's stored indices; empty with the error past the last.
ScriptingArrayRef Mesh_GetIndicesImpl(ScriptingObjectPtr self, int32_t submesh, bool applyBaseVertex);
// -1 makes the mesh one sub-mesh first, then writes sub-mesh 0.
void Mesh_SetIndicesImpl(ScriptingObjectPtr self, int32_t submesh, int32_t topology, ScriptingArrayPtr indices, int32_t count,
                         bool calculateBounds, int32_t baseVertex);
void Mesh_PrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t channel);
// False for -1 and for numbers that name no channel.
bool Mesh_HasChannel(ScriptingObjectPtr self, int32_t channel);
void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dim, ScriptingArrayPtr values,
                                 int32_t count);
// Colours: Color32 elements for a format other than 0, else Color. Other
// channels: Vector2, Vector3 or Vector4 elements for dimension 2, 3 or 4,
// converted to floats; null for any other dimension. One element per vertex,
// zero where the mesh has no such channel.
ScriptingArrayRef Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dim);
bool Mesh_get_canAccess(ScriptingObjectPtr self);
int32_t Mesh_get_vertexCount(ScriptingObjectPtr self);
int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self);
void Mesh_ClearImpl(ScriptingObjectPtr self, bool keepVertexLayout);
void Mesh_RecalculateBoundsImpl(ScriptingObjectPtr self);
