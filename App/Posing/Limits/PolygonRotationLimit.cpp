/*
 * Keeps the main axis of a bone inside a polygon drawn on the unit sphere, then limits the twist.
 * BuildSectors turns the limit points into unit corners, smooths them if asked, and makes one
 * sector per edge with its normals precomputed. For each rotation, LimitSwing finds the sector the
 * swung axis falls in and, if the axis is past that sector's edge, brings it back onto the edge.
 * Sectors are built on first use and then reused, so changes to the limit points, smoothing or
 * main axis need another BuildSectors call to take effect.
 */
#include "App/Posing/Limits/PolygonRotationLimit.h"

#include <string>

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
void WarnFromLimit(PolygonRotationLimit& limit, const std::string& text)
{
    IkLog::Warn(managed::String::Create(text).Get(), TransformOf(&limit).Get(), false);
}

// A null array counts as empty, so callers need no check of their own.
int32_t SectorCount(const managed::Ref<SectorArray>& sectors)
{
    return sectors ? sectors->GetLength() : 0;
}
} // namespace

void PolygonLimitPoint::Describe(managed::ClassBuilder<PolygonLimitPoint>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PolygonLimitPoint", kAppAssembly).Serializable();
    d.Field("direction", &PolygonLimitPoint::direction, kFieldPublic);
    d.Field("tangentScale", &PolygonLimitPoint::tangentScale, kFieldPublic);
}
MANAGED_CLASS_DEFINE(PolygonLimitPoint)

void PolygonSector::Describe(managed::ClassBuilder<PolygonSector>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PolygonSector", kAppAssembly).Serializable();
    d.Field("corners", &PolygonSector::corners, kFieldPublic);
    d.Field("volume", &PolygonSector::volume, kFieldPublic);
    d.Field("sideNormal", &PolygonSector::sideNormal, kFieldPublic);
    d.Field("edgeNormal", &PolygonSector::edgeNormal, kFieldPublic);
    d.Method<&PolygonSector::Compute>("Compute");
    d.Method<&PolygonSector::IsValid>("IsValid");
    d.Property<&PolygonSector::get_Origin>("Origin");
    d.Property<&PolygonSector::get_AxisCorner>("AxisCorner");
    d.Property<&PolygonSector::get_FirstCorner>("FirstCorner");
    d.Property<&PolygonSector::get_SecondCorner>("SecondCorner");
}
MANAGED_CLASS_DEFINE(PolygonSector)

PolygonSector::PolygonSector(Vector3 origin, Vector3 axis, Vector3 first, Vector3 second) : corners(managed::NewArray<Vector3>(4))
{
    (*corners)[0] = origin;
    (*corners)[1] = axis;
    (*corners)[2] = first;
    (*corners)[3] = second;
}

Vector3 PolygonSector::Corner(int32_t index) const
{
    // The default constructor leaves corners null; this turns that case into a managed exception.
    if (!corners)
        managed::RaiseNullReferenceException();
    return (*corners)[index];
}

void PolygonSector::Compute()
{
    // The origin corner is left out because the products below take it as zero. With axis (0,0,1),
    // first (1,0,0) and second (0,1,0), the volume is 1/6, sideNormal is (0,1,0) and edgeNormal is
    // (0,0,1). A positive volume also means that the main axis lies on the positive side of the
    // edge plane, which LimitSwing relies on.
    const Vector3 axis = Corner(1), first = Corner(2), second = Corner(3);
    volume = Vector3::Dot(Vector3::Cross(axis, first), second) / 6.0f;
    sideNormal = Vector3::Normalize(Vector3::Cross(axis, first));
    edgeNormal = Vector3::Normalize(Vector3::Cross(first, second));
}

