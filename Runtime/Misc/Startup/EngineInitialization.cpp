/*
 * Runs the fixed call sequences that start the engine's subsystems and its graphics stage, and
 * that take both down at exit. The core stage fills the composed modules' seams and registers
 * classes before it runs the initialise callbacks and class hooks. One flag records whether the
 * graphics stage is up: it makes a repeated start or clean-up return at once, and CleanupEngine
 * relies on that when it calls CleanupEngineGraphics itself. The two debugger waits stand apart
 * from these stages and keep a flag each.
 */
#include "Runtime/Misc/Startup/EngineInitialization.h"

#include <cstdlib>

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/PlayerScreenManager.h"
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"
#include "Runtime/Misc/Startup/ClassScriptingKinds.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Misc/Startup/PlayerManagedCalls.h"
#include "Runtime/Misc/Startup/PlayerUtilities.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/RegisterClasses.h"
#include "Runtime/Misc/Startup/RegisterModules.h"
#include "Runtime/Mono/ManagedAttributeCaches.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptMethodNameCache.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"
#include "Runtime/Profiler/ProfilerStatsMarkers.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
bool s_EngineGraphicsInitialized = false;
bool s_NativeDebuggerWaitOffered = false;
bool s_ManagedDebuggerWaitOffered = false;

BootBoolOption s_WaitForNativeDebugger(GetBootConfigData(), BootConfigKeys::kWaitForNativeDebugger, false);
BootBoolOption s_WaitForManagedDebugger(GetBootConfigData(), BootConfigKeys::kWaitForManagedDebugger, false);

// The job system registers as a module of its own, ahead of the list.
void RegisterJobSystemModule()
{
    RegisterEngineModule(nullptr, nullptr, nullptr);
}

const EngineModuleRegistrationFunction kEngineModuleRegistrationList[] = {&RegisterJobSystemModule, &RegisterAllModules};

// A named function rather than a lambda, because its address is the key for both the IsRegistered
// check and the registration in InitializeEngineGraphics.
void ClearOneFrameRenderersOnExitPlayMode()
{
    GetPlayerCameraServices().ClearOneFrameRenderers();
}

// The shell's dialog hook may be null. The message then goes to the console and start-up carries
// on without a pause.
void ShowDebuggerWaitDialog(const char* message)
{
    void (*showDialog)(const char*) = GetPlayerShellServices().showDebuggerWaitDialog;
    if (showDialog != nullptr)
        showDialog(message);
    else
        PrintConsole("%s\n", message);
}
} // namespace

// InitializeEngine and CleanupEngine both call this before they invoke their callback list, so
// whichever runs first does the registration. The list has to be set before RegisterEngineModules
// is called.
void RegisterModulesOnce()
{
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    if (callbacks.registrationDone)
        return;
    SetEngineModuleRegistrationList(kEngineModuleRegistrationList,
                                    sizeof(kEngineModuleRegistrationList) / sizeof(kEngineModuleRegistrationList[0]));
    RegisterEngineModules(callbacks);
}

bool InitializeEngine()
{
    SetCurrentThreadAsMainThread();
    CreateJobQueues();
    StartBatchDeleteThread();
    // The player's modules fill their seams (the composition's order:
    // ModuleComposition.gen.cpp): the wiring between modules (scene loads,
    // the preload thread, what scripts read) is each filling module's.
    FillComposedModuleSeams();
    // Both class lists go in before InitializeTypeRegistry, and the scripting kind table comes
    // after it. A class registered later in this function would miss those steps.
    RegisterAllClasses();
    RegisterComposedModuleClasses();
    InitializeTypeRegistry();
    CreateClassScriptingKindTable();
    CreateManagedAttributeCaches();
    CreateScriptMethodNameCache();
    // Only the function's address is stored here; the native calls are registered when the managed
    // runtime starts.
    GetScriptManagerStartServices().registerNativeCalls = &RegisterPlayerNativeCalls;
    // An animation playable that goes gives its asset reference back to the
    // engine's storage.
    GetAnimationAssetReferenceServices().release = &ReleaseAssetReference;
    GetProfilerStatsMarkers();
    InitializeAsyncReadManager();
    GetMessageHandler().Initialize();
    InitializeManagerContext();
    InitSceneManager();
    GetPlayerImageServices().CreateRenderBufferManager();
    // The engine's records come first, then the modules' own callbacks, and only then does the
    // list run. A callback added after Invoke would miss this start.
    RegisterModulesOnce();
    RegisterComposedModuleLifecycleCallbacks();
    GetEngineLifecycleCallbacks().initialize.Invoke();
    CreateScreenManager();
    GetTypeRegistry().CallInitializeClassHooks();
    InstallPlayerLoopSystemFunctions();
    InstallComposedModulePlayerLoopSystems();
    // The last frame-start hook is the player's own.
    GetPlayerServices().frameStarted[3] = &CallApplicationBeforeRender;
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_EngineGraphicsInitialized)
        return true;

    PrintConsole("Initialize engine version: %s\n", GetEngineVersionString());
    IPlayerGfxDevice& device = GetPlayerGfxDevice();
    device.EnsureGraphicsStatics();
    GetPlayerShaderServices().CreateGlobalPropertySheet();
    GetTypeRegistry().CallInitializeClassGraphicsHooks();
    GetMessageHandler().BuildSupportTable();
    InitializeBuiltinResources();
    GetPlayerMeshServices().ResolveVertexFormats();
    Shader::GetErrorShader();
    // The modules' graphics steps (the composition's order): the shaders'
    // format queries for scripts, the graphics settings' shader defines.
    StartComposedModulesGraphics();

    // CleanupEngineGraphics leaves this callback registered while it clears the initialised flag,
    // so a later graphics start comes through here again. Without the check, the callback would
    // then be in the list twice.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.exitPlayMode.IsRegistered(&ClearOneFrameRenderersOnExitPlayMode))
        callbacks.exitPlayMode.Register(&ClearOneFrameRenderersOnExitPlayMode);

    // Set before the callbacks run, so that a callback asking IsEngineGraphicsInitialized gets
    // true, and one calling InitializeEngineGraphics returns at once instead of starting the stage
    // again.
    s_EngineGraphicsInitialized = true;
    // sRGB writes are on only in linear colour space. PlayerRenderFrame sets the same value again
    // for each frame it renders.
    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
    callbacks.graphicsInitialized.Invoke();
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return s_EngineGraphicsInitialized;
}

