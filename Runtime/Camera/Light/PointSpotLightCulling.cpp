/*
 * Finds which spot and point lights a camera sees and turns them into visible-light records with
 * screen rectangles, near and far plane crossings and a shadow flag. The calls go in order on one
 * LightCullingBlock: PrepareLightCulling allocates the state, ScheduleLightCulling starts the
 * range jobs and their combine, BuildVisibleLightRecords appends the records once the fence has
 * completed, and ReleaseLightCulling frees the state. A job first measures a light's bounding
 * sphere against the culling planes, then clips the light's volume to the view if it is near
 * enough. block.values[light][0] carries the resulting eye mask from the jobs to the record
 * building.
 */
#include "Runtime/Camera/Light/PointSpotLightCulling.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingKernels.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightCulling.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Jobs/Jobs.h"

// GetLightRectangles reads the block's eye records as Rectf, so the array step must be the same
// for both types.
static_assert(sizeof(LightCullingEyeRecord) == sizeof(Rectf), "one eye's rectangle in each record");

namespace
{
// One cull's light culling state, kept in the block from preparation to its
// release. The jobs of range r write only [start, start + count) of the
// three lists and their own two counts.
struct LightCullingJobData
{
    LightCullingBlock* block = nullptr;
    // A private copy, since PrepareLightCulling overwrites its stereo flag, and at times its eye
    // matrices, to match block.eyeCount.
    ShadowCullData camera;
    LightCullingFrustumInfo frustum;
    Plane planes[kMaxCullingPlanes] = {};
    int32_t planeCount = 0;
    JobRange ranges[kMaxJobRanges] = {};
    int32_t rangeCount = 0;
    // Indexed by range, so jobs running side by side need no lock; the combine reads the counts to
    // know how far each range's part of the lists is filled.
    int32_t rangeVisibleCounts[kMaxJobRanges] = {};
    int32_t rangeFadingCounts[kMaxJobRanges] = {};
    // After the combine: the visible then the fading lights, in light order.
    int32_t* visible = nullptr;
    int32_t* fading = nullptr;
    // Runs parallel to fading: fades[i] belongs to the light fading[i], so the two must be moved
    // together.
    float* fades = nullptr;
    int32_t visibleCount = 0;
    int32_t fadingCount = 0;
};

LightCullingJobData& GetJobData(LightCullingBlock& block)
{
    return *static_cast<LightCullingJobData*>(block.lightCullingData);
}

// Records lie light by light, eyeCount in a row: with two eyes, light 3 has its rectangles at 6
// and 7.
Rectf* GetLightRectangles(LightCullingBlock& block, int32_t light)
{
    return reinterpret_cast<Rectf*>(block.eyeRecords + static_cast<size_t>(light) * static_cast<size_t>(block.eyeCount));
}

// The pointers are cleared because BuildVisibleLightRecords and ReleaseLightCulling both come
// here, and the second call must not free the same memory again.
void FreeIndexLists(LightCullingJobData& data)
{
    VELTO_FREE(kMemTempJobAlloc, data.visible);
    VELTO_FREE(kMemTempJobAlloc, data.fading);
    VELTO_FREE(kMemTempJobAlloc, data.fades);
    data.visible = nullptr;
    data.fading = nullptr;
    data.fades = nullptr;
}

// ---- screen rectangles -----------------------------------------------------

// A convex light volume: its corners and faces (four or three corners each,
// wound either way).
struct LightVolume
{
    Vector3f corners[8];
    int32_t cornerCount = 0;
    int32_t faces[6][4] = {};
    // How many entries of a face are in use; a triangle's fourth index is -1 and must not be used
    // as a corner.
    int32_t faceSizes[6] = {};
    int32_t faceCount = 0;
};

// Gives the light a world-space hull of flat faces that can be clipped: a square pyramid around a
// spot's cone, or a cube around the range of another light. The hull is larger than the light
// itself, so rectangles made from it err towards too large.
void BuildLightVolume(const LightRenderData& light, LightVolume& volume)
{
    const Matrix4x4f& matrix = light.localToWorldNoScale;
    const Vector3f position = matrix.GetPosition();
    const Vector3f x = Normalize(matrix.GetAxisX());
    const Vector3f y = Normalize(matrix.GetAxisY());
    const Vector3f z = Normalize(matrix.GetAxisZ());
    if (light.type == kLightSpot)
    {
        // The range divided by the cotangent is the range times the tangent of the half angle:
        // range 10 and cotangent 0.5 give a half width of 20 at the far end. The test keeps a
        // cotangent of zero from being a divisor.
        const float half = light.cotanHalfSpotAngle > 0.0f ? light.range / light.cotanHalfSpotAngle : 0.0f;
        const Vector3f far = position + z * light.range;
        volume.corners[0] = position;
        volume.corners[1] = far - x * half - y * half;
        volume.corners[2] = far + x * half - y * half;
        volume.corners[3] = far + x * half + y * half;
        volume.corners[4] = far - x * half + y * half;
        volume.cornerCount = 5;
        // Corner 0 is the tip and 1 to 4 go around the base in order, so the base is one quad and
        // each side is a triangle from the tip.
        static const int32_t kFaces[5][4] = {{1, 2, 3, 4}, {0, 1, 2, -1}, {0, 2, 3, -1}, {0, 3, 4, -1}, {0, 4, 1, -1}};
        for (int32_t face = 0; face < 5; ++face)
        {
            volume.faceSizes[face] = face == 0 ? 4 : 3;
            for (int32_t i = 0; i < 4; ++i)
                volume.faces[face][i] = kFaces[face][i];
        }
        volume.faceCount = 5;
        return;
    }
    // The cube follows the world axes, not the light's rotation, as the range is the same in all
    // directions.
    const float r = light.range;
    // The bits of i choose the side on x, y and z: corner 5 (binary 101) is +x, -y, +z.
    for (int32_t i = 0; i < 8; ++i)
        volume.corners[i] = position + Vector3f((i & 1) ? r : -r, (i & 2) ? r : -r, (i & 4) ? r : -r);
    volume.cornerCount = 8;
    // Each row holds the four corners that share one bit value, listed around the edge; plain
    // number order would give a self-crossing quad.
    static const int32_t kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (int32_t face = 0; face < 6; ++face)
    {
        volume.faceSizes[face] = 4;
        for (int32_t i = 0; i < 4; ++i)
            volume.faces[face][i] = kFaces[face][i];
    }
    volume.faceCount = 6;
}

// The point lies inside the convex volume (on a face counts).
bool IsInsideLightVolume(const LightVolume& volume, const Vector3f& point)
{
    // The average of the corners lies inside a convex hull, which gives a reference point for
    // telling which way a face looks.
    Vector3f centroid(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < volume.cornerCount; ++i)
        centroid += volume.corners[i];
    centroid = centroid / static_cast<float>(volume.cornerCount);
    for (int32_t face = 0; face < volume.faceCount; ++face)
    {
        const Vector3f& a = volume.corners[volume.faces[face][0]];
        const Vector3f& b = volume.corners[volume.faces[face][1]];
        const Vector3f& c = volume.corners[volume.faces[face][2]];
        Vector3f normal = Cross(b - a, c - a);
        // Faces are wound either way, so a normal that points towards the centroid is turned
        // around to point outwards.
        if (Dot(normal, centroid - a) > 0.0f)
            normal = -normal;
        // The normal is not unit length, so the tolerance is scaled by its magnitude. It also
        // grows with the distance from the corner, where float error is larger.
        if (Dot(normal, point - a) > 1e-5f * Magnitude(normal) * (1.0f + Magnitude(point - a)))
            return false;
    }
    return true;
}

// Clips a clip-space polygon by w + s * v[axis] >= 0; answers the new count.
int32_t ClipPolygon(const Vector4f* in, int32_t count, int32_t axis, float sign, Vector4f* out)
{
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector4f& a = in[i];
        const Vector4f& b = in[(i + 1) % count];
        const float da = a.w + sign * a[axis];
        const float db = b.w + sign * b[axis];
        if (da >= 0.0f)
            out[written++] = a;
        if ((da >= 0.0f) != (db >= 0.0f))
        {
            // The two distances differ in sign here, so the divisor is not zero: 3 and -1 give t =
            // 0.75, three quarters of the way from a to b.
            const float t = da / (da - db);
            out[written++] = a + (b - a) * t;
        }
    }
    return written;
}

