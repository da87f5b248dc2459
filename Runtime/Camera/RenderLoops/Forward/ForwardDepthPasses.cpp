/*
 * Supplies the render loops with functions that draw depth or depth-normals for a list of objects,
 * and offers direct calls for shadow receiver depth and a combined depth-normals texture. The list
 * functions share one route: make the target active, turn the render objects into DepthPassObject
 * entries, then call RenderDepthPass or RenderReplacementPass with the shared pass context. The
 * combining material is created on first use, kept between calls and released by
 * CleanupGBufferDepthNormals.
 */
#include "Runtime/Camera/RenderLoops/Forward/ForwardDepthPasses.h"

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"

// The loops' depth passes over a list of objects: the render loops' depth
// pass with the camera's view, the shared pass context and the build's
// dynamic batching; the depth-normals pass with the "m_DepthNormals"
// setting's shader; and the deferred paths' receiver depth and combined
// depth-normals texture.

namespace
{
constexpr uint32_t kDepthPassReceiveShadowsFlag = 1u << 8;
constexpr int32_t kForwardSubShaderGroup = 2;
constexpr int32_t kBuiltinTextureDepthNormalsType = 4;

Material* s_CombineDepthNormals = nullptr;
// Kept apart from the pointer so that a failed lookup is remembered: true with a null material
// means it was tried and nothing was found.
bool s_CombineLookedUp = false;

bool SupportsDepthTextures()
{
    return GetGraphicsCaps().hasNativeDepthTexture;
}

int32_t CurrentShadowProjection()
{
    QualitySettings* quality = GetQualitySettings();
    // The index is checked at both ends before GetCurrent is called. With three levels, 0 to 2 are
    // read, while -1 or 3 falls back to the shadowProjection of a default QualitySetting.
    const bool hasLevel = quality != nullptr && quality->GetCurrentIndex() >= 0 &&
                          static_cast<size_t>(quality->GetCurrentIndex()) < quality->GetLevels().size();
    return hasLevel ? quality->GetCurrent().shadowProjection : QualitySetting().shadowProjection;
}

bool DynamicBatching()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings, batching counts as off.
    return build != nullptr && build->GetEnableDynamicBatching();
}

void ToDepthPassObjects(const dynamic_array<RenderObjectData>& objects, dynamic_array<DepthPassObject>& list)
{
    // Appends in the given order without filtering, so callers start with an empty list. The shift
    // drops the flag in bit 0: slotAndFlag 5 becomes slot 2.
    list.reserve(objects.size());
    for (const RenderObjectData& object : objects)
        list.push_back(DepthPassObject{object.nodeIndex, static_cast<int32_t>(object.slotAndFlag >> 1), object.distance});
}

// The camera target's depth surface: its texture's, else the explicit
// depth buffer, else the back buffer's.
RenderSurfaceBase* CameraTargetDepth(Camera& camera)
{
    if (RenderTexture* target = camera.GetCurrentTargetTexture())
        return target->GetDepthSurface();
    if (camera.GetTargetDepthBuffer() != nullptr)
        return camera.GetTargetDepthBuffer();
    // Can be null when there is no device; callers pass the result on as the depth surface without
    // testing it.
    return HasGfxDevice() ? GetGfxDevice().GetBackBufferDepthSurface() : nullptr;
}

void RenderObjectsDepthPass(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, void* depthHolder, bool separate)
{
    // The holder alone when it is a texture of its own, else its colour with
    // the camera target's depth.
    if (RenderTexture* holder = static_cast<RenderTexture*>(depthHolder); holder != nullptr && context.camera != nullptr)
    {
        // Without a holder or a camera this whole choice is skipped, and the pass draws into the
        // target that is already active.
        if (separate)
            RenderTexture::SetActive(holder);
        else
        {
            RenderSurfaceBase* color = holder->GetColorSurface();
            RenderTexture::SetActiveMultiple(1, &color, CameraTargetDepth(*context.camera), holder, 0, -1, 0, 0);
        }
    }
    dynamic_array<DepthPassObject> list(kMemTempAlloc);
    ToDepthPassObjects(objects, list);
    // The default description carries no replacement shader, so objects draw with their own
    // shaders. An empty list draws nothing, though the target has been switched by then.
    RenderDepthPass(*context.nodeQueue, list.data(), list.size(), DepthReplacementDescription(), DynamicBatching(), GetSharedShaderPassContext(),
                    context.worldToCamera, CurrentShadowProjection());
}

