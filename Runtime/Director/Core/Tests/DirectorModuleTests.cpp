/*
 * Drives the director through what it hands to the engine, namely player loop systems, global
 * callback lists and player start seam fills, and checks the effect on playable graphs. Most tests
 * work on the process-wide manager, with one playing graph per update phase, and compare frame
 * counts by phase before and after a system runs. Since that manager is global, a test that
 * creates it also destroys it, while the callback lists keep their hooks from one test to the
 * next. The last test needs managed classes and uses the scripting fixture instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/DirectorModule.h"
#include "Runtime/Director/Core/PlayableScripting.h"
#include "Runtime/Director/Core/Tests/DirectorScriptingTestSupport.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerPauseServices.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
class ModuleTestOutput : public PlayableOutput
{
public:
    // Adds itself to the graph while being constructed, so the creator only has to set the source
    // playable.
    explicit ModuleTestOutput(PlayableGraph& graph) : PlayableOutput(0, &graph) { graph.AddOutput(*this); }
    int32_t GetAcceptedPlayableKind() const override { return 0; }
    void Rebind() override {}
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>&) const override {}
};

class ModuleCountingPlayable : public Playable
{
public:
    // The count goes up before the hook runs, so a frame whose hook stops the graph is still
    // counted.
    void PrepareFrame(PlayableTraversalContext&) override
    {
        ++frames;
        if (onFrame)
            onFrame();
    }
    int frames = 0;
    // Optional. It runs in the middle of the graph's evaluation, which lets a test issue manager
    // commands from there.
    std::function<void()> onFrame;
};

// The global manager for one test, with one playing game-time graph per
// update phase.
struct ModuleGlobalDirector
{
    ModuleGlobalDirector()
    {
        CreateDirectorManager();
        manager = GetDirectorManagerPtr();
        // The loop index is the phase itself, so graphs and playables can both be indexed with a
        // DirectorPhase value.
        for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
        {
            PlayableGraph* graph = manager->CreateGraph("Phase");
            manager->SetTimeMode(*graph, kGraphTimeGameTime);
            manager->SetUpdatePhase(*graph, static_cast<DirectorPhase>(phase));
            playables[phase] = NewGraphPlayable<ModuleCountingPlayable>(*graph, *manager);
            NewGraphOutput<ModuleTestOutput>(*graph)->SetSourcePlayable(playables[phase]);
            manager->PlayGraph(*graph);
            graphs[phase] = graph;
        }
        // PlayGraph only queues a command. The flush applies it, so the graphs are already playing
        // when a test runs its first system.
        manager->FlushCommands();
    }
    ~ModuleGlobalDirector() { DestroyDirectorManager(); }

    // Takes a snapshot indexed by phase. Comparing whole snapshots also catches a system that
    // evaluates a graph of some other phase.
    std::vector<int> Frames() const
    {
        std::vector<int> frames;
        for (const ModuleCountingPlayable* playable : playables)
            frames.push_back(playable->frames);
        return frames;
    }

    // Cached once by the constructor. After the manager is destroyed and created again this
    // pointer is stale and must be fetched anew from GetDirectorManagerPtr.
    DirectorManager* manager = nullptr;
    PlayableGraph* graphs[kDirectorPhaseCount] = {};
    ModuleCountingPlayable* playables[kDirectorPhaseCount] = {};
};

// Exists stays true while valid can be switched, which separates a device that is lost from having
// no device at all.
struct ModuleValidDevice : IPlayerGfxDevice
{
    bool Exists() override { return true; }
    bool IsValidState() override { return valid; }
    bool valid = true;
};

// Compares the text of the names and returns the first match, or null when no system has that
// name; the caller has to check for null before calling the function.
const ModuleRegistration::PlayerLoopSystem* FindDirectorSystem(const ModuleRegistration& registration, const char* name)
{
    for (const ModuleRegistration::PlayerLoopSystem& system : registration.GetPlayerLoopSystems())
        if (std::strcmp(system.name, name) == 0)
            return &system;
    return nullptr;
}
} // namespace

TEST(DirectorModuleTest, EachOfTheTenPlayerLoopSystemsRunsItsEntry)
{
    ModuleRegistration registration("VeltoDirector");
    RegisterDirectorModule(registration);
    // The order counts: the list is compared index by index with the order of registration, so
    // moving a system in the module means moving it here.
    const std::vector<std::string> names = {
        "EarlyUpdate/DirectorSampleTime",         "FixedUpdate/DirectorFixedSampleTime",        "FixedUpdate/DirectorFixedUpdate",
        "FixedUpdate/DirectorFixedUpdatePostPhysics", "Update/DirectorUpdate",                  "PreLateUpdate/DirectorUpdateAnimationBegin",
        "PreLateUpdate/DirectorUpdateAnimationEnd", "PreLateUpdate/DirectorDeferredEvaluate",   "PostLateUpdate/DirectorLateUpdate",
        "PostLateUpdate/DirectorRenderImage"};
    // An assertion rather than an expectation, because the loop below indexes the registered
    // systems by the size of names.
    ASSERT_EQ(registration.GetPlayerLoopSystems().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(registration.GetPlayerLoopSystems()[i].name, names[i]);
    // A failed ASSERT_NE returns from this lambda only. The null system is then not called, but
    // the test itself goes on.
    auto run = [&](const char* name)
    {
        const ModuleRegistration::PlayerLoopSystem* system = FindDirectorSystem(registration, name);
        ASSERT_NE(system, nullptr) << name;
        system->function();
    };

    // Without a manager every system does nothing.
    for (const std::string& name : names)
        run(name.c_str());

    // Built only now because the runs above need the global manager to be absent. From here to the
    // end of the test the same systems find one.
    ModuleGlobalDirector director;
    // The sampling systems step the frame counters of their phases' graphs.
    const uint64_t fixedCounter = director.graphs[kDirectorFixedUpdate]->GetFrameCounter();
    const uint64_t updateCounter = director.graphs[kDirectorUpdate]->GetFrameCounter();
    run("EarlyUpdate/DirectorSampleTime");
    EXPECT_EQ(director.graphs[kDirectorUpdate]->GetFrameCounter(), updateCounter + 1);
    // The two graphs are set up alike, so equal counters show that the early sampling step treats
    // the render-image phase like late update.
    EXPECT_EQ(director.graphs[kDirectorRenderImage]->GetFrameCounter(), director.graphs[kDirectorLateUpdate]->GetFrameCounter());
    EXPECT_EQ(director.graphs[kDirectorFixedUpdate]->GetFrameCounter(), fixedCounter);
    run("FixedUpdate/DirectorFixedSampleTime");
    EXPECT_EQ(director.graphs[kDirectorFixedUpdate]->GetFrameCounter(), fixedCounter + 1);
    EXPECT_EQ(director.graphs[kDirectorUpdate]->GetFrameCounter(), updateCounter + 1);

    // Each phase system evaluates the graphs of its phase only.
    struct Case
    {
        const char* system;
        int phase;
    };
    // Deferred evaluation and render image are left out and checked further down: the first moves
    // no count here, and the second depends on the graphics device.
    const Case cases[] = {{"FixedUpdate/DirectorFixedUpdate", kDirectorFixedUpdate},
                          {"FixedUpdate/DirectorFixedUpdatePostPhysics", kDirectorFixedUpdatePostPhysics},
                          {"Update/DirectorUpdate", kDirectorUpdate},
                          {"PreLateUpdate/DirectorUpdateAnimationBegin", kDirectorUpdateAnimationBegin},
                          {"PreLateUpdate/DirectorUpdateAnimationEnd", kDirectorUpdateAnimationEnd},
                          {"PostLateUpdate/DirectorLateUpdate", kDirectorLateUpdate}};
    for (const Case& c : cases)
    {
        // Only the entry of the case's own phase goes up by one. With counts of 2 for Update and 1
        // for LateUpdate, the Update case expects 3 and 1.
        std::vector<int> expected = director.Frames();
        ++expected[c.phase];
        // Both sampling systems run before each case, so a case need not say which of them serves
        // its phase.
        run("EarlyUpdate/DirectorSampleTime");
        run("FixedUpdate/DirectorFixedSampleTime");
        run(c.system);
        EXPECT_EQ(director.Frames(), expected) << c.system;
    }
    // Nothing in this test asks for a deferred evaluation, so that system has no work and all
    // counts must stay as they are.
    const std::vector<int> before = director.Frames();
    run("PreLateUpdate/DirectorDeferredEvaluate");
    EXPECT_EQ(director.Frames(), before);

    // The render-image phase needs a device in a valid state.
    run("EarlyUpdate/DirectorSampleTime");
    run("PostLateUpdate/DirectorRenderImage");
    EXPECT_EQ(director.Frames(), before) << "no device";
    // Declared before the override that points to it, so it is destroyed after the override and
    // the seam does not outlive its device.
    ModuleValidDevice device;
    Seam<IPlayerGfxDevice>::ScopedOverride deviceSeam(&device);
    device.valid = false;
    run("PostLateUpdate/DirectorRenderImage");
    EXPECT_EQ(director.Frames(), before) << "a lost device";
    device.valid = true;
    // No new sample is taken. The two refused runs left the sampled frame unevaluated, so this run
    // raises the count by exactly one.
    run("PostLateUpdate/DirectorRenderImage");
    EXPECT_EQ(director.Frames()[kDirectorRenderImage], before[kDirectorRenderImage] + 1);
}

TEST(DirectorModuleTest, TheLateUpdateSystemFlushesWhatItsGraphsQueued)
{
    ModuleGlobalDirector director;
    PlayableGraph* graph = director.graphs[kDirectorLateUpdate];
    // The stop is issued while the graph is being evaluated, so it is queued and needs a flush
    // after the evaluation to take effect.
    director.playables[kDirectorLateUpdate]->onFrame = [&] { director.manager->StopGraph(*graph); };
    director.manager->SampleTime(DirectorTimeSource{1.0f, 0.1f, 0.1f, 0.02f});
    DirectorLateUpdateSystem();
    EXPECT_EQ(director.playables[kDirectorLateUpdate]->frames, 1);
    // The single system call above must both evaluate the graph and apply the stop. Both lists are
    // checked, so it does not matter which one held the graph.
    EXPECT_TRUE(director.manager->GetMainThreadGraphs(kDirectorLateUpdate).empty() &&
                director.manager->GetJobSafeGraphs(kDirectorLateUpdate).empty());
}

TEST(DirectorModuleTest, TheManagerHooksOnceOntoTheFourEngineListsAndThePauseReachesIt)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // An earlier test in the same process may have created the manager already, and the hooks stay
    // registered after it is destroyed. One flag stands for all four lists, as they are hooked
    // together.
    const bool hooked = callbacks.directorTimeReset.IsRegistered(&DirectorTimeResetHook);
    const uint32_t counts[] = {callbacks.beforeUnloadAllObjects.GetCount(), callbacks.afterUnloadAllObjects.GetCount(),
                               callbacks.directorCommandsFlush.GetCount(), callbacks.directorTimeReset.GetCount()};
    {
        // The fixture creates one manager, the body replaces it with a second, and the fixture's
        // destructor destroys that one. With the creation after this block, the manager is created
        // three times in all.
        ModuleGlobalDirector director;
        DestroyDirectorManager();
        CreateDirectorManager();
    }
    CreateDirectorManager();
    const uint32_t after[] = {callbacks.beforeUnloadAllObjects.GetCount(), callbacks.afterUnloadAllObjects.GetCount(),
                              callbacks.directorCommandsFlush.GetCount(), callbacks.directorTimeReset.GetCount()};
    // If a list held 2 entries before, it must hold 3 when the hooks were new and still 2 when
    // they were present, however often the manager was created.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], counts[i] + (hooked ? 0u : 1u)) << "list " << i;
    EXPECT_TRUE(callbacks.beforeUnloadAllObjects.IsRegistered(&DirectorFlushCommandsHook));
    EXPECT_TRUE(callbacks.afterUnloadAllObjects.IsRegistered(&DirectorFlushCommandsHook));
    EXPECT_TRUE(callbacks.directorCommandsFlush.IsRegistered(&DirectorFlushCommandsHook));
    EXPECT_TRUE(callbacks.directorTimeReset.IsRegistered(&DirectorTimeResetHook));

    // The three flush lists apply queued commands.
    DirectorManager& manager = *GetDirectorManagerPtr();
    PlayableGraph* graph = manager.CreateGraph("Hooked");
    manager.SetTimeMode(*graph, kGraphTimeGameTime);
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three would have different types and the braced list could not be deduced.
    for (auto invoke : {+[] { GetGlobalCallbacks().beforeUnloadAllObjects.Invoke(); },
                        +[] { GetGlobalCallbacks().afterUnloadAllObjects.Invoke(); },
                        +[] { GetGlobalCallbacks().directorCommandsFlush.Invoke(); }})
    {
        // Each round plays and stops the graph with a flush after each step, so the next list
        // starts again with no playing graph.
        manager.PlayGraph(*graph);
        invoke();
        EXPECT_EQ(&manager.GetPlayingGraphs().front(), graph);
        manager.StopGraph(*graph);
        invoke();
        EXPECT_TRUE(manager.GetPlayingGraphs().empty());
    }
    // The time reset zeroes the next frame's deltas.
    callbacks.directorTimeReset.Invoke();
    EXPECT_TRUE(manager.WillZeroNextDeltas());

    // The player's pause reaches the manager once the director fills the seam.
    ModuleRegistration registration("VeltoDirector");
    RegisterDirectorModule(registration);
    Seam<IPlayerPlayables>::ScopedOverride playablesSeam;
    // Runs every fill the module registered, as the player does at start, so the test need not
    // know which one serves the playables.
    for (ModuleRegistration::Function fill : registration.GetPlayerStartSeamFills())
        fill();
    GetPlayerPlayables().SetAllGraphsPaused(true);
    EXPECT_TRUE(manager.IsPaused());
    GetPlayerPlayables().SetAllGraphsPaused(false);
    EXPECT_FALSE(manager.IsPaused());
    DestroyDirectorManager();
    // The seam is still filled but the manager is gone. Nothing is compared here; the call only
    // has to return.
    GetPlayerPlayables().SetAllGraphsPaused(true);
}

namespace directortest
{
TEST_F(DirectorScriptingTest, APlayablesTypeObjectIsItsClassesForAnyHandleOfItsNode)
{
    struct WalkerPlayable : Playable
    {
        const managed::Class* GetScriptingClass() const override { return Walker::StaticClass(); }
    } walkerNode;
    PlayableHandle walker = walkerNode.GetPlayableHandle();
    ScriptingExceptionRef exception;
    // Setting the low bit gives a different number for the same live node: version 0 becomes 1.
    // The type object must come back all the same.
    ScriptingObjectRef type = GetPlayableTypeObject(PlayableHandle{walker.node, walker.version | 1u}, &exception);
    EXPECT_FALSE(exception);
    EXPECT_EQ(GetScriptingClassFromTypeObject(type.Get()), Walker::StaticClass());
    EXPECT_FALSE(GetPlayableTypeObject(PlayableHandle{}, nullptr));
    // Two versions on is the handle the node would carry after a release, so it does not match the
    // live node. The result is empty and the exception is set.
    EXPECT_FALSE(GetPlayableTypeObject(PlayableHandle{walker.node, walker.version + 2}, &exception));
    EXPECT_TRUE(exception);
}
} // namespace directortest
