/*
 * Steps the main run loop one pass at a time and checks what runs in a pass, in which order and at
 * what clock time. The fixture starts the virtual clock at 0 with 60 ticks a second, so a pass
 * with a limit of 0.0 runs what is due without moving time, while an idle pass with a distant
 * limit moves it on by a tick. Small scripted sources and callbacks write into locals of the test,
 * which the test then compares. The clock tests work without the fixture on the same shared main
 * clock, so they set its rate and mode themselves.
 */
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "Host/iOS/DisplayLink.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"

namespace ios::test
{
namespace
{

using RunLoopTest = PlatformTest;

// Input that arrives at times the test names, as the window or the feed would bring it.
class ScriptedInput : public InputSource
{
public:
    // Time and name of each input. Must be in ascending time order, because Poll and NextInputTime
    // look at the front alone: an early entry behind a late one would wait for it.
    std::vector<std::pair<double, std::string>> pending;
    // Not owned. The test has to set it before an entry falls due, since Poll writes through it
    // unchecked.
    std::vector<std::string>* delivered = nullptr;

    // Hands over the entries whose time has come, a time equal to now included, and takes each off
    // the list so that it arrives once. The result tells the loop whether this pass had input.
    bool Poll(double now) override
    {
        bool any = false;
        while (!pending.empty() && pending.front().first <= now)
        {
            delivered->push_back(pending.front().second);
            pending.erase(pending.begin());
            any = true;
        }
        return any;
    }
    // With the script used up this gives the distant future, so a source with nothing more to
    // bring does not count as due work.
    double NextInputTime() const override { return pending.empty() ? kDistantFuture : pending.front().first; }
};

// A source that is due at every pass and counts its firings.
class AlwaysDueSource : public RunLoopSource
{
public:
    int fired = 0;
    // The tests' clock starts at 0 and does not go back, so a time of 0.0 has always been reached.
    double NextFireTime() const override { return 0.0; }
    void Fire(double) override { ++fired; }
};

TEST_F(RunLoopTest, PerformWithZeroDelayRunsAfterTheCurrentCallbackOnTheNextPass)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<std::string> order;
    int owner = 0;
    loop.DispatchMainAsync([&] {
        // A delay of zero still queues the function instead of calling it on the spot, which is
        // why the callback gets to its own last line first. The address of owner serves as a key
        // for cancelling.
        loop.PerformAfterDelay(&owner, [&] { order.push_back("perform"); }, 0.0);
        order.push_back("callback end");
    });
    loop.RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(order, (std::vector<std::string>{"callback end"})) << "not in the pass that queued it";
    loop.RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(order, (std::vector<std::string>{"callback end", "perform"}));
    EXPECT_EQ(Clock::Main().Now(), 0.0) << "a past deadline never moves time on";
}

TEST_F(RunLoopTest, CancelPerformsDropsOnlyThatOwnersPerforms)
{
    RunLoop& loop = RunLoop::Main();
    int mine = 0, theirs = 0;
    std::vector<std::string> order;
    loop.PerformAfterDelay(&mine, [&] { order.push_back("mine"); }, 0.0);
    loop.PerformAfterDelay(&theirs, [&] { order.push_back("theirs"); }, 0.0);
    loop.PerformAfterDelay(&mine, [&] { order.push_back("mine later"); }, 0.05);
    loop.CancelPerforms(&mine);
    // Ten idle passes move the clock to 10/60, about 0.167 s. That is past the 0.05 s of the last
    // perform, so it would show up here if the cancel had missed it.
    for (int i = 0; i < 10; ++i)
        loop.RunOnce(kDefaultRunLoopMode, kDistantFuture);
    EXPECT_EQ(order, (std::vector<std::string>{"theirs"}));
}

TEST_F(RunLoopTest, DelayedPerformsRunAtTheFirstTickAtOrAfterTheirTime)
{
    RunLoop& loop = RunLoop::Main();
    // A negative time marks "not run yet"; the loop below ends once a real clock time replaces it.
    double ranAt = -1.0;
    int owner = 0;
    loop.PerformAfterDelay(&owner, [&] { ranAt = Clock::Main().Now(); }, 0.05);
    while (ranAt < 0.0)
        loop.RunOnce(kDefaultRunLoopMode, kDistantFuture);
    // 0.05 s times 60 is 3, so the perform is due right on the third tick and must not slip to the
    // fourth.
    EXPECT_DOUBLE_EQ(ranAt, 3.0 / 60.0);
}

// Both performs are due in one pass and the first was queued first. The cancel therefore has to
// reach work the pass has already found due, not just what later passes would pick up.
TEST_F(RunLoopTest, APerformThatCancelsALaterOneOfTheSamePassStopsIt)
{
    RunLoop& loop = RunLoop::Main();
    int first = 0, second = 0;
    bool secondRan = false;
    loop.PerformAfterDelay(&first, [&] { loop.CancelPerforms(&second); }, 0.0);
    loop.PerformAfterDelay(&second, [&] { secondRan = true; }, 0.0);
    loop.RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_FALSE(secondRan);
}

TEST_F(RunLoopTest, RunOnceWithAPastDateDeliversArrivedInputWithoutWaiting)
{
    RunLoop& loop = RunLoop::Main();
    // On the real clock a wait would cost real time. The second input is 1000 s away, so a pass
    // that waited for it would break the one-second bound below.
    Clock::Main().UseRealTime();
    std::vector<std::string> delivered;
    Ref<ScriptedInput> input = MakeRef<ScriptedInput>();
    input->delivered = &delivered;
    input->pending = {{0.0, "touch"}, {1000.0, "much later"}};
    loop.AddInputSource(input);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(loop.RunOnce(kDefaultRunLoopMode, -1.0));
    EXPECT_FALSE(loop.RunOnce(kDefaultRunLoopMode, -1.0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(delivered, (std::vector<std::string>{"touch"}));
}

TEST_F(RunLoopTest, VirtualTimeMovesOnOneTickPerIdlePass)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<std::string> delivered;
    Ref<ScriptedInput> input = MakeRef<ScriptedInput>();
    input->delivered = &delivered;
    input->pending = {{0.1, "at 0.1"}};
    loop.AddInputSource(input);
    std::vector<double> seenAt;
    // 0.1 s is tick 6. Each pass moves the clock one tick, and the sixth both reaches 0.1 and
    // delivers the input, so six passes are counted and no seventh is needed.
    while (delivered.empty())
    {
        loop.RunOnce(kDefaultRunLoopMode, kDistantFuture);
        seenAt.push_back(Clock::Main().Now());
    }
    EXPECT_DOUBLE_EQ(Clock::Main().Now(), 0.1);
    EXPECT_EQ(Clock::Main().TickIndexAt(Clock::Main().Now()), 6);
    EXPECT_EQ(seenAt.size(), 6u);
}

// Run on the virtual clock goes straight to the tick of the next due input,
// and with nothing due at all tells the idle observer instead of counting
// ticks for ever.
TEST_F(RunLoopTest, RunSkipsToTheNextDueTickAndTellsTheIdleObserverWhenNothingIsDue)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<std::string> delivered;
    Ref<ScriptedInput> input = MakeRef<ScriptedInput>();
    input->delivered = &delivered;
    // 500 s at 60 ticks a second is tick 30,000. Fewer than ten passes for the whole run shows
    // that the ticks between were skipped, not stepped through.
    input->pending = {{500.0, "at 500"}};
    loop.AddInputSource(input);
    int idle = 0;
    double idleAt = 0.0;
    loop.SetIdleObserver(
        [&]
        {
            // Only the first call notes the time, so a second one would show in the count without
            // hiding when the loop first fell idle.
            if (++idle == 1)
                idleAt = Clock::Main().Now();
            // Without this Run would not return, as no input is left to end it.
            loop.Stop();
        });
    const uint64_t passes = loop.PassCount();
    loop.Run();
    EXPECT_EQ(delivered, std::vector<std::string>{"at 500"});
    EXPECT_EQ(idle, 1);
    EXPECT_DOUBLE_EQ(idleAt, 500.0);
    EXPECT_LT(loop.PassCount() - passes, 10u);
}

TEST_F(RunLoopTest, TimersRepeatInTheirModeAndStopWhenInvalidated)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<double> fired;
    // The times fall on ticks 30, 60 and 90, so they compare equal without a tolerance. The third
    // firing invalidates the timer from inside its own function.
    Ref<Timer> timer = loop.ScheduleTimer(0.5, true, [&](Timer& t) {
        fired.push_back(Clock::Main().Now());
        if (fired.size() == 3)
            t.Invalidate();
    });
    bool tracked = false;
    loop.ScheduleTimer(0.1, false, [&](Timer&) { tracked = true; }, "tracking");
    // 200 passes reach about 3.3 s, where a timer still running would also have fired at 2.0, 2.5
    // and 3.0. The tracking timer is long overdue by then, and one pass in its own mode is enough
    // to fire it.
    for (int i = 0; i < 200; ++i)
        loop.RunOnce(kDefaultRunLoopMode, kDistantFuture);
    EXPECT_EQ(fired, (std::vector<double>{0.5, 1.0, 1.5}));
    EXPECT_FALSE(timer->IsValid());
    EXPECT_FALSE(tracked) << "a timer of another mode does not fire in the default mode";
    loop.RunOnce("tracking", kDistantFuture);
    EXPECT_TRUE(tracked);
}

