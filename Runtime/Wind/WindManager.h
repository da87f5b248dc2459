#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LinkedList.h"

class GameObject;
class IWindZone;

// The zones the wind manager sums, in the order they were added.
using WindZoneList = List<ListNode<IWindZone>>;

// A wind zone as the wind manager reads it: a game object whose transform
// gives the zone's position and forward axis, and the zone's settings. There
// is no wind-zone component; callers (tests, a later component) fill a zone
// and add it to the manager's list, which it leaves when it is destroyed.
class IWindZone
{
public:
    enum Mode : int32_t
    {
        kDirectional = 0,
        kSpherical = 1, // any value but 0 is spherical
    };

    IWindZone() : m_Node(this) {}
    virtual ~IWindZone() = default;
    IWindZone(const IWindZone&) = delete;
    IWindZone& operator=(const IWindZone&) = delete;

    // The mode the vector sum compares with the requested one.
    virtual int32_t GetMode() const { return mode; }

    ListNode<IWindZone>& GetListNode() { return m_Node; }

    GameObject* gameObject = nullptr;
    int32_t mode = kDirectional;
    float radius = 20.0f;
    float windMain = 1.0f;
    float windTurbulence = 1.0f;
    float windPulseMagnitude = 0.5f;
    float windPulseFrequency = 0.01f;

private:
    ListNode<IWindZone> m_Node;
};

// What wind acts on a box in space. Main thread only.
class IWind
{
public:
    // The sum of every zone's force on the bounds: x, y, z the wind, w the
    // turbulence.
    virtual Vector4f ComputeWindForce(const AABB& bounds) = 0;
    // The sum, over the zones of that mode that reach the bounds, of their
    // direction times their main strength.
    virtual Vector3f ComputeWindVector(const AABB& bounds, int32_t mode) = 0;
    virtual WindZoneList& GetWindZones() = 0;
    // The wind zone of the game object's wind-zone component; null (no such
    // component exists).
    virtual IWindZone* GetWindZoneInterface(GameObject& gameObject) = 0;

protected:
    ~IWind() = default;
};

class WindManager final : public IWind
{
public:
    // Registers itself as the wind manager GetWindManager answers.
    WindManager();
    // Unlinks every zone still listed; GetWindManager answers null after.
    ~WindManager();
    WindManager(const WindManager&) = delete;
    WindManager& operator=(const WindManager&) = delete;

    Vector4f ComputeWindForce(const AABB& bounds) override;
    Vector3f ComputeWindVector(const AABB& bounds, int32_t mode) override;
    WindZoneList& GetWindZones() override { return m_Zones; }
    IWindZone* GetWindZoneInterface(GameObject& gameObject) override;

    void AddZone(IWindZone& zone) { m_Zones.push_back(zone.GetListNode()); }

    // One zone's force at game time `time` (exposed for tests).
    static Vector4f ComputeZoneForce(IWindZone& zone, const AABB& bounds, float time);

private:
    WindZoneList m_Zones;
};

// Not a seam: the process-wide wind manager's own registration (one
// implementation, made by this module at start-up; its callers link the
// module). Null before it exists and after it is destroyed.
IWind* GetWindManager();
void SetWindManager(IWind* manager);

// The module's wind manager (made on first use; the module's start-up makes
// it, its clean-up destroys it).
WindManager& GetWindManagerObject();
void DestroyWindManagerObject();
