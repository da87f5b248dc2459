#include "ScriptingApi/UIModule/Tests/UIModuleApiTestSupport.h"

#include <cstring>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace uiapitest
{
namespace
{
// "VeltoEngine.dll" is the engine's modules merged: here the core, text
// rendering and UI modules, and the physics module when a test program
// loads it.
ScriptingClass FindUIApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kTextRenderingModuleAssembly,
                                      VeltoEngine::kUIModuleAssembly, "VeltoEngine.PhysicsModule.dll"});
}
// The shader property names start before any test, as at the engine's
// start-up, so that the shaders and materials the tests make name their
// properties for real. Before the first fixture exists: fixtures keep the
// device services as they found them and put them back when they end.
class ShaderPropertyNamesEnvironment final : public testing::Environment
{
public:
    void SetUp() override { InitializeShaderPropertyNames(); }
};
[[maybe_unused]] testing::Environment* const s_ShaderPropertyNames = testing::AddGlobalTestEnvironment(new ShaderPropertyNamesEnvironment);
} // namespace

void EnsureUIModuleApiEnvironment(std::span<const managed::AssemblyRegistration> more)
{
    static const bool ready = [more]
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kTextRenderingModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIModuleRegistration);
        for (const managed::AssemblyRegistration& assembly : more)
            managed::LoadAssembly(assembly);
        EnsureCanvasClassesForTests();
        // The core record misses the classes of modules not loaded here.
        LogCapture quiet;
        StartScriptingForTests(&FindUIApiClass);
        MonoBehaviour::InitializeClass();
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

void UIModuleApiTest::SetUp()
{
    EnsureUIModuleApiEnvironment();
    CanvasTest::SetUp();
}

void UIModuleApiTest::TearDown()
{
    CanvasTest::TearDown();
}

managed::Ref<managed::Object> UIModuleApiTest::ShellOf(Object* native)
{
    return GetOrCreateScriptingWrapper(native);
}
} // namespace uiapitest
