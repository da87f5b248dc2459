#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/CoreString.h"

class Camera;
class Material;
class MonoBehaviour;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class Texture;
class ShaderPassContext;
struct CullResults;
struct CullingParameters;
struct CameraRenderLoop;
class CameraStackRenderingState;
struct ImageFilter;
struct RenderSurfaceBase;
struct ShadowCache;
struct CameraCommandBufferLists;

// What the camera clears before drawing.
enum CameraClearFlags : uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4,
};

// Where the projection comes from.
enum CameraProjectionMode : int32_t
{
    kProjectionModeCustom = 0,   // a matrix set by script
    kProjectionModeImplicit = 1, // field of view or orthographic size
    kProjectionModePhysical = 2, // the lens model
};

// How the sensor gate is fitted to the viewport.
enum CameraGateFitMode : int32_t
{
    kGateFitNone = 0,
    kGateFitVertical = 1,
    kGateFitHorizontal = 2,
    kGateFitFill = 3,
    kGateFitOverscan = 4,
};

// The eye argument of the stereo getters and the conversions: 0 left, 1
// right, anything above 1 the plain (non-stereo) camera.
enum StereoscopicEye : int32_t
{
    kStereoscopicEyeLeft = 0,
    kStereoscopicEyeRight = 1,
    kStereoscopicEyeMono = 2,
};

// Depth texture mode bits.
enum CameraDepthTextureMode : uint32_t
{
    kDepthTexDepthBit = 1,
    kDepthTexDepthNormalsBit = 2,
    kDepthTexMotionVectorsBit = 4,
};

// Stereo view modes: who writes the eye view matrices.
enum CameraStereoViewMatrixMode : int32_t
{
    kStereoViewMatrixModeDevice = 0,
    kStereoViewMatrixModeCustom = 1,
    kStereoViewMatrixModeSharedCull = 2,
};

// Camera types.
enum CameraType : int32_t
{
    kCameraTypeGame = 1,
    kCameraTypeNoGlobalPreCull = 4,
    kCameraTypeStereoWhileStopped = 8,
    kCameraTypeReflectionProbe = 16,
};

// The state bytes as GetRenderingFlags packs them.
enum CameraRenderingFlagBits : uint32_t
{
    kCameraRenderingFlagRendering = 1,
    kCameraRenderingFlagStereoTarget = 2,
    kCameraRenderingFlagStandalone = 4,
    kCameraRenderingFlagCulling = 8,
};

// Options of a camera cull (CameraCullingOptions::flags).
enum CameraCullingFlagBits : uint32_t
{
    // Cull even when the pre-cull callbacks leave the camera disabled.
    kCullFlagForceEvenIfCameraIsNotActive = 1,
    kCullFlagOcclusionCull = 2,
    // Cull lights and prepare the shadow culling.
    kCullFlagNeedsLighting = 4,
    kCullFlagNeedsReflectionProbes = 8,
    // One cull serves both eyes.
    kCullFlagStereo = 16,
};

// What one camera cull is asked to do.
struct CameraCullingOptions
{
    // A replacement shader and its tag id (none: the camera's own).
    InstanceID replacementShader = kInstanceIDNone;
    int32_t replacementTag = 0;
    uint32_t flags = 0;
    // Non-zero limits the occlusion query to one job.
    uint32_t singleJob = 0;
    uint32_t extra = 0;
};

// Flags of Camera::Render, the render loops and the stereo set-up.
enum CameraRenderFlagBits : uint32_t
{
    // Draw even when the camera is disabled (standalone and cubemap renders).
    kRenderFlagStandalone = 0x1,
    kRenderFlagSinglePassStereo = 0x2,
    // Rendering from the render manager or a cubemap render: the set-up sets
    // the viewport.
    kRenderFlagSetRenderTarget = 0x4,
    kRenderFlagDontRestoreRenderState = 0x10,
    // No OnPreRender and OnPostRender and no GUI layer (a standalone render
    // with a replacement shader).
    kRenderFlagDontSendCallbacks = 0x40,
    kRenderFlagStereoInstancing = 0x100,
    kRenderFlagStereoMultiview = 0x200,
};

// The matrices a render set-up installs.
struct CameraMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
    float stereoSeparation;
};

