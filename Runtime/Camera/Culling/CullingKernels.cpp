/*
 * Narrows lists of scene node indices until what is left is what a camera or a shadow-casting
 * light has to draw. Some functions fill a list from an index range, and others compact, split or
 * merge it, so they can be chained on one IndexList. For occlusion, nodes that are not dynamic
 * occludees are set aside first and rejoined later by the sorted merge. For casters, one combined
 * pass gathers candidates and the per-light filters share a common candidate test. Nothing here
 * checks a list's capacity, so the caller must provide room for every index that may be appended.
 */
#include "Runtime/Camera/Culling/CullingKernels.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/OcclusionInterface.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"

namespace
{
// Renderers with a lightmap index at most this are baked into a lightmap.
constexpr uint16_t kCullingLastLightmapIndex = 0xFFFD;

bool CullingIsBoxBehindPlane(const AABB& box, const Vector3f& normal, float d)
{
    const Plane plane{normal, d};
    return !IntersectAABBPlanes(box, &plane, 1);
}

float CullingSqrDistance(const Vector3f& a, const Vector3f& b)
{
    return SqrMagnitude(a - b);
}

// Compacts the list in a single forward pass. The write position never passes the read position,
// so no unread index is overwritten: [4, 7, 9] with 7 rejected becomes [4, 9]. The predicate runs
// exactly once per index, in order, which FilterOccludeeNodes relies on because its predicate also
// appends to a second list.
template <class Keep> void CullingFilterList(IndexList& list, Keep keep)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        if (keep(index))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

bool CullingPassesPlanes(const AABB& box, const Vector4f* groupedPlanes, int paddedCount)
{
    return IntersectAABBOptimizedPlanes(box, groupedPlanes, paddedCount);
}

// The distance part of CullNodesByPlanesAndDistance for one mode.
template <int Mode> bool CullingPassesDistance(const SceneNode& node, const AABB& box, const CullingParameters& parameters)
{
    if (Mode == kLayerCullPlanar)
    {
        // The layer's entry replaces the far plane's own distance term; only the normal is taken
        // from the plane. Unlike the spherical mode, 0 is not an exemption here.
        return !CullingIsBoxBehindPlane(box, parameters.cullingPlanes[kCullingPlaneFar].normal,
                                        parameters.layerFarCullDistances[node.layer & 31]);
    }
    if (Mode == kLayerCullSpherical)
    {
        const float distance = parameters.layerFarCullDistances[node.layer & 31];
        // Comparing squares avoids a square root: with a distance of 50, a centre 40 away gives
        // 1600 <= 2500 and passes. Only the centre counts, so a large box reaching into the radius
        // from outside is still dropped.
        return distance == 0.0f || CullingSqrDistance(box.m_Center, parameters.position) <= distance * distance;
    }
    return true;
}

// One of the nine forms: plane groups 1, 2 or any, by distance mode.
template <int Groups, int Mode>
void CullingPlanesAndDistanceRange(IndexList& list, const CullingParameters& parameters, CullingLODMasks lodMasks,
                                   const SceneNode* nodes, const AABB* bounds, size_t first, size_t end,
                                   const Vector4f* groupedPlanes, int paddedCount)
{
    // For one or two groups the count becomes a compile-time constant. A padded count of 0 has to
    // stay 0, or the test would read plane groups that were never filled.
    const int count = Groups > 0 && paddedCount > 0 ? Groups * kPlanesPerGroup : paddedCount;
    for (size_t i = first; i < end; ++i)
    {
        const SceneNode& node = nodes[i];
        if (!PassesNodeFilter(node, parameters, lodMasks))
            continue;
        if (!CullingPassesPlanes(bounds[i], groupedPlanes, count))
            continue;
        if (!CullingPassesDistance<Mode>(node, bounds[i], parameters))
            continue;
        // Indices are appended in ascending order after whatever the list already holds.
        list.indices[list.size++] = static_cast<int32_t>(i);
    }
}

template <int Groups>
void CullingPlanesAndDistanceByMode(IndexList& list, const CullingParameters& parameters, CullingLODMasks lodMasks,
                                    const SceneNode* nodes, const AABB* bounds, size_t first, size_t end,
                                    const Vector4f* groupedPlanes, int paddedCount)
{
    // The mode is turned into a template argument once per range, so the node loop does not have
    // to look at it again. An unknown mode runs without a distance test, as in
    // PassesLayerCullDistance.
    switch (parameters.layerCull)
    {
        case kLayerCullPlanar:
            CullingPlanesAndDistanceRange<Groups, kLayerCullPlanar>(list, parameters, lodMasks, nodes, bounds, first, end,
                                                                    groupedPlanes, paddedCount);
            break;
        case kLayerCullSpherical:
            CullingPlanesAndDistanceRange<Groups, kLayerCullSpherical>(list, parameters, lodMasks, nodes, bounds, first, end,
                                                                       groupedPlanes, paddedCount);
            break;
        default:
            CullingPlanesAndDistanceRange<Groups, kLayerCullNone>(list, parameters, lodMasks, nodes, bounds, first, end,
                                                                  groupedPlanes, paddedCount);
            break;
    }
}

bool CullingIsLightmapped(const BaseRenderer& renderer)
{
    const RendererData& data = renderer.GetRendererData();
    // Either index is enough: a renderer without a baked lightmap but with dynamic lightmap index
    // 3 counts as lightmapped.
    return data.lightmapIndex <= kCullingLastLightmapIndex || data.dynamicLightmapIndex <= kCullingLastLightmapIndex;
}

// The oriented box (local box under the matrix) wholly behind a world plane:
// the plane is taken into the box's space, where the test is exact.
bool CullingIsOrientedBoxBehindPlane(const AABB& localBox, const Matrix4x4f& matrix, const Plane& plane)
{
    // Substituting world = M * local + t into n . world + d gives (transposed M * n) . local + (n
    // . t + d). For a box moved by (0, 5, 0) and a plane with normal (0, 1, 0) and d = -2, the
    // local term is 5 - 2 = 3. Under scale the local normal is not unit length, but the sign of
    // the result still matches the world plane.
    const Vector3f& n = plane.normal;
    Vector3f localNormal;
    for (int column = 0; column < 3; ++column)
        localNormal[column] = n.x * matrix.Get(0, column) + n.y * matrix.Get(1, column) + n.z * matrix.Get(2, column);
    const Vector3f translation(matrix.Get(0, 3), matrix.Get(1, 3), matrix.Get(2, 3));
    return CullingIsBoxBehindPlane(localBox, localNormal, Dot(n, translation) + plane.d);
}
} // namespace