TEST_F(RunLoopTest, DispatchFromAnotherThreadWakesTheRealTimeLoop)
{
    RunLoop& loop = RunLoop::Main();
    Clock::Main().UseRealTime();
    bool ran = false;
    // The sleep gives the main thread time to enter Run and find nothing to do, so the dispatch
    // has to wake it. The block itself runs on the main thread, so ran needs no lock.
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.DispatchMainAsync([&] {
            ran = true;
            loop.Stop();
        });
    });
    const auto start = std::chrono::steady_clock::now();
    loop.Run();
    // The worker uses loop and ran by reference, so it has to end before they leave scope.
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(RunLoopTest, PassObserversRunAtTheEndOfEveryPass)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<std::string> order;
    int owner = 0;
    loop.AddPassObserver(&owner, [&] { order.push_back("end of pass"); });
    loop.DispatchMainAsync([&] { order.push_back("block"); });
    loop.RunOnce(kDefaultRunLoopMode, 0.0);
    // The same address that added the observer removes it. The second pass then adds nothing to
    // the order, which is how the removal is checked.
    loop.RemovePassObservers(&owner);
    loop.RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(order, (std::vector<std::string>{"block", "end of pass"}));
}

// Modes have to be compared by their text. The copied names sit at other addresses than the
// constants, so comparing pointers would leave those sources unfired.
TEST_F(RunLoopTest, ModesMatchByNameWhateverStringCarriesThem)
{
    RunLoop& loop = RunLoop::Main();
    // The common modes' and a named mode's names in strings of their own.
    const std::string common = kCommonRunLoopModes;
    const std::string tracking = "tracking";
    Ref<AlwaysDueSource> byConstant = MakeRef<AlwaysDueSource>();
    Ref<AlwaysDueSource> byCopiedName = MakeRef<AlwaysDueSource>();
    Ref<AlwaysDueSource> inTracking = MakeRef<AlwaysDueSource>();
    loop.AddSource(byConstant, kCommonRunLoopModes);
    loop.AddSource(byCopiedName, common.c_str());
    loop.AddSource(inTracking, tracking.c_str());
    loop.RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(byConstant->fired, 1);
    EXPECT_EQ(byCopiedName->fired, 1) << "added in the common modes by their name";
    EXPECT_EQ(inTracking->fired, 0);
    // The temporary string lives until the call returns. Sources in the common modes fire in this
    // pass too, which brings their counts to 2, while inTracking fires for the first time.
    loop.RunOnce(std::string("tracking").c_str(), 0.0);
    EXPECT_EQ(byConstant->fired, 2);
    EXPECT_EQ(byCopiedName->fired, 2);
    EXPECT_EQ(inTracking->fired, 1) << "its mode named by another string";
}

