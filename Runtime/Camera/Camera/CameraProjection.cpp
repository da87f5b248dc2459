// The camera's matrices: aspect, field of view and focal length, the
// projection in each mode, the physical lens model, world-to-camera and
// world-to-clip, culling and skybox matrices, the stereo matrices and the
// previous view-projection of motion vectors.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerScreenManager.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Degrees of a full angle's atan (two times 180 / pi), and radians of a degree.
constexpr float kProjectionTwoDegreesPerRadian = 114.59156f;
constexpr float kProjectionRadiansPerDegree = 0.017453292f;
// At 0 the focal length would be divided by tan(0), and at 180 half the angle reaches 90 degrees,
// where the tangent has no finite value.
constexpr float kProjectionMinFieldOfView = 0.00001f;
constexpr float kProjectionMaxFieldOfView = 179.0f;
// tan(89.5 degrees) and tan(0.000005 degrees): the focal lengths of the
// widest and narrowest field of view.
constexpr float kProjectionTanWidest = 114.58831f;
constexpr float kProjectionTanNarrowest = 0.00000008726646f;

// Null also for a device that is present but not active.
IVRDevice* ActiveVRDevice()
{
    IVRDevice* device = GetVRDeviceInterface();
    return device != nullptr && device->IsActive() ? device : nullptr;
}

// The effective gate fit for a viewport g times as wide (relative) as the
// sensor: fill and overscan become horizontal or vertical; an exact match
// is no fit at all.
int32_t ProjectionEffectiveGateFit(int32_t gateFit, float g)
{
    if (g == 1.0f)
        return kGateFitNone;
    // A 36 by 24 sensor with aspect 16:9 gives g = 24 * 1.778 / 36 = 1.185, so fill becomes
    // horizontal and overscan vertical.
    if ((gateFit == kGateFitFill && g > 1.0f) || (gateFit == kGateFitOverscan && g < 1.0f))
        return kGateFitHorizontal;
    if ((gateFit == kGateFitFill && g < 1.0f) || (gateFit == kGateFitOverscan && g > 1.0f))
        return kGateFitVertical;
    return gateFit;
}

// Gives the full angle in degrees for the tangent of half of it: 1 becomes 90.
float ProjectionDegreesAtan(float value)
{
    return std::atan(value) * kProjectionTwoDegreesPerRadian;
}

// Looks only at the upper 3x3 block, so the perspective terms in the last row and column do not
// count.
bool ProjectionHasOffDiagonal3x3(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}
} // namespace

// lensShift goes in and out: the fit rescales one component in place, so callers pass a copy if
// they want to keep theirs.
void CalculatePhysicalCameraProjection(Matrix4x4f& out, const Vector2f& sensor, Vector2f& lensShift, int32_t gateFit, float focalLength,
                                       float nearPlane, float farPlane, float aspect)
{
    const float g = sensor.y * aspect / sensor.x;
    switch (ProjectionEffectiveGateFit(gateFit, g))
    {
        case kGateFitHorizontal:
            // The shift is a fraction of the sensor height, but only 1/g of that height is
            // visible. With g = 1.185 a shift of 0.1 becomes 0.1185 of the visible part.
            lensShift.y *= g;
            // The sensor width is kept and the height follows from the aspect: 36 / 1.778 = 20.25,
            // and with focal length 50 the angle is about 22.9 degrees, against 27.0 for the full
            // height of 24.
            out.SetPerspective(ProjectionDegreesAtan(sensor.x / aspect * 0.5f / focalLength), aspect, nearPlane, farPlane);
            break;
        case kGateFitVertical:
            lensShift.x /= g;
            out.SetPerspective(ProjectionDegreesAtan(sensor.y * 0.5f / focalLength), aspect, nearPlane, farPlane);
            break;
        default:
            // Without a fit the sensor's own aspect is used, so the picture is stretched to a
            // viewport of another shape.
            out.SetPerspective(ProjectionDegreesAtan(sensor.y * 0.5f / focalLength), sensor.x / sensor.y, nearPlane, farPlane);
            break;
    }
    // Clip space is 2 units wide, so a shift of 0.5 moves the picture by 1, half its width.
    // Written after SetPerspective, which fills the matrix.
    out.Get(0, 2) = 2.0f * lensShift.x;
    out.Get(1, 2) = 2.0f * lensShift.y;
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect(true);
    // An empty rectangle gives 1 and not a division by zero.
    m_Aspect = rect.height == 0.0f ? 1.0f : rect.width / rect.height;
    MarkProjectionsDirty();
    m_ImplicitAspect = true;
    // The physical field of view and lens offsets depend on the aspect, so they have to follow it.
    if (m_ProjectionMatrixMode == kProjectionModePhysical)
        UpdatePhysicalProperties();
}

