/*
 * Prepares the engine for the manipulation tests in two stages: class registration, handed as two
 * callbacks to the frame tests' setup, and a physics manager made anew for each test. The
 * fixture's SetUp runs the registration first, then the base fixture, then physics, and TearDown
 * goes through the last two in reverse. UndoProbe components log their runs into one list shared
 * by the whole program.
 */
#include "App/Manipulation/Tests/ManipulationTestSupport.h"

#include "App/Frames/FramesKit.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Media/Movies/MovieKitRegistration.h"
#include "App/Posing/PosingKit.h"
#include "App/Screens/ScreensKit.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Tests/PhysicsClassesForTests.h"
#include "ScriptingApi/Physics/PhysicsModule.h"

namespace manipulationtest
{
namespace
{
constexpr const char* kManipulationTestAssembly = "ManipulationTests.dll";

// The app's classes up to this library, in the app assembly's order: the
// timeline tests run real frame editors over the posing kit's figure, and
// the knobs switch the screens' camera controllers.
void RegisterAppClasses(managed::Image& image)
{
    MovieKit::RegisterMovieKitClasses(image);
    Posing::RegisterPosingKitClasses(image);
    Frames::RegisterFramesClasses(image);
    Screens::RegisterScreensClasses(image);
    Manipulation::RegisterUndoAndSelectionClasses(image);
}

void RegisterTestClasses(managed::Image& image)
{
    image.Register<UndoProbe>();
}

const managed::AssemblyRegistration kAppClasses = {Frames::kAppAssembly, &RegisterAppClasses};

void RegisterPhysicsAndTests()
{
    managed::LoadAssembly(VeltoEngine::kPhysicsModuleRegistration);
    managed::LoadAssembly({kManipulationTestAssembly, &RegisterTestClasses});
    EnsurePhysicsModuleClassesForTests();
    VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core");
    // The timeline knobs' labels.
    VELTO_ENSURE_CLASS_FOR_TESTS(TextMesh, "TextRendering");
}

// Nothing here empties this list between tests, so a test that compares it has to clear it through
// Calls() first.
std::vector<std::string> s_Calls;
} // namespace

void UndoProbe::Describe(managed::ClassBuilder<UndoProbe>& d)
{
    d.Name("ManipulationTests", "UndoProbe", kManipulationTestAssembly);
    d.Field("label", &UndoProbe::label, managed::kFieldPublic);
    d.Method<&UndoProbe::UndoLast>("UndoLast");
}
MANAGED_CLASS_DEFINE(UndoProbe)

std::vector<std::string>& UndoProbe::Calls()
{
    return s_Calls;
}

void UndoProbe::UndoLast()
{
    s_Calls.push_back("undo " + std::to_string(label));
}

void EnsureManipulationTestEnvironment()
{
    framestest::EnsureFramesTestEnvironment(&kAppClasses, &RegisterPhysicsAndTests);
    // SetUp comes through here for each test, but the initialiser of a function-local static runs
    // only once, so TextMesh is initialised a single time.
    static const bool textMeshReady = []
    {
        TextMesh::InitializeClass();
        return true;
    }();
    (void)textMeshReady;
}

PhysicsManager* StartTestPhysics()
{
    PhysicMaterial::InitializeClass();
    PhysicsManager::InitializeClass();
    PhysicsManager* physics = CreateObjectFromCode<PhysicsManager>();
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    // The table is built only if no earlier test has done so, and after the physics classes above
    // are initialised.
    if (!GetMessageHandler().IsSupportTableBuilt())
        GetMessageHandler().BuildSupportTable();
    return physics;
}

void StopTestPhysics(PhysicsManager*& physics)
{
    // The instance goes before its class is cleaned up. The pointer is taken by reference, so the
    // caller's copy becomes null and can't be used after the delete.
    Object::DeleteInstance(physics);
    physics = nullptr;
    PhysicsManager::CleanupClass();
}

void ManipulationTest::SetUp()
{
    EnsureManipulationTestEnvironment();
    ComponentTest::SetUp();
    m_Physics = StartTestPhysics();
}

void ManipulationTest::TearDown()
{
    // The base teardown comes first, so whatever it still destroys does so while the physics
    // manager exists.
    ComponentTest::TearDown();
    StopTestPhysics(m_Physics);
}

GameObject& ManipulationTest::MakeCamera()
{
    // Inactive: the camera only carries a transform and answers the
    // projection doubles.
    GameObject& gameObject = MakeGameObject("View Camera", false);
    gameObject.AddComponentInternal(CreateObjectFromCode<Camera>());
    return gameObject;
}
} // namespace manipulationtest
