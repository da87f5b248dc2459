// Procedurally instanced mesh particles: the instance counts per mesh, the
// record's size, the renderer's instance buffer and the values the
// instanced draw hands the shader.

#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleLimits.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"
#include "Runtime/Shaders/ComputeShader.h"

// Does nothing without a buffer, so PrepareMeshInstancing can call it before the first allocation
// as well as before a replacement.
void ParticleSystemRenderer::ReleaseInstanceBuffer()
{
    if (m_InstanceBuffer == nullptr)
        return;
    // The device may still read the buffer for what it recorded.
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        // A fence value of zero skips the wait.
        if (const uint32_t fence = device.InsertCPUFence())
            device.WaitOnCPUFence(fence);
    }
    // The object was built by placement new in memory from the particle allocator, so its
    // destructor is run by hand and the memory goes back under the same label. A plain delete
    // would not match that allocation.
    m_InstanceBuffer->~ComputeBuffer();
    VELTO_FREE(kMemParticles, m_InstanceBuffer);
    m_InstanceBuffer = nullptr;
    // The geometry block holds a second, non-owning copy of the pointer, which would dangle if it
    // stayed set.
    if (m_Geometry.instanceDataBuffer != nullptr)
        m_Geometry.instanceDataBuffer = nullptr;
}

void ParticleSystemRenderer::PrepareMeshInstancing(ParticleMeshBlock& meshBlock, const ParticleSystem& system,
                                                   const ParticleSystemParticles& particles, const ParticleSystemRenderData& header,
                                                   ParticleRendererSettings& settings)
{
    const uint32_t count = static_cast<uint32_t>(particles.GetParticleCount());
    const int meshes = std::clamp(meshBlock.meshCount, 0, static_cast<int>(kMaxMeshes));
    // Each slot is zeroed, also those past the mesh count, because the loop below only increments
    // and would otherwise add to the previous counts.
    for (ParticleMeshSlot& slot : meshBlock.meshes)
        slot.instanceCount = 0;
    // With one mesh, every particle uses it and no choice per particle is needed. With none, the
    // counts stay zero.
    if (meshes == 1)
        meshBlock.meshes[0].instanceCount = static_cast<int32_t>(count);
    else if (meshes > 1)
        for (uint32_t i = 0; i < count; ++i)
            ++meshBlock.meshes[ChooseParticleMesh(meshes, particles, i)].instanceCount;

    const ParticleInstanceRecordSize record = ComputeParticleInstanceRecordSize(m_Layout.activeStreams);
    const bool exists = m_InstanceBuffer != nullptr;
    const uint32_t elements = exists ? static_cast<uint32_t>(m_InstanceBuffer->GetCount()) : 0;
    const uint32_t stride = exists ? static_cast<uint32_t>(m_InstanceBuffer->GetStride()) : 0;
    if (ParticleInstanceBufferNeedsRecreate(exists, elements, stride, count, record.stride))
    {
        ReleaseInstanceBuffer();
        void* memory = VELTO_MALLOC_ALIGNED(kMemParticles, sizeof(ComputeBuffer), alignof(ComputeBuffer));
        m_InstanceBuffer = new (memory) ComputeBuffer(ParticleInstanceBufferElements(count), record.stride, 0);
    }
    // Read back from the buffer, so the block describes the buffer in use even when an existing
    // one was kept.
    meshBlock.instanceStride = static_cast<uint32_t>(m_InstanceBuffer->GetStride());
    settings.customStreamStride = static_cast<uint16_t>(record.customBytes);
    m_Geometry.instanceDataBuffer = m_InstanceBuffer;

    // Only the first cached mesh is asked for colours and UVs, and the answer holds for all meshes
    // of the renderer, since the draw sets these values once.
    const Mesh* first = m_CachedMeshes[0];
    const VertexData* vertices = first != nullptr ? &first->GetVertexData() : nullptr;
    meshBlock.meshColors = vertices != nullptr && vertices->HasChannel(kVertexChannelColor) ? 1 : 0;

    meshBlock.uvShift[0] = 0.0f;
    meshBlock.uvShift[1] = 1.0f;
    meshBlock.uvShift[2] = 1.0f;
    meshBlock.uvShift[3] = 1.0f;
    if (system.GetModules().uv.enabled && (header.flags & kParticleRenderSheetOn) != 0)
    {
        // At least one tile in each direction keeps the divisions below away from zero. With 4 by
        // 2 tiles, the last three values become 4, 0.25 and 0.5.
        const float tilesX = static_cast<float>(std::max(header.flags & kParticleRenderTilesXMask, 1u));
        const float tilesY = static_cast<float>(std::max((header.flags >> kParticleRenderTilesYShift) & 0x1FFu, 1u));
        // The shift binds tighter than the mask, so this tests the single bit at
        // kParticleRenderUVChannelShift.
        const bool firstSet = (header.flags >> kParticleRenderUVChannelShift & 1u) != 0;
        bool meshHasUVs = false;
        for (int set = 0; set < 4 && vertices != nullptr; ++set)
            meshHasUVs |= vertices->HasChannel(kVertexChannelTexCoord0 + set);
        meshBlock.uvShift[0] = meshHasUVs && firstSet ? 1.0f : 0.0f;
        meshBlock.uvShift[1] = tilesX;
        meshBlock.uvShift[2] = 1.0f / tilesX;
        meshBlock.uvShift[3] = 1.0f / tilesY;
    }
}
