/*
 * Tests the life of a script component from awake to destruction, mainly through the ordered event
 * texts its scripts record. Adding a script to an active game object awakes and enables it at
 * once; Start follows in a delayed pass or just before the first other call that needs it, and
 * Update comes from the behaviour manager's walk. Many tests change the scene from inside a script
 * through the static ScriptActions hooks, to check that a walk or a message sequence survives it.
 * Reference counts and the queue of postponed releases show when managed instances are let go. The
 * remaining tests cover optional modules, property binding, the stored form and registration.
 */
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Mono/ExecutionOrder.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/Coroutine.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Mono/ScriptMethodCallByName.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

using sctest::Events;
using Strings = std::vector<std::string>;

namespace
{
class MonoBehaviourTest : public sctest::ScriptComponentTest
{
};

// Three orders meet here. Awake and OnEnable run inside each AddScript call, Start follows the
// order of adding, and only Update is sorted by execution order: -100, 0, 100, so Early, Middle,
// Late.
TEST_F(MonoBehaviourTest, LoadAwakesAndEnablesThenStartsLazilyAndUpdatesInExecutionOrder)
{
    GameObject* late = MakeGameObject("Late");
    GameObject* early = MakeGameObject("Early");
    GameObject* middle = MakeGameObject("Middle");
    // The execution order belongs to the script's cache, not to the component, so three orders
    // need three script classes.
    AddScript(*late, sctest::FirstOrderScript::StaticClass(), 100);
    AddScript(*early, sctest::SecondOrderScript::StaticClass(), -100);
    AddScript(*middle, sctest::ThirdOrderScript::StaticClass(), 0);
    EXPECT_EQ(Events(), (Strings{"Late.Awake", "Late.OnEnable", "Early.Awake", "Early.OnEnable", "Middle.Awake", "Middle.OnEnable"}));

    Events().clear();
    Frame();
    EXPECT_EQ(Events(), (Strings{"Late.Start", "Early.Start", "Middle.Start", "Early.Update", "Middle.Update", "Late.Update"}));
    Events().clear();
    Frame();
    EXPECT_EQ(Events(), (Strings{"Early.Update", "Middle.Update", "Late.Update"})) << "Start runs once";
}

TEST_F(MonoBehaviourTest, StartRunsAtTheFirstUpdateWhenNoDelayedPassCameFirst)
{
    GameObject* gameObject = MakeGameObject("Only");
    AddScript(*gameObject, sctest::LifecycleScript::StaticClass());
    Events().clear();
    // Runs the update walk alone, without the delayed pass that would normally start the script.
    // The walk must then call Start itself before Update.
    GetBehaviourManager().Update();
    EXPECT_EQ(Events(), (Strings{"Only.Start", "Only.Update"}));
    Events().clear();
    // The start scheduled when the behaviour was enabled is still due; it must not call Start
    // again.
    m_Calls->Update(DelayedCallManager::kRunStartupFrame);
    EXPECT_TRUE(Events().empty()) << "the scheduled start finds it done";
}

TEST_F(MonoBehaviourTest, ABehaviourDisabledBeforeItsFirstFrameAwakesOnlyAndStartsOnceWhenEnabled)
{
    GameObject* gameObject = MakeGameObject("Quiet");
    // The last argument adds the behaviour disabled. Its game object is active, so Awake runs,
    // while OnEnable and Start wait until it is enabled.
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::LifecycleScript::StaticClass(), 0, false);
    Frame();
    EXPECT_EQ(Events(), (Strings{"Quiet.Awake"}));

    Events().clear();
    behaviour->SetEnabled(true);
    Frame();
    EXPECT_EQ(Events(), (Strings{"Quiet.OnEnable", "Quiet.Start", "Quiet.Update"}));

    Events().clear();
    // Off and on again between two frames: both messages are sent at once, but Start has already
    // run and is not repeated.
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    Frame();
    EXPECT_EQ(Events(), (Strings{"Quiet.OnDisable", "Quiet.OnEnable", "Quiet.Update"}));
}

TEST_F(MonoBehaviourTest, AnExceptionInAwakeIsLoggedWithTheBehaviourAndDisablesIt)
{
    sctest::ScriptActions::s_ThrowInAwake = true;
    GameObject* gameObject = MakeGameObject("Fails");
    // Made without a game object at first, so that Awake runs only at the AddComponentInternal
    // call, when the log capture is already in place.
    MonoBehaviour* behaviour = MakeScript(sctest::LifecycleScript::StaticClass());
    LogCapture log;
    gameObject->AddComponentInternal(behaviour);
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(Events(), (Strings{"Fails.Awake", "Fails.OnDisable"})) << "disabling it leaves the managers; no OnEnable";
    bool logged = false;
    // Looks through all records because others may be logged as well; one exception that carries
    // this behaviour's ID is enough.
    for (const LogCapture::Entry& entry : log.Records())
        logged |= entry.type == kLogTypeException && entry.instanceID == behaviour->GetInstanceID();
    EXPECT_TRUE(logged);
}

