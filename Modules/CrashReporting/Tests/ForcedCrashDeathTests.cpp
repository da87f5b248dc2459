#include <gtest/gtest.h>

#include "Modules/CrashReporting/ForcedCrash.h"

namespace
{
TEST(ForcedCrashDeathTest, EachKnownTypeEndsTheProcess)
{
    ScriptingExceptionRef exception;
    // The console line goes to standard output, which the death test does not
    // see; the fatal record reaches standard error.
    EXPECT_DEATH(ForceCrash(kForcedCrashAccessViolation, &exception), "");
    EXPECT_DEATH(ForceCrash(kForcedCrashFatalError, &exception), "");
    EXPECT_DEATH(ForceCrash(kForcedCrashAbort, &exception), "");
    EXPECT_DEATH(ForceCrash(kForcedCrashPureVirtualFunction, &exception), "");
}
} // namespace
