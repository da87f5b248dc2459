/*
 * Connects the script-side readback calls to the engine's request list. A request call turns the
 * script texture into its native object, sizes the region to cover the chosen mip level and passes
 * both to AsyncReadbackRequests. The resulting AsyncGPUReadbackRequest refers to a node, and the
 * later calls read that node's status and storage after checking that the request is still valid.
 */
#include "Runtime/Graphics/AsyncReadback/AsyncGPUReadback.bindings.h"

#include <algorithm>
#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
const Texture* ReadbackTextureOf(ScriptingObjectPtr texture)
{
    Object* native = texture != nullptr ? GetCachedNativePointer(texture) : nullptr;
    // A wrapper without a native object, or with one that is no texture, gives null, which the
    // request below still passes on.
    return native != nullptr && native->IsDerivedFrom<Texture>() ? static_cast<const Texture*>(native) : nullptr;
}

uint32_t ReadbackLevelSize(int32_t size, int32_t mip)
{
    // Halves the size per mip but never goes below 1: 256 at mip 3 is 32, at mip 9 it is 1. Mips
    // outside 0 to 31 skip the shift, which would be undefined for them.
    return static_cast<uint32_t>(std::max(1, mip >= 0 && mip < 32 ? size >> mip : 0));
}
} // namespace

void AsyncGPUReadback_Request_Internal_Texture_1(ScriptingObjectPtr texture, int32_t mipIndex, ScriptingObjectPtr callback,
                                                 AsyncGPUReadbackRequest* result)
{
    AsyncGPUReadbackRequest request;
    AsyncReadbackRequests* requests = AsyncReadbackRequests::Get();
    const Texture* native = ReadbackTextureOf(texture);
    if (requests != nullptr)
    {
        const bool volume = native != nullptr && native->GetDimension() == kTexDim3D;
        const uint32_t width = native != nullptr ? ReadbackLevelSize(native->GetDataWidth(), mipIndex) : 1;
        const uint32_t height = native != nullptr ? ReadbackLevelSize(native->GetDataHeight(), mipIndex) : 1;
        // Only a volume loses slices with each mip; an array keeps its element count at every
        // level.
        const uint32_t depth = native == nullptr ? 1
                               : volume          ? ReadbackLevelSize(native->GetImageCount(), mipIndex)
                                                 : static_cast<uint32_t>(std::max(1, native->GetImageCount()));
        // A negative mipIndex turns into a huge unsigned value here, -1 into 4294967295, so it
        // cannot pass for a real level.
        request = requests->RequestTexture(native, static_cast<uint32_t>(mipIndex), 0, width, 0, height, 0, depth,
                                           GetReadbackTextureFormat(native));
    }
    // On the refused path the callback runs before *result is written.
    if (requests != nullptr && request.IsValid())
        requests->SetCallback(request.node, callback);
    else
        InvokeReadbackCallback(request, callback);
    *result = request;
}

bool AsyncGPUReadbackRequest_IsDone_Injected(const AsyncGPUReadbackRequest* self)
{
    return !self->IsValid() || self->node->GetStatus() != AsyncReadbackRequest::kStatusInFlight;
}

bool AsyncGPUReadbackRequest_HasError_Injected(const AsyncGPUReadbackRequest* self)
{
    return !self->IsValid() || self->node->GetStatus() == AsyncReadbackRequest::kStatusFailed;
}

ScriptingArrayRef AsyncGPUReadbackRequest_GetDataRaw_Injected(const AsyncGPUReadbackRequest* self)
{
    // Validity is tested first because the node's status means nothing to a request that no longer
    // owns it.
    const bool ready = self->IsValid() && self->node->GetStatus() == AsyncReadbackRequest::kStatusDone;
    const uint32_t size = ready ? self->node->GetStorageSize() : 0;
    ScriptingArrayRef array = NewScriptingArray(GetCommonScriptingClasses().byteClass, 1, static_cast<int32_t>(size));
    // An empty array has no element 0 whose address could be taken.
    if (size > 0)
        std::memcpy(ScriptingArrayElementAddress(array.Get(), 0, 1), self->node->GetData(), size);
    return array;
}
