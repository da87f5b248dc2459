/*
 * Feeds configuration texts to a handler and checks what its lists and subscriptions report. The
 * recording callbacks append text to the shared s_Steps, so one comparison covers both which calls
 * were made and in what order. Deliveries pass through the background job queue, so the fixture
 * creates the queues first, and a delivery shows up only after the test runs the main-thread jobs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/VeltoAnalytics/RemoteSettings/RemoteConfigHandler.h"
#include "Modules/VeltoAnalytics/RemoteSettings/RemoteSettings.bindings.h"
#include "Modules/VeltoAnalytics/RemoteSettings/RemoteSettingsSubscription.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using namespace VeltoEngine::Analytics;

// The steps the handler's lists report, as text.
std::vector<std::string> s_Steps;

// The tag is the user data given at registration, and it shows which registration was called. A
// call that is not from the server has no suffix.
void RecordSection(void* tag, const core::string& name, JsonTransferReader&, bool fromServer, bool present)
{
    s_Steps.push_back(std::string(static_cast<const char*>(tag)) + ":" + name.c_str() + (present ? " present" : " absent") +
                      (fromServer ? " server" : ""));
}

void RecordCompleted(int32_t ok, bool changed, int32_t status)
{
    s_Steps.push_back("completed " + std::to_string(ok) + (changed ? " changed " : " same ") + std::to_string(status));
}

void CountDelivery(RemoteSettingsSubscription& subscription)
{
    s_Steps.push_back(std::string("delivered ") + subscription.GetSectionName().c_str());
}

// Each test gets a fresh handler and its own job queues, so no hash, section or job carries over.
class RemoteConfigHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The steps are global and would otherwise still hold those of the previous test.
        s_Steps.clear();
        // Without a queue, QueueMainThread returns at once and no delivery would ever be recorded.
        CreateJobQueues(1);
        m_Handler = new RemoteConfigHandler();
    }
    void TearDown() override
    {
        // Gives up the reference the handler was created with. Subscriptions local to a test body
        // are gone by now and have released theirs.
        m_Handler->Release();
        // Jobs a test left queued free their nodes here, while the queue still exists.
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        ShutdownJobQueues();
        DestroyJobQueues();
    }
    // Lets a test choose the moment of delivery and check the state before and after it.
    void RunMainThreadJobs() { GetBackgroundJobQueue()->ExecuteMainThreadJobs(); }

    RemoteConfigHandler* m_Handler = nullptr;
};
} // namespace

TEST_F(RemoteConfigHandlerTest, TheSameTextTwiceOnlyReportsTheSecondCompletionUnchanged)
{
    // Register takes a non-const pointer as user data, so the tag is a writable array and not a
    // string literal.
    static char tag[] = "connect";
    m_Handler->GetSectionList("connect").Register(&RecordSection, tag);
    m_Handler->GetFetchCompletedList().Register(&RecordCompleted);
    const char* text = R"({"connect":{"enabled":true}})";
    m_Handler->ApplyConfigText(text, true, true, 200);
    // Only the status differs. The hash covers the text alone, so the section list stays silent
    // while completion still reports 304.
    m_Handler->ApplyConfigText(text, true, true, 304);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"connect:connect present server", "completed 1 changed 200", "completed 1 same 304"}));
}

TEST_F(RemoteConfigHandlerTest, ListsAreToldWhetherTheirSectionIsPresentInNameOrder)
{
    static char tag[] = "list";
    // Registered in reverse order on purpose: the lists are kept in a sorted map, so "connect" is
    // called before "prefs" all the same.
    m_Handler->GetSectionList("prefs").Register(&RecordSection, tag);
    m_Handler->GetSectionList("connect").Register(&RecordSection, tag);
    // The response failed but the text was read, so it is applied without the server mark.
    m_Handler->ApplyConfigText(R"({"prefs":{"a":1}})", false, true, 0);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"list:connect absent", "list:prefs present"}));

    s_Steps.clear();
    // Valid JSON whose root is not an object holds no sections: the old table is emptied and both
    // lists hear "absent".
    m_Handler->ApplyConfigText("[1,2]", true, true, 200);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"list:connect absent server", "list:prefs absent server"}));
    Mutex::AutoUnlock lock(m_Handler->GetMutex());
    EXPECT_TRUE(m_Handler->GetSections().empty());
}

TEST_F(RemoteConfigHandlerTest, AFailedReadChangesNothing)
{
    m_Handler->GetFetchCompletedList().Register(&RecordCompleted);
    // The text itself would be usable; the false readSucceeded alone keeps it from being hashed or
    // applied.
    m_Handler->ApplyConfigText(R"({"connect":{}})", false, false, 500);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"completed 0 same 500"}));
    Mutex::AutoUnlock lock(m_Handler->GetMutex());
    EXPECT_TRUE(m_Handler->GetSections().empty());
}

TEST_F(RemoteConfigHandlerTest, ValuesAreTypedByTheirRange)
{
    // The numbers sit on either side of the type limits: 3000000000 is above the 32-bit maximum of
    // 2147483647, and 18446744073709551615 is the largest unsigned 64-bit value.
    m_Handler->ApplyConfigText(R"({"s":{"a":5,"b":3000000000,"c":18446744073709551615,"d":1.5,"e":true,"f":"x","g":[1,null],"h":null,)"
                               R"("i":-5,"j":-3000000000},"n":7,"s2":1,"s2":{"k":1}})",
                               true, true, 200);
    // Held to the end of the test, since section and members point into the table.
    Mutex::AutoUnlock lock(m_Handler->GetMutex());
    const ConfigTreeValue* section = FindObjectSection(m_Handler->GetSections(), "s");
    ASSERT_NE(section, nullptr);
    const auto& members = section->object;
    EXPECT_EQ(members.at("a").kind, ConfigTreeValue::kInt32);
    EXPECT_EQ(members.at("a").GetInt64(), 5);
    EXPECT_EQ(members.at("b").kind, ConfigTreeValue::kInt64);
    EXPECT_EQ(members.at("b").GetInt64(), 3000000000);
    EXPECT_EQ(members.at("c").kind, ConfigTreeValue::kUInt64);
    // Read from scalar directly, because GetInt64 would turn this value into -1.
    EXPECT_EQ(members.at("c").scalar, 18446744073709551615ull);
    EXPECT_EQ(members.at("d").kind, ConfigTreeValue::kDouble);
    EXPECT_EQ(members.at("d").GetDouble(), 1.5);
    EXPECT_EQ(members.at("e").kind, ConfigTreeValue::kBool);
    EXPECT_TRUE(members.at("e").GetBool());
    EXPECT_EQ(members.at("f").kind, ConfigTreeValue::kString);
    EXPECT_EQ(members.at("f").string, "x");
    ASSERT_EQ(members.at("g").kind, ConfigTreeValue::kArray);
    ASSERT_EQ(members.at("g").array.size(), 2u);
    EXPECT_EQ(members.at("g").array[1].kind, ConfigTreeValue::kNull);
    EXPECT_EQ(members.at("h").kind, ConfigTreeValue::kNull);
    EXPECT_EQ(members.at("i").GetInt64(), -5);
    EXPECT_EQ(members.at("j").kind, ConfigTreeValue::kInt64);
    EXPECT_EQ(members.at("j").GetInt64(), -3000000000);
    // "n" exists but holds 7, and a section that is not an object gives the same null as a missing
    // one.
    EXPECT_EQ(FindObjectSection(m_Handler->GetSections(), "n"), nullptr);
    EXPECT_EQ(FindObjectSection(m_Handler->GetSections(), "missing"), nullptr);
    // A later member of the same name wins.
    EXPECT_NE(FindObjectSection(m_Handler->GetSections(), "s2"), nullptr);
}

TEST_F(RemoteConfigHandlerTest, AttachingToAHeldSectionDeliversItOnceThroughAMainThreadJob)
{
    m_Handler->ApplyConfigText(R"({"prefs":{"a":1}})", true, true, 200);
    RemoteSettingsSubscription subscription("prefs", &CountDelivery, 1);
    subscription.Attach(m_Handler);
    // The second call finds a handler already set and returns; otherwise the section would be
    // delivered twice.
    subscription.Attach(m_Handler);
    // Attach sets the current value at once but only queues the delivery, so no step is recorded
    // yet.
    EXPECT_TRUE(s_Steps.empty());
    ASSERT_NE(subscription.GetCurrentValue(), nullptr);
    EXPECT_TRUE(subscription.GetLastUpdatedFromServer());
    RunMainThreadJobs();
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"delivered prefs"}));
    RunMainThreadJobs();
    EXPECT_EQ(s_Steps.size(), 1u);

    // The new number changes the hash, so the section is delivered again, this time with the
    // from-server flag cleared.
    m_Handler->ApplyConfigText(R"({"prefs":{"a":2}})", false, true, 200);
    RunMainThreadJobs();
    EXPECT_EQ(s_Steps.size(), 2u);
    EXPECT_FALSE(subscription.GetLastUpdatedFromServer());

    // An absent section clears the value and delivers nothing.
    m_Handler->ApplyConfigText(R"({"other":{}})", false, true, 200);
    RunMainThreadJobs();
    EXPECT_EQ(s_Steps.size(), 2u);
    EXPECT_EQ(subscription.GetCurrentValue(), nullptr);

    subscription.Detach();
    // A repeated Detach must not release the handler a second time, as the fixture still owns a
    // reference.
    subscription.Detach();
    EXPECT_EQ(subscription.GetHandler(), nullptr);
    EXPECT_EQ(m_Handler->GetSectionList("prefs").GetCount(), 0u);
}

TEST_F(RemoteConfigHandlerTest, OnlyTheDefaultKindJoinsTheFetchLists)
{
    RemoteSettingsSubscription configuration("cfg", &CountDelivery, 7);
    configuration.Attach(m_Handler);
    EXPECT_EQ(m_Handler->GetFetchStartedList().GetCount(), 0u);
    EXPECT_EQ(m_Handler->GetFetchCompletedList().GetCount(), 0u);

    RemoteSettingsSubscription settings(kRemoteSettingsSectionName, &DeliverRemoteSettingsUpdated, 0);
    settings.Attach(m_Handler);
    EXPECT_EQ(m_Handler->GetFetchStartedList().GetCount(), 1u);
    EXPECT_EQ(m_Handler->GetFetchCompletedList().GetCount(), 1u);
    // Even an empty object counts as changed here, because no text was applied before it. The
    // completion fields are set during the call, before any job runs.
    m_Handler->ApplyConfigText("{}", true, true, 304);
    EXPECT_EQ(settings.GetServerResponse(), 304);
    EXPECT_TRUE(settings.GetUpdatedFromServer());
    EXPECT_TRUE(settings.GetSettingsChanged());
    // This subscription is not on the completion list, so its flag keeps its initial false.
    EXPECT_FALSE(configuration.GetSettingsChanged());
    // Without the managed module the hooks are not found and not called.
    RunMainThreadJobs();
}

TEST_F(RemoteConfigHandlerTest, DestroyingAnAttachedConfigurationObjectDetachesItAndDropsItsPendingJob)
{
    m_Handler->ApplyConfigText(R"({"cfg":{"a":1}})", true, true, 200);
    auto* subscription = new RemoteSettingsSubscription("cfg", &CountDelivery, 3);
    // The section is already held, so this queues a job that is still waiting when the object is
    // destroyed.
    subscription->Attach(m_Handler);
    RemoteConfigSettings_Internal_Destroy(reinterpret_cast<intptr_t>(subscription));
    EXPECT_EQ(m_Handler->GetSectionList("cfg").GetCount(), 0u);
    // The job still runs, but its target was cleared by the destructor, so it only frees its node.
    RunMainThreadJobs();
    EXPECT_TRUE(s_Steps.empty());
}

TEST_F(RemoteConfigHandlerTest, TheRegistrationAfterAFullListLogsItsText)
{
    // Has to exist before the loop, as the message is logged while attaching.
    LogCapture log;
    std::vector<RemoteSettingsSubscription*> subscriptions;
    // One more than the 128 callbacks a list holds, so only the last registration fails.
    for (int i = 0; i < 129; ++i)
    {
        subscriptions.push_back(new RemoteSettingsSubscription("full", &CountDelivery, 1));
        subscriptions.back()->Attach(m_Handler);
    }
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    EXPECT_EQ(m_Handler->GetSectionList("full").GetCount(), 128u);
    for (RemoteSettingsSubscription* subscription : subscriptions)
        delete subscription;
}