bool PassesNodeFilter(const SceneNode& node, const CullingParameters& parameters, CullingLODMasks lodMasks)
{
    // Masking the layer to 0-31 keeps the shift within the 32-bit mask.
    if (((1u << (node.layer & 31)) & parameters.cullingMask) == 0)
        return false;
    if ((static_cast<uint64_t>(node.loadedScene) & parameters.sceneMask) == 0)
        return false;
    if (node.renderer == nullptr)
        return false;
    if ((node.flags & kSceneNodeRemovalPending) != 0)
        return false;
    // The slot is used unshifted as an index into the group's mask bytes. Slot 0 means no LOD
    // group, and such a node never touches the LOD table.
    const uint32_t lodSlot = node.flags & kSceneNodeLODGroupMask;
    if (lodSlot != 0)
    {
        // A grouped node is hidden when there is no table, or when its group has no entry in it.
        // Both are checked before the slot's byte is read.
        if (lodMasks == nullptr || lodMasks[node.lodDataIndex] == nullptr)
            return false;
        // An active byte of 0b011 shows a node with LOD mask 0b010 and hides one with 0b100; an
        // active byte of 0 hides the whole slot.
        if ((lodMasks[node.lodDataIndex][lodSlot] & node.lodMask) == 0)
            return false;
    }
    return true;
}

void CollectVisibleNodes(const CullingParameters& parameters, const SceneNode* nodes, size_t first, size_t end, IndexList& list)
{
    for (size_t i = first; i < end; ++i)
    {
        const SceneNode& node = nodes[i];
        if (GetNodeShadowCastingMode(node) == kNodeShadowCastingShadowsOnly)
            continue;
        if (PassesNodeFilter(node, parameters, parameters.lodMasks))
            list.indices[list.size++] = static_cast<int32_t>(i);
    }
}

