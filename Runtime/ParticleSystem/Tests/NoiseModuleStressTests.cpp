/*
 * Runs several differently configured noise systems at the same time over one set of job workers
 * and requires each to end with the same bits as when it ran by itself. Reference results are made
 * first, before any job queues exist. Each worker count then gets fresh queues, one thread per
 * system, and a comparison after the queues are gone. Systems share no particle data, so a
 * difference points to state crossing between jobs or to a result that depends on how work is
 * split.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr int kSystems = 4;
constexpr int kRounds = 12;

// One system: its own module, settings and particles; the size and the
// settings differ from system to system so that every split and variant
// meets the others on the workers.
struct NoiseSystem
{
    NoiseModule module{kMemDefault};
    ParticleSystemReadOnlyState settings{kMemDefault};
    ParticleSystemParticles particles{kMemDefault};
    size_t count;

    explicit NoiseSystem(int index)
    {
        static const size_t kCounts[kSystems] = {501, 4003, 20000, 1499};
        count = kCounts[index];
        module.enabled = true;
        // Index 0 gets quality 0 with one octave, 1 gets quality 1 with two and 2 gets quality 2
        // with three; 3 repeats the first but with separate axes.
        module.quality = index % 3;
        module.octaves = 1 + index % 3;
        module.separateAxes = (index & 1) != 0;
        module.rotationAmount.Reset(kMinMaxCurveScalar, 0.5f);
        module.scrollSpeed.Reset(kMinMaxCurveScalar, 0.25f);
        if (index == 2)
        {
            // The general form reads curves through each batch's own caches.
            module.strength.Reset(kMinMaxCurveTwoCurves, 2.0f);
            module.strength.flags = 0;
            module.remapEnabled = true;
            module.remap.flags = 0;
        }
        settings.randomSeed = uint32_t(index) * 977u;
        // Rounds the capacity up to a multiple of 32: 501 becomes 512 and 1499 becomes 1504.
        particles.Reserve((count + 31) / 32 * 32);
        particles.Resize(count);
        // Both noise channels must exist before the fill loop, which skips arrays without storage
        // and would leave them unset.
        particles.AddAccumulatedNoise();
        particles.AddCurrentNoise();
        for (size_t i = 0; i < particles.GetCapacity(); ++i)
        {
            particles.position.x.data()[i] = 0.013f * float(i % 997);
            particles.position.y.data()[i] = 0.029f * float(i % 331) - 3.0f;
            particles.position.z.data()[i] = 0.007f * float(i);
            for (ParticleChannel3* c :
                 {&particles.animatedVelocity, &particles.rotation, &particles.accumulatedNoise, &particles.currentNoise})
                for (ParticleFloatArray* a : {&c->x, &c->y, &c->z})
                    if (a->data() != nullptr)
                        a->data()[i] = 0.0f;
            particles.agePercent.data()[i] = float(i % 100);
            particles.randomSeed.data()[i] = uint32_t(i) * 2654435761u + uint32_t(index);
        }
    }

    // The rounds, each moving the particles a little along their push.
    std::vector<float> Run()
    {
        const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        for (int round = 0; round < kRounds; ++round)
        {
            module.Update(settings, particles, 0, count, dt, true, 0.1f * float(round));
            for (size_t i = 0; i < count; ++i)
            {
                // Feeding the push back into the position makes a small difference in one round
                // carry into the next, where the noise is sampled elsewhere.
                particles.position.x[i] += 0.02f * particles.animatedVelocity.x[i];
                particles.position.y[i] += 0.02f * particles.animatedVelocity.y[i];
                particles.position.z[i] += 0.02f * particles.animatedVelocity.z[i];
            }
        }
        // Gathers the first count values of each channel that has storage; slots past count are
        // left out of the comparison.
        std::vector<float> out;
        for (const ParticleChannel3* c : {&particles.position, &particles.rotation, &particles.accumulatedNoise, &particles.currentNoise})
            for (const ParticleFloatArray* a : {&c->x, &c->y, &c->z})
                if (a->data() != nullptr)
                    out.insert(out.end(), a->begin(), a->begin() + count);
        return out;
    }
};

std::vector<float> RunAlone(int index)
{
    NoiseSystem system(index);
    return system.Run();
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    // The size test comes first so that memcmp cannot run past the shorter vector.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

TEST(NoiseModuleStress, SystemsUpdatedAtOnceOnSharedWorkersMatchTheirRunWithoutJobs)
{
    std::vector<std::vector<float>> alone;
    for (int i = 0; i < kSystems; ++i)
        alone.push_back(RunAlone(i));

    // One and two workers are fewer than the four systems and seven are more, so both crowded and
    // idle workers occur.
    for (const int workers : {1, 2, 7})
    {
        CreateJobQueues(workers);
        std::vector<std::vector<float>> together(kSystems);
        std::vector<std::thread> threads;
        // The index is captured by value because the loop changes it. The vector already has its
        // full size, so each thread writes its own element without a lock.
        for (int i = 0; i < kSystems; ++i)
            threads.emplace_back([i, &together]() { together[size_t(i)] = RunAlone(i); });
        // Join before the shutdown, since a running Update may still need the workers.
        for (std::thread& thread : threads)
            thread.join();
        ShutdownJobQueues();
        DestroyJobQueues();
        for (int i = 0; i < kSystems; ++i)
            EXPECT_TRUE(SameBits(together[size_t(i)], alone[size_t(i)])) << "system " << i << " with " << workers << " workers";
    }
}
