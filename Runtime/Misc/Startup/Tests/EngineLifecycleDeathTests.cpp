/*
 * Starts and stops the engine inside scenarios and checks what ran, in which order and how often.
 * The hooks registered here and the recording services leave named entries in a shared journal;
 * tests clear it before a step whose entries must stand alone, then read positions and counts. A
 * lifecycle scenario begins with PlayerRuntimeSetup, registers its hook probes, where it has them,
 * before InitializeEngine, and ends with CleanupEngine and then FinishShutdown. Other scenarios
 * cover runtime set-up on its own and the debugger waits, which are driven by boot options and an
 * environment variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sched.h>
#include <set>
#include <string>
#include <unistd.h>

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/RuntimeInitializeOnLoad/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Misc/ScriptingWhiteTexture.h"
#include "Runtime/Misc/Startup/ClassScriptingKinds.h"
#include "Runtime/Misc/Startup/EngineInitialization.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Misc/Startup/PlayerStartup.h"
#include "Runtime/Misc/Startup/PlayerUtilities.h"
#include "Runtime/Misc/Startup/Tests/RecordingPlayerServices.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"
#include "Runtime/SceneManager/SceneLoadServices.h"
#include "Runtime/Threads/ThreadRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
// The processors the test may run on (a pinned or container-limited run has
// fewer than the machine), from the system, not from the code under test.
int ProcessorsThisProcessMayRunOn()
{
    // Process id 0 asks about the calling thread. On an eight-core machine with the run pinned to
    // two cores this gives 2, where the fallback, which counts the processors online, would give
    // 8; the fallback serves only when the affinity call fails.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}
} // namespace

namespace
{
using namespace startup_tests;

// Two classes with hooks, registered with the engine's list, in the order
// that their ids do not give.
Type s_ProbeHigh;
Type s_ProbeLow;

// Files one abstract class under Object whose only content is its three callbacks. The descriptor
// is a local, but it carries the address of the record, so the record must outlive the engine's
// start and clean-up; the callers pass statics for that reason.
void RegisterHookProbe(Type& record, int32_t id, const char* name, TypeCallback init, TypeCallback graphicsInit, TypeCallback cleanup)
{
    TypeRegistrationDesc desc;
    desc.type = &record;
    desc.init.base = TypeOf<Object>();
    desc.init.className = name;
    desc.init.persistentTypeID = id;
    desc.init.isAbstract = true;
    desc.initCallback = init;
    desc.graphicsInitCallback = graphicsInit;
    desc.cleanupCallback = cleanup;
    RegisterEngineType(desc);
}

// The higher id is registered first. The tests expect 900000 before 900001 at start and the
// reverse at clean-up, so an engine that called the hooks in order of registration would fail
// them. Call this before InitializeEngine, which runs the init hooks.
void RegisterHookProbes()
{
    RegisterHookProbe(
        s_ProbeHigh, 900001, "StartupProbeHigh", [] { Note("class.init 900001"); }, [] { Note("class.graphics 900001"); },
        [] { Note("class.cleanup 900001"); });
    RegisterHookProbe(
        s_ProbeLow, 900000, "StartupProbeLow", [] { Note("class.init 900000"); }, [] { Note("class.graphics 900000"); },
        [] { Note("class.cleanup 900000"); });
}

// Must run before InitializeEngine, because that call runs the first two lists; an entry added
// later would miss its turn and the order checks would not find it.
void RecordLifecycleArrays()
{
    EngineLifecycleCallbacks& lifecycle = GetEngineLifecycleCallbacks();
    lifecycle.afterRegistration.Register([](EngineLifecycleCallbacks&) { Note("modules.afterRegistration"); });
    lifecycle.initialize.Register([] { Note("modules.initialize"); });
    lifecycle.cleanup.Register([] { Note("modules.cleanup"); });
}

// Checks relative order only, so other entries may lie between the named ones. Positions 2, 5, 9
// pass; 2, 5, 4 fail at the third entry. IndexOf gives -1 for an absent entry, and since previous
// starts at -1 and the comparison is strict, an absent entry fails even when it is named first.
void ExpectInOrder(const std::vector<std::string>& entries)
{
    int previous = -1;
    for (const std::string& entry : entries)
    {
        const int at = IndexOf(entry);
        EXPECT_GT(at, previous) << entry;
        previous = at;
    }
}

// The wiring between modules that the composed modules' registrations fill
// as the engine starts (the bindings module's, ExportModule.h) and put back
// at clean-up: a registration that lost one would leave its member null,
// which its callers skip without a word.
void ExpectPlayersModuleWiring(bool filled)
{
    const SceneLoadServices& scenes = GetSceneLoadServices();
    const PreloadManagerServices& preload = GetPreloadManagerServices();
    // Each pointer is reduced to a flag as the table is built, so one table serves both
    // directions: all set after the start, all null after the clean-up. The name goes into the
    // failure message, and as the check does not stop at a failure, one run reports every member
    // that differs.
    const struct
    {
        const char* name;
        bool set;
    } members[] = {
        {"sceneLoadCompleted", scenes.sceneLoadCompleted != nullptr},
        {"afterFirstSceneLoaded", scenes.afterFirstSceneLoaded != nullptr},
        {"managedSceneLoaded", scenes.managedSceneLoaded != nullptr},
        {"managedSceneUnloaded", scenes.managedSceneUnloaded != nullptr},
        {"managedActiveSceneChanged", scenes.managedActiveSceneChanged != nullptr},
        {"captureManagedDomain", preload.captureManagedDomain != nullptr},
        {"attachThreadToManagedDomain", preload.attachThreadToManagedDomain != nullptr},
        {"detachThreadFromManagedDomain", preload.detachThreadFromManagedDomain != nullptr},
        {"beginNativeWait", preload.beginNativeWait != nullptr},
        {"endNativeWait", preload.endNativeWait != nullptr},
    };
    for (const auto& member : members)
        EXPECT_EQ(member.set, filled) << member.name;
}

// What the player's clean-up does after CleanupEngine, so that the process
// ends without threads.
void FinishShutdown()
{
    // CleanupEngine leaves the read manager's thread running and the job queue in place without
    // workers, so both are ended here. The runtime teardown comes last, as the counterpart of the
    // PlayerRuntimeSetup that opened the scenario.
    CleanupAsyncReadManager();
    DestroyJobQueues();
    PlayerRuntimeTeardown();
}

// Follows one start and one clean-up without the graphics stage. What the start installs is
// checked first, and the same things are then checked to be gone, except for what FinishShutdown
// ends.
TEST(EngineLifecycleDeathTest, InitializesInOrderAndCleansUpInReverse)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            // Made before anything else and kept until the scenario ends, so that it is in place
            // for the whole start and the whole clean-up.
            RecordingPlayerServices services;
            PlayerRuntimeSetup();
            RegisterHookProbes();
            RecordLifecycleArrays();

            EXPECT_TRUE(InitializeEngine());
            ExpectInOrder({"image.CreateRenderBufferManager", "modules.afterRegistration", "modules.initialize", "screen.Create",
                           "class.init 900000", "class.init 900001"});
            EXPECT_EQ(GetMainThreadID(), GetCurrentThreadID());
            // A null queue ends the scenario's function here, before the next check would
            // dereference it.
            ASSERT_NE(GetJobQueue(), nullptr);
            // The worker count depends on the machine, so the expected value is worked out from
            // the processors allowed to this process instead of being a fixed number.
            EXPECT_EQ(GetJobQueue()->GetWorkerThreadCount(),
                      CalculateJobWorkerThreadCount(ProcessorsThisProcessMayRunOn()));
            // Names are held in a set, so threads that share a name appear once and count() can
            // only be 0 or 1.
            const std::set<std::string> threads = EngineThreadNamesOnceRunning({"BatchDeleteObjects", "AsyncReadManager"});
            EXPECT_EQ(threads.count("BatchDeleteObjects"), 1u);
            EXPECT_EQ(threads.count("AsyncReadManager"), 1u);
            // The engine's start registers the manager classes but makes no manager: every slot is
            // still empty, while class 129 can already be found.
            for (int slot = 0; slot < kManagerCount; ++slot)
                EXPECT_EQ(GetManagerFromSlot(slot), nullptr) << slot;
            EXPECT_NE(FindTypeByPersistentTypeID(129), nullptr);
            // The first three classes have kinds of their own; TagManager must answer with the
            // default. The table behind these answers lasts only until CleanupEngine, as checked
            // below.
            EXPECT_EQ(GetClassScriptingKind(TypeOf<GameObject>()), 1);
            EXPECT_EQ(GetClassScriptingKind(FindTypeByName("Shader")), 4);
            EXPECT_EQ(GetClassScriptingKind(FindTypeByName("Animator")), 17);
            EXPECT_EQ(GetClassScriptingKind(FindTypeByName("TagManager")), kDefaultClassScriptingKind);
            // The player's loop systems are installed last.
            EXPECT_NE(GetPlayerLoopFunction(kPlayerLoopUpdateScriptRunBehaviourUpdate), nullptr);
            EXPECT_NE(GetPlayerServices().frameStarted[3], nullptr);
            // The first scene's load runs the initialise-on-load methods.
            EXPECT_EQ(GetSceneLoadServices().afterFirstSceneLoaded, &ExecuteRuntimeInitializeOnLoadAfterSceneLoad);
            ExpectPlayersModuleWiring(true);
            EXPECT_TRUE(GetGlobalCallbacks().sceneObjectsAboutToAwaken.IsRegistered(&RuntimeInitializeOnLoadSceneLoading));
            // An animation playable that goes gives its asset reference back
            // to the engine's storage, one count per playable.
            GetAssetReferenceStorage().Acquire(42);
            GetAssetReferenceStorage().Acquire(42);
            {
                // The inner scope destroys the playable before the count is read. Two references
                // were acquired above and the playable gives one back as it goes, so the count
                // falls from 2 to 1; the release after that brings it to 0 and removes the entry,
                // leaving the storage empty.
                AnimationPlayable holder;
                holder.SetAssetReference(42);
            }
            EXPECT_EQ(GetAssetReferenceStorage().GetCount(42), 1);
            GetAssetReferenceStorage().Release(42);
            EXPECT_EQ(GetAssetReferenceStorage().GetEntryCount(), 0u);

            // Without this the entries of the start would stay in the journal, and the check below
            // that module registration did not run again would count the one from the start.
            Journal().clear();
            CleanupEngine();
            // The class hooks mirror the start: 900001 now comes before 900000, and both come
            // before the modules' clean-up, whereas at the start they followed the modules'
            // initialise step. The render buffer manager and the screen are not mirrored: the
            // render buffer manager comes first both times.
            ExpectInOrder({"device.FinishCommands", "class.cleanup 900001", "class.cleanup 900000", "modules.cleanup",
                           "texture.ReleaseImmediateDrawObjects", "texture.ReleaseDeferredRenderTextures",
                           "image.DeleteRenderBufferManager", "screen.Destroy"});
            // The graphics stage never ran, so its clean-up does nothing.
            EXPECT_EQ(IndexOf("shader.ForgetCachedShaders"), -1);
            EXPECT_EQ(CountOf("modules.afterRegistration"), 0);
            EXPECT_FALSE(HasClassScriptingKindTable());
            EXPECT_EQ(GetSceneLoadServices().afterFirstSceneLoaded, nullptr);
            ExpectPlayersModuleWiring(false);
            EXPECT_FALSE(GetGlobalCallbacks().sceneObjectsAboutToAwaken.IsRegistered(&RuntimeInitializeOnLoadSceneLoading));
            EXPECT_FALSE(IsBatchDeleteThreadRunning());
            // The queue object outlives CleanupEngine and only its workers are gone, so
            // GetJobQueue can still be dereferenced here. It goes in FinishShutdown.
            EXPECT_EQ(GetJobQueue()->GetWorkerThreadCount(), 0);
            const std::set<std::string> after = EngineThreadNames();
            EXPECT_EQ(after.count("BatchDeleteObjects"), 0u);
            EXPECT_EQ(after.count("Worker"), 0u);
            EXPECT_EQ(after.count("AsyncReadManager"), 1u);
            FinishShutdown();
        });
}

// Calls the graphics clean-up too early, the graphics start twice, and the clean-up twice more, to
// show that each stage acts once and that a call out of turn succeeds without doing anything.
TEST(EngineLifecycleDeathTest, GraphicsStageRunsOnceAndItsCleanUpOnlyAfterIt)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            RecordingPlayerServices services;
            PlayerRuntimeSetup();
            RegisterHookProbes();
            RecordLifecycleArrays();
            // Static, so that the lambda can count without a capture. The callbacks have to be
            // registered before the graphics start, which runs this list.
            static int graphicsInitialized = 0;
            GetGlobalCallbacks().graphicsInitialized.Register([] { ++graphicsInitialized; });
            GetGlobalCallbacks().graphicsShutdown.Register([] { Note("callbacks.graphicsShutdown"); });
            GetGlobalCallbacks().engineCleanup.Register([] { Note("callbacks.engineCleanup"); });
            InitializeEngine();

            Journal().clear();
            // The graphics stage has not started yet: the clean-up still reports success, and the
            // empty journal shows that it touched neither the device nor the shaders.
            EXPECT_TRUE(CleanupEngineGraphics());
            EXPECT_TRUE(Journal().empty());

            ConsoleRecorder console;
            // The analytics session service, made at engine initialisation,
            // listens to the exit of play mode too.
            const size_t exitPlayModeListeners = GetGlobalCallbacks().exitPlayMode.GetCount();
            // Called twice on purpose. With n exit-play-mode listeners beforehand there must be n
            // + 1 afterwards, not n + 2, and each journal entry counted below must appear once.
            EXPECT_TRUE(InitializeEngineGraphics());
            EXPECT_TRUE(InitializeEngineGraphics());
            // The recorder was made after InitializeEngine, so it holds only what the graphics
            // start printed. The text is a literal, version included, and has to change together
            // with the line the engine prints.
            EXPECT_EQ(console.CountOf("Initialize engine version: 5.0.0f1\n"), 1);
            EXPECT_EQ(CountOf("device.EnsureGraphicsStatics"), 1);
            EXPECT_EQ(CountOf("class.graphics 900000"), 1);
            EXPECT_EQ(CountOf("builtin Internal-ErrorShader.shader"), 1);
            EXPECT_EQ(graphicsInitialized, 1);
            // The class hooks run after the global property sheet is made and before the built-in
            // shader is loaded, again with the lower id first although it was registered second.
            ExpectInOrder({"device.EnsureGraphicsStatics", "shader.CreateGlobalPropertySheet", "class.graphics 900000",
                           "class.graphics 900001", "mesh.ResolveVertexFormats", "builtin Internal-ErrorShader.shader",
                           "device.SetSRGBWrite 0"});
            EXPECT_TRUE(GetGlobalCallbacks().exitPlayMode.GetCount() == exitPlayModeListeners + 1);
            // The shaders module's graphics step: the scripts' format queries.
            EXPECT_NE(GetScriptingGraphicsCapsQueries().hasRenderTexture, nullptr);
            EXPECT_NE(GetScriptingGraphicsCapsQueries().isFormatSupported, nullptr);

            Journal().clear();
            EXPECT_TRUE(CleanupEngineGraphics());
            EXPECT_EQ(GetScriptingGraphicsCapsQueries().hasRenderTexture, nullptr);
            // The shutdown callbacks run while the global property sheet still exists, so a
            // listener added there comes before its deletion. The render thread is stopped after
            // that.
            ExpectInOrder({"shader.ForgetCachedShaders", "mesh.ClearVertexFormats", "callbacks.graphicsShutdown",
                           "shader.DeleteGlobalPropertySheet", "device.StopRenderThread"});
            EXPECT_EQ(CountOf("callbacks.graphicsShutdown"), 1);
            // The engine clean-up list belongs to CleanupEngine, so ending graphics alone must not
            // run it.
            EXPECT_EQ(CountOf("callbacks.engineCleanup"), 0);
            Journal().clear();
            EXPECT_TRUE(CleanupEngineGraphics());
            EXPECT_TRUE(Journal().empty());

            // Both engine stages asked for module registration; it ran once.
            // The engine clean-up list runs once, after the graphics stage's.
            CleanupEngine();
            EXPECT_EQ(CountOf("modules.afterRegistration"), 0);
            // The engine's clean-up callbacks run between the removal of the render buffer manager
            // and that of the screen. The graphics shutdown list already ran with its own stage,
            // and the count of 0 below shows that CleanupEngine does not run it a second time.
            ExpectInOrder({"image.DeleteRenderBufferManager", "callbacks.engineCleanup", "screen.Destroy"});
            EXPECT_EQ(CountOf("callbacks.engineCleanup"), 1);
            EXPECT_EQ(CountOf("callbacks.graphicsShutdown"), 0);
            FinishShutdown();
        });
}

TEST(EngineLifecycleDeathTest, OnceGraphicsStartTheRenderLoopsAndScriptsReadTheBuiltinWhiteTexture)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            RecordingPlayerServices services;
            PlayerRuntimeSetup();
            InitializeEngine();
            // Installed with the engine, read when used: none before graphics.
            EXPECT_EQ(GetBuiltinWhiteTextureID(), 0);
            EXPECT_EQ(GetBuiltinWhiteTextureForScripts(), nullptr);
            EXPECT_NE(GetPrepareRenderNodesServices().createRendererLightingData, nullptr);
            EXPECT_NE(GetPrepareRenderNodesServices().destroyRendererLightingData, nullptr);
            EXPECT_NE(GetSharedRendererSceneServices().fillRendererLightingData, nullptr);

            // The checks that follow need a started graphics stage, so the scenario stops here if
            // it fails; the null check on the texture below guards its use in the same way.
            ASSERT_TRUE(InitializeEngineGraphics());
            const Texture2D* white = GetBuiltinWhiteTexture();
            ASSERT_NE(white, nullptr);
            EXPECT_NE(white->GetTextureID().m_ID, 0u);
            // The texture's own id is unsigned and this accessor returns a signed value, hence the
            // cast. Both accessors must now lead to the very texture the graphics start made.
            EXPECT_EQ(GetBuiltinWhiteTextureID(), static_cast<int32_t>(white->GetTextureID().m_ID));
            EXPECT_EQ(GetBuiltinWhiteTextureForScripts(), white);
            // The default proxy volume record uses the built-in 3D texture, not the white 2D one
            // checked above.
            EXPECT_EQ(GetDefaultProxyVolumeRecord().texture, GetBuiltinDefaultTextureID(kTexDim3D));
            CleanupEngine();
            FinishShutdown();
        });
}

// Builds a mix of hierarchies, a lone object and managers, deletes everything at once, and checks
// that each game object passed through the destroy hook and that nothing is left registered.
TEST(EngineLifecycleDeathTest, CleanupAllObjectsLeavesNoObjectAndNoManager)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            RecordingPlayerServices services;
            PlayerRuntimeSetup();
            InitializeEngine();
            static std::vector<std::string> lists;
            GetGlobalCallbacks().beforeCleanup.Register([] { lists.push_back("beforeCleanup"); });
            GetGlobalCallbacks().objectsDeleted.Register([] { lists.push_back("objectsDeleted"); });
            GetGlobalCallbacks().cleanupFinished.Register([] { lists.push_back("cleanupFinished"); });

            // A chain three levels deep: Child and GrandChild are no roots, so they are reached by
            // way of Root. Bare is made without any component, not even a transform.
            GameObject* root = CreateGameObject("Root", "Transform", nullptr);
            GameObject* child = CreateGameObject("Child", "Transform", nullptr);
            GameObject* grandChild = CreateGameObject("GrandChild", "Transform", nullptr);
            child->GetTransform().SetParent(root->GetTransformPtr());
            grandChild->GetTransform().SetParent(child->GetTransformPtr());
            CreateGameObject("Bare", nullptr);
            // The orphan's parent lets it go as it is destroyed in the first pass;
            // the orphan, newer and so visited before its parent, was no root
            // then.
            GameObject* parent = CreateGameObject("Parent", "Transform", nullptr);
            GameObject* orphan = CreateGameObject("Orphan", "Transform", nullptr);
            orphan->GetTransform().SetParent(parent->GetTransformPtr());
            static std::vector<std::string> destroyedByRules;
            Seam<GameObjectDestructionServices>::ScopedOverride gameObjectDestructionServicesSeam;
            // Runs for each game object about to be destroyed. It notes the name and, for Parent,
            // detaches its only child while the deletion is under way, which makes Orphan a root
            // that the first pass has already gone by.
            gameObjectDestructionServicesSeam->willDestroy = [](GameObject& gameObject)
            {
                destroyedByRules.push_back(gameObject.GetName());
                if (std::string(gameObject.GetName()) == "Parent")
                    gameObject.GetTransform().GetChild(0).SetParent(nullptr);
            };
            // Managers in a few slots, slot 0 included.
            for (int slot : {0, 7, 8, 23})
                SetManagerInSlot(slot, Object::CreateInstanceOfType(TypeOf<GlobalGameManager>(), GetManagerSlotType(slot)));
            // Only a lower bound, as the engine may hold objects of its own: the six game objects
            // and their five transforms already make 11.
            EXPECT_GT(GetRegisteredObjectCount(), 8u);

            CleanupAllObjects();
            // Dropped before CleanupEngine, so that the later clean-up runs without the hook.
            gameObjectDestructionServicesSeam->willDestroy = nullptr;
            // Every game object went through the destroy rules: the roots with
            // their children in the first pass, the orphan in the second.
            EXPECT_EQ(std::set<std::string>(destroyedByRules.begin(), destroyedByRules.end()),
                      (std::set<std::string>{"Root", "Child", "GrandChild", "Bare", "Parent", "Orphan"}));
            // The set above ignores order and repeats, so this check alone shows that Orphan was
            // left for the later pass.
            EXPECT_EQ(destroyedByRules.back(), "Orphan");
            EXPECT_EQ(GetRegisteredObjectCount(), 0u);
            for (int slot = 0; slot < kManagerCount; ++slot)
                EXPECT_EQ(GetManagerFromSlot(slot), nullptr) << slot;
            EXPECT_EQ(lists, (std::vector<std::string>{"beforeCleanup", "objectsDeleted", "cleanupFinished"}));
            // The journal is not cleared in this scenario, so these counts cover everything since
            // the start and would also catch a call made before the deletion.
            EXPECT_EQ(CountOf("image.ReleaseRenderBuffers 0"), 1);
            EXPECT_EQ(CountOf("device.ResetGlobalObjectList"), 1);

            CleanupEngine();
            FinishShutdown();
        });
}

// Set-up and teardown act as a pair. A teardown before any set-up leaves the clean-up count at 0,
// and a repeated call of either one changes nothing, so both counts end at 1.
TEST(EngineLifecycleDeathTest, RuntimeSetUpAndTearDownRunOnce)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            static int initialized = 0;
            static int cleanedUp = 0;
            static InitCleanupRegistration record;
            RegisterInitCleanupCallbacks(
                record, [](void*) { ++initialized; }, [](void*) { ++cleanedUp; }, 0, nullptr);
            PlayerRuntimeTeardown();
            EXPECT_EQ(cleanedUp, 0);
            PlayerRuntimeSetup();
            PlayerRuntimeSetup();
            EXPECT_EQ(initialized, 1);
            PlayerRuntimeTeardown();
            PlayerRuntimeTeardown();
            EXPECT_EQ(cleanedUp, 1);
        });
}

// One combination of boot options and environment, with the number of dialogs expected in total
// after both waits have been called twice.
struct DebuggerWaitCase
{
    const char* nativeOption;  // null: absent
    const char* managedOption; // null: absent
    bool environmentVariable;
    int nativeDialogs;
    int managedDialogs;
};

class DebuggerWaitDeathTest : public ::testing::TestWithParam<DebuggerWaitCase>
{
};

TEST_P(DebuggerWaitDeathTest, EachWaitIsOfferedAtMostOnce)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            Seam<PlayerShellServices>::ScopedOverride playerShellServicesSeam;
            const DebuggerWaitCase& wait = GetParam();
            // Starts from an empty configuration, so that an option left null in the case is
            // really absent.
            GetBootConfigData().Clear();
            if (wait.nativeOption != nullptr)
                GetBootConfigData().Append("wait-for-native-debugger", wait.nativeOption);
            if (wait.managedOption != nullptr)
                GetBootConfigData().Append("wait-for-managed-debugger", wait.managedOption);
            // The variable is removed as well as set, because one inherited from the shell that
            // runs the tests would otherwise change the cases that expect it to be absent.
            if (wait.environmentVariable)
                setenv("VELTO_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "", 1);
            else
                unsetenv("VELTO_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
            static std::vector<std::string> dialogs;
            playerShellServicesSeam->showDebuggerWaitDialog = [](const char* message) { dialogs.push_back(message); };

            // Two rounds make a repeat visible: a wait that offered itself on every call would
            // give 2 dialogs where the cases allow at most 1.
            for (int i = 0; i < 2; ++i)
            {
                WaitForNativeDebugger();
                WaitForManagedDebugger();
            }
            int native = 0;
            int managed = 0;
            for (const std::string& dialog : dialogs)
            {
                // The whole message has to match, so a dialog with any other text counts for
                // neither kind and the expected number is missed.
                native += dialog == "You can attach a native debugger now if you want" ? 1 : 0;
                managed += dialog == "You can attach a managed debugger now if you want" ? 1 : 0;
            }
            EXPECT_EQ(native, wait.nativeDialogs);
            EXPECT_EQ(managed, wait.managedDialogs);
        });
}

// In the second case the environment variable brings up the managed dialog although the option
// says off, and it brings up no native one. In the third, ON in capitals is accepted. In the
// fourth, neither "no" nor "maybe" turns a wait on.
INSTANTIATE_TEST_SUITE_P(Options, DebuggerWaitDeathTest,
                         ::testing::Values(DebuggerWaitCase{nullptr, nullptr, false, 0, 0}, DebuggerWaitCase{nullptr, "off", true, 0, 1},
                                           DebuggerWaitCase{"", "ON", false, 1, 1}, DebuggerWaitCase{"no", "maybe", false, 0, 0}));

// No dialog function is installed here, so the message goes to the console with a newline, and the
// call returns instead of blocking. The comparison is exact: any further output would fail it.
TEST(DebuggerWaitHeadlessDeathTest, PrintsTheMessageAndGoesOnWithoutADisplay)
{
    EXPECT_SCENARIO_PASSES(
        []
        {
            GetBootConfigData().Clear();
            GetBootConfigData().Append("wait-for-native-debugger", "true");
            ConsoleRecorder console;
            WaitForNativeDebugger();
            EXPECT_EQ(console.Text(), "You can attach a native debugger now if you want\n");
        });
}
} // namespace
