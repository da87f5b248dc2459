#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/AABB.h"

// The tests that decide which scene nodes a camera or a shadow-casting light
// sees. Each is pure over its inputs and runs on job threads. A node's box is
// the entry of the bounds array at the node's index. Every kernel that filters
// an IndexList does so in place, keeping the survivors in order.

// Node shadow casting modes (flags bits 30-31).
enum NodeShadowCastingMode : uint32_t
{
    kNodeShadowCastingOff = 0,
    kNodeShadowCastingShadowsOnly = 3,
};

inline uint32_t GetNodeShadowCastingMode(const SceneNode& node)
{
    return (node.flags & kSceneNodeCastShadowsMask) >> kSceneNodeCastShadowsShift;
}

// Layer in the culling mask, a shared scene bit, a renderer, not excluded from
// culling (bit 29) and, for a node in a LOD group (slot not 0), the slot's
// active mask sharing a bit with the node's LOD mask.
bool PassesNodeFilter(const SceneNode& node, const CullingParameters& parameters, CullingLODMasks lodMasks);

// Appends, after the list's current entries, every node of [first, end) that
// is not shadows-only and passes PassesNodeFilter (with the parameters' LOD
// masks).
void CollectVisibleNodes(const CullingParameters& parameters, const SceneNode* nodes, size_t first, size_t end, IndexList& list);

// Keeps the nodes whose box is not wholly behind any culling plane.
void CullNodesByPlanes(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list);

// The per-layer far distance: spherical, a distance of 0 passes, else the
// centre must lie within the distance of the camera; planar, the box must not
// lie wholly behind the far plane's normal with the layer's distance term.
// Other modes pass.
bool PassesLayerCullDistance(const SceneNode& node, const AABB& box, const CullingParameters& parameters);

// Keeps the nodes passing PassesLayerCullDistance.
void CullNodesByLayerDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list);

struct OcclusionQuery;

// Hands the list to the occlusion module, which removes the nodes the query
// finds occluded; without a module or a query the list stays as it is.
void OcclusionCullNodes(const SceneNode* nodes, OcclusionQuery* query, IndexList& list);

// Moves the nodes whose dynamic-occludee byte is 0 to the end of `others`
// (they skip occlusion and take the plane test); the rest stay in the list.
void FilterOccludeeNodes(const SceneNode* nodes, IndexList& list, IndexList& others);

// After occlusion: keeps the nodes that are not shadows-only and pass
// PassesNodeFilter (with the parameters' LOD masks) and
// PassesLayerCullDistance.
void FilterOccludedResults(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list);

// Appends `other` to `list` (which must have room for both) and sorts the
// whole list by node index, ascending.
void MergeSortedNodeLists(IndexList& list, const IndexList& other);

// Appends the nodes of [first, end) that pass the node filter, the culling
// planes and the layer distance of the parameters' mode (shadows-only nodes
// included: this is the shadow casters' pass).
void CullNodesByPlanesAndDistance(IndexList& list, const CullingParameters& parameters, CullingLODMasks lodMasks,
                                  const SceneNode* nodes, const AABB* bounds, size_t first, size_t end);

// What the shadow-caster filters read of a light's caster culling.
struct ShadowCasterCullingContext
{
    // Leave out renderers baked into a lightmap.
    bool excludeLightmappedCasters = false;
    uint32_t casterCullingMask = 0xFFFFFFFFu;
    // The camera's own layer cull distances and how they are read.
    const float* layerCullDistances = nullptr;
    LayerCullMode layerCull = kLayerCullNone;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    // The camera's far plane; planar distances move it by distance +
    // farPlaneOffset.
    Plane farPlane{{0.0f, 0.0f, 0.0f}, 0.0f};
    float farPlaneOffset = 0.0f;
    // FilterShadowCastersInSphere.
    Vector3f sphereCenter{0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    // FilterShadowCastersInFrustum.
    Plane lightFrustumPlanes[6] = {};
};

// Casting shadows, not excluded as lightmapped, in the caster mask, and within
// the layer's cull distance (0: no limit).
bool IsShadowCasterCandidate(const ShadowCasterCullingContext& context, const SceneNode& node, const AABB& box);

void FilterShadowCasters(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullingContext& context);
// Candidates whose box comes closer to the sphere's centre than its radius.
void FilterShadowCastersInSphere(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                                 const ShadowCasterCullingContext& context);
// Candidates whose world box and whose oriented box (the renderer's local box
// under its world matrix) both pass the light frustum's six planes.
void FilterShadowCastersInFrustum(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                                  const ShadowCasterCullingContext& context);

// The box around the listed nodes' boxes; an empty list gives the empty box
// (+infinity minimum, -infinity maximum).
MinMaxAABB ComputeBoundsOfList(const AABB* bounds, const IndexList& list);

// What the shadow-volume test reads of the camera's shadow culling.
struct ShadowVolume
{
    bool useSphere = false;
    // Without the sphere: the one culling plane.
    Plane cullingPlane{{0.0f, 0.0f, 0.0f}, 0.0f};
    Vector3f sphereCenter{0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    // Squared radius of the sphere's inner part: a centre inside it passes
    // without the box test.
    float sphereInnerRadiusSqr = 0.0f;
};

bool IsInShadowVolume(const ShadowVolume& volume, const AABB& box);
