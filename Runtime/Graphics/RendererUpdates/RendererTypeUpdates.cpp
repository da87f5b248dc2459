/*
 * Keeps one table entry per renderer type and connects it to the transform-change dispatch.
 * Registration gives a type its own change system and mask; adding a renderer makes it that
 * system's listener on its transform and marks it dirty. Bulk updates then create contexts, scan
 * changed transforms in jobs and finish, while a single renderer can be refreshed at once by
 * clearing its bits and calling the same scan directly. The table, the cached mask of renderer
 * systems and the context value are shared by these paths, so a type has to be registered before
 * its renderers are added.
 */
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"

#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<RendererTypeUpdates> s_RendererTypeUpdates(kMemRenderer, 16, "Renderer", "RendererTypeUpdates");

// Indexed by renderer type number, so the order has to follow the type constants. Entry 0 doubles
// as the answer for numbers out of range.
constexpr const char* kRendererTypeNames[kRendererTypeCount] = {
    "Unknown",
    "MeshRenderer",
    "SkinnedMeshRenderer",
    "SpriteRenderer",
    "TilemapRenderer",
    "TrailRenderer",
    "LineRenderer",
    "ParticleSystemRenderer",
    "BillboardRenderer",
    "VFXRenderer",
    "SpriteMask",
    "SpriteShapeRenderer",
    "IntermediateRenderer",
    "QuadTreeBatchedNodeRenderer",
};

// Change kinds 0 to 3: position, rotation, scale and parent.
constexpr uint32_t kRendererInterestKinds = kTransformChangeTRS | kTransformChangeParent;

// Handle 6 gives 64, for example. Callers rule out the invalid handle first, because a shift by 64
// or more is undefined.
uint64_t SystemBit(TransformChangeSystemHandle system)
{
    return uint64_t{1} << static_cast<uint32_t>(system);
}
} // namespace

const char* GetRendererTypeName(uint32_t rendererType)
{
    return rendererType < kRendererTypeCount ? kRendererTypeNames[rendererType] : kRendererTypeNames[0];
}

void RendererTypeUpdates::UnregisterRendererType(uint32_t rendererType)
{
    if (rendererType >= kRendererTypeCount)
        return;
    Entry& entry = m_Entries[rendererType];
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (entry.system != kInvalidTransformChangeSystem)
        dispatch.UnregisterSystem(&entry.system);
    // Resets the whole entry, including the pre-update and listener scan callbacks, which were set
    // through separate calls.
    entry = Entry();
    m_RendererKindMask = dispatch.GetInterestMask(kTransformChangeParent);
}

void RendererTypeUpdates::RegisterRendererType(uint32_t rendererType, uint64_t changeMask, RendererScanCallback scan,
                                               RendererCreateUpdateContext create, RendererRefreshOneContext refreshOne,
                                               RendererFinishUpdateContext finish)
{
    if (rendererType >= kRendererTypeCount)
        return;
    Entry& entry = m_Entries[rendererType];
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Registering a type again replaces its system. The old one is released first, because its
    // handle is overwritten below. The listener scan and pre-update callbacks are left as they
    // were.
    if (entry.system != kInvalidTransformChangeSystem)
        dispatch.UnregisterSystem(&entry.system);
    entry.scan = scan;
    entry.create = create;
    entry.refreshOne = refreshOne;
    entry.finish = finish;
    entry.system = dispatch.RegisterSystem(GetRendererTypeName(rendererType), kRendererInterestKinds);
    // The type's own bit is added to the caller's mask: system 3 with a mask of 16 gives 24. If no
    // system could be had, the entry still counts as registered and bulk updates use the bare
    // mask, but FindEntry rejects it, so its renderers can't be added or refreshed alone.
    entry.changeMask = entry.system != kInvalidTransformChangeSystem ? changeMask | SystemBit(entry.system) : changeMask;
    entry.registered = true;
    m_RendererKindMask = dispatch.GetInterestMask(kTransformChangeParent);
}

void RendererTypeUpdates::SetListenerScanCallback(uint32_t rendererType, RendererListenerScanCallback callback)
{
    if (rendererType < kRendererTypeCount)
        m_Entries[rendererType].listenerScan = callback;
}

