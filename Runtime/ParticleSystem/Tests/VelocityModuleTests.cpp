/*
 * Checks VelocityModule, which adds linear, orbital and radial motion to the animated velocity of
 * particles and can also move them in closed form from their age. Most tests prepare
 * VelocityMovingParticles, call Update with settings, transforms and a step, and read the animated
 * velocity back. Others call UpdateOrbital directly to reach the 125 kernels, one for each
 * combination of orbital, offset and radial curve form, and compare them with ReferenceOrbit, a
 * plain double precision version. UpdateProcedural is checked against integrals over the
 * particle's age. MakeForm builds the curve forms, and Draws repeats the random stream that a seed
 * and offset produce.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/ParticleSystem/IntegratedCurves.h"
#include "Runtime/ParticleSystem/Modules/ModuleSpace.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Collects log records for as long as the object lives. The callback is registered with the
// object's own address, so it must stay in place until the destructor unregisters it, and it must
// exist before the calls whose messages are wanted.
struct VelocityCapturedLog
{
    std::vector<std::string> messages;
    std::vector<uint32_t> modes;
    static void Receive(void* userData, const LogRecord& record, LogType, bool)
    {
        auto* self = static_cast<VelocityCapturedLog*>(userData);
        // The text is copied into a string, so it can be compared after the record is gone.
        self->messages.emplace_back(record.message);
        self->modes.push_back(record.mode);
    }
    VelocityCapturedLog() { RegisterLogCallback(&Receive, this); }
    ~VelocityCapturedLog() { UnregisterLogCallback(&Receive, this); }
};

// n particles at rest at (1, 0, 0) ... with distinct seeds and ages.
struct VelocityMovingParticles
{
    ParticleSystemParticles particles{kMemDefault};

    // The fill covers all 32 reserved slots because whole blocks are processed, including padding
    // behind the last particle. Velocities start at zero, so whatever animatedVelocity holds after
    // one update is that update's own contribution.
    explicit VelocityMovingParticles(size_t n)
    {
        particles.Reserve(32);
        particles.Resize(n);
        for (size_t i = 0; i < 32; ++i)
        {
            float* channels[] = {particles.position.x.data(), particles.position.y.data(), particles.position.z.data(),
                                 particles.velocity.x.data(), particles.velocity.y.data(), particles.velocity.z.data(),
                                 particles.animatedVelocity.x.data(), particles.animatedVelocity.y.data(), particles.animatedVelocity.z.data()};
            for (float* c : channels)
                c[i] = 0.0f;
            particles.position.x.data()[i] = 1.0f;
            // Ages rise by 7 percent per slot and pass 100 from slot 13 on (10 + 7 * 13 = 101). A
            // test with more particles than that has to set its own ages.
            particles.agePercent.data()[i] = 10.0f + 7.0f * static_cast<float>(i);
            particles.invStartLifetime.data()[i] = 0.5f;
            particles.randomSeed.data()[i] = static_cast<uint32_t>(i * 2654435761u + 17u);
        }
    }
    // Reads through data(), so a test can also look at padding slots past the particle count.
    Vector3f Animated(size_t i) const
    {
        return Vector3f(particles.animatedVelocity.x.data()[i], particles.animatedVelocity.y.data()[i], particles.animatedVelocity.z.data()[i]);
    }
};

// One step per lane of a block of four, in seconds; particle i uses entry i % 4.
const float kStep[4] = {0.5f, 0.5f, 0.5f, 0.5f};

ParticleSystemReadOnlyState Settings(int space)
{
    ParticleSystemReadOnlyState settings(kMemDefault);
    settings.moveWithTransform = space;
    return settings;
}

// Sets any curve to a constant; the tests use it for the radial speed and the centre offsets as
// well as for the orbital speeds.
void Orbit(MinMaxCurve& curve, float value)
{
    curve.Reset(kMinMaxCurveScalar, value);
}
} // namespace

// The speed modifier defaults to 1 where the other curves default to 0, because it multiplies the
// motion and a 0 would stop it. The second part writes a changed module and reads it into a fresh
// one, so values that survive must have come from the bytes.
TEST(VelocityModuleTest, DefaultsAndStoredForm)
{
    VelocityModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_FALSE(module.inWorldSpace);
    EXPECT_EQ(module.x.scalar, 0.0f);
    EXPECT_EQ(module.radial.scalar, 0.0f);
    EXPECT_EQ(module.speedModifier.scalar, 1.0f);
    EXPECT_FALSE(module.UsesOrbital());

    module.enabled = true;
    module.orbitalY.Reset(kMinMaxCurveTwoScalars, 3.0f);
    module.orbitalY.minScalar = -1.0f;
    module.inWorldSpace = true;
    const std::vector<uint8_t> bytes = WriteBinary(module);
    VelocityModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_TRUE(read.enabled);
    EXPECT_TRUE(read.inWorldSpace);
    EXPECT_EQ(read.orbitalY.minMaxState, kMinMaxCurveTwoScalars);
    EXPECT_EQ(read.orbitalY.minScalar, -1.0f);

    TypeTree tree;
    BuildTypeTree(module, tree);
    const char* names[] = {"enabled", "x", "y", "z", "orbitalX", "orbitalY", "orbitalZ", "orbitalOffsetX", "orbitalOffsetY", "orbitalOffsetZ",
                           "radial", "speedModifier", "inWorldSpace"};
    const TypeTreeIterator root = tree.Root();
    TypeTreeIterator child = root.FirstChild();
    // The names are compared in order, child by child, so two swapped fields fail even though both
    // are present.
    for (const char* name : names)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        child = child.Next();
    }
}

// x is a constant and z a curve, which the module refuses for the linear group. The refusal covers
// the whole update: the orbital speed set below adds nothing, and the stored speed modifier of 7
// is not replaced by the module's own value of 1.
TEST(VelocityModuleTest, LinearCurvesInDifferentModesAreRefusedWithTheMessage)
{
    VelocityModule module(kMemDefault);
    module.x.Reset(kMinMaxCurveScalar, 1.0f);
    module.z.Reset(kMinMaxCurveCurve, 1.0f);
    Orbit(module.orbitalZ, 3.0f);
    VelocityMovingParticles p(5);
    p.particles.AddSpeedModifier();
    p.particles.speedModifier[0] = 7.0f;
    VelocityCapturedLog log;
    const ParticleSystemState state(kMemDefault);
    module.Update(Settings(kParticleSpaceLocal), state, p.particles, 0, 5, kStep);
    module.Update(Settings(kParticleSpaceLocal), state, p.particles, 0, 5, kStep);
    // Two updates of five particles give two messages, so the error is raised per call and not per
    // particle or block.
    ASSERT_EQ(log.messages.size(), 2u) << "once per update";
    EXPECT_EQ(log.messages[0], "Particle Velocity curves must all be in the same mode");
    EXPECT_EQ(log.modes[0], static_cast<uint32_t>(kLogModeError));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(p.Animated(i), Vector3f::zero);
    EXPECT_EQ(p.particles.speedModifier[0], 7.0f);
}

TEST(VelocityModuleTest, LinearVelocityByModeAndSpace)
{
    const ParticleSystemState identity(kMemDefault);
    {
        VelocityModule module(kMemDefault);
        VelocityMovingParticles p(6);
        module.Update(Settings(kParticleSpaceLocal), identity, p.particles, 0, 6, kStep);
        // Six particles fill one block and half of the next, so the check runs over all eight
        // slots.
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(p.Animated(i), Vector3f::zero) << "all constant 0 adds nothing";
    }
    {
        // Two constants 2 and 4: one value per particle, the same every step.
        VelocityModule module(kMemDefault);
        module.x.Reset(kMinMaxCurveTwoScalars, 4.0f);
        module.x.minScalar = 2.0f;
        // y and z need the same mode as x even though they add nothing, because mixed linear modes
        // are refused.
        module.y.Reset(kMinMaxCurveTwoScalars, 0.0f);
        module.z.Reset(kMinMaxCurveTwoScalars, 0.0f);
        VelocityMovingParticles p(6);
        module.Update(Settings(kParticleSpaceLocal), identity, p.particles, 0, 6, kStep);
        std::vector<float> first;
        for (size_t i = 0; i < 6; ++i)
        {
            // The value is the minimum plus the draw times the difference: a draw of 0.25 gives 2
            // + 2 * 0.25 = 2.5.
            const float expected = 2.0f + 2.0f * RandomFromSeed(p.particles.randomSeed[i], VelocityModule::kLinearRandomOffset);
            EXPECT_FLOAT_EQ(p.particles.animatedVelocity.x[i], expected) << i;
            EXPECT_GE(p.particles.animatedVelocity.x[i], 2.0f);
            EXPECT_LE(p.particles.animatedVelocity.x[i], 4.0f);
            first.push_back(p.particles.animatedVelocity.x[i]);
            // Update adds to the animated velocity, so it is cleared before the second run. The
            // age moves on as well, which shows that the value depends on the seed and not on the
            // age.
            p.particles.animatedVelocity.x[i] = 0.0f;
            p.particles.agePercent[i] += 30.0f;
        }
        EXPECT_NE(first[0], first[1]);
        module.Update(Settings(kParticleSpaceLocal), identity, p.particles, 0, 6, kStep);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(p.particles.animatedVelocity.x[i], first[i]) << "fixed for life";
    }
    {
        // World-space values in a local system: world-to-local times the scale.
        VelocityModule module(kMemDefault);
        module.inWorldSpace = true;
        module.y.Reset(kMinMaxCurveScalar, 1.0f);
        ParticleSystemState state(kMemDefault);
        // A quarter turn about z. The translation is there to show that velocities are transformed
        // as directions, which it must not affect.
        state.worldToLocal.SetTRS(Vector3f(5.0f, 5.0f, 5.0f), EulerToQuaternion(Vector3f(0.0f, 0.0f, 1.5707964f), 0), Vector3f(1.0f, 1.0f, 1.0f));
        // The scale applies before the rotation: (0, 1, 0) becomes (0, 3, 0) and then turns to
        // (-3, 0, 0). Scaled after the turn, x would be -1, since the x scale is 1.
        state.emitterScale = Vector3f(1.0f, 3.0f, 1.0f);
        VelocityMovingParticles p(4);
        module.Update(Settings(kParticleSpaceLocal), state, p.particles, 0, 4, kStep);
        const Vector3f local = state.worldToLocal.MultiplyVector3(Vector3f(0.0f, 3.0f, 0.0f));
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(p.particles.animatedVelocity.x[i], local.x, 1e-6f);
            EXPECT_NEAR(p.particles.animatedVelocity.y[i], local.y, 1e-6f);
            EXPECT_NEAR(p.particles.animatedVelocity.x[i], -3.0f, 1e-6f);
        }
    }
}

// The particles must have the speed modifier channel before the update can fill it, hence
// AddSpeedModifier. The draw uses an offset of its own, separate from the one of the linear
// velocity.
TEST(VelocityModuleTest, SpeedModifierIsWrittenPerParticle)
{
    VelocityModule module(kMemDefault);
    module.speedModifier.Reset(kMinMaxCurveTwoScalars, 2.0f);
    module.speedModifier.minScalar = 0.5f;
    VelocityMovingParticles p(5);
    p.particles.AddSpeedModifier();
    module.Update(Settings(kParticleSpaceLocal), ParticleSystemState(kMemDefault), p.particles, 0, 5, kStep);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(p.particles.speedModifier[i], 0.5f + 1.5f * RandomFromSeed(p.particles.randomSeed[i], VelocityModule::kSpeedModifierRandomOffset));
}

// The result is the straight line from start to end of the step, divided by its length. At pi
// radians per second, 0.5 s is a quarter turn, which takes (1, 0, 0) to (0, 1, 0); the way (-1, 1,
// 0) over 0.5 s gives (-2, 2, 0).
TEST(VelocityModuleTest, OrbitsTurnParticlesAboutTheLocalAxes)
{
    const ParticleSystemState identity(kMemDefault);
    VelocityModule module(kMemDefault);
    Orbit(module.orbitalZ, 3.14159265f);
    VelocityMovingParticles p(4);
    module.Update(Settings(kParticleSpaceLocal), identity, p.particles, 0, 4, kStep);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(p.particles.animatedVelocity.x[i], -2.0f, 2e-6f);
        EXPECT_NEAR(p.particles.animatedVelocity.y[i], 2.0f, 2e-6f);
        EXPECT_EQ(p.particles.animatedVelocity.z[i], 0.0f);
    }
    EXPECT_EQ(p.particles.position.x[0], 1.0f) << "positions are not moved";

    // A step of 0, or a speed modifier of 0, adds nothing; one of 2 doubles
    // the angle (and the velocity is divided by it again).
    VelocityMovingParticles still(4);
    // The displacement is divided by the step, so a step of 0 must end in zero velocity and not in
    // 0 / 0.
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    module.Update(Settings(kParticleSpaceLocal), identity, still.particles, 0, 4, zero);
    EXPECT_EQ(still.Animated(0), Vector3f::zero);
    const float quarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    // A modifier of 2 over 0.25 s turns by pi * 0.25 * 2, again a quarter turn. The way (-1, 1, 0)
    // divided by 0.25 and then by 2 is (-2, 2, 0). A modifier of 0 needs the same care as a step
    // of 0.
    for (float modifier : {0.0f, 2.0f})
    {
        module.speedModifier.Reset(kMinMaxCurveScalar, modifier);
        VelocityMovingParticles modified(4);
        modified.particles.AddSpeedModifier();
        module.Update(Settings(kParticleSpaceLocal), identity, modified.particles, 0, 4, quarter);
        // Update must write the modifier before the orbital part runs, because that part reads it
        // from the channel.
        EXPECT_EQ(modified.particles.speedModifier[0], modifier);
        // A quarter turn in 1/4 s at twice the speed, the velocity divided
        // by the modifier again.
        const Vector3f expected = modifier == 0.0f ? Vector3f::zero : Vector3f(-2.0f, 2.0f, 0.0f);
        EXPECT_NEAR(modified.particles.animatedVelocity.x[0], expected.x, 2e-6f) << modifier;
        EXPECT_NEAR(modified.particles.animatedVelocity.y[0], expected.y, 2e-6f) << modifier;
    }
}

// The radial speed pushes along the line from the centre through the particle. For a particle at
// (3, 4, 0) that direction is (0.6, 0.8, 0), so a speed of 2 gives (1.2, 1.6, 0), whatever the
// distance.
TEST(VelocityModuleTest, RadialMotionAndItsCentre)
{
    const ParticleSystemState identity(kMemDefault);
    {
        // No orbital speed: the rotation is the identity, the push exact.
        VelocityModule module(kMemDefault);
        Orbit(module.radial, 2.0f);
        VelocityMovingParticles p(4);
        p.particles.position.x[1] = 3.0f;
        p.particles.position.y[1] = 4.0f;
        module.Update(Settings(kParticleSpaceLocal), identity, p.particles, 0, 4, kStep);
        EXPECT_NEAR(p.particles.animatedVelocity.x[0], 2.0f, 1e-6f);
        EXPECT_EQ(p.particles.animatedVelocity.y[0], 0.0f);
        EXPECT_NEAR(p.particles.animatedVelocity.x[1], 1.2f, 1e-6f);
        EXPECT_NEAR(p.particles.animatedVelocity.y[1], 1.6f, 1e-6f);
    }
    {
        // A pull of 3 per second over 1 s from a distance of 1 ends at -2.
        VelocityModule module(kMemDefault);
        Orbit(module.radial, -3.0f);
        VelocityMovingParticles p(4);
        // The pull is not stopped at the centre. The particle goes from 1 through 0 to -2, so its
        // velocity stays the full -3.
        const float second[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        module.Update(Settings(kParticleSpaceLocal), identity, p.particles, 0, 4, second);
        EXPECT_NEAR(p.particles.animatedVelocity.x[0], -3.0f, 1e-6f);
    }
    {
        // A particle at the (offset) centre is not pushed.
        VelocityModule module(kMemDefault);
        Orbit(module.radial, 5.0f);
        // The offset moves the centre to (1, 0, 0), exactly where the particles start. The
        // distance is then 0 and has no direction, and dividing by it would give NaN.
        Orbit(module.orbitalOffsetX, 1.0f);
        VelocityMovingParticles p(4);
        module.Update(Settings(kParticleSpaceLocal), identity, p.particles, 0, 4, kStep);
        EXPECT_EQ(p.Animated(0), Vector3f::zero);
    }
    {
        // Offsets alone (and a two-constant radial of scalar 0) do not run
        // the family.
        VelocityModule module(kMemDefault);
        Orbit(module.orbitalOffsetX, 3.0f);
        // For the radial curve a scalar of 0 counts as unused even in the two-constant mode with a
        // minimum of 4. For orbitalX, further down, the random mode alone is enough to switch the
        // orbital part on.
        module.radial.Reset(kMinMaxCurveTwoScalars, 0.0f);
        module.radial.minScalar = 4.0f;
        EXPECT_FALSE(module.UsesOrbital());
        VelocityMovingParticles p(4);
        module.Update(Settings(kParticleSpaceLocal), identity, p.particles, 0, 4, kStep);
        EXPECT_EQ(p.Animated(0), Vector3f::zero);
        module.orbitalX.Reset(kMinMaxCurveTwoScalars, 0.0f);
        EXPECT_TRUE(module.UsesOrbital()) << "orbitalX in a random state";
    }
}

// The position goes to local space, orbits there, and the displacement comes back to world space.
// World x = 14 becomes 14 * 0.5 - 5 = 2 and lies 1 from the offset centre; a quarter turn moves it
// by (-1, 1, 0), which the scale of 2 makes (-2, 2, 0), and over 0.5 s that is (-4, 4, 0).
TEST(VelocityModuleTest, WorldSpaceOrbitsTheTransformOriginAlongTheLocalAxes)
{
    ParticleSystemState state(kMemDefault);
    state.localToWorld.SetTRS(Vector3f(10.0f, 0.0f, 0.0f), Quaternionf::identity(), Vector3f(2.0f, 2.0f, 2.0f));
    state.worldToLocal.SetTRS(Vector3f(-5.0f, 0.0f, 0.0f), Quaternionf::identity(), Vector3f(0.5f, 0.5f, 0.5f));
    // inWorldSpace must not change the orbit's axes or centre, so both settings expect the same
    // numbers.
    for (bool inWorldSpace : {false, true})
    {
        VelocityModule module(kMemDefault);
        module.inWorldSpace = inWorldSpace;
        Orbit(module.orbitalZ, 3.14159265f);
        Orbit(module.orbitalOffsetX, 1.0f);
        VelocityMovingParticles p(4);
        // World (14, 0, 0) is local (2, 0, 0): one unit from the offset centre.
        for (size_t i = 0; i < 4; ++i)
            p.particles.position.x[i] = 14.0f;
        module.Update(Settings(kParticleSpaceWorld), state, p.particles, 0, 4, kStep);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(p.particles.animatedVelocity.x[i], -4.0f, 4e-6f) << inWorldSpace;
            EXPECT_NEAR(p.particles.animatedVelocity.y[i], 4.0f, 4e-6f) << inWorldSpace;
        }
    }
}

namespace
{
// A curve of the given form: constant, two constants, one or two curves with
// a polynomial form, or a general curve (four keys, no polynomial form).
void MakeForm(MinMaxCurve& curve, int form, float value)
{
    // Curve forms scale their keys by the given value. A new form added to the module needs a case
    // here, or the kernel tests will run it as the general form.
    switch (form)
    {
    case kMinMaxCurveFormConstant:
        curve.Reset(kMinMaxCurveScalar, value);
        break;
    case kMinMaxCurveFormRandomConstants:
        curve.Reset(kMinMaxCurveTwoScalars, value);
        // The minimum has the opposite sign of the maximum, so the draw can change the direction
        // as well as the size.
        curve.minScalar = -0.5f * value;
        break;
    case kMinMaxCurveFormPolynomial:
        curve.Reset(kMinMaxCurveCurve, value);
        // The polynomial form is derived from the keys, so every change of keys must be followed
        // by RebuildPolynomialCurves before the curve is used.
        SetKeys(curve.EditMaxCurve(), {Key(0.0f, 0.5f, 1.0f, 1.0f), Key(0.6f, 1.0f), Key(1.0f, 0.25f)});
        curve.RebuildPolynomialCurves();
        break;
    case kMinMaxCurveFormRandomPolynomials:
        curve.Reset(kMinMaxCurveTwoCurves, value);
        SetKeys(curve.EditMaxCurve(), {Key(0.0f, 1.0f), Key(1.0f, 0.5f)});
        SetKeys(curve.EditMinCurve(), {Key(0.0f, -0.5f), Key(0.4f, 0.25f), Key(1.0f, 0.0f)});
        curve.RebuildPolynomialCurves();
        break;
    default:
        curve.Reset(kMinMaxCurveTwoCurves, value);
        // Four keys in the maximum curve are enough to make the pair general; the minimum curve
        // has only three.
        SetKeys(curve.EditMaxCurve(), {Key(0.0f, 1.0f), Key(0.3f, 0.2f), Key(0.6f, 0.8f), Key(1.0f, 0.1f)});
        SetKeys(curve.EditMinCurve(), {Key(0.0f, 0.0f), Key(0.5f, -1.0f), Key(1.0f, 0.5f)});
        curve.RebuildPolynomialCurves();
        break;
    }
}

// Three successive numbers from one generator seeded with seed plus offset, one per axis in the
// order x, y, z. The order matters: drawn differently, the reference would hand an axis the wrong
// value.
struct Draws
{
    float r[3];
    Draws(uint32_t seed, uint32_t offset)
    {
        Rand random(seed + offset);
        for (float& value : r)
            value = random.GetFloat();
    }
};

// The body's formula in double precision with std::sin and std::cos.
Vector3f ReferenceOrbit(const VelocityModule& m, const Vector3f& position, float agePercent, uint32_t seed, double dt, double modifier,
                        const ParticlePositionMatrix& out, const ParticlePositionMatrix& in)
{
    // Neither dt nor modifier may be 0 here, because the result is divided by both at the end.
    // Callers pass steps of at least 0.05 and modifiers of at least 0.5.
    const float t = agePercent * 0.01f;
    const Draws o(seed, VelocityModule::kOrbitalRandomOffset), f(seed, VelocityModule::kOffsetRandomOffset), r(seed, VelocityModule::kRadialRandomOffset);
    // The modifier stretches the step for both the angles and the radial push.
    const double s = dt * modifier;
    const double ax = s * m.orbitalX.Evaluate(t, o.r[0]), ay = s * m.orbitalY.Evaluate(t, o.r[1]), az = s * m.orbitalZ.Evaluate(t, o.r[2]);
    const double offset[3] = {m.orbitalOffsetX.Evaluate(t, f.r[0]), m.orbitalOffsetY.Evaluate(t, f.r[1]), m.orbitalOffsetZ.Evaluate(t, f.r[2])};
    // The radial speed is a single curve and takes just the first number of its stream.
    const double radial = m.radial.Evaluate(t, r.r[0]);
    const double p[3] = {position.x, position.y, position.z};
    double q[3];
    for (int k = 0; k < 3; ++k)
        q[k] = in.columns[0][k] * p[0] + in.columns[1][k] * p[1] + in.columns[2][k] * p[2] + in.columns[3][k] - offset[k];
    const double sx = std::sin(ax), cx = std::cos(ax), sy = std::sin(ay), cy = std::cos(ay), sz = std::sin(az), cz = std::cos(az);
    // These are the rows of a rotation about z first, then x, then y. With only a quarter turn
    // about z they reduce to (-q1, q0, q2), which takes (1, 0, 0) to (0, 1, 0).
    double w[3] = {(cy * cz + sx * sy * sz) * q[0] + (sx * sy * cz - cy * sz) * q[1] + cx * sy * q[2],
                   cx * sz * q[0] + cx * cz * q[1] - sx * q[2],
                   (sx * cy * sz - sy * cz) * q[0] + (sx * cy * cz + sy * sz) * q[1] + cx * cy * q[2]};
    const double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // At the centre there is no direction to push in, so the radial part is skipped and the
    // division by a length of 0 avoided.
    if (length * length > 1e-30)
        for (double& c : w)
            c += s * radial * c / length;
    double d[3] = {w[0] - q[0], w[1] - q[1], w[2] - q[2]};
    double back[3];
    for (int k = 0; k < 3; ++k)
        back[k] = (out.columns[0][k] * d[0] + out.columns[1][k] * d[1] + out.columns[2][k] * d[2]) / modifier / dt;
    return Vector3f(static_cast<float>(back[0]), static_cast<float>(back[1]), static_cast<float>(back[2]));
}
} // namespace

// Runs the five forms of each group against each other, 5 * 5 * 5 = 125 kernels. The three axes of
// a group share a form but not a value, so a mixed-up axis shows as a wrong result.
TEST(VelocityModuleTest, EveryOrbitalKernelMatchesTheScalarFormula)
{
    ParticlePositionMatrix out, in;
    Matrix4x4f localToWorld, worldToLocal;
    localToWorld.SetTRS(Vector3f(1.0f, -2.0f, 0.5f), EulerToQuaternion(Vector3f(0.3f, -0.7f, 0.2f), 0), Vector3f(1.5f, 1.5f, 1.5f));
    // The inverse is computed from the first matrix, so the two belong together; a mismatched pair
    // would bend the orbit.
    Matrix4x4f::InvertAffine(localToWorld, worldToLocal);
    ModuleSpace::GetPositionMatrixPair(out, in, true, false, localToWorld, worldToLocal);
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    std::vector<bool> seen(125, false);
    for (int orbitalForm = 0; orbitalForm < 5; ++orbitalForm)
        for (int offsetForm = 0; offsetForm < 5; ++offsetForm)
            for (int radialForm = 0; radialForm < 5; ++radialForm)
            {
                VelocityModule m(kMemDefault);
                MakeForm(m.orbitalX, orbitalForm, 1.5f);
                MakeForm(m.orbitalY, orbitalForm, -2.0f);
                MakeForm(m.orbitalZ, orbitalForm, 2.5f);
                MakeForm(m.orbitalOffsetX, offsetForm, 0.5f);
                MakeForm(m.orbitalOffsetY, offsetForm, -0.25f);
                MakeForm(m.orbitalOffsetZ, offsetForm, 0.75f);
                MakeForm(m.radial, radialForm, -0.8f);
                const int kernel = VelocityModule::SelectOrbitalKernel(m.orbitalX, m.orbitalY, m.orbitalZ, m.orbitalOffsetX, m.orbitalOffsetY,
                                                                       m.orbitalOffsetZ, m.radial);
                // The kernel number reads as three digits in base 5: orbital form 2, offset form 3
                // and radial form 1 give (2 * 5 + 3) * 5 + 1 = 66.
                ASSERT_EQ(kernel, (orbitalForm * 5 + offsetForm) * 5 + radialForm);
                seen[static_cast<size_t>(kernel)] = true;

                // Seven particles make one full block of four and one with three, so the padding
                // slot is filled too.
                VelocityMovingParticles p(7);
                p.particles.AddSpeedModifier();
                for (size_t i = 0; i < 8; ++i)
                {
                    p.particles.position.x.data()[i] = 2.0f + 0.3f * static_cast<float>(i);
                    p.particles.position.y.data()[i] = -1.0f + 0.5f * static_cast<float>(i);
                    p.particles.position.z.data()[i] = 0.7f * static_cast<float>(i % 3);
                    // UpdateOrbital is called directly, so nothing writes the modifier channel
                    // beforehand and the test sets it: 0.5 for the first particle, 2.0 for the
                    // seventh, never 0.
                    p.particles.speedModifier.data()[i] = 0.5f + 0.25f * static_cast<float>(i);
                }
                VelocityModule::UpdateOrbital(m.orbitalX, m.orbitalY, m.orbitalZ, m.orbitalOffsetX, m.orbitalOffsetY, m.orbitalOffsetZ, m.radial,
                                              p.particles, 0, 7, out, in, dt);
                for (size_t i = 0; i < 7; ++i)
                {
                    const Vector3f position(p.particles.position.x[i], p.particles.position.y[i], p.particles.position.z[i]);
                    const Vector3f expected = ReferenceOrbit(m, position, p.particles.agePercent[i], p.particles.randomSeed[i], 0.1,
                                                             p.particles.speedModifier[i], out, in);
                    const Vector3f got = p.Animated(i);
                    // The tolerance grows with the expected velocity but never falls below 1e-5,
                    // so small results are not held to a precision that single floats lack.
                    const float scale = std::max(1.0f, Magnitude(expected));
                    EXPECT_NEAR(got.x, expected.x, 1e-5f * scale) << kernel << " particle " << i;
                    EXPECT_NEAR(got.y, expected.y, 1e-5f * scale) << kernel << " particle " << i;
                    EXPECT_NEAR(got.z, expected.z, 1e-5f * scale) << kernel << " particle " << i;
                }
            }
    // Confirms that the loops reached each kernel number, so none goes untested.
    for (size_t k = 0; k < seen.size(); ++k)
        EXPECT_TRUE(seen[k]) << k;
}

// Results must not depend on how many particles one instruction handles, or the same effect would
// differ between processors.
TEST(VelocityModuleTest, EveryOrbitalKernelOverBlocksOfEightAndATailGivesTheBitsOfBlocksOfFour)
{
    // 29 particles: whole blocks of eight where the processor allows, then a
    // tail of five; the same particles again one block of four per call.
    constexpr size_t kCount = 29;
    ParticlePositionMatrix out, in;
    Matrix4x4f localToWorld, worldToLocal;
    localToWorld.SetTRS(Vector3f(-0.5f, 1.0f, 2.0f), EulerToQuaternion(Vector3f(-0.4f, 0.9f, 0.1f), 0), Vector3f(0.75f, 0.75f, 0.75f));
    Matrix4x4f::InvertAffine(localToWorld, worldToLocal);
    ModuleSpace::GetPositionMatrixPair(out, in, true, false, localToWorld, worldToLocal);
    // The four steps differ, so a block of eight has to repeat them for its second half: particle
    // 5 uses dt[1], 0.06, just as particle 1 does.
    const float dt[4] = {0.05f, 0.06f, 0.07f, 0.08f};
    for (bool modifier : {false, true})
        for (int orbitalForm = 0; orbitalForm < 5; ++orbitalForm)
            for (int offsetForm = 0; offsetForm < 5; ++offsetForm)
                for (int radialForm = 0; radialForm < 5; ++radialForm)
                {
                    VelocityModule m(kMemDefault);
                    MakeForm(m.orbitalX, orbitalForm, 1.5f);
                    MakeForm(m.orbitalY, orbitalForm, -2.0f);
                    MakeForm(m.orbitalZ, orbitalForm, 2.5f);
                    MakeForm(m.orbitalOffsetX, offsetForm, 0.5f);
                    MakeForm(m.orbitalOffsetY, offsetForm, -0.25f);
                    MakeForm(m.orbitalOffsetZ, offsetForm, 0.75f);
                    MakeForm(m.radial, radialForm, -0.8f);
                    const int kernel = (orbitalForm * 5 + offsetForm) * 5 + radialForm;
                    VelocityMovingParticles whole(kCount), blocks(kCount);
                    for (VelocityMovingParticles* p : {&whole, &blocks})
                    {
                        if (modifier)
                            p->particles.AddSpeedModifier();
                        for (size_t i = 0; i < 32; ++i)
                        {
                            p->particles.position.x.data()[i] = 2.0f - 0.15f * static_cast<float>(i);
                            p->particles.position.y.data()[i] = -1.0f + 0.2f * static_cast<float>(i % 7);
                            p->particles.position.z.data()[i] = 0.3f * static_cast<float>(i % 5);
                            // Replaces the ages from the constructor, which would pass 100 percent
                            // within these 29 particles; here they end at 84.
                            p->particles.agePercent.data()[i] = 3.0f * static_cast<float>(i);
                            // The modifier runs from 0.5 to 1.125, which keeps the division by it
                            // well defined.
                            if (modifier)
                                p->particles.speedModifier.data()[i] = 0.5f + 0.125f * static_cast<float>(i % 6);
                        }
                    }
                    VelocityModule::UpdateOrbital(m.orbitalX, m.orbitalY, m.orbitalZ, m.orbitalOffsetX, m.orbitalOffsetY, m.orbitalOffsetZ, m.radial,
                                                  whole.particles, 0, kCount, out, in, dt);
                    // Each call starts at a multiple of four, so a particle keeps its lane and
                    // with it its step. The last call covers particle 28 alone.
                    for (size_t first = 0; first < kCount; first += 4)
                        VelocityModule::UpdateOrbital(m.orbitalX, m.orbitalY, m.orbitalZ, m.orbitalOffsetX, m.orbitalOffsetY, m.orbitalOffsetZ,
                                                      m.radial, blocks.particles, first, std::min(first + 4, kCount), out, in, dt);
                    for (size_t i = 0; i < kCount; ++i)
                    {
                        const Vector3f got = whole.Animated(i), four = blocks.Animated(i);
                        // Comparing bytes is stricter than comparing floats: it also tells 0 from
                        // -0. Both paths therefore have to do the same operations in the same
                        // order.
                        ASSERT_EQ(std::memcmp(&got, &four, sizeof(Vector3f)), 0)
                            << kernel << (modifier ? " with" : " without") << " the speed modifier, particle " << i << ": " << got.x << " "
                            << got.y << " " << got.z << " against " << four.x << " " << four.y << " " << four.z;
                        const Vector3f position(whole.particles.position.x[i], whole.particles.position.y[i], whole.particles.position.z[i]);
                        const Vector3f expected = ReferenceOrbit(m, position, whole.particles.agePercent[i], whole.particles.randomSeed[i],
                                                                 dt[i % 4], modifier ? whole.particles.speedModifier[i] : 1.0, out, in);
                        const float scale = std::max(1.0f, Magnitude(expected));
                        EXPECT_NEAR(got.x, expected.x, 1e-5f * scale) << kernel << " particle " << i;
                        EXPECT_NEAR(got.y, expected.y, 1e-5f * scale) << kernel << " particle " << i;
                        EXPECT_NEAR(got.z, expected.z, 1e-5f * scale) << kernel << " particle " << i;
                    }
                }
}

// Unlike Update, UpdateProcedural writes the position as well. At 50 percent of a 2 s life the age
// is 1 s, so a constant speed of 1 moves the particle from 0 to 1.
TEST(VelocityModuleTest, IntegratedConstantsMoveByTheIntegralOverTheAge)
{
    const ParticleSystemState identity(kMemDefault);
    VelocityModule module(kMemDefault);
    module.x.Reset(kMinMaxCurveScalar, 1.0f);
    VelocityMovingParticles p(5);
    for (size_t i = 0; i < 8; ++i)
    {
        p.particles.agePercent.data()[i] = 50.0f;
        p.particles.position.x.data()[i] = 0.0f;
    }
    module.UpdateProcedural(Settings(kParticleSpaceLocal), identity, p.particles);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(p.particles.position.x.data()[i], 1.0f) << i << ": lifetime 2 at half its life";
        EXPECT_EQ(p.particles.position.y.data()[i], 0.0f);
        EXPECT_EQ(p.Animated(i), Vector3f(1.0f, 0.0f, 0.0f));
    }
    EXPECT_EQ(p.particles.GetParticleCount(), 5u) << "the padding slots are processed, not counted";

    // Two constants: draws 1, 2 and 3 of one stream, one per axis.
    VelocityModule random(kMemDefault);
    for (MinMaxCurve* c : {&random.x, &random.y, &random.z})
    {
        c->Reset(kMinMaxCurveTwoScalars, 1.0f);
        // With a range from 0 to 1 the velocity equals the draw itself, which lets the test
        // compare the two directly.
        c->minScalar = 0.0f;
    }
    VelocityMovingParticles q(4);
    for (size_t i = 0; i < 4; ++i)
        q.particles.position.x[i] = 0.0f;
    random.UpdateProcedural(Settings(kParticleSpaceLocal), identity, q.particles);
    for (size_t i = 0; i < 4; ++i)
    {
        const Draws d(q.particles.randomSeed[i], VelocityModule::kLinearRandomOffset);
        const float t = q.particles.agePercent[i] * 0.01f;
        EXPECT_FLOAT_EQ(q.particles.animatedVelocity.x[i], d.r[0]);
        EXPECT_FLOAT_EQ(q.particles.animatedVelocity.y[i], d.r[1]);
        EXPECT_FLOAT_EQ(q.particles.animatedVelocity.z[i], d.r[2]);
        // Distance is speed times age in seconds: the fraction of life t times the lifetime of 2
        // s. For the first particle, at 10 percent, that is the draw times 0.2.
        EXPECT_FLOAT_EQ(q.particles.position.z[i], d.r[2] * t * 2.0f);
        EXPECT_NE(d.r[0], d.r[1]);
    }
}

// A polynomial curve has two segments that meet at split. An age past the split needs the whole
// first integral plus the part of the second up to the age.
TEST(VelocityModuleTest, IntegratedPolynomialAddsBothSegmentsPastTheSplit)
{
    VelocityModule module(kMemDefault);
    for (MinMaxCurve* c : {&module.x, &module.y, &module.z})
    {
        c->Reset(kMinMaxCurveCurve, 2.0f);
        SetKeys(c->EditMaxCurve(), {Key(0.0f, 0.0f, 2.0f, 2.0f), Key(0.5f, 1.0f, 0.0f, 0.0f), Key(1.0f, 0.5f, -1.0f, -1.0f)});
        c->RebuildPolynomialCurves();
        ASSERT_TRUE(c->IsPolynomialReady());
    }
    const PolynomialCurve& poly = module.x.GetMaxStorage()->polynomial;
    // These bounds make sure that ages from 80 to 95 percent all lie in the second segment;
    // otherwise the test would not reach the case it is for.
    ASSERT_GT(poly.split, 0.0f);
    ASSERT_LT(poly.split, 0.8f);
    VelocityMovingParticles p(4);
    for (size_t i = 0; i < 4; ++i)
    {
        p.particles.agePercent[i] = 80.0f + 5.0f * static_cast<float>(i);
        p.particles.position.x[i] = 0.0f;
    }
    module.UpdateProcedural(Settings(kParticleSpaceLocal), ParticleSystemState(kMemDefault), p.particles);
    for (size_t i = 0; i < 4; ++i)
    {
        const double t = p.particles.agePercent[i] * 0.01f;
        // Simpson's rule over each segment of the polynomial.
        auto integrate = [&](double a, double b) {
            // Simpson's rule needs an even number of intervals. The weights run 1, 4, 2, 4, ... 4,
            // 1, and the sum is multiplied by a third of the interval width.
            const int n = 200;
            double sum = 0.0;
            for (int k = 0; k <= n; ++k)
            {
                const double u = a + (b - a) * k / n;
                sum += (k == 0 || k == n ? 1.0 : (k % 2 ? 4.0 : 2.0)) * poly.Evaluate(static_cast<float>(u));
            }
            return sum * (b - a) / (3.0 * n);
        };
        // Integrating each segment on its own keeps the rule from reaching across the join. The
        // factor 2.0 is the lifetime in seconds, not the curve's scalar, which is also 2 but
        // already part of the polynomial.
        const double expected = (integrate(0.0, poly.split) + integrate(poly.split, t)) * 2.0;
        EXPECT_NEAR(p.particles.position.x[i], expected, 1e-4) << i;
        EXPECT_NEAR(p.particles.animatedVelocity.x[i], poly.Evaluate(static_cast<float>(t)), 1e-6f);
    }
}

// The closed form gives the position from the age alone, which works only if each linear curve has
// an integral and nothing depends on the path. A disabled module adds no motion and so never
// stands in the way.
TEST(VelocityModuleTest, TheClosedFormStandsInOnlyWithoutOrbits)
{
    VelocityModule module(kMemDefault);
    EXPECT_TRUE(module.CanSimulateProcedurally()) << "disabled";
    module.enabled = true;
    for (MinMaxCurve* c : {&module.x, &module.y, &module.z})
        c->Reset(kMinMaxCurveCurve, 2.0f);
    EXPECT_TRUE(module.CanSimulateProcedurally()) << "linear curves alone";
    module.orbitalY.Reset(kMinMaxCurveScalar, 0.5f);
    EXPECT_FALSE(module.CanSimulateProcedurally());
    // The orbital speed goes back to 0 so that the next refusal can only come from the z curve.
    module.orbitalY.Reset(kMinMaxCurveScalar, 0.0f);
    // A curve whose keys start after 0 and that repeats before them has no
    // closed form.
    SetKeys(module.z.EditMaxCurve(), {Key(0.2f, 1.0f), Key(1.0f, 0.0f)});
    module.z.EditMaxCurve().SetPreInfinity(1);
    module.z.RebuildPolynomialCurves();
    EXPECT_FALSE(module.z.SupportsClosedForm());
    EXPECT_FALSE(module.CanSimulateProcedurally());

    // The closed form refuses mixed linear modes, as the step does.
    module.x.Reset(kMinMaxCurveScalar, 1.0f);
    VelocityMovingParticles p(4);
    module.UpdateProcedural(Settings(kParticleSpaceLocal), ParticleSystemState(kMemDefault), p.particles);
    EXPECT_EQ(p.particles.position.x[0], 1.0f);
    EXPECT_EQ(p.Animated(0), Vector3f::zero);
}

// y and z hold constants while x goes through the other four forms, so a kernel picked for curves
// meets records that have none. It must then use their constants and keep the draws per axis: z
// still takes the third number of its stream.
TEST(VelocityModuleTest, MixedOrbitalGroupsReadEachRecordWithoutMissingCurves)
{
    // The x record picks the form; a constant or two-constant record of the
    // group keeps its own values instead of reading curves it lacks.
    ParticlePositionMatrix out, in;
    // Identity matrices leave positions and displacements as they are, so a difference can only
    // come from the curves.
    ModuleSpace::GetPositionMatrixPair(out, in, false, false, Matrix4x4f::identity, Matrix4x4f::identity);
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    for (int xForm : {kMinMaxCurveFormPolynomial, kMinMaxCurveFormRandomPolynomials, kMinMaxCurveFormGeneral, kMinMaxCurveFormRandomConstants})
    {
        VelocityModule m(kMemDefault);
        MakeForm(m.orbitalX, xForm, 1.5f);
        MakeForm(m.orbitalY, kMinMaxCurveFormConstant, -2.0f);
        MakeForm(m.orbitalZ, kMinMaxCurveFormRandomConstants, 2.5f);
        MakeForm(m.orbitalOffsetX, xForm, 0.5f);
        MakeForm(m.orbitalOffsetY, kMinMaxCurveFormRandomConstants, -0.25f);
        MakeForm(m.orbitalOffsetZ, kMinMaxCurveFormConstant, 0.75f);
        VelocityMovingParticles p(4);
        for (size_t i = 0; i < 4; ++i)
            p.particles.position.y.data()[i] = 0.5f * static_cast<float>(i);
        VelocityModule::UpdateOrbital(m.orbitalX, m.orbitalY, m.orbitalZ, m.orbitalOffsetX, m.orbitalOffsetY, m.orbitalOffsetZ, m.radial, p.particles, 0,
                                      4, out, in, dt);
        for (size_t i = 0; i < 4; ++i)
        {
            const Vector3f position(p.particles.position.x[i], p.particles.position.y[i], p.particles.position.z[i]);
            // No modifier channel was added, so the reference uses 1.0.
            const Vector3f expected = ReferenceOrbit(m, position, p.particles.agePercent[i], p.particles.randomSeed[i], 0.1, 1.0, out, in);
            const Vector3f got = p.Animated(i);
            const float scale = std::max(1.0f, Magnitude(expected));
            EXPECT_NEAR(got.x, expected.x, 1e-5f * scale) << xForm << " particle " << i;
            EXPECT_NEAR(got.y, expected.y, 1e-5f * scale) << xForm << " particle " << i;
            EXPECT_NEAR(got.z, expected.z, 1e-5f * scale) << xForm << " particle " << i;
        }
    }
}
