/*
 * Checks CallbackArray and ChainedCallbackArray: the order of calls, how entries are matched and
 * removed, and what happens when callbacks change the array while it is being invoked. Callbacks
 * append their name and argument to g_Calls, and the tests compare that list with the expected
 * sequence. Those that change the array reach it through g_Array, which the fixture points at its
 * own m_Array.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/CallbackArray.h"

namespace
{
// Calls are recorded as text, e.g. "A5" for callback A invoked with 5.
std::vector<std::string> g_Calls;

using IntArray = CallbackArray<void(int)>;
// The callbacks are plain functions and can't capture the fixture's array, so they find it here.
// It is null outside a fixture test.
IntArray* g_Array = nullptr;
// Zero in an outer pass and one inside the nested pass started by InvokeAgainOnce.
int g_Depth = 0;

void Record(const char* name, int value)
{
    g_Calls.push_back(name + std::to_string(value));
}

void CallA(int value)
{
    Record("A", value);
}
void CallB(int value)
{
    Record("B", value);
}
void CallC(int value)
{
    Record("C", value);
}
void CallD(int value)
{
    Record("D", value);
}
// userData has to point to a terminated string, which is used as the recorded name.
void CallWithUserData(void* userData, int value)
{
    Record(static_cast<const char*>(userData), value);
}
void UnregisterSelf(int value)
{
    Record("S", value);
    g_Array->Unregister(&UnregisterSelf);
}
void UnregisterC(int value)
{
    Record("U", value);
    g_Array->Unregister(&CallC);
}
// The check keeps a repeated pass from adding CallD a second time, since the array accepts
// duplicates.
void RegisterD(int value)
{
    Record("R", value);
    if (!g_Array->IsRegistered(&CallD))
        g_Array->Register(&CallD);
}

class CallbackArrayTest : public testing::Test
{
protected:
    // Each test gets a new fixture and so a new m_Array, but the globals outlive it and have to be
    // reset.
    void SetUp() override
    {
        g_Calls.clear();
        g_Array = &m_Array;
        g_Depth = 0;
    }
    void TearDown() override { g_Array = nullptr; }

    IntArray m_Array;
};
} // namespace

TEST_F(CallbackArrayTest, InvokesInRegistrationOrderPassingUserDataFirst)
{
    char name[] = "W";
    EXPECT_TRUE(m_Array.Register(&CallA));
    EXPECT_TRUE(m_Array.Register(nullptr, &CallWithUserData, name));
    EXPECT_TRUE(m_Array.RegisterEither(&CallB, &CallWithUserData, name)); // plain form wins when both are given
    m_Array.Invoke(7);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A7", "W7", "B7"}));
    EXPECT_EQ(m_Array.GetCount(), 3u);
    EXPECT_FALSE(m_Array.IsInvoking());
}

TEST_F(CallbackArrayTest, FullArrayLogsAndDropsTheRegistration)
{
    // Only the addresses matter here: each gives an entry its own user data, so one entry can be
    // found or removed by itself. The array is never invoked in this test.
    static char slots[IntArray::kMaxCallback + 1];
    for (uint32_t i = 0; i < IntArray::kMaxCallback; ++i)
        ASSERT_TRUE(m_Array.Register(&CallWithUserData, &slots[i]));

    {
        LogCapture log;
        EXPECT_FALSE(m_Array.Register(&CallA));
        EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    }
    // The refused registration must leave the full array as it was, with its last entry still in
    // place.
    EXPECT_EQ(m_Array.GetCount(), IntArray::kMaxCallback);
    EXPECT_FALSE(m_Array.IsRegistered(&CallA));
    EXPECT_TRUE(m_Array.IsRegistered(&CallWithUserData, &slots[IntArray::kMaxCallback - 1]));

    // Freeing one slot makes room again.
    m_Array.Unregister(&CallWithUserData, &slots[0]);
    EXPECT_TRUE(m_Array.Register(&CallA));
    EXPECT_EQ(m_Array.GetCount(), IntArray::kMaxCallback);
}

TEST_F(CallbackArrayTest, DuplicatesAreKeptAndUnregisteredOneAtATime)
{
    EXPECT_TRUE(m_Array.Register(&CallA));
    EXPECT_TRUE(m_Array.Register(&CallA));
    m_Array.Invoke(1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A1", "A1"}));

    // One call removes one of the two equal entries, so CallA is still registered until the second
    // call.
    m_Array.Unregister(&CallA);
    EXPECT_EQ(m_Array.GetCount(), 1u);
    EXPECT_TRUE(m_Array.IsRegistered(&CallA));
    m_Array.Unregister(&CallA);
    EXPECT_EQ(m_Array.GetCount(), 0u);
    EXPECT_FALSE(m_Array.IsRegistered(&CallA));

    // With neither form of function given there is nothing to call, and the registration is
    // refused.
    EXPECT_FALSE(m_Array.Register(nullptr, nullptr, nullptr));
    EXPECT_EQ(m_Array.GetCount(), 0u);
}

TEST_F(CallbackArrayTest, UnregisterMatchesFunctionAndUserDataAndKeepsOrder)
{
    char first[] = "X";
    char second[] = "Y";
    m_Array.Register(&CallWithUserData, first);
    m_Array.Register(&CallA);
    m_Array.Register(&CallWithUserData, second);
    m_Array.Register(&CallB);

    m_Array.Unregister(&CallWithUserData, nullptr); // no entry has null user data
    m_Array.Unregister(&CallB, first);              // user data differs
    EXPECT_EQ(m_Array.GetCount(), 4u);

    // Both entries share a function, so the user data alone decides which goes. The remaining
    // three keep their order.
    m_Array.Unregister(&CallWithUserData, first);
    EXPECT_FALSE(m_Array.IsRegistered(&CallWithUserData, first));
    EXPECT_TRUE(m_Array.IsRegistered(&CallWithUserData, second));
    m_Array.Invoke(2);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A2", "Y2", "B2"}));
}

TEST_F(CallbackArrayTest, CallbackUnregisteringItselfIsRemovedAfterThePass)
{
    m_Array.Register(&CallA);
    m_Array.Register(&UnregisterSelf);
    m_Array.Register(&CallB);

    // CallB must still run after the entry before it has removed itself; closing the gap at once
    // could make the pass step over it.
    m_Array.Invoke(1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A1", "S1", "B1"}));
    EXPECT_EQ(m_Array.GetCount(), 2u);
    EXPECT_FALSE(m_Array.IsRegistered(&UnregisterSelf));

    g_Calls.clear();
    m_Array.Invoke(2);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A2", "B2"}));
}

TEST_F(CallbackArrayTest, LaterEntryUnregisteredDuringInvokeIsNotCalled)
{
    m_Array.Register(&UnregisterC);
    m_Array.Register(&CallB);
    m_Array.Register(&CallC);
    m_Array.Register(&CallD);

    // CallC is removed before the pass reaches it. It must be skipped without also losing CallD
    // behind it.
    m_Array.Invoke(3);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"U3", "B3", "D3"}));
    EXPECT_EQ(m_Array.GetCount(), 3u);

    g_Calls.clear();
    m_Array.Invoke(4);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"U4", "B4", "D4"}));
}

TEST_F(CallbackArrayTest, EntryRegisteredDuringInvokeIsCalledInTheSamePass)
{
    m_Array.Register(&RegisterD);
    m_Array.Register(&CallB);

    // CallD is appended while the first entry runs, so the pass has to notice entries added after
    // it began.
    m_Array.Invoke(5);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"R5", "B5", "D5"}));
    EXPECT_EQ(m_Array.GetCount(), 3u);
}

namespace
{
void InvokeAgainOnce(int value)
{
    Record("N", value);
    // The depth check ends the recursion: the nested pass enters this function again but doesn't
    // start a third one.
    if (g_Depth == 0)
    {
        ++g_Depth;
        g_Array->Invoke(value + 10);
        --g_Depth;
    }
}
void UnregisterSelfWhenNested(int value)
{
    Record("S", value);
    if (g_Depth > 0)
        g_Array->Unregister(&UnregisterSelfWhenNested);
}
} // namespace

// An entry before the running one removed by a nested pass of the same array
// must not make the outer pass skip the entries after it.
TEST_F(CallbackArrayTest, NestedInvokeDoesNotShiftEntriesUnderTheOuterPass)
{
    m_Array.Register(&UnregisterSelfWhenNested);
    m_Array.Register(&InvokeAgainOnce);
    m_Array.Register(&CallC);
    m_Array.Register(&CallD);

    // The outer pass records S1 and N1, then the nested pass with 11 runs all four entries and S
    // removes itself. If the entries moved up at once, the outer pass, standing at index 1, would
    // go on at index 2, now CallD, and C1 would be missing.
    m_Array.Invoke(1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"S1", "N1", "S11", "N11", "C11", "D11", "C1", "D1"}));
    EXPECT_EQ(m_Array.GetCount(), 3u);
    EXPECT_FALSE(m_Array.IsInvoking());
}

namespace
{
int AddOne(int value)
{
    return value + 1;
}
int Multiply(void* userData, int value)
{
    return value * *static_cast<int*>(userData);
}
int SubtractThree(int value)
{
    return value - 3;
}
} // namespace

TEST(ChainedCallbackArray, EachCallbackReceivesThePreviousResult)
{
    ChainedCallbackArray<int> chain;
    // With no callbacks the argument comes back unchanged.
    EXPECT_EQ(chain.Invoke(5), 5);

    int factor = 2;
    chain.Register(&AddOne);
    chain.Register(&Multiply, &factor);
    chain.Register(&SubtractThree);
    EXPECT_EQ(chain.Invoke(5), 9); // (5 + 1) * 2 - 3

    chain.Unregister(&Multiply, &factor);
    // Without the multiplication the chain gives (5 + 1) - 3.
    EXPECT_EQ(chain.Invoke(5), 3);
}

TEST(CallbackArray, CallbacksWithoutArguments)
{
    static int calls = 0;
    // Covers both function forms with an empty argument list. Lambdas that capture nothing convert
    // to function pointers; the first can still reach calls because it is static. One call of each
    // adds 1 and 10.
    CallbackArray<void()> array;
    array.Register([] { ++calls; });
    array.Register([](void* userData) { *static_cast<int*>(userData) += 10; }, &calls);
    array.Invoke();
    EXPECT_EQ(calls, 11);
}
