#pragma once

#include <cstdint>

#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequests.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Rendering.AsyncGPUReadback and
// AsyncGPUReadbackRequest. A request reads the whole of one mip level of the
// texture (every slice of a volume, every element of an array) in the
// texture's own readback format. A refused request (the readback
// machinery's message logged) is the invalid request, and its callback runs
// at once with it.
void AsyncGPUReadback_Request_Internal_Texture_1(ScriptingObjectPtr texture, int32_t mipIndex, ScriptingObjectPtr callback,
                                                 AsyncGPUReadbackRequest* result);
// A request whose node moved on (recycled) counts as done; it has an error
// when it failed or is invalid.
bool AsyncGPUReadbackRequest_IsDone_Injected(const AsyncGPUReadbackRequest* self);
bool AsyncGPUReadbackRequest_HasError_Injected(const AsyncGPUReadbackRequest* self);
// The bytes of a valid request that is done without an error; an empty
// array otherwise.
ScriptingArrayRef AsyncGPUReadbackRequest_GetDataRaw_Injected(const AsyncGPUReadbackRequest* self);
