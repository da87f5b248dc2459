#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class RenderTexture;
struct VisibleLight;

// One light's shadow map as a camera's render keeps it for its later passes.
struct ShadowCacheEntry
{
    // A temporary texture of the render-buffer pool.
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f shadowMatrices[4] = {Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity};
    float splitDistances[4] = {};
    // Stored and handed back as the shadow render loops give it.
    float value = 0.0f;
    // Per cascade: centre and radius.
    Vector4f cullingSpheres[4] = {};
    int32_t intValue = 0;
};

// A camera's shadow maps of the frame by light instance id. Each camera makes
// its empty cache when it is constructed and destroys it with itself;
// destroying the cache forgets its entries without touching their textures.
//
// Threads: main thread.
struct ShadowCache
{
    // Every entry's texture, when set, back to the render-buffer pool; then
    // no entries.
    void Clear();
    // The entry of the light, or null.
    const ShadowCacheEntry* Find(int32_t lightInstanceID) const;
    // A copy of the entry under the id; when the id is there already the
    // stored entry stays and the copy is dropped. Answers the stored entry
    // and whether the copy went in.
    std::pair<ShadowCacheEntry*, bool> Insert(int32_t lightInstanceID, const ShadowCacheEntry& entry);

    std::map<int32_t, ShadowCacheEntry> entries;
};

ShadowCache* CreateShadowCache();
void DestroyShadowCache(ShadowCache* cache);

// The forward loop's look-up: the entry of the record's light (its owner's
// instance id), null without a cache or an entry.
void* FindCachedShadowMap(ShadowCache* cache, const VisibleLight& light);
