#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

// Where the draw path meets compute: memory barriers at their issue point,
// random-write targets and shader buffer bindings. The compute operations
// own the resources these read.

void GfxDeviceGLES::IssuePendingBarriers()
{
    const uint32_t issue = m_State.pendingBarriers & m_State.relevantBarriers;
    if (issue != 0 && m_Api.glMemoryBarrier != nullptr)
    {
        m_Api.glMemoryBarrier(issue);
        for (int kind = 0; kind < DeviceStateRecordGLES::kBarrierKindCount; ++kind)
            if ((issue & kGLBarrierKindBits[kind]) != 0)
                m_State.lastBarrier[kind] = m_State.barrierCounter;
        m_State.pendingBarriers &= ~issue;
    }
    ++m_State.barrierCounter;
    m_State.relevantBarriers = DeviceStateRecordGLES::kDrawBarrierBits;
}

void GfxDeviceGLES::IssueMemoryBarrierNow(int barrierKind)
{
    if (m_Api.glMemoryBarrier == nullptr)
        return;
    m_Api.glMemoryBarrier(kGLBarrierKindBits[barrierKind]);
    m_State.lastBarrier[barrierKind] = m_State.barrierCounter;
    m_State.pendingBarriers &= ~kGLBarrierKindBits[barrierKind];
    ++m_State.barrierCounter;
}

void GfxDeviceGLES::AddBarrierIfWrittenAfter(uint64_t writeStamp, int barrierKind)
{
    if (writeStamp > m_State.lastBarrier[barrierKind])
        m_State.pendingBarriers |= kGLBarrierKindBits[barrierKind];
}

// Textures as images at their slot's unit; buffers as storage buffers with
// the counter of the current program's buffer parameter of the same index
// (a slot past the program's buffer parameters is not bound).
void GfxDeviceGLES::BindRandomWriteTargets()
{
    uint64_t counters[kRandomWriteSlotCount];
    int bufferParameters = 0;
    const GLProgramServices& hooks = GetGLProgramServices();
    if (hooks.bufferCounters != nullptr && m_State.activeParameters != nullptr)
        bufferParameters = hooks.bufferCounters(m_State.activeParameters, counters, kRandomWriteSlotCount);
    for (int i = 0; i <= m_HighestRandomWriteTarget; ++i)
    {
        const RandomWriteTarget& target = m_RandomWriteTargets[i];
        if (target.texture.m_ID != 0)
            BindImage(target.texture, i, 0);
        else if (target.buffer.m_ID != 0 && i < bufferParameters)
            BindComputeBuffer(target.buffer, i, counters[i], false, true);
    }
}

void GfxDeviceGLES::BindProgramBuffer(uint32_t bufferID, int32_t binding, int32_t counterBinding, int32_t counterOffset)
{
    const uint64_t counter = static_cast<uint64_t>(static_cast<uint32_t>(counterBinding)) | (static_cast<uint64_t>(static_cast<uint32_t>(counterOffset)) << 32);
    BindComputeBuffer(ComputeBufferID(bufferID), binding, counter, true, false);
}

BufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID id)
{
    BufferGLES* buffer = LookupComputeBuffer(id);
    const DataBufferGLES* data = buffer != nullptr ? buffer->GetDataBuffer() : nullptr;
    return data != nullptr && data->storageAllocated ? buffer : nullptr;
}

