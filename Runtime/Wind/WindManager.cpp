/*
 * Sums the wind of the listed zones over a box. The force sum pulses with time, fades with
 * distance and carries turbulence, while the vector sum takes zones of one mode at their steady
 * main strength. Both rely on the same helper to decide whether a zone reaches the box and from
 * where. The manager registers itself on construction, and the zones stay owned by their callers.
 */
#include "Runtime/Wind/WindManager.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
IWind* s_WindManager = nullptr;

RuntimeStatic<WindManager> s_WindManagerObject(kMemPhysics, kDefaultMemoryAlignment, "Physics", "WindManager");

// A zone's direction at the bounds and, for a spherical zone, its
// attenuation there. False when the zone does not reach the bounds (or has
// no transform). A spherical zone standing exactly at the target point has
// no direction: its direction is zero, so it adds nothing to the direction
// sums.
bool ZoneDirectionAt(IWindZone& zone, const AABB& bounds, Vector3f& direction, float& attenuation)
{
    attenuation = 1.0f;
    Transform* transform = zone.gameObject != nullptr ? zone.gameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return false;
    if (zone.mode == IWindZone::kDirectional)
    {
        const Vector3f forward = transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
        const float length = Magnitude(forward);
        direction = length > 0.0f ? forward / length : Vector3f(0.0f, 0.0f, 0.0f);
        return true;
    }
    const Vector3f position = transform->GetPosition();
    const Vector3f& centre = bounds.GetCenter();
    const Vector3f& extent = bounds.GetExtent();
    float distanceSquared = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Measures from the zone to the nearest point of the box; an axis on which the zone lies
        // within the box adds nothing. With radius 20 and a gap of 10, attenuation is 1 - 100 /
        // 400 = 0.75.
        const float excess = std::fabs(position[axis] - centre[axis]) - extent[axis];
        if (excess > 0.0f)
            distanceSquared += excess * excess;
    }
    attenuation = 1.0f - distanceSquared / (zone.radius * zone.radius);
    // The negated test also rejects NaN, which a zero radius gives when the zone is inside the box
    // (0 / 0).
    if (!(attenuation > 0.0f))
        return false;
    // Aims halfway between the box's centre and its top: centre y 2 with extent y 4 gives a target
    // y of 4.
    const Vector3f toTarget = Vector3f(centre.x, centre.y + 0.5f * extent.y, centre.z) - position;
    const float length = Magnitude(toTarget);
    direction = length > 0.0f ? toTarget / length : Vector3f(0.0f, 0.0f, 0.0f);
    return true;
}

float CurrentWindTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetCurTime() + time->GetLevelLoadOffset()) : 0.0f;
}
} // namespace

IWind* GetWindManager()
{
    return s_WindManager;
}

void SetWindManager(IWind* manager)
{
    s_WindManager = manager;
}

WindManager::WindManager()
{
    SetWindManager(this);
}

WindManager::~WindManager()
{
    m_Zones.clear();
    // Leaves the registration alone if another manager has replaced this one.
    if (GetWindManager() == this)
        SetWindManager(nullptr);
}

Vector4f WindManager::ComputeZoneForce(IWindZone& zone, const AABB& bounds, float time)
{
    const Vector3f& centre = bounds.GetCenter();
    // The position terms shift the pulse from place to place: 10 units along x move the angle by 1
    // radian.
    const float angle = time * kPI * zone.windPulseFrequency + 0.1f * centre.x + 0.1f * centre.z;
    // The cosines sum to between -3 and 3, so the pulse stays within about 1 plus or minus the
    // magnitude: 0.5 to 1.5 for a magnitude of 0.5.
    float pulse = 1.0f + zone.windPulseMagnitude * (std::cos(angle) + std::cos(0.375f * angle) + std::cos(0.05f * angle)) * 0.333f;
    Vector3f direction;
    float attenuation = 1.0f;
    if (!ZoneDirectionAt(zone, bounds, direction, attenuation))
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // Scaling the pulse makes distance weaken both wind and turbulence.
    if (zone.mode != IWindZone::kDirectional)
        pulse *= attenuation;
    const Vector3f wind = direction * (pulse * zone.windMain);
    return Vector4f(wind.x, wind.y, wind.z, pulse * zone.windTurbulence);
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds)
{
    const float time = CurrentWindTime();
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (ListNode<IWindZone>& node : m_Zones)
    {
        const Vector4f force = ComputeZoneForce(*node.GetData(), bounds, time);
        sum += force;
    }
    return sum;
}

Vector3f WindManager::ComputeWindVector(const AABB& bounds, int32_t mode)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    for (ListNode<IWindZone>& node : m_Zones)
    {
        IWindZone& zone = *node.GetData();
        if (zone.GetMode() != mode)
            continue;
        Vector3f direction;
        float attenuation = 1.0f;
        // Attenuation serves just as the reach test here and does not scale the sum.
        if (ZoneDirectionAt(zone, bounds, direction, attenuation))
            sum += direction * zone.windMain;
    }
    return sum;
}

IWindZone* WindManager::GetWindZoneInterface(GameObject&)
{
    return nullptr;
}

WindManager& GetWindManagerObject()
{
    return *s_WindManagerObject.Get();
}

void DestroyWindManagerObject()
{
    s_WindManagerObject.Destroy();
}