TEST_F(MonoBehaviourTest, DestroyCallsOnDestroyOnlyForABehaviourThatAwoke)
{
    // Made inactive, so its script never awakes and its destruction must record nothing.
    GameObject* asleep = MakeGameObject("Asleep", false);
    GameObject* awake = MakeGameObject("Awake");
    AddScript(*asleep, sctest::LifecycleScript::StaticClass());
    AddScript(*awake, sctest::LifecycleScript::StaticClass());
    Events().clear();
    DestroyObjectImmediate(asleep);
    DestroyObjectImmediate(awake);
    EXPECT_EQ(Events(), (Strings{"Awake.OnDisable", "Awake.OnDestroy"}));
}

TEST_F(MonoBehaviourTest, AMessageThatDestroysItsGameObjectStopsTheSequence)
{
    sctest::ScriptActions::s_DestroyGameObjectIn = "Awake";
    GameObject* gameObject = MakeGameObject("Doomed");
    // The ID is taken beforehand because the pointer is dead once AddScript returns: Awake has
    // destroyed the game object.
    const InstanceID id = gameObject->GetInstanceID();
    AddScript(*gameObject, sctest::LifecycleScript::StaticClass());
    const Strings destroyed{"Doomed.Awake", "Doomed.OnDisable", "Doomed.OnDestroy"};
    EXPECT_EQ(Events(), destroyed) << "no OnEnable after the game object went";
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
    // A scheduled Start or an update entry left behind would show up in this frame.
    Frame();
    EXPECT_EQ(Events(), destroyed);
}

TEST_F(MonoBehaviourTest, AScriptWithoutUpdateNeverJoinsTheUpdateManager)
{
    // The checks below compare with an empty manager, so it must be empty before the script is
    // added.
    ASSERT_TRUE(GetBehaviourManager().IsEmpty());
    GameObject* gameObject = MakeGameObject("Idle");
    AddScript(*gameObject, sctest::AwakeOnlyScript::StaticClass());
    EXPECT_TRUE(GetBehaviourManager().IsEmpty());
    EXPECT_TRUE(GetLateBehaviourManager().IsEmpty());
    EXPECT_EQ(m_Calls->GetCallCount(), 0u) << "no Start to schedule";
}

// The update messages a run of the update manager recorded, in order.
Strings UpdatesOf(const Strings& events)
{
    Strings updates;
    for (const std::string& event : events)
        if (event.size() > 7 && event.compare(event.size() - 7, 7, ".Update") == 0)
            updates.push_back(event);
    return updates;
}

TEST_F(MonoBehaviourTest, TheUpdateWalkCallsABehaviourEnabledDuringItFromTheNextFrameAndNoneDisabledDuringIt)
{
    GameObject* first = MakeGameObject("First");
    GameObject* joining = MakeGameObject("Joining");
    GameObject* leaving = MakeGameObject("Leaving");
    static managed::Object* s_First;
    // Order -100 puts this script ahead of the other two, so its changes come before the walk
    // reaches them.
    s_First = AddScript(*first, sctest::FirstOrderScript::StaticClass(), -100)->GetInstance().Get();
    static MonoBehaviour* s_Joining;
    static MonoBehaviour* s_Leaving;
    s_Joining = AddScript(*joining, sctest::SecondOrderScript::StaticClass(), 0, false);
    s_Leaving = AddScript(*leaving, sctest::ThirdOrderScript::StaticClass(), 100);
    GetBehaviourManager().Update();
    ASSERT_EQ(UpdatesOf(Events()), (Strings{"First.Update", "Leaving.Update"}));

    Events().clear();
    // Called from each script's Update, so it has to pick out the first script by its instance.
    sctest::ScriptActions::s_AfterUpdate = [](sctest::LifecycleScript& script) {
        if (&script != s_First)
            return;
        s_Joining->SetEnabled(true);
        s_Leaving->SetEnabled(false);
    };
    GetBehaviourManager().Update();
    EXPECT_EQ(UpdatesOf(Events()), (Strings{"First.Update"})) << "the one enabled waits for the next frame, the one disabled is not called";
    // Cleared so that the last walk runs without further changes and shows the state that the
    // earlier walk left.
    sctest::ScriptActions::s_AfterUpdate = nullptr;
    Events().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(UpdatesOf(Events()), (Strings{"First.Update", "Joining.Update"}));
}

