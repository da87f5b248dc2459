/*
 * Lights a camera's objects in two geometry passes with a light pass between them. The first pass
 * writes normals, specular and stencil, the lights then gather in a separate buffer, and the
 * second pass draws the objects again into the camera's target with that buffer bound. One loop
 * state carries the sorted objects, the forward marks, the stencil bits and the receiver bounds
 * from step to step. The first pass fills the marks and bounds that shadow preparation and the
 * final pass read, so the steps can't be reordered. Objects without a usable subshader are handed
 * back as leftovers.
 */
#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightingLoop.h"

#include <limits>

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/ObjectLightClassification.h"
#include "Runtime/Camera/Light/ShadowCasterCulling.h"
#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardDepthPasses.h"
#include "Runtime/Camera/RenderLoops/LightingState.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
constexpr int32_t kPrePassEventBeforeBase = 4;
constexpr int32_t kPrePassEventAfterBase = 5;
constexpr int32_t kPrePassEventBeforeFinal = 8;
constexpr int32_t kPrePassEventAfterFinal = 9;
constexpr int32_t kPrePassSubShaderGroup = 3;
// The legacy shader needs two passes because the light step picks pass 0 for a normal target and
// pass 1 for an HDR one.
constexpr int32_t kPrePassRequiredPasses = 2;
constexpr uint32_t kPrePassReceiveShadowsFlag = 1u << 8;
constexpr int32_t kPrePassHalfFormat = 2;
constexpr int32_t kPrePassLinear = 1;
constexpr int32_t kPrePassFallbackSize = 16;
constexpr int32_t kPrePassBuiltinLightmapFade = 45;

// Kept between calls and released by CleanupLegacyDeferredMaterial, not at the end of a frame.
DeferredCachedMaterial s_LegacyMaterial;
// Describes the latest RenderDeferredLighting call; its helpers add to it as they draw.
DeferredLightingStats s_LightingStats;

CameraStackRenderingState* CurrentStack()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
}

// An explicitly set depth buffer wins over the target texture's own depth, and the back buffer
// serves when the camera has neither. The passes and the light step share this choice, so they
// test against the same depth.
RenderSurfaceBase* CameraDepthSurface(Camera& camera)
{
    if (camera.GetTargetDepthBuffer() != nullptr)
        return camera.GetTargetDepthBuffer();
    if (RenderTexture* target = camera.GetCurrentTargetTexture())
        return target->GetDepthSurface();
    return GetGfxDevice().GetBackBufferDepthSurface();
}

RenderSurfaceBase* CameraColorSurface(Camera& camera)
{
    if (RenderTexture* target = camera.GetCurrentTargetTexture())
        return target->GetColorSurface();
    return GetGfxDevice().GetBackBufferColorSurface();
}