void RendererTypeUpdates::SetPreUpdateCallback(uint32_t rendererType, RendererPreUpdateCallback callback)
{
    if (rendererType < kRendererTypeCount)
        m_Entries[rendererType].preUpdate = callback;
}

// Runs in type order and doesn't look at registered: a type that only set this callback is called
// too.
void RendererTypeUpdates::RunPreUpdateCallbacks(void* frameContext)
{
    for (const Entry& entry : m_Entries)
        if (entry.preUpdate != nullptr)
            entry.preUpdate(frameContext, m_ContextValue);
}

void RendererTypeUpdates::RunScanJob(void* userData, const TransformAccess* transforms, size_t count)
{
    const ScanJob& job = *static_cast<const ScanJob*>(userData);
    job.scan(job.context, transforms, count, job.changedBits);
}

void RendererTypeUpdates::RunListenerScanJob(void* userData, const TransformAccess* transforms, void* const* listeners, size_t count)
{
    const ScanJob& job = *static_cast<const ScanJob*>(userData);
    job.listenerScan(job.context, transforms, listeners, count, job.changedBits);
}

// Handles types in the range from first up to, but not including, end. The three passes keep an
// order across types: all contexts exist before the first scan, and finish callbacks start only
// after the last type's scan was dispatched.
void RendererTypeUpdates::UpdateTypes(void* frameContext, uint32_t first, uint32_t end)
{
    // Indexed by type; a null context marks a type to skip in the later passes. The jobs get
    // pointers into this local array, so it has to outlive them.
    ScanJob jobs[kRendererTypeCount] = {};
    for (uint32_t type = first; type < end; ++type)
    {
        const Entry& entry = m_Entries[type];
        if (!entry.registered || entry.create == nullptr)
            continue;
        RendererTypeUpdateContext* context = entry.create(frameContext);
        if (context == nullptr)
            continue;
        context->value = m_ContextValue;
        context->systemBit = entry.system != kInvalidTransformChangeSystem ? SystemBit(entry.system) : 0;
        jobs[type] = ScanJob{entry.scan, entry.listenerScan, context, entry.changeMask};
    }
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (uint32_t type = first; type < end; ++type)
    {
        if (jobs[type].context == nullptr)
            continue;
        // A listener scan takes precedence over a plain scan. A type with neither still has its
        // context created and finished.
        if (jobs[type].listenerScan != nullptr)
            dispatch.ProcessListenerChangesInJobs(m_Entries[type].changeMask, m_Entries[type].system, &RunListenerScanJob, &jobs[type]);
        else if (jobs[type].scan != nullptr)
            dispatch.ProcessChangesInJobs(m_Entries[type].changeMask, &RunScanJob, &jobs[type]);
    }
    for (uint32_t type = first; type < end; ++type)
        if (jobs[type].context != nullptr && m_Entries[type].finish != nullptr)
            m_Entries[type].finish(jobs[type].context);
}

void RendererTypeUpdates::UpdateAll(void* frameContext)
{
    UpdateTypes(frameContext, 0, kRendererTypeCount);
}

void RendererTypeUpdates::UpdateType(void* frameContext, uint32_t rendererType)
{
    // Type 6 becomes the range 6 to 7, so exactly one entry is visited.
    if (rendererType < kRendererTypeCount)
        UpdateTypes(frameContext, rendererType, rendererType + 1);
}

const RendererTypeUpdates::Entry* RendererTypeUpdates::FindEntry(const BaseRenderer& renderer) const
{
    // The remainder keeps the index inside the table even for a bad type number; the test below
    // then rejects that number instead of using the wrapped entry.
    const Entry& entry = m_Entries[renderer.GetRendererType() % kRendererTypeCount];
    if (renderer.GetRendererType() >= kRendererTypeCount || !entry.registered || entry.system == kInvalidTransformChangeSystem)
        return nullptr;
    return &entry;
}

// False also means "can't tell": the type has no system, the renderer has no transform, or the
// type's system isn't interested in that transform.
bool RendererTypeUpdates::IsRendererUpToDate(const BaseRenderer& renderer) const
{
    const Entry* entry = FindEntry(renderer);
    Transform* transform = renderer.GetRendererTransform();
    if (entry == nullptr || transform == nullptr)
        return false;
    const TransformAccess access = transform->GetTransformAccess();
    if (!GetTransformChangeDispatch().IsSystemInterested(access, entry->system))
        return false;
    return (access.hierarchy->systemChanged[access.index] & entry->changeMask) == 0;
}

