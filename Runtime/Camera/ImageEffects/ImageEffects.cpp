/*
 * Runs image filters over a camera's picture: each filter reads what the one before it wrote,
 * through pooled temporaries, until the last writes the destination. Where a target's surfaces are
 * looked up, a null texture means the back buffer. DoRender does the work; the opaque and final
 * entry points pick source, destination and filter list from the camera stack being rendered.
 * Render loops and cameras reach this code through function pointers set at player start.
 */
#include "Runtime/Camera/ImageEffects/ImageEffects.h"

#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Math/ColorSpace.h"

namespace
{
const char kImageEffectTempName[] = "ImageEffects Temp";

RenderTexture* NameTemp(RenderTexture* texture)
{
    if (texture != nullptr)
    {
        texture->SetTexelSizeYSign(true);
        texture->SetName(kImageEffectTempName);
    }
    return texture;
}

// Null without a render manager as well as without a current stack; the entry points below then
// render nothing.
CameraStackRenderingState* PublishedStack()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
}

Camera* CurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
}

void ReleaseTemp(RenderTexture* texture)
{
    if (RenderBufferManager* pool = GetRenderBufferManager())
        pool->ReleaseTempBuffer(texture);
}

int SliceFor(const RenderTexture* destination)
{
    return destination != nullptr && destination->GetDimension() == kTexDim2DArray ? -1 : 0;
}

bool IsAfterScale(const ImageFilter& filter)
{
    return filter.kind == kImageFilterAfterScale;
}

// Makes the texture when it is not made yet.
void CreateIfNeeded(RenderTexture* texture)
{
    if (texture != nullptr && !texture->IsCreated())
        texture->Create();
}

// The output of a step that reads `current`: a temporary like it, or a plain
// one when it is the back buffer.
RenderTexture* TempLike(RenderTexture* current, bool hdr, bool clearDynamicScale, bool linearSRGB)
{
    if (current == nullptr)
        return GetImageEffectTemp(false, hdr, 1, false, false, false, false);
    RenderTextureDesc desc = current->GetDescriptor();
    // In DoRender's loop this is asked for when the next filter, the one that reads the output, is
    // an after-scale one. Later temporaries inherit the cleared flag, each being made from the one
    // before it.
    if (clearDynamicScale)
        desc.flags &= ~kRTFlagDynamicScale;
    if (linearSRGB)
        desc.flags |= kRTFlagSRGB;
    return GetImageEffectTempLike(desc, hdr);
}

void Copy(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination, int32_t flags)
{
    BlitTexture(context, source, destination, SliceFor(destination), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), flags);
}
} // namespace

RenderTexture* GetImageEffectTemp(bool depth, bool hdr, int samples, bool halfWidth, bool halfHeight, bool twoSlices, bool dynamicScale)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool == nullptr)
        return nullptr;
    uint32_t options = 0;
    if (twoSlices)
        options |= kTempBufferArray;
    if (dynamicScale)
        options |= kTempBufferDynamicScale;
    RenderTexture* texture = pool->GetTempBufferWithParams(halfWidth ? -2 : -1, halfHeight ? -2 : -1, twoSlices ? 2 : 1, depth ? 2 : 0,
                                                           GetCameraTargetFormat(hdr, samples, false), 0, options, samples, 0);
    return NameTemp(texture);
}

// Takes over size, dimension, usage and flags, but not samples, depth or colour format: a
// temporary like a 4-sample target with depth has one sample and no depth, in a format chosen from
// `hdr`.
RenderTexture* GetImageEffectTempLike(const RenderTextureDesc& like, bool hdr)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool == nullptr)
        return nullptr;
    RenderTextureDesc desc;
    desc.width = like.width;
    desc.height = like.height;
    desc.volumeDepth = like.volumeDepth;
    desc.dimension = like.dimension;
    desc.shadowSamplingMode = like.shadowSamplingMode;
    desc.usageWord = like.usageWord;
    desc.flags = like.flags;
    desc.memoryless = like.memoryless;
    desc.antiAliasing = 1;
    desc.depthFormat = 0;
    desc.colorFormat = GetCameraTargetFormat(hdr, 1, false);
    return NameTemp(pool->GetTempBuffer(desc));
}

