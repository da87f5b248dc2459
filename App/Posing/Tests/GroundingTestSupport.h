#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "App/Posing/Grounding/GroundingSolver.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"

class GameObject;
class PhysicsManager;
class TimeManager;

// Grounding over real colliders: the physics kit with a manager, box
// colliders on layer 0 (mask 1), and a clock that steps a quarter second per
// frame (exact in binary) with the kit's frame time kept equal to it.
namespace posingtest
{
// Scene queries that reached the engine, by kind, since the last reset.
struct GroundingProbeCounts
{
    int rays = 0;
    int spheres = 0;
    int capsules = 0;
};
GroundingProbeCounts& GroundingProbes();

// The physics kit under a test: a manager for the scene queries and the
// classes the box colliders need; the probe counters reset.
class GroundPhysics
{
public:
    void Start();
    void Stop();

private:
    PhysicsManager* m_Manager = nullptr;
};

// Makes box a ground box of the size whose top face, before the box is
// turned about its centre by the Euler angles, is at topY.
void ShapeGroundBox(GameObject& box, VeltoEngine::Transform& shell, float topY, const Vector3f& size, const Vector3f& eulerDegrees);

class GroundingTest : public PosingTest
{
protected:
    static constexpr float kFrame = 0.25f;
    static constexpr int32_t kGroundLayer = 1;

    void SetUp() override;
    void TearDown() override;

    // A box collider of the size whose top face, before the box is turned
    // about its centre by the Euler angles, is at topY, centred at (x, z).
    void MakeGroundBox(const char* name, float x, float topY, float z, const Vector3f& size, const Vector3f& eulerDegrees = Vector3f::zero);
    // A wide floor whose top is at topY.
    void MakeFloor(float topY) { MakeGroundBox("Floor", 0.0f, topY, 0.0f, Vector3f(20.0f, 1.0f, 20.0f)); }
    managed::Ref<VeltoEngine::Transform> MakePoint(const char* name, const Vector3f& position);

    // Advances the engine time by one frame.
    void AdvanceClock();
    // One frame: the clock, then one solver update.
    void Frame(Posing::GroundingSolver& solver);

    // A solver on the ground layer, set up on the root and feet at these
    // positions, with the clock restarted and one frame in, so that its
    // first update steps one frame's time.
    managed::Ref<Posing::GroundingSolver> MakeSolver(const Vector3f& rootPosition, std::initializer_list<Vector3f> feetPositions,
                                                     Posing::GroundProbeMode mode);

    GroundPhysics m_Physics;
    TimeManager* m_Time = nullptr;
    managed::Ref<VeltoEngine::Transform> m_Root;
    std::vector<managed::Ref<VeltoEngine::Transform>> m_Feet;
};
} // namespace posingtest
