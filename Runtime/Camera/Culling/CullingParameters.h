#pragma once

#include <cstdint>

#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Vector3.h"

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

// What one cull is asked: filled by the camera, read by the culling jobs.
// Holds the fields the node kernels read, in their place in the record.
struct CullingParameters
{
    Plane cullingPlanes[kMaxCullingPlanes] = {};
    int32_t cullingPlaneCount = 0;

    uint32_t cullingMask = 0xFFFFFFFFu;
    uint64_t sceneMask = 0x8000000000000000ull;

    float layerFarCullDistances[kCullingLayerCount] = {};
    LayerCullMode layerCull = kLayerCullNone;

    // The camera position the spherical distances are measured from.
    Vector3f position{0.0f, 0.0f, 0.0f};

    // The six node sets (RendererCullList order).
    RendererCullData renderers[kRendererCullListCount];

    CullingLODMasks lodMasks = nullptr;

    CullingRangeCallback rangeCallback = nullptr;
    void* rangeCallbackUserData = nullptr;
};
