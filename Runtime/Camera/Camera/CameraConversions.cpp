// How points move between world, camera, viewport and screen space, the rays
// through screen points, the frustum's corners and sizes, the physical lens
// offset and the picking raycasts scripts start from a camera. The target
// size and the pixel rectangle they build on are in CameraTargetRect.cpp.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Misc/PlayerScreenManager.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Eyes 0 and 1 use the eye's stereo matrices; every other value the camera's own.
bool CameraConversionsIsStereoEye(int eye)
{
    return eye == kStereoscopicEyeLeft || eye == kStereoscopicEyeRight;
}

// The matrices a conversion derives from the camera's world-to-camera and
// projection matrices. They are pure functions of those two, so a conversion
// repeated with the camera unchanged (a loop over points) takes them from
// here instead of inverting again; the inputs are compared bit for bit, so
// the results are the ones a fresh computation gives. One entry per thread.
struct DerivedCameraMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    bool valid = false;
    bool hasClipToWorld = false;
};

thread_local DerivedCameraMatrices t_DerivedCameraMatrices;

bool SameMatrixBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

const DerivedCameraMatrices& DeriveCameraMatrices(Camera& camera, bool needClipToWorld)
{
    DerivedCameraMatrices& derived = t_DerivedCameraMatrices;
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    if (!derived.valid || !SameMatrixBits(derived.worldToCamera, worldToCamera) || !SameMatrixBits(derived.projection, projection))
    {
        derived.worldToCamera = worldToCamera;
        derived.projection = projection;
        // The products of GetCameraToWorldMatrix and GetWorldToClipMatrix.
        Matrix4x4f::InvertFull(worldToCamera, derived.cameraToWorld);
        MultiplyMatrices4x4(&projection, &worldToCamera, &derived.worldToClip);
        derived.valid = true;
        derived.hasClipToWorld = false;
    }
    if (needClipToWorld && !derived.hasClipToWorld)
    {
        Matrix4x4f::InvertFull(derived.worldToClip, derived.clipToWorld);
        derived.hasClipToWorld = true;
    }
    return derived;
}

// What projecting a world point needs: where the eye is and how it sees.
void CameraConversionsProjectionMatrices(Camera& camera, int eye, Matrix4x4f& cameraToWorld, Matrix4x4f& worldToClip)
{
    if (CameraConversionsIsStereoEye(eye))
    {
        Matrix4x4f::InvertAffine(camera.GetStereoViewMatrix(eye), cameraToWorld);
        worldToClip = camera.GetStereoViewProjectionMatrix(eye);
        return;
    }
    const DerivedCameraMatrices& derived = DeriveCameraMatrices(camera, false);
    cameraToWorld = derived.cameraToWorld;
    worldToClip = derived.worldToClip;
}

// What unprojecting a screen point needs.
void CameraConversionsUnprojectionMatrices(Camera& camera, int eye, Matrix4x4f& cameraToWorld, Matrix4x4f& clipToWorld)
{
    if (CameraConversionsIsStereoEye(eye))
    {
        Matrix4x4f::InvertFull(camera.GetStereoViewProjectionMatrix(eye), clipToWorld);
        Matrix4x4f::InvertAffine(camera.GetStereoViewMatrix(eye), cameraToWorld);
        return;
    }
    const DerivedCameraMatrices& derived = DeriveCameraMatrices(camera, true);
    clipToWorld = derived.clipToWorld;
    cameraToWorld = derived.cameraToWorld;
}

// The inverse of the projection the eye sees through.
Matrix4x4f CameraConversionsInverseProjection(Camera& camera, int eye)
{
    Matrix4x4f inverse;
    const Matrix4x4f& projection = CameraConversionsIsStereoEye(eye) ? camera.GetStereoProjectionMatrix(eye) : camera.GetProjectionMatrix();
    Matrix4x4f::InvertFull(projection, inverse);
    return inverse;
}

// The change system whose bit on a camera's transform says it (or a parent)
// changed in any way since the camera's screen-point memo was made: it hears
// every change, an animation's masked writes too. Registered on first use and
// kept for the process; -1 when every system is taken.
TransformChangeSystemHandle CameraConversionsPoseSystem()
{
    static const TransformChangeSystemHandle s_System =
        GetTransformChangeDispatch().RegisterSystem("Camera::kScreenPointPoseSystem", kTransformChangeAnyKind);
    return s_System;
}

