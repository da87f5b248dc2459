/*
 * Draws a deferred camera's lights one after another into a light buffer. RenderDeferredLights
 * publishes the normals, fills a DeferredLightPassSetup and hands it to RenderDeferredLightList,
 * which brackets the loop with two camera events and saved device state. For each light,
 * RenderDeferredLight sets keywords and constants, gets the shadow map, binds the light buffer,
 * optionally marks the stencil and then draws. The shared pass context and the device's built-in
 * values carry over from light to light, so each step has to overwrite or clear what the previous
 * light left. The shadow map comes before the target binding because rendering it can change the
 * bound target.
 */
#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightPass.h"

#include <cmath>

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/Light/ShadowCasterCulling.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

// Each light is drawn with pass 0 of the deferred material. Volumes that lie
// between the planes are first marked: the stencil-write pass inverts bit 4
// where the volume's faces fail the depth test, so that an odd count (the
// surface inside the volume) is left set and the light draws only there,
// clearing the bit behind it.

using namespace DeferredStateValues;

namespace
{
constexpr int32_t kEventBeforeLighting = 6;
constexpr int32_t kEventAfterLighting = 7;

constexpr int32_t kCullOff = 0;
constexpr int32_t kCullFront = 1;
constexpr int32_t kCullBack = 2;
// 192 is 128 plus 64. The compare reads just the base's own bits, so a light with base 128 accepts
// pixels holding 128 or 192, while base 192 needs both bits set.
constexpr uint32_t kStencilLightBase = 128;
constexpr uint32_t kStencilSubtractiveBase = 192;
// Bit 4 lies just above bits 0 to 3, which BuildLayerStencilMap hands out to layers, so marking a
// pixel leaves its layer bits alone.
constexpr uint32_t kStencilMarkBit = 16;

// Device built-ins.
constexpr int32_t kMatrixWorldToShadow0 = 6;
constexpr int32_t kMatrixWorldToLight = 15;
constexpr int32_t kVectorLightmapFade = 45;
constexpr int32_t kVectorLightShadowData = 52;

// Light-type keywords.
constexpr int32_t kKeywordSpot = 0;
constexpr int32_t kKeywordDirectional = 1;
constexpr int32_t kKeywordDirectionalCookie = 2;
constexpr int32_t kKeywordPoint = 3;
constexpr int32_t kKeywordPointCookie = 4;
// "SHADOWS_DEPTH" .. "SHADOWS_SINGLE_CASCADE".
constexpr int32_t kFirstShadowKeyword = 5;
// Inclusive: the record loop in RenderDeferredLight tests keywords 5 to 10.
constexpr int32_t kLastShadowKeyword = 10;

// Refilled by each light list. The records point at the caller's VisibleLight objects, so they are
// usable just as long as those lights live.
dynamic_array<DeferredLightRecord> s_Records(kMemDynamicArray);

bool LightHasCookie(const VisibleLight& light)
{
    return light.hasCookie != 0 || (light.lightData != nullptr && light.lightData->cookie.Get() != nullptr);
}

// The keyword set is shared and still holds the previous light's choice, so all five are turned
// off before at most one is turned on. A point light with a cookie ends with keyword 4, without
// one with keyword 3. Spots have a single keyword whether or not they have a cookie, and area
// lights leave all five off.
void SetLightTypeKeyword(ShaderKeywordSet& keywords, const VisibleLight& light)
{
    for (int32_t keyword : {kKeywordSpot, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint, kKeywordPointCookie})
        keywords.Disable(keyword);
    const bool cookie = LightHasCookie(light);
    if (light.lightType == kLightSpot)
        keywords.Enable(kKeywordSpot);
    else if (light.lightType == kLightDirectional)
        keywords.Enable(cookie ? kKeywordDirectionalCookie : kKeywordDirectional);
    else if (light.lightType == kLightPoint)
        keywords.Enable(cookie ? kKeywordPointCookie : kKeywordPoint);
}

bool IsVolumeLight(const VisibleLight& light)
{
    return light.lightType == kLightSpot || light.lightType == kLightPoint;
}

// Pass, stencil fail and depth fail share one operation. With zeroing, the mark bit is therefore
// cleared on every pixel the light's geometry covers, lit or not, and the next light starts from a
// clean bit.
GfxStencilState EqualStencil(uint8_t readMask, uint8_t writeMask, uint8_t operation)
{
    GfxStencilState state = {};
    state.stencilEnable = 1;
    state.readMask = readMask;
    state.writeMask = writeMask;
    state.stencilFuncFront = state.stencilFuncBack = kCompareEqual;
    state.stencilPassOpFront = state.stencilPassOpBack = operation;
    state.stencilFailOpFront = state.stencilFailOpBack = operation;
    state.stencilZFailOpFront = state.stencilZFailOpBack = operation;
    return state;
}

// stencilEnable stays 0 from the zero initialisation; the masks and compares are set to values
// that would let everything through.
GfxStencilState DisabledStencil()
{
    GfxStencilState state = {};
    state.readMask = 255;
    state.writeMask = 255;
    state.stencilFuncFront = state.stencilFuncBack = kCompareAlways;
    return state;
}

// The third column of the unscaled matrix is the light's local z axis in world space.
Vector3f LightForward(const LightRenderData& data)
{
    const Matrix4x4f& m = data.localToWorldNoScale;
    return Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
}

// The forward loop's shadow entry of a deferred one, for the shadow module's
// map rendering and the receivers' values.
ShadowedLight ToShadowedLight(const DeferredShadowedLight& entry)
{
    ShadowedLight out;
    out.light = entry.light;
    out.cachedShadowMap = const_cast<void*>(entry.cachedShadowMap);
    out.casterCullingJob = entry.shadowJob;
    return out;
}

// The light's map (rendered or cached) and its receivers' values; false
// when it draws without shadows.
bool SetupLightShadows(DeferredLightPassSetup& state, const DeferredShadowedLight& entry, ShadowedLight& shadow)
{
    // The checks up to here touch no device state: shadows must be on in the quality level, and
    // the light needs either a culling job or a cached map.
    const QualitySetting& level = GetDeferredQualityLevel();
    ForwardShadowServices& services = GetForwardShadowServices();
    if (level.shadows == 0 || (entry.shadowJob == nullptr && entry.cachedShadowMap == nullptr) || services.renderLightShadowMap == nullptr)
        return false;
    RenderLoopContext& context = *state.loop->context;
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(context.worldToCamera);
    device.SetStencilState(state.disabledStencil, 0);
    DeviceViewProjectionState saved;
    // Saved after the view matrix was set, so the restore below brings back the camera's view and
    // not whatever was set before this call.
    SaveDeviceViewProjection(device, saved);
    shadow = ToShadowedLight(entry);
    services.renderLightShadowMap(context, shadow);
    RestoreDeviceViewProjection(device, saved);
    device.SetInvertedWinding(false);
    // The caller's shadow is already filled at this point. A false result can thus still leave a
    // screen-space texture in it, which is why RenderDeferredLight decides on the release from
    // shadow itself and not from this result.
    if (shadow.shadowBinding.textureID == 0)
        return false;
    const bool soft = level.shadows > 1;
    if (!SetupShadowParams(shadow, device.GetBuiltinShaderValues(), GetSharedShaderPassContext(), level.shadowProjection, soft,
                           context.cameraData.farClip))
        return false;
    const float strength = entry.light->lightData != nullptr ? entry.light->lightData->shadows.strength : 1.0f;
    // A strength of 0.8 gives x = 0.2, the light left in full shadow. RenderDeferredLight writes
    // this vector again, with the fade terms, before it draws.
    WriteBuiltinVector(device.GetBuiltinShaderValues(), kVectorLightShadowData, Vector4f(1.0f - strength, 0.0f, 0.0f, 0.0f));
    // One world-to-shadow matrix is enough here for spot and directional lights; for other types
    // the slot is left as it was.
    if (entry.light->lightType == kLightSpot || entry.light->lightType == kLightDirectional)
        WriteBuiltinMatrix(device.GetBuiltinShaderValues(), kMatrixWorldToShadow0, shadow.worldToShadow[0]);
    return true;
}

// Draws one light from start to end and appends its record. A light without lightData is skipped
// before anything is set and gets no record, so the record list can be shorter than the light
// list.
void RenderDeferredLight(DeferredLightPassSetup& state, DeferredShadowedLight& entry)
{
    const VisibleLight& light = *entry.light;
    if (light.lightData == nullptr)
        return;
    const LightRenderData& data = *light.lightData;
    GfxDevice& device = GetGfxDevice();
    RenderLoopContext& context = *state.loop->context;
    Camera& camera = *context.camera;
    ShaderPassContext& shared = GetSharedShaderPassContext();
    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    const QualitySetting& level = GetDeferredQualityLevel();

    SetLightTypeKeyword(shared.keywords, light);
    SetLightOcclusionMaskAndKeywords(level.shadowmaskMode == 0, LightBakeInfo{light.lightType, light.bakingOutput}, shared.keywords);
    if (light.lightType != kLightRectangle && light.lightType != kLightDisc)
        WriteBuiltinMatrix(builtins, kMatrixWorldToLight, GetDeferredWorldToLight(light));
    SetLightTexture(light, *state.material);

    DeferredLightStates states = ChooseDeferredLightStates(light, state.loop->layerStencil, state.hdr);
    // Area lights keep their reach in areaRange, the others in the visible light itself.
    const float range = light.lightType == kLightRectangle || light.lightType == kLightDisc ? data.areaRange : light.range;
    static const FastPropertyName lightAsQuad("_LightAsQuad");
    static const FastPropertyName lightPos("_LightPos");
    static const FastPropertyName lightDir("_LightDir");
    static const FastPropertyName lightColor("_LightColor");
    static const FastPropertyName lightTextureB0("_LightTextureB0");
    static const FastPropertyName srcBlend("_SrcBlend");
    static const FastPropertyName dstBlend("_DstBlend");
    shared.properties.SetFloat(lightAsQuad, 0, states.quad ? 1.0f : 0.0f);
    // The w component is the inverse squared range: a range of 10 gives 0.01. A range of zero
    // gives 0 instead of a division by zero.
    shared.properties.SetVector(
        lightPos, Vector4f(light.position.x, light.position.y, light.position.z, range != 0.0f ? 1.0f / (range * range) : 0.0f), 0);
    const Vector3f forward = LightForward(data);
    shared.properties.SetVector(lightDir, Vector4f(forward.x, forward.y, forward.z, 0.0f), 0);
    // The final colour as the shaders see it (in gamma space when the
    // project renders in gamma), as the forward passes' light colour: the
    // linear value would light a deferred camera dimmer than a forward one.
    const ColorRGBAf& color = data.shaderData.color;
    shared.properties.SetVector(lightColor, Vector4f(color.r, color.g, color.b, color.a), 0);
    state.material->SetTexture(lightTextureB0, GetBuiltinAttenuationTexture());

    ShadowedLight shadow;
    // Without shadows the keywords must be cleared, or the shadow variant chosen for an earlier
    // light would stay on for this one.
    bool shadowed = SetupLightShadows(state, entry, shadow);
    if (!shadowed)
        ClearShadowKeywords(shared);

    // The deferred lighting path makes its light buffer for the first light.
    if (state.lightBuffer == nullptr && state.makeLightBuffer != nullptr)
        state.lightBuffer = state.makeLightBuffer(state);
    // The light buffer with the depth, unless already bound.
    RenderSurfaceBase* lightColorSurface = state.lightBuffer != nullptr ? state.lightBuffer->GetColorSurface() : nullptr;
    // Compared against what is bound right now, since the shadow map may have replaced the target.
    // When neither surface changed, the rebind is skipped. With no light buffer at all, the light
    // draws into the current target.
    if (lightColorSurface != nullptr &&
        (device.GetActiveRenderColorSurface(0) != lightColorSurface || device.GetActiveRenderDepthSurface() != state.depth))
        RenderTexture::SetActiveMultiple(1, &lightColorSurface, state.depth, state.lightBuffer, 0, -1, 0, 0);

    const uint32_t excluded = LightCullingMaskToStencilMask(light.cullingMask, state.loop->layerStencil);
    DeviceViewProjectionState savedViewProjection;
    SaveDeviceViewProjection(device, savedViewProjection);
    // EmitQuad places its corners in 0..1 viewport coordinates, so a quad needs the orthographic
    // projection. The camera's matrices were saved just before and return after the draw, ready
    // for the next light's volume.
    if (states.quad)
        LoadFullScreenOrtho(device, 0.0f, camera.GetFar());
    shared.keywords.Disable(kDeferredKeywordStereoCubemapRenderOn);

    // marking and quad exclude each other: marking needs a spot or point light that crosses
    // neither plane, a quad any other type or one that crosses both. Both draws of a marked light
    // therefore use the same mesh and matrix, and the second covers all marked pixels.
    if (states.marking)
    {
        const uint32_t channels = BeginLightStencilMarking(device, shared, excluded, kStencilSubtractiveBase);
        if (channels != 0xFFFFFFFFu)
            DrawLightGeometry(device, camera, light, light.position, data.localToWorldNoScale, 0, channels);
        // Runs even when the marking pass could not be applied, because BeginLightStencilMarking
        // sets its states, colour writes off included, in either case.
        EndLightStencilMarking(device);
    }

    // The last two fade terms go to one of the two vectors and zeros to the other. With fade (a,
    // b, c, d), a realtime light gets (a, b, 0, 0) in the lightmap fade and (1 - strength, b, c,
    // d) in the shadow data; other lights get (a, b, c, d) and (1 - strength, b, 0, 0).
    const bool realtime = GetDeferredLightBakedMode(light) == 0;
    const Vector4f& fade = state.fade;
    WriteBuiltinVector(builtins, kVectorLightmapFade, Vector4f(fade.x, fade.y, realtime ? 0.0f : fade.z, realtime ? 0.0f : fade.w));
    WriteBuiltinVector(builtins, kVectorLightShadowData,
                       Vector4f(1.0f - data.shadows.strength, fade.y, realtime ? fade.z : 0.0f, realtime ? fade.w : 0.0f));
    // The floats go into the material before SetPass applies it, so the pass picks up this light's
    // blending.
    if (state.setBlend)
    {
        state.material->SetFloat(srcBlend, states.srcBlend);
        state.material->SetFloat(dstBlend, states.dstBlend);
    }
    const uint32_t channels = state.material->SetPass(state.pass, shared, state.subShader);
    // Set after SetPass so that these are the last stencil, raster and depth states before the
    // draw. No blend state is set here; that is left to the pass and its two blend floats.
    device.SetStencilState(device.CreateStencilState(states.stencil), states.stencilRef);
    device.SetRasterState(device.CreateRasterState(states.raster));
    device.SetDepthState(device.CreateDepthState(states.depth));
    if (channels != 0xFFFFFFFFu)
        DrawLightGeometry(device, camera, light, light.position, data.localToWorldNoScale, states.quad ? kLightGeometryAsQuad : 0,
                          channels);
    RestoreDeviceViewProjection(device, savedViewProjection);

    DeferredLightRecord record;
    record.light = &light;
    record.states = states;
    record.shadowed = shadowed;
    // Read from the keyword set itself and not from shadowed, so a record shows when the two
    // disagree.
    for (int32_t keyword = kFirstShadowKeyword; keyword <= kLastShadowKeyword; ++keyword)
        record.shadowKeywords = record.shadowKeywords || shared.keywords.IsEnabled(keyword);
    s_Records.push_back(record);
    // The screen-space texture of a stereo camera stays out of the cache.
    if (shadow.release != 0 && shadow.screenSpaceShadowTexture != nullptr)
        if (RenderBufferManager* pool = GetRenderBufferManager())
            pool->ReleaseTempBuffer(static_cast<RenderTexture*>(shadow.screenSpaceShadowTexture));
}
} // namespace

