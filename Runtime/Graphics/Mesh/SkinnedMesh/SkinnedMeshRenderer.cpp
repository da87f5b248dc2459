/*
 * Turns a mesh bound to moving bones into vertices that can be drawn, and keeps bounds and render
 * nodes in step with them. Skin matrices come from bone transforms through the manager or, with an
 * empty bone list, from a bound animator. They feed either a CPU record handed to the device or a
 * pose uploaded for transform feedback; both paths fill m_SkinnedVertexBuffer, which
 * FillRenderNode hands to the draw callbacks. These steps share the cached mesh, so UpdateMesh
 * must run first, and WaitForSkinning before the skinned vertex buffer is replaced or drawn.
 */
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinPoseJob.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshAnimation.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(SkinnedMeshRenderer, SkinnedMeshRenderer::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(SkinnedMeshRenderer)

namespace
{
constexpr uint32_t kGpuSkinningCap = 0x1;
constexpr uint32_t kRenderNodeLastFrameVerticesBit = 1u << 9;
// Weights at or below this size count as switched off, so rounding left over from a fade does not
// keep blend shapes active.
constexpr float kActiveBlendShapeThreshold = 0.0001f;
// Bone matrices for the bounds up to this many live on the stack.
constexpr int32_t kStackBoneMatrices = 31;

void SkinnedOnMeshChanged(void*, Object& receiver, int32_t, MessageData&)
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->InvalidateRenderer(static_cast<SkinnedMeshRenderer&>(receiver));
}

void SkinnedOnMeshDeleted(void*, Object& receiver, int32_t, MessageData&)
{
    SkinnedMeshRenderer& renderer = static_cast<SkinnedMeshRenderer&>(receiver);
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->InvalidateRenderer(renderer);
    // The cached mesh is a plain pointer that would dangle once the mesh is gone. The manager is
    // told first, while the renderer still has its mesh.
    renderer.ForgetMesh();
}

// The skinned node's draws: one sub-mesh from the record's streams, the
// second form also binding the previous frame's vertices.
void DrawSkinnedSubMesh(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex, bool withPrevious)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const MeshDrawData* record = static_cast<const MeshDrawData*>(node.typeData);
    if (record == nullptr || record->sharedData == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    MeshVertexStreams streams;
    if (!record->SetupVertexStreams(streams, channelMask, 0, withPrevious))
        return;
    const dynamic_array<SubMesh>& subMeshes = record->sharedData->m_SubMeshes;
    if (subMeshes.empty())
        return;
    // Out-of-range requests are clamped, not rejected: with three sub-meshes, -1 draws sub-mesh 0
    // and 7 draws sub-mesh 2. The empty list has to be ruled out first, because size() - 1 would
    // wrap to a huge index.
    const uint32_t last = static_cast<uint32_t>(subMeshes.size() - 1);
    const uint32_t subMesh = std::min<uint32_t>(subMeshIndex > 0 ? static_cast<uint32_t>(subMeshIndex) : 0u, last);
    MeshVertexStreams ranges;
    DrawBuffersRange range{};
    // Called for the draw range alone: the streams it fills are not used, since the draw below
    // binds those from the first set-up call, which may include the previous frame's vertices.
    if (!Mesh::PrepareSubMeshDraw(ranges, range, device, *record, channelMask, subMesh, 0))
        return;
    // The matrix and properties are set only after both set-up calls succeed, so a skipped draw
    // does not change them for the next one.
    device.SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
    if ((node.propertySheetInfo & 1u) == 0 && node.propertySheets != nullptr)
        device.SetShaderProperties(static_cast<const ShaderPropertySheet*>(node.propertySheets));
    device.DrawBuffersWithIndexBuffer(streams.indexBuffer, streams.streams, static_cast<int>(streams.streamCount), &range, 1,
                                      streams.vertexDecl);
}

void DrawSkinnedMeshNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex)
{
    DrawSkinnedSubMesh(queue, nodeIndex, channelMask, subMeshIndex, false);
}

void DrawSkinnedMeshNodeWithPrevious(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex)
{
    DrawSkinnedSubMesh(queue, nodeIndex, channelMask, subMeshIndex, true);
}

// Room for count bone matrices: on the stack up to 31, else "TempAlloc".
class BoneMatrixScratch
{
public:
    explicit BoneMatrixScratch(int32_t count)
    {
        // 31 matrices of 64 bytes take 1984 bytes of stack; a count of 32 goes to the allocator.
        // Both places are 16-byte aligned, so users of Get() need not know which one they got.
        m_Data = count <= kStackBoneMatrices ? m_Stack
                                             : static_cast<Matrix4x4f*>(VELTO_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Matrix4x4f) * count, 16));
    }
    ~BoneMatrixScratch()
    {
        if (m_Data != m_Stack)
            VELTO_FREE(kMemTempAlloc, m_Data);
    }
    // A copy would keep pointing at the first object's stack array, or free the same allocation
    // twice.
    BoneMatrixScratch(const BoneMatrixScratch&) = delete;
    BoneMatrixScratch& operator=(const BoneMatrixScratch&) = delete;
    Matrix4x4f* Get() { return m_Data; }

private:
    alignas(16) Matrix4x4f m_Stack[kStackBoneMatrices];
    Matrix4x4f* m_Data;
};
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_Bones(label), m_AnimatorBoneMap(label), m_BlendShapeWeights(label), m_MeshUserNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // A matrix job started for this renderer may still be running; it has to end before the
    // members go away.
    SyncFence(m_SkinMatricesFence);
    // A renderer destroyed while still in the scene leaves it from the base
    // destructor, past this class's overrides: the manager lets go here.
    if (m_ManagerSlot >= 0)
        if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
            manager->RemoveRenderer(*this);
}

void SkinnedMeshRenderer::PrepareForDestruction()
{
    // The list node goes first, so that the mesh no longer counts a renderer being taken apart
    // among its users.
    m_MeshUserNode.RemoveFromList();
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (m_GPUSkinPoseBuffer != nullptr)
            device.DeleteGPUSkinPoseBuffer(m_GPUSkinPoseBuffer);
        m_GPUSkinPoseBuffer = nullptr;
        // A geometry job may still be writing to the skinned vertex buffer, so it has to end
        // before that buffer is released.
        WaitForSkinning();
        ReleaseMeshGpuBuffer(device, m_ComputeSkinPoseBuffer);
        ReleaseMeshGpuBuffer(device, m_SkinnedVertexBuffer);
        ReleaseMeshGpuBuffer(device, m_PreviousSkinnedVertexBuffer);
    }
    Super::PrepareForDestruction();
}

void SkinnedMeshRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Comes before the manager's refresh, so that the refresh sees the mesh that was just loaded.
    UpdateMesh();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->RefreshRendererSettings(*this);
    // After a load the previous frame's vertices may belong to another mesh, so they are dropped
    // and not used for motion.
    if (HasGfxDevice())
        ReleaseMeshGpuBuffer(GetGfxDevice(), m_PreviousSkinnedVertexBuffer);
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->InvalidateRenderer(*this);
    // Zero means no fixed number of bones: GetBonesPerVertex then takes the quality setting, or 4
    // without one.
    m_Quality = 0;
    m_UpdateWhenOffscreen = 0;
    m_SkinnedMotionVectors = 1;
    m_AABB = AABB::zero;
}

