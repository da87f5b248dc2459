#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryPreparation.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Renderer/ParticleVertexStreamLayout.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class ComputeBuffer;
class Mesh;
class MeshVertexFormat;
class ParticleSystem;
struct CullingCameraInfo;
struct RendererTypeUpdateContext;
struct TransformAccess;

// Drawing relative to sprite masks.
enum MaskInteractionMode : int32_t
{
    kMaskInteractionNone = 0,
    kMaskInteractionInsideMask = 1,
    kMaskInteractionOutsideMask = 2,
};

// The scene renderer (type 7) that draws the particles of the ParticleSystem
// on its game object: how each particle looks (quads of four kinds, mesh
// copies or nothing), their order, size limits, alignment, pivot and flip,
// the vertex streams a shader receives, up to four meshes, instancing of
// mesh particles and sprite-mask interaction. Its geometry is never stored:
// the system's geometry jobs read these settings each frame and the frame's
// block tells the draw where the geometry went.
//
// The derived state is the table of usable meshes (packed from slot 0, with
// their combined box and the triangle lists of strip meshes) and the vertex
// layout of the stream list, rebuilt lazily: a layout hash of 0 marks it
// stale.
//
// Threads: main thread; the bounds settings and the layout are read by the
// system's jobs while the main thread waits for them.
class ParticleSystemRenderer : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 199;
    static constexpr int kTransferVersion = 6;
    static constexpr int kMaxMeshes = 4;

    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    // Leaves every mesh's user list and releases the instance buffer.
    void PrepareForDestruction() override;
    // A second material slot for trails, the mesh table, the mask property.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetMaterials() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void SetVisibleFlag(bool visible) override;
    // Slot 0 decides whether instancing can be used: the layout is rebuilt.
    void SetMaterial(InstanceID material, int32_t index) override;
    // Nothing is drawn while no camera renders.
    void InvokeRendererTypeCallbacks() override;
    // No node (0xFFFFFFFF) without particles this frame.
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override;

    // The defaults of a new renderer; the derived state emptied.
    void ResetDefaults();
    // The usable meshes of the four slots, packed from entry 0: an
    // unreadable mesh is dropped with a warning, one with several sub-meshes
    // or with lines, points or quads is kept but ignored with an error. A
    // strip's triangles are copied (from its base vertex).
    void UpdateCachedMeshes();
    // "OnDidModifyMeshDelete": the entries of that mesh forgotten.
    void OnMeshDeleted(Mesh& mesh);
    // "OnDidModifyMesh": a change of a cached mesh rebuilds the table, so
    // that no strip copy outlives the indices and vertices it was made of.
    void OnMeshModified(Mesh& mesh);
    // How many slots resolve to a mesh, readable or not.
    int32_t GetMeshCount() const;
    // "_MaskInteractionEnabled" in the custom property sheet.
    void UpdateMaskInteractionProperty();
    // Marks the transform changed for its type's update pass, so that the
    // world bounds are recomputed (nothing outside the renderer scene).
    void RequestBoundsUpdate();

    // The active stream list, channels and stride, built when the hash is 0
    // or `force` is set; the channel formats copied to `formats` when given.
    void UpdateVertexStreamLayout(bool force, uint16_t* formats = nullptr);
    // Mesh particles may be drawn by procedural instancing: allowed, the
    // device instances, and the first material's active sub-shader has a
    // pass with a procedural instancing variant.
    bool CanUseProceduralInstancing() const;

    // Settings.
    uint16_t GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(uint16_t mode);
    uint16_t GetSortMode() const { return m_SortMode; }
    void SetSortMode(uint16_t mode) { m_SortMode = mode; }
    float GetMinParticleSize() const { return m_MinParticleSize; }
    void SetMinParticleSize(float size) { m_MinParticleSize = size; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetSortingFudge() const { return m_SortingFudge; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float direction) { m_NormalDirection = direction; }
    float GetShadowBias() const { return m_ShadowBias; }
    int32_t GetRenderAlignment() const { return m_RenderAlignment; }
    void SetRenderAlignment(int32_t alignment) { m_RenderAlignment = alignment; }
    const Vector3f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector3f& pivot) { m_Pivot = pivot; }
    const Vector3f& GetFlip() const { return m_Flip; }
    void SetFlip(const Vector3f& flip) { m_Flip = flip; }
    bool GetUseCustomVertexStreams() const { return m_UseCustomVertexStreams; }
    void SetUseCustomVertexStreams(bool custom);
    bool GetEnableGPUInstancing() const { return m_EnableGPUInstancing; }
    void SetEnableGPUInstancing(bool enable);
    bool GetApplyActiveColorSpace() const { return m_ApplyActiveColorSpace; }
    bool GetAllowRoll() const { return m_AllowRoll; }
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetMaskInteraction(int32_t mode);
    // The stream ids, ended by kParticleStreamListEnd.
    const uint8_t* GetVertexStreams() const { return m_VertexStreams; }
    // At most 45 ids are kept; the layout is rebuilt.
    void SetVertexStreams(const uint8_t* ids, int count);
    const PPtr<Mesh>& GetMesh(int slot) const { return m_Meshes[slot]; }
    void SetMesh(int slot, InstanceID mesh);

    // Derived state.
    const ParticleVertexStreamLayout& GetLayout() const { return m_Layout; }
    uint32_t GetStreamLayoutHash() const { return m_Layout.hash; }
    bool GetNoiseSum() const { return m_Layout.noiseSum; }
    bool GetNoiseImpulse() const { return m_Layout.noiseImpulse; }
    MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    // Entries 0 .. the count of accepted meshes, then null.
    Mesh* GetCachedMesh(int entry) const { return m_CachedMeshes[entry]; }
    const dynamic_array<uint32_t>& GetStripIndices(int entry) const { return m_StripIndices[entry]; }
    bool HasMeshBounds() const { return m_MeshBoundsMin.x <= m_MeshBoundsMax.x; }
    const Vector3f& GetMeshBoundsMin() const { return m_MeshBoundsMin; }
    const Vector3f& GetMeshBoundsMax() const { return m_MeshBoundsMax; }
    uint32_t GetTrailBatchingWord() const { return m_TrailBatchingWord; }
    void SetTrailBatchingWord(uint32_t word) { m_TrailBatchingWord = word; }
    // The frame's block (the geometry preparation writes it).
    ParticleSystemGeometryBlock& GetGeometryBlock() { return m_Geometry; }
    const ParticleSystemGeometryBlock& GetGeometryBlock() const { return m_Geometry; }

    // The ParticleSystem on the same game object, null without one.
    ParticleSystem* GetParticleSystem() const;

    // One camera's geometry job: the settings copy (the alignment local when
    // the shape aligns particles to their direction) and the job header:
    // the view and its inverse, the simulation matrix, the rotations, the
    // depth row, the size limits in camera terms, the texture-sheet values
    // and the flag word. Main thread.
    void PrepareGeometryJobSettings(ParticleSystem& system, const CullingCameraInfo& camera, ParticleSystemRenderData& header,
                                    ParticleRendererSettings& settings, bool facingAsView);
    void CopyParticleRenderSettings(ParticleRendererSettings& out) const;
    // Mesh mode: the leading cached meshes with vertex data (at most 4) and,
    // unless the job draws instanced, the particles that fit under the
    // output's vertex limit with the output index format (32-bit for a
    // strip list or 32-bit source, or when the device has 32-bit indices
    // and a mesh's vertices times the particles reach 65536). False when the
    // output needs 32-bit indices the device does not have.
    bool PrepareMeshDraw(ParticleMeshBlock& meshBlock, const ParticleSystemParticles& particles, bool device32BitIndices) const;
    // The job's slots of the meshes PrepareMeshDraw counted: references on
    // their shared geometry and the strip meshes' triangle lists, dropped by
    // the job (ReleaseParticleMeshSlots).
    void AcquireMeshSlots(ParticleMeshBlock& meshBlock) const;
    // Instanced mesh particles (after PrepareMeshDraw): each mesh's instance
    // count (by the writers' mesh choice), the record's stride into the
    // block and its custom block size into the settings, the instance
    // buffer made again (the particle count rounded up to 32 elements) when
    // it is missing, too small or of another stride, the first mesh's
    // colours flag and the UV shift data of the texture sheet.
    void PrepareMeshInstancing(ParticleMeshBlock& meshBlock, const ParticleSystem& system, const ParticleSystemParticles& particles,
                               const ParticleSystemRenderData& header, ParticleRendererSettings& settings);
    // The instance buffer of instanced mesh particles (null before the first).
    ComputeBuffer* GetInstanceBuffer() const { return m_InstanceBuffer; }
    // After the device has passed a CPU fence, the buffer is destroyed.
    void ReleaseInstanceBuffer();
    // The sheet's sprite texture for the draw (0: none).
    const ParticleSpriteTextureSlot& GetMainTexture() const { return m_MainTexture; }
    // The cull callback of type 7: the camera's visible particle renderers
    // prepared as one batch.
    static void ScheduleGeometryJobs(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera);
    // World and local bounds from the system's particle bounds through the
    // world matrix (or the world matrix's position without a system).
    void UpdateBoundsFromSystem(const Matrix4x4f& world);

    // The mesh-deletion message and the hooks; clean-up undoes the hooks.
    static void InitializeClass();
    static void CleanupClass();
    // The type-7 preparation pair, transform pass and cull callback.
    static void RegisterHooks();

