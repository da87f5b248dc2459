/*
 * Checks that what modules register for themselves reaches the player: classes, lifecycle
 * callbacks, native calls, seam fills and player loop systems. The composed module list and the
 * list of registrations are read side by side by index, so both must keep one order, and
 * ComposedIndexOf turns a module's name into that index. Several tests change process-wide state,
 * such as the functions in the player loop's slots and the engine lifecycle callbacks, so they
 * save it first and put it back, or destroy it, before they end. The native call observer writes
 * into whichever vector the running test has pointed it at.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/2D/Common/SortingGroupTracker.h"
#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/DirectorModule.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Misc/Startup/RegisterModules.h"
#include "Runtime/Scripting/NativeCallRegistration.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
// One lookup with its expected outcome. For a name that must not be found, slot holds
// kPlayerLoopSlotCount, which is one past the last real slot.
struct NamedSlot
{
    const char* name;
    bool found;
    PlayerLoopSlot slot;
};

TEST(ModuleCompositionTest, PlayerLoopSystemsAreFoundByTheirDefaultNamesAndPhasesAreNot)
{
    // A full name is the phase, a slash and the system. "PreUpdate" names just a phase and
    // "PreUpdate/NoSuchSystem" a real phase with an unknown system, so neither may give a slot.
    const NamedSlot cases[] = {
        {"Initialization/PlayerUpdateTime", true, kPlayerLoopInitializationPlayerUpdateTime},
        {"PreUpdate/SendMouseEvents", true, kPlayerLoopPreUpdateSendMouseEvents},
        {"PostLateUpdate/ProfilerEndFrame", true, kPlayerLoopPostLateUpdateProfilerEndFrame},
        {"PreUpdate", false, kPlayerLoopSlotCount},
        {"PreUpdate/NoSuchSystem", false, kPlayerLoopSlotCount},
        {"", false, kPlayerLoopSlotCount},
    };
    for (const NamedSlot& named : cases)
    {
        // Set anew for each case, so a slot found by the case before cannot pass for the result of
        // this one. After a failed lookup it must still read kPlayerLoopSlotCount.
        PlayerLoopSlot slot = kPlayerLoopSlotCount;
        EXPECT_EQ(FindPlayerLoopSlot(named.name, slot), named.found) << named.name;
        EXPECT_EQ(slot, named.slot) << named.name;
    }
}

// This function and the two after it have empty bodies because the registration test needs just
// their addresses, to hand in and to compare with what comes back.
void NoteUpdate() {}
void NoteSeam() {}
void RegisterNothing(const char*) {}
struct ExampleClass
{
};

TEST(ModuleCompositionTest, ARegistrationKeepsWhatItsModuleAddsInOrder)
{
    // A registration of the test's own, filled by hand and read back directly, without going
    // through the composed module list.
    ModuleRegistration registration("VeltoExample");
    registration.AddClass(TypeOf<ExampleClass>(), &RegisterNothing);
    registration.JoinPlayerLoopSystem("PostLateUpdate/UpdateAudio", &NoteUpdate);
    // NoteSeam goes into three separate lists, and each is checked below to hold one entry. A call
    // that landed in the wrong list would show as a count of 2 there and 0 in its own.
    registration.FillSeam(&NoteSeam);
    registration.AfterEngineModuleList(&NoteSeam);
    registration.AtShutdown(&NoteSeam);
    EXPECT_STREQ(registration.GetModuleName(), "VeltoExample");
    // An assertion rather than an expectation, because the next lines read element 0 and must not
    // run on an empty list. The player loop systems below are guarded in the same way.
    ASSERT_EQ(registration.GetClasses().size(), 1u);
    EXPECT_EQ(registration.GetClasses()[0].record, TypeOf<ExampleClass>());
    EXPECT_EQ(registration.GetClasses()[0].registerClass, &RegisterNothing);
    ASSERT_EQ(registration.GetPlayerLoopSystems().size(), 1u);
    EXPECT_STREQ(registration.GetPlayerLoopSystems()[0].name, "PostLateUpdate/UpdateAudio");
    EXPECT_EQ(registration.GetPlayerLoopSystems()[0].function, &NoteUpdate);
    EXPECT_EQ(registration.GetSeamFills().size(), 1u);
    EXPECT_EQ(registration.GetLifecycleRegistrations().size(), 1u);
    EXPECT_EQ(registration.GetShutdowns().size(), 1u);
}

// The sprites' tracker and drawing, the 2D physics manager and the web
// request manager register their engine lifecycle callbacks from their
// modules' registrations, after the module list's 22 records.
TEST(ModuleCompositionTest, ModulesLifecycleCallbacksComeAfterTheModuleListsRecords)
{
    // The exact counts below hold only when no callbacks are left from an earlier test.
    DestroyEngineLifecycleCallbacks();
    RegisterAllModules();
    EngineLifecycleCallbacks& callbacks = GetEngineLifecycleCallbacks();
    // Taken before the composed modules register, so the 22 come from the module list alone, and
    // the sorting group tracker's callback must still be absent.
    ASSERT_EQ(callbacks.initialize.GetCount(), 22u);
    EXPECT_FALSE(callbacks.initialize.IsRegistered(&CreateSortingGroupTracker));
    RegisterComposedModuleLifecycleCallbacks();
    // 22 from the module list and 4 from the composed modules: the tracker, the sprite drawing,
    // the 2D physics manager and the web request manager.
    EXPECT_EQ(callbacks.initialize.GetCount(), 26u);
    EXPECT_TRUE(callbacks.initialize.IsRegistered(&CreateSortingGroupTracker));
    EXPECT_TRUE(callbacks.cleanup.IsRegistered(&DestroySortingGroupTracker));
    // Leaves no callbacks behind for the tests that follow in this process.
    DestroyEngineLifecycleCallbacks();
}

TEST(ModuleCompositionTest, TheCompositionListsOneRegistrationPerComposedModule)
{
    size_t count = 0;
    const ComposedModule* modules = GetComposedModules(count);
    ASSERT_NE(modules, nullptr);
    // The loop indexes both lists with one counter, so a difference in length has to end the test
    // here.
    ASSERT_EQ(GetComposedModuleRegistrations().size(), count);
    bool screenCapture = false;
    for (size_t i = 0; i < count; ++i)
    {
        // Compares the text of the names position by position, which proves the order as well as
        // the membership.
        EXPECT_STREQ(GetComposedModuleRegistrations()[i].GetModuleName(), modules[i].name);
        // Once true, the flag stays true whatever the later names are.
        screenCapture = screenCapture || std::strcmp(modules[i].name, "VeltoScreenCapture") == 0;
    }
    EXPECT_TRUE(screenCapture);
}

// Searches the composed list in order and returns the list's length when the name is absent. A
// caller has to compare the result with the count before it indexes with it.
size_t ComposedIndexOf(const char* name)
{
    size_t count = 0;
    const ComposedModule* modules = GetComposedModules(count);
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(modules[i].name, name) == 0)
            return i;
    return count;
}

// The engine modules that fill the player's services do so from their
// registrations, in the graph's order: the camera module's camera services
// replace the renderer scene's, so the scene comes first. The player's
// services are filled when the player starts; the rest as the engine
// initialises.
TEST(ModuleCompositionTest, ThePlayersServiceModulesFillTheirSeamsInGraphOrder)
{
    size_t count = 0;
    // Called for the count alone; the modules themselves are looked up by name below.
    GetComposedModules(count);
    for (const char* name : {"VeltoScreenManager", "VeltoRenderTexture", "VeltoMaterial", "VeltoMesh", "VeltoShaderGrabPass", "VeltoRendererScene",
                             "VeltoCamera", "VeltoForwardRenderLoop", "VeltoGfxDeviceScripting", "VeltoImageEffects"})
    {
        const size_t index = ComposedIndexOf(name);
        // A missing module gives index == count, which would read past the end of the
        // registrations on the next line.
        ASSERT_LT(index, count) << name;
        EXPECT_FALSE(GetComposedModuleRegistrations()[index].GetPlayerStartSeamFills().empty()) << name;
    }
    // These modules fill their seams through the other list, GetSeamFills, which is kept apart
    // from the player-start fills checked above.
    for (const char* name : {"VeltoExport", "VeltoScriptComponent", "VeltoRenderLoopSceneLighting"})
    {
        const size_t index = ComposedIndexOf(name);
        ASSERT_LT(index, count) << name;
        EXPECT_FALSE(GetComposedModuleRegistrations()[index].GetSeamFills().empty()) << name;
    }
    // A smaller index means an earlier place in the graph's order. An absent name would give the
    // count and could pass as "later", but the loops above have already ruled that out for these
    // modules.
    EXPECT_LT(ComposedIndexOf("VeltoRendererScene"), ComposedIndexOf("VeltoCamera"));
    EXPECT_LT(ComposedIndexOf("VeltoCamera"), ComposedIndexOf("VeltoForwardRenderLoop"));
}

// Where RecordNativeCall writes. Null means that nobody is listening, and the call is dropped.
std::vector<std::string>* s_RecordedNativeCalls = nullptr;
void RecordNativeCall(const char* name, const void*)
{
    if (s_RecordedNativeCalls != nullptr)
        s_RecordedNativeCalls->emplace_back(name);
}

// Test environments and tools register the internal calls through the
// bindings module's list, the player through its composition: every module
// with a manifest of its own is linked by the bindings module, so both
// register the same calls, and a module's manifest reaches the tests
// without a line of theirs.
TEST(ModuleCompositionTest, TheBindingsModuleRegistersTheInternalCallsThePlayerDoes)
{
    // The static makes the observer register once per process, even when the test is repeated; a
    // second registration would record each name twice. The comma operator turns the call into a
    // value the static can hold.
    static const bool observing = (AddNativeCallObserver(&RecordNativeCall), true);
    (void)observing;
    std::vector<std::string> player;
    std::vector<std::string> engine;
    // Switching the pointer between the two registrations is what separates the player's names
    // from the engine's.
    s_RecordedNativeCalls = &player;
    RegisterPlayerNativeCalls();
    s_RecordedNativeCalls = &engine;
    RegisterEngineNativeCalls();
    // Both vectors are locals, so the observer must let go of them before the test returns.
    s_RecordedNativeCalls = nullptr;
    // Vector equality covers order and repetition too, not just the set of names.
    EXPECT_EQ(engine, player);
    size_t shared = 0;
    GetInternalCallManifest(shared);
    // The shared manifest's size is the lower bound. A list no longer than this would mean that no
    // module had added calls of its own.
    EXPECT_GT(player.size(), shared) << "the modules' own manifests are registered too";
}

// The screenshot module's frame-end capture and the UI module's canvas systems
// take their slots once the composition's systems are installed, after the
// player's own.
TEST(ModuleCompositionTest, TheComposedSystemsTakeTheirSlotsAfterThePlayersOwn)
{
    PlayerLoopUpdateFunction saved[kPlayerLoopSlotCount];
    for (int slot = 0; slot < kPlayerLoopSlotCount; ++slot)
        saved[slot] = GetPlayerLoopFunction(static_cast<PlayerLoopSlot>(slot));
    // Emptied first, so that the null check after the player's own installation shows that this
    // installation does not fill the slot.
    SetPlayerLoopFunction(kPlayerLoopPostLateUpdateUpdateCaptureScreenshot, nullptr);
    InstallPlayerLoopSystemFunctions();
    EXPECT_EQ(GetPlayerLoopFunction(kPlayerLoopPostLateUpdateUpdateCaptureScreenshot), nullptr);
    InstallComposedModulePlayerLoopSystems();
    EXPECT_NE(GetPlayerLoopFunction(kPlayerLoopPostLateUpdateUpdateCaptureScreenshot), nullptr);
    // The UI module's canvas systems, joined from its registration.
    const struct
    {
        PlayerLoopSlot slot;
        PlayerLoopUpdateFunction function;
    } kCanvasSystems[] = {
        {kPlayerLoopEarlyUpdateUpdateCanvasRectTransform, &UpdateCanvasRectTransformsSystem},
        {kPlayerLoopPostLateUpdateUpdateCanvasRectTransform, &UpdateCanvasRectTransformsSystem},
        {kPlayerLoopPostLateUpdatePlayerUpdateCanvases, &UpdateCanvasesSystem},
        {kPlayerLoopPostLateUpdatePlayerEmitCanvasGeometry, &EmitCanvasGeometrySystem},
    };
    for (const auto& system : kCanvasSystems)
        EXPECT_EQ(GetPlayerLoopFunction(system.slot), system.function) << system.slot;
    // The slots are shared by the whole process, so each gets back the function it had on entry.
    for (int slot = 0; slot < kPlayerLoopSlotCount; ++slot)
        SetPlayerLoopFunction(static_cast<PlayerLoopSlot>(slot), saved[slot]);
}

// The director's ten systems take their slots from its registration, and a
// slot runs its entry: the update slot evaluates a playing graph of the update
// phase, the render-image slot only with a device in a valid state.
class CountingDirectorOutput : public PlayableOutput
{
public:
    // The output adds itself to the graph it is built for.
    explicit CountingDirectorOutput(PlayableGraph& graph) : PlayableOutput(0, &graph) { graph.AddOutput(*this); }
    int32_t GetAcceptedPlayableKind() const override { return 0; }
    void Rebind() override {}
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>&) const override {}
};

// Counts how often a graph traversal prepares it, which the test reads as the number of
// evaluations of its graph.
class CountingDirectorPlayable : public Playable
{
public:
    void PrepareFrame(PlayableTraversalContext&) override { ++frames; }
    int frames = 0;
};

TEST(ModuleCompositionTest, TheDirectorsSystemsTakeTheirSlotsAndRunItsEntries)
{
    PlayerLoopUpdateFunction saved[kPlayerLoopSlotCount];
    for (int slot = 0; slot < kPlayerLoopSlotCount; ++slot)
        saved[slot] = GetPlayerLoopFunction(static_cast<PlayerLoopSlot>(slot));
    InstallComposedModulePlayerLoopSystems();
    const struct
    {
        PlayerLoopSlot slot;
        PlayerLoopUpdateFunction function;
    } kDirectorSystems[] = {
        {kPlayerLoopEarlyUpdateDirectorSampleTime, &DirectorSampleTimeSystem},
        {kPlayerLoopFixedUpdateDirectorFixedSampleTime, &DirectorFixedSampleTimeSystem},
        {kPlayerLoopFixedUpdateDirectorFixedUpdate, &DirectorFixedUpdateSystem},
        {kPlayerLoopFixedUpdateDirectorFixedUpdatePostPhysics, &DirectorFixedUpdatePostPhysicsSystem},
        {kPlayerLoopUpdateDirectorUpdate, &DirectorUpdateSystem},
        {kPlayerLoopPreLateUpdateDirectorUpdateAnimationBegin, &DirectorUpdateAnimationBeginSystem},
        {kPlayerLoopPreLateUpdateDirectorUpdateAnimationEnd, &DirectorUpdateAnimationEndSystem},
        {kPlayerLoopPreLateUpdateDirectorDeferredEvaluate, &DirectorDeferredEvaluateSystem},
        {kPlayerLoopPostLateUpdateDirectorLateUpdate, &DirectorLateUpdateSystem},
        {kPlayerLoopPostLateUpdateDirectorRenderImage, &DirectorRenderImageSystem},
    };
    for (const auto& system : kDirectorSystems)
        EXPECT_EQ(GetPlayerLoopFunction(system.slot), system.function) << system.slot;

    // Remembers whether the manager is this test's own; one that existed before must survive the
    // test.
    const bool made = GetDirectorManagerPtr() == nullptr;
    CreateDirectorManager();
    DirectorManager& manager = *GetDirectorManagerPtr();
    PlayableGraph* update = manager.CreateGraph("Update");
    PlayableGraph* render = manager.CreateGraph("Render");
    // Just the second graph is moved to another phase. The first keeps the phase it was created
    // with, which the update slot is expected to evaluate.
    manager.SetUpdatePhase(*render, kDirectorRenderImage);
    CountingDirectorPlayable* counted[2] = {};
    PlayableGraph* graphs[2] = {update, render};
    for (int i = 0; i < 2; ++i)
    {
        manager.SetTimeMode(*graphs[i], kGraphTimeGameTime);
        counted[i] = NewGraphPlayable<CountingDirectorPlayable>(*graphs[i], manager);
        // With one playable as the source of the graph's one output, one evaluation adds exactly 1
        // to frames.
        NewGraphOutput<CountingDirectorOutput>(*graphs[i])->SetSourcePlayable(counted[i]);
        manager.PlayGraph(*graphs[i]);
    }
    // A device that exists but starts in an invalid state, so that the first render-image step has
    // to be skipped.
    struct DeviceState : IPlayerGfxDevice
    {
        bool Exists() override { return true; }
        bool IsValidState() override { return valid; }
        bool valid = false;
    } device;
    // Declared after the device, so it is destroyed before it and the seam does not keep a pointer
    // to a dead local.
    Seam<IPlayerGfxDevice>::ScopedOverride deviceSeam(&device);
    // The time is sampled before the graphs are evaluated. After these three calls the update
    // graph stands at 1 and the render graph at 0.
    GetPlayerLoopFunction(kPlayerLoopEarlyUpdateDirectorSampleTime)();
    GetPlayerLoopFunction(kPlayerLoopUpdateDirectorUpdate)();
    GetPlayerLoopFunction(kPlayerLoopPostLateUpdateDirectorRenderImage)();
    EXPECT_EQ(counted[0]->frames, 1);
    EXPECT_EQ(counted[1]->frames, 0) << "a lost device";
    device.valid = true;
    // The update slot is left out this time, so its graph stays at 1 while the render graph goes
    // from 0 to 1.
    GetPlayerLoopFunction(kPlayerLoopEarlyUpdateDirectorSampleTime)();
    GetPlayerLoopFunction(kPlayerLoopPostLateUpdateDirectorRenderImage)();
    EXPECT_EQ(counted[0]->frames, 1);
    EXPECT_EQ(counted[1]->frames, 1);
    manager.DestroyGraph(update->GetGraphHandle());
    manager.DestroyGraph(render->GetGraphHandle());
    // Flushed after both destroy requests and before the manager itself may go.
    manager.FlushCommands();
    if (made)
        DestroyDirectorManager();
    for (int slot = 0; slot < kPlayerLoopSlotCount; ++slot)
        SetPlayerLoopFunction(static_cast<PlayerLoopSlot>(slot), saved[slot]);
}
} // namespace
