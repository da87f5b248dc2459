#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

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
};