// The given aspect counts as explicit until ResetAspect takes it from the pixel rectangle again.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    MarkProjectionsDirty();
    m_ImplicitAspect = false;
    if (m_ProjectionMatrixMode == kProjectionModePhysical)
        UpdatePhysicalProperties();
}

// Keeps the field of view and lens offsets that match the gate fit. The horizontal test must agree
// with ProjectionEffectiveGateFit; the cases it does not cover take the angle from the sensor
// height.
void Camera::UpdatePhysicalProperties()
{
    m_HorizontalLensOffset = m_LensShift.x;
    m_VerticalLensOffset = m_LensShift.y;
    const float g = m_SensorSize.y * m_Aspect / m_SensorSize.x;
    const bool horizontal = g != 1.0f && (m_GateFitMode == kGateFitHorizontal || (m_GateFitMode == kGateFitFill && g > 1.0f) ||
                                          (m_GateFitMode == kGateFitOverscan && g < 1.0f));
    if (horizontal)
    {
        m_PhysicalFieldOfView = ProjectionDegreesAtan(m_SensorSize.x / m_Aspect * 0.5f / m_FocalLength);
        m_VerticalLensOffset = g * m_LensShift.y;
    }
    else
    {
        m_HorizontalLensOffset = m_LensShift.x / g;
        m_PhysicalFieldOfView = ProjectionDegreesAtan(m_SensorSize.y * 0.5f / m_FocalLength);
    }
}

// True implies an active device, which is why GetFieldOfView uses the device without testing it.
bool Camera::IsFieldOfViewDrivenByDevice()
{
    if (ActiveVRDevice() == nullptr || !GetStereoEnabled())
        return false;
    return m_CameraType == kCameraTypeStereoWhileStopped || (m_CameraType == kCameraTypeGame && IsWorldPlaying());
}

// This getter can change the camera. With an own value of 60 and a device value of 94 it moves 60
// to m_SavedFieldOfView and stores 94; a second call finds them equal and leaves the saved value
// alone.
float Camera::GetFieldOfView()
{
    if (!IsFieldOfViewDrivenByDevice())
        return m_FieldOfView;
    const float deviceValue = GetVRDeviceInterface()->GetFieldOfView();
    if (deviceValue != m_FieldOfView)
    {
        m_SavedFieldOfView = m_FieldOfView;
        m_FieldOfView = deviceValue;
    }
    return deviceValue;
}

