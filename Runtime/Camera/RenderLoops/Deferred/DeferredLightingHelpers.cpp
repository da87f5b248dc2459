/*
 * Helpers shared by the deferred passes: they pick and draw a light's geometry, turn layer masks
 * into stencil bits, make depth textures, and set up cookies and shadow jobs. A light draw goes
 * from DrawLightGeometry through ChooseLightGeometry to either a quad per eye or a volume mesh.
 * Layer exclusion needs BuildLayerStencilMap to run before LightCullingMaskToStencilMask. The
 * volume meshes and the default spot cookie are cached in file-level pointers and fetched on first
 * need. Shadow jobs started by PrepareDeferredShadowedLights are owned by its list until
 * ReleaseDeferredShadowedLights gives them back.
 */
#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightingHelpers.h"

#include <cmath>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/GfxDevice/DeviceStereoState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshDrawHelpers.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
constexpr int32_t kImmediateQuads = 2;
// Render-texture colour format 1: a depth texture.
constexpr int32_t kDepthColorFormat = 1;
constexpr int32_t kReadWriteLinear = 1;
constexpr uint32_t kDeferredDepthCreationOptions = 4;
// A share of the viewport height: a point light whose rectangle is taller than a quarter of the
// view gets the finer sphere.
constexpr float kFinerSphereScreenHeight = 0.25f;

// Indexed by LightGeometryKind, so the order must follow the enum. The first slot has no mesh
// because the load loop starts at the pyramid.
const char* const kLightVolumeMeshNames[] = {nullptr, "pyramid.fbx", "icosahedron.fbx", "icosphere.fbx"};
PPtr<Mesh> s_LightVolumeMeshes[4];

// Kept apart from the pointer because the default cookie may itself be null; without the flag,
// that case would query the settings again for every light.
bool s_SpotCookieTaken = false;
PPtr<Texture> s_SpotCookie;

bool IsSinglePassStereo(GfxDevice& device)
{
    return device.GetSinglePassStereo() != 0;
}

// Corners run bottom left, top left, top right, bottom right. The vertex is the viewport position,
// with depth negated because the view looks down negative z. The normal channel does not hold a
// direction: it carries the corner's world position at that depth.
void EmitQuad(GfxDevice& device, Camera& camera, uint32_t channelMask, const Rectf& rect, float depth, int eye)
{
    const Vector2f corners[4] = {Vector2f(rect.x, rect.y), Vector2f(rect.x, rect.y + rect.height),
                                 Vector2f(rect.x + rect.width, rect.y + rect.height), Vector2f(rect.x + rect.width, rect.y)};
    Vector3f world[4];
    for (int i = 0; i < 4; ++i)
        world[i] = camera.ViewportToWorldPoint(Vector3f(corners[i].x, corners[i].y, depth), eye);
    device.ImmediateBegin(kImmediateQuads, channelMask);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateNormal(world[i].x, world[i].y, world[i].z);
        device.ImmediateVertex(corners[i].x, corners[i].y, -depth);
    }
    device.ImmediateEnd();
}

// One quad, or in single-pass stereo one per eye over the eye's rectangle,
// each with an orthographic 0..1 projection and no view or world transform.
void DrawEyeQuads(GfxDevice& device, Camera& camera, uint32_t channelMask, const Rectf (&rects)[2], float depth)
{
    // In mono the current matrices are used as they are, so the caller must have loaded a 0..1
    // orthographic projection, as RenderDeferredLight does for its quads.
    if (!IsSinglePassStereo(device))
    {
        EmitQuad(device, camera, channelMask, rects[0], depth, kStereoscopicEyeMono);
        return;
    }
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    const int32_t savedMask = device.GetStereoEyeMask();
    for (int eye = 0; eye < 2; ++eye)
    {
        device.SaveStereoMatrices();
        // The mask is 1 for eye 0 and 2 for eye 1, which limits each quad to its own eye. The
        // matrices are saved and restored within each turn, the mask once after both.
        device.SetStereoEyeMask(1 << eye);
        device.SetStereoMatrix(eye, kStereoMatrixProjection, ortho);
        device.SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        EmitQuad(device, camera, channelMask, rects[eye], depth, eye);
        device.RestoreStereoMatrices();
    }
    device.SetStereoEyeMask(savedMask);
}

