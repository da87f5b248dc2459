/*
 * Makes one camera's visible lines into geometry jobs of the graphics device. ScheduleGeometryJobs
 * turns each line's settings into a request, has PlanCameraLineGeometry place them in one vertex
 * buffer, and fills a job record for each line that has vertices. BuildGeometryJob then writes the
 * vertices from that record and drops its references, and FreeGeometryJobData frees the batch
 * afterwards. The result stays in each line's m_Geometry, which counts only until the next wait
 * point, as HasGeometryOfThisFrame checks.
 */
#include <cstddef>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/CullingCameraInfo.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRendererMatrices.h"
#include "Runtime/Graphics/LineRenderer/LineBuilder.h"
#include "Runtime/Graphics/LineRenderer/LineGeometryLayout.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"

// One camera's lines go to the device as one batch of geometry jobs: a
// "TempJobAlloc" block holds the batch header, one device entry per line and
// one job record per line, so that the job function, which is handed only
// the entries, finds its record from them, and the device's combine step
// frees the block when the last job is done.

namespace
{
struct LineGeometryJobBatch
{
    // Slots filled so far, not the room allocated: it starts at 0 and grows by one for each line
    // that has vertices.
    uint32_t count;
    // Points into the batch's own allocation, behind the entries, so it is never freed by itself.
    LineGeometryJobData* data;
};

// The header size rounded up so that the entries behind it are aligned: with an alignment of 16, a
// 16-byte header gives (16 + 15) / 16 * 16 = 16, and a 20-byte one would give 32.
constexpr size_t kEntriesOffset = (sizeof(LineGeometryJobBatch) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                  alignof(std::max_align_t);

LineGeometryJobBatch* BatchOfEntries(DynamicVBOGeometryJobEntry* entries)
{
    // Holds only for the address of the first entry; a pointer to a later one would land inside
    // the entries. The job function therefore takes the array and an index.
    return reinterpret_cast<LineGeometryJobBatch*>(reinterpret_cast<uint8_t*>(entries) - kEntriesOffset);
}

DynamicVBOGeometryJobEntry* EntriesOfBatch(LineGeometryJobBatch* batch)
{
    return reinterpret_cast<DynamicVBOGeometryJobEntry*>(reinterpret_cast<uint8_t*>(batch) + kEntriesOffset);
}

LineGeometryJobBatch* AllocateJobBatch(uint32_t count)
{
    const size_t entriesBytes = sizeof(DynamicVBOGeometryJobEntry) * count;
    // This offset follows from the lines asked for, while batch->count may end up smaller, so it
    // can't be worked out again later and the resulting address is kept in the header.
    const size_t dataOffset = (kEntriesOffset + entriesBytes + alignof(LineGeometryJobData) - 1) / alignof(LineGeometryJobData) *
                              alignof(LineGeometryJobData);
    const size_t size = dataOffset + sizeof(LineGeometryJobData) * count;
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, size, alignof(std::max_align_t));
    LineGeometryJobBatch* batch = new (memory) LineGeometryJobBatch{0, nullptr};
    batch->data = reinterpret_cast<LineGeometryJobData*>(static_cast<uint8_t*>(memory) + dataOffset);
    return batch;
}

// The counterpart of the two AddRef calls in ScheduleGeometryJobs. It must run once per filled
// record: in the job, or in the scheduling call when the device took no jobs.
void ReleaseJobBlocks(LineGeometryJobData& data)
{
    data.positions->Release();
    data.parameters->Release();
}

} // namespace

void LineRenderer::ComputeCameraMatrices(const CullingCameraInfo& camera, Matrix4x4f& toCamera, Matrix4x4f& cameraToWorld)
{
    toCamera = camera.viewMatrix;
    if (camera.orthographic != 0)
    {
        Matrix4x4f near;
        near.SetTranslate(Vector3f(0.0f, 0.0f, camera.nearClip));
        // The shift is applied after the view, so a point at view z -5 with a near clip of 0.3
        // moves to -4.7. The inverse is taken afterwards, which keeps the two matrices a pair.
        toCamera = near * toCamera;
    }
    Matrix4x4f::InvertAffine(toCamera, cameraToWorld);
}