void Camera::SetFieldOfView(float fieldOfView)
{
    if (IsFieldOfViewDrivenByDevice())
    {
        const GameObject* gameObject = GetGameObjectPtr();
        const core::string message = Format("Cannot set field of view on camera with name '%s' while VR is enabled.",
                                            gameObject != nullptr ? gameObject->GetName() : "");
        EmitLog(message.c_str(), kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
        return;
    }
    // A request for 200 becomes 179, and one for 0 becomes 0.00001.
    m_FieldOfView = std::clamp(fieldOfView, kProjectionMinFieldOfView, kProjectionMaxFieldOfView);
    MarkProjectionsDirty();
    // Keeps the lens in step with the angle: 27 degrees on a sensor 24 high gives 12 / tan(13.5
    // degrees), about 50.
    if (m_ProjectionMatrixMode == kProjectionModePhysical)
        m_FocalLength = m_SensorSize.y * 0.5f / std::tan(m_FieldOfView * 0.5f * kProjectionRadiansPerDegree);
}

// In the other modes the value is stored as given; the clamp happens only when a field of view is
// derived from it.
void Camera::SetFocalLength(float focalLength)
{
    m_FocalLength = focalLength;
    if (m_ProjectionMatrixMode == kProjectionModePhysical)
        ComputeFieldOfViewFromFocalLength();
}

void Camera::ComputeFieldOfViewFromFocalLength()
{
    const float halfSensor = m_SensorSize.y * 0.5f;
    // Clamped before the division below, so a focal length of 0 does no harm. For a sensor 24 high
    // the lower limit is 12 / 114.588, about 0.105, which corresponds to 179 degrees.
    m_FocalLength = std::clamp(m_FocalLength, halfSensor / kProjectionTanWidest, halfSensor / kProjectionTanNarrowest);
    m_FieldOfView = ProjectionDegreesAtan(halfSensor / m_FocalLength);
    MarkProjectionsDirty();
    // Comes last because it reads the clamped focal length.
    UpdatePhysicalProperties();
}

// The physical mode wins over the orthographic flag.
void Camera::ComputeImplicitProjection(Matrix4x4f& out)
{
    if (m_ProjectionMatrixMode == kProjectionModePhysical)
    {
        // A copy, because the calculation rescales the shift in place; on the member itself the
        // factor would pile up with each recomputation.
        Vector2f lensShift = m_LensShift;
        CalculatePhysicalCameraProjection(out, m_SensorSize, lensShift, m_GateFitMode, m_FocalLength, m_NearClip, m_FarClip, m_Aspect);
    }
    else if (m_Orthographic)
    {
        // The size is half the height: size 5 with aspect 2 shows 20 by 10 units.
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize, m_NearClip,
                     m_FarClip);
    }
    else
    {
        // Asks through the getter, so that a driving device's angle is used.
        out.SetPerspective(GetFieldOfView(), m_Aspect, m_NearClip, m_FarClip);
    }
}

const Matrix4x4f& Camera::GetProjectionMatrix()
{
    // A custom matrix is never recomputed; its dirty flag is just cleared.
    if (m_DirtyProjectionMatrix && m_ProjectionMatrixMode != kProjectionModeCustom)
    {
        ComputeImplicitProjection(m_ProjectionMatrix);
        // Counts replacements of the matrix, here and in SetProjectionMatrix.
        ++m_ProjectionStamp;
    }
    m_DirtyProjectionMatrix = false;
    return m_ProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ProjectionMatrixMode = kProjectionModeCustom;
    ++m_ProjectionStamp;
    // A tilted near plane shows up as a non-zero (2,0) or (2,1). Such a matrix is not used for the
    // skybox, which then keeps the projection it had.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_SkyboxProjectionMatrix = matrix;
        m_ImplicitSkyboxProjectionMatrix = false;
    }
}

// Leaves the physical mode as well as the custom one, and the skybox projection follows the camera
// again.
void Camera::ResetProjectionMatrix()
{
    m_ProjectionMatrixMode = kProjectionModeImplicit;
    m_ImplicitSkyboxProjectionMatrix = true;
    MarkProjectionsDirty();
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    if (m_ImplicitWorldToCameraMatrix)
    {
        Transform* transform = GetTransformPtr();
        if (transform == nullptr)
        {
            Matrix4x4f flip;
            // A transform faces along +z, while view space looks along -z: a point 5 units ahead
            // gets z = -5.
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            m_WorldToCameraMatrix = flip * Matrix4x4f::identity;
            return m_WorldToCameraMatrix;
        }
        // The matrix is a pure function of the transform's world position and
        // rotation: while those keep their bits (a loop of conversions, a
        // frame's many queries) the last product is the one a new one gives.
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        ImplicitWorldToCamera& last = m_LastImplicitWorldToCamera;
        // Comparing bits is strict: 0.0 and -0.0 count as different, which costs a recomputation
        // but cannot keep a stale matrix.
        if (!last.valid || std::memcmp(&last.position, &position, sizeof(position)) != 0 ||
            std::memcmp(&last.rotation, &rotation, sizeof(rotation)) != 0)
        {
            Matrix4x4f flip;
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            last.matrix = flip * transform->GetWorldToLocalMatrixNoScale();
            last.position = position;
            last.rotation = rotation;
            last.valid = true;
        }
        // Copied on each call, even when the memo holds, because SetWorldToCameraMatrix or
        // RestoreMatrixState may have overwritten the member since.
        m_WorldToCameraMatrix = last.matrix;
    }
    return m_WorldToCameraMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    // No screen-point memo is kept for a matrix of its own; the single
    // conversion's first look does not ask.
    m_ScreenPointMemo.poseChangesTaken = UINT64_MAX;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
}