TEST_F(MonoBehaviourTest, TheUpdatedInstanceIsCountedOnceWhileRegisteredAndLetGoWhenTheBehaviourLeaves)
{
    GameObject* gameObject = MakeGameObject("Counted");
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::LifecycleScript::StaticClass());
    ScriptingObjectRef instance = behaviour->GetInstance();
    // Taken before the first walk and including the local reference, so later differences come
    // only from the update target.
    const int32_t unregistered = instance->GetRefCount();
    GetBehaviourManager().Update();
    GetBehaviourManager().Update();
    EXPECT_EQ(instance->GetRefCount(), unregistered + 1) << "one count for the update target, not one per frame";
    // Disabling takes the behaviour out of the manager, which gives the count back at once and not
    // through the release queue.
    behaviour->SetEnabled(false);
    EXPECT_EQ(instance->GetRefCount(), unregistered);
    EXPECT_EQ(GetQueuedScriptInstanceReleaseCount(), 0u);
}

TEST_F(MonoBehaviourTest, AnInstanceSetWhileRegisteredIsTheOneUpdatedAndTheFormerOneIsLetGo)
{
    GameObject* gameObject = MakeGameObject("Swapped");
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::LifecycleScript::StaticClass());
    GetBehaviourManager().Update();
    ScriptingObjectRef former = behaviour->GetInstance();
    managed::Ref<sctest::LifecycleScript> replacement = managed::New<sctest::LifecycleScript>();
    // The former instance is let go before the new one is set, as two steps, while the behaviour
    // stays registered with the manager.
    behaviour->GetMonoBehaviourReference().SetInstance(*behaviour, nullptr);
    behaviour->GetMonoBehaviourReference().SetInstance(*behaviour, replacement.Get());
    // The swap itself leaves the update target's count on the former instance. The next walk moves
    // the target to the replacement, and the count falls by exactly one.
    const int32_t formerCount = former->GetRefCount();
    static managed::Object* s_Updated;
    s_Updated = nullptr;
    sctest::ScriptActions::s_AfterUpdate = [](sctest::LifecycleScript& script) { s_Updated = &script; };
    GetBehaviourManager().Update();
    EXPECT_EQ(s_Updated, replacement.GetObject());
    EXPECT_EQ(former->GetRefCount(), formerCount - 1) << "the former instance's update count let go";
}

// The script's own method is still running when its behaviour goes. Freeing the instance then
// would leave that method with a dead object, so the release is queued until the call has
// returned.
TEST_F(MonoBehaviourTest, ABehaviourDestroyedInItsOwnUpdateLetsItsInstanceGoOnlyAfterTheUpdateReturns)
{
    sctest::ScriptActions::s_DestroyGameObjectIn = "Update";
    GameObject* gameObject = MakeGameObject("Doomed");
    AddScript(*gameObject, sctest::LifecycleScript::StaticClass());
    static size_t s_QueuedInUpdate;
    static int32_t s_CountInUpdate;
    s_QueuedInUpdate = 0;
    s_CountInUpdate = 0;
    // Runs after the script has destroyed its game object but still within its Update, the moment
    // at which the instance must be kept alive.
    sctest::ScriptActions::s_AfterUpdate = [](sctest::LifecycleScript& script) {
        s_QueuedInUpdate = GetQueuedScriptInstanceReleaseCount();
        s_CountInUpdate = script.GetRefCount();
    };
    GetBehaviourManager().Update();
    EXPECT_EQ(UpdatesOf(Events()), (Strings{"Doomed.Update"}));
    EXPECT_EQ(s_QueuedInUpdate, 1u) << "the behaviour went during its Update: its instance waits";
    EXPECT_EQ(s_CountInUpdate, 1) << "only the waiting release keeps the running instance";
    EXPECT_EQ(GetQueuedScriptInstanceReleaseCount(), 0u) << "let go once the Update returned";
    EXPECT_TRUE(GetBehaviourManager().IsEmpty());
}

