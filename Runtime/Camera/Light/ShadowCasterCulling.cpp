/*
 * Works out which renderers can cast shadows into a camera's view, and which cascades or cube
 * faces each caster reaches. SetupShadowCullData condenses the camera into a block, and
 * CalculateShadowCasterCullingPlanes turns that block's planes and a light into a volume that
 * stays open towards the light. ScheduleLightCasterCulling stores the planes in the light's record
 * and starts range jobs that write survivors into the record's lists, one combine job per node
 * set, and a finish job. Lists and bounds may be read only once the record's casterCullingFence
 * has completed. The mask functions then sort finished casters.
 */
#include "Runtime/Camera/Light/ShadowCasterCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingKernels.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightQueries.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Caster filters of a light's culling jobs.
enum ShadowCasterFilter : int32_t
{
    // No test against the light's own volume: used for directional lights, and for spot and point
    // lights when local filters are off.
    kShadowCasterFilterCandidates = 0,
    kShadowCasterFilterSpotFrustum = 1,
    kShadowCasterFilterPointSphere = 2,
};

// |n . L| at most this: the plane is taken as parallel to the light.
constexpr float kShadowPlaneSignificance = 0.01f;
constexpr float kShadowSphereFactor = 0.4f;
// Large enough to leave everything inside, yet its square, 1e30, still fits a float when the
// squared radius is stored.
constexpr float kShadowUnusedSphereRadius = 1e15f;
constexpr float kShadowSpotNear = 0.0001f;

// The clip-space direction of each camera plane, by CullingPlaneIndex.
const Vector3f kShadowPlaneDirections[6] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f},  {0.0f, -1.0f, 0.0f},
                                            {0.0f, 1.0f, 0.0f},  {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}};
// The side planes as the silhouette walk visits them: left, bottom, right,
// top, each next to the one before.
const int kShadowSideCycle[4] = {kCullingPlaneLeft, kCullingPlaneBottom, kCullingPlaneRight, kCullingPlaneTop};

// A null skip array means that no plane is skipped.
bool ShadowPlaneSkipped(const uint8_t* skip, int plane)
{
    return skip != nullptr && skip[plane] != 0;
}

// Unprojects a clip-space corner. In perspective the corner then slides along its ray from the
// camera, so a far fraction of 0.05 brings a corner at depth 1000 to depth 50. Orthographic edges
// don't meet at the camera position, so their corners come back unscaled.
Vector3f ShadowEdgeCorner(bool orthographic, const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition, const Vector3f& clip,
                          float nearFraction, float farFraction)
{
    const Vector4f p = clipToWorld.MultiplyVector4(Vector4f(clip, 1.0f));
    Vector3f world(0.0f, 0.0f, 0.0f);
    if (p.w != 0.0f)
        world = Vector3f(p.x / p.w, p.y / p.w, p.z / p.w);
    if (orthographic)
        return world;
    const float fraction = clip.z < 0.0f ? nearFraction : farFraction;
    return cameraPosition + (world - cameraPosition) * fraction;
}

// ---- caster culling jobs ----------------------------------------------------

struct ShadowCasterLightJobs;

// One node set of one light: its ranges, each range's kept count and box.
struct ShadowCasterListJobs
{
    ShadowCasterLightJobs* light;
    int32_t set;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount;
    // Slot r is written by range job r alone and read by the combine job after all ranges are
    // done, so the counts and boxes need no lock.
    int32_t rangeCounts[kMaxJobRanges];
    MinMaxAABB rangeBounds[kMaxJobRanges];
    JobFence fence;
};

// One light's caster culling ("TempJobAlloc"), freed by its last job.
struct ShadowCasterLightJobs
{
    // Points into the cull's shadowedLights, so that array must not be resized until the light's
    // fence has completed.
    ShadowedLightCullRecord* record;
    RendererCullData sets[kRendererCullListCount];
    ShadowCasterCullingContext context;
    int32_t filter;
    uint8_t keepBounds;
    ShadowCasterListJobs lists[kRendererCullListCount];
};