// Multiplied anew on each call into a member, so a reference held by the caller changes with the
// next call.
const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    const Matrix4x4f& projection = GetProjectionMatrix();
    MultiplyMatrices4x4(&projection, &GetWorldToCameraMatrix(), &m_WorldToClipMatrix);
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix()
{
    // Without a matrix of its own, culling uses the view the camera renders with; after
    // SetCullingMatrix the two are independent.
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_CullingMatrix = matrix;
    m_ImplicitCullingMatrix = false;
}

void Camera::ResetCullingMatrix()
{
    m_ImplicitCullingMatrix = true;
}

Matrix4x4f Camera::GetSkyboxProjectionMatrix(float nearPlane)
{
    if (m_ImplicitSkyboxProjectionMatrix && m_DirtySkyboxProjectionMatrix)
    {
        ComputeImplicitProjection(m_SkyboxProjectionMatrix);
        m_DirtySkyboxProjectionMatrix = false;
    }
    // The depth range is adjusted on a copy, since the stored matrix must serve calls with other
    // near planes.
    Matrix4x4f result = m_SkyboxProjectionMatrix;
    result.AdjustDepthRange(nearPlane, m_FarClip);
    return result;
}

Matrix4x4f Camera::GetStereoSkyboxProjectionMatrix(int eye, float nearPlane)
{
    Matrix4x4f result = GetStereoProjectionMatrix(eye);
    result.AdjustDepthRange(nearPlane, m_FarClip);
    return result;
}

Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f cameraToWorld;
    // Inverts the matrix in use and does not ask the transform, because the view matrix may have
    // been set by hand.
    Matrix4x4f::InvertFull(GetWorldToCameraMatrix(), cameraToWorld);
    return cameraToWorld;
}

// Follows the transform even when a custom view matrix is set; without a transform it is the
// origin.
Vector3f Camera::GetPosition() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// The near plane is the sum of the last row and the third. With near 1 and far 3, m(2,2) = -2,
// m(2,3) = -3 and m(3,2) = -1: the normal's z is -3, and -(0 - 3) / 3 = 1.
float Camera::NearFromProjection()
{
    if (m_ProjectionMatrixMode == kProjectionModeImplicit)
        return m_NearClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    // A lens shift sets (0,2) or (1,2), so a shifted physical camera gets its clip field here.
    if (ProjectionHasOffDiagonal3x3(m))
        return m_NearClip;
    const Vector3f normal(m.Get(3, 0) + m.Get(2, 0), m.Get(3, 1) + m.Get(2, 1), m.Get(3, 2) + m.Get(2, 2));
    return -(m.Get(3, 3) + m.Get(2, 3)) / Magnitude(normal);
}

float Camera::FarFromProjection()
{
    if (m_ProjectionMatrixMode == kProjectionModeImplicit)
        return m_FarClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    if (ProjectionHasOffDiagonal3x3(m))
        return m_FarClip;
    // The far plane is the last row minus the third: in the same example the normal's z is -1 + 2
    // = 1, and (0 + 3) / 1 = 3.
    const Vector3f normal(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(normal);
}

// Copies the matrices as they stand, without bringing a dirty one up to date; RestoreMatrixState
// makes up for this by marking them dirty. Culling and stereo matrices are not part of the state.
void Camera::SaveMatrixState(MatrixState& state) const
{
    state.worldToCamera = m_WorldToCameraMatrix;
    state.projection = m_ProjectionMatrix;
    state.skyboxProjection = m_SkyboxProjectionMatrix;
    state.implicitWorldToCamera = m_ImplicitWorldToCameraMatrix;
    state.projectionMode = m_ProjectionMatrixMode;
    state.implicitSkyboxProjection = m_ImplicitSkyboxProjectionMatrix;
}

void Camera::RestoreMatrixState(const MatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_SkyboxProjectionMatrix = state.skyboxProjection;
    m_ImplicitWorldToCameraMatrix = state.implicitWorldToCamera;
    m_ProjectionMatrixMode = state.projectionMode;
    m_ImplicitSkyboxProjectionMatrix = state.implicitSkyboxProjection;
    // Implicit matrices are recomputed on next use, while a restored custom projection is kept,
    // because GetProjectionMatrix skips that mode.
    MarkProjectionsDirty();
}

// The orthographic case ignores the given angle and aspect and takes the camera's own size and
// aspect.
void Camera::CalculateProjection(Matrix4x4f& out, float nearPlane, float farPlane, float fieldOfView, float aspect) const
{
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize, nearPlane,
                     farPlane);
    else
        out.SetPerspective(fieldOfView, aspect, nearPlane, farPlane);
}

