#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"

// What the cache keeps of one world hit.
struct CollisionVoxelHit
{
    Vector3f normal;
    Vector3f hitPoint;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

// The hits of the collision module's budgeted world queries, keyed by the
// voxel a ray starts in and the main axis of its direction. Voxels are
// `voxelSize` wide along x and z and four times that along y. Entries are
// never removed; inserting a key again overwrites its hit. Memory under
// "Particles". One update job at a time.
class CollisionVoxelCache
{
public:
    CollisionVoxelCache() = default;
    ~CollisionVoxelCache();
    CollisionVoxelCache(const CollisionVoxelCache&) = delete;
    CollisionVoxelCache& operator=(const CollisionVoxelCache&) = delete;

    // floor(o.x / h), floor(o.y / 4h), floor(o.z / h).
    static void VoxelCoordinates(const Vector3f& origin, float voxelSize, int32_t out[3]);
    // 0 / 1 for +x / -x as the largest component, 2 / 3 for y, 4 / 5 for z.
    static uint32_t DirectionCode(const Vector3f& direction);
    // CityHash64 of the three coordinates (12 bytes) XOR the direction code.
    static uint64_t Key(const Vector3f& origin, const Vector3f& direction, float voxelSize);

    void Insert(uint64_t key, const CollisionVoxelHit& hit);
    // The hit of the key, or null.
    const CollisionVoxelHit* Find(uint64_t key) const;
    size_t GetCount() const { return m_Count; }
    // Drops every entry and frees the table.
    void Clear();

private:
    struct Slot
    {
        uint64_t key;
        CollisionVoxelHit hit;
        bool used;
    };
    void Grow();

    Slot* m_Slots = nullptr;
    size_t m_Capacity = 0; // a power of two, or 0
    size_t m_Count = 0;
};
