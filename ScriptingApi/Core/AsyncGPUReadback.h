#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Texture.h"

// GPU readback from scripts: a request for a texture's level whose callback
// runs on the main thread once the pixels have arrived (the engine's request
// list calls it at a later frame), and the request value the callback gets.
namespace VeltoEngine::Rendering
{
// The engine's request handle: its node and the version it was issued with.
struct AsyncGPUReadbackRequest
{
    MANAGED_STRUCT(AsyncGPUReadbackRequest)

    bool get_done();
    bool get_hasError();
    // The pixels, in the texture's readback format; empty until done.
    managed::Ref<managed::Array<uint8_t>> GetData();

    intptr_t m_Ptr = 0;
    int32_t m_Version = 0;
    int32_t m_Padding = 0;
};
static_assert(sizeof(AsyncGPUReadbackRequest) == 16, "the engine's request handle");

class AsyncGPUReadback final : public managed::Object
{
    MANAGED_CLASS(AsyncGPUReadback, managed::Object)

public:
    using Callback = managed::Action<AsyncGPUReadbackRequest>;

    // Mip 0 of the texture.
    static AsyncGPUReadbackRequest Request(Texture* src, Callback* callback);
    static AsyncGPUReadbackRequest RequestAtMip(Texture* src, int32_t mipIndex, Callback* callback);
};
} // namespace VeltoEngine::Rendering
