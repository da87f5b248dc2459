/*
 * Pins down the behaviour of the keyframe curves for float, vector and quaternion values. Small
 * helpers build curves from key lists, and the tests then check key storage, evaluation between
 * and beyond the keys, the segment caches, editing, comparison and the conversion of weighted
 * keys. Most expected numbers are exact binary fractions, so they can be compared with plain
 * equality. Several tests evaluate once before changing a curve, so that a cached segment left
 * over from before would show up as a wrong value.
 */
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/AnimationCurve.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Weighted mode and weights keep the constructor's defaults; slopes are flat unless given.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// The curve keeps its own keys, so the vector may go away on return. Keys may be passed in any
// order, as SetKeys sorts them.
AnimationCurve MakeCurve(std::vector<Keyframe> keys)
{
    AnimationCurve curve;
    curve.SetKeys(keys.data(), keys.size());
    return curve;
}

// value(t) = t on [0, 1].
AnimationCurve UnitLine()
{
    // Slopes of 1 at both ends reduce the cubic to a line, so an evaluated value reads directly as
    // the time the curve settled on after wrapping.
    return MakeCurve({Key(0.0f, 0.0f, 1.0f, 1.0f), Key(1.0f, 1.0f, 1.0f, 1.0f)});
}
} // namespace

TEST(Keyframe, LayoutAndDefaults)
{
    // Seven 4-byte fields without padding make 28 bytes; reordering or widening a field breaks the
    // offsets below.
    EXPECT_EQ(sizeof(Keyframe), 28u);
    EXPECT_EQ(offsetof(Keyframe, time), 0u);
    EXPECT_EQ(offsetof(Keyframe, value), 4u);
    EXPECT_EQ(offsetof(Keyframe, inSlope), 8u);
    EXPECT_EQ(offsetof(Keyframe, outSlope), 12u);
    EXPECT_EQ(offsetof(Keyframe, weightedMode), 16u);
    EXPECT_EQ(offsetof(Keyframe, inWeight), 20u);
    EXPECT_EQ(offsetof(Keyframe, outWeight), 24u);

    const Keyframe key(2.5f, -1.0f);
    EXPECT_EQ(key.time, 2.5f);
    EXPECT_EQ(key.value, -1.0f);
    EXPECT_EQ(key.inSlope, 0.0f);
    EXPECT_EQ(key.outSlope, 0.0f);
    EXPECT_EQ(key.weightedMode, 0);
    // The bits are those of the float nearest to 1/3, the weight at which a weighted segment
    // equals the plain cubic.
    EXPECT_EQ(std::bit_cast<uint32_t>(key.inWeight), 0x3EAAAAABu);
    EXPECT_EQ(std::bit_cast<uint32_t>(key.outWeight), 0x3EAAAAABu);

    const KeyframeVector3 vectorKey;
    EXPECT_EQ(vectorKey.value, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(vectorKey.inWeight, Vector3f(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f));
}

TEST(AnimationCurve, NewCurveDefaults)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_EQ(curve.GetPreInfinity(), 2);
    EXPECT_EQ(curve.GetPostInfinity(), 2);
    EXPECT_EQ(curve.GetRotationOrder(), 4);
    // The range of an empty curve runs backwards, so taking the minimum and maximum with another
    // range leaves that other range as it was.
    EXPECT_EQ(GetCurveTimeRange(curve), std::make_pair(kInf, -kInf));
}

TEST(AnimationCurve, NoKeysGiveZeroAndOneKeyItsValue)
{
    AnimationCurve empty;
    // The slope of 3 must have no effect: extending it to time 100 would give 299 instead of 5.
    AnimationCurve single = MakeCurve({Key(2.0f, 5.0f, 3.0f, 3.0f)});
    for (float t : {-10.0f, 0.0f, 2.0f, 100.0f, kInf, kNaN})
    {
        EXPECT_EQ(empty.Evaluate(t), 0.0f);
        EXPECT_EQ(single.Evaluate(t), 5.0f);
    }
    EXPECT_EQ(GetCurveTimeRange(single), std::make_pair(2.0f, 2.0f));
}

