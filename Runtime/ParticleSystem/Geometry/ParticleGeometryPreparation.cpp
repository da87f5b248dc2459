/*
 * Turns a list of particle renderers into geometry jobs. One pass over the list syncs each system,
 * fills a job record and reserves a region through ParticleGeometryBatchLayout; only then are the
 * totals known, the buffers acquired and the jobs scheduled. Billboards and plain meshes share one
 * batch, trails have a second, and instanced meshes get a block and a fence each. Every kept
 * record holds a reference to its system's particle data, which has to be released here when the
 * device refuses the jobs.
 */
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryPreparation.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryBatchLayout.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemTrailJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
void RunGeometryJob(DynamicVBOGeometryJobEntry* entries, uint32_t index)
{
    // The device passes back only the descriptor array, and the batch is found from that pointer.
    // The array given to the scheduler must therefore be the batch's own.
    ParticleSystemGeometryJob::Execute(*GeometryJobBatchFromDescriptors(entries), index);
}

void FreeGeometryJobs(DynamicVBOGeometryJobEntry* entries)
{
    // Frees the batch after accepted jobs; when scheduling is refused,
    // PrepareParticleSystemGeometry frees it itself.
    FreeGeometryJobBatch(GeometryJobBatchFromDescriptors(entries));
}

void RunTrailJob(DynamicVBOGeometryJobEntry* entries, uint32_t index)
{
    ParticleSystemTrailJob::Execute(*TrailJobBatchFromDescriptors(entries), index);
}

void FreeTrailJobs(DynamicVBOGeometryJobEntry* entries)
{
    FreeTrailJobBatch(TrailJobBatchFromDescriptors(entries));
}

void RunInstancedJob(void* data)
{
    ParticleSystemGeometryJob::ExecuteInstanced(*static_cast<ParticleInstancedGeometryBlock*>(data));
}

void RecordJobFence(const JobFence& fence)
{
    // ParticleGeometryBufferPool::OnRenderFrame has the same manager sync all geometry jobs before
    // it touches their buffers.
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        manager->RecordGeometryJobFence(fence);
}

// The pool's buffer, or the device's temporary one of the frame.
GeometryBufferHandle AcquireBuffer(GfxDevice& device, uint32_t target, uint64_t bytes)
{
    GeometryBufferHandle handle = ParticleGeometryBufferPool::Acquire(device, target, bytes);
    // The pool refuses often, for instance in the first frame or after a size jump, so the
    // temporary buffer is a normal path.
    if (handle.valid)
        return handle;
    const GeometryBufferRecord record = AcquireTempGeometryBuffer(device, target, bytes);
    handle.buffer = record.buffer;
    handle.valid = record.buffer != nullptr ? 1 : 0;
    handle.target = target;
    handle.mapped = record.mappedData;
    return handle;
}

GeometryBufferReference Reference(const GeometryBufferHandle& handle)
{
    GeometryBufferReference reference{};
    reference.buffer = handle.buffer;
    reference.flag = handle.valid;
    reference.kind = static_cast<int32_t>(handle.target);
    reference.mappedData = handle.mapped;
    return reference;
}

// After jobs went through the render thread's stream, the manager waits on
// a CPU fence behind them.
void RecordStreamFence(GfxDevice& device)
{
    if (!device.IsClient())
        return;
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        manager->RecordGeometryFence(device.InsertCPUFence());
}
} // namespace

const char kParticleMesh32BitIndicesMessage[] =
    "Trying to render a mesh with 32 bit indices, but only 16 bit indices are supported on this platform.";

