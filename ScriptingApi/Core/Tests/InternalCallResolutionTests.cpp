#include <gtest/gtest.h>

#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
// Every wrapper of the managed API finds its registered native function with
// the calling kinds it expects. It stays green as wrappers join: a missing
// registration or a mismatched signature fails it, naming the wrapper.
TEST(InternalCallResolutionTest, EveryWrapperOfTheManagedApiResolvesAgainstTheRegisteredBindings)
{
    apitest::EnsureScriptingApiTestEnvironment();
    core::string missing;
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
    EXPECT_GE(managed::GetInternalCallSlotCount(), 12u);
}
} // namespace
