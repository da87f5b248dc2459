/*
 * Checks the assertion and uncaught-exception handlers in process by overriding their service
 * tables for the length of a test. The replacement assertion handler throws, which brings the
 * failure back to the test as a C++ exception it can inspect.
 */
#include <stdexcept>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"

namespace ios::test
{
namespace
{

struct AssertionRaised : std::runtime_error
{
    // The failure is copied, so the catch block does not depend on the handler's reference
    // outliving the unwinding.
    explicit AssertionRaised(const AssertionFailure& f) : std::runtime_error(f.text), failure(f) {}
    AssertionFailure failure;
};

void ThrowingHandler(const AssertionFailure& failure)
{
    throw AssertionRaised(failure);
}

TEST(AssertionHandlerTest, ATestHandlerReceivesFunctionFileLineAndText)
{
    Seam<ios::AssertionHandlerServices>::ScopedOverride assertionHandlerServicesSeam(
        ios::AssertionHandlerServices{.handle = &ThrowingHandler});
    try
    {
        AssertionHandler::Fail("-[DisplayManager Initialize]", "DisplayManager", 42, "[DisplayManager Initialize] called after creating handler");
        // Reached only if Fail comes back without throwing.
        FAIL() << "the handler throws";
    }
    catch (const AssertionRaised& raised)
    {
        EXPECT_EQ(raised.failure.function, "-[DisplayManager Initialize]");
        EXPECT_EQ(raised.failure.file, "DisplayManager");
        EXPECT_EQ(raised.failure.line, 42);
        EXPECT_EQ(raised.failure.text, "[DisplayManager Initialize] called after creating handler");
    }
    assertionHandlerServicesSeam->handle = nullptr;
    EXPECT_EQ(AssertionHandler::GetHandler(), nullptr);
}

TEST(UncaughtExceptionHandlerTest, GetAnswersWhatSetStored)
{
    // A lambda without captures converts to a function pointer, which can be compared below.
    UncaughtExceptionHandler handler = [](const Exception&) {};
    Seam<ios::UncaughtExceptionServices>::ScopedOverride uncaughtExceptionServicesSeam(ios::UncaughtExceptionServices{.handle = handler});
    EXPECT_EQ(GetUncaughtExceptionHandler(), handler);
}

} // namespace
} // namespace ios::test
