#include "App/Manipulation/Tests/ManipulationTestSupport.h"

#include "App/Frames/FramesKit.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "ScriptingApi/Physics/PhysicsModule.h"

namespace manipulationtest
{
namespace
{
constexpr const char* kManipulationTestAssembly = "ManipulationTests.dll";

void RegisterAppClasses(managed::Image& image)
{
    Frames::RegisterFramesClasses(image);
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
    RegisterPhysicsClasses();
    RegisterClass_Camera("Core");
}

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

void ManipulationTest::SetUp()
{
    framestest::EnsureFramesTestEnvironment(&kAppClasses, &RegisterPhysicsAndTests);
    ComponentTest::SetUp();
    PhysicMaterial::InitializeClass();
    PhysicsManager::InitializeClass();
    m_Physics = CreateObjectFromCode<PhysicsManager>();
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    if (!GetMessageHandler().IsSupportTableBuilt())
        GetMessageHandler().BuildSupportTable();
}

void ManipulationTest::TearDown()
{
    ComponentTest::TearDown();
    Object::DeleteInstance(m_Physics);
    m_Physics = nullptr;
    PhysicsManager::CleanupClass();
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