TEST_F(MonoBehaviourTest, AnExceptionInAnUpdateIsLoggedWithItsBehaviourAndTheWalkGoesOn)
{
    struct Case
    {
        const char* name;
        void (*thrower)();
        const char* logged;
    };
    // A managed and a native exception must end alike: logged as an exception with the behaviour's
    // ID, and stopped before they reach the walk. They differ only in the text, where the native
    // one is headed by "Exception".
    const Case cases[] = {
        {"managed", [] { managed::RaiseInvalidOperationException("the script failed"); }, "InvalidOperationException: the script failed"},
        {"native", [] { throw std::runtime_error("a native failure"); }, "Exception: a native failure"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        static managed::Object* s_Thrower;
        static void (*s_Throw)();
        s_Throw = c.thrower;
        GameObject* before = MakeGameObject("Before");
        GameObject* failing = MakeGameObject("Failing");
        GameObject* after = MakeGameObject("After");
        // All three share a class and so an order; they update in the order they were added, with
        // the failing one in the middle to show that the walk goes on past it.
        AddScript(*before, sctest::LifecycleScript::StaticClass());
        MonoBehaviour* thrower = AddScript(*failing, sctest::LifecycleScript::StaticClass());
        AddScript(*after, sctest::LifecycleScript::StaticClass());
        s_Thrower = thrower->GetInstance().Get();
        sctest::ScriptActions::s_AfterUpdate = [](sctest::LifecycleScript& script) {
            if (&script == s_Thrower)
                s_Throw();
        };
        // The second frame shows that the failure did not remove the script from the walk and is
        // logged again, once per frame.
        for (int frame = 0; frame < 2; ++frame)
        {
            Events().clear();
            LogCapture log;
            GetBehaviourManager().Update();
            EXPECT_EQ(UpdatesOf(Events()), (Strings{"Before.Update", "Failing.Update", "After.Update"}));
            int logged = 0;
            for (const LogCapture::Entry& entry : log.Records())
            {
                if (entry.type != kLogTypeException)
                    continue;
                ++logged;
                EXPECT_EQ(entry.instanceID, thrower->GetInstanceID());
                EXPECT_NE(entry.message.find(c.logged), std::string::npos) << entry.message;
            }
            EXPECT_EQ(logged, 1) << "frame " << frame;
        }
        EXPECT_TRUE(thrower->GetEnabled()) << "a failing Update leaves the behaviour as it was";
        sctest::ScriptActions::s_AfterUpdate = nullptr;
        // Removed before the next case, whose walk would otherwise call these scripts too.
        for (GameObject* gameObject : {before, failing, after})
            DestroyObjectImmediate(gameObject);
    }
}

TEST_F(MonoBehaviourTest, AReleaseFromAnotherThreadWaitsForTheMainThreadsNextSafePoint)
{
    GameObject* gameObject = MakeGameObject("Shared");
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::LifecycleScript::StaticClass());
    ScriptingObjectRef instance = behaviour->GetInstance();
    const int32_t before = instance->GetRefCount();
    ScriptingObjectRef extra = instance;
    // The move hands over the count itself and adds none. Joining at once means that the release
    // has been queued before the main thread looks.
    std::thread([&extra] { ReleaseScriptInstanceAtSafePoint(std::move(extra)); }).join();
    EXPECT_EQ(GetQueuedScriptInstanceReleaseCount(), 1u);
    EXPECT_EQ(instance->GetRefCount(), before + 1) << "not let go on the other thread";
    GetBehaviourManager().Update();
    EXPECT_EQ(GetQueuedScriptInstanceReleaseCount(), 0u);
    // With N counts before, the extra reference makes N + 1. The walk lets the queued one go and
    // takes one for its update target, so the sum is still N + 1; disabling brings it back to N.
    EXPECT_EQ(instance->GetRefCount(), before + 1) << "the queued count let go, the update target's taken";
    behaviour->SetEnabled(false);
    EXPECT_EQ(instance->GetRefCount(), before);
}

