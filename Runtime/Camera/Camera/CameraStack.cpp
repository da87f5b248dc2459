/*
 * Groups cameras that share a destination into stacks and decides where each stack draws: the back
 * buffer, an explicit target, the VR device's eye textures or a pooled intermediate.
 * BuildCameraStacks forms the stacks; a CameraStackRenderingState is then filled from one of them,
 * and its flags and key settle a target type. The target functions combine that type with the
 * current camera and eye to name a texture. Pooled textures are taken on request and held by the
 * state until ReleaseBuiltinTempTextures hands them back, while Reset merely forgets them.
 * SingleCameraStackScope runs this sequence for a lone camera.
 */
#include "Runtime/Camera/Camera/CameraStack.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderSurfaceOwners.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// A render texture descriptor's usage word asking for one texture per eye.
constexpr int32_t kStereoUsagePerEye = 1;

// Stacks hold instance IDs rather than pointers, so the camera is looked up at each use and
// callers have to cope with null.
Camera* StackCamera(InstanceID id)
{
    return id != kInstanceIDNone ? PPtr<Camera>::FromInstanceID(id).Get() : nullptr;
}

bool TierAllowsHDR()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr && settings->GetTierSettings().useHDR;
}

bool IsDeferredPath(int32_t path)
{
    return path == 2 || path == 3;
}

// The stack flags one camera contributes.
uint32_t CameraStackFlagsOf(Camera& camera)
{
    // These are the wishes of one camera. They are merged over the stack first and cut down by
    // SettleStackFlags afterwards.
    uint32_t flags = 0;
    if (camera.HasImageEffects() || camera.GetForceIntoRT())
        flags |= kCameraStackNeedsIntermediate;
    if (camera.GetAllowHDR())
        flags |= kCameraStackHDR;
    if (IsDeferredPath(camera.GetRenderingPath()))
        flags |= kCameraStackDeferred;
    if (camera.GetAllowMSAA())
        flags |= kCameraStackMSAA;
    if (camera.GetAllowDynamicResolution() && GetGraphicsCaps().hasDynamicResolution)
        flags |= kCameraStackDynamicResolution;
    bool (*attached)(Camera&) = GetCameraCommandBufferServices().anyAttached;
    if (attached != nullptr && attached(camera))
        flags |= kCameraStackCommandBuffers;
    return flags;
}

// MSAA needs a forward stack and a quality level that asks for samples; HDR
// needs the tier's permission.
uint32_t SettleStackFlags(uint32_t flags)
{
    // Works on the merged flags, so a single deferred camera takes MSAA away from the whole stack,
    // whatever the other cameras allow.
    if ((flags & kCameraStackDeferred) != 0 || GetQualityAntiAliasing() <= 1)
        flags &= ~kCameraStackMSAA;
    if (!TierAllowsHDR())
        flags &= ~kCameraStackHDR;
    return flags;
}

RenderTexture* EyeTexture(int eye)
{
    IVRDevice* device = GetVRDeviceInterface();
    return device != nullptr ? device->GetEyeTexture(eye) : nullptr;
}

int32_t ChooseStereoTargetType(const CameraStackRenderingState& state, const CameraStack& stack)
{
    bool commandBuffers = false;
    // The flagged command buffers matter only while MSAA is still on; one such camera is enough to
    // keep the stack off the eye texture.
    if ((state.flags & kCameraStackMSAA) != 0)
    {
        bool (*flagged)(Camera&) = GetCameraCommandBufferServices().anyFlagged;
        for (InstanceID id : stack.cameras)
        {
            Camera* camera = StackCamera(id);
            if (flagged != nullptr && camera != nullptr && flagged(*camera))
                commandBuffers = true;
        }
    }
    static const float kFull[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    bool partial = false;
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(state.key.viewport[i] - kFull[i]) <= 1e-6f))
            partial = true;
    RenderTexture* eye = EyeTexture(0);
    if (partial || eye == nullptr)
        return kStackTargetStereoIntermediate;
    // Drawing straight into the eye texture is reserved for the first stack of the frame with a
    // full viewport and no need for effects, HDR or deferred shading. Anything else gets its own
    // intermediate.
    const uint32_t needsOwn = kCameraStackNeedsIntermediate | kCameraStackHDR | kCameraStackDeferred;
    if ((state.flags & needsOwn) != 0 || commandBuffers || (state.flags & kCameraStackFirstOfFrame) == 0)
        return kStackTargetStereoIntermediate;
    if ((state.flags & kCameraStackMSAA) == 0)
        return kStackTargetStereoEyeTexture;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // With MSAA the device must be able to multisample a texture of the eye texture's dimension.
    // If it can't, the stack draws into a separate multisampled texture from the pool.
    switch (eye->GetDimension())
    {
    case kTexDim2DArray:
        return caps.hasMultiSample2DArray ? kStackTargetStereoEyeTexture : kStackTargetStereoMultisampled;
    case kTexDim2D:
        return caps.hasMultiSample ? kStackTargetStereoEyeTexture : kStackTargetStereoMultisampled;
    default:
        return kStackTargetStereoEyeTexture;
    }
}

