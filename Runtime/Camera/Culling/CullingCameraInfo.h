#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Camera;
struct ShadowCullData;

// Where a camera info record was built from.
enum CullingCameraInfoSource : uint8_t
{
    kCullingCameraInfoFromCamera = 0,
    kCullingCameraInfoFromShadowCullData = 1,
};

// The camera type a record built for shadow casters reports.
constexpr int32_t kCullingCameraInfoShadowCameraType = 1;

// The view a cull's visible renderers are reported with to the renderer
// types' cull callbacks: a camera's, or, for the shadow casters of a light,
// the culling camera's as the shadow cull block keeps it.
struct CullingCameraInfo
{
    int32_t cameraType = 0;
    Matrix4x4f viewMatrix = Matrix4x4f::identity;
    Matrix4x4f worldToCameraMatrix = Matrix4x4f::identity;
    Matrix4x4f worldToClipMatrix = Matrix4x4f::identity;
    Quaternionf rotation = Quaternionf::identity();
    Vector3f velocity{0.0f, 0.0f, 0.0f};
    // The camera's frustum width at its far plane.
    float farPlaneWidth = 0.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    uint8_t orthographic = 0;
    uint8_t source = kCullingCameraInfoFromCamera;

    // Built with the camera module (it reads the camera and its transform).
    // Main thread.
    static CullingCameraInfo FromCamera(Camera& camera, const Matrix4x4f& viewMatrix);
    static CullingCameraInfo FromShadowCullData(const ShadowCullData& block, const Matrix4x4f& viewMatrix);
};