void EncapsulateNDC(float& minX, float& minY, float& maxX, float& maxY, float x, float y)
{
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

// The eye's view of the volume as a rectangle; false for nothing seen.
bool ComputeEyeRect(const LightVolume& volume, const Matrix4x4f& worldToClip, Rectf& rect)
{
    // The limits start inverted and outside the -1 to 1 screen range, so the first point found
    // replaces all four.
    float minX = 2.0f, minY = 2.0f, maxX = -2.0f, maxY = -2.0f;
    bool any = false;
    // Each polygon gains at most one corner per clipping plane.
    Vector4f bufferA[16];
    // Two buffers take turns as input and output. A four-cornered face clipped by six planes
    // reaches at most 10 corners, within the 16 available.
    Vector4f bufferB[16];
    for (int32_t face = 0; face < volume.faceCount; ++face)
    {
        int32_t count = volume.faceSizes[face];
        // Clipping is done before the division by w, because corners behind the eye would
        // otherwise land on the wrong side of the screen.
        for (int32_t i = 0; i < count; ++i)
            bufferA[i] = worldToClip.MultiplyVector4(Vector4f(volume.corners[volume.faces[face][i]], 1.0f));
        Vector4f* in = bufferA;
        Vector4f* out = bufferB;
        for (int32_t plane = 0; plane < 6 && count > 0; ++plane)
        {
            // Planes 0 and 1 are the two sides of x, 2 and 3 of y, 4 and 5 of z; an even number
            // keeps v >= -w and an odd one v <= w.
            count = ClipPolygon(in, count, plane / 2, (plane & 1) ? -1.0f : 1.0f, out);
            // After the swap, in holds the newest polygon, which is why the loop below reads in
            // and not out.
            std::swap(in, out);
        }
        for (int32_t i = 0; i < count; ++i)
        {
            // A point with x, y, z and w all zero passes all six planes, and dividing by its w
            // would give no usable position.
            if (in[i].w <= 0.0f)
                continue;
            EncapsulateNDC(minX, minY, maxX, maxY, in[i].x / in[i].w, in[i].y / in[i].w);
            any = true;
        }
    }
    // A volume enclosing part of the frustum's corners covers those corners
    // of the screen, whether or not a face is seen there.
    Matrix4x4f clipToWorld;
    // When the whole frustum is inside the light, clipping finds no face at all and these corners
    // alone give the full screen. With a matrix that can't be inverted, the faces decide on their
    // own.
    if (Matrix4x4f::InvertFull(worldToClip, clipToWorld))
    {
        for (int32_t corner = 0; corner < 8; ++corner)
        {
            const Vector3f ndc((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
            Vector3f world;
            if (clipToWorld.PerspectiveMultiplyPoint3(ndc, world) && IsInsideLightVolume(volume, world))
            {
                EncapsulateNDC(minX, minY, maxX, maxY, ndc.x, ndc.y);
                any = true;
            }
        }
    }
    if (!any)
        return false;
    // Rounding in the clip and the division can put a point slightly past the edge of the screen.
    minX = std::max(minX, -1.0f);
    minY = std::max(minY, -1.0f);
    maxX = std::min(maxX, 1.0f);
    maxY = std::min(maxY, 1.0f);
    if (maxX < minX || maxY < minY)
        return false;
    // Maps -1..1 to 0..1: x from -0.5 to 0.5 becomes a start of 0.25 and a width of 0.5. A
    // rectangle of zero width or height still counts as seen.
    rect = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    return true;
}

// ---- jobs -------------------------------------------------------------------

void CullLightsJob(void* userData, unsigned rangeIndex)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    LightCullingBlock& block = *data.block;
    const JobRange& range = data.ranges[rangeIndex];
    int32_t visibleCount = 0;
    int32_t fadingCount = 0;
    for (int32_t j = range.start; j < range.start + range.count; ++j)
    {
        // The mask stays zero for a light that is not visible.
        block.values[j][0] = 0;
        const Vector4f& sphere = block.spheres[j];
        const float radius = sphere.w;
        const float d = LightFrustumDistance(sphere.xyz(), data.planes, data.planeCount);
        // The distance is zero for a centre inside the planes, so a light with radius zero goes
        // into neither list and the division by radius below is not reached.
        if (d < radius)
        {
            data.visible[range.start + visibleCount++] = j;
            Rectf* rectangles = GetLightRectangles(block, j);
            if (data.camera.fullScreenLights != 0)
            {
                for (int32_t eye = 0; eye < block.eyeCount; ++eye)
                    rectangles[eye] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
                // One bit per eye: 1 for one eye, 3 for two.
                block.values[j][0] = (1 << block.eyeCount) - 1;
            }
            else
            {
                uint32_t mask = 0;
                ComputeLightScreenRect(data.camera, *block.lights[j], rectangles, mask);
                block.values[j][0] = static_cast<int32_t>(mask);
            }
        }
        else if (d < 2.0f * radius)
        {
            data.fading[range.start + fadingCount] = j;
            // Falls from 1 at the sphere's edge to 0 one radius further out: radius 10 and
            // distance 15 give 0.5.
            data.fades[range.start + fadingCount] = 1.0f - (d - radius) / radius;
            ++fadingCount;
        }
    }
    data.rangeVisibleCounts[rangeIndex] = visibleCount;
    data.rangeFadingCounts[rangeIndex] = fadingCount;
}

// Closes the gaps between the ranges so that the lists can be read from 0 to their count. Going
// through the ranges in order keeps the lights in ascending order.
void CombineLightCullingJob(void* userData)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    int32_t visible = 0;
    int32_t fading = 0;
    // Ranges lie in order, so moving each range's lists down never overtakes
    // entries not yet moved.
    for (int32_t r = 0; r < data.rangeCount; ++r)
    {
        // With ranges starting at 0 and 8 and three visible lights in the first, the second
        // range's entries move from 8 onwards to 3 onwards.
        const int32_t start = data.ranges[r].start;
        for (int32_t i = 0; i < data.rangeVisibleCounts[r]; ++i)
            data.visible[visible++] = data.visible[start + i];
        for (int32_t i = 0; i < data.rangeFadingCounts[r]; ++i)
        {
            data.fading[fading] = data.fading[start + i];
            data.fades[fading] = data.fades[start + i];
            ++fading;
        }
    }
    data.visibleCount = visible;
    data.fadingCount = fading;
}

void AppendLightRecord(CullResults& results, const LightCullingJobData& data, LightCullingBlock& block, int32_t light, bool visible,
                       float fade)
{
    // The jobs write rectangles for lights in the visible list, so a light that was fading from
    // the start has none of its own to read.
    static const Rectf kNoRectangles[2] = {Rectf(0.0f, 0.0f, 0.0f, 0.0f), Rectf(0.0f, 0.0f, 0.0f, 0.0f)};
    VisibleLight record;
    FillPointSpotLightRecord(data.frustum, data.camera, *block.lights[light], block.spheres[light],
                             visible ? GetLightRectangles(block, light) : kNoRectangles, block.eyeCount == 2, visible, record, fade);
    if (visible && record.bakingOutput.lightmapBakeType == 1 && record.bakingOutput.mixedLightingMode == 2)
        results.lightsBlock.spotPointUsesShadowMask = 1;
    results.visibleLights.push_back(record);
}
} // namespace

