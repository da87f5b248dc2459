/*
 * Renders a camera's motion texture: a full-screen pass writes the motion the camera itself
 * causes, then objects with motion of their own are drawn over it in chunks.
 * RenderCameraMotionVectors drives this by checking support, collecting the current and previous
 * view-projections, binding the target, drawing, and finally publishing the texture to later
 * passes. Object entries are built on the calling thread, sorted by a job, and read by the chunks
 * behind the sort's fence, so they must not change after that. The motion material is shared
 * between calls until CleanupMotionVectorMaterial deletes it. Storing the current view-projections
 * on the camera comes last, because the previous ones have to be read first.
 */
#include "Runtime/Camera/RenderLoops/Forward/MotionVectorPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
constexpr int32_t kLightModeMotionVectors = 12;
constexpr uint32_t kRendererFlagLastPositions = 1u << 9;
// The motion mode sits in the two bits above bit 9: flags of 0x800 give (0x800 >> 10) & 3 = 2.
constexpr int kRendererFlagMotionShift = 10;
constexpr uint32_t kDepthTextureModeDepth = 1u;
constexpr uint32_t kDepthTextureModeMotion = 4u;
constexpr int32_t kMotionFormat = 46; // two 16-bit float channels
constexpr int32_t kMotionTextureFormat = 13;
// The full-screen draw uses pass index 1 or 2, so the shader needs at least three passes.
constexpr int32_t kRequiredMotionPasses = 3;
constexpr int kMinimumEntriesPerChunk = 128;
// An absolute tolerance for a single matrix element, so for the translation elements it is a
// distance in world units.
constexpr float kMovedThreshold = 1e-5f;

// Filled in by CheckCustomRenderPathShader, which receives it as an argument, and null until that
// has succeeded.
Material* s_MotionMaterial = nullptr;

struct MotionNames
{
    FastPropertyName hasLastPositionData{"_HasLastPositionData"};
    FastPropertyName forceNoMotion{"_ForceNoMotion"};
    FastPropertyName previousM{"_PreviousM"};
    FastPropertyName previousVP{"_PreviousVP"};
    FastPropertyName nonJitteredVP{"_NonJitteredVP"};
    FastPropertyName stereoPreviousVP{"_StereoPreviousVP"};
    FastPropertyName stereoNonJitteredVP{"_StereoNonJitteredVP"};
    FastPropertyName depthBias{"_MotionVectorDepthBias"};
};

// Built once on first use. RenderCameraMotionVectors calls this before it starts the chunks, which
// then read the same object from their own threads.
const MotionNames& Names()
{
    static const MotionNames names;
    return names;
}

const TexturePropertyNames& MotionTextureNames()
{
    static const TexturePropertyNames names("_CameraMotionVectorsTexture");
    return names;
}

uint32_t ModeOf(const RenderNode& node)
{
    return (node.rendererFlags >> kRendererFlagMotionShift) & 3u;
}

bool Moved(const RenderNode& node, int32_t frame)
{
    if (node.transformFrame != frame)
        return false;
    for (int i = 0; i < 16; ++i)
        if (std::fabs(node.worldMatrix.m_Data[i] - node.previousWorldMatrix.m_Data[i]) > kMovedThreshold)
            return true;
    return false;
}

// The first pass of light mode 12 of the shader's active subshader.
Prismal::Pass* FindMotionPass(Shader* shader, int32_t& passIndex)
{
    // Set before the first return, so a null result comes with an index of -1.
    passIndex = -1;
    Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return nullptr;
    const int32_t active = shader->GetActiveSubShaderIndex();
    // The active index has to be checked before GetSubShader is called with it.
    if (active < 0 || active >= parsed->GetSubShaderCount())
        return nullptr;
    Prismal::SubShader& subShader = parsed->GetSubShader(active);
    for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        if (subShader.GetPass(p).GetLightModeIndex() == kLightModeMotionVectors)
        {
            passIndex = p;
            return &subShader.GetPass(p);
        }
    return nullptr;
}

