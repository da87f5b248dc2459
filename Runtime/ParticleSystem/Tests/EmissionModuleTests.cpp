/*
 * Checks how many particles an emission step creates and how emission settings come through
 * storage. CountOverTime turns a window of time into a count from the rate and the bursts, and
 * CountOverDistance does so from movement. Both work on a ParticleSystemEmissionState, which
 * carries the unspent fraction and the random generator from call to call, so the number of draws
 * is tested along with the counts. WithBurst and Count single out the bursts, while OldEmission,
 * StoredBurstCount and SafeRead feed other stored layouts to the module.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// The rate over time is 0, so a count comes from slot 0 alone. Its count curve and probability
// keep the module's defaults of 30 and 1, which makes a firing show as exactly 30.
EmissionModule WithBurst(float time, int32_t cycles, float interval)
{
    EmissionModule module(kMemDefault);
    module.data.rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
    module.data.burstCount = 1;
    module.data.bursts[0].time = time;
    module.data.bursts[0].cycleCount = cycles;
    module.data.bursts[0].repeatInterval = interval;
    return module;
}

// Returns the total and drops the rate's share. A state passed in again continues with its
// fraction and generator.
uint64_t Count(EmissionModule& module, ParticleSystemEmissionState& state, float from, float to, float duration = 5.0f)
{
    uint64_t rate = 0;
    return EmissionModule::CountOverTime(state, module.data, from, to, duration, rate);
}

// Data of version 2: one rate and its kind.
struct OldEmission
{
    // Decides where the single rate goes on upgrade: 1 sends it to rateOverDistance, 0 to
    // rateOverTime.
    int32_t m_Type;
    MinMaxCurve rate{kMemDefault, kMinMaxCurveScalar, 3.0f};
    static const char* GetTypeString() { return "EmissionModule"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(m_Type);
        TRANSFER(rate);
    }
};

// Holds nothing but the count, so a value such as 12 can be stored without passing through the
// module's own transfer on the way out.
struct StoredBurstCount
{
    int32_t m_BurstCount;
    static const char* GetTypeString() { return "EmissionModule"; }
    template <class T> void Transfer(T& transfer) { TRANSFER(m_BurstCount); }
};

// The type tree describes Stored and not EmissionModule, so the module is read from the layout of
// another type.
template <class Stored> void SafeRead(Stored& stored, EmissionModule& module)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadValue(WriteBinary(stored), tree, module);
}
} // namespace

TEST(EmissionModuleTest, DefaultsAndPlainBursts)
{
    EmissionModule module(kMemDefault);
    EXPECT_TRUE(module.enabled);
    EXPECT_EQ(module.data.rateOverTime.scalar, 10.0f);
    EXPECT_EQ(module.data.rateOverDistance.scalar, 0.0f);
    EXPECT_EQ(module.data.burstCount, 0);
    EXPECT_EQ(module.data.bursts[7].countCurve.scalar, 30.0f);
    EXPECT_EQ(module.data.bursts[7].cycleCount, 1);
    EXPECT_EQ(module.data.bursts[7].repeatInterval, 0.01f);
    EXPECT_EQ(module.data.bursts[7].probability, 1.0f);
    // A burst constructed alone differs from a module's slot: its probability is 0, so it creates
    // nothing until that is set.
    ParticleSystemEmissionBurst plain;
    EXPECT_EQ(plain.countCurve.scalar, 1.0f);
    EXPECT_EQ(plain.cycleCount, 0);
    EXPECT_EQ(plain.repeatInterval, 0.0f);
    EXPECT_EQ(plain.probability, 0.0f);
}

TEST(EmissionModuleTest, AConstantRateCarriesItsFraction)
{
    EmissionModule module(kMemDefault);
    module.data.rateOverTime.Reset(kMinMaxCurveScalar, 2.5f);
    ParticleSystemEmissionState state;
    std::vector<uint64_t> counts;
    for (int step = 0; step < 4; ++step)
    {
        uint64_t rate = 0;
        // The same state must go through all four calls. At 2.5 a second the first step creates 2
        // and keeps 0.5, the second has 0.5 + 2.5 = 3 due and keeps nothing, and so 2 and 3
        // alternate.
        const uint64_t total = EmissionModule::CountOverTime(state, module.data, float(step), float(step + 1), 10.0f, rate);
        EXPECT_EQ(rate, total);
        counts.push_back(total);
    }
    EXPECT_EQ(counts, (std::vector<uint64_t>{2, 3, 2, 3}));
    EXPECT_FLOAT_EQ(state.interval, 0.4f);

    // No rate: nothing, interval 1, one draw all the same.
    module.data.rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
    ParticleSystemEmissionState idle;
    // A new state's generator is expected to start like Rand(0). Both sides advance once, so a
    // missing or additional draw would show in w.
    Rand expected(0);
    expected.Get();
    EXPECT_EQ(Count(module, idle, 0.0f, 1.0f), 0u);
    EXPECT_EQ(idle.interval, 1.0f);
    EXPECT_EQ(idle.random.GetState().w, expected.GetState().w);
}

// The first firing and the repeats treat the window's ends in opposite ways: the burst time counts
// in [from, to), a repeat in (from, to]. Either way a firing on the border of two adjoining
// windows belongs to exactly one of them.
TEST(EmissionModuleTest, BurstsFireInTheWindowHoldingTheirTime)
{
    struct Case
    {
        float burstTime;
        int32_t cycles;
        float interval;
        float from, to;
        bool fires;
    } cases[] = {
        {2.0f, 1, 0.01f, 1.5f, 2.5f, true},   // T inside
        {2.0f, 1, 0.01f, 1.0f, 2.0f, false},  // the window ends at T
        {2.0f, 1, 0.01f, 2.0f, 3.0f, true},   // the next one starts at T
        {1.0f, 3, 1.0f, 1.5f, 2.0f, true},    // a repeat at 2 counts in (1.5, 2]
        {1.0f, 3, 1.0f, 2.0f, 2.5f, false},   // not in the window that starts there
        {1.0f, 3, 1.0f, 3.5f, 4.5f, false},   // all three firings done
        {1.0f, 0, 1.0f, 10.5f, 11.0f, true},  // without end
        {1.0f, 0, 0.1f, 1.05f, 1.95f, true},  // many firings in one window: once
    };
    for (const Case& c : cases)
    {
        EmissionModule module = WithBurst(c.burstTime, c.cycles, c.interval);
        ParticleSystemEmissionState state;
        // A duration of 20 keeps the windows, which reach up to 11, within one cycle. The last row
        // holds nine repeats, from 1.1 to 1.9, and still expects 30 and not 270.
        EXPECT_EQ(Count(module, state, c.from, c.to, 20.0f), c.fires ? 30u : 0u) << c.burstTime << " " << c.from << " " << c.to;
    }

    // At the duration: a non-looping last window ends there and misses it; a
    // looping step that wraps fires it.
    EmissionModule atEnd = WithBurst(5.0f, 1, 0.01f);
    ParticleSystemEmissionState state;
    EXPECT_EQ(Count(atEnd, state, 4.0f, 5.0f), 0u);
    // A from above to means the step wrapped: it covers 4.5 to 5 and then 0 to 0.5.
    EXPECT_EQ(Count(atEnd, state, 4.5f, 0.5f), 30u);
    // Repeats are only looked for in the part from the cycle start.
    EmissionModule repeating = WithBurst(1.0f, 0, 1.0f);
    // The repeat at 5 lies in the tail from 4.6 to 5 and is not fired. The part from 0 to 0.5 ends
    // before the first firing at 1.
    EXPECT_EQ(Count(repeating, state, 4.6f, 0.5f), 0u);
}

TEST(EmissionModuleTest, ProbabilityAndCountDraws)
{
    EmissionModule module = WithBurst(0.0f, 1, 0.01f);
    ParticleSystemEmissionBurst& burst = module.data.bursts[0];
    burst.probability = 0.0f;
    ParticleSystemEmissionState state;
    const uint32_t before = state.random.GetState().w;
    EXPECT_EQ(EmissionModule::CountBurst(state, burst, 0.0f), 0);
    EXPECT_EQ(state.random.GetState().w, before) << "probability 0 draws nothing";

    burst.probability = 0.5f;
    int fired = 0;
    for (int i = 0; i < 200; ++i)
    {
        // The copy reveals the number CountBurst is about to draw without advancing the state.
        // Comparing the generators afterwards shows that exactly one draw was taken.
        Rand copy = state.random;
        const float p = copy.GetFloat();
        const int32_t n = EmissionModule::CountBurst(state, burst, 0.0f);
        EXPECT_EQ(state.random.GetState().w, copy.GetState().w) << "one draw per firing";
        EXPECT_EQ(n, p < 0.5f ? 30 : 0);
        fired += n != 0;
    }
    // About 100 of the 200 should fire, and the bounds are wide enough not to depend on the exact
    // sequence.
    EXPECT_GT(fired, 50);
    EXPECT_LT(fired, 150);

    burst.probability = 1.0f;
    burst.countCurve.Reset(kMinMaxCurveTwoScalars, 5.0f);
    burst.countCurve.minScalar = 2.0f;
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(EmissionModule::CountBurst(state, burst, 0.0f));
    // Counts are whole and both ends of the 2 to 5 range can come up.
    EXPECT_EQ(seen, (std::set<int32_t>{2, 3, 4, 5}));
}

TEST(EmissionModuleTest, RateOverDistance)
{
    EmissionModule module(kMemDefault);
    ParticleSystemEmissionState state;
    const uint32_t before = state.random.GetState().w;
    // A rate over distance of 0 draws nothing, unlike a rate over time of 0, which still takes one
    // draw.
    EXPECT_EQ(EmissionModule::CountOverDistance(state, module.data, Vector3f(3, 4, 0), 0.0f, 1.0f, 5.0f), 0u);
    EXPECT_EQ(state.random.GetState().w, before);
    module.data.rateOverDistance.Reset(kMinMaxCurveScalar, 2.0f);
    // The vector (3, 4, 0) has length 5. Of the 2.5 particles due, 2 are created and 0.5 stays in
    // carry, and the interval is 1 / 2.5 = 0.4.
    EXPECT_EQ(EmissionModule::CountOverDistance(state, module.data, Vector3f(3, 4, 0), 0.0f, 0.25f, 5.0f), 2u); // 2 * 0.25 * 5
    EXPECT_FLOAT_EQ(state.carry, 0.5f);
    EXPECT_FLOAT_EQ(state.interval, 0.4f);
}

TEST(EmissionModuleTest, TransfersClampAndKeepPlainSlots)
{
    EmissionModule stored(kMemDefault);
    stored.data.burstCount = 2;
    stored.data.bursts[0].time = 1.0f;
    stored.data.bursts[1].time = -3.0f;
    stored.data.bursts[1].repeatInterval = 0.0f;
    stored.data.bursts[1].probability = 4.0f;
    stored.data.rateOverTime.Reset(kMinMaxCurveScalar, -1.0f);
    // Writing changes the stored module too: slot 2 lies past the count of 2 and its probability
    // drops from the default 1 to 0. The SafeRead further down starts from these altered values.
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    EXPECT_EQ(stored.data.bursts[2].probability, 0.0f) << "slots past the count are plain";
    EmissionModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.data.burstCount, 2);
    EXPECT_EQ(read.data.bursts[0].time, 1.0f);
    EXPECT_EQ(read.data.bursts[1].time, 0.0f);
    // The transfer's floor for the repeat interval is 0.0001, lower than the 0.01 that
    // CheckConsistency applies.
    EXPECT_EQ(read.data.bursts[1].repeatInterval, 0.0001f);
    EXPECT_EQ(read.data.bursts[1].probability, 1.0f);
    EXPECT_EQ(read.data.rateOverTime.scalar, 0.0f);

    EmissionModule safe(kMemDefault);
    SafeRead(stored, safe);
    EXPECT_EQ(safe.data.burstCount, 2);
    EXPECT_EQ(safe.data.bursts[0].time, 1.0f);

    // Stored burst counts out of range.
    for (const auto& [count, expected] : {std::pair{12, 8}, std::pair{-1, 0}})
    {
        StoredBurstCount c{count};
        EmissionModule module(kMemDefault);
        SafeRead(c, module);
        // There are eight slots, so a count of 12 must end at 8 for loops over the bursts to stay
        // inside the array.
        EXPECT_EQ(module.data.burstCount, expected) << count;
    }
}

TEST(EmissionModuleTest, VersionTwoRateKindsAndConsistency)
{
    OldEmission distance{1};
    EmissionModule module(kMemDefault);
    // Version 2 data has no bursts, and the count set here shows that reading it clears those
    // already in the module.
    module.data.burstCount = 3;
    SafeRead(distance, module);
    EXPECT_EQ(module.data.rateOverDistance.scalar, 3.0f);
    EXPECT_EQ(module.data.rateOverTime.scalar, 0.0f);
    EXPECT_EQ(module.data.burstCount, 0);

    OldEmission time{0};
    EmissionModule overTime(kMemDefault);
    overTime.data.rateOverDistance.Reset(kMinMaxCurveScalar, 9.0f);
    SafeRead(time, overTime);
    EXPECT_EQ(overTime.data.rateOverTime.scalar, 3.0f);
    EXPECT_EQ(overTime.data.rateOverDistance.scalar, 0.0f);

    EmissionModule consistent(kMemDefault);
    // The burst count is 0, so slots 0 and 5 both lie past it and are adjusted all the same. The
    // time of 7 is cut to the duration of 5.
    consistent.data.bursts[0].time = 7.0f;
    consistent.data.bursts[5].repeatInterval = 0.001f;
    consistent.CheckConsistency(5.0f);
    EXPECT_EQ(consistent.data.bursts[0].time, 5.0f);
    EXPECT_EQ(consistent.data.bursts[5].repeatInterval, 0.01f);
}

TEST(EmissionModuleTest, NegativeBurstCountsCreateNothing)
{
    EmissionModule module = WithBurst(0.0f, 1, 0.01f);
    module.data.bursts[0].countCurve.Reset(kMinMaxCurveScalar, 0.0f);
    module.data.bursts[0].countCurve.scalar = -20.0f; // set directly, past the transfer clamp
    module.data.rateOverTime.Reset(kMinMaxCurveScalar, 3.0f);
    ParticleSystemEmissionState state;
    // The total is unsigned, so adding -20 to the rate's 3 would wrap to a huge number. The burst
    // has to count as 0.
    EXPECT_EQ(Count(module, state, 0.0f, 1.0f), 3u);
}
