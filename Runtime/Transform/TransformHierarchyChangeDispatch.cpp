/*
 * Keeps a fixed table of systems and turns one structural event into at most one callback per
 * concerned system. A system's index in the table is its handle and also the number of its bit in
 * the hierarchySystemInterested words, so a system hears of a transform only when it is registered
 * for the kind and its bit is set there. The subtree and ancestor entry points gather slots into a
 * temporary list and pass it to DispatchTransforms, which filters it anew for each system.
 */
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch()
{
    static TransformHierarchyChangeDispatch s_Dispatch;
    return s_Dispatch;
}

TransformHierarchyChangeSystemHandle TransformHierarchyChangeDispatch::RegisterSystem(const char* name, uint32_t kindMask,
                                                                                      TransformHierarchyChangeCallback callback)
{
    // A null component type switches off the component filter in DispatchTransforms.
    return RegisterSystem(name, kindMask, nullptr, callback);
}

TransformHierarchyChangeSystemHandle TransformHierarchyChangeDispatch::RegisterSystem(const char* name, uint32_t kindMask,
                                                                                      const Type* requiredComponent,
                                                                                      TransformHierarchyChangeCallback callback)
{
    // The lowest free entry wins, so handles are reused: with 0, 1 and 2 taken and 1 unregistered,
    // the next system gets 1. A reused handle means a reused interest bit, which is why
    // UnregisterSystem clears the old ones.
    for (int system = 0; system < kMaxSystems; ++system)
    {
        if (m_Systems[system].used)
            continue;
        System& entry = m_Systems[system];
        entry.used = true;
        entry.name = name != nullptr ? name : "";
        entry.kindMask = kindMask;
        entry.requiredComponent = requiredComponent;
        entry.callback = callback;
        return system;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(TransformHierarchyChangeSystemHandle* handle)
{
    // The handle is set to -1 at the end, so a second call with the same variable stops here.
    if (handle == nullptr || *handle < 0 || *handle >= kMaxSystems || !m_Systems[*handle].used)
        return;
    // Every bit but the system's own: handle 3 gives 0xFFFFFFF7.
    uint32_t keep = ~(1u << *handle);
    m_Systems[*handle] = System();
    dynamic_array<Object*> transforms(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<Transform>(), transforms);
    for (Object* object : transforms)
    {
        TransformAccess access = static_cast<Transform*>(object)->GetTransformAccessNoSync();
        if (access.IsValid())
            access.hierarchy->hierarchySystemInterested[access.index] &= keep;
    }
    *handle = -1;
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformAccess access, TransformHierarchyChangeSystemHandle system,
                                                           bool interested)
{
    // The range check also keeps the shift below within the 32-bit word.
    if (!access.IsValid() || system < 0 || system >= kMaxSystems)
        return;
    uint32_t bit = 1u << system;
    uint32_t& word = access.hierarchy->hierarchySystemInterested[access.index];
    word = interested ? (word | bit) : (word & ~bit);
}

bool TransformHierarchyChangeDispatch::IsSystemInterested(TransformAccess access, TransformHierarchyChangeSystemHandle system) const
{
    if (!access.IsValid() || system < 0 || system >= kMaxSystems)
        return false;
    return (access.hierarchy->hierarchySystemInterested[access.index] & (1u << system)) != 0;
}

uint32_t TransformHierarchyChangeDispatch::SystemsFor(TransformHierarchyChangeKind kind) const
{
    uint32_t systems = 0;
    // A system registered with mask 12 answers kinds 4 and 8 but not 32. Entries without a
    // callback are left out, so DispatchTransforms can call without testing for null.
    for (int system = 0; system < kMaxSystems; ++system)
        if (m_Systems[system].used && (m_Systems[system].kindMask & kind) && m_Systems[system].callback != nullptr)
            systems |= 1u << system;
    return systems;
}

void TransformHierarchyChangeDispatch::DispatchTransforms(const TransformAccess* transforms, size_t count, TransformHierarchyChangeKind kind)
{
    uint32_t systems = SystemsFor(kind);
    if (systems == 0 || count == 0)
        return;
    // One list serves all systems in turn, so the pointer a callback receives holds its transforms
    // only during that call.
    dynamic_array<TransformAccess> selected(kMemTempAlloc);
    for (int system = 0; system < kMaxSystems; ++system)
    {
        if ((systems & (1u << system)) == 0)
            continue;
        const System& entry = m_Systems[system];
        selected.clear();
        for (size_t i = 0; i < count; ++i)
        {
            const TransformAccess& access = transforms[i];
            // The interest word is read when this system's turn comes, after the callbacks of
            // lower handles have run, so bits they change count here. The hierarchy pointer is not
            // tested: callers pass valid accesses only.
            if ((access.hierarchy->hierarchySystemInterested[access.index] & (1u << system)) == 0)
                continue;
            if (entry.requiredComponent != nullptr)
            {
                Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
                GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
                if (gameObject == nullptr || gameObject->QueryComponentByType(entry.requiredComponent) == nullptr)
                    continue;
            }
            selected.push_back(access);
        }
        // A callback never receives an empty list.
        if (!selected.empty())
            entry.callback(selected.data(), selected.size());
    }
}

void TransformHierarchyChangeDispatch::DispatchSelfAndAllChildren(TransformAccess access, TransformHierarchyChangeKind kind)
{
    if (!access.IsValid() || SystemsFor(kind) == 0)
        return;
    const TransformHierarchy& h = *access.hierarchy;
    dynamic_array<TransformAccess> subtree(kMemTempAlloc);
    int32_t i = access.index;
    // Counting down to 0 inclusive takes the transform and its descendants: with 2 descendants, k
    // runs 2, 1, 0 and three slots are pushed, parents before children.
    for (int32_t k = h.descendantCounts[access.index]; k >= 0; --k, i = h.nextIndices[i])
        subtree.push_back(TransformAccess{access.hierarchy, i});
    DispatchTransforms(subtree.data(), subtree.size(), kind);
}

void TransformHierarchyChangeDispatch::DispatchSelfAndParents(TransformAccess access, TransformHierarchyChangeKind kind)
{
    if (!access.IsValid() || SystemsFor(kind) == 0)
        return;
    dynamic_array<TransformAccess> chain(kMemTempAlloc);
    // The list starts at the transform and ends at the root, whose negative parent index stops the
    // walk.
    for (int32_t i = access.index; i >= 0; i = access.hierarchy->parentIndices[i])
        chain.push_back(TransformAccess{access.hierarchy, i});
    DispatchTransforms(chain.data(), chain.size(), kind);
}