void RenderObjectsDepthNormalsPass(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, void* depthNormals)
{
    // This check and the shader check below return before the target is touched, so a skipped pass
    // leaves the active target alone.
    const GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics == nullptr || depthNormals == nullptr)
        return;
    const BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    // A disabled setting and an unset shader both end as null and skip the pass.
    Shader* shader = setting.mode != BuiltinShaderSettings::kModeDisabled ? setting.shader.Get() : nullptr;
    if (shader == nullptr)
        return;
    RenderTexture* texture = static_cast<RenderTexture*>(depthNormals);
    RenderSurfaceBase* color = texture->GetColorSurface();
    // The camera is optional here: without one the colour surface is bound with no depth surface.
    RenderTexture::SetActiveMultiple(1, &color, context.camera != nullptr ? CameraTargetDepth(*context.camera) : nullptr, texture, 0, -1, 0, 0);
    dynamic_array<DepthPassObject> list(kMemTempAlloc);
    ToDepthPassObjects(objects, list);
    // The "RenderType" tag decides which subshader of the replacement shader draws each object.
    RenderReplacementPass(*context.nodeQueue, list.data(), list.size(), shader, "RenderType", DynamicBatching(), GetSharedShaderPassContext(),
                          context.worldToCamera);
}
} // namespace

// The functions above are local to this source, so this table is how the loops reach them. Call it
// before a loop uses the services; calling it again stores the same pointers.
void InstallForwardDepthPassServices()
{
    RenderLoopPassServices& services = GetRenderLoopPassServices();
    services.supportsDepthTextures = &SupportsDepthTextures;
    services.renderDepthPass = &RenderObjectsDepthPass;
    services.renderDepthNormalsPass = &RenderObjectsDepthNormalsPass;
}

// Draws the depth of shadow receivers, or of the whole list when keepAll is set. Draw merging is
// off here whatever the build setting says, unlike in the other list passes.
void RenderForwardShadowReceiverDepth(RenderLoopContext& context, RenderTexture* target, dynamic_array<RenderObjectData>& objects,
                                      RenderSurfaceBase* color, RenderSurfaceBase* depth, bool keepAll)
{
    dynamic_array<DepthPassObject> list(kMemTempAlloc);
    list.reserve(objects.size());
    for (const RenderObjectData& object : objects)
    {
        if (!keepAll)
        {
            const RenderNode& node = context.nodeQueue->GetNode(object.nodeIndex);
            const Prismal::IntShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
            // A receiver needs the node's receive-shadows bit and a parsed shader with a subshader
            // in the forward group. The null test stands before the group lookup because parsed is
            // null for an object without a shader.
            if ((node.rendererFlags & kDepthPassReceiveShadowsFlag) == 0 || parsed == nullptr || parsed->GetGroupSubShader(kForwardSubShaderGroup) < 0)
                continue;
        }
        list.push_back(DepthPassObject{object.nodeIndex, static_cast<int32_t>(object.slotAndFlag >> 1), object.distance});
    }
    // Returns before the target is set, so a list with no receivers changes no state.
    if (list.empty())
        return;
    // Every slice of a stereo camera's array target.
    const bool stereoArray = context.camera != nullptr && context.camera->GetStereoEnabled() && target != nullptr &&
                             target->GetDimension() == kTexDim2DArray;
    // A slice of -1 binds the whole array and needs a stereo camera and a 2D array target
    // together; otherwise slice 0 is bound.
    RenderTexture::SetActiveMultiple(1, &color, depth, target, 0, -1, stereoArray ? -1 : 0, 0);
    // No device of this build asks for a depth bias here (the caps record
    // has no such request): the receivers' depth is drawn as the casters'.
    RenderDepthPass(*context.nodeQueue, list.data(), list.size(), DepthReplacementDescription(), false, GetSharedShaderPassContext(),
                    context.worldToCamera, CurrentShadowProjection());
}