TEST_F(RunLoopTest, ASpentTimerLeavesTheLoopAtTheEndOfItsPassAndAPausedLinkStays)
{
    RunLoop& loop = RunLoop::Main();
    // The timer's function holds this: it goes when the loop lets the timer go.
    auto held = std::make_shared<int>(0);
    // The returned timer is not kept, so the function and its copy of held live only as long as
    // the loop holds the timer. A use count of 1 below means just the test's own pointer is left.
    loop.ScheduleTimer(0.01, false, [held](Timer&) { ++*held; });
    int fired = 0;
    Ref<DisplayLink> link = MakeRef<DisplayLink>([&](DisplayLink&) { ++fired; });
    link->AddToRunLoop(loop, kCommonRunLoopModes);
    link->SetPaused(true);
    // The timer is due at 0.01 s, before the first tick at 1/60 s. The limit of one virtual second
    // turns a timer that does not fire into a failed check instead of an endless loop.
    while (*held == 0 && Clock::Main().Now() < 1.0)
        loop.RunOnce(kDefaultRunLoopMode, kDistantFuture);
    EXPECT_EQ(*held, 1);
    EXPECT_EQ(held.use_count(), 1) << "the spent timer was let go with its pass";
    EXPECT_EQ(fired, 0);
    link->SetPaused(false);
    // Stops at the first firing, and after four passes at the latest, so a link that had dropped
    // out of the loop fails the check below.
    for (int i = 0; i < 4 && fired == 0; ++i)
        loop.RunOnce(kDefaultRunLoopMode, kDistantFuture);
    EXPECT_EQ(fired, 1) << "a link paused through passes stays in the loop";
    link->Invalidate();
}