TEST(AnimationCurve, TwoKeysFollowTheHermiteCubic)
{
    // Flat slopes from (0, 0) to (1, 1): 3t^2 - 2t^3.
    AnimationCurve ease = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
    // At 0.25 the cubic is 3 * 0.0625 - 2 * 0.015625 = 0.15625. The last two rows lie outside the
    // keys and clamp to the end values.
    const float easeCases[][2] = {{0.0f, 0.0f}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f},
                                  {1.0f, 1.0f}, {-1.0f, 0.0f},     {2.0f, 1.0f}};
    for (const auto& c : easeCases)
        EXPECT_EQ(ease.Evaluate(c[0]), c[1]) << "t = " << c[0];

    // Matching slopes of 1 from (0, 0) to (2, 2): a straight line.
    AnimationCurve line = MakeCurve({Key(0.0f, 0.0f, 1.0f, 1.0f), Key(2.0f, 2.0f, 1.0f, 1.0f)});
    for (float t : {0.0f, 0.5f, 1.25f, 1.5f})
        EXPECT_EQ(line.Evaluate(t), t);
    EXPECT_EQ(GetCurveTimeRange(line), std::make_pair(0.0f, 2.0f));
}

TEST(AnimationCurve, FillSegmentCacheComputesTheCubic)
{
    // dt = 2, D = 4, out slope 2, in slope 0:
    // a = (4 + 0 - 8) / 8 = -0.5, b = (12 - 8 - 0) / 4 = 1, c = 2, d = 0.
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f, 0.0f, 2.0f), Key(2.0f, 4.0f, 0.0f, 0.0f), Key(3.0f, 1.0f)});
    AnimationCurve::Cache cache;
    // The last argument shifts the segment in time: keys at 0 and 2 are cached as 10 to 12, while
    // the coefficients stay relative to the segment's start.
    curve.FillSegmentCache(cache, 0, 1, 10.0f);
    EXPECT_EQ(cache.index, 0);
    EXPECT_EQ(cache.time, 10.0f);
    EXPECT_EQ(cache.timeEnd, 12.0f);
    EXPECT_EQ(cache.coeff[0], -0.5f);
    EXPECT_EQ(cache.coeff[1], 1.0f);
    EXPECT_EQ(cache.coeff[2], 2.0f);
    EXPECT_EQ(cache.coeff[3], 0.0f);

    // Two keys at one time use dt = 1e-4 instead of dividing by zero.
    AnimationCurve jump = MakeCurve({Key(1.0f, 0.0f), Key(1.0f, 1.0f)});
    jump.FillSegmentCache(cache, 0, 1, 0.0f);
    EXPECT_TRUE(std::isfinite(cache.coeff[0]));
    EXPECT_TRUE(std::isfinite(cache.coeff[1]));

    // The curve has keys 0 to 2, so a right-hand key of 3 is out of range: one error is logged and
    // the cache ends up empty.
    LogCapture log;
    curve.FillSegmentCache(cache, 2, 3, 0.0f);
    EXPECT_EQ(log.Count(kLogTypeError), 1u);
    EXPECT_EQ(cache.index, 0);
    EXPECT_EQ(cache.time, kInf);
}

TEST(AnimationCurve, InfiniteSlopesOfEitherSignMakeSteppedSegments)
{
    struct Case
    {
        float outSlope;
        float inSlope;
    };
    // One infinite slope facing into the segment is enough, on either end and with either sign.
    const Case cases[] = {{kInf, 0.0f}, {-kInf, 0.0f}, {0.0f, kInf}, {0.0f, -kInf}, {-kInf, -kInf}};
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(0.0f, 1.0f, 0.0f, c.outSlope), Key(1.0f, 3.0f, c.inSlope, 0.0f)});
        EXPECT_EQ(curve.Evaluate(0.0f), 1.0f);
        EXPECT_EQ(curve.Evaluate(0.5f), 1.0f);
        EXPECT_EQ(curve.Evaluate(0.999f), 1.0f);
        // The step happens exactly at the right key's time, not just after it.
        EXPECT_EQ(curve.Evaluate(1.0f), 3.0f);

        AnimationCurve::Cache cache;
        curve.FillSegmentCache(cache, 0, 1, 0.0f);
        // With only the constant term left, no infinity enters the polynomial, where multiplying
        // it by zero would give NaN.
        EXPECT_EQ(cache.coeff[0], 0.0f);
        EXPECT_EQ(cache.coeff[1], 0.0f);
        EXPECT_EQ(cache.coeff[2], 0.0f);
        EXPECT_EQ(cache.coeff[3], 1.0f);
    }
}

