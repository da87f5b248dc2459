#include "App/Frames/Tests/FramesTestSupport.h"

#include <cstring>

#include "App/Frames/FramesKit.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/UserDefaults.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Export/PlayerPrefs.bindings.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace framestest
{
namespace
{
bool s_StoreRefuses = false;
std::string s_SceneName;

void ActiveSceneDouble(VeltoEngine::SceneManagement::Scene* scene)
{
    scene->m_Handle = 1;
}

managed::Ref<managed::String> SceneNameDouble(int32_t)
{
    return managed::String::Create(s_SceneName.c_str());
}

ScriptingClass FindClassInFramesTestImage(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    const managed::Image* image = managed::FindImage(assemblyFileName);
    return image != nullptr ? image->FindClass(nameSpace, name) : nullptr;
}

// "VeltoEngine.dll" stands for the engine's modules merged: here the core,
// physics and UI modules.
ScriptingClass FindFramesTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    if (std::strcmp(assemblyFileName, "VeltoEngine.dll") != 0)
        return FindClassInFramesTestImage(assemblyFileName, nameSpace, name);
    for (const char* module : {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kPhysicsModuleAssembly, VeltoEngine::kUIModuleAssembly})
        if (ScriptingClass klass = FindClassInFramesTestImage(module, nameSpace, name))
            return klass;
    return nullptr;
}

bool TrySetIntDouble(managed::String* key, int32_t value)
{
    return !s_StoreRefuses && PlayerPrefs_TrySetInt(key, value);
}

bool TrySetStringDouble(managed::String* key, managed::String* value)
{
    return !s_StoreRefuses && PlayerPrefs_TrySetSetString(key, value);
}
} // namespace

void EnsureFramesTestEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kPhysicsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kTextRenderingModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIRegistration);
        managed::LoadAssembly(Frames::kFramesAssembly);
        RegisterObjectModelClasses();
        RegisterClass_TextAsset("Core");
        RegisterClass_MonoScript("Core");
        RegisterClass_MonoBehaviour("Core");
        RegisterPhysicsClasses();
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        InstallScriptingObjectHandles();
        SetScriptingClassFromAssemblyLookup(&FindFramesTestClass);
        FillCoreScriptingClasses();
        ScriptingManager* manager = CreateObjectFromCode<ScriptingManager>(kMemManager);
        FillCommonScriptingClasses(manager->GetCommonClasses());
        manager->BuildScriptingTypeTables();
        MonoBehaviour::InitializeClass();
        InstallScriptComponentAddRules();
        RegisterAllNativeCalls();
        managed::AddInternalCall("VeltoEngine.SceneManagement.SceneManager::GetActiveScene_Injected(VeltoEngine.SceneManagement.Scene&)",
                                 &ActiveSceneDouble);
        managed::AddInternalCall("VeltoEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", &SceneNameDouble);
        managed::AddInternalCall("VeltoEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", &TrySetIntDouble);
        managed::AddInternalCall("VeltoEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", &TrySetStringDouble);
        return true;
    }();
    (void)ready;
}

void SetActiveSceneName(const char* name)
{
    s_SceneName = name;
}

void SetStoreRefuses(bool refuses)
{
    s_StoreRefuses = refuses;
}

managed::Ref<managed::String> Text(const char* utf8)
{
    return managed::String::Create(utf8);
}

std::string Utf8(const managed::String* text)
{
    return managed::String::ToUTF8(text).c_str();
}

void FramesTest::SetUp()
{
    EnsureFramesTestEnvironment();
    s_StoreRefuses = false;
    m_OldHome = ios::CurrentHostConfiguration().homeFolder;
    ios::CurrentHostConfiguration().homeFolder = m_Home.Path();
    ios::UserDefaults::Standard().Reset();
}

void FramesTest::TearDown()
{
    s_StoreRefuses = false;
    ios::UserDefaults::Standard().Reset();
    ios::CurrentHostConfiguration().homeFolder = m_OldHome;
}
} // namespace framestest
