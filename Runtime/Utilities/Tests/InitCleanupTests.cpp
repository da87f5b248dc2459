/*
 * Checks that start-up callbacks run in ascending order and clean-up callbacks in the reverse of
 * it. The callbacks append "+name" or "-name" to one global log, and each test compares that log
 * with the exact sequence. Most tests use the fixture's own list and records, while the last three
 * work on the process-wide list and have to leave it as they found it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Utilities/InitCleanup.h"

namespace
{
// Shared by the fixture tests and the process-list test, so it is cleared before each sequence
// that gets compared.
std::vector<std::string> g_Events;

// The user data of each record is its one-letter name.
void Init(void* userData)
{
    g_Events.push_back(std::string("+") + static_cast<const char*>(userData));
}
void Cleanup(void* userData)
{
    g_Events.push_back(std::string("-") + static_cast<const char*>(userData));
}

// Google Test builds a new fixture for each test, so the records and the list start out fresh. The
// log is global and needs SetUp to empty it.
class InitCleanupTest : public testing::Test
{
protected:
    void SetUp() override { g_Events.clear(); }

    // Records in one array: equal orders run in the array's (address) order.
    InitCleanupRegistration m_Records[8] = {};
    // Declared after the records, so it is destroyed before the records it links.
    InitCleanupList m_List;
    const char* m_Names[8] = {"a", "b", "c", "d", "e", "f", "g", "h"};

    // Registers the record at this index under the matching letter. A false flag passes a null
    // callback. The const_cast is needed because user data is a plain void*; the callbacks just
    // read it.
    void Add(int index, int32_t order, bool withInit = true, bool withCleanup = true)
    {
        m_List.Register(m_Records[index], withInit ? &Init : nullptr, withCleanup ? &Cleanup : nullptr, order,
                        const_cast<char*>(m_Names[index]));
    }
};
} // namespace

TEST_F(InitCleanupTest, InitializeAscendingThenCleanupInExactReverse)
{
    // Registered out of order; equal orders 0 (a, c, f) must come by address.
    Add(5, 0);
    // Sorted by order this gives e at -10, b at -1, then a, c and f at 0, and d at 5.
    Add(3, 5);
    Add(0, 0);
    Add(4, -10);
    Add(2, 0);
    Add(1, -1);

    m_List.RunInitialize();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"+e", "+b", "+a", "+c", "+f", "+d"}));

    g_Events.clear();
    m_List.RunCleanup();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"-d", "-f", "-c", "-a", "-b", "-e"}));
}

TEST_F(InitCleanupTest, SecondInitializePassCallsOnlyNewRecords)
{
    Add(0, 0);
    Add(1, 1);
    m_List.RunInitialize();

    g_Events.clear();
    // c sorts ahead of the records already initialised and d shares order 1 with b. The second
    // pass must call both and leave a and b alone.
    Add(2, -5);
    Add(3, 1);
    m_List.RunInitialize();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"+c", "+d"}));

    g_Events.clear();
    m_List.RunCleanup();
    // Clean-up reverses the list order, not the order of the calls. The calls ran a, b, c, d, yet
    // c goes last because its order is -5.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"-d", "-b", "-a", "-c"}));

    // Clean-up cleared the flags: a new start-up initialises everything again.
    g_Events.clear();
    m_List.RunInitialize();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"+c", "+a", "+b", "+d"}));
    m_List.RunCleanup();
}

TEST_F(InitCleanupTest, MissingCallbacksAndRecordsNotInitialised)
{
    // A record without an init callback still counts as initialised once the pass has reached it,
    // so its clean-up runs.
    Add(0, 0, /*withInit*/ false, /*withCleanup*/ true);
    Add(1, 1, /*withInit*/ true, /*withCleanup*/ false);
    m_List.RunInitialize();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"+b"}));

    // Registered after the pass: never initialised, so not cleaned up either.
    Add(2, 2);
    g_Events.clear();
    m_List.RunCleanup();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"-a"}));
}

TEST_F(InitCleanupTest, UnregisteredRecordsAreNotCalled)
{
    Add(0, 0);
    Add(1, 0);
    Add(2, 0);
    m_List.Unregister(m_Records[1]);
    EXPECT_FALSE(m_List.Contains(m_Records[1]));
    m_List.Unregister(m_Records[1]); // not linked: nothing happens
    m_List.Unregister(m_Records[7]);

    m_List.RunInitialize();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"+a", "+c"}));

    // Removed after it was initialised, so its clean-up is never called. Whoever unregisters early
    // gives that call up.
    m_List.Unregister(m_Records[0]);
    g_Events.clear();
    m_List.RunCleanup();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"-c"}));
}