void ShadowCasterRangeJob(void* userData, unsigned rangeIndex)
{
    ShadowCasterListJobs& list = *static_cast<ShadowCasterListJobs*>(userData);
    ShadowCasterLightJobs& light = *list.light;
    const RendererCullData& set = light.sets[list.set];
    const JobRange& range = list.ranges[rangeIndex];
    // The slice is a window on the record's shared index array. Each range writes only inside its
    // own [start, start + count), so the range jobs of a set can run at the same time without
    // overlapping.
    IndexList slice;
    slice.indices = light.record->casterLists[list.set].indices + range.start;
    slice.reservedSize = range.count;
    const CullingParameters& parameters = light.record->cullingParameters;
    CullNodesByPlanesAndDistance(slice, parameters, parameters.lodMasks, set.nodes, set.bounds, static_cast<size_t>(range.start),
                                 static_cast<size_t>(range.start + range.count));
    // The plane and distance cull has to come first, as it fills the slice with node indices that
    // the filters then thin out.
    switch (light.filter)
    {
    case kShadowCasterFilterSpotFrustum:
        FilterShadowCastersInFrustum(slice, set.nodes, set.bounds, light.context);
        break;
    case kShadowCasterFilterPointSphere:
        FilterShadowCastersInSphere(slice, set.nodes, set.bounds, light.context);
        break;
    default:
        FilterShadowCasters(slice, set.nodes, set.bounds, light.context);
        break;
    }
    // Taken after filtering, because the combine job moves exactly this many entries.
    list.rangeCounts[rangeIndex] = slice.size;
    if (light.keepBounds != 0)
        list.rangeBounds[rangeIndex] = ComputeBoundsOfList(set.bounds, slice);
}

void MergeShadowBounds(MinMaxAABB& into, const MinMaxAABB& box)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        into.m_Min[axis] = std::min(into.m_Min[axis], box.m_Min[axis]);
        into.m_Max[axis] = std::max(into.m_Max[axis], box.m_Max[axis]);
    }
}

void ShadowCasterCombineJob(void* userData)
{
    ShadowCasterListJobs& list = *static_cast<ShadowCasterListJobs*>(userData);
    ShadowCasterLightJobs& light = *list.light;
    IndexList& output = light.record->casterLists[list.set];
    // Ranges lie in order, so moving each range's output down never
    // overtakes entries not yet moved.
    int32_t count = 0;
    for (int32_t r = 0; r < list.rangeCount; ++r)
    {
        // With ranges starting at 0 and 16 that kept 5 and 7 casters, the second range's entries
        // 16 to 22 move to 5 to 11 and the list ends with size 12. A first range already at 0 is
        // not copied.
        const int32_t start = list.ranges[r].start;
        if (start != count)
            std::copy(output.indices + start, output.indices + start + list.rangeCounts[r], output.indices + count);
        count += list.rangeCounts[r];
    }
    output.size = count;
    if (light.keepBounds == 0)
        return;
    // Each combine job touches only its own set's box. Merging across sets would race here, so it
    // is left to the finish job, which runs after all the combine jobs.
    MinMaxAABB& bounds = light.record->casterListBounds[list.set];
    for (int32_t r = 0; r < list.rangeCount; ++r)
        MergeShadowBounds(bounds, list.rangeBounds[r]);
}

// Runs behind the fence that readers wait on, so the merged casterBounds is complete when they get
// it. The light's job block must outlive every range and combine job, which is why it is destroyed
// here and not by the scheduling code.
void ShadowCasterLightFinishJob(void* userData)
{
    ShadowCasterLightJobs* light = static_cast<ShadowCasterLightJobs*>(userData);
    if (light->keepBounds != 0)
    {
        ShadowedLightCullRecord& record = *light->record;
        for (const MinMaxAABB& box : record.casterListBounds)
            MergeShadowBounds(record.casterBounds, box);
    }
    light->~ShadowCasterLightJobs();
    VELTO_FREE(kMemTempJobAlloc, light);
}

// The spot light's projection frustum, near 0.0001, far its range.
void FillSpotLightFrustumPlanes(const LightRenderData& light, Plane* planes)
{
    // The light looks along its local +Z while the projection expects a view down -Z. Negating the
    // third row of the matrix turns the axis round; without it the frustum would open behind the
    // light.
    Matrix4x4f view = light.worldToLocalNoScale;
    for (int column = 0; column < 4; ++column)
        view.Get(2, column) = -view.Get(2, column);
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light.cotanHalfSpotAngle, kShadowSpotNear, light.range);
    FrustumPlane frustum[kFrustumPlaneCount];
    ExtractProjectionPlanes(projection * view, frustum);
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        planes[i] = Plane{frustum[i].normal, frustum[i].distance};
}

bool AnyRenderers(const CullingParameters& parameters)
{
    int32_t sets = 0;
    for (const RendererCullData& set : parameters.renderers)
        if (set.rendererCount != 0)
            ++sets;
    return sets != 0;
}

