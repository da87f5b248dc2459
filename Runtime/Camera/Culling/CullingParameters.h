#pragma once

#include <cstdint>

#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct OcclusionCullingData;

constexpr int kMaxCullingPlanes = 10;
constexpr int kCullingLayerCount = 32;
// The camera's planes, in order.
enum CullingPlaneIndex
{
    kCullingPlaneLeft = 0,
    kCullingPlaneRight = 1,
    kCullingPlaneBottom = 2,
    kCullingPlaneTop = 3,
    kCullingPlaneNear = 4,
    kCullingPlaneFar = 5,
    kCameraCullingPlaneCount = 6,
};

// How the per-layer far distances are read.
enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    // Each entry is the far plane's distance term for that layer.
    kLayerCullPlanar = 1,
    // Each entry is a distance from the camera position; 0 culls nothing.
    kLayerCullSpherical = 2,
};

// Called by each renderer-culling range with its surviving nodes (the list
// may be filtered further in place).
using CullingRangeCallback = void (*)(const SceneNode* nodes, const AABB* bounds, IndexList& list, void* userData);

// Per LOD group (a node's lodDataIndex), the active-mask byte of each LOD
// slot: table[lodDataIndex][slot].
using CullingLODMasks = const uint8_t* const*;

// What the LOD selection of a cull reads of its camera.
struct LODParameters
{
    int32_t isOrthographic = 0;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    // Degrees.
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    int32_t cameraPixelHeight = 0;
};

// The camera's rendering path when it names none of its own.
constexpr int32_t kRenderingPathUsePlayerSettings = -1;

// What one cull is asked: filled by the camera, read by the culling jobs.
struct CullingParameters
{
    LODParameters lodParameters;

    Plane cullingPlanes[kMaxCullingPlanes] = {};
    int32_t cullingPlaneCount = 0;

    uint32_t cullingMask = 0xFFFFFFFFu;
    uint64_t sceneMask = 0x8000000000000000ull;

    float layerFarCullDistances[kCullingLayerCount] = {};
    LayerCullMode layerCull = kLayerCullNone;

    Matrix4x4f worldToClipMatrix = Matrix4x4f::identity;
    // The camera position the spherical distances are measured from.
    Vector3f position{0.0f, 0.0f, 0.0f};

    // The six node sets (RendererCullList order).
    RendererCullData renderers[kRendererCullListCount];

    CullingLODMasks lodMasks = nullptr;

    // Lightmap data exists and the quality level's shadow-mask mode is 0.
    uint8_t shadowMask = 0;
    uint8_t cullLights = 0;
    uint8_t cullReflectionProbes = 0;
    uint8_t stereo = 0;
    // Set to 0 by the camera.
    uint8_t cameraFlag = 0;
    // Gates the per-object light and reflection-probe lists of the shared
    // renderer scene.
    uint8_t perObjectLists = 1;
    // Light culling sets up the shadow-casting records of the lights that
    // cast visible shadows.
    uint8_t shadows = 1;
    // Shadow-caster culling keeps the bounds of each light's casters.
    uint8_t casterBounds = 0;

    int32_t renderingPath = kRenderingPathUsePlayerSettings;

    // Occlusion culling: the visibility buffer, the bound data and its
    // scene's data (null without occlusion).
    int32_t* occlusionVisibilityBuffer = nullptr;
    const OcclusionCullingData* occlusionData = nullptr;
    const void* occlusionSceneData = nullptr;

    CullingRangeCallback rangeCallback = nullptr;
    void* rangeCallbackUserData = nullptr;

    // The camera's view of the cull: writes these fields and resets the
    // far-distance mode to none (the caller sets the distances after).
    // planeCount is clamped to kMaxCullingPlanes.
    void SetCameraData(const LODParameters& lod, uint32_t mask, uint64_t scenes, const Plane* planes, int32_t planeCount);
};
