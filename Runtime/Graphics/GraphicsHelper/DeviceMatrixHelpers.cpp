/*
 * Sets, saves and restores a graphics device's matrices, and turns screen positions back into
 * world points. The save functions copy matrices into a state struct; the restore functions write
 * them back and then recompute the clip-plane built-ins from what the device now holds. The scoped
 * classes pair the two through constructor and destructor. Plane extraction runs in two steps, raw
 * row sums and then normalisation, so its two public versions differ just in how they treat the
 * far plane.
 */
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"

#include <cmath>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"

namespace
{
// Computes floor(edge + 0.5), so halves go up on both sides of zero: 2.5 gives 3 and -1.5 gives
// -1. For -1.7 the shifted value -1.2 truncates to -1, which lies above it, so the result steps
// down to -2.
int32_t RoundEdgeToPixel(float edge)
{
    const float shifted = edge + 0.5f;
    // Below 2^23 a float converts to int exactly after truncation; a value
    // truncated upwards (a negative fraction) steps down one, which is floor.
    if (std::fabs(shifted) < 8388608.0f)
    {
        const int32_t truncated = static_cast<int32_t>(shifted);
        return static_cast<float>(truncated) > shifted ? truncated - 1 : truncated;
    }
    // NaN lands here too, since it fails the comparison above; the negated test below turns it
    // into INT32_MIN before it can reach the cast.
    const float rounded = std::floor(shifted);
    // Held inside the 32-bit range: converting a float outside it is undefined.
    if (!(rounded > -2147483648.0f))
        return INT32_MIN;
    if (rounded >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(rounded);
}

// Combines the w row with another row. The clip test -w <= x becomes (r3 + r0) . p >= 0, so points
// inside get a non-negative value and the normals point inwards.
FrustumPlane MakeUnnormalisedPlane(const Vector4f& a, const Vector4f& b, float sign)
{
    return FrustumPlane{Vector3f(a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z), a.w + sign * b.w};
}

void NormalisePlane(FrustumPlane& plane)
{
    const float length = Magnitude(plane.normal);
    // A zero normal has no direction, so the plane is left as it is rather than divided by zero.
    if (length == 0.0f)
        return;
    const float inverse = 1.0f / length;
    plane.normal = plane.normal * inverse;
    // Scaling the distance by the same factor keeps the plane in place: normal (0, 0, 2) with
    // distance 6 becomes (0, 0, 1) with 3.
    plane.distance *= inverse;
}

void ExtractUnnormalisedPlanes(const Matrix4x4f& m, FrustumPlane planes[kFrustumPlaneCount])
{
    const Vector4f r0 = m.GetRow(0);
    const Vector4f r1 = m.GetRow(1);
    const Vector4f r2 = m.GetRow(2);
    const Vector4f r3 = m.GetRow(3);
    planes[kFrustumPlaneLeft] = MakeUnnormalisedPlane(r3, r0, 1.0f);
    planes[kFrustumPlaneRight] = MakeUnnormalisedPlane(r3, r0, -1.0f);
    planes[kFrustumPlaneBottom] = MakeUnnormalisedPlane(r3, r1, 1.0f);
    planes[kFrustumPlaneTop] = MakeUnnormalisedPlane(r3, r1, -1.0f);
    planes[kFrustumPlaneNear] = MakeUnnormalisedPlane(r3, r2, 1.0f);
    planes[kFrustumPlaneFar] = MakeUnnormalisedPlane(r3, r2, -1.0f);
}
} // namespace

void LoadFullScreenOrtho(GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setView)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    if (setView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadPixelMatrixForDisplay(int displayIndex)
{
    ScreenSize size{0, 0};
    if (ScreenManager* screen = GetScreenManager())
        size = screen->GetDisplaySize(displayIndex);
    const Rectf rect(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height));
    GfxDevice& device = GetGfxDevice();
    SetPixelViewport(device, rect);
    LoadPixelMatrix(rect, device, true);
}

RectInt RoundRectToPixels(const Rectf& rect)
{
    const int32_t x = RoundEdgeToPixel(rect.x);
    const int32_t y = RoundEdgeToPixel(rect.y);
    // The far edges are rounded, not the size, so rectangles that share an edge meet on the same
    // pixel. With x 0.4 and width 1.2 the edges 0.4 and 1.6 round to 0 and 2, giving width 2,
    // where rounding 1.2 alone would give 1.
    const int32_t right = RoundEdgeToPixel(rect.x + rect.width);
    const int32_t top = RoundEdgeToPixel(rect.y + rect.height);
    // Subtracted in 64 bits because two edges near opposite ends of the range would overflow a
    // signed 32-bit difference.
    return RectInt(x, y, static_cast<int32_t>(static_cast<int64_t>(right) - x), static_cast<int32_t>(static_cast<int64_t>(top) - y));
}

void SetPixelViewport(GfxDevice& device, const Rectf& rect)
{
    device.SetViewport(RoundRectToPixels(rect));
}

void SaveDeviceMatrices(GfxDevice& device, DeviceMatricesState& state)
{
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
}

void RestoreDeviceMatrices(GfxDevice& device, const DeviceMatricesState& state)
{
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    // Has to come last: it reads projection and view back from the device, so an earlier call
    // would build the planes from the matrices being replaced.
    UpdateCameraWorldClipPlanes(device);
}

void SaveDeviceViewProjection(GfxDevice& device, DeviceViewProjectionState& state)
{
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
}

void RestoreDeviceViewProjection(GfxDevice& device, const DeviceViewProjectionState& state)
{
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    UpdateCameraWorldClipPlanes(device);
}

// Holds a reference, so the device must outlive this object. Nested scopes unwind in reverse
// order, each putting back what it found.
DeviceMatrices::DeviceMatrices(GfxDevice& device) : m_Device(device)
{
    SaveDeviceMatrices(device, m_State);
}

DeviceMatrices::~DeviceMatrices()
{
    RestoreDeviceMatrices(m_Device, m_State);
}

DeviceViewProjection::DeviceViewProjection(GfxDevice& device) : m_Device(device)
{
    SaveDeviceViewProjection(device, m_State);
}

DeviceViewProjection::~DeviceViewProjection()
{
    RestoreDeviceViewProjection(m_Device, m_State);
}

// The stereo mode is sampled once here, so the destructor restores exactly when a backup was made,
// even if the mode changes in between.
ScopedStereoConstantsBackup::ScopedStereoConstantsBackup(GfxDevice& device)
    : m_Device(device), m_BackedUp(device.GetSinglePassStereo() != 0)
{
    if (m_BackedUp)
        m_Device.SaveStereoMatrices();
}

ScopedStereoConstantsBackup::~ScopedStereoConstantsBackup()
{
    if (m_BackedUp)
        m_Device.RestoreStereoMatrices();
}

void UpdateCameraWorldClipPlanes(GfxDevice& device)
{
    // With the view matrix included, the extracted planes are in world space; projection alone
    // would give them in view space.
    const Matrix4x4f viewProjection = device.GetProjectionMatrix() * device.GetViewMatrix();
    FrustumPlane planes[kFrustumPlaneCount];
    ExtractProjectionPlanes(viewProjection, planes);
    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        builtins.vectors[kBuiltinVectorCameraWorldClipPlanes + i] =
            Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);
    builtins.isDirty = true;
}