void SkinnedMeshRenderer::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Besides ending the link, this waits for a running matrix job. The next CalculateSkinMatrices
    // with an empty bone list binds again.
    UnbindAnimator();
}

void SkinnedMeshRenderer::BecameVisible()
{
    Super::BecameVisible();
    // The vertex buffer may still hold the pose from when the renderer was last seen, so
    // FillRenderNode is made to skin anew even though a buffer exists.
    m_NeedsSkinning = 1;
    // In these two cases the matrix or the bounds depend on transforms other than the renderer's
    // own, which may have moved while it was hidden.
    if (m_UpdateWhenOffscreen != 0 || m_RootBone.GetInstanceID() != kInstanceIDNone)
        GetRendererTypeUpdates().MarkRendererDirty(*this);
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetVisible(*this, true);
}

void SkinnedMeshRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetVisible(*this, false);
}

// Ties membership in the manager to the base class's registration: added here, removed in
// UnregisterProbeAnchor. Elsewhere a test for m_ManagerSlot >= 0 tells whether the renderer is in.
void SkinnedMeshRenderer::RegisterProbeAnchor()
{
    Super::RegisterProbeAnchor();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->AddRenderer(*this);
}

void SkinnedMeshRenderer::UnregisterProbeAnchor()
{
    Super::UnregisterProbeAnchor();
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->RemoveRenderer(*this);
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateMesh();
}

// Brings the cached pointer in line with m_Mesh. On a change the renderer leaves the old mesh's
// user list before it joins the new one's, as the node can sit in only one list. The animator is
// unbound even when the pointer is unchanged, because the mesh's bone names may differ; that call
// also invalidates the renderer in the manager.
void SkinnedMeshRenderer::UpdateMesh()
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh != m_CachedMesh)
    {
        m_CachedMesh = mesh;
        BoundsChanged();
        m_MeshUserNode.RemoveFromList();
        if (mesh != nullptr)
            mesh->GetObjectUsers().push_back(m_MeshUserNode);
    }
    UnbindAnimator();
}

// Bind poses, not the entries of m_Bones, decide how many skin matrices are computed. Zero, with
// no mesh or no bind poses, leads to the paths that need no bones.
int32_t SkinnedMeshRenderer::GetBindPoseCount() const
{
    return m_CachedMesh != nullptr ? static_cast<int32_t>(m_CachedMesh->GetBindPoses().size()) : 0;
}

// An empty list has a meaning: together with bind poses it makes CalculateSkinMatrices take the
// pose from an animator.
void SkinnedMeshRenderer::SetBones(const PPtr<Transform>* bones, size_t count)
{
    m_Bones.assign(bones, bones + count);
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->InvalidateRenderer(*this);
}

void SkinnedMeshRenderer::SetRootBone(Transform* root)
{
    m_RootBone = PPtr<Transform>(root);
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
    {
        manager->InvalidateRenderer(*this);
        // The flag is addressed by slot, and a renderer outside the manager has none.
        if (m_ManagerSlot >= 0)
            manager->UpdateAlwaysUpdateFlag(static_cast<uint32_t>(m_ManagerSlot));
    }
}

// Gives the reference space for skinning and bounds. An unset or unloaded root bone falls back to
// the renderer's own transform.
Transform& SkinnedMeshRenderer::GetRootBoneTransform() const
{
    if (Transform* root = m_RootBone.GetIfLoaded())
        return *root;
    return GetTransform();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update ? 1 : 0;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->RefreshRendererSettings(*this);
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    // Clearing the flag keeps RefreshDirtyLocalBounds from replacing the given box with a computed
    // one at the next update.
    m_DirtyAABB = 0;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetLocalAABB(*this, bounds);
    BoundsChanged();
}

// Checks both the stored weights and the mesh's channels, because the array may be shorter than
// the channels before the first set and longer after a change of mesh. With 3 weights and 2
// channels, index 2 gives 0.
float SkinnedMeshRenderer::GetBlendShapeWeight(uint32_t index) const
{
    const size_t channels = m_CachedMesh != nullptr ? m_CachedMesh->GetBlendShapeData().channels.size() : 0;
    return index < m_BlendShapeWeights.size() && index < channels ? m_BlendShapeWeights[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(uint32_t index, float value)
{
    const size_t channels = m_CachedMesh != nullptr ? m_CachedMesh->GetBlendShapeData().channels.size() : 0;
    if (index >= channels)
    {
        ErrorStringObject(Format("Array index (%d) is out of bounds (size=%d)", static_cast<int>(index), static_cast<int>(channels)).c_str(),
                          GetInstanceID());
        return;
    }
    // The first set makes room for the mesh's channels at once, filled with zeros. The array only
    // grows here, so weights beyond the current mesh's channels stay stored.
    if (m_BlendShapeWeights.size() < channels)
        m_BlendShapeWeights.resize_initialized(channels, 0.0f);
    m_BlendShapeWeights[index] = value;
}

// Returns the length of a prefix, not the number of non-zero weights: the skin record copies that
// many weights from the start, so gaps have to be included. Weights {0, 50, 0, 0} give 2, since
// index 1 is the last active one.
uint32_t SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    if (m_BlendShapeWeights.empty() || m_CachedMesh == nullptr)
        return 0;
    const BlendShapeData& data = m_CachedMesh->GetBlendShapeData();
    if (data.channels.empty())
        return 0;
    const uint32_t n = static_cast<uint32_t>(std::min(m_BlendShapeWeights.size(), data.channels.size()));
    // With a frame at a negative full weight, weight 0 can lie inside the range of frames and
    // still deform the mesh, so no weight may be cut from the end.
    for (float full : data.fullWeights)
        if (full < 0.0f)
            return n;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (std::fabs(m_BlendShapeWeights[i]) > kActiveBlendShapeThreshold)
            count = i + 1;
    return count;
}

// The result is the smaller of the wanted number and the number of indices the mesh stores: a
// quality of 4 on a mesh with two indices per vertex gives 2, and a mesh without blend indices
// gives 0. With useQuality false and no quality of its own, the renderer starts from 4.
int SkinnedMeshRenderer::GetBonesPerVertex(bool useQuality) const
{
    if (m_CachedMesh == nullptr)
        return 0;
    int bones = m_Quality != 0 ? m_Quality : 4;
    if (m_Quality == 0 && useQuality)
        if (const QualitySettings* quality = GetQualitySettings())
            bones = quality->GetCurrent().blendWeights;
    const VertexData& data = m_CachedMesh->GetVertexData();
    const int dimension = data.HasChannel(kVertexChannelBlendIndices) ? GetChannelDimension(data.GetChannel(kVertexChannelBlendIndices)) : 0;
    return std::min(bones, dimension);
}

bool SkinnedMeshRenderer::IsGPUSkinningEnabled() const
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetGpuSkinning() && HasGfxDevice() && (GetGraphicsCaps().gpuSkinningCaps & kGpuSkinningCap) != 0;
}