TEST(AnimationCurve, WrapModesOutsideTheKeys)
{
    struct Case
    {
        int pre;
        int post;
        float time;
        float value;
    };
    // On the unit line, looping takes -0.25 to 0.75, and ping-pong mirrors 1.25 to 0.75. Time 1
    // still belongs to the keys and gives 1, while a looped 2 starts over at 0. Infinite times
    // give the value of the end they point to, and NaN gives 0.
    const Case cases[] = {
        {kCurveWrapClamp, kCurveWrapClamp, -0.5f, 0.0f},
        {kCurveWrapClamp, kCurveWrapClamp, 1.5f, 1.0f},
        {kCurveWrapDefault, kCurveWrapDefault, -3.0f, 0.0f},
        {kCurveWrapDefault, kCurveWrapDefault, 7.0f, 1.0f},
        {kCurveWrapLoop, kCurveWrapLoop, 1.25f, 0.25f},
        {kCurveWrapLoop, kCurveWrapLoop, -0.25f, 0.75f},
        {kCurveWrapLoop, kCurveWrapLoop, 3.5f, 0.5f},
        {kCurveWrapLoop, kCurveWrapLoop, 2.0f, 0.0f},
        {kCurveWrapLoop, kCurveWrapLoop, 1.0f, 1.0f},
        {kCurveWrapPingPong, kCurveWrapPingPong, 1.25f, 0.75f},
        {kCurveWrapPingPong, kCurveWrapPingPong, -0.25f, 0.25f},
        {kCurveWrapPingPong, kCurveWrapPingPong, 2.5f, 0.5f},
        {kCurveWrapPingPong, kCurveWrapPingPong, -1.75f, 0.25f},
        {kCurveWrapLoop, kCurveWrapClamp, -0.25f, 0.75f},
        {kCurveWrapLoop, kCurveWrapClamp, 1.25f, 1.0f},
        {kCurveWrapClamp, kCurveWrapPingPong, -0.25f, 0.0f},
        {kCurveWrapLoop, kCurveWrapLoop, kInf, 1.0f},
        {kCurveWrapLoop, kCurveWrapLoop, -kInf, 0.0f},
        {kCurveWrapLoop, kCurveWrapLoop, kNaN, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A fresh curve per row keeps cached segments of one wrap mode from reaching the next.
        AnimationCurve curve = UnitLine();
        curve.SetPreInfinity(c.pre);
        curve.SetPostInfinity(c.post);
        EXPECT_EQ(curve.Evaluate(c.time), c.value) << "pre " << c.pre << " post " << c.post << " t = " << c.time;
    }
}

TEST(AnimationCurve, NonFiniteEndKeyTimesGiveZeroOutsideTheKeys)
{
    // Both keys hold 1, so clamping would give 1 after the last key; the infinite time of the
    // first key turns even that into 0.
    AnimationCurve infiniteStart = MakeCurve({Key(-kInf, 1.0f), Key(1.0f, 1.0f)});
    EXPECT_EQ(infiniteStart.Evaluate(2.0f), 0.0f);

    // A NaN time sorts last, so every time lies outside the keys.
    AnimationCurve nanEnd = MakeCurve({Key(kNaN, 1.0f), Key(0.0f, 1.0f)});
    // Key 0 being the one at time 0 shows that the NaN key moved to the end.
    EXPECT_EQ(nanEnd.GetKey(0).time, 0.0f);
    EXPECT_EQ(nanEnd.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(nanEnd.Evaluate(-1.0f), 0.0f);
}

TEST(AnimationCurve, NonFiniteEndKeyTimesGiveZeroInsideTheKeysToo)
{
    // Segments reaching an infinite key time would otherwise evaluate to NaN.
    AnimationCurve infiniteStart = MakeCurve({Key(-kInf, 1.0f), Key(1.0f, 2.0f)});
    AnimationCurve infiniteEnd = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f), Key(kInf, 2.0f)});
    // A stepped segment would hold 5 without any arithmetic on the infinite time, yet it must give
    // 0 as well.
    AnimationCurve steppedToInfinity = MakeCurve({Key(0.0f, 5.0f, 0.0f, kInf), Key(kInf, 7.0f)});
    for (const AnimationCurve* curve : {&infiniteStart, &infiniteEnd, &steppedToInfinity})
    {
        for (float t : {-1.0f, 0.0f, 0.5f, 3.0f, 1e30f})
        {
            // Evaluation with the curve's own caches and with a caller's cache must apply the same
            // rule.
            AnimationCurve::Cache cache;
            EXPECT_EQ(curve->Evaluate(t), 0.0f) << "t = " << t;
            EXPECT_EQ(curve->Evaluate(t, &cache), 0.0f) << "t = " << t;
        }
    }
}

