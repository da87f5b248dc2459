#include <gtest/gtest.h>

#include "Runtime/Misc/FrameState.h"

namespace
{
// Nothing else in this executable writes these values; the test below puts
// back what it changes.
TEST(FrameState, DefaultsAndPresentDecision)
{
    EXPECT_FALSE(GetCachedWorldPlayingFlag());
    EXPECT_TRUE(IsInitialPresentPending());
    EXPECT_TRUE(IsPresentPending());
    EXPECT_TRUE(IsFrameRenderingEnabled());
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);

    // The first frame is presented even when the device does not ask; later
    // frames only when asked.
    EXPECT_TRUE(ShouldPresentAfterFrame(0));
    EXPECT_FALSE(IsInitialPresentPending());
    EXPECT_FALSE(ShouldPresentAfterFrame(0));
    EXPECT_TRUE(ShouldPresentAfterFrame(1));
    EXPECT_FALSE(ShouldPresentAfterFrame(2));
    SetInitialPresentPending(true);
}

TEST(FrameState, SettersStoreTheValues)
{
    CacheWorldPlayingFlag(true);
    SetPresentPending(false);
    SetFrameRenderingEnabled(false);
    SetTargetFrameRateValue(60);
    SetPlayerPauseState(kPlayerPausedByApplication);
    EXPECT_TRUE(GetCachedWorldPlayingFlag());
    EXPECT_FALSE(IsPresentPending());
    EXPECT_FALSE(IsFrameRenderingEnabled());
    EXPECT_EQ(GetTargetFrameRate(), 60);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedByApplication);

    CacheWorldPlayingFlag(false);
    SetPresentPending(true);
    SetFrameRenderingEnabled(true);
    SetTargetFrameRateValue(-1);
    SetPlayerPauseState(kPlayerRunning);
}
} // namespace