void ExtractProjectionPlanes(const Matrix4x4f& matrix, FrustumPlane planes[kFrustumPlaneCount])
{
    ExtractUnnormalisedPlanes(matrix, planes);
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        NormalisePlane(planes[i]);
}

void ExtractProjectionPlanesRobust(const Matrix4x4f& matrix, FrustumPlane planes[kFrustumPlaneCount])
{
    ExtractUnnormalisedPlanes(matrix, planes);
    // Stops before the far plane, which is the last index. In an OpenGL-style perspective matrix
    // its normal is what remains after two nearly equal rows cancel: near 1 and far 1001 leave a
    // length of about 2 / 1000 = 0.002.
    for (int i = 0; i < kFrustumPlaneFar; ++i)
        NormalisePlane(planes[i]);
    float inverseLength = 0.0f;
    FrustumPlane& far = planes[kFrustumPlaneFar];
    far.normal = NormalizeRobust(far.normal, inverseLength);
    far.distance *= inverseLength;
}

bool UnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport,
                    Vector3f& out)
{
    // Cleared first so that each failing return leaves zeros. For the same reason out must not be
    // the object passed as screen, which is read afterwards.
    out = Vector3f(0.0f, 0.0f, 0.0f);
    // An empty viewport has no screen positions: dividing by its size would
    // hand infinities on as a world point.
    if (viewport.width == 0 || viewport.height == 0)
        return false;
    // Maps the viewport to -1..1: with x 100 and width 200, screen x 150 gives 50 * 2 / 200 - 1 =
    // -0.5.
    const float u = (screen.x - static_cast<float>(viewport.x)) * 2.0f / static_cast<float>(viewport.width) - 1.0f;
    const float v = (screen.y - static_cast<float>(viewport.y)) * 2.0f / static_cast<float>(viewport.height) - 1.0f;
    // The clip depth 0.95 just picks some point on the ray through the pixel; the final step moves
    // it to the requested distance.
    const Vector4f clipped = clipToWorld.MultiplyVector4(Vector4f(u, v, 0.95f, 1.0f));
    if (!(std::fabs(clipped.w) > 1e-7f))
        return false;
    const Vector3f onPlane(clipped.x / clipped.w, clipped.y / clipped.w, clipped.z / clipped.w);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f cameraZ = cameraToWorld.GetAxisZ();
    // The camera looks along its negative Z axis, so the sign flip makes points in front of it
    // positive.
    const float depth = -Dot(onPlane - cameraPosition, cameraZ);
    if (!(std::fabs(depth) >= 1e-6f))
        return false;
    const float distance = screen.z;
    // A bottom row of (0, 0, 0, 1) leaves w at 1, meaning no perspective divide and parallel rays.
    const bool orthographic = clipToWorld.Get(3, 0) == 0.0f && clipToWorld.Get(3, 1) == 0.0f && clipToWorld.Get(3, 2) == 0.0f &&
                              clipToWorld.Get(3, 3) == 1.0f;
    // Parallel rays slide along the view direction, while perspective rays scale from the camera
    // position. For depth 50 and distance 10, the first moves back 40 units and the second
    // multiplies the offset by 0.2.
    if (orthographic)
        out = onPlane - (depth - distance) * (-cameraZ);
    else
        out = cameraPosition + (onPlane - cameraPosition) * (distance / depth);
    return true;
}
