#include <gtest/gtest.h>

#include <unistd.h>

#include "Modules/IMGUI/GUI.bindings.h"
#include "Modules/IMGUI/GUIStyle.h"

namespace
{
// Without the built-in skin the GUI can draw nothing: asking for it stops
// the process with the engine's fatal error.
TEST(GUIDefaultSkinDeathTest, AMissingDefaultSkinIsFatal)
{
    EXPECT_EQ(GetDefaultSkin(), nullptr);
    // The log writes to standard output; the death test reads standard error.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            GUIUtility_Internal_GetDefaultSkin(0);
        },
        "Failed to find default skin in editor resources!");
}
} // namespace