private:
    void EmptyMeshBounds();
    void ResetCachedMesh(int slot);
    // The old mask of stored versions 1 and 2 as a list.
    void ConvertVertexStreamMask(int32_t mask);

    template <class TransferFunction> void TransferVertexStreams(TransferFunction& transfer);

    uint16_t m_RenderMode = 0;
    uint16_t m_SortMode = 0;
    float m_MinParticleSize = 0.0f;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    float m_ShadowBias = 0.0f;
    int32_t m_RenderAlignment = 0;
    Vector3f m_Pivot = Vector3f::zero;
    Vector3f m_Flip = Vector3f::zero;
    bool m_UseCustomVertexStreams = false;
    bool m_EnableGPUInstancing = true;
    bool m_ApplyActiveColorSpace = true;
    bool m_AllowRoll = true;
    uint32_t m_TrailBatchingWord = 0;
    uint8_t m_VertexStreams[kParticleActiveStreamBytes] = {};
    ParticleVertexStreamLayout m_Layout;
    MeshVertexFormat* m_VertexFormat = nullptr;
    Vector3f m_MeshBoundsMin;
    Vector3f m_MeshBoundsMax;
    Mesh* m_CachedMeshes[kMaxMeshes] = {};
    ListNode<Object> m_MeshUserNodes[kMaxMeshes];
    dynamic_array<uint32_t> m_StripIndices[kMaxMeshes];
    PPtr<Mesh> m_Meshes[kMaxMeshes];
    ParticleSystemGeometryBlock m_Geometry;
    ComputeBuffer* m_InstanceBuffer = nullptr;
    ParticleSpriteTextureSlot m_MainTexture;
    int32_t m_MaskInteraction = 0;
};

