/*
 * Makes, copies and frees the reference-counted records behind a mesh's geometry and its GPU
 * buffers, with small helpers for blend-shape and index data. Both records are built by placement
 * new in labelled memory, so the last Release runs the destructor by hand and then frees the block
 * under the same label. A copied geometry record starts with its own count, which lets a writer
 * change it while other holders keep the old one.
 */
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"

namespace
{
// The last holder's full fence before it frees a record. ThreadSanitizer does
// not model fences; there a sequentially consistent read-modify-write of the
// count stands in for it.
void SharedRecordFullBarrier(std::atomic<int32_t>& count)
{
#if defined(__SANITIZE_THREAD__)
    count.fetch_add(0, std::memory_order_seq_cst);
#else
    (void)count;
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}
} // namespace

SharedMeshData::SharedMeshData(MemLabelId label)
    : m_Label(label), m_RefCount(1), m_VertexData(label), m_IndexBuffer(label), m_SubMeshes(label), m_BindPose(label),
      m_OneBoneWeights(label), m_TwoBoneWeights(label), m_FourBoneWeights(label), m_IndexFormat(kIndexFormatUInt16)
{
}

// The count is not copied: the new record has one holder, however many the source has.
SharedMeshData::SharedMeshData(const SharedMeshData& source)
    : m_Label(source.m_Label), m_RefCount(1), m_VertexData(source.m_Label), m_IndexBuffer(source.m_IndexBuffer, source.m_Label),
      m_SubMeshes(source.m_SubMeshes, source.m_Label), m_BindPose(source.m_BindPose, source.m_Label),
      m_OneBoneWeights(source.m_OneBoneWeights, source.m_Label), m_TwoBoneWeights(source.m_TwoBoneWeights, source.m_Label),
      m_FourBoneWeights(source.m_FourBoneWeights, source.m_Label), m_IndexFormat(source.m_IndexFormat)
{
    m_VertexData.CopyFrom(source.m_VertexData);
}

SharedMeshData* SharedMeshData::Create(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(SharedMeshData), alignof(SharedMeshData), label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) SharedMeshData(label);
}

SharedMeshData* SharedMeshData::CreateCopy(const SharedMeshData& source)
{
    void* memory =
        AllocateMemory(sizeof(SharedMeshData), alignof(SharedMeshData), source.m_Label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) SharedMeshData(source);
}

void SharedMeshData::Release()
{
    // fetch_sub returns the count before the subtraction: of two holders the first sees 2 and
    // leaves, the second sees 1 and frees.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    // Everything the other holders did with the record happens before it goes.
    SharedRecordFullBarrier(m_RefCount);
    // The label is a member, so it is read before the destructor ends the record's life.
    const MemLabelId label = m_Label;
    this->~SharedMeshData();
    FreeMemory(this, label, __FILE__, __LINE__);
}

// The four-bone weights stay, since the two cleared arrays are derived data.
void SharedMeshData::ClearSkinCaches()
{
    m_OneBoneWeights.clear_dealloc();
    m_TwoBoneWeights.clear_dealloc();
}

MeshBuffers* MeshBuffers::Create(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(MeshBuffers), 8, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) MeshBuffers(label);
}

void MeshBuffers::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    SharedRecordFullBarrier(m_RefCount);
    const MemLabelId label = m_Label;
    // The defaulted destructor leaves the raw buffer pointers alone; the GPU buffers go through
    // ReleaseBuffers, which needs the device.
    this->~MeshBuffers();
    FreeMemory(this, label, __FILE__, __LINE__);
}

void BlendShapeData::Clear()
{
    vertices.clear_dealloc();
    shapes.clear_dealloc();
    channels.clear();
    // clear keeps the vector's capacity, so the storage is asked back separately.
    channels.shrink_to_fit();
    fullWeights.clear_dealloc();
}

void SwapStoredIndexBytes(dynamic_array<uint8_t>& indices, int indexFormat)
{
    const size_t width = GetIndexFormatSize(indexFormat);
    // A tail shorter than one index is left as it is: 7 bytes at width 2 swap at 0, 2 and 4.
    for (size_t i = 0; i + width <= indices.size(); i += width)
        std::reverse(indices.data() + i, indices.data() + i + width);
}