// How many changes the cameras' memos have taken off their transforms' pose
// bits. Cameras on one transform share its bit: one that takes a change drops
// what the others kept (main thread only, as every memo).
uint64_t s_ScreenPointPoseChangesTaken = 0;

// The pose system's bit, set before the first memo is made: a valid memo
// implies it.
uint64_t s_ScreenPointPoseBit = 0;

// Bit for bit, without a library call and with one test: this runs on every
// conversion.
bool CameraConversionsSameRect(const Rectf& a, const Rectf& b)
{
    struct RectBits
    {
        uint64_t xy;
        uint64_t size;
    };
    static_assert(sizeof(Rectf) == sizeof(RectBits));
    const RectBits left = std::bit_cast<RectBits>(a);
    const RectBits right = std::bit_cast<RectBits>(b);
    return ((left.xy ^ right.xy) | (left.size ^ right.size)) == 0;
}

bool CameraConversionsHasOffDiagonalTerms(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}

void CameraConversionsLogRayFailure(const Camera& camera, const Vector2f& point, const RectInt& viewport)
{
    if (viewport.x <= 0 && viewport.y <= 0 && viewport.width <= 0 && viewport.height <= 0)
        return;
    ErrorStringObject(Format("Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)", point.x, point.y,
                             viewport.x, viewport.y, viewport.width, viewport.height)
                          .c_str(),
                      camera.GetInstanceID());
}

// The picking mask: what the camera sees and takes events from, never the
// "Ignore Raycast" layer 2.
uint32_t CameraConversionsPickingMask(const Camera& camera)
{
    return camera.GetCullingMask() & camera.GetEventMask() & ~4u;
}

// The ray with a unit direction; false for a direction too short to point.
bool CameraConversionsNormalizedRay(const Ray& ray, Ray& out)
{
    const float length = Magnitude(ray.direction);
    if (length <= 0.00001f)
        return false;
    out = Ray(ray.origin, ray.direction / length);
    return true;
}
} // namespace

Rectf Camera::GetRenderRect()
{
    RenderTexture* current = m_CurrentTargetTexture;
    if (current != nullptr && current != GetTargetTexture() && current != GetTargetBuffersTexture())
    {
        // An eye texture of a stereo target keeps the pixel rectangle unless a
        // native rendering plug-in takes over the eye's viewport; no plug-in
        // in this engine answers that query.
        IVRDevice* device = GetVRDeviceInterface();
        const bool eyeTexture = device != nullptr && device->IsEyeTexture(*current);
        if (!(eyeTexture && m_IsRenderingStereo))
            return Rectf(0.0f, 0.0f, static_cast<float>(current->GetScaledWidth()), static_cast<float>(current->GetScaledHeight()));
    }
    return GetPixelRect(false);
}

Rectf Camera::GetNormalizedViewportRect(RenderTexture* texture, bool stereo)
{
    if (texture != nullptr && stereo)
    {
        IVRDevice* device = GetVRDeviceInterface();
        Rectf eyeViewport;
        if (device != nullptr && !device->TextureHoldsBothEyes(*texture) && device->GetEyeViewport(eyeViewport))
            return eyeViewport;
    }
    return m_NormalizedViewPortRect;
}