RenderTexture* FirstColorBufferTexture(Camera* camera)
{
    // Null is the answer for no camera, no colour buffer, an empty first slot or a surface that
    // has no registered owner.
    if (camera == nullptr || camera->GetTargetColorBufferCount() <= 0)
        return nullptr;
    RenderSurfaceBase* surface = camera->GetTargetColorBuffer(0);
    return surface != nullptr ? RenderSurfaceOwners::Find(surface) : nullptr;
}

RenderTexture* GetStereoStackTarget(CameraStackRenderingState& state, bool intermediate)
{
    switch (state.targetType)
    {
    case kStackTargetStereoIntermediate:
    {
        const InstanceID current = state.currentCamera;
        // Eye cameras and the last camera may write to the eye texture; the others stay in the
        // pooled one, as does everyone when the caller asks for the intermediate. In a stack A, B,
        // C where B and C are the eye cameras, only A is held back.
        const bool eyeCamera = current == state.leftEyeCamera || current == state.rightEyeCamera;
        if (intermediate || (!eyeCamera && current != state.lastCamera))
            return state.stereoTexture.GetEyeTexture(state.eyeIndex);
        return EyeTexture(state.eyeIndex);
    }
    case kStackTargetStereoEyeTexture:
        return EyeTexture(state.eyeIndex);
    case kStackTargetStereoMultisampled:
        return state.stereoTexture.GetEyeTexture(state.eyeIndex);
    default:
        ErrorString(Format("Unknown camera stack stereo target type: %d.", state.targetType).c_str());
        return nullptr;
    }
}

RenderTexture* CurrentCameraTarget(const CameraStackRenderingState& state)
{
    Camera* camera = state.GetCurrentCamera();
    return camera != nullptr ? camera->GetTargetTexture() : nullptr;
}
} // namespace

bool operator==(const CameraStackKey& a, const CameraStackKey& b)
{
    // Values are compared exactly, with no tolerance, so the slightest viewport difference starts
    // a new stack. The stereo mode and the buffer count take no part.
    for (int i = 0; i < 4; ++i)
        if (!(a.viewport[i] == b.viewport[i]))
            return false;
    if (a.targetTexture != b.targetTexture || a.targetDepthBuffer != b.targetDepthBuffer || a.stereo != b.stereo)
        return false;
    for (int i = 0; i < kCameraStackColorBuffers; ++i)
        if (a.targetColorBuffers[i] != b.targetColorBuffers[i])
            return false;
    return true;
}

CameraStackKey MakeCameraStackKey(Camera& camera)
{
    CameraStackKey key;
    const Rectf& rect = camera.GetNormalizedViewportRectField();
    key.viewport[0] = rect.x;
    key.viewport[1] = rect.y;
    key.viewport[2] = rect.width;
    key.viewport[3] = rect.height;
    key.targetTexture = camera.GetTargetTexture();
    RenderSurfaceBase* backBuffer = HasGfxDevice() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
    // The smaller count keeps the writes inside the key's array; unused slots keep their initial
    // value.
    const int count = std::min(camera.GetTargetColorBufferCount(), kCameraStackColorBuffers);
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = camera.GetTargetColorBuffer(i);
        key.targetColorBuffers[i] = surface;
        // The back buffer is stored in its slot but not counted. A count above 0 therefore means
        // the camera has a colour buffer of its own, which ChooseCameraStackTargetType relies on.
        if (surface != nullptr && surface != backBuffer)
            ++key.colorBufferCount;
    }
    key.targetDepthBuffer = camera.GetTargetDepthBuffer();
    key.stereo = camera.GetStereoEnabled() ? 1 : 0;
    if (key.stereo != 0)
    {
        int32_t (*mode)(Camera&) = GetCameraDepthStereoServices().singlePassStereoMode;
        key.stereoMode = mode != nullptr ? mode(camera) : 0;
    }
    return key;
}