// Returns the filled texture, or null when the material, camera stack, device or temporary texture
// is unavailable.
RenderTexture* RenderGBufferDepthNormals(RenderLoopContext&)
{
    if (!s_CombineLookedUp)
    {
        // Set before the attempt, so a failed lookup is not repeated on later calls until
        // CleanupGBufferDepthNormals resets it.
        s_CombineLookedUp = true;
        ScriptMapper* mapper = GetScriptMapperPtr();
        if (Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr)
            s_CombineDepthNormals = Material::CreateMaterial(shader, kHideFlagsHiddenObject);
    }
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
    if (s_CombineDepthNormals == nullptr || stack == nullptr || !HasGfxDevice())
        return nullptr;
    RenderTexture* texture = GetBuiltinTempTexture(*stack, kBuiltinTextureDepthNormalsType, -1, -1, 0, 0, 1, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Camera DepthNormals");
    texture->GetSettings().m_FilterMode = 0;
    texture->ApplySettings();
    RenderTexture::SetActive(texture);
    ShaderPassContext& shared = GetSharedShaderPassContext();
    // Only colour is cleared; the depth and stencil arguments have no effect with this flag.
    ClearRenderTarget(kClearTargetColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, &shared);

    // Every pass over the whole target from no source, as a blit draws it.
    GfxDevice& device = GetGfxDevice();
    // LoadFullScreenOrtho replaces both matrices, so they are kept and put back after the passes.
    // The world matrix is not saved and stays identity.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    LoadFullScreenOrtho(device, -1.0f, 100.0f);
    device.SetWorldMatrix(Matrix4x4f::identity);
    Shader* shader = s_CombineDepthNormals->GetShader();
    const Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    const int32_t subShader = parsed != nullptr ? parsed->GetActiveSubShaderIndex() : 0;
    // With no parsed shader or an active index out of range the count is 0: the loop is skipped
    // and the texture is returned holding just the clear colour.
    const int32_t passes = parsed != nullptr && subShader >= 0 && subShader < parsed->GetSubShaderCount() ? parsed->GetSubShader(subShader).GetPassCount() : 0;
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        const uint32_t channels = s_CombineDepthNormals->SetPass(pass, shared, subShader);
        // A pass for which SetPass returns 0xFFFFFFFF is not drawn. The End call belongs to a
        // Begin that succeeded, so it sits inside the condition.
        if (channels != 0xFFFFFFFFu && DrawFullScreenQuadBegin(device, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f)))
            DrawFullScreenQuadEnd(device, channels);
    }
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);

    // Static, so the names are built on the first call and reused afterwards.
    static const TexturePropertyNames names("_CameraDepthNormalsTexture");
    static const TexturePropertyNames lastNames("_LastCameraDepthNormalsTexture");
    ShaderTextureBinding binding;
    FillTextureBindingFromTexture(binding, texture, false);
    // Both names receive the same texture, in the shared context, where later passes using that
    // context can find it.
    shared.properties.SetTextureFromBinding(names, &binding);
    shared.properties.SetTextureFromBinding(lastNames, &binding);
    return texture;
}

// Resetting the flag along with the pointer lets the next RenderGBufferDepthNormals look the
// shader up again. A second call in a row has nothing to delete.
void CleanupGBufferDepthNormals()
{
    if (s_CombineDepthNormals != nullptr)
        Object::DeleteInstance(s_CombineDepthNormals);
    s_CombineDepthNormals = nullptr;
    s_CombineLookedUp = false;
}