// Tells whether the renderer qualifies, not whether the GPU path is taken; SkinsOnGPU adds further
// conditions. With active blend shapes the device's capability alone decides, without a look at
// the bones.
bool SkinnedMeshRenderer::CanSkinOnGPU() const
{
    if (GetActiveBlendShapeCount() > 0)
        return HasGfxDevice() && (GetGraphicsCaps().gpuSkinningCaps & kSkinningCapsGpuBlendShapes) != 0;
    return m_CachedMesh != nullptr && !m_CachedMesh->GetBindPoses().empty() && m_CachedMesh->HasBoneIndices();
}

// Links the renderer to its animator and fills m_AnimatorBoneMap with one skeleton index per
// bone-name hash. Every early exit leaves m_BoundAnimator null and the map empty, which
// CalculateSkinMatrices takes as having no pose.
void SkinnedMeshRenderer::BindAnimator()
{
    UnbindAnimator();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    // The map is used in bind-pose order, so a mesh with 20 bind poses and 18 name hashes could
    // not be matched bone by bone.
    if (mesh->GetBoneNameHashes().size() != mesh->GetBindPoses().size())
    {
        ErrorStringObject("Bones do not match bindpose.", mesh->GetInstanceID());
        return;
    }
    SkinnedMeshAnimation* animation = InstalledSkinnedMeshAnimation();
    if (animation == nullptr)
        return;
    Object* animator = animation->FindAnimator(*this);
    if (animator == nullptr)
        return;
    m_AnimatorBoneMap.resize_initialized(mesh->GetBoneNameHashes().size(), 0);
    if (!animation->BindBones(*animator, *this, *mesh, m_AnimatorRootIndex, m_AnimatorBoneMap))
    {
        m_AnimatorBoneMap.clear();
        return;
    }
    m_BoundAnimator = animator;
}

void SkinnedMeshRenderer::UnbindAnimator()
{
    if (m_BoundAnimator != nullptr)
        if (SkinnedMeshAnimation* animation = InstalledSkinnedMeshAnimation())
            animation->Unbind(*m_BoundAnimator, *this);
    // The matrix job works from the bound animator's pose, so it has to end before the renderer
    // forgets that animator.
    SyncFence(m_SkinMatricesFence);
    m_AnimatorBoneMap.clear();
    m_BoundAnimator = nullptr;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->InvalidateRenderer(*this);
}

namespace
{
// The job entry of a scheduled skinning: the animation module's routine,
// which drops the mesh data and frees the record (kept together with a copy
// of the bone table, so a rebinding renderer does not change it under the
// job).
void RunScheduledSkinMatrixJob(void* userData)
{
    SkinMatrixJob* job = static_cast<SkinMatrixJob*>(userData);
    if (void (*run)(SkinMatrixJob*) = GetSkinnedMeshDeformation().runSkinMatrixJob)
    {
        run(job);
        return;
    }
    // The routine was there when the job was scheduled but may be gone when it runs; the mesh data
    // reference and the block still have to be let go.
    if (job->meshData != nullptr)
        job->meshData->Release();
    FreeMemory(job, kMemTempJobAlloc, __FILE__, __LINE__);
}
} // namespace