// Kinds of Camera::GetBuiltinRenderTexture; other kinds are the current
// camera stack's.
enum CameraBuiltinTextureKind : int32_t
{
    kBuiltinTextureCurrentTarget = 2,
    kBuiltinTextureDepth = 3,
    kBuiltinTextureDepthNormals = 4,
};

// Renders one camera from its cull results (the render manager hands the
// camera's render a function object; scripts and probes hand others).
class PerformRenderFunction
{
public:
    virtual void operator()(Camera& camera, int32_t renderingPath, CullResults* results) = 0;
    virtual ~PerformRenderFunction() = default;
};

// Runs the camera's render loop with the rendering path, the cull results
// and the shadow-map cache; nothing when the camera has no render loop or no
// cull results.
class DefaultPerformRenderFunction final : public PerformRenderFunction
{
public:
    void operator()(Camera& camera, int32_t renderingPath, CullResults* results) override;
    // The one shared instance, made on first use.
    static DefaultPerformRenderFunction& Instance();
};

// Renders one eye of a stereo camera.
class PerformEyeRenderFunction
{
public:
    virtual void operator()(Camera& camera, uint32_t renderFlags, CullResults* results, int eye) = 0;
    virtual ~PerformEyeRenderFunction() = default;
};

// Renders the eye through Camera::Render with the default render function.
class DefaultPerformEyeRenderFunction final : public PerformEyeRenderFunction
{
public:
    void operator()(Camera& camera, uint32_t renderFlags, CullResults* results, int eye) override;
    static DefaultPerformEyeRenderFunction& Instance();
};

// One native render callback: called with (camera, user data) at its stage.
struct CameraNativeRenderCallback
{
    void (*function)(Camera& camera, void* userData);
    void* userData;
    uint32_t stage;
};