TEST(AnimationCurve, SetKeysSortsStablyAndGetKeysCopies)
{
    // The two keys at time 2 carry 20 and 21 to mark their input order, which the sort must keep.
    AnimationCurve curve = MakeCurve({Key(2.0f, 20.0f), Key(kNaN, 99.0f), Key(1.0f, 10.0f), Key(2.0f, 21.0f), Key(0.0f, 0.0f)});
    const float times[] = {0.0f, 1.0f, 2.0f, 2.0f};
    const float values[] = {0.0f, 10.0f, 20.0f, 21.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).time, times[i]);
        EXPECT_EQ(curve.GetKey(i).value, values[i]);
    }
    EXPECT_TRUE(std::isnan(curve.GetKey(4).time));

    // The returned array is a separate copy under the temporary label, so it stays valid when the
    // curve's keys are replaced below.
    const AnimationCurve::KeyframeArray copy = curve.GetKeys();
    EXPECT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(copy[3].value, 21.0f);

    // Keys taken from the curve itself.
    curve.SetKeys(&curve.GetKey(1), 2);
    // The new keys were read from the storage being replaced, so 10 and 20 must survive their own
    // overwriting.
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).value, 10.0f);
    EXPECT_EQ(curve.GetKey(1).value, 20.0f);
}

TEST(AnimationCurve, AddKeyInsertsInOrderAndRefusesAnExistingTime)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(2.0f, 0.0f)});
    EXPECT_EQ(curve.Evaluate(1.0f), 0.0f); // fills the cache with segment 0..2

    EXPECT_EQ(curve.AddKey(Key(1.0f, 4.0f)), 1);
    // A segment from 0 to 2 left in the cache would still give 0 here.
    EXPECT_EQ(curve.Evaluate(1.0f), 4.0f);
    // The result is the index the key ends up at. Adding time -1 at the front moves the others up
    // by one, so the key at time 1 is then at index 2.
    EXPECT_EQ(curve.AddKey(Key(3.0f, 1.0f)), 3);
    EXPECT_EQ(curve.AddKey(Key(-1.0f, 1.0f)), 0);
    EXPECT_EQ(curve.GetKeyCount(), 5);

    // A refused key gives -1 and does not overwrite the existing value of 4.
    EXPECT_EQ(curve.AddKey(Key(1.0f, 100.0f)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 5);
    EXPECT_EQ(curve.GetKey(2).value, 4.0f);
    EXPECT_EQ(curve.Evaluate(1.0f), 4.0f);
}

TEST(AnimationCurve, ScaleTimeStretchesTimesAndFlattensSlopes)
{
    AnimationCurve curve = UnitLine();
    // Fills the cache before scaling; a stale segment would give 0.5 at time 0.5 instead of 0.25.
    curve.Evaluate(0.5f);
    curve.ScaleTime(2.0f);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    // Doubling the times halves the slopes, so the line still rises from 0 to 1, now over two
    // units.
    EXPECT_EQ(curve.GetKey(0).outSlope, 0.5f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 0.5f);
    EXPECT_EQ(curve.Evaluate(0.5f), 0.25f);
    EXPECT_EQ(curve.Evaluate(1.0f), 0.5f);

    LogCapture log;
    // Each bad factor logs one error and leaves times and slopes alone.
    for (float factor : {0.0f, -1.0f, kNaN, kInf})
        curve.ScaleTime(factor);
    EXPECT_EQ(log.Count(kLogTypeError), 4u);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 0.5f);
}