// Puts the record and its bone table into one allocation, so that freeing the record frees both:
// 60 bones add 120 bytes behind the header. The caller must have bound an animator and made sure
// that the map holds boneCount entries, since the copy does not check.
SkinMatrixJob* SkinnedMeshRenderer::CreateScheduledSkinMatrixJob(SkinnedMeshRenderer& renderer, SkinnedMeshAnimation& animation, Mesh& mesh,
                                                                 Matrix4x4f* matrices, int32_t boneCount)
{
    const size_t bones = static_cast<size_t>(boneCount);
    void* block =
        AllocateMemory(sizeof(SkinMatrixJob) + bones * sizeof(uint16_t), alignof(SkinMatrixJob), kMemTempJobAlloc, 0, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    SkinMatrixJob* job = new (block) SkinMatrixJob();
    uint16_t* table = reinterpret_cast<uint16_t*>(job + 1);
    std::memcpy(table, renderer.m_AnimatorBoneMap.data(), bones * sizeof(uint16_t));
    job->animator = renderer.m_BoundAnimator;
    job->boneIndices = table;
    job->rootIndex = renderer.m_AnimatorRootIndex;
    job->boneCount = boneCount;
    job->meshData = mesh.AcquireSharedMeshData();
    job->animatorTransform = animation.GetPoseSource(*renderer.m_BoundAnimator);
    job->ownsRecord = true;
    job->output = matrices;
    return job;
}

// Picks one of three sources. With bones listed or no bind poses, the manager computes the
// matrices; otherwise the bound animator's pose is used, by a job if the module offers the
// routine, else on this thread. After the job route the matrices may still be being written on
// return: the caller must keep the array alive and wait on outFence before reading it. On the
// other routes the fence stays empty.
bool SkinnedMeshRenderer::CalculateSkinMatrices(SkinnedMeshRenderer& renderer, JobFence& outFence, Matrix4x4f* matrices, int32_t boneCount,
                                                JobBatch* batch)
{
    (void)batch;
    outFence = JobFence();
    Mesh* mesh = renderer.m_CachedMesh;
    // Scale is left out of the root's inverse to match UpdateTransformInfo, which gives a skinned
    // renderer a world matrix without scale. The skinned vertices thus carry the scale, and
    // drawing does not apply it again.
    const Matrix4x4f base = renderer.GetRootBoneTransform().GetWorldToLocalMatrixNoScale();
    const Matrix4x4f* bindPoses = mesh != nullptr && !mesh->GetBindPoses().empty() ? mesh->GetBindPoses().data() : nullptr;
    if (renderer.m_Bones.empty() && bindPoses != nullptr)
    {
        if ((reinterpret_cast<uintptr_t>(matrices) & 15) != 0)
        {
            ErrorStringObject("Skin matrices must be 16-byte aligned", renderer.GetInstanceID());
            return false;
        }
        // Binding is put off until here: UpdateMesh and Deactivate only unbind. While no animator
        // is found, the search is repeated on each call.
        if (renderer.m_BoundAnimator == nullptr)
            renderer.BindAnimator();
        SkinnedMeshAnimation* animation = InstalledSkinnedMeshAnimation();
        // Both routes below read boneCount entries of the map, so a shorter one would be read past
        // its end.
        if (animation == nullptr || renderer.m_BoundAnimator == nullptr || renderer.m_AnimatorBoneMap.size() < static_cast<size_t>(boneCount))
            return false;
        // The animation module's skinning routine computes the matrices from
        // the animator's pose, in the root bone's space, as a job after the
        // animator's evaluation; the animator's fence becomes the job's, so
        // whoever waits for the animator waits for the skinning too.
        if (GetSkinnedMeshDeformation().runSkinMatrixJob != nullptr)
        {
            SkinMatrixJob* job = CreateScheduledSkinMatrixJob(renderer, *animation, *mesh, matrices, boneCount);
            if (job == nullptr)
                return false;
            // The old fence is copied as the dependency before it is overwritten. A second
            // renderer on the same animator therefore waits for the first one's job as well as for
            // the evaluation.
            JobFence* animatorFence = animation->GetAnimatorFence(*renderer.m_BoundAnimator);
            const JobFence dependency = animatorFence != nullptr ? *animatorFence : JobFence();
            ScheduleJobDepends(outFence, &RunScheduledSkinMatrixJob, job, dependency);
            if (animatorFence != nullptr)
                *animatorFence = outFence;
            // Kept besides the caller's copy, so that UnbindAnimator and the destructor can wait
            // for the job.
            renderer.m_SkinMatricesFence = outFence;
            return true;
        }
        // The animation module computes the pose on the calling thread.
        if (!animation->CalculateBoneWorldMatrices(*renderer.m_BoundAnimator, renderer.m_AnimatorBoneMap.data(), static_cast<uint32_t>(boneCount),
                                                   renderer.m_AnimatorRootIndex, matrices))
            return false;
        // Works in place: the array holds bone world matrices on entry, and each is combined with
        // the root's inverse and its own bind pose.
        MultiplyMatrixArrayWithBase4x4(&base, matrices, bindPoses, matrices, static_cast<size_t>(boneCount));
        return true;
    }
    const SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    return manager != nullptr && manager->CalculateSkinMatrices(renderer, base, bindPoses, matrices, boneCount);
}

namespace
{
// The parts of a skin record every caller fills alike: mesh, counts,
// influences and blend weights; the skin matrices are the caller's.
void FillSkinJobFromMesh(SkinPoseJob& job, SkinnedMeshRenderer& renderer, Mesh& mesh, int32_t boneCount, uint32_t blendShapes)
{
    job.vertexCount = mesh.GetVertexCount();
    if (boneCount > 0)
    {
        job.bonesPerVertex = renderer.GetBonesPerVertex(true);
        // Asked for in the same width as the record's bonesPerVertex, because the deformation
        // reads both: a mesh with four indices under a quality of 2 supplies two-bone influences.
        job.boneInfluences = mesh.GetBoneInfluences(job.bonesPerVertex);
    }
    if (blendShapes > 0)
    {
        // The count is the active prefix, so the copy stays inside the weight array. Weights set
        // later do not reach a job that already has its record.
        std::memcpy(job.blendWeights, renderer.GetBlendShapeWeights().data(), sizeof(float) * blendShapes);
        job.blendShapes = &mesh.GetBlendShapeData();
        if (const SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        {
            job.minBlendWeight = manager->GetMinBlendShapeWeight();
            job.maxBlendWeight = manager->GetMaxBlendShapeWeight();
        }
    }
    job.meshName = mesh.GetName();
    job.meshInstanceID = mesh.GetInstanceID();
}
} // namespace

// For a caller that chooses the space of the result: the given matrix takes the place of the root
// bone's inverse. The matrices come from the manager, without a fence in the record. Source
// vertices, stride and channel flags stay zero for the caller to set. Null on failure; otherwise
// the caller owns the one reference.
SkinPoseJob* SkinnedMeshRenderer::PrepareSkinJobWithBaseMatrix(const Matrix4x4f& baseMatrix)
{
    Mesh* mesh = m_CachedMesh;
    const SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    if (mesh == nullptr)
        return nullptr;
    const int32_t bindPoses = GetBindPoseCount();
    const uint32_t blendShapes = GetActiveBlendShapeCount();
    SkinPoseJob* job = SkinPoseJob::Create(bindPoses, blendShapes);
    if (job == nullptr)
        return nullptr;
    FillSkinJobFromMesh(*job, *this, *mesh, bindPoses, blendShapes);
    if (bindPoses > 0 &&
        (manager == nullptr || !manager->CalculateSkinMatrices(*this, baseMatrix, mesh->GetBindPoses().data(), job->skinMatrices, bindPoses)))
    {
        SkinPoseJob::Release(job);
        return nullptr;
    }
    return job;
}

// Builds a CPU record that lacks only its output. Null means nothing to skin, bad data or a failed
// allocation, and no record is left behind. Otherwise the caller owns it; its fence may still be
// pending, and until then skinMatrices must not be read.
SkinPoseJob* SkinnedMeshRenderer::PrepareSkinJob(SkinnedMeshRenderer& renderer, JobBatch* batch)
{
    Mesh* mesh = renderer.m_CachedMesh;
    if (mesh == nullptr)
        return nullptr;
    const VertexData& data = mesh->GetVertexData();
    if (data.GetVertexCount() == 0 || data.GetData() == nullptr)
        return nullptr;
    const int32_t bindPoses = renderer.GetBindPoseCount();
    // An index beyond the bind poses would make the deformation read outside the matrix array, so
    // such a mesh is refused as a whole.
    if (bindPoses > 0 && !mesh->VerifyBoneIndices(bindPoses))
    {
        ErrorStringObject("Bone weights do not match bones.", renderer.GetInstanceID());
        return nullptr;
    }
    // A mesh with bind poses but no blend indices has nothing to weight, so it gets no matrices
    // and its vertices are only copied or blend-shaped.
    const int32_t boneCount = bindPoses > 0 && mesh->HasBoneIndices() ? bindPoses : 0;
    const uint32_t blendShapes = renderer.GetActiveBlendShapeCount();
    SkinPoseJob* job = SkinPoseJob::Create(boneCount, blendShapes);
    if (job == nullptr)
        return nullptr;
    FillSkinJobFromMesh(*job, renderer, *mesh, boneCount, blendShapes);
    // The fence goes straight into the record, so Release waits for the matrix job before it frees
    // the array that job writes to.
    if (boneCount > 0 && !CalculateSkinMatrices(renderer, job->fence, job->skinMatrices, boneCount, batch))
    {
        SkinPoseJob::Release(job);
        return nullptr;
    }
    // Only stream 0 is deformed. The output buffer is made with the same stride and vertex count,
    // so source and result share one layout.
    const StreamInfo& stream = data.GetStream(0);
    job->sourceVertices = data.GetData() + stream.offset;
    job->vertexStride = stream.stride;
    job->hasNormals = data.HasChannel(kVertexChannelNormal) ? 1 : 0;
    job->hasTangents = data.HasChannel(kVertexChannelTangent) ? 1 : 0;
    return job;
}

// A value of -1 stands for no outstanding job. Resetting it makes a second call return at once,
// also when the device is gone and nothing is left to wait for.
void SkinnedMeshRenderer::WaitForSkinning()
{
    if (m_GeometryJobFence >= 0 && HasGfxDevice())
        GetGfxDevice().WaitGeometryJob(m_GeometryJobFence);
    m_GeometryJobFence = -1;
}

// Exchanges pointers only. The former previous buffer becomes the target of the next skinning, and
// CreateSkinnedVertexBuffer reuses it if its description still fits, so two buffers can serve
// alternate frames.
void SkinnedMeshRenderer::SwapSkinnedVertexBuffers()
{
    std::swap(m_SkinnedVertexBuffer, m_PreviousSkinnedVertexBuffer);
}

// Makes m_SkinnedVertexBuffer fit the mesh: 1000 vertices with a stride of 40 need 40000 bytes. A
// buffer of equal size, stride, target and usage is kept; a change between CPU and GPU skinning
// alters the usage and so replaces it. A mesh without vertices gets no new buffer.
void SkinnedMeshRenderer::CreateSkinnedVertexBuffer(uint32_t mode)
{
    if (m_CachedMesh == nullptr || !HasGfxDevice())
        return;
    // The current buffer may be the target of a running job, and it is about to be released or
    // written again.
    WaitForSkinning();
    GfxDevice& device = GetGfxDevice();
    const VertexData& data = m_CachedMesh->GetVertexData();
    const uint32_t stride = data.GetStream(0).stride;
    GfxBufferDesc desc;
    desc.size = uint64_t{data.GetVertexCount()} * stride;
    desc.stride = stride;
    desc.secondHint = 0;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = (mode & kSkinBufferGpuBones) != 0 ? 3 : 1;
    if ((mode & kSkinBufferBlendShapes) != 0)
        desc.target |= 8;
    if (m_SkinnedVertexBuffer != nullptr)
    {
        const GfxBufferDesc& current = m_SkinnedVertexBuffer->GetDesc();
        if (current.size == desc.size && current.stride == desc.stride && current.target == desc.target && current.usage == desc.usage)
            return;
        ReleaseMeshGpuBuffer(device, m_SkinnedVertexBuffer);
    }
    // The ID is taken only after the reuse check, so keeping the old buffer does not use one up.
    if ((desc.target & kGfxBufferTargetComputeReadable) != 0 && !desc.computeBufferID.IsValid())
        desc.computeBufferID = device.NextComputeBufferID();
    if (desc.size != 0)
        m_SkinnedVertexBuffer = device.CreateBuffer(desc);
}

// Takes over the records: each is released here or by the callback. The two arrays are parallel,
// so entry i of one belongs to entry i of the other.
void SkinnedMeshRenderer::ScheduleSkinOnDevice(SkinPoseJob* const* jobs, SkinnedMeshRenderer* const* renderers, size_t count)
{
    if (count == 0)
        return;
    if (!HasGfxDevice())
    {
        for (size_t i = 0; i < count; ++i)
            SkinPoseJob::Release(jobs[i]);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Without a render thread the skin callback runs at once over the mapped
    // buffer; a threaded client hands the records to its geometry jobs.
    if (!device.IsClient())
    {
        for (size_t i = 0; i < count; ++i)
        {
            SkinnedMeshRenderer& renderer = *renderers[i];
            SkinPoseJob* job = jobs[i];
            renderer.CreateSkinnedVertexBuffer(0);
            GfxBuffer* buffer = renderer.m_SkinnedVertexBuffer;
            const uint64_t size = buffer != nullptr ? buffer->GetBufferSize() : 0u;
            void* mapped = buffer != nullptr ? device.BeginBufferWrite(buffer, 0, size) : nullptr;
            // A missing or unmapped buffer gives a null output. The callback runs all the same,
            // because it is what releases the record; afterwards the record must not be touched,
            // which is why the unmapping below uses only local values.
            job->deviceOutput.vertexData = mapped;
            job->deviceOutput.vertexBytes = static_cast<uint32_t>(size);
            SkinPoseJobGeometryCallback(job);
            if (mapped != nullptr)
                device.EndBufferWrite(buffer, size);
        }
        return;
    }
    GeometryJobTable& table = GetGeometryJobTable();
    dynamic_array<GeometryJobEntry> entries(kMemTempAlloc);
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer& renderer = *renderers[i];
        SkinPoseJob* job = jobs[i];
        renderer.CreateSkinnedVertexBuffer(0);
        // The mesh may change while the job still reads its vertices.
        job->sharedMeshData = renderer.m_CachedMesh->AcquireSharedMeshData();
        // Stored in the renderer so that WaitForSkinning can find the job. The buffer call above
        // has already waited for the earlier job, so overwriting its fence loses nothing.
        renderer.m_GeometryJobFence = AcquireGeometryJobFence(table);
        GfxBuffer* buffer = renderer.m_SkinnedVertexBuffer;
        const uint32_t size = buffer != nullptr ? static_cast<uint32_t>(buffer->GetBufferSize()) : 0u;
        entries.push_back(GeometryJobEntry{renderer.m_GeometryJobFence, job, buffer, 0, size, nullptr, 0, 0});
    }
    device.ScheduleGeometryJobs(&SkinPoseJobGeometryCallback, entries.data(), static_cast<int>(entries.size()));
}

// The transform-feedback inputs of a renderer's mesh in the skinning shader's
// location order (position, normal, bone indices, bone weights, tangent):
// Position, Normal and Tangent read in place from the mesh's stream 0, the
// influences from its skin buffer. Not gathered when the device could not
// write the skinned vertices in stream 0's own layout (packed or extra
// channels in it, bones per vertex other than 1, 2 or 4) or the mesh has no
// GPU buffers.
struct GPUSkinInputs
{
    // Filled from the front without gaps: a missing normal, weight or tangent input moves the
    // later ones down, and flags tells which vertex channels are present.
    SkinInputStream streams[5] = {};
    uint32_t count = 0;
    uint32_t flags = 0;
    GfxBuffer* source = nullptr;
};

namespace
{

bool IsFloatChannelInStream0(const VertexData& data, int channel, int dimension)
{
    const ChannelInfo& info = data.GetChannel(channel);
    return info.stream == 0 && info.format == kVertexFormatFloat && GetChannelDimension(info) == dimension;
}

// Position, Normal and Tangent as Float x 3, x 3, x 4 packed in channel order
// from offset 0 are the whole of stream 0: what the device captures back to
// back is then stream 0 itself, which the draw reads in its place.
bool CanGatherGPUSkinInputs(const Mesh& mesh, int bonesPerVertex)
{
    const VertexData& data = mesh.GetVertexData();
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
        return false;
    if (!data.HasChannel(kVertexChannelPosition) || !IsFloatChannelInStream0(data, kVertexChannelPosition, 3))
        return false;
    const bool normals = data.HasChannel(kVertexChannelNormal);
    const bool tangents = data.HasChannel(kVertexChannelTangent);
    if ((normals && !IsFloatChannelInStream0(data, kVertexChannelNormal, 3)) || (tangents && !IsFloatChannelInStream0(data, kVertexChannelTangent, 4)))
        return false;
    // Position, normal and tangent make 12 + 12 + 16 = 40 bytes; position and tangent make 28,
    // with the tangent at 12. A texture coordinate in the stream makes the stride larger than this
    // sum, and the renderer stays on the CPU.
    const uint32_t captured = 12u + (normals ? 12u : 0u) + (tangents ? 16u : 0u);
    return data.GetStream(0).stride == captured && data.GetChannel(kVertexChannelPosition).offset == 0 &&
           (!normals || data.GetChannel(kVertexChannelNormal).offset == 12) &&
           (!tangents || data.GetChannel(kVertexChannelTangent).offset == (normals ? 24 : 12));
}

bool GatherGPUSkinInputs(Mesh& mesh, int bonesPerVertex, GPUSkinInputs& out)
{
    constexpr uint32_t kPositions = 1, kNormals = 2, kTangents = 4;
    if (!CanGatherGPUSkinInputs(mesh, bonesPerVertex))
        return false;
    const VertexData& data = mesh.GetVertexData();
    const bool normals = data.HasChannel(kVertexChannelNormal);
    const bool tangents = data.HasChannel(kVertexChannelTangent);
    const uint32_t stride = data.GetStream(0).stride;
    MeshVertexStreams streams;
    const uint32_t channels =
        (1u << kVertexChannelPosition) | (normals ? 1u << kVertexChannelNormal : 0u) | (tangents ? 1u << kVertexChannelTangent : 0u);
    // Unlike the layout test, this needs the mesh's buffers on the device, so gathering can fail
    // for a mesh that SkinsOnGPU accepted.
    if (!mesh.SetupVertexStreams(streams, channels, nullptr, 0) || streams.streamCount == 0 || streams.streams[0].buffer == nullptr)
        return false;
    GfxBuffer* skin = mesh.GetSkinBuffer(bonesPerVertex);
    if (skin == nullptr)
        return false;
    GfxBuffer* vertices = streams.streams[0].buffer;
    // Influence records: one 32-bit index; two weights then two indices; four
    // weights then four indices.
    const uint32_t skinStride = bonesPerVertex == 1 ? 4u : bonesPerVertex == 2 ? 16u : 32u;
    // The weights come first in a record, so the indices start behind them: two 4-byte weights put
    // them at byte 8, four at byte 16.
    const uint32_t indexOffset = bonesPerVertex == 1 ? 0u : bonesPerVertex == 2 ? 8u : 16u;
    const auto input = [](GfxBuffer* buffer, uint32_t inputStride, uint32_t offset, int format)
    {
        SkinInputStream entry;
        entry.buffer = buffer;
        entry.stride = inputStride;
        entry.offset = static_cast<uint8_t>(offset);
        entry.format = static_cast<uint8_t>(format);
        return entry;
    };
    out = GPUSkinInputs();
    out.source = vertices;
    out.streams[out.count++] = input(vertices, stride, 0, kVertexFormatFloat);
    if (normals)
        out.streams[out.count++] = input(vertices, stride, 12, kVertexFormatFloat);
    out.streams[out.count++] = input(skin, skinStride, indexOffset, kVertexFormatSInt32);
    // A single bone carries the whole weight, so its records hold none and the tangent input
    // follows the indices directly.
    if (bonesPerVertex > 1)
        out.streams[out.count++] = input(skin, skinStride, 0, kVertexFormatFloat);
    if (tangents)
        out.streams[out.count++] = input(vertices, stride, normals ? 24 : 12, kVertexFormatFloat);
    out.flags = kPositions | (normals ? kNormals : 0u) | (tangents ? kTangents : 0u);
    return true;
}
} // namespace

// The choice has to be complete here: after a yes, SkinBatch and SkinNow do not go back to the CPU
// path, and a later failure leaves the renderer unskinned that time.
bool SkinnedMeshRenderer::SkinsOnGPU() const
{
    if (!IsGPUSkinningEnabled() || !CanSkinOnGPU() || m_CachedMesh == nullptr)
        return false;
    // Blend shapes and compute skinning on the device are not offered by any
    // device here; such renderers stay on the CPU.
    if (GetActiveBlendShapeCount() > 0 || (GetGraphicsCaps().gpuSkinningCaps & kSkinningCapsComputeSkinning) != 0)
        return false;
    Mesh& mesh = *m_CachedMesh;
    if (mesh.GetBindPoses().empty() || !mesh.HasBoneIndices() || !mesh.VerifyBoneIndices(GetBindPoseCount()))
        return false;
    return CanGatherGPUSkinInputs(mesh, GetBonesPerVertex(true));
}

// Makes a pose with one matrix per bind pose, or null without bind poses, memory or matrices. A
// job may still be writing the matrices on return; pose->fence tells when they are complete. The
// caller owns the pose until it passes it to UploadSkinPose or PrepareSkinOnGPU.
SkinPoseData* SkinnedMeshRenderer::PrepareGPUSkinPose()
{
    const int32_t count = GetBindPoseCount();
    if (count <= 0)
        return nullptr;
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SkinPoseData), 64);
    if (memory == nullptr)
        return nullptr;
    SkinPoseData* pose = new (memory) SkinPoseData(kMemTempJobAlloc);
    pose->bones.resize_uninitialized(static_cast<size_t>(count));
    if (!CalculateSkinMatrices(*this, pose->fence, pose->bones.data(), count, nullptr))
    {
        pose->Release();
        return nullptr;
    }
    return pose;
}