// A source that, as it fires, leaves the loop and drops the last reference
// outside it, and tells whether it was destroyed by then.
class SelfDroppingSource : public RunLoopSource
{
public:
    bool* destroyed = nullptr;
    Ref<SelfDroppingSource>* outside = nullptr;
    bool* aliveSeen = nullptr;
    ~SelfDroppingSource() override { *destroyed = true; }
    double NextFireTime() const override { return 0.0; }
    void Fire(double) override
    {
        // Copied to locals first: if dropping the reference did destroy this object, reading its
        // members afterwards would touch freed memory.
        bool* const gone = destroyed;
        bool* const seen = aliveSeen;
        // Leaving the loop comes before dropping the outside reference, so what keeps the object
        // alive from there on is the reference the loop holds for the call.
        RunLoop::Main().RemoveSource(this);
        *outside = nullptr;
        *seen = !*gone;
    }
};

// Sources fire under a reference of the loop's own (RunLoopSource::Fire), so
// a display link's firing takes none.
TEST_F(RunLoopTest, ASourceThatDropsEveryOtherReferenceAsItFiresLivesUntilItsCallReturns)
{
    bool destroyed = false;
    bool aliveAfterDropping = false;
    Ref<SelfDroppingSource> source = MakeRef<SelfDroppingSource>();
    source->destroyed = &destroyed;
    // Points at the test's own handle, which Fire sets to null; the check for a null source below
    // relies on that.
    source->outside = &source;
    source->aliveSeen = &aliveAfterDropping;
    RunLoop::Main().AddSource(Ref<RunLoopSource>(source), kDefaultRunLoopMode);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(source.Get(), nullptr);
    EXPECT_TRUE(aliveAfterDropping) << "destroyed while it fired";
    EXPECT_TRUE(destroyed) << "the loop let it go with its pass";
}

// A pass runs the blocks that were waiting when it took them up. If it also ran those added
// meanwhile, a block that dispatches itself again would keep the pass from ending.
TEST_F(RunLoopTest, ABlockDispatchedByADispatchedBlockRunsOnTheNextPass)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<std::string> order;
    loop.DispatchMainAsync([&] {
        order.push_back("first");
        loop.DispatchMainAsync([&] { order.push_back("second"); });
    });
    EXPECT_TRUE(loop.RunOnce(kDefaultRunLoopMode, 0.0));
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(loop.RunOnce(kDefaultRunLoopMode, 0.0));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(loop.RunOnce(kDefaultRunLoopMode, 0.0)) << "nothing left to run";
}

// Rounding goes down, not towards zero: -0.02 s is -1.2 ticks and gives -2. A small slack lets a
// time a hair below a tick count as that tick, so -1e-12 s gives 0 and not -1.
TEST(ClockTest, TickIndicesAreTheFloorOfTimeTimesRateOnBothSidesOfZero)
{
    Clock& clock = Clock::Main();
    clock.SetTickRate(60.0);
    const struct
    {
        double seconds;
        int64_t tick;
    } cases[] = {
        {0.0, 0},           {1e-12, 0},         {-1e-12, 0}, // within the slack of tick 0
        {-0.001, -1},       {-1.0 / 60.0, -1},  {-0.02, -2},  {-1.5, -90},
        {0.0999, 5},        {0.1, 6},           {1.0 / 60.0 - 1e-6, 0},
        {123456.789, 7407407}, {1e9, 60000000000}, {-1e9, -60000000000},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(clock.TickIndexAt(c.seconds), c.tick) << c.seconds << " s";
        // The formula with its fixed slack is compared only below a million ticks. Further out the
        // rounding of a double grows towards 1e-9 and past it, so the large cases rely on the
        // table alone.
        if (std::fabs(c.seconds * 60.0) < 1e6)
        {
            EXPECT_EQ(clock.TickIndexAt(c.seconds), static_cast<int64_t>(std::floor(c.seconds * 60.0 + 1e-9))) << c.seconds << " s";
        }
    }
}