// After a behaviour's first update the walk calls its script straight from
// its entry. Each change below can make that call wrong; it comes after
// frame one (which sets the direct calls), before frame two or during it
// (in the actor's Update, which runs first), and frames two and three make
// exactly the calls the behaviour's own update would.
TEST_F(MonoBehaviourTest, DirectUpdateCallsFollowEveryChangeThatCanMakeThemWrong)
{
    // Everything a case can act on. The replacement and the extra reference stay null unless the
    // case sets them.
    struct Scene
    {
        GameObject* actorObject;
        MonoBehaviour* actor;
        GameObject* subjectObject;
        MonoBehaviour* subject;
        ScriptingObjectRef subjectInstance;
        managed::Ref<sctest::LifecycleScript> replacement;
        ScriptingObjectRef extra;
    };
    using Step = std::function<void(Scene&)>;
    // Each row names one change. "before" runs between frames one and two, "during" inside the
    // actor's Update in frame two, and "after" once both frames are checked; a null step is
    // skipped. "expected" holds for frames two and three alike.
    const struct
    {
        const char* change;
        Step before;
        Step during;
        Strings expected;
        Step after;
    } cases[] = {
        {"none", nullptr, nullptr, {"actor", "subject"}, nullptr},
        {"the holder lets its instance go", [](Scene& s) { s.subject->GetMonoBehaviourReference().SetInstance(*s.subject, nullptr); }, nullptr,
         {"actor"}, nullptr},
        {"the holder lets its instance go on another thread",
         [](Scene& s) { std::thread([&s] { s.subject->GetMonoBehaviourReference().SetInstance(*s.subject, nullptr); }).join(); }, nullptr,
         {"actor"}, nullptr},
        {"the holder takes another instance",
         [](Scene& s)
         {
             // Emptied first and then filled with a new instance; the walk must call the
             // replacement and not the instance its entry remembers.
             s.subject->GetMonoBehaviourReference().SetInstance(*s.subject, nullptr);
             s.replacement = managed::New<sctest::LifecycleScript>();
             s.subject->GetMonoBehaviourReference().SetInstance(*s.subject, s.replacement.Get());
         },
         nullptr, {"actor", "replacement"},
         [](Scene& s) { EXPECT_EQ(ReadCachedPtr(s.subjectInstance.Get()), nullptr) << "the former instance is not bound"; }},
        {"the script's class changes to one without Update",
         [](Scene& s)
         {
             // The old instance is bound again but under the cache of a class without Update. The
             // instance still has the method, so only a walk that follows the new method table
             // leaves it out.
             ManagedMonoBehaviourRef& reference = s.subject->GetMonoBehaviourReference();
             reference.Release(*s.subject);
             reference.SetScriptCache(GetOrCreateScriptCache(sctest::AwakeOnlyScript::StaticClass(), nullptr, 0));
             reference.SetInstance(*s.subject, s.subjectInstance.Get());
         },
         nullptr, {"actor"}, nullptr},
        {"disabled", [](Scene& s) { s.subject->SetEnabled(false); }, nullptr, {"actor"}, nullptr},
        {"disabled by an earlier update", nullptr, [](Scene& s) { s.subject->SetEnabled(false); }, {"actor"}, nullptr},
        {"its game object deactivated by an earlier update", nullptr, [](Scene& s) { s.subjectObject->SetActive(false); },
         {"actor"}, nullptr},
        {"detached from its game object",
         [](Scene& s) { s.subjectObject->DetachComponentAtIndex(static_cast<size_t>(s.subjectObject->GetComponentIndex(s.subject))); },
         nullptr, {"actor"}, [](Scene& s) { DestroyObjectImmediate(s.subject); }},
        {"destroyed by an earlier update", nullptr, [](Scene& s) { DestroyObjectImmediate(s.subject); }, {"actor"}, nullptr},
        {"a count let go on another thread during the walk",
         [](Scene& s) { s.extra = s.subjectInstance; },
         [](Scene& s)
         {
             // The "before" step took an additional count. It is given up here on another thread
             // while the walk is under way, so the release is queued and must be drained by the
             // same walk.
             if (s.extra != nullptr)
                 std::thread([&s] { ReleaseScriptInstanceAtSafePoint(std::move(s.extra)); }).join();
         },
         {"actor", "subject"},
         [](Scene&) { EXPECT_EQ(GetQueuedScriptInstanceReleaseCount(), 0u) << "let go when the walk's calls returned"; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        Scene scene{};
        scene.actorObject = MakeGameObject("Actor");
        scene.actor = AddScript(*scene.actorObject, sctest::FirstOrderScript::StaticClass(), -100);
        scene.subjectObject = MakeGameObject("Subject");
        scene.subject = AddScript(*scene.subjectObject, sctest::LifecycleScript::StaticClass());
        scene.subjectInstance = scene.subject->GetInstance();
        // Kept as a bare pointer because it serves only to recognise the actor in the hook.
        managed::Object* actorInstance = scene.actor->GetInstance().Get();
        // Frame one sets up the direct call. The recording hook is not installed yet, so its calls
        // are not counted.
        GetBehaviourManager().Update();
        if (c.before)
            c.before(scene);
        bool acted = false;
        Strings updated;
        sctest::ScriptActions::s_AfterUpdate = [&](sctest::LifecycleScript& script)
        {
            const bool isActor = &script == actorInstance;
            // Scripts are told apart by their instance, not by their game object's name, which a
            // former instance and its replacement would share. "another" marks an instance that no
            // case expects.
            updated.push_back(isActor                                      ? "actor"
                              : &script == scene.subjectInstance.Get()     ? "subject"
                              : &script == scene.replacement.GetObject()   ? "replacement"
                                                                           : "another");
            // The change is made once, in the actor's first recorded update. Repeated in frame
            // three, it would for example destroy the subject again.
            if (!isActor || acted || !c.during)
                return;
            acted = true;
            c.during(scene);
        };
        for (int frame = 2; frame <= 3; ++frame)
        {
            updated.clear();
            GetBehaviourManager().Update();
            EXPECT_EQ(updated, c.expected) << "frame " << frame;
        }
        // The hook refers to this pass's locals, so it must be gone before they are.
        sctest::ScriptActions::s_AfterUpdate = nullptr;
        // Comes before the game objects are destroyed. In the detached case the subject no longer
        // belongs to its game object and must be destroyed here.
        if (c.after)
            c.after(scene);
        for (GameObject* gameObject : {scene.actorObject, scene.subjectObject})
            DestroyObjectImmediate(gameObject);
    }
}

TEST_F(MonoBehaviourTest, DisablingKeepsCoroutinesAndDeactivatingStopsThem)
{
    GameObject* gameObject = MakeGameObject("Runner");
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::CoroutineScript::StaticClass());
    ScriptingObjectRef handle = StartCoroutineByName(*behaviour, "YieldNull", nullptr);
    Coroutine* record = static_cast<Coroutine*>(static_cast<sctest::CoroutineLike*>(handle.Get())->m_NativeHandle);
    // A disabled behaviour gets no updates, but its coroutine still reaches step 2 in the next
    // frame.
    behaviour->SetEnabled(false);
    Frame();
    EXPECT_EQ(Events(), (Strings{"Runner.step 1", "Runner.step 2"}));

    // Deactivating the game object ends the coroutine for good: activating it again brings no step
    // 3.
    gameObject->SetActive(false);
    EXPECT_TRUE(behaviour->GetCoroutineList().empty());
    gameObject->SetActive(true);
    Frame();
    EXPECT_EQ(Events(), (Strings{"Runner.step 1", "Runner.step 2"}));
    // The record outlived its coroutine because the managed handle owned it; this release stands
    // in for the handle's finalizer.
    ReleaseCoroutineFromManaged(record);
}

TEST_F(MonoBehaviourTest, AScriptableObjectAwakesEnablesAndRunsItsCoroutinesUntilDestroyed)
{
    MonoBehaviour* asset = MakeScript(sctest::AssetScript::StaticClass());
    asset->SetName("Asset");
    // A scriptable object has no game object that would awake it, so the load step is called by
    // hand. The name is set first because the events carry it.
    asset->AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(Events(), (Strings{"Asset.Awake", "Asset.OnEnable"}));
    ScriptingObjectRef instance = asset->GetInstance();
    managed::Ref<managed::IEnumerator> ticks = static_cast<sctest::AssetScript*>(instance.Get())->Ticks();
    Coroutine* record = nullptr;
    ASSERT_TRUE(StartBehaviourCoroutine(*asset, ticks.GetObject(), nullptr, &record));
    Frame();
    // Destroying the asset while "tick 2" is its last step sends OnDisable and OnDestroy, and must
    // also cancel the delayed call for the next tick.
    DestroyObjectImmediate(asset);
    EXPECT_EQ(Events(), (Strings{"Asset.Awake", "Asset.OnEnable", "Asset.tick 1", "Asset.tick 2", "Asset.OnDisable", "Asset.OnDestroy"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u) << "its coroutines stopped with it";
}

TEST_F(MonoBehaviourTest, GUIAndRenderObjectHooksStartTheScriptFirst)
{
    Seam<ScriptComponentModules>::ScopedOverride scriptComponentModulesSeam;
    static std::vector<ListNode<MonoBehaviour>*> s_GUIList;
    static std::vector<ListNode<MonoBehaviour>*> s_RenderList;
    // The lists are static and may hold nodes from an earlier run of this test, so they are
    // emptied first.
    s_GUIList.clear();
    s_RenderList.clear();
    ScriptComponentModules& modules = *scriptComponentModulesSeam;
    // This object comes before the module hooks are filled in. With no GUI hook to join, the
    // script's OnGUI can only be reported on the console.
    GameObject* stripped = MakeGameObject("Stripped");
    std::string console;
    SetConsoleHook(
        [](void* text, const char* format, va_list args)
        {
            char buffer[256];
            vsnprintf(buffer, sizeof(buffer), format, args);
            *static_cast<std::string*>(text) += buffer;
            // The text is collected in a local string, so the hook is taken off again right after
            // the script is added.
            return true;
        },
        &console);
    AddScript(*stripped, sctest::HookScript::StaticClass());
    SetConsoleHook(nullptr, nullptr);
    EXPECT_EQ(console, "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");

    modules.guiLayoutValue = [](ScriptingClass) { return 5; };
    modules.joinGUIList = [](ListNode<MonoBehaviour>& node) { s_GUIList.push_back(&node); };
    modules.joinRenderObjectList = [](ListNode<MonoBehaviour>& node) { s_RenderList.push_back(&node); };
    // Stands in for the GUI module: turns the ID back into the behaviour, calls the given method
    // on its instance and reports the event as used.
    modules.dispatchGUI = [](int32_t, int32_t, int32_t, void*&, ScriptingMethod onGUI, InstanceID behaviour)
    {
        MonoBehaviour* target = static_cast<MonoBehaviour*>(InstanceIDToObjectIfLoaded(behaviour));
        ScriptingObjectRef instance = target->GetInstance();
        CallMessage(*target, instance.Get(), onGUI);
        return true;
    };
    GameObject* gameObject = MakeGameObject("Hooked");
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::HookScript::StaticClass());
    // Only the second object is in the lists; the stripped one was added before there was a hook
    // to join.
    ASSERT_EQ(s_GUIList.size(), 1u);
    ASSERT_EQ(s_RenderList.size(), 1u);
    EXPECT_EQ(s_GUIList[0]->GetData(), behaviour);
    EXPECT_EQ(behaviour->GetGUILayoutValue(), 5);
    Events().clear();
    // No frame has run, so Start is still pending. The GUI call runs it first, and the render call
    // that follows finds it done.
    EXPECT_TRUE(behaviour->DoGUI(0, 0, 0));
    behaviour->CallOnRenderObject();
    EXPECT_EQ(Events(), (Strings{"Hooked.Start", "Hooked.OnGUI", "Hooked.OnRenderObject"}));
}

TEST_F(MonoBehaviourTest, TheAudioFilterIsMadeOnDemandAndBypassedWhileTheBehaviourIsOff)
{
    Seam<ScriptComponentModules>::ScopedOverride scriptComponentModulesSeam;
    struct FakeFilter
    {
        int made = 0;
        int released = 0;
        std::vector<bool> bypass;
    };
    static FakeFilter s_Filter;
    s_Filter = FakeFilter();
    ScriptComponentModules& modules = *scriptComponentModulesSeam;
    modules.createAudioFilter = [](MonoBehaviour&) -> void* { ++s_Filter.made; return &s_Filter; };
    // The address one byte further on differs from the filter's own, so the check below proves
    // that the DSP is returned and not the filter.
    modules.audioFilterDSP = [](void* filter) -> void* { return static_cast<char*>(filter) + 1; };
    modules.setAudioFilterBypass = [](void* filter, bool bypass) { static_cast<FakeFilter*>(filter)->bypass.push_back(bypass); };
    modules.releaseAudioFilter = [](void* filter) { ++static_cast<FakeFilter*>(filter)->released; };

    GameObject* gameObject = MakeGameObject("Sound");
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::HookScript::StaticClass());
    // Switched off before a filter exists. The filter is made by the request that follows, not
    // when the script is added.
    behaviour->SetEnabled(false);
    EXPECT_EQ(behaviour->GetOrCreateAudioFilter(), reinterpret_cast<char*>(&s_Filter) + 1);
    DestroyObjectImmediate(gameObject);
    EXPECT_EQ(s_Filter.made, 1);
    // The filter ends up bypassed, and with one creation it is released exactly once.
    EXPECT_EQ(s_Filter.bypass, (std::vector<bool>{false, true}));
    EXPECT_EQ(s_Filter.released, 1);
}

TEST_F(MonoBehaviourTest, ASecondDestroyHookOnTheSameBehaviourIsRefused)
{
    GameObject* gameObject = MakeGameObject("Twice");
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::LifecycleScript::StaticClass());
    LogCapture log;
    // Calls the hook directly, so the behaviour remains in memory and the second call can be made
    // on a valid object. The second is refused with an error, and no further message follows
    // OnDestroy.
    behaviour->WillDestroy();
    behaviour->WillDestroy();
    EXPECT_EQ(log.Count(kLogTypeError, "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour"), 1u);
    EXPECT_EQ(Events().back(), "Twice.OnDestroy");
}

