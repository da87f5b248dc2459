/*
 * Checks how managed behaviour classes are looked up, called and released through the playables
 * that carry them. Registering a class yields a method id, the id leads to a cache of the
 * callbacks found, and the playable calls through that cache. The recording classes append each
 * callback to one shared list, BehaviourCalls, which the tests clear between steps so that each
 * expected list covers a single step. PlayGraph and StopGraph are followed by FlushCommands or a
 * frame before their effects are checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/DirectorModule.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Director/Core/PlayableMethodCache.h"
#include "Runtime/Director/Core/PlayableScripting.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Director/Core/Tests/DirectorScriptingTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace directortest
{
namespace
{
class BehaviourTestOutput : public PlayableOutput
{
public:
    explicit BehaviourTestOutput(PlayableGraph& graph) : PlayableOutput(0, &graph) { graph.AddOutput(*this); }
    int32_t GetAcceptedPlayableKind() const override { return 0; }
    void Rebind() override {}
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>&) const override {}
};

// A game-time graph whose output's source is one playable of the class.
struct BehaviourGraph
{
    // The mode is changed from the DSP clock a new graph starts with, because without an audio
    // output such a graph gets a delta of 0. The null object makes the playable create its own
    // instance of the class.
    BehaviourGraph(DirectorManager& director, ScriptingClass klass) : manager(director)
    {
        graph = manager.CreateGraph("Behaviours");
        manager.SetTimeMode(*graph, kGraphTimeGameTime);
        playable = NewGraphPlayable<Playable>(*graph, manager, klass, nullptr);
        output = NewGraphOutput<BehaviourTestOutput>(*graph);
        output->SetSourcePlayable(playable);
    }
    // One call is one whole frame: time is sampled first, then the update phase uses it. The scale
    // is 1, so the scaled and unscaled deltas are equal.
    void Frame(float delta = 0.1f)
    {
        manager.SampleTime(DirectorTimeSource{1.0f, delta, delta, 0.02f});
        manager.RunPhase(kDirectorUpdate);
    }
    DirectorManager& manager;
    PlayableGraph* graph = nullptr;
    Playable* playable = nullptr;
    BehaviourTestOutput* output = nullptr;
};

// Registering a known class returns its existing id, so this can be called before or after any
// other registration.
const PlayableMethodCache& CacheOf(ScriptingClass klass)
{
    PlayableMethodCaches& caches = GetPlayableMethodCaches();
    return caches.GetMethodCache(caches.RegisterBehaviourClass(klass));
}

// Counting all ten slots lets a test show that nothing was found besides the method it names.
int CountMethods(const PlayableMethodCache& cache)
{
    int count = 0;
    for (ScriptingMethod method : {cache.prepareData, cache.prepareFrame, cache.processFrame, cache.onPlayableDestroy, cache.onPlayableCreate,
                                   cache.onBehaviourDelay, cache.onBehaviourPlay, cache.onBehaviourPause, cache.onGraphStart, cache.onGraphStop})
        count += method != nullptr ? 1 : 0;
    return count;
}

using Names = std::vector<std::string>;
} // namespace

TEST_F(DirectorScriptingTest, EachClassIsLookedUpOnceFromItselfUpToButNotIncludingPlayableBehaviour)
{
    PlayableMethodCaches& caches = GetPlayableMethodCaches();
    const uint16_t processOnly = caches.RegisterBehaviourClass(ProcessOnlyBehaviour::StaticClass());
    EXPECT_TRUE(PlayableMethodIdCalls(processOnly));
    // The low two bits of an id hold the generation it was registered in, which is how ids from
    // before a ForgetMethodCaches call are told apart.
    EXPECT_EQ(processOnly & 3u, caches.GetGeneration());
    EXPECT_EQ(caches.RegisterBehaviourClass(ProcessOnlyBehaviour::StaticClass()), processOnly);
    const PlayableMethodCache& process = caches.GetMethodCache(processOnly);
    EXPECT_EQ(CountMethods(process), 1);
    EXPECT_EQ(process.processFrame, FindScriptingMethodWithFlags(ProcessOnlyBehaviour::StaticClass(), "ProcessFrame", -1, 0));

    // None of the ten of its own: the base's empty methods do not count.
    EXPECT_EQ(caches.RegisterBehaviourClass(SilentBehaviour::StaticClass()), kPlayableNoMethodsId);
    // The base class itself finds nothing, because the search stops before reaching it.
    EXPECT_EQ(caches.RegisterBehaviourClass(PlayableBehaviourStandIn::StaticClass()), kPlayableNoMethodsId);
    EXPECT_EQ(CountMethods(caches.GetMethodCache(kPlayableNoMethodsId)), 0);

    // An inherited PrepareFrame is found; a special-name class is looked up
    // from its parent, so it shares the parent's cache.
    const PlayableMethodCache& inherited = CacheOf(InheritingBehaviour::StaticClass());
    EXPECT_EQ(CountMethods(inherited), 1);
    // The expected method is looked up on the parent, so this shows that the inherited method
    // itself is cached.
    EXPECT_EQ(inherited.prepareFrame, FindScriptingMethodWithFlags(PreparingBehaviour::StaticClass(), "PrepareFrame", -1, 0));
    EXPECT_EQ(caches.RegisterBehaviourClass(SpecialNameBehaviour::StaticClass()), caches.RegisterBehaviourClass(PreparingBehaviour::StaticClass()));
    EXPECT_EQ(CacheOf(SpecialNameBehaviour::StaticClass()).onGraphStart, nullptr);

    // A class outside PlayableBehaviour is searched up to its root, the root
    // itself left out; a method asking for more than a callback passes is
    // not taken.
    EXPECT_EQ(caches.RegisterBehaviourClass(Walker::StaticClass()), kPlayableNoMethodsId);
    EXPECT_EQ(caches.RegisterBehaviourClass(GreedyBehaviour::StaticClass()), kPlayableNoMethodsId);
}

TEST_F(DirectorScriptingTest, AClassWithNoMethodsIsNeverCalledYetItsPlayablesAreNotNative)
{
    DirectorManager manager;
    BehaviourGraph silent(manager, SilentBehaviour::StaticClass());
    // This id means only that there is nothing to call. The behaviour object still exists, so the
    // playable is not native, and that alone takes the graph off the job-safe path and puts it in
    // the main-thread list.
    EXPECT_EQ(silent.playable->GetMethodId(), kPlayableNoMethodsId);
    EXPECT_FALSE(silent.playable->IsNative());
    EXPECT_FALSE(silent.graph->HasFlag(kGraphJobSafe));
    manager.PlayGraph(*silent.graph);
    silent.Frame();
    EXPECT_EQ(manager.GetMainThreadGraphs(kDirectorUpdate).size(), 1u);
    EXPECT_TRUE(BehaviourCalls().empty());
}

TEST_F(DirectorScriptingTest, StartPlayStopAndRestartCallTheirMethodsOnceInOrder)
{
    DirectorManager manager;
    BehaviourGraph recorded(manager, RecordingBehaviour::StaticClass());
    manager.PlayGraph(*recorded.graph);
    manager.FlushCommands();
    EXPECT_EQ(BehaviourCallNames(), (Names{"OnGraphStart", "OnBehaviourPlay"}));
    const HPlayable handle = recorded.playable->GetPlayableHandle();
    // Callbacks receive handle nodes as 64-bit integers, hence the casts. Entry 0 is OnGraphStart,
    // checked for its playable handle; entry 1 is OnBehaviourPlay, checked for its frame data.
    EXPECT_EQ(BehaviourCalls()[0].playable.node, reinterpret_cast<uint64_t>(handle.node));
    EXPECT_EQ(BehaviourCalls()[0].playable.version, handle.version);
    EXPECT_EQ(BehaviourCalls()[1].frame.flags & kPlayableFramePlaying, kPlayableFramePlaying);
    EXPECT_EQ(BehaviourCalls()[1].frame.outputNode, reinterpret_cast<uint64_t>(recorded.output->GetOutputHandle().node));

    // Later frames in the same state prepare the frame only, with its delta.
    BehaviourCalls().clear();
    recorded.Frame(0.25f);
    recorded.Frame(0.25f);
    EXPECT_EQ(BehaviourCallNames(), (Names{"PrepareFrame", "PrepareFrame"}));
    EXPECT_FLOAT_EQ(static_cast<float>(BehaviourCalls()[0].frame.deltaTime), 0.25f);
    // The bit is clear because these frames came from a phase run that stepped the time.
    EXPECT_EQ(BehaviourCalls()[0].frame.flags & kPlayableFrameTimeNotStepped, 0u);

    BehaviourCalls().clear();
    manager.StopGraph(*recorded.graph);
    manager.FlushCommands();
    // Stopping mirrors starting: the behaviour is paused before the graph stop reaches it.
    EXPECT_EQ(BehaviourCallNames(), (Names{"OnBehaviourPause", "OnGraphStop"}));

    BehaviourCalls().clear();
    // Stopping must have undone the started state, otherwise this second play would not deliver
    // OnGraphStart again.
    manager.PlayGraph(*recorded.graph);
    manager.FlushCommands();
    EXPECT_EQ(BehaviourCallNames(), (Names{"OnGraphStart", "OnBehaviourPlay"}));
}

TEST_F(DirectorScriptingTest, ADelayedChildIsToldItIsDelayedAndPreparesDataWithinItsLeadTime)
{
    DirectorManager manager;
    // The root's class takes part only through PrepareFrame, so the start, delay, play and data
    // callbacks below can come only from the child.
    BehaviourGraph root(manager, PreparingBehaviour::StaticClass());
    Playable* child = NewGraphPlayable<Playable>(*root.graph, manager, RecordingBehaviour::StaticClass(), nullptr);
    ConnectPlayables(child, root.playable, -1, -1);
    child->SetDelay(1.0);
    child->SetLeadTime(0.5f);
    manager.PlayGraph(*root.graph);
    manager.FlushCommands();
    EXPECT_EQ(BehaviourCallNames(), (Names{"OnGraphStart", "OnBehaviourDelay"}));
    // Masking with both bits and expecting just one proves that the child is delayed and also that
    // it is not playing.
    EXPECT_EQ(BehaviourCalls()[1].frame.flags & (kPlayableFrameDelayed | kPlayableFramePlaying), kPlayableFrameDelayed);
    BehaviourCalls().clear();
    root.Frame(0.25f); // delay 0.75: outside the lead time
    root.Frame(0.5f);  // delay 0.25: prepares its data
    // Both PrepareFrame calls are the root's. The child adds only PrepareData, in the second
    // frame, when its delay of 0.75 - 0.5 = 0.25 is inside the lead time of 0.5.
    EXPECT_EQ(BehaviourCallNames(), (Names{"PrepareFrame", "PrepareFrame", "PrepareData"}));
    BehaviourCalls().clear();
    root.Frame(0.5f); // the delay runs out: playing from here on
    // The remaining 0.25 is used up by this 0.5 step. The root prepares first, then the child is
    // told it plays and prepares in the same frame, with no frame lost between.
    EXPECT_EQ(BehaviourCallNames(), (Names{"PrepareFrame", "OnBehaviourPlay", "PrepareFrame"}));
}

TEST_F(DirectorScriptingTest, DestroyingAStartedPlayableStopsItFirstAndEveryHandleGoesAtOnce)
{
    DirectorManager manager;
    BehaviourGraph started(manager, RecordingBehaviour::StaticClass());
    // No output leads to this playable, so playing the graph does not start it, and its
    // destruction below brings no OnGraphStop.
    Playable* unstarted = NewGraphPlayable<Playable>(*started.graph, manager, RecordingBehaviour::StaticClass(), nullptr);
    manager.PlayGraph(*started.graph);
    manager.FlushCommands();
    BehaviourCalls().clear();

    const HPlayable handle = started.playable->GetPlayableHandle();
    const HPlayable copy = handle;
    // This reference keeps the behaviour alive past the playable's destruction, so its count can
    // still be read.
    ScriptingObjectRef behaviour(started.playable->GetBehaviour());
    const int32_t references = behaviour->GetRefCount();
    // Called directly instead of being queued on the manager, so the callbacks are expected
    // without a flush.
    started.playable->Destroy();
    EXPECT_EQ(BehaviourCallNames(), (Names{"OnGraphStop", "OnPlayableDestroy"}));
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(started.playable->HasBehaviour());
    EXPECT_LT(behaviour->GetRefCount(), references) << "the GC handle let the behaviour go";
    EXPECT_TRUE(started.playable->IsNative());
    const HPlayable again = started.playable->GetPlayableHandle();
    EXPECT_EQ(again.node, handle.node);
    // The node is reused while its version moves on by two. The old handle and its copy still hold
    // the old version, which is why both fail IsValid although the node's address is unchanged.
    EXPECT_EQ(again.version, handle.version + 2);

    BehaviourCalls().clear();
    unstarted->Destroy();
    EXPECT_EQ(BehaviourCallNames(), (Names{"OnPlayableDestroy"}));
}

TEST_F(DirectorScriptingTest, APlayableTakesTheObjectItIsGivenOrMakesOneOfItsClass)
{
    ScriptingObjectRef object = NewScriptingObject(RecordingBehaviour::StaticClass());
    // With an object given, the class can be null: it is taken from the object.
    Playable given(nullptr, object.Get());
    EXPECT_EQ(given.GetBehaviour(), object.Get());
    EXPECT_EQ(given.GetScriptingClass(), RecordingBehaviour::StaticClass());
    EXPECT_TRUE(given.IsOfScriptingClass(RecordingBehaviour::StaticClass()));
    EXPECT_TRUE(PlayableMethodIdCalls(given.GetMethodId()));

    // With only a class given, the playable creates its own object, distinct from the one above.
    Playable made(ProcessOnlyBehaviour::StaticClass(), nullptr);
    ASSERT_NE(made.GetBehaviour(), nullptr);
    EXPECT_NE(made.GetBehaviour(), object.Get());
    EXPECT_EQ(made.GetScriptingClass(), ProcessOnlyBehaviour::StaticClass());

    // Without a behaviour: native, and the core record's Playable class.
    Playable native(nullptr, nullptr);
    EXPECT_TRUE(native.IsNative());
    EXPECT_EQ(native.GetScriptingClass(), GetCoreScriptingClasses().playable);
    EXPECT_EQ(native.GetScriptingClass(), PlayableValue::StaticClass());
}

TEST_F(DirectorScriptingTest, ProcessFrameGetsTheFramesOwnDeltaAndPlayerData)
{
    Playable processing(ProcessOnlyBehaviour::StaticClass(), nullptr);
    PlayableFrameInfo frame;
    frame.frameId = 42;
    frame.deltaTime = 0.5;
    frame.effectivePlayState = kPlayableDelayed;
    // Called directly on a playable that is in no graph, so everything the callback sees comes
    // from this frame struct.
    processing.ProcessFrame(0, frame);
    ASSERT_EQ(BehaviourCallNames(), (Names{"ProcessFrame"}));
    EXPECT_EQ(BehaviourCalls()[0].frame.frameId, 42u);
    EXPECT_EQ(BehaviourCalls()[0].frame.deltaTime, 0.5);
    // The whole flag word is compared, so no other bit may be set. The delayed bit comes from
    // effectivePlayState, and the other is set because nothing marked this frame's time as
    // stepped.
    EXPECT_EQ(BehaviourCalls()[0].frame.flags, kPlayableFrameTimeNotStepped | kPlayableFrameDelayed);
    // With no output in the frame info, the node is passed as 0.
    EXPECT_EQ(BehaviourCalls()[0].frame.outputNode, 0u);
}

TEST_F(DirectorScriptingTest, AfterTheCachesAreForgottenOldIdsCallNothingUntilRegisteredAgain)
{
    PlayableMethodCaches& caches = GetPlayableMethodCaches();
    Playable old(RecordingBehaviour::StaticClass(), nullptr);
    const uint16_t id = old.GetMethodId();
    ASSERT_TRUE(PlayableMethodIdCalls(id));
    caches.ForgetMethodCaches();
    EXPECT_EQ(caches.GetCacheCount(), 0u);
    // A stale id gets an empty cache instead of whatever is registered later, so the old
    // playable's callbacks are dropped without an error.
    EXPECT_EQ(CountMethods(caches.GetMethodCache(id)), 0);
    old.DeliverGraphStart();
    EXPECT_TRUE(BehaviourCalls().empty());
    // Forgetting the caches does not touch the behaviour, so the playable stays non-native
    // although nothing can be called.
    EXPECT_FALSE(old.IsNative());

    // A playable made now registers under the new generation.
    Playable fresh(RecordingBehaviour::StaticClass(), nullptr);
    // Even for the same class the id differs, because the generation bits have moved on.
    EXPECT_NE(fresh.GetMethodId(), id);
    EXPECT_EQ(fresh.GetMethodId() & 3u, caches.GetGeneration());
    fresh.DeliverGraphStart();
    EXPECT_EQ(BehaviourCallNames(), (Names{"OnGraphStart"}));
}

TEST_F(DirectorScriptingTest, TheDirectorsFlushHookForgetsTheMethodCaches)
{
    CreateDirectorManager();
    const uint8_t generation = GetPlayableMethodCaches().GetGeneration();
    DirectorFlushCommandsHook();
    // The generation is two bits wide and wraps, so 3 is followed by 0; the mask allows for any
    // starting value.
    EXPECT_EQ(GetPlayableMethodCaches().GetGeneration(), (generation + 1) & 3);
    DestroyDirectorManager();
}

TEST_F(DirectorScriptingTest, TheEngineCleanUpDestroysEveryGraphWhileItsBehavioursCanHearIt)
{
    ModuleRegistration registration("VeltoDirector");
    RegisterDirectorModule(registration);
    ASSERT_EQ(registration.GetShutdowns().size(), 1u);
    CreateDirectorManager();
    // The shutdown works on the process-wide manager, so the graphs are made in that one and not
    // in a local manager.
    DirectorManager& manager = *GetDirectorManagerPtr();
    BehaviourGraph playing(manager, RecordingBehaviour::StaticClass());
    BehaviourGraph idle(manager, RecordingBehaviour::StaticClass());
    manager.PlayGraph(*playing.graph);
    manager.FlushCommands();
    BehaviourCalls().clear();
    // Handles are taken beforehand because the graph pointers must not be used once the shutdown
    // has destroyed the graphs.
    const HPlayableGraph handles[] = {playing.graph->GetGraphHandle(), idle.graph->GetGraphHandle()};

    registration.GetShutdowns()[0]();
    // The playing graph's behaviour is paused, stopped and destroyed; the idle
    // one, never started, is told it is paused and destroyed.
    EXPECT_EQ(BehaviourCallNames(),
              (Names{"OnBehaviourPause", "OnGraphStop", "OnPlayableDestroy", "OnBehaviourPause", "OnPlayableDestroy"}));
    // The shutdown empties the manager but does not delete it, so its lists can still be read
    // here.
    EXPECT_TRUE(manager.GetPlayingGraphs().empty());
    EXPECT_TRUE(manager.GetIdleGraphs().empty());
    for (const HPlayableGraph& handle : handles)
        EXPECT_FALSE(handle.IsValid());
    DestroyDirectorManager();
    // The shutdown is run once more with no manager left and has to return without doing anything.
    registration.GetShutdowns()[0]();
}

TEST_F(DirectorScriptingTest, AThrowingCallbackIsLoggedAndTheNextStepRuns)
{
    DirectorManager manager;
    BehaviourGraph throwing(manager, ThrowingBehaviour::StaticClass());
    LogCapture log;
    manager.PlayGraph(*throwing.graph);
    manager.FlushCommands();
    EXPECT_EQ(BehaviourCallNames(), (Names{"OnBehaviourPlay"}));
    // The exception must not stop the start from being recorded: the playable still counts as
    // started.
    EXPECT_TRUE(throwing.playable->HasFlag(kPlayableGraphStarted));
    throwing.Frame();
    // Errors are counted by exception name, so other log entries do not matter. Two are expected
    // over the start and the one frame.
    size_t errors = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        errors += entry.message.find("InvalidOperationException") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 2u);
    // The frame's delta is a float, so the expected value is the float 0.1 widened to double; the
    // double literal 0.1 is a slightly different number and would not compare equal.
    EXPECT_EQ(throwing.playable->GetTime(), static_cast<double>(0.1f));
}
TEST_F(DirectorScriptingTest, AnOutputHoldsItsUserDataUntilItsContentsAreDestroyed)
{
    PlayableGraph graph;
    BehaviourTestOutput output(graph);
    EXPECT_EQ(output.GetScriptingClass(), GetCoreScriptingClasses().playableOutput);
    ScriptingObjectRef data = NewScriptingObject(Walker::StaticClass());
    // Counts are compared with this value, so the test does not depend on how many references a
    // new object has.
    const int32_t references = data->GetRefCount();
    output.SetUserData(data.Get());
    EXPECT_EQ(output.GetUserData(), data.Get());
    EXPECT_GT(data->GetRefCount(), references);
    // Setting null gives up the reference taken by the previous call.
    output.SetUserData(nullptr);
    EXPECT_EQ(output.GetUserData(), nullptr);
    EXPECT_EQ(data->GetRefCount(), references);

    output.SetUserData(data.Get());
    const HPlayableOutput handle = output.GetOutputHandle();
    // Invalidates the handle and releases the user data, while the output object itself lives on
    // and can still be asked for its data.
    output.DestroyContents();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(output.GetUserData(), nullptr);
    EXPECT_EQ(data->GetRefCount(), references);
    // The constructor linked the output into the graph, so it is unlinked before the two locals
    // are destroyed.
    output.RemoveFromList();
}

TEST_F(DirectorScriptingTest, NegativePortCountsRaiseTheirArgumentExceptionsForTheManagedCaller)
{
    Playable playable;
    // Pairs each setter with the exact message that a managed caller would see.
    const struct
    {
        void (*set)(Playable&, int);
        const char* message;
    } cases[] = {{&SetPlayableInputCountForScripting, "Playable Input Count cannot be a negative number."},
                 {&SetPlayableOutputCountForScripting, "Playable Output Count cannot be a negative number."}};
    for (const auto& c : cases)
    {
        try
        {
            // The managed exception arrives as a C++ exception, so the next line is reached only
            // if nothing was raised.
            c.set(playable, -1);
            ADD_FAILURE() << c.message << " was not raised";
        }
        catch (const managed::ManagedException& raised)
        {
            EXPECT_STREQ(GetScriptingClassName(raised.GetException()->GetClass()), "ArgumentException");
            EXPECT_EQ(ScriptingStringToString(raised.GetException()->GetMessage().Get()), c.message);
        }
    }
    // A new playable has no inputs and one output; the refused calls must leave both counts as
    // they were.
    EXPECT_EQ(playable.GetInputCount(), 0);
    EXPECT_EQ(playable.GetOutputCount(), 1);
    SetPlayableInputCountForScripting(playable, 2);
    SetPlayableOutputCountForScripting(playable, 3);
    EXPECT_EQ(playable.GetInputCount(), 2);
    EXPECT_EQ(playable.GetOutputCount(), 3);
}
} // namespace directortest
