/*
 * Connects the command-buffer event lists to camera, light and shadow code by filling function
 * pointers in their service tables. Lists are built and torn down through one pair of templates,
 * so the memory label used to create a set must be used again to free it. Camera events draw into
 * the caller's node queue, light events into a short-lived queue of their own.
 */
#include "Runtime/Camera/CommandBuffer/CommandBufferModule.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowMapRender.h"
#include "Runtime/GfxDevice/GPUFencePool.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
// Arguments travel as non-const references because the copying constructor of
// LightCommandBufferLists takes a source that it changes.
template <class T, class... Arguments> T* NewLists(MemLabelId label, Arguments&... arguments)
{
    void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(T), alignof(T));
    return new (memory) T(arguments...);
}

// Expects a non-null pointer from NewLists and the label that was given there.
template <class T> void DeleteLists(T* lists, MemLabelId label)
{
    lists->~T();
    FreeMemory(lists, label);
}

void ExecuteCameraEvent(Camera& camera, int32_t event, ShaderPassContext& passContext, RenderNodeQueue& queue)
{
    // With all mask bits set, a buffer is skipped only if it was added with mask 0.
    if (CameraCommandBufferLists* lists = camera.GetCommandBufferLists())
        ExecuteCommandBuffers(*lists, event, 0xFFFFFFFFu, passContext, queue);
}

bool CameraAnyFlagged(Camera& camera)
{
    const CameraCommandBufferLists* lists = camera.GetCommandBufferLists();
    return lists != nullptr && lists->AnyFlagged();
}

bool CameraAnyAttached(Camera& camera)
{
    const CameraCommandBufferLists* lists = camera.GetCommandBufferLists();
    return lists != nullptr && lists->CountBuffers() > 0;
}

void DestroyCameraLists(CameraCommandBufferLists* lists)
{
    DeleteLists(lists, kMemCommandBuffer);
}

LightCommandBufferLists* CopyLightLists(const LightCommandBufferLists& source, MemLabelId label)
{
    // The copy takes the source's buffers and leaves fresh copies in it, so
    // the source is changed, never its contents.
    LightCommandBufferLists& writable = const_cast<LightCommandBufferLists&>(source);
    return NewLists<LightCommandBufferLists>(label, writable);
}

void DestroyLightLists(LightCommandBufferLists* lists, MemLabelId label)
{
    DeleteLists(lists, label);
}

void InvokeLightEvent(const LightRenderData& light, int32_t event, int32_t passMask, ShaderPassContext& passContext)
{
    if (light.commandBuffers == nullptr)
        return;
    // Draw entries of the buffers append nodes to a queue; the light event is handed none, so a
    // temporary one serves all buffers of this event and is cleared after the last.
    RenderNodeQueue queue(kMemTempAlloc);
    ExecuteCommandBuffers(*light.commandBuffers, event, static_cast<uint32_t>(passMask), passContext, queue);
    queue.Clear(false);
}
} // namespace

CameraCommandBufferLists& GetOrCreateCameraCommandBufferLists(Camera& camera)
{
    // The label used here is the one DestroyCameraLists frees with, so the two must change
    // together.
    if (camera.GetCommandBufferLists() == nullptr)
        camera.SetCommandBufferLists(NewLists<CameraCommandBufferLists>(kMemCommandBuffer));
    return *camera.GetCommandBufferLists();
}

void InstallCommandBufferServices()
{
    CameraCommandBufferServices& camera = GetCameraCommandBufferServices();
    camera.executeEvent = &ExecuteCameraEvent;
    camera.anyFlagged = &CameraAnyFlagged;
    camera.anyAttached = &CameraAnyAttached;
    camera.destroyLists = &DestroyCameraLists;
    LightRenderDataModules& light = GetLightRenderDataModules();
    light.copyCommandBuffers = &CopyLightLists;
    light.destroyCommandBuffers = &DestroyLightLists;
    GetShadowRenderServices().invokeLightEvent = &InvokeLightEvent;
    InstallGPUFencePoolServices();
}

void RegisterCommandBufferModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallCommandBufferServices);
}