TEST_F(MonoBehaviourTest, ABehaviourAlreadyBeingDestroyedCannotBeDestroyedImmediately)
{
    GameObject* gameObject = MakeGameObject("Dying");
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::LifecycleScript::StaticClass());
    EXPECT_FALSE(behaviour->IsBeingDestroyed());
    // Marks the behaviour as being destroyed but leaves it on its game object, the state a script
    // is in when it destroys itself from OnDestroy.
    behaviour->WillDestroy();
    EXPECT_TRUE(behaviour->IsBeingDestroyed());
    const size_t components = gameObject->GetComponentCount();
    LogCapture log;
    EXPECT_FALSE(DestroyObjectChecked(behaviour));
    const std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.");
    EXPECT_EQ(records[0].instanceID, kInstanceIDNone) << "this refusal names no object";
    // The refusal must come before anything is taken apart, so the component is still attached.
    EXPECT_EQ(gameObject->GetComponentCount(), components);
}

TEST_F(MonoBehaviourTest, ThePropertyBindingEnablesAboveOneThousandth)
{
    GameObject* gameObject = MakeGameObject("Bound");
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::AwakeOnlyScript::StaticClass());
    EXPECT_TRUE(MonoBehaviourPropertyBinding::BindsProperty("m_Enabled", false));
    EXPECT_FALSE(MonoBehaviourPropertyBinding::BindsProperty("m_Enabled", true));
    EXPECT_FALSE(MonoBehaviourPropertyBinding::BindsProperty("m_Name", false));
    // The value counts by its distance from zero, with the limit at 0.001: 0.0005 disables, while
    // 0.0011 and -0.0011 both enable. Reading back gives only 0 or 1, not the value written.
    MonoBehaviourPropertyBinding::SetFloatValue(*behaviour, 0.0005f);
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(MonoBehaviourPropertyBinding::GetFloatValue(*behaviour), 0.0f);
    MonoBehaviourPropertyBinding::SetFloatValue(*behaviour, 0.0011f);
    EXPECT_TRUE(behaviour->GetEnabled());
    MonoBehaviourPropertyBinding::SetFloatValue(*behaviour, -0.0011f);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_EQ(MonoBehaviourPropertyBinding::GetFloatValue(*behaviour), 1.0f);
}

