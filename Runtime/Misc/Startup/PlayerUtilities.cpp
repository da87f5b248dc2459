/*
 * Welds duplicate mesh vertices, lowercases paths, and counts the asset references that native
 * holders keep. Welding hashes each position into a bucket, compares it with the vertices already
 * kept there, then rewrites the indices through the remap. The reference counts live in one shared
 * storage, which registers itself as a source of roots for the unused-asset collection, so an id
 * stays marked as reachable while its count is above zero.
 */
#include "Runtime/Misc/Startup/PlayerUtilities.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<AssetReferenceStorage> s_AssetReferenceStorage(kMemAssetReference, 16, "Managers", "AssetReferenceStorage");

uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Unsigned arithmetic gives the same bits the signed sum would, without its
// overflow.
uint32_t HashWeldPosition(const Vector3f& position)
{
    uint32_t hash = FloatBits(position.x) + 11u * FloatBits(position.y) - 17u * FloatBits(position.z);
    hash &= 0x7FFFFFFFu;
    return hash ^ (hash >> 12) ^ (hash >> 22);
}

bool WeldAttributesMatch(const WeldVertexAttributes& left, const WeldVertexAttributes& right)
{
    // The first four values may differ by up to 1e-6 each; the last four must be equal bit for
    // bit.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(left.values[i] - right.values[i]) > 1e-6f)
            return false;
    return memcmp(&left.values[4], &right.values[4], 4 * sizeof(float)) == 0;
}
} // namespace

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>* attributes, dynamic_array<uint32_t>& indices,
                  dynamic_array<int32_t>& remap)
{
    const size_t vertexCount = positions.size();
    // Attributes that don't pair one to one with the positions are ignored: welding then goes by
    // position alone and leaves that array untouched.
    if (attributes != nullptr && attributes->size() != vertexCount)
        attributes = nullptr;
    // A power of two lets the mask below replace a modulo: 5 vertices give 8 buckets and mask 7.
    // No vertices still give one bucket.
    size_t tableSize = 1;
    while (tableSize < vertexCount)
        tableSize *= 2;

    // Chains through the kept vertices of each bucket.
    dynamic_array<int32_t> bucketHeads(tableSize, kMemTempAlloc);
    std::fill(bucketHeads.begin(), bucketHeads.end(), -1);
    dynamic_array<int32_t> nextInBucket(vertexCount, kMemTempAlloc);
    remap.resize_uninitialized(vertexCount);

    size_t kept = 0;
    for (size_t vertex = 0; vertex < vertexCount; ++vertex)
    {
        const Vector3f position = positions[vertex];
        const size_t bucket = HashWeldPosition(position) & (tableSize - 1);
        int32_t match = bucketHeads[bucket];
        for (; match != -1; match = nextInBucket[match])
        {
            if (!(positions[match] == position))
                continue;
            if (attributes == nullptr || WeldAttributesMatch((*attributes)[match], (*attributes)[vertex]))
                break;
        }
        if (match != -1)
        {
            remap[vertex] = match;
            continue;
        }
        // Compacts in place. The output slot is never past the vertex being read, so no unread
        // vertex is overwritten. Positions A, B, A, C give remap 0, 1, 0, 2 and three kept
        // vertices.
        const int32_t output = static_cast<int32_t>(kept++);
        positions[output] = position;
        if (attributes != nullptr)
            (*attributes)[output] = (*attributes)[vertex];
        nextInBucket[output] = bucketHeads[bucket];
        bucketHeads[bucket] = output;
        remap[vertex] = output;
    }

    // Must use the old vertex count, since the indices still refer to the unwelded vertices. An
    // index outside that range is left as it is.
    for (uint32_t& index : indices)
        if (index < vertexCount)
            index = static_cast<uint32_t>(remap[index]);
    const bool merged = kept < vertexCount;
    positions.resize_uninitialized(kept);
    if (attributes != nullptr)
        attributes->resize_uninitialized(kept);
    return merged;
}

void ToLowerASCIIPath(char* path)
{
    for (; *path != '\0'; ++path)
        if (*path >= 'A' && *path <= 'Z')
            *path = static_cast<char>(*path - 'A' + 'a');
}

void PreloadThreadWaitSleep()
{
    Thread::Sleep(0.01);
}

AssetReferenceStorage::AssetReferenceStorage()
{
    // The callback is static and gets the storage through the user pointer, so the destructor has
    // to unregister with the same pair.
    GetGlobalCallbacks().unusedAssetCollectionRoots.Register(&MarkReferencedAssets, this);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    GetGlobalCallbacks().unusedAssetCollectionRoots.Unregister(&MarkReferencedAssets, this);
}

void AssetReferenceStorage::MarkReferencedAssets(void* storage, UnusedAssetCollectorContext& context)
{
    for (const auto& entry : static_cast<AssetReferenceStorage*>(storage)->m_Counts)
        GarbageCollectorMarkReachable(entry.key, context);
}

void AssetReferenceStorage::Acquire(int32_t id)
{
    if (id == 0)
        return;
    // A new id enters with zero, so its first acquire makes the count 1.
    ++m_Counts.Insert(id, 0).first->value;
}

void AssetReferenceStorage::Release(int32_t id)
{
    if (id == 0)
        return;
    auto entry = m_Counts.Find(id);
    if (entry == m_Counts.end())
        return;
    // Erasing at zero matters because marking goes by the presence of an entry and doesn't look at
    // its count.
    if (--entry->value <= 0)
        m_Counts.Erase(entry);
}

int32_t AssetReferenceStorage::GetCount(int32_t id) const
{
    auto entry = m_Counts.Find(id);
    return entry != m_Counts.end() ? entry->value : 0;
}

AssetReferenceStorage& GetAssetReferenceStorage()
{
    return *s_AssetReferenceStorage;
}

void ReleaseAssetReference(int32_t id)
{
    GetAssetReferenceStorage().Release(id);
}