TEST(AnimationCurve, RemoveInvalidKeysDropsNonFiniteTimesAndValues)
{
    AnimationCurve curve;
    // Four of the seven keys are invalid: two by their value and two by their time.
    const Keyframe keys[] = {Key(0.0f, 1.0f), Key(1.0f, kNaN), Key(2.0f, 2.0f), Key(3.0f, kInf),
                             Key(4.0f, 3.0f), Key(kInf, 4.0f), Key(kNaN, 5.0f)};
    curve.SetKeys(keys, 7);
    curve.RemoveInvalidKeys();
    // Stops the test here on a wrong count, since the lines below index the keys directly.
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(0).value, 1.0f);
    EXPECT_EQ(curve.GetKey(1).value, 2.0f);
    EXPECT_EQ(curve.GetKey(2).value, 3.0f);
    EXPECT_EQ(curve.Evaluate(4.0f), 3.0f);
    // With the infinite key gone, the last key is at 4 and clamping works again rather than giving
    // 0.
    EXPECT_EQ(curve.Evaluate(10.0f), 3.0f);
}

TEST(AnimationCurve, InvalidateCacheEmptiesBothCaches)
{
    AnimationCurve::Cache cache;
    EXPECT_EQ(cache.index, 0);
    // A start time of plus infinity marks an empty cache, because no finite time can lie at or
    // after it.
    EXPECT_EQ(cache.time, kInf);

    AnimationCurve curve = UnitLine();
    EXPECT_EQ(curve.Evaluate(0.5f, &cache), 0.5f);
    EXPECT_EQ(cache.time, 0.0f);
    EXPECT_EQ(cache.timeEnd, 1.0f);
    cache.Invalidate();
    EXPECT_EQ(cache.index, 0);
    EXPECT_EQ(cache.time, kInf);

    // Keys edited in place take effect after InvalidateCache.
    curve.SetPostInfinity(kCurveWrapLoop);
    EXPECT_EQ(curve.Evaluate(0.5f), 0.5f);
    // One time inside the keys and one looped time beyond them are evaluated, so results
    // remembered for either case are put to the test.
    EXPECT_EQ(curve.Evaluate(1.5f), 0.5f);
    // Equal values of 1 and flat facing slopes turn the segment into a constant, unlike the 0.5
    // seen before.
    curve.GetKey(0).value = 1.0f;
    curve.GetKey(0).outSlope = 0.0f;
    curve.GetKey(1).inSlope = 0.0f;
    curve.InvalidateCache();
    EXPECT_EQ(curve.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(curve.Evaluate(1.5f), 1.0f);
}

TEST(AnimationCurve, CreateDestroyAndEquals)
{
    // The keys are out of order on purpose, as Create must sort them too.
    const Keyframe keys[] = {Key(1.0f, 2.0f), Key(0.0f, 1.0f)};
    AnimationCurve* a = AnimationCurve::Create(keys, 2);
    AnimationCurve* b = AnimationCurve::Create(keys, 2);
    EXPECT_EQ(a->GetKey(0).time, 0.0f);
    EXPECT_EQ(a->GetPreInfinity(), 2);
    EXPECT_EQ(a->GetRotationOrder(), 4);

    EXPECT_TRUE(AnimationCurve::Equals(a, a));
    // Two null curves count as equal, a null and a real one do not.
    EXPECT_TRUE(AnimationCurve::Equals(nullptr, nullptr));
    EXPECT_FALSE(AnimationCurve::Equals(a, nullptr));
    EXPECT_FALSE(AnimationCurve::Equals(nullptr, b));
    EXPECT_TRUE(AnimationCurve::Equals(a, b));
    b->Evaluate(0.5f); // caches do not count
    EXPECT_TRUE(AnimationCurve::Equals(a, b));

    // Each change is undone before the next, so every inequality has a single cause.
    b->SetPostInfinity(kCurveWrapLoop);
    EXPECT_FALSE(AnimationCurve::Equals(a, b));
    b->SetPostInfinity(kCurveWrapClamp);
    b->SetRotationOrder(0);
    EXPECT_FALSE(AnimationCurve::Equals(a, b));
    b->SetRotationOrder(4);
    // The weight counts in the comparison even though the key's weighted mode is 0.
    b->GetKey(1).outWeight = 0.5f;
    EXPECT_FALSE(AnimationCurve::Equals(a, b));
    b->GetKey(1).outWeight = a->GetKey(1).outWeight;
    EXPECT_EQ(b->AddKey(Key(2.0f, 0.0f)), 2);
    EXPECT_FALSE(AnimationCurve::Equals(a, b));

    AnimationCurve::Destroy(a);
    AnimationCurve::Destroy(b);
    AnimationCurve::Destroy(nullptr);
}

TEST(AnimationCurve, FourThreadsWithTheirOwnCachesMatchOneThread)
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < 64; ++i)
    {
        // The remainder term makes the spacing uneven, but steps never drop below about 0.33, so
        // the times stay ascending.
        const float t = static_cast<float>(i) * 0.37f + static_cast<float>(i % 5) * 0.01f;
        keys.push_back(Key(t, std::sin(t) * 3.0f, std::cos(t), std::cos(t) * 0.5f));
    }
    // Adds one stepped segment among the cubic ones.
    keys[20].outSlope = kInf;
    AnimationCurve curve = MakeCurve(keys);
    curve.SetPreInfinity(kCurveWrapPingPong);
    curve.SetPostInfinity(kCurveWrapLoop);

    std::vector<float> times;
    // 7919 and 20000 share no factor, so each slot is visited once in scattered order. The times
    // run from -30 to almost 60 while the keys end near 23.3, so both wrap modes are reached.
    for (int i = 0; i < 20000; ++i)
        times.push_back(-30.0f + static_cast<float>((i * 7919) % 20000) * 0.0045f);
    std::vector<float> expected;
    for (float t : times)
        expected.push_back(curve.Evaluate(t));

    constexpr int kThreads = 4;
    // All rows have their full size before the threads start, so each thread writes to its own row
    // and nothing is reallocated.
    std::vector<std::vector<float>> results(kThreads, std::vector<float>(times.size()));
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
    {
        threads.emplace_back(
            [&, k]
            {
                // The curve's own caches would be shared between threads; a cache on the thread's
                // stack leaves the curve to be only read.
                AnimationCurve::Cache cache;
                // Each thread walks the times in its own order, so its cache holds
                // other segments than the single-threaded run had.
                for (size_t n = 0; n < times.size(); ++n)
                {
                    // Even threads step by 1 or 3, and neither shares a factor with 20000, so they
                    // still reach every index; odd threads go backwards.
                    const size_t i = k % 2 == 0 ? (n * (k + 1)) % times.size() : times.size() - 1 - n;
                    results[k][i] = curve.Evaluate(times[i], &cache);
                }
            });
    }
    // Results may be read only after every thread has been joined.
    for (std::thread& thread : threads)
        thread.join();

    // Bit patterns are compared, so even 0 against -0 would count as a difference.
    for (int k = 0; k < kThreads; ++k)
        for (size_t i = 0; i < times.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(results[k][i]), std::bit_cast<uint32_t>(expected[i])) << "thread " << k << " t " << times[i];
}