// The light's cached map, else (with casters and shadows allowed) a new job.
DeferredShadowedLight MakeShadowedLight(const VisibleLight& light, CullResults& results, ShadowCache* cache, bool startJobs,
                                        const Vector3f& receiverMin, const Vector3f& receiverMax)
{
    DeferredShadowedLight entry;
    entry.light = &light;
    // With neither a map nor a job in the entry, the light is later drawn unshadowed.
    if (light.castsVisibleShadows == 0)
        return entry;
    ForwardShadowServices& services = GetForwardShadowServices();
    if (services.findCachedShadowMap != nullptr)
        entry.cachedShadowMap = services.findCachedShadowMap(cache, light);
    // A job is started just on a cache miss. The cache is asked even when startJobs is false, so
    // the entry may hold a map, a job or neither, but not both.
    if (entry.cachedShadowMap == nullptr && light.shadowedLightIndex != -1 && startJobs && services.startCasterCulling != nullptr)
        entry.shadowJob = services.startCasterCulling(light, results, receiverMin, receiverMax);
    return entry;
}
} // namespace

// Falls back to default settings when there is no quality object or its index is outside the
// levels, so callers can use the reference without checks.
const QualitySetting& GetDeferredQualityLevel()
{
    static const QualitySetting defaults;
    QualitySettings* quality = GetQualitySettings();
    if (quality == nullptr || quality->GetCurrentIndex() < 0 ||
        static_cast<size_t>(quality->GetCurrentIndex()) >= quality->GetLevels().size())
        return defaults;
    return quality->GetCurrent();
}

// Returns 0 for realtime lights, 1 for mixed subtractive ones and 2 for the rest, which covers
// fully baked lights and the other mixed modes. The light pass marks volumes for 0 and picks the
// stencil base 192 for 1.
int32_t GetDeferredLightBakedMode(const VisibleLight& light)
{
    constexpr int32_t kBakeTypeMixed = 1;
    constexpr int32_t kBakeTypeRealtime = 4;
    constexpr int32_t kMixedSubtractive = 1;
    const LightBakeMode mode = GetLightBakeMode(LightBakeInfo{light.lightType, light.bakingOutput});
    if (mode.bakeType == kBakeTypeRealtime)
        return 0;
    return mode.bakeType == kBakeTypeMixed && mode.mixedLightingMode == kMixedSubtractive ? 1 : 2;
}

void InvokeDeferredCameraEvent(Camera& camera, int32_t event)
{
    if (void (*invoke)(Camera&, int32_t, RenderNodeQueue&) = GetRenderLoopCameraSteps().invokeCommandBuffers)
    {
        // Each event gets a fresh, empty node queue that lives just for the call.
        RenderNodeQueue queue(kMemTempJobAlloc);
        invoke(camera, event, queue);
    }
}

// Gives the first four layers of the mask the stencil bits 3, 2, 1 and 0, from the lowest layer
// up. With layers 5 and 9 in the mask, layer 5 gets bit 3 and layer 9 bit 2.
void BuildLayerStencilMap(LayerStencilMap& map, uint32_t mask)
{
    map = LayerStencilMap();
    map.layerMask = static_cast<int32_t>(mask);
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        if ((mask & (1u << layer)) == 0)
            continue;
        if (map.count <= 3)
            map.stencilBits[layer] = 3 - map.count;
        // Counts on past four, so count tells how many layers wanted a bit even though later ones
        // get none.
        ++map.count;
    }
}

// Translates the layers a light does not affect into stencil bits. If layer 9 is mapped to bit 2
// and the light excludes just that layer, the result is 4. Excluded layers without a bit (-1) add
// nothing, and a light that affects all layers gives 0 without entering the loop.
uint32_t LightCullingMaskToStencilMask(uint32_t cullingMask, const LayerStencilMap& map)
{
    uint32_t result = 0;
    const uint32_t excluded = ~cullingMask;
    for (int32_t layer = 0; layer < 32 && (excluded >> layer) != 0; ++layer)
    {
        if ((excluded & (1u << layer)) != 0 && map.stencilBits[layer] != -1)
            result |= 1u << map.stencilBits[layer];
    }
    return result;
}