// With planeDistance, Dot(viewDirection, p) + planeDistance is the depth of p in front of the
// camera: looking along +z from z = 5 gives -5, so a point at z = 12 has depth 7.
void FillLightCullingFrustumInfo(const ShadowCullData& camera, LightCullingFrustumInfo& info)
{
    info.viewDirection = camera.viewDirection;
    info.planeDistance = -Dot(camera.viewDirection, camera.cameraPosition);
    info.farLimit = camera.farClip;
    info.shadowsPossible = camera.shadowDistance > camera.nearClip ? 1 : 0;
    info.cullingMask = camera.cullingMask;
}

// Stands in when the cull has no shadow data. Fields not set here, the shadow distance among them,
// keep the defaults of ShadowCullData, as do the view direction and clip distances when there are
// too few planes.
void FillLightCullingCameraFromParameters(const CullResults& results, ShadowCullData& camera)
{
    const CullingParameters& parameters = results.parameters;
    camera = ShadowCullData();
    camera.worldToClipMatrix = parameters.worldToClipMatrix;
    camera.cameraPosition = parameters.position;
    camera.cullingMask = parameters.cullingMask;
    camera.stereo = 0;
    if (parameters.cullingPlaneCount > kCullingPlaneFar)
    {
        // The near plane faces along the view, the far plane against it.
        const Plane& nearPlane = parameters.cullingPlanes[kCullingPlaneNear];
        const Plane& farPlane = parameters.cullingPlanes[kCullingPlaneFar];
        camera.viewDirection = nearPlane.normal;
        // The camera is behind the near plane, so its distance to that plane is negative and is
        // turned around: -0.3 gives a near clip of 0.3.
        camera.nearClip = -nearPlane.GetDistanceToPoint(parameters.position);
        camera.farClip = farPlane.GetDistanceToPoint(parameters.position);
    }
}

