#include "App/Manipulation/Tests/ManipulationTestSupport.h"

#include "App/Frames/FramesKit.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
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
}
} // namespace manipulationtest