// A missing shader, one without parsed data and one without a valid active subshader all give 0,
// which fails the caller's test for the required number of passes.
int32_t ActivePassCount(Shader* shader)
{
    Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return 0;
    const int32_t active = shader->GetActiveSubShaderIndex();
    return active >= 0 && active < parsed->GetSubShaderCount() ? parsed->GetSubShader(active).GetPassCount() : 0;
}

// Copying the bytes is the well-defined way to read a float's bits; a pointer cast would break the
// aliasing rules.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t SubMeshOf(const RenderObjectData& object)
{
    return object.subMeshIndex;
}

// The entries, the copied opaque list and the motion material's data (one
// reference held) the chunks read.
class MotionVectorRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    // The chunks can run after the caller has moved on, so the loop holds a reference to the
    // context from here until its destructor.
    MotionVectorRenderLoop(MemLabelId label, RenderLoopContext& context) : GfxDeviceAsyncCommand::Arg(label), loopContext(&context)
    {
        context.AddRef();
    }
    ~MotionVectorRenderLoop() override
    {
        if (motionMaterial != nullptr)
            motionMaterial->Release();
        loopContext->Release();
    }

    RenderLoopContext* loopContext;
    // Entries refer to this list by index, so it must keep its order once they are built; the sort
    // moves the entries and leaves the objects in place.
    dynamic_array<RenderObjectData> objects{kMemTempJobAlloc};
    dynamic_array<MotionVectorEntry> entries{kMemTempJobAlloc};
    // Null when the material gave no data. The entry list then stays empty, so no chunk reads it.
    SharedMaterialData* motionMaterial = nullptr;
    bool singlePassStereo = false;
    float depthBias = 0.0f;
};

// Each chunk has its own copy of the caller's keywords and properties, so chunks on different
// threads share no mutable shader state. It covers the entries from first up to, but not
// including, end.
class MotionVectorRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit MotionVectorRenderLoopScratch(MemLabelId label) : GfxDeviceAsyncCommand::ArgScratch(label), properties(label) {}
    void ThreadedCleanup() override {}

    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    uint32_t first = 0;
    uint32_t end = 0;
};

void SortMotionJob(void* data)
{
    MotionVectorRenderLoop& loop = *static_cast<MotionVectorRenderLoop*>(data);
    SortMotionVectorEntries(loop.entries, loop.objects);
}