TEST(AnimationCurve, WeightedKeys)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
    EXPECT_FALSE(curve.HasWeightedKeys());
    curve.GetKey(1).weightedMode = kKeyframeWeightedIn;
    EXPECT_TRUE(curve.HasWeightedKeys());

    // A lone key has no segment for its weights to act on, so it does not count as weighted.
    AnimationCurve single = MakeCurve({Key(0.0f, 0.0f)});
    single.GetKey(0).weightedMode = kKeyframeWeightedBoth;
    EXPECT_FALSE(single.HasWeightedKeys());
}

TEST(AnimationCurve, ConvertWeightedKeysSamplesWeightedSegments)
{
    // Weights of 1/3 are the plain cubic: samples lie on 3t^2 - 2t^3.
    AnimationCurve source = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f), Key(3.0f, 5.0f)});
    // One weighted side is enough to have the first segment sampled; the second has none and keeps
    // just its end keys. Four samples per unit of time add 0.25, 0.5 and 0.75, making six keys.
    source.GetKey(0).weightedMode = kKeyframeWeightedOut;
    source.SetPostInfinity(kCurveWrapLoop);
    AnimationCurve target;
    EXPECT_TRUE(AnimationCurve::ConvertWeightedKeys(source, target, 4.0f));
    EXPECT_EQ(target.GetPostInfinity(), kCurveWrapLoop);
    ASSERT_EQ(target.GetKeyCount(), 6);
    const float times[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 3.0f};
    const float values[] = {0.0f, 0.15625f, 0.5f, 0.84375f, 1.0f, 5.0f};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(target.GetKey(i).time, times[i]);
        EXPECT_NEAR(target.GetKey(i).value, values[i], 1e-6f);
        EXPECT_EQ(target.GetKey(i).weightedMode, 0);
    }
    // Straight lines between the samples; the unweighted segment keeps its slopes.
    EXPECT_NEAR(target.GetKey(0).outSlope, 0.625f, 1e-5f);
    EXPECT_NEAR(target.GetKey(1).inSlope, 0.625f, 1e-5f);
    // The slope is the rise between neighbouring samples over their distance: (0.5 - 0.15625) /
    // 0.25 = 1.375.
    EXPECT_NEAR(target.GetKey(1).outSlope, 1.375f, 1e-5f);
    EXPECT_NEAR(target.GetKey(4).inSlope, 0.625f, 1e-5f);
    EXPECT_EQ(target.GetKey(4).outSlope, 0.0f);
    // Halfway to the first sample the line gives 0.125 * 0.625 = 0.078125.
    EXPECT_NEAR(target.Evaluate(0.125f), 0.078125f, 1e-6f);
    EXPECT_FALSE(target.HasWeightedKeys());

    // Weights of 1/2 with flat slopes: a steeper S than the plain cubic.
    AnimationCurve heavy = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
    heavy.GetKey(0).weightedMode = kKeyframeWeightedOut;
    heavy.GetKey(0).outWeight = 0.5f;
    heavy.GetKey(1).weightedMode = kKeyframeWeightedIn;
    heavy.GetKey(1).inWeight = 0.5f;
    AnimationCurve heavyTarget;
    EXPECT_TRUE(AnimationCurve::ConvertWeightedKeys(heavy, heavyTarget, 4.0f));
    ASSERT_EQ(heavyTarget.GetKeyCount(), 5);
    // The plain cubic has 0.15625 here. The outer samples add up to 1 because the curve is
    // symmetric about its middle.
    EXPECT_NEAR(heavyTarget.GetKey(1).value, 0.1058925f, 1e-6f);
    EXPECT_NEAR(heavyTarget.GetKey(2).value, 0.5f, 1e-6f);
    EXPECT_NEAR(heavyTarget.GetKey(3).value, 0.8941075f, 1e-6f);
}