// Bounds one light's casters and schedules its jobs. A record whose visible light index is out of
// range, or whose light is null, is left untouched. The node and bounds arrays of the camera's
// renderer sets are used by the jobs, so they must stay in place until the fence completes.
void ScheduleLightCasterCulling(CullResults& results, const ShadowCullData& block, ShadowedLightCullRecord& record, bool localFilters)
{
    const CullingParameters& camera = results.parameters;
    if (record.visibleLightIndex < 0 || static_cast<size_t>(record.visibleLightIndex) >= results.visibleLights.size())
        return;
    const VisibleLight& visible = results.visibleLights[static_cast<size_t>(record.visibleLightIndex)];
    const LightRenderData* light = visible.lightData;
    if (light == nullptr)
        return;

    // The light's parameters: the camera's, seen from the block's culling
    // camera, bounded by the caster planes.
    const int32_t kind = light->type;
    // A unit direction for directional lights and a world position for all others. The plane
    // functions read the same argument either way and tell the two apart by the light kind alone.
    const Vector3f lightVector =
        kind == kLightDirectional ? Normalize(light->localToWorldNoScale.GetAxisZ()) : light->localToWorldNoScale.GetPosition();
    // Pulls the far corners in to the shadow distance when the block's matrix reaches further.
    // With a shadow distance of 50 and a matrix that ends at 1000 the fraction is 0.05; when both
    // are equal it is 1 and the corners stay where they are.
    const float farFraction = block.projectionShadowDistance > 0.0f ? block.shadowDistance / block.projectionShadowDistance : 1.0f;
    Plane planes[kMaxCullingPlanes];
    const int planeCount = CalculateShadowCasterCullingPlanes(block.orthographic != 0, block.shadowCullingPlanes, block.shadowClipToWorld,
                                                              block.cameraPosition, kind, lightVector, planes, nullptr, 1.0f, farFraction);
    // The whole copy has to precede the three overrides below, or it would put the camera's own
    // matrix, position and planes back.
    record.cullingParameters = camera;
    record.cullingParameters.worldToClipMatrix = block.worldToClipMatrix;
    record.cullingParameters.position = block.cameraPosition;
    record.cullingParameters.SetCameraData(camera.lodParameters, camera.cullingMask, camera.sceneMask, planes, planeCount);

    size_t sizes[kRendererCullListCount];
    // Each list gets room for every renderer of its set. The range jobs write at their own start
    // offsets, so even when few casters survive, the full length is in use until the combine job
    // has run.
    for (int set = 0; set < kRendererCullListCount; ++set)
        sizes[set] = camera.renderers[set].rendererCount;
    AllocateShadowCasterLists(record, sizes);
    // Boxes are reset before any job starts, since the jobs only ever grow them by merging. A set
    // without renderers gets no job, and its box is still merged by the finish job.
    for (MinMaxAABB& box : record.casterListBounds)
        box.Init();
    record.casterBounds.Init();
    if (!AnyRenderers(camera))
    {
        record.casterCullingFence.Clear();
        return;
    }

    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCasterLightJobs), alignof(ShadowCasterLightJobs));
    ShadowCasterLightJobs* jobs = new (memory) ShadowCasterLightJobs();
    jobs->record = &record;
    for (int set = 0; set < kRendererCullListCount; ++set)
        jobs->sets[set] = camera.renderers[set];
    jobs->keepBounds = camera.casterBounds;
    ShadowCasterCullingContext& context = jobs->context;
    context.excludeLightmappedCasters = LightExcludesLightmappedCasters(*light, camera.shadowMask != 0);
    context.casterCullingMask = light->cullingMask;
    context.layerCullDistances = camera.layerFarCullDistances;
    context.layerCull = camera.layerCull;
    // Layer distances and the far plane are measured from the cull's own camera parameters,
    // whereas the record's cullingParameters.position was taken from the block.
    context.cameraPosition = camera.position;
    context.farPlane = camera.cullingPlanes[kCullingPlaneFar];
    context.farPlaneOffset = 0.0f;
    jobs->filter = kShadowCasterFilterCandidates;
    if (localFilters && kind == kLightSpot)
    {
        jobs->filter = kShadowCasterFilterSpotFrustum;
        FillSpotLightFrustumPlanes(*light, context.lightFrustumPlanes);
    }
    else if (localFilters && kind == kLightPoint)
    {
        jobs->filter = kShadowCasterFilterPointSphere;
        // For a point light lightVector holds the position, so it can serve as the sphere's
        // centre.
        context.sphereCenter = lightVector;
        context.sphereRadius = light->range;
    }

    // Every list's records exist before the first job runs.
    for (int set = 0; set < kRendererCullListCount; ++set)
    {
        ShadowCasterListJobs& list = jobs->lists[set];
        list.light = jobs;
        list.set = set;
        list.rangeCount = 0;
        const int32_t count = static_cast<int32_t>(jobs->sets[set].rendererCount);
        if (count > 0)
            list.rangeCount = SplitIntoJobRanges(list.ranges, count, kShadowCasterCullingMinimumPerJob);
        // All slots are reset, not just the rangeCount in use, so that merging starts from fresh
        // counts and boxes.
        for (int32_t r = 0; r < kMaxJobRanges; ++r)
        {
            list.rangeCounts[r] = 0;
            list.rangeBounds[r].Init();
        }
    }
    JobFence fences[kRendererCullListCount];
    int fenceCount = 0;
    for (ShadowCasterListJobs& list : jobs->lists)
    {
        // An empty set schedules nothing and adds no fence. The check for renderers above ensures
        // that at least one set gets this far.
        if (list.rangeCount == 0)
            continue;
        ScheduleJobForEach(list.fence, &ShadowCasterRangeJob, &list, list.ranges, &ShadowCasterCombineJob);
        fences[fenceCount++] = list.fence;
    }
    const JobFence combined = CombineJobFences(fences, fenceCount);
    // Scheduled even when no bounds are wanted, because this job also frees the block. From here
    // on jobs may already be gone and must not be touched.
    ScheduleJobDepends(record.casterCullingFence, &ShadowCasterLightFinishJob, jobs, combined);
}