// Takes over the pose in every case: it is released on failure and left to the device call on
// success, so the caller must not release it.
bool SkinnedMeshRenderer::UploadSkinPose(SkinPoseData* pose, bool compute)
{
    if (pose == nullptr)
        return false;
    if (!HasGfxDevice())
    {
        pose->Release();
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    if (compute)
    {
        const uint64_t size = uint64_t{pose->bones.size()} * sizeof(Matrix4x4f);
        // The size follows the bone count: going from 20 to 30 bones changes it from 1280 to 1920
        // bytes and needs a new buffer. The null check after this relies on the release clearing
        // the pointer.
        if (m_ComputeSkinPoseBuffer != nullptr && m_ComputeSkinPoseBuffer->GetBufferSize() != size)
            ReleaseMeshGpuBuffer(device, m_ComputeSkinPoseBuffer);
        if (m_ComputeSkinPoseBuffer == nullptr)
        {
            GfxBufferDesc desc;
            desc.size = size;
            desc.stride = sizeof(Matrix4x4f);
            desc.target = kGfxBufferTargetComputeReadable;
            desc.computeBufferID = device.NextComputeBufferID();
            m_ComputeSkinPoseBuffer = device.CreateBuffer(desc);
            if (m_ComputeSkinPoseBuffer == nullptr)
            {
                // No buffer took the ID, so it has to be given back here.
                device.FreeComputeBufferID(desc.computeBufferID);
                ErrorString("Failed to create compute skin pose buffer!");
                pose->Release();
                return false;
            }
        }
        device.UpdateComputeSkinPoseBuffer(m_ComputeSkinPoseBuffer, pose);
        return true;
    }
    // Created without a size, so this buffer is kept for later uploads even when the bone count
    // changes.
    if (m_GPUSkinPoseBuffer == nullptr)
        m_GPUSkinPoseBuffer = device.CreateGPUSkinPoseBuffer();
    if (m_GPUSkinPoseBuffer == nullptr)
    {
        ErrorString("Failed to create GPU skin pose buffer!");
        pose->Release();
        return false;
    }
    device.UpdateSkinBonePoses(m_GPUSkinPoseBuffer, pose);
    return true;
}

// Does for one renderer the two steps that SkinBatch keeps apart. With last false, the request
// stays queued until a later one carries the flag.
bool SkinnedMeshRenderer::SkinOnGPU(SkinnedMeshRenderer& renderer, SkinPoseData* pose, bool last)
{
    GPUSkinInputs inputs;
    if (!PrepareSkinOnGPU(renderer, pose, inputs))
        return false;
    QueueSkinOnGPU(renderer, inputs, last);
    return true;
}

// Does the steps that can fail, so that SkinBatch knows who is ready before it queues anything.
// The pose is used up on success and on failure. A null pose means that the one uploaded earlier
// is used again, which succeeds only if its buffer exists.
bool SkinnedMeshRenderer::PrepareSkinOnGPU(SkinnedMeshRenderer& renderer, SkinPoseData* pose, GPUSkinInputs& inputs)
{
    Mesh* mesh = renderer.m_CachedMesh;
    const int bonesPerVertex = renderer.GetBonesPerVertex(true);
    if (mesh == nullptr || !HasGfxDevice() || !GatherGPUSkinInputs(*mesh, bonesPerVertex, inputs))
    {
        if (pose != nullptr)
            pose->Release();
        return false;
    }
    renderer.CreateSkinnedVertexBuffer(kSkinBufferGpuBones);
    if (renderer.m_SkinnedVertexBuffer == nullptr)
    {
        if (pose != nullptr)
            pose->Release();
        return false;
    }
    // UploadSkinPose has already released the pose when it fails; releasing it here too would drop
    // it twice.
    if (pose != nullptr && !renderer.UploadSkinPose(pose, false))
        return false;
    return renderer.m_GPUSkinPoseBuffer != nullptr;
}

void SkinnedMeshRenderer::QueueSkinOnGPU(SkinnedMeshRenderer& renderer, const GPUSkinInputs& inputs, bool last)
{
    // Nothing is checked here: the inputs and both buffers must come from a successful
    // PrepareSkinOnGPU for the same renderer. The bone count is asked for again, so mesh and
    // quality must not change in between.
    GetGfxDevice().SkinWithTransformFeedback(inputs.streams, inputs.count, renderer.m_GPUSkinPoseBuffer, inputs.source, 0,
                                             static_cast<uint32_t>(renderer.GetBonesPerVertex(true)), renderer.m_SkinnedVertexBuffer,
                                             inputs.flags, last);
}

void SkinnedMeshRenderer::SkinBatch(int mode, SkinnedMeshRenderer* const* renderers, size_t count)
{
    // The work runs in two rounds: the loop below prepares poses and records and so starts their
    // matrix jobs, and only then do uploads and device requests follow. A renderer that cannot be
    // prepared is left out without stopping the rest.
    if (mode == 0 || count == 0)
        return;
    dynamic_array<SkinPoseJob*> jobs(kMemTempAlloc);
    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    dynamic_array<SkinnedMeshRenderer*> onGPU(kMemTempAlloc);
    dynamic_array<SkinPoseData*> poses(kMemTempAlloc);
    jobs.reserve(count);
    skinned.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer& renderer = *renderers[i];
        if (renderer.SkinsOnGPU())
        {
            // A renderer whose matrices cannot be had is dropped this frame.
            if (SkinPoseData* pose = renderer.PrepareGPUSkinPose())
            {
                onGPU.push_back(&renderer);
                poses.push_back(pose);
            }
            continue;
        }
        SkinPoseJob* job = PrepareSkinJob(renderer, nullptr);
        if (job == nullptr)
            continue;
        job->releaseAfterRun = 1;
        jobs.push_back(job);
        // Added together with its record, so equal indices match even though skipped renderers
        // leave gaps in the input.
        skinned.push_back(&renderer);
    }
    // The device runs its queued requests with the one flagged last, so that
    // flag goes to the last renderer that is ready to be queued: one that
    // fails on the way must not leave the others waiting for the next batch.
    dynamic_array<SkinnedMeshRenderer*> ready(kMemTempAlloc);
    dynamic_array<GPUSkinInputs> inputs(kMemTempAlloc);
    ready.reserve(onGPU.size());
    inputs.reserve(onGPU.size());
    for (size_t i = 0; i < onGPU.size(); ++i)
    {
        GPUSkinInputs gathered;
        if (!PrepareSkinOnGPU(*onGPU[i], poses[i], gathered))
            continue;
        ready.push_back(onGPU[i]);
        inputs.push_back(gathered);
    }
    // With three ready renderers the flag is true for index 2 alone; with none ready nothing is
    // queued.
    for (size_t i = 0; i < ready.size(); ++i)
        QueueSkinOnGPU(*ready[i], inputs[i], i + 1 == ready.size());
    ScheduleSkinOnDevice(jobs.data(), skinned.data(), jobs.size());
}

