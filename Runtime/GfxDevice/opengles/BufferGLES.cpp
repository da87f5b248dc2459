/*
 * Backs engine buffers with GL data buffers borrowed from the shared pool. The constructor only
 * picks a usage class; Update borrows the storage, uploads the data and registers compute kinds by
 * their id, and the destructor gives the storage back. An Update can swap a data buffer for
 * another, so a pointer to one must not be kept across it.
 */
#include "Runtime/GfxDevice/opengles/BufferGLES.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
}

// Compute bits win over index, and index over vertex: target 0x3 with usage 2 gives index class 6,
// not vertex class 2. A usage of 5 or more falls back to the dynamic class.
int BufferGLES::UsageClassFor(const GfxBufferDesc& desc)
{
    static const int kIndexClasses[5] = {4, 5, 6, 5, 5};
    static const int kVertexClasses[5] = {0, 1, 2, 3, 1};
    const uint32_t kinds = desc.target;
    const uint32_t mode = desc.usage;
    if ((kinds & kComputeKinds) != 0)
        return kGLBufferCompute;
    if ((kinds & 0x2) != 0)
        return mode < 5 ? kIndexClasses[mode] : kGLBufferDynamicIndex;
    if ((kinds & 0x1) != 0)
        return mode < 5 ? kVertexClasses[mode] : kGLBufferDynamicVertex;
    return kGLBufferStaticVertex;
}

BufferGLES::BufferGLES(const GfxBufferDesc& desc) : GfxBuffer(desc)
{
    const bool compute = gActiveGLApi != nullptr && (gActiveGLApi->GetCaps().shaderCaps & 0x4000) != 0;
    if (compute || (desc.target & kComputeKinds) == 0)
        m_UsageClass = UsageClassFor(desc);
}

BufferGLES::~BufferGLES()
{
    GLBufferPool& pool = GetBufferPool();
    for (DataBufferGLES*& buffer : m_DataBuffers)
    {
        pool.Release(buffer);
        buffer = nullptr;
    }
    GetGLComputeBufferRegistry().RemoveComputeBuffer(m_Desc.computeBufferID);
    if (m_Compute == nullptr)
        return;
    if (m_Compute->sharedCounterSlot >= 0)
        GetGLComputeBufferRegistry().ReleaseCounterSlot(m_Compute->sharedCounterSlot, this);
    if (m_Compute->textureBufferTexture.m_ID != 0)
        if (GfxDevice* device = GetBackendGfxDevice())
            device->DeleteTexture(m_Compute->textureBufferTexture);
    // Placement new made the record, so its destructor is called by hand before the memory is
    // freed.
    m_Compute->~GLComputeBufferRecord();
    VELTO_FREE(kMemGfxDevice, m_Compute);
    m_Compute = nullptr;
}

void BufferGLES::EnsureDataBuffer(int slot, uint64_t size, int usageClass)
{
    if (slot < 0 || slot > 1)
        return;
    DataBufferGLES*& buffer = m_DataBuffers[slot];
    GLBufferPool& pool = GetBufferPool();
    // Swapping out a buffer the GPU may still be reading lets new data be written without
    // disturbing earlier draws. The old contents are not carried over.
    if (buffer != nullptr && (buffer->size < size || buffer->InFlight()))
    {
        pool.Release(buffer);
        buffer = nullptr;
    }
    if (buffer == nullptr)
        buffer = pool.Acquire(size, usageClass, (m_Desc.target & kComputeKinds) != 0);
    if (usageClass == kGLBufferImmediateVertex)
        buffer->EnsureStorage(size);
}

void BufferGLES::Update(const void* data)
{
    EnsureDataBuffer(0, m_Desc.size, m_UsageClass);
    if ((m_Desc.target & 0xFF) >= 0x40)
        EnsureDataBuffer(1, 4, kGLBufferCompute);
    if (data != nullptr)
        m_DataBuffers[0]->Upload(0, m_Desc.size, data);
    if ((m_Desc.target & kComputeKinds) == 0)
        return;
    // The record is made once and kept by later updates, so its counter state survives them.
    if (m_Compute == nullptr)
    {
        void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GLComputeBufferRecord), alignof(GLComputeBufferRecord));
        m_Compute = new (memory) GLComputeBufferRecord();
    }
    GetGLComputeBufferRegistry().SetComputeBuffer(m_Desc.computeBufferID, this);
}