bool CleanupEngineGraphics()
{
    if (!s_EngineGraphicsInitialized)
        return true;

    GetPlayerShaderServices().ForgetCachedShaders();
    GetPlayerMeshServices().ClearVertexFormats();
    // While the device still exists: what the list releases goes through it.
    GetGlobalCallbacks().graphicsShutdown.Invoke();
    CleanupBuiltinResources();
    ShutDownComposedModulesGraphics();
    GetPlayerShaderServices().DeleteGlobalPropertySheet();
    if (GetPlayerGfxDevice().Exists())
        GetPlayerGfxDevice().StopRenderThread();
    // Cleared last, so the shutdown callbacks above still see the graphics stage as initialised.
    s_EngineGraphicsInitialized = false;
    return true;
}

void CleanupEngine()
{
    // Finishes outstanding device commands before the objects they may use are destroyed. The
    // device may be absent, for instance when the graphics stage never ran.
    if (GetPlayerGfxDevice().Exists())
        GetPlayerGfxDevice().FinishCommands();
    CleanupAllObjects();
    ShutDownComposedModules();
    CleanupSceneManager();
    DestroyClassScriptingKindTable();
    DestroyScriptMethodNameCache();
    DestroyManagedAttributeCaches();
    GetMessageHandler().Clear();
    GetTypeRegistry().CallCleanupClassHooks();
    RegisterModulesOnce();
    GetEngineLifecycleCallbacks().cleanup.Invoke();
    GetPlayerTextureServices().ReleaseImmediateDrawObjects();
    GetPlayerTextureServices().ReleaseDeferredRenderTextures();
    GetPlayerImageServices().DeleteRenderBufferManager();
    CleanupEngineGraphics();
    // After the graphics clean-up, which released the buffers that the
    // records freed here hold.
    GetGlobalCallbacks().engineCleanup.Invoke();
    // The deletion thread stops before the job queues shut down, the reverse of their start order.
    // The queues are only shut down here; PlayerCleanup destroys them as its last step.
    StopBatchDeleteThread();
    DestroyScreenManager();
    ShutdownJobQueues();
}

void WaitForNativeDebugger()
{
    if (s_NativeDebuggerWaitOffered || !s_WaitForNativeDebugger.Get())
        return;
    // The flag is set only once the wait is really offered, so a call made while the option is
    // false does not use up the offer.
    s_NativeDebuggerWaitOffered = true;
    ShowDebuggerWaitDialog("You can attach a native debugger now if you want");
}

void WaitForManagedDebugger()
{
    if (s_ManagedDebuggerWaitOffered)
        return;
    // The variable counts by being present, whatever its value: setting it to 0 also offers the
    // wait. The boot option is read only when the variable is absent.
    if (getenv("VELTO_GIVE_CHANCE_TO_ATTACH_DEBUGGER") == nullptr && !s_WaitForManagedDebugger.Get())
        return;
    s_ManagedDebuggerWaitOffered = true;
    ShowDebuggerWaitDialog("You can attach a managed debugger now if you want");
}

void ResetDebuggerWaitOffersForTesting()
{
    s_NativeDebuggerWaitOffered = false;
    s_ManagedDebuggerWaitOffered = false;
}
