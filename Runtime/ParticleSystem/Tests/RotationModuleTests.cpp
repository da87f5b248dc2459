/*
 * Runs the rotation modules over small particle sets and compares what they write with values
 * worked out by hand. SpinningParticles builds a set with known age, lifetime, speed and seeds,
 * and Sign predicts from a seed which way a particle turns. Update adds to the angular velocity
 * and UpdateProcedural adds a turned angle to the rotation, so both start at zero. The last test
 * sends a speed range through serialization.
 */
#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
struct SpinningParticles
{
    ParticleSystemParticles particles{kMemDefault};

    explicit SpinningParticles(size_t n, float speed = 0.0f)
    {
        particles.Reserve(32);
        particles.Resize(n);
        // The channel has to exist before the loop writes to it; without it the modules leave the
        // particles alone.
        particles.AddAngularVelocity();
        for (size_t i = 0; i < n; ++i)
        {
            // Half of a lifetime of 1 / 0.25 = 4 seconds, so each particle is 2 seconds old.
            particles.agePercent[i] = 50.0f;
            particles.invStartLifetime[i] = 0.25f;
            particles.randomSeed[i] = static_cast<uint32_t>(i * 7u + 11u);
            particles.velocity.x[i] = speed;
            particles.velocity.y[i] = 0.0f;
            particles.velocity.z[i] = 0.0f;
            particles.animatedVelocity.x[i] = 0.0f;
            particles.animatedVelocity.y[i] = 0.0f;
            particles.animatedVelocity.z[i] = 0.0f;
            particles.angularVelocity.z[i] = 0.0f;
            particles.rotation.z[i] = 0.0f;
        }
    }
};

// A random value above the threshold gives +1, otherwise -1. The module has to use the same seed,
// offset and strict comparison for the expected signs to match.
float Sign(uint32_t seed, float threshold)
{
    return RandomFromSeed(seed, kRotationDirectionRandomOffset) > threshold ? 1.0f : -1.0f;
}
} // namespace

TEST(RotationModuleTest, TheDefaultSpinsAQuarterPiPerSecond)
{
    RotationModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    SpinningParticles p(6);
    module.Update(p.particles, 0.0f, 0, 6);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(p.particles.angularVelocity.z[i], 0.7853982f * Sign(p.particles.randomSeed[i], 0.0f)) << i;

    SpinningParticles reversed(6);
    // At threshold 1 no random value is greater, so all six particles turn backwards.
    module.Update(reversed.particles, 1.0f, 0, 6);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(reversed.particles.angularVelocity.z[i], -0.7853982f) << i;

    // Without the channel nothing happens.
    ParticleSystemParticles bare(kMemDefault);
    bare.Reserve(32);
    bare.Resize(4);
    module.Update(bare, 0.0f, 0, 4);
    EXPECT_FALSE(bare.usesAngularVelocity);
}

TEST(RotationModuleTest, BothModulesAddUp)
{
    RotationModule overLifetime(kMemDefault);
    overLifetime.curve.Reset(kMinMaxCurveScalar, 1.0f);
    // The x curve of 5 must not show up in z, whose expected speed is 1 + 2 = 3.
    overLifetime.x.Reset(kMinMaxCurveScalar, 5.0f);
    RotationBySpeedModule bySpeed(kMemDefault);
    bySpeed.curve.Reset(kMinMaxCurveScalar, 2.0f);
    SpinningParticles p(4);
    overLifetime.Update(p.particles, 0.3f, 0, 4);
    bySpeed.Update(p.particles, 0.3f, 0, 4);
    // Both modules derive the sign from the same seed and threshold, so their speeds add up for a
    // particle and do not cancel.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(p.particles.angularVelocity.z[i], 3.0f * Sign(p.particles.randomSeed[i], 0.3f));

    // range (0, 10) at speed 5 reads t 0.5 of a line.
    RotationBySpeedModule line(kMemDefault);
    line.range = Vector2f(0.0f, 10.0f);
    line.curve.Reset(kMinMaxCurveCurve, 1.0f);
    SpinningParticles moving(1, 5.0f);
    line.Update(moving.particles, 0.0f, 0, 1);
    EXPECT_NEAR(std::fabs(moving.particles.angularVelocity.z[0]), 0.5f, 1e-5f);
}

TEST(RotationModuleTest, TheClosedFormAddsTheIntegral)
{
    // Constant 2 rad/s, start lifetime 4 s, half its life: 4 radians.
    RotationModule module(kMemDefault);
    module.curve.Reset(kMinMaxCurveScalar, 2.0f);
    SpinningParticles p(3);
    module.UpdateProcedural(p.particles, 0.0f);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(p.particles.rotation.z[i], 4.0f * Sign(p.particles.randomSeed[i], 0.0f), 1e-4f);

    // The line 0 to 1 integrates to t^2 / 2: age 1 with lifetime 2 adds 1.
    module.curve.Reset(kMinMaxCurveCurve, 1.0f);
    SpinningParticles line(1);
    line.particles.agePercent[0] = 100.0f;
    line.particles.invStartLifetime[0] = 0.5f;
    module.UpdateProcedural(line.particles, 0.0f);
    // The integral over normalised age has to be scaled by the lifetime: 1 / 2 times 2 seconds is
    // 1 radian, which then takes the particle's sign.
    EXPECT_NEAR(line.particles.rotation.z[0], Sign(line.particles.randomSeed[0], 0.0f), 1e-4f);
}

TEST(RotationModuleTest, TheSpeedRangeIsRaisedToZero)
{
    RotationBySpeedModule stored(kMemDefault);
    // Only the negative lower end changes, from -2 to 0; the upper end and the axis flag come back
    // as stored.
    stored.range = Vector2f(-2.0f, 3.0f);
    stored.separateAxes = true;
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    RotationBySpeedModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.range.x, 0.0f);
    EXPECT_EQ(read.range.y, 3.0f);
    EXPECT_TRUE(read.separateAxes);
}
