/*
 * Renders a camera's surroundings into a cube map, one 90-degree view per requested face.
 * Camera::RenderToCubemap checks the target, turns the camera's fields to a square view and draws
 * each face into one pooled 2D texture, which is then read back into a Texture2D or blitted into a
 * face of a RenderTexture. The face rotations come from a constant table that is turned into
 * matrices on first use. Camera, pass context and device state are shared with ordinary rendering,
 * so what is saved before the loop is put back after it, before the pooled texture is released.
 */
#include "Runtime/Camera/Camera/CameraCubemap.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture/CameraIntermediateRenderers.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Rows a, b, c of each face's rotation.
constexpr float kFaceAxes[kCubeFaceCount][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// Each corner follows from kFaceAxes as ±a ±b - c, so the two tables must change together. Face 0
// has a = (0,0,-1), b = (0,-1,0), c = (-1,0,0): corner 0 is -a - b - c = (1,1,1) and corner 1 is a
// - b - c = (1,1,-1). The directions are not unit length.
const Vector3f kFaceCorners[kCubeFaceCount][4] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

// Keeps the table as finished matrices, so that GetCubemapFaceRotation can hand out references.
struct FaceRotations
{
    Matrix4x4f faces[kCubeFaceCount];
    FaceRotations()
    {
        for (int i = 0; i < kCubeFaceCount; ++i)
        {
            const float(*axes)[3] = kFaceAxes[i];
            faces[i] = Matrix4x4f::FromAxes(Vector3f(axes[0][0], axes[0][1], axes[0][2]), Vector3f(axes[1][0], axes[1][1], axes[1][2]),
                                            Vector3f(axes[2][0], axes[2][1], axes[2][2]));
        }
    }
};

// The function-local static is built on the first call, which the language makes thread-safe, and
// lives to the end of the program, so references into it stay valid.
const FaceRotations& Rotations()
{
    static const FaceRotations s_Rotations;
    return s_Rotations;
}

// The texture formats whose pixels a face render can be read back into.
bool IsCubemapRenderFormat(TextureFormat format)
{
    return format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatRGB24 || format == kTexFormatRGBAFloat ||
           format == kTexFormatRGBAHalf;
}

constexpr int kStereoCubemapKeyword = 31;
constexpr uint32_t kCubemapRenderFlags = 5;
// Base flags for the cull of a face; the occlusion flag is added later from the camera's own
// setting.
constexpr uint32_t kCubemapCullFlags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting | kCullFlagNeedsReflectionProbes;
} // namespace

const Matrix4x4f& GetCubemapFaceRotation(int face)
{
    if (face < 0 || face >= kCubeFaceCount)
        return Matrix4x4f::identity;
    return Rotations().faces[face];
}

const Vector3f& GetCubemapFaceCornerDirection(int face, int corner)
{
    // Static because the function returns a reference, which must outlive the call for
    // out-of-range arguments too.
    static const Vector3f s_Zero(0.0f, 0.0f, 0.0f);
    if (face < 0 || face >= kCubeFaceCount || corner < 0 || corner > 3)
        return s_Zero;
    return kFaceCorners[face][corner];
}