// Collects the layers that at least one light leaves out, by intersecting the culling masks and
// inverting the result. Masks 0xFFFFFFFE and 0xFFFFFFFD give 3, layers 0 and 1. The result has one
// bit per layer, like the mask BuildLayerStencilMap takes.
uint32_t GetLightsExcludedLayers(const dynamic_array<VisibleLight>& lights)
{
    if (lights.empty())
        return 0;
    uint32_t included = 0xFFFFFFFFu;
    for (const VisibleLight& light : lights)
    {
        // A mask of zero would empty the intersection and report all 32 layers as excluded, so
        // such lights are passed over.
        if (light.cullingMask != 0)
            included &= light.cullingMask;
    }
    return ~included;
}

void DrawCameraQuad(GfxDevice& device, Camera& camera, uint32_t channelMask, const Rectf& rect, float depth)
{
    const Rectf rects[2] = {rect, rect};
    DrawEyeQuads(device, camera, channelMask, rects, depth);
}

// Returns the shape and writes the matrix that sizes and places it. The quad keeps the identity,
// since it is drawn from screen rectangles.
LightGeometryKind ChooseLightGeometry(const VisibleLight& light, const Vector3f& position, const Matrix4x4f& lightMatrix, uint32_t flags,
                                      Matrix4x4f& outMatrix)
{
    outMatrix = Matrix4x4f::identity;
    if ((flags & kLightGeometryAsQuad) != 0 || (light.lightType != kLightSpot && light.lightType != kLightPoint))
        return kLightGeometryQuad;
    const float range = light.range;
    if (light.lightType == kLightSpot)
    {
        const float cotangent = light.lightData != nullptr ? light.lightData->cotanHalfSpotAngle : 1.0f;
        // Range times the tangent of the half angle: at range 10 a cotangent of 1 (45 degrees)
        // gives 10, and one of about 1.73 (30 degrees) gives about 5.8. A zero cotangent falls
        // back to the range to avoid the division.
        const float across = cotangent != 0.0f ? range / cotangent : range;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(across, across, range));
        outMatrix = lightMatrix * scale;
        return kLightGeometryPyramid;
    }
    Matrix4x4f translate;
    translate.SetTranslate(position);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(range, range, range));
    // A sphere looks the same from all sides, so position and range suffice and lightMatrix is not
    // used.
    outMatrix = translate * scale;
    return light.screenRects[0].height > kFinerSphereScreenHeight ? kLightGeometryFinerSphere : kLightGeometrySphere;
}

void DrawLightGeometry(GfxDevice& device, Camera& camera, const VisibleLight& light, const Vector3f& position,
                       const Matrix4x4f& lightMatrix, uint32_t flags, uint32_t channelMask)
{
    Matrix4x4f model;
    const LightGeometryKind kind = ChooseLightGeometry(light, position, lightMatrix, flags, model);
    if (kind == kLightGeometryQuad)
    {
        // A light without stereo rectangles uses its first one for both eyes.
        const Rectf rects[2] = {light.screenRects[0], light.stereo != 0 ? light.screenRects[1] : light.screenRects[0]};
        // Slightly beyond the near plane, so that the quad is not clipped by it: a near distance
        // of 0.3 puts it at 0.3003.
        DrawEyeQuads(device, camera, channelMask, rects, camera.GetNear() * 1.001f);
        return;
    }
    LoadLightVolumeMeshes();
    // A mesh that could not be loaded means the light's volume is not drawn.
    if (Mesh* mesh = GetLightVolumeMesh(kind))
        DrawMeshWithMatrix(channelMask, *mesh, 0, model, 1);
}

