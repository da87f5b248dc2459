/*
 * Runs SweepAnimationEvents over short event lists and checks which events fire, and in which
 * order, for one step from a previous to a current time. Events and Step build the input, and
 * Sweep passes Record as the callback with a Fired as its user data. Record turns the event it is
 * handed back into a list index by pointer distance, so the list must not be reallocated between
 * setting Fired::first and the end of the sweep. The expected results are therefore lists of
 * indices, where a repeated index means a further loop pass.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/Animation/Clip/AnimationClipRecords.h"
#include "Runtime/Animation/Clip/AnimationEvents.h"

namespace
{
dynamic_array<AnimationEvent> Events(std::initializer_list<float> times)
{
    dynamic_array<AnimationEvent> events(kMemTempAlloc);
    for (float time : times)
    {
        AnimationEvent event;
        event.time = time;
        events.push_back(event);
    }
    return events;
}

// The direction of a step comes from the two times and not from speed: with the default speed of
// 1, a step from 0.6 to 0.1 still fires its events backward. A forward step with a negative speed
// fires nothing.
AnimationEventStep Step(float previous, float current, float length, bool looping, float speed = 1.0f, bool loopStart = true)
{
    AnimationEventStep step;
    step.previousTime = previous;
    step.currentTime = current;
    step.length = length;
    step.looping = looping;
    step.speed = speed;
    step.loopStart = loopStart;
    return step;
}

// The events fired, as (index in the list, pass) where the pass is found
// from the call count of that index.
struct Fired
{
    const AnimationEvent* first = nullptr;
    std::vector<size_t> indices;
    // Counts the call that answers false: with 1, the first event is recorded and 1 < 1 ends the
    // sweep. The default lets a sweep run to its end.
    size_t stopAfter = SIZE_MAX;
};

bool Record(AnimationEvent& event, void* userData)
{
    auto& fired = *static_cast<Fired*>(userData);
    // Holds only while the sweep passes a reference into the list itself; a copied event would
    // give a meaningless distance.
    fired.indices.push_back(size_t(&event - fired.first));
    return fired.indices.size() < fired.stopAfter;
}

std::vector<size_t> Sweep(dynamic_array<AnimationEvent>& events, const AnimationEventStep& step)
{
    Fired fired;
    fired.first = events.data();
    SweepAnimationEvents(events, step, &Record, &fired);
    return fired.indices;
}

using Indices = std::vector<size_t>;

TEST(AnimationEventSweepTest, ForwardAndBackwardStepsFireTheEventsTheyPassInPlayingOrder)
{
    struct Case
    {
        const char* what;
        std::initializer_list<float> times;
        AnimationEventStep step;
        Indices fired;
    };
    // The previous time is excluded and the current time included, in both directions, so steps
    // that follow one another fire an event on their shared border once. In a loop an event recurs
    // at time + pass * length: 0.5 with length 1 is met at 1.5 and 2.5 between 0.9 and 2.6. An
    // event at 0 falls on 1.0 and 2.0, and without loopStart the one at 2.0, where the last pass
    // has just begun, is left out. As -0.0f < 0.0f is false, the -0 case needs the sign bit to be
    // looked at.
    const Case cases[] = {
        {"inside one clip", {0.2f, 0.8f}, Step(0.1f, 0.5f, 1.0f, false), {0}},
        {"past the end of a clip that does not loop", {0.2f, 0.8f}, Step(0.5f, 1.5f, 1.0f, false), {1}},
        {"two loops: 1.5 then 2.5", {0.5f}, Step(0.9f, 2.6f, 1.0f, true), {0, 0}},
        {"an event at 0 in passes 1 and 2", {0.0f}, Step(0.9f, 2.0f, 1.0f, true), {0, 0}},
        {"without the loop start, not in the last pass", {0.0f}, Step(0.9f, 2.0f, 1.0f, true, 1.0f, false), {0}},
        {"backward: 0.5 then 0.2", {0.2f, 0.5f}, Step(0.6f, 0.1f, 1.0f, false), {1, 0}},
        {"an event at prev is not fired, one at cur is", {0.3f, 0.6f}, Step(0.3f, 0.6f, 1.0f, false), {1}},
        {"backward: at prev not fired, at cur fired", {0.3f, 0.6f}, Step(0.6f, 0.3f, 1.0f, false), {0}},
        {"a looping clip of length 0 backward runs one pass", {0.4f}, Step(0.5f, 0.3f, 0.0f, true), {0}},
        {"a forward step with a negative speed", {0.2f}, Step(0.1f, 0.5f, 1.0f, false, -1.0f), {}},
        {"a speed of -0 counts as negative", {0.2f}, Step(0.1f, 0.5f, 1.0f, false, -0.0f), {}},
        {"a backward step with a positive speed", {0.2f}, Step(0.5f, 0.1f, 1.0f, false, 1.0f), {0}},
        {"equal times", {0.2f}, Step(0.2f, 0.2f, 1.0f, false), {}},
        {"backward beyond the length of a looping clip: pass 1 only", {0.5f}, Step(1.8f, 1.2f, 1.0f, true), {0}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<AnimationEvent> events = Events(c.times);
        EXPECT_EQ(Sweep(events, c.step), c.fired) << c.what;
    }
}

TEST(AnimationEventSweepTest, TheLoopPassesShiftTheEventTimes)
{
    // Looping clip of 1 with events at 0.25 and 0.75, from 0.5 to 2.3: 0.75,
    // 1.25, 1.75, 2.25.
    dynamic_array<AnimationEvent> events = Events({0.25f, 0.75f});
    // Pass 0 gives only index 1, pass 1 gives both, and pass 2 only index 0, since 2.75 lies
    // beyond 2.3.
    EXPECT_EQ(Sweep(events, Step(0.5f, 2.3f, 1.0f, true)), (Indices{1, 0, 1, 0}));
    // Backward from 2.3 to 1.2 within the passes of 1.2: only 1.75 and 1.25.
    EXPECT_EQ(Sweep(events, Step(2.3f, 1.2f, 1.0f, true)), (Indices{1, 0}));
}

TEST(AnimationEventSweepTest, StepsWithoutFiniteTimesFireNothingAndHugeSpansStopAtTheCap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Both times lie inside the range from -infinity to 0.7, so an empty result there shows that
    // the step was refused, not that there was nothing to pass.
    dynamic_array<AnimationEvent> events = Events({0.0f, 0.5f});
    EXPECT_TRUE(Sweep(events, Step(0.0f, infinity, 1.0f, true)).empty());
    EXPECT_TRUE(Sweep(events, Step(-infinity, 0.7f, 1.0f, true)).empty());
    EXPECT_TRUE(Sweep(events, Step(nan, 0.7f, 1.0f, true)).empty());
    EXPECT_TRUE(Sweep(events, Step(0.7f, nan, 1.0f, true)).empty());
    EXPECT_TRUE(Sweep(events, Step(infinity, 0.1f, 1.0f, true)).empty());

    // A length of 1e-6 against a time of 1e6: 1e12 passes, of which only the
    // cap's last ones are walked, forward and backward.
    dynamic_array<AnimationEvent> tiny = Events({0.0f, 0.5e-6f});
    const size_t forward = Sweep(tiny, Step(0.0f, 1.0e6f, 1.0e-6f, true)).size();
    EXPECT_GT(forward, 0u);
    // Two events in each walked pass give the factor 2. Floats near 1e6 are 0.0625 apart, much
    // wider than a pass, so the count is bounded here instead of listing indices.
    EXPECT_LE(forward, size_t(2 * kMaxAnimationEventPasses));
    const size_t backward = Sweep(tiny, Step(2.0e6f, 1.0e6f, 1.0e-6f, true)).size();
    EXPECT_LE(backward, size_t(2 * kMaxAnimationEventPasses));

    // A fire that answers false ends the sweep.
    {
        dynamic_array<AnimationEvent> three = Events({0.1f, 0.2f, 0.3f});
        Fired fired;
        // Sweep leaves stopAfter at its default, so this case fills its own Fired. All three
        // events lie within the step, and only the false answer keeps 0.2 and 0.3 from firing.
        fired.first = three.data();
        fired.stopAfter = 1;
        SweepAnimationEvents(three, Step(0.0f, 0.5f, 1.0f, false), &Record, &fired);
        EXPECT_EQ(fired.indices, (Indices{0}));
    }

    // A NaN event time fires nothing and does not end the pass.
    dynamic_array<AnimationEvent> withNaN = Events({0.1f, nan, 0.3f});
    // Every ordered comparison with NaN is false, so a loop that ends at the first event not known
    // to be in range would lose index 2.
    EXPECT_EQ(Sweep(withNaN, Step(0.0f, 0.5f, 1.0f, false)), (Indices{0, 2}));
}
} // namespace
