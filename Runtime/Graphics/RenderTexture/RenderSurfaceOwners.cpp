/*
 * Keeps one process-wide hash map from device surface pointers to the render texture that owns
 * each. Register makes the map on demand through SurfaceOwners, while Unregister, Find and
 * GetCount accept that it may not exist and leave it unmade. InstallDeviceHooks hands Create and
 * Destroy to the graphics device set-up.
 */
#include "Runtime/Graphics/RenderTexture/RenderSurfaceOwners.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Utilities/HashMap.h"

namespace
{
using SurfaceOwnerMap = PointerHashMap<const RenderSurfaceBase*, RenderTexture*>;

SurfaceOwnerMap* s_SurfaceOwners = nullptr;

SurfaceOwnerMap& SurfaceOwners()
{
    if (s_SurfaceOwners == nullptr)
        RenderSurfaceOwners::Create();
    return *s_SurfaceOwners;
}
} // namespace

void RenderSurfaceOwners::Create()
{
    if (s_SurfaceOwners != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemRenderer, sizeof(SurfaceOwnerMap), alignof(SurfaceOwnerMap));
    s_SurfaceOwners = new (memory) SurfaceOwnerMap(kMemRenderer);
}

void RenderSurfaceOwners::Destroy()
{
    if (s_SurfaceOwners == nullptr)
        return;
    // The map was built by placement new in kMemRenderer memory, so its destructor runs by hand
    // before the block is freed under the same label. Clearing the pointer lets a later Create
    // start afresh.
    s_SurfaceOwners->~SurfaceOwnerMap();
    VELTO_FREE(kMemRenderer, s_SurfaceOwners);
    s_SurfaceOwners = nullptr;
}

void RenderSurfaceOwners::Register(RenderSurfaceBase* surface, RenderTexture* owner)
{
    if (surface == nullptr)
        return;
    // For a surface that is already known, Insert answers the existing entry, and the new owner is
    // written over the old one there.
    const auto [position, added] = SurfaceOwners().Insert(surface, owner);
    if (!added)
        position->value = owner;
}

void RenderSurfaceOwners::Unregister(RenderSurfaceBase* surface)
{
    if (surface != nullptr && s_SurfaceOwners != nullptr)
        s_SurfaceOwners->Erase(surface);
}

RenderTexture* RenderSurfaceOwners::Find(const RenderSurfaceBase* surface)
{
    if (surface == nullptr || s_SurfaceOwners == nullptr)
        return nullptr;
    const auto position = s_SurfaceOwners->Find(surface);
    return position == s_SurfaceOwners->end() ? nullptr : position->value;
}

size_t RenderSurfaceOwners::GetCount()
{
    return s_SurfaceOwners == nullptr ? 0 : s_SurfaceOwners->size();
}

void RenderSurfaceOwners::InstallDeviceHooks()
{
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    services.createRenderSurfaceOwners = &RenderSurfaceOwners::Create;
    services.destroyRenderSurfaceOwners = &RenderSurfaceOwners::Destroy;
}
