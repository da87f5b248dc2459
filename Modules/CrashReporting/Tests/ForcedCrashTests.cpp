/*
 * Checks that ForceCrash returns to its caller when it does not know the crash type, handing back
 * a managed ArgumentException that names the number.
 */
#include <gtest/gtest.h>

#include <string>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/CrashReporting/ForcedCrash.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
// The exception is a managed one: the runtime's class library makes it.
class ForcedCrashTest : public ::testing::Test
{
protected:
    void SetUp() override { managed::InitializeRuntime(); }
};

// The returned std::string is copied from the temporary core string before that one is destroyed.
std::string Utf8(ScriptingStringPtr text)
{
    return ScriptingStringToString(text).c_str();
}

TEST_F(ForcedCrashTest, AnUnknownTypeHandsBackAnArgumentException)
{
    ScriptingExceptionRef exception;
    ForceCrash(7, &exception);
    ASSERT_TRUE(exception);
    EXPECT_EQ(std::string(exception->GetClass()->GetFullName().c_str()), "System.ArgumentException");
    EXPECT_EQ(Utf8(exception->GetMessage().Get()), "Invalid crash type: 7");
    // A fresh reference, so the exception of the first call cannot pass for this one. The number
    // keeps its sign in the message.
    ScriptingExceptionRef negative;
    ForceCrash(-1, &negative);
    EXPECT_EQ(Utf8(negative->GetMessage().Get()), "Invalid crash type: -1");
}
} // namespace