void LineRenderer::FillGeometryJobData(LineGeometryJobData& data, const Matrix4x4f& toCamera, const Matrix4x4f& cameraToWorld,
                                       uint32_t pointCount, bool forShadows) const
{
    data.parameters = m_Parameters;
    data.positions = m_Positions;
    data.pointCount = pointCount;
    data.loop = m_Loop;
    data.shadowBias = forShadows ? m_Parameters->shadowBias : 0.0f;
    const TransformInfo& info = m_RendererData.transformInfo;
    if (m_Parameters->alignment == 0)
    {
        data.toCamera = toCamera;
        data.cameraToWorld = cameraToWorld;
    }
    else
    {
        // A viewpoint behind the renderer along its Z axis, looking along it.
        const Matrix4x4f& world = info.worldMatrix;
        const Vector3f x(world(0, 0), world(1, 0), world(2, 0));
        const Vector3f y(world(0, 1), world(1, 1), world(2, 1));
        const Vector3f z(world(0, 2), world(1, 2), world(2, 2));
        const Vector3f extent = info.worldAABB.GetExtent();
        float largest = extent.x > extent.y ? extent.x : extent.y;
        largest = largest > extent.z ? largest : extent.z;
        // The viewpoint lies outside the bounds: with a unit Z axis, a position of (0, 0, 10) and
        // extents (4, 1, 1) it is at z 10 - (1 + 4) = 5. The axis keeps the transform's scale, so
        // a Z scale of 2 doubles the distance.
        const Vector3f origin = world.GetPosition() - z * (1.0f + largest);
        Matrix4x4f view = Matrix4x4f::identity;
        view.SetColumn(0, Vector4f(x.x, x.y, x.z, 0.0f));
        view.SetColumn(1, Vector4f(y.x, y.y, y.z, 0.0f));
        // A view looks down its own negative Z, hence the sign.
        view.SetColumn(2, Vector4f(-z.x, -z.y, -z.z, 0.0f));
        view.SetColumn(3, Vector4f(origin.x, origin.y, origin.z, 1.0f));
        data.cameraToWorld = view;
        data.toCamera = InvertLineAffineMatrix(view);
    }
    // Local points go through the world matrix first. cameraToWorld stays unchanged, so the
    // vertices come out in world space whichever space the points are in.
    if (m_UseWorldSpace == 0)
        data.toCamera = data.toCamera * info.worldMatrix;
}

