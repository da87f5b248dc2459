/*
 * Checks how an InternalCallSlot finds the native function registered for its text, and what a
 * call does when none fits. The slots at namespace scope carry full signatures and are shared by
 * the tests, while the fixture registers functions under bare names before each test and removes
 * them after it. A slot can be resolved by calling it or by one pass over the listed slots.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Tests/TestClasses.h"

using namespace managed;

namespace managedtest
{

namespace
{
int32_t NativeGetHealth(TestPlayer* player)
{
    // The added 1000 proves that this function ran and read the object it was given.
    return player->m_Health + 1000;
}
void NativeGetPosition(TestPlayer*, TestVector* result)
{
    *result = TestVector{1, 2, 3};
}
// The parameter matches its slot but the result does not: float here, int32_t in s_WrongKinds.
float NativeWrongKinds(TestPlayer*)
{
    return 0;
}
// The results 7 here and 8 in NativeByName tell which of two registrations a lookup picked.
int32_t NativeExact()
{
    return 7;
}
int32_t NativeByName()
{
    return 8;
}

InternalCallSlot<int32_t(TestPlayer*)> s_GetHealth("ManagedTests.Player::GetHealth(ManagedTests.Player)");
InternalCallSlot<void(TestPlayer*, TestVector*)>
    s_GetPosition("ManagedTests.Player::GetPosition_Injected(ManagedTests.Player,ManagedTests.Vector&)");
InternalCallSlot<int32_t(TestPlayer*)> s_WrongKinds("ManagedTests.Player::WrongKinds(ManagedTests.Player)");
// No test registers this name, and the resolving pass at the end counts on it staying unresolved.
InternalCallSlot<int32_t()> s_Missing("ManagedTests.Player::Missing()");
} // namespace

class InternalCallTest : public ManagedTest
{
protected:
    void SetUp() override
    {
        ManagedTest::SetUp();
        AddInternalCall("ManagedTests.Player::GetHealth", &NativeGetHealth);
        AddInternalCall("ManagedTests.Player::GetPosition_Injected", &NativeGetPosition);
        AddInternalCall("ManagedTests.Player::WrongKinds", &NativeWrongKinds);
    }
    void TearDown() override
    {
        RemoveInternalCall("ManagedTests.Player::GetHealth");
        RemoveInternalCall("ManagedTests.Player::GetPosition_Injected");
        RemoveInternalCall("ManagedTests.Player::WrongKinds");
        ManagedTest::TearDown();
    }
};

TEST_F(InternalCallTest, KindsDescribeTheCallingShape)
{
    // The text gives the result's kind first and then the parameters' kinds in parentheses, so
    // int32_t(TestPlayer*) becomes i4(p).
    EXPECT_STREQ("i4(p)", s_GetHealth.GetKinds());
    EXPECT_STREQ("v(p,p)", s_GetPosition.GetKinds());
    EXPECT_STREQ("r8(b,c,u1,i8,r4,i4)", InternalCallKinds<double(bool, char16_t, uint8_t, int64_t, float, TestColor)>::Get().c_str());
    // A struct returned by value has a kind of its own, while int32_t& counts as p, just like a
    // pointer.
    EXPECT_STREQ("s12(p,p)", InternalCallKinds<TestVector(TestPlayer*, int32_t&)>::Get().c_str());
}

TEST_F(InternalCallTest, ResolvesByTheNameBeforeTheParenthesis)
{
    Ref<TestPlayer> player = New<TestPlayer>();
    player->m_Health = 5;
    EXPECT_EQ(1005, s_GetHealth(player.Get()));
    EXPECT_TRUE(s_GetHealth.IsResolved());
    TestVector position{};
    s_GetPosition(player.Get(), &position);
    EXPECT_EQ(3.0f, position.z);
}

TEST_F(InternalCallTest, ResolvesByExactTextFirst)
{
    // Both registrations could serve the text "ManagedTests.Player::Exact()". The one that matches
    // it whole wins, so the call gives 7 and not 8.
    AddInternalCall("ManagedTests.Player::Exact()", &NativeExact);
    AddInternalCall("ManagedTests.Player::Exact", &NativeByName);
    InternalCallSlot<int32_t()> exact("ManagedTests.Player::Exact()");
    EXPECT_EQ(7, exact());
    InternalCallEntry entry;
    // Nothing is registered under this full text, so the part before the parenthesis decides and
    // leads to NativeByName.
    EXPECT_TRUE(FindInternalCall("ManagedTests.Player::Exact(System.Int32)", &entry));
    EXPECT_EQ(reinterpret_cast<const void*>(&NativeByName), entry.function);
    // The name must match to its end; a mere prefix of a registered name finds nothing.
    EXPECT_FALSE(FindInternalCall("ManagedTests.Player::Exac", &entry));
    // TearDown does not know these two names, so the test takes them back itself.
    RemoveInternalCall("ManagedTests.Player::Exact()");
    RemoveInternalCall("ManagedTests.Player::Exact");
}

TEST_F(InternalCallTest, MissingFunctionRaisesWithTheAskedForTextOnEveryCall)
{
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_EQ("System.MissingMethodException: ManagedTests.Player::Missing()", CatchManaged([] { s_Missing(); }));
        EXPECT_FALSE(s_Missing.IsResolved()) << "a miss is not cached";
    }
    // Registered later, the function is found on the next call.
    InternalCallSlot<int32_t()> later("ManagedTests.Player::Later()");
    EXPECT_EQ("System.MissingMethodException: ManagedTests.Player::Later()", CatchManaged([&] { later(); }));
    AddInternalCall("ManagedTests.Player::Later", &NativeExact);
    EXPECT_EQ(7, later());
    RemoveInternalCall("ManagedTests.Player::Later");
}

TEST_F(InternalCallTest, FunctionOfOtherKindsRaisesAsMissing)
{
    Ref<TestPlayer> player = New<TestPlayer>();
    // The name is found, but calling a float function through an int32_t signature would be
    // undefined, so the slot reports it as missing. The second round shows that the refusal is
    // repeated.
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ("System.MissingMethodException: ManagedTests.Player::WrongKinds(ManagedTests.Player)",
                  CatchManaged([&] { s_WrongKinds(player.Get()); }));
}

TEST_F(InternalCallTest, EverySlotIsListedForOneResolvingPass)
{
    // A lower bound, since other code in the same program may declare slots too.
    EXPECT_GE(GetInternalCallSlotCount(), 4u);
    core::string missing;
    size_t unresolved = ResolveAllInternalCalls(&missing);
    // The two are s_Missing, which has no function, and s_WrongKinds, whose function has other
    // kinds.
    EXPECT_EQ(2u, unresolved);
    EXPECT_NE(nullptr, std::strstr(missing.c_str(), "ManagedTests.Player::Missing()\n"));
    EXPECT_NE(nullptr, std::strstr(missing.c_str(), "ManagedTests.Player::WrongKinds(ManagedTests.Player)\n"));
    EXPECT_TRUE(s_GetPosition.IsResolved());
}

} // namespace managedtest