void PolygonRotationLimit::Describe(managed::ClassBuilder<PolygonRotationLimit>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PolygonRotationLimit", kAppAssembly).Attribute<VeltoEngine::AddComponentMenu>("Rotation Limit Polygonal");
    d.Field("maxTwistAngle", &PolygonRotationLimit::maxTwistAngle, kFieldPublic);
    d.Field("smoothingPasses", &PolygonRotationLimit::smoothingPasses, kFieldPublic);
    d.Field("limitPoints", &PolygonRotationLimit::limitPoints, kFieldPublic);
    d.Field("sphericalPoints", &PolygonRotationLimit::sphericalPoints, kFieldPublic);
    d.Field("sectors", &PolygonRotationLimit::sectors, kFieldPublic);
    d.Method<&PolygonRotationLimit::ClampRelativeRotation>("ClampRelativeRotation", kMethodFamily | kMethodVirtual).Params({"rotation"});
    d.Method<&PolygonRotationLimit::LimitSwing>("LimitSwing", kMethodPrivate).Params({"rotation"});
    d.Method<&PolygonRotationLimit::SetLimitPoints>("SetLimitPoints").Params({"points"});
    d.Method<&PolygonRotationLimit::ResetToDefault>("ResetToDefault");
    d.Method<&PolygonRotationLimit::BuildSectors>("BuildSectors");
    d.Method<&PolygonRotationLimit::CheckSetUp>("CheckSetUp", kMethodPrivate);
    d.Method<&PolygonRotationLimit::SmoothPoints>("SmoothPoints", kMethodPrivate);
    d.Method<&PolygonRotationLimit::SmoothingScale>("SmoothingScale", kMethodPrivate | kMethodStatic).Params({"cornerCount"});
    d.Method<&PolygonRotationLimit::ToTangentPlane>("ToTangentPlane", kMethodPrivate).Params({"point", "radius"});
    d.Method<&PolygonRotationLimit::ToSphere>("ToSphere", kMethodPrivate).Params({"point", "radius"});
    d.Method<&PolygonRotationLimit::FindSector>("FindSector", kMethodPrivate).Params({"direction"});
}
MANAGED_CLASS_DEFINE(PolygonRotationLimit)

PolygonRotationLimit::PolygonRotationLimit() : sectors(managed::NewArray<managed::Ref<PolygonSector>>(0)) {}

Quaternion PolygonRotationLimit::ClampRelativeRotation(Quaternion rotation)
{
    // The constructor leaves an empty sector array, so the first rotation to be limited triggers
    // the build.
    if (SectorCount(sectors) == 0)
        CheckSetUp();
    return ClampTwist(LimitSwing(rotation), mainAxis, GetSideAxis(), maxTwistAngle);
}

Quaternion PolygonRotationLimit::LimitSwing(Quaternion rotation)
{
    if (rotation == Quaternion::get_identity())
        return rotation;
    const Vector3 swung = rotation * mainAxis;
    const int32_t sector = FindSector(swung);
    if (sector == -1)
    {
        // This path can run for every pose, so the warning depends on the log's own flag. The
        // rotation then passes with its swing unlimited.
        if (!IkLog::get_warningShown())
            WarnFromLimit(*this, KitTexts::kNoSectorFound);
        return rotation;
    }
    const Vector3 edgeNormal = (*sectors)[sector]->edgeNormal;
    // edgeNormal points to the main axis side of the edge plane, so a positive dot means that the
    // axis is still inside the polygon.
    if (Vector3::Dot(edgeNormal, swung) > 0.0f)
        return rotation;
    const Vector3 rotationAxis = Vector3::Cross(mainAxis, swung);
    // The target lies where the swing plane meets the edge plane, so the axis returns along the
    // way it swung. For main axis (0,0,1), swung (1,0,0) and edgeNormal (-0.6,0,0.8) it is
    // (0.8,0,0.6), whose dot with edgeNormal is 0. Its length does not matter, as only its
    // direction is used.
    const Vector3 target = Vector3::Cross(-edgeNormal, rotationAxis);
    return Quaternion::FromToRotation(rotation * mainAxis, target) * rotation;
}