// The result tells whether the set-up succeeded and the face loop ran. A face that gets no resolve
// texture is reported in the log and skipped, and the call still returns true.
bool Camera::RenderToCubemap(Texture* texture, int faceMask, void (*pipeline)(Camera* const*, int, void*), void* userData,
                             int supersampling, int stereoEye)
{
    const char* name = GetName();
    Texture2D* cubemap = nullptr;
    RenderTexture* cubeTexture = nullptr;
    int workingFormat = kRTFormatDefault;
    int antiAliasing = 1;
    // dynamic_cast gives null for a null pointer, so a null texture fails both tests and ends in
    // the last branch with its error. So does a Texture2D that is not a cube.
    if (Texture2D* pixels = dynamic_cast<Texture2D*>(texture); pixels != nullptr && pixels->GetDimension() == kTexDimCube)
    {
        // The faces are read back into the texture's own pixels, so these have to be accessible.
        if (!pixels->IsReadable())
        {
            ErrorStringObject(Format("Unable to render to cubemap for camera with name '%s'. Make sure it's marked as 'Readable'.", name).c_str(),
                              GetInstanceID());
            return false;
        }
        if (!IsCubemapRenderFormat(pixels->GetDataFormat()))
        {
            ErrorStringObject(Format("Unsupported texture format while rendering to cubemap for camera with name '%s'. Needs to be RGBA32, "
                                     "ARGB32, RGB24, RGBAFloat or RGBAHalf.",
                                     name)
                                  .c_str(),
                              GetInstanceID());
            return false;
        }
        cubemap = pixels;
    }
    else if (RenderTexture* target = dynamic_cast<RenderTexture*>(texture); target != nullptr)
    {
        if (target->GetDimension() != kTexDimCube)
        {
            ErrorStringObject(Format("Render texture must be a cubemap for camera with name '%s'", name).c_str(), GetInstanceID());
            return false;
        }
        cubeTexture = target;
        // The pooled texture takes over format and sample count from the target; for a Texture2D
        // the device's default format is used instead.
        workingFormat = target->GetColorFormat();
        antiAliasing = target->GetAntiAliasing();
    }
    else
    {
        ErrorStringObject(Format("A valid cubemap texture or render texture must be provided for camera with name '%s'.", name).c_str(),
                          GetInstanceID());
        return false;
    }
    if (!HasGfxDevice() || !GetGraphicsCaps().hasRenderToCubemap)
        return false;

    GfxDevice& device = GetGfxDevice();
    if (cubemap != nullptr)
        workingFormat = device.GetDefaultRTFormat();
    // Remembers whether this call opened the frame. Each later exit closes only a frame opened
    // here, since a caller's frame must go on.
    bool begunFrame = false;
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        begunFrame = true;
        if (!device.IsValidFrame())
        {
            device.EndFrame();
            return false;
        }
    }
    PreRenderUpdates();

    const int faceSize = texture->GetDataWidth();
    // Values of 1 and below mean no supersampling. With a face size of 256 and supersampling 2 the
    // pooled texture is 512 by 512.
    const int scale = supersampling > 1 ? supersampling : 1;
    RenderBufferManager* pool = GetRenderBufferManager();
    // A missing pool and a failed request both give null and share one error path. Beyond that
    // check the pool is known to exist, so it is used without another test.
    RenderTexture* temporary =
        pool != nullptr ? pool->GetTempTexture(scale * faceSize, scale * faceSize, 2, workingFormat, 0, 0, antiAliasing, 0) : nullptr;
    const char* temporaryError = "Error while rendering to cubemap for camera with name '%s'. Failed to get temporary render texture.";
    if (temporary == nullptr)
    {
        ErrorStringObject(Format(temporaryError, name).c_str(), GetInstanceID());
        if (begunFrame)
            device.EndFrame();
        return false;
    }

    ShaderPassContext& passContext = GetDefaultPassContext();
    CameraRenderState renderState;
    renderState.Save(passContext);
    // Taken before SetTargetTexture replaces the camera's target.
    const PPtr<RenderTexture> savedTarget = m_TargetTexture;
    SetTargetTexture(temporary);
    {
        // Lives to the closing brace, so the restoring steps at the end of the block still run
        // inside the scope.
        SingleCameraStackScope stackScope(*this);

        const float savedFieldOfView = m_FieldOfView;
        const float savedSavedFieldOfView = m_SavedFieldOfView;
        const float savedAspect = m_Aspect;
        const bool savedImplicitAspect = m_ImplicitAspect;
        const int32_t savedRenderingPath = m_RenderingPath;
        // A square view of 90 degrees has a half-angle tangent of 1, so it covers exactly one side
        // of a cube around the camera and neighbouring faces meet without gap or overlap.
        m_FieldOfView = 90.0f;
        m_SavedFieldOfView = 0.0f;
        m_Aspect = 1.0f;
        m_ImplicitAspect = false;
        // The fields were written directly, so the cached projection has to be marked stale by
        // hand.
        MarkProjectionsDirty();
        if (m_RenderingPath != 1 && m_RenderingPath != 3)
            m_RenderingPath = 1;

        Matrix4x4f translation;
        // Moves the camera to the origin without using its rotation, which leaves the faces
        // aligned with the world axes.
        translation.SetTranslate(-GetPosition());
        const bool savedFlipped = device.GetProjectionFlipped();
        device.SetProjectionFlipped(true);
        if (cubeTexture != nullptr)
            cubeTexture->DiscardSurfaceContents(true, true);

        RenderTexture* const savedCurrentTarget = m_CurrentTargetTexture;
        const int32_t savedCameraType = m_CameraType;
        const bool savedStereoTarget = m_IsRenderingStereo;
        // Camera::GetStereoEnabled ends by accepting a camera with a target texture only when
        // m_IsRenderingStereo is set, so clearing the flag keeps the faces from that stereo route.
        if (GetStereoEnabled())
        {
            m_CameraType = 1;
            m_IsRenderingStereo = false;
        }

        const CameraRenderServices& hooks = GetCameraRenderServices();
        static const FastPropertyName s_StereoEyeIndex("velto_StereoEyeIndex");
        for (int face = 0; face < kCubeFaceCount; ++face)
        {
            // Bit n selects face n: a mask of 5 draws faces 0 and 2, +X and +Y.
            if ((faceMask & (1 << face)) == 0)
                continue;
            m_CurrentTargetTexture = temporary;
            const bool stereoFace = stereoEye == 0 || stereoEye == 1;
            if (stereoFace)
            {
                passContext.keywords.Enable(kStereoCubemapKeyword);
                passContext.properties.SetVector(s_StereoEyeIndex, Vector4f(static_cast<float>(stereoEye), 0.0f, 0.0f, 0.0f), 0);
            }
            Matrix4x4f viewBase = translation;
            // The keyword is tested instead of stereoFace, so one already enabled in the context
            // has the same effect. With this base the faces turn with the camera.
            if (passContext.keywords.IsEnabled(kStereoCubemapKeyword))
            {
                Transform* transform = GetTransformPtr();
                viewBase = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
            }
            SetWorldToCameraMatrix(GetCubemapFaceRotation(face) * viewBase);

            CullResults* results = nullptr;
            // A scriptable pipeline is handed the render without a cull from here; the built-in
            // route needs cull results first.
            const bool scriptable = hooks.isScriptableRenderPipelineActive != nullptr && hooks.isScriptableRenderPipelineActive();
            if (!scriptable && hooks.createCullResults != nullptr)
            {
                results = hooks.createCullResults();
                if (results != nullptr)
                {
                    CameraCullingOptions options;
                    options.flags = kCubemapCullFlags | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0u);
                    Cull(*results, options);
                }
            }
            UpdateVelocity();
            if (scriptable)
                RenderWithScriptableRenderPipeline(passContext, kCubemapRenderFlags, pipeline, userData);
            else if (results != nullptr)
            {
                Render(*results, kCubemapRenderFlags, &DefaultPerformRenderFunction::Instance());
                if (CameraIntermediateRenderers* renderers = GetCameraIntermediateRenderers())
                    renderers->ClearFrom(GetInstanceID(), 0);
            }
            // The results belong to this loop and are made anew for each face, because each face
            // looks through another frustum. They can go only after Render has used them.
            if (results != nullptr && hooks.destroyCullResults != nullptr)
                hooks.destroyCullResults(results);
            // With stereoEye 2 both steps are left out, so a keyword that is on stays on for the
            // next face.
            if (stereoEye != 2)
            {
                if (m_CameraType != kCameraTypeNoGlobalPreCull)
                    GetGlobalCallbacks().beforeCameraCulling.Invoke(*this);
                passContext.keywords.Disable(kStereoCubemapKeyword);
            }

            const uint32_t readFlags = device.GetInvertProjectionMatrix() ? kTexture2DReadPixelsFlip : 0u;
            if (cubemap != nullptr && scale < 2)
            {
                RenderTexture::SetActive(temporary);
                cubemap->ReadPixels(face, 0, 0, faceSize, faceSize, 0, 0, readFlags);
            }
            else if (cubemap != nullptr)
            {
                // Supersampled faces need a second texture of the final size and one sample: a 512
                // pixel render is blitted down to 256 before ReadPixels copies it pixel for pixel.
                RenderTexture* resolved = pool->GetTempTexture(faceSize, faceSize, 2, workingFormat, 0, 0, 1, 0);
                if (resolved == nullptr)
                {
                    ErrorStringObject(Format(temporaryError, name).c_str(), GetInstanceID());
                    // Skips only this face's pixels; its cull results have already been destroyed
                    // above.
                    continue;
                }
                if (hooks.blitTexture != nullptr)
                    hooks.blitTexture(temporary, resolved);
                RenderTexture::SetActive(resolved);
                cubemap->ReadPixels(face, 0, 0, faceSize, faceSize, 0, 0, readFlags);
                pool->ReleaseTempBuffer(resolved);
            }
            else if (hooks.blitTextureIntoCubeFace != nullptr)
                hooks.blitTextureIntoCubeFace(temporary, cubeTexture, face);
        }

        m_CameraType = savedCameraType;
        m_IsRenderingStereo = savedStereoTarget;
        m_RenderingPath = savedRenderingPath;
        // SetWorldToCameraMatrix turned this off for each face; from here on the view matrix
        // follows the transform again.
        m_ImplicitWorldToCameraMatrix = true;
        m_FieldOfView = savedFieldOfView;
        m_SavedFieldOfView = savedSavedFieldOfView;
        m_Aspect = savedAspect;
        m_ImplicitAspect = savedImplicitAspect;
        // Must come after the fields are back, so that the next projection is computed from them
        // and not from the 90-degree view.
        MarkProjectionsDirty();
        m_TargetTexture = savedTarget;
        SetTargetTexture(savedTarget.Get());
        renderState.Restore(passContext);
        device.SetProjectionFlipped(savedFlipped);
        m_CurrentTargetTexture = savedCurrentTarget;
        // Released only once neither m_TargetTexture nor m_CurrentTargetTexture is left on it from
        // this render, since the pool may hand it out again.
        pool->ReleaseTempBuffer(temporary);
        // One update after the loop serves all the faces that were read back.
        if (cubemap != nullptr)
        {
            cubemap->SetStoredColorSpaceNoApply(1);
            cubemap->UpdateImageData();
        }
        if (begunFrame)
            device.EndFrame();
    }
    return true;
}
