#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/LineRenderer/LineParameters.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Math/Matrix4x4.h"

struct CullingCameraInfo;
struct DynamicVBOGeometryJobEntry;
struct PrepareRenderNodesContext;

// What one camera's geometry job left for a line: the job's fence id, the
// camera's temporary vertex buffer, this line's first byte in it, whether its
// vertices carry a normal and a tangent, and its vertex count (0: nothing to
// draw for this camera). The render node takes a copy.
struct LineGeometryRecord
{
    int32_t fenceId = -1;
    GeometryBufferReference buffer{};
    uint32_t firstByte = 0;
    uint8_t generateLightingData = 0;
    uint64_t vertexCount = 0;
    // The geometry jobs' wait point count when it was made: the fence id and
    // the temporary buffer hold only until the next wait point.
    uint32_t waitPoint = 0;
};

// What a line's geometry job reads: its two blocks (one reference on each,
// dropped by the job), the matrices into and out of the space the ribbon
// faces in, the builder's point count, the shadow bias and the loop flag.
struct LineGeometryJobData
{
    LineParameters* parameters;
    LinePositions* positions;
    Matrix4x4f toCamera;
    Matrix4x4f cameraToWorld;
    uint32_t pointCount;
    float shadowBias;
    uint8_t loop;
};

// The scene renderer (type 6) that draws a polyline through its points as a
// ribbon facing the camera or along its transform's Z axis. Its geometry is
// never stored: each camera that sees it schedules a geometry job into a
// vertex buffer shared by that camera's lines, and its node draws that.
// Its parameters and points live in shared blocks that a writer copies
// first while a job still holds them.
//
// Threads: main thread; the transform job and the job preparation read it
// on job workers while the main thread waits.
class LineRenderer : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 120;

    LineRenderer(MemLabelId label, ObjectCreationMode mode);
    ~LineRenderer() override;

    // World space, the points (0, 0, 0) and (0, 0, 1), default parameters;
    // the loop flag is left as it is.
    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // No node (0xFFFFFFFF) when this camera's geometry has no vertices.
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override;

    // "LineRenderer.SetPosition index out of bounds!" outside the points;
    // either way the bounds are marked changed.
    void SetPosition(int32_t index, const Vector3f& point);
    void SetPositions(const Vector3f* points, size_t count);
    const LinePositions& GetPositions() const { return *m_Positions; }
    const LineParameters& GetParameters() const { return *m_Parameters; }
    // The parameters for writing (a private copy when shared). A caller that
    // changes the width multiplier marks the bounds changed.
    LineParameters& GetWritableParameters();
    void SetWidthMultiplier(float width);
    bool GetUseWorldSpace() const { return m_UseWorldSpace != 0; }
    void SetUseWorldSpace(bool worldSpace);
    bool GetLoop() const { return m_Loop != 0; }
    void SetLoop(bool loop) { m_Loop = loop ? 1 : 0; }
    const LineGeometryRecord& GetGeometryRecord() const { return m_Geometry; }
    // Vertices made since the last wait point (a camera that culled the line
    // this frame); a record of an earlier frame names a released buffer.
    bool HasGeometryOfThisFrame() const;
    void ClearGeometry() { m_Geometry.vertexCount = 0; }

    // The box of the points widened by half the width multiplier, in the
    // points' space, and the world and local boxes the transform job gives.
    void UpdateBoundsFromMatrix(const Matrix4x4f& world);

    // The camera's matrix and its camera-to-world inverse; an orthographic
    // camera's view is moved by its near clip distance first.
    static void ComputeCameraMatrices(const CullingCameraInfo& camera, Matrix4x4f& toCamera, Matrix4x4f& cameraToWorld);
    // One geometry job for the camera's visible lines, in list order.
    static void ScheduleGeometryJobs(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera);
    void FillGeometryJobData(LineGeometryJobData& data, const Matrix4x4f& toCamera, const Matrix4x4f& cameraToWorld, uint32_t pointCount,
                             bool forShadows) const;
    static void BuildGeometryJob(DynamicVBOGeometryJobEntry* entries, uint32_t index);
    static void FreeGeometryJobData(DynamicVBOGeometryJobEntry* entries);

    // The type-6 preparation pair.
    static void PrepareRenderNodes(PrepareRenderNodesContext& context);
    static void PrepareRenderNodesJob(PrepareRenderNodesContext& context);

    static void InitializeClass();
    static void CleanupClass();

private:
    void MakeBlocksPrivate();

    uint8_t m_UseWorldSpace = 1;
    uint8_t m_Loop = 0;
    LineParameters* m_Parameters = nullptr;
    LinePositions* m_Positions = nullptr;
    LineGeometryRecord m_Geometry;
};

// The renderer's fields, the points, the parameters, then the two flags.
// Every read first makes both blocks private.
template <class TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsReading)
        MakeBlocksPrivate();
    transfer.Transfer(m_Positions->points, "m_Positions");
    transfer.Align();
    transfer.Transfer(*m_Parameters, "m_Parameters");
    bool useWorldSpace = m_UseWorldSpace != 0;
    bool loop = m_Loop != 0;
    transfer.Transfer(useWorldSpace, "m_UseWorldSpace");
    transfer.Transfer(loop, "m_Loop");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        m_UseWorldSpace = useWorldSpace ? 1 : 0;
        m_Loop = loop ? 1 : 0;
    }
}

void RegisterClass_LineRenderer(const char* moduleName);
