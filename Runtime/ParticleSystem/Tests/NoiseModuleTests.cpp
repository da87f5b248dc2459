/*
 * Checks the noise module of the particle system from its stored settings down to the numbers its
 * kernels write. Most tests set fields on a NoiseModule, fill a NoiseParticles set and call
 * RunNoise, which goes through NoiseModule::Update; the results are then read back from the
 * animated velocity, current noise, accumulated noise and rotation channels. Three tests fill a
 * ParticleNoiseJobData record by hand and call ParticleNoiseKernel directly, to compare block
 * sizes, job splits and a plain scalar loop. The channels start at zero, so an untouched particle
 * can be told from a pushed one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleNoiseJobs.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Tests/ParticleNoiseReference.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Collects log messages for as long as it lives. The constructor registers Receive with this as
// its user data and the destructor unregisters the same pair, so the object must stay at one
// address in between.
struct CapturedLog
{
    std::vector<std::string> messages;
    static void Receive(void* userData, const LogRecord& record, LogType, bool)
    {
        // The text is copied into a string, so a test can read it after the logging call has
        // returned.
        static_cast<CapturedLog*>(userData)->messages.emplace_back(record.message);
    }
    CapturedLog() { RegisterLogCallback(&Receive, this); }
    ~CapturedLog() { UnregisterLogCallback(&Receive, this); }
};

// n particles (room for whole groups) spread over a few noise cells, half-way
// through their lives, with distinct seeds.
struct NoiseParticles
{
    ParticleSystemParticles particles{kMemDefault};

    explicit NoiseParticles(size_t n, bool channels = true)
    {
        // Rounds the room up to a multiple of 32, so a block of 4, 8 or 16 that covers the tail
        // stays inside the storage: 29 particles reserve 32 slots and 501 reserve 512.
        particles.Reserve((n + 31) / 32 * 32);
        particles.Resize(n);
        if (channels)
        {
            particles.AddAccumulatedNoise();
            particles.AddCurrentNoise();
        }
        // Slots past n are filled as well, so a block that reaches over the tail loads defined
        // numbers in its spare lanes.
        const size_t slots = particles.GetCapacity();
        for (size_t i = 0; i < slots; ++i)
        {
            // The moduli 17, 29 and 13 share no factor, so a position comes back only after 17 *
            // 29 * 13 = 6409 particles.
            particles.position.x.data()[i] = 0.37f * float(i % 17) - 2.0f;
            particles.position.y.data()[i] = 0.23f * float(i % 29) + 1.0f;
            particles.position.z.data()[i] = -0.41f * float(i % 13);
            // An axis without storage reports null and is skipped here; a test that needs all
            // three rotation axes adds them itself.
            for (ParticleChannel3* c : {&particles.animatedVelocity, &particles.rotation})
                for (ParticleFloatArray* a : {&c->x, &c->y, &c->z})
                    if (a->data() != nullptr)
                        a->data()[i] = 0.0f;
            // The writes depend on the same flag as the Add calls above, which give these two
            // channels their storage.
            if (channels)
                for (ParticleChannel3* c : {&particles.accumulatedNoise, &particles.currentNoise})
                {
                    c->x.data()[i] = 0.0f;
                    c->y.data()[i] = 0.0f;
                    c->z.data()[i] = 0.0f;
                }
            particles.agePercent.data()[i] = 50.0f;
            // The multiplier is odd, so the product cut to 32 bits is still distinct for indices
            // below 2^32. Index 0 gets seed 7. Two sets of the same size get identical seeds,
            // which the comparing tests rely on.
            particles.randomSeed.data()[i] = static_cast<uint32_t>(i * 2654435761u + 7u);
        }
    }
    // Moves one particle and leaves its seed and other channels alone, so tests can put
    // differently seeded particles on one spot. Call it before the step, since the noise is
    // sampled at the position found there.
    void Place(size_t i, float x, float y, float z)
    {
        particles.position.x.data()[i] = x;
        particles.position.y.data()[i] = y;
        particles.position.z.data()[i] = z;
    }
    Vector3f Animated(size_t i) const
    {
        return Vector3f(particles.animatedVelocity.x[i], particles.animatedVelocity.y[i], particles.animatedVelocity.z[i]);
    }
    Vector3f Current(size_t i) const
    {
        return Vector3f(particles.currentNoise.x[i], particles.currentNoise.y[i], particles.currentNoise.z[i]);
    }
};

// One step time per lane of a group of four; a particle's place in its group selects the entry.
const float kSteps[4] = {0.02f, 0.02f, 0.02f, 0.02f};

// Runs one step over the particles [first, end) with a fresh read-only state, so only the module
// and the particles carry anything from call to call. The true flag marks the call that moves the
// scroll. Seed 0 gives the same sample offsets as ParticleNoiseSampleOffsets(0), which lets a test
// rebuild the run by hand.
void RunNoise(NoiseModule& module, NoiseParticles& p, size_t first, size_t end, const float dt[4] = kSteps, uint32_t seed = 0)
{
    ParticleSystemReadOnlyState settings(kMemDefault);
    settings.randomSeed = seed;
    module.Update(settings, p.particles, first, end, dt, true, 0.0f);
}

// Gives an enabled module whose push grows with the frequency. Tests that predict exact values or
// limits from the frequency start here, because damping would scale the result.
NoiseModule Undamped(float frequency)
{
    NoiseModule module(kMemDefault);
    module.enabled = true;
    module.damping = false;
    module.frequency = frequency;
    return module;
}
} // namespace

// Sends raw values through a binary write and read and expects the limits on the reading side:
// quality 0 to 2, octaves 1 to 4, frequency at least 0.0001, octave scale 1 to 4 and octave
// multiplier 0 to 1.
TEST(NoiseModuleTest, StoredSettingsAreClampedOnRead)
{
    struct Case
    {
        const char* what;
        int32_t quality, octaves;
        float frequency, octaveScale, octaveMultiplier;
        int32_t qualityRead, octavesRead;
        float frequencyRead, octaveScaleRead, octaveMultiplierRead;
    };
    // A row may mix directions: the first has quality 5 above its top of 2, but an octave scale of
    // 0.5 below its bottom of 1. The in-range row shows that legal values come through unchanged.
    const Case cases[] = {
        {"above the tops", 5, 7, 0.0f, 0.5f, 1.5f, 2, 4, 0.0001f, 1.0f, 1.0f},
        {"below the bottoms", -1, 0, -3.0f, 9.0f, -0.5f, 0, 1, 0.0001f, 4.0f, 0.0f},
        {"in range", 1, 3, 2.5f, 1.5f, 0.25f, 1, 3, 2.5f, 1.5f, 0.25f},
    };
    for (const Case& c : cases)
    {
        NoiseModule stored(kMemDefault);
        stored.quality = c.quality;
        stored.octaves = c.octaves;
        stored.frequency = c.frequency;
        stored.octaveScale = c.octaveScale;
        stored.octaveMultiplier = c.octaveMultiplier;
        // The bytes hold the values as set, since the writer stores a value before it clamps it.
        // The limits seen below are therefore the work of the read.
        const std::vector<uint8_t> bytes = WriteBinary(stored);
        NoiseModule read(kMemDefault);
        ReadBinary(bytes, read);
        EXPECT_EQ(read.quality, c.qualityRead) << c.what;
        EXPECT_EQ(read.octaves, c.octavesRead) << c.what;
        EXPECT_EQ(read.frequency, c.frequencyRead) << c.what;
        EXPECT_EQ(read.octaveScale, c.octaveScaleRead) << c.what;
        EXPECT_EQ(read.octaveMultiplier, c.octaveMultiplierRead) << c.what;
    }
}

// Writing has a side effect on the module: 9 octaves go into the bytes, and then the field itself
// drops to 4. A caller that goes on using a module after writing it sees the clamped value.
TEST(NoiseModuleTest, TheWriterWritesTheValueBeforeItsClamp)
{
    NoiseModule nine(kMemDefault);
    nine.octaves = 9;
    const std::vector<uint8_t> written = WriteBinary(nine);
    EXPECT_EQ(nine.octaves, 4);
    NoiseModule four(kMemDefault);
    four.octaves = 4;
    const std::vector<uint8_t> clamped = WriteBinary(four);
    ASSERT_EQ(written.size(), clamped.size());
    // Both modules are default apart from the octaves, and 9 and 4 differ in one byte of the
    // integer, so exactly one differing position shows that nothing else in the stream depends on
    // the clamp.
    std::vector<size_t> differing;
    for (size_t i = 0; i < written.size(); ++i)
        if (written[i] != clamped[i])
            differing.push_back(i);
    ASSERT_EQ(differing.size(), 1u);
    EXPECT_EQ(written[differing[0]], 9);
    EXPECT_EQ(clamped[differing[0]], 4);
}

TEST(NoiseModuleTest, DefaultsAndTheLinearRemap)
{
    const NoiseModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.frequency, 0.5f);
    EXPECT_TRUE(module.damping);
    EXPECT_EQ(module.octaves, 1);
    EXPECT_EQ(module.quality, 2);
    EXPECT_EQ(module.positionAmount.scalar, 1.0f);
    EXPECT_EQ(module.rotationAmount.scalar, 0.0f);
    EXPECT_EQ(module.remap.minMaxState, kMinMaxCurveCurve);
    // This check and the key count stop the test on failure, because the lines after them read the
    // polynomial and the keys by index.
    ASSERT_TRUE(module.remap.IsPolynomialReady());
    const AnimationCurve& curve = module.remap.GetMaxStorage()->curve;
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).outSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 2.0f);
    for (const float t : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_NEAR(module.remap.GetMaxStorage()->polynomial.Evaluate(t), 2.0f * t - 1.0f, 1e-6f);
}

// Two half-second steps at the upper speed of 3 add 1.5 each and give 3. The lower constant would
// give 1, and counting the middle call as well would give 4.5. The values are exact in binary, so
// plain equality works.
TEST(NoiseModuleTest, TheScrollMovesOnceAStepByTheUpperConstant)
{
    NoiseModule module(kMemDefault);
    module.enabled = true;
    module.scrollSpeed.Reset(kMinMaxCurveTwoScalars, 3.0f);
    module.scrollSpeed.minScalar = 1.0f;
    ParticleSystemReadOnlyState settings(kMemDefault);
    NoiseParticles p(8);
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The flag before the last argument decides whether the scroll advances. It is true once per
    // step, however many passes over particles the step makes.
    module.Update(settings, p.particles, 0, 8, half, true, 0.0f);
    // The pass over the particles made during the step leaves the scroll.
    module.Update(settings, p.particles, 4, 8, half, false, 0.0f);
    module.Update(settings, p.particles, 0, 8, half, true, 0.5f);
    EXPECT_EQ(module.scrollOffset, 3.0f);
    module.ResetScroll();
    EXPECT_EQ(module.scrollOffset, 0.0f);
}

// The field is set directly to 3, one past the top quality, so the clamp of the read does not
// apply. The step must then report one message for the whole range and leave the velocities at the
// zeros the set began with.
TEST(NoiseModuleTest, AQualityOutsideTheRangeLogsAndAppliesNothing)
{
    NoiseModule module(kMemDefault);
    module.enabled = true;
    module.quality = 3;
    NoiseParticles p(8);
    CapturedLog log;
    RunNoise(module, p, 0, 8);
    // The count stops the test on a mismatch, because the next line indexes the first message.
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Unexpected number of dimensions passed to particle noise");
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(p.Animated(i), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST(NoiseModuleTest, TheSizeStepScalesByTheCurrentNoiseAndNeverBelowZero)
{
    struct Case
    {
        const char* what;
        float amount;
        float noise;
        bool sizesDone;
        bool size3D;
        // An x of -1 means that the step must leave the working size as it was. No scaled size can
        // be negative, so the marker cannot clash with a real result.
        Vector3f expected;
    };
    const Case cases[] = {
        {"impulse -1 at amount 2 gives 0", 2.0f, -1.0f, false, false, {0.0f, 0.0f, 0.0f}},
        {"impulse 1 at amount 2 doubles", 2.0f, 1.0f, false, false, {3.0f, 0.0f, 0.0f}},
        {"never below 0", 2.0f, -3.0f, false, false, {0.0f, 0.0f, 0.0f}},
        {"the working size when sized", 2.0f, 1.0f, true, false, {10.0f, 0.0f, 0.0f}},
        {"3D sizes on every axis", 1.0f, 0.5f, false, true, {1.875f, 2.5f, 3.125f}},
        {"amount 0 leaves the size", 0.0f, 1.0f, false, false, {-1.0f, -1.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        NoiseModule module(kMemDefault);
        module.sizeAmount.Reset(kMinMaxCurveScalar, c.amount);
        NoiseParticles p(4);
        if (c.size3D)
            p.particles.Add3DSize();
        p.particles.AddNoiseSize();
        for (size_t i = 0; i < 4; ++i)
        {
            p.particles.size.x[i] = 1.5f;
            // With sizesDone the step must start from the working size, so 5 doubles to 10.
            // Otherwise the working size starts at -1 and the step must read the base size 1.5
            // instead.
            p.particles.noiseSize.x[i] = c.sizesDone ? 5.0f : -1.0f;
            p.particles.currentNoise.x[i] = c.noise;
            if (c.size3D)
            {
                p.particles.size.y[i] = 2.0f;
                p.particles.size.z[i] = 2.5f;
                p.particles.noiseSize.y[i] = -1.0f;
                p.particles.noiseSize.z[i] = -1.0f;
                p.particles.currentNoise.y[i] = c.noise;
                p.particles.currentNoise.z[i] = c.noise;
            }
        }
        // The noise is written into the channel by hand above, so this step is tested without a
        // run of the noise itself.
        module.UpdateSize(p.particles, c.sizesDone, 0, 4);
        for (size_t i = 0; i < 4; ++i)
        {
            // The marker is replaced by the value the channel started with, which depends on
            // sizesDone.
            EXPECT_FLOAT_EQ(p.particles.noiseSize.x[i], c.expected.x == -1.0f ? (c.sizesDone ? 5.0f : -1.0f) : c.expected.x) << c.what;
            if (c.size3D)
            {
                EXPECT_FLOAT_EQ(p.particles.noiseSize.y[i], c.expected.y) << c.what;
                EXPECT_FLOAT_EQ(p.particles.noiseSize.z[i], c.expected.z) << c.what;
            }
        }
    }
}

// The plan takes one batch per started 500 particles, divides the count evenly and rounds the
// batch size up to a multiple of 4. For 1001 particles that is 3 batches, 333.7 each, so 336; for
// 15501 it is 32 batches of 488.
TEST(NoiseModuleTest, JobSplitAsOneTable)
{
    struct Case
    {
        size_t first, end;
        int batches, size;
        bool recordsOnStack, entriesOnStack;
    };
    // Rows stand on both sides of each limit. The records leave the stack between 31 and 32
    // batches, the entries between 124 and 125. The last two rows show that only the length of the
    // range counts, and that 3 particles still make a batch size of 4.
    const Case cases[] = {
        {0, 500, 1, 500, true, true},       {0, 501, 2, 252, true, true},     {0, 1001, 3, 336, true, true},
        {0, 15500, 31, 500, true, true},    {0, 15501, 32, 488, false, true}, {0, 62000, 124, 500, false, true},
        {0, 62001, 125, 500, false, false}, {40, 44, 1, 4, true, true},       {7, 10, 1, 4, true, true},
    };
    for (const Case& c : cases)
    {
        const ParticleNoiseJobPlan plan = PlanParticleNoiseJobs(c.first, c.end);
        EXPECT_EQ(plan.batchCount, c.batches) << c.end - c.first;
        EXPECT_EQ(plan.batchSize, c.size) << c.end - c.first;
        EXPECT_EQ(plan.recordsOnStack, c.recordsOnStack) << c.end - c.first;
        EXPECT_EQ(plan.entriesOnStack, c.entriesOnStack) << c.end - c.first;
        // The last batch holds the rest, never nothing.
        const size_t last = (c.end - c.first) - size_t(plan.batchCount - 1) * size_t(plan.batchSize);
        // The subtraction is unsigned. If the earlier batches covered more than the range, last
        // would wrap to a huge number, which the upper check catches.
        EXPECT_GT(last, 0u);
        EXPECT_LE(last, size_t(plan.batchSize));
    }
    // The last batches of the 1001 and 501 rows worked out by hand.
    EXPECT_EQ(1001 - 2 * 336, 329);
    EXPECT_EQ(501 - 252, 249);
}

// Pins the three offsets drawn from a seed, since they decide where in the field a system samples.
// A changed generator or order of draws would move the noise of existing effects. The tolerance is
// less than two float steps at this size.
TEST(NoiseModuleTest, SampleOffsetsFollowTheSystemSeed)
{
    float offsets[3];
    ParticleNoiseSampleOffsets(0, offsets);
    EXPECT_NEAR(offsets[0], 0.5841397f, 1e-7f);
    EXPECT_NEAR(offsets[1], 0.5840824f, 1e-7f);
    EXPECT_NEAR(offsets[2], 0.6736069f, 1e-7f);
    ParticleNoiseSampleOffsets(1, offsets);
    EXPECT_NEAR(offsets[0], 0.9996847f, 1e-7f);
    EXPECT_NEAR(offsets[1], 0.7742628f, 1e-7f);
    EXPECT_NEAR(offsets[2], 0.6809838f, 1e-7f);
}

// Checks both directions at once: particles 40 to 43 must receive a push, and the other 60 must
// keep their zeros. Groups counted from 0 instead of from first would push the wrong particles.
TEST(NoiseModuleTest, ARangeNotAtZeroStartsItsGroupsThere)
{
    NoiseModule module(kMemDefault);
    module.enabled = true;
    NoiseParticles p(64);
    RunNoise(module, p, 40, 44);
    for (size_t i = 0; i < 64; ++i)
    {
        const bool inRange = i >= 40 && i < 44;
        EXPECT_EQ(p.Animated(i) != Vector3f(0.0f, 0.0f, 0.0f), inRange) << i;
    }
}

// Runs the same particles through Update, which splits them into jobs, and through one kernel call
// over the whole range. The results must be equal exactly, which holds only if a particle's value
// does not depend on the batch it falls in.
TEST(NoiseModuleTest, ParallelBatchesGiveTheResultOfOneBatch)
{
    // The queues must exist before the first split step and are shut down before they are
    // destroyed.
    CreateJobQueues(3);
    // 15,501 and 62,001 take their records, and then their entries, from "TempAlloc".
    for (const size_t n : {size_t(501), size_t(1001), size_t(2403), size_t(15501), size_t(62001)})
    {
        NoiseModule module(kMemDefault);
        module.enabled = true;
        module.separateAxes = true;
        module.octaves = 2;
        NoiseParticles split(n), whole(n);
        RunNoise(module, split, 0, n);
        float offsets[3];
        ParticleNoiseSampleOffsets(0, offsets);
        // Repeats by hand what RunNoise passes on: the offsets of seed 0 and a step of 0.02 in
        // each lane.
        ParticleNoiseJobData record{
            &module, &whole.particles, 0, n, {offsets[0], offsets[1], offsets[2], 0.0f}, {0.02f, 0.02f, 0.02f, 0.02f}};
        // The template arguments are the dimensions, whether octaves are summed and whether the
        // axes have separate strengths. They have to agree with the module's settings above, or
        // the two runs would compute different things.
        ParticleNoiseKernel<3, true, true>(&record);
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ(split.Animated(i), whole.Animated(i)) << n << " particle " << i;
            ASSERT_EQ(split.Current(i), whole.Current(i)) << n << " particle " << i;
        }
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}

TEST(NoiseModuleTest, TheThreeDimensionalKernelOverBlocksOfEightAndATailGivesTheBitsOfBlocksOfFour)
{
    // 29 particles: a block of sixteen and one of eight where the processor
    // has the wider paths, then a tail of five; the same particles again one
    // block of four per record.
    constexpr size_t kCount = 29;
    float offsets[3];
    ParticleNoiseSampleOffsets(5, offsets);
    struct Variant
    {
        bool octaves, separateAxes, remap, rotates;
    };
    // Four of the sixteen combinations, chosen so that each flag appears both on and off, and both
    // octave settings run with and without separate axes.
    for (const Variant v : {Variant{false, true, false, false}, Variant{false, false, true, true}, Variant{true, true, true, true},
                            Variant{true, false, false, false}})
    {
        NoiseModule module(kMemDefault);
        module.enabled = true;
        module.separateAxes = v.separateAxes;
        module.octaves = v.octaves ? 3 : 1;
        module.octaveScale = 2.5f;
        module.octaveMultiplier = 0.6f;
        module.frequency = 0.8f;
        // The scroll is set directly, because the kernel is called without Update and nothing else
        // would move it from zero.
        module.scrollOffset = 0.3f;
        module.strength.Reset(kMinMaxCurveTwoScalars, 1.5f);
        module.strength.minScalar = 0.25f;
        module.strengthY.Reset(kMinMaxCurveScalar, -0.75f);
        module.strengthZ.Reset(kMinMaxCurveScalar, 2.0f);
        module.remapEnabled = v.remap;
        module.rotationAmount.Reset(kMinMaxCurveScalar, v.rotates ? 0.5f : 0.0f);
        NoiseParticles whole(kCount), blocks(kCount);
        // Four different step times show whether a wide block repeats them in each group of four.
        // Particle 5 must use the second entry, 0.03, in a block of sixteen as in a block of four.
        const float dt[4] = {0.02f, 0.03f, 0.04f, 0.05f};
        // The record points to the module and the particles without owning them, so both must
        // outlive the kernel call.
        const auto record = [&](NoiseParticles& p, size_t first, size_t end)
        {
            return ParticleNoiseJobData{&module, &p.particles, first, end, {offsets[0], offsets[1], offsets[2], 0.0f}, {dt[0], dt[1], dt[2], dt[3]}};
        };
        // Octaves and separate axes are fixed at compile time, so the instantiation is picked to
        // match the module. Remap and rotation are plain settings of the module and need no choice
        // here.
        const auto kernel = v.octaves ? (v.separateAxes ? &ParticleNoiseKernel<3, true, true> : &ParticleNoiseKernel<3, true, false>)
                                      : (v.separateAxes ? &ParticleNoiseKernel<3, false, true> : &ParticleNoiseKernel<3, false, false>);
        ParticleNoiseJobData all = record(whole, 0, kCount);
        kernel(&all);
        for (size_t first = 0; first < kCount; first += 4)
        {
            // The last record starts at 28 and is cut to end at 29, so it holds one particle.
            ParticleNoiseJobData one = record(blocks, first, std::min(first + 4, kCount));
            kernel(&one);
        }
        for (size_t i = 0; i < kCount; ++i)
        {
            // Compares the stored bits, since == would accept 0 against -0.
            const auto same = [&](const ParticleChannel3& a, const ParticleChannel3& b)
            { return std::memcmp(&a.x[i], &b.x[i], 4) == 0 && std::memcmp(&a.y[i], &b.y[i], 4) == 0 && std::memcmp(&a.z[i], &b.z[i], 4) == 0; };
            // Guards the comparison: two sets that were never written would also be equal.
            EXPECT_NE(whole.Animated(i), Vector3f(0.0f, 0.0f, 0.0f)) << i;
            ASSERT_TRUE(same(whole.particles.animatedVelocity, blocks.particles.animatedVelocity))
                << "variant " << v.octaves << v.separateAxes << v.remap << v.rotates << " particle " << i << ": " << whole.Animated(i).x << " "
                << whole.Animated(i).y << " " << whole.Animated(i).z << " against " << blocks.Animated(i).x << " " << blocks.Animated(i).y << " "
                << blocks.Animated(i).z;
            ASSERT_TRUE(same(whole.particles.currentNoise, blocks.particles.currentNoise)) << i;
            ASSERT_TRUE(same(whole.particles.accumulatedNoise, blocks.particles.accumulatedNoise)) << i;
            // Only z is compared, as the set has no 3D rotation. In the variants without rotation
            // both sides stay at 0.
            ASSERT_TRUE(std::memcmp(&whole.particles.rotation.z[i], &blocks.particles.rotation.z[i], 4) == 0) << i;
        }
    }
}

// Damping is off and the strengths are constant, so the expected push is the bare curl times one
// strength per axis. The 37 particles leave a tail after blocks of 16, 8 and 4.
TEST(NoiseModuleTest, TheThreeDimensionalKernelMatchesAPlainLoopOverATail)
{
    // The separate-axes kernel with constant strengths beside the field
    // evaluated one particle at a time with plain floats, over 37 particles.
    using noise_reference::Noise3D;
    constexpr size_t kCount = 37;
    NoiseModule module(kMemDefault);
    module.enabled = true;
    module.separateAxes = true;
    module.damping = false;
    module.frequency = 1.3f;
    module.scrollOffset = 0.25f;
    module.strength.Reset(kMinMaxCurveScalar, 1.0f);
    module.strengthY.Reset(kMinMaxCurveScalar, 0.5f);
    module.strengthZ.Reset(kMinMaxCurveScalar, 2.0f);
    NoiseParticles p(kCount);
    float offsets[3];
    ParticleNoiseSampleOffsets(9, offsets);
    ParticleNoiseJobData record{&module, &p.particles, 0, kCount, {offsets[0], offsets[1], offsets[2], 0.0f}, {0.02f, 0.02f, 0.02f, 0.02f}};
    ParticleNoiseKernel<3, false, true>(&record);
    const float f = module.frequency, s = module.scrollOffset;
    // The offsets are small fractions, stretched by 100 here to spread systems with different
    // seeds over the field.
    const float ox = offsets[0] * 100.0f, oy = offsets[1] * 100.0f, oz = offsets[2] * 100.0f;
    const float strength[3] = {1.0f, 0.5f, 2.0f};
    for (size_t i = 0; i < kCount; ++i)
    {
        const float x = p.particles.position.x[i] + ox, y = p.particles.position.y[i] + oy, z = p.particles.position.z[i] + oz;
        // Three fields a, b and c form a vector potential. Each takes its coordinates in another
        // order, and the shift of 100 on x keeps b and c from sampling the same places as a. The
        // scroll goes into the third coordinate, for which no derivative is returned.
        const noise_reference::Derivatives a = Noise3D(z, y, x + s, f);
        const noise_reference::Derivatives b = Noise3D(x + 100.0f, z, y + s, f);
        const noise_reference::Derivatives c = Noise3D(y, x + 100.0f, z + s, f);
        // d0 and d1 are the slopes along the first and second argument. So c.d0 is the slope of c
        // along y and b.d1 that of b along z, and their difference is the x component of the curl;
        // the other two follow in the same way.
        const Vector3f expected(strength[0] * (c.d0 - b.d1), strength[1] * (a.d0 - c.d1), strength[2] * (b.d0 - a.d1));
        const Vector3f got = p.Animated(i);
        // The tolerance grows with the length of the push but not below 1, so small values are
        // held to 1e-6 and a push of length 5 to 5e-6.
        const float scale = std::max(1.0f, Magnitude(expected));
        EXPECT_NEAR(got.x, expected.x, 1e-6f * scale) << i;
        EXPECT_NEAR(got.y, expected.y, 1e-6f * scale) << i;
        EXPECT_NEAR(got.z, expected.z, 1e-6f * scale) << i;
    }
}

// In one dimension only the first coordinate of a field counts and its second slope is zero. Each
// component of the curl is then a single slope: x depends on y, y on z and z on x. Particles 0 and
// 1 share y = 2, so their x push is equal although their other coordinates differ.
TEST(NoiseModuleTest, OneDimensionalNoiseReadsOneCoordinatePerAxis)
{
    NoiseModule module = Undamped(0.7f);
    module.quality = 0;
    NoiseParticles p(8);
    // Particles 0 and 1 share y, 2 and 3 share z, 4 and 5 share x.
    p.Place(0, 1.0f, 2.0f, 3.0f);
    p.Place(1, -4.0f, 2.0f, 7.5f);
    p.Place(2, 1.3f, 0.4f, -2.0f);
    p.Place(3, 5.1f, -3.3f, -2.0f);
    p.Place(4, 0.9f, 1.2f, 4.4f);
    p.Place(5, 0.9f, -6.0f, -1.7f);
    RunNoise(module, p, 0, 8);
    EXPECT_EQ(p.Animated(0).x, p.Animated(1).x);
    EXPECT_NE(p.Animated(0).y, p.Animated(1).y);
    EXPECT_EQ(p.Animated(2).y, p.Animated(3).y);
    EXPECT_NE(p.Animated(2).z, p.Animated(3).z);
    EXPECT_EQ(p.Animated(4).z, p.Animated(5).z);
    EXPECT_NE(p.Animated(4).x, p.Animated(5).x);
}

// Compares the root mean square push at frequency 4 with that at 1. Undamped it should grow about
// fourfold, damped it should stay about the same. The bounds are 0.6 to 1.6 times those ratios, as
// the two frequencies sample different parts of the field.
TEST(NoiseModuleTest, DampingKeepsThePushFromGrowingWithTheFrequency)
{
    const auto meanSquare = [](bool damped, float frequency)
    {
        NoiseModule module = Undamped(frequency);
        module.damping = damped;
        NoiseParticles p(512);
        // The integer division gives a new z layer for each 23 particles, so no two particles
        // share a position.
        for (size_t i = 0; i < 512; ++i)
            p.Place(i, 0.731f * float(i % 23), 0.557f * float(i % 19), 0.613f * float(i / 23));
        RunNoise(module, p, 0, 512);
        double sum = 0.0;
        for (size_t i = 0; i < 512; ++i)
            sum += double(p.Animated(i).x) * p.Animated(i).x + double(p.Animated(i).y) * p.Animated(i).y;
        return sum / 512.0;
    };
    // The root is taken of the ratio, since meanSquare returns squared lengths of the x and y
    // push.
    const double damped = std::sqrt(meanSquare(true, 4.0f) / meanSquare(true, 1.0f));
    const double undamped = std::sqrt(meanSquare(false, 4.0f) / meanSquare(false, 1.0f));
    EXPECT_GT(damped, 0.6);
    EXPECT_LT(damped, 1.6);
    EXPECT_GT(undamped, 2.4);
    EXPECT_LT(undamped, 6.4);
}

// The remap maps -2f to 2f onto the curve's 0 to 1 and scales the result back, so the default line
// returns its input. With f = 1.3 a component of 2 stays 2, while 3 comes out as 2.6.
TEST(NoiseModuleTest, TheLinearRemapKeepsComponentsWithinTwiceTheFrequencyAndClampsBeyond)
{
    const float f = 1.3f;
    NoiseModule plain = Undamped(f);
    NoiseModule remapped = Undamped(f);
    remapped.remapEnabled = true;
    NoiseParticles a(256), b(256);
    RunNoise(plain, a, 0, 256);
    RunNoise(remapped, b, 0, 256);
    // Counts the components beyond the limit; without at least one the clamp would not have been
    // tested.
    int clamped = 0;
    for (size_t i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
        {
            const float n = a.Animated(i)[k];
            const float expected = std::min(std::max(n, -2.0f * f), 2.0f * f);
            clamped += expected != n ? 1 : 0;
            EXPECT_NEAR(b.Animated(i)[k], expected, 2e-5f * (1.0f + std::fabs(n))) << i << " axis " << k;
        }
    EXPECT_GT(clamped, 0);
}

// A constant ignores the sampled noise, so each axis gets 0.25 * 2 * 0.8 = 0.4 at each position.
// With two constants the upper one counts; the lower one, -5, would give -8.
TEST(NoiseModuleTest, AConstantRemapPushesEveryAxisAlike)
{
    for (const uint16_t state : {uint16_t(kMinMaxCurveScalar), uint16_t(kMinMaxCurveTwoScalars)})
    {
        NoiseModule module = Undamped(0.8f);
        module.remapEnabled = true;
        module.remap.Reset(state, 0.25f);
        module.remap.minScalar = -5.0f;
        NoiseParticles p(16);
        RunNoise(module, p, 0, 16);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(p.Animated(i), Vector3f(0.4f, 0.4f, 0.4f)) << i;
    }
}

// All four particles share a position, so they get one noise value v and differ only in their
// step. The velocity and the current noise hold v itself, while the sum and the rotation take v
// times the step.
TEST(NoiseModuleTest, RotationAndTheNoiseSumUseEachParticlesStepTime)
{
    NoiseModule module = Undamped(0.9f);
    module.rotationAmount.Reset(kMinMaxCurveScalar, 2.0f);
    NoiseParticles p(4);
    for (size_t i = 0; i < 4; ++i)
        p.Place(i, 1.25f, -0.5f, 2.75f);
    const float steps[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    RunNoise(module, p, 0, 4, steps);
    const Vector3f v = p.Current(0);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(p.Animated(i), v);
        EXPECT_EQ(p.Current(i), v);
        EXPECT_EQ(p.particles.accumulatedNoise.x[i], v.x * steps[i]);
        EXPECT_EQ(p.particles.accumulatedNoise.z[i], v.z * steps[i]);
        // The factors are grouped as the exact comparison needs them; another order may round to a
        // different last bit.
        EXPECT_EQ(p.particles.rotation.z[i], (steps[i] * 0.008726646f * 2.0f) * v.z);
    }
}

// With two constants the upper one decides, so an upper value of 0 turns the rotation off even
// with a lower one of 3. The strength of 1000 would make a wrongly applied rotation plain to see.
TEST(NoiseModuleTest, ARotationAmountOfZeroLeavesTheRotation)
{
    NoiseModule module = Undamped(2.0f);
    module.strength.Reset(kMinMaxCurveScalar, 1000.0f);
    module.rotationAmount.Reset(kMinMaxCurveTwoScalars, 0.0f);
    module.rotationAmount.minScalar = 3.0f;
    NoiseParticles p(8);
    // Gives rotation x and y their storage, which the loop below writes to.
    p.particles.Add3DRotation();
    for (size_t i = 0; i < 8; ++i)
        p.particles.rotation.x[i] = p.particles.rotation.y[i] = p.particles.rotation.z[i] = 0.5f;
    RunNoise(module, p, 0, 8);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_NE(p.Animated(i), Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(p.particles.rotation.x[i], 0.5f);
        EXPECT_EQ(p.particles.rotation.z[i], 0.5f);
    }
}

// The push may depend on the position but not on the seed. Eight particles with distinct seeds sit
// on one point and must agree exactly for each quality, with and without separate axes. The last
// check rules out a run that wrote nothing.
TEST(NoiseModuleTest, ParticlesAtOnePositionGetOneCurlWhateverTheirSeeds)
{
    for (const int quality : {0, 1, 2})
        for (const bool separate : {false, true})
        {
            NoiseModule module(kMemDefault);
            module.enabled = true;
            module.quality = quality;
            module.separateAxes = separate;
            module.octaves = 3;
            NoiseParticles p(8);
            for (size_t i = 0; i < 8; ++i)
                p.Place(i, -3.5f, 0.75f, 12.0f);
            RunNoise(module, p, 0, 8);
            for (size_t i = 1; i < 8; ++i)
                EXPECT_EQ(p.Animated(i), p.Animated(0)) << quality << separate;
            EXPECT_NE(p.Animated(0), Vector3f(0.0f, 0.0f, 0.0f));
        }
}