void PrepareTempTarget(RenderTexture* texture)
{
    if (texture != nullptr && !texture->IsCreated() && !texture->Create())
        return;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
    }
    else if (HasGfxDevice())
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    // Don't care lets the device skip loading the old pixels, so anything that must survive has to
    // be copied out before this call. The back buffer's colour is left out; its depth is not.
    if (color != nullptr && !color->isBackBuffer)
        color->loadAction = kLoadActionDontCare;
    if (depth != nullptr)
        depth->loadAction = kLoadActionDontCare;
}

void MarkTargetMSAAContents(RenderTexture* texture, bool keep)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
    }
    else if (HasGfxDevice())
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    // The colour surface's sample count decides for both surfaces: at one sample there is nothing
    // to resolve, and neither store action changes.
    if (color == nullptr || color->samples <= 1)
        return;
    // Storing as well as resolving keeps the samples for a later pass that draws on into the same
    // target.
    const uint8_t action = keep ? kStoreActionStoreAndResolve : kStoreActionResolve;
    color->storeAction = action;
    if (depth != nullptr)
        depth->storeAction = action;
}

// Keeps one rule: `current` is either the caller's source or a temporary to release once it is
// read. With filters A, B, C from S to D, A writes T1, B reads T1 and writes T2, T1 goes back to
// the pool, C reads T2 and writes D, and T2 goes back. An empty list becomes a plain copy, or
// nothing when source and destination are the same.
void ImageFilters::DoRender(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
                            const dynamic_array<ImageFilter>& list)
{
    if (list.empty())
    {
        if (source == destination)
            return;
        MarkTargetMSAAContents(destination, true);
        PrepareTempTarget(destination);
        GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
        const RectInt savedViewport = device != nullptr ? device->GetViewport() : RectInt();
        int32_t flags = kBlitSetRenderTarget;
        CameraStackRenderingState* stack = PublishedStack();
        Camera* camera = CurrentCamera();
        // The last camera of the stack copies into its own pixel rectangle. The flag keeps the
        // blit from replacing the viewport set here, and the one saved above is put back after the
        // copy.
        if (destination != nullptr && stack != nullptr && camera != nullptr && IsLastCameraOfStack(*stack))
        {
            if (device != nullptr)
                device->SetViewport(RoundRectToPixels(camera->GetPixelRect(true)));
            flags |= kBlitKeepViewport;
        }
        Copy(context, source, destination, flags);
        if (device != nullptr)
            device->SetViewport(savedViewport);
        return;
    }

    bool hdr = source != nullptr &&
               IsHalfOrFloatRenderTextureFormat(static_cast<RenderTextureFormat>(source->GetResolvedColorFormat()));
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    RenderTexture* current = source;
    // A first filter that runs after scaling gets a copy of the source without dynamic scale. A
    // single filter with equal source and destination skips this, since the branch for that case
    // below makes its own temporary with the flag cleared.
    if (IsAfterScale(list[0]) && (source != destination || list.size() > 1))
    {
        current = GetImageEffectTemp(false, hdr, 1, false, false, source != nullptr && source->GetDimension() == kTexDim2DArray, false);
        PrepareTempTarget(current);
        Copy(context, source, current, kBlitSetRenderTarget);
    }

    for (size_t i = 0; i + 1 < list.size(); ++i)
    {
        const ImageFilter& filter = list[i];
        // Once a filter has turned the picture to LDR, the temporaries after it are LDR too.
        hdr = hdr && !filter.transformsToLDR;
        RenderTexture* output = TempLike(current, hdr, IsAfterScale(list[i + 1]), linear);
        PrepareTempTarget(output);
        CreateIfNeeded(output);
        if (filter.callback != nullptr)
            filter.callback(filter.component, current, output);
        // The source belongs to the caller, so it must not go back to the pool.
        if (current != source)
            ReleaseTemp(current);
        current = output;
    }

    const ImageFilter& last = list.back();
    RenderTexture* output = destination;
    bool temporaryOutput = false;
    // A filter must not read and write one texture. A single filter with D as source and
    // destination therefore writes a temporary, which is copied to D at the end; with two or more
    // filters the last one already reads a temporary and writes D directly.
    if (current == destination)
    {
        output = TempLike(destination, hdr, IsAfterScale(last), false);
        temporaryOutput = true;
    }
    MarkTargetMSAAContents(output, true);
    PrepareTempTarget(output);
    CreateIfNeeded(output);
    if (last.callback != nullptr)
        last.callback(last.component, current, output);
    if (current != source)
        ReleaseTemp(current);

    if (temporaryOutput)
    {
        MarkTargetMSAAContents(output, true);
        // The destination's old pixels can be dropped only now: until the filter had run they were
        // its input.
        PrepareTempTarget(destination);
        Copy(context, output, destination, kBlitSetRenderTarget);
        ReleaseTemp(output);
    }
}

