/*
 * Owns the registry of per-camera renderer lists and the lists themselves. The registry is a
 * single instance made by the init pass or by the first call to the getter, whichever comes first.
 * Lists are allocated one by one and held by pointer in a map keyed by camera id; they live until
 * the camera is removed or the registry is destroyed.
 */
#include "Runtime/Graphics/RenderTexture/CameraIntermediateRenderers.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/VersionedIndexPool.h"

namespace
{
// The process-wide pool the registries take their index from; made before
// the registry (order -1) and kept after it.
struct IntermediateRendererIndexPool
{
    VersionedIndexPool pool{kMemRenderer};
};
RuntimeStatic<IntermediateRendererIndexPool> s_IntermediateRendererIndexPool(kMemRenderer, alignof(IntermediateRendererIndexPool), "Renderer",
                                                                             "IntermediateRendererIndexPool",
                                                                             kRuntimeStaticCreateAtInitialize, -1);

CameraIntermediateRenderers* s_CameraIntermediateRenderers = nullptr;

void CreateCameraIntermediateRenderers(void*)
{
    // The getter may have made the registry already. The init pass then keeps it, along with any
    // lists it holds.
    if (s_CameraIntermediateRenderers != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemRenderer, sizeof(CameraIntermediateRenderers), alignof(CameraIntermediateRenderers));
    s_CameraIntermediateRenderers = new (memory) CameraIntermediateRenderers();
}

void DestroyCameraIntermediateRenderers(void*)
{
    if (s_CameraIntermediateRenderers == nullptr)
        return;
    // Built with placement new in labelled memory, so the destructor call and the free are
    // separate steps. The pointer is reset afterwards so that nobody gets the freed object.
    s_CameraIntermediateRenderers->~CameraIntermediateRenderers();
    VELTO_FREE(kMemRenderer, s_CameraIntermediateRenderers);
    s_CameraIntermediateRenderers = nullptr;
}
} // namespace

REGISTER_INIT_CLEANUP(CreateCameraIntermediateRenderers, DestroyCameraIntermediateRenderers, 0);

CameraIntermediateRenderers::CameraIntermediateRenderers()
    : m_Lists(kMemRenderer), m_PoolIndex(s_IntermediateRendererIndexPool->pool.Acquire())
{
}

CameraIntermediateRenderers::~CameraIntermediateRenderers()
{
    for (auto& bucket : m_Lists)
    {
        // The map holds raw pointers and would not free the lists itself. The pool index goes back
        // last, when no list is left.
        ClearList(*bucket.value, 0);
        bucket.value->~IntermediateRenderers();
        VELTO_FREE(kMemRenderer, bucket.value);
    }
    m_Lists.ClearDealloc();
    s_IntermediateRendererIndexPool->pool.Release(m_PoolIndex);
}

void CameraIntermediateRenderers::ClearList(IntermediateRenderers& list, size_t first)
{
    // Resize is used only to shrink. With 3 renderers and a first of 5 it would otherwise grow the
    // list.
    if (first < list.GetCount())
        list.Resize(first);
}

IntermediateRenderers& CameraIntermediateRenderers::GetOrCreate(int32_t cameraID)
{
    const auto position = m_Lists.Find(cameraID);
    if (position != m_Lists.end())
        return *position->value;
    // Since the map stores a pointer, the returned reference stays valid when later inserts move
    // the buckets. Remove ends it.
    void* memory = VELTO_MALLOC_ALIGNED(kMemRenderer, sizeof(IntermediateRenderers), alignof(IntermediateRenderers));
    IntermediateRenderers* list = new (memory) IntermediateRenderers();
    m_Lists.Insert(cameraID, list);
    return *list;
}

void CameraIntermediateRenderers::Remove(int32_t cameraID)
{
    const auto position = m_Lists.Find(cameraID);
    if (position == m_Lists.end())
        return;
    // Taken out before the erase, after which the iterator can no longer be used. The list is out
    // of the map before its renderers are destroyed.
    IntermediateRenderers* list = position->value;
    m_Lists.Erase(position);
    ClearList(*list, 0);
    list->~IntermediateRenderers();
    VELTO_FREE(kMemRenderer, list);
}

void CameraIntermediateRenderers::ClearFrom(int32_t cameraID, size_t first)
{
    const auto position = m_Lists.Find(cameraID);
    if (position != m_Lists.end())
        ClearList(*position->value, first);
}

void CameraIntermediateRenderers::ClearAll()
{
    for (auto& bucket : m_Lists)
        ClearList(*bucket.value, 0);
}

CameraIntermediateRenderers* GetCameraIntermediateRenderers()
{
    if (s_CameraIntermediateRenderers == nullptr)
        CreateCameraIntermediateRenderers(nullptr);
    return s_CameraIntermediateRenderers;
}