// Clamps the requested lights to those that exist: a first of -2 with a count of 5 gives an end of
// 3 and culls lights 0, 1 and 2. When the rendering path is 0, the cull has no shadow block or no
// set has renderers, the records are left as they were.
void ScheduleCasterCullingRange(CullResults& results, int32_t first, int32_t count, bool localFilters)
{
    if (count <= 0 || results.parameters.renderingPath == 0 || results.shadowCullData == nullptr)
        return;
    if (!AnyRenderers(results.parameters))
        return;
    const int32_t end = std::min<int32_t>(first + count, static_cast<int32_t>(results.shadowedLights.size()));
    for (int32_t index = std::max(0, first); index < end; ++index)
        ScheduleLightCasterCulling(results, *results.shadowCullData, results.shadowedLights[static_cast<size_t>(index)], localFilters);
}

// Squared distance from p to the segment [a, b].
float ShadowSqrDistanceToSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f ab = b - a;
    const float length = SqrMagnitude(ab);
    // A segment of length zero, as when a caster's ray has no reach, gives t = 0 and so the
    // distance to a, without dividing by zero.
    float t = length > 0.0f ? Dot(p - a, ab) / length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return SqrMagnitude(p - (a + ab * t));
}

// How far a ray from the point along the direction runs before it leaves
// the planes (0 when it starts outside one it moves away from).
float ShadowRayExitDistance(const Plane* planes, int count, const Vector3f& point, const Vector3f& direction)
{
    float exit = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
    {
        const float along = Dot(planes[i].normal, direction);
        // Only planes the ray moves out through can end it. For a plane with normal (0, 1, 0) and
        // d = 0, a point at height 5 and direction (0, -1, 0), along is -1 and the ray exits after
        // 5.
        if (along >= 0.0f)
            continue;
        exit = std::min(exit, std::max(0.0f, planes[i].GetDistanceToPoint(point) / -along));
    }
    // If no plane opposes the ray, exit is still infinite. Returning 0 keeps the caller's end
    // point finite.
    return std::isfinite(exit) ? exit : 0.0f;
}
} // namespace

