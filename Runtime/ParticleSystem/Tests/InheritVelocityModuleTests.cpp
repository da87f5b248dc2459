/*
 * Checks how an emitter's velocity is passed on to its particles through their animated velocity.
 * In current mode the module takes a share of the emitter's velocity from the state, and in
 * initial mode it scales the velocity kept for each particle by a curve over its age. The share
 * may also be random between two constants, drawn from the particle's seed. Mode and share are
 * limited to their valid ranges by the time they have been stored and read back.
 */
#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/MotionTestSupport.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
ParticleSystemState MovingEmitter(const Vector3f& velocity)
{
    ParticleSystemState state(kMemDefault);
    state.emitterVelocity = velocity;
    return state;
}
} // namespace

TEST(InheritVelocityModuleTest, CurrentModeAddsTheShareOfTheEmitterEachStep)
{
    InheritVelocityModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.m_Mode, kInheritVelocityInitial);
    // With a share of 0, enabling a fresh module still passes nothing on until the curve is set.
    EXPECT_EQ(module.m_Curve.scalar, 0.0f);
    module.m_Mode = kInheritVelocityCurrent;
    module.m_Curve.Reset(kMinMaxCurveScalar, 0.5f);
    const ParticleSystemState state = MovingEmitter(Vector3f(2.0f, 0.0f, 0.0f));
    MotionParticles p(5);
    module.Update(SettingsInSpace(kParticleSpaceWorld), state, p.particles, 0, 5);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(p.Animated(i), Vector3f(1.0f, 0.0f, 0.0f)) << i;
    // Nothing clears the animated velocity between these two calls, so the second share lands on
    // top of the first: 1 + 1 = 2. In a full step InitialModule::Update zeroes it beforehand.
    module.Update(SettingsInSpace(kParticleSpaceWorld), state, p.particles, 0, 5);
    EXPECT_EQ(p.Animated(0), Vector3f(2.0f, 0.0f, 0.0f)) << "again in the next step";

    // A local-space system gets nothing, whatever the settings.
    MotionParticles local(5);
    module.Update(SettingsInSpace(kParticleSpaceLocal), state, local.particles, 0, 5);
    module.Update(SettingsInSpace(kParticleSpaceCustom), state, local.particles, 0, 5);
    EXPECT_EQ(local.Animated(0), Vector3f::zero);
}

TEST(InheritVelocityModuleTest, InitialModeUsesTheVelocityKeptAtBirth)
{
    // A large velocity on all three axes, so that reading the emitter's present motion in initial
    // mode would show up in the results.
    const ParticleSystemState state = MovingEmitter(Vector3f(9.0f, 9.0f, 9.0f));
    // A constant share was given at birth: the update adds nothing.
    InheritVelocityModule module(kMemDefault);
    module.m_Curve.Reset(kMinMaxCurveScalar, 1.0f);
    MotionParticles p(4);
    // The kept velocity is an optional part of the particle storage and has to be added before it
    // can be filled or read.
    p.particles.AddInheritedEmitterVelocity();
    module.Update(SettingsInSpace(kParticleSpaceWorld), state, p.particles, 0, 4);
    EXPECT_EQ(p.Animated(0), Vector3f::zero);

    // A share from 1 down to 0: all of the birth velocity at age 0, none at
    // the end, whatever the emitter does now.
    module.m_Curve.Reset(kMinMaxCurveCurve, 1.0f);
    SetKeys(module.m_Curve.EditMaxCurve(), {Key(0.0f, 1.0f, -1.0f, -1.0f), Key(1.0f, 0.0f, -1.0f, -1.0f)});
    // Evaluation uses polynomials derived from the keys, so they are rebuilt after the keys have
    // been edited.
    module.m_Curve.RebuildPolynomialCurves();
    for (size_t i = 0; i < 4; ++i)
        p.particles.inheritedEmitterVelocity.z.data()[i] = 3.0f;
    p.particles.agePercent[0] = 0.0f;
    p.particles.agePercent[1] = 100.0f;
    module.Update(SettingsInSpace(kParticleSpaceWorld), state, p.particles, 0, 4);
    EXPECT_EQ(p.Animated(0), Vector3f(0.0f, 0.0f, 3.0f));
    EXPECT_NEAR(p.Animated(1).z, 0.0f, 1e-6f);
    EXPECT_EQ(p.Animated(1).x, 0.0f);
    // Particle 2 keeps the age given by the test storage. Half of the velocity of 3 remains, which
    // on this line means half of its life has passed.
    EXPECT_NEAR(p.Animated(2).z, 1.5f, 1e-6f);

    // Without the kept velocity there is nothing to follow.
    MotionParticles bare(4);
    module.Update(SettingsInSpace(kParticleSpaceWorld), state, bare.particles, 0, 4);
    EXPECT_EQ(bare.Animated(0), Vector3f::zero);
}

TEST(InheritVelocityModuleTest, TwoConstantSharesDrawFromTheSeed)
{
    InheritVelocityModule module(kMemDefault);
    module.m_Mode = kInheritVelocityCurrent;
    module.m_Curve.Reset(kMinMaxCurveTwoScalars, 1.0f);
    // With the range 0 to 1 the share equals the random draw itself, so the expected velocity is
    // simply 4 times the draw.
    module.m_Curve.minScalar = 0.0f;
    MotionParticles p(4);
    module.Update(SettingsInSpace(kParticleSpaceWorld), MovingEmitter(Vector3f(0.0f, 4.0f, 0.0f)), p.particles, 0, 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(p.Animated(i).y, 4.0f * RandomFromSeed(p.particles.randomSeed[i], InheritVelocityModule::kRandomOffset));
}

TEST(InheritVelocityModuleTest, StoredModeAndShareAreClamped)
{
    struct Case
    {
        int32_t mode;
        float share;
        int32_t mode_read;
        float share_read;
    };
    // The first two cases overshoot at opposite ends: mode 5 becomes 1 and -2 becomes 0, while the
    // share stops at plus or minus 100000. The third lies inside both ranges and must come through
    // unchanged.
    for (const Case c : {Case{5, 250000.0f, 1, 100000.0f}, Case{-2, -250000.0f, 0, -100000.0f}, Case{1, 0.25f, 1, 0.25f}})
    {
        InheritVelocityModule stored(kMemDefault);
        stored.enabled = true;
        stored.m_Mode = c.mode;
        stored.m_Curve.Reset(kMinMaxCurveScalar, c.share);
        const std::vector<uint8_t> bytes = WriteBinary(stored);
        InheritVelocityModule read(kMemDefault);
        ReadBinary(bytes, read);
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.m_Mode, c.mode_read) << c.mode;
        EXPECT_EQ(read.m_Curve.scalar, c.share_read) << c.share;
    }
}