// One size serves for width and height. The result is null without a camera stack, without a
// texture or when creation fails, so callers must test it. The name and the point filter are
// applied before Create.
RenderTexture* MakeNamedTemp(int32_t kind, int32_t size, int32_t format, const char* name)
{
    CameraStackRenderingState* stack = CurrentStack();
    if (stack == nullptr)
        return nullptr;
    RenderTexture* texture = GetBuiltinTempTexture(*stack, kind, size, size, 0, format, kPrePassLinear, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->GetSettings().m_FilterMode = 0;
    texture->ApplySettings();
    return texture->Create() ? texture : nullptr;
}

// The shader's subshader for the path: the object's own, else its deferred
// lighting group's; -1 for none.
int32_t PrePassSubShader(const RenderObjectData& object)
{
    const Prismal::IntShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return -1;
    int32_t subShader = object.subShaderIndex;
    // A negative index means that no subshader has been chosen for the object yet.
    if (subShader < 0)
        subShader = parsed->GetGroupSubShader(kPrePassSubShaderGroup);
    // An index outside the shader's range also gives -1, which sends the object to the leftovers
    // instead of indexing past the subshaders.
    return subShader >= 0 && subShader < parsed->GetSubShaderCount() ? subShader : -1;
}

// Tells whether the material switches off this pass's light mode. The mode indexes the table of
// tag ids, so a mode outside the table is answered first and counts as enabled.
bool PrePassDisabled(const Prismal::Pass& pass, const SharedMaterialData& material)
{
    const int32_t mode = pass.GetLightModeIndex();
    if (mode < 0 || mode >= kPassTypeCount)
        return false;
    for (const ShaderTagID disabled : material.disabledPassTags)
        if (disabled == kPassTypeTagIDs[mode])
            return true;
    return false;
}

// Widens the receiver box to hold the given bounds. The box starts inverted, with its minimum at
// plus infinity and its maximum at minus infinity, so the first object sets it outright: centre 5
// and extent 2 on x give 3 and 7.
void GrowBounds(DeferredRenderLoop& state, const AABB& bounds)
{
    const Vector3f lo = bounds.GetCenter() - bounds.GetExtent();
    const Vector3f hi = bounds.GetCenter() + bounds.GetExtent();
    state.receiverMin =
        Vector3f(std::min(state.receiverMin.x, lo.x), std::min(state.receiverMin.y, lo.y), std::min(state.receiverMin.z, lo.z));
    state.receiverMax =
        Vector3f(std::max(state.receiverMax.x, hi.x), std::max(state.receiverMax.y, hi.y), std::max(state.receiverMax.z, hi.z));
}

// Collects what forces a new batch when it changes. The stencil reference isn't filled in here,
// because only the normals pass uses it and sets it afterwards. The object's subshader index must
// already be resolved.
PassStateKey MakeKey(const RenderObjectData& object, const RenderNode& node, const SharedMaterialData* material, const Prismal::Pass& pass)
{
    PassStateKey key;
    key.materialData = material;
    key.shader = object.shader;
    key.pass = &pass;
    key.flags = static_cast<uint32_t>(object.subShaderIndex) & kPassStateSubShaderMask;
    if ((node.transformType & 4u) != 0)
        key.flags |= kPassStateOddNegativeScale;
    if (node.lodFade > 0.0f)
        key.flags |= kPassStateLODFade;
    // The static lightmap index takes the low 16 bits and the dynamic one the high 16: indices 3
    // and 0xFFFF give 0xFFFF0003. A change of either one therefore ends the batch.
    key.lightmapPair = static_cast<uint32_t>(node.lightmapIndex) | static_cast<uint32_t>(node.dynamicLightmapIndex) << 16;
    return key;
}

// Without build settings, dynamic batching counts as off.
bool DynamicBatchingOn()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->GetEnableDynamicBatching();
}