int32_t PolygonRotationLimit::FindSector(Vector3 direction)
{
    const int32_t count = SectorCount(sectors);
    if (count == 0)
        return -1;
    float current = Vector3::Dot((*sectors)[0]->sideNormal, direction);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t next = i + 1 < count ? i + 1 : 0;
        const float following = Vector3::Dot((*sectors)[next]->sideNormal, direction);
        // A direction belongs to a sector when it is on or past that sector's side plane but
        // before the next one's. Zero counts only for the starting side, so a direction on a
        // shared plane is not claimed by both neighbours. The second dot is carried over as the
        // next sector's first.
        if (current >= 0.0f && following < 0.0f)
            return i;
        current = following;
    }
    return -1;
}

void PolygonRotationLimit::SetLimitPoints(LimitPointArray* points)
{
    if (points == nullptr)
        managed::RaiseNullReferenceException();
    if (points->GetLength() < 3)
    {
        // The existing points and sectors stay in force, since a polygon needs at least three
        // corners.
        WarnFromLimit(*this, KitTexts::kTooFewLimitPoints);
        return;
    }
    limitPoints = points;
    BuildSectors();
}

void PolygonRotationLimit::BuildSectors()
{
    // The clamped value is written back to the field. Each pass doubles the corners, so three
    // passes turn 4 points into 32 sectors.
    smoothingPasses = VeltoEngine::Mathf::ClampInt(smoothingPasses, 0, 3);
    if (!limitPoints)
        managed::RaiseNullReferenceException();
    const int32_t pointCount = limitPoints->GetLength();
    // Smoothing works on this separate array, so limitPoints stays as entered and repeated builds
    // do not smooth twice.
    sphericalPoints = managed::NewArray<Vector3>(pointCount);
    for (int32_t i = 0; i < pointCount; ++i)
        (*sphericalPoints)[i] = Vector3::Normalize((*limitPoints)[i]->direction);
    for (int32_t pass = 0; pass < smoothingPasses; ++pass)
        sphericalPoints = SmoothPoints();

    const int32_t count = sphericalPoints->GetLength();
    const Vector3 axis = Vector3::Normalize(mainAxis);
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    sectors = managed::NewArray<managed::Ref<PolygonSector>>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // The last sector wraps to corner 0, which closes the polygon.
        const int32_t next = i + 1 < count ? i + 1 : 0;
        (*sectors)[i] = managed::New<PolygonSector>(origin, axis, (*sphericalPoints)[i], (*sphericalPoints)[next]);
        (*sectors)[i]->Compute();
    }
}

void PolygonRotationLimit::CheckSetUp()
{
    // ResetToDefault builds the sectors itself, hence the else.
    if (!limitPoints || limitPoints->GetLength() < 3)
        ResetToDefault();
    else if (SectorCount(sectors) == 0)
        BuildSectors();
    const int32_t count = SectorCount(sectors);
    for (int32_t i = 0; i < count; ++i)
    {
        if ((*sectors)[i]->IsValid())
            continue;
        // Without smoothing, corner i is limit point i, so the warning can name the edge. Smoothed
        // corners no longer share the limit points' numbering. Either way the invalid sector stays
        // in use.
        if (smoothingPasses <= 0)
        {
            const int32_t next = i + 1 < count ? i + 1 : 0;
            WarnFromLimit(*this, std::string(KitTexts::kInvalidEdgeBefore) + std::to_string(i) + KitTexts::kInvalidEdgeBetween +
                                     std::to_string(next) + KitTexts::kInvalidEdgeAfter);
        }
        else
        {
            WarnFromLimit(*this, KitTexts::kInvalidSmoothedSector);
        }
    }
    mainAxis = Vector3::Normalize(mainAxis);
}

void PolygonRotationLimit::ResetToDefault()
{
    limitPoints = managed::NewArray<managed::Ref<PolygonLimitPoint>>(4);
    // The new array holds null references, which must be filled before the directions are written
    // below.
    for (managed::Ref<PolygonLimitPoint>& point : *limitPoints)
        point = managed::New<PolygonLimitPoint>();
    const Quaternion a = Quaternion::AngleAxis(45.0f, Vector3(1.0f, 0.0f, 0.0f));
    const Quaternion b = Quaternion::AngleAxis(45.0f, Vector3(0.0f, 1.0f, 0.0f));
    const Quaternion inverseA = Quaternion::Inverse(a), inverseB = Quaternion::Inverse(b);
    // The order sets the direction of the edges. For main axis (0,0,1) the corners are about
    // (0.71,-0.5,0.5), (0.71,0.5,0.5), (-0.71,0.5,0.5) and (-0.71,-0.5,0.5), which gives every
    // sector a positive volume.
    const Quaternion corners[4] = {a * b, inverseA * b, inverseA * inverseB, a * inverseB};
    for (int32_t i = 0; i < 4; ++i)
        (*limitPoints)[i]->direction = corners[i] * mainAxis;
    BuildSectors();
}

