/*
 * Draws a camera's opaque objects through a G-buffer, then lights them in screen space.
 * RenderDeferredShading copies the object list into a DeferredRenderLoop, sorts it in one job and,
 * in a second job that waits for the first, splits off the objects the G-buffer cannot take into
 * the caller's leftovers. RenderGBuffer makes the targets and issues the draw chunks, which depend
 * on the split. The main thread then waits for the split before it prepares shadows, the depth
 * texture, reflections, lights and, for a non-HDR target, the final pass. The shared shader pass
 * context carries textures and keywords between these steps, and a G-buffer count of zero makes
 * the later ones skip.
 */
#include "Runtime/Camera/RenderLoops/Deferred/DeferredShadingLoop.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/ObjectLightClassification.h"
#include "Runtime/Camera/Light/ShadowCasterCulling.h"
#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightingLoop.h"
#include "Runtime/Camera/RenderLoops/Deferred/DeferredReflections.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardDepthPasses.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/LightingState.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

using namespace RenderLoopBuiltins;

// The G-buffer pass runs as chunks of the device's asynchronous commands:
// the loop object and the chunk scratches are reference counted and the
// device drops the last references once it has run them. The sort and the
// split run as jobs on the main thread's behalf before the chunks start.

namespace
{
constexpr int32_t kEventBeforeGBuffer = 4;
constexpr int32_t kEventAfterGBuffer = 5;
constexpr int32_t kEventBeforeFinalPass = 8;
constexpr int32_t kEventAfterFinalPass = 9;
constexpr int32_t kDeferredRequiredPasses = 2;
constexpr int32_t kDeferredTextureDimensionCube = 4;
constexpr int32_t kBuiltinVectorAmbient = 44;
constexpr int32_t kBuiltinVectorLightmapFade = 45;

constexpr int32_t kDeferredSubShaderGroup = 4;
constexpr uint32_t kRendererReceiveShadowsFlag = 1u << 8;
// The two highest 16-bit values are markers, not lightmap slots. A test of index <=
// kLightmapLastBaked therefore accepts 0 to 0xFFFD as baked and rejects both markers with one
// comparison.
constexpr uint16_t kLightmapNone = 0xFFFF;
constexpr uint16_t kLightmapRealtimeOnly = 0xFFFE;
constexpr uint16_t kLightmapLastBaked = 0xFFFD;
// Render-texture formats: 8-bit RGBA and 10-10-10-2.
constexpr int32_t kRTFormatARGB32 = 0;
constexpr int32_t kRTFormatARGB2101010 = 8;
// Graphics format 75: the 10-10-10-2 unsigned normalised colour format.
constexpr GraphicsFormat kGraphicsFormatA2B10G10R10 = static_cast<GraphicsFormat>(75);
constexpr uint32_t kFormatUsageRender = 3;
constexpr int32_t kColorSpaceDefault = 0;
constexpr int32_t kColorSpaceLinear = 1;
// Render-texture activation flags.
constexpr uint32_t kSurfaceKeepViewport = 1u << 0;
// The no-load flags tell the device that the old contents need not be fetched. They suit a bind
// that is followed by a clear; on a bind that must keep earlier results they would allow those
// results to be lost.
constexpr uint32_t kSurfaceNoLoadColor = 1u << 2;
constexpr uint32_t kSurfaceNoLoadDepth = 1u << 3;

// Kept between frames, so the material is looked up through this cache on each request and
// released by CleanupDeferredShadingMaterials.
DeferredCachedMaterial s_DeferredMaterial;
DeferredShadingStats s_Stats;

// Folds "no graphics settings" and "mode disabled" into one null result, so the caller has a
// single test. The pointer refers to an entry owned by the graphics settings and must not be freed
// or kept past them.
const BuiltinShaderSettings* DeferredShaderSetting(int32_t type)
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSettings(type);
    return setting.mode != BuiltinShaderSettings::kModeDisabled ? &setting : nullptr;
}

} // namespace

// Called at the start of RenderDeferredShading and again by the final pass. A null result stops
// the whole loop before it allocates or schedules anything. The instance ID is refreshed after a
// successful check, so the cached ID and the cached material stay in step.
Material* GetDeferredShadingMaterial()
{
    const BuiltinShaderSettings* setting = DeferredShaderSetting(kBuiltinShaderDeferred);
    if (setting == nullptr || CheckCustomRenderPathShader(setting->shader, s_DeferredMaterial.material, kDeferredRequiredPasses) == nullptr)
        return nullptr;
    s_DeferredMaterial.id = s_DeferredMaterial.material->GetInstanceID();
    return s_DeferredMaterial.material;
}