// Draws the base passes into a new normals and specular texture over the camera's depth, and
// answers that texture. On the way it sorts out the leftovers, resolves subshader indices and
// grows the receiver bounds. Null means that the texture couldn't be made; then nothing was drawn
// and no leftovers were collected.
RenderTexture* RenderNormalsSpecPass(DeferredRenderLoop& state, CullResults& results)
{
    RenderLoopContext& context = *state.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& shared = GetSharedShaderPassContext();
    SyncFence(results.reflectionProbeCullingFence);
    device.SetInvertedWinding(false);
    // The test always passes and replaces, so a drawn pixel takes the reference value of its batch
    // whatever it held before. The write mask limits which bits may change.
    GfxStencilState stencil = {};
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    stencil.writeMask = kDeferredStencilWriteMask;
    stencil.stencilFuncFront = stencil.stencilFuncBack = DeferredStateValues::kCompareAlways;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = DeferredStateValues::kStencilReplace;
    const DeviceStencilState* stencilState = device.CreateStencilState(stencil);

    RenderTexture* target = MakeNamedTemp(kBuiltinTempDeferredNormalsSpec, -1, 0, "Deferred NormalsSpec");
    if (target == nullptr)
        return nullptr;
    const bool keep = camera.GetClearFlags() == kCameraClearNothing;
    RenderSurfaceBase* color = target->GetColorSurface();
    RenderTexture::SetActiveMultiple(1, &color, CameraDepthSurface(camera), target, 0, -1, 0, keep ? 4u : 12u);
    // The colour belongs to a temporary texture and is cleared in both cases. Depth and stencil
    // belong to the camera's target, so they survive when the camera is set to clear nothing.
    ClearRenderTarget(keep ? kClearTargetColor : (kClearTargetColor | kClearTargetDepth | kClearTargetStencil),
                      ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, &shared);
    LoadCameraMatricesToDevice(context, true);
    InvokeDeferredCameraEvent(camera, kPrePassEventBeforeBase);

    // Makes room for one leftover in sixteen objects, for example 20 for 320; the list can still
    // grow beyond that.
    state.leftovers->reserve(state.objects.size() / 16);
    state.leftoversReceiveShadows = 0;
    // One mark per object, by position in the sorted list. The final pass uses the same positions,
    // so the list must not be reordered between the passes.
    state.forwardMarks.resize_initialized(state.objects.size(), 0);
    const RenderNodeQueue& queue = *context.nodeQueue;
    RenderLoopBatcher batcher(shared, queue, DynamicBatchingOn(), true, false);
    LODFadeState lodFade;
    InitLODFadeState(lodFade, batcher);
    PassStateKey key;
    for (size_t i = 0; i < state.objects.size(); ++i)
    {
        RenderObjectData& object = state.objects[i];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const bool receives = (node.rendererFlags & kPrePassReceiveShadowsFlag) != 0 &&
                              IsInShadowRange(object, node, context.worldToCamera, context.cameraData.shadowDistance);
        const int32_t subShader = PrePassSubShader(object);
        // The object can't be drawn here, so it goes to the caller and its mark keeps it out of
        // the final pass. It still widens the receiver bounds, because the shadow maps prepared
        // later must cover it too.
        if (subShader == -1)
        {
            state.leftovers->push_back(object);
            state.forwardMarks[i] = 1;
            if (receives)
            {
                GrowBounds(state, node.worldBounds);
                state.leftoversReceiveShadows = 1;
            }
            continue;
        }
        // Stored in the loop's own copy of the object. MakeKey reads it below, and the final pass
        // takes its subshader from it without resolving it again.
        object.subShaderIndex = static_cast<int16_t>(subShader);
        // The lowest bit of slotAndFlag is the flag and the rest is the material slot: 7 means
        // slot 3 with the flag set.
        const SharedMaterialData* material = node.materials[object.slotAndFlag >> 1].sharedMaterialData;
        // An object without material data is drawn in neither pass; the final pass makes the same
        // test.
        if (material == nullptr)
            continue;
        SetLODFade(lodFade, node.lodFade);
        // The flag field is the three bits from bit 15 up, and it must be below 2: flags 0x8000
        // give 1 and pass, while 0x10000 gives 2 and fails. The lightmap index must also be 0xFFFE
        // or 0xFFFF.
        const bool dynamic = (node.lightmapIndex == 0xFFFE || node.lightmapIndex == 0xFFFF) && (node.rendererFlags >> 15 & 7u) < 2;
        // The range test guards the 32-entry table. A layer that no light leaves out has -1 there
        // and adds no bit.
        const int32_t bit = node.layer >= 0 && node.layer < 32 ? state.layerStencil.stencilBits[node.layer] : -1;
        // A layer that owns stencil bit 3 adds 8 to the drawn bit, which lets the light step tell
        // its pixels from those of other layers.
        const uint32_t stencilRef = (bit >= 0 ? 1u << bit : 0u) | kDeferredStencilDrawn | (dynamic ? kDeferredStencilDynamic : 0u);
        if (receives)
            GrowBounds(state, node.worldBounds);
        Prismal::SubShader& sub = object.shader->GetParsedShader()->GetSubShader(subShader);
        for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        {
            Prismal::Pass& pass = sub.GetPass(p);
            if (pass.GetLightModeIndex() != kPassTypePrepassBase || PrePassDisabled(pass, *material))
                continue;
            PassStateKey newKey = MakeKey(object, node, material, pass);
            newKey.stencilRef = stencilRef;
            // The stencil reference takes part in this comparison, so objects that differ only in
            // layer bit or in the dynamic bit don't share a batch.
            if (ComparePassStateKeysWithStencil(newKey, key) != 0 ||
                RenderLoopBatcher::CanExtendBatch(batcher, RenderLoopBatcher::GetPropertySheetEntry(node, object.subMeshIndex),
                                                  node.drawFlags, node.batchKey) != kBatchCanExtend)
            {
                // Queued draws must go out under the state they were collected for, so the flush
                // comes before the keywords, winding, pass and stencil change.
                batcher.Flush();
                key = newKey;
                SetLODFadeKeyword(shared.keywords, (newKey.flags & kPassStateLODFade) != 0);
                SetOddNegativeScale(device, (newKey.flags & kPassStateOddNegativeScale) != 0);
                batcher.ApplyPass(shared, *material, object.shader, pass, p, node.drawFlags, false, false);
                device.SetStencilState(stencilState, static_cast<int>(stencilRef));
            }
            batcher.AddDraw(object.nodeIndex, object.subMeshIndex);
            ++s_LightingStats.baseDraws;
        }
    }
    // Sends the last batch before the camera's command buffers for the end of this pass run.
    batcher.Flush();
    InvokeDeferredCameraEvent(camera, kPrePassEventAfterBase);
    return target;
}

