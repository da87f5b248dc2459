#pragma once

#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;

// Helpers every render path uses around the device's matrices: orthographic
// and pixel matrices, pixel-rounded viewports, saving and restoring the
// matrices around a pass with the camera's clip-plane built-ins kept in step,
// and the projection helpers cameras and culling build on.
//
// Threads: the device helpers on the thread that owns the device; the plane
// and projection functions are pure and may run in jobs.

// A plane n . p + distance = 0.
struct FrustumPlane
{
    Vector3f normal;
    float distance;
};

enum FrustumPlaneIndex
{
    kFrustumPlaneLeft = 0,
    kFrustumPlaneRight,
    kFrustumPlaneBottom,
    kFrustumPlaneTop,
    kFrustumPlaneNear,
    kFrustumPlaneFar,
    kFrustumPlaneCount,
};

// The first of the six built-in vectors "velto_CameraWorldClipPlanes0" .. "5".
constexpr int kBuiltinVectorCameraWorldClipPlanes = 90;

// Projection: orthographic over [0, 1] x [0, 1] with the given depth range;
// view: identity. Full-screen passes use near -1, far 100.
void LoadFullScreenOrtho(GfxDevice& device, float zNear, float zFar);
// Projection: orthographic over the rectangle, depth -1 to 100; the view
// becomes identity when setView is true.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setView);
// The display's whole area: viewport rounded to pixels and the pixel matrix.
void LoadPixelMatrixForDisplay(int displayIndex);

// Each edge rounded to the nearest whole pixel (halves up); width and height
// are the rounded right and top edges less the rounded x and y. Edges beyond
// the 32-bit range are held at its ends.
RectInt RoundRectToPixels(const Rectf& rect);
void SetPixelViewport(GfxDevice& device, const Rectf& rect);

struct DeviceMatricesState
{
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
};
void SaveDeviceMatrices(GfxDevice& device, DeviceMatricesState& state);
// Projection, then view, then world, then the clip-plane built-ins.
void RestoreDeviceMatrices(GfxDevice& device, const DeviceMatricesState& state);

struct DeviceViewProjectionState
{
    Matrix4x4f view;
    Matrix4x4f projection;
};
void SaveDeviceViewProjection(GfxDevice& device, DeviceViewProjectionState& state);
// Projection, then view, then the clip-plane built-ins.
void RestoreDeviceViewProjection(GfxDevice& device, const DeviceViewProjectionState& state);

// Saves the device's world, view and projection and restores them when it goes.
class DeviceMatrices
{
public:
    explicit DeviceMatrices(GfxDevice& device);
    ~DeviceMatrices();
    DeviceMatrices(const DeviceMatrices&) = delete;
    DeviceMatrices& operator=(const DeviceMatrices&) = delete;

private:
    GfxDevice& m_Device;
    DeviceMatricesState m_State;
};

// Saves the device's view and projection and restores them when it goes.
class DeviceViewProjection
{
public:
    explicit DeviceViewProjection(GfxDevice& device);
    ~DeviceViewProjection();
    DeviceViewProjection(const DeviceViewProjection&) = delete;
    DeviceViewProjection& operator=(const DeviceViewProjection&) = delete;

private:
    GfxDevice& m_Device;
    DeviceViewProjectionState m_State;
};

// With single-pass stereo on, backs up the device's stereo constant block and
// restores it when it goes; otherwise does nothing.
class ScopedStereoConstantsBackup
{
public:
    explicit ScopedStereoConstantsBackup(GfxDevice& device);
    ~ScopedStereoConstantsBackup();
    ScopedStereoConstantsBackup(const ScopedStereoConstantsBackup&) = delete;
    ScopedStereoConstantsBackup& operator=(const ScopedStereoConstantsBackup&) = delete;

private:
    GfxDevice& m_Device;
    bool m_BackedUp;
};

// The planes of projection x view as the six clip-plane built-ins; marks the
// built-in values changed.
void UpdateCameraWorldClipPlanes(GfxDevice& device);

// The six planes of a matrix, in FrustumPlaneIndex order, each normalised.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, FrustumPlane planes[kFrustumPlaneCount]);
// As above with the far plane normalised robustly (a very distant far plane
// keeps its precision).
void ExtractProjectionPlanesRobust(const Matrix4x4f& matrix, FrustumPlane planes[kFrustumPlaneCount]);

// Screen position and view depth of a world point; false with (0, 0, 0) when
// the point lies in the camera plane (clip w of 1e-7 or less). Always
// inline: a conversion a point at a time would otherwise spend as much on the
// call and on reading its result back as on the projection.
[[gnu::always_inline]] inline bool ProjectPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                                                const Rectf& viewport, Vector3f& out)
{
    const Vector4f p(point.x, point.y, point.z, 1.0f);
    const float w = Dot(worldToClip.GetRow(3), p);
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const float inverseW = 1.0f / w;
    out.x = viewport.x + (1.0f + Dot(worldToClip.GetRow(0), p) * inverseW) * viewport.width * 0.5f;
    out.y = viewport.y + (1.0f + Dot(worldToClip.GetRow(1), p) * inverseW) * viewport.height * 0.5f;
    out.z = -Dot(point - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    return true;
}

// The world point at the given distance from the camera behind a screen
// position; false with (0, 0, 0) when the position does not unproject (an
// empty viewport included).
bool UnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport,
                    Vector3f& out);