// Draws one range of the sorted entries. The loop is const here because several chunks read it at
// the same time; what changes is kept in the scratch and in the local pass context.
void RenderMotionChunk(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argLoop)
{
    MotionVectorRenderLoopScratch& scratch = *static_cast<MotionVectorRenderLoopScratch*>(argScratch);
    const MotionVectorRenderLoop& loop = *static_cast<const MotionVectorRenderLoop*>(argLoop);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    const MotionNames& names = Names();
    // Per-object values are written into this local context, so they do not leak into the caller's
    // shared one.
    ShaderPassContext keywordState(kMemTempJobAlloc);
    keywordState.keywords = scratch.keywords;
    keywordState.properties.CopyFrom(scratch.properties);
    const RenderNodeQueue& queue = *loop.loopContext->nodeQueue;
    RenderLoopBatcher batcher(keywordState, queue, false, false, true);
    for (uint32_t i = scratch.first; i < scratch.end; ++i)
    {
        const MotionVectorEntry& entry = loop.entries[i];
        const RenderObjectData& object = loop.objects[entry.objectIndex];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        if (entry.materialData == nullptr || entry.pass == nullptr)
            continue;
        SetLODFadeDirect(device, keywordState.keywords, node.lodFade);
        // A transform with an odd number of negative scales mirrors the mesh and reverses the
        // winding of its triangles, so culling has to be told per object.
        SetOddNegativeScale(device, (node.transformType & 4u) != 0);
        ShaderPropertySheet& sheet = keywordState.properties;
        sheet.SetFloat(names.hasLastPositionData, 0, (node.rendererFlags & kRendererFlagLastPositions) != 0 ? 1.0f : 0.0f);
        sheet.SetFloat(names.forceNoMotion, 0, ModeOf(node) == kMotionVectorsForceNoMotion ? 1.0f : 0.0f);
        sheet.SetFloat(names.depthBias, 0, loop.depthBias);
        // The stereo and mono matrices are alternatives: RenderCameraMotionVectors computes the
        // pair that matches this flag and leaves the other at its initial values.
        if (loop.singlePassStereo)
        {
            sheet.SetArray(names.stereoNonJitteredVP, kShaderPropMatrix, entry.stereoNonJitteredViewProjection, 2);
            sheet.SetArray(names.stereoPreviousVP, kShaderPropMatrix, entry.stereoPreviousViewProjection, 2);
        }
        else
        {
            sheet.SetMatrix(names.nonJitteredVP, entry.nonJitteredViewProjection, 0);
            sheet.SetMatrix(names.previousVP, entry.previousViewProjection, 0);
        }
        sheet.SetMatrix(names.previousM, entry.previousModel, 0);
        // Called once the sheet is complete and before the draw is added, so an observer sees the
        // values this draw will use.
        if (GetMotionVectorDrawServices().observe != nullptr)
            GetMotionVectorDrawServices().observe(object, sheet);
        batcher.AddDrawWithPass(keywordState, *entry.materialData, entry.shader, *entry.pass, entry.passIndex, object.nodeIndex,
                                SubMeshOf(object), false);
    }
    // The batcher can still be holding draws when the range ends, and these have to go out before
    // it and the local context are destroyed.
    batcher.Flush();
}

// The chunks after the sort's fence; the scratches and the loop go by
// reference count once the device has run them.
void RunMotionLoop(MotionVectorRenderLoop* loop, ShaderPassContext& passContext)
{
    JobFence sortFence;
    ScheduleJob(sortFence, &SortMotionJob, loop);
    GfxDevice& device = GetGfxDevice();
    JobQueue* jobs = GetJobQueue();
    // At least 1, so the division below is defined without a job queue or worker threads.
    const uint32_t workers = static_cast<uint32_t>(std::max(1, jobs != nullptr ? jobs->GetWorkerThreadCount() : 1));
    const uint32_t total = static_cast<uint32_t>(loop->entries.size());
    // The added 1 keeps a remainder from spilling into an extra chunk: 1000 entries on 4 workers
    // give 251 per chunk and four chunks, the last with 247. Short lists are held to the minimum:
    // 300 entries give chunks of 128, 128 and 44.
    const uint32_t perChunk = std::max<uint32_t>(kMinimumEntriesPerChunk, total / workers + 1);
    dynamic_array<MotionVectorRenderLoopScratch*> scratches(kMemTempAlloc);
    for (uint32_t start = 0; start < total; start += perChunk)
    {
        void* memory =
            VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(MotionVectorRenderLoopScratch), alignof(MotionVectorRenderLoopScratch));
        if (memory == nullptr)
            break;
        MotionVectorRenderLoopScratch* scratch = new (memory) MotionVectorRenderLoopScratch(kMemTempJobAlloc);
        // Copied on the calling thread, so later changes to the shared pass context do not reach
        // the chunk.
        scratch->keywords = passContext.keywords;
        scratch->properties.CopyFrom(passContext.properties);
        scratch->first = start;
        scratch->end = std::min(total, start + perChunk);
        scratches.push_back(scratch);
    }
    if (!scratches.empty())
        device.ExecuteAsyncCommands(static_cast<int>(scratches.size()), &RenderMotionChunk,
                                    reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches.data()), loop, sortFence);
    // Also needed when no chunk was made: the sort job works on a bare pointer to the loop, which
    // must not be released while the job runs.
    SyncFence(sortFence);
    for (MotionVectorRenderLoopScratch* scratch : scratches)
        scratch->Release();
    device.ReleaseThreadSharedObject(loop);
}