void SetupShadowCullData(const ScriptableCullingParameters& camera, InstanceID replacementShader, int32_t replacementTag,
                         const CullingParameters* sceneParameters, bool stableFit, ShadowCullData& out, float shadowDistance)
{
    // The reset matters because some fields are written only on certain paths, such as the stereo
    // matrices, and would otherwise keep values from an earlier setup.
    out = ShadowCullData();
    out.worldToClipMatrix = camera.worldToClipMatrix;
    out.cameraMatrix = camera.cameraToWorldMatrix;
    out.worldToCameraMatrix = camera.worldToCameraMatrix;
    out.projectionMatrix = camera.projectionMatrix;
    out.cullingViewMatrix = camera.cullingViewMatrix;
    out.stereo = camera.stereo;
    if (camera.stereo != 0)
    {
        out.stereoWorldToClip[0] = camera.stereoWorldToClip[0];
        out.stereoWorldToClip[1] = camera.stereoWorldToClip[1];
    }
    out.cameraPosition = camera.position;
    out.viewDirection = camera.viewDirection;
    out.cameraVelocity = camera.velocity;
    out.cameraEulerAngles = camera.eulerAngles;
    out.orthographic = camera.orthographic;
    out.orthographicSize = camera.orthographicSize;
    out.fieldOfView = camera.fieldOfView;
    out.aspect = camera.aspect;
    out.nearClip = camera.nearClip;
    out.farClip = camera.farClip;
    out.farPlaneWidth = camera.farPlaneWidth;
    out.pixelWidth = camera.pixelWidth;
    out.pixelHeight = camera.pixelHeight;
    out.cullingMask = camera.cullingMask;
    for (int i = 0; i < kCameraCullingPlaneCount; ++i)
    {
        out.cameraCullingPlanes[i] = camera.cullingPlanes[i];
        out.shadowCullingPlanes[i] = camera.shadowCullingPlanes[i];
    }
    out.farPlaneDistance = camera.baseFarDistance + camera.farClip;
    out.cascades = camera.cascades;
    out.fullScreenLights = camera.fullScreenLights;
    out.cameraFlag = camera.cameraFlag;
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    // Only the pointer is kept, so the scene parameters must live as long as the block is used.
    out.sceneCullingParameters = sceneParameters;
    out.shadowDistance = shadowDistance;

    // shadowClipToWorld and projectionShadowDistance have to be set as a pair: the second tells
    // how far the first matrix reaches, and ScheduleLightCasterCulling divides by it. A custom
    // culling projection gets a matrix that ends at the shadow distance; otherwise the camera's
    // matrix, which ends at the far clip, is used.
    if (camera.customCullingProjection != 0)
    {
        Matrix4x4f projection;
        if (camera.orthographic != 0)
        {
            const float height = camera.orthographicSize;
            const float width = height * camera.aspect;
            projection.SetOrtho(-width, width, -height, height, camera.nearClip, shadowDistance);
        }
        else
            projection.SetPerspective(camera.fieldOfView, camera.aspect, camera.nearClip, shadowDistance);
        Matrix4x4f::InvertFull(projection * camera.cullingViewMatrix, out.shadowClipToWorld);
        out.projectionShadowDistance = shadowDistance;
    }
    else
    {
        out.shadowClipToWorld = camera.clipToWorldMatrix;
        out.projectionShadowDistance = camera.farClip;
    }

    if (stableFit)
    {
        // Centre offset and radius add up to the shadow distance, so the sphere reaches exactly
        // that far along the view direction. In perspective at 60 degrees and a distance of 100
        // the factor is 0.4 * (1 - 60 / 180), about 0.267: the centre lies 26.7 ahead and the
        // radius is 73.3.
        const float factor = ComputeShadowSphereFactor(camera.orthographic != 0, camera.fieldOfView);
        const Vector3f center = camera.position + camera.viewDirection * (factor * shadowDistance);
        const float radius = (1.0f - factor) * shadowDistance;
        out.shadowCullingSphere = Vector4f(center.x, center.y, center.z, radius);
        out.useShadowCullingSphere = 1;
    }
    else
    {
        out.shadowCullingSphere = Vector4f(0.0f, 0.0f, 0.0f, kShadowUnusedSphereRadius);
        out.useShadowCullingSphere = 0;
    }
    out.shadowCullingSphereRadiusSqr = out.shadowCullingSphere.w * out.shadowCullingSphere.w;
}

// A wider field of view moves the sphere's centre back towards the camera and enlarges its radius.
// Orthographic cameras use the factor unchanged, and the clamp keeps the result between 0 and 0.4.
float ComputeShadowSphereFactor(bool orthographic, float fieldOfView)
{
    if (orthographic)
        return kShadowSphereFactor;
    return kShadowSphereFactor * std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f);
}

void ComputeShadowFadeParams(float cameraFarClip, Vector4f& out, float strength, float fadeBaseDistance, float shadowDistance)
{
    out.x = 1.0f - strength;
    if (shadowDistance > 0.0f)
    {
        out.y = cameraFarClip / fadeBaseDistance;
        // z and w form a ramp, distance * z + w, over the last fifth of the base distance. With
        // both distances at 100 it starts at 80, z is 0.05 and w is -4, which gives 0 at 80 and 1
        // at 100.
        const float start = shadowDistance - 0.2f * fadeBaseDistance;
        out.z = 1.0f / (shadowDistance - start);
        out.w = -start * out.z;
    }
    else
    {
        // Without a shadow distance the ramp is 1 at every distance, and the division by a
        // zero-length fade is avoided.
        out.y = std::numeric_limits<float>::infinity();
        out.z = 0.0f;
        out.w = 1.0f;
    }
}

void GetShadowCullSphere(const ShadowCullData& block, Vector4f& sphere, float& shadowDistance, float& radius)
{
    const Vector4f& stored = block.shadowCullingSphere;
    const bool used = block.useShadowCullingSphere != 0;
    // Here w is a flag for whether the sphere applies, not its radius. The radius is returned on
    // its own, and falls back to the shadow distance so that the huge placeholder radius never
    // gets out.
    sphere = Vector4f(stored.x, stored.y, stored.z, used ? 1.0f : 0.0f);
    shadowDistance = block.shadowDistance;
    radius = used ? stored.w : block.shadowDistance;
}

