/*
 * Drives TrailModule over small hand-placed particle sets and inspects the points it leaves in
 * each particle's trail ring. TrailSystem owns the particles and the system state, while the
 * module under test keeps the running trail time, so one module has to be stepped repeatedly for
 * points to age. Tests set positions, call Step, then read the rings from the oldest point on.
 * They cover choice by ratio, spacing, expiry, ring growth, resets after loading, world space and
 * clamping of stored values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// n live particles at the origin, a tenth through a life of 4 s, with trail
// rings, stepped by a system in local space.
struct TrailSystem
{
    ParticleSystemReadOnlyState settings{kMemDefault};
    ParticleSystemState state{kMemDefault};
    ParticleSystemParticles particles{kMemDefault};

    explicit TrailSystem(size_t n)
    {
        particles.Reserve(32);
        particles.Resize(n);
        // All 32 reserved slots are filled, not just the first n. Going through data() allows
        // writing past the current particle count.
        for (size_t i = 0; i < 32; ++i)
        {
            particles.position.x.data()[i] = particles.position.y.data()[i] = particles.position.z.data()[i] = 0.0f;
            particles.size.x.data()[i] = 1.0f;
            particles.agePercent.data()[i] = 10.0f;
            // 0.25 is the inverse of the 4 s life on which the expected point lifetimes are based.
            particles.invStartLifetime.data()[i] = 0.25f;
            // The seeds differ between particles, so a ratio of one half can choose some and leave
            // out others.
            particles.randomSeed.data()[i] = static_cast<uint32_t>(i * 2654435761u + 3u);
        }
        particles.AddTrailHistory();
    }
    // Builds fresh update data for every call; only the module's time and the particles' rings
    // carry over. Positions and ages are not advanced, so a test that wants movement has to set it
    // first.
    void Step(TrailModule& module, float dt)
    {
        ParticleSystemUpdateData data(nullptr, settings, state, dt);
        const float steps[4] = {dt, dt, dt, dt};
        module.Update(data, particles, 0, particles.GetParticleCount(), steps);
    }
    size_t Points(size_t i) const { return size_t(particles.trailHistory.count[i]); }
    // Age 0 is the oldest point still in the ring, not the newest.
    ParticleTrailEntry Point(size_t i, size_t age) { return particles.trailHistory.Entry(i, age); }
};

// Apart from being enabled, the module keeps its defaults. The tests depend on these, for example
// on a ratio that gives every particle a trail.
TrailModule Trails()
{
    TrailModule module(kMemDefault);
    module.enabled = true;
    return module;
}
} // namespace

TEST(TrailModuleTest, TheRatioChoosesParticlesForTheirWholeLife)
{
    TrailModule all = Trails();
    TrailModule none = Trails();
    none.ratio = 0.0f;
    TrailModule half = Trails();
    half.ratio = 0.5f;
    TrailSystem a(20), b(20), c(20);
    for (int step = 0; step < 3; ++step)
    {
        for (TrailSystem* s : {&a, &b, &c})
            for (size_t i = 0; i < 20; ++i)
                s->particles.position.x[i] = float(step);
        a.Step(all, 0.1f);
        b.Step(none, 0.1f);
        c.Step(half, 0.1f);
    }
    size_t chosen = 0;
    for (size_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ(a.Points(i), 3u);
        EXPECT_EQ(b.Points(i), 0u);
        // Repeats the module's choice from the particle's seed. Since the seed does not change, a
        // particle has either all three points or none, never a part of them.
        const bool picked = RandomFromSeed(c.particles.randomSeed[i], TrailModule::kRatioRandomOffset) <= 0.5f;
        EXPECT_EQ(c.Points(i), picked ? 3u : 0u) << i;
        chosen += picked ? 1 : 0;
    }
    // Loose bounds around the expected 10 of 20; they only rule out that nearly all or nearly none
    // were chosen.
    EXPECT_GT(chosen, 3u);
    EXPECT_LT(chosen, 17u);
}

TEST(TrailModuleTest, PointsAreRecordedOnlyBeyondTheMinimumDistance)
{
    TrailModule module = Trails();
    module.minVertexDistance = 0.2f;
    TrailSystem s(1);
    std::vector<size_t> counts;
    for (int step = 0; step < 6; ++step)
    {
        s.particles.position.x[0] = 0.15f * float(step);
        s.Step(module, 0.01f);
        counts.push_back(s.Points(0));
    }
    // Distance is measured from the last recorded point. The start is recorded at 0; 0.15 is too
    // near, 0.30 counts, 0.45 is only 0.15 further, 0.60 counts and 0.75 does not.
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 2, 2, 3, 3}));

    // A point exactly at the distance does not count (0.5 and 0.25 are exact).
    module.minVertexDistance = 0.5f;
    TrailSystem exact(1);
    exact.Step(module, 0.01f);
    exact.particles.position.x[0] = 0.5f;
    exact.Step(module, 0.01f);
    EXPECT_EQ(exact.Points(0), 1u);
    // This is 1.0, twice the minimum away from the recorded point at 0. Measured from the skipped
    // position 0.5 it would again be exactly at the limit, so the second point shows that skipped
    // positions are not remembered.
    exact.particles.position.x[0] = 0.5f + 0.25f + 0.25f;
    exact.Step(module, 0.01f);
    EXPECT_EQ(exact.Points(0), 2u);
}

TEST(TrailModuleTest, PointsExpireAfterTheirShareOfTheStartLifetime)
{
    TrailModule module = Trails();
    // Half of the 4 s start lifetime gives each point 2 s.
    module.lifetime.Reset(kMinMaxCurveScalar, 0.5f);
    // Every movement now leaves a point, but standing still does not, because a distance of 0 is
    // not beyond 0.
    module.minVertexDistance = 0.0f;
    TrailSystem s(1);
    // A point every 0.5 s: stamps 0.5, 1.0, 1.5, ...
    for (int step = 1; step <= 6; ++step)
    {
        s.particles.position.x[0] = float(step);
        s.Step(module, 0.5f);
    }
    // At 3.0 the points 0.5 and 1.0 are past 2 s, but 0.5 stays while 1.0
    // has not expired (3.0 > 2 + 1.0 is false).
    EXPECT_EQ(module.GetTrailTime(), 3.0f);
    EXPECT_EQ(s.Points(0), 6u);
    EXPECT_EQ(s.Point(0, 0).time, 0.5f);
    // At 3.25 the point 0.5 goes; the particle has not moved, so nothing new.
    s.Step(module, 0.25f);
    // 3.25 > 2 + 1.0 holds, so the oldest point is dropped. The one stamped 1.0 stays because 3.25
    // > 2 + 1.5 is false.
    EXPECT_EQ(s.Points(0), 5u);
    EXPECT_EQ(s.Point(0, 0).time, 1.0f);
    EXPECT_EQ(module.PointLifetime(s.particles, 0, s.particles.size), 2.0f);
}

TEST(TrailModuleTest, TheSizeScalesThePointLifetime)
{
    TrailModule module = Trails();
    module.sizeAffectsLifetime = true;
    TrailSystem s(1);
    s.particles.size.x[0] = 2.0f;
    // The default lifetime covers the full 4 s, and size 2 doubles it to 8 s.
    EXPECT_EQ(module.PointLifetime(s.particles, 0, s.particles.size), 8.0f);
    s.particles.Add3DSize();
    s.particles.size.x[0] = 1.0f;
    s.particles.size.y[0] = 3.0f;
    s.particles.size.z[0] = 2.0f;
    // With separate sizes per axis the largest one counts: 3 times 4 s is 12 s.
    EXPECT_EQ(module.PointLifetime(s.particles, 0, s.particles.size), 12.0f);
}

TEST(TrailModuleTest, AFullRingDoublesEveryRingAndKeepsThePointsInOrder)
{
    TrailModule module = Trails();
    module.minVertexDistance = 0.0f;
    TrailSystem s(3);
    ASSERT_EQ(s.particles.trailHistory.maxEntries, 4u);
    for (int step = 0; step < 5; ++step)
    {
        for (size_t i = 0; i < 3; ++i)
            s.particles.position.x[i] = float(step) + 10.0f * float(i);
        s.Step(module, 0.1f);
    }
    // The fifth point does not fit into four entries, and the capacity is shared by all rings.
    EXPECT_EQ(s.particles.trailHistory.maxEntries, 8u);
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ(s.Points(i), 5u);
        for (size_t age = 0; age < 5; ++age)
            EXPECT_EQ(s.Point(i, age).position.x, float(age) + 10.0f * float(i)) << i << " " << age;
    }
}

TEST(TrailModuleTest, LoadingAChangedSpaceEmptiesTheTrailsAtTheNextUpdate)
{
    TrailModule module = Trails();
    module.minVertexDistance = 0.0f;
    TrailSystem s(2);
    s.Step(module, 0.1f);
    ASSERT_EQ(s.Points(0), 1u);

    // Writing unchanged values keeps the trails.
    const std::vector<uint8_t> unchanged = WriteBinary(module);
    ReadBinary(unchanged, module);
    EXPECT_FALSE(module.IsTrailResetPending());

    TrailModule world = Trails();
    world.worldSpace = true;
    const std::vector<uint8_t> bytes = WriteBinary(world);
    ReadBinary(bytes, module);
    // Reading only marks the reset. The points themselves go at the next update, which has access
    // to the particles.
    EXPECT_TRUE(module.IsTrailResetPending());
    s.particles.position.x[0] = 5.0f;
    s.Step(module, 0.1f);
    EXPECT_FALSE(module.IsTrailResetPending());
    // The old point was removed before the new one was recorded; otherwise there would be two.
    ASSERT_EQ(s.Points(0), 1u);
    EXPECT_EQ(s.Point(0, 0).position.x, 5.0f);
}

TEST(TrailModuleTest, WorldSpacePointsGoThroughTheSystemsTransform)
{
    TrailModule module = Trails();
    module.worldSpace = true;
    TrailSystem local(1), world(1);
    local.state.localToWorld.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    world.state.localToWorld.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    // Particles simulated in world space already have world positions, so their points are stored
    // without the translation. The local system's origin becomes (1, 2, 3).
    world.settings.moveWithTransform = kParticleSpaceWorld;
    local.Step(module, 0.1f);
    world.Step(module, 0.1f);
    EXPECT_EQ(local.Point(0, 0).position, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(world.Point(0, 0).position, Vector3f(0.0f, 0.0f, 0.0f));
}

TEST(TrailModuleTest, StoredSettingsAreClampedOnRead)
{
    TrailModule stored(kMemDefault);
    // Each value lies outside its range, some above and some below, so both ends of the clamping
    // are met.
    stored.mode = 5;
    stored.ribbonCount = 0;
    stored.textureMode = -1;
    stored.ratio = 2.0f;
    stored.minVertexDistance = -1.0f;
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    TrailModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.mode, kParticleTrailRibbon);
    EXPECT_EQ(read.ribbonCount, 1);
    EXPECT_EQ(read.textureMode, 0);
    EXPECT_EQ(read.ratio, 1.0f);
    EXPECT_EQ(read.minVertexDistance, 0.0f);
    EXPECT_TRUE(read.IsTrailResetPending());
}

TEST(TrailModuleTest, ACurveLifetimeReadsTheCurveWithOrWithoutItsPolynomial)
{
    TrailModule module = Trails();
    module.lifetime.Reset(kMinMaxCurveTwoCurves, 0.5f);
    TrailSystem s(1);
    const float polynomial = module.PointLifetime(s.particles, 0, s.particles.size);
    // Clearing the flags makes the second call evaluate the curves the other way, and both ways
    // have to agree: 0.1 * 0.5 / 0.25 = 0.2.
    module.lifetime.flags = 0;
    const float exact = module.PointLifetime(s.particles, 0, s.particles.size);
    // Both curves are the ramp times 0.5: 0.05 at a tenth of the life, over 0.25.
    EXPECT_NEAR(polynomial, 0.2f, 1e-5f);
    EXPECT_NEAR(exact, 0.2f, 1e-5f);
}