// An unlit buffer holds 0 in HDR and 1 otherwise. This matches the black and white textures that
// the final pass falls back on.
void ClearLightBuffer(bool hdr)
{
    const float value = hdr ? 0.0f : 1.0f;
    ClearRenderTarget(kClearTargetColor, ColorRGBAf(value, value, value, value), 1.0f, 0, &GetSharedShaderPassContext());
}

// Given to the light step as a callback, so the buffer is made there. It is bound together with
// the camera's depth surface, which holds the depth and stencil from the normals pass.
RenderTexture* MakePrePassLightBuffer(DeferredLightPassSetup& setup)
{
    RenderTexture* buffer = MakeNamedTemp(kBuiltinTempLightBuffer, -1, setup.hdr ? kPrePassHalfFormat : 0, "Light Buffer");
    if (buffer == nullptr)
        return nullptr;
    RenderSurfaceBase* color = buffer->GetColorSurface();
    RenderTexture::SetActiveMultiple(1, &color, setup.depth, buffer, 0, -1, 0, 4u);
    ClearLightBuffer(setup.hdr);
    return buffer;
}

// No light made the buffer: the 16 x 16 fallback, cleared as an unlit one.
void MakeFallbackLightBuffer(DeferredLightPassSetup& setup)
{
    if (setup.lightBuffer != nullptr)
        return;
    // The plain format is enough even for HDR, as the buffer holds a single value of 0 or 1. If it
    // can't be made, the light buffer stays null and the final pass binds a built-in texture.
    RenderTexture* buffer = MakeNamedTemp(kBuiltinTempLightBuffer, kPrePassFallbackSize, 0, "Fake Light Buffer");
    if (buffer == nullptr)
        return;
    RenderTexture::SetActive(buffer);
    ClearLightBuffer(setup.hdr);
    setup.lightBuffer = buffer;
    s_LightingStats.fallbackLightBuffer = true;
}

// Sets up the light step, binds the depth and normals textures that its shaders read, and answers
// the light buffer. The result is null when neither the real buffer nor the fallback could be
// made.
RenderTexture* RenderPrePassLights(DeferredRenderLoop& state, DeferredShadowedLights& lights, RenderTexture* normalsSpec,
                                   RenderTexture* depthTexture, RenderSurfaceBase* depth, const Vector4f& fade)
{
    Camera& camera = *state.context->camera;
    ShaderPassContext& shared = GetSharedShaderPassContext();
    DeferredLightPassSetup setup;
    setup.loop = &state;
    setup.material = GetLegacyDeferredMaterial();
    setup.hdr = camera.GetTargetIsHDR();
    // Must agree with the clear value and the buffer format, which follow the same HDR setting.
    setup.pass = setup.hdr ? 1 : 0;
    setup.setBlend = false;
    setup.makeLightBuffer = &MakePrePassLightBuffer;
    setup.afterLights = &MakeFallbackLightBuffer;
    setup.depth = depth;
    setup.fade = fade;
    LoadLightVolumeMeshes();
    // The depth texture is null unless a separate depth copy was made; the binding that is already
    // in place then stays.
    if (GetGraphicsCaps().hasNativeDepthTexture && depthTexture != nullptr)
    {
        static const TexturePropertyNames depthNames("_CameraDepthTexture");
        static const TexturePropertyNames lastDepthNames("_LastCameraDepthTexture");
        ShaderTextureBinding binding;
        FillTextureBindingFromTexture(binding, depthTexture, false);
        shared.properties.SetTextureFromBinding(depthNames, &binding);
        shared.properties.SetTextureFromBinding(lastDepthNames, &binding);
    }
    if (normalsSpec != nullptr)
    {
        static const TexturePropertyNames normals("_CameraNormalsTexture");
        static const TexturePropertyNames lastNormals("_LastCameraNormalsTexture");
        ShaderTextureBinding binding;
        FillTextureBindingFromTexture(binding, normalsSpec, false);
        shared.properties.SetTextureFromBinding(normals, &binding);
        shared.properties.SetTextureFromBinding(lastNormals, &binding);
    }
    if (setup.material != nullptr)
    {
        const Prismal::IntShader* parsed = setup.material->GetShader()->GetParsedShader();
        setup.subShader = parsed != nullptr ? parsed->GetActiveSubShaderIndex() : 0;
        RenderDeferredLightList(setup, lights);
    }
    else
    {
        // Without the legacy material no light is drawn.
        DeferredShadowedLights none;
        // The empty list still goes through the light step, because the callback that makes the
        // fallback buffer is attached to it.
        RenderDeferredLightList(setup, none);
    }
    return setup.lightBuffer;
}

