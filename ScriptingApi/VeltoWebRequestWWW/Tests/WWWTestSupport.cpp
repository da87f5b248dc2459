/*
 * Builds the test environment inside the initializer of a function-local static, so the first call
 * does the whole setup and later calls return at once. The runtime comes up first, then the
 * assemblies, the native object model and classes, the scripting start, the internal calls and
 * last the texture classes' own initialisation. The class finder handed to the scripting start
 * names four of the assemblies loaded before it.
 */
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "ScriptingApi/VeltoWebRequestWWW/Tests/WWWTestSupport.h"

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "ScriptingApi/Audio/AudioModule.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/VeltoWebRequest/VeltoWebRequestModule.h"
#include "ScriptingApi/VeltoWebRequestWWW/WWWModule.h"

namespace wwwtest
{
namespace
{
ScriptingClass FindWWWApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    // The shared internals assembly is loaded during setup but is not among the names passed here.
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kAudioModuleAssembly,
                                      VeltoEngine::kVeltoWebRequestModuleAssembly, VeltoEngine::kVeltoWebRequestWWWModuleAssembly});
}
} // namespace

void EnsureWWWApiEnvironment()
{
    // The language runs this initializer once, even when several threads make the first call
    // together.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kAudioModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kVeltoWebRequestModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kVeltoWebRequestWWWModuleRegistration);
        EnsureObjectModelForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        // Registers the audio classes and sets the type registry up again.
        EnsureAudioClassesForTests();
        // Lives to the end of the lambda, so it spans the scripting start, the internal call
        // registration and both texture initialisations.
        scriptingtest::LogCapture quiet;
        StartScriptingForTests(&FindWWWApiClass);
        RegisterEngineNativeCalls();
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        return true;
    }();
    (void)ready;
}
} // namespace wwwtest