// Works out the states from the light, the layer map and the HDR flag alone, without touching the
// device. The plane crossings decide which faces are usable: the near plane cuts away front faces,
// the far plane back faces, and a volume cut by both falls back to a quad.
DeferredLightStates ChooseDeferredLightStates(const VisibleLight& light, const LayerStencilMap& map, bool hdr)
{
    DeferredLightStates states;
    const bool cutsNear = light.crossesNearPlane != 0;
    const bool cutsFar = light.crossesFarPlane != 0;
    states.quad = light.lightType == kLightDirectional || !IsVolumeLight(light) || (cutsNear && cutsFar);
    // Limited to lights of baked mode 0, so a marked light has base 128.
    states.marking = IsVolumeLight(light) && !cutsNear && !cutsFar && GetDeferredLightBakedMode(light) == 0;
    const uint32_t base = GetDeferredLightBakedMode(light) == 1 ? kStencilSubtractiveBase : kStencilLightBase;
    const uint32_t excluded = LightCullingMaskToStencilMask(light.cullingMask, map);
    if (states.marking)
    {
        // The reference leaves out the excluded bits although the mask reads them, so the equal
        // compare demands that they are clear. With excluded bit 8 the mask is 8 + 128 + 16 = 152
        // and the reference 144: the pixel needs the base and the mark, and must not be on the
        // excluded layer.
        states.stencil = EqualStencil(static_cast<uint8_t>(excluded | base | kStencilMarkBit), kStencilMarkBit, kStencilZero);
        states.stencilRef = static_cast<int32_t>(base | kStencilMarkBit);
    }
    else
    {
        // All bits are writable, but every operation keeps, so the buffer stays unchanged. A
        // subtractive light that excludes no layer reads with 192 and compares against 192.
        states.stencil = EqualStencil(static_cast<uint8_t>(excluded | base), 255, kStencilKeep);
        states.stencilRef = static_cast<int32_t>(base);
    }
    states.raster.cullMode = kCullBack;
    states.raster.depthClip = 1;
    states.depth.depthWrite = 0;
    states.depth.depthFunc = kCompareLessEqual;
    // With the camera possibly inside the volume its front faces may be clipped, so the back faces
    // are drawn instead, and they pass where the surface lies in front of them.
    if (!states.quad && cutsNear && !cutsFar)
    {
        states.raster.cullMode = kCullFront;
        states.depth.depthFunc = kCompareGreater;
    }
    // HDR adds the light to the buffer. LDR gives source times destination plus nothing: 0.5 drawn
    // over 0.8 leaves 0.4.
    states.srcBlend = hdr ? kBlendOne : kBlendDestinationColor;
    states.dstBlend = hdr ? kBlendOne : kBlendZero;
    return states;
}