// The planes face inwards, so a negative distance means outside. Of the planes the centre is
// behind, the one with the smallest gap counts: 1 behind one and 10 behind another gives 1. A
// centre behind none, or an empty plane list, gives 0.
float LightFrustumDistance(const Vector3f& center, const Plane* planes, int32_t planeCount)
{
    bool outside = false;
    float closest = 0.0f;
    for (int32_t i = 0; i < planeCount; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(center);
        if (distance < 0.0f && (!outside || distance > closest))
        {
            closest = distance;
            outside = true;
        }
    }
    return outside ? -closest : 0.0f;
}

// Bit n of the mask is set when eye n sees the volume, so 2 means the second eye alone. With
// stereo set, rectangles needs two entries; an eye that sees nothing gets an empty one.
void ComputeLightScreenRect(const ShadowCullData& camera, const LightRenderData& light, Rectf* rectangles, uint32_t& mask)
{
    LightVolume volume;
    BuildLightVolume(light, volume);
    mask = 0;
    const int32_t eyes = camera.stereo != 0 ? 2 : 1;
    for (int32_t eye = 0; eye < eyes; ++eye)
    {
        const Matrix4x4f& worldToClip = camera.stereo != 0 ? camera.stereoWorldToClip[eye] : camera.worldToClipMatrix;
        if (ComputeEyeRect(volume, worldToClip, rectangles[eye]))
            mask |= 1u << eye;
        else
            rectangles[eye] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void FillPointSpotLightRecord(const LightCullingFrustumInfo& info, const ShadowCullData& camera, LightRenderData& light,
                              const Vector4f& sphere, const Rectf* rectangles, bool stereo, bool visible, VisibleLight& record,
                              float fade)
{
    FillLightRecordCommon(light, record);
    record.screenRects[0] = rectangles[0];
    record.screenRects[1] = stereo ? rectangles[1] : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    record.stereo = stereo ? 1 : 0;
    const Vector3f center = sphere.xyz();
    const float radius = sphere.w;
    record.sphereCenter = center;
    record.sphereRadius = radius;
    record.fading = visible ? 0 : 1;
    record.fade = fade;

    const float nearClip = camera.nearClip;
    const float farClip = camera.farClip;
    // Depth of the sphere's centre along the view, on the same scale as the clip distances.
    const float viewDistance = Dot(info.viewDirection, center) + info.planeDistance;
    float nearest = viewDistance - radius;
    if (light.type == kLightSpot)
    {
        LightVolume volume;
        BuildLightVolume(light, volume);
        float minDistance = Dot(info.viewDirection, volume.corners[0]) + info.planeDistance;
        float maxDistance = minDistance;
        MinMaxAABB box;
        for (int32_t i = 0; i < volume.cornerCount; ++i)
        {
            const float distance = Dot(info.viewDirection, volume.corners[i]) + info.planeDistance;
            minDistance = std::min(minDistance, distance);
            maxDistance = std::max(maxDistance, distance);
            box.Encapsulate(volume.corners[i]);
        }
        // The near clip is raised and the far clip lowered by a thousandth, so a light that just
        // touches a plane counts as crossing it.
        record.crossesNearPlane = nearClip * 1.001f >= minDistance ? 1 : 0;
        record.crossesFarPlane = farClip * 0.999f <= maxDistance ? 1 : 0;
        // The light starts no nearer than its sphere or its pyramid does, so the larger of the two
        // is the tighter bound for the far and shadow distance tests.
        nearest = std::max(nearest, minDistance);
        // A spot wholly past the far clip gives up its visible flag and rectangles. The fading
        // field was set above from the flag passed in and stays 0.
        if (info.farLimit < nearest)
        {
            visible = false;
            record.screenRects[0] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
            record.screenRects[1] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        }
        record.bounds = AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
    }
    else
    {
        record.bounds = AABB(center, Vector3f(radius, radius, radius));
        // The radius is widened by 1.27 for both tests: centre depth 12 and radius 10 give a front
        // of -0.7, which crosses a near clip of 0.3 although the sphere itself begins at 2.
        record.crossesNearPlane = nearClip * 1.001f >= viewDistance - radius * 1.27f ? 1 : 0;
        record.crossesFarPlane = farClip * 0.999f <= viewDistance + radius * 1.27f ? 1 : 0;
    }
    record.visible = visible ? 1 : 0;

    // Uses the flag as the far test above left it, and needs the light's nearest depth to be
    // within the shadow distance.
    bool casts = visible && nearest < camera.shadowDistance && info.shadowsPossible != 0;
    if (casts && camera.useShadowCullingSphere != 0)
    {
        const Vector4f& cullSphere = camera.shadowCullingSphere;
        const float reach = cullSphere.w + radius;
        ShadowVolume shadowVolume;
        shadowVolume.useSphere = true;
        shadowVolume.sphereCenter = cullSphere.xyz();
        shadowVolume.sphereRadius = cullSphere.w;
        // The cheap sphere test comes first and compares squares, which avoids a root; the volume
        // test on the bounds runs if the spheres meet.
        casts = SqrMagnitude(center - cullSphere.xyz()) <= reach * reach && IsInShadowVolume(shadowVolume, record.bounds);
    }
    record.castsVisibleShadows = casts ? 1 : 0;
}

int32_t SplitLightCullingRanges(int32_t count, JobRange* ranges)
{
    // No lights means no ranges, which ScheduleLightCulling takes as nothing to schedule.
    if (count <= 0)
        return 0;
    return SplitIntoJobRanges(ranges, count, kLightCullingMinimumPerJob);
}

void PrepareLightCulling(LightCullingBlock& block)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(LightCullingJobData), alignof(LightCullingJobData));
    // Built in place in raw memory, so ReleaseLightCulling has to call the destructor itself
    // before freeing it.
    LightCullingJobData* data = new (memory) LightCullingJobData();
    block.lightCullingData = data;
    data->block = &block;
    const CullResults& results = *block.results;
    if (results.shadowCullData != nullptr)
        data->camera = *results.shadowCullData;
    else
        FillLightCullingCameraFromParameters(results, data->camera);
    // The block's eye records decide the eyes; a camera without eye matrices
    // gives both eyes its culling matrix.
    if (block.eyeCount == 2 && data->camera.stereo == 0)
    {
        data->camera.stereoWorldToClip[0] = data->camera.worldToClipMatrix;
        data->camera.stereoWorldToClip[1] = data->camera.worldToClipMatrix;
    }
    data->camera.stereo = block.eyeCount == 2 ? 1 : 0;
    FillLightCullingFrustumInfo(data->camera, data->frustum);
    data->planeCount = std::min<int32_t>(results.parameters.cullingPlaneCount, kMaxCullingPlanes);
    for (int32_t i = 0; i < data->planeCount; ++i)
        data->planes[i] = results.parameters.cullingPlanes[i];
    // At least one element, so that an empty block doesn't ask for zero bytes. Each list has room
    // for every light, as a range writes at its own light indices.
    const size_t count = static_cast<size_t>(std::max(block.count, 1));
    data->visible = static_cast<int32_t*>(VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(int32_t) * count, 16));
    data->fading = static_cast<int32_t*>(VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(int32_t) * count, 16));
    data->fades = static_cast<float*>(VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(float) * count, 16));
    for (int32_t i = 0; i < block.count; ++i)
        block.values[i][0] = 0;
}

