#pragma once

#include <cstdint>

#include "App/Posing/Limits/RotationLimitBase.h"
#include "Host/ManagedRuntime/Array.h"

namespace Posing
{
// A corner of the polygon: a direction in the bone's rest local space and
// the scale of the smoothing tangents of the edge that starts at it.
class PolygonLimitPoint final : public managed::Object
{
    MANAGED_CLASS(PolygonLimitPoint, managed::Object)

public:
    PolygonLimitPoint() = default;

    VeltoEngine::Vector3 direction{0.0f, 0.0f, 1.0f};
    float tangentScale = 1.0f;
};

// One edge of the polygon with the main axis: the tetrahedron (origin, axis,
// first corner, second corner), valid when its signed volume is positive
// (the edge runs counter-clockwise around the axis, spanning less than 180
// degrees).
class PolygonSector final : public managed::Object
{
    MANAGED_CLASS(PolygonSector, managed::Object)

public:
    PolygonSector() = default;
    PolygonSector(VeltoEngine::Vector3 origin, VeltoEngine::Vector3 axis, VeltoEngine::Vector3 first, VeltoEngine::Vector3 second);

    void Compute();
    bool IsValid() const { return volume > 0.0f; }
    // Corners 0 to 3; System.IndexOutOfRangeException for a shorter array.
    VeltoEngine::Vector3 get_Origin() const { return Corner(0); }
    VeltoEngine::Vector3 get_AxisCorner() const { return Corner(1); }
    VeltoEngine::Vector3 get_FirstCorner() const { return Corner(2); }
    VeltoEngine::Vector3 get_SecondCorner() const { return Corner(3); }

    managed::Ref<managed::Array<VeltoEngine::Vector3>> corners;
    float volume = 0.0f;
    VeltoEngine::Vector3 sideNormal{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 edgeNormal{0.0f, 0.0f, 0.0f};

private:
    VeltoEngine::Vector3 Corner(int32_t index) const;
};

using LimitPointArray = managed::Array<managed::Ref<PolygonLimitPoint>>;
using SectorArray = managed::Array<managed::Ref<PolygonSector>>;
using DirectionArray = managed::Array<VeltoEngine::Vector3>;

// The main axis swings inside a spherical polygon of corner directions
// (optionally smoothed); the twist is limited to maxTwistAngle.
class PolygonRotationLimit final : public RotationLimitBase
{
    MANAGED_CLASS(PolygonRotationLimit, RotationLimitBase)

public:
    PolygonRotationLimit();

    VeltoEngine::Quaternion ClampRelativeRotation(VeltoEngine::Quaternion rotation) override;
    VeltoEngine::Quaternion LimitSwing(VeltoEngine::Quaternion rotation);

    // Fewer than three points: a warning, nothing changes.
    void SetLimitPoints(LimitPointArray* points);
    // The default square polygon around the main axis.
    void ResetToDefault();
    void BuildSectors();
    void CheckSetUp();
    managed::Ref<DirectionArray> SmoothPoints();
    static float SmoothingScale(int32_t cornerCount);
    VeltoEngine::Vector3 ToTangentPlane(VeltoEngine::Vector3 point, float radius) const;
    VeltoEngine::Vector3 ToSphere(VeltoEngine::Vector3 point, float radius) const;
    // The sector whose side planes hold the direction; -1 when none does.
    int32_t FindSector(VeltoEngine::Vector3 direction);

    float maxTwistAngle = 180.0f;
    int32_t smoothingPasses = 0;
    managed::Ref<LimitPointArray> limitPoints;
    managed::Ref<DirectionArray> sphericalPoints;
    managed::Ref<SectorArray> sectors;
};
} // namespace Posing