TEST(AnimationCurve, ConvertWeightedKeysWithoutWeightsOrWithABadRateCopies)
{
    AnimationCurve plain = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
    AnimationCurve target;
    // False means nothing was sampled; the target still receives a full copy of the source.
    EXPECT_FALSE(AnimationCurve::ConvertWeightedKeys(plain, target, 30.0f));
    EXPECT_TRUE(AnimationCurve::Equals(&plain, &target));

    AnimationCurve weighted = plain;
    weighted.GetKey(0).weightedMode = kKeyframeWeightedOut;
    LogCapture log;
    // A rate of 1e30 is finite but would ask for far too many samples, so it is refused like the
    // others.
    for (float rate : {0.0f, -5.0f, kNaN, kInf, 1e30f})
    {
        AnimationCurve copy;
        EXPECT_FALSE(AnimationCurve::ConvertWeightedKeys(weighted, copy, rate));
        EXPECT_TRUE(AnimationCurve::Equals(&weighted, &copy));
    }
    EXPECT_EQ(log.Count(kLogTypeError), 5u);
}

TEST(AnimationCurve, ConvertWeightedKeysKeepsSteppedComponentsStepped)
{
    AnimationCurveVector3 source;
    KeyframeVector3 keys[2] = {KeyframeVector3(0.0f, Vector3f(0.0f, 2.0f, 0.0f)), KeyframeVector3(1.0f, Vector3f(1.0f, 4.0f, 1.0f))};
    // Only y is stepped; x and z stay smooth, so one key must carry both kinds of component.
    keys[0].outSlope = Vector3f(0.0f, kInf, 0.0f);
    keys[0].weightedMode = kKeyframeWeightedOut;
    source.SetKeys(keys, 2);
    AnimationCurveVector3 target;
    EXPECT_TRUE(AnimationCurveVector3::ConvertWeightedKeys(source, target, 2.0f));
    ASSERT_EQ(target.GetKeyCount(), 3);
    EXPECT_EQ(target.GetKey(1).value.y, 2.0f);
    // The added sample at 0.5 must keep y stepped: a straight line from 2 to 4 would give 3 here.
    EXPECT_EQ(target.Evaluate(0.75f).y, 2.0f);
    EXPECT_EQ(target.Evaluate(1.0f).y, 4.0f);
    EXPECT_NEAR(target.GetKey(1).value.x, 0.5f, 1e-6f);
}

