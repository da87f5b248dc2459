#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/HashSet.h"

class Object;
class ReflectionProbe;
class Transform;

// The transforms renderers use as reflection-probe anchors: per transform its
// world position and how many renderers use it, followed through the
// transform change dispatchers, and the bounds and probe a renderer's probe
// lookup uses. An anchor is pending while its object is not loaded or after
// its hierarchy changed (resolved again by the next Update); only resolved
// anchors hold the transforms' interests.
//
// Threads: main thread, except the position jobs of Update, which write only
// the positions of existing records and finish before it returns.
class ReflectionProbeAnchorManager
{
public:
    struct Anchor
    {
        uint32_t pending = 1;
        uint32_t useCount = 0;
        Vector3f position{0.0f, 0.0f, 0.0f};
    };

    // The manager, made by the probes module's start-up; null before and after.
    static ReflectionProbeAnchorManager* Get();
    static void Create();
    static void Destroy();

    // A renderer started (stopped) using the transform as its anchor; id 0,
    // and a removed id without a record, are ignored.
    void AddAnchor(InstanceID transform);
    void RemoveAnchor(InstanceID transform);
    // Once per culling pass, before anchors are read.
    void Update();

    bool IsAnchor(const Transform& transform) const;
    // The record must exist.
    Vector3f GetAnchorPosition(const Transform& transform) const;
    // Without an anchor: the renderer's bounds and no probe (-1, -1). With
    // one: a cube probe on the anchor's game object with a data index gives
    // that probe with the renderer's bounds (answered); otherwise the
    // renderer's extents around the anchor's position.
    const ReflectionProbe* GetAnchorBounds(const Transform* anchor, const AABB& rendererBounds, AABB& bounds, int16_t& probeIndex,
                                           int16_t& probeImportance) const;

    const Anchor* FindAnchor(InstanceID transform) const;
    size_t GetAnchorCount() const { return m_Anchors.size(); }
    size_t GetPendingCount() const { return m_Pending.size(); }

    static TransformChangeSystemHandle GetChangeSystem() { return s_ChangeSystem; }
    static TransformHierarchyChangeSystemHandle GetHierarchyChangeSystem() { return s_HierarchyChangeSystem; }

private:
    ReflectionProbeAnchorManager();
    ~ReflectionProbeAnchorManager();
    static void OnHierarchyChanged(const TransformAccess* transforms, size_t count);
    static void UpdatePositionsJob(void* userData, const TransformAccess* transforms, size_t count);
    // Interests set, position stored, record resolved.
    void Resolve(Transform& transform, Anchor& anchor);
    void MarkPending(InstanceID id);

    HashSet<int32_t, JenkinsHasher32> m_Pending;
    HashMap32<Anchor> m_Anchors;

    static TransformChangeSystemHandle s_ChangeSystem;
    static TransformHierarchyChangeSystemHandle s_HierarchyChangeSystem;
};
