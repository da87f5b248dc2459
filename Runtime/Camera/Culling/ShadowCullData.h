#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct CullingParameters;

// The quality level's cascade settings as a camera's cull hands them on.
struct ShadowCascadeSettings
{
    int32_t cascadeCount = 1;
    float cascade2Split = 1.0f / 3.0f;
    Vector3f cascade4Split{1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
};

// The camera values a cull starts from (the camera's cull fills them from
// the camera and its transform); the shadow cull block is made from them.
struct ScriptableCullingParameters
{
    // The camera's culling matrix and its inverse (the culling clip-to-world).
    Matrix4x4f worldToClipMatrix = Matrix4x4f::identity;
    Matrix4x4f clipToWorldMatrix = Matrix4x4f::identity;
    Matrix4x4f worldToCameraMatrix = Matrix4x4f::identity;
    Matrix4x4f cameraToWorldMatrix = Matrix4x4f::identity;
    Matrix4x4f projectionMatrix = Matrix4x4f::identity;
    // The view matrix culling is done with (the camera's world-to-camera
    // unless a script set its own culling matrix).
    Matrix4x4f cullingViewMatrix = Matrix4x4f::identity;
    // Each eye's world-to-clip matrix, read when stereo is set.
    Matrix4x4f stereoWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    // A script set the culling matrix: shadows are culled with a projection
    // of their own built from the field of view or orthographic size.
    uint8_t customCullingProjection = 0;

    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f viewDirection{0.0f, 0.0f, 1.0f};
    Vector3f velocity{0.0f, 0.0f, 0.0f};
    // Degrees, turned in the transforms' default order.
    Vector3f eulerAngles{0.0f, 0.0f, 0.0f};
    uint8_t orthographic = 0;
    float orthographicSize = 5.0f;
    // Degrees, vertical.
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float farPlaneWidth = 0.0f;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    uint8_t stereo = 0;

    // Left, right, bottom, top, near, far; inwards.
    Plane cullingPlanes[6] = {};
    Plane shadowCullingPlanes[6] = {};
    // The far plane's distance term before the far clip is added.
    float baseFarDistance = 0.0f;

    ShadowCascadeSettings cascades;
    uint8_t fullScreenLights = 0;
    uint8_t cameraFlag = 0;
};

// The shadow cull block: the culling camera as every shadow-casting light's
// caster culling reads it ("TempJobAlloc", one per cull, held by the cull
// results), filled by SetupShadowCullData. Written on the main thread
// before any culling job starts, read-only after.
struct ShadowCullData
{
    // The culling camera's world-to-clip matrix, as its culling parameters
    // hold it.
    Matrix4x4f worldToClipMatrix = Matrix4x4f::identity;
    // The culling camera's camera-to-world matrix.
    Matrix4x4f cameraMatrix = Matrix4x4f::identity;
    Matrix4x4f worldToCameraMatrix = Matrix4x4f::identity;
    Matrix4x4f projectionMatrix = Matrix4x4f::identity;
    Matrix4x4f cullingViewMatrix = Matrix4x4f::identity;
    // The clip-to-world matrix shadow culling planes and cascades are built
    // from: the camera's own, or, with a custom culling projection, that of
    // a projection from the near clip to the shadow distance.
    Matrix4x4f shadowClipToWorld = Matrix4x4f::identity;
    // Degrees, turned in the transforms' default order.
    Vector3f cameraEulerAngles{0.0f, 0.0f, 0.0f};
    Vector3f cameraVelocity{0.0f, 0.0f, 0.0f};
    float nearClip = 0.0f;
    float farClip = 0.0f;
    // The camera's frustum width at its far plane.
    float farPlaneWidth = 0.0f;
    uint8_t orthographic = 0;
    float orthographicSize = 0.0f;
    float fieldOfView = 0.0f;
    float aspect = 1.0f;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    // The camera's forward direction, unit length.
    Vector3f viewDirection{0.0f, 0.0f, 1.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;

    Plane cameraCullingPlanes[6] = {};
    Plane shadowCullingPlanes[6] = {};
    // The camera's far plane distance term plus its far clip.
    float farPlaneDistance = 0.0f;

    // The smaller of the far clip and the quality level's shadow distance.
    float shadowDistance = 0.0f;
    // The far value of the projection shadowClipToWorld inverts.
    float projectionShadowDistance = 0.0f;

    // With stereo, each eye's world-to-clip matrix; without, the culling
    // matrix alone is used.
    uint8_t stereo = 0;
    Matrix4x4f stereoWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    // Every visible spot and point light covers the whole screen.
    uint8_t fullScreenLights = 0;
    uint8_t cameraFlag = 0;
    // Shadows are cast only inside this sphere (centre, radius) when used;
    // unused, the radius is 1e15.
    uint8_t useShadowCullingSphere = 0;
    Vector4f shadowCullingSphere{0.0f, 0.0f, 0.0f, 0.0f};
    float shadowCullingSphereRadiusSqr = 0.0f;

    ShadowCascadeSettings cascades;

    InstanceID replacementShader = kInstanceIDNone;
    int32_t replacementTag = 0;
    // The camera's culling parameters (the cull results' own).
    const CullingParameters* sceneCullingParameters = nullptr;
};