bool Camera::IsValidToRender()
{
    const Rectf& viewport = m_NormalizedViewPortRect;
    if (viewport.width <= 0.00001f || viewport.height <= 0.00001f)
        return false;
    if (viewport.x >= 1.0f || viewport.x + viewport.width <= 0.0f)
        return false;
    if (viewport.y >= 1.0f || viewport.y + viewport.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 0.000001f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 0.000001f;
}

bool Camera::UsesDynamicResolution()
{
    if (m_CurrentTargetTexture != nullptr)
        return m_CurrentTargetTexture->UsesDynamicScale();
    const RenderSurfaceBase* surface = m_TargetColorBuffers[0] != nullptr ? m_TargetColorBuffers[0] : m_TargetDepthBuffer;
    if (surface != nullptr)
        return (surface->flags & kSurfaceDynamicallyScaled) != 0;
    return m_AllowDynamicResolution && GetGraphicsCaps().hasDynamicResolution;
}

const Camera::ScreenPointMemo* Camera::CurrentScreenPointMemo()
{
    // Only the screen's size, announced by its form, may be memoised; a
    // texture's or a surface's size can change unseen.
    const uint64_t screenStamp = ScreenManager::GetSizeStamp();
    if (screenStamp == 0 || !m_ImplicitWorldToCameraMatrix || m_TargetTexture.GetInstanceID() != 0 || m_TargetColorBuffers[0] != nullptr)
        return nullptr;
    const TransformChangeSystemHandle system = CameraConversionsPoseSystem();
    Transform* transform = GetTransformPtr();
    if (system == kInvalidTransformChangeSystem || transform == nullptr)
        return nullptr;
    const TransformAccess access = transform->GetTransformAccess();
    TransformHierarchy& hierarchy = *access.hierarchy;
    const uint64_t bit = 1ull << system;
    s_ScreenPointPoseBit = bit;
    const bool poseKept = (hierarchy.systemInterested[access.index] & bit) != 0 && (hierarchy.systemChanged[access.index] & bit) == 0;
    const bool projectionKept = !(m_DirtyProjectionMatrix && m_ProjectionMatrixMode != kProjectionModeCustom);
    ScreenPointMemo& memo = m_ScreenPointMemo;
    const bool kept = memo.valid && poseKept && projectionKept && memo.transform == transform && memo.screenStamp == screenStamp &&
                      memo.projectionStamp == m_ProjectionStamp && memo.poseChangesTaken == s_ScreenPointPoseChangesTaken &&
                      CameraConversionsSameRect(memo.normalizedViewport, m_NormalizedViewPortRect);
    // A stereo display's eye texture sets the target size without an event.
    if (GetStereoEnabled())
        return nullptr;
    if (kept)
        return &memo;

    // Listen for the next move first, then take the pose as it is now.
    if ((hierarchy.systemInterested[access.index] & bit) == 0)
        GetTransformChangeDispatch().SetSystemInterested(access, system, true);
    if ((hierarchy.systemChanged[access.index] & bit) != 0)
    {
        hierarchy.systemChanged[access.index] &= ~bit;
        ++s_ScreenPointPoseChangesTaken;
    }
    const RectInt pixels = GetPixelRectRounded();
    memo.viewport = Rectf(static_cast<float>(pixels.x), static_cast<float>(pixels.y), static_cast<float>(pixels.width),
                          static_cast<float>(pixels.height));
    const DerivedCameraMatrices& derived = DeriveCameraMatrices(*this, false);
    memo.cameraToWorld = derived.cameraToWorld;
    memo.worldToClip = derived.worldToClip;
    memo.normalizedViewport = m_NormalizedViewPortRect;
    memo.screenStamp = screenStamp;
    memo.transform = transform;
    memo.projectionStamp = m_ProjectionStamp;
    memo.poseChangesTaken = s_ScreenPointPoseChangesTaken;
    memo.valid = true;
    return &memo;
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, int eye, bool* success)
{
    // The checks CurrentScreenPointMemo makes, read in place without a call
    // where the memo holds, so that a conversion on the screen with no player
    // screen to ask is a leaf: anything else (a hierarchy still to be built or
    // with jobs in flight, an XR device, a change) takes the full check,
    // which refreshes the memo or turns it down.
    const ScreenPointMemo& kept = m_ScreenPointMemo;
    const auto memoHoldsBarStereo = [&]()
    {
        // A memo never made holds a count of taken changes no count reaches,
        // so the count's test is its validity's too. A valid memo was made
        // under a size stamp other than 0 (a screen form that announces its
        // resizes), so an equal stamp is one too.
        if (kept.poseChangesTaken != s_ScreenPointPoseChangesTaken || kept.screenStamp != ScreenManager::GetSizeStamp() ||
            kept.projectionStamp != m_ProjectionStamp)
            return false;
        // Not asked again here: a dirty implicit projection (a memo is made
        // with the projection clean, and only a change of the projection
        // stamp dirties it), a world-to-camera matrix of its own or target
        // buffers (setting either forgets the memo). The target texture and
        // the viewport are stored fields a load may write, so they are asked.
        if (m_TargetTexture.GetInstanceID() != 0 || !CameraConversionsSameRect(kept.normalizedViewport, m_NormalizedViewPortRect))
            return false;
        const GameObject* gameObject = GetGameObjectPtr();
        if (gameObject == nullptr || gameObject->GetTransformPtr() != kept.transform)
            return false;
        const TransformAccess access = kept.transform->GetTransformAccessNoSync();
        if (access.hierarchy == nullptr || !access.hierarchy->fence.IsEmpty())
            return false;
        // Listening for the pose and no change since: one test.
        const TransformHierarchy& hierarchy = *access.hierarchy;
        return (hierarchy.systemInterested[access.index] & ~hierarchy.systemChanged[access.index] & s_ScreenPointPoseBit) != 0;
    };
    if (!CameraConversionsIsStereoEye(eye) && memoHoldsBarStereo())
    {
        // What GetStereoEnabled answers for a camera with no target texture:
        // no without an XR device (one present takes the full check) and a
        // player screen's answer, asked past this first look. Neither
        // present is one test.
        const IVRDevice* device = GetVRDeviceInterface();
        const IPlayerScreenManager* playerScreen = GetPlayerScreenManager();
        if ((reinterpret_cast<uintptr_t>(device) | reinterpret_cast<uintptr_t>(playerScreen)) == 0)
        {
            Vector3f screen;
            const bool projected = ProjectPoint(point, kept.cameraToWorld, kept.worldToClip, kept.viewport, screen);
            if (success != nullptr)
                *success = projected;
            return screen;
        }
        return WorldToScreenPointChecked(point, eye, success, device == nullptr);
    }
    return WorldToScreenPointChecked(point, eye, success, false);
}

Vector3f Camera::WorldToScreenPointChecked(const Vector3f& point, int eye, bool* success, bool heldBarStereo)
{
    if (!CameraConversionsIsStereoEye(eye))
    {
        const IPlayerScreenManager* screen = GetPlayerScreenManager();
        const bool held = heldBarStereo && (screen == nullptr || !screen->IsStereoscopic());
        if (const ScreenPointMemo* memo = held ? &m_ScreenPointMemo : CurrentScreenPointMemo())
        {
            Vector3f projectedPoint;
            const bool projected = ProjectPoint(point, memo->cameraToWorld, memo->worldToClip, memo->viewport, projectedPoint);
            if (success != nullptr)
                *success = projected;
            return projectedPoint;
        }
    }
    const RectInt viewport = GetPixelRectRounded();
    const Rectf viewportRect(static_cast<float>(viewport.x), static_cast<float>(viewport.y), static_cast<float>(viewport.width),
                             static_cast<float>(viewport.height));
    Vector3f screen;
    bool projected;
    if (CameraConversionsIsStereoEye(eye))
    {
        Matrix4x4f cameraToWorld;
        Matrix4x4f worldToClip;
        CameraConversionsProjectionMatrices(*this, eye, cameraToWorld, worldToClip);
        projected = ProjectPoint(point, cameraToWorld, worldToClip, viewportRect, screen);
    }
    else
    {
        // Read in place: a copy of the two matrices costs as much as the projection.
        const DerivedCameraMatrices& derived = DeriveCameraMatrices(*this, false);
        projected = ProjectPoint(point, derived.cameraToWorld, derived.worldToClip, viewportRect, screen);
    }
    if (success != nullptr)
        *success = projected;
    return screen;
}

void Camera::WorldToScreenPoints(const Vector3f* points, size_t count, int eye, Vector3f* screen, bool* projected)
{
    if (count == 0)
        return;
    const RectInt viewport = GetPixelRectRounded();
    const Rectf viewportRect(static_cast<float>(viewport.x), static_cast<float>(viewport.y), static_cast<float>(viewport.width),
                             static_cast<float>(viewport.height));
    // Copies: the per-thread memo may be refilled by another camera's
    // conversion while a caller's loop runs, and the copy costs once per array.
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToClip;
    CameraConversionsProjectionMatrices(*this, eye, cameraToWorld, worldToClip);
    for (size_t i = 0; i < count; ++i)
    {
        const bool ok = ProjectPoint(points[i], cameraToWorld, worldToClip, viewportRect, screen[i]);
        if (projected != nullptr)
            projected[i] = ok;
    }
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point, int eye)
{
    const Rectf rect = GetPixelRect(true);
    const Vector3f screen = WorldToScreenPoint(point, eye);
    return Vector3f((screen.x - rect.x) / rect.width, (screen.y - rect.y) / rect.height, screen.z);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, int eye)
{
    const RectInt viewport = GetPixelRectRounded();
    Matrix4x4f cameraToWorld;
    Matrix4x4f clipToWorld;
    CameraConversionsUnprojectionMatrices(*this, eye, cameraToWorld, clipToWorld);
    Vector3f world;
    if (!UnprojectPoint(point, cameraToWorld, clipToWorld, viewport, world))
    {
        ErrorStringObject(Format("Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)", point.x, point.y,
                                 point.z, viewport.x, viewport.y, viewport.width, viewport.height)
                              .c_str(),
                          GetInstanceID());
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    return world;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point, int eye)
{
    const Rectf rect = GetPixelRect(true);
    return ScreenToWorldPoint(Vector3f(rect.x + point.x * rect.width, rect.y + point.y * rect.height, point.z), eye);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point)
{
    const Rectf rect = GetPixelRect(true);
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point, int eye)
{
    const Matrix4x4f inverse = CameraConversionsInverseProjection(*this, eye);
    const Vector4f clip(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * (point.z - m_NearClip) / m_FarClip - 1.0f, 1.0f);
    const float w = Dot(inverse.GetRow(3), clip);
    if (!(std::fabs(w) > 0.0000001f))
        return Vector3f(0.0f, 0.0f, point.z);
    return Vector3f(Dot(inverse.GetRow(0), clip) / w, Dot(inverse.GetRow(1), clip) / w, point.z);
}

Ray Camera::ScreenPointToRay(const Vector2f& point, int eye)
{
    const RectInt viewport = GetPixelRectRounded();
    Matrix4x4f cameraToWorld;
    Matrix4x4f clipToWorld;
    CameraConversionsUnprojectionMatrices(*this, eye, cameraToWorld, clipToWorld);
    const Ray fallback(cameraToWorld.GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));

    Vector3f nearPoint;
    if (!UnprojectPoint(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld, viewport, nearPoint))
    {
        CameraConversionsLogRayFailure(*this, point, viewport);
        return fallback;
    }
    if (m_Orthographic)
        return Ray(nearPoint, Normalize(-cameraToWorld.GetAxisZ()));

    Vector3f farPoint;
    if (!UnprojectPoint(Vector3f(point.x, point.y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, viewport, farPoint))
    {
        CameraConversionsLogRayFailure(*this, point, viewport);
        return fallback;
    }
    return Ray(nearPoint, Normalize(farPoint - nearPoint));
}

void Camera::CalculateFrustumCorners(const Rectf& viewport, int eye, float distance, Vector3f corners[4])
{
    const Matrix4x4f inverse = CameraConversionsInverseProjection(*this, eye);
    const float left = 2.0f * viewport.x - 1.0f;
    const float right = 2.0f * (viewport.x + viewport.width) - 1.0f;
    const float bottom = 2.0f * viewport.y - 1.0f;
    const float top = 2.0f * (viewport.y + viewport.height) - 1.0f;
    const Vector2f clipCorners[4] = {Vector2f(left, bottom), Vector2f(left, top), Vector2f(right, top), Vector2f(right, bottom)};
    for (int i = 0; i < 4; ++i)
    {
        const Vector4f unprojected = inverse.MultiplyVector4(Vector4f(clipCorners[i].x, clipCorners[i].y, 0.95f, 1.0f));
        if (!(std::fabs(unprojected.w) > 0.0000001f))
        {
            corners[i] = Vector3f(0.0f, 0.0f, 0.0f);
            continue;
        }
        Vector3f corner(unprojected.x / unprojected.w, unprojected.y / unprojected.w, -unprojected.z / unprojected.w);
        // A corner on the camera plane has no depth to scale to.
        if (corner.z != 0.0f)
            corner *= distance / corner.z;
        corners[i] = corner;
    }
}

namespace
{
// The width of the pixel rectangle's bottom edge at the distance, measured in
// the world: the one width every projection has.
float CameraConversionsMeasuredFrustumWidth(Camera& camera, float distance)
{
    const Rectf rect = camera.GetPixelRect(true);
    const Vector3f left = camera.ScreenToWorldPoint(Vector3f(rect.x, rect.y, distance), kStereoscopicEyeMono);
    const Vector3f right = camera.ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, distance), kStereoscopicEyeMono);
    return Magnitude(right - left);
}
} // namespace