LightStencilMarkingStates ChooseLightStencilMarkingStates(uint32_t excludedLayerBits, uint32_t baseRef)
{
    LightStencilMarkingStates states;
    for (int32_t i = 0; i < 8; ++i)
    {
        // Just target 0 has its colour writes off, which relies on separateMRTBlend below to give
        // each target its own mask.
        states.blend.renderTargets[i].writeMask = i == 0 ? 0 : 15;
        states.blend.renderTargets[i].srcBlend = 1;
        states.blend.renderTargets[i].dstBlend = 0;
        states.blend.renderTargets[i].srcBlendAlpha = 1;
        states.blend.renderTargets[i].dstBlendAlpha = 0;
    }
    states.blend.separateMRTBlend = 1;
    // Both sides must be rasterised for the count to work. A surface inside the volume hides the
    // back face alone: one invert, bit set. A surface in front of the volume hides both faces: two
    // inverts, bit clear. A surface behind it hides neither, and the bit stays clear.
    states.raster.cullMode = kCullOff;
    states.raster.depthClip = 1;
    states.depth.depthWrite = 0;
    states.depth.depthFunc = kCompareLessEqual;
    GfxStencilState& stencil = states.stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    stencil.writeMask = kStencilMarkBit;
    // All 8 bits are compared, so the test rejects just the pixels whose whole value equals the
    // reference, for example 8 + 192 = 200. Other pixels of an excluded layer may get marked, but
    // the light's own equal compare rejects them and zeroes the mark.
    stencil.stencilFuncFront = stencil.stencilFuncBack = excludedLayerBits != 0 ? kCompareNotEqual : kCompareAlways;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilKeep;
    stencil.stencilFailOpFront = stencil.stencilFailOpBack = kStencilKeep;
    stencil.stencilZFailOpFront = stencil.stencilZFailOpBack = kStencilInvert;
    states.stencilRef = static_cast<int32_t>(excludedLayerBits | baseRef);
    return states;
}

