#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// The shadow cull block: the culling camera as every shadow-casting light's
// caster culling reads it ("TempJobAlloc", one per cull, held by the cull
// results). Holds the camera values the camera info record is built from;
// the shadow-caster culling fills it and adds what it reads besides.
struct ShadowCullData
{
    // The culling camera's world-to-clip matrix, as its culling parameters
    // hold it.
    Matrix4x4f worldToClipMatrix = Matrix4x4f::identity;
    // The culling camera's camera-to-world matrix.
    Matrix4x4f cameraMatrix = Matrix4x4f::identity;
    // Degrees, turned in the transforms' default order.
    Vector3f cameraEulerAngles{0.0f, 0.0f, 0.0f};
    Vector3f cameraVelocity{0.0f, 0.0f, 0.0f};
    float nearClip = 0.0f;
    float farClip = 0.0f;
    // The camera's frustum width at its far plane.
    float farPlaneWidth = 0.0f;
    uint8_t orthographic = 0;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    // The camera's forward direction, unit length.
    Vector3f viewDirection{0.0f, 0.0f, 1.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;
    // The smaller of the far clip and the quality level's shadow distance.
    float shadowDistance = 0.0f;
    // With stereo, each eye's world-to-clip matrix; without, the culling
    // matrix alone is used.
    uint8_t stereo = 0;
    Matrix4x4f stereoWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    // Every visible spot and point light covers the whole screen.
    uint8_t fullScreenLights = 0;
    // Shadows are cast only inside this sphere (centre, radius) when used.
    uint8_t useShadowCullingSphere = 0;
    Vector4f shadowCullingSphere{0.0f, 0.0f, 0.0f, 0.0f};
};
