#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Wind/WindManager.h"

namespace
{
constexpr float kTolerance = 1e-5f;

void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

void ExpectVector(const Vector4f& actual, const Vector4f& expected)
{
    ExpectVector(Vector3f(actual.x, actual.y, actual.z), Vector3f(expected.x, expected.y, expected.z));
    EXPECT_NEAR(actual.w, expected.w, kTolerance);
}

class WindManagerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            Object::DeleteInstance(object);
    }

    // A zone on a game object of its own at `position`, added to the manager.
    IWindZone& AddZone(int32_t mode, const Vector3f& position, float radius = 1.0f)
    {
        GameObject& object = MakeTestGameObject("Wind");
        m_Objects.push_back(&object);
        object.GetTransform().SetPosition(position);
        IWindZone& zone = m_Zones.emplace_back();
        zone.gameObject = &object;
        zone.mode = mode;
        zone.radius = radius;
        zone.windMain = 2.0f;
        zone.windTurbulence = 0.25f;
        zone.windPulseMagnitude = 0.0f;
        m_Manager.AddZone(zone);
        return zone;
    }

    WindManager m_Manager;
    std::deque<IWindZone> m_Zones;
    std::vector<GameObject*> m_Objects;
};

const AABB kUnitBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));

TEST_F(WindManagerTest, RegistersItselfAndNoZonesGiveNoWind)
{
    EXPECT_EQ(GetWindManager(), &m_Manager);
    ExpectVector(m_Manager.ComputeWindForce(kUnitBox), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    ExpectVector(m_Manager.ComputeWindVector(kUnitBox, IWindZone::kDirectional), Vector3f(0.0f, 0.0f, 0.0f));
    {
        IWindZone zone;
        WindManager other;
        other.AddZone(zone);
        EXPECT_EQ(GetWindManager(), &other);
    }
    EXPECT_EQ(GetWindManager(), nullptr) << "the last manager made answers until it is destroyed";
    SetWindManager(&m_Manager);
}

TEST_F(WindManagerTest, DestructionUnlinksTheZonesStillListed)
{
    IWindZone zone;
    {
        WindManager manager;
        manager.AddZone(zone);
        EXPECT_TRUE(zone.GetListNode().IsInList());
    }
    EXPECT_FALSE(zone.GetListNode().IsInList());
    SetWindManager(&m_Manager);
}

TEST_F(WindManagerTest, SphericalZoneReachDecidesWhetherItCounts)
{
    // Out of reach: no force, no vector.
    AddZone(IWindZone::kSpherical, Vector3f(10.0f, 0.0f, 0.0f), 1.0f);
    ExpectVector(m_Manager.ComputeWindForce(kUnitBox), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    ExpectVector(m_Manager.ComputeWindVector(kUnitBox, IWindZone::kSpherical), Vector3f(0.0f, 0.0f, 0.0f));

    // Reaching only the corner (distance squared 0.75 of a radius squared of
    // 1): the vector has the zone's full main strength, towards the middle of
    // the box's upper half; the force is attenuated to a quarter.
    AddZone(IWindZone::kSpherical, Vector3f(1.5f, 1.5f, 1.5f), 1.0f);
    const Vector3f direction = Normalize(Vector3f(0.0f, 0.5f, 0.0f) - Vector3f(1.5f, 1.5f, 1.5f));
    ExpectVector(m_Manager.ComputeWindVector(kUnitBox, IWindZone::kSpherical), direction * 2.0f);
    const Vector3f force = direction * (2.0f * 0.25f);
    ExpectVector(m_Manager.ComputeWindForce(kUnitBox), Vector4f(force.x, force.y, force.z, 0.25f * 0.25f));
}

TEST_F(WindManagerTest, DirectionsOfDirectionalAndSphericalZones)
{
    // Turned 90 degrees about y, a directional zone pushes along +x.
    IWindZone& directional = AddZone(IWindZone::kDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    directional.gameObject->GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.0f, kPI / 2.0f, 0.0f), kOrderZXY));
    ExpectVector(m_Manager.ComputeWindVector(kUnitBox, IWindZone::kDirectional), Vector3f(2.0f, 0.0f, 0.0f));
    ExpectVector(m_Manager.ComputeWindForce(kUnitBox), Vector4f(2.0f, 0.0f, 0.0f, 0.25f));

    // A box centred on a spherical zone: straight up, since the target point
    // lies half an extent above the centre. Each sum takes only its mode.
    AddZone(IWindZone::kSpherical, Vector3f(0.0f, 0.0f, 0.0f), 5.0f);
    ExpectVector(m_Manager.ComputeWindVector(kUnitBox, IWindZone::kSpherical), Vector3f(0.0f, 2.0f, 0.0f));
    ExpectVector(m_Manager.ComputeWindVector(kUnitBox, IWindZone::kDirectional), Vector3f(2.0f, 0.0f, 0.0f));
    ExpectVector(m_Manager.ComputeWindForce(kUnitBox), Vector4f(2.0f, 2.0f, 0.0f, 0.5f));
}

TEST_F(WindManagerTest, ZoneAtTheTargetPointAddsNoDirectionAndNoNaN)
{
    // The target point of a box without height is its centre.
    const AABB flat(Vector3f(3.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 1.0f));
    AddZone(IWindZone::kSpherical, Vector3f(3.0f, 1.0f, 0.0f), 2.0f);
    ExpectVector(m_Manager.ComputeWindVector(flat, IWindZone::kSpherical), Vector3f(0.0f, 0.0f, 0.0f));
    const Vector4f force = m_Manager.ComputeWindForce(flat);
    // The turbulence still counts.
    ExpectVector(force, Vector4f(0.0f, 0.0f, 0.0f, 0.25f));
}

TEST_F(WindManagerTest, PulseFollowsTimeAndPlaceUnlessItsMagnitudeIsZero)
{
    IWindZone& zone = AddZone(IWindZone::kDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    for (const float time : {0.0f, 3.7f, 100.0f})
        ExpectVector(WindManager::ComputeZoneForce(zone, kUnitBox, time), Vector4f(0.0f, 0.0f, 2.0f, 0.25f));

    // Magnitude 0.5, frequency 1 at time 1 over a box at x = 10: the angle is
    // pi + 1; the factor is 0.333.
    zone.windPulseMagnitude = 0.5f;
    zone.windPulseFrequency = 1.0f;
    const AABB box(Vector3f(10.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const float angle = kPI + 1.0f;
    const float pulse = 1.0f + 0.5f * (std::cos(angle) + std::cos(0.375f * angle) + std::cos(0.05f * angle)) * 0.333f;
    ExpectVector(WindManager::ComputeZoneForce(zone, box, 1.0f), Vector4f(0.0f, 0.0f, 2.0f * pulse, 0.25f * pulse));
}

TEST_F(WindManagerTest, VectorSumAsksTheZonesModeQuery)
{
    struct AlwaysSpherical : IWindZone
    {
        int32_t GetMode() const override { return kSpherical; }
    };
    GameObject& object = MakeTestGameObject("Wind");
    m_Objects.push_back(&object);
    AlwaysSpherical zone;
    zone.gameObject = &object;
    zone.mode = IWindZone::kDirectional; // pushes along its forward axis
    m_Manager.AddZone(zone);
    ExpectVector(m_Manager.ComputeWindVector(kUnitBox, IWindZone::kSpherical), Vector3f(0.0f, 0.0f, 1.0f));
    ExpectVector(m_Manager.ComputeWindVector(kUnitBox, IWindZone::kDirectional), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Manager.GetWindZoneInterface(object), nullptr);
}
} // namespace