managed::Ref<DirectionArray> PolygonRotationLimit::SmoothPoints()
{
    const int32_t cornerCount = sphericalPoints->GetLength();
    const int32_t length = cornerCount * 2;
    const int32_t pointCount = limitPoints->GetLength();
    const float scale = SmoothingScale(cornerCount);
    // Stored points and corners that do not match (each pass doubles the
    // corners) would give no limit point for an edge.
    if (pointCount == 0 || length / pointCount == 0)
        managed::RaiseIndexOutOfRangeException();
    managed::Ref<DirectionArray> smoothed = managed::NewArray<Vector3>(length);
    DirectionArray& q = *smoothed;
    // Existing corners take the even slots first, because each new point in an odd slot reads the
    // corners on both sides of it.
    for (int32_t j = 0; j < length; j += 2)
        q[j] = ToTangentPlane((*sphericalPoints)[j / 2], 1.0f);
    for (int32_t i = 1; i < length; i += 2)
    {
        const Vector3 before = q[i - 1];
        const Vector3 after = i == length - 1 ? q[0] : q[i + 1];
        // From i = 3 on, this is the point made in the step before, so the loop has to run
        // upwards.
        const Vector3 beforeThat = i == 1 ? q[length - 2] : q[i - 2];
        // Maps a new point to the limit point whose original edge it lies on. With 4 limit points
        // in the second pass, length is 16 and each edge has 4 slots, so i = 5 uses limit point 1.
        const float weight = (*limitPoints)[i / (length / pointCount)]->tangentScale;
        const Vector3 middle = (before + after) * 0.5f;
        const Vector3 tangentIn = (after - beforeThat) * (scale * weight);
        const Vector3 tangentOut = (before - after) * (scale * weight);
        q[i] = middle + tangentIn + tangentOut;
    }
    // Points blended in the tangent plane are off the sphere, and sectors need unit corners.
    for (Vector3& point : q)
        point = ToSphere(point, 1.0f);
    return smoothed;
}

float PolygonRotationLimit::SmoothingScale(int32_t cornerCount)
{
    // The factor shrinks as corners are added. Starting from 4 corners, the three passes see 4, 8
    // and 16 and use 0.1036, 0.0625 and 0.0625.
    if (cornerCount < 4)
        return 0.1667f;
    switch (cornerCount)
    {
    case 4:
        return 0.1036f;
    case 5:
        return 0.085f;
    case 6:
        return 0.0773f;
    case 7:
        return 0.07f;
    default:
        return 0.0625f;
    }
}

Vector3 PolygonRotationLimit::ToTangentPlane(Vector3 point, float radius) const
{
    // Stereographic projection from the pole opposite the main axis. For radius 1 and main axis
    // (0,0,1), the point (1,0,0) has u = 2 and lands on (2,0,1). The pole itself has no image, as
    // the divisor is zero there.
    const float u = 2.0f * radius * radius / (radius * radius + Vector3::Dot(mainAxis, point));
    return point * u + -mainAxis * (1.0f - u);
}

Vector3 PolygonRotationLimit::ToSphere(Vector3 point, float radius) const
{
    // Inverse of ToTangentPlane: (2,0,1) has a squared distance of 4 from the main axis, so u =
    // 0.5 and the point returns to (1,0,0).
    const float distance = Vector3::SqrMagnitude(point - mainAxis);
    const float u = 4.0f * radius * radius / (4.0f * radius * radius + distance);
    return point * u + -mainAxis * (1.0f - u);
}
} // namespace Posing
