/*
 * Brings up the engine once per process for tests that call the managed physics API, then gives
 * each test a fresh physics manager and delayed call manager on top of it. Tests build native
 * objects through the fixture's helpers and reach their managed wrappers through WrapperOf, while
 * the probe scripts append what their collision handlers receive to one static list. Six query
 * calls pass through counting doubles, so a test can tell a query that stopped in managed code
 * from one that reached the engine. The list, the pending action and the counter are shared by all
 * tests: SetUp and TearDown empty the first two, but the counter only grows.
 */
#include "Runtime/Dynamics/Tests/PhysicsClassesForTests.h"
#include "ScriptingApi/Physics/Tests/PhysicsApiTestSupport.h"

#include <cstring>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Physics.bindings.h"
#include "Runtime/Dynamics/PhysicsCollision.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace physicsapitest
{
namespace
{
// "VeltoEngine.dll" is the engine's modules merged: here the core and
// physics modules.
ScriptingClass FindPhysicsApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kPhysicsModuleAssembly});
}

// Not reset between tests, so a test must compare a reading taken before a call with one taken
// after it; the value alone says nothing.
uint64_t s_QueryCalls = 0;

// Counting doubles of the query calls, forwarding to the bindings.
template <auto Binding, class R, class... A> R CountQuery(A... args)
{
    // Counted before forwarding, so a call whose binding throws still counts as having arrived.
    ++s_QueryCalls;
    return Binding(args...);
}

// The unnamed pointer parameter serves deduction only: its type yields R and A, while Binding, the
// same function as a template argument, fixes the target at compile time. Each binding thus gets
// its own CountQuery instance, a plain function with the binding's exact signature and no state to
// carry.
template <auto Binding, class R, class... A> void RegisterCounting(const char* name, R (*)(A...))
{
    managed::AddInternalCall(name, &CountQuery<Binding, R, A...>);
}

void RegisterCountingQueryCalls()
{
    RegisterCounting<&PhysicsScene_Internal_RaycastTest_Injected>("VeltoEngine.PhysicsScene::Internal_RaycastTest_Injected",
                                                                  &PhysicsScene_Internal_RaycastTest_Injected);
    RegisterCounting<&PhysicsScene_Internal_Raycast_Injected>("VeltoEngine.PhysicsScene::Internal_Raycast_Injected",
                                                              &PhysicsScene_Internal_Raycast_Injected);
    RegisterCounting<&PhysicsScene_Internal_RaycastNonAlloc_Injected>("VeltoEngine.PhysicsScene::Internal_RaycastNonAlloc_Injected",
                                                                      &PhysicsScene_Internal_RaycastNonAlloc_Injected);
    RegisterCounting<&Physics_Internal_RaycastAll_Injected>("VeltoEngine.Physics::Internal_RaycastAll_Injected",
                                                            &Physics_Internal_RaycastAll_Injected);
    RegisterCounting<&Physics_Query_SphereCast_Injected>("VeltoEngine.Physics::Query_SphereCast_Injected", &Physics_Query_SphereCast_Injected);
    RegisterCounting<&Physics_Query_CapsuleCast_Injected>("VeltoEngine.Physics::Query_CapsuleCast_Injected",
                                                          &Physics_Query_CapsuleCast_Injected);
}

void RegisterPhysicsApiTestAssembly(managed::Image& image)
{
    image.Register<CollisionProbe>();
    image.Register<StayProbe>();
}
} // namespace

void CollisionProbe::Describe(managed::ClassBuilder<CollisionProbe>& d)
{
    d.Name("Game", "CollisionProbe", kPhysicsApiTestAssembly);
    d.Method<&CollisionProbe::OnCollisionEnter>("OnCollisionEnter", managed::kMethodPrivate).Params({"collision"});
    d.Method<&CollisionProbe::OnCollisionExit>("OnCollisionExit", managed::kMethodPrivate).Params({"collision"});
}
MANAGED_CLASS_DEFINE(CollisionProbe)