Vector2f Camera::GetFrustumSize(float distance)
{
    if (m_ProjectionMatrixMode != kProjectionModeCustom)
    {
        if (m_Orthographic)
        {
            const float height = 2.0f * m_OrthographicSize;
            return Vector2f(height * m_Aspect, height);
        }
        if (m_ProjectionMatrixMode == kProjectionModePhysical)
        {
            const float height = 2.0f * distance * std::tan(Deg2Rad(m_PhysicalFieldOfView) * 0.5f);
            const float aspect = m_GateFitMode == kGateFitNone ? m_SensorSize.x / m_SensorSize.y : m_Aspect;
            return Vector2f(height * aspect, height);
        }
        const float height = 2.0f * distance * std::tan(Deg2Rad(m_FieldOfView) * 0.5f);
        return Vector2f(height * m_Aspect, height);
    }

    const Matrix4x4f& projection = GetProjectionMatrix();
    if (CameraConversionsHasOffDiagonalTerms(projection))
    {
        // Only the width can be measured for a skewed or shifted projection;
        // the height follows from the camera's aspect.
        const float width = CameraConversionsMeasuredFrustumWidth(*this, distance);
        return Vector2f(width, width / m_Aspect);
    }
    const float m00 = projection.Get(0, 0);
    const float m11 = projection.Get(1, 1);
    const float height = 2.0f * distance / m11;
    return Vector2f(height * m11 / m00, height);
}

