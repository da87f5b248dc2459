/*
 * Works out, for one light, where its shadow map looks from and which casters go into each of its
 * passes. ShadowMapCullJob copies the light's values, gathers the casters and their bounds, then
 * branches by light type into CullDirectional, CullPoint or CullSpot; SplitExtraCasters runs last
 * because it reuses the spheres or face matrices they produced. The functions share the job header
 * as both input and output. Failures are not reported by return value: a cascade is marked
 * invalid, or the whole header is, and receivers keep the default matrices set at the start.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/Light/ShadowCasterCulling.h"
#include "Runtime/Camera/Shadows/ShadowMapJob.h"
#include "Runtime/Camera/Shadows/ShadowMapRender.h"
#include "Runtime/Geometry/Intersection.h"

// The culling job: the light's values, the casters' sub-items and bounds,
// then per cascade (directional), face (point) or the one spot projection
// the view, projection and world-to-shadow matrices and which casters each
// pass draws. Everything lands in the header; the main thread reads it after
// the job's fence.

namespace
{
// The three rows of a face's view rotation. The third row points away from the viewing direction,
// so the face looks along its negative.
struct CubeFace
{
    Vector3f right;
    Vector3f up;
    Vector3f third;
};

// In viewing order the faces are +x, -x, +y, -y, +z, -z. Bit f of a caster's mask and faceViews[f]
// both refer to this order.
constexpr CubeFace kCubeFaces[6] = {
    {Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, -1.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f)},
    {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, -1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)},
    {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, -1.0f, 0.0f)},
    {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 1.0f, 0.0f)},
    {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)},
    {Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)},
};

bool MatrixIsFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

void Grow(MinMaxAABB& box, const AABB& bounds)
{
    box.Encapsulate(bounds.GetMin());
    box.Encapsulate(bounds.GetMax());
}

AABB ToAABB(const MinMaxAABB& box)
{
    // Centre and half extents. The box must hold at least one point, which is why BuildCascade
    // tests shadowBounds for emptiness before it uses anything derived from it.
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

Matrix4x4f MakeOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetOrtho(left, right, bottom, top, zNear, zFar);
    return m;
}

// On a projection this flips the direction of depth; on a view it turns a +z forward axis into the
// -z one the projections expect.
void NegateThirdRow(Matrix4x4f& m)
{
    for (int column = 0; column < 4; ++column)
        m.Get(2, column) = -m.Get(2, column);
}

void InvalidateCascade(ShadowCascadeInfo& cascade)
{
    // The placeholder view and projection are finite and usable, but valid = false is what makes
    // CullDirectional skip the cascade and leave its default world-to-shadow matrix in the header.
    cascade.valid = false;
    cascade.view = Matrix4x4f::identity;
    cascade.projection = MakeOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
}

// The eight corners of the camera slice between two depth fractions: from
// the inverse of a projection (camera space) or of a world-to-clip matrix
// (world space). False when a corner does not project.
bool SliceCorners(const Matrix4x4f& clipToSpace, float fromFraction, float toFraction, Vector3f corners[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // Walks the corners (-1, -1), (1, -1), (1, 1), (-1, 1). Slot i receives the nearer end of
        // the slice and slot i + 4 the farther end of the same edge.
        const float x = (i == 1 || i == 2) ? 1.0f : -1.0f;
        const float y = i >= 2 ? 1.0f : -1.0f;
        Vector3f nearCorner;
        Vector3f farCorner;
        if (!clipToSpace.PerspectiveMultiplyPoint3(Vector3f(x, y, -1.0f), nearCorner) ||
            !clipToSpace.PerspectiveMultiplyPoint3(Vector3f(x, y, 1.0f), farCorner))
            return false;
        // Depth grows evenly along the edge from near to far plane, so a fraction is linear in
        // view depth: with planes at 1 and 101, 0.5 lands at depth 51.
        corners[i] = nearCorner + (farCorner - nearCorner) * fromFraction;
        corners[i + 4] = nearCorner + (farCorner - nearCorner) * toFraction;
    }
    for (int i = 0; i < 8; ++i)
        if (!IsFinite(corners[i]))
            return false;
    return true;
}

// A sphere around the corners: their centroid and the farthest corner. It
// depends only on the projection and fractions, so it does not change with
// the camera's position or rotation.
void CornerSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    center = Vector3f(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 8; ++i)
        center += corners[i];
    center *= 1.0f / 8.0f;
    float r2 = 0.0f;
    // Compares squared lengths and takes a single root at the end. The sphere encloses all the
    // corners but need not be the smallest one that does.
    for (int i = 0; i < 8; ++i)
        r2 = std::max(r2, SqrMagnitude(corners[i] - center));
    radius = std::sqrt(r2);
}

// The light's axes with an origin behind the casters. The axes must be unit length and
// perpendicular, since ToLight measures with plain dot products and the view matrix in
// BuildCascade uses them as rows.
struct LightFrame
{
    Vector3f right;
    Vector3f up;
    Vector3f forward;
    Vector3f origin;

    Vector3f ToLight(const Vector3f& world) const
    {
        const Vector3f d = world - origin;
        return Vector3f(Dot(d, right), Dot(d, up), Dot(d, forward));
    }
};

// The stable-fit factor a of the shadow distance; 1 when the corner ray does
// not project (then the cascade is fitted as for close fit).
float StableFitFactor(const ShadowMapJobHeader& header, bool& projects)
{
    // Set first, so that each early return below reports failure along with the factor 1.
    projects = false;
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertFull(header.stableProjection, inverse))
        return 1.0f;
    const Vector4f corner = inverse.MultiplyVector4(Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    if (std::fabs(corner.w) <= 1e-7f)
        return 1.0f;
    const Vector3f point(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    const float farClip = header.camera.farClip;
    if (!(farClip > 0.0f))
        return 1.0f;
    const float ratio = Magnitude(point) / farClip;
    // The squared length of the far corner's ray per unit of far distance. For a perspective
    // camera that is 1 + tan²x + tan²y, for example 1.667 for a square 60 degree view.
    const float i = ratio * ratio;
    if (!(i > 0.0f) || !std::isfinite(i))
        return 1.0f;
    // The depth of a sphere's centre as a fraction of the shadow distance. A wider view moves it
    // towards the camera: 60 degrees gives 0.4 * (1 - 60 / 180) = 0.267. As b is at most 0.4, the
    // value under the root below stays positive.
    float b = 0.4f;
    if (header.camera.orthographic == 0)
        b = 0.4f * std::clamp(1.0f - header.camera.fieldOfView / 180.0f, 0.0f, 1.0f);
    projects = true;
    // Solves for the depth a at which the view's corner rays meet a sphere centred at depth b with
    // radius 1 - b, which just reaches depth 1. With i = 1.667 and b = 0.267 this gives about
    // 0.713, so a shadow distance of 100 is fitted to a slice about 71 deep.
    return (b + std::sqrt(b * b + i * (1.0f - b) * (1.0f - b) - i * b * b)) / i;
}

// Fits one cascade in steps: depth slice, light-space box, texel snapping, then matrices. Any step
// that fails invalidates the cascade and returns. The tile size must already be in the header, as
// the texel size depends on it.
void BuildCascade(ShadowMapJobHeader& header, int32_t k, const LightFrame& frame)
{
    ShadowCascadeInfo& cascade = header.cascades[k];
    cascade = ShadowCascadeInfo();
    if (header.shadowBounds.IsEmpty())
    {
        InvalidateCascade(cascade);
        return;
    }
    const ShadowCullData& camera = header.camera;
    const float nearClip = camera.nearClip;
    const float farClip = camera.farClip;
    const float distance = camera.shadowDistance;
    bool stable = header.shadowProjection == 1;
    float a = 1.0f;
    // Passes stable by reference, so a projection that cannot be used switches this cascade to the
    // close fit.
    if (stable)
        a = StableFitFactor(header, stable);
    // The share of the clip range that shadows cover. With near 1, far 101, distance 51 and a = 1,
    // s is 0.5; split fractions 0 and 0.2 then give a slice from depth 1 to 11.
    const float s = farClip > nearClip ? (distance * a - nearClip) / (farClip - nearClip) : 0.0f;
    // Written as a negated comparison so that NaN fails as well as zero and negative values.
    if (!(s > 1e-5f))
    {
        InvalidateCascade(cascade);
        return;
    }
    const float fromFraction = s * header.splitFractions[k];
    const float toFraction = s * header.splitFractions[k + 1];
    cascade.nearDistance = nearClip + (farClip - nearClip) * fromFraction;
    cascade.farDistance = nearClip + (farClip - nearClip) * toFraction;

    Vector3f corners[8];
    Matrix4x4f clipToSpace;
    if (stable)
    {
        if (!Matrix4x4f::InvertFull(header.stableProjection, clipToSpace))
            stable = false;
    }
    // The close fit gets its corners directly in world space; the stable fit gets them in camera
    // space and moves only the sphere's centre to the world.
    if (!stable)
        clipToSpace = camera.shadowClipToWorld;
    if (!SliceCorners(clipToSpace, fromFraction, toFraction, corners))
    {
        InvalidateCascade(cascade);
        return;
    }

    MinMaxAABB lightBox;
    if (stable)
    {
        Vector3f center;
        float radius = 0.0f;
        CornerSphere(corners, center, radius);
        // The sphere reaches deeper than the slice it encloses. In camera space, a centre at z =
        // -6 with radius 8 reaches depth 14, capped at the shadow distance.
        cascade.farDistance = std::min(distance, radius + std::fabs(center.z));
        const Vector3f worldCenter = header.stableCameraToWorld.MultiplyPoint3(center);
        cascade.cullingSphere = Vector4f(worldCenter.x, worldCenter.y, worldCenter.z, radius);
        const Vector3f lightCenter = frame.ToLight(worldCenter);
        // A cube of side 2 * radius has the same size however the camera turns, which keeps the
        // texel size constant. Casters play no part in the stable box.
        lightBox.m_Min = lightCenter - Vector3f(radius, radius, radius);
        lightBox.m_Max = lightCenter + Vector3f(radius, radius, radius);
    }
    else
    {
        // The slice's light-space box cut to where the casters' bounds sweep
        // along the light: across the light, the overlap of the two boxes;
        // along it, from the nearest caster to the farthest slice corner.
        MinMaxAABB slice;
        for (const Vector3f& corner : corners)
            slice.Encapsulate(frame.ToLight(corner));
        Vector3f boundsCorners[8];
        GetAABBCorners(ToAABB(header.shadowBounds), boundsCorners);
        MinMaxAABB casters;
        for (const Vector3f& corner : boundsCorners)
            casters.Encapsulate(frame.ToLight(corner));
        // Across the light only the overlap is kept: a slice from 0 to 10 and casters from 4 to 20
        // give 4 to 10. Along the light the smaller start is taken, so casters between the light
        // and the slice still land in the map, and the box ends at whichever of the two ends
        // first.
        lightBox.m_Min = Vector3f(std::max(slice.m_Min.x, casters.m_Min.x), std::max(slice.m_Min.y, casters.m_Min.y),
                                  std::min(slice.m_Min.z, casters.m_Min.z));
        lightBox.m_Max = Vector3f(std::min(slice.m_Max.x, casters.m_Max.x), std::min(slice.m_Max.y, casters.m_Max.y),
                                  std::min(slice.m_Max.z, casters.m_Max.z));
        // No overlap means that no caster can throw a shadow into this slice.
        if (lightBox.m_Min.x > lightBox.m_Max.x || lightBox.m_Min.y > lightBox.m_Max.y || lightBox.m_Min.z > lightBox.m_Max.z)
        {
            InvalidateCascade(cascade);
            return;
        }
    }

    Vector3f size = lightBox.m_Max - lightBox.m_Min;
    // At least 1, so that a map too small to divide into tiles does not cause a division by zero.
    const float tileWidth = static_cast<float>(std::max(header.tileWidth, 1));
    const float tileHeight = static_cast<float>(std::max(header.tileHeight, 1));
    if (header.cascadeCount > 1)
    {
        // Adds ten texels in total, five on each side, because a neighbouring cascade's tile can
        // begin right at the edge. A box 100 wide in a tile of 1000 becomes 101.
        size.x += size.x / tileWidth * 10.0f;
        size.y += size.y / tileHeight * 10.0f;
    }
    // Taken after the widening, so that the snapping below steps by the texels the map really has.
    cascade.texelSize = Vector2f(size.x / tileWidth, size.y / tileHeight);
    if (!(cascade.texelSize.x > 0.0f) || !(cascade.texelSize.y > 0.0f) || !std::isfinite(size.z))
    {
        InvalidateCascade(cascade);
        return;
    }

    // Snap the centre to whole texels across the light, in double precision,
    // so that the map stays put while the camera moves less than a texel.
    const Vector3f boxCenter = (lightBox.m_Min + lightBox.m_Max) * 0.5f;
    // The frame's origin follows the casters' bounds, so its offset is added back before snapping.
    // Snapping relative to it would shift the texel grid whenever a caster moved.
    const double originRight = static_cast<double>(Dot(frame.origin, frame.right));
    const double originUp = static_cast<double>(Dot(frame.origin, frame.up));
    const double originForward = static_cast<double>(Dot(frame.origin, frame.forward));
    const double wRight = originRight + boxCenter.x;
    const double wUp = originUp + boxCenter.y;
    const double wForward = originForward + boxCenter.z;
    // The remainder is what gets removed: 10.3 with texels of 0.25 leaves 0.05 and snaps to 10.25.
    const double ex = std::fmod(wRight, static_cast<double>(cascade.texelSize.x));
    const double ey = std::fmod(wUp, static_cast<double>(cascade.texelSize.y));
    // With m half the box's depth and the view origin 1.2 m before its centre, the box spans 0.2 m
    // to 2.2 m and the planes leave 0.1 m spare at each end. For a depth of 100 the box lies at 10
    // to 110 and the planes at 5 and 115. A nearPlaneOffset of 1 pulls the near plane back by 10,
    // to -5, which an orthographic projection allows.
    const float m = size.z * 0.5f;
    const float projectionNear = m * 0.1f - 10.0f * std::max(header.nearPlaneOffset, 0.0f);
    const float projectionFar = m * 2.3f;

    // The new origin in the light's frame; the view is the inverse of the
    // matrix with columns (right, up, -forward, origin).
    const float oRight = static_cast<float>(wRight - ex);
    const float oUp = static_cast<float>(wUp - ey);
    const float oForward = static_cast<float>(wForward - static_cast<double>(m) * 1.2);
    Matrix4x4f view = Matrix4x4f::identity;
    for (int column = 0; column < 3; ++column)
    {
        view.Get(0, column) = frame.right[column];
        view.Get(1, column) = frame.up[column];
        view.Get(2, column) = -frame.forward[column];
    }
    // The offsets are already measured along the light's axes, so they go in directly. The third
    // one is positive because its row holds -forward: view z becomes oForward - dot(forward, p),
    // negative for points in front.
    view.Get(0, 3) = -oRight;
    view.Get(1, 3) = -oUp;
    view.Get(2, 3) = oForward;

    Matrix4x4f projection = MakeOrtho(-size.x * 0.5f, size.x * 0.5f, -size.y * 0.5f, size.y * 0.5f, projectionNear, projectionFar);
    if (header.reversedDepth)
        NegateThirdRow(projection);
    const Matrix4x4f viewProjection = projection * view;
    const Matrix4x4f worldToShadow = GetShadowTextureMatrix() * viewProjection;
    // One last test for overflow anywhere above. The matrices and the valid flag are written only
    // once it passes.
    if (!MatrixIsFinite(worldToShadow))
    {
        InvalidateCascade(cascade);
        return;
    }
    cascade.valid = true;
    cascade.view = view;
    cascade.projection = projection;
    cascade.viewProjection = viewProjection;
    cascade.worldToShadow = worldToShadow;
    cascade.nearPlane = projectionNear;
    cascade.farPlane = projectionFar;
}

void CullDirectional(ShadowMapJobHeader& header)
{
    const int32_t n = header.cascadeCount;
    // Four cascades make a 2 by 2 grid, two sit side by side and one fills the map. The loops
    // below rely on the grid having exactly n tiles, so n must be 1, 2 or 4.
    header.tileColumns = n == 4 || n == 2 ? 2 : 1;
    header.tileRows = n == 4 ? 2 : 1;
    header.tileWidth = header.width / header.tileColumns;
    header.tileHeight = header.height / header.tileRows;

    const AABB bounds = ToAABB(header.shadowBounds);
    const float h = Magnitude(bounds.m_Extent);
    const Matrix4x4f& lightMatrix = header.light->localToWorldNoScale;
    LightFrame frame;
    frame.right = lightMatrix.GetAxisX();
    frame.up = lightMatrix.GetAxisY();
    frame.forward = lightMatrix.GetAxisZ();
    // Set back along the light by 1.2 times the half diagonal, so the whole of the bounds lies in
    // front of the origin whichever way the light points.
    frame.origin = bounds.m_Center - frame.forward * (h * 1.2f);

    int32_t k = 0;
    for (int32_t row = 0; row < header.tileRows; ++row)
    {
        for (int32_t column = 0; column < header.tileColumns; ++column, ++k)
        {
            BuildCascade(header, k, frame);
            const ShadowCascadeInfo& cascade = header.cascades[k];
            if (!cascade.valid)
                continue;
            // Receivers get the radius squared in w, while cullingSphere keeps the plain radius
            // for the caster masks below. Close fit has no sphere, so it stores a radius of 1e9.
            if (header.shadowProjection == 1)
                header.splitSpheres[k] = Vector4f(cascade.cullingSphere.x, cascade.cullingSphere.y, cascade.cullingSphere.z,
                                                  cascade.cullingSphere.w * cascade.cullingSphere.w);
            else
                header.splitSpheres[k] = Vector4f(0.0f, 0.0f, 0.0f, 1e9f * 1e9f);
        }
    }
    header.cascadeCounter = k;

    // Which casters each cascade draws; one close-fit cascade draws them all.
    const int32_t casterCount = static_cast<int32_t>(header.casterBoundsList.size());
    // In the skipped case each caster's flag is still the initial 1, which is bit 0, the single
    // cascade.
    if (!(n == 1 && header.shadowProjection == 0) && casterCount > 0)
    {
        Vector4f spheres[4];
        for (int32_t c = 0; c < n; ++c)
            spheres[c] = header.shadowProjection == 1 ? header.cascades[c].cullingSphere : Vector4f(0.0f, 0.0f, 0.0f, 1e9f);
        dynamic_array<int32_t> indices(kMemTempJobAlloc);
        indices.resize_uninitialized(static_cast<size_t>(casterCount));
        // The mask functions take an index list; the node casters are used in their own order,
        // while the extra casters bring their own list.
        for (int32_t i = 0; i < casterCount; ++i)
            indices[i] = i;
        CalculateCascadeCasterMasks(header.camera, frame.forward, n, spheres, header.splitDistances, header.casterBoundsList.data(),
                                    indices.data(), casterCount, header.casterFlags.data());
    }

    for (int32_t c = 0; c < n; ++c)
    {
        if (!header.cascades[c].valid)
            continue;
        Matrix4x4f tile = Matrix4x4f::identity;
        const int32_t column = c % header.tileColumns;
        const int32_t row = c / header.tileColumns;
        // Scales and shifts the cascade's coordinates into its tile: cascade 3 of 4 has column 1
        // and row 1, so both u and v become half their value plus 0.5. The cascade's own
        // worldToShadow stays without this shift.
        tile.Get(0, 0) = 1.0f / static_cast<float>(header.tileColumns);
        tile.Get(1, 1) = 1.0f / static_cast<float>(header.tileRows);
        tile.Get(0, 3) = static_cast<float>(column) / static_cast<float>(header.tileColumns);
        tile.Get(1, 3) = static_cast<float>(row) / static_cast<float>(header.tileRows);
        header.worldToShadow[c] = tile * header.cascades[c].worldToShadow;
    }
}

float PerspectiveNear(const ShadowMapJobHeader& header)
{
    // The light's own near plane is a lower limit. Otherwise it is 1% of the range up to 0.1:
    // range 5 gives 0.05 and range 50 gives 0.1.
    return std::max(header.shadowNearPlane, std::min(header.range * 0.01f, 0.1f));
}

void CullPoint(ShadowMapJobHeader& header)
{
    const float nearPlane = PerspectiveNear(header);
    // Slightly past the range, so that casters right at the light's limit are not clipped.
    const float farPlane = header.range * 1.01f;
    Matrix4x4f faceMatrices[6];
    for (int f = 0; f < 6; ++f)
    {
        const CubeFace& face = kCubeFaces[f];
        Matrix4x4f rotation = Matrix4x4f::identity;
        for (int column = 0; column < 3; ++column)
        {
            rotation.Get(0, column) = face.right[column];
            rotation.Get(1, column) = face.up[column];
            rotation.Get(2, column) = face.third[column];
        }
        Matrix4x4f translation;
        translation.SetTranslate(-header.lightPosition);
        header.faceViews[f] = rotation * translation;
        header.faceDirections[f] = -face.third;
        Matrix4x4f projection;
        projection.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
        header.faceProjections[f] = projection;
        faceMatrices[f] = projection * header.faceViews[f];
    }
    const int32_t casterCount = static_cast<int32_t>(header.casterBoundsList.size());
    // The face matrices are complete by now, which SplitExtraCasters needs when the light has
    // extra casters only.
    if (casterCount == 0)
        return;
    dynamic_array<int32_t> indices(kMemTempJobAlloc);
    indices.resize_uninitialized(static_cast<size_t>(casterCount));
    for (int32_t i = 0; i < casterCount; ++i)
        indices[i] = i;
    CalculatePointLightFaceMasks(faceMatrices, header.casterBoundsList.data(), indices.data(), casterCount, header.casterFlags.data());
}

void CullSpot(ShadowMapJobHeader& header)
{
    Matrix4x4f view = header.light->worldToLocalNoScale;
    // The light looks along its local +z, so the row is negated to make the view look along -z.
    // This happens whether or not depth is reversed; the projection gets its own flip for that.
    NegateThirdRow(view);
    header.spotView = view;
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(header.light->cotanHalfSpotAngle, PerspectiveNear(header), header.range);
    if (header.reversedDepth)
        NegateThirdRow(projection);
    header.spotProjection = projection;
    header.worldToShadow[0] = GetShadowTextureMatrix() * projection * view;
}

void SplitExtraCasters(ShadowMapJobHeader& header)
{
    const int32_t count = header.extraCasterCount;
    // A spot light has a single pass, so there is nothing to split and passExtraCasters stays
    // untouched.
    if (count <= 0 || header.extraCasterBounds == nullptr || header.lightType == kLightSpot)
        return;
    dynamic_array<uint8_t> masks(kMemTempJobAlloc);
    // All bits start set, so a single close-fit cascade, which skips the mask calculation, still
    // puts each extra caster into pass 0.
    masks.resize_initialized(static_cast<size_t>(count), 0xFF);
    int32_t passes = 0;
    if (header.lightType == kLightDirectional)
    {
        passes = header.cascadeCount;
        if (!(passes == 1 && header.shadowProjection == 0))
        {
            Vector4f spheres[4];
            for (int32_t c = 0; c < passes; ++c)
                spheres[c] = header.shadowProjection == 1 ? header.cascades[c].cullingSphere : Vector4f(0.0f, 0.0f, 0.0f, 1e9f);
            CalculateCascadeCasterMasks(header.camera, header.lightForward, passes, spheres, header.splitDistances, header.extraCasterBounds,
                                        header.extraCasterIndices, count, masks.data());
        }
    }
    else if (header.lightType == kLightPoint)
    {
        passes = 6;
        Matrix4x4f faceMatrices[6];
        for (int f = 0; f < 6; ++f)
            faceMatrices[f] = header.faceProjections[f] * header.faceViews[f];
        CalculatePointLightFaceMasks(faceMatrices, header.extraCasterBounds, header.extraCasterIndices, count, masks.data());
    }
    // A caster joins the list of each pass whose bit is set: mask 5 puts it in passes 0 and 2.
    // Mask i belongs to entry i of the index list, and what is stored is the caster's index.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t p = 0; p < passes; ++p)
            if ((masks[i] & (1u << p)) != 0)
                header.passExtraCasters[p].push_back(header.extraCasterIndices[i]);
}
} // namespace

// The lists in the header are appended to and not cleared here, so the job expects them empty. The
// matrix defaults are set before the first return, so receivers find usable values on each path.
void ShadowMapCullJob(ShadowMapJobHeader* headerPointer)
{
    ShadowMapJobHeader& header = *headerPointer;
    const LightRenderData& light = *header.light;

    // 1. The light's values.
    header.lightType = light.type;
    header.range = (light.type == kLightRectangle || light.type == kLightDisc) ? light.areaRange : light.range;
    header.shadowType = light.shadows.type;
    header.depthBias = light.shadows.bias;
    header.normalBias = light.shadows.normalBias;
    header.shadowNearPlane = light.shadows.nearPlane;
    header.lightPosition = light.localToWorldNoScale.GetPosition();
    header.lightForward = light.localToWorldNoScale.GetAxisZ();

    // 4. Unused cascades map every point to (0, 0) at the nearest depth.
    for (int k = 0; k < 4; ++k)
    {
        header.worldToShadow[k].SetZero();
        header.worldToShadow[k].Get(3, 3) = 1.0f;
        if (header.reversedDepth)
            header.worldToShadow[k].Get(2, 3) = 1.0f;
    }

    // A light or camera that is not finite gives no shadow this frame rather
    // than NaN matrices in the receivers.
    const ShadowCullData& camera = header.camera;
    if (!IsFinite(header.lightPosition) || !IsFinite(header.lightForward) || !std::isfinite(header.range) ||
        !std::isfinite(camera.nearClip) || !std::isfinite(camera.farClip) || !std::isfinite(camera.shadowDistance) ||
        !MatrixIsFinite(camera.shadowClipToWorld) || !MatrixIsFinite(light.localToWorldNoScale) ||
        (header.shadowProjection == 1 && (!MatrixIsFinite(header.stableProjection) || !MatrixIsFinite(header.stableCameraToWorld))))
    {
        header.invalid = true;
        for (int k = 0; k < 4; ++k)
            InvalidateCascade(header.cascades[k]);
        return;
    }

    // 2. Sub-items and bounds: box A for casters a directional light's
    // camera sees, box B for the others.
    MinMaxAABB boxA;
    MinMaxAABB boxB;
    for (int32_t i = 0; i < header.nodeCount; ++i)
    {
        const RenderNode& node = header.nodeQueue.GetNode(static_cast<uint32_t>(i));
        // Nodes that yield no sub-items add no bounds either. The flags are sized by casterRanges
        // but the masks are counted by casterBoundsList, so the two have to stay in step.
        if (!CollectShadowCasterSubItems(header.casterRanges, header.casterSubItems, node, static_cast<uint32_t>(i)))
            continue;
        header.casterBoundsList.push_back(node.worldBounds);
        if (header.lightType == kLightDirectional && IntersectAABBFrustum(node.worldBounds, camera.cameraCullingPlanes))
            Grow(boxA, node.worldBounds);
        else
            Grow(boxB, node.worldBounds);
    }

    // 3. The shadow bounds, with the extra casters.
    header.shadowBounds = boxA.IsEmpty() ? boxB : boxA;
    if (header.extraCasterBounds != nullptr)
    {
        for (int32_t i = 0; i < header.extraCasterCount; ++i)
        {
            const AABB& bounds = header.extraCasterBounds[header.extraCasterIndices[i]];
            Grow(header.shadowBounds, bounds);
            header.extraBoundsList.push_back(bounds);
        }
    }

    // 5-6.
    if (header.casterRanges.empty() && header.extraCasterCount == 0)
        return;
    // The value 1 is the mask for pass 0. CullSpot and a single close-fit cascade leave it as it
    // is, so each caster is drawn in their one pass.
    header.casterFlags.resize_initialized(header.casterRanges.size(), 1);
    for (uint8_t& flag : header.casterFlags)
        flag = 1;

    if (header.lightType == kLightDirectional)
        CullDirectional(header);
    else if (header.lightType == kLightPoint)
        CullPoint(header);
    else
        CullSpot(header);
    // Must follow the branch above: it reads the culling spheres or face matrices computed there.
    SplitExtraCasters(header);
}