// The states follow SetPass so that they override those of the pass. A result of 0xFFFFFFFF tells
// the caller to skip the draw, not the matching EndLightStencilMarking.
uint32_t BeginLightStencilMarking(GfxDevice& device, ShaderPassContext& context, uint32_t excludedLayerBits, uint32_t baseRef)
{
    Material* material = Material::GetStencilWriteMaterial();
    const uint32_t channels = material != nullptr ? material->SetPass(0, context, 0) : 0xFFFFFFFFu;
    const LightStencilMarkingStates states = ChooseLightStencilMarkingStates(excludedLayerBits, baseRef);
    device.SetBlendState(device.CreateBlendState(states.blend));
    device.SetRasterState(device.CreateRasterState(states.raster));
    device.SetDepthState(device.CreateDepthState(states.depth));
    device.SetStencilState(device.CreateStencilState(states.stencil), states.stencilRef);
    return channels;
}

// Puts back blending alone. Raster, depth and stencil still hold the marking values, so the caller
// must set its own before the next draw, as RenderDeferredLight does.
void EndLightStencilMarking(GfxDevice& device)
{
    GfxBlendState blend = {};
    for (GfxBlendTargetState& target : blend.renderTargets)
    {
        target.writeMask = 15;
        target.srcBlend = 1;
        target.dstBlend = 0;
        target.srcBlendAlpha = 1;
        target.dstBlendAlpha = 0;
    }
    device.SetBlendState(device.CreateBlendState(blend));
}