void CullNodesByPlanes(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    (void)nodes;
    // The plane count is rounded up to whole groups of four vectors each, so ten planes in groups
    // of four would take 3 groups, or 12 vectors. The size holds only while cullingPlaneCount
    // stays within kMaxCullingPlanes, which SetCameraData ensures by clamping.
    Vector4f groupedPlanes[(kMaxCullingPlanes + kPlanesPerGroup - 1) / kPlanesPerGroup * 4];
    const int paddedCount = PrepareOptimizedPlanes(parameters.cullingPlanes, parameters.cullingPlaneCount, groupedPlanes);
    CullingFilterList(list, [&](int32_t index) { return CullingPassesPlanes(bounds[index], groupedPlanes, paddedCount); });
}

bool PassesLayerCullDistance(const SceneNode& node, const AABB& box, const CullingParameters& parameters)
{
    switch (parameters.layerCull)
    {
        case kLayerCullPlanar:
            return CullingPassesDistance<kLayerCullPlanar>(node, box, parameters);
        case kLayerCullSpherical:
            return CullingPassesDistance<kLayerCullSpherical>(node, box, parameters);
        default:
            return true;
    }
}

void CullNodesByLayerDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    // Without a distance mode every node would pass, so the list is left untouched and the loop is
    // skipped.
    if (parameters.layerCull != kLayerCullPlanar && parameters.layerCull != kLayerCullSpherical)
        return;
    CullingFilterList(list, [&](int32_t index) { return PassesLayerCullDistance(nodes[index], bounds[index], parameters); });
}

void OcclusionCullNodes(const SceneNode* nodes, OcclusionQuery* query, IndexList& list)
{
    IOcclusion* occlusion = GetOcclusionInterface();
    if (occlusion != nullptr && query != nullptr)
        occlusion->CullNodes(query, nodes, list);
}

void FilterOccludeeNodes(const SceneNode* nodes, IndexList& list, IndexList& others)
{
    // The predicate moves rejected nodes as it goes: [2, 5, 8] with 5 not an occludee leaves [2,
    // 8] and appends 5 to the other list. MergeSortedNodeLists can later restore [2, 5, 8].
    CullingFilterList(list, [&](int32_t index) {
        if (nodes[index].dynamicOccludee != 0)
            return true;
        others.indices[others.size++] = index;
        return false;
    });
}

void FilterOccludedResults(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    // Repeats the rejections of CollectVisibleNodes and adds the layer distance. No culling plane
    // is tested here.
    CullingFilterList(list, [&](int32_t index) {
        const SceneNode& node = nodes[index];
        return GetNodeShadowCastingMode(node) != kNodeShadowCastingShadowsOnly && PassesNodeFilter(node, parameters, parameters.lodMasks) &&
               PassesLayerCullDistance(node, bounds[index], parameters);
    });
}

void MergeSortedNodeLists(IndexList& list, const IndexList& other)
{
    // Returning early also skips the sort, so the list keeps the order it came with.
    if (other.size <= 0)
        return;
    std::copy(other.indices, other.indices + other.size, list.indices + list.size);
    list.size += other.size;
    std::sort(list.indices, list.indices + list.size);
}

void CullNodesByPlanesAndDistance(IndexList& list, const CullingParameters& parameters, CullingLODMasks lodMasks,
                                  const SceneNode* nodes, const AABB* bounds, size_t first, size_t end)
{
    Vector4f groupedPlanes[(kMaxCullingPlanes + kPlanesPerGroup - 1) / kPlanesPerGroup * 4];
    const int paddedCount = PrepareOptimizedPlanes(parameters.cullingPlanes, parameters.cullingPlaneCount, groupedPlanes);
    // Picks the form by the number of plane groups: with groups of four, six planes pad to 8 and
    // use the two-group form, while ten pad to 12 and use the general one.
    if (paddedCount <= kPlanesPerGroup)
        CullingPlanesAndDistanceByMode<1>(list, parameters, lodMasks, nodes, bounds, first, end, groupedPlanes, paddedCount);
    else if (paddedCount <= 2 * kPlanesPerGroup)
        CullingPlanesAndDistanceByMode<2>(list, parameters, lodMasks, nodes, bounds, first, end, groupedPlanes, paddedCount);
    else
        CullingPlanesAndDistanceByMode<0>(list, parameters, lodMasks, nodes, bounds, first, end, groupedPlanes, paddedCount);
}