void BuildCameraStacks(const dynamic_array<InstanceID>& cameras, dynamic_array<CameraStack>& stacks)
{
    stacks.clear();
    bool havePrevious = false;
    CameraStackKey previous;
    // Only neighbours are merged, so the drawing order is kept: cameras with keys A, A, B, A give
    // three stacks. A missing or disabled camera is passed over without ending the run around it.
    for (InstanceID id : cameras)
    {
        Camera* camera = StackCamera(id);
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        const CameraStackKey key = MakeCameraStackKey(*camera);
        // The first usable camera always opens a stack, so back() below never meets an empty
        // array.
        if (!havePrevious || key != previous)
            stacks.emplace_back();
        CameraStack& stack = stacks.back();
        stack.cameras.push_back(id);
        stack.key = key;
        stack.flags |= CameraStackFlagsOf(*camera);
        previous = key;
        havePrevious = true;
    }
    // Settled only once all flags are merged, because a later camera can still bring the deferred
    // flag that rules out MSAA.
    for (CameraStack& stack : stacks)
        stack.flags = SettleStackFlags(stack.flags);
}

int32_t GetQualityAntiAliasing()
{
    if (!GetGraphicsCaps().hasMultiSample)
        return 1;
    const QualitySettings* quality = GetQualitySettings();
    const int32_t samples = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    // A quality setting of 0 becomes 1, so the result lies between 1 and 8 and callers can read 1
    // as no multisampling.
    return std::clamp(samples, 1, 8);
}

StereoRenderTexture::~StereoRenderTexture()
{
    // Release reports an error when nothing is held, hence the test.
    if (allocated)
        Release();
}

