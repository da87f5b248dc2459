#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Utilities/HashMap.h"

// Per camera instance id, the one-frame renderers submitted for that camera
// only, in a list of the renderer scene's kind (renderers submitted without a
// camera go to the renderer scene's own list). Cameras clear their list once
// drawn and remove it when destroyed.
//
// Threads: main thread only; no lock.
class CameraIntermediateRenderers
{
public:
    CameraIntermediateRenderers();
    ~CameraIntermediateRenderers();
    CameraIntermediateRenderers(const CameraIntermediateRenderers&) = delete;
    CameraIntermediateRenderers& operator=(const CameraIntermediateRenderers&) = delete;

    IntermediateRenderers& GetOrCreate(int32_t cameraID);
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
    static void ClearList(IntermediateRenderers& list, size_t first);

    HashMap32<IntermediateRenderers*> m_Lists;
    uint32_t m_PoolIndex;
};

// Made by the start-up's initialise pass (order 0), destroyed by its clean-up.
CameraIntermediateRenderers* GetCameraIntermediateRenderers();
