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

// No random-write targets exist until compute keeps them.
void GfxDeviceGLES::BindRandomWriteTargets()
{
}

// Compute buffers are bound by compute, which keeps the device's buffer map;
// until then a shader's buffer binding binds nothing.
void GfxDeviceGLES::BindProgramBuffer(uint32_t, int32_t, int32_t, int32_t)
{
}

BufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID)
{
    return nullptr;
}