// Inside a geometry job, before its writer: the camera velocity in camera
// space, the sort order, the colours, the sheet frames, the billboard axes
// and the normal bend factor.
void PrepareParticleCameraData(const ParticleSystemModules& modules, ParticleRenderArrays& arrays, const ParticleSystemParticles& particles,
                               ParticleSystemRenderData& header, const ParticleRendererSettings& settings);

template <class TransferFunction> void ParticleSystemRenderer::TransferVertexStreams(TransferFunction& transfer)
{
    // Absent from the stored data, the list stays as it is.
    dynamic_array<uint8_t> ids(kMemTempAlloc);
    for (int i = 0; i < kParticleVertexStreamCount && m_VertexStreams[i] != kParticleStreamListEnd; ++i)
        ids.push_back(m_VertexStreams[i]);
    transfer.Transfer(ids, "m_VertexStreams");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        SetVertexStreams(ids.data(), static_cast<int>(ids.size()));
}

// The renderer's fields, then the settings, the streams, the meshes and the
// mask interaction. Every read marks the layout stale, and so does a change
// of render mode or instancing in any transfer; the type-converting read
// converts data of older versions before the mask interaction.
template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    constexpr bool kIsTypeConverting = std::is_same_v<TransferFunction, SafeReader>;
    constexpr FieldMetaFlags kSettingFlags = 0x800000;
    const uint16_t modeBefore = m_RenderMode;
    const bool instancingBefore = m_EnableGPUInstancing;

    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_ShadowBias, "m_ShadowBias");
    transfer.Transfer(m_RenderAlignment, "m_RenderAlignment", kSettingFlags);
    transfer.Transfer(m_Pivot, "m_Pivot", kTransferUsingFlowMappingStyle);
    transfer.Transfer(m_Flip, "m_Flip", kTransferUsingFlowMappingStyle);
    transfer.Transfer(m_UseCustomVertexStreams, "m_UseCustomVertexStreams", kSettingFlags);
    transfer.Transfer(m_EnableGPUInstancing, "m_EnableGPUInstancing", kSettingFlags);
    transfer.Transfer(m_ApplyActiveColorSpace, "m_ApplyActiveColorSpace", kSettingFlags);
    transfer.Transfer(m_AllowRoll, "m_AllowRoll", kSettingFlags);
    transfer.Align();
    TransferVertexStreams(transfer);
    transfer.Transfer(m_Meshes[0], "m_Mesh");
    transfer.Transfer(m_Meshes[1], "m_Mesh1");
    transfer.Transfer(m_Meshes[2], "m_Mesh2");
    transfer.Transfer(m_Meshes[3], "m_Mesh3");

    if constexpr (kIsTypeConverting)
    {
        if (transfer.IsStoredVersionAtMost(5))
            m_ApplyActiveColorSpace = false;
        if (transfer.IsStoredVersionAtMost(4))
            m_EnableGPUInstancing = false;
        if (transfer.IsStoredVersionAtMost(3) && m_RenderMode == kParticleRenderMesh)
            m_RenderAlignment = kParticleAlignLocal;
        if (transfer.IsStoredVersionAtMost(3) && m_RenderMode == kParticleRenderStretched)
            m_Pivot = m_Pivot * 0.5f;
        if (transfer.IsStoredVersionAtMost(2))
        {
            int32_t mask = 27;
            transfer.Transfer(mask, "m_VertexStreamMask");
            ConvertVertexStreamMask(mask);
            if (transfer.IsStoredVersionAtMost(1) && mask != 27)
                m_UseCustomVertexStreams = true;
        }
    }
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");

    if (m_RenderMode != modeBefore || m_EnableGPUInstancing != instancingBefore)
        m_Layout.hash = 0;
    if constexpr (TransferFunction::kIsReading)
        m_Layout.hash = 0;
}

void RegisterClass_ParticleSystemRenderer(const char* moduleName);