// Source and destination are the same target, so an empty list costs nothing and a single filter
// goes through DoRender's temporary output.
RenderTexture* RenderImageEffectsOpaque(ImageFilters& filters)
{
    CameraStackRenderingState* stack = PublishedStack();
    if (stack == nullptr)
        return nullptr;
    RenderTexture* target = GetStackTarget(*stack, true);
    ImageFilters::DoRender(GetDefaultPassContext(), target, target, filters.opaqueFilters);
    return GetStackTargetTexture(*stack);
}

RenderTexture* RenderImageEffectsFinal(ImageFilters& filters)
{
    CameraStackRenderingState* stack = PublishedStack();
    if (stack == nullptr)
        return nullptr;
    RenderTexture* source = GetStackTarget(*stack, true);
    RenderTexture* destination = GetStackTarget(*stack, false);
    ImageFilters::DoRender(GetDefaultPassContext(), source, destination, filters.filters);
    return IsLastCameraOfStack(*stack) ? GetStackFinalTarget(*stack) : GetStackTargetTexture(*stack);
}

namespace
{
RenderTexture* RenderCameraImageEffects(Camera& camera, bool opaque)
{
    CameraRenderLoop* loop = camera.GetRenderLoop();
    RenderTexture* current = camera.GetCurrentTargetTexture();
    // The stack is checked here because the two functions below answer null without one, which a
    // caller could not tell from the back buffer.
    if (loop == nullptr || PublishedStack() == nullptr)
        return current;
    return opaque ? RenderImageEffectsOpaque(loop->GetImageFilters()) : RenderImageEffectsFinal(loop->GetImageFilters());
}

void BlitIntoTexture(RenderTexture* source, RenderTexture* destination)
{
    BlitTexture(GetDefaultPassContext(), source, destination, SliceFor(destination), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f),
                kBlitSetRenderTarget);
}

void BlitIntoCubeFace(RenderTexture* source, RenderTexture* destination, int face)
{
    Material* material = GetBlitMaterial(kBlitMaterialCopy);
    if (material == nullptr || destination == nullptr)
        return;
    // The face is selected before the discard so that the discard acts on it, then passed again to
    // the blit, which sets the render target itself.
    RenderTexture::SetActive(destination, 0, face);
    destination->DiscardSurfaceContents(true, false);
    BlitTextureWithMaterial(GetDefaultPassContext(), source, destination, 0, *material, 0, kBlitSetRenderTarget, face, Vector2f(1.0f, 1.0f),
                            Vector2f(0.0f, 0.0f));
}
} // namespace

void InstallImageEffectServices()
{
    GetRenderLoopPassServices().renderImageEffects = &RenderCameraImageEffects;
    GetCameraRenderServices().blitTexture = &BlitIntoTexture;
    GetCameraRenderServices().blitTextureIntoCubeFace = &BlitIntoCubeFace;
}

void RegisterImageEffectsModule(ModuleRegistration& registration)
{
    registration.FillSeamAtPlayerStart(&InstallImageEffectServices);
}
