/*
 * Gathers reflected light into a temporary screen-sized buffer, then merges that buffer into the
 * lighting result in a separate step. RenderDeferredReflections first lays down the default
 * cubemap as an opaque base, then blends the sorted probes over it, each as a box or a full-screen
 * quad, limited by stencil bits already in the camera's depth surface. It hands the buffer back
 * through an out parameter, and ComposeDeferredReflections takes it from there, so the calls go in
 * that order. Both fetch the same cached material and rewrite its blend factors before use.
 * File-level statistics are reset by the first step and completed by the second.
 */
#include "Runtime/Camera/RenderLoops/Deferred/DeferredReflections.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/VisibleReflectionProbe.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshDrawHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace DeferredStateValues;

namespace
{
constexpr int32_t kEventBeforeReflections = 21;
constexpr int32_t kEventAfterReflections = 22;
constexpr int32_t kKeywordLightProbeSHOn = 16;
// Built-ins of the first probe slot and the second slot's position.
constexpr int32_t kBuiltinSpecCube0HDR = 100;
constexpr int32_t kBuiltinSpecCube0BoxMax = 101;
constexpr int32_t kBuiltinSpecCube0BoxMin = 102;
constexpr int32_t kBuiltinSpecCube0ProbePosition = 103;
constexpr int32_t kBuiltinSpecCube1ProbePosition = 107;
// First of seven consecutive slots, 68 to 74, filled from the loop's ambient SH vectors.
constexpr int32_t kBuiltinSHFirst = 68;
constexpr int32_t kBuiltinTextureSpecCube0 = 22;
constexpr int32_t kTextureDimensionCube = 4;
// Render-texture formats of the buffer.
constexpr int32_t kFormatDefault = 0;
constexpr int32_t kFormatHalf = 2;
constexpr int32_t kFormatPacked1010102 = 8;
constexpr GraphicsFormat kFormatA2B10G10R10 = static_cast<GraphicsFormat>(75);
constexpr uint32_t kStencilDrawn = 128;
// The drawn bit plus the marking bit: 128 + 16 = 144. A test against this value needs both bits
// set.
constexpr uint32_t kStencilMarked = 144;

// Kept between calls and shared by the render and compose steps, so a blend factor set by one is
// still there when the other starts.
DeferredCachedMaterial s_ReflectionsMaterial;
DeferredReflectionStats s_ReflectionStats;

// Builds one state for both faces. The same op is used for pass, stencil fail and depth fail, so
// whatever op is given happens on each covered pixel regardless of the test result; only the write
// mask limits which bits change.
GfxStencilState StencilState(uint8_t readMask, uint8_t writeMask, uint8_t func, uint8_t op, bool enabled)
{
    GfxStencilState state = {};
    state.stencilEnable = enabled ? 1 : 0;
    state.readMask = readMask;
    state.writeMask = writeMask;
    state.stencilFuncFront = state.stencilFuncBack = func;
    state.stencilPassOpFront = state.stencilPassOpBack = op;
    state.stencilFailOpFront = state.stencilFailOpBack = op;
    state.stencilZFailOpFront = state.stencilZFailOpBack = op;
    return state;
}

// Squared length of the half-size vector, enough for ordering without a square root. Extents (1,
// 2, 2) give 9.
float SquaredExtents(const VisibleReflectionProbe* probe)
{
    if (probe == nullptr)
        return 0.0f;
    const Vector3f e = probe->bounds.GetExtent();
    return e.x * e.x + e.y * e.y + e.z * e.z;
}

int32_t Importance(const VisibleReflectionProbe* probe)
{
    return probe != nullptr ? probe->data.importance : 1;
}

// Loads the texture behind the id and returns its device id, or 0 when it does not resolve. The
// caller reads 0 as "no default reflection".
int32_t ResolveTextureID(InstanceID instanceID)
{
    PPtr<Texture> texture;
    texture.SetInstanceID(instanceID);
    Texture* resolved = texture.Get();
    return resolved != nullptr ? static_cast<int32_t>(resolved->GetTextureID().m_ID) : 0;
}

// Counts passes of the first subshader only, and gives 0 when the shader is missing, unparsed or
// has no subshader.
int32_t ActivePassCount(Material& material)
{
    Shader* shader = material.GetShader();
    const Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return 0;
    return parsed->GetSubShader(0).GetPassCount();
}
} // namespace

