/*
 * Covers the module that gives particles their starting values and applies gravity. Values enter
 * through the readers, which clamp them and convert older layouts, or through the emit overrides.
 * InitializeWithOverrides and InitializeBatch then fill particles in groups of four, drawing from
 * the module's four-lane generator, so equal seeds and an equal order of calls give equal
 * particles. Update runs once per step, clears the animated velocity and adds gravity taken from
 * the physics interface or from a fallback. That interface, the log callbacks and the warn-once
 * flag are shared by the whole process, so the tests set them up or restore them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// The fields older data held in place of the current ones.
struct OldInitialModule
{
    // Decides which fields Transfer writes. It has no default, so each use names the version it
    // imitates, as in {2} or {2, false}.
    int version;
    // Set to false to imitate data that lacks the gravity field altogether, which is different
    // from a stored 0.
    bool withGravity = true;
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;

    // Carries the current class's type name, so the tree built from this struct describes an
    // InitialModule with an older layout.
    static const char* GetTypeString() { return "InitialModule"; }
    template <class T> void Transfer(T& transfer)
    {
        // The version goes first because the reader picks its conversion by it. Version 1 data
        // then holds inheritVelocity followed by gravityModifier, and version 2 holds just the
        // latter.
        transfer.SetVersion(version);
        if (version <= 1)
            TRANSFER(inheritVelocity);
        if (withGravity)
            TRANSFER(gravityModifier);
    }
};

template <class Stored> void SafeRead(Stored& stored, InitialModule& module)
{
    // The tree and the bytes come from the same object, so they agree on which fields exist. The
    // reader uses the tree to find fields in the bytes, which lets the stored layout differ from
    // that of the module.
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadValue(WriteBinary(stored), tree, module);
}
} // namespace

TEST(InitialModuleTest, ConstructionGivesTheDefaultsAndSeedZero)
{
    InitialModule module(kMemDefault);
    EXPECT_TRUE(module.enabled);
    EXPECT_EQ(module.startLifetime.scalar, 5.0f);
    EXPECT_EQ(module.startSpeed.scalar, 5.0f);
    EXPECT_EQ(module.startColor.minMaxState, kMinMaxGradientColor);
    EXPECT_EQ(module.startColor.maxColor.r, 1.0f);
    EXPECT_EQ(module.startSize.scalar, 1.0f);
    EXPECT_EQ(module.startRotation.scalar, 0.0f);
    EXPECT_EQ(module.gravityModifier.scalar, 0.0f);
    EXPECT_EQ(module.maxNumParticles, 1000);
    EXPECT_FALSE(module.size3D);
    EXPECT_FALSE(module.rotation3D);
    // Construction leaves the same state in all four lanes, unlike SetSeed, which spaces them
    // apart. Each word is the one before times 1812433253 plus 1, modulo 2^32: from x = 0 come y =
    // 1 and z = 1812433254.
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(module.random.x[lane], 0u);
        EXPECT_EQ(module.random.y[lane], 1u);
        EXPECT_EQ(module.random.z[lane], 1812433254u);
        EXPECT_EQ(module.random.w[lane], 1900727103u);
    }
    EXPECT_TRUE(std::isinf(module.emitOverrides.time));
    EXPECT_EQ(module.emitOverrides.axisOfRotation.z, 1.0f);

    // A reset keeps the generators where they are.
    module.SetSeed(10);
    module.emitOverrides.lifetimeScale = 3.0f;
    module.ResetDefaults();
    // Lane 1 still holds 10 + 367 = 377, so going back to the defaults doesn't restart the random
    // sequence. The emit overrides do return to their defaults.
    EXPECT_EQ(module.random.x[1], 377u);
    EXPECT_EQ(module.emitOverrides.lifetimeScale, 1.0f);
}

TEST(InitialModuleTest, StoredValuesAreClampedOnRead)
{
    InitialModule stored(kMemDefault);
    // Most values below lie outside their range, so that the read has something to correct. The
    // gravity modifier of 0.25 is valid and must survive as it is.
    stored.startLifetime.Reset(kMinMaxCurveScalar, 0.0f);
    stored.startSize.Reset(kMinMaxCurveScalar, -3.0f);
    stored.startRotation.Reset(kMinMaxCurveScalar, 2000.0f);
    stored.startSpeed.Reset(kMinMaxCurveScalar, 3e5f);
    stored.randomizeRotationDirection = 1.5f;
    stored.maxNumParticles = -10;
    stored.size3D = true;
    stored.rotation3D = true;
    stored.gravityModifier.Reset(kMinMaxCurveScalar, 0.25f);
    // The writer writes the bytes as they were.
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    InitialModule read(kMemDefault);
    ReadBinary(bytes, read);
    EXPECT_EQ(read.startLifetime.scalar, 0.0001f);
    // The lower constant is clamped too, although a scalar curve doesn't draw between the two. A
    // lifetime above 0 keeps its inverse finite.
    EXPECT_EQ(read.startLifetime.minScalar, 0.0001f);
    EXPECT_EQ(read.startSize.scalar, 0.0f);
    EXPECT_EQ(read.startRotation.scalar, 1745.3292f);
    EXPECT_EQ(read.startSpeed.scalar, 100000.0f);
    EXPECT_EQ(read.randomizeRotationDirection, 1.0f);
    EXPECT_EQ(read.maxNumParticles, 0);
    EXPECT_TRUE(read.size3D);
    EXPECT_TRUE(read.rotation3D);
    EXPECT_EQ(read.gravityModifier.scalar, 0.25f);

    // The remap visitor clamps the same way.
    InitialModule remapped(kMemDefault);
    remapped.maxNumParticles = -1;
    remapped.startSize.Reset(kMinMaxCurveScalar, -1.0f);
    PPtrRemapTransfer remap(kNoTransferFlags, false);
    // This visitor reads no bytes. It walks the fields of the live object, so the clamps inside
    // Transfer act on the values in place.
    remapped.Transfer(remap);
    EXPECT_EQ(remapped.maxNumParticles, 0);
    EXPECT_EQ(remapped.startSize.scalar, 0.0f);

    // Current data through the type-converting reader reads the gravity curve.
    InitialModule safe(kMemDefault);
    // The opposite of the stored flag, so the check for true proves that the flag was really read.
    safe.enabled = false;
    SafeRead(stored, safe);
    EXPECT_TRUE(safe.enabled);
    EXPECT_EQ(safe.gravityModifier.scalar, 0.25f);
    EXPECT_EQ(safe.startRotation.scalar, 1745.3292f);
}

TEST(InitialModuleTest, OldDataConverts)
{
    // Version 2: a plain gravity modifier becomes the constant curve; absent, 0.
    OldInitialModule old{2};
    old.gravityModifier = 0.5f;
    InitialModule module(kMemDefault);
    // Starts from another mode and another value, so the conversion has to replace both to pass.
    module.gravityModifier.Reset(kMinMaxCurveTwoScalars, 7.0f);
    SafeRead(old, module);
    EXPECT_TRUE(module.enabled) << "no stored flag: enabled";
    EXPECT_EQ(module.gravityModifier.minMaxState, kMinMaxCurveScalar);
    EXPECT_EQ(module.gravityModifier.scalar, 0.5f);
    EXPECT_EQ(module.legacyInheritVelocity, 0.0f);
    // The same module is read again while it still holds 0.5 from the data above. A missing field
    // must therefore reset the modifier instead of leaving the old value.
    OldInitialModule without{2, false};
    SafeRead(without, module);
    EXPECT_EQ(module.gravityModifier.scalar, 0.0f);

    // Version 1 also held the inherited velocity, kept for the component.
    OldInitialModule first{1};
    first.inheritVelocity = 0.3f;
    first.gravityModifier = 1.0f;
    InitialModule oldest(kMemDefault);
    SafeRead(first, oldest);
    // The module just keeps the number. It takes effect once SetLegacyInheritVelocity passes it to
    // the other module, as the next test does.
    EXPECT_EQ(oldest.legacyInheritVelocity, 0.3f);
    EXPECT_EQ(oldest.gravityModifier.scalar, 1.0f);
}

TEST(InitialModuleTest, VersionOneInheritVelocityIsHandedToTheInheritVelocityModule)
{
    OldInitialModule first{1};
    first.inheritVelocity = 0.3f;
    InitialModule oldest(kMemDefault);
    SafeRead(first, oldest);
    InheritVelocityModule inherit(kMemDefault);
    // A share above 0 switches the module on and sets the mode and a constant curve in one call.
    // Version 1 data had no inherit-velocity settings beyond this one number.
    inherit.SetLegacyInheritVelocity(oldest.legacyInheritVelocity);
    EXPECT_TRUE(inherit.enabled);
    EXPECT_EQ(inherit.m_Mode, kInheritVelocityInitial);
    EXPECT_EQ(inherit.m_Curve.minMaxState, kMinMaxCurveScalar);
    EXPECT_EQ(inherit.m_Curve.scalar, 0.3f);

    // 0 or below leaves the module as it was read.
    for (float share : {0.0f, -0.5f})
    {
        InheritVelocityModule asRead(kMemDefault);
        // Mode and curve differ from the defaults, so a call that reset them would be noticed as
        // well as one that wrote the share.
        asRead.m_Mode = kInheritVelocityCurrent;
        asRead.m_Curve.Reset(kMinMaxCurveTwoScalars, 2.0f);
        asRead.SetLegacyInheritVelocity(share);
        EXPECT_FALSE(asRead.enabled);
        EXPECT_EQ(asRead.m_Mode, kInheritVelocityCurrent);
        EXPECT_EQ(asRead.m_Curve.minMaxState, kMinMaxCurveTwoScalars);
        EXPECT_EQ(asRead.m_Curve.scalar, 2.0f);
    }
}

TEST(InitialModuleTest, SeedingGivesEachLaneItsOwnSeed)
{
    InitialModule a(kMemDefault);
    InitialModule b(kMemDefault);
    a.SetSeed(1000);
    b.SetSeed(1000);
    for (int lane = 0; lane < 4; ++lane)
    {
        // The lanes start at 1000, 1367, 1734 and 2101. The product in the y check wraps modulo
        // 2^32, which is well defined because the operands are unsigned.
        const uint32_t s = 1000u + 367u * static_cast<uint32_t>(lane);
        EXPECT_EQ(a.random.x[lane], s);
        EXPECT_EQ(a.random.y[lane], s * 1812433253u + 1u);
    }
    uint32_t drawsA[4], drawsB[4];
    a.random.Get(drawsA);
    b.random.Get(drawsB);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(drawsA[lane], drawsB[lane]);
}

namespace
{
// Records log messages for as long as it lives. The callback is registered with the object's own
// address, so an instance must stay where it was constructed until its destructor has run.
struct CapturedLog
{
    std::vector<std::string> messages;
    std::vector<uint32_t> modes;
    static void Receive(void* userData, const LogRecord& record, LogType, bool)
    {
        // The callback is a static function without an object of its own, so userData carries the
        // instance.
        auto* self = static_cast<CapturedLog*>(userData);
        // Builds a string of its own, so the text can be checked after the logging call has
        // returned.
        self->messages.emplace_back(record.message);
        self->modes.push_back(record.mode);
    }
    CapturedLog() { RegisterLogCallback(&Receive, this); }
    // Needs the same function and pointer pair as the registration. Otherwise later tests would
    // log into a destroyed object.
    ~CapturedLog() { UnregisterLogCallback(&Receive, this); }
};

// A storage of n particles with the given velocities and seeds.
void FillParticles(ParticleSystemParticles& particles, size_t n)
{
    particles.Reserve(32);
    particles.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // A different value on each axis makes a mixed-up axis visible.
        particles.velocity.x[i] = 1.0f;
        particles.velocity.y[i] = 2.0f;
        particles.velocity.z[i] = 3.0f;
        // Starts away from zero so that the clearing done by Update can be seen.
        particles.animatedVelocity.x[i] = 5.0f;
        particles.animatedVelocity.y[i] = 5.0f;
        particles.animatedVelocity.z[i] = 5.0f;
        // The seeds run 1, 7920, 15839 and so on, so no two particles in these small sets share a
        // random value by having the same seed.
        particles.randomSeed[i] = static_cast<uint32_t>(i * 7919u + 1u);
    }
}
} // namespace

TEST(InitialModuleTest, GravityWithoutPhysicsFallsBackAndWarnsOnce)
{
    // The fallback is used just when no physics interface is installed, so the rest of the test
    // makes no sense with one present.
    ASSERT_EQ(GetPhysicsInterface(), nullptr);
    // The warning is given once per process, not once per module. Without the reset, an earlier
    // test that triggered it would leave the log empty here.
    ResetParticleGravityWarningForTests();
    CapturedLog log;
    InitialModule module(kMemDefault);
    EXPECT_EQ(module.GetGravity().y, 0.0f) << "scalar 0 asks for nothing";
    EXPECT_TRUE(log.messages.empty());

    ParticleSystemReadOnlyState settings(kMemDefault);
    settings.moveWithTransform = kParticleSpaceWorld;
    ParticleSystemState state(kMemDefault);
    ParticleSystemParticles particles(kMemDefault);
    FillParticles(particles, 6);
    module.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
    module.Update(settings, state, particles, 0, 6, 0.02f, false);
    // An empty range must leave the particles alone. A second gravity step would show as 2 -
    // 0.3924 in the y check below.
    module.Update(settings, state, particles, 0, 0, 0.02f, false);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(particles.velocity.x[i], 1.0f);
        // The fallback gravity of -9.81 times the modifier 1 and the step 0.02 gives -0.1962.
        EXPECT_FLOAT_EQ(particles.velocity.y[i], 2.0f - 0.1962f);
        EXPECT_FLOAT_EQ(particles.velocity.z[i], 3.0f);
        EXPECT_EQ(particles.animatedVelocity.x[i], 0.0f);
    }
    module.GetGravity();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], kParticleGravityFallbackWarning);
    // The two spaces are part of the expected message, so tidying them up in the text would fail
    // this check.
    EXPECT_NE(log.messages[0].find("value  of 9.81"), std::string::npos);
    EXPECT_EQ(log.modes[0], 0x200u);
}

namespace
{
// A physics module that only answers its gravity.
class GravityOnlyPhysics : public IPhysics
{
public:
    explicit GravityOnlyPhysics(const Vector3f& g) : gravity(g) {}
    Vector3f gravity;

    // Answers with whatever the test stored, so a result can be told apart from the fallback of
    // -9.81.
    Vector3f GetGravity() override { return gravity; }
    // The remaining overrides give empty answers: no hits, false, null or a default handle. A test
    // that needs more than gravity has to bring its own implementation.
    void OverlapBoxWithCallback(PhysicsSceneHandle, const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, QueryTriggerInteraction,
                                OverlapColliderCallback&) override
    {
    }
    bool GetColliderShapeInfo(Collider*, ColliderShapeInfo&) override { return false; }
    void GetCollidersInHierarchy(GameObject&, bool, bool, dynamic_array<Collider*>&) override {}
    void SetBodyState(Rigidbody&, const RigidbodyState&) override {}
    void GetBodyState(Rigidbody&, RigidbodyState&) override {}
    Vector3f GetBodyVelocity(Rigidbody&) override { return Vector3f::zero; }
    bool GetBodyIsKinematic(Rigidbody&) override { return false; }
    void SetCapsuleHeight(CapsuleCollider&, float) override {}
    managed::Ref<managed::Object> ConvertCollision(const PhysicsCollisionRecord&) override { return {}; }
    InstanceID GetColliderMaterialInstanceID(Collider&) override { return kInstanceIDNone; }
    InstanceID GetMeshColliderMeshInstanceID(MeshCollider&) override { return kInstanceIDNone; }
    void* CreateKitMeshWithOptions(Mesh&, bool, uint32_t, const Matrix4x4f&, uint32_t) override { return nullptr; }
    bool CookMeshToBytes(Mesh&, bool, dynamic_array<uint8_t>&) override { return false; }
    void Unused() override {}
    void ReleaseKitObject(void*, int32_t) override {}
    void* CreateHeightField(uint32_t, uint32_t, const int16_t*) override { return nullptr; }
    void ReleaseTriangleMesh(void*) override {}
    void ReleaseConvexMesh(void*) override {}
    void* CreateMeshFromCookedBytes(bool, const void*, uint32_t) override { return nullptr; }
    void FreeBlock(void*) override {}
    void AutoSyncTransforms() override {}
    bool GetAutoSyncTransforms() override { return false; }
    void SetAutoSyncTransforms(bool) override {}
    PhysicsSceneHandle CreatePhysicsScene() override { return {}; }
    void ReleasePhysicsScene(PhysicsSceneHandle) override {}
    bool IsDefaultPhysicsScene(PhysicsSceneHandle) override { return false; }
    PhysicsSceneHandle GetDefaultPhysicsScene() override { return {}; }
    PhysicsSceneHandle GetPhysicsSceneForGameObject(GameObject&) override { return {}; }
};
} // namespace

TEST(InitialModuleTest, GravityComesFromThePhysicsModuleWithoutAWarning)
{
    GravityOnlyPhysics physics(Vector3f(0.0f, -2.0f, 1.0f));
    // Declared after physics and so destroyed before it, which means the interface is uninstalled
    // while the object behind it still exists.
    Seam<IPhysics>::ScopedOverride installed(&physics);
    ResetParticleGravityWarningForTests();
    CapturedLog log;
    InitialModule module(kMemDefault);
    module.gravityModifier.Reset(kMinMaxCurveScalar, 0.5f);
    // The modifier of 0.5 doesn't show in this result. GetGravity returns the plain vector, and
    // Update applies the modifier to each particle.
    EXPECT_EQ(module.GetGravity(), Vector3f(0.0f, -2.0f, 1.0f));
    ParticleSystemReadOnlyState settings(kMemDefault);
    settings.moveWithTransform = kParticleSpaceWorld;
    ParticleSystemParticles particles(kMemDefault);
    FillParticles(particles, 4);
    module.Update(settings, ParticleSystemState(kMemDefault), particles, 0, 4, 0.1f, false);
    // Gravity times modifier times step: -2 * 0.5 * 0.1 = -0.1 on y, and 1 * 0.5 * 0.1 = 0.05 on
    // z.
    EXPECT_FLOAT_EQ(particles.velocity.y[0], 2.0f - 0.1f);
    EXPECT_FLOAT_EQ(particles.velocity.z[0], 3.0f + 0.05f);
    EXPECT_TRUE(log.messages.empty());
    // A modifier of 0 asks the physics module nothing.
    module.gravityModifier.Reset(kMinMaxCurveScalar, 0.0f);
    // Physics still reports a non-zero vector here, so the zero comes from the modifier alone.
    EXPECT_EQ(module.GetGravity(), Vector3f::zero);
}

TEST(InitialModuleTest, GravityStepsTurnIntoTheSimulationSpaceAndVaryPerParticle)
{
    InitialModule module(kMemDefault);
    ParticleSystemReadOnlyState settings(kMemDefault);
    ParticleSystemState state(kMemDefault);
    // A quarter turn about z: world -y becomes simulation -x.
    state.worldToSimulationRotation = Matrix3x3f(0, 1, 0, -1, 0, 0, 0, 0, 1);
    ParticleSystemParticles particles(kMemDefault);
    FillParticles(particles, 5);
    module.gravityModifier.Reset(kMinMaxCurveScalar, 2.0f);
    // The settings keep their default space, in which gravity is turned by the state's rotation.
    // Modifier 2 times step 0.5 makes a factor of 1, so the full turned vector is added.
    module.Update(settings, state, particles, 0, 5, 0.5f, false);
    const Vector3f turned = state.worldToSimulationRotation.MultiplyVector3(Vector3f(0.0f, -9.81f, 0.0f));
    // Pins down how the matrix is laid out. With rows and columns swapped the result would be
    // +9.81, and the checks below would compare against a wrong direction.
    ASSERT_FLOAT_EQ(turned.x, -9.81f);
    EXPECT_FLOAT_EQ(particles.velocity.x[4], 1.0f + turned.x * 1.0f);
    EXPECT_FLOAT_EQ(particles.velocity.y[4], 2.0f + turned.y * 1.0f);

    // Random between two constants: each particle its own share, the same
    // on every step, and only inside the range.
    ParticleSystemParticles random(kMemDefault);
    FillParticles(random, 7);
    // In world space gravity isn't turned. The state still holds the quarter turn, so applying it
    // by mistake would move x instead of y.
    settings.moveWithTransform = kParticleSpaceWorld;
    module.gravityModifier.Reset(kMinMaxCurveTwoScalars, 1.0f);
    module.gravityModifier.minScalar = 0.0f;
    // The range ends at 6 of 7 particles, in the middle of the second group of four. Update must
    // not write to the lane after the end, even though the work is done in groups.
    module.Update(settings, state, random, 0, 6, 1.0f, false);
    for (size_t i = 0; i < 6; ++i)
    {
        // The second argument sets the gravity draw apart from other values taken from the same
        // seed. It has to match the one the module uses, and changing it there would give existing
        // particles a different gravity.
        const float r = RandomFromSeed(random.randomSeed[i], 0xE2B7C3C3u);
        EXPECT_FLOAT_EQ(random.velocity.y[i], 2.0f - 9.81f * r) << i;
    }
    EXPECT_EQ(random.velocity.y[6], 2.0f) << "past the range";
    EXPECT_EQ(random.animatedVelocity.y[6], 5.0f);
}

TEST(InitialModuleTest, UpdateClearsSpinOnlyForTheSpinModules)
{
    InitialModule module(kMemDefault);
    ParticleSystemReadOnlyState settings(kMemDefault);
    ParticleSystemState state(kMemDefault);
    ParticleSystemParticles particles(kMemDefault);
    FillParticles(particles, 4);
    // Angular velocity is optional storage and must be added before the loop may write to it.
    particles.AddAngularVelocity();
    for (size_t i = 0; i < 4; ++i)
        particles.angularVelocity.z[i] = 3.0f;
    module.Update(settings, state, particles, 0, 4, 0.02f, false);
    EXPECT_EQ(particles.angularVelocity.z[2], 3.0f) << "a script's spin survives";
    EXPECT_EQ(particles.velocity.y[2], 2.0f) << "modifier 0: no gravity";
    // The last argument asks for the spin to be cleared. It is passed as true when modules that
    // rebuild the spin in each step are going to run, since their shares would otherwise pile up.
    module.Update(settings, state, particles, 0, 4, 0.02f, true);
    EXPECT_EQ(particles.angularVelocity.z[2], 0.0f);
}

namespace
{
void Emit(InitialModule& module, ParticleSystemParticles& particles, size_t n)
{
    particles.Reserve(32);
    // The count is set before the call because InitializeWithOverrides fills existing slots from
    // the given first index to the end and adds none itself.
    particles.Resize(n);
    const float times[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The direction has length 2 on purpose, so that a caller can check that it gets normalized.
    module.InitializeWithOverrides(particles, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 2.0f), 0, times);
}
} // namespace

TEST(InitialModuleTest, TheSameSeedGivesTheSameParticles)
{
    InitialModule a(kMemDefault), b(kMemDefault);
    for (InitialModule* m : {&a, &b})
    {
        m->startLifetime.Reset(kMinMaxCurveTwoScalars, 5.0f);
        m->startLifetime.minScalar = 1.0f;
        m->startSize.Reset(kMinMaxCurveTwoScalars, 2.0f);
        m->startSize.minScalar = 0.5f;
        m->startRotation.Reset(kMinMaxCurveTwoScalars, 3.0f);
        m->startColor.Reset(kMinMaxGradientTwoColors);
        m->startColor.minColor = ColorRGBAf(0, 0, 0, 1);
        // Both modules get the same seed before anything is emitted, so their generators start
        // level. Each random property below then depends on the draws coming in the same order.
        m->SetSeed(4242);
    }
    ParticleSystemParticles pa(kMemDefault), pb(kMemDefault);
    // Seven particles make one full group and one with three lanes in use.
    Emit(a, pa, 7);
    Emit(b, pb, 7);
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(pa.randomSeed[i], pb.randomSeed[i]);
        EXPECT_EQ(pa.invStartLifetime[i], pb.invStartLifetime[i]);
        EXPECT_EQ(pa.size.x[i], pb.size.x[i]);
        EXPECT_EQ(pa.rotation.z[i], pb.rotation.z[i]);
        EXPECT_EQ(pa.color[i].r, pb.color[i].r);
    }
    EXPECT_NE(pa.randomSeed[0], pa.randomSeed[1]);
    // The start speed is at its default of 5 here, yet the velocity is the bare unit direction.
    // This call doesn't multiply the speed in.
    EXPECT_EQ(pa.velocity.z[3], 1.0f) << "the direction normalized";
    EXPECT_EQ(pa.position.y[6], 2.0f);
}

TEST(InitialModuleTest, OverridesScaleLifetimeSizeAndColour)
{
    InitialModule module(kMemDefault);
    module.startLifetime.Reset(kMinMaxCurveScalar, 2.0f);
    // A scale of 0 would give a lifetime of 0 and an infinite inverse. The lifetime is held at
    // 0.00001 instead, which is the inverse of 100000 checked below.
    module.emitOverrides.lifetimeScale = 0.0f;
    module.startColor.maxColor = ColorRGBAf(1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
    module.emitOverrides.color = ColorRGBA32(128, 128, 128, 128);
    module.startSize.Reset(kMinMaxCurveScalar, 3.0f);
    module.emitOverrides.sizeScale = Vector3f(1.0f, 2.0f, 0.5f);
    module.randomizeRotationDirection = 1.0f;
    module.startRotation.Reset(kMinMaxCurveScalar, 0.5f);
    ParticleSystemParticles particles(kMemDefault);
    particles.Reserve(32);
    // Gives the particles separate y and z sizes. The module's size3D stays off, so the storage
    // has three axes while the module draws one size for them.
    particles.Add3DSize();
    Emit(module, particles, 5);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(particles.invStartLifetime[i], 100000.0f);
        EXPECT_EQ(particles.color[i].r, 128);
        // Colours multiply as fractions of 255: 128 * 128 / 255 is about 64.25, stored as 64. Red
        // was at full strength and simply takes the override's 128.
        EXPECT_EQ(particles.color[i].g, 64);
        EXPECT_EQ(particles.color[i].b, 0);
        EXPECT_EQ(particles.color[i].a, 128);
        // The single size of 3 is scaled per axis: 3 * 2 = 6 on y and 3 * 0.5 = 1.5 on z.
        EXPECT_EQ(particles.size.y[i], 6.0f) << "size3D off: the x draw on every axis";
        EXPECT_EQ(particles.size.z[i], 1.5f);
        // A direction randomness of 1 flips the rotation of every particle, so 0.5 turns into -0.5
        // whatever was drawn.
        EXPECT_EQ(particles.rotation.z[i], -0.5f);
        EXPECT_EQ(particles.agePercent[i], 0.0f);
    }
}

TEST(InitialModuleTest, BatchesSkipGroupsDeadByTheEndOfTheStep)
{
    InitialModule module(kMemDefault);
    module.startLifetime.Reset(kMinMaxCurveScalar, 1.0f);
    ParticleSystemReadOnlyState settings(kMemDefault);
    ParticleSystemParticles particles(kMemDefault);
    Matrix4x4f frame;
    frame.SetIdentity();
    // Six particles spaced 0.3 s apart from age 0.1: the first four include
    // live ones, the last two (ages 1.3, 1.6) are dead and skipped.
    const ParticleEmissionBatch batch{1.0f, 0.1f, 0, 0.3f, 6, 6};
    module.InitializeBatch(settings, particles, frame, Vector3f::zero, batch);
    // With a lifetime of 1, the ages 0.1, 0.4, 0.7 and 1.0 give 10, 40, 70 and 100 percent. A
    // group is kept or skipped as a whole, so the fourth particle stays although its life is over.
    ASSERT_EQ(particles.GetParticleCount(), 4u);
    EXPECT_NEAR(particles.agePercent[0], 10.0f, 1e-4f);
    EXPECT_NEAR(particles.agePercent[2], 70.0f, 1e-4f);
    EXPECT_GE(particles.agePercent[3], 100.0f);
    EXPECT_EQ(particles.velocity.z[1], 1.0f);

    // A skipped group still draws once: the same seeds as a module that drew.
    InitialModule a(kMemDefault), b(kMemDefault);
    a.startLifetime.Reset(kMinMaxCurveScalar, 0.0f);
    a.startLifetime.scalar = 0.0f; // samples to 0, floored at 1e-6
    ParticleSystemParticles pa(kMemDefault);
    const ParticleEmissionBatch young{1.0f, 0.0f, 0, 0.0f, 0, 3};
    a.InitializeBatch(settings, pa, frame, Vector3f::zero, young);
    ASSERT_EQ(pa.GetParticleCount(), 3u);
    // The inverse of the floor of 0.000001. The floor keeps the division finite and still leaves
    // newborn particles alive at age 0.
    EXPECT_FLOAT_EQ(pa.invStartLifetime[0], 1000000.0f);
    ParticleSystemParticles pb(kMemDefault);
    // The default lifetime is 5, so at age 5 these four have reached exactly 100 percent, which
    // already counts as dead.
    const ParticleEmissionBatch dead{1.0f, 5.0f, 0, 0.0f, 0, 4};
    b.InitializeBatch(settings, pb, frame, Vector3f::zero, dead);
    EXPECT_EQ(pb.GetParticleCount(), 0u);
    uint32_t next[4];
    b.random.Get(next);
    uint32_t expected[4];
    InitialModule c(kMemDefault);
    // Stands for the draw the skipped group used up. The second call overwrites it with the value
    // that must come next in b. If skipping saved the draw, later particles would change with the
    // number of dead groups before them.
    c.random.Get(expected);
    c.random.Get(expected);
    EXPECT_EQ(next[0], expected[0]);
}

TEST(InitialModuleTest, NewParticlesStartWithoutFlagsAndTrails)
{
    InitialModule module(kMemDefault);
    ParticleSystemParticles particles(kMemDefault);
    particles.Reserve(32);
    particles.Resize(3);
    particles.AddLightBits();
    particles.SetUsesTriggerBits(true);
    for (size_t i = 0; i < 3; ++i)
    {
        // Puts the slots in the state that earlier particles could have left behind. New ones must
        // not inherit these flags, so initializing has to clear them.
        particles.lightBits.Set(i, true);
        particles.triggerBits.Set(i, true);
    }
    const float times[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    module.InitializeWithOverrides(particles, Vector3f::zero, Vector3f(0, 1, 0), 0, times);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(particles.lightBits.Get(i));
        EXPECT_FALSE(particles.triggerBits.Get(i));
    }
}

TEST(InitialModuleTest, TheTrailValueGoesIntoTheRibbonGroup)
{
    InitialModule module(kMemDefault);
    ParticleSystemParticles particles(kMemDefault);
    particles.Reserve(32);
    particles.Resize(5);
    particles.AddRibbonGroup();
    // A marker value that shows which slots the next call writes to.
    for (size_t i = 0; i < 5; ++i)
        particles.ribbonGroup[i] = 77u;
    const float times[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    module.emitOverrides.trailValue = 1.5f;
    // Starts at index 2, so the first particle written isn't at the start of a group of four.
    module.InitializeWithOverrides(particles, Vector3f::zero, Vector3f(0, 1, 0), 2, times);
    EXPECT_EQ(particles.ribbonGroup[0], 77u) << "before first: untouched";
    // The bit pattern of the float 1.5, with exponent field 127 and a leading mantissa bit of 1.
    // The value is copied bit for bit, since a numeric conversion would have given 1.
    EXPECT_EQ(particles.ribbonGroup[2], 0x3FC00000u);
    EXPECT_EQ(particles.ribbonGroup[4], 0x3FC00000u);
    module.ResetEmitOverrides();
    module.InitializeWithOverrides(particles, Vector3f::zero, Vector3f(0, 1, 0), 0, times);
    // The slot held 77 until now, so the default group is actively written and not just left
    // alone.
    EXPECT_EQ(particles.ribbonGroup[0], 0u) << "the default value gives the default group";
}