// Builds the plane through the camera frustum's edge between planes a and b that also contains the
// light's direction or position. Returns false and leaves out untouched when edge and light span
// no plane, for example when a directional light runs along the edge.
bool MakeEdgeCullingPlane(bool orthographic, const Plane* cameraPlanes, const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                          int32_t lightKind, const Vector3f& lightVector, int a, int b, int c, float nearFraction, float farFraction,
                          Plane& out)
{
    // The edge's clip-space midpoint is the sum of two plane directions, and c steps to its two
    // ends. Left, bottom and far give (-1, -1, 0) and the corners (-1, -1, 1) and (-1, -1, -1). So
    // c must lie on an axis that neither a nor b uses.
    const Vector3f edge = kShadowPlaneDirections[a] + kShadowPlaneDirections[b];
    const Vector3f p0 =
        ShadowEdgeCorner(orthographic, clipToWorld, cameraPosition, edge + kShadowPlaneDirections[c], nearFraction, farFraction);
    const Vector3f p1 =
        ShadowEdgeCorner(orthographic, clipToWorld, cameraPosition, edge - kShadowPlaneDirections[c], nearFraction, farFraction);
    Vector3f normal;
    if (lightKind == kLightDirectional)
    {
        Vector3f direction = p1 - p0;
        const float length = Magnitude(direction);
        direction = length < 0.00001f ? Vector3f(0.0f, 0.0f, 0.0f) : direction / length;
        normal = Cross(direction, lightVector);
        const float crossLength = Magnitude(normal);
        if (crossLength < 0.001f)
            return false;
        normal = normal / crossLength;
    }
    else
    {
        normal = Cross(p1 - p0, lightVector - p0);
        const float length = Magnitude(normal);
        if (length < 0.00001f)
            return false;
        normal = normal / length;
    }
    float d = -Dot(normal, p0);
    // The cross product's sign depends on the order of the corners. Comparing it with the two
    // camera normals makes the plane face inwards like them; normal and d must flip together, or
    // the plane would move.
    if (Dot(normal, cameraPlanes[a].normal + cameraPlanes[b].normal) < 0.0f)
    {
        normal = -normal;
        d = -d;
    }
    out = Plane{normal, d};
    return true;
}

// Keeps the camera planes that no caster outside could throw a shadow back through, then closes
// the gaps with edge planes where a kept plane meets a dropped one. Writes at most
// kMaxCullingPlanes planes and returns their number; a plane left out for lack of room only widens
// the volume, so no caster is lost by it.
int CalculateShadowCasterCullingPlanes(bool orthographic, const Plane* cameraPlanes, const Matrix4x4f& clipToWorld,
                                       const Vector3f& cameraPosition, int32_t lightKind, const Vector3f& lightVector, Plane* out,
                                       const uint8_t* skip, float nearFraction, float farFraction)
{
    bool facingAway[kCameraCullingPlaneCount] = {};
    bool significant[kCameraCullingPlaneCount] = {};
    int count = 0;
    // Facing and significance are known for skipped planes too: a skipped
    // side plane still bounds the near and far planes' edges.
    for (int i = 0; i < kCameraCullingPlaneCount; ++i)
    {
        Plane plane = cameraPlanes[i];
        bool keep;
        if (lightKind == kLightDirectional)
        {
            // Light that travels out through a plane can't bring in a shadow from beyond it. For
            // light going straight down, (0, -1, 0), a bottom plane with normal (0, 1, 0) gives -1
            // and is kept, while a top plane gives 1 and is dropped, so casters above the view
            // survive.
            const float dot = Dot(plane.normal, lightVector);
            facingAway[i] = dot < 0.0f;
            significant[i] = std::fabs(dot) > kShadowPlaneSignificance;
            keep = facingAway[i];
        }
        else
        {
            // e is the light's signed distance to the plane. With e = -0.5 the light is outside
            // and the plane is dropped. With e = -0.004 it is kept, moved out by 0.004, and marked
            // as not significant, so a side plane like that yields no edge planes.
            const float e = plane.d + Dot(plane.normal, lightVector);
            keep = e > -kShadowPlaneSignificance;
            facingAway[i] = keep;
            significant[i] = !keep || e >= kShadowPlaneSignificance;
            // The plane moves out so that the light lies inside it.
            if (keep && e < 0.0f)
                plane.d -= e;
        }
        if (keep && !ShadowPlaneSkipped(skip, i) && count < kMaxCullingPlanes)
            out[count++] = plane;
    }

    Plane edge;
    for (int s = 0; s < 4; ++s)
    {
        const int a = kShadowSideCycle[s];
        const int b = kShadowSideCycle[(s + 1) % 4];
        if (ShadowPlaneSkipped(skip, a) || ShadowPlaneSkipped(skip, b))
            continue;
        // Two kept neighbours already bound their shared edge and two dropped ones leave it open
        // on purpose, so only a kept and a dropped plane need an edge plane. Nearly parallel
        // planes are left out because their facing could flip on rounding.
        if (facingAway[a] == facingAway[b] || !significant[a] || !significant[b])
            continue;
        if (count < kMaxCullingPlanes && MakeEdgeCullingPlane(orthographic, cameraPlanes, clipToWorld, cameraPosition, lightKind,
                                                              lightVector, a, b, kCullingPlaneFar, nearFraction, farFraction, edge))
            out[count++] = edge;
    }
    for (int end = kCullingPlaneNear; end <= kCullingPlaneFar; ++end)
    {
        if (ShadowPlaneSkipped(skip, end))
            continue;
        for (int s = 0; s < 4; ++s)
        {
            const int side = kShadowSideCycle[s];
            if (facingAway[end] == facingAway[side] || !significant[side])
                continue;
            // The next side in the cycle always lies on the other screen axis, so it serves as c
            // and reaches both ends of the edge between this near or far plane and the side.
            if (count < kMaxCullingPlanes &&
                MakeEdgeCullingPlane(orthographic, cameraPlanes, clipToWorld, cameraPosition, lightKind, lightVector, end, side,
                                     kShadowSideCycle[(s + 1) % 4], nearFraction, farFraction, edge))
                out[count++] = edge;
        }
    }
    return count;
}

