#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

// What a renderer type's callbacks share during one update. The type makes
// and owns it (it may derive from this); the manager writes value and
// systemBit.
struct RendererTypeUpdateContext
{
    // The renderer scene's boxes, where the scan writes world bounds; null for
    // a single renderer that is not in the scene.
    AABB* sceneBounds = nullptr;
    uint32_t value = 0;
    // 1 << the type's transform-change system.
    uint64_t systemBit = 0;
};

// frameContext is the caller's (camera culling, shadow culling, the light
// manager); the manager only passes it on.
using RendererPreUpdateCallback = void (*)(void* frameContext, uint32_t value);
using RendererCreateUpdateContext = RendererTypeUpdateContext* (*)(void* frameContext);
using RendererRefreshOneContext = RendererTypeUpdateContext* (*)(void* frameContext, BaseRenderer& renderer);
using RendererFinishUpdateContext = void (*)(RendererTypeUpdateContext* context);
// Refreshes the renderers of changed transforms. changedBits are the change
// system bits the transforms changed for (in jobs: the type's whole mask).
using RendererScanCallback = void (*)(RendererTypeUpdateContext* context, const TransformAccess* transforms, size_t count,
                                      uint64_t changedBits);
// The same with the renderer registered for each transform (a BaseRenderer
// pointer; null where none is), so that the type finds none itself.
using RendererListenerScanCallback = void (*)(RendererTypeUpdateContext* context, const TransformAccess* transforms, void* const* renderers,
                                              size_t count, uint64_t changedBits);

// The name under which a renderer type's change system registers
// ("MeshRenderer", ...); "Unknown" outside the types.
const char* GetRendererTypeName(uint32_t rendererType);

// Keeps the data renderers derive from their transforms current: each
// renderer type registers a transform-change system named after it, and each
// update runs the changed transforms of every registered type through its
// callbacks, in jobs over disjoint hierarchies. A renderer needed between
// updates is refreshed alone. Each renderer in the scene is registered as
// its transform's listener of the type's system, so a type with a listener
// scan is handed its renderers by the change walk.
//
// Threads: main thread; the scan callbacks run in jobs.
class RendererTypeUpdates
{
public:
    RendererTypeUpdates() = default;
    RendererTypeUpdates(const RendererTypeUpdates&) = delete;
    RendererTypeUpdates& operator=(const RendererTypeUpdates&) = delete;

    // changeMask: the change systems whose bits the type also wants scanned.
    void RegisterRendererType(uint32_t rendererType, uint64_t changeMask, RendererScanCallback scan, RendererCreateUpdateContext create,
                              RendererRefreshOneContext refreshOne, RendererFinishUpdateContext finish);
    // Frees the type's change system and forgets its callbacks (a module
    // going away).
    void UnregisterRendererType(uint32_t rendererType);
    // The type's renderers are then updated through this callback instead of
    // the scan callback.
    void SetListenerScanCallback(uint32_t rendererType, RendererListenerScanCallback callback);
    void SetPreUpdateCallback(uint32_t rendererType, RendererPreUpdateCallback callback);
    void RunPreUpdateCallbacks(void* frameContext);

    void UpdateAll(void* frameContext);
    void UpdateType(void* frameContext, uint32_t rendererType);
    // Refreshes the renderer now when it is out of date.
    void UpdateRenderer(BaseRenderer& renderer, void* frameContext);
    bool IsRendererUpToDate(const BaseRenderer& renderer) const;
    // The renderer's own data changed (materials, mesh, enabled state).
    void MarkRendererDirty(BaseRenderer& renderer);
    void AddRenderer(BaseRenderer& renderer);
    void RemoveRenderer(BaseRenderer& renderer);

    // The systems interested in parent changes: the renderer types'.
    uint64_t GetRendererKindMask() const { return m_RendererKindMask; }
    TransformChangeSystemHandle GetSystem(uint32_t rendererType) const;
    uint64_t GetChangeMask(uint32_t rendererType) const;
    // The value every update context gets.
    void SetContextValue(uint32_t value) { m_ContextValue = value; }
    uint32_t GetContextValue() const { return m_ContextValue; }

private:
    struct Entry
    {
        bool registered = false;
        RendererPreUpdateCallback preUpdate = nullptr;
        TransformChangeSystemHandle system = kInvalidTransformChangeSystem;
        uint64_t changeMask = 0;
        RendererCreateUpdateContext create = nullptr;
        RendererRefreshOneContext refreshOne = nullptr;
        RendererFinishUpdateContext finish = nullptr;
        RendererScanCallback scan = nullptr;
        RendererListenerScanCallback listenerScan = nullptr;
    };
    struct ScanJob
    {
        RendererScanCallback scan;
        RendererListenerScanCallback listenerScan;
        RendererTypeUpdateContext* context;
        uint64_t changedBits;
    };

    const Entry* FindEntry(const BaseRenderer& renderer) const;
    void UpdateTypes(void* frameContext, uint32_t first, uint32_t end);
    static void RunScanJob(void* userData, const TransformAccess* transforms, size_t count);
    static void RunListenerScanJob(void* userData, const TransformAccess* transforms, void* const* listeners, size_t count);

    Entry m_Entries[kRendererTypeCount];
    uint64_t m_RendererKindMask = 0;
    uint32_t m_ContextValue = 0;
};

// Made on first use, destroyed by the start-up's clean-up pass.
RendererTypeUpdates& GetRendererTypeUpdates();
