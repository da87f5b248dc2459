/*
 * Runs the two size modules on particles of known start size and checks the scaled size they write
 * to noiseSize. SizeModule reads its curve at the particle's age and SizeBySpeedModule at its
 * speed within a range; the start size itself stays unchanged. When both run, the by-speed module
 * comes second and multiplies what the first wrote. ApplyToParticle does the same scaling for one
 * particle whose sizes lie in a plain array.
 */
#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Particles of start size 2 at the given ages, moving along x at the speeds.
struct SizedParticles
{
    ParticleSystemParticles particles{kMemDefault};

    // Ages are percentages, one particle for each. Seeds are i * 31 + 7, so the first particle has
    // seed 7, which the random curve test relies on.
    SizedParticles(std::initializer_list<float> ages, float speed = 0.0f, bool threeD = false)
    {
        particles.Reserve(32);
        particles.Resize(ages.size());
        if (threeD)
            particles.Add3DSize();
        size_t i = 0;
        for (float age : ages)
        {
            particles.agePercent[i] = age;
            particles.size.x[i] = 2.0f;
            // The y and z sizes are written only when Add3DSize was called for them above.
            if (threeD)
            {
                particles.size.y[i] = 4.0f;
                particles.size.z[i] = 8.0f;
            }
            particles.velocity.x[i] = speed;
            particles.velocity.y[i] = 0.0f;
            particles.velocity.z[i] = 0.0f;
            particles.animatedVelocity.x[i] = 0.0f;
            particles.animatedVelocity.y[i] = 0.0f;
            particles.animatedVelocity.z[i] = 0.0f;
            particles.randomSeed[i] = static_cast<uint32_t>(i * 31u + 7u);
            ++i;
        }
    }
};
} // namespace

TEST(SizeModuleTest, TheDefaultCurveGrowsFromNothingToTheStartSize)
{
    SizeModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    SizedParticles p({0.0f, 50.0f, 100.0f});
    module.Update(p.particles, 0, 3);
    EXPECT_NEAR(p.particles.noiseSize.x[0], 0.0f, 1e-6f);
    // Half the lifetime reads 0.5 on the default line, and 0.5 times the start size of 2 is 1.
    EXPECT_NEAR(p.particles.noiseSize.x[1], 1.0f, 1e-5f);
    EXPECT_NEAR(p.particles.noiseSize.x[2], 2.0f, 1e-5f);
    EXPECT_EQ(p.particles.size.x[1], 2.0f) << "the start size stays";

    float sizes[3] = {2.0f, 2.0f, 2.0f};
    // The values 4 and 2 put the particle half way along the curve, so each size of 2 becomes 1,
    // the third as well as the first.
    module.ApplyToParticle(4.0f, 2.0f, 1u, true, sizes);
    EXPECT_NEAR(sizes[0], 1.0f, 1e-5f);
    EXPECT_NEAR(sizes[2], 1.0f, 1e-5f);
}

TEST(SizeModuleTest, CurveModesAndAxes)
{
    SizeModule module(kMemDefault);
    // A factor of -1 would give a size of -2; the written size stops at 0.
    module.curve.Reset(kMinMaxCurveScalar, -1.0f);
    SizedParticles negative({10.0f});
    module.Update(negative.particles, 0, 1);
    EXPECT_EQ(negative.particles.noiseSize.x[0], 0.0f);

    // Random between 1 and 3: the particle's own fraction, on every step.
    module.curve.Reset(kMinMaxCurveTwoScalars, 3.0f);
    module.curve.minScalar = 1.0f;
    SizedParticles random({10.0f, 90.0f});
    module.Update(random.particles, 0, 2);
    // 7 is the seed of the first particle. The factor is 1 + r * (3 - 1), so a start size of 2
    // ends up between 2 and 6.
    const float r = RandomFromSeed(7u, SizeModule::kRandomOffset);
    EXPECT_FLOAT_EQ(random.particles.noiseSize.x[0], 2.0f * (1.0f + r * 2.0f));

    // Separate axes with y/z sizes.
    module.curve.Reset(kMinMaxCurveScalar, 1.0f);
    // With separate axes the start sizes 2, 4 and 8 times 1, 0.5 and 0.25 all give 2. Until then y
    // follows the main curve and stays at 4 * 1 = 4.
    module.y.Reset(kMinMaxCurveScalar, 0.5f);
    module.z.Reset(kMinMaxCurveScalar, 0.25f);
    SizedParticles threeD({10.0f}, 0.0f, true);
    module.Update(threeD.particles, 0, 1);
    EXPECT_EQ(threeD.particles.noiseSize.y[0], 4.0f) << "one curve for all";
    module.separateAxes = true;
    module.Update(threeD.particles, 0, 1);
    EXPECT_EQ(threeD.particles.noiseSize.x[0], 2.0f);
    EXPECT_EQ(threeD.particles.noiseSize.y[0], 2.0f);
    EXPECT_EQ(threeD.particles.noiseSize.z[0], 2.0f);
}

