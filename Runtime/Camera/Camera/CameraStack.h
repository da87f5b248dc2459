#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
struct RenderSurfaceBase;

constexpr int kCameraStackColorBuffers = 8;

// Where a camera draws: cameras with equal keys next to each other in a
// drawing list share one stack. The colour buffer count and the stereo mode
// are carried but not compared.
struct CameraStackKey
{
    float viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    RenderTexture* targetTexture = nullptr;
    RenderSurfaceBase* targetColorBuffers[kCameraStackColorBuffers] = {};
    RenderSurfaceBase* targetDepthBuffer = nullptr;
    int32_t colorBufferCount = 0;
    uint8_t stereo = 0;
    int32_t stereoMode = 0;
};
// Viewports compare as floats (0 equals -0, NaN never matches).
bool operator==(const CameraStackKey& a, const CameraStackKey& b);
inline bool operator!=(const CameraStackKey& a, const CameraStackKey& b)
{
    return !(a == b);
}
CameraStackKey MakeCameraStackKey(Camera& camera);

enum CameraStackFlags : uint32_t
{
    kCameraStackNeedsIntermediate = 1u << 0,
    kCameraStackHDR = 1u << 1,
    kCameraStackDeferred = 1u << 2,
    kCameraStackMSAA = 1u << 3,
    kCameraStackDynamicResolution = 1u << 4,
    kCameraStackCommandBuffers = 1u << 5,
    // Only in a rendering state.
    kCameraStackFirstOfFrame = 1u << 6,
};

// Where the cameras of a stack draw.
enum CameraStackTargetType : int32_t
{
    kStackTargetIntermediate = 0,
    kStackTargetExplicit = 1,
    kStackTargetBackBuffer = 2,
    kStackTargetStereoIntermediate = 3,
    kStackTargetStereoEyeTexture = 4,
    kStackTargetStereoMultisampled = 5,
};

// One run of cameras: their ids in drawing order, the key of the last one
// and the flags ORed over them.
struct CameraStack
{
    dynamic_array<InstanceID> cameras{kMemRenderer};
    CameraStackKey key;
    uint32_t flags = 0;
};

// Groups the enabled cameras of a drawing list (cameras that do not resolve
// are left out).
void BuildCameraStacks(const dynamic_array<InstanceID>& cameras, dynamic_array<CameraStack>& stacks);

// The quality level's anti-aliasing sample count in 1..8 (1 without device
// multisampling).
int32_t GetQualityAntiAliasing();

// A stack's shared texture: one, or one per eye, from the temporary pool,
// taken under one description and given back together (also when the
// object goes while allocated).
struct StereoRenderTexture
{
    StereoRenderTexture() = default;
    ~StereoRenderTexture();
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;

    RenderTexture* textures[2] = {};
    bool allocated = false;

    bool IsAllocated() const { return allocated; }
    // A descriptor of usage word 1 (one texture per eye) makes two textures
    // of it, any other one. Allocating twice logs "StereoRenderTexture
    // already allocated." and changes nothing.
    void Allocate(const RenderTextureDesc& desc);
    // The eye's texture when there are two, else the first for every eye.
    RenderTexture* GetEyeTexture(int eye) const { return eye == 1 && textures[1] != nullptr ? textures[1] : textures[0]; }
    // Without an allocation logs "Can't release a temp StereoRenderTexture
    // that is not allocated." and changes nothing.
    void Release();
    // Drops a texture destroyed by others; with none left the object is
    // clear again.
    void ForgetTexture(const RenderTexture* texture);
    // Clears without giving anything back.
    void Clear();
};

constexpr int kBuiltinTempTextureCount = 20;

// Kinds of built-in temporary textures (slots of the rendering state).
enum BuiltinTempTextureType : int32_t
{
    kBuiltinTempActive = 1,
    kBuiltinTempCameraTarget = 2,
    kBuiltinTempCameraDepth = 3,
    kBuiltinTempCameraDepthNormals = 4,
    kBuiltinTempDeferredDepth = 5,
    kBuiltinTempDeferredBasePassDepth = 6,
    kBuiltinTempDeferredNormalsSpec = 7,
    kBuiltinTempLightBuffer = 8,
    kBuiltinTempGBuffer0 = 10,
    kBuiltinTempGBuffer1 = 11,
    kBuiltinTempGBuffer2 = 12,
    kBuiltinTempGBuffer3 = 13,
    kBuiltinTempDeferredReflections = 14,
    kBuiltinTempMotionVectors = 15,
    kBuiltinTempGBuffer4 = 16,
};

