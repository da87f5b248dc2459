/*
 * Holds a camera's shadow maps in an ordered map and finds them by light instance id. Entries
 * point to pooled textures, which go back only through Clear, so Clear has to run before
 * DestroyShadowCache if the pool is to get them back.
 */
#include "Runtime/Camera/Light/ShadowCache.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"

void ShadowCache::Clear()
{
    RenderBufferManager* buffers = GetRenderBufferManager();
    for (auto& [id, entry] : entries)
    {
        if (entry.shadowMap != nullptr && buffers != nullptr)
            buffers->ReleaseTempBuffer(entry.shadowMap);
        entry.shadowMap = nullptr;
    }
    entries.clear();
}

const ShadowCacheEntry* ShadowCache::Find(int32_t lightInstanceID) const
{
    const auto found = entries.find(lightInstanceID);
    return found != entries.end() ? &found->second : nullptr;
}

std::pair<ShadowCacheEntry*, bool> ShadowCache::Insert(int32_t lightInstanceID, const ShadowCacheEntry& entry)
{
    const auto [position, inserted] = entries.emplace(lightInstanceID, entry);
    return {&position->second, inserted};
}

ShadowCache* CreateShadowCache()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemDefault, sizeof(ShadowCache), alignof(ShadowCache));
    return new (memory) ShadowCache();
}

void DestroyShadowCache(ShadowCache* cache)
{
    if (cache == nullptr)
        return;
    // Placement new in CreateShadowCache calls for an explicit destructor call before the free;
    // without it the map's nodes would leak.
    cache->~ShadowCache();
    VELTO_FREE(kMemDefault, cache);
}

void* FindCachedShadowMap(ShadowCache* cache, const VisibleLight& light)
{
    if (cache == nullptr || light.lightData == nullptr)
        return nullptr;
    // The pointer leads into a map node: later inserts leave it valid, Clear and destruction do
    // not.
    return const_cast<ShadowCacheEntry*>(cache->Find(static_cast<int32_t>(light.lightData->ownerInstanceID)));
}