void StayProbe::Describe(managed::ClassBuilder<StayProbe>& d)
{
    d.Name("Game", "StayProbe", kPhysicsApiTestAssembly);
    // Only the stay handler is described here; enter and exit are described on the base class,
    // CollisionProbe.
    d.Method<&StayProbe::OnCollisionStay>("OnCollisionStay", managed::kMethodPrivate).Params({"collision"});
}
MANAGED_CLASS_DEFINE(StayProbe)

std::vector<ReceivedCollision>& CollisionProbe::Received()
{
    // One list serves every probe, StayProbe included, so the entries stand in the order in which
    // the handlers ran, whichever object received them.
    static std::vector<ReceivedCollision> received;
    return received;
}

std::function<void(CollisionProbe&, VeltoEngine::Collision*)>& CollisionProbe::NextAction()
{
    static std::function<void(CollisionProbe&, VeltoEngine::Collision*)> action;
    return action;
}

void CollisionProbe::Record(const char* message, VeltoEngine::Collision* collision)
{
    // The reference into the vector holds only until the next emplace_back. Its uses therefore all
    // come before the action at the end, which may set off another handler and grow the list.
    ReceivedCollision& received = Received().emplace_back();
    ::Object* native = ReadCachedPtr(this);
    // The name comes from the native component's game object; a probe with no native object behind
    // it gets the fallback string, and nothing is dereferenced.
    received.receiver = native != nullptr ? static_cast<::Component*>(native)->GetGameObject().GetName() : "";
    received.message = message;
    received.collision = collision;
    // A null collision still leaves an entry, with receiver and message set and the remaining
    // values at their defaults.
    if (collision != nullptr)
    {
        received.impulse = collision->m_Impulse;
        received.relativeVelocity = collision->m_RelativeVelocity;
        received.otherRigidbody = collision->m_OtherRigidbody;
        received.otherCollider = collision->m_OtherCollider;
        received.contactCount = collision->m_ContactCount;
        received.sharedContacts = collision->m_SharedContacts;
        received.ownContacts = collision->m_OwnContacts;
        // The points are copied by value because the two array references above would show later
        // writes to the same arrays. When there is no contact data, contacts stays empty even if
        // contactCount, already copied, is not zero.
        const VeltoEngine::ContactPoint* points = collision->GetContactData();
        if (points != nullptr)
            received.contacts.assign(points, points + collision->m_ContactCount);
    }
    if (NextAction())
    {
        // Moved out and cleared before it runs, so the action can set a new one for the following
        // handler, and a handler that it triggers itself does not run it again. The explicit null
        // is needed because a moved-from std::function is left in an unspecified state.
        auto action = std::move(NextAction());
        NextAction() = nullptr;
        action(*this, collision);
    }
}

void EnsurePhysicsApiTestEnvironment()
{
    // The initializer of the static runs the lambda on the first call only; later calls return at
    // once, so each SetUp can call this freely.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kPhysicsModuleRegistration);
        // Loaded after the engine's modules, since the probes derive from the managed
        // MonoBehaviour and their handlers take the managed Collision.
        managed::LoadAssembly({kPhysicsApiTestAssembly, &RegisterPhysicsApiTestAssembly});
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
        EnsurePhysicsModuleClassesForTests();
        // Initialized only once the object model, script and physics classes have been registered
        // above.
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        GetMessageHandler().Initialize();
        StartScriptingForTests(&FindPhysicsApiClass);
        MonoBehaviour::InitializeClass();
        RegisterEngineNativeCalls();
        // Must follow RegisterEngineNativeCalls, because the doubles take over names that the
        // engine's own bindings are registered under.
        RegisterCountingQueryCalls();
        InstallPhysicsScriptingModule();
        {
            // The physics record's first fill reports each class the test
            // assemblies lack; done here, no test's log depends on which
            // tests ran before it.
            LogCapture quiet;
            GetPhysicsScriptingClasses();
        }
        return true;
    }();
    (void)ready;
}