// Needs a stereo display first: an active device with a target eye chosen, or a stereoscopic
// screen. A camera that renders to a texture then still counts as mono unless m_IsRenderingStereo
// is set or the stopped-world case applies.
bool Camera::GetStereoEnabled()
{
    IVRDevice* device = ActiveVRDevice();
    IPlayerScreenManager* screen = GetPlayerScreenManager();
    const bool stereoDisplay = (device != nullptr && m_TargetEye != 0) || (screen != nullptr && screen->IsStereoscopic());
    if (!stereoDisplay)
        return false;
    if (!IsWorldPlaying() && m_CameraType == kCameraTypeStereoWhileStopped)
        return true;
    return GetTargetTexture() == nullptr || m_IsRenderingStereo;
}

// Guards the two-element arrays. Getters fall back to the mono matrix after the error, setters
// change nothing.
bool Camera::IsStereoEyeValid(int eye, const char* getter) const
{
    if (eye == kStereoscopicEyeLeft || eye == kStereoscopicEyeRight)
        return true;
    ErrorStringObject(Format("Camera.%s: eye %d is neither 0 (left) nor 1 (right).", getter, eye).c_str(), GetInstanceID());
    return false;
}

const Matrix4x4f& Camera::GetStereoViewMatrix(int eye)
{
    if (!IsStereoEyeValid(eye, "GetStereoViewMatrix"))
        return GetWorldToCameraMatrix();
    if (m_StereoViewMatrixMode == kStereoViewMatrixModeDevice && GetStereoEnabled())
    {
        // Stereo can also come from the screen alone, so the device is tested again; without one
        // the stored matrix is returned.
        if (IVRDevice* device = GetVRDeviceInterface())
            device->GetEyeViewMatrix(eye, m_StereoViewMatrices[eye]);
    }
    return m_StereoViewMatrices[eye];
}

const Matrix4x4f& Camera::GetStereoProjectionMatrix(int eye)
{
    if (!IsStereoEyeValid(eye, "GetStereoProjectionMatrix"))
        return GetProjectionMatrix();
    // Refreshed from the device on each call while implicit; otherwise the last stored matrix is
    // the answer.
    if (m_ImplicitStereoProjectionMatrices && GetStereoEnabled())
    {
        if (IVRDevice* device = GetVRDeviceInterface())
            device->GetEyeProjectionMatrix(eye, m_StereoProjectionMatrices[eye]);
    }
    return m_StereoProjectionMatrices[eye];
}

const Matrix4x4f& Camera::GetStereoViewProjectionMatrix(int eye)
{
    if (!IsStereoEyeValid(eye, "GetStereoViewProjectionMatrix"))
        return GetWorldToClipMatrix();
    const Matrix4x4f& projection = GetStereoProjectionMatrix(eye);
    const Matrix4x4f& view = GetStereoViewMatrix(eye);
    MultiplyMatrices4x4(&projection, &view, &m_StereoViewProjectionMatrices[eye]);
    return m_StereoViewProjectionMatrices[eye];
}

void Camera::SetStereoViewMatrix(int eye, const Matrix4x4f& matrix)
{
    if (!IsStereoEyeValid(eye, "SetStereoViewMatrix"))
        return;
    m_StereoViewMatrices[eye] = matrix;
    // One mode covers both eyes: setting the left matrix also stops device updates for the right,
    // so callers should set both.
    m_StereoViewMatrixMode = kStereoViewMatrixModeCustom;
}