// Skins one renderer outside a batch. True means that the work was handed over, not that it is
// finished: on a threaded device the CPU path may run on until WaitForSkinning.
bool SkinnedMeshRenderer::SkinNow()
{
    if (SkinsOnGPU())
    {
        SkinPoseData* pose = PrepareGPUSkinPose();
        return pose != nullptr && SkinOnGPU(*this, pose, true);
    }
    SkinPoseJob* job = PrepareSkinJob(*this, nullptr);
    if (job == nullptr)
        return false;
    SkinnedMeshRenderer* self = this;
    ScheduleSkinOnDevice(&job, &self, 1);
    return true;
}

// Returns the node's index, or 0xFFFFFFFF when there is nothing to draw. Pending mesh changes are
// uploaded before skinning, because the GPU path reads the mesh's buffers, and geometry jobs are
// waited for before the node takes the skinned buffer.
uint32_t SkinnedMeshRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return 0xFFFFFFFF;
    if (mesh->GetDirtyFlags() != 0)
        mesh->UploadMeshData();
    if (m_NeedsSkinning != 0 || m_SkinnedVertexBuffer == nullptr)
    {
        const bool started = SkinNow();
        // Cleared even after a failure, so the renderer is tried again here only when it is
        // flagged anew or still has no vertex buffer.
        m_NeedsSkinning = 0;
        if (!started)
            return 0xFFFFFFFF;
    }
    WaitForSkinning();
    const uint32_t index = Super::FillRenderNode(queue, context);
    if (index == 0xFFFFFFFF)
        return index;
    RenderNode& node = queue.GetNode(index);
    node.geometryID = static_cast<int32_t>(mesh->GetMeshId());
    node.rendererFlags = (node.rendererFlags & ~kRenderNodeLastFrameVerticesBit) | (m_SkinnedMotionVectors != 0 ? kRenderNodeLastFrameVerticesBit : 0u);
    // Cleared before the allocation, so that a node whose record cannot be allocated keeps a valid
    // index but has no draw or clean-up callback to run on missing data.
    node.typeData = nullptr;
    node.drawCallback = nullptr;
    node.secondDrawCallback = nullptr;
    node.multiDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    void* memory = context.allocator != nullptr ? context.allocator->Allocate(sizeof(MeshDrawData)) : nullptr;
    if (memory == nullptr)
        return index;
    MeshDrawData* record = new (memory) MeshDrawData();
    Mesh::AcquireDrawData(*record, *mesh, nullptr, m_SkinnedVertexBuffer, m_PreviousSkinnedVertexBuffer);
    node.typeData = record;
    node.drawCallback = &DrawSkinnedMeshNode;
    node.secondDrawCallback = &DrawSkinnedMeshNodeWithPrevious;
    // Set only together with a filled record, since it is there to give back what the record
    // acquired.
    node.cleanupCallback = &MeshNodeRelease;
    return index;
}

