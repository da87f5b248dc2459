#include "Runtime/Misc/Startup/PlayerUtilities.h"

#include <cmath>
#include <cstring>

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr int32_t kFreeAssetReference = -2;

RuntimeStatic<AssetReferenceStorage> s_AssetReferenceStorage(kMemManager, 16, "Managers", "AssetReferenceStorage");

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
    if (attributes != nullptr && attributes->size() != vertexCount)
        attributes = nullptr;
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
        const int32_t output = static_cast<int32_t>(kept++);
        positions[output] = position;
        if (attributes != nullptr)
            (*attributes)[output] = (*attributes)[vertex];
        nextInBucket[output] = bucketHeads[bucket];
        bucketHeads[bucket] = output;
        remap[vertex] = output;
    }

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

void AssetReferenceStorage::Acquire(int32_t id)
{
    if (id == 0)
        return;
    int32_t freeSlot = -1;
    for (size_t i = 0; i < m_Ids.size(); ++i)
    {
        if (m_Ids[i] == id)
        {
            ++m_Counts[i];
            return;
        }
        if (m_Ids[i] == kFreeAssetReference && freeSlot == -1)
            freeSlot = static_cast<int32_t>(i);
    }
    if (freeSlot == -1)
    {
        m_Ids.push_back(id);
        m_Counts.push_back(1);
    }
    else
    {
        m_Ids[freeSlot] = id;
        m_Counts[freeSlot] = 1;
    }
    ++m_EntryCount;
}

void AssetReferenceStorage::Release(int32_t id)
{
    if (id == 0)
        return;
    for (size_t i = 0; i < m_Ids.size(); ++i)
    {
        if (m_Ids[i] != id)
            continue;
        if (--m_Counts[i] == 0)
        {
            m_Ids[i] = kFreeAssetReference;
            --m_EntryCount;
        }
        return;
    }
}

int32_t AssetReferenceStorage::GetCount(int32_t id) const
{
    for (size_t i = 0; i < m_Ids.size(); ++i)
        if (m_Ids[i] == id)
            return m_Counts[i];
    return 0;
}

AssetReferenceStorage& GetAssetReferenceStorage()
{
    return *s_AssetReferenceStorage;
}

void ReleaseAssetReference(int32_t id)
{
    GetAssetReferenceStorage().Release(id);
}
