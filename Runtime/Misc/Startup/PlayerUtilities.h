#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/dynamic_array.h"

// Small engine utilities that live beside the player.

class UnusedAssetCollectorContext;

// One vertex's attributes as the welder compares them: the first four floats
// within 1e-6 of each other, the last four bit for bit.
struct WeldVertexAttributes
{
    float values[8];
};
static_assert(sizeof(WeldVertexAttributes) == 32, "32-byte attribute records");

// Merges vertices with equal positions (and, when attributes are given,
// matching attributes). Unique vertices keep their order; remap gives each
// input vertex its output index and the indices are rewritten through it.
// True when at least one vertex was merged. Indices outside the vertex range
// are left as they are.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>* attributes, dynamic_array<uint32_t>& indices,
                  dynamic_array<int32_t>& remap);

// Lower-cases the ASCII letters "A" to "Z" of a path in place.
void ToLowerASCIIPath(char* path);

// The preload thread's wait between checks.
void PreloadThreadWaitSleep();

// Reference counts of assets by 32-bit id, acquired by animation playables
// and bindings. Every counted asset is a root of the unused-asset collector
// while the storage exists: it marks them from the collector's roots list.
class AssetReferenceStorage
{
public:
    AssetReferenceStorage();
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    // Id 0 is ignored.
    void Acquire(int32_t id);
    // Id 0 is ignored; an unknown id does nothing. The entry goes when its
    // count reaches 0.
    void Release(int32_t id);
    int32_t GetCount(int32_t id) const;
    size_t GetEntryCount() const { return m_Counts.size(); }

private:
    static void MarkReferencedAssets(void* storage, UnusedAssetCollectorContext& context);

    HashMap32<int32_t> m_Counts{kMemAssetReference};
};

AssetReferenceStorage& GetAssetReferenceStorage();
void ReleaseAssetReference(int32_t id);