float Camera::GetFrustumWidthAtFarPlane()
{
    if (m_ProjectionMatrixMode == kProjectionModeCustom)
        return CameraConversionsMeasuredFrustumWidth(*this, m_FarClip);
    return GetFrustumSize(m_FarClip).x;
}

Vector3f Camera::GetPhysicalLensOffset()
{
    if (m_ProjectionMatrixMode != kProjectionModePhysical)
        return Vector3f(0.0f, 0.0f, 1.0f);
    const float t = std::tan(Deg2Rad(m_PhysicalFieldOfView) * 0.5f);
    return Vector3f(m_Aspect * m_HorizontalLensOffset * 2.0f * t, m_VerticalLensOffset * 2.0f * t, 1.0f);
}

GameObject* Camera::RaycastTry(const Ray& ray, float distance)
{
    IRaycast* raycast = GetRaycastInterface();
    GameObject* gameObject = GetGameObjectPtr();
    if (distance < FLT_EPSILON || raycast == nullptr || gameObject == nullptr)
        return nullptr;
    Ray normalized;
    if (!CameraConversionsNormalizedRay(ray, normalized))
        return nullptr;
    RaycastHit hit{};
    const int32_t mask = static_cast<int32_t>(CameraConversionsPickingMask(*this));
    if (!raycast->Raycast(raycast->GetGameObjectPhysicsScene(*gameObject), normalized, mask, kQueryTriggerUseGlobal, hit, distance))
        return nullptr;
    return raycast->GetHitGameObject(hit);
}

GameObject* Camera::RaycastTry2D(const Ray& ray, float distance)
{
    IPhysics2D* physics = GetPhysics2DInterface();
    GameObject* gameObject = GetGameObjectPtr();
    if (distance < FLT_EPSILON || physics == nullptr || gameObject == nullptr)
        return nullptr;
    Ray normalized;
    if (!CameraConversionsNormalizedRay(ray, normalized))
        return nullptr;
    return physics->Raycast(*gameObject, normalized, distance, static_cast<int32_t>(CameraConversionsPickingMask(*this)));
}