// May be called before each draw: loaded meshes are passed over, and one that has since been
// destroyed resolves to null and is fetched again.
void LoadLightVolumeMeshes()
{
    for (int kind = kLightGeometryPyramid; kind <= kLightGeometryFinerSphere; ++kind)
    {
        if (s_LightVolumeMeshes[kind].Get() != nullptr)
            continue;
        s_LightVolumeMeshes[kind] = GetBuiltinResourceManager().GetResource<Mesh>(kLightVolumeMeshNames[kind]);
    }
}

Mesh* GetLightVolumeMesh(LightGeometryKind kind)
{
    if (kind < kLightGeometryPyramid || kind > kLightGeometryFinerSphere)
        return nullptr;
    return s_LightVolumeMeshes[kind].Get();
}

// Both outputs are reset first and filled at the very end, so a false result leaves no half-made
// texture with the caller. It works on the two OpenGL renderers alone and needs a current camera
// stack.
bool CreateDeferredDepthCopy(GfxDevice& device, int32_t depthFormat, RenderTexture*& outTexture, TextureID& outTextureID)
{
    outTexture = nullptr;
    outTextureID = TextureID();
    const GfxDeviceRenderer renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return false;
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
    if (stack == nullptr)
        return false;
    RenderTexture* texture = GetBuiltinTempTexture(*stack, kBuiltinTempDeferredDepth, -1, -1, depthFormat, kDepthColorFormat,
                                                   kReadWriteLinear, kDeferredDepthCreationOptions, 1);
    if (texture == nullptr)
        return false;
    texture->SetName("Deferred Depth");
    texture->GetSettings().m_FilterMode = 0;
    texture->ApplySettings();
    if (!texture->Create())
        return false;
    // Reads the depth surface that is active at this moment, so the caller must still have the
    // wanted depth bound.
    device.ResolveDepthIntoTexture(device.GetActiveRenderDepthSurface(), texture->GetDepthSurface());
    outTexture = texture;
    outTextureID = texture->GetTextureID();
    return true;
}

