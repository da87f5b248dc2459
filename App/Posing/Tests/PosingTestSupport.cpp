#include "App/Posing/Tests/PosingTestSupport.h"

#include <cstring>

#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/PosingKit.h"
#include "App/Shared/Tests/SceneObjectTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

VELTO_MODULE_INTERNAL_CALLS(VeltoImageConversion)
VELTO_MODULE_INTERNAL_CALLS(VeltoScreenCapture)
VELTO_MODULE_INTERNAL_CALLS(VeltoTextRendering)
VELTO_MODULE_INTERNAL_CALLS(VeltoIMGUI)

namespace posingtest
{
namespace
{
float s_FrameTime = 0.0f;
int s_FrameTimeReads = 0;

float FrameTimeDouble()
{
    ++s_FrameTimeReads;
    return s_FrameTime;
}

int32_t s_KeyDown = -1;

bool KeyDownDouble(int32_t key)
{
    return key == s_KeyDown;
}

// "VeltoEngine.dll" stands for the engine's modules merged: here the core
// and physics modules.
ScriptingClass FindPosingTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kPhysicsModuleAssembly});
}
} // namespace

void SetFrameTime(float seconds)
{
    s_FrameTime = seconds;
}

void SetKeyDown(int32_t key)
{
    s_KeyDown = key;
}

int FrameTimeReads()
{
    return s_FrameTimeReads;
}

void EnsurePosingTestEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kPhysicsModuleRegistration);
        managed::LoadAssembly(Posing::kPosingKitAssembly);
        RegisterObjectModelClasses();
        RegisterClass_TextAsset("Core");
        RegisterClass_MonoScript("Core");
        RegisterClass_MonoBehaviour("Core");
        RegisterPhysicsClasses();
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        StartScriptingForTests(&FindPosingTestClass);
        MonoBehaviour::InitializeClass();
        RegisterAllNativeCalls();
        velto_module_calls_VeltoImageConversion::RegisterAllNativeCalls();
        velto_module_calls_VeltoScreenCapture::RegisterAllNativeCalls();
        velto_module_calls_VeltoTextRendering::RegisterAllNativeCalls();
        velto_module_calls_VeltoIMGUI::RegisterAllNativeCalls();
        managed::AddInternalCall("VeltoEngine.Time::get_deltaTime()", &FrameTimeDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetKeyDownInt(VeltoEngine.KeyCode)", &KeyDownDouble);
        return true;
    }();
    (void)ready;
}

void PosingTest::SetUp()
{
    EnsurePosingTestEnvironment();
    SetIsWorldPlaying(true);
    m_Calls = CreateObjectFromCode<DelayedCallManager>();
    Posing::testing::ResetWarningShown();
    s_FrameTime = 0.0f;
    s_FrameTimeReads = 0;
    s_KeyDown = -1;
}

void PosingTest::TearDown()
{
    apptest::DestroySceneObjects(m_Made);
    Object::DeleteInstance(m_Calls);
    SetIsWorldPlaying(false);
}

GameObject& PosingTest::MakeGameObject(const char* name, GameObject* parent, const Vector3f& position)
{
    return apptest::MakeSceneObject(m_Made, name, parent, position);
}

managed::Ref<VeltoEngine::Transform> PosingTest::TransformShell(GameObject& gameObject)
{
    return apptest::TransformShellOf(gameObject);
}

MonoBehaviour& PosingTest::AddScript(GameObject& gameObject, const managed::Class* klass)
{
    return AddScriptComponentForTests(gameObject, klass);
}
} // namespace posingtest