// Products apply from right to left: world to light space first, the half shift last.
Matrix4x4f GetDeferredWorldToLight(const VisibleLight& light)
{
    if (light.lightData == nullptr)
        return Matrix4x4f::identity;
    const LightRenderData& data = *light.lightData;
    const Matrix4x4f& w = data.worldToLocalNoScale;
    Matrix4x4f half;
    half.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    switch (light.lightType)
    {
    case kLightPoint:
        return w;
    case kLightDirectional:
    {
        // Maps one cookie tile to 0..1 around the light's axis. With a size of 10, a point 5 units
        // along x lands at 5 / 10 + 0.5 = 1 and the axis at 0.5. A size of zero counts as 1.
        const float inverse = data.cookieSize != 0.0f ? 1.0f / data.cookieSize : 1.0f;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(inverse, inverse, 0.0f));
        return half * scale * w;
    }
    case kLightSpot:
    {
        Matrix4x4f perspective;
        perspective.SetPerspectiveCotan(data.cotanHalfSpotAngle, 0.0f, light.range);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        // The 0.5 scale shrinks the projected -1..1 range to -0.5..0.5. The shift is applied
        // before the perspective divide, where the translation is multiplied by w, so it is still
        // 0.5 after the divide.
        return half * perspective * scale * w;
    }
    default:
        return Matrix4x4f::identity;
    }
}