// Carries the bones' boxes through boneMatrices and joins them into one box, in the space those
// matrices lead to: world or root, as the caller chose. Returns false and leaves out untouched
// when the mesh's indices do not fit count, too few boxes are cached or no bone has a box.
bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f* boneMatrices, int32_t count, AABB& out)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || !mesh->VerifyBoneIndices(count))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = mesh->GetCachedBonesBounds();
    if (boxes.size() < static_cast<size_t>(count))
        return false;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Inverted infinite limits let the first box set the result without a special case; the flag
    // below keeps them from being returned.
    Vector3f min(kInfinity, kInfinity, kInfinity);
    Vector3f max(-kInfinity, -kInfinity, -kInfinity);
    bool any = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const MinMaxAABB& box = boxes[static_cast<size_t>(i)];
        if (IsEmptyBoneBounds(box))
            continue;
        const AABB world = TransformAABB(AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f), boneMatrices[i]);
        min = Min(min, world.GetMin());
        max = Max(max, world.GetMax());
        any = true;
    }
    if (!any)
        return false;
    // Stored as centre and half size: limits of -1 and 3 give centre 1 and extent 2.
    out = AABB((min + max) * 0.5f, (max - min) * 0.5f);
    return true;
}

bool SkinnedMeshRenderer::CalculateRootSpaceBounds(AABB& out)
{
    const int32_t count = GetBindPoseCount();
    const SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    if (count <= 0 || manager == nullptr)
        return false;
    BoneMatrixScratch matrices(count);
    // This inverse keeps the scale, unlike the one for skinning: the box is meant for the root's
    // own scaled space, and UpdateTransformInfo applies the full root matrix to it.
    const Matrix4x4f base = GetRootBoneTransform().GetWorldToLocalMatrix();
    // No bind poses are passed, because the cached boxes are already in their bone's space; the
    // matrices need only lead from bone to root.
    if (!manager->CalculateSkinMatrices(*this, base, nullptr, matrices.Get(), count))
        return false;
    return CalculateBoneBounds(matrices.Get(), count, out);
}