bool IsShadowCasterCandidate(const ShadowCasterCullingContext& context, const SceneNode& node, const AABB& box)
{
    if (GetNodeShadowCastingMode(node) == kNodeShadowCastingOff)
        return false;
    // A node without a renderer casts nothing.
    if (node.renderer == nullptr)
        return false;
    // Reads through the renderer pointer, so it must come after the null check.
    if (context.excludeLightmappedCasters && CullingIsLightmapped(*node.renderer))
        return false;
    const uint32_t layer = static_cast<uint32_t>(node.layer) & 31;
    if (((1u << layer) & context.casterCullingMask) == 0)
        return false;
    const float distance = context.layerCullDistances != nullptr ? context.layerCullDistances[layer] : 0.0f;
    // Zero, or a missing distance table, means no limit in both modes. The planar test in
    // CullingPassesDistance has no such exemption.
    if (distance == 0.0f)
        return true;
    if (context.layerCull == kLayerCullSpherical)
        return CullingSqrDistance(box.m_Center, context.cameraPosition) <= distance * distance;
    // The sum is the plane's whole distance term; farPlane's own distance is not read. With normal
    // (0, 0, -1), a distance of 100 and an offset of 0, a box is dropped only when all of it lies
    // beyond z = 100.
    if (context.layerCull == kLayerCullPlanar)
        return !CullingIsBoxBehindPlane(box, context.farPlane.normal, distance + context.farPlaneOffset);
    return true;
}

void FilterShadowCasters(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullingContext& context)
{
    CullingFilterList(list, [&](int32_t index) { return IsShadowCasterCandidate(context, nodes[index], bounds[index]); });
}

void FilterShadowCastersInSphere(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                                 const ShadowCasterCullingContext& context)
{
    CullingFilterList(list, [&](int32_t index) {
        return IsShadowCasterCandidate(context, nodes[index], bounds[index]) &&
               IntersectSphereAABB(context.sphereCenter, context.sphereRadius, bounds[index]);
    });
}

void FilterShadowCastersInFrustum(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                                  const ShadowCasterCullingContext& context)
{
    // Room for two groups of four vectors, enough for the six light planes.
    Vector4f groupedPlanes[2 * 4];
    const int paddedCount = PrepareOptimizedPlanes(context.lightFrustumPlanes, 6, groupedPlanes);
    CullingFilterList(list, [&](int32_t index) {
        const SceneNode& node = nodes[index];
        if (!IsShadowCasterCandidate(context, node, bounds[index]))
            return false;
        // The grouped world-box test comes first because it is cheaper than moving six planes into
        // the box's space for each node.
        if (!IntersectAABBOptimizedPlanes(bounds[index], groupedPlanes, paddedCount))
            return false;
        // The oriented box is tighter than the world box. A rod with half extents (10, 0.1, 0.1)
        // turned 45 degrees about z fills a world box of about 7.1 by 7.1 whose corners are mostly
        // empty, and a plane cutting only such a corner is caught here. The candidate test has
        // already ruled out a null renderer.
        const TransformInfo& info = node.renderer->GetTransformInfo();
        for (const Plane& plane : context.lightFrustumPlanes)
        {
            if (CullingIsOrientedBoxBehindPlane(info.localAABB, info.worldMatrix, plane))
                return false;
        }
        return true;
    });
}

MinMaxAABB ComputeBoundsOfList(const AABB* bounds, const IndexList& list)
{
    MinMaxAABB result;
    for (int32_t i = 0; i < list.size; ++i)
        result.Encapsulate(bounds[list.indices[i]]);
    return result;
}

bool IsInShadowVolume(const ShadowVolume& volume, const AABB& box)
{
    if (!volume.useSphere)
        return !CullingIsBoxBehindPlane(box, volume.cullingPlane.normal, volume.cullingPlane.d);
    // The inner radius is stored squared: with 25, a centre 4 away gives 16 and passes at once. A
    // centre exactly on the inner radius goes on to the box test against the outer sphere.
    if (CullingSqrDistance(box.m_Center, volume.sphereCenter) < volume.sphereInnerRadiusSqr)
        return true;
    return IntersectSphereAABB(volume.sphereCenter, volume.sphereRadius, box);
}
