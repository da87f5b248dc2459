/*
 * Fails assertions inside death-test child processes and matches what they print, once with the
 * default handler and once with a replaced uncaught-exception handler.
 */
#include <gtest/gtest.h>

#include "Host/iOS/Assertion.h"

namespace ios::test
{
namespace
{

TEST(AssertionHandlerDeathTest, TheDefaultHandlerLogsThenStopsTheProcess)
{
    // The expected text is a regular expression, so the plus in the file name is escaped.
    EXPECT_DEATH(AssertionHandler::Fail("createUI", "VeltoAppController+ViewHandling", 140, "_veltoView should be inited at this point"),
                 "Assertion failure in createUI, VeltoAppController\\+ViewHandling:140\n.*_veltoView should be inited at this point");
}

void LogName(const Exception& exception)
{
    fprintf(stderr, "handler saw %s: %s\n", exception.name.c_str(), exception.reason.c_str());
}

TEST(AssertionHandlerDeathTest, TheUncaughtExceptionHandlerSeesTheFailureBeforeTheEnd)
{
    // The override is made inside the statement, so only the child process gets it.
    EXPECT_DEATH(
        {
            Seam<ios::UncaughtExceptionServices>::ScopedOverride uncaughtExceptionServicesSeam(
                ios::UncaughtExceptionServices{.handle = &LogName});
            AssertionHandler::Fail("f", "file", 1, "bad UIInterfaceOrientation provided");
        },
        "handler saw InternalInconsistencyException: bad UIInterfaceOrientation provided");
}

} // namespace
} // namespace ios::test