void Camera::SetStereoProjectionMatrix(int eye, const Matrix4x4f& matrix)
{
    if (!IsStereoEyeValid(eye, "SetStereoProjectionMatrix"))
        return;
    m_StereoProjectionMatrices[eye] = matrix;
    m_ImplicitStereoProjectionMatrices = false;
}

// The stored matrices stay until GetStereoViewMatrix next fetches the device's.
void Camera::ResetStereoViewMatrices()
{
    m_StereoViewMatrixMode = kStereoViewMatrixModeDevice;
}

void Camera::ResetStereoProjectionMatrices()
{
    m_ImplicitStereoProjectionMatrices = true;
}

float Camera::GetStereoSeparation()
{
    IVRDevice* device = GetVRDeviceInterface();
    // The device's separation counts only while its view matrices are in use; custom ones go with
    // the camera's own value.
    if (device != nullptr && GetStereoEnabled() && m_StereoViewMatrixMode != kStereoViewMatrixModeCustom && device->IsStereoActive() &&
        device->HasEyeSeparation())
        return device->GetEyeSeparation();
    return m_StereoSeparation;
}

void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManager();
    const float reciprocal = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    // Covers the way since the previous call: 0.5 units with an inverse time step of 60 give 30
    // units per second.
    m_Velocity = (position - m_LastPosition) * reciprocal;
    m_LastPosition = position;
}

Matrix4x4f Camera::DeviceViewProjection(const Matrix4x4f& projection, const Matrix4x4f& view) const
{
    // Converted on a copy, since the camera's own projection must keep its platform-neutral form.
    // Without a device the plain product is returned.
    Matrix4x4f deviceProjection = projection;
    if (HasGfxDevice())
    {
        const bool openGL = GetGraphicsCaps().usesOpenGLConventions;
        GetGfxDevice().CalculateDeviceProjection(deviceProjection, openGL, !openGL);
    }
    return deviceProjection * view;
}

void Camera::InitPreviousViewProjection()
{
    m_CurrentViewProjectionMatrix = DeviceViewProjection(GetProjectionMatrix(), GetWorldToCameraMatrix());
    // Starting with both equal means that the first frame shows no camera motion.
    m_PreviousViewProjectionMatrix = m_CurrentViewProjectionMatrix;
    if (!GetStereoEnabled())
        return;
    for (int eye = 0; eye < 2; ++eye)
    {
        m_CurrentStereoViewProjectionMatrices[eye] = DeviceViewProjection(GetStereoProjectionMatrix(eye), GetStereoViewMatrix(eye));
        m_PreviousStereoViewProjectionMatrices[eye] = m_CurrentStereoViewProjectionMatrices[eye];
    }
}

// Has to run before the current matrices are replaced for a new frame, or the motion between the
// two is lost. In stereo only the eye matrices move on.
void Camera::CopyCurrentToPreviousViewProjection()
{
    if (!GetStereoEnabled())
    {
        m_PreviousViewProjectionMatrix = m_CurrentViewProjectionMatrix;
        return;
    }
    for (int eye = 0; eye < 2; ++eye)
        m_PreviousStereoViewProjectionMatrices[eye] = m_CurrentStereoViewProjectionMatrices[eye];
}

void Camera::SetCurrentStereoViewProjection(int eye, const Matrix4x4f& matrix)
{
    if (IsStereoEyeValid(eye, "SetCurrentStereoViewProjection"))
        m_CurrentStereoViewProjectionMatrices[eye] = matrix;
}

const Matrix4x4f& Camera::GetPreviousStereoViewProjection(int eye) const
{
    return IsStereoEyeValid(eye, "GetPreviousStereoViewProjection") ? m_PreviousStereoViewProjectionMatrices[eye] : m_PreviousViewProjectionMatrix;
}

const Matrix4x4f& Camera::GetCurrentStereoViewProjection(int eye) const
{
    return IsStereoEyeValid(eye, "GetCurrentStereoViewProjection") ? m_CurrentStereoViewProjectionMatrices[eye] : m_CurrentViewProjectionMatrix;
}
