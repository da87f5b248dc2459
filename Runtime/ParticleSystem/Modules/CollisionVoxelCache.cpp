/*
 * Keeps collision hits in an open-addressing hash table with linear probing. Key turns a ray's
 * origin and direction into the 64-bit key that Insert and Find take; both start at the slot
 * VoxelSlotOf gives and step forward. Insert calls Grow before the table gets more than half full,
 * so a probe meets either its key or a free slot. Pointers from Find go stale once Grow or Clear
 * frees the table.
 */
#include "Runtime/ParticleSystem/Modules/CollisionVoxelCache.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/CityHash.h"

CollisionVoxelCache::~CollisionVoxelCache()
{
    Clear();
}

void CollisionVoxelCache::VoxelCoordinates(const Vector3f& origin, float voxelSize, int32_t out[3])
{
    // floor, not a plain cast, keeps the voxels on both sides of zero apart: with voxelSize 2,
    // (-1, 9, 5) gives (-1, 1, 2), while a cast would put x = -1 in voxel 0.
    out[0] = static_cast<int32_t>(std::floor(origin.x / voxelSize));
    out[1] = static_cast<int32_t>(std::floor(origin.y / (4.0f * voxelSize)));
    out[2] = static_cast<int32_t>(std::floor(origin.z / voxelSize));
}

uint32_t CollisionVoxelCache::DirectionCode(const Vector3f& v)
{
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    // Ties go to x, then y; a zero vector ends up as 1.
    if (ax >= ay && ax >= az)
        return v.x > 0.0f ? 0u : 1u;
    if (ay >= az)
        return v.y > 0.0f ? 2u : 3u;
    return v.z > 0.0f ? 4u : 5u;
}

uint64_t CollisionVoxelCache::Key(const Vector3f& origin, const Vector3f& direction, float voxelSize)
{
    int32_t voxel[3];
    VoxelCoordinates(origin, voxelSize, voxel);
    // The three coordinates as 12 little-endian bytes.
    uint8_t bytes[12];
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t value = static_cast<uint32_t>(voxel[i]);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    return CityHash64(bytes, sizeof(bytes)) ^ DirectionCode(direction);
}

namespace
{
size_t VoxelSlotOf(uint64_t key, size_t capacity)
{
    // Fold the high bits in: the direction code sits in the low ones.
    return static_cast<size_t>((key ^ (key >> 29) ^ (key >> 47)) & (capacity - 1));
}
} // namespace

void CollisionVoxelCache::Grow()
{
    Slot* old = m_Slots;
    const size_t oldCapacity = m_Capacity;
    m_Capacity = oldCapacity == 0 ? 64 : oldCapacity * 2;
    m_Slots = static_cast<Slot*>(VELTO_MALLOC_ALIGNED(kMemParticles, sizeof(Slot) * m_Capacity, alignof(Slot)));
    for (size_t i = 0; i < m_Capacity; ++i)
        new (&m_Slots[i]) Slot{0, {}, false};
    // Insert counts the entries again. At the doubled capacity its own load check cannot call Grow
    // from here.
    m_Count = 0;
    for (size_t i = 0; i < oldCapacity; ++i)
        if (old[i].used)
            Insert(old[i].key, old[i].hit);
    if (old != nullptr)
        VELTO_FREE(kMemParticles, old);
}

void CollisionVoxelCache::Insert(uint64_t key, const CollisionVoxelHit& hit)
{
    // Gives an empty table its first slots and doubles a half-full one: the 33rd entry in 64 slots
    // gives 66 > 64.
    if ((m_Count + 1) * 2 > m_Capacity)
        Grow();
    for (size_t i = VoxelSlotOf(key, m_Capacity);; i = (i + 1) & (m_Capacity - 1))
    {
        Slot& slot = m_Slots[i];
        if (!slot.used)
        {
            slot = Slot{key, hit, true};
            ++m_Count;
            return;
        }
        if (slot.key == key)
        {
            slot.hit = hit;
            return;
        }
    }
}

const CollisionVoxelHit* CollisionVoxelCache::Find(uint64_t key) const
{
    // An empty table may have no slots at all, so probing it would read through null.
    if (m_Count == 0)
        return nullptr;
    for (size_t i = VoxelSlotOf(key, m_Capacity);; i = (i + 1) & (m_Capacity - 1))
    {
        const Slot& slot = m_Slots[i];
        if (!slot.used)
            return nullptr;
        if (slot.key == key)
            return &slot.hit;
    }
}

void CollisionVoxelCache::Clear()
{
    if (m_Slots != nullptr)
        VELTO_FREE(kMemParticles, m_Slots);
    m_Slots = nullptr;
    m_Capacity = 0;
    m_Count = 0;
}
