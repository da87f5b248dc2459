#pragma once

#include <cstring>

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/UIModule.h"

// The UI toolkit over the data maker's engine, for the canvas frames drawn on
// Mesa: the managed runtime, started once for the process, and script
// components of the toolkit's classes.
namespace toolkitmesa
{
// "VeltoEngine.dll" is the engine's modules merged.
inline ScriptingClass FindToolkitClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(
        assemblyFileName, nameSpace, name,
        {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kTextRenderingModuleAssembly, VeltoEngine::kUIModuleAssembly});
}

// The managed runtime with the engine's modules up to the toolkit, the script
// manager's type tables and every internal call; once, after the engine's
// classes are registered. Later calls put the toolkit's script manager, its
// class lookup and the class records filled through it back: a script
// manager made or read since (the data maker's, the loaded data's) takes the
// slot and the lookup over, refills the records through its own lookup and
// clears them when it goes.
inline void EnsureToolkitOverTheEngine()
{
    static ScriptingManager* s_Manager = nullptr;
    if (s_Manager != nullptr)
    {
        SetManagerInSlot(kMonoManagerSlot, s_Manager);
        // For the program's life.
        static Seam<ScriptingClassLookupServices>::ScopedOverride s_LookupSeam;
        s_LookupSeam->classFromAssembly = &FindToolkitClass;
        LogCapture quiet;
        FillCoreScriptingClasses();
        FillCommonScriptingClasses(s_Manager->GetCommonClasses());
        return;
    }
    static const bool ready = []
    {
        managed::InitializeRuntime();
        for (const managed::AssemblyRegistration& assembly :
             {VeltoEngine::kSharedInternalsModuleRegistration, VeltoEngine::kCoreModuleRegistration,
              VeltoEngine::kTextRenderingModuleRegistration, VeltoEngine::kUIModuleRegistration, VeltoEngine::kUIRegistration})
            managed::LoadAssembly(assembly);
        // The core record misses the classes of modules not loaded here.
        LogCapture quiet;
        s_Manager = &StartScriptingForTests(&FindToolkitClass);
        MonoBehaviour::InitializeClass();
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

// A script component of the class on the object, with its instance.
inline MonoBehaviour& AddToolkitScript(GameObject& object, const managed::Class* klass)
{
    return AddScriptComponentForTests(object, klass);
}
} // namespace toolkitmesa