void SkinnedMeshRenderer::RefreshDirtyLocalBounds()
{
    if (m_DirtyAABB == 0)
        return;
    if (m_CachedMesh == nullptr || m_CachedMesh->HasBoneIndices())
    {
        AABB bounds;
        // Without a mesh the calculation fails too and gives the zero box. The flag is cleared
        // either way, so a failure is not retried until the box is marked dirty again.
        m_AABB = CalculateRootSpaceBounds(bounds) ? bounds : AABB::zero;
    }
    else
        m_AABB = m_CachedMesh->GetLocalAABB();
    m_DirtyAABB = 0;
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        manager->SetLocalAABB(*this, m_AABB);
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_RendererData.transformInfo;
    Transform& root = GetRootBoneTransform();
    Vector3f position;
    Quaternionf rotation;
    root.GetPositionAndRotation(position, rotation);
    const uint8_t type = root.GetTransformType();
    const Matrix4x4f full = root.GetLocalToWorldMatrix();
    const bool skinned = m_CachedMesh == nullptr || m_CachedMesh->HasBoneIndices();
    bool droppedScale = false;
    if (skinned || type == 0)
    {
        // Skinned vertices already contain the scale, so the matrix leaves it out. The mirroring
        // bit is kept, because an odd number of negative scales still reverses the winding of the
        // triangles.
        info.worldMatrix.SetTranslateRotate(position, rotation);
        info.transformType = type & kOddNegativeScaleTransform;
        droppedScale = type != 0;
    }
    else
    {
        info.worldMatrix = full;
        info.transformType = type;
    }
    if (GetBonesPerVertex(true) != 1)
        info.transformType |= kNonUniformScaleTransform;

    if (m_UpdateWhenOffscreen != 0 && skinned && m_CachedMesh != nullptr)
    {
        const int32_t count = GetBindPoseCount();
        const SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
        if (count > 0 && manager != nullptr)
        {
            BoneMatrixScratch matrices(count);
            AABB world;
            // These matrices lead to world space, so the box is final as it comes and the local
            // box is derived back from it. If either step fails, both boxes keep their earlier
            // values.
            if (manager->CalculateBoneWorldMatrices(*this, matrices.Get(), count) && CalculateBoneBounds(matrices.Get(), count, world))
            {
                info.worldAABB = world;
                Matrix4x4f inverse;
                Matrix4x4f::InvertFull(full, inverse);
                info.localAABB = TransformAABB(world, inverse);
            }
        }
        // m_AABB plays no part in this mode, so a pending refresh stays pending until the mode is
        // switched off.
        return;
    }
    RefreshDirtyLocalBounds();
    info.localAABB = m_AABB;
    if (type == 0)
    {
        Matrix4x4f rotationPosition;
        rotationPosition.SetTranslateRotate(position, rotation);
        info.worldAABB = TransformAABB(m_AABB, rotationPosition);
    }
    else
        info.worldAABB = TransformAABB(m_AABB, full);
    if (droppedScale)
    {
        // m_AABB is in the root's scaled space but the world matrix has no scale, so the scale
        // moves into the local box. With a uniform root scale of 2, an extent of 1 becomes 2.
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(info.worldMatrix, inverse);
        info.localAABB = TransformAABB(m_AABB, inverse * full);
    }
}

void SkinnedMeshRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMesh, &SkinnedOnMeshChanged);
    handler.RegisterMessageCallback(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMeshDelete, &SkinnedOnMeshDeleted, TypeOf<Mesh>());
    RegisterFieldRenaming("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterFieldRenaming("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    // From here on the manager exists; the null checks throughout this class cover the time before
    // this call and after CleanupClass.
    SkinnedMeshRendererManager::StaticInitialize();
    RegisterBlendshapePropertyBinding();
}

void SkinnedMeshRenderer::CleanupClass()
{
    // Undone in the reverse order of InitializeClass, so the binding is gone before the manager
    // is.
    UnregisterBlendshapePropertyBinding();
    SkinnedMeshRendererManager::StaticDestroy();
}