void StereoRenderTexture::Allocate(const RenderTextureDesc& desc)
{
    if (allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    RenderBufferManager* pool = GetRenderBufferManager();
    // Without a pool the object stays unallocated, so a later call can try again.
    if (pool == nullptr)
        return;
    allocated = true;
    const bool perEye = desc.usageWord == kStereoUsagePerEye;
    // Per-eye usage takes two textures. Any other usage takes one for both eyes and leaves the
    // second slot null.
    for (int eye = 0; eye < (perEye ? 2 : 1); ++eye)
    {
        RenderTextureDesc request = desc;
        textures[eye] = pool->GetTempBuffer(request);
    }
}

void StereoRenderTexture::Release()
{
    if (!allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    RenderBufferManager* pool = GetRenderBufferManager();
    for (RenderTexture* texture : textures)
        if (texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
    // Emptying the slots keeps a second Release from handing the same texture back twice; it
    // reports an error instead.
    Clear();
}

// Drops a texture without returning it to the pool, for use when the texture is going away by
// other means. Once both slots are empty the object counts as unallocated, so the destructor won't
// try to release it.
void StereoRenderTexture::ForgetTexture(const RenderTexture* texture)
{
    for (RenderTexture*& slot : textures)
        if (slot == texture)
            slot = nullptr;
    if (textures[0] == nullptr && textures[1] == nullptr)
        allocated = false;
}

// Only forgets the pointers. Anything still held must be released first, or nothing here will
// return it to the pool.
void StereoRenderTexture::Clear()
{
    textures[0] = textures[1] = nullptr;
    allocated = false;
}

// Like StereoRenderTexture::Clear, this drops the temporaries without releasing them, so
// ReleaseBuiltinTempTextures has to run first on a state that has been used.
void CameraStackRenderingState::Reset()
{
    for (RenderTexture*& texture : builtinTemps)
        texture = nullptr;
    stereoTexture.Clear();
    targetType = kStackTargetIntermediate;
    currentCamera = firstCamera = lastCamera = leftEyeCamera = rightEyeCamera = kInstanceIDNone;
    key = CameraStackKey();
    explicitTarget = nullptr;
    eyeIndex = 0;
    flags = 0;
}

// Finds the cameras that draw the left and right eye from the last two of the stack. The last one
// must target a single eye; the one before it, if it is stereo, then takes the other eye. If the
// last camera targets eye 1 it becomes the left camera and its predecessor the right one.
void CameraStackRenderingState::AssignEyeCameras(const CameraStack& stack)
{
    leftEyeCamera = rightEyeCamera = kInstanceIDNone;
    if (stack.cameras.empty())
        return;
    const InstanceID lastID = stack.cameras.back();
    Camera* last = StackCamera(lastID);
    if (last == nullptr)
        return;
    if (last->GetTargetEye() == 2)
        rightEyeCamera = lastID;
    else if (last->GetTargetEye() == 1)
        leftEyeCamera = lastID;
    if (stack.cameras.size() < 2)
        return;
    const InstanceID beforeID = stack.cameras[stack.cameras.size() - 2];
    Camera* before = StackCamera(beforeID);
    if (before == nullptr || !before->GetStereoEnabled())
        return;
    if (leftEyeCamera == lastID)
        rightEyeCamera = beforeID;
    else if (rightEyeCamera == lastID)
        leftEyeCamera = beforeID;
}

void CameraStackRenderingState::InitFromStack(const CameraStack& stack, bool firstOfFrame)
{
    // The bit is removed and set again from the argument, so the caller alone decides which stack
    // is the first of the frame.
    flags = stack.flags & ~kCameraStackFirstOfFrame;
    if (firstOfFrame)
        flags |= kCameraStackFirstOfFrame;
    key = stack.key;
    explicitTarget = key.targetTexture;
    AssignEyeCameras(stack);
    firstCamera = stack.cameras.empty() ? kInstanceIDNone : stack.cameras.front();
    lastCamera = stack.cameras.empty() ? kInstanceIDNone : stack.cameras.back();
    // Has to follow the assignments above, since the choice reads the flags, the key and the
    // explicit target. The current camera is not set here; that is left to SetCurrentCamera.
    targetType = ChooseCameraStackTargetType(*this, stack);
    if (IVRDevice* device = GetVRDeviceInterface())
        device->SetStackRendersForward((flags & kCameraStackDeferred) == 0);
}

void CameraStackRenderingState::InitFromCamera(Camera& camera)
{
    CameraStack stack;
    stack.cameras.push_back(camera.GetInstanceID());
    stack.key = MakeCameraStackKey(camera);
    stack.flags = SettleStackFlags(CameraStackFlagsOf(camera));
    // A lone camera always counts as the first of the frame, which leaves the direct route into
    // the eye texture open to it.
    flags = stack.flags | kCameraStackFirstOfFrame;
    key = stack.key;
    explicitTarget = key.targetTexture;
    AssignEyeCameras(stack);
    currentCamera = firstCamera = lastCamera = camera.GetInstanceID();
    targetType = ChooseCameraStackTargetType(*this, stack);
    // This may allocate the pooled texture, so it must come after the target type is known. The
    // result is what Camera::SetActiveTargets later binds.
    camera.SetCurrentTargetTexture(GetStackTargetTexture(*this));
}

void CameraStackRenderingState::SetCurrentCamera(Camera* camera)
{
    currentCamera = camera != nullptr ? camera->GetInstanceID() : kInstanceIDNone;
}

Camera* CameraStackRenderingState::GetCurrentCamera() const
{
    return StackCamera(currentCamera);
}

Camera* CameraStackRenderingState::GetFirstCamera() const
{
    return StackCamera(firstCamera);
}

Camera* CameraStackRenderingState::GetLastCamera() const
{
    return StackCamera(lastCamera);
}

int32_t ChooseCameraStackTargetType(const CameraStackRenderingState& state, const CameraStack& stack)
{
    if (state.key.stereo != 0)
        return ChooseStereoTargetType(state, stack);
    const uint32_t flags = state.flags;
    if (RenderTexture* target = state.explicitTarget)
    {
        const int format = target->GetColorFormat();
        // Low range means neither a half or float format, nor the default HDR format, nor a depth
        // format. An HDR stack aimed at such a target draws into an intermediate first, since the
        // target could not hold its values.
        const bool ldrTarget = !IsHalfOrFloatRenderTextureFormat(static_cast<RenderTextureFormat>(target->GetResolvedColorFormat())) &&
                               format != kRTFormatDefaultHDR &&
                               !IsDepthRenderTextureFormat(static_cast<RenderTextureFormat>(format));
        if (ldrTarget && (flags & kCameraStackHDR) != 0)
            return kStackTargetIntermediate;
        // A deferred stack does not draw directly into a multisampled target.
        if ((flags & kCameraStackDeferred) != 0 && target->GetAntiAliasing() > 1)
            return kStackTargetIntermediate;
        return kStackTargetExplicit;
    }
    // A forward stack with colour buffers of its own draws straight into them. Its explicit target
    // is null, so GetStackTarget looks the texture up from the first buffer.
    if ((flags & kCameraStackDeferred) == 0 && state.key.colorBufferCount > 0)
        return kStackTargetExplicit;
    if ((flags & (kCameraStackNeedsIntermediate | kCameraStackHDR | kCameraStackDeferred | kCameraStackDynamicResolution)) != 0)
        return kStackTargetIntermediate;
    // If quality asks for 4 samples but no camera allows MSAA, neither test holds and the stack
    // gets a single-sample intermediate instead of the back buffer. With quality 1 the back buffer
    // is used directly.
    if ((flags & kCameraStackMSAA) != 0 || GetQualityAntiAliasing() == 1)
        return kStackTargetBackBuffer;
    return kStackTargetIntermediate;
}

RenderTexture* GetStackTarget(CameraStackRenderingState& state, bool intermediate)
{
    switch (state.targetType)
    {
    case kStackTargetBackBuffer:
        return nullptr;
    case kStackTargetExplicit:
        if (state.explicitTarget != nullptr)
            return state.explicitTarget;
        // Reached when the type comes from colour buffers alone. The last camera gets null, the
        // others the texture behind their first buffer.
        return IsLastCameraOfStack(state) ? nullptr : FirstColorBufferTexture(state.GetCurrentCamera());
    case kStackTargetIntermediate:
        // The last camera carries the picture out to its own target, where null means it has no
        // target texture. The earlier ones, or a caller asking for the intermediate, stay in the
        // pooled texture.
        if (!intermediate && IsLastCameraOfStack(state))
            return CurrentCameraTarget(state);
        return state.stereoTexture.GetEyeTexture(state.eyeIndex);
    default:
        return GetStereoStackTarget(state, intermediate);
    }
}

RenderTexture* GetStackFinalTarget(CameraStackRenderingState& state)
{
    // Tells where the finished picture belongs, whichever texture the stack draws into on the way.
    switch (state.targetType)
    {
    case kStackTargetBackBuffer:
        return nullptr;
    case kStackTargetStereoIntermediate:
    case kStackTargetStereoEyeTexture:
    case kStackTargetStereoMultisampled:
        return EyeTexture(state.eyeIndex);
    default:
        return CurrentCameraTarget(state);
    }
}

// Unlike GetStackTarget, this allocates the pooled texture on first use, so it has to run before
// GetStackTarget can return one.
RenderTexture* GetStackTargetTexture(CameraStackRenderingState& state)
{
    switch (state.targetType)
    {
    case kStackTargetExplicit:
        return state.explicitTarget;
    case kStackTargetBackBuffer:
        return nullptr;
    case kStackTargetStereoEyeTexture:
        return EyeTexture(state.eyeIndex);
    default:
        break;
    }
    if (!state.stereoTexture.IsAllocated())
    {
        RenderTexture* eye = state.targetType != kStackTargetIntermediate ? EyeTexture(0) : nullptr;
        // Without an eye texture to size it by, the intermediate descriptor.
        const RenderTextureDesc desc = eye != nullptr ? GetStereoTargetDescriptor(state, *eye) : GetIntermediateTargetDescriptor(state);
        state.stereoTexture.Allocate(desc);
    }
    return state.stereoTexture.GetEyeTexture(state.eyeIndex);
}

RenderTextureDesc GetIntermediateTargetDescriptor(const CameraStackRenderingState& state)
{
    RenderTextureDesc desc;
    // A size of -1 leaves the dimensions to the buffer manager.
    desc.width = -1;
    desc.height = -1;
    // The sample count is settled before the format, which depends on it.
    desc.antiAliasing = (state.flags & kCameraStackMSAA) != 0 ? GetQualityAntiAliasing() : 1;
    desc.colorFormat = GetCameraTargetFormat((state.flags & kCameraStackHDR) != 0, desc.antiAliasing, false);
    desc.depthFormat = 2;
    // The two values differ only in bit 0x400, set when the stack uses dynamic scaling.
    desc.flags = CameraStackUsesDynamicScale(state) ? 0x486 : 0x86;
    return desc;
}

RenderTextureDesc GetStereoTargetDescriptor(const CameraStackRenderingState& state, const RenderTexture& eyeTexture)
{
    const RenderTextureDesc& eye = eyeTexture.GetDescriptor();
    RenderTextureDesc desc;
    // Rounded to the nearest pixel: an eye 1001 wide with a viewport width of 0.5 gives
    // floor(500.5 + 0.5) = 501.
    desc.width = static_cast<int32_t>(std::floor(eye.width * state.key.viewport[2] + 0.5f));
    desc.height = static_cast<int32_t>(std::floor(eye.height * state.key.viewport[3] + 0.5f));
    // Usage, depth and dimension follow the eye texture so that the layout matches. The usage also
    // makes StereoRenderTexture::Allocate take one texture or two.
    desc.usageWord = eye.usageWord;
    desc.volumeDepth = eye.volumeDepth;
    desc.dimension = eye.dimension;
    desc.antiAliasing = (state.flags & kCameraStackMSAA) != 0 ? GetQualityAntiAliasing() : 1;
    desc.colorFormat = GetCameraTargetFormat((state.flags & kCameraStackHDR) != 0, desc.antiAliasing, false);
    desc.depthFormat = 2;
    int32_t flags = 0x86;
    if (state.targetType == kStackTargetStereoMultisampled)
    {
        const bool flips = HasGfxDevice() && GetGfxDevice().GetInvertProjectionMatrix();
        // Bit 0x80 is left out only when the device inverts the projection and the eye texture
        // lacks the bit as well.
        flags = flips && (eye.flags & 0x80) == 0 ? 0x106 : 0x186;
    }
    if (CameraStackUsesDynamicScale(state))
        flags |= kRTFlagDynamicScale;
    else
        flags &= ~kRTFlagDynamicScale;
    desc.flags = flags;
    return desc;
}

bool IsLastCameraOfStack(const CameraStackRenderingState& state)
{
    // The first test keeps a state without cameras from matching, as both IDs are then equal.
    return state.currentCamera != kInstanceIDNone && state.currentCamera == state.lastCamera;
}

bool StackTargetNeedsInitialization(const CameraStackRenderingState& state)
{
    // Explicit targets and the back buffer keep the content they have. For the other types only
    // the first camera can need this, and only with clear flags 3 or 4.
    if (state.targetType == kStackTargetExplicit || state.targetType == kStackTargetBackBuffer)
        return false;
    if (state.currentCamera == kInstanceIDNone || state.currentCamera != state.firstCamera)
        return false;
    Camera* camera = state.GetCurrentCamera();
    return camera != nullptr && (camera->GetClearFlags() == 3 || camera->GetClearFlags() == 4);
}

bool CameraStackUsesDynamicScale(const CameraStackRenderingState& state)
{
    // What the stack draws into comes before what its cameras allow: first the explicit texture,
    // then the first colour buffer, then the depth buffer. The cameras' flag counts only when none
    // of these exists.
    if (state.explicitTarget != nullptr)
        return state.explicitTarget->UsesDynamicScale();
    const RenderSurfaceBase* surface = state.key.targetColorBuffers[0];
    if (surface == nullptr)
        surface = state.key.targetDepthBuffer;
    if (surface != nullptr)
        return (surface->flags & kSurfaceDynamicallyScaled) != 0;
    return (state.flags & kCameraStackDynamicResolution) != 0;
}

RenderTexture* GetBuiltinTempTexture(CameraStackRenderingState& state, int32_t type, int width, int height, int depthFormat,
                                     int colorFormat, int readWrite, uint32_t creationOptions, int samples)
{
    if (type == kBuiltinTempActive)
        return RenderTexture::GetActive(0);
    if (type < 0 || type >= kBuiltinTempTextureCount)
        return nullptr;
    // The first request fixes size and format. Later calls for the same type get that texture
    // whatever they pass, until the temporaries are released.
    if (state.builtinTemps[type] != nullptr)
        return state.builtinTemps[type];
    if (CameraStackUsesDynamicScale(state))
        creationOptions |= kTempBufferDynamicScale;
    int requestWidth = width;
    int requestHeight = height;
    int slices = 1;
    if (state.targetType == kStackTargetStereoIntermediate)
    {
        if (RenderTexture* eye = EyeTexture(0))
        {
            const RenderTextureDesc& eyeDesc = eye->GetDescriptor();
            // Only a size of -1 is replaced. An eye 1440 wide with a viewport width of 0.5 gives
            // 720, which matches the stack's own intermediate.
            if (requestWidth == -1)
                requestWidth = static_cast<int>(std::floor(eyeDesc.width * state.key.viewport[2] + 0.5f));
            if (requestHeight == -1)
                requestHeight = static_cast<int>(std::floor(eyeDesc.height * state.key.viewport[3] + 0.5f));
            if (eyeDesc.dimension == kTexDim2DArray)
            {
                // An array eye texture holds one slice per eye, so its temporaries need two as
                // well.
                slices = 2;
                creationOptions |= kTempBufferArray;
            }
        }
    }
    RenderBufferManager* pool = GetRenderBufferManager();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBufferWithParams(requestWidth, requestHeight, slices, depthFormat, colorFormat,
                                                                             readWrite, creationOptions, samples, 0)
                                             : nullptr;
    if (texture == nullptr)
    {
        WarningString(Format("Failed to create temporary builtin render texture (type %i size %ix%i color format %i depth format %i)", type,
                             width, height, colorFormat, depthFormat)
                          .c_str());
        // The slot stays empty after a failure, so the next request tries again.
        return nullptr;
    }
    state.builtinTemps[type] = texture;
    return texture;
}

RenderTexture* GetBuiltinTempTextureIfCreated(const CameraStackRenderingState& state, int32_t type)
{
    return type >= 0 && type < kBuiltinTempTextureCount ? state.builtinTemps[type] : nullptr;
}

void EndStereoCameraStack(CameraStackRenderingState& state)
{
    IVRDevice* device = GetVRDeviceInterface();
    // The range test relies on the three stereo types having neighbouring values, with the
    // intermediate lowest and the multisampled one highest.
    if (device == nullptr || state.targetType < kStackTargetStereoIntermediate || state.targetType > kStackTargetStereoMultisampled)
        return;
    // Must run before ReleaseBuiltinTempTextures, which empties these slots. Both are null when
    // the stack drew straight into the eye textures.
    device->OnCameraStackEnd(state.stereoTexture.textures[0], state.stereoTexture.textures[1],
                             state.targetType == kStackTargetStereoMultisampled, state.GetCurrentCamera());
}

void ReleaseBuiltinTempTextures(CameraStackRenderingState& state)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    for (RenderTexture*& texture : state.builtinTemps)
    {
        // The active-texture slot is never filled, so never handed back.
        if (texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        // Emptied so that a second call finds nothing left to release.
        texture = nullptr;
    }
    if (state.stereoTexture.IsAllocated())
        state.stereoTexture.Release();
}

SingleCameraStackScope::SingleCameraStackScope(Camera& camera)
{
    // The manager is told of the new state before InitFromCamera, so code that asks for the
    // current stack during the setup finds this one. The previous pair is kept, which lets scopes
    // nest as long as the outer state outlives the inner scope.
    m_State.Reset();
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
    {
        m_SavedCamera = manager->GetCurrentCameraID();
        m_SavedState = manager->GetCurrentCameraStack();
        manager->SetCurrentCameraAndStack(&camera, &m_State);
    }
    m_State.InitFromCamera(camera);
}

SingleCameraStackScope::~SingleCameraStackScope()
{
    // The state's built-in temporaries are plain pointers with no destructor to return them, so
    // they are handed back here, before the outer stack becomes current again.
    ReleaseBuiltinTempTextures(m_State);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCameraAndStack(PPtr<Camera>::FromInstanceID(m_SavedCamera).Get(), m_SavedState);
}
