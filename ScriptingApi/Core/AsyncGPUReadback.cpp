/*
 * Starts GPU readbacks of a texture's mip level and answers questions about them through engine
 * calls. AsyncGPUReadback::Request goes through RequestAtMip, which lends the engine a zeroed
 * AsyncGPUReadbackRequest to fill and returns it by value. The request holds no result of its own:
 * get_done, get_hasError and GetData pass its address back to the engine on every call, so a copy
 * with the same pointer and version asks the same question.
 */
#include "ScriptingApi/Core/AsyncGPUReadback.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"

namespace VeltoEngine::Rendering
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ObjectPtr = managed::Object*;
using ArrayRef = Ref<managed::ArrayBase>;

constexpr const char* kCoreModuleFile = "VeltoEngine.CoreModule.dll";

// The slot's parameters follow the order in the signature string, and the trailing & there is the
// pointer the handle is written through. Change the two together.
InternalCallSlot<void(ObjectPtr, int32_t, ObjectPtr, AsyncGPUReadbackRequest*)>
    s_RequestTexture("VeltoEngine.Rendering.AsyncGPUReadback::Request_Internal_Texture_1(VeltoEngine.Texture,System.Int32,"
                     "System.Action`1[VeltoEngine.Rendering.AsyncGPUReadbackRequest],VeltoEngine.Rendering.AsyncGPUReadbackRequest&)");
InternalCallSlot<bool(AsyncGPUReadbackRequest*)>
    s_IsDone("VeltoEngine.Rendering.AsyncGPUReadbackRequest::IsDone_Injected(VeltoEngine.Rendering.AsyncGPUReadbackRequest&)");
InternalCallSlot<bool(AsyncGPUReadbackRequest*)>
    s_HasError("VeltoEngine.Rendering.AsyncGPUReadbackRequest::HasError_Injected(VeltoEngine.Rendering.AsyncGPUReadbackRequest&)");
InternalCallSlot<ArrayRef(AsyncGPUReadbackRequest*)>
    s_GetDataRaw("VeltoEngine.Rendering.AsyncGPUReadbackRequest::GetDataRaw_Injected(VeltoEngine.Rendering.AsyncGPUReadbackRequest&)");
} // namespace

void AsyncGPUReadbackRequest::Describe(managed::ClassBuilder<AsyncGPUReadbackRequest>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Rendering", "AsyncGPUReadbackRequest", kCoreModuleFile);
    d.Field("m_Ptr", &AsyncGPUReadbackRequest::m_Ptr, kFieldAssembly);
    d.Field("m_Version", &AsyncGPUReadbackRequest::m_Version, kFieldAssembly);
    // Described as well, so that the fields account for all 16 bytes of the handle: 8 for the
    // pointer, 4 for the version and 4 here.
    d.Field("m_Padding", &AsyncGPUReadbackRequest::m_Padding, kFieldPrivate);
    d.Property<&AsyncGPUReadbackRequest::get_done>("done");
    d.Property<&AsyncGPUReadbackRequest::get_hasError>("hasError");
    d.Method<&AsyncGPUReadbackRequest::GetData>("GetData", kMethodPublic);
}
MANAGED_CLASS_DEFINE(AsyncGPUReadbackRequest)

bool AsyncGPUReadbackRequest::get_done()
{
    return s_IsDone(this);
}

bool AsyncGPUReadbackRequest::get_hasError()
{
    return s_HasError(this);
}

Ref<managed::Array<uint8_t>> AsyncGPUReadbackRequest::GetData()
{
    // The slot's temporary Ref lives to the end of the full expression, so it still holds the
    // array while the cast works on the raw pointer.
    return managed::As<managed::Array<uint8_t>>(s_GetDataRaw(this).Get());
}

void AsyncGPUReadback::Describe(managed::ClassBuilder<AsyncGPUReadback>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine.Rendering", "AsyncGPUReadback", kCoreModuleFile).Flags(kTypeSealed);
    d.Method<&AsyncGPUReadback::Request>("Request", kStatic).Params({"src", "callback"});
    // Shares the managed name of the method above; mipIndex tells the two overloads apart.
    d.Method<&AsyncGPUReadback::RequestAtMip>("Request", kStatic).Params({"src", "mipIndex", "callback"});
}
MANAGED_CLASS_DEFINE(AsyncGPUReadback)

AsyncGPUReadbackRequest AsyncGPUReadback::Request(Texture* src, Callback* callback)
{
    return RequestAtMip(src, 0, callback);
}

AsyncGPUReadbackRequest AsyncGPUReadback::RequestAtMip(Texture* src, int32_t mipIndex, Callback* callback)
{
    AsyncGPUReadbackRequest request;
    s_RequestTexture(src, mipIndex, callback, &request);
    return request;
}
} // namespace VeltoEngine::Rendering
