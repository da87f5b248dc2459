/*
 * Tests the managed analytics and remote-settings classes together with the native services that
 * feed them. Calls start on the native side, either through the engine's Call functions or through
 * a real handler or session service, and are observed by delegates that write into local lists.
 * The runtime is started once and shared by the tests, and the events are static, so a subscriber
 * added to one is removed again before its test ends. Tests that deliver a configuration create
 * the job queues themselves and run the main-thread jobs by hand; session tests move a manual
 * clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/UserDefaults.h"
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/VeltoAnalytics/RemoteSettings/RemoteConfigHandler.h"
#include "Modules/VeltoAnalytics/RemoteSettings/RemoteSettingsSubscription.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/VeltoAnalytics/VeltoAnalyticsModule.h"

namespace
{
using VeltoEngine::RemoteConfigSettings;
using VeltoEngine::RemoteSettings;
using VeltoEngine::Analytics::AnalyticsSessionInfo;
using ManagedSessionState = VeltoEngine::Analytics::AnalyticsSessionState;
using VeltoEngine::Analytics::RemoteConfigHandler;
using VeltoEngine::Analytics::RemoteSettingsSubscription;
using managed::Ref;

// The class lookup handed to the scripting start. It names the core and analytics assemblies as
// the ones to search.
ScriptingClass FindAnalyticsApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kVeltoAnalyticsModuleAssembly});
}

void EnsureAnalyticsApiEnvironment()
{
    // The initializer of a function-local static runs once, however many tests call this function.
    // Inside it the order matters: the runtime comes first, then the assemblies from the most
    // basic to the analytics module, and only then the scripting start, whose lookup needs their
    // classes.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kVeltoAnalyticsModuleRegistration);
        // The capture lives until the lambda returns, so messages from the start and from the
        // record filled below go into it.
        scriptingtest::LogCapture quiet;
        StartScriptingForTests(&FindAnalyticsApiClass);
        RegisterEngineNativeCalls();
        // The record also names the managed ContinuousEvent, which this
        // module does not define: its fill reports that once, here.
        GetAnalyticsScriptingClasses();
        return true;
    }();
    (void)ready;
}

class VeltoAnalyticsApiTest : public testing::Test
{
protected:
    void SetUp() override { EnsureAnalyticsApiEnvironment(); }
};

// Delivery callback for subscriptions whose tests look only at lifetime.
void Noop(RemoteSettingsSubscription&) {}
} // namespace

TEST_F(VeltoAnalyticsApiTest, HooksWithoutSubscribersDoNothing)
{
    // The log is the only evidence in this test. The hooks are called directly first and then
    // through the engine's Call functions, and each captured message becomes a failure that quotes
    // it.
    scriptingtest::LogCapture log;
    RemoteSettings::RemoteSettingsBeforeFetchFromServer();
    RemoteSettings::RemoteSettingsUpdateCompleted(true, true, 200);
    RemoteSettings::RemoteSettingsUpdated(true);
    AnalyticsSessionInfo::CallSessionStateChanged(ManagedSessionState::kSessionStarted, 1, 2, true);
    CallRemoteSettingsUpdated(true);
    CallAnalyticsSessionStateChanged(1, 1, 2, true);
    for (const auto& entry : log.entries)
        ADD_FAILURE() << entry.message;
}

TEST_F(VeltoAnalyticsApiTest, TheEngineReachesTheRemoteSettingsEventsByName)
{
    std::vector<std::string> seen;
    auto updated = RemoteSettings::UpdatedEventHandler::Create([&] { seen.push_back("updated"); });
    auto before = RemoteSettings::FetchAction::Create([&] { seen.push_back("before"); });
    auto completed = RemoteSettings::CompletedAction::Create([&](bool fromServer, bool changed, int32_t response) {
        // std::to_string prints a bool as 1 or 0, so true, false and 304 give "completed 10 304".
        seen.push_back("completed " + std::to_string(fromServer) + std::to_string(changed) + " " + std::to_string(response));
    });
    RemoteSettings::add_Updated(updated.Get());
    RemoteSettings::add_BeforeFetchFromServer(before.Get());
    RemoteSettings::add_Completed(completed.Get());
    // The engine calls run in another order than the subscriptions above, so the expected list
    // follows the calls.
    CallRemoteSettingsBeforeFetchFromServer();
    CallRemoteSettingsUpdated(true);
    CallRemoteSettingsUpdateCompleted(true, false, 304);
    RemoteSettings::remove_Updated(updated.Get());
    RemoteSettings::remove_BeforeFetchFromServer(before.Get());
    RemoteSettings::remove_Completed(completed.Get());
    // Sent after the removals: a handler still subscribed would add a second "updated" to the
    // list.
    CallRemoteSettingsUpdated(true);
    EXPECT_EQ(seen, (std::vector<std::string>{"before", "updated", "completed 10 304"}));
}

TEST_F(VeltoAnalyticsApiTest, TheSessionStateReachesItsSubscribersInOrder)
{
    std::vector<std::string> seen;
    auto first = AnalyticsSessionInfo::SessionStateChanged::Create([&](ManagedSessionState state, int64_t id, int64_t elapsed, bool changed) {
        // State 3, id 77, elapsed 1500 and a true flag are written as "1:3 77 1500 changed", which
        // shows that no argument was swapped or cut on the way.
        seen.push_back("1:" + std::to_string(static_cast<int>(state)) + " " + std::to_string(id) + " " + std::to_string(elapsed) +
                       (changed ? " changed" : ""));
    });
    auto second = AnalyticsSessionInfo::SessionStateChanged::Create([&](ManagedSessionState, int64_t, int64_t, bool) { seen.push_back("2"); });
    AnalyticsSessionInfo::add_sessionStateChanged(first.Get());
    AnalyticsSessionInfo::add_sessionStateChanged(second.Get());
    CallAnalyticsSessionStateChanged(3, 77, 1500, true);
    AnalyticsSessionInfo::remove_sessionStateChanged(first.Get());
    AnalyticsSessionInfo::remove_sessionStateChanged(second.Get());
    EXPECT_EQ(seen, (std::vector<std::string>{"1:3 77 1500 changed", "2"}));
}

TEST_F(VeltoAnalyticsApiTest, AConfigurationObjectHearsItsUpdateAndANullOneRaises)
{
    Ref<RemoteConfigSettings> settings = managed::New<RemoteConfigSettings>();
    std::vector<bool> seen;
    auto updated = RemoteConfigSettings::UpdatedAction::Create([&](bool fromServer) { seen.push_back(fromServer); });
    // Sent before anyone subscribes, this update has to pass without effect. That is why three
    // updates leave only two entries in the list.
    RemoteConfigSettings::RemoteConfigSettingsUpdated(settings.Get(), true);
    settings->add_Updated(updated.Get());
    RemoteConfigSettings::RemoteConfigSettingsUpdated(settings.Get(), true);
    RemoteConfigSettings::RemoteConfigSettingsUpdated(settings.Get(), false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // The receiver is passed as an argument, so null can be given; it ends in a managed exception.
    EXPECT_THROW(RemoteConfigSettings::RemoteConfigSettingsUpdated(nullptr, true), managed::ManagedException);
}

TEST_F(VeltoAnalyticsApiTest, DisposeTwiceDestroysTheNativeObjectOnceAndStopsTheFinalizer)
{
    auto* handler = new RemoteConfigHandler();
    auto* native = new RemoteSettingsSubscription("cfg", &Noop, 1);
    // Attaching enters the subscription in the handler's list for "cfg". The length of that list
    // later shows whether the subscription is still there.
    native->Attach(handler);
    Ref<RemoteConfigSettings> settings = managed::New<RemoteConfigSettings>();
    // The managed object keeps the native pointer as an integer and owns it from here on; the test
    // must not delete it itself.
    settings->m_NativeSettings = reinterpret_cast<intptr_t>(native);
    settings->Dispose();
    // Clearing the field is what makes the second Dispose harmless: it finds no native object left
    // to destroy.
    EXPECT_EQ(settings->m_NativeSettings, 0);
    EXPECT_EQ(handler->GetSectionList("cfg").GetCount(), 0u);
    // The flag marks the object as finalized already, so dropping the last reference further down
    // does not run the finalizer.
    EXPECT_NE(settings->GetFlags() & managed::kObjectFinalized, 0u);
    settings->Dispose();
    settings = nullptr;
    // The handler is released last because the subscription was attached to it and its section
    // list was read above.
    handler->Release();
}

TEST_F(VeltoAnalyticsApiTest, TheFinalizerDestroysANativeObjectLeftUndisposed)
{
    auto* handler = new RemoteConfigHandler();
    auto* native = new RemoteSettingsSubscription("cfg", &Noop, 1);
    native->Attach(handler);
    {
        // The scope holds the only reference. Leaving it without a Dispose has to run the
        // finalizer at once, since the section list is checked directly afterwards.
        Ref<RemoteConfigSettings> settings = managed::New<RemoteConfigSettings>();
        settings->m_NativeSettings = reinterpret_cast<intptr_t>(native);
    }
    EXPECT_EQ(handler->GetSectionList("cfg").GetCount(), 0u);
    handler->Release();
}

TEST_F(VeltoAnalyticsApiTest, EveryInternalCallResolves)
{
    core::string missing;
    // The string collects what could not be resolved, so a failure shows more than a count.
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
}

// A field left undescribed would be skipped by the collector's tracing.
TEST_F(VeltoAnalyticsApiTest, EveryClassOfTheModuleIsFullyDescribed)
{
    const managed::Image* image = managed::FindImage(VeltoEngine::kVeltoAnalyticsModuleAssembly);
    // An assertion rather than an expectation, because the loop below dereferences the image.
    ASSERT_NE(image, nullptr);
    for (const managed::Class* klass : image->GetClasses())
    {
        // A fresh string for each class keeps one class's problems out of the next one's message.
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}

// The default remote-settings object end to end: fetch start at once, the
// delivery and the completion on the main thread, in that order.
TEST_F(VeltoAnalyticsApiTest, TheDefaultRemoteSettingsObjectRelaysToTheManagedEvents)
{
    // The queues have to exist before the configuration is applied, since its delivery waits there
    // for the main thread.
    CreateJobQueues(1);
    std::vector<std::string> seen;
    auto updated = RemoteSettings::UpdatedEventHandler::Create([&] { seen.push_back("updated"); });
    auto before = RemoteSettings::FetchAction::Create([&] { seen.push_back("before"); });
    auto completed = RemoteSettings::CompletedAction::Create([&](bool fromServer, bool changed, int32_t response) {
        seen.push_back("completed " + std::to_string(fromServer) + std::to_string(changed) + " " + std::to_string(response));
    });
    RemoteSettings::add_Updated(updated.Get());
    RemoteSettings::add_BeforeFetchFromServer(before.Get());
    RemoteSettings::add_Completed(completed.Get());
    {
        auto* handler = new RemoteConfigHandler();
        VeltoEngine::Analytics::RemoteSettingsSubscription settings(VeltoEngine::Analytics::kRemoteSettingsSectionName,
                                                                   &VeltoEngine::Analytics::DeliverRemoteSettingsUpdated, 0);
        settings.Attach(handler);
        handler->NotifyFetchStarted();
        // The two true flags and 200 are the values that come back as "completed 11 200".
        handler->ApplyConfigText(R"({"prefs":{"colour":"red"}})", true, true, 200);
        // Only the fetch hook has run at this point. Applying the text has queued the delivery and
        // the completion but called neither.
        EXPECT_EQ(seen, (std::vector<std::string>{"before"}));
        // Runs the waiting main-thread jobs here, which puts "updated" and then "completed" into
        // the list.
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        // Detached while the handler still exists; the subscription is a local object and would
        // otherwise outlive the handler released next.
        settings.Detach();
        handler->Release();
    }
    RemoteSettings::remove_Updated(updated.Get());
    RemoteSettings::remove_BeforeFetchFromServer(before.Get());
    RemoteSettings::remove_Completed(completed.Get());
    ShutdownJobQueues();
    DestroyJobQueues();
    EXPECT_EQ(seen, (std::vector<std::string>{"before", "updated", "completed 11 200"}));
}

// A managed configuration object's subscription hears its section but never
// calls the fetch hooks of the default object.
TEST_F(VeltoAnalyticsApiTest, AConfigurationSubscriptionNeverCallsTheFetchHooks)
{
    CreateJobQueues(1);
    std::vector<std::string> seen;
    auto before = RemoteSettings::FetchAction::Create([&] { seen.push_back("before"); });
    auto completed = RemoteSettings::CompletedAction::Create([&](bool, bool, int32_t) { seen.push_back("completed"); });
    RemoteSettings::add_BeforeFetchFromServer(before.Get());
    RemoteSettings::add_Completed(completed.Get());
    int delivered = 0;
    {
        auto* handler = new RemoteConfigHandler();
        // The subscription takes a plain function, so its lambda cannot capture the local counter
        // and reaches it through this static pointer. The assignment is separate because a static
        // is initialized only once, while the counter is a new local in each run of the test.
        static int* s_Delivered = nullptr;
        s_Delivered = &delivered;
        RemoteSettingsSubscription configuration(
            "cfg", [](RemoteSettingsSubscription&) { ++*s_Delivered; }, 7);
        configuration.Attach(handler);
        handler->NotifyFetchStarted();
        handler->ApplyConfigText(R"({"cfg":{"a":1}})", true, true, 200);
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        configuration.Detach();
        handler->Release();
    }
    RemoteSettings::remove_BeforeFetchFromServer(before.Get());
    RemoteSettings::remove_Completed(completed.Get());
    ShutdownJobQueues();
    DestroyJobQueues();
    // One delivery proves that the configuration arrived and the queued jobs ran. The empty list
    // below therefore means that the hooks were not called, not that nothing happened.
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(seen.empty());
}

namespace
{
// The manual clock in milliseconds. It is a global because the service takes its clock as a plain
// function; SetUp puts it back to 1000 for each test.
uint64_t s_SessionNow = 0;
uint64_t SessionNow()
{
    return s_SessionNow;
}

// The session service of the engine's notifications, on a manual clock, with
// the preference store in a home folder of the test's own, and what its
// native listeners and the managed `sessionStateChanged` subscribers hear.
class AnalyticsSessionManagedTest : public VeltoAnalyticsApiTest
{
protected:
    void SetUp() override
    {
        // The base has to run first: creating the delegate below needs a started runtime.
        VeltoAnalyticsApiTest::SetUp();
        // The host configuration is shared by the whole process, so the old folder is kept and put
        // back in TearDown. The preferences are reset only while the test's own folder is set,
        // here after the switch and in TearDown before the return.
        m_OldHome = ios::CurrentHostConfiguration().homeFolder;
        ios::CurrentHostConfiguration().homeFolder = m_Home.Path();
        ios::UserDefaults::Standard().Reset();
        s_SessionNow = 1000;
        m_Service.SetClock(&SessionNow);
        m_Service.RegisterCallbacks();
        // The fixture itself is the user data. Unregistering has to pass the same function and
        // pointer pair.
        GetAnalyticsSessionStateCallbacks().Register(&RecordNative, this);
        m_Subscriber = AnalyticsSessionInfo::SessionStateChanged::Create(
            [this](ManagedSessionState state, int64_t id, int64_t elapsed, bool changed) {
                m_Managed.push_back({static_cast<int32_t>(state), id, elapsed, changed});
            });
        AnalyticsSessionInfo::add_sessionStateChanged(m_Subscriber.Get());
    }
    void TearDown() override
    {
        // Both listeners hold a pointer to the fixture, so they have to be gone before its members
        // are destroyed.
        AnalyticsSessionInfo::remove_sessionStateChanged(m_Subscriber.Get());
        GetAnalyticsSessionStateCallbacks().Unregister(&RecordNative, this);
        m_Service.UnregisterCallbacks();
        ios::UserDefaults::Standard().Reset();
        ios::CurrentHostConfiguration().homeFolder = m_OldHome;
    }
    // Static because the callback list calls a plain function with a user pointer. Only the state
    // and the reason are kept; the managed record covers the other values.
    static void RecordNative(void* self, int32_t state, uint64_t, uint64_t, uint64_t, uint32_t reason)
    {
        static_cast<AnalyticsSessionManagedTest*>(self)->m_Native.push_back({state, reason});
    }

    struct Managed
    {
        int32_t state;
        int64_t id;
        int64_t elapsed;
        bool changed;
    };
    // The reason reaches native listeners only; the managed event has no parameter for it.
    struct Native
    {
        int32_t state;
        uint32_t reason;
    };

    // Declared first and therefore destroyed last, so the folder outlives the service below.
    ios::test::TemporaryFolder m_Home;
    std::string m_OldHome;
    AnalyticsSessionService m_Service;
    // Kept as a member because removing the subscriber needs the same delegate that was added.
    Ref<AnalyticsSessionInfo::SessionStateChanged> m_Subscriber;
    std::vector<Managed> m_Managed;
    std::vector<Native> m_Native;
};
} // namespace

// From the engine's notifications through the service and the runtime's call
// of "CallSessionStateChanged" to the managed event.
TEST_F(AnalyticsSessionManagedTest, TheServicesChangesReachTheManagedSessionEvent)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Before a start: pause and resume do nothing, and a quit tells only the
    // native listeners.
    callbacks.pauseChanged.Invoke(true);
    callbacks.pauseChanged.Invoke(false);
    callbacks.playerQuit.Invoke();
    EXPECT_TRUE(m_Managed.empty());
    // The quit alone was heard. This entry stays in the list and counts in the total at the end.
    ASSERT_EQ(m_Native.size(), 1u);
    EXPECT_EQ(m_Native[0].state, kAnalyticsSessionStopped);
    EXPECT_EQ(m_Native[0].reason, kAnalyticsSessionReasonQuit);

    AwakeQueue queue;
    // The awakened scene objects start the session.
    callbacks.sceneObjectsAwakened.Invoke(1, queue, 4);
    // Read now, because the second resume replaces the id.
    const int64_t first = static_cast<int64_t>(m_Service.GetSessionId());
    s_SessionNow += 5000;
    callbacks.pauseChanged.Invoke(true);
    // A pause of exactly the timeout still continues the session. Paused time is not counted, so
    // the resume reports the same 5000 as the pause before it.
    s_SessionNow += AnalyticsSessionService::kResumeTimeoutMs;
    callbacks.pauseChanged.Invoke(false);
    // Running time goes on from 5000, so the next pause reports 5300.
    s_SessionNow += 300;
    callbacks.pauseChanged.Invoke(true);
    // One millisecond over the limit makes the resume begin a new session, with a new id, the
    // changed flag set and the elapsed time back at 0.
    s_SessionNow += AnalyticsSessionService::kResumeTimeoutMs + 1;
    callbacks.pauseChanged.Invoke(false);
    const int64_t second = static_cast<int64_t>(m_Service.GetSessionId());
    // The quit reports these 100 ms, counted from the start of the second session.
    s_SessionNow += 100;
    callbacks.playerQuit.Invoke();

    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(m_Service.GetSessionCount(), 2u);
    // Has to stop the test on a mismatch: the loop runs over the received calls and uses the same
    // index for the six expected ones.
    ASSERT_EQ(m_Managed.size(), 6u);
    const Managed expected[] = {
        {kAnalyticsSessionStarted, first, 0, true},     {kAnalyticsSessionPaused, first, 5000, false},
        {kAnalyticsSessionResumed, first, 5000, false}, {kAnalyticsSessionPaused, first, 5300, false},
        {kAnalyticsSessionResumed, second, 0, true},    {kAnalyticsSessionStopped, second, 100, false},
    };
    for (size_t i = 0; i < m_Managed.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_Managed[i].state, expected[i].state);
        EXPECT_EQ(m_Managed[i].id, expected[i].id);
        EXPECT_EQ(m_Managed[i].elapsed, expected[i].elapsed);
        EXPECT_EQ(m_Managed[i].changed, expected[i].changed);
    }
    // The six changes above plus the quit from before the start, which the managed event did not
    // hear.
    EXPECT_EQ(m_Native.size(), 7u);
}

TEST_F(AnalyticsSessionManagedTest, ASubscribersExceptionIsLoggedAndTheServiceGoesOn)
{
    // Subscribed after the fixture's own delegate, so that one has already recorded the change
    // when this one raises.
    Ref<AnalyticsSessionInfo::SessionStateChanged> raise = AnalyticsSessionInfo::SessionStateChanged::Create(
        [](ManagedSessionState, int64_t, int64_t, bool) { managed::RaiseInvalidOperationException("session listener failed"); });
    AnalyticsSessionInfo::add_sessionStateChanged(raise.Get());
    {
        scriptingtest::LogCapture log;
        // The state is set on the service directly, without a scene notification, so exactly one
        // change is under test.
        m_Service.SetSessionState(kAnalyticsSessionStarted, kAnalyticsSessionReasonSceneLoaded);
        // The exception ends as a single log entry and does not leave the call. The assertion also
        // guards the access to the first entry.
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_NE(log.entries[0].message.find("session listener failed"), std::string::npos) << log.entries[0].message;
    }
    AnalyticsSessionInfo::remove_sessionStateChanged(raise.Get());
    // The service has kept its new state although a listener raised.
    EXPECT_EQ(m_Service.GetState(), kAnalyticsSessionStarted);
    ASSERT_EQ(m_Managed.size(), 1u);
    EXPECT_TRUE(m_Managed[0].changed);
    // The native listener heard the change once as well, so the managed exception did not cost it
    // the notification.
    ASSERT_EQ(m_Native.size(), 1u);
}
