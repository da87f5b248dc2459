/*
 * Checks how ClampVelocityModule limits and slows particle velocities, and how its settings
 * survive storage and a reset. The motion tests fill a MotionParticles, run Update over a range
 * with a step per lane and compare the velocities left behind. Limiting builds a module from one
 * table row, and the later tests set up their own to reach size-scaled drag, conversion between
 * spaces and the clamps applied on reading.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/MotionTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// The limit applies to velocity plus animated velocity, but only velocity is written. In the row
// with 4 and 1 the sum of 5 is cut to 2, which leaves 2 - 1 = 1 in velocity.
struct LimitCase
{
    const char* what;
    float dampen;
    bool separateAxis;
    float limit;
    float dragValue;
    bool dragBySpeed;
    float dt;
    Vector3f velocity;
    Vector3f animated;
    Vector3f expected;
};

ClampVelocityModule Limiting(const LimitCase& c)
{
    ClampVelocityModule module(kMemDefault);
    module.dampen = c.dampen;
    module.separateAxis = c.separateAxis;
    // The same limit goes into the axis curves and the magnitude curve, so a row means the same
    // whichever of them separateAxis selects.
    for (MinMaxCurve* curve : {&module.x, &module.y, &module.z, &module.magnitude})
        curve->Reset(kMinMaxCurveScalar, c.limit);
    module.drag.Reset(kMinMaxCurveScalar, c.dragValue);
    // Size scaling is on by default and would bring the particle's cross-section into the expected
    // drag.
    module.multiplyDragByParticleSize = false;
    module.multiplyDragByParticleVelocity = c.dragBySpeed;
    return module;
}
} // namespace

TEST(ClampVelocityModuleTest, LimitsAndDragAsOneTable)
{
    // Dampen works on the excess over the limit and depends on the step: 0.5 over 1/60 s leaves
    // the square root of 0.5, about 0.7071, of the excess 1, so 3 becomes 2.7071. Drag takes drag
    // * dt off the speed, 5 to 4.9, or drag * speed squared * dt, 5 - 25 * 0.1 = 2.5, and stops at
    // 0.
    const LimitCase cases[] = {
        {"dampen 0 limits nothing", 0.0f, false, 1.0f, 0.0f, false, 0.1f, {3, 4, 0}, {0, 0, 0}, {3, 4, 0}},
        {"dampen 0 still drags", 0.0f, false, 1.0f, 1.0f, false, 0.1f, {3, 4, 0}, {0, 0, 0}, {2.94f, 3.92f, 0}},
        {"dampen 1 removes the excess", 1.0f, false, 2.0f, 0.0f, false, 0.001f, {3, 4, 0}, {0, 0, 0}, {1.2f, 1.6f, 0}},
        {"a step of 0 removes nothing", 1.0f, false, 2.0f, 0.0f, false, 0.0f, {3, 4, 0}, {0, 0, 0}, {3, 4, 0}},
        {"dampen 0.5 over 1/60 s", 0.5f, false, 2.0f, 0.0f, false, 1.0f / 60.0f, {3, 0, 0}, {0, 0, 0}, {2.7071068f, 0, 0}},
        {"per axis", 1.0f, true, 1.0f, 0.0f, false, 0.1f, {-3, 0.5f, 2}, {0, 0, 0}, {-1, 0.5f, 1}},
        {"the animated part stays", 1.0f, false, 2.0f, 0.0f, false, 0.1f, {4, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        {"below the limit unchanged", 1.0f, false, 10.0f, 0.0f, false, 0.1f, {3, 4, 0}, {0, 0, 0}, {3, 4, 0}},
        {"drag 1 at speed 5", 0.0f, false, 1.0f, 1.0f, false, 0.1f, {5, 0, 0}, {0, 0, 0}, {4.9f, 0, 0}},
        {"drag by the squared speed", 0.0f, false, 1.0f, 1.0f, true, 0.1f, {5, 0, 0}, {0, 0, 0}, {2.5f, 0, 0}},
        {"drag stops, never reverses", 0.0f, false, 1.0f, 100.0f, false, 0.1f, {0, -5, 0}, {0, 0, 0}, {0, 0, 0}},
        {"at rest with drag", 0.0f, false, 1.0f, 1.0f, false, 0.1f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    const ParticleSystemState state(kMemDefault);
    for (const LimitCase& c : cases)
    {
        const ClampVelocityModule module = Limiting(c);
        // Five particles fill one group of four and start a second, so a partly used group is
        // covered too.
        MotionParticles p(5);
        for (size_t i = 0; i < 5; ++i)
        {
            p.SetVelocity(i, c.velocity);
            p.SetAnimated(i, c.animated);
        }
        float dt[4];
        Steps(c.dt, dt);
        module.Update(SettingsInSpace(kParticleSpaceLocal), state, p.particles, 0, 5, dt);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_NEAR(p.Velocity(i).x, c.expected.x, 2e-6f) << c.what;
            EXPECT_NEAR(p.Velocity(i).y, c.expected.y, 2e-6f) << c.what;
            EXPECT_NEAR(p.Velocity(i).z, c.expected.z, 2e-6f) << c.what;
            // Compared exactly, because the update must not write the animated velocity at all.
            EXPECT_EQ(p.Animated(i), c.animated) << c.what;
        }
    }
}

TEST(ClampVelocityModuleTest, DragReadsTheSizeAndSkipsAZeroScalar)
{
    const ParticleSystemState state(kMemDefault);
    float dt[4];
    Steps(0.1f, dt);
    // The cross-section of a sphere of diameter 2 is pi.
    ClampVelocityModule module(kMemDefault);
    module.drag.Reset(kMinMaxCurveScalar, 1.0f);
    // Speed scaling is also on by default; with it off, only the size scales the drag.
    module.multiplyDragByParticleVelocity = false;
    MotionParticles p(4);
    for (size_t i = 0; i < 4; ++i)
    {
        p.SetVelocity(i, Vector3f(5.0f, 0.0f, 0.0f));
        p.particles.size.x[i] = 2.0f;
    }
    module.Update(SettingsInSpace(kParticleSpaceLocal), state, p.particles, 0, 4, dt);
    EXPECT_NEAR(p.Velocity(0).x, 5.0f - 0.1f * 3.1415927f, 1e-5f);

    // Two constants (1, 0) have scalar 0: no drag at all.
    ClampVelocityModule none(kMemDefault);
    none.drag.Reset(kMinMaxCurveTwoScalars, 0.0f);
    none.drag.minScalar = 1.0f;
    MotionParticles q(4);
    q.SetVelocity(0, Vector3f(5.0f, 0.0f, 0.0f));
    none.Update(SettingsInSpace(kParticleSpaceLocal), state, q.particles, 0, 4, dt);
    EXPECT_EQ(q.Velocity(0), Vector3f(5.0f, 0.0f, 0.0f));
}

TEST(ClampVelocityModuleTest, PerAxisLimitsConvertBetweenSpaces)
{
    // A local limit in a world system: into the module's frame and back.
    ParticleSystemState state(kMemDefault);
    // The two scales are inverses, so an axis below the limit must come back as it went in: 0.25
    // to 0.5 and back to 0.25.
    state.localToWorld.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    state.worldToLocal.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
    ClampVelocityModule module(kMemDefault);
    module.dampen = 1.0f;
    module.separateAxis = true;
    MotionParticles p(4);
    p.SetVelocity(0, Vector3f(0.25f, 3.0f, 0.0f));
    float dt[4];
    Steps(0.1f, dt);
    module.Update(SettingsInSpace(kParticleSpaceWorld), state, p.particles, 0, 4, dt);
    // (0.5, 6) limited to (0.5, 1), then halved.
    EXPECT_FLOAT_EQ(p.Velocity(0).x, 0.25f);
    EXPECT_FLOAT_EQ(p.Velocity(0).y, 0.5f);
    // With inWorldSpace there is nothing to convert.
    module.inWorldSpace = true;
    // Slot 0 was already limited by the first update, so a fresh slot shows the unconverted limit
    // of 1.
    p.SetVelocity(1, Vector3f(0.25f, 3.0f, 0.0f));
    module.Update(SettingsInSpace(kParticleSpaceWorld), state, p.particles, 0, 4, dt);
    EXPECT_FLOAT_EQ(p.Velocity(1).y, 1.0f);
}

TEST(ClampVelocityModuleTest, StoredValuesAreClampedAndResetKeepsTheLimits)
{
    ClampVelocityModule stored(kMemDefault);
    stored.dampen = 1.5f;
    stored.drag.Reset(kMinMaxCurveScalar, 200000.0f);
    stored.magnitude.Reset(kMinMaxCurveScalar, -3.0f);
    stored.separateAxis = true;
    stored.multiplyDragByParticleSize = false;
    // Binary data carries no field names, so the reader has to visit the fields in the same order
    // as the writer.
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    ClampVelocityModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.dampen, 1.0f);
    EXPECT_EQ(read.drag.scalar, 100000.0f);
    EXPECT_EQ(read.magnitude.scalar, 0.0f);
    EXPECT_TRUE(read.separateAxis);
    EXPECT_FALSE(read.multiplyDragByParticleSize);
    // This field was not changed before the write, so it comes back with its default.
    EXPECT_TRUE(read.multiplyDragByParticleVelocity);

    TypeTree tree;
    BuildTypeTree(stored, tree);
    // These are the stored names in stored order. Renaming or moving a field in the module's
    // transfer changes the data layout and fails here.
    const char* names[] = {"enabled", "x", "y", "z", "magnitude", "separateAxis", "inWorldSpace", "multiplyDragByParticleSize",
                           "multiplyDragByParticleVelocity", "dampen", "drag"};
    TypeTreeIterator child = tree.Root().FirstChild();
    for (const char* name : names)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        child = child.Next();
    }

    ClampVelocityModule module(kMemDefault);
    EXPECT_EQ(module.x.scalar, 1.0f);
    EXPECT_EQ(module.magnitude.scalar, 1.0f);
    EXPECT_EQ(module.drag.scalar, 0.0f);
    EXPECT_TRUE(module.multiplyDragByParticleSize);
    module.magnitude.Reset(kMinMaxCurveScalar, 7.0f);
    module.drag.Reset(kMinMaxCurveScalar, 3.0f);
    // The reset puts drag back to 0 but leaves the limit curve at 7, although a new module starts
    // it at 1.
    module.ResetDefaults();
    EXPECT_EQ(module.magnitude.scalar, 7.0f);
    EXPECT_EQ(module.drag.scalar, 0.0f);
}
