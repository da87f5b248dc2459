#pragma once

#include <cstring>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingApi/Core/CoreModule.h"

// The engine under the managed API for the API benchmarks, made once for the
// whole program (a class registered twice stops the process): the runtime
// with the core module and the benchmarks' assemblies, the object model with
// the script component, meshes, cameras, textures, shaders, materials and the input manager, the script manager's type tables, every internal
// call registered.
namespace apibench
{
inline ScriptingClass FindApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {VeltoEngine::kCoreModuleAssembly});
}

void RegisterBenchmarkAssembly(managed::Image& image);
inline constexpr const char* kBenchmarkAssembly = "ApiBenchmarks.dll";

inline void EnsureApiBenchmarkEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly({kBenchmarkAssembly, &RegisterBenchmarkAssembly});
        RegisterObjectModelClasses();
        RegisterClass_MonoBehaviour("Core");
        RegisterClass_Mesh("Core");
        RegisterClass_Camera("Core");
        RegisterClass_Texture("Core");
        RegisterClass_Texture2D("Core");
        RegisterClass_Shader("Core");
        RegisterClass_Material("Core");
        RegisterClass_InputManager("Core");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        StartScriptingForTests(&FindApiClass);
        MonoBehaviour::InitializeClass();
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}
} // namespace apibench