TEST(SizeModuleTest, SizeBySpeedMultipliesWhatSizeOverLifetimeWrote)
{
    SizeModule overLifetime(kMemDefault);
    overLifetime.curve.Reset(kMinMaxCurveScalar, 0.5f);
    SizeBySpeedModule bySpeed(kMemDefault);
    bySpeed.curve.Reset(kMinMaxCurveScalar, 3.0f);
    SizedParticles p({20.0f});
    overLifetime.Update(p.particles, 0, 1);
    // The last argument tells whether to build on the size already in noiseSize: 2 * 0.5 * 3 = 3.
    // With false the start size is taken again, giving 2 * 3 = 6 and not 3 * 3 = 9.
    bySpeed.Update(p.particles, 0, 1, true);
    EXPECT_FLOAT_EQ(p.particles.noiseSize.x[0], 3.0f);
    bySpeed.Update(p.particles, 0, 1, false);
    EXPECT_FLOAT_EQ(p.particles.noiseSize.x[0], 6.0f) << "alone it starts from the start size";

    // range (0, 10): speed 5 reads the default line at 0.5, 20 at 1, rest at 0.
    SizeBySpeedModule line(kMemDefault);
    line.range = Vector2f(0.0f, 10.0f);
    // Each pair is a speed and the size expected from start size 2. The speed of 20 lies past the
    // range and is held at its upper end.
    for (const auto& [speed, size] : {std::pair{5.0f, 1.0f}, std::pair{20.0f, 2.0f}, std::pair{0.0f, 0.0f}})
    {
        SizedParticles moving({0.0f}, speed);
        line.Update(moving.particles, 0, 1, false);
        EXPECT_NEAR(moving.particles.noiseSize.x[0], size, 1e-5f) << speed;
    }
    float sizes[3] = {2.0f, 0.0f, 0.0f};
    // All the motion is along z here, so the x component alone would give 0. The speed of 5 reads
    // 0.5 and halves the size.
    line.ApplyToParticle(Vector3f(0.0f, 0.0f, 5.0f), 1u, false, sizes);
    EXPECT_NEAR(sizes[0], 1.0f, 1e-5f);
}

TEST(SizeModuleTest, TheSpeedRangeIsRaisedToZero)
{
    SizeBySpeedModule stored(kMemDefault);
    stored.range = Vector2f(-1.0f, 5.0f);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    // Writing clamps the written object as well, so the source already shows 0.
    EXPECT_EQ(stored.range.x, 0.0f);
    SizeBySpeedModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.range.x, 0.0f);
    EXPECT_EQ(read.range.y, 5.0f);

    // The y curve has to survive the round trip together with the flag that puts it to use.
    SizeModule sized(kMemDefault);
    sized.separateAxes = true;
    sized.y.Reset(kMinMaxCurveScalar, 0.5f);
    SizeModule again(kMemDefault);
    ReadBinary(WriteBinary(sized), again);
    EXPECT_TRUE(again.separateAxes);
    EXPECT_EQ(again.y.scalar, 0.5f);
}