// One view of the scene: where it looks from (its game object's transform),
// how it projects (perspective, orthographic, the physical lens model or a
// matrix set by script), which part of which target it covers, what it clears
// and what it culls. Camera space looks down -z.
//
// The render manager keeps the enabled cameras in drawing order
// (RenderManager.h); every camera object, enabled or not, is in the
// all-cameras list from construction until PrepareForDestruction.
//
// Threads: main thread.
class Camera : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 20;
    static constexpr int kMaxTargetColorBuffers = 8;
    static constexpr int kLayerCount = 32;
    static constexpr int kCameraEventCount = 25;

    // What SaveMatrixState keeps and RestoreMatrixState puts back.
    struct MatrixState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f skyboxProjection;
        bool implicitWorldToCamera;
        int32_t projectionMode;
        bool implicitSkyboxProjection;
    };

    Camera(MemLabelId label, ObjectCreationMode mode);
    ~Camera() override;

    // Registers the old field name "is ortho graphic" and builds the
    // animatable-property binding; the cleanup frees it.
    static void InitializeClass();
    static void CleanupClass();
    // The table of animatable properties ("field of view", "m_FocalLength"),
    // made and registered with the animation module once when that module is
    // installed; the cleanup frees it.
    static void InitializeAnimatedProperties();
    static void CleanupAnimatedProperties();

    // Object and Behaviour operations.
    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Fields.
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    int32_t GetProjectionMatrixMode() const { return m_ProjectionMatrixMode; }
    const Vector2f& GetSensorSize() const { return m_SensorSize; }
    void SetSensorSize(const Vector2f& size);
    const Vector2f& GetLensShift() const { return m_LensShift; }
    void SetLensShift(const Vector2f& shift);
    int32_t GetGateFitMode() const { return m_GateFitMode; }
    void SetGateFitMode(int32_t mode);
    // Physical mode with the current lens values (the projection is
    // recomputed); any other mode leaves physical mode.
    void SetUsePhysicalProperties(bool use);
    bool GetUsePhysicalProperties() const { return m_ProjectionMatrixMode == kProjectionModePhysical; }
    const Rectf& GetNormalizedViewportRectField() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    float GetDepth() const { return m_Depth; }
    // Takes effect on the drawing order when the camera is added again.
    void SetDepth(float depth) { m_Depth = depth; }
    // The field; GetRenderingPath answers the path a render uses.
    int32_t GetRenderingPathField() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    void SetTargetEye(int32_t eyes) { m_TargetEye = eyes; }
    bool GetAllowHDR() const { return m_HDR; }
    void SetAllowHDR(bool allow) { m_HDR = allow; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }
    void SetAllowMSAA(bool allow) { m_AllowMSAA = allow; }
    bool GetAllowDynamicResolution() const { return m_AllowDynamicResolution; }
    void SetAllowDynamicResolution(bool allow) { m_AllowDynamicResolution = allow; }
    bool GetForceIntoRT() const { return m_ForceIntoRT; }
    void SetForceIntoRT(bool force) { m_ForceIntoRT = force; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool use) { m_OcclusionCulling = use; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    void SetStereoConvergence(float convergence) { m_StereoConvergence = convergence; }
    // The field; GetStereoSeparation answers the device's when it drives it.
    float GetStereoSeparationField() const { return m_StereoSeparation; }
    void SetStereoSeparation(float separation) { m_StereoSeparation = separation; }

    uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(uint32_t mode) { m_DepthTextureMode = mode; }
    // The frame's "Camera DepthTexture" (a temporary texture the camera
    // returns to the pool at the end of its render), null without one.
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    void SetDepthTexture(RenderTexture* texture) { m_DepthTexture = texture; }
    // The frame's "Camera DepthNormalsTexture" and "Camera ODSWorldTexture",
    // temporaries as the depth texture.
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    void SetDepthNormalsTexture(RenderTexture* texture) { m_DepthNormalsTexture = texture; }
    RenderTexture* GetODSWorldTexture() const { return m_ODSWorldTexture; }
    void SetODSWorldTexture(RenderTexture* texture) { m_ODSWorldTexture = texture; }
    // The omni-directional stereo world-position shader, looked up once.
    const PPtr<Shader>& GetODSWorldShader() const { return m_ODSWorldShader; }
    void SetODSWorldShader(const PPtr<Shader>& shader) { m_ODSWorldShader = shader; }
    int32_t GetCameraType() const { return m_CameraType; }
    void SetCameraType(int32_t type) { m_CameraType = type; }
    int32_t GetStereoViewMatrixMode() const { return m_StereoViewMatrixMode; }
    void SetStereoViewMatrixMode(int32_t mode) { m_StereoViewMatrixMode = mode; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    // Copies 32 distances (0: the far plane).
    void SetLayerCullDistances(const float* distances);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    SceneHandle GetScene() const { return m_Scene; }
    void SetScene(SceneHandle scene) { m_Scene = scene; }
    InstanceID GetReplacementShader() const { return m_ReplacementShader.GetInstanceID(); }
    const core::string& GetReplacementTag() const { return m_ReplacementTag; }
    void SetReplacementShader(InstanceID shader, const char* tag);
    void ResetReplacementShader();
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool GetImplicitAspect() const { return m_ImplicitAspect; }
    bool GetImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCameraMatrix; }
    bool GetImplicitSkyboxProjectionMatrix() const { return m_ImplicitSkyboxProjectionMatrix; }
    bool IsProjectionDirty() const { return m_DirtyProjectionMatrix; }
    bool IsSkyboxProjectionDirty() const { return m_DirtySkyboxProjectionMatrix; }
    float GetSavedFieldOfView() const { return m_SavedFieldOfView; }
    float GetPhysicalFieldOfView() const { return m_PhysicalFieldOfView; }
    float GetHorizontalLensOffset() const { return m_HorizontalLensOffset; }
    float GetVerticalLensOffset() const { return m_VerticalLensOffset; }

    // Aspect.
    float GetAspect() const { return m_Aspect; }
    void ResetAspect();
    void SetAspect(float aspect);

    // Field of view and focal length.
    float GetFieldOfView();
    void SetFieldOfView(float fieldOfView);
    float GetFocalLength() const { return m_FocalLength; }
    void SetFocalLength(float focalLength);
    void ComputeFieldOfViewFromFocalLength();
    void UpdatePhysicalProperties();
    // Whether the XR device supplies this camera's field of view.
    bool IsFieldOfViewDrivenByDevice();

    // Matrices.
    const Matrix4x4f& GetProjectionMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    const Matrix4x4f& GetWorldToCameraMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    const Matrix4x4f& GetCullingMatrix();
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();
    // A copy with the depth range from the given near plane to the far plane.
    Matrix4x4f GetSkyboxProjectionMatrix(float nearPlane);
    Matrix4x4f GetStereoSkyboxProjectionMatrix(int eye, float nearPlane);
    Matrix4x4f GetCameraToWorldMatrix();
    Vector3f GetPosition() const;
    float NearFromProjection();
    float FarFromProjection();
    void SaveMatrixState(MatrixState& state) const;
    void RestoreMatrixState(const MatrixState& state);
    // For an orthographic camera its own orthographic matrix with the given
    // near and far; otherwise the perspective matrix of the values given.
    void CalculateProjection(Matrix4x4f& out, float nearPlane, float farPlane, float fieldOfView, float aspect) const;
    const Matrix4x4f& GetRenderProjectionMatrix() { return GetProjectionMatrix(); }
    const Matrix4x4f& GetStereoRenderProjectionMatrix(int eye) { return GetStereoProjectionMatrix(eye); }

    // Stereo. The per-eye getters take eye 0 or 1; any other eye logs an
    // error and answers the plain camera's matrix.
    bool GetStereoEnabled();
    const Matrix4x4f& GetStereoViewMatrix(int eye);
    const Matrix4x4f& GetStereoProjectionMatrix(int eye);
    const Matrix4x4f& GetStereoViewProjectionMatrix(int eye);
    void SetStereoViewMatrix(int eye, const Matrix4x4f& matrix);
    void SetStereoProjectionMatrix(int eye, const Matrix4x4f& matrix);
    void ResetStereoViewMatrices();
    void ResetStereoProjectionMatrices();
    float GetStereoSeparation();

    // Velocity and the previous view-projection (motion vectors).
    void UpdateVelocity();
    void InitPreviousViewProjection();
    void CopyCurrentToPreviousViewProjection();
    void SetCurrentViewProjection(const Matrix4x4f& matrix) { m_CurrentViewProjectionMatrix = matrix; }
    void SetCurrentStereoViewProjection(int eye, const Matrix4x4f& matrix);
    const Matrix4x4f& GetPreviousViewProjection() const { return m_PreviousViewProjectionMatrix; }
    const Matrix4x4f& GetCurrentViewProjection() const { return m_CurrentViewProjectionMatrix; }
    const Matrix4x4f& GetPreviousStereoViewProjection(int eye) const;
    const Matrix4x4f& GetCurrentStereoViewProjection(int eye) const;

    uint32_t GetRenderingFlags() const;
    bool IsCurrentlyRendering() const { return m_IsRendering; }
    void SetCurrentlyRendering(bool rendering) { m_IsRendering = rendering; }
    bool IsRenderingStereoTarget() const { return m_IsRenderingStereo; }
    bool GetImplicitStereoProjectionMatrices() const { return m_ImplicitStereoProjectionMatrices; }
    // Both eyes through the VR device (CameraStereo.cpp): one cull for both
    // eyes or one per eye, then one single-pass render or one render per
    // target eye with the eye render function. Nothing without a VR device.
    void StereoRender(uint32_t renderFlags, PerformEyeRenderFunction& eyes);
    void SetRenderingStereoTarget(bool stereo) { m_IsRenderingStereo = stereo; }
    bool IsStandaloneRender() const { return m_IsStandaloneRender; }
    void SetStandaloneRender(bool standalone) { m_IsStandaloneRender = standalone; }
    bool IsCulling() const { return m_IsCulling; }
    void SetCulling(bool culling) { m_IsCulling = culling; }

    // Targets.
    RenderTexture* GetTargetTexture() const;
    InstanceID GetTargetTextureID() const { return m_TargetTexture.GetInstanceID(); }
    void SetTargetTexture(RenderTexture* texture);
    // Refused with an error (nothing changes) for a count outside 1..8.
    void SetTargetBuffers(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* const* textures);
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetColorBuffer(int index) const { return m_TargetColorBuffers[index]; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    // The texture owning the first target-buffer colour surface, when any.
    RenderTexture* GetTargetBuffersTexture() const;
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    bool GetUseTargetBuffersDepth() const { return m_UseTargetBuffersDepth; }
    void SetUseTargetBuffersDepth(bool use) { m_UseTargetBuffersDepth = use; }
    // No target texture and no target-buffer texture.
    bool IsOnScreen() const;
    static void OnRenderSurfaceDestroyed(RenderSurfaceBase* surface, RenderTexture* texture);
    static void OnRenderTextureReleased(RenderTexture* texture);
    void ReleaseTemporaryTextures();

    // Native render callbacks.
    void AddNativeRenderCallback(const CameraNativeRenderCallback& callback) { m_RenderCallbacks.push_back(callback); }
    const dynamic_array<CameraNativeRenderCallback>& GetNativeRenderCallbacks() const { return m_RenderCallbacks; }

    // Culling (CameraRender.cpp). A cull hook, when a test installs one,
    // stands for the whole body.
    void Cull(CullResults& results, uint32_t options);
    void Cull(CullResults& results, const CameraCullingOptions& options);
    bool SendPreCullCallbacks(uint32_t options);
    void CalculateCullingParameters(CullingParameters& parameters);
    int32_t GetRenderingPath();

    // Rendering, always with the default pass context (a render hook, when
    // a test installs one, stands for the whole body).
    void Render(CullResults& results, uint32_t renderFlags, PerformRenderFunction* renderFunction, void (*afterFlares)() = nullptr);
    // Draws the camera once, now, outside the render manager's walk.
    void StandaloneRender(uint32_t renderFlags, InstanceID replacementShader, const char* replacementTag, PerformRenderFunction* renderFunction);
    void StandaloneRenderDefault(uint32_t renderFlags) { StandaloneRender(renderFlags, kInstanceIDNone, "", nullptr); }
    // Without a pipeline hook the built-in path never calls it.
    void RenderWithScriptableRenderPipeline(ShaderPassContext& passContext, uint32_t renderFlags, void (*pipeline)(Camera* const*, int, void*),
                                            void* userData);
    void PreRenderUpdates();
    // Renders the faces of the mask (bit i = face i of CameraCubemap.h) into
    // a readable cube Texture2D (read back, then uploaded again) or a cube
    // render texture, from the camera's position with a 90-degree square
    // frustum per face (CameraCubemap.cpp). Supersampling renders s x s
    // times the face size; stereo eye 0 or 1 renders that eye of an
    // omni-directional stereo cube, 2 a plain cube. False with an error for
    // a texture it cannot render into; the camera's settings are as they
    // were afterwards.
    bool RenderToCubemap(Texture* texture, int faceMask, void (*pipeline)(Camera* const*, int, void*) = nullptr, void* userData = nullptr,
                         int supersampling = 1, int stereoEye = 2);
    void SendPostRenderCallbacks(uint32_t renderFlags);
    // The native callbacks of the event's stage, then the event's command
    // buffers.
    void FireCameraEvent(int32_t event, ShaderPassContext& passContext, RenderNodeQueue& queue);
    bool AnyCommandBufferFlagged();
    // The lists of the camera's 25 events, null while none was made; the
    // camera hands them to CameraCommandBufferServices::destroyLists when it goes.
    CameraCommandBufferLists* GetCommandBufferLists() const { return m_CommandBuffers; }
    void SetCommandBufferLists(CameraCommandBufferLists* lists) { m_CommandBuffers = lists; }
    void RenderFlares(ShaderPassContext& passContext, uint32_t renderFlags, void (*afterFlares)());
    void RenderGUILayer(ShaderPassContext& passContext, uint32_t renderFlags);

    // Image effects: each behaviour has at most one entry, in the opaque or
    // the final list.
    // Adds the effect in its place (an entry of the same component goes
    // first); removal drops every entry of the component.
    void AddImageEffect(const ImageFilter& filter);
    void RemoveImageEffect(Object* component);
    bool HasImageEffects() const;

    // Render set-up (CameraRenderSetup.cpp).
    void SetupRender(ShaderPassContext& passContext, const CameraMatrices& matrices, uint32_t renderFlags);
    void SetupRenderWithCurrentMatrices(ShaderPassContext& passContext, uint32_t renderFlags);
    CameraMatrices GetCameraMatrices();
    void SetCameraShaderProperties(ShaderPassContext& passContext, const CameraMatrices& matrices);
    void SetupViewport();
    // Whether the first colour surface is a back-buffer surface.
    bool SetActiveTargets();
    void CopyTargetIntoIntermediate();
    void Clear(bool onlyColor = false);
    // The game object's enabled skybox material, else the render settings'.
    Material* GetSkyboxMaterial();
    void RenderSkybox();
    RenderTexture* GetBuiltinRenderTexture(int32_t kind);
    bool GetTargetIsHDR() const { return m_TargetIsHDR; }

    CameraRenderLoop* GetRenderLoop() const { return m_RenderLoop; }
    ShadowCache* GetShadowCache() const { return m_ShadowCache; }

    // Target rectangle, viewport and conversions. Eye arguments as above.
    Rectf GetCameraTargetRect(bool useDynamicScaling);
    Rectf GetPixelRect(bool useDynamicScaling);
    RectInt GetPixelRectRounded();
    Rectf GetRenderRect();
    Rectf GetNormalizedViewportRect(RenderTexture* texture, bool stereo);
    bool IsValidToRender();
    bool UsesDynamicResolution();
    Vector3f WorldToScreenPoint(const Vector3f& point, int eye, bool* success = nullptr);
    // WorldToScreenPoint over count points, with the pixel rectangle and the
    // matrices fetched once for the whole array; each screen[i] (and
    // projected[i] when given) is what the single call gives for points[i].
    void WorldToScreenPoints(const Vector3f* points, size_t count, int eye, Vector3f* screen, bool* projected = nullptr);
    Vector3f WorldToViewportPoint(const Vector3f& point, int eye);
    Vector3f ScreenToWorldPoint(const Vector3f& point, int eye);
    Vector3f ViewportToWorldPoint(const Vector3f& point, int eye);
    Vector3f ScreenToViewportPoint(const Vector3f& point);
    Vector3f ViewportToCameraPoint(const Vector3f& point, int eye);
    Ray ScreenPointToRay(const Vector2f& point, int eye);
    // Camera-space corners (+z forward): bottom-left, top-left, top-right,
    // bottom-right.
    void CalculateFrustumCorners(const Rectf& viewport, int eye, float distance, Vector3f corners[4]);
    Vector2f GetFrustumSize(float distance);
    float GetFrustumWidthAtFarPlane();
    Vector3f GetPhysicalLensOffset();
    GameObject* RaycastTry(const Ray& ray, float distance);
    GameObject* RaycastTry2D(const Ray& ray, float distance);

private:
    friend class RenderManager;

    void MarkProjectionsDirty()
    {
        m_DirtyProjectionMatrix = true;
        m_DirtySkyboxProjectionMatrix = true;
        ++m_ProjectionStamp;
    }
    struct ScreenPointMemo;
    // The memo the single WorldToScreenPoint projects with, refreshed first
    // when anything it was made from changed; null where no memo can be kept
    // (a target texture or buffers, stereo output, an explicit world-to-camera
    // matrix, a screen form that does not announce its resizes).
    const ScreenPointMemo* CurrentScreenPointMemo();
    // WorldToScreenPoint past its first look: with heldBarStereo every
    // condition of the memo held in place but the player screen's stereo
    // answer, which is asked here; otherwise the full check decides.
    Vector3f WorldToScreenPointChecked(const Vector3f& point, int eye, bool* success, bool heldBarStereo);
    // The three-way rule (physical, orthographic, perspective) into out.
    void ComputeImplicitProjection(Matrix4x4f& out);
    Matrix4x4f DeviceViewProjection(const Matrix4x4f& projection, const Matrix4x4f& view) const;
    bool IsStereoEyeValid(int eye, const char* getter) const;
    void ResetDefaultFields();

    // Stored fields.
    uint32_t m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
    int32_t m_ProjectionMatrixMode = kProjectionModeImplicit;
    Vector2f m_SensorSize{36.0f, 24.0f};
    Vector2f m_LensShift{0.0f, 0.0f};
    int32_t m_GateFitMode = kGateFitHorizontal;
    float m_FocalLength = 50.0f;
    Rectf m_NormalizedViewPortRect{0.0f, 0.0f, 1.0f, 1.0f};
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_Depth = 0.0f;
    BitField m_CullingMask{0xFFFFFFFFu};
    int32_t m_RenderingPath = -1;
    PPtr<RenderTexture> m_TargetTexture;
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    bool m_HDR = true;
    bool m_AllowMSAA = true;
    bool m_AllowDynamicResolution = false;
    bool m_ForceIntoRT = false;
    bool m_OcclusionCulling = true;
    float m_StereoConvergence = 10.0f;
    float m_StereoSeparation = 0.022f;

    // Matrices.
    Matrix4x4f m_WorldToCameraMatrix = Matrix4x4f::identity;
    bool m_ImplicitWorldToCameraMatrix = true;
    // The last implicit world-to-camera matrix and the world position and
    // rotation it was made from.
    struct ImplicitWorldToCamera
    {
        Vector3f position;
        Quaternionf rotation;
        Matrix4x4f matrix;
        bool valid = false;
    };
    ImplicitWorldToCamera m_LastImplicitWorldToCamera;
    Matrix4x4f m_ProjectionMatrix = Matrix4x4f::identity;
    bool m_DirtyProjectionMatrix = true;
    // Renewed whenever m_ProjectionMatrix may take other values.
    uint32_t m_ProjectionStamp = 0;
    // What the single WorldToScreenPoint reuses between calls on the screen:
    // the rounded pixel rectangle and the two matrices, with what they were
    // made from. The transform's pose-change bit (the conversions' change
    // system) tells a move of it or of any parent; the screen's size stamp a
    // resize.
    struct ScreenPointMemo
    {
        Matrix4x4f cameraToWorld = Matrix4x4f::identity;
        Matrix4x4f worldToClip = Matrix4x4f::identity;
        Rectf viewport;
        Rectf normalizedViewport;
        uint64_t screenStamp = 0;
        const Transform* transform = nullptr;
        uint64_t poseChangesTaken = 0;
        uint32_t projectionStamp = 0;
        bool valid = false;
    };
    ScreenPointMemo m_ScreenPointMemo;
    Matrix4x4f m_WorldToClipMatrix = Matrix4x4f::identity;
    Matrix4x4f m_SkyboxProjectionMatrix = Matrix4x4f::identity;
    bool m_ImplicitSkyboxProjectionMatrix = true;
    bool m_DirtySkyboxProjectionMatrix = true;
    float m_SavedFieldOfView = 0.0f;
    Matrix4x4f m_StereoViewMatrices[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f m_StereoProjectionMatrices[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f m_CullingMatrix = Matrix4x4f::identity;
    bool m_ImplicitCullingMatrix = true;

    // Targets set by script.
    RenderSurfaceBase* m_TargetColorBuffers[kMaxTargetColorBuffers] = {};
    int32_t m_TargetColorBufferCount = 1;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    PPtr<RenderTexture> m_TargetBuffersOriginatingTextures[kMaxTargetColorBuffers];
    bool m_UseTargetBuffersDepth = false;

    PPtr<Shader> m_ReplacementShader;
    core::string m_ReplacementTag;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    float m_LayerCullDistances[kLayerCount] = {};
    bool m_LayerCullSpherical = false;
    float m_Aspect = 1.0f;
    bool m_ImplicitAspect = true;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};
    uint32_t m_DepthTextureMode = 0;
    int32_t m_StereoViewMatrixMode = kStereoViewMatrixModeDevice;
    bool m_ImplicitStereoProjectionMatrices = true;
    int32_t m_CameraType = kCameraTypeGame;
    SceneHandle m_Scene = kSceneHandleNone;

    // State bytes.
    bool m_IsRendering = false;
    bool m_IsRenderingStereo = false;
    bool m_IsStandaloneRender = false;
    bool m_IsCulling = false;
    // Set while "OnPreCull" and the managed pre-cull callback run: the
    // culling flag is not set yet then, and a cull of this camera started
    // there would send them again without end.
    bool m_IsSendingPreCull = false;

    // Temporaries of the current frame.
    RenderTexture* m_CurrentTargetTexture = nullptr;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    RenderTexture* m_ODSWorldTexture = nullptr;

    dynamic_array<CameraNativeRenderCallback> m_RenderCallbacks;

    // Motion vectors.
    Matrix4x4f m_PreviousViewProjectionMatrix = Matrix4x4f::identity;
    Matrix4x4f m_CurrentViewProjectionMatrix = Matrix4x4f::identity;
    Matrix4x4f m_StereoViewProjectionMatrices[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f m_PreviousStereoViewProjectionMatrices[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f m_CurrentStereoViewProjectionMatrices[2] = {Matrix4x4f::identity, Matrix4x4f::identity};

    // Physical camera.
    float m_PhysicalFieldOfView = 60.0f;
    float m_HorizontalLensOffset = 0.0f;
    float m_VerticalLensOffset = 0.0f;

    PPtr<Shader> m_ODSWorldShader;

    bool m_TargetIsHDR = false;

    // Made with the camera; its frame context is the render loop code's.
    CameraRenderLoop* m_RenderLoop = nullptr;
    // The shadow cache is made with the camera and destroyed with it; the
    // command-buffer lists are made and destroyed by their own code
    // (CameraCommandBufferServices), null while no buffer was attached.
    ShadowCache* m_ShadowCache = nullptr;
    CameraCommandBufferLists* m_CommandBuffers = nullptr;
};

void RegisterClass_Camera(const char* moduleName);

// The script component's image-effect slots: a behaviour's effect joins or
// leaves the camera on its game object (none: nothing happens). The stage is
// the effect's kind (0 opaque, 1 other, 2 after scale); the callback calls
// the behaviour's "OnRenderImage" with the managed textures.
void RegisterCameraImageEffect(MonoBehaviour& behaviour, bool transformsToLDR, int32_t stage);
void RemoveCameraImageEffect(MonoBehaviour& behaviour);

// The render-texture format of a camera target: HDR when allowed and the
// tier wants it, else the default format (7).
int32_t GetCameraTargetFormat(bool allowHDR, int msaaSamples, bool noMSAA);

// The context the camera renders pass to every pass: the engine's global
// one, or (before graphics start) one kept for the cameras.
ShaderPassContext& GetDefaultPassContext();

// What a standalone render saves of the device and the render manager and
// puts back afterwards.
class CameraRenderState
{
public:
    void Save(ShaderPassContext& passContext);
    void Restore(ShaderPassContext& passContext);

private:
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_Scissor{0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    InstanceID m_ActiveTexture = kInstanceIDNone;
    bool m_SRGBWrite = false;
    InstanceID m_CurrentCamera = kInstanceIDNone;
    CameraStackRenderingState* m_CurrentStack = nullptr;
    Matrix4x4f m_View = Matrix4x4f::identity;
    Matrix4x4f m_World = Matrix4x4f::identity;
    Matrix4x4f m_Projection = Matrix4x4f::identity;
    struct TextureEntry
    {
        bool present = false;
        int32_t textureID = 0;
        int32_t dimension = 0;
    };
    TextureEntry m_DepthTexture;
    TextureEntry m_DepthNormalsTexture;
};

// The physical lens model: the perspective of the sensor (mm) and focal
// length (mm) fitted to the aspect by the gate fit, with the lens shift (a
// fraction of the sensor) as an off-centre projection. The shift is adjusted
// to the fit in place.
void CalculatePhysicalCameraProjection(Matrix4x4f& out, const Vector2f& sensor, Vector2f& lensShift, int32_t gateFit, float focalLength,
                                       float nearPlane, float farPlane, float aspect);

// The culling mask as stored: a "BitField" whose "m_Bits" carries the meta
// flags 0x400001.
struct CameraCullingMaskField
{
    uint32_t& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(bits, "m_Bits", 0x400001u); }
};

template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_ProjectionMatrixMode, "m_projectionMatrixMode");
    transfer.Align();
    transfer.Transfer(m_SensorSize, "m_SensorSize", 0x200000u);
    transfer.Transfer(m_LensShift, "m_LensShift", 0x200000u);
    transfer.Transfer(m_GateFitMode, "m_GateFitMode");
    transfer.Transfer(m_FocalLength, "m_FocalLength", 0x800000u);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800000u);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    CameraCullingMaskField cullingMask{m_CullingMask.m_Bits};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath", 0x800000u);
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 0x800000u);
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_AllowDynamicResolution, "m_AllowDynamicResolution", 0x800000u);
    transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}