uint64_t QueryInternalCallCount()
{
    return s_QueryCalls;
}

void PhysicsApiTest::SetUp()
{
    EnsurePhysicsApiTestEnvironment();
    PhysicMaterial::InitializeClass();
    PhysicsManager::InitializeClass();
    m_Manager = CreateObjectFromCode<PhysicsManager>();
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    // Built after the class initializers above have run, and skipped when an earlier test has
    // already built it.
    if (!GetMessageHandler().IsSupportTableBuilt())
        GetMessageHandler().BuildSupportTable();
    SetIsWorldPlaying(true);
    m_Calls = CreateObjectFromCode<DelayedCallManager>();
    CollisionProbe::Received().clear();
    CollisionProbe::NextAction() = nullptr;
}

void PhysicsApiTest::TearDown()
{
    CollisionProbe::Received().clear();
    CollisionProbe::NextAction() = nullptr;
    // The list holds ids instead of pointers, so an object the test has already destroyed is
    // simply not found and is skipped.
    for (InstanceID id : m_Made)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            DestroyObjectImmediate(object);
    m_Made.clear();
    // The managers go after the objects, in the reverse order of SetUp: delayed calls, the playing
    // state, then the physics manager.
    Object::DeleteInstance(m_Calls);
    SetIsWorldPlaying(false);
    Object::DeleteInstance(m_Manager);
    PhysicsManager::CleanupClass();
}

GameObject& PhysicsApiTest::MakeGameObject(const char* name, const Vector3f& position, GameObject* parent)
{
    GameObject* gameObject = CreateObjectFromCode<GameObject>();
    gameObject->SetName(name);
    gameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
    // Parented before it is positioned, so the position is an offset from the parent. A child
    // given (0, 0, 0) under a parent at (3, 0, 5) ends up at (3, 0, 5); without a parent the
    // position is the world position.
    if (parent != nullptr)
        gameObject->GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
    gameObject->GetTransform().SetLocalPosition(position);
    // Components that callers add afterwards, such as colliders and bodies, join an object that is
    // already active.
    gameObject->Activate();
    // Only roots are remembered for TearDown; a child is left to the destruction of its root.
    if (parent == nullptr)
        m_Made.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

MonoBehaviour& PhysicsApiTest::AddScript(GameObject& gameObject, const managed::Class* klass)
{
    return AddScriptComponentForTests(gameObject, klass);
}

BoxCollider& PhysicsApiTest::MakeFloor()
{
    GameObject& floor = MakeGameObject("Floor");
    BoxCollider* box = CreateObjectFromCode<BoxCollider>();
    floor.AddComponentInternal(box);
    // The box is centred on its object at the origin, so the top of the floor lies at y = 0.5, not
    // at 0.
    box->SetSize(Vector3f(20.0f, 1.0f, 20.0f));
    return *box;
}

GameObject& PhysicsApiTest::MakeBall(const Vector3f& position)
{
    GameObject& ball = MakeGameObject("Ball", position);
    ball.AddComponentInternal(CreateObjectFromCode<SphereCollider>());
    ball.AddComponentInternal(CreateObjectFromCode<Rigidbody>());
    return ball;
}

void PhysicsApiTest::Step(float seconds)
{
    // Advances the default scene directly by the given time, so a test decides how many steps
    // happen and how long each one is.
    m_Manager->Simulate(m_Manager->GetDefaultPhysicsScene(), seconds);
}

managed::Ref<managed::Object> PhysicsApiTest::WrapperOf(Object* native)
{
    // An object that has a wrapper gets that same one back, which lets tests compare wrappers by
    // pointer.
    return GetOrCreateScriptingWrapper(native);
}
} // namespace physicsapitest