// The jobs work on the state held by the block, so the fence must complete before the records are
// built or the state is released. With no lights the fence is left alone and the counts stay zero.
void ScheduleLightCulling(LightCullingBlock& block, JobFence& fence)
{
    if (block.lightCullingData == nullptr)
        return;
    LightCullingJobData& data = GetJobData(block);
    data.rangeCount = SplitLightCullingRanges(block.count, data.ranges);
    if (data.rangeCount == 0)
        return;
    ScheduleJobForEach(fence, &CullLightsJob, &data, data.ranges, &CombineLightCullingJob);
}

// Appends visible spots, extra spots, visible points, extra points, fading spots and fading
// points, in that order, and stores the group sizes in lightsBlock. The index lists are freed at
// the end, so it can run once per preparation.
void BuildVisibleLightRecords(LightCullingBlock& block)
{
    if (block.lightCullingData == nullptr)
        return;
    LightCullingJobData& data = GetJobData(block);
    CullResults& results = *block.results;
    VisibleLightsBlock& counts = results.lightsBlock;
    counts.spotPointUsesShadowMask = 0;

    // Lights that meet the frustum but show nothing on screen fade fully;
    // the fading list has room, as every light is in at most one list.
    for (int32_t i = 0; i < data.visibleCount; ++i)
    {
        const int32_t light = data.visible[i];
        if (block.values[light][0] == 0)
        {
            data.fading[data.fadingCount] = light;
            data.fades[data.fadingCount] = 1.0f;
            ++data.fadingCount;
        }
    }

    // The order must match block.additionalLights, where index 0 is added to the spots and index 1
    // to the points.
    const int32_t types[2] = {kLightSpot, kLightPoint};
    int32_t typeCounts[2] = {0, 0};
    for (int32_t t = 0; t < 2; ++t)
    {
        const size_t before = results.visibleLights.size();
        for (int32_t i = 0; i < data.visibleCount; ++i)
        {
            const int32_t light = data.visible[i];
            // Lights with an empty mask were moved to the fading list above; without this test
            // they would be added twice.
            if (block.lights[light]->type == types[t] && block.values[light][0] != 0)
                AppendLightRecord(results, data, block, light, true, 1.0f);
        }
        for (const VisibleLight& added : block.additionalLights[t].records)
        {
            // The copied record shares its lightData pointer with the source, so one more
            // reference is taken for the copy.
            RetainLightRenderData(added.lightData);
            results.visibleLights.push_back(added);
        }
        // Measured from the growth of the array, so the extra lights are counted with their type.
        typeCounts[t] = static_cast<int32_t>(results.visibleLights.size() - before);
    }
    int32_t fadingCounts[2] = {0, 0};
    for (int32_t t = 0; t < 2; ++t)
    {
        const size_t before = results.visibleLights.size();
        for (int32_t i = 0; i < data.fadingCount; ++i)
            if (block.lights[data.fading[i]]->type == types[t])
                AppendLightRecord(results, data, block, data.fading[i], false, data.fades[i]);
        fadingCounts[t] = static_cast<int32_t>(results.visibleLights.size() - before);
    }
    counts.spotCount = typeCounts[0];
    counts.pointCount = typeCounts[1];
    counts.fadingSpotCount = fadingCounts[0];
    counts.fadingPointCount = fadingCounts[1];
    FreeIndexLists(data);
}

// Also frees the lists when the records were never built. Clearing the block's pointer makes a
// second release, or a later schedule or build, return at once.
void ReleaseLightCulling(LightCullingBlock& block)
{
    if (block.lightCullingData == nullptr)
        return;
    LightCullingJobData* data = &GetJobData(block);
    FreeIndexLists(*data);
    data->~LightCullingJobData();
    VELTO_FREE(kMemTempJobAlloc, data);
    block.lightCullingData = nullptr;
}
