/*
 * Checks when a display link fires by turning the main run loop on a clock of 60 ticks a second
 * and recording the calls. Links are added in the common modes while the loop runs in the default
 * mode. A link is invalidated before the locals its callback writes to go away. The tests cover
 * the rate, pausing, the lifetime of the callback and the times seen within a call.
 */
#include <memory>

#include "Host/iOS/DisplayLink.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"

namespace ios::test
{
namespace
{

using DisplayLinkTest = PlatformTest;

// The ticks (indices) at which a link with this rate fires during the first 12 ticks.
std::vector<int64_t> FiredTicks(int preferredFramesPerSecond, bool paused = false)
{
    std::vector<int64_t> ticks;
    Ref<DisplayLink> link = MakeRef<DisplayLink>([&](DisplayLink& l) { ticks.push_back(Clock::Main().TickIndexAt(l.Timestamp())); });
    link->SetPreferredFramesPerSecond(preferredFramesPerSecond);
    link->SetPaused(paused);
    link->AddToRunLoop(RunLoop::Main(), kCommonRunLoopModes);
    const double start = Clock::Main().Now();
    // The allowance of 1e-9 absorbs rounding, so that a clock standing at tick 12 ends the loop
    // instead of turning it once more.
    while (Clock::Main().Now() < start + 12.0 / 60.0 - 1e-9)
        RunLoop::Main().RunOnce(kDefaultRunLoopMode, kDistantFuture);
    link->Invalidate();
    return ticks;
}

TEST_F(DisplayLinkTest, RateFollowsThePreferenceClampedByTheScreen)
{
    // This call has to come first: the recorded ticks are absolute and the clock runs on between
    // calls, so only here do they start from 1. At 30 a second the link fires every 60 / 30 = 2
    // ticks. The later checks compare counts only.
    EXPECT_EQ(FiredTicks(30), (std::vector<int64_t>{1, 3, 5, 7, 9, 11}));
    EXPECT_EQ(FiredTicks(60).size(), 12u);
    EXPECT_EQ(FiredTicks(120).size(), 12u);
    EXPECT_EQ(FiredTicks(0).size(), 12u);
    EXPECT_EQ(FiredTicks(40).size(), 12u) << "60 / 40 truncates to every tick";
    // 60 / 20 gives one firing in three ticks, so 12 ticks hold 4.
    EXPECT_EQ(FiredTicks(20).size(), 4u);
    EXPECT_TRUE(FiredTicks(60, true).empty());
}

TEST_F(DisplayLinkTest, PausingAroundTheWorkKeepsTheRateAndQueuesNoTicks)
{
    std::vector<double> fired;
    Ref<DisplayLink> link = MakeRef<DisplayLink>([&](DisplayLink& l) {
        // Pausing and resuming inside the callback must not restart the interval, which stays at
        // two ticks.
        l.SetPaused(true);
        fired.push_back(l.Timestamp());
        l.SetPaused(false);
    });
    link->SetPreferredFramesPerSecond(30);
    link->AddToRunLoop(RunLoop::Main(), kCommonRunLoopModes);
    while (fired.size() < 3)
        RunLoop::Main().RunOnce(kDefaultRunLoopMode, kDistantFuture);
    EXPECT_DOUBLE_EQ(fired[1] - fired[0], 2.0 / 60.0);
    EXPECT_DOUBLE_EQ(fired[2] - fired[1], 2.0 / 60.0);

    link->SetPaused(true);
    Clock::Main().AdvanceTo(Clock::Main().Now() + 1.0);
    link->SetPaused(false);
    const size_t before = fired.size();
    // The limit of 0.0 has already passed, so this turn does not wait for the next tick. At 30 a
    // second the paused second would have held 30 firings, and none of them is made up for.
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(fired.size(), before) << "nothing was queued while paused";
    while (fired.size() == before)
        RunLoop::Main().RunOnce(kDefaultRunLoopMode, kDistantFuture);
    EXPECT_EQ(fired.size(), before + 1);
    link->Invalidate();
    EXPECT_FALSE(link->IsValid());
    EXPECT_EQ(link->NextFireTime(), kDistantFuture);
}

// Set when the target holding it is destroyed.
struct TargetLifetime
{
    explicit TargetLifetime(bool* flag) : destroyed(flag) {}
    // A copy would set the flag when it died, even with the original still alive.
    TargetLifetime(const TargetLifetime&) = delete;
    ~TargetLifetime() { *destroyed = true; }
    bool* destroyed;
};

TEST_F(DisplayLinkTest, ATargetThatInvalidatesItsLinkLivesUntilItsOutermostCallReturns)
{
    for (bool nested : {false, true})
    {
        bool destroyed = false;
        bool aliveAfterInvalidate = false;
        bool aliveAfterNestedCall = false;
        int calls = 0;
        Ref<DisplayLink> link;
        {
            // The callback captures this pointer by value and holds the only reference once the
            // block closes. The flag therefore turns true exactly when the callback itself is
            // destroyed.
            auto lifetime = std::make_shared<TargetLifetime>(&destroyed);
            link = MakeRef<DisplayLink>([&, lifetime](DisplayLink& l) {
                ++calls;
                // In the nested case the first call fires the link again from within itself. The
                // inner call invalidates the link, and the outer one still needs its captured
                // variables afterwards.
                if (nested && calls == 1)
                {
                    // A nested firing of the same link, at the next tick,
                    // which invalidates it.
                    l.Fire(Clock::Main().TickTime(Clock::Main().TickIndexAt(l.Timestamp()) + 1));
                    aliveAfterNestedCall = !destroyed;
                    return;
                }
                // The last reference outside the link goes too.
                link = nullptr;
                // The callback is still running here and uses its captures on the next line, so
                // Invalidate must not destroy it at once.
                l.Invalidate();
                aliveAfterInvalidate = !destroyed;
            });
        }
        link->AddToRunLoop(RunLoop::Main(), kCommonRunLoopModes);
        while (calls == 0)
            RunLoop::Main().RunOnce(kDefaultRunLoopMode, kDistantFuture);
        EXPECT_EQ(calls, nested ? 2 : 1) << nested;
        EXPECT_TRUE(aliveAfterInvalidate) << nested;
        // Only the nested case sets this flag, so it has to equal nested in both rounds.
        EXPECT_EQ(aliveAfterNestedCall, nested);
        EXPECT_TRUE(destroyed) << "the invalidated link drops its target once the calls return, nested " << nested;
    }
}

TEST_F(DisplayLinkTest, TimestampAndDurationFollowTheTicks)
{
    // The negative start marks a link that has not fired yet, and the loop below waits on it.
    double timestamp = -1.0, duration = 0.0, target = 0.0;
    Ref<DisplayLink> link = MakeRef<DisplayLink>([&](DisplayLink& l) {
        timestamp = l.Timestamp();
        duration = l.Duration();
        target = l.TargetTimestamp();
    });
    link->AddToRunLoop(RunLoop::Main(), kCommonRunLoopModes);
    while (timestamp < 0.0)
        RunLoop::Main().RunOnce(kDefaultRunLoopMode, kDistantFuture);
    EXPECT_DOUBLE_EQ(timestamp, 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(duration, 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(target, 2.0 / 60.0);
    link->Invalidate();
}

} // namespace
} // namespace ios::test