// Null stands for every reason not to render: no graphics settings, the built-in shader switched
// off, no shader assigned, or one that is not supported.
Shader* MotionShaderIfUsable()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    if (setting.mode == BuiltinShaderSettings::kModeDisabled)
        return nullptr;
    Shader* shader = setting.shader.Get();
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// Adapts the pass to the service's signature; the culling results are not needed, because the
// objects come from the context's opaque list.
void RenderMotionVectorsService(RenderLoopContext& context, CullResults&)
{
    RenderCameraMotionVectors(context);
}
} // namespace

bool IsMotionVectorsSupported()
{
    return MotionShaderIfUsable() != nullptr &&
           GetGraphicsCaps().IsFormatSupported(static_cast<GraphicsFormat>(kMotionFormat), kUsageRender);
}

// Eyes 0 and 1 choose the stereo matrices, and any other value, such as the 2 passed by
// RenderCameraMotionVectors, chooses the mono ones.
Matrix4x4f CalculateNonJitteredViewProjection(const RenderLoopCameraData& camera, int eye)
{
    const bool stereoEye = eye == 0 || eye == 1;
    Matrix4x4f projection = stereoEye ? camera.stereoNonJitteredProjection[eye] : camera.nonJitteredProjection;
    // Graphics APIs differ in clip depth range and orientation, so the projection is converted
    // before it is multiplied. Without a device it is used as it stands.
    if (HasGfxDevice())
        GetGfxDevice().ConvertToDeviceProjection(projection);
    // With the projection on the left, a point is taken into view space first and then projected.
    return projection * (stereoEye ? camera.stereoView[eye] : camera.worldToCamera);
}

// Appends an entry for each object that the full-screen pass cannot cover on its own. The entries
// keep pointers to the materials, shaders and passes, so these have to outlive the chunks. The out
// list is not cleared first.
void BuildMotionVectorEntries(const RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, int32_t frame,
                              const MotionVectorMatrices& matrices, const SharedMaterialData& motionMaterial, Shader* motionShader,
                              Prismal::Pass* motionPass, int32_t motionPassIndex, dynamic_array<MotionVectorEntry>& out)
{
    for (uint32_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& object = objects[i];
        const RenderNode& node = context.nodeQueue->GetNode(object.nodeIndex);
        const uint32_t mode = ModeOf(node);
        // These objects are meant to show just the camera's motion, which the full-screen pass has
        // already written.
        if (mode == kMotionVectorsCamera)
            continue;
        // Bit 0 is a separate flag and the material slot lies above it: a value of 7 means slot 3
        // with the flag set.
        const int32_t slot = object.slotAndFlag >> 1;
        // A slot beyond the node's materials gives no material, and the object can then be drawn
        // with the motion material alone.
        const SharedMaterialData* material =
            node.materials != nullptr && slot < node.materialCount ? node.materials[slot].sharedMaterialData : nullptr;
        int32_t ownIndex = -1;
        Prismal::Pass* own = material != nullptr ? FindMotionPass(object.shader, ownIndex) : nullptr;
        // An object is drawn if it has last positions, moved this frame, brings its own motion
        // pass, or must show no motion. The last kind has to be drawn because the full-screen pass
        // has already put camera motion at its pixels.
        const bool drawn = (node.rendererFlags & kRendererFlagLastPositions) != 0 || Moved(node, frame) || own != nullptr ||
                           mode == kMotionVectorsForceNoMotion;
        if (!drawn)
            continue;
        MotionVectorEntry entry;
        // Material data, shader, pass and index are chosen by the same test, so an entry never
        // mixes the object's own pass with the motion material's data.
        entry.materialData = own != nullptr ? material : &motionMaterial;
        entry.shader = own != nullptr ? object.shader : motionShader;
        entry.pass = own != nullptr ? own : motionPass;
        entry.passIndex = own != nullptr ? ownIndex : motionPassIndex;
        entry.objectIndex = i;
        entry.previousViewProjection = matrices.previousViewProjection;
        entry.previousModel = node.previousWorldMatrix;
        entry.nonJitteredViewProjection = matrices.nonJitteredViewProjection;
        // Both the stereo and the mono matrices are copied whatever the mode; the chunk decides
        // which to read.
        for (int eye = 0; eye < 2; ++eye)
        {
            entry.stereoPreviousViewProjection[eye] = matrices.stereoPreviousViewProjection[eye];
            entry.stereoNonJitteredViewProjection[eye] = matrices.stereoNonJitteredViewProjection[eye];
        }
        out.push_back(entry);
    }
}