void PrepareParticleSystemGeometry(GameObject* const* renderers, int count, bool shadowCaster)
{
    if (renderers == nullptr || count <= 0)
        return;
    // Each service may be null and is checked before use; without geometryBlock every renderer is
    // skipped.
    const ParticleRendererPreparationServices& services = GetParticleRendererPreparationServices();
    // One record more than there are renderers, for the shared quad indices: three billboard
    // systems fill records 0 to 2 and the index list takes record 3.
    ParticleGeometryJobBatch* batch = AllocateGeometryJobBatch(static_cast<uint32_t>(count) + 1);
    ParticleTrailJobBatch* trails = AllocateTrailJobBatch(static_cast<uint32_t>(count));
    dynamic_array<ParticleSystemGeometryBlock*> geometryBlocks(kMemTempAlloc);
    dynamic_array<ParticleSystemGeometryBlock*> trailBlocks(kMemTempAlloc);
    dynamic_array<ComputeGeometryJobEntry> instancedEntries(kMemTempAlloc);
    dynamic_array<ParticleSystemGeometryBlock*> instancedBlocks(kMemTempAlloc);
    ParticleGeometryBatchLayout layout;
    // n and j count the kept geometry and trail records. They advance only when a system is kept,
    // so the next system overwrites the record of a skipped one.
    uint32_t n = 0;
    uint32_t j = 0;
    bool updatePending = false;

    for (int r = 0; r < count; ++r)
    {
        GameObject* gameObject = renderers[r];
        ParticleSystemGeometryBlock* block =
            gameObject != nullptr && services.geometryBlock != nullptr ? services.geometryBlock(*gameObject) : nullptr;
        if (block == nullptr)
            continue;
        ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>();
        uint32_t p = 0;
        if (system != nullptr)
        {
            // Asked before SyncJobs, because waiting for the job can change the answer.
            updatePending |= system->IsUpdateJobPending();
            system->SyncJobs(false);
            // Read after the sync, when a running update can no longer change the count that sizes
            // the buffers.
            p = static_cast<uint32_t>(system->GetParticleCount());
        }
        block->particleCount = p;
        block->vertexStride = services.refreshVertexLayout != nullptr ? services.refreshVertexLayout(*gameObject, p > 0) : 0;
        // Cleared before any early exit, so a system without particles does not keep last frame's
        // meshes or trail.
        block->meshBlock = ParticleMeshBlock{};
        block->trailVertexCount = 0;
        const TrailModule* trail = system != nullptr ? &system->GetModules().trails : nullptr;
        if (services.setTrailDrawKey != nullptr)
            services.setTrailDrawKey(*gameObject, trail != nullptr && trail->enabled && trail->generateLightingData ? ~0u : 0u);
        // Also covers a missing system, whose p stays 0. Below this line system and trail are not
        // null.
        if (p == 0)
            continue;

        // Instanced mesh particles write their records from a block of their own.
        ParticleInstancedGeometryBlock* instanced =
            services.usesInstancing != nullptr && services.usesInstancing(*gameObject) ? AllocateInstancedGeometryBlock() : nullptr;
        // An instanced system leaves record n of the batch untouched. If no block could be
        // allocated, instanced is null and the system takes the ordinary mesh path.
        ParticleSystemGeometryJob& record = instanced != nullptr ? instanced->record : batch->records[n];
        record.Init(*system);
        record.meshBlock.instanced = instanced != nullptr ? 1 : 0;
        if (services.fillJob != nullptr)
            services.fillJob(*gameObject, record, shadowCaster);
        // Read only after fillJob has had the record, as that call may set the mode.
        const uint16_t mode = record.settings.m_RenderMode;

        // Mesh mode: without a usable first mesh the system draws nothing,
        // its trails neither.
        bool meshesFit = true;
        if (mode == kParticleRenderMesh)
        {
            meshesFit = services.setUpMeshes == nullptr || services.setUpMeshes(*gameObject, record);
            if (record.meshBlock.meshCount <= 0)
            {
                // setUpMeshes may have taken mesh slots even though no mesh is usable, so they are
                // given back before the record is dropped.
                ReleaseParticleMeshSlots(record.meshBlock);
                FreeInstancedGeometryBlock(instanced);
                block->meshBlock = ParticleMeshBlock{};
                continue;
            }
        }
        else if (instanced != nullptr)
        {
            // Only mesh particles are instanced.
            FreeInstancedGeometryBlock(instanced);
            continue;
        }

        if (trail->enabled)
        {
            ParticleSystemTrailJob& trailRecord = trails->records[j];
            trailRecord.Init(*system, record.renderData, mode == kParticleRenderMesh, shadowCaster);
            const uint32_t c = CountParticleTrailVertices(*trail, system->GetParticles());
            block->trailVertexCount = c;
            // With no vertices j stays put, and the next system with a trail uses this record and
            // descriptor.
            if (c > 0)
            {
                block->trailLightingData = trail->generateLightingData ? 1 : 0;
                block->trailVertexOffset = static_cast<uint32_t>(layout.AddTrail(c, trail->generateLightingData, trails->descriptors[j]));
                // The trail job needs a reference of its own, since it is scheduled and released
                // separately from the geometry job of the same system.
                ParticleSystem::RetainParticleData(system->GetParticles());
                trailBlocks.push_back(block);
                ++j;
            }
        }

        if (mode == kParticleRenderMesh)
        {
            if (!meshesFit)
            {
                // Refused only after the trail was reserved, so the system loses its meshes but
                // keeps its trail.
                EmitLog(kParticleMesh32BitIndicesMessage, kLogModeScriptingWarning, __FILE__, __LINE__, gameObject->GetInstanceID());
                ReleaseParticleMeshSlots(record.meshBlock);
                record.meshBlock = ParticleMeshBlock{};
                FreeInstancedGeometryBlock(instanced);
                block->meshBlock = ParticleMeshBlock{};
                continue;
            }
            if (instanced != nullptr)
            {
                // Each instanced system is a separate task with its own fence, while the systems
                // of a batch share one.
                const int fence = AcquireGeometryJobFence(GetGeometryJobTable());
                block->instancedFence = static_cast<uint32_t>(fence);
                // The record keeps its mesh block for the job, and the renderer's block gets a
                // copy made for drawing.
                block->meshBlock = CopyParticleMeshBlockForDraw(record.meshBlock);
                ParticleSystem::RetainParticleData(system->GetParticles());
                // Multiplied in 64 bits and capped below: 70000000 particles at a stride of 64
                // need 4480000000 bytes, more than 32 bits hold.
                const uint64_t bytes = uint64_t(p) * record.meshBlock.instanceStride;
                instancedEntries.push_back(ComputeGeometryJobEntry{fence, instanced, block->instanceDataBuffer,
                                                                   static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu))});
                // Kept in step with instancedEntries, so that index i names the same system in
                // both if the tasks are refused.
                instancedBlocks.push_back(block);
                continue;
            }
            const ParticleMeshBlock& meshes = record.meshBlock;
            uint64_t indexOffset = 0;
            // Regions are reserved in the order of the records, and descriptor n must belong to
            // record n, as the job finds both by one index.
            block->vertexOffset = static_cast<uint32_t>(layout.AddMeshes(meshes.totalVertexCount, meshes.totalIndexCount, block->vertexStride,
                                                                         meshes.indexFormat == 1, batch->descriptors[n], indexOffset));
            block->indexOffset = static_cast<uint32_t>(indexOffset);
            block->meshBlock = CopyParticleMeshBlockForDraw(meshes);
            // Retained only once the record is sure to be kept, so the skipped records above have
            // no particle data to release.
            ParticleSystem::RetainParticleData(system->GetParticles());
            geometryBlocks.push_back(block);
            ++n;
            continue;
        }
        // Mode 5 draws trails only.
        if (mode > kParticleRenderVertical)
            continue;
        // Only the vertex offset is known here; the index offset follows after the loop, when all
        // mesh indices have been placed.
        block->vertexOffset = static_cast<uint32_t>(layout.AddQuads(p, block->vertexStride, batch->descriptors[n]));
        ParticleSystem::RetainParticleData(system->GetParticles());
        geometryBlocks.push_back(block);
        ++n;
    }

    uint64_t quadIndexOffset = 0;
    // Systems of 5 and 9 particles use 8 and 12 quads, so one list of 12 quads, 72 indices, serves
    // both.
    if (layout.AddSharedQuadIndices(batch->descriptors[n], quadIndexOffset))
    {
        // Billboard blocks are recognised by their mesh count of 0; mesh blocks already have index
        // offsets of their own.
        for (ParticleSystemGeometryBlock* block : geometryBlocks)
            if (block->meshBlock.meshCount == 0)
                block->indexOffset = static_cast<uint32_t>(quadIndexOffset);
        // The record may still hold the data of a system that was skipped after Init, so it is
        // reset for the index job.
        batch->records[n] = ParticleSystemGeometryJob{};
        ++n;
    }

    GfxDevice& device = GetGfxDevice();
    if (n > 0)
    {
        const int fence = AcquireGeometryJobFence(GetGeometryJobTable());
        // Acquired only now, because the layout's totals are final once the quad indices are in.
        const GeometryBufferHandle vertices = AcquireBuffer(device, kGeometryBufferVertex, layout.GetVertexBytes());
        const GeometryBufferHandle indices = AcquireBuffer(device, kGeometryBufferIndex, layout.GetIndexBytes());
        GeometryBufferReference vertexChunk = Reference(vertices);
        GeometryBufferReference indexChunk = Reference(indices);
        // Set before scheduling, since a job may start as soon as the device has the batch.
        batch->count = n;
        const bool scheduled = device.ScheduleDynamicVBOGeometryJobs(fence, &RunGeometryJob, &FreeGeometryJobs, &RecordJobFence,
                                                                     batch->descriptors, static_cast<int>(n), &vertexChunk, &indexChunk);
        for (ParticleSystemGeometryBlock* block : geometryBlocks)
        {
            block->geometryFence = static_cast<uint32_t>(fence);
            block->vertexBuffer = vertices;
            block->indexBuffer = indices;
        }
        // Once accepted, the batch belongs to the device, which frees it through FreeGeometryJobs;
        // it must not be touched here again.
        if (scheduled)
            RecordStreamFence(device);
        else
        {
            // Refused jobs never run, so each record gives up its references here, before the
            // memory it lies in is freed.
            for (uint32_t i = 0; i < n; ++i)
                batch->records[i].Release();
            FreeGeometryJobBatch(batch);
        }
    }
    else
        FreeGeometryJobBatch(batch);

    if (j > 0)
    {
        // Trails have a vertex buffer of their own, sized by the trail total, and pass no index
        // buffer to the scheduler.
        const GeometryBufferHandle trailVertices = AcquireBuffer(device, kGeometryBufferVertex, layout.GetTrailBytes());
        const int fence = AcquireGeometryJobFence(GetGeometryJobTable());
        GeometryBufferReference trailChunk = Reference(trailVertices);
        trails->count = j;
        const bool scheduled = device.ScheduleDynamicVBOGeometryJobs(fence, &RunTrailJob, &FreeTrailJobs, &RecordJobFence,
                                                                     trails->descriptors, static_cast<int>(j), &trailChunk, nullptr);
        for (ParticleSystemGeometryBlock* block : trailBlocks)
        {
            block->trailFence = static_cast<uint32_t>(fence);
            block->trailBuffer = trailVertices;
        }
        if (scheduled)
            RecordStreamFence(device);
        else
        {
            // Trail records hold their own references, so releasing the geometry records does not
            // cover them.
            for (uint32_t i = 0; i < j; ++i)
                trails->records[i].Release();
            FreeTrailJobBatch(trails);
        }
    }
    else
        FreeTrailJobBatch(trails);

    // Refused tasks never run: their records let go of the storage and the
    // meshes here, and their systems draw no instances this frame.
    if (!instancedEntries.empty() && !device.ScheduleComputeGeometryJobs(&RunInstancedJob, &RecordJobFence, instancedEntries.data(),
                                                                         static_cast<int>(instancedEntries.size())))
    {
        for (size_t i = 0; i < instancedEntries.size(); ++i)
        {
            // The entry's job data is the instanced block itself, the same pointer that
            // RunInstancedJob would receive.
            ParticleInstancedGeometryBlock* instanced = static_cast<ParticleInstancedGeometryBlock*>(instancedEntries[i].jobData);
            // Release comes first, because the record lies inside the block freed next.
            instanced->record.Release();
            FreeInstancedGeometryBlock(instanced);
            instancedBlocks[i]->meshBlock = ParticleMeshBlock{};
        }
    }

    // Runs once for the whole list, after all systems have been synced, if at least one of them
    // had an update job pending.
    if (updatePending)
    {
        const ParticleSystemRendererServices& renderer = GetParticleSystemRendererServices();
        if (renderer.updateChangedTransforms != nullptr)
            renderer.updateChangedTransforms();
    }
}
