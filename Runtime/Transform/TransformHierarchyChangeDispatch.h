#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct Type;

// Structural events of a hierarchy, as kinds of interest.
enum TransformHierarchyChangeKind : uint32_t
{
    // The hierarchy's storage was rebuilt, or a subtree moved into it from
    // another hierarchy: every transform concerned is reported.
    kHierarchyChangeStorageRebuilt = 1,
    // A child below was removed: the ancestors are reported.
    kHierarchyChangeChildRemoved = 2,
    // The parent changed: the subtree is reported.
    kHierarchyChangeParent = 4,
    // The transforms are being destroyed: the subtree is reported.
    kHierarchyChangeDestroyed = 8,
    // The transform was replaced by another Transform-derived component.
    kHierarchyChangeReplaced = 16,
    // A root moved to another scene: its subtree is reported.
    kHierarchyChangeScene = 32,
};

using TransformHierarchyChangeSystemHandle = int32_t;
using TransformHierarchyChangeCallback = void (*)(const TransformAccess* transforms, size_t count);

// Tells at most 31 systems of structural events. Each system has one bit of
// every transform's hierarchy-change interest word; its callback receives the
// interested transforms an event of a kind it registered for concerns (and,
// for a system restricted to a component type, only those whose game object
// carries such a component).
//
// Threads: main thread.
class TransformHierarchyChangeDispatch
{
public:
    static constexpr int kMaxSystems = 31;

    // The first free handle; -1 with an error when all 31 are taken.
    TransformHierarchyChangeSystemHandle RegisterSystem(const char* name, uint32_t kindMask, TransformHierarchyChangeCallback callback);
    TransformHierarchyChangeSystemHandle RegisterSystem(const char* name, uint32_t kindMask, const Type* requiredComponent,
                                                        TransformHierarchyChangeCallback callback);
    // Clears the system's bit in every hierarchy and sets the handle to -1.
    void UnregisterSystem(TransformHierarchyChangeSystemHandle* handle);

    void SetSystemInterested(TransformAccess access, TransformHierarchyChangeSystemHandle system, bool interested);
    bool IsSystemInterested(TransformAccess access, TransformHierarchyChangeSystemHandle system) const;

    // Reports the transform and its subtree, the transform and its ancestors,
    // or the given transforms, to the systems registered for the kind.
    void DispatchSelfAndAllChildren(TransformAccess access, TransformHierarchyChangeKind kind);
    void DispatchSelfAndParents(TransformAccess access, TransformHierarchyChangeKind kind);
    void DispatchTransforms(const TransformAccess* transforms, size_t count, TransformHierarchyChangeKind kind);

private:
    struct System
    {
        core::string name;
        uint32_t kindMask = 0;
        const Type* requiredComponent = nullptr;
        TransformHierarchyChangeCallback callback = nullptr;
        bool used = false;
    };
    uint32_t SystemsFor(TransformHierarchyChangeKind kind) const;

    System m_Systems[kMaxSystems];
};

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch();
