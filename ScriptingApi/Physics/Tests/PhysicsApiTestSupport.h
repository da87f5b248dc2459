#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Object.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Physics/Collision.h"

class BoxCollider;
class Rigidbody;

// The engine under the managed physics module: the runtime with the shared,
// core and physics modules and the test scripts, the object model with the
// script component and the physics classes, every internal call registered,
// the kit up with a physics manager, the world playing.
namespace physicsapitest
{
inline constexpr const char* kPhysicsApiTestAssembly = "PhysicsApiTests.dll";

// What a probe's collision handler saw.
struct ReceivedCollision
{
    std::string receiver;
    std::string message;
    managed::Ref<VeltoEngine::Collision> collision;
    // The record's values as they were during the handler.
    VeltoEngine::Vector3 impulse{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 relativeVelocity{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Rigidbody> otherRigidbody;
    managed::Ref<VeltoEngine::Collider> otherCollider;
    int32_t contactCount = 0;
    managed::Ref<VeltoEngine::Collision::ContactArray> sharedContacts;
    managed::Ref<VeltoEngine::Collision::ContactArray> ownContacts;
    std::vector<VeltoEngine::ContactPoint> contacts;
};

// Game.CollisionProbe: records its collision messages; a stay handler only
// in StayProbe, so that only its game object asks for persisting contacts.
class CollisionProbe : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CollisionProbe, VeltoEngine::MonoBehaviour)
public:
    static std::vector<ReceivedCollision>& Received();
    // Runs inside the next handler, once.
    static std::function<void(CollisionProbe&, VeltoEngine::Collision*)>& NextAction();

    void OnCollisionEnter(VeltoEngine::Collision* collision) { Record("OnCollisionEnter", collision); }
    void OnCollisionExit(VeltoEngine::Collision* collision) { Record("OnCollisionExit", collision); }

protected:
    void Record(const char* message, VeltoEngine::Collision* collision);
};

class StayProbe final : public CollisionProbe
{
    MANAGED_CLASS(StayProbe, CollisionProbe)
public:
    void OnCollisionStay(VeltoEngine::Collision* collision) { Record("OnCollisionStay", collision); }
};

void EnsurePhysicsApiTestEnvironment();
// Calls that reached the engine's query internal calls: the environment
// registers counting doubles in front of them.
uint64_t QueryInternalCallCount();

class PhysicsApiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject& MakeGameObject(const char* name, const Vector3f& position = Vector3f::zero, GameObject* parent = nullptr);
    MonoBehaviour& AddScript(GameObject& gameObject, const managed::Class* klass);
    BoxCollider& MakeFloor();
    // A sphere with a body at the position.
    GameObject& MakeBall(const Vector3f& position);
    void Step(float seconds = 0.02f);
    managed::Ref<managed::Object> WrapperOf(Object* native);

    PhysicsManager* m_Manager = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<InstanceID> m_Made;
};
} // namespace physicsapitest
