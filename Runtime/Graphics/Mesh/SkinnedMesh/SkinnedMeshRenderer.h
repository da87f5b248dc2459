#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxBuffer;
class GPUSkinPoseBuffer;
class JobBatch;
class SkinnedMeshAnimation;
class Mesh;
class Transform;
struct GPUSkinInputs;
struct SkinPoseData;
struct SkinMatrixJob;
struct SkinPoseJob;

// The renderer that draws a mesh deformed by bones and blend shapes (renderer
// type 2). Each frame the skinned mesh manager brings its transform data up
// to date from its bones and hands it to SkinBatch, which skins its mesh on
// the CPU into a mapped vertex buffer (or on the GPU where the device and the
// player settings allow); its render node draws that buffer.
//
// Threads: main thread; the manager's jobs read it and write its transform
// data, the device's geometry jobs write its skinned buffer.
class SkinnedMeshRenderer : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 137;
    static constexpr int kStoredVersion = 2;

    // Bits of CreateSkinnedVertexBuffer's mode.
    enum SkinBufferMode : uint32_t
    {
        kSkinBufferGpuBones = 1,
        kSkinBufferComputeBones = 2,
        kSkinBufferBlendShapes = 4,
    };

    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void RegisterProbeAnchor() override;
    void UnregisterProbeAnchor() override;
    // No node (0xFFFFFFFF) without a mesh or when skinning cannot start.
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override;

    // The mesh.
    void SetMesh(Mesh* mesh);
    // Resolves "m_Mesh"; a new mesh moves the user link and the bounds.
    void UpdateMesh();
    Mesh* GetMesh() const { return m_CachedMesh; }
    InstanceID GetMeshReference() const { return m_Mesh.GetInstanceID(); }
    // Forgets the mesh without unlinking (it is going away).
    void ForgetMesh() { m_CachedMesh = nullptr; }
    int32_t GetBindPoseCount() const;

    // Bones.
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const PPtr<Transform>* bones, size_t count);
    InstanceID GetRootBoneReference() const { return m_RootBone.GetInstanceID(); }
    void SetRootBone(Transform* root);
    // The root bone when it is in memory, else the renderer's transform.
    Transform& GetRootBoneTransform() const;

    // Blend-shape weights, in the unit of the mesh's full weights.
    float GetBlendShapeWeight(uint32_t index) const;
    void SetBlendShapeWeight(uint32_t index, float value);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    uint32_t GetActiveBlendShapeCount() const;

    // Settings.
    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen != 0; }
    void SetUpdateWhenOffscreen(bool update);
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors != 0; }
    void SetSkinnedMotionVectors(bool enabled) { m_SkinnedMotionVectors = enabled ? 1 : 0; }
    const AABB& GetLocalBounds() const { return m_AABB; }
    void SetLocalBounds(const AABB& bounds);
    bool GetDirtyAABB() const { return m_DirtyAABB != 0; }
    bool GetNeedsSkinning() const { return m_NeedsSkinning != 0; }

    // "m_Quality", or 4 for 0 (the quality level's value when useQuality);
    // never more than the mesh's bone-index dimension (0 without a mesh).
    int GetBonesPerVertex(bool useQuality) const;
    bool IsGPUSkinningEnabled() const;
    bool CanSkinOnGPU() const;

    // The animator binding of a renderer without bone transforms.
    void BindAnimator();
    void UnbindAnimator();
    bool IsBoundToAnimator() const { return m_BoundAnimator != nullptr; }
    Object* GetBoundAnimator() const { return m_BoundAnimator; }
    const dynamic_array<uint16_t>& GetAnimatorBoneMap() const { return m_AnimatorBoneMap; }
    int32_t GetAnimatorRootIndex() const { return m_AnimatorRootIndex; }

    // Skin matrices (root space without scale x bone world x bind pose) of
    // the renderer into matrices (16-byte aligned); false when they cannot be
    // computed.
    static bool CalculateSkinMatrices(SkinnedMeshRenderer& renderer, JobFence& outFence, Matrix4x4f* matrices, int32_t boneCount,
                                      JobBatch* batch);
    // The record of a scheduled skinning from the bound animator's pose
    // ("TempJobAlloc", owned by the job, with its own copy of the bone
    // table); null when it cannot be allocated.
    static SkinMatrixJob* CreateScheduledSkinMatrixJob(SkinnedMeshRenderer& renderer, SkinnedMeshAnimation& animation, Mesh& mesh,
                                                       Matrix4x4f* matrices, int32_t boneCount);
    // A skin record for callers that deform the mesh themselves, matrices
    // relative to the base matrix; null without a mesh.
    SkinPoseJob* PrepareSkinJobWithBaseMatrix(const Matrix4x4f& baseMatrix);
    // The record of one CPU skinning of the renderer's mesh; null when it
    // cannot be skinned now.
    static SkinPoseJob* PrepareSkinJob(SkinnedMeshRenderer& renderer, JobBatch* batch);

    // The skinned vertex buffers.
    void CreateSkinnedVertexBuffer(uint32_t mode);
    GfxBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedVertexBuffer; }
    GfxBuffer* GetPreviousSkinnedVertexBuffer() const { return m_PreviousSkinnedVertexBuffer; }
    void SwapSkinnedVertexBuffers();
    int32_t GetGeometryJobFence() const { return m_GeometryJobFence; }
    // Waits for the device-side skinning in flight.
    void WaitForSkinning();

    // The GPU skinning of one renderer: the skinned buffer made for it, the
    // pose (when given) uploaded, and the device asked to skin the mesh into
    // the buffer, the queued work run when last is set. False when nothing
    // was started; the pose is always consumed.
    static bool SkinOnGPU(SkinnedMeshRenderer& renderer, SkinPoseData* pose, bool last);
    // Hands the pose to the renderer's skin pose buffer, made on first use;
    // false (the pose released) when none can be made.
    bool UploadSkinPose(SkinPoseData* pose, bool compute);
    GPUSkinPoseBuffer* GetGPUSkinPoseBuffer() const { return m_GPUSkinPoseBuffer; }

    // The manager's per-frame entry: mode 1 skins every given renderer (on
    // the GPU or the CPU by the device and settings), mode 0 none.
    static void SkinBatch(int mode, SkinnedMeshRenderer* const* renderers, size_t count);
    // One CPU record per renderer handed to the device's skin callback.
    static void ScheduleSkinOnDevice(SkinPoseJob* const* jobs, SkinnedMeshRenderer* const* renderers, size_t count);
    // Skins this renderer now; false when nothing was started.
    bool SkinNow();

    // The slow path of the transform update (main thread): world matrix,
    // transform type and bounds from the root and the bones.
    void UpdateTransformInfo();
    // World bounds of the bones' cached boxes under their matrices; false
    // when the mesh's bone data does not match the count.
    bool CalculateBoneBounds(const Matrix4x4f* boneMatrices, int32_t count, AABB& out);
    // While "m_DirtyAABB" is set: the local bounds from the bones in the
    // root's space (the mesh's bounds for an unskinned mesh), then clear.
    void RefreshDirtyLocalBounds();
    // The bones' bounds in the root's space (the root's world-to-local
    // matrix); false when they cannot be computed.
    bool CalculateRootSpaceBounds(AABB& out);

    int32_t GetManagerSlot() const { return m_ManagerSlot; }
    void SetManagerSlot(int32_t slot) { m_ManagerSlot = slot; }

    static void InitializeClass();
    static void CleanupClass();

