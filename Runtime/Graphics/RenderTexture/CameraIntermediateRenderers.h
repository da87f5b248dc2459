#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/dynamic_array.h"

// A one-frame renderer as the per-camera lists hold it: the renderer module's
// IntermediateRenderer implements it; Destroy frees the renderer.
class IIntermediateRenderer
{
public:
    virtual void Destroy() = 0;

protected:
    ~IIntermediateRenderer() = default;
};

// One camera's one-frame renderers and their bounds, side by side.
struct IntermediateRendererList
{
    dynamic_array<IIntermediateRenderer*> renderers{kMemDynamicArray};
    dynamic_array<AABB> bounds{kMemDynamicArray};

    void Add(IIntermediateRenderer* renderer, const AABB& rendererBounds)
    {
        renderers.push_back(renderer);
        bounds.push_back(rendererBounds);
    }
    size_t size() const { return renderers.size(); }
};

// Per camera instance id, the one-frame renderers submitted for that camera
// only (renderers submitted without a camera go to the renderer scene's own
// list). Cameras clear their list once drawn and remove it when destroyed.
//
// Threads: main thread only; no lock.
class CameraIntermediateRenderers
{
public:
    CameraIntermediateRenderers();
    ~CameraIntermediateRenderers();
    CameraIntermediateRenderers(const CameraIntermediateRenderers&) = delete;
    CameraIntermediateRenderers& operator=(const CameraIntermediateRenderers&) = delete;

    IntermediateRendererList& GetOrCreate(int32_t cameraID);
    // Destroys the list's renderers and the list; absent ids are ignored.
    void Remove(int32_t cameraID);
    // Destroys the renderers from `first` on and shrinks the list to `first`;
    // absent ids are ignored and get no list.
    void ClearFrom(int32_t cameraID, size_t first);
    // ClearFrom(id, 0) for every list; the lists stay.
    void ClearAll();

    size_t GetListCount() const { return m_Lists.size(); }
    uint32_t GetPoolIndex() const { return m_PoolIndex; }

private:
    static void ClearList(IntermediateRendererList& list, size_t first);

    HashMap32<IntermediateRendererList*> m_Lists;
    uint32_t m_PoolIndex;
};

// Made by the start-up's initialise pass (order 0), destroyed by its clean-up.
CameraIntermediateRenderers* GetCameraIntermediateRenderers();