void RenderDeferredLights(DeferredRenderLoop& loop, DeferredShadowedLights& lights, RenderTexture*, const DeferredGBuffer& gbuffer,
                          const Vector4f& shadowFade, RenderSurfaceBase* depth)
{
    // Cleared ahead of the early return, so a call that cannot draw leaves an empty list and not
    // the records of an earlier camera.
    s_Records.clear();
    Material* material = GetDeferredShadingMaterial();
    if (material == nullptr || !HasGfxDevice())
        return;
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    ShaderPassContext& shared = GetSharedShaderPassContext();
    LoadLightVolumeMeshes();
    // Target 2 of the G-buffer is published under both names, and goes into the shared properties
    // before the first light is drawn.
    if (gbuffer.count > 2 && gbuffer.targets[2] != nullptr)
    {
        static const TexturePropertyNames normals("_CameraNormalsTexture");
        static const TexturePropertyNames lastNormals("_LastCameraNormalsTexture");
        ShaderTextureBinding binding;
        FillTextureBindingFromTexture(binding, gbuffer.targets[2], false);
        shared.properties.SetTextureFromBinding(normals, &binding);
        shared.properties.SetTextureFromBinding(lastNormals, &binding);
    }
    DeferredLightPassSetup state;
    state.loop = &loop;
    state.material = material;
    const Prismal::IntShader* parsed = material->GetShader() != nullptr ? material->GetShader()->GetParsedShader() : nullptr;
    state.subShader = parsed != nullptr ? parsed->GetActiveSubShaderIndex() : 0;
    // Target 3 receives the light when the G-buffer has one, otherwise the camera's current
    // target. The pass, setBlend and the two callbacks keep their defaults: pass 0, blend floats
    // set, no callbacks.
    state.lightBuffer = gbuffer.count > 3 ? gbuffer.targets[3] : nullptr;
    if (state.lightBuffer == nullptr)
        state.lightBuffer = camera.GetCurrentTargetTexture();
    state.depth = depth;
    state.fade = shadowFade;
    state.hdr = camera.GetTargetIsHDR();
    RenderDeferredLightList(state, lights);
}

