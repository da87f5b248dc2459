/*
 * Checks that ForceCrash, given a type number it does not know, returns to its caller with a
 * managed ArgumentException in the out parameter instead of crashing. The number must appear in
 * the message with its sign kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Export/ForcedCrash.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace
{
using ForcedCrashTest = scriptingtest::ScriptingTest;

TEST_F(ForcedCrashTest, AnUnknownTypeHandsBackAnArgumentException)
{
    ScriptingExceptionRef exception;
    ForceCrash(7, &exception);
    ASSERT_TRUE(exception);
    EXPECT_EQ(std::string(exception->GetClass()->GetFullName().c_str()), "System.ArgumentException");
    EXPECT_EQ(scriptingtest::Utf8(exception->GetMessage().Get()), "Invalid crash type: 7");
    ScriptingExceptionRef negative;
    ForceCrash(-1, &negative);
    EXPECT_EQ(scriptingtest::Utf8(negative->GetMessage().Get()), "Invalid crash type: -1");
}
} // namespace