// Draws the final passes of the objects that weren't marked as leftovers into the camera's own
// target, with the light buffer bound as a texture.
void RenderPrePassFinal(DeferredRenderLoop& state, RenderTexture* lightBuffer, bool hdr)
{
    RenderLoopContext& context = *state.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& shared = GetSharedShaderPassContext();
    device.SetInvertedWinding(false);
    RenderSurfaceBase* color = CameraColorSurface(camera);
    // The light step left another target active, so the camera's colour and depth are bound again
    // before its clear step and command buffers run.
    RenderTexture::SetActiveMultiple(1, &color, CameraDepthSurface(camera), camera.GetCurrentTargetTexture(), 0, -1, 0, 0);
    if (GetRenderLoopCameraSteps().clear != nullptr)
        GetRenderLoopCameraSteps().clear(camera);
    static const TexturePropertyNames lightBufferNames("_LightBuffer");
    ShaderTextureBinding binding;
    // Without a buffer the objects are shaded as unlit: black stands for no light in HDR and white
    // otherwise.
    if (lightBuffer != nullptr)
        FillTextureBindingFromTexture(binding, lightBuffer, false);
    else
        FillTextureBindingFromTexture(binding, hdr ? GetBuiltinBlackTexture() : GetBuiltinWhiteTexture(), false);
    shared.properties.SetTextureFromBinding(lightBufferNames, &binding);
    InvokeDeferredCameraEvent(camera, kPrePassEventBeforeFinal);
    const LightmapRenderData& lightmaps = GetLightmapRenderData();
    SetLightmapDecodeValues(lightmaps, shared.properties);

    const RenderNodeQueue& queue = *context.nodeQueue;
    RenderLoopBatcher batcher(shared, queue, DynamicBatchingOn(), true, false);
    LightmapSTState lightmapST;
    lightmapST.Init(batcher, batcher.GetBuiltins());
    LODFadeState lodFade;
    InitLODFadeState(lodFade, batcher);
    SHState sh;
    InitSHState(sh, &batcher, batcher.GetBuiltins(), shared.keywords, &state.lighting);
    ProbeVolumeState probeVolume;
    InitProbeVolumeState(probeVolume, batcher);
    PassStateKey key;
    for (size_t i = 0; i < state.objects.size(); ++i)
    {
        // The size test covers a normals pass that returned early, before it sized the marks for
        // the objects.
        if (state.forwardMarks.size() > i && state.forwardMarks[i] != 0)
            continue;
        const RenderObjectData& object = state.objects[i];
        // The index is still negative here if the normals pass didn't run and the object came
        // without its own subshader.
        if (object.subShaderIndex < 0 || object.shader == nullptr || object.shader->GetParsedShader() == nullptr)
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const SharedMaterialData* material = node.materials[object.slotAndFlag >> 1].sharedMaterialData;
        if (material == nullptr)
            continue;
        lightmapST.Update(node);
        SetLODFade(lodFade, node.lodFade);
        const ShaderPropertySheet* block = RenderLoopBatcher::GetPropertySheetEntry(node, object.subMeshIndex).sheet;
        sh.Update(state.lighting, nullptr, GetObjectLightingMode(state.lighting.flags, node, false), node, block);
        Prismal::SubShader& sub = object.shader->GetParsedShader()->GetSubShader(object.subShaderIndex);
        for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        {
            Prismal::Pass& pass = sub.GetPass(p);
            if (pass.GetLightModeIndex() != kPassTypePrepassFinal || PrePassDisabled(pass, *material))
                continue;
            const PassStateKey newKey = MakeKey(object, node, material, pass);
            // Stencil plays no part in this pass, so objects that were split by layer in the
            // normals pass may share a batch here.
            if (ComparePassStateKeys(newKey, key) != 0 ||
                RenderLoopBatcher::CanExtendBatch(batcher, RenderLoopBatcher::GetPropertySheetEntry(node, object.subMeshIndex),
                                                  node.drawFlags, node.batchKey) != kBatchCanExtend)
            {
                batcher.Flush();
                key = newKey;
                SetLODFadeKeyword(shared.keywords, (newKey.flags & kPassStateLODFade) != 0);
                SetOddNegativeScale(device, (newKey.flags & kPassStateOddNegativeScale) != 0);
                // Sets lightmap keywords before ApplyPass, which takes the keywords along with the
                // pass. The lightmap pair in the key makes sure that an object with other
                // lightmaps reaches this line.
                SetupLightmapBindings(lightmaps, node.lightmapIndex, node.dynamicLightmapIndex, shared.keywords, false);
                batcher.ApplyPass(shared, *material, object.shader, pass, p, node.drawFlags, false, false);
            }
            batcher.AddDraw(object.nodeIndex, object.subMeshIndex);
            ++s_LightingStats.finalDraws;
        }
    }
    batcher.Flush();
    InvokeDeferredCameraEvent(camera, kPrePassEventAfterFinal);
}
} // namespace