void RendererTypeUpdates::UpdateRenderer(BaseRenderer& renderer, void* frameContext)
{
    if (IsRendererUpToDate(renderer))
        return;
    const Entry* entry = FindEntry(renderer);
    Transform* transform = renderer.GetRendererTransform();
    if (entry == nullptr || entry->refreshOne == nullptr || (entry->scan == nullptr && entry->listenerScan == nullptr) ||
        transform == nullptr)
        return;
    RendererTypeUpdateContext* context = entry->refreshOne(frameContext, renderer);
    if (context == nullptr)
        return;
    context->value = m_ContextValue;
    context->systemBit = SystemBit(entry->system);
    if (renderer.GetRendererSceneHandle() == kInvalidRendererSceneHandle)
        context->sceneBounds = nullptr;

    const TransformAccess access = transform->GetTransformAccess();
    uint64_t& changed = access.hierarchy->systemChanged[access.index];
    // Takes the pending bits out before the scan and remembers them. With own bit 4, mask 20 and
    // changed bits 17, cleared is 16, bit 1 stays for other systems, and the scan is told 20. The
    // own bit is passed even if it wasn't pending.
    const uint64_t cleared = changed & entry->changeMask;
    changed &= ~entry->changeMask;
    if (entry->listenerScan != nullptr)
    {
        // Hands the scan a list of one, in the same form as the change walk does, so the callback
        // needs no special case.
        void* const registered = GetTransformChangeDispatch().GetSystemListener(access, entry->system);
        entry->listenerScan(context, &access, &registered, 1, context->systemBit | cleared);
    }
    else
        entry->scan(context, &access, 1, context->systemBit | cleared);
    if (entry->finish != nullptr)
        entry->finish(context);
}

void RendererTypeUpdates::MarkRendererDirty(BaseRenderer& renderer)
{
    Transform* transform = renderer.GetRendererTransform();
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    TransformHierarchy& hierarchy = *access.hierarchy;
    // Limits the marking to renderer systems interested in this transform: kind mask 6 and
    // interest 10 leave 2. A renderer that was never added therefore gets no bit, while other
    // renderer types on the same transform are marked as well.
    const uint64_t bits = m_RendererKindMask & hierarchy.systemInterested[access.index];
    hierarchy.systemChanged[access.index] |= bits;
    // The hierarchy's combined bits and its place in the queue go with the transform's own bits,
    // so that a change walk can find the transform from the hierarchy.
    hierarchy.combinedSystemChanged |= bits;
    GetTransformChangeDispatch().QueueChangedHierarchy(hierarchy);
}

void RendererTypeUpdates::AddRenderer(BaseRenderer& renderer)
{
    const Entry* entry = FindEntry(renderer);
    Transform* transform = renderer.GetRendererTransform();
    if (entry == nullptr || transform == nullptr)
        return;
    // Has to come before the marking, which only sets bits of interested systems. The pointer is
    // stored as a BaseRenderer, so a listener scan must cast it back to exactly that type.
    GetTransformChangeDispatch().SetSystemListener(transform->GetTransformAccess(), entry->system, static_cast<void*>(&renderer));
    MarkRendererDirty(renderer);
}

void RendererTypeUpdates::RemoveRenderer(BaseRenderer& renderer)
{
    const Entry* entry = FindEntry(renderer);
    Transform* transform = renderer.GetRendererTransform();
    if (entry == nullptr || transform == nullptr)
        return;
    // Needs the transform and the type's registration still in place; without either, nothing is
    // withdrawn.
    GetTransformChangeDispatch().SetSystemInterested(transform->GetTransformAccess(), entry->system, false);
}

TransformChangeSystemHandle RendererTypeUpdates::GetSystem(uint32_t rendererType) const
{
    return rendererType < kRendererTypeCount ? m_Entries[rendererType].system : kInvalidTransformChangeSystem;
}

uint64_t RendererTypeUpdates::GetChangeMask(uint32_t rendererType) const
{
    return rendererType < kRendererTypeCount ? m_Entries[rendererType].changeMask : 0;
}

RendererTypeUpdates& GetRendererTypeUpdates()
{
    return *s_RendererTypeUpdates.Get();
}
