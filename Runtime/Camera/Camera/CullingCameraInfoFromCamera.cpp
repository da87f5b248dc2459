/*
 * Gathers what culling needs to know about a camera into one value, marked as coming from a
 * camera.
 */
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullingCameraInfo.h"
#include "Runtime/Transform/Transform.h"

CullingCameraInfo CullingCameraInfo::FromCamera(Camera& camera, const Matrix4x4f& viewMatrix)
{
    CullingCameraInfo info;
    info.cameraType = camera.GetCameraType();
    // The caller's view matrix is stored beside the camera's own world-to-camera matrix, so the
    // two may differ; the clip matrix is the camera's own.
    info.viewMatrix = viewMatrix;
    info.worldToCameraMatrix = camera.GetWorldToCameraMatrix();
    info.worldToClipMatrix = camera.GetWorldToClipMatrix();
    Transform* transform = camera.GetTransformPtr();
    info.rotation = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
    info.velocity = camera.GetVelocity();
    info.farPlaneWidth = camera.GetFrustumWidthAtFarPlane();
    info.nearClip = camera.GetNear();
    info.farClip = camera.GetFar();
    info.orthographic = camera.GetOrthographic() ? 1 : 0;
    info.source = kCullingCameraInfoFromCamera;
    return info;
}