TEST_F(InitCleanupTest, RegisteringARecordTwiceLinksItOnce)
{
    Add(0, 3);
    // The second call moves the record from order 3 to 1. Had the old order stayed, b at 2 would
    // have run first.
    Add(0, 1);
    Add(1, 2);
    m_List.RunInitialize();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"+a", "+b"}));
    m_List.RunCleanup();
}

namespace
{
// Callbacks receive nothing but their user data, so they reach the list under test through this
// pointer.
InitCleanupList* g_List = nullptr;
InitCleanupRegistration g_Late = {};
InitCleanupRegistration g_SelfRemoving = {};

void InitRegistersLate(void* userData)
{
    Init(userData);
    // Order -100 lies before the record now running, so a pass that only walked forward would miss
    // it.
    g_List->Register(g_Late, &Init, &Cleanup, -100, const_cast<char*>("late"));
}
void InitUnregistersItself(void* userData)
{
    Init(userData);
    // Unlinks the record whose callback is still running, so the pass cannot rely on that record's
    // link to go on.
    g_List->Unregister(g_SelfRemoving);
}
} // namespace

TEST_F(InitCleanupTest, CallbacksMayRegisterAndUnregisterDuringThePass)
{
    g_List = &m_List;
    Add(0, 0);
    m_List.Register(m_Records[1], &InitRegistersLate, &Cleanup, 1, const_cast<char*>("b"));
    m_List.Register(g_SelfRemoving, &InitUnregistersItself, &Cleanup, 2, const_cast<char*>("s"));
    Add(3, 3);

    m_List.RunInitialize();
    // "late" runs straight after b, in the same pass, although its order is the lowest. d shows
    // that the pass goes on after s has removed itself.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"+a", "+b", "+late", "+s", "+d"}));

    g_Events.clear();
    m_List.RunCleanup();
    // s is no longer linked and gets no clean-up, while "late" comes last because of its order.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"-d", "-b", "-a", "-late"}));
    // g_Late is a global and outlives the fixture's list, so it is unlinked before that list goes.
    // g_SelfRemoving has already removed itself.
    m_List.Unregister(g_Late);
    g_List = nullptr;
}

TEST(InitCleanup, AutoRegistrationLinksIntoTheProcessListUntilDestroyed)
{
    // Static, so the record outlives the registration object that links it.
    static InitCleanupRegistration record;
    {
        InitCleanupAutoRegistration registration(record, &Init, &Cleanup, 0);
        EXPECT_TRUE(GetInitCleanupList().Contains(record));
        EXPECT_EQ(record.init, &Init);
        // Registering does not run the callback; that waits for an initialize pass.
        EXPECT_FALSE(record.done);
    }
    EXPECT_FALSE(GetInitCleanupList().Contains(record));
}

TEST(InitCleanup, ProcessListPassesRunRegisteredRecords)
{
    g_Events.clear();
    InitCleanupList saved;
    // Moves whatever the process has registered into a local list, so the passes below call just
    // the two test records.
    saved.Swap(GetInitCleanupList());

    static InitCleanupRegistration first;
    static InitCleanupRegistration second;
    // Registered in the opposite of their running order, so the log proves that the order value
    // decides.
    RegisterInitCleanupCallbacks(second, &Init, &Cleanup, 1, const_cast<char*>("2"));
    RegisterInitCleanupCallbacks(first, &Init, &Cleanup, 0, const_cast<char*>("1"));
    RunInitializeCallbacks();
    RunCleanupCallbacks();
    // Both records leave before the lists are swapped back, so neither the process list nor the
    // local one keeps a link to them.
    UnregisterInitCleanupCallbacks(first);
    UnregisterInitCleanupCallbacks(second);

    saved.Swap(GetInitCleanupList());
    EXPECT_EQ(g_Events, (std::vector<std::string>{"+1", "+2", "-2", "-1"}));
}

// The lookup builds the record's name from __LINE__, so it must stay on the line of the macro; on
// a line of its own it would name a variable that does not exist.
TEST(InitCleanup, MacroRegistersAStaticRecord)
{
    // The macro names its record after the line it is on.
    // clang-format off
    REGISTER_INIT_CLEANUP(&Init, &Cleanup, 7); InitCleanupRegistration& record = VELTO_INIT_CLEANUP_CONCAT(s_InitCleanupRecord, __LINE__);
    // clang-format on
    EXPECT_TRUE(GetInitCleanupList().Contains(record));
    // Reads the static record itself, to show that the macro's arguments reached it.
    EXPECT_EQ(record.order, 7);
    EXPECT_EQ(record.cleanup, &Cleanup);
}