void CullShadowCastersForLights(CullResults& results, int32_t first, int32_t count)
{
    ScheduleCasterCullingRange(results, first, count, true);
}

void CullShadowCasters(CullResults& results, int32_t count)
{
    ScheduleCasterCullingRange(results, 0, count, false);
}

// Takes a half-open range: 3 and 7 cull lights 3 to 6, and an end at or before first culls
// nothing.
void ScheduleShadowCasterCulling(CullResults& results, int32_t first, int32_t end)
{
    CullShadowCastersForLights(results, first, end - first);
}

// Sets bit k in masks[i] when the caster casters[i] can shadow cascade k; masks follow the order
// of the caster list, not the node indices. With more than one cascade, splitDistances must hold
// cascadeCount + 1 values, since each cascade reads its own start and the next.
void CalculateCascadeCasterMasks(const ShadowCullData& block, const Vector3f& lightDirection, int32_t cascadeCount,
                                 const Vector4f* cascadeSpheres, const float* splitDistances, const AABB* bounds, const int32_t* casters,
                                 int32_t casterCount, uint8_t* masks)
{
    cascadeCount = std::clamp(cascadeCount, 0, 4);
    // Rounds the plane count up to whole groups, each stored as four vectors. Ten planes in groups
    // of four would need three groups and so twelve vectors.
    constexpr int kGroupedPlaneRoom = (kMaxCullingPlanes + kPlanesPerGroup - 1) / kPlanesPerGroup * 4;
    Vector4f groupedPlanes[4][kGroupedPlaneRoom];
    int paddedCounts[4] = {};
    if (cascadeCount > 1)
    {
        const float distance = block.shadowDistance > 0.0f ? block.shadowDistance : 1.0f;
        for (int32_t k = 0; k < cascadeCount; ++k)
        {
            // The side planes are skipped for every cascade; the first adds the near plane and the
            // last the far plane. A middle cascade skips all six, gets no planes and relies on the
            // sphere test alone.
            const uint8_t skip[kCameraCullingPlaneCount] = {
                1, 1, 1, 1, static_cast<uint8_t>(k != 0), static_cast<uint8_t>(k != cascadeCount - 1)};
            Plane planes[kMaxCullingPlanes];
            const int planeCount = CalculateShadowCasterCullingPlanes(
                block.orthographic != 0, block.shadowCullingPlanes, block.shadowClipToWorld, block.cameraPosition, kLightDirectional,
                lightDirection, planes, skip, splitDistances[k] / distance, splitDistances[k + 1] / distance);
            paddedCounts[k] = planeCount > 0 ? PrepareOptimizedPlanes(planes, planeCount, groupedPlanes[k]) : 0;
        }
    }
    for (int32_t i = 0; i < casterCount; ++i)
    {
        const AABB& box = bounds[casters[i]];
        // Half the box's diagonal, so the sphere around the centre holds the whole box: an extent
        // of (3, 4, 0) gives 5.
        const float radius = Magnitude(box.m_Extent);
        const Vector3f start = box.m_Center;
        // The caster's shadow is treated as a capsule that runs from its centre along the light
        // until it leaves the shadow planes.
        const float reach = ShadowRayExitDistance(block.shadowCullingPlanes, kCameraCullingPlaneCount, start, lightDirection);
        const Vector3f end = start + lightDirection * reach;
        uint8_t mask = 0;
        for (int32_t k = 0; k < cascadeCount; ++k)
        {
            const Vector3f center = cascadeSpheres[k].xyz();
            const float sphereRadius = cascadeSpheres[k].w;
            // Capsule and cascade sphere touch when the centre is no further from the segment than
            // both radii together. Squares are compared to save the root: radii of 10 and 5 give a
            // limit of 225.
            const float touch = sphereRadius + radius;
            if (ShadowSqrDistanceToSegment(center, start, end) > touch * touch)
                continue;
            mask |= static_cast<uint8_t>(1u << k);
            const float sphereSqr = sphereRadius * sphereRadius;
            const float capsuleSqr = radius * radius;
            // Ends the search, so later cascades get no bit for this caster. With a cascade radius
            // of 10, a caster radius of 3 and both capsule ends 4 from the centre, 100 > 9 + 16
            // holds and the loop stops.
            if (sphereSqr > capsuleSqr + SqrMagnitude(start - center) && sphereSqr > capsuleSqr + SqrMagnitude(end - center))
                break;
        }
        if (cascadeCount > 1)
        {
            // Only bits the sphere test has set are checked again, so the planes can take cascades
            // away but never add one.
            for (int32_t k = 0; k < cascadeCount; ++k)
                if ((mask & (1u << k)) != 0 && paddedCounts[k] > 0 && !IntersectAABBOptimizedPlanes(box, groupedPlanes[k], paddedCounts[k]))
                    mask = static_cast<uint8_t>(mask & ~(1u << k));
        }
        masks[i] = mask;
    }
}