// Later draws blend over earlier ones, so what sorts last dominates. With equal importance,
// extents (10, 10, 10) give 300 and draw before (1, 1, 1) with 3, which leaves the small local
// probe on top. Equal keys return false both ways, as a sort predicate must.
bool CompareReflectionProbes(const VisibleReflectionProbe* a, const VisibleReflectionProbe* b)
{
    const int32_t ia = Importance(a);
    const int32_t ib = Importance(b);
    if (ia != ib)
        return ia < ib;
    return SquaredExtents(a) > SquaredExtents(b);
}

// Tests the bounding sphere of the padded box against both planes, not the box itself, so a box
// can be reported as cutting a plane it only comes close to. For radius 3, near 0.3 and far 1000,
// a centre 10 ahead spans 7 to 13 and cuts neither; a centre 2 ahead spans -1 to 5 and cuts near.
// Radius 600 at 500 spans -100 to 1100 and cuts both.
ReflectionProbeDraw ChooseReflectionProbeDraw(const VisibleReflectionProbe& probe, const Vector3f& cameraPosition, const Vector3f& forward,
                                              float nearPlane, float farPlane)
{
    ReflectionProbeDraw draw;
    const Vector3f centre = probe.bounds.GetCenter();
    const float blend = probe.data.blendDistance;
    // The box grows by the blend distance on each side, so the fade border outside the probe's own
    // bounds is drawn too.
    const Vector3f padded = probe.bounds.GetExtent() + Vector3f(blend, blend, blend);
    const Vector3f size = padded * 2.0f;
    Matrix4x4f translate;
    translate.SetTranslate(centre);
    Matrix4x4f scale;
    scale.SetScale(size);
    // Scale applies first, then translation: mesh coordinates of -0.5 and 0.5 land on centre minus
    // and centre plus the padded extents.
    draw.model = translate * scale;
    const float r = Magnitude(padded);
    const float z = Dot(centre - cameraPosition, forward);
    // The far plane is pulled in by a thousandth, so a box ending just short of it already counts
    // as cutting. With far 1000 the limit is 999.
    draw.cutsFar = farPlane * 0.999f <= z + r;
    draw.cutsNear = nearPlane >= z - r;
    draw.quad = draw.cutsFar && draw.cutsNear;
    return draw;
}

// Returns null when the setting is disabled or the shader check fails; callers treat that as "no
// reflections". The id is recorded only after the check succeeds, because the material pointer is
// dereferenced for it.
Material* GetDeferredReflectionsMaterial()
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections);
    if (setting.mode == BuiltinShaderSettings::kModeDisabled ||
        CheckCustomRenderPathShader(setting.shader, s_ReflectionsMaterial.material, 1) == nullptr)
        return nullptr;
    s_ReflectionsMaterial.id = s_ReflectionsMaterial.material->GetInstanceID();
    return s_ReflectionsMaterial.material;
}

