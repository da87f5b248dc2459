/*
 * Puts a camera's state on the graphics device before it draws: the matrices, the built-in shader
 * values derived from them, the active targets and viewport, the clear and the skybox. SetupRender
 * leads: it settles the HDR keyword, binds the targets when its flag asks for that, then sets the
 * matrices and hands over to SetCameraShaderProperties. The pieces share m_CurrentTargetTexture,
 * which decides what is bound, whether the target counts as HDR and where
 * CopyTargetIntoIntermediate writes, so it has to be chosen before setup begins.
 * GetCameraTargetFormat stands apart and picks the colour format from the graphics tier and the
 * device's abilities.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/PassApplication.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Threads/Time.h"

namespace
{
// Built-in keyword bits the camera switches.
constexpr int32_t kCameraKeywordHDR = 23;
constexpr int32_t kSetupKeywordStereoCubemapRender = 31;

// Built-in vectors and matrices the camera writes (their names' indices).
constexpr int kVectorWorldSpaceCameraPos = 36;
constexpr int kVectorProjectionParams = 38;
constexpr int kVectorScreenParams = 39;
constexpr int kVectorZBufferParams = 40;
constexpr int kVectorOrthoParams = 41;
constexpr int kVectorHalfStereoSeparation = 120;
constexpr int kVectorStereoEyeIndex = 119;
constexpr int kMatrixWorldToCamera = 4;
constexpr int kMatrixCameraToWorld = 5;
constexpr int kMatrixCameraProjection = 16;
constexpr int kMatrixCameraInvProjection = 17;

// Camera events around the skybox.
constexpr int32_t kCameraEventBeforeSkybox = 14;
constexpr int32_t kCameraEventAfterSkybox = 15;

// Graphics formats the target format asks about.
constexpr GraphicsFormat kFormatHalfTarget = static_cast<GraphicsFormat>(48);
constexpr GraphicsFormat kFormatPackedFloatTarget = static_cast<GraphicsFormat>(74);
constexpr GraphicsFormat kFormatWideTarget = static_cast<GraphicsFormat>(75);

int32_t CameraSinglePassStereoMode(Camera& camera)
{
    // The hook is optional. Without it the camera reports mode 0, which SetActiveTargets treats as
    // a plain target with slice 0.
    int32_t (*mode)(Camera&) = GetCameraDepthStereoServices().singlePassStereoMode;
    return mode != nullptr ? mode(camera) : 0;
}

// The render-buffer manager's stereo mode for the camera's render.
int32_t CameraBufferStereoMode(Camera& camera)
{
    if (!camera.GetStereoEnabled())
        return 0;
    const int32_t deviceMode = HasGfxDevice() ? GetGfxDevice().GetSinglePassStereo() : 0;
    // Device modes 1 to 3 give 2 and anything else gives 1, so a stereo camera never reports the 0
    // that stands for a camera without stereo.
    return deviceMode >= 1 && deviceMode <= 3 ? 2 : 1;
}

bool IsHDRTargetFormat(int colorFormat)
{
    return IsHalfOrFloatRenderTextureFormat(static_cast<RenderTextureFormat>(RenderTexture::ResolveColorFormat(colorFormat)));
}
} // namespace

ShaderPassContext& GetDefaultPassContext()
{
    // The fallback is built on the first call that finds no global context and is never deleted,
    // so the returned reference stays valid and no destructor runs at exit.
    if (ShaderPassContext* global = GetGlobalShaderPassContext())
        return *global;
    static ShaderPassContext* s_Fallback = new ShaderPassContext(kMemShader);
    return *s_Fallback;
}

CameraMatrices Camera::GetCameraMatrices()
{
    CameraMatrices matrices;
    matrices.worldToCamera = GetWorldToCameraMatrix();
    matrices.projection = GetProjectionMatrix();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    // The last column of the camera-to-world matrix is its translation, which is the camera's
    // position in the world.
    matrices.position = Vector3f(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    matrices.stereoSeparation = GetStereoSeparation();
    return matrices;
}

void Camera::SetupRenderWithCurrentMatrices(ShaderPassContext& passContext, uint32_t renderFlags)
{
    SetupRender(passContext, GetCameraMatrices(), renderFlags);
}

void Camera::SetupRender(ShaderPassContext& passContext, const CameraMatrices& matrices, uint32_t renderFlags)
{
    // Done ahead of the device check, so the buffer manager learns the stereo mode even when there
    // is no device.
    if (void (*setMode)(int32_t) = GetCameraDepthStereoServices().setBufferStereoMode)
        setMode(CameraBufferStereoMode(*this));

    // Tested on the texture that is current on entry, before SetupViewport runs. A camera without
    // one counts as not HDR.
    m_TargetIsHDR = m_CurrentTargetTexture != nullptr && IsHDRTargetFormat(m_CurrentTargetTexture->GetColorFormat());
    // The keyword is switched both ways because the context belongs to the caller and may still
    // carry the state of the camera set up before.
    if (m_TargetIsHDR)
        passContext.keywords.Enable(kCameraKeywordHDR);
    else
        passContext.keywords.Disable(kCameraKeywordHDR);

    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Clear reads this device state back on renderers other than OpenGL ES 3 and Metal to decide
    // whether the background colour needs converting.
    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
    // Without the flag the targets and the viewport stay as the caller left them; matrices and
    // shader values are set either way.
    if ((renderFlags & kRenderFlagSetRenderTarget) != 0)
        SetupViewport();
    device.SetViewMatrix(matrices.worldToCamera);
    device.SetProjectionMatrix(matrices.projection);
    SetCameraShaderProperties(passContext, matrices);
    if (auto setBillboards = GetCameraBillboardServices().setBillboardCameraParams)
    {
        const QualitySettings* quality = GetQualitySettings();
        const bool faceCameraPosition = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
        setBillboards(passContext, faceCameraPosition, matrices.worldToCamera, matrices.position);
    }
}

void Camera::SetCameraShaderProperties(ShaderPassContext& passContext, const CameraMatrices& matrices)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    SetBuiltinTimeValues(-1.0f);
    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    // The values below are written straight into the arrays, so the block is marked as changed by
    // hand.
    builtins.isDirty = true;
    const float nearPlane = NearFromProjection();
    const float farPlane = FarFromProjection();

    builtins.vectors[kVectorWorldSpaceCameraPos] = Vector4f(matrices.position.x, matrices.position.y, matrices.position.z, 0.0f);

    // Negates z after the world-to-camera transform, so a point at view z -5 is stored at 5. The
    // inverse is taken from the flipped matrix, which keeps the two built-in matrices undoing each
    // other. The device itself got the unflipped matrix in SetupRender.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f worldToCamera = flip * matrices.worldToCamera;
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    builtins.matrices[kMatrixWorldToCamera] = worldToCamera;
    builtins.matrices[kMatrixCameraToWorld] = cameraToWorld;

    const float projectionSign = device.GetInvertProjectionMatrix() ? -1.0f : 1.0f;
    // Holds the projection's sign, near, far and 1 / far. Near 0.5 and far 100 give (1, 0.5, 100,
    // 0.01) when the projection is not inverted. A far plane of 0 yields 1 in the last place
    // instead of a division by zero.
    builtins.vectors[kVectorProjectionParams] = Vector4f(projectionSign, nearPlane, farPlane, farPlane != 0.0f ? 1.0f / farPlane : 1.0f);

    const Rectf pixels = GetPixelRect(true);
    // The last two parts are one plus the size of a pixel: a 1000 x 500 rectangle gives (1000,
    // 500, 1.001, 1.002).
    builtins.vectors[kVectorScreenParams] = Vector4f(pixels.width, pixels.height, 1.0f + 1.0f / pixels.width, 1.0f + 1.0f / pixels.height);

    // Shaders turn a depth d into a fraction of the far distance with 1 / (x * d + y), and into
    // eye distance with 1 / (z * d + w). With near 1 and far 100 the ordinary values are (-99,
    // 100, -0.99, 1): d = 0 gives 0.01 and distance 1, d = 1 gives 1 and distance 100. Reversed
    // depth uses (99, 1, 0.99, 0.01), where d = 1 is the near plane.
    const float ratio = farPlane / nearPlane;
    Vector4f zBufferParams;
    if (GetGraphicsCaps().usesReverseZ)
        zBufferParams = Vector4f(ratio - 1.0f, 1.0f, (ratio - 1.0f) / farPlane, 1.0f / farPlane);
    else
        zBufferParams = Vector4f(1.0f - ratio, ratio, (1.0f - ratio) / farPlane, ratio / farPlane);
    // An OpenGL device drawing with the 0..w clip depth (no OpenGL
    // conventions) without clip control still maps -1..1 to the depth range:
    // the buffer holds 0.5 + 0.5 x that depth, and depth textures read it so.
    // The values linearize what is stored: d = 2 x stored - 1.
    const GfxDeviceRenderer renderer = device.GetRenderer();
    const bool halfDepthRange = !GetGraphicsCaps().usesOpenGLConventions && !GetGraphicsCaps().gles.hasClipControl &&
                                (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore);
    // Putting d = 2s - 1 into x * d + y gives 2x * s + (y - x), and z and w follow the same way.
    // The pair (99, 1) becomes (198, -98): stored 1 still yields 100, and stored 0.5, which is d =
    // 0, yields 1.
    if (halfDepthRange)
        zBufferParams = Vector4f(2.0f * zBufferParams.x, zBufferParams.y - zBufferParams.x, 2.0f * zBufferParams.z, zBufferParams.w - zBufferParams.z);
    builtins.vectors[kVectorZBufferParams] = zBufferParams;

    const Matrix4x4f& projection = matrices.projection;
    // A bottom row of 0, 0, 0, 1 leaves w untouched by depth, so there is no perspective division.
    // Asking the matrix rather than a camera setting also classifies a projection supplied by the
    // caller. The size parts are filled in for perspective cameras too.
    const bool orthographic =
        projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f && projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    builtins.vectors[kVectorOrthoParams] = Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographic ? 1.0f : 0.0f);

    builtins.matrices[kMatrixCameraProjection] = projection;
    Matrix4x4f inverseProjection;
    // A perspective matrix has a bottom row other than 0, 0, 0, 1, so the affine inverse used for
    // the view matrix would not do here.
    Matrix4x4f::InvertFull(projection, inverseProjection);
    builtins.matrices[kMatrixCameraInvProjection] = inverseProjection;

    if (passContext.keywords.IsEnabled(kSetupKeywordStereoCubemapRender))
    {
        const float half = matrices.stereoSeparation * 0.5f;
        // The eye index is read from the built-ins, so it must be written before this call. A
        // separation of 0.06 gives -0.03 for eye 0 and 0.03 for the other. Without the keyword the
        // old value stays in place.
        const float sign = builtins.vectors[kVectorStereoEyeIndex].x == 0.0f ? -1.0f : 1.0f;
        builtins.vectors[kVectorHalfStereoSeparation] = Vector4f(sign * half, 0.0f, 0.0f, 0.0f);
    }

    // The rotation of the world-to-camera matrix without the z flip (that is
    // the flipped matrix above) and without translation, mirrored in y.
    Matrix4x4f reflection = worldToCamera;
    reflection.Get(0, 3) = 0.0f;
    reflection.Get(1, 3) = 0.0f;
    reflection.Get(2, 3) = 0.0f;
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    static const FastPropertyName s_Reflection("_Reflection");
    // Multiplying by the mirror on the right negates the second column, so the y of an incoming
    // direction is flipped before the rotation applies.
    passContext.properties.SetMatrix(s_Reflection, reflection * mirror, 0);
}

void Camera::SetupViewport()
{
    // Binding comes first because its result chooses the rectangle: the pixel rectangle for the
    // back buffer, the render rectangle for anything else.
    const bool backBuffer = SetActiveTargets();
    if (!HasGfxDevice())
        return;
    const Rectf rect = backBuffer ? GetPixelRect(false) : GetRenderRect();
    GetGfxDevice().SetViewport(RoundRectToPixels(rect));
}

// Binds the camera's colour and depth surfaces and returns true only if the first colour surface
// is the back buffer's. The current texture has priority and supplies one colour surface with its
// own depth; otherwise the camera's target buffers are used, with the back buffer standing in for
// missing ones.
bool Camera::SetActiveTargets()
{
    RenderTexture* current = m_CurrentTargetTexture;
    RenderSurfaceBase* colors[kMaxTargetColorBuffers] = {};
    RenderSurfaceBase* depth = nullptr;
    int count = 1;
    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    if (current != nullptr)
    {
        // The surfaces are fetched only after creation, so the texture is given its chance to
        // exist before they are bound.
        if (!current->IsCreated())
            current->Create();
        colors[0] = current->GetColorSurface();
        depth = current->GetDepthSurface();
    }
    else
    {
        // The lower bound keeps slot 0 in use even for a count of 0, and the upper bound keeps the
        // loop inside the local array. Only slot 0 falls back to the back buffer; later slots may
        // stay null.
        count = std::clamp(m_TargetColorBufferCount, 1, static_cast<int32_t>(kMaxTargetColorBuffers));
        for (int i = 0; i < count; ++i)
            colors[i] = m_TargetColorBuffers[i];
        if (colors[0] == nullptr && device != nullptr)
            colors[0] = device->GetBackBufferColorSurface();
        depth = m_TargetDepthBuffer;
        if (depth == nullptr && device != nullptr)
            depth = device->GetBackBufferDepthSurface();
    }
    // The camera's own depth buffer replaces whatever was picked above, even when it is null. Only
    // without that setting is a missing current texture filled in from the target buffers, and the
    // slice choice and the bind below already use the new value.
    if (m_UseTargetBuffersDepth)
        depth = m_TargetDepthBuffer;
    else if (current == nullptr)
        m_CurrentTargetTexture = GetTargetBuffersTexture();

    if (device == nullptr)
        return false;
    const int32_t stereoMode = CameraSinglePassStereoMode(*this);
    const int depthSlice = (stereoMode == 2 || stereoMode == 3) && m_CurrentTargetTexture != nullptr ? -1 : 0;
    RenderTexture::SetActiveMultiple(count, colors, depth, m_CurrentTargetTexture, 0, -1, depthSlice, 0);
    // The null test comes first so that a missing surface is not taken for a back buffer that is
    // missing as well.
    return colors[0] != nullptr && colors[0] == device->GetBackBufferColorSurface();
}

Material* Camera::GetSkyboxMaterial()
{
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        // A Skybox component on the camera's object wins only if it is enabled and has a material.
        // Otherwise the scene's render settings decide, and null tells the callers that there is
        // no skybox.
        Skybox* skybox = gameObject->QueryComponent<Skybox>();
        if (skybox != nullptr && skybox->GetEnabled())
            if (Material* material = skybox->GetMaterial())
                return material;
    }
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void Camera::Clear(bool onlyColor)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool hasSkybox = GetSkyboxMaterial() != nullptr;
    ColorRGBAf color(0.0f, 0.0f, 0.0f, 0.0f);
    uint32_t kind = m_ClearFlags;
    // A skybox clear keeps transparent black. Every other case takes the background colour,
    // including a skybox camera without a material, whose colour is then cleared by the skybox
    // case below.
    if (!(m_ClearFlags == kCameraClearSkybox && hasSkybox))
    {
        color = m_BackGroundColor;
        const GfxDeviceRenderer renderer = device.GetRenderer();
        const bool linear = renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal ? GetActiveColorSpace() == kLinearColorSpace
                                                                                                 : device.GetSRGBWrite();
        if (linear)
        {
            // The background colour is kept in gamma space, so it is converted when the target
            // takes linear values; 0.5 becomes about 0.21. Alpha is not a colour value and stays
            // as it is.
            color.r = GammaToLinearSpace(color.r);
            color.g = GammaToLinearSpace(color.g);
            color.b = GammaToLinearSpace(color.b);
        }
    }
    else
        kind = kCameraClearSkybox;

    uint32_t flags = 0;
    switch (kind)
    {
    case kCameraClearSkybox:
        flags = kClearTargetDepth | kClearTargetStencil;
        // With a skybox to cover the picture, colour is cleared only where the device capabilities
        // ask for it.
        if (!hasSkybox || GetGraphicsCaps().clearColorUnderSkybox)
            flags |= kClearTargetColor;
        break;
    case kCameraClearSolidColor:
        flags = kClearTargetColor | kClearTargetDepth | kClearTargetStencil;
        break;
    case kCameraClearDepthOnly:
        flags = kClearTargetDepth | kClearTargetStencil;
        break;
    default:
        return;
    }
    // A depth-only clear has no colour bit, so it ends up at 0 here and returns before the scissor
    // is touched.
    if (onlyColor)
        flags &= kClearTargetColor;
    if (flags == 0)
        return;

    const uint64_t clearStart = GetTimeStampTicks();
    const Rectf rect = GetRenderRect();
    const int32_t stereoMode = device.GetSinglePassStereo();
    // ClearRenderTarget is given no rectangle, so the scissor is what confines the clear to this
    // camera's area. It is switched off afterwards so that later drawing is not cut off.
    if (stereoMode == 0)
        device.SetScissorRect(RoundRectToPixels(rect));
    else
    {
        const int32_t height = static_cast<int32_t>(std::floor(rect.height + 0.5f));
        const int32_t fullWidth = static_cast<int32_t>(std::floor(rect.width + 0.5f));
        RectInt eyes[2];
        if (stereoMode == 1)
        {
            // In mode 1 the eyes lie side by side in one target. A target 2000 wide with a
            // rectangle 1200 wide gives each eye min(1000, 1200) = 1000, the second starting at x
            // 1000. In the other stereo modes both eyes use the same rectangle.
            const int32_t width = std::min(device.GetActiveRenderTargetWidth() / 2, fullWidth);
            eyes[0] = RectInt(0, 0, width, height);
            eyes[1] = RectInt(width, 0, width, height);
        }
        else
        {
            eyes[0] = RectInt(0, 0, fullWidth, height);
            eyes[1] = eyes[0];
        }
        device.GetStereoState().SetEyeScissorRects(eyes[0], eyes[1]);
    }
    ClearRenderTarget(flags, color, 1.0f, 0, nullptr);
    device.DisableScissor();
    device.GetFrameStats().clearTicks += static_cast<int64_t>(GetTimeStampTicks() - clearStart);
}

void Camera::RenderSkybox()
{
    // Both tests come before the events, so the skybox events fire only when there is a skybox to
    // draw.
    if (m_ClearFlags != kCameraClearSkybox)
        return;
    Material* material = GetSkyboxMaterial();
    if (material == nullptr)
        return;
    ShaderPassContext& passContext = GetDefaultPassContext();
    {
        // The inner scope destroys this queue before the skybox is drawn, and the second event
        // gets a fresh one.
        RenderNodeQueue queue(kMemTempJobAlloc);
        FireCameraEvent(kCameraEventBeforeSkybox, passContext, queue);
    }
    ::RenderSkybox(material, *this);
    RenderNodeQueue queue(kMemTempJobAlloc);
    FireCameraEvent(kCameraEventAfterSkybox, passContext, queue);
}

void Camera::CopyTargetIntoIntermediate()
{
    RenderTexture* target = GetTargetTexture();
    RenderTexture* intermediate = m_CurrentTargetTexture;
    if (intermediate == nullptr || intermediate == target || !HasGfxDevice())
        return;
    RectInt rect = RoundRectToPixels(GetPixelRect(true));
    // Without OpenGL conventions a texture's rows count from the other end. In a target 1080 high,
    // a rectangle at y 100 with height 200 moves to 1080 - 100 - 200 = 780. The back buffer keeps
    // its y.
    if (target != nullptr && !GetGraphicsCaps().usesOpenGLConventions)
        rect.y = target->GetScaledHeight() - rect.y - rect.height;
    // A target of the intermediate's own anti-aliasing and format is copied
    // straight into it; anything else (the back buffer included) goes
    // through a temporary of the rectangle's size that is then blitted in.
    const bool sameShape =
        target != nullptr && target->GetAntiAliasing() == intermediate->GetAntiAliasing() && target->GetColorFormat() == intermediate->GetColorFormat();
    RenderTexture* copy = intermediate;
    if (!sameShape)
    {
        RenderBufferManager* pool = GetRenderBufferManager();
        void (*blit)(RenderTexture*, RenderTexture*) = GetCameraRenderServices().blitTexture;
        // Checked before anything is taken from the pool; the blit and the release further down
        // rely on both pointers being set.
        if (pool == nullptr || blit == nullptr || rect.width <= 0 || rect.height <= 0)
            return;
        copy = pool->GetTempTexture(rect.width, rect.height, kDepthFormatNone, intermediate->GetColorFormat(), 0, 0,
                                    target != nullptr ? target->GetAntiAliasing() : 1, 0);
        if (copy == nullptr)
            return;
        if (!copy->Create())
        {
            // The temporary goes back to the pool even though its creation failed.
            pool->ReleaseTempBuffer(copy);
            return;
        }
    }
    // The copy reads from whichever target is active, so the source is activated for it and the
    // caller's target is put back at the end.
    RenderTexture* remembered = RenderTexture::GetActive(0);
    RenderTexture::SetActive(target);
    copy->CopyFromActiveTarget(rect.x, rect.y, std::min(rect.width, copy->GetScaledWidth()),
                               std::min(rect.height, copy->GetScaledHeight()));
    if (copy != intermediate)
    {
        // Read from the back buffer, the copy stands the right way up.
        if (target == nullptr)
            copy->SetTexelSizeYSign(true);
        GetCameraRenderServices().blitTexture(copy, intermediate);
        GetRenderBufferManager()->ReleaseTempBuffer(copy);
    }
    // Only colour was copied, and Clear does nothing for such a camera, so depth and stencil get
    // their starting values here.
    if (m_ClearFlags == kCameraClearNothing)
    {
        RenderTexture::SetActive(intermediate);
        ClearRenderTarget(kClearTargetDepth | kClearTargetStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, nullptr);
    }
    RenderTexture::SetActive(remembered);
}

RenderTexture* Camera::GetBuiltinRenderTexture(int32_t kind)
{
    switch (kind)
    {
    case kBuiltinTextureDepthNormals:
        return m_DepthNormalsTexture;
    case kBuiltinTextureDepth:
        return m_DepthTexture;
    case kBuiltinTextureCurrentTarget:
        return m_CurrentTargetTexture;
    default:
    {
        // Other kinds come from the temporaries of the stack being rendered. Nothing is created
        // here: a texture not yet requested, or no current stack, gives null.
        RenderManager* manager = GetRenderManagerPtr();
        CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
        return stack != nullptr ? GetBuiltinTempTextureIfCreated(*stack, kind) : nullptr;
    }
    }
}

int32_t GetCameraTargetFormat(bool allowHDR, int msaaSamples, bool noMSAA)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsSettings* settings = GetGraphicsSettings();
    // On OpenGL ES 2 a target with exactly one sample is refused HDR and takes the branch for
    // ordinary formats.
    const bool gles2 = HasGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20 && msaaSamples == 1;
    if (allowHDR && settings != nullptr && settings->GetTierSettings().useHDR && !gles2)
    {
        const int32_t mode = settings->GetTierSettings().hdrMode;
        const bool half = caps.IsFormatSupported(kFormatHalfTarget, kUsageRender);
        if (mode == 1 && half)
            return kRTFormatARGBHalf;
        // Mode 2 prefers the packed float format and falls back to half floats. If the device can
        // render to neither, the result is the default format, because the wide format belongs to
        // the branch without HDR.
        if (mode == 2)
        {
            if (caps.IsFormatSupported(kFormatPackedFloatTarget, kUsageRender))
                return kRTFormatRGB111110Float;
            if (half)
                return kRTFormatARGBHalf;
        }
    }
    else if (!noMSAA && caps.IsFormatSupported(kFormatWideTarget, kUsageRender))
        return kRTFormatARGB2101010;
    return kRTFormatDefault;
}
