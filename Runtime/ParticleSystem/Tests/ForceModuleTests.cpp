/*
 * Drives a force module over a few particles and compares the velocity, position and bounds it
 * produces with values worked out by hand. Stepwise simulation goes through Update, which adds
 * force times step to the stored velocity, while UpdateProcedural gets velocity and position
 * straight from the age. Random forces take one of two routes: a value derived from the particle's
 * own seed, or a generator inside the module that SeedRandom sets and that moves on with every
 * step. The last test sends the module through bytes and back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/MotionTestSupport.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

TEST(ForceModuleTest, AConstantForceAcceleratesByTheStep)
{
    ForceModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_FALSE(module.randomizePerFrame);
    module.y.Reset(kMinMaxCurveScalar, -9.81f);
    const ParticleSystemState state(kMemDefault);
    MotionParticles p(5);
    float dt[4];
    Steps(0.02f, dt);
    module.Update(SettingsInSpace(kParticleSpaceLocal), state, p.particles, 0, 5, dt);
    for (size_t i = 0; i < 5; ++i)
    {
        // -9.81 * 0.02 = -0.1962. Five particles fill one group of four lanes and start a second,
        // so index 4 covers the partly filled group.
        EXPECT_FLOAT_EQ(p.Velocity(i).y, -0.1962f) << i;
        EXPECT_EQ(p.Velocity(i).x, 0.0f);
    }
    Steps(0.0f, dt);
    module.Update(SettingsInSpace(kParticleSpaceLocal), state, p.particles, 0, 5, dt);
    EXPECT_FLOAT_EQ(p.Velocity(0).y, -0.1962f) << "a step of 0 changes nothing";

    // A world force in a world system: scaled per axis by the scale vector.
    ForceModule world(kMemDefault);
    world.inWorldSpace = true;
    world.x.Reset(kMinMaxCurveScalar, 1.0f);
    world.z.Reset(kMinMaxCurveScalar, 1.0f);
    ParticleSystemState scaled(kMemDefault);
    scaled.emitterScale = Vector3f(2.0f, 1.0f, 3.0f);
    MotionParticles q(4);
    Steps(1.0f, dt);
    world.Update(SettingsInSpace(kParticleSpaceWorld), scaled, q.particles, 0, 4, dt);
    // Force times step times scale: 1 * 1 * 2 on x and 1 * 1 * 3 on z. The y force was left at its
    // default and adds nothing.
    EXPECT_EQ(q.Velocity(0), Vector3f(2.0f, 0.0f, 3.0f));
}

TEST(ForceModuleTest, RandomForcesPerParticleOrPerStep)
{
    ForceModule module(kMemDefault);
    module.x.Reset(kMinMaxCurveTwoScalars, 3.0f);
    module.x.minScalar = 1.0f;
    module.y.Reset(kMinMaxCurveTwoScalars, 0.0f);
    module.z.Reset(kMinMaxCurveTwoScalars, 0.0f);
    ParticleSystemReadOnlyState settings = SettingsInSpace(kParticleSpaceLocal);
    settings.randomSeed = 1234u;
    module.SeedRandom(settings);
    const ParticleSystemState state(kMemDefault);
    float dt[4];
    Steps(1.0f, dt);

    // Per particle: the same value in every step, from the particle's seed.
    MotionParticles p(4);
    std::vector<float> steps;
    for (int step = 0; step < 3; ++step)
    {
        // Update accumulates into the velocity, so the difference across one call isolates that
        // step's share. With a step of 1 the difference equals the force itself.
        const float before = p.Velocity(1).x;
        module.Update(settings, state, p.particles, 0, 4, dt);
        steps.push_back(p.Velocity(1).x - before);
    }
    // The draw r picks min + (max - min) * r, here 1 + (3 - 1) * r. It depends on the particle's
    // seed and not on the generator, which is why the later steps repeat it.
    EXPECT_FLOAT_EQ(steps[0], 1.0f + 2.0f * RandomFromSeed(p.particles.randomSeed[1], ForceModule::kRandomOffset));
    EXPECT_FLOAT_EQ(steps[1], steps[0]);
    EXPECT_FLOAT_EQ(steps[2], steps[0]);

    // Per step: new values each step, the same sequence after re-seeding.
    module.randomizePerFrame = true;
    auto run = [&]() {
        // Seeding inside the lambda puts the generator back at its start. Without it the second
        // run would carry on from where the first one stopped and the two could not be compared.
        module.SeedRandom(settings);
        MotionParticles q(6);
        std::vector<float> added;
        for (int step = 0; step < 3; ++step)
        {
            // Index 5 is lane 1 of the second group of four, which the reference draws further
            // down rely on.
            const float before = q.Velocity(5).x;
            module.Update(settings, state, q.particles, 0, 6, dt);
            added.push_back(q.Velocity(5).x - before);
        }
        return added;
    };
    const std::vector<float> first = run();
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    for (float f : first)
    {
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 3.0f);
    }
    EXPECT_EQ(run(), first);
    // The second group's lane 1 takes the second group's first draw: three
    // draws of the first group, then one of its own.
    Rand4 reference;
    reference.SetSeed(1234u);
    uint32_t bits[4];
    // Get overwrites bits on each pass, so after the loop they hold the fourth draw. The first
    // group used three, one per axis, and the fourth is the second group's x.
    for (int k = 0; k < 4; ++k)
        reference.Get(bits);
    EXPECT_FLOAT_EQ(first[0], 1.0f + 2.0f * RandomBitsToFloat(bits[1]));
}

TEST(ForceModuleTest, ClosedFormAndBounds)
{
    ForceModule module(kMemDefault);
    module.y.Reset(kMinMaxCurveScalar, 2.0f);
    MotionParticles p(3);
    module.UpdateProcedural(SettingsInSpace(kParticleSpaceLocal), ParticleSystemState(kMemDefault), p.particles);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(p.Velocity(i), Vector3f(0.0f, 2.0f, 0.0f)) << i;
        EXPECT_EQ(p.Position(i), Vector3f(0.0f, 1.0f, 0.0f)) << i;
    }

    // A curve (the ramp 0 to 1 times 2) in closed form: velocity L t^2,
    // position L^2 t^3 / 3.
    ForceModule ramp(kMemDefault);
    ramp.x.Reset(kMinMaxCurveCurve, 2.0f);
    MotionParticles r(4);
    ramp.UpdateProcedural(SettingsInSpace(kParticleSpaceLocal), ParticleSystemState(kMemDefault), r.particles);
    // The values fit a lifetime L of 2 and a normalized age t of 0.5. Velocity is 2 * 0.25 = 0.5
    // and position is 4 * 0.125 / 3, about 0.1667.
    EXPECT_NEAR(r.Velocity(0).x, 2.0f * 0.25f, 1e-6f);
    EXPECT_NEAR(r.Position(0).x, 4.0f * 2.0f * 0.125f / 6.0f, 1e-6f);

    ForceModule bounded(kMemDefault);
    bounded.x.Reset(kMinMaxCurveScalar, 2.0f);
    bounded.z.Reset(kMinMaxCurveScalar, -4.0f);
    const MinMaxAABB box = bounded.GetDisplacementBounds(3.0f, Matrix4x4f::identity);
    // Displacement under a constant force is a * t * t / 2: 2 * 9 / 2 = 9 on x and -4 * 9 / 2 =
    // -18 on z. The box also holds the starting point, so 0 is the other end on both axes.
    EXPECT_EQ(box.m_Min, Vector3f(0.0f, 0.0f, -18.0f));
    EXPECT_EQ(box.m_Max, Vector3f(9.0f, 0.0f, 0.0f));
    // In world space the box turns through the matrix, its translation dropped.
    bounded.inWorldSpace = true;
    Matrix4x4f matrix;
    matrix.SetTRS(Vector3f(100.0f, 100.0f, 100.0f), Quaternionf::identity(), Vector3f(2.0f, 2.0f, 2.0f));
    const MinMaxAABB turned = bounded.GetDisplacementBounds(3.0f, matrix);
    // The scale of 2 doubles 9 to 18 and -18 to -36. Had the translation counted, both corners
    // would be shifted by 100.
    EXPECT_EQ(turned.m_Min, Vector3f(0.0f, 0.0f, -36.0f));
    EXPECT_EQ(turned.m_Max, Vector3f(18.0f, 0.0f, 0.0f));

    EXPECT_TRUE(bounded.CanSimulateProcedurally());
    // Switching the module on has no influence on the answer, which depends on how the force is
    // evaluated.
    bounded.enabled = true;
    EXPECT_TRUE(bounded.CanSimulateProcedurally());
    // New values in each step make the velocity depend on the steps already taken, so it can't be
    // worked out from the age alone.
    bounded.randomizePerFrame = true;
    EXPECT_FALSE(bounded.CanSimulateProcedurally());
}

TEST(ForceModuleTest, StoredForm)
{
    ForceModule module(kMemDefault);
    module.enabled = true;
    module.randomizePerFrame = true;
    module.z.Reset(kMinMaxCurveCurve, 3.0f);
    const std::vector<uint8_t> bytes = WriteBinary(module);
    ForceModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_TRUE(read.enabled);
    EXPECT_TRUE(read.randomizePerFrame);
    EXPECT_FALSE(read.inWorldSpace);
    EXPECT_EQ(read.z.minMaxState, kMinMaxCurveCurve);
    // The curve is ready for evaluation straight after the read, with no rebuild call from the
    // reader's side.
    EXPECT_TRUE(read.z.IsPolynomialReady());
}