void SortMotionVectorEntries(dynamic_array<MotionVectorEntry>& entries, const dynamic_array<RenderObjectData>& objects)
{
    // Falling back to the object index at the end gives distinct entries a definite order.
    // std::sort is not stable, so without it equal objects could change places between runs.
    std::sort(entries.begin(), entries.end(),
              [&objects](const MotionVectorEntry& left, const MotionVectorEntry& right)
              {
                  const RenderObjectData& a = objects[left.objectIndex];
                  const RenderObjectData& b = objects[right.objectIndex];
                  if (a.sortingKey != b.sortingKey)
                      return a.sortingKey < b.sortingKey;
                  if (a.queue != b.queue)
                      return a.queue < b.queue;
                  // The top eight bits of a float hold the sign and the upper seven exponent bits,
                  // so this compares distance in coarse steps of a factor of four. Distances from
                  // 2 up to just below 8 give 0x40 and share a step, while 8 gives 0x41. Within a
                  // step, batching counts for more than exact distance.
                  const uint32_t highA = FloatBits(a.distance) >> 24, highB = FloatBits(b.distance) >> 24;
                  if (highA != highB)
                      return highA < highB;
                  // The larger batch word goes first, and objects with equal words end up next to
                  // each other, where the batcher can join them.
                  if (a.batchWord != b.batchWord)
                      return a.batchWord > b.batchWord;
                  // Within a batch word the farther object comes first, the reverse of the coarse
                  // order above.
                  if (a.distance > b.distance)
                      return true;
                  if (b.distance > a.distance)
                      return false;
                  return left.objectIndex < right.objectIndex;
              });
}