void LineRenderer::ScheduleGeometryJobs(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera)
{
    // Also keeps a negative count from the cast below, where -1 would become 4294967295.
    if (count <= 0)
        return;
    const uint32_t lineCount = static_cast<uint32_t>(count);
    LineGeometryJobBatch* batch = AllocateJobBatch(lineCount);
    DynamicVBOGeometryJobEntry* entries = EntriesOfBatch(batch);

    Matrix4x4f toCamera;
    Matrix4x4f cameraToWorld;
    ComputeCameraMatrices(camera, toCamera, cameraToWorld);
    const bool forShadows = camera.source == kCullingCameraInfoFromShadowCullData;

    dynamic_array<LineGeometryRequest> requests(kMemTempAlloc);
    dynamic_array<LineGeometryPlacement> placements(kMemTempAlloc);
    requests.resize_uninitialized(lineCount);
    placements.resize_uninitialized(lineCount);
    for (uint32_t i = 0; i < lineCount; ++i)
    {
        LineRenderer& line = static_cast<LineRenderer&>(*static_cast<Renderer*>(renderers[i]));
        // Cleared before planning, so a line that gets no vertices this time can't keep the count
        // of an earlier camera.
        line.m_Geometry.vertexCount = 0;
        const LineParameters& parameters = *line.m_Parameters;
        requests[i] = LineGeometryRequest{static_cast<uint32_t>(line.m_Positions->points.size()),
                                          line.m_Loop != 0,
                                          parameters.numCornerVertices,
                                          parameters.numCapVertices,
                                          parameters.generateLightingData,
                                          line.GetInstanceID()};
    }
    // Requests, placements and renderers share one index. The plan gives each line its start in
    // the common buffer and the number of bytes to acquire for all of them.
    const uint64_t totalBytes = PlanCameraLineGeometry(requests.data(), lineCount, placements.data());

    dynamic_array<LineRenderer*> accepted(kMemTempAlloc);
    for (uint32_t i = 0; i < lineCount; ++i)
    {
        if (placements[i].vertexCount == 0)
            continue;
        LineRenderer& line = static_cast<LineRenderer&>(*static_cast<Renderer*>(renderers[i]));
        // Slots are packed: when the second of three lines has no vertices, the third takes slot
        // 1. From here on jobs are addressed by slot, not by list index.
        const uint32_t slot = batch->count++;
        LineGeometryJobData& data = *new (&batch->data[slot]) LineGeometryJobData();
        line.FillGeometryJobData(data, toCamera, cameraToWorld, placements[i].pointCount, forShadows);
        // FillGeometryJobData only copies the two pointers. These references keep the blocks alive
        // for the job and make a later write to the line go to a copy.
        data.parameters->AddRef();
        data.positions->AddRef();
        entries[slot] = DynamicVBOGeometryJobEntry{nullptr, nullptr, static_cast<int32_t>(placements[i].vertexCount), 0,
                                                   static_cast<int32_t>(placements[i].stride), 2};
        line.m_Geometry.firstByte = static_cast<uint32_t>(placements[i].firstByte);
        line.m_Geometry.generateLightingData = line.m_Parameters->generateLightingData ? 1 : 0;
        line.m_Geometry.vertexCount = placements[i].vertexCount;
        accepted.push_back(&line);
    }
    if (batch->count == 0)
    {
        // With no job to run, the device never calls the free function, so the batch is freed
        // here.
        VELTO_FREE(kMemTempJobAlloc, batch);
        return;
    }

    bool scheduled = false;
    GeometryBufferRecord buffer{};
    int32_t fenceId = -1;
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        buffer = AcquireTempGeometryBuffer(device, kGeometryBufferVertex, totalBytes);
        fenceId = AcquireGeometryJobFence(GetGeometryJobTable());
        scheduled = device.ScheduleDynamicVBOGeometryJobs(fenceId, &LineRenderer::BuildGeometryJob, &LineRenderer::FreeGeometryJobData,
                                                          nullptr, entries, static_cast<int>(batch->count), &buffer, nullptr);
    }
    if (!scheduled)
    {
        // Nothing will run the jobs: their references go now, and nothing
        // is drawn.
        for (uint32_t i = 0; i < batch->count; ++i)
            ReleaseJobBlocks(batch->data[i]);
        VELTO_FREE(kMemTempJobAlloc, batch);
        for (LineRenderer* line : accepted)
            line->m_Geometry.vertexCount = 0;
        return;
    }
    // Without a buffer the jobs only drop their references.
    const bool drawable = buffer.buffer != nullptr;
    // The count is stored with the fence id and buffer because all three expire together.
    const uint32_t waitPoint = GetGeometryJobTable().GetWaitPointCount();
    for (LineRenderer* line : accepted)
    {
        line->m_Geometry.fenceId = fenceId;
        line->m_Geometry.buffer = buffer;
        line->m_Geometry.waitPoint = waitPoint;
        if (!drawable)
            line->m_Geometry.vertexCount = 0;
    }
}

// Reads just its record and the two blocks, never the LineRenderer, so the line may be changed
// while the job is pending.
void LineRenderer::BuildGeometryJob(DynamicVBOGeometryJobEntry* entries, uint32_t index)
{
    LineGeometryJobData& data = BatchOfEntries(entries)->data[index];
    if (entries[index].vertexData != nullptr)
        BuildLineGeometry(entries[index].vertexData, *data.parameters, data.toCamera, data.cameraToWorld, data.positions->points.data(),
                          data.pointCount, data.loop != 0, data.shadowBias);
    ReleaseJobBlocks(data);
}

void LineRenderer::FreeGeometryJobData(DynamicVBOGeometryJobEntry* entries)
{
    VELTO_FREE(kMemTempJobAlloc, BatchOfEntries(entries));
}

bool LineRenderer::HasGeometryOfThisFrame() const
{
    return m_Geometry.vertexCount != 0 && m_Geometry.waitPoint == GetGeometryJobTable().GetWaitPointCount();
}