// Changes the render target, the built-in shader values and the shared keywords, and does not
// rebind the earlier target before returning. Matrices are saved and restored around each draw.
void RenderDeferredReflections(DeferredRenderLoop& loop, const CullResults& results, RenderTexture* cameraTarget, RenderTexture*& outBuffer)
{
    // Cleared before any early return, so a failed call leaves null, which the compose step
    // accepts and ignores.
    outBuffer = nullptr;
    s_ReflectionStats.skyQuad = false;
    s_ReflectionStats.probes.clear();
    s_ReflectionStats.probeQuads.clear();
    s_ReflectionStats.composed = false;
    Material* material = GetDeferredReflectionsMaterial();
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
    if (material == nullptr || stack == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    ShaderPassContext& shared = GetSharedShaderPassContext();

    const bool hdr = camera.GetTargetIsHDR();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // HDR cameras get the half format. LDR prefers the packed 10-bit format and falls back to the
    // default one where the device lacks it.
    const int32_t format = hdr ? kFormatHalf : (caps.IsFormatSupported(kFormatA2B10G10R10, 3) ? kFormatPacked1010102 : kFormatDefault);
    const uint32_t options = CameraStackUsesDynamicScale(*stack) ? kTempBufferDynamicScale : 0u;
    RenderTexture* buffer = GetBuiltinTempTexture(*stack, kBuiltinTempDeferredReflections, -1, -1, 0, format, 0, options, 1);
    if (buffer == nullptr)
        return;
    buffer->SetName("Deferred Reflections");
    buffer->GetSettings().m_FilterMode = 0;
    buffer->ApplySettings();
    if (!buffer->Create())
        return;
    // Published only once creation has succeeded; from here on the caller receives a usable buffer
    // even if no probe is visible.
    outBuffer = buffer;
    RenderSurfaceBase* color = buffer->GetColorSurface();
    // Picks the camera's own depth buffer, then the given target's, then the back buffer's. It
    // must be the surface holding the stencil bits of the drawn pixels, since the draws below test
    // them.
    RenderSurfaceBase* depth = camera.GetTargetDepthBuffer() != nullptr
                                   ? camera.GetTargetDepthBuffer()
                                   : (cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface());
    RenderTexture::SetActiveMultiple(1, &color, depth, buffer, 0, -1, 0, 0);
    device.Clear(1u, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetInvertedWinding(false);

    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    shared.keywords.Enable(kKeywordLightProbeSHOn);
    for (int32_t i = 0; i < 7; ++i)
        WriteBuiltinVector(builtins, kBuiltinSHFirst + i, loop.lighting.ambientSH[i]);
    InvokeDeferredCameraEvent(camera, kEventBeforeReflections);

    // Slightly beyond the near plane, so full-screen quads placed at this depth are not clipped by
    // it. The same value feeds the near test for probes.
    const float nearPlane = camera.GetNear() * 1.001f;
    const float farPlane = camera.GetFar();
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // Third column of the camera matrix, the axis pointing away from the view direction; the probe
    // loop passes its negative as forward.
    Vector3f backward(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = Magnitude(backward);
    // A degenerate axis becomes zero instead of dividing by almost nothing. Each probe's distance
    // is then 0, so with a positive near plane its sphere counts as cutting near.
    backward = length > 1e-5f ? backward / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f position = camera.GetPosition();

    GfxRasterState cullFront = {};
    cullFront.cullMode = 1;
    cullFront.depthClip = 1;
    const DeviceRasterState* cullFrontState = device.CreateRasterState(cullFront);
    const DeviceDepthState* greater = device.CreateDepthState(GfxDepthState{0, kCompareGreater});
    const DeviceDepthState* always = device.CreateDepthState(GfxDepthState{0, kCompareAlways});
    const DeviceStencilState* disabled = device.CreateStencilState(StencilState(255, 255, kCompareAlways, kStencilKeep, false));
    // Reads only bit 128, so a pixel passes whatever its other bits are: 144 & 128 is still 128.
    // The keep op leaves the stencil unchanged.
    const DeviceStencilState* quadStencil = device.CreateStencilState(StencilState(kStencilDrawn, 255, kCompareEqual, kStencilKeep, true));
    // Passes only where both bits are set and zeroes bit 16 in every outcome, since the write mask
    // is 16. A pixel at 144 is shaded and drops to 128; one at 128 fails and stays 128. The next
    // probe therefore starts without old marks.
    const DeviceStencilState* markedStencil =
        device.CreateStencilState(StencilState(kStencilMarked, 16, kCompareEqual, kStencilZero, true));
    device.SetStencilState(disabled, 0);
    Mesh* cube = GetBuiltinResourceManager().GetResource<Mesh>("Cube.fbx");

    // The default reflection over every drawn pixel.
    static const FastPropertyName srcBlend("_SrcBlend");
    static const FastPropertyName dstBlend("_DstBlend");
    ReflectionProbes* probes = GetReflectionProbesPtr();
    const int32_t defaultTexture = probes != nullptr ? ResolveTextureID(probes->GetDefaultReflectionTexture()) : 0;
    // A cubemap is bound even without a default reflection, so the slot never keeps a texture from
    // an earlier draw.
    WriteBuiltinTexture(builtins, kBuiltinTextureSpecCube0, defaultTexture != 0 ? defaultTexture : GetBuiltinBlackCubeTextureID(),
                        kTextureDimensionCube);
    WriteBuiltinVector(builtins, kBuiltinSpecCube0HDR,
                       probes != nullptr ? probes->GetDefaultHDRDecodeValues() : Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    // Infinite bounds leave no finite point outside the default reflection's box, and the zero w
    // of the probe position matches a probe without box projection.
    const float inf = std::numeric_limits<float>::infinity();
    WriteBuiltinVector(builtins, kBuiltinSpecCube0BoxMin, Vector4f(-inf, -inf, -inf, 1.0f));
    WriteBuiltinVector(builtins, kBuiltinSpecCube0BoxMax, Vector4f(inf, inf, inf, 1.0f));
    WriteBuiltinVector(builtins, kBuiltinSpecCube0ProbePosition, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    WriteBuiltinVector(builtins, kBuiltinSpecCube1ProbePosition, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    // One and zero make the base overwrite the buffer. The factors are set before SetPass, which
    // applies the material's values.
    material->SetFloat(srcBlend, kBlendOne);
    material->SetFloat(dstBlend, kBlendZero);
    if (defaultTexture != 0)
    {
        DeviceMatricesState saved;
        SaveDeviceMatrices(device, saved);
        LoadFullScreenOrtho(device, 0.0f, farPlane);
        const uint32_t channels = material->SetPass(0, shared, 0);
        // Depth and stencil are set after SetPass, so the pass's own states do not replace them.
        device.SetDepthState(always);
        device.SetStencilState(quadStencil, static_cast<int>(kStencilDrawn));
        // This value from SetPass means there is nothing to draw with. Only the draw is skipped;
        // the matrices must still be restored.
        if (channels != 0xFFFFFFFFu)
            DrawCameraQuad(device, camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), nearPlane);
        RestoreDeviceMatrices(device, saved);
        s_ReflectionStats.skyQuad = true;
    }

    dynamic_array<const VisibleReflectionProbe*> order(kMemTempAlloc);
    // Stores pointers into the cull results instead of copying probes, so that array must not
    // change until the loop is done.
    for (const VisibleReflectionProbe& probe : results.visibleReflectionProbes)
        if (probe.visible != 0)
            order.push_back(&probe);
    RenderLoopSort(order.data(), order.size(),
                   [](const VisibleReflectionProbe* a, const VisibleReflectionProbe* b) { return CompareReflectionProbes(a, b); });

    // From here on, draws are mixed by source alpha. With alpha 0.25 the pixel becomes 0.25 of the
    // probe plus 0.75 of what was there; alpha 1 replaces it.
    material->SetFloat(srcBlend, kBlendSourceAlpha);
    material->SetFloat(dstBlend, kBlendOneMinusSourceAlpha);
    static const FastPropertyName lightAsQuad("_LightAsQuad");
    for (const VisibleReflectionProbe* probe : order)
    {
        const ReflectionProbeDraw draw = ChooseReflectionProbeDraw(*probe, position, -backward, nearPlane, farPlane);
        const Vector3f centre = probe->bounds.GetCenter();
        const Vector3f extents = probe->bounds.GetExtent();
        // The capture point comes from the matrix's translation and may differ from the centre of
        // the bounds, so it is passed separately.
        const Vector3f probePosition(probe->data.probeMatrix.Get(0, 3), probe->data.probeMatrix.Get(1, 3),
                                     probe->data.probeMatrix.Get(2, 3));
        WriteBuiltinTexture(builtins, kBuiltinTextureSpecCube0, probe->data.textureID, kTextureDimensionCube);
        WriteBuiltinVector(builtins, kBuiltinSpecCube0HDR, probe->data.hdrDecodeValues);
        // The shader gets the unpadded box, while the drawn geometry includes the padding. With
        // centre 0, extent 5 and blend distance 1, the mesh reaches 6 but the shader sees 5, which
        // lets it tell the border from the inside.
        WriteBuiltinVector(builtins, kBuiltinSpecCube0BoxMin,
                           Vector4f(centre.x - extents.x, centre.y - extents.y, centre.z - extents.z, 1.0f));
        WriteBuiltinVector(builtins, kBuiltinSpecCube0BoxMax,
                           Vector4f(centre.x + extents.x, centre.y + extents.y, centre.z + extents.z, 1.0f));
        WriteBuiltinVector(builtins, kBuiltinSpecCube0ProbePosition,
                           Vector4f(probePosition.x, probePosition.y, probePosition.z, probe->data.boxProjection != 0 ? 1.0f : 0.0f));
        // The w component carries the blend distance, kept at 0.001 or more so the shader never
        // receives zero: 0 becomes 0.001, 2.5 stays 2.5.
        WriteBuiltinVector(builtins, kBuiltinSpecCube1ProbePosition,
                           Vector4f(0.0f, 0.0f, 0.0f, std::max(probe->data.blendDistance, 0.001f)));

        DeviceMatricesState saved;
        SaveDeviceMatrices(device, saved);
        if (draw.quad)
            LoadFullScreenOrtho(device, 0.0f, farPlane);
        shared.properties.SetFloat(lightAsQuad, 0, draw.quad ? 1.0f : 0.0f);
        // Marking needs a closed box on screen, so it is used only when neither plane is cut.
        // Otherwise the probe relies on the drawn bit alone.
        const bool marking = !draw.cutsNear && !draw.cutsFar && cube != nullptr;
        if (marking)
        {
            // The marking draw sets its own pass, so it has to finish before the reflection
            // material's SetPass below. Both draws use the same mesh and matrix, so the shading
            // draw covers the marked pixels and clears their bit.
            const uint32_t channels = BeginLightStencilMarking(device, shared, 0, kStencilDrawn);
            if (channels != 0xFFFFFFFFu)
                DrawMeshWithMatrix(channels, *cube, 0, draw.model, 1);
            EndLightStencilMarking(device);
        }
        const uint32_t channels = material->SetPass(0, shared, 0);
        // The reference value must go with the chosen state: 144 when the box was marked, 128 when
        // it was not.
        device.SetStencilState(marking ? markedStencil : quadStencil, static_cast<int>(marking ? kStencilMarked : kStencilDrawn));
        if (channels != 0xFFFFFFFFu)
        {
            if (draw.quad)
                DrawCameraQuad(device, camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), nearPlane);
            else if (cube != nullptr)
            {
                // Near faces of a box crossing the near plane can be clipped away, or lie behind
                // the camera. The far side is drawn instead, with a greater test that keeps pixels
                // whose surface lies in front of it.
                if (draw.cutsNear)
                {
                    device.SetRasterState(cullFrontState);
                    device.SetDepthState(greater);
                }
                DrawMeshWithMatrix(channels, *cube, 0, draw.model, 1);
            }
        }
        RestoreDeviceMatrices(device, saved);
        // Records each probe processed, even if its draw was skipped, in step with probeQuads at
        // the same index. The pointers belong to the caller's cull results and are valid only as
        // long as those are.
        s_ReflectionStats.probes.push_back(probe);
        s_ReflectionStats.probeQuads.push_back(draw.quad ? 1 : 0);
    }
    // Stencil testing is off again before the event, so work hooked there is not masked by the
    // last probe's state.
    device.SetStencilState(disabled, 0);
    InvokeDeferredCameraEvent(camera, kEventAfterReflections);
}

// Does nothing when there is no reflection buffer, so it can follow a failed render step directly.
// The composed flag is set here but reset only by the render step.
void ComposeDeferredReflections(DeferredRenderLoop& loop, RenderTexture* reflections, RenderTexture* lightBuffer, RenderSurfaceBase* depth)
{
    Material* material = GetDeferredReflectionsMaterial();
    // The draw uses pass index 1, so the shader needs at least two passes, although the material
    // getter accepts one.
    if (material == nullptr || reflections == nullptr || ActivePassCount(*material) <= 1 || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.context->camera;
    ShaderPassContext& shared = GetSharedShaderPassContext();
    const bool hdr = camera.GetTargetIsHDR();
    static const FastPropertyName srcBlend("_SrcBlend");
    static const FastPropertyName dstBlend("_DstBlend");
    // HDR uses one and one: 0.5 over 0.25 gives 0.75. LDR uses destination colour and zero, which
    // multiplies: 0.5 over 0.25 gives 0.125.
    material->SetFloat(srcBlend, hdr ? kBlendOne : kBlendDestinationColor);
    material->SetFloat(dstBlend, hdr ? kBlendOne : kBlendZero);
    static const TexturePropertyNames reflectionsTexture("_CameraReflectionsTexture");
    ShaderTextureBinding binding;
    FillTextureBindingFromTexture(binding, reflections, false);
    // The texture and the quad flag go into the shared properties before SetPass, which reads them
    // when it applies the pass.
    shared.properties.SetTextureFromBinding(reflectionsTexture, &binding);
    static const FastPropertyName lightAsQuad("_LightAsQuad");
    shared.properties.SetFloat(lightAsQuad, 0, 1.0f);
    // A null light buffer means the result goes to the back buffer.
    RenderSurfaceBase* color = lightBuffer != nullptr ? lightBuffer->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderTexture::SetActiveMultiple(1, &color, depth, lightBuffer, 0, -1, 0, 0);
    DeviceMatricesState saved;
    SaveDeviceMatrices(device, saved);
    LoadFullScreenOrtho(device, 0.0f, camera.GetFar());
    const uint32_t channels = material->SetPass(1, shared, 0);
    if (channels != 0xFFFFFFFFu)
        DrawCameraQuad(device, camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetNear() * 1.001f);
    RestoreDeviceMatrices(device, saved);
    s_ReflectionStats.composed = true;
}

// Returns a reference to the file's single record, so a later render call overwrites what the
// caller is looking at.
const DeferredReflectionStats& GetLastDeferredReflectionStats()
{
    return s_ReflectionStats;
}

void CleanupDeferredReflectionsMaterial()
{
    ReleaseDeferredCachedMaterial(s_ReflectionsMaterial);
}