TEST_F(MonoBehaviourTest, TheStoredFormHasTheBehaviourScriptNameThenTheScriptFields)
{
    MonoBehaviour* behaviour = MakeScript(sctest::CoroutineScript::StaticClass());
    behaviour->SetName("Settings");
    // Set on the managed instance, so that the copy below can only get 42 from the bytes that were
    // read.
    static_cast<sctest::CoroutineScript*>(behaviour->GetInstance().Get())->speed = 42;
    TypeTree tree;
    GenerateTypeTree(*behaviour, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "MonoBehaviour");
    Strings names;
    // The order of the children is the order of the bytes in the stored form, so the names are
    // compared as a sequence: the script's own fields follow the behaviour's.
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ(names, (Strings{"m_GameObject", "m_Enabled", "m_Script", "m_Name", "speed"}));
    EXPECT_STREQ(root.FindByPath("m_Script").Type(), "PPtr<MonoScript>");
    // Masked and compared with the same value, so both bits must be set while other flags may
    // differ.
    EXPECT_EQ(root.FindByPath("m_Name").MetaFlags() & 0x80001u, 0x80001u);

    const std::vector<uint8_t> bytes = WriteBinaryWith([&](StreamBinaryWriter& writer) { behaviour->DispatchTransferWrite(writer); });
    // The reader needs an instance of the same class, since the script's fields are read into it.
    MonoBehaviour* copy = MakeScript(sctest::CoroutineScript::StaticClass());
    BytesCache cache(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    EXPECT_STREQ(copy->GetName(), "Settings");
    EXPECT_EQ(static_cast<sctest::CoroutineScript*>(copy->GetInstance().Get())->speed, 42);
    // Neither behaviour has a game object that would take it along, so both are destroyed by hand.
    DestroyObjectImmediate(behaviour);
    DestroyObjectImmediate(copy);
}

TEST_F(MonoBehaviourTest, TheClassAnswersTheManagedObjectHostQuery)
{
    // The 7 is the execution order kept in the script's cache; the query by instance ID below must
    // find it there.
    MonoBehaviour* behaviour = MakeScript(sctest::LifecycleScript::StaticClass(), 7);
    EXPECT_TRUE(g_ManagedObjectHostTypes.Contains(behaviour->GetType()));
    EXPECT_EQ(GetManagedReferenceOfObject(behaviour), &behaviour->GetMonoBehaviourReference());
    EXPECT_EQ(GetExecutionOrder(behaviour->GetInstanceID()), 7) << "scripts run at their cache's order";
    EXPECT_TRUE(IsObjectMonoBehaviour(behaviour));
    // The delayed-call manager serves as an engine object that is not a script component.
    EXPECT_FALSE(IsObjectMonoBehaviour(m_Calls));
    EXPECT_TRUE(behaviour->GetUseGUILayout());
    behaviour->SetUseGUILayout(false);
    EXPECT_FALSE(behaviour->GetUseGUILayout());
    // Gives up the instance and the cache but not the behaviour, which still has to be destroyed.
    behaviour->ReleaseManagedReference();
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetScriptCache(), nullptr);
    DestroyObjectImmediate(behaviour);
}

// Engine clean-up reaches a script component's release through the module's
// registration; any other object is left alone.
TEST_F(MonoBehaviourTest, TheRegistrationReleasesScriptComponentsAtEngineCleanup)
{
    ModuleRegistration registration("VeltoScriptComponent");
    RegisterScriptComponentModule(registration);
    ASSERT_EQ(registration.GetScriptComponentCleanups().size(), 1u);
    const ModuleRegistration::ObjectFunction release = registration.GetScriptComponentCleanups()[0];
    MonoBehaviour* behaviour = MakeScript(sctest::LifecycleScript::StaticClass(), 0);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    // The clean-up is offered objects of other types too. It must check the type first and leave
    // them, and the behaviour made here, as they are.
    release(*m_Calls);
    EXPECT_NE(behaviour->GetInstance(), nullptr);
    release(*behaviour);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    DestroyObjectImmediate(behaviour);
}
} // namespace