TEST(ClockTest, ATicksOwnTimeIsThatTickFarIntoARun)
{
    Clock& clock = Clock::Main();
    // 31,457,290 is the first tick at 60 per second (about six days) whose time
    // read as the tick before under a fixed slack.
    const int64_t starts[] = {1, 1000000, 31457280, 1000000000, 1000000000000};
    for (const double rate : {60.0, 59.94, 7.0, 1000.0})
    {
        clock.SetTickRate(rate);
        for (const int64_t start : starts)
        {
            // Counted and checked once per range, so a broken rate gives one message and not up to
            // 20,000.
            int wrong = 0;
            for (int64_t index = start; index < start + 20000; ++index)
                wrong += clock.TickIndexAt(clock.TickTime(index)) != index || clock.NextTickAfter(clock.TickTime(index)) != clock.TickTime(index + 1);
            EXPECT_EQ(wrong, 0) << "rate " << rate << ", ticks from " << start;
        }
    }
    // The clock is shared by the whole process, so the rate goes back to 60 for the tests that
    // follow.
    clock.SetTickRate(60.0);
}

// A tick time read as the tick before would make the link miss a firing or report an index twice.
// Forty passes must give the forty ticks after start, one each.
TEST_F(RunLoopTest, ADisplayLinkFiresEveryTickSixDaysIntoAVirtualRun)
{
    RunLoop& loop = RunLoop::Main();
    Clock& clock = Clock::Main();
    const int64_t start = 31457280;
    clock.AdvanceTo(clock.TickTime(start));
    std::vector<int64_t> fired;
    Ref<DisplayLink> link = MakeRef<DisplayLink>([&](DisplayLink& l) { fired.push_back(Clock::Main().TickIndexAt(l.Timestamp())); });
    link->AddToRunLoop(loop, kCommonRunLoopModes);
    for (int i = 0; i < 40; ++i)
        loop.RunOnce(kDefaultRunLoopMode, kDistantFuture);
    // The link's function writes to fired, a local, so the link is stopped before the test
    // returns.
    link->Invalidate();
    ASSERT_EQ(fired.size(), 40u);
    for (size_t i = 0; i < fired.size(); ++i)
        EXPECT_EQ(fired[i], start + 1 + static_cast<int64_t>(i));
    EXPECT_EQ(clock.Now(), clock.TickTime(start + 40));
}

TEST(ClockTest, TicksFallOnWholeMultiplesOfThePeriod)
{
    Clock& clock = Clock::Main();
    clock.SetTickRate(60.0);
    clock.UseVirtualTime();
    EXPECT_EQ(clock.Now(), 0.0);
    EXPECT_EQ(clock.NextTickAfter(0.0), 1.0 / 60.0);
    EXPECT_EQ(clock.TickIndexAt(0.1), 6);
    EXPECT_EQ(clock.TickIndexAt(0.0999), 5);
    clock.AdvanceTo(0.5);
    clock.AdvanceTo(0.25);
    EXPECT_EQ(clock.Now(), 0.5) << "virtual time never goes back";
    // In virtual time the calendar time moves with the clock: going from 0.5 to 1.5 adds one
    // second, however little real time passes.
    const double wall = clock.SecondsSince1970();
    clock.AdvanceTo(1.5);
    EXPECT_DOUBLE_EQ(clock.SecondsSince1970() - wall, 1.0);
    EXPECT_GT(wall, 1.5e9);
    clock.UseRealTime();
    EXPECT_FALSE(clock.IsVirtual());
    const double before = clock.Now();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(clock.Now(), before);
    // Leaves the shared clock virtual again, as the real one would run on into later tests.
    clock.UseVirtualTime();
}

} // namespace
} // namespace ios::test