void RenderDeferredLightList(DeferredLightPassSetup& state, DeferredShadowedLights& lights)
{
    // Cleared here as well, since callers with their own setup enter at this function.
    s_Records.clear();
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *state.loop->context->camera;
    ShaderPassContext& shared = GetSharedShaderPassContext();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetInvertedWinding(false);
    // Has to exist before the loop, because SetupLightShadows switches to it before each shadow
    // map.
    state.disabledStencil = device.CreateStencilState(DisabledStencil());
    DeviceMatricesState saved;
    SaveDeviceMatrices(device, saved);
    device.SetWorldMatrix(Matrix4x4f::identity);
    InvokeDeferredCameraEvent(camera, kEventBeforeLighting);
    for (DeferredShadowedLight& entry : lights.lights)
        RenderDeferredLight(state, entry);
    if (lights.hasMainLight)
        RenderDeferredLight(state, lights.mainLight);
    // Undoes what the last light left in shared state: its shadow keywords, its lightmap fade and
    // its stencil test. afterLights and the second event then start from neutral values.
    ClearShadowKeywords(shared);
    WriteBuiltinVector(device.GetBuiltinShaderValues(), kVectorLightmapFade, Vector4f(state.fade.x, state.fade.y, 1.0f, 1.0f));
    device.SetStencilState(state.disabledStencil, 0);
    if (state.afterLights != nullptr)
        state.afterLights(state);
    InvokeDeferredCameraEvent(camera, kEventAfterLighting);
    // Comes after the callback and the event, so matrices changed during either are put back too.
    RestoreDeviceMatrices(device, saved);
    device.SetWireframe(wireframe);
}

// Refers to the live array, so the contents change with the next light list; copy them to keep
// them.
const dynamic_array<DeferredLightRecord>& GetLastDeferredLightRecords()
{
    return s_Records;
}