// Redraws the objects' prepass-base passes into a depth texture of its own. The new texture is
// still the active target on return, so the caller has to bind its own again. Null means that
// nothing was drawn.
RenderTexture* RenderBasePassDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                   ShaderPassContext& keywordState)
{
    constexpr int32_t kPrePassGroup = 3;
    constexpr uint32_t kAllChannels = 0xFFFFFFFFu;
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
    if (stack == nullptr || !HasGfxDevice())
        return nullptr;
    RenderTexture* texture =
        GetBuiltinTempTexture(*stack, kBuiltinTempDeferredBasePassDepth, -1, -1, 2, kDepthColorFormat, kReadWriteLinear, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Deferred BasePassDepth");
    texture->GetSettings().m_FilterMode = 0;
    texture->ApplySettings();
    if (!texture->Create())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(texture);
    ClearRenderTarget(kClearTargetColor | kClearTargetDepth | kClearTargetStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0,
                      &keywordState);
    device.SetViewMatrix(context.worldToCamera);
    const RenderNodeQueue& queue = *context.nodeQueue;
    for (const RenderObjectData& object : objects)
    {
        Prismal::IntShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
        const int32_t subShader = parsed != nullptr ? parsed->GetGroupSubShader(kPrePassGroup) : -1;
        // The -1 for an unparsed shader is caught by the first test, which keeps the second from
        // dereferencing null.
        if (subShader < 0 || subShader >= parsed->GetSubShaderCount())
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        // The low bit of slotAndFlag is a flag and the rest the material slot: 5 means slot 2 with
        // the flag set.
        const SharedMaterialData* material = node.materials[object.slotAndFlag >> 1].sharedMaterialData;
        SetLODFadeDirect(device, keywordState.keywords, node.lodFade);
        // An odd number of negative scale axes mirrors the mesh and reverses its winding, so
        // culling has to be told for each node.
        SetOddNegativeScale(device, (node.transformType & 4u) != 0);
        Prismal::SubShader& sub = parsed->GetSubShader(subShader);
        for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        {
            Prismal::Pass& pass = sub.GetPass(p);
            if (pass.GetLightModeIndex() != kPassTypePrepassBase)
                continue;
            const int32_t channels = pass.ApplyPass(0, material != nullptr ? &material->properties : nullptr, keywordState, object.shader,
                                                    p, nullptr, nullptr, nullptr);
            // -1 means that the pass could not be applied; the node is then not drawn with it.
            if (channels == -1)
                continue;
            SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
            if (node.drawCallback != nullptr)
                node.drawCallback(queue, object.nodeIndex, static_cast<uint32_t>(channels) & kAllChannels, object.subMeshIndex);
        }
    }
    return texture;
}

// Binds the light's own cookie or, failing that, the default spot cookie, whatever the light type.
// The light-type keyword, set separately, tells which variant is in use. The texture may be null
// when there is no default either.
Texture* SetLightTexture(const VisibleLight& light, Material& material)
{
    Texture* texture = light.lightData != nullptr ? light.lightData->cookie.Get() : nullptr;
    if (texture == nullptr)
    {
        if (!s_SpotCookieTaken)
        {
            // The flag is set just when the settings exist, so a call made too early does not
            // cache a missing cookie and the next light tries again.
            if (RenderSettings* settings = GetRenderSettings())
            {
                s_SpotCookie = settings->GetDefaultSpotCookie();
                s_SpotCookieTaken = true;
            }
        }
        texture = s_SpotCookie.Get();
    }
    static const FastPropertyName name("_LightTexture0");
    material.SetTexture(name, texture);
    return texture;
}

// Makes the next light without a cookie ask the render settings again, which is needed once their
// default spot cookie has changed.
void ResetDeferredLightTextureCache()
{
    s_SpotCookieTaken = false;
    s_SpotCookie = PPtr<Texture>();
}

// Builds one entry per visible light, with the main light, index 0, kept apart. The entries point
// into results.visibleLights, so that array must neither move nor be freed while the list is in
// use. Old entries are dropped without releasing their jobs, so a used list has to go through
// ReleaseDeferredShadowedLights first.
void PrepareDeferredShadowedLights(DeferredShadowedLights& out, CullResults& results, ShadowCache* cache, const Vector3f& receiverMin,
                                   const Vector3f& receiverMax)
{
    out.lights.clear_dealloc();
    out.mainLight = DeferredShadowedLight();
    out.hasMainLight = results.lightsBlock.hasMainLight != 0 && !results.visibleLights.empty();
    const size_t first = out.hasMainLight ? 1 : 0;
    // Cannot underflow: first is 1 just when the list of visible lights is not empty.
    out.lights.reserve(results.visibleLights.size() - first);
    const bool startJobs = GetDeferredQualityLevel().shadows != 0;
    for (size_t i = first; i < results.visibleLights.size(); ++i)
        out.lights.push_back(MakeShadowedLight(results.visibleLights[i], results, cache, startJobs, receiverMin, receiverMax));
    if (out.hasMainLight)
        out.mainLight = MakeShadowedLight(results.visibleLights[0], results, cache, startJobs, receiverMin, receiverMax);
}

// Hands each remaining job back once and empties the list, so calling it again does nothing.
// Cached maps are merely forgotten, since they do not belong to the list.
void ReleaseDeferredShadowedLights(DeferredShadowedLights& list)
{
    void (*release)(void*) = GetForwardShadowServices().releaseCasterCulling;
    for (DeferredShadowedLight& entry : list.lights)
    {
        if (entry.shadowJob != nullptr && release != nullptr)
            release(entry.shadowJob);
        entry.shadowJob = nullptr;
    }
    if (list.mainLight.shadowJob != nullptr && release != nullptr)
        release(list.mainLight.shadowJob);
    list.mainLight = DeferredShadowedLight();
    list.hasMainLight = false;
    list.lights.clear_dealloc();
}

void ReleaseDeferredCachedMaterial(DeferredCachedMaterial& cached)
{
    // Looks the material up by its instance ID and deletes what it finds. The stored pointer is
    // compared with null but not followed, because the object may already have been destroyed
    // elsewhere.
    if (Object* alive = cached.material != nullptr ? InstanceIDToObjectIfLoaded(cached.id) : nullptr)
        Object::DeleteInstance(alive);
    cached = DeferredCachedMaterial();
}
