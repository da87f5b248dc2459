#include <gtest/gtest.h>

#include <cstdlib>

#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
// A second start after the shut-down cannot bring the engine's statics back:
// it answers false so the shell's failure path runs.
TEST(MonoManagerDeathTest, StartAfterShutdownFails)
{
    EXPECT_EXIT(
        {
            const bool first = StartScriptingRuntime("", "", 0, nullptr);
            ShutdownScriptingRuntime();
            const bool second = StartScriptingRuntime("", "", 0, nullptr);
            std::exit(first && !second && !managed::IsRuntimeInitialized() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