void CalculatePointLightFaceMasks(const Matrix4x4f* faceMatrices, const AABB* bounds, const int32_t* casters, int32_t casterCount,
                                  uint8_t* masks)
{
    Plane sides[6][4];
    for (int face = 0; face < 6; ++face)
    {
        FrustumPlane frustum[kFrustumPlaneCount];
        ExtractProjectionPlanes(faceMatrices[face], frustum);
        // Just the first four extracted planes of each face take part in the test. A box across a
        // border gets a bit for each face it meets: faces 0 and 4 give 1 + 16 = 17.
        for (int i = 0; i < 4; ++i)
            sides[face][i] = Plane{frustum[i].normal, frustum[i].distance};
    }
    for (int32_t i = 0; i < casterCount; ++i)
    {
        uint8_t mask = 0;
        for (int face = 0; face < 6; ++face)
            if (IntersectAABBPlanes(bounds[casters[i]], sides[face], 4))
                mask |= static_cast<uint8_t>(1u << face);
        masks[i] = mask;
    }
}

void SplitCastersByFace(const uint8_t* masks, const int32_t* casters, int32_t casterCount, IndexList faceLists[6])
{
    for (int face = 0; face < 6; ++face)
    {
        // The old lists are freed first, so each entry must be a valid list, empty or allocated,
        // on entry. Every face gets room for all casters, because one caster may belong to all six
        // and the appends below don't check for space.
        FreeIndexList(faceLists[face]);
        faceLists[face] = AllocateIndexList(static_cast<size_t>(std::max(casterCount, 0)));
    }
    for (int32_t i = 0; i < casterCount; ++i)
        for (int face = 0; face < 6; ++face)
            if ((masks[i] & (1u << face)) != 0)
                faceLists[face].indices[faceLists[face].size++] = casters[i];
}

void InvokeShadowCasterCallbacks(const IndexList* casterLists, const RendererCullData* sets, const ShadowCullData& block,
                                 const Matrix4x4f& lightViewMatrix)
{
    bool typeHasCallbacks[kRendererTypeCount];
    bool any = false;
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
    {
        typeHasCallbacks[type] = RendererTypeHasCullCallbacks(type);
        any = any || typeHasCallbacks[type];
    }
    // Leaves before any list is set up when no renderer type has callbacks.
    if (!any)
        return;
    VisibleRendererList byType[kRendererTypeCount];
    for (VisibleRendererList& list : byType)
        list = VisibleRendererList(kMemTempAlloc);
    // The last set is not visited. Indices in a caster list refer to the nodes of the set with the
    // same number, so both arrays must come from the same cull.
    for (int set = 0; set < kRendererCullListCount - 1; ++set)
    {
        const IndexList& casters = casterLists[set];
        const SceneNode* nodes = sets[set].nodes;
        for (int32_t i = 0; i < casters.size; ++i)
        {
            BaseRenderer* renderer = nodes[casters.indices[i]].renderer;
            if (renderer == nullptr)
                continue;
            const uint32_t type = renderer->GetRendererType();
            if (type < kRendererTypeCount && typeHasCallbacks[type])
                byType[type].push_back(renderer);
        }
    }
    // Called once, after all visited sets are gathered, so that a type's callbacks get its casters
    // from those sets together.
    InvokeRendererTypeCallbacksForCull(byType, CullingCameraInfo::FromShadowCullData(block, lightViewMatrix));
}