// Answers the material of the legacy deferred shader, kept between calls. Null means no graphics
// settings, a disabled shader, or one that fails the check for the required passes; lights are
// then skipped but the objects are still drawn.
Material* GetLegacyDeferredMaterial()
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred);
    if (setting.mode == BuiltinShaderSettings::kModeDisabled ||
        CheckCustomRenderPathShader(setting.shader, s_LegacyMaterial.material, kPrePassRequiredPasses) == nullptr)
        return nullptr;
    // The id is stored next to the pointer because the release at shut-down looks the material up
    // by id, when the pointer may already be stale.
    s_LegacyMaterial.id = s_LegacyMaterial.material->GetInstanceID();
    return s_LegacyMaterial.material;
}

void CleanupLegacyDeferredMaterial()
{
    ReleaseDeferredCachedMaterial(s_LegacyMaterial);
}

DeferredLoopResult RenderDeferredLighting(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                                          dynamic_array<RenderObjectData>& leftovers, CullResults& results)
{
    DeferredLoopResult out;
    // Reset before the early return, so a call that draws nothing doesn't report the numbers of an
    // earlier one.
    s_LightingStats = DeferredLightingStats();
    if (!HasGfxDevice() || context.camera == nullptr)
        return out;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    ShaderPassContext& shared = GetSharedShaderPassContext();

    DeferredRenderLoop state(kMemTempAlloc, context);
    // Sorting and subshader choices are made on a copy, which leaves the caller's list and its
    // order as they were.
    state.objects.assign(objects.begin(), objects.end());
    state.leftovers = &leftovers;
    state.lighting = context.sceneData->lightingData;
    const DeferredObjectOrder order{context.nodes, ForwardUsesCoarseDistance(0, false)};
    RenderLoopSort(state.objects.data(), state.objects.size(),
                   [&order](const RenderObjectData& a, const RenderObjectData& b) { return ComparePrePassObjects(order, a, b); });

    Vector4f fade;
    ComputeShadowFadeParams(context.cameraData.farClip, fade, 1.0f, context.cameraData.shadowDistance, context.cameraData.shadowDistance);
    // The same fade values go to the built-in shader constants and, further down, to the light
    // step.
    WriteBuiltinVector(device.GetBuiltinShaderValues(), kPrePassBuiltinLightmapFade, fade);
    // Must come before the normals pass, which writes these layer bits into the stencil.
    BuildLayerStencilMap(state.layerStencil, GetLightsExcludedLayers(results.visibleLights));
    // Stays 0 while this loop and the light step set stencil states themselves, and returns to 1
    // before the final pass.
    shared.applyStencil = 0;

    RenderTexture* normalsSpec = RenderNormalsSpecPass(state, results);
    s_LightingStats.normalsSpec = normalsSpec;
    out.depthHolder = normalsSpec;
    const float inf = std::numeric_limits<float>::infinity();
    // Bounds that are still inverted mean that no object receives shadows, and they are passed on
    // unchanged. Otherwise each side moves out by 0.01, so a flat floor at height 0 gets a box
    // from -0.01 to 0.01 rather than one without thickness.
    if (!(state.receiverMin.x == inf && state.receiverMax.x == -inf))
    {
        state.receiverMin -= Vector3f(0.01f, 0.01f, 0.01f);
        state.receiverMax += Vector3f(0.01f, 0.01f, 0.01f);
    }
    DeferredShadowedLights shadowed;
    // Needs the finished receiver bounds, so it can't move above the normals pass. The jobs it
    // starts are released at the end of this method; a return added in between would have to
    // release them too.
    PrepareDeferredShadowedLights(shadowed, results, context.shadowCache, state.receiverMin, state.receiverMax);

    RenderSurfaceBase* depth = CameraDepthSurface(camera);
    const bool depthTextures = GetGraphicsCaps().hasNativeDepthTexture;
    const bool depthRequested = (camera.GetDepthTextureMode() & kDepthTexDepthBit) != 0;
    // The main light, when there is one, is the first visible light.
    const bool hasMain = results.lightsBlock.hasMainLight != 0 && !results.visibleLights.empty();
    const VisibleLight* main = hasMain ? &results.visibleLights[0] : nullptr;
    // Only the leftovers are passed on, since the other objects wrote their depth in the normals
    // pass. It is worth doing when the main directional light casts visible shadows or the camera
    // asks for a depth texture.
    if (normalsSpec != nullptr && depthTextures &&
        ((main != nullptr && main->lightType == kLightDirectional && main->castsVisibleShadows != 0) || depthRequested))
        RenderForwardShadowReceiverDepth(context, normalsSpec, leftovers, normalsSpec->GetColorSurface(), depth, depthRequested);
    RenderTexture* depthCopy = nullptr;
    TextureID depthCopyID;
    // OpenGL ES 2.0 draws the depth again into a texture of its own, while the other branch tries
    // to copy the depth buffer. If neither gives a texture, the normals texture remains the depth
    // holder.
    if (normalsSpec != nullptr && device.GetRenderer() == kGfxRendererOpenGLES20)
    {
        depthCopy = RenderBasePassDepth(context, state.objects, shared);
        if (depthCopy != nullptr)
        {
            out.depthHolder = depthCopy;
            out.separateDepthHolder = true;
        }
    }
    else if (normalsSpec != nullptr && CreateDeferredDepthCopy(device, 2, depthCopy, depthCopyID))
    {
        out.depthHolder = depthCopy;
        out.separateDepthHolder = true;
    }

    RenderTexture* lightBuffer = RenderPrePassLights(state, shadowed, normalsSpec, depthCopy, depth, fade);
    s_LightingStats.lightBuffer = lightBuffer;
    shared.applyStencil = 1;
    RenderPrePassFinal(state, lightBuffer, camera.GetTargetIsHDR());
    // Drawing depth and normals leaves another target active, so the camera's own surfaces are
    // bound again for what follows.
    if ((camera.GetDepthTextureMode() & kDepthTexDepthNormalsBit) != 0)
    {
        out.depthNormals = RenderGBufferDepthNormals(context);
        RenderSurfaceBase* color = CameraColorSurface(camera);
        RenderTexture::SetActiveMultiple(1, &color, depth, camera.GetCurrentTargetTexture(), 0, -1, 0, 0);
    }
    // Leaves the device with the camera's view matrix, whatever the steps above set.
    device.SetViewMatrix(context.worldToCamera);
    // Comes after the light step, the last user of the shadow jobs.
    ReleaseDeferredShadowedLights(shadowed);
    return out;
}

// The reference is to shared storage, so its values change with the next RenderDeferredLighting
// call; copy what must last longer.
const DeferredLightingStats& GetLastDeferredLightingStats()
{
    return s_LightingStats;
}
