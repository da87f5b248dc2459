#pragma once

#include <cstring>

#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// The engine under the posing kit's benchmarks, made once for the whole
// program (a class registered twice stops the process): the runtime with the
// engine's shared and core modules and the kit's assembly, the object model
// with the script component, every internal call registered.
namespace posingbench
{
inline ScriptingClass FindPosingBenchmarkClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    if (std::strcmp(assemblyFileName, "VeltoEngine.dll") == 0)
        assemblyFileName = VeltoEngine::kCoreModuleAssembly;
    const managed::Image* image = managed::FindImage(assemblyFileName);
    return image != nullptr ? image->FindClass(nameSpace, name) : nullptr;
}

inline void EnsurePosingBenchmarkEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(Posing::kPosingKitAssembly);
        RegisterObjectModelClasses();
        RegisterClass_MonoBehaviour("Core");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        InstallScriptingObjectHandles();
        SetScriptingClassFromAssemblyLookup(&FindPosingBenchmarkClass);
        FillCoreScriptingClasses();
        ScriptingManager* manager = CreateObjectFromCode<ScriptingManager>(kMemManager);
        FillCommonScriptingClasses(manager->GetCommonClasses());
        manager->BuildScriptingTypeTables();
        MonoBehaviour::InitializeClass();
        RegisterAllNativeCalls();
        return true;
    }();
    (void)ready;
}
} // namespace posingbench