// What the render loops and image effects ask while one stack draws: the
// texture the current camera renders into, the final destination and the
// built-in temporaries, which live from their first request to
// ReleaseBuiltinTempTextures. The render manager publishes it.
//
// Threads: main thread only.
class CameraStackRenderingState
{
public:
    CameraStackRenderingState() = default;
    CameraStackRenderingState(const CameraStackRenderingState&) = delete;
    CameraStackRenderingState& operator=(const CameraStackRenderingState&) = delete;

    // Forgets everything without releasing (a fresh state).
    void Reset();
    void InitFromStack(const CameraStack& stack, bool firstOfFrame);
    // One camera rendered on its own; its current target becomes the stack's.
    void InitFromCamera(Camera& camera);
    void SetCurrentCamera(Camera* camera);
    Camera* GetCurrentCamera() const;
    Camera* GetFirstCamera() const;
    Camera* GetLastCamera() const;
    // A script's new target while the stack draws (null when the published
    // target is destroyed).
    void SetTargetTexture(RenderTexture* texture) { explicitTarget = texture; }

    RenderTexture* builtinTemps[kBuiltinTempTextureCount] = {};
    StereoRenderTexture stereoTexture;
    int32_t targetType = kStackTargetIntermediate;
    InstanceID currentCamera = kInstanceIDNone;
    InstanceID firstCamera = kInstanceIDNone;
    InstanceID lastCamera = kInstanceIDNone;
    InstanceID leftEyeCamera = kInstanceIDNone;
    InstanceID rightEyeCamera = kInstanceIDNone;
    CameraStackKey key;
    RenderTexture* explicitTarget = nullptr;
    int32_t eyeIndex = 0;
    uint32_t flags = 0;

private:
    void AssignEyeCameras(const CameraStack& stack);
};

int32_t ChooseCameraStackTargetType(const CameraStackRenderingState& state, const CameraStack& stack);

RenderTexture* GetStackTarget(CameraStackRenderingState& state, bool intermediate);
RenderTexture* GetStackFinalTarget(CameraStackRenderingState& state);
// Allocates the stack's shared texture on first use.
RenderTexture* GetStackTargetTexture(CameraStackRenderingState& state);
RenderTextureDesc GetIntermediateTargetDescriptor(const CameraStackRenderingState& state);
RenderTextureDesc GetStereoTargetDescriptor(const CameraStackRenderingState& state, const RenderTexture& eyeTexture);
bool IsLastCameraOfStack(const CameraStackRenderingState& state);
// The first camera keeps the destination's colour, so the stack's own
// target must start from it.
bool StackTargetNeedsInitialization(const CameraStackRenderingState& state);
bool CameraStackUsesDynamicScale(const CameraStackRenderingState& state);

// Width or height -1 mean the current camera's size.
RenderTexture* GetBuiltinTempTexture(CameraStackRenderingState& state, int32_t type, int width, int height, int depthFormat,
                                     int colorFormat, int readWrite, uint32_t creationOptions, int samples);
RenderTexture* GetBuiltinTempTextureIfCreated(const CameraStackRenderingState& state, int32_t type);

void EndStereoCameraStack(CameraStackRenderingState& state);
void ReleaseBuiltinTempTextures(CameraStackRenderingState& state);

// One camera rendered outside the frame's walk (into a cubemap, from a
// script): a state of its own is published for the scope, and the saved
// camera and state come back at its end.
class SingleCameraStackScope
{
public:
    explicit SingleCameraStackScope(Camera& camera);
    ~SingleCameraStackScope();
    SingleCameraStackScope(const SingleCameraStackScope&) = delete;
    SingleCameraStackScope& operator=(const SingleCameraStackScope&) = delete;

    CameraStackRenderingState& GetState() { return m_State; }

private:
    CameraStackRenderingState m_State;
    InstanceID m_SavedCamera = kInstanceIDNone;
    CameraStackRenderingState* m_SavedState = nullptr;
};