TEST(AnimationCurveVector3, EvaluatesComponentwise)
{
    AnimationCurveVector3 curve;
    const KeyframeVector3 keys[] = {KeyframeVector3(1.0f, Vector3f(1.0f, 20.0f, -4.0f)),
                                    KeyframeVector3(0.0f, Vector3f(0.0f, 10.0f, -2.0f))};
    curve.SetKeys(keys, 2);
    EXPECT_EQ(curve.Evaluate(0.5f), Vector3f(0.5f, 15.0f, -3.0f));
    // Each component covers the same 0.15625 of its own span: y is 10 + 10 * 0.15625 = 11.5625.
    EXPECT_EQ(curve.Evaluate(0.25f), Vector3f(0.15625f, 11.5625f, -2.3125f));
    EXPECT_EQ(curve.Evaluate(5.0f), Vector3f(1.0f, 20.0f, -4.0f));
    EXPECT_EQ(GetCurveTimeRange(curve), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(AnimationCurveVector3().Evaluate(1.0f), Vector3f(0.0f, 0.0f, 0.0f));

    AnimationCurveVector3::Cache cache;
    EXPECT_EQ(curve.Evaluate(0.5f, &cache), Vector3f(0.5f, 15.0f, -3.0f));
    // The last coefficient is the value at the segment's start, here the key at time 0, although
    // it was passed second.
    EXPECT_EQ(cache.coeff[3], Vector3f(0.0f, 10.0f, -2.0f));
}

TEST(AnimationCurveQuaternion, EvaluatesComponentwise)
{
    AnimationCurveQuaternion curve;
    const KeyframeQuaternion keys[] = {KeyframeQuaternion(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)),
                                       KeyframeQuaternion(2.0f, Quaternionf(1.0f, 0.0f, 0.0f, 0.0f))};
    curve.SetKeys(keys, 2);
    // Components are blended on their own and the result is not normalised: its length is about
    // 0.707.
    EXPECT_EQ(curve.Evaluate(1.0f), Quaternionf(0.5f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(curve.Evaluate(2.0f), Quaternionf(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(GetCurveTimeRange(curve), std::make_pair(0.0f, 2.0f));
    curve.SetPreInfinity(kCurveWrapLoop);
    // Looping over a length of 2 takes -1 to 1, the middle of the segment.
    EXPECT_EQ(curve.Evaluate(-1.0f), Quaternionf(0.5f, 0.0f, 0.0f, 0.5f));

    AnimationCurveQuaternion copy = curve;
    EXPECT_TRUE(AnimationCurveQuaternion::Equals(&curve, &copy));
    // A single component of one slope is enough to make two curves unequal.
    copy.GetKey(1).inSlope.w = 1.0f;
    EXPECT_FALSE(AnimationCurveQuaternion::Equals(&curve, &copy));
}