private:
    bool CanBeSkinned() const;
    // Whether this frame's skinning of the renderer goes to the GPU: the
    // setting, the device and the mesh allow it and the device has a way to
    // skin this mesh.
    bool SkinsOnGPU() const;
    // A pose with the renderer's skin matrices (null without bind poses or
    // when they cannot be computed).
    SkinPoseData* PrepareGPUSkinPose();
    // The two halves of SkinOnGPU: the skinned buffer made and the pose
    // uploaded, with the mesh's inputs gathered (false when the renderer
    // cannot be skinned now; the pose is always consumed), then the request
    // queued with the device.
    static bool PrepareSkinOnGPU(SkinnedMeshRenderer& renderer, SkinPoseData* pose, GPUSkinInputs& inputs);
    static void QueueSkinOnGPU(SkinnedMeshRenderer& renderer, const GPUSkinInputs& inputs, bool last);

    JobFence m_SkinMatricesFence;
    int32_t m_GeometryJobFence = -1;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<uint16_t> m_AnimatorBoneMap;
    int32_t m_AnimatorRootIndex = 0;
    Object* m_BoundAnimator = nullptr;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB = AABB::zero;
    int32_t m_Quality = 0;
    uint8_t m_UpdateWhenOffscreen = 0;
    uint8_t m_SkinnedMotionVectors = 1;
    uint8_t m_DirtyAABB = 1;
    GfxBuffer* m_SkinnedVertexBuffer = nullptr;
    GfxBuffer* m_PreviousSkinnedVertexBuffer = nullptr;
    uint8_t m_NeedsSkinning = 0;
    GPUSkinPoseBuffer* m_GPUSkinPoseBuffer = nullptr;
    GfxBuffer* m_ComputeSkinPoseBuffer = nullptr;
    ListNode<Object> m_MeshUserNode;
    int32_t m_ManagerSlot = -1;
};

// The renderer's fields, then the skinned renderer's. "m_Bones" has a read
// of its own in the type-converting reader.
template <class TransferFunction> void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(m_Quality, "m_Quality", 0x800000);
    bool updateWhenOffscreen = m_UpdateWhenOffscreen != 0;
    transfer.Transfer(updateWhenOffscreen, "m_UpdateWhenOffscreen");
    bool skinnedMotionVectors = m_SkinnedMotionVectors != 0;
    transfer.Transfer(skinnedMotionVectors, "m_SkinnedMotionVectors");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    if constexpr (std::is_same_v<TransferFunction, SafeReader>)
    {
        const int found = SafeReadEnterField(transfer, "m_Bones", "vector");
        if (found > 0)
            transfer.TransferArrayOfPPtr(m_Bones);
        if (found != kSafeReadNotFound)
            SafeReadLeaveField(transfer);
    }
    else
        transfer.Transfer(m_Bones, "m_Bones", kHideInEditor);
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Align();
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    bool dirtyAABB = m_DirtyAABB != 0;
    transfer.Transfer(dirtyAABB, "m_DirtyAABB", kHideInEditor);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        m_UpdateWhenOffscreen = updateWhenOffscreen ? 1 : 0;
        m_SkinnedMotionVectors = skinnedMotionVectors ? 1 : 0;
        m_DirtyAABB = dirtyAABB ? 1 : 0;
    }
}

void RegisterClass_SkinnedMeshRenderer(const char* moduleName);
