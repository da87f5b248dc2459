/*
 * Runs grounding tests against real colliders by putting counters in front of the engine's scene
 * casts and stepping the engine clock by hand. SetUp brings up the base fixture, then physics,
 * then a time manager, and TearDown runs the base tear-down while those two still exist. A test
 * usually places its ground boxes, calls MakeSolver, then calls Frame repeatedly. The probe counts
 * are one process-wide object, which GroundPhysics::Start zeroes, so they accumulate across
 * everything done between two starts.
 */
#include "App/Posing/Tests/GroundingTestSupport.h"

#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Physics.bindings.h"
#include "ScriptingApi/Core/Generics.h"

namespace posingtest
{
namespace
{
// Counting doubles in front of the engine's ray, sphere and capsule casts.
// Only the grounding tests query the scene, so these are in place before
// the managed module's slots resolve.
template <auto Binding, int GroundingProbeCounts::*Counter, class R, class... A> R CountGroundingProbe(A... args)
{
    ++(GroundingProbes().*Counter);
    return Binding(args...);
}

// R and A are deduced from the function pointer, not from call arguments, so the wrapper gets
// exactly the binding's signature and reference parameters stay references. The pointer's value is
// otherwise unused: the call goes through Binding, so both must name the same function.
template <auto Binding, int GroundingProbeCounts::*Counter, class R, class... A> void CountGroundingProbes(const char* name, R (*)(A...))
{
    managed::AddInternalCall(name, &CountGroundingProbe<Binding, Counter, R, A...>);
}

void InstallGroundingProbeCounters()
{
    // The static's initialiser runs once per process, so later Start calls register nothing again
    // and only reset the counts.
    static const bool installed = []
    {
        CountGroundingProbes<&PhysicsScene_Internal_Raycast_Injected, &GroundingProbeCounts::rays>(
            "VeltoEngine.PhysicsScene::Internal_Raycast_Injected", &PhysicsScene_Internal_Raycast_Injected);
        CountGroundingProbes<&Physics_Query_SphereCast_Injected, &GroundingProbeCounts::spheres>(
            "VeltoEngine.Physics::Query_SphereCast_Injected", &Physics_Query_SphereCast_Injected);
        CountGroundingProbes<&Physics_Query_CapsuleCast_Injected, &GroundingProbeCounts::capsules>(
            "VeltoEngine.Physics::Query_CapsuleCast_Injected", &Physics_Query_CapsuleCast_Injected);
        return true;
    }();
    (void)installed;
}
} // namespace

GroundingProbeCounts& GroundingProbes()
{
    static GroundingProbeCounts counts;
    return counts;
}

void GroundPhysics::Start()
{
    InstallGroundingProbeCounters();
    GroundingProbes() = GroundingProbeCounts();
    PhysicMaterial::InitializeClass();
    PhysicsManager::InitializeClass();
    m_Manager = CreateObjectFromCode<PhysicsManager>();
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    // The message handler outlives a single test, so the table is built only if no earlier start
    // has done it.
    if (!GetMessageHandler().IsSupportTableBuilt())
        GetMessageHandler().BuildSupportTable();
}

void GroundPhysics::Stop()
{
    // The manager instance goes before its class is cleaned up, the reverse of Start.
    Object::DeleteInstance(m_Manager);
    m_Manager = nullptr;
    PhysicsManager::CleanupClass();
}

void ShapeGroundBox(GameObject& box, VeltoEngine::Transform& shell, float topY, const Vector3f& size, const Vector3f& eulerDegrees)
{
    VeltoEngine::Vector3 position = shell.get_position();
    // Only y is replaced; x and z stay where the caller put the shell. With topY 2 and a height of
    // 1 the centre lands at 1.5.
    position.y = topY - size.y * 0.5f;
    shell.set_position(position);
    shell.set_rotation(VeltoEngine::Quaternion::Euler(eulerDegrees.x, eulerDegrees.y, eulerDegrees.z));
    BoxCollider* collider = CreateObjectFromCode<BoxCollider>();
    box.AddComponentInternal(collider);
    collider->SetSize(size);
}

void GroundingTest::SetUp()
{
    PosingTest::SetUp();
    m_Physics.Start();
    m_Time = CreateObjectFromCode<TimeManager>();
    m_Time->Reset();
    m_Time->ResetTime();
    // Four frames a second gives steps of 1/4 = 0.25, which must stay equal to kFrame.
    m_Time->SetCaptureFrameRate(4);
    SetFrameTime(kFrame);
}

void GroundingTest::TearDown()
{
    // The fixture's references to scene transforms are dropped before the base tear-down.
    m_Root = nullptr;
    m_Feet.clear();
    PosingTest::TearDown();
    Object::DeleteInstance(m_Time);
    m_Time = nullptr;
    m_Physics.Stop();
}

void GroundingTest::MakeGroundBox(const char* name, float x, float topY, float z, const Vector3f& size, const Vector3f& eulerDegrees)
{
    GameObject& box = MakeGameObject(name, nullptr, Vector3f(x, topY - size.y * 0.5f, z));
    ShapeGroundBox(box, *TransformShell(box), topY, size, eulerDegrees);
}

managed::Ref<VeltoEngine::Transform> GroundingTest::MakePoint(const char* name, const Vector3f& position)
{
    return TransformShell(MakeGameObject(name, nullptr, position));
}

void GroundingTest::AdvanceClock()
{
    m_Time->Update();
}

void GroundingTest::Frame(Posing::GroundingSolver& solver)
{
    // The clock moves first, so the solver's update sees the new frame's time.
    AdvanceClock();
    solver.Update();
}

managed::Ref<Posing::GroundingSolver> GroundingTest::MakeSolver(const Vector3f& rootPosition, std::initializer_list<Vector3f> feetPositions,
                                                                Posing::GroundProbeMode mode)
{
    m_Root = MakePoint("Root", rootPosition);
    m_Feet.clear();
    managed::Ref<VeltoEngine::ArrayOf<VeltoEngine::Transform>> feet =
        managed::NewArray<managed::Ref<VeltoEngine::Transform>>(static_cast<int32_t>(feetPositions.size()));
    // The managed array and m_Feet share one order, so m_Feet[i] is the solver's foot i; an empty
    // list gives an array of length 0.
    int32_t index = 0;
    for (const Vector3f& position : feetPositions)
    {
        m_Feet.push_back(MakePoint("Foot", position));
        (*feet)[index++] = m_Feet.back();
    }
    managed::Ref<Posing::GroundingSolver> solver = managed::New<Posing::GroundingSolver>();
    // Layers and probe mode are set before Initialize, so it already runs with the test's
    // settings.
    solver->groundLayers = kGroundLayer;
    solver->probeMode = mode;
    m_Time->ResetTime();
    AdvanceClock();
    solver->Initialize(m_Root.Get(), feet.Get());
    return solver;
}
} // namespace posingtest
