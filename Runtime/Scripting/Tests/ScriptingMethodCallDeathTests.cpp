/*
 * Fills an argument block to its limit and checks that one more AddInt ends the process when
 * assertions are compiled in.
 */
#include <gtest/gtest.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"

namespace
{
#if VELTO_ASSERTIONS
TEST(ScriptingMethodCallDeathTest, AThirteenthArgumentAssertsInDebugBuilds)
{
    ScriptingArguments arguments;
    for (int i = 0; i < kMaxScriptingArguments; ++i)
        arguments.AddInt(i);
    EXPECT_DEATH(arguments.AddInt(12), "");
}
#endif
} // namespace
