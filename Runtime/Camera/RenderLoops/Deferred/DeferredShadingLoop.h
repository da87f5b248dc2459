#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightingHelpers.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Material;
class ModuleRegistration;
class RenderTexture;
class RenderSurfaceBase;

// The deferred shading path: the G-buffer pass over the deferrable opaque
// objects (in chunks through the device's asynchronous commands), the
// lighting stage into the light buffer and the final pass into the camera
// target; what cannot be drawn deferred goes back to the forward loop.

// The loop's flag bits.
enum DeferredLoopFlags : uint8_t
{
    kDeferredLoopReflections = 1 << 0,
    kDeferredLoopDynamicBatching = 1 << 1,
};

// Whether a fifth (shadow-mask) G-buffer target is used.
enum DeferredGBuffer4Mode : int32_t
{
    kGBuffer4None = 0,
    kGBuffer4Used = 1,
    // Needed, but the device has at most four colour targets.
    kGBuffer4Unavailable = 2,
};

constexpr int32_t kDeferredGBufferMaxCount = 5;

// None unless visible lights need the shadow-mask target; then used, or
// unavailable on a device with at most four colour targets.
int32_t ChooseGBuffer4Mode(bool lightsNeedShadowMask, int32_t maxColorTargets);

// The stencil bits the G-buffer pass writes.
constexpr uint32_t kDeferredStencilDrawn = 128;
constexpr uint32_t kDeferredStencilDynamic = 64;
constexpr uint32_t kDeferredStencilWriteMask = 0xCF;

// The shared argument of the G-buffer chunks (read-only while they run).
class DeferredRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    DeferredRenderLoop(MemLabelId label, RenderLoopContext& context);
    ~DeferredRenderLoop() override;

    static void RenderGBufferChunk(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);

    RenderLoopContext* context;
    dynamic_array<RenderObjectData> objects{kMemTempJobAlloc};
    // Per object, bit 0: drawn by the forward loop.
    dynamic_array<uint8_t> forwardMarks{kMemTempJobAlloc};
    Vector3f receiverMin;
    Vector3f receiverMax;
    uint8_t leftoversReceiveShadows = 0;
    dynamic_array<RenderObjectData>* leftovers = nullptr;
    dynamic_array<int32_t> order{kMemTempJobAlloc};
    LayerStencilMap layerStencil;
    RendererLightingData lighting;
    uint8_t flags = 0;
};

// One chunk of the G-buffer pass.
class DeferredRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    DeferredRenderLoopScratch(MemLabelId label, RenderLoopContext& context);
    ~DeferredRenderLoopScratch() override;
    // Drops the context reference.
    void ThreadedCleanup() override;

    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    RenderLoopContext* context;
    const DeviceStencilState* stencil = nullptr;
    int32_t gbuffer4Mode = kGBuffer4None;
    uint8_t forceForwardLightmapped = 0;
    uint32_t first = 0;
    uint32_t end = 0;
};

// The draw order (true when a draws before b): sorting key, queue, the
// distance's top byte with bucketing, then static batches apart (by sort
// word, batch and first sub-mesh, ahead of the others), the others by
// lightmap pair, sort word, batch word descending and distance descending.
struct DeferredObjectOrder
{
    const RenderNode* nodes;
    bool distanceBuckets;
};
bool CompareDeferredObjects(const DeferredObjectOrder& order, const RenderObjectData& a, const RenderObjectData& b);
// The deferred lighting path's order: the same with the nodes' order value
// descending as its last key among unbatched objects.
bool ComparePrePassObjects(const DeferredObjectOrder& order, const RenderObjectData& a, const RenderObjectData& b);

// What the split reads of the camera and its lights.
struct DeferredSplitInput
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    float shadowDistance = 0.0f;
    int32_t gbuffer4Mode = kGBuffer4None;
    bool forceForwardLightmapped = false;
    uint32_t excludedLayers = 0;
};

// Marks the objects that go forward (no deferred subshader; lightmapped or
// probe-lit with a subtractive main light; lightmapped without room for the
// shadow mask), appends them to the leftover list, grows the receiver bounds
// by the shadow-receiving deferred objects in shadow range and builds the
// layer stencil map from the deferred objects' layers that lights exclude.
void SplitDeferredObjects(DeferredRenderLoop& loop, const DeferredSplitInput& input);

// Whether an object's bounds reach into the shadow distance.
bool IsInShadowRange(const RenderObjectData& object, const RenderNode& node, const Matrix4x4f& worldToCamera, float shadowDistance);

// The G-buffer pass's targets, as made for one camera.
struct DeferredGBuffer
{
    RenderTexture* targets[kDeferredGBufferMaxCount] = {};
    int32_t count = 0;
};

// The path's entry (registered for rendering path 3). Without a usable
// "m_Deferred" material nothing is drawn and no depth holder answered.
DeferredLoopResult RenderDeferredShading(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                                         dynamic_array<RenderObjectData>& leftovers, CullResults& results);

// The final pass (cameras without HDR): the light buffer through the
// deferred material's pass 1 into the camera target, between events 8 and 9.
void RenderDeferredFinalPass(RenderLoopContext& context, RenderTexture* cameraTarget, RenderTexture* lightBuffer, RenderSurfaceBase* depth);

// The material of the "m_Deferred" setting's shader (at least two passes),
// made once and kept; null without a usable shader.
Material* GetDeferredShadingMaterial();

// Drops the cached deferred materials (tests, shut-down).
void CleanupDeferredShadingMaterials();

// The module's start-up (its descriptor's STARTUP): the deferred shading
// loop registered for rendering path 3 as the engine starts, unregistered
// and its materials dropped at shut-down.
void RegisterDeferredRenderLoopModule(ModuleRegistration& registration);

// What the last call did (tests).
struct DeferredShadingStats
{
    int32_t chunkCount = 0;
    int32_t gbufferCount = 0;
    bool finalPass = false;
    // The receiver bounds handed to the shadowed-light set-up.
    Vector3f receiverMin;
    Vector3f receiverMax;
};
const DeferredShadingStats& GetLastDeferredShadingStats();