// Every early return comes before the motion target is bound and before the view-projections are
// stored, so a skipped frame leaves the active target and the camera's previous matrices to stand.
void RenderCameraMotionVectors(RenderLoopContext& context)
{
    Camera& camera = *context.camera;
    const uint32_t depthMode = camera.GetDepthTextureMode();
    // Both depth texture bits are required: a mode of 5 passes, and 4 alone does not.
    if ((depthMode & kDepthTextureModeDepth) == 0 || (depthMode & kDepthTextureModeMotion) == 0 || !HasGfxDevice() ||
        !IsMotionVectorsSupported())
        return;
    Shader* shader = MotionShaderIfUsable();
    // Not tested for null below, because IsMotionVectorsSupported has just succeeded and that
    // needs the settings to exist.
    GraphicsSettings* settings = GetGraphicsSettings();
    if (ActivePassCount(shader) < kRequiredMotionPasses ||
        CheckCustomRenderPathShader(settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).shader, s_MotionMaterial,
                                    kRequiredMotionPasses) == nullptr ||
        s_MotionMaterial == nullptr)
        return;
    // The pass is looked up in the material's own shader, so that the pass, its index and the
    // material data given to the entries belong together.
    Shader* motionShader = s_MotionMaterial->GetShader();
    int32_t motionPassIndex = -1;
    Prismal::Pass* motionPass = FindMotionPass(motionShader, motionPassIndex);
    if (motionPass == nullptr)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
    if (stack == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();

    // This frame's matrices.
    MotionVectorMatrices matrices;
    matrices.singlePassStereo = device.GetSinglePassStereo() != 0 && camera.IsRenderingStereoTarget();
    // The value 2 stands for no stereo eye. Otherwise the device's active eye is clamped to 0 or
    // 1, as it indexes two-element arrays.
    const int activeEye = camera.IsRenderingStereoTarget() ? std::clamp(device.GetStereoState().GetActiveEye(), 0, 1) : 2;
    if (matrices.singlePassStereo)
        for (int eye = 0; eye < 2; ++eye)
        {
            matrices.stereoPreviousViewProjection[eye] = camera.GetPreviousStereoViewProjection(eye);
            matrices.stereoNonJitteredViewProjection[eye] = CalculateNonJitteredViewProjection(context.cameraData, eye);
        }
    else if (activeEye != 2)
    {
        matrices.previousViewProjection = camera.GetPreviousStereoViewProjection(activeEye);
        matrices.nonJitteredViewProjection = CalculateNonJitteredViewProjection(context.cameraData, activeEye);
    }
    else
    {
        matrices.previousViewProjection = camera.GetPreviousViewProjection();
        matrices.nonJitteredViewProjection = CalculateNonJitteredViewProjection(context.cameraData, 2);
    }

    // The target: the motion texture with its own depth, or sharing the
    // camera target's.
    RenderTexture* cameraTarget = camera.GetCurrentTargetTexture();
    // Depth can be shared only with a target that exists and is not multisampled, since colour and
    // depth surfaces bound together need matching sample counts. A target with 4 samples therefore
    // makes the motion texture bring its own depth.
    const bool ownDepth = cameraTarget == nullptr || cameraTarget->GetAntiAliasing() >= 2;
    RenderTexture* motion = GetBuiltinTempTexture(*stack, kBuiltinTempMotionVectors, -1, -1,
                                                  ownDepth ? kDepthFormat24Stencil8 : kDepthFormatNone, kMotionTextureFormat, 1, 0, 1);
    if (motion == nullptr || !motion->Create())
        return;
    const bool explicitBuffers = camera.GetTargetColorBufferCount() > 0 && camera.GetTargetColorBuffer(0) != nullptr;
    RenderSurfaceBase* savedDepth = explicitBuffers ? camera.GetTargetDepthBuffer() : nullptr;
    // Explicit buffers come first, then the motion texture's own depth. The last choice can use
    // cameraTarget without a test, because ownDepth is true whenever that is null.
    RenderSurfaceBase* depth = explicitBuffers ? savedDepth : ownDepth ? motion->GetDepthSurface() : cameraTarget->GetDepthSurface();
    RenderSurfaceBase* color = motion->GetColorSurface();
    RenderTexture::SetActiveMultiple(1, &color, depth, motion, 0, -1, 0, 0);

    // The camera's own motion over the whole screen.
    const MotionNames& names = Names();
    {
        // The full-screen draw replaces the device's matrices. They are restored before the
        // objects draw, which need the camera's matrices again.
        DeviceMatricesState savedMatrices;
        SaveDeviceMatrices(device, savedMatrices);
        LoadFullScreenOrtho(device, -1.0f, context.cameraData.farClip);
        if (matrices.singlePassStereo)
        {
            s_MotionMaterial->SetMatrixArray(names.stereoPreviousVP, matrices.stereoPreviousViewProjection, 2);
            s_MotionMaterial->SetMatrixArray(names.stereoNonJitteredVP, matrices.stereoNonJitteredViewProjection, 2);
        }
        else
        {
            s_MotionMaterial->SetMatrix(names.previousVP, matrices.previousViewProjection);
            s_MotionMaterial->SetMatrix(names.nonJitteredVP, matrices.nonJitteredViewProjection);
        }
        ShaderPassContext& passContext = GetSharedShaderPassContext();
        // Pass 2 goes with the texture's own depth and pass 1 with the shared one. A result of
        // 0xFFFFFFFF means the pass could not be set, and the quad is then not drawn.
        const uint32_t channels = s_MotionMaterial->SetPass(ownDepth ? 2 : 1, passContext);
        if (channels != 0xFFFFFFFFu && DrawFullScreenQuadBegin(device, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f)))
            DrawFullScreenQuadEnd(device, channels);
        RestoreDeviceMatrices(device, savedMatrices);
    }

    // The objects that moved, on jobs.
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(MotionVectorRenderLoop), alignof(MotionVectorRenderLoop));
    // If the allocation fails the object draws are left out, and the camera motion already drawn
    // is still published below.
    if (memory != nullptr)
    {
        MotionVectorRenderLoop* loop = new (memory) MotionVectorRenderLoop(kMemTempJobAlloc, context);
        loop->objects = context.opaqueObjects;
        // An object yields at most one entry, so this is enough for the whole build.
        loop->entries.reserve(loop->objects.size());
        // Takes a reference that the loop's destructor gives back.
        loop->motionMaterial = s_MotionMaterial->AcquireSharedMaterialDataBuilt();
        loop->singlePassStereo = matrices.singlePassStereo;
        const BuildSettings* build = GetBuildSettingsPtr();
        // Towards the viewer: a smaller clip depth, or a larger one where depth
        // runs reversed.
        const float towardsViewer = GetGraphicsCaps().usesReverseZ ? 0.001f : -0.001f;
        // The bias is 0 unless dynamic batching is enabled in the build settings.
        loop->depthBias = build != nullptr && build->GetEnableDynamicBatching() ? towardsViewer : 0.0f;
        if (loop->motionMaterial != nullptr)
            BuildMotionVectorEntries(context, loop->objects, static_cast<int32_t>(GetRendererTypeUpdates().GetContextValue()), matrices,
                                     *loop->motionMaterial, motionShader, motionPass, motionPassIndex, loop->entries);
        // Called even when there are no entries, because it also gives up this function's hold on
        // the loop.
        RunMotionLoop(loop, GetSharedShaderPassContext());
    }

    // Back to the camera's target; the texture for later passes.
    if (explicitBuffers)
    {
        RenderSurfaceBase* target = camera.GetTargetColorBuffer(0);
        if (camera.GetTargetBuffersTexture() == nullptr && target == nullptr)
            target = device.GetBackBufferColorSurface();
        RenderTexture::SetActiveMultiple(1, &target, savedDepth, camera.GetTargetBuffersTexture(), 0, -1, 0, 0);
    }
    else
        RenderTexture::SetActive(cameraTarget);
    // The texture is bound for reading only after the camera's target is active again, so it is
    // not a render target and a shader input at the same time.
    ShaderTextureBinding binding;
    FillTextureBindingFromTexture(binding, motion, false);
    GetSharedShaderPassContext().properties.SetTextureFromBinding(MotionTextureNames(), &binding);

    // This frame's view-projections become the previous ones of the next.
    if (matrices.singlePassStereo)
        for (int eye = 0; eye < 2; ++eye)
            camera.SetCurrentStereoViewProjection(eye, matrices.stereoNonJitteredViewProjection[eye]);
    else if (activeEye != 2)
        camera.SetCurrentStereoViewProjection(activeEye, matrices.nonJitteredViewProjection);
    else
        camera.SetCurrentViewProjection(matrices.nonJitteredViewProjection);
}

// Null until a motion pass has created the material, and again after the cleanup.
Material* GetMotionVectorMaterial()
{
    return s_MotionMaterial;
}

// Resetting the pointer makes a second call harmless and lets a later frame create the material
// anew.
void CleanupMotionVectorMaterial()
{
    if (s_MotionMaterial != nullptr)
        Object::DeleteInstance(s_MotionMaterial);
    s_MotionMaterial = nullptr;
}

// Until this has run, the render loop has no entry through which to reach this pass, whatever the
// camera's depth texture mode asks for.
void InstallMotionVectorPassServices()
{
    GetRenderLoopPassServices().renderCameraMotionVectors = &RenderMotionVectorsService;
}
