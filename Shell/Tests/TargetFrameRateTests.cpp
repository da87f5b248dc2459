#include <gtest/gtest.h>

#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/Scripting/Application.bindings.h"
#include "Shell/DisplayLinkRate.h"

namespace
{
TEST(TargetFrameRateTest, AStoredZeroReadsZeroWhileTheDisplayRunsAtThirty)
{
    const int32_t previous = GetTargetFrameRate();
    Application_set_targetFrameRate(0);
    EXPECT_EQ(Application_get_targetFrameRate(), 0);
    EXPECT_EQ(VeltoTargetFrameRate(), 30);
    EXPECT_EQ(ComputeDisplayLinkRate(0, VeltoTargetFrameRate(), 60, 2).preferredFramesPerSecond, 30);
    EXPECT_EQ(ComputeDisplayLinkRate(0, VeltoTargetFrameRate(), 24, 2).preferredFramesPerSecond, 24) << "the screen's maximum when lower";
    Application_set_targetFrameRate(previous);
}
} // namespace