namespace
{

uint32_t NodeProbeUsage(const RenderNode& node)
{
    // The shift binds tighter than the mask, so this reads bits 15 to 17. Flags of 0x10000 give 2,
    // the lowest value that the tests in this code treat as probe-volume style usage rather than
    // plain usage.
    return node.rendererFlags >> 15 & 7u;
}

bool IsDynamicNode(const RenderNode& node)
{
    // A realtime-only lightmap still counts as dynamic here, because nothing baked is attached to
    // the node. The result picks the dynamic bit of the stencil reference in RenderGBufferChunk.
    return (node.lightmapIndex == kLightmapNone || node.lightmapIndex == kLightmapRealtimeOnly) && NodeProbeUsage(node) < 2;
}

uint32_t DistanceBucket(float distance)
{
    // Takes the sign and the top seven exponent bits of the float, so one bucket spans a factor of
    // four: 2.0 up to just below 8.0 gives 64, and 8.0 up to just below 32.0 gives 65. Objects at
    // roughly similar distances then compare equal and can be grouped by state instead. For
    // negative values the bucket grows with the magnitude: -1.0 gives 0xBF and -3.0 gives 0xC0.
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

// 0 when equal, else negative when a is first; the keys shared by both
// paths' orders up to the unbatched tail.
int CompareDeferredHead(const DeferredObjectOrder& order, const RenderObjectData& a, const RenderObjectData& b, bool& unbatched)
{
    // Set to true just at the very end, when two objects outside static batches tie on every key.
    // ComparePrePassObjects uses it to tell that tie from a tie between two static-batched
    // objects.
    unbatched = false;
    if (a.sortingKey != b.sortingKey)
        return a.sortingKey < b.sortingKey ? -1 : 1;
    if (a.queue != b.queue)
        return a.queue < b.queue ? -1 : 1;
    // Distance comes before the state keys, but in coarse steps. An exact comparison here would
    // nearly always decide the order and leave the keys below with nothing to group.
    if (order.distanceBuckets)
    {
        const uint32_t ba = DistanceBucket(a.distance);
        const uint32_t bb = DistanceBucket(b.distance);
        if (ba != bb)
            return ba < bb ? -1 : 1;
    }
    const RenderNode& na = order.nodes[a.nodeIndex];
    const RenderNode& nb = order.nodes[b.nodeIndex];
    const bool sa = na.staticBatchSubMeshCount != 0;
    const bool sb = nb.staticBatchSubMeshCount != 0;
    // Two static-batched nodes are ordered by state word, then geometry, then first submesh, which
    // puts neighbouring pieces of one combined mesh next to each other. Lightmaps and exact
    // distance are not consulted in this branch.
    if (sa && sb)
    {
        if (a.sortWord != b.sortWord)
            return a.sortWord < b.sortWord ? -1 : 1;
        if (na.geometryID != nb.geometryID)
            return na.geometryID < nb.geometryID ? -1 : 1;
        if (na.staticBatchFirstSubMesh != nb.staticBatchFirstSubMesh)
            return na.staticBatchFirstSubMesh < nb.staticBatchFirstSubMesh ? -1 : 1;
        return 0;
    }
    // With one static-batched object and one that is not, the static one goes first. This keeps
    // the two groups apart, so each can use its own keys without making the order inconsistent.
    if (sa != sb)
        return sa ? -1 : 1;
    // Packs both lightmap indices into one key, with the dynamic one in the high half. A lightmap
    // index of 2 with a dynamic index of 0xFFFF gives 0xFFFF0002. The cast to 32 bits comes before
    // the shift, so the high half never lands in a sign bit.
    const uint32_t la = static_cast<uint32_t>(na.lightmapIndex) | static_cast<uint32_t>(na.dynamicLightmapIndex) << 16;
    const uint32_t lb = static_cast<uint32_t>(nb.lightmapIndex) | static_cast<uint32_t>(nb.dynamicLightmapIndex) << 16;
    if (la != lb)
        return la < lb ? -1 : 1;
    if (a.sortWord != b.sortWord)
        return a.sortWord < b.sortWord ? -1 : 1;
    // The larger batch word goes first, the reverse of the keys above.
    if (a.batchWord != b.batchWord)
        return a.batchWord > b.batchWord ? -1 : 1;
    if (a.distance != b.distance)
        return a.distance > b.distance ? -1 : 1;
    unbatched = true;
    return 0;
}

// The shader's subshader for the path: the object's own, else its
// deferred-shading group's; -1 for none.
int32_t DeferredSubShader(const RenderObjectData& object)
{
    const Prismal::IntShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return -1;
    // A negative index means the object names no subshader itself. For example, -1 with a group
    // lookup that returns 2 in a shader of 3 subshaders gives 2, while an index of 3 in the same
    // shader is out of range and gives -1. SplitDeferredObjects sends -1 to the leftovers.
    int32_t subShader = object.subShaderIndex;
    if (subShader < 0)
        subShader = parsed->GetGroupSubShader(kDeferredSubShaderGroup);
    return subShader >= 0 && subShader < parsed->GetSubShaderCount() ? subShader : -1;
}

bool PassDisabled(const Prismal::Pass& pass, const SharedMaterialData& material)
{
    // The mode indexes kPassTypeTagIDs, so it must be checked against the table's size first. A
    // pass whose light mode lies outside the table has no tag to match and cannot be disabled by
    // the material.
    const int32_t mode = pass.GetLightModeIndex();
    if (mode < 0 || mode >= kPassTypeCount)
        return false;
    for (const ShaderTagID disabled : material.disabledPassTags)
        if (disabled == kPassTypeTagIDs[mode])
            return true;
    return false;
}

// Grows the box to take in the given bounds. The running box must start inverted, with min at
// +infinity and max at -infinity, so that the first merge yields exactly the first object's box:
// centre x 1 with extent 2 gives -1 to 3.
void MergeBounds(Vector3f& min, Vector3f& max, const AABB& bounds)
{
    const Vector3f lo = bounds.GetCenter() - bounds.GetExtent();
    const Vector3f hi = bounds.GetCenter() + bounds.GetExtent();
    min = Vector3f(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
    max = Vector3f(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
}

// Tests for the exact starting values set by the DeferredRenderLoop constructor, so it is true
// when no shadow receiver was merged. A change to those starting values must be made here as well.
bool BoundsEmpty(const Vector3f& min, const Vector3f& max)
{
    const float inf = std::numeric_limits<float>::infinity();
    return min.x == inf && min.y == inf && min.z == inf && max.x == -inf && max.y == -inf && max.z == -inf;
}

// The camera target's depth surface: the explicit depth buffer, else its
// texture's, else the back buffer's.
RenderSurfaceBase* CameraTargetDepth(Camera& camera)
{
    if (camera.GetTargetDepthBuffer() != nullptr)
        return camera.GetTargetDepthBuffer();
    if (RenderTexture* target = camera.GetCurrentTargetTexture())
        return target->GetDepthSurface();
    return HasGfxDevice() ? GetGfxDevice().GetBackBufferDepthSurface() : nullptr;
}

// Unlike the depth lookup, this has no explicit buffer to prefer. The result is null when the
// camera has no target texture and there is no device.
RenderSurfaceBase* CameraTargetColor(Camera& camera)
{
    if (RenderTexture* target = camera.GetCurrentTargetTexture())
        return target->GetColorSurface();
    return HasGfxDevice() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
}

// Filled by RenderDeferredShading and freed by the job itself, so the scheduling thread must not
// touch it once the job is scheduled.
struct SortJobData
{
    DeferredRenderLoop* loop;
    DeferredObjectOrder order;
};

void SortDeferredObjectsJob(void* userData)
{
    SortJobData* data = static_cast<SortJobData*>(userData);
    const DeferredObjectOrder order = data->order;
    dynamic_array<RenderObjectData>& objects = data->loop->objects;
    // Sorts the objects in place, so the job changes their positions but not the array's size.
    // That lets the main thread read the size while the job is still running. The separate order
    // array holds plain indices 0, 1, 2 and so on, and so follows the sorted sequence.
    RenderLoopSort(objects.data(), objects.size(),
                   [&order](const RenderObjectData& a, const RenderObjectData& b) { return CompareDeferredObjects(order, a, b); });
    VELTO_FREE(kMemTempJobAlloc, data);
}

// Created with placement new, which is why the job runs the destructor by hand before it frees the
// memory. The loop pointer is borrowed: RenderDeferredShading holds its reference until after it
// has waited for this job.
struct SplitJobData
{
    DeferredRenderLoop* loop;
    DeferredSplitInput input;
};

void SplitDeferredObjectsJob(void* userData)
{
    SplitJobData* data = static_cast<SplitJobData*>(userData);
    SplitDeferredObjects(*data->loop, data->input);
    data->~SplitJobData();
    VELTO_FREE(kMemTempJobAlloc, data);
}

// Null means either that no temporary texture was handed out or that its surfaces could not be
// created. SetupGBufferTargets treats both as a failure of the whole G-buffer.
RenderTexture* MakeGBufferTarget(CameraStackRenderingState& stack, int32_t kind, int32_t format, int32_t colorSpace, uint32_t options)
{
    RenderTexture* texture = GetBuiltinTempTexture(stack, kind, -1, -1, 0, format, colorSpace, options, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Deferred GBuffer");
    texture->GetSettings().m_FilterMode = 0;
    texture->ApplySettings();
    if (!texture->Create())
        return nullptr;
    return texture;
}

// Borrowed pointers passed between the setup steps; nothing here is owned. The camera target may
// be null when the camera draws to the back buffer. The main scratch carries the choices that are
// copied into the scratch of each chunk.
struct GBufferSetup
{
    DeferredRenderLoop* loop;
    RenderTexture* cameraTarget;
    bool hdr;
    RenderSurfaceBase* depth;
    DeferredRenderLoopScratch* mainScratch;
};

// Makes, binds and clears the targets; false (nothing drawn) when one of
// the targets cannot be made.
bool SetupGBufferTargets(const GBufferSetup& setup, DeferredGBuffer& gbuffer, CameraStackRenderingState& stack)
{
    Camera& camera = *setup.loop->context->camera;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t packedFormat =
        caps.IsFormatSupported(kGraphicsFormatA2B10G10R10, kFormatUsageRender) ? kRTFormatARGB2101010 : kRTFormatARGB32;
    const uint32_t options = CameraStackUsesDynamicScale(stack) ? kTempBufferDynamicScale : 0u;
    struct TargetRow
    {
        int32_t kind;
        int32_t format;
        int32_t colorSpace;
    };
    const TargetRow rows[kDeferredGBufferMaxCount] = {
        {kBuiltinTempGBuffer0, kRTFormatARGB32, kColorSpaceDefault}, {kBuiltinTempGBuffer1, kRTFormatARGB32, kColorSpaceDefault},
        {kBuiltinTempGBuffer2, packedFormat, kColorSpaceLinear},     {kBuiltinTempGBuffer3, packedFormat, kColorSpaceLinear},
        {kBuiltinTempGBuffer4, kRTFormatARGB32, kColorSpaceLinear},
    };
    // Slot 4 exists just when the shadow mask is both needed and possible, so the count is 4 or 5
    // after a successful setup.
    gbuffer.count = setup.mainScratch->gbuffer4Mode == kGBuffer4Used ? 5 : 4;
    for (int32_t i = 0; i < gbuffer.count; ++i)
    {
        // In HDR the camera target itself serves as slot 3, so emission and lighting accumulate
        // directly in it and no final blit is needed. A null camera target is accepted for this
        // slot alone, since it stands for the back buffer.
        if (i == 3 && setup.hdr)
            gbuffer.targets[i] = setup.cameraTarget;
        else
            gbuffer.targets[i] = MakeGBufferTarget(stack, rows[i].kind, rows[i].format, rows[i].colorSpace, options);
        if (gbuffer.targets[i] == nullptr && !(i == 3 && setup.hdr))
            return false;
    }

    // A camera that clears nothing keeps the depth and stencil it was given. The surface flags
    // must agree with that: in this case the no-load flag for depth is left out, or the depth to
    // be kept could be dropped on binding.
    const bool keep = camera.GetClearFlags() == kCameraClearNothing;
    const uint32_t clearFlags = keep ? kClearTargetColor : kClearTargetColor | kClearTargetDepth | kClearTargetStencil;
    const uint32_t surfaceFlags =
        keep ? (kSurfaceKeepViewport | kSurfaceNoLoadColor) : (kSurfaceKeepViewport | kSurfaceNoLoadColor | kSurfaceNoLoadDepth);
    ShaderPassContext& shared = GetSharedShaderPassContext();
    // The HDR camera target gets the camera's own clear, separately and before the others. The
    // joint clear below leaves slot 3 out in this case, because clearing it to zero would wipe the
    // background colour.
    if (setup.hdr)
    {
        RenderTexture::SetActive(setup.cameraTarget, 0, -1, 0, surfaceFlags);
        if (GetRenderLoopCameraSteps().clear != nullptr)
            GetRenderLoopCameraSteps().clear(camera);
    }
    // Slot 4 starts at one in all channels while the other slots start at zero, so it needs a
    // clear of its own.
    if (gbuffer.count == 5)
    {
        RenderTexture::SetActive(gbuffer.targets[4], 0, -1, 0, surfaceFlags);
        ClearRenderTarget(clearFlags, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0, &shared);
    }
    RenderSurfaceBase* colors[kDeferredGBufferMaxCount] = {};
    // The number of leading slots that are cleared to zero together: three in HDR, where slot 3
    // was handled above, otherwise four.
    const int32_t cleared = setup.hdr ? 3 : 4;
    for (int32_t i = 0; i < cleared; ++i)
        colors[i] = gbuffer.targets[i] != nullptr ? gbuffer.targets[i]->GetColorSurface() : nullptr;
    // In this stereo mode the targets are first cleared one at a time, each bound alone with the
    // depth surface. The joint bind and clear below still follow.
    if (HasGfxDevice() && GetGfxDevice().GetSinglePassStereo() == 1)
    {
        for (int32_t i = 0; i < cleared; ++i)
        {
            RenderTexture::SetActiveMultiple(1, &colors[i], setup.depth, gbuffer.targets[i], 0, -1, 0, surfaceFlags);
            ClearRenderTarget(clearFlags, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, &shared);
        }
    }
    RenderTexture::SetActiveMultiple(cleared, colors, setup.depth, gbuffer.targets[0], 0, -1, 0, surfaceFlags);
    ClearRenderTarget(clearFlags, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, &shared);
    // The set bound for clearing is smaller than the set to draw into whenever HDR or slot 4 is in
    // use. With HDR and five targets, three were cleared together and all five are bound now. This
    // bind passes no no-load flags, since the contents just cleared must survive it. A null slot 3
    // falls back to the camera's colour surface.
    if (cleared != gbuffer.count)
    {
        for (int32_t i = 0; i < gbuffer.count; ++i)
            colors[i] = gbuffer.targets[i] != nullptr ? gbuffer.targets[i]->GetColorSurface() : CameraTargetColor(camera);
        RenderTexture::SetActiveMultiple(gbuffer.count, colors, setup.depth, gbuffer.targets[0], 0, -1, 0, kSurfaceKeepViewport);
    }
    return true;
}

// Runs on the main thread while the sort and split jobs may still be working. Up to the point
// where the chunks are issued it may rely on the object count, but not on the objects' order or on
// the split's results.
void RenderGBuffer(const GBufferSetup& setup, DeferredGBuffer& gbuffer, const JobFence& dependency, CullResults& results)
{
    DeferredRenderLoop& loop = *setup.loop;
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    device.SetInvertedWinding(false);
    GfxStencilState stencil = {};
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    stencil.writeMask = kDeferredStencilWriteMask;
    // The stencil test passes everywhere, and the reference is written just where the depth test
    // passes as well. A hidden fragment therefore leaves the stencil of the visible surface alone.
    // The reference value is supplied with each state change in RenderGBufferChunk.
    stencil.stencilFuncFront = stencil.stencilFuncBack = DeferredStateValues::kCompareAlways;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = DeferredStateValues::kStencilReplace;
    stencil.stencilFailOpFront = stencil.stencilFailOpBack = DeferredStateValues::kStencilKeep;
    stencil.stencilZFailOpFront = stencil.stencilZFailOpBack = DeferredStateValues::kStencilKeep;
    const DeviceStencilState* stencilState = device.CreateStencilState(stencil);
    setup.mainScratch->stencil = stencilState;

    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
    if (stack == nullptr || !SetupGBufferTargets(setup, gbuffer, *stack))
    {
        // The jobs still use the loop and the caller's leftovers, so they are waited for before
        // giving up. The const_cast is valid because the caller's fence is not a const object. A
        // count of zero is what tells RenderDeferredShading to skip the later passes.
        SyncFence(const_cast<JobFence&>(dependency));
        gbuffer.count = 0;
        return;
    }
    LoadCameraMatricesToDevice(context, true);
    InvokeDeferredCameraEvent(camera, kEventBeforeGBuffer);
    // Without the separate reflection pass the chunks look up probes per object, so probe culling
    // has to be finished before they are issued.
    if ((loop.flags & kDeferredLoopReflections) == 0)
    {
        SyncFence(results.reflectionProbeCullingFence);
        // The chunks then read each node's probe candidates.
        if (context.sceneData != nullptr)
            SyncFence(context.sceneData->objectProbesFence);
    }
    loop.lighting = context.sceneData->lightingData;

    const int32_t objectCount = static_cast<int32_t>(loop.objects.size());
    const int32_t chunks = std::max(1, device.GetRenderJobCount(objectCount));
    // The added one takes up the remainder of the division and keeps the step above zero. With
    // 1001 objects, 4 chunks and a batch size of 64 the step is 251, giving four chunks; a step of
    // 250 would need a fifth for one object. With 10 objects the batch size wins and one chunk
    // covers them all.
    const int32_t perChunk = std::max(device.GetRenderJobBatchSize(), objectCount / chunks + 1);
    dynamic_array<DeferredRenderLoopScratch*> scratches(kMemTempAlloc);
    const ShaderPassContext& shared = GetSharedShaderPassContext();
    int32_t start = 0;
    // The body runs at least once, so an empty object list still issues one chunk with the range 0
    // to 0.
    do
    {
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(DeferredRenderLoopScratch), alignof(DeferredRenderLoopScratch));
        DeferredRenderLoopScratch* scratch = new (memory) DeferredRenderLoopScratch(kMemTempJobAlloc, context);
        // Each chunk takes its own copy of the shared keywords and properties on the main thread.
        // The main thread goes on changing the shared context for the later passes, and the chunks
        // must not see those changes.
        scratch->keywords = shared.keywords;
        scratch->properties.CopyFrom(shared.properties);
        scratch->stencil = stencilState;
        scratch->gbuffer4Mode = setup.mainScratch->gbuffer4Mode;
        scratch->forceForwardLightmapped = setup.mainScratch->forceForwardLightmapped;
        scratch->first = static_cast<uint32_t>(start);
        scratch->end = static_cast<uint32_t>(std::min(start + perChunk, objectCount));
        scratches.push_back(scratch);
        start = static_cast<int32_t>(scratch->end);
    } while (start < objectCount);
    s_Stats.chunkCount = static_cast<int32_t>(scratches.size());
    // The cast treats an array of derived pointers as an array of base pointers, which depends on
    // ArgScratch staying at the very start of DeferredRenderLoopScratch. Passing the split's fence
    // as the dependency keeps the chunks from reading the marks and the layer map before they are
    // written.
    device.ExecuteAsyncCommands(static_cast<int>(scratches.size()), &DeferredRenderLoop::RenderGBufferChunk,
                                reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches.data()), &loop, dependency);
    InvokeDeferredCameraEvent(camera, kEventAfterGBuffer);
    for (DeferredRenderLoopScratch* scratch : scratches)
        device.ReleaseThreadSharedObject(scratch);
}

// The ambient colour as the shaders read it: linear in linear colour space
// (alpha unchanged).
Vector4f LinearAmbient(const ColorRGBAf& color)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return Vector4f(color.r, color.g, color.b, color.a);
    return Vector4f(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}
} // namespace

DeferredRenderLoop::DeferredRenderLoop(MemLabelId label, RenderLoopContext& context_)
    : GfxDeviceAsyncCommand::Arg(label), context(&context_)
{
    // An inverted infinite box is the neutral start for MergeBounds and the state that BoundsEmpty
    // recognises.
    const float inf = std::numeric_limits<float>::infinity();
    receiverMin = Vector3f(inf, inf, inf);
    receiverMax = Vector3f(-inf, -inf, -inf);
}

DeferredRenderLoop::~DeferredRenderLoop() = default;

DeferredRenderLoopScratch::DeferredRenderLoopScratch(MemLabelId label, RenderLoopContext& context_)
    : GfxDeviceAsyncCommand::ArgScratch(label), properties(label), context(&context_)
{
    // The chunks reach the camera, nodes and scene data through the context and may run after the
    // main thread has moved on. The reference taken here keeps the context alive as long as a
    // scratch still holds it.
    context->AddRef();
}

DeferredRenderLoopScratch::~DeferredRenderLoopScratch()
{
    ThreadedCleanup();
}

void DeferredRenderLoopScratch::ThreadedCleanup()
{
    // The member is cleared before the release, so a second call finds null and does nothing. That
    // matters because the destructor calls this too, possibly after an earlier cleanup.
    RenderLoopContext* held = context;
    context = nullptr;
    if (held != nullptr)
        held->Release();
}

// Decides whether the shadow mask gets its own target. If no light needs it the answer is none,
// whatever the device offers. If one does, a limit of 4 colour targets gives unavailable and a
// limit of 8 gives used. Unavailable makes SplitDeferredObjects send lightmapped objects to the
// leftovers.
int32_t ChooseGBuffer4Mode(bool lightsNeedShadowMask, int32_t maxColorTargets)
{
    if (!lightsNeedShadowMask)
        return kGBuffer4None;
    return maxColorTargets <= 4 ? kGBuffer4Unavailable : kGBuffer4Used;
}

// A strict order for the sort: objects that tie on all keys compare false both ways.
bool CompareDeferredObjects(const DeferredObjectOrder& order, const RenderObjectData& a, const RenderObjectData& b)
{
    bool unbatched = false;
    return CompareDeferredHead(order, a, b, unbatched) < 0;
}

bool ComparePrePassObjects(const DeferredObjectOrder& order, const RenderObjectData& a, const RenderObjectData& b)
{
    bool unbatched = false;
    const int head = CompareDeferredHead(order, a, b, unbatched);
    // Static-batched ties return false here, because their head comparison leaves the flag unset.
    // Just the full ties outside static batches go on to the order value, where the larger one is
    // drawn first.
    if (head != 0 || !unbatched)
        return head < 0;
    return order.nodes[a.nodeIndex].orderValue > order.nodes[b.nodeIndex].orderValue;
}

bool IsInShadowRange(const RenderObjectData& object, const RenderNode& node, const Matrix4x4f& worldToCamera, float shadowDistance)
{
    const Vector3f extent = node.worldBounds.GetExtent();
    // Projects the half-size of the world box onto the view's depth axis, using the absolute
    // values of the matrix's third row. The sum is the furthest the box can reach along that axis
    // from its centre, whatever the camera's rotation.
    const float e = std::fabs(worldToCamera.Get(2, 0)) * extent.x + std::fabs(worldToCamera.Get(2, 1)) * extent.y +
                    std::fabs(worldToCamera.Get(2, 2)) * extent.z;
    // An object is out of range just when its near side is also past the shadow distance. With a
    // distance of 50 and a depth of 52, a reach of 3 gives 49 and counts as in range, while a
    // reach of 1 gives 51 and does not. Written as a negation, so a NaN depth counts as in range.
    return !(object.depth > shadowDistance && object.depth - e > shadowDistance);
}

// Must run after the sort, because the marks are stored by position in the sorted array. It fills
// the receiver bounds, the leftovers, the marks and the layer map in one pass, and the main thread
// may read these once the split fence is synced.
void SplitDeferredObjects(DeferredRenderLoop& loop, const DeferredSplitInput& input)
{
    const RenderNode* nodes = loop.context->nodes;
    loop.forwardMarks.resize_initialized(loop.objects.size(), 0);
    uint32_t layers = 0;
    for (size_t i = 0; i < loop.objects.size(); ++i)
    {
        RenderObjectData& object = loop.objects[i];
        const RenderNode& node = nodes[object.nodeIndex];
        const bool receives = (node.rendererFlags & kRendererReceiveShadowsFlag) != 0 &&
                              IsInShadowRange(object, node, input.worldToCamera, input.shadowDistance);
        // Done before the leftover test, so receivers that are not drawn into the G-buffer widen
        // the shadow bounds as well.
        if (receives)
            MergeBounds(loop.receiverMin, loop.receiverMax, node.worldBounds);
        const int32_t subShader = DeferredSubShader(object);
        const uint32_t usage = NodeProbeUsage(node);
        // Three reasons keep an object out of the G-buffer: it has no usable subshader, forced
        // forward is on and it has a baked lightmap or a probe usage of 2 or more, or the shadow
        // mask target is needed but unavailable and it has a lightmap index. The last test also
        // catches realtime-only lightmaps, while the second does not.
        const bool leftover = subShader == -1 ||
                              (input.forceForwardLightmapped && (node.lightmapIndex <= kLightmapLastBaked || usage >= 2)) ||
                              (input.gbuffer4Mode == kGBuffer4Unavailable && node.lightmapIndex != kLightmapNone);
        if (leftover)
        {
            // The copy goes out with its original subshader index, and in sorted order because the
            // loop walks the sorted array.
            if (loop.leftovers != nullptr)
                loop.leftovers->push_back(object);
            loop.forwardMarks[i] |= 1;
            if (receives)
                loop.leftoversReceiveShadows = 1;
            continue;
        }
        // Stores the resolved index, so the chunks can use it directly without repeating the group
        // lookup.
        object.subShaderIndex = static_cast<int16_t>(subShader);
        // A shift by 32 or more, or by a negative amount, is undefined, so other layers are left
        // out. Layer 5 sets bit 0x20.
        if (node.layer >= 0 && node.layer < 32)
            layers |= 1u << node.layer;
    }
    // Passes on just the layers that were drawn into the G-buffer and are also excluded by some
    // light. Other layers need no way to be told apart in the stencil.
    BuildLayerStencilMap(loop.layerStencil, layers & input.excludedLayers);
}

// Draws one range of the sorted objects. Several chunks can share the loop, so it is read through
// a const reference, and everything that changes lives in the scratch or in local state. Objects
// are gathered into the batcher and drawn when the state changes or the range ends.
void DeferredRenderLoop::RenderGBufferChunk(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argLoop)
{
    DeferredRenderLoopScratch& scratch = *static_cast<DeferredRenderLoopScratch*>(argScratch);
    const DeferredRenderLoop& loop = *static_cast<const DeferredRenderLoop*>(argLoop);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    const LightmapRenderData& lightmaps = GetLightmapRenderData();

    // A private context, because lightmap, shadow mask and fade keywords are switched per batch
    // below and must not leak into the scratch or the shared context.
    ShaderPassContext keywordState(kMemTempJobAlloc);
    keywordState.keywords = scratch.keywords;
    keywordState.properties.CopyFrom(scratch.properties);
    SetLightmapDecodeValues(lightmaps, keywordState.properties);
    RenderLoopBatcher batcher(keywordState, queue, (loop.flags & kDeferredLoopDynamicBatching) != 0, true, false);
    LightmapSTState lightmapST;
    lightmapST.Init(batcher, batcher.GetBuiltins());
    LODFadeState lodFade;
    InitLODFadeState(lodFade, batcher);
    SHState sh;
    InitSHState(sh, &batcher, batcher.GetBuiltins(), keywordState.keywords, &loop.lighting);
    ProbeVolumeState probeVolume;
    InitProbeVolumeState(probeVolume, batcher);
    ProbesOcclusionState occlusion;
    LightProbeProxyVolumeRecord proxyVolume;
    // A start of -2 differs from real volume indices and from -1, which stands for no volume, so
    // the first object with lighting data sets up the probe volume even if it has none.
    int32_t lastVolumeIndex = -2;
    int32_t lastUsage = -1;
    PassStateKey key;
    // The reflections come from their own pass: the objects reflect nothing.
    if ((loop.flags & kDeferredLoopReflections) != 0)
    {
        const int32_t black = GetBuiltinBlackCubeTextureID();
        batcher.SetBuiltinTexture(kTextureSpecCube0, black, kDeferredTextureDimensionCube);
        batcher.SetBuiltinTexture(kTextureSpecCube1, black, kDeferredTextureDimensionCube);
        batcher.SetBuiltinVector(kVectorSpecCube0HDR, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    }
    // Without them each object takes its own probe pair, set when it changes.
    const bool objectsPickProbes = (loop.flags & kDeferredLoopReflections) == 0;
    const SharedRendererScene* scene = loop.context->sceneData;
    // The flag is needed because a zeroed pair could match a real one; without it the first object
    // might skip its binding.
    ReflectionProbePair currentProbes{};
    bool haveProbes = false;

    for (uint32_t i = scratch.first; i < scratch.end; ++i)
    {
        const uint32_t index = static_cast<uint32_t>(loop.order[i]);
        // Marked objects were already handed out as leftovers, and drawing them here would draw
        // them twice.
        if ((loop.forwardMarks[index] & 1) != 0)
            continue;
        const RenderObjectData& object = loop.objects[index];
        if (object.subShaderIndex < 0 || object.shader == nullptr || object.shader->GetParsedShader() == nullptr)
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        // The low bit is a flag and the rest is the material slot, so a value of 7 selects slot 3.
        const SharedMaterialData* material = node.materials[object.slotAndFlag >> 1].sharedMaterialData;
        if (material == nullptr)
            continue;
        const int32_t usage = GetObjectLightingMode(loop.lighting.flags, node, false);
        lightmapST.Update(node);
        SetLODFade(lodFade, node.lodFade);
        const ShaderPropertySheet* block = RenderLoopBatcher::GetPropertySheetEntry(node, object.subMeshIndex).sheet;
        sh.Update(loop.lighting, nullptr, usage, node, block);
        // Neighbouring objects often share a volume, so the record is fetched again just when the
        // volume or the lighting mode differs from the previous object's.
        if ((loop.lighting.flags & RendererLightingData::kHasLightingData) != 0 &&
            (node.lightProbeProxyVolumeIndex != lastVolumeIndex || usage != lastUsage))
        {
            lastVolumeIndex = node.lightProbeProxyVolumeIndex;
            lastUsage = usage;
            GetProxyVolumeRecord(nullptr, node.lightProbeProxyVolumeIndex, proxyVolume);
            SetProbeVolume(batcher, proxyVolume, usage, lastVolumeIndex != -1);
        }
        // Applies to nodes without a lightmap: they have no shadow mask texture to read, so their
        // occlusion comes from probes and is passed as a vector.
        if (scratch.gbuffer4Mode == kGBuffer4Used && node.lightmapIndex == kLightmapNone)
            batcher.SetBuiltinVector(kVectorProbesOcclusion, ChooseProbesOcclusion(occlusion, loop.lighting, true, usage, node, block));
        if (objectsPickProbes && scene != nullptr)
        {
            float reflectionValues[kObjectReflectionProbeValueCount];
            GetObjectReflectionProbeData(scene->reflectionProbes.defaultReflection, scene->visibleReflectionProbes.data(),
                                         scene->visibleReflectionProbes.size(), scene->objectProbes, node, object.nodeIndex,
                                         reflectionValues);
            const ReflectionProbePair pair = MakeReflectionProbePair(reflectionValues);
            // Compares raw bytes. A mismatch between pairs that mean the same costs one extra
            // binding, but two different pairs cannot be taken as equal.
            if (!haveProbes || std::memcmp(&pair, &currentProbes, sizeof(pair)) != 0)
            {
                currentProbes = pair;
                haveProbes = true;
                SetReflectionProbes(batcher, pair);
            }
        }

        const int32_t stencilBit = node.layer >= 0 && node.layer < 32 ? loop.layerStencil.stencilBits[node.layer] : -1;
        // Combines the layer's bit, if it was given one, with the drawn bit and, for dynamic
        // nodes, the dynamic bit. A layer mapped to stencil bit 2 contributes 4. The range check
        // on the layer also guards the array lookup.
        const uint32_t stencilRef =
            (stencilBit >= 0 ? 1u << stencilBit : 0u) | kDeferredStencilDrawn | (IsDynamicNode(node) ? kDeferredStencilDynamic : 0u);
        Prismal::SubShader& sub = object.shader->GetParsedShader()->GetSubShader(object.subShaderIndex);
        for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        {
            Prismal::Pass& pass = sub.GetPass(p);
            // An object is drawn once for each deferred pass that its material leaves enabled;
            // passes for other light modes are skipped.
            if (pass.GetLightModeIndex() != kPassTypeDeferred || PassDisabled(pass, *material))
                continue;
            PassStateKey newKey;
            newKey.materialData = material;
            newKey.shader = object.shader;
            newKey.pass = &pass;
            newKey.flags = static_cast<uint32_t>(object.subShaderIndex) & kPassStateSubShaderMask;
            if ((node.transformType & 4u) != 0)
                newKey.flags |= kPassStateOddNegativeScale;
            if (node.lodFade > 0.0f)
                newKey.flags |= kPassStateLODFade;
            newKey.lightmapPair = static_cast<uint32_t>(node.lightmapIndex) | static_cast<uint32_t>(node.dynamicLightmapIndex) << 16;
            // The stencil reference is part of the key, because a batch is drawn with one
            // reference. Without it, objects on different layers could be merged and the later
            // ones would write the wrong layer bit.
            newKey.stencilRef = stencilRef;
            // The cheap key comparison comes first; the batcher is asked just when the keys match.
            // An equal key is not enough, since property blocks, draw flags or batch keys can
            // still prevent merging.
            const bool apply =
                ComparePassStateKeysWithStencil(newKey, key) != 0 ||
                RenderLoopBatcher::CanExtendBatch(batcher, RenderLoopBatcher::GetPropertySheetEntry(node, object.subMeshIndex),
                                                  node.drawFlags, node.batchKey) != kBatchCanExtend;
            if (apply)
            {
                // Draws gathered so far belong to the old state, so they must go out before the
                // keywords, winding, lightmaps and stencil change.
                batcher.Flush();
                key = newKey;
                // The keywords have to be settled before ApplyPass, which receives this context
                // along with the pass.
                SetLODFadeKeyword(keywordState.keywords, (newKey.flags & kPassStateLODFade) != 0);
                SetOddNegativeScale(device, (newKey.flags & kPassStateOddNegativeScale) != 0);
                SetupLightmapBindings(lightmaps, node.lightmapIndex, node.dynamicLightmapIndex, keywordState.keywords, false);
                BindShadowMaskTexture(scratch.gbuffer4Mode == kGBuffer4Used, lightmaps, node.lightmapIndex, node.dynamicLightmapIndex,
                                      keywordState.keywords, true);
                batcher.ApplyPass(keywordState, *material, object.shader, pass, p, node.drawFlags, false, false);
                // Set after ApplyPass, so the G-buffer's own stencil state is the one in force for
                // the draws that follow.
                device.SetStencilState(scratch.stencil, static_cast<int>(stencilRef));
            }
            batcher.AddDraw(object.nodeIndex, object.subMeshIndex);
        }
    }
    // Sends out the last batch, which no later state change would flush. The winding is then reset
    // because the last object may have had a mirrored transform.
    batcher.Flush();
    keywordState.keywords.Disable(kKeywordInstancingOn);
    keywordState.keywords.Disable(kKeywordProceduralInstancingOn);
    device.SetInvertedWinding(false);
}

// Turns the light buffer into the camera's final colour. RenderDeferredShading calls it just for
// non-HDR targets, since in HDR the lights already wrote into the camera target.
void RenderDeferredFinalPass(RenderLoopContext& context, RenderTexture* cameraTarget, RenderTexture* lightBuffer, RenderSurfaceBase* depth)
{
    Material* material = GetDeferredShadingMaterial();
    if (material == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    device.SetInvertedWinding(false);
    RenderSurfaceBase* color = CameraTargetColor(camera);
    RenderTexture::SetActiveMultiple(1, &color, depth, cameraTarget, 0, -1, 0, 0);
    // A full-screen draw in wireframe would show little but its edges, so wireframe is switched
    // off here and the earlier setting is put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    ShaderPassContext& shared = GetSharedShaderPassContext();
    static const FastPropertyName stencilNonBackground("_StencilNonBackground");
    // Gives the material the stencil bit that RenderGBufferChunk writes for each drawn object,
    // which separates covered pixels from background.
    shared.properties.SetFloat(stencilNonBackground, 0, static_cast<float>(kDeferredStencilDrawn));
    // Only the colour: the depth and stencil the G-buffer pass left are
    // what this pass, the forward objects and the sky still test against.
    if (GetRenderLoopCameraSteps().clearColor != nullptr)
        GetRenderLoopCameraSteps().clearColor(camera);
    static const TexturePropertyNames lightBufferNames("_LightBuffer");
    ShaderTextureBinding binding;
    // A white texture stands in for a null light buffer, so the name is bound either way and no
    // texture from an earlier pass is read.
    if (lightBuffer != nullptr)
        FillTextureBindingFromTexture(binding, lightBuffer, false);
    else
        FillTextureBindingFromTexture(binding, GetBuiltinWhiteTexture(), false);
    shared.properties.SetTextureFromBinding(lightBufferNames, &binding);
    InvokeDeferredCameraEvent(camera, kEventBeforeFinalPass);
    BlitTextureWithMaterial(shared, nullptr, cameraTarget, 0, *material, 1, 0, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    InvokeDeferredCameraEvent(camera, kEventAfterFinalPass);
    device.SetWireframe(wireframe);
    s_Stats.finalPass = true;
}

DeferredLoopResult RenderDeferredShading(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                                         dynamic_array<RenderObjectData>& leftovers, CullResults& results)
{
    DeferredLoopResult out;
    // Reset before the early return, so a frame that draws nothing reports empty statistics rather
    // than those of the previous frame.
    s_Stats = DeferredShadingStats();
    ShaderPassContext& shared = GetSharedShaderPassContext();
    const ShaderKeywordSet savedKeywords = shared.keywords;
    Material* material = GetDeferredShadingMaterial();
    if (material == nullptr || !HasGfxDevice() || context.camera == nullptr)
        return out;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;

    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(DeferredRenderLoop), alignof(DeferredRenderLoop));
    DeferredRenderLoop* loop = new (memory) DeferredRenderLoop(kMemTempJobAlloc, context);
    // Works on a copy, so the sort and the resolved subshader indices do not disturb the caller's
    // array.
    loop->objects.assign(objects.begin(), objects.end());
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && build->GetEnableDynamicBatching())
        loop->flags |= kDeferredLoopDynamicBatching;
    loop->order.resize_uninitialized(loop->objects.size());
    for (size_t i = 0; i < loop->order.size(); ++i)
        loop->order[i] = static_cast<int32_t>(i);
    // The split job appends to the caller's array directly. Nothing on the main thread may read or
    // change that array until the split fence is synced.
    loop->leftovers = &leftovers;

    SortJobData* sort = static_cast<SortJobData*>(VELTO_MALLOC(kMemTempJobAlloc, sizeof(SortJobData)));
    sort->loop = loop;
    sort->order.nodes = context.nodes;
    // The camera keeps no opaque sort mode (0) and the caps know of no
    // hidden-surface-removal GPU: distances are bucketed.
    sort->order.distanceBuckets = ForwardUsesCoarseDistance(0, false);
    JobFence sortFence;
    ScheduleJob(sortFence, &SortDeferredObjectsJob, sort);

    void* scratchMemory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(DeferredRenderLoopScratch), alignof(DeferredRenderLoopScratch));
    DeferredRenderLoopScratch* mainScratch = new (scratchMemory) DeferredRenderLoopScratch(kMemTempJobAlloc, context);
    mainScratch->end = static_cast<uint32_t>(loop->objects.size());
    // Also checks that the list is not empty, so the accesses to the first visible light below are
    // valid.
    const bool hasMainLight = results.lightsBlock.hasMainLight != 0 && !results.visibleLights.empty();
    mainScratch->forceForwardLightmapped = hasMainLight && GetDeferredLightBakedMode(results.visibleLights[0]) == 1;
    mainScratch->gbuffer4Mode = ChooseGBuffer4Mode(
        results.lightsBlock.directionalUsesShadowMask != 0 || results.lightsBlock.spotPointUsesShadowMask != 0, GetGraphicsCaps().maxMRTs);

    // The split gets copies of the values it needs, so it does not touch the main scratch from its
    // job thread.
    SplitJobData* split = new (VELTO_MALLOC(kMemTempJobAlloc, sizeof(SplitJobData))) SplitJobData();
    split->loop = loop;
    split->input.worldToCamera = context.worldToCamera;
    split->input.shadowDistance = context.cameraData.shadowDistance;
    split->input.gbuffer4Mode = mainScratch->gbuffer4Mode;
    split->input.forceForwardLightmapped = mainScratch->forceForwardLightmapped != 0;
    split->input.excludedLayers = GetLightsExcludedLayers(results.visibleLights);
    JobFence splitFence;
    ScheduleJobDepends(splitFence, &SplitDeferredObjectsJob, split, sortFence);

    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    if (RenderSettings* settings = GetRenderSettings())
        WriteBuiltinVector(builtins, kBuiltinVectorAmbient, LinearAmbient(settings->GetAmbientSkyColor()));

    RenderTexture* cameraTarget = camera.GetCurrentTargetTexture();
    // Has to be set before RenderGBuffer, which reads the flag to decide whether to wait for
    // probes and whose chunks read it to choose between black cubes and per-object probes. The
    // sort and split jobs do not read the flags.
    if (GetDeferredReflectionsMaterial() != nullptr)
        loop->flags |= kDeferredLoopReflections;
    shared.applyStencil = 0;
    Vector4f fade;
    ComputeShadowFadeParams(context.cameraData.farClip, fade, 1.0f, context.cameraData.shadowDistance, context.cameraData.shadowDistance);
    // The G-buffer pass gets just the first two fade values, with ones in the rest. The full
    // vector replaces it before the lights are drawn.
    WriteBuiltinVector(builtins, kBuiltinVectorLightmapFade, Vector4f(fade.x, fade.y, 1.0f, 1.0f));

    const bool hdr = camera.GetTargetIsHDR();
    RenderSurfaceBase* depth = CameraTargetDepth(camera);
    DeferredGBuffer gbuffer;
    GBufferSetup setup{loop, cameraTarget, hdr, depth, mainScratch};
    RenderGBuffer(setup, gbuffer, splitFence, results);
    // From here on the receiver bounds and the leftovers are complete and may be used on this
    // thread. The chunks may still be running, but they do not read the bounds.
    SyncFence(splitFence);
    s_Stats.gbufferCount = gbuffer.count;
    if (gbuffer.count > 0)
        out.depthHolder = gbuffer.targets[0];

    if (!BoundsEmpty(loop->receiverMin, loop->receiverMax))
    {
        // The margin gives flat receivers some thickness: a floor at height 0 then spans -0.01 to
        // 0.01. It is skipped when nothing receives shadows, which leaves the inverted box in
        // place.
        loop->receiverMin -= Vector3f(0.01f, 0.01f, 0.01f);
        loop->receiverMax += Vector3f(0.01f, 0.01f, 0.01f);
    }
    s_Stats.receiverMin = loop->receiverMin;
    s_Stats.receiverMax = loop->receiverMax;
    DeferredShadowedLights shadowed;
    PrepareDeferredShadowedLights(shadowed, results, context.shadowCache, loop->receiverMin, loop->receiverMax);

    const bool depthTextures = GetGraphicsCaps().hasNativeDepthTexture;
    const bool depthRequested = (camera.GetDepthTextureMode() & kDepthTexDepthBit) != 0;
    const VisibleLight* main = hasMainLight ? &results.visibleLights[0] : nullptr;
    const bool mainDirectionalShadows = main != nullptr && main->lightType == kLightDirectional && main->castsVisibleShadows != 0;
    // Leftover objects are missing from the G-buffer's depth, so their depth is added when a
    // shadowed directional main light or the camera's own request calls for it. This must come
    // before the depth copy and the depth bindings below.
    if (gbuffer.count > 0 && depthTextures && (mainDirectionalShadows || depthRequested))
    {
        RenderForwardShadowReceiverDepth(context, gbuffer.targets[0], leftovers, gbuffer.targets[0]->GetColorSurface(), depth,
                                         depthRequested);
        // The depth pass changed the bound targets. In HDR the camera target is bound again here.
        if (hdr)
        {
            RenderSurfaceBase* color = CameraTargetColor(camera);
            RenderTexture::SetActiveMultiple(1, &color, depth, cameraTarget, 0, -1, 0, 0);
        }
    }
    RenderTexture* depthCopy = nullptr;
    TextureID depthCopyID;
    // When a copy is made it replaces the first G-buffer target as the depth holder, and the flag
    // tells the caller that the holder is a separate texture.
    if (gbuffer.count > 0 && CreateDeferredDepthCopy(device, 2, depthCopy, depthCopyID))
    {
        out.depthHolder = depthCopy;
        out.separateDepthHolder = true;
    }
    if (depthTextures && gbuffer.count > 0)
    {
        static const TexturePropertyNames depthNames("_CameraDepthTexture");
        static const TexturePropertyNames lastDepthNames("_LastCameraDepthTexture");
        ShaderTextureBinding binding;
        // The cast is valid because the holder was set above to either the first target or the
        // depth copy, and both are render textures.
        FillTextureBindingFromTexture(binding, static_cast<RenderTexture*>(out.depthHolder), false);
        shared.properties.SetTextureFromBinding(depthNames, &binding);
        shared.properties.SetTextureFromBinding(lastDepthNames, &binding);
    }
    static const TexturePropertyNames kGBufferNames[kDeferredGBufferMaxCount] = {
        TexturePropertyNames("_CameraGBufferTexture0"), TexturePropertyNames("_CameraGBufferTexture1"),
        TexturePropertyNames("_CameraGBufferTexture2"), TexturePropertyNames("_CameraGBufferTexture3"),
        TexturePropertyNames("_CameraGBufferTexture4")};
    for (int32_t i = 0; i < gbuffer.count; ++i)
    {
        // Slot 3 is null in HDR when the camera has no target texture. The name then keeps
        // whatever was bound to it before.
        if (gbuffer.targets[i] == nullptr)
            continue;
        ShaderTextureBinding binding;
        FillTextureBindingFromTexture(binding, gbuffer.targets[i], false);
        shared.properties.SetTextureFromBinding(kGBufferNames[i], &binding);
    }

    RenderTexture* lightBuffer = gbuffer.count > 3 ? gbuffer.targets[3] : nullptr;
    if (gbuffer.count > 0 && (loop->flags & kDeferredLoopReflections) != 0)
    {
        RenderTexture* reflectionBuffer = nullptr;
        // Reflections are gathered into a buffer of their own and then composed into the light
        // buffer, or into the camera target if that is null. Both steps come before the lights.
        RenderDeferredReflections(*loop, results, cameraTarget, reflectionBuffer);
        ComposeDeferredReflections(*loop, reflectionBuffer, lightBuffer != nullptr ? lightBuffer : cameraTarget, depth);
    }
    if (gbuffer.count > 0)
    {
        WriteBuiltinVector(builtins, kBuiltinVectorLightmapFade, fade);
        RenderDeferredLights(*loop, shadowed, cameraTarget, gbuffer, fade, depth);
    }
    shared.applyStencil = 1;

    const bool stereoCubemap = shared.keywords.IsEnabled(kDeferredKeywordStereoCubemapRenderOn);
    // The stereo cubemap keyword is turned off for the final pass and put back right after it, so
    // the depth-normals step sees the caller's setting again.
    shared.keywords.Disable(kDeferredKeywordStereoCubemapRenderOn);
    if (gbuffer.count > 0)
    {
        // In HDR the lit result is already in the camera target, so there is nothing to blit. The
        // two events are still raised, so work attached to them runs on either path.
        if (hdr)
        {
            InvokeDeferredCameraEvent(camera, kEventBeforeFinalPass);
            InvokeDeferredCameraEvent(camera, kEventAfterFinalPass);
        }
        else
            RenderDeferredFinalPass(context, cameraTarget, lightBuffer, depth);
    }
    if (stereoCubemap)
        shared.keywords.Enable(kDeferredKeywordStereoCubemapRenderOn);
    if (gbuffer.count > 0 && (camera.GetDepthTextureMode() & kDepthTexDepthNormalsBit) != 0)
        out.depthNormals = RenderGBufferDepthNormals(context);

    RenderSurfaceBase* color = CameraTargetColor(camera);
    // Leaves the device with the camera target, view matrix and normal winding in place, since the
    // passes above changed them.
    RenderTexture::SetActiveMultiple(1, &color, depth, cameraTarget, 0, -1, 0, 0);
    device.SetViewMatrix(context.worldToCamera);
    SetOddNegativeScale(device, false);
    ReleaseDeferredShadowedLights(shadowed);

    // Gives up the references taken at creation. The loop must not be used after this, even though
    // it may live on until the chunks have run.
    device.ReleaseThreadSharedObject(mainScratch);
    device.ReleaseThreadSharedObject(loop);
    shared.keywords = savedKeywords;
    return out;
}

// Releases the materials of the reflection pass and of the legacy deferred path together with the
// one cached here.
void CleanupDeferredShadingMaterials()
{
    CleanupDeferredReflectionsMaterial();
    CleanupLegacyDeferredMaterial();
    ReleaseDeferredCachedMaterial(s_DeferredMaterial);
}

namespace
{
void InstallDeferredRenderLoops()
{
    RegisterDeferredRenderLoop(kRenderingPathDeferredShading, &RenderDeferredShading);
    RegisterDeferredRenderLoop(kRenderingPathDeferredLighting, &RenderDeferredLighting);
}

void UninstallDeferredRenderLoops()
{
    // The entries are cleared before the materials are released, so no registered loop remains
    // that could ask for them again.
    RegisterDeferredRenderLoop(kRenderingPathDeferredShading, nullptr);
    RegisterDeferredRenderLoop(kRenderingPathDeferredLighting, nullptr);
    CleanupDeferredShadingMaterials();
}
} // namespace

// Pairs the install step with its undo at shutdown, so both rendering paths are registered and
// removed together.
void RegisterDeferredRenderLoopModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallDeferredRenderLoops);
    registration.AtShutdown(&UninstallDeferredRenderLoops);
}

// The reference points at the one shared record, which the next call to RenderDeferredShading
// overwrites. Copy it to compare frames.
const DeferredShadingStats& GetLastDeferredShadingStats()
{
    return s_Stats;
}
