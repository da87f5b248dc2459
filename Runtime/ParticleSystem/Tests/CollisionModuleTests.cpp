#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionVoxelCache.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Utilities/CityHash.h"

using namespace physicstests;

namespace
{
// Data of the older versions: the fields that changed, under the module's name.
struct OldCollisionModule
{
    // Has no default and stands first, so OldCollisionModule{1} sets the version and leaves the
    // other fields at their defaults.
    int version;
    int32_t type = 0;
    int32_t collisionMode = 0;
    float radiusScale = 1.0f;
    // When false, the three plain floats are left out of both the type tree and the bytes, so a
    // reader finds no such fields.
    bool withOldFloats = true;
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;

    static const char* GetTypeString() { return "CollisionModule"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        TRANSFER(type);
        TRANSFER(collisionMode);
        TRANSFER(radiusScale);
        if (withOldFloats)
        {
            TRANSFER(dampen);
            TRANSFER(bounce);
            TRANSFER(energyLossOnCollision);
        }
    }
};

// Only the stored quality, read as it was written.
struct StoredQuality
{
    // Starts outside the stored range of 0 to 2, so a field that was not found by name would show
    // up as -1.
    int32_t quality = -1;
    static const char* GetTypeString() { return "CollisionModule"; }
    template <class T> void Transfer(T& transfer) { TRANSFER(quality); }
};

// Describes and writes the same object, so tree and bytes agree, then lets the reader match fields
// by name. The module is not reset first: fields absent from the tree keep what the module held
// before the call.
template <class Stored> void SafeReadCollision(Stored& stored, CollisionModule& module)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadValue(WriteBinary(stored), tree, module);
}
} // namespace

TEST(CollisionModuleTest, ConstructionGivesTheDefaultsAndAResetKeepsPlanesAndCache)
{
    CollisionModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.type, kCollisionTypePlanes);
    EXPECT_EQ(module.m_Bounce.scalar, 1.0f);
    EXPECT_EQ(module.maxKillSpeed, 10000.0f);
    EXPECT_EQ(module.maxCollisionShapes, 256);
    EXPECT_EQ(module.collidesWith.m_Bits, 0xFFFFFFFFu);
    EXPECT_EQ(module.voxelSize, 0.5f);
    EXPECT_TRUE(module.collidesWithDynamic);
    EXPECT_TRUE(module.multiplyColliderForceByCollisionAngle);
    for (int lane = 0; lane < 4; ++lane)
    {
        // A new module has the same random state in all four lanes; SeedRandom below makes them
        // differ.
        EXPECT_EQ(module.random.x[lane], 0u);
        EXPECT_EQ(module.random.w[lane], 1900727103u);
    }

    ParticleSystemReadOnlyState settings(kMemDefault);
    settings.randomSeed = 5;
    module.SeedRandom(settings);
    // The lane number enters the seed, which gives lane 3 the value 5 + 1101 = 1106. Without it
    // the four particles of a group would draw equal numbers.
    EXPECT_EQ(module.random.x[3], 5u + 3u * 367u);

    // A world module at medium quality gets its cache at the first build.
    ParticleSystemState state(kMemDefault);
    ParticleSystemUpdateData data(nullptr, settings, state, 0.02f);
    module.type = kCollisionTypeWorld;
    module.quality = kCollisionQualityMedium;
    module.BuildPlanes(data);
    CollisionVoxelCache* cache = module.GetVoxelCache();
    ASSERT_NE(cache, nullptr);
    // A plane reference and a changed radius scale are set before the reset, to tell what it keeps
    // from what it restores.
    module.planes[2].SetInstanceID(1234);
    module.radiusScale = 3.0f;
    module.ResetDefaults();
    EXPECT_EQ(module.GetVoxelCache(), cache);
    EXPECT_EQ(module.planes[2].GetInstanceID(), 1234);
    EXPECT_EQ(module.radiusScale, 1.0f);
    EXPECT_EQ(module.type, kCollisionTypePlanes);
    // The seeded random state outlives the reset as well, so resetting does not restart the
    // sequence.
    EXPECT_EQ(module.random.x[3], 5u + 3u * 367u);
}

TEST(CollisionModuleTest, StoredValuesAreClampedOnEveryRead)
{
    struct Case
    {
        const char* what;
        // store puts a value outside its range into a module and check expects the clamped one.
        // The same pair runs against four modules below, one for each way of transferring the
        // data.
        std::function<void(CollisionModule&)> store;
        std::function<void(const CollisionModule&)> check;
    };
    const Case cases[] = {
        {"type 5", [](CollisionModule& m) { m.type = 5; }, [](const CollisionModule& m) { EXPECT_EQ(m.type, 1); }},
        {"quality -3", [](CollisionModule& m) { m.quality = -3; }, [](const CollisionModule& m) { EXPECT_EQ(m.quality, 0); }},
        {"quality 7", [](CollisionModule& m) { m.quality = 7; }, [](const CollisionModule& m) { EXPECT_EQ(m.quality, 2); }},
        {"radiusScale 0", [](CollisionModule& m) { m.radiusScale = 0.0f; },
         [](const CollisionModule& m) { EXPECT_EQ(m.radiusScale, 0.0001f); }},
        {"voxelSize 0", [](CollisionModule& m) { m.voxelSize = 0.0f; }, [](const CollisionModule& m) { EXPECT_EQ(m.voxelSize, 0.0001f); }},
        {"minKillSpeed -1", [](CollisionModule& m) { m.minKillSpeed = -1.0f; },
         [](const CollisionModule& m) { EXPECT_EQ(m.minKillSpeed, 0.0f); }},
        {"m_Bounce 3", [](CollisionModule& m) { m.m_Bounce.Reset(kMinMaxCurveScalar, 3.0f); },
         [](const CollisionModule& m) { EXPECT_EQ(m.m_Bounce.scalar, 2.0f); }},
        {"m_Dampen (-0.5, 1.5)",
         [](CollisionModule& m)
         {
             // Both ends of a two-constant curve are out of range here, one on each side, to show
             // that each is clamped by itself.
             m.m_Dampen.Reset(kMinMaxCurveTwoScalars, 1.5f);
             m.m_Dampen.minScalar = -0.5f;
         },
         [](const CollisionModule& m)
         {
             EXPECT_EQ(m.m_Dampen.minScalar, 0.0f);
             EXPECT_EQ(m.m_Dampen.scalar, 1.0f);
         }},
        {"colliderForce -2", [](CollisionModule& m) { m.colliderForce = -2.0f; },
         [](const CollisionModule& m) { EXPECT_EQ(m.colliderForce, 0.0f); }},
        {"maxCollisionShapes -4", [](CollisionModule& m) { m.maxCollisionShapes = -4; },
         [](const CollisionModule& m) { EXPECT_EQ(m.maxCollisionShapes, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CollisionModule stored(kMemDefault);
        c.store(stored);
        // The bytes still hold the value as stored, so the modules read from them below have to do
        // their own clamping.
        const std::vector<uint8_t> bytes = WriteBinary(stored);
        c.check(stored); // the writer clamps the module after writing

        CollisionModule binary(kMemDefault);
        ReadBinary(bytes, binary);
        c.check(binary);

        CollisionModule remapped(kMemDefault);
        c.store(remapped);
        // This transfer visits the fields without any stored data, and the clamp has to run on it
        // too.
        PPtrRemapTransfer remap(kNoTransferFlags, false);
        remapped.Transfer(remap);
        c.check(remapped);

        CollisionModule unclamped(kMemDefault);
        c.store(unclamped);
        TypeTree tree;
        // A type tree describes the layout and not the values, so it may come from another
        // instance than the one that was written.
        BuildTypeTree(unclamped, tree);
        CollisionModule safe(kMemDefault);
        SafeReadValue(bytes, tree, safe);
        c.check(safe);
    }
}

TEST(CollisionModuleTest, TheWriterWritesTheValueBeforeItsClamp)
{
    CollisionModule module(kMemDefault);
    module.quality = 9;
    TypeTree tree;
    BuildTypeTree(module, tree);
    // Building the tree runs the module's Transfer, which may already have clamped the value, so
    // it is set again right before the write.
    module.quality = 9;
    const std::vector<uint8_t> bytes = WriteBinary(module);
    EXPECT_EQ(module.quality, 2);
    StoredQuality stored;
    // StoredQuality has no clamp, so it shows the 9 that is really in the bytes, while the module
    // itself already holds 2.
    SafeReadValue(bytes, tree, stored);
    EXPECT_EQ(stored.quality, 9);
}

TEST(CollisionModuleTest, OldDataConverts)
{
    // Version 1: plain dampen, bounce and lifetime loss become constants.
    OldCollisionModule first{1};
    // The three values differ from the defaults and from each other, so a mixed-up conversion
    // cannot pass unnoticed.
    first.dampen = 0.3f;
    first.bounce = 0.8f;
    first.energyLossOnCollision = 0.1f;
    CollisionModule module(kMemDefault);
    SafeReadCollision(first, module);
    EXPECT_EQ(module.m_Dampen.minMaxState, kMinMaxCurveScalar);
    EXPECT_EQ(module.m_Dampen.scalar, 0.3f);
    EXPECT_EQ(module.m_Bounce.scalar, 0.8f);
    EXPECT_EQ(module.m_EnergyLossOnCollision.scalar, 0.1f);
    // Missing old floats keep the curves as they were.
    OldCollisionModule bare{1};
    bare.withOldFloats = false;
    SafeReadCollision(bare, module);
    EXPECT_EQ(module.m_Bounce.scalar, 0.8f);

    // Version 2: a 3D world radius scale reads as 0.01.
    struct Case
    {
        int version;
        int32_t type;
        int32_t mode;
        float expected;
    } cases[] = {
        {2, kCollisionTypeWorld, kCollisionMode3D, 0.01f},
        {2, kCollisionTypeWorld, kCollisionMode2D, 1.0f},
        {2, kCollisionTypePlanes, kCollisionMode3D, 1.0f},
        {3, kCollisionTypeWorld, kCollisionMode3D, 1.0f},
    };
    for (const Case& c : cases)
    {
        // The trace packs a row into one number: the version in the hundreds, the type in the tens
        // and the mode in the units.
        SCOPED_TRACE(c.version * 100 + c.type * 10 + c.mode);
        OldCollisionModule old{c.version};
        old.type = c.type;
        old.collisionMode = c.mode;
        // The plain floats play no part in the radius rule, so they are left out of the data.
        old.withOldFloats = false;
        CollisionModule read(kMemDefault);
        SafeReadCollision(old, read);
        EXPECT_EQ(read.radiusScale, c.expected);
    }
    uint32_t bits = 0;
    const float hundredth = 0.01f;
    std::memcpy(&bits, &hundredth, sizeof(bits));
    // Pins the exact float behind the literal 0.01f, against which the converted radius scale was
    // compared without tolerance.
    EXPECT_EQ(bits, 0x3C23D70Au);
}

TEST(CollisionVoxelCacheTest, KeysComeFromTallVoxelsAndTheMainDirection)
{
    int32_t voxel[3];
    // A voxel of size 0.5 is 0.5 wide but 2 high: 1.9 / 2 rounds down to 0, and 2.0 / 2 gives 1 in
    // the next check. Rounding goes towards minus infinity, so x = -0.01 lands in voxel -1 and not
    // in 0.
    CollisionVoxelCache::VoxelCoordinates(Vector3f(0.49f, 1.9f, 0.0f), 0.5f, voxel);
    EXPECT_EQ(voxel[0], 0);
    EXPECT_EQ(voxel[1], 0);
    EXPECT_EQ(voxel[2], 0);
    CollisionVoxelCache::VoxelCoordinates(Vector3f(-0.01f, 2.0f, 0.5f), 0.5f, voxel);
    EXPECT_EQ(voxel[0], -1);
    EXPECT_EQ(voxel[1], 1);
    EXPECT_EQ(voxel[2], 1);

    // The code is twice the axis of the largest component, plus 1 when that component is not
    // positive: (0, -2, 1) gives 2 * 1 + 1 = 3. A tie between x and y goes to x, and the zero
    // vector counts as x and not positive, hence 1.
    EXPECT_EQ(CollisionVoxelCache::DirectionCode(Vector3f(-1.0f, 0.0f, 0.0f)), 1u);
    EXPECT_EQ(CollisionVoxelCache::DirectionCode(Vector3f(1.0f, 1.0f, 0.0f)), 0u);
    EXPECT_EQ(CollisionVoxelCache::DirectionCode(Vector3f(0.0f, -2.0f, 1.0f)), 3u);
    EXPECT_EQ(CollisionVoxelCache::DirectionCode(Vector3f(0.0f, 0.0f, 0.0f)), 1u);
    EXPECT_EQ(CollisionVoxelCache::DirectionCode(Vector3f(0.0f, 0.5f, 1.0f)), 4u);

    const int32_t zero[3] = {0, 0, 0};
    // The key hashes the 12 bytes of the three voxel coordinates and flips in the direction code,
    // so opposite directions through one voxel get separate entries.
    EXPECT_EQ(CollisionVoxelCache::Key(Vector3f(0.49f, 1.9f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f), 0.5f), CityHash64(zero, 12) ^ 1u);

    // Inserting a key again overwrites its hit.
    CollisionVoxelCache cache;
    EXPECT_EQ(cache.Find(7), nullptr);
    // Multiplying by an odd constant modulo 2 to the 64 keeps the keys distinct. The first key is
    // 0, which therefore has to work as an ordinary key.
    for (uint64_t k = 0; k < 200; ++k)
        cache.Insert(k * 0x9E3779B97F4A7C15ull, CollisionVoxelHit{Vector3f::zero, Vector3f::zero, static_cast<int32_t>(k), 0});
    cache.Insert(5 * 0x9E3779B97F4A7C15ull, CollisionVoxelHit{Vector3f::zero, Vector3f::zero, 99, 0});
    // Still 200: the second insert of key 5 replaced the hit and added no entry.
    EXPECT_EQ(cache.GetCount(), 200u);
    ASSERT_NE(cache.Find(5 * 0x9E3779B97F4A7C15ull), nullptr);
    EXPECT_EQ(cache.Find(5 * 0x9E3779B97F4A7C15ull)->colliderInstanceID, 99);
    EXPECT_EQ(cache.Find(150 * 0x9E3779B97F4A7C15ull)->colliderInstanceID, 150);
}

namespace
{
// The collision sub-emitters an update hands the pass.
class CollisionSubEmitters : public ParticleSubEmitterSource
{
public:
    explicit CollisionSubEmitters(int count) : m_Count(count) {}
    int GetSubEmitterCount() const override { return m_Count; }
    void GetSubEmitters(ParticleSystem** targets, int32_t* properties, float* probabilities,
                        int32_t countPerType[kParticleSubEmitterTypeCount]) const override
    {
        // The counts are added to what the caller passed in, so the caller must have cleared them.
        // Null targets are enough here because the fixture records emissions instead of running
        // them, and a probability of 1 leaves nothing to chance.
        for (int i = 0; i < m_Count; ++i)
        {
            targets[i] = nullptr;
            properties[i] = 0;
            probabilities[i] = 1.0f;
            ++countPerType[kParticleSubEmitterCollision];
        }
    }
    void PrepareTarget(ParticleSystem&) const override {}
    int m_Count;
};

// One recorded emission; values holds the last five arguments of the call, t0, t1, u, v and w, in
// that order.
struct CollisionFiring
{
    int type;
    int index;
    size_t particle;
    float values[5];
};

// Particles, settings, state and an update for the collision pass, with the
// physics classes running for planes from Transforms and world colliders.
class CollisionPassTest : public ColliderFixture
{
protected:
    void SetUp() override
    {
        ColliderFixture::SetUp();
        // In world space the planes and particles share one frame, so expected positions can be
        // read straight off the plane's position.
        m_Settings.moveWithTransform = kParticleSpaceWorld;
        // Replaces the emission by Record, with the vector as its user data, so a sub-emitter
        // firing becomes an entry to count.
        m_Data.emitSubEmitter.emit = &Record;
        m_Data.emitSubEmitter.userData = &m_Fired;
    }

    // Static because the emission hook is a plain function pointer; the fixture's vector arrives
    // through user.
    static void Record(void* user, ParticleSystemEmissionState&, ParticleSystemUpdateData&, ParticleSystemParticles&, int type, int index,
                       size_t particle, float t0, float t1, float u, float v, float w)
    {
        static_cast<std::vector<CollisionFiring>*>(user)->push_back(CollisionFiring{type, index, particle, {t0, t1, u, v, w}});
    }

    // n particles at rest at the origin, size 0.2, age 0, lifetime 1.
    void MakeParticles(size_t n)
    {
        m_Particles.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            Set(i, Vector3f::zero, Vector3f::zero);
            m_Particles.animatedVelocity.x[i] = m_Particles.animatedVelocity.y[i] = m_Particles.animatedVelocity.z[i] = 0.0f;
            // With a radius scale of 1 this size means a radius of 0.1, so a particle resting on a
            // plane at y = 0 has its centre at y = 0.1.
            m_Particles.size.x[i] = 0.2f;
            m_Particles.agePercent[i] = 0.0f;
            m_Particles.invStartLifetime[i] = 1.0f;
            m_Particles.randomSeed[i] = static_cast<uint32_t>(i);
        }
    }
    // Touches position and velocity only. Age, size and seed stay as they were, so particles can
    // be placed again between two runs.
    void Set(size_t i, const Vector3f& position, const Vector3f& velocity)
    {
        m_Particles.position.x[i] = position.x, m_Particles.position.y[i] = position.y, m_Particles.position.z[i] = position.z;
        m_Particles.velocity.x[i] = velocity.x, m_Particles.velocity.y[i] = velocity.y, m_Particles.velocity.z[i] = velocity.z;
    }
    Vector3f Position(size_t i) const { return Vector3f(m_Particles.position.x[i], m_Particles.position.y[i], m_Particles.position.z[i]); }
    Vector3f Velocity(size_t i) const { return Vector3f(m_Particles.velocity.x[i], m_Particles.velocity.y[i], m_Particles.velocity.z[i]); }

    // A plane through the game object's position with its up axis.
    GameObject& AddPlane(const Vector3f& position)
    {
        GameObject& plane = MakeGameObject("Plane", position);
        // Takes the first empty slot, so planes keep the order in which they were added. If no
        // slot is free, the object is made but the module does not know it.
        for (PPtr<Transform>& slot : m_Module.planes)
            if (slot.IsNull())
            {
                slot = &plane.GetTransform();
                break;
            }
        return plane;
    }

    // The order matters: BuildPlanes resolves the transforms into m_Data, PlanesToSimulationSpace
    // moves those planes into the particles' frame, and Update reads them there. The pass covers
    // the particles in [first, end).
    void Run(size_t first, size_t end, float dt = 0.02f)
    {
        const float steps[4] = {dt, dt, dt, dt};
        m_Module.BuildPlanes(m_Data);
        m_Module.PlanesToSimulationSpace(m_Data);
        m_Module.Update(m_Data, m_Particles, first, end, steps);
    }

    ParticleSystemReadOnlyState m_Settings{kMemDefault};
    ParticleSystemState m_State{kMemDefault};
    ParticleSystemParticles m_Particles{kMemDefault};
    // Refers to the settings and the state declared above it, which must exist first. Tests that
    // change them later need not rebuild the update data.
    ParticleSystemUpdateData m_Data{nullptr, m_Settings, m_State, 0.02f};
    CollisionModule m_Module{kMemDefault};
    std::vector<CollisionFiring> m_Fired;
};
} // namespace

TEST_F(CollisionPassTest, APlaneReflectsBouncesAndDampens)
{
    struct Case
    {
        float bounce;
        float dampen;
        Vector3f position;
        Vector3f velocity;
    } cases[] = {
        {1.0f, 0.0f, Vector3f(0.0f, 0.3f, 0.0f), Vector3f(1.0f, 1.0f, 0.0f)},
        {0.0f, 0.0f, Vector3f(0.0f, 0.1f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)},
        {1.0f, 1.0f, Vector3f(-0.2f, 0.1f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
    };
    AddPlane(Vector3f::zero);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bounce * 10 + c.dampen);
        m_Module.m_Bounce.Reset(kMinMaxCurveScalar, c.bounce);
        m_Module.m_Dampen.Reset(kMinMaxCurveScalar, c.dampen);
        MakeParticles(1);
        Set(0, Vector3f(0.0f, -0.1f, 0.0f), Vector3f(1.0f, -1.0f, 0.0f));
        Run(0, 1);
        ExpectVectorNear(Position(0), c.position);
        ExpectVectorNear(Velocity(0), c.velocity);
        // Without lifetime loss a collision must leave the age alone.
        EXPECT_EQ(m_Particles.agePercent[0], 0.0f);
    }
    ASSERT_EQ(m_Data.collisionPlaneCount, 1);
    EXPECT_EQ(m_Data.collisionPlanes[0].normal.y, 1.0f);
}

TEST_F(CollisionPassTest, LifetimeLossAndKillSpeedsMarkParticlesDead)
{
    AddPlane(Vector3f::zero);
    CollisionSubEmitters source(1);
    // The update data has to know the sub-emitter before the pass, or the collision below would
    // fire nothing.
    m_Data.PrepareSubEmitters(&source, m_Particles);
    MakeParticles(3);
    m_Module.m_EnergyLossOnCollision.Reset(kMinMaxCurveScalar, 0.5f);
    // 0 alive at 60: dies from the loss but still fires; 1 already dead:
    // reflected, fires nothing.
    Set(0, Vector3f(0.0f, -0.1f, 0.0f), Vector3f(1.0f, -1.0f, 0.0f));
    // The loss of 0.5 is half a lifetime, so 60 + 50 passes 100 and the age is set to the fixed
    // dead value instead of 110.
    m_Particles.agePercent[0] = 60.0f;
    Set(1, Vector3f(0.0f, -0.1f, 0.0f), Vector3f(1.0f, -1.0f, 0.0f));
    m_Particles.agePercent[1] = 100.5f;
    // 2 out of reach.
    Set(2, Vector3f(0.0f, 5.0f, 0.0f), Vector3f(1.0f, -1.0f, 0.0f));
    Run(0, 3);
    EXPECT_EQ(m_Particles.agePercent[0], kParticleDeadAgePercent);
    EXPECT_EQ(m_Particles.agePercent[1], kParticleDeadAgePercent);
    EXPECT_EQ(m_Particles.agePercent[2], 0.0f);
    // The dead particle was reflected like a live one; only its sub-emitter call is missing from
    // the single entry below.
    ExpectVectorNear(Velocity(1), Vector3f(1.0f, 1.0f, 0.0f));
    ASSERT_EQ(m_Fired.size(), 1u);
    EXPECT_EQ(m_Fired[0].type, kParticleSubEmitterCollision);
    EXPECT_EQ(m_Fired[0].index, 0);
    EXPECT_EQ(m_Fired[0].particle, 0u);
    EXPECT_EQ(m_Fired[0].values[0], 0.0f);
    EXPECT_EQ(m_Fired[0].values[1], 1.0f);
    EXPECT_EQ(m_Fired[0].values[2], 1.0f);
    EXPECT_EQ(m_Fired[0].values[3], 1.0f);
    uint32_t bits = 0;
    std::memcpy(&bits, &m_Particles.agePercent[0], sizeof(bits));
    // The dead age is the first float above 100, so a comparison with 100 is enough to tell the
    // dead from the living.
    EXPECT_EQ(bits, 0x42C80001u);

    // minKillSpeed 2 at speed 1 kills without any loss.
    m_Module.m_EnergyLossOnCollision.Reset(kMinMaxCurveScalar, 0.0f);
    m_Module.minKillSpeed = 2.0f;
    MakeParticles(1);
    // Already within the radius of 0.1 and falling, so it is in contact, and its speed of 1 is
    // below the limit of 2.
    Set(0, Vector3f(0.0f, 0.05f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    Run(0, 1);
    EXPECT_EQ(m_Particles.agePercent[0], kParticleDeadAgePercent);
}

TEST_F(CollisionPassTest, AParticleWithinItsRadiusMovingAwayStillCollides)
{
    AddPlane(Vector3f::zero);
    MakeParticles(2);
    Set(0, Vector3f(0.0f, 0.05f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f));
    // Moving along the plane: no contact.
    Set(1, Vector3f(0.0f, 0.05f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
    Run(0, 2);
    // The reflection turns the velocity round whatever its sign was, so the particle that was
    // rising ends up moving down.
    EXPECT_LT(Velocity(0).y, 0.0f);
    ExpectVectorNear(Velocity(1), Vector3f(1.0f, 0.0f, 0.0f));
}

TEST_F(CollisionPassTest, EventsAreKeptOnlyWithMessagesAndSortByBody)
{
    GameObject& high = AddPlane(Vector3f(0.0f, 10.0f, 0.0f));
    GameObject& low = AddPlane(Vector3f::zero);
    // The order checked below only means something if the two planes have different IDs.
    ASSERT_NE(high.GetTransform().GetInstanceID(), low.GetTransform().GetInstanceID());
    MakeParticles(4);
    for (size_t i = 0; i < 4; ++i)
        Set(i, Vector3f(0.0f, i % 2 == 0 ? 9.95f : -0.05f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    Run(0, 4);
    // The particles did collide, but without messages no event is stored for them.
    EXPECT_TRUE(m_Particles.collisionEvents.empty());

    m_Module.collisionMessages = true;
    MakeParticles(4);
    // Even particles cross the upper plane and odd ones the lower, so events gathered in particle
    // order would alternate between the two bodies. The comparison below therefore fails unless
    // the pass sorts them.
    for (size_t i = 0; i < 4; ++i)
        Set(i, Vector3f(0.0f, i % 2 == 0 ? 9.95f : -0.05f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    Run(0, 4);
    ASSERT_EQ(m_Particles.collisionEvents.size(), 4u);
    for (size_t e = 1; e < 4; ++e)
        EXPECT_LE(m_Particles.collisionEvents[e - 1].bodyInstanceID, m_Particles.collisionEvents[e].bodyInstanceID);

    // Turning messages off empties the list.
    m_Module.collisionMessages = false;
    Run(0, 4);
    EXPECT_TRUE(m_Particles.collisionEvents.empty());
}

TEST_F(CollisionPassTest, PlanesOfALocalSystemAreTakenIntoItsSpace)
{
    AddPlane(Vector3f(0.0f, 1.0f, 0.0f));
    m_Settings.moveWithTransform = kParticleSpaceLocal;
    // The system sits at y = 1: the plane is at its local y = 0.
    m_State.localToWorld.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));
    m_State.worldToLocal.SetTranslate(Vector3f(0.0f, -1.0f, 0.0f));
    m_Module.collisionMessages = true;
    MakeParticles(1);
    Set(0, Vector3f(0.0f, -0.1f, 0.0f), Vector3f(1.0f, -1.0f, 0.0f));
    Run(0, 1);
    // The same result as for a plane at y = 0 in world space, since particle positions stay in the
    // system's own frame.
    ExpectVectorNear(Position(0), Vector3f(0.0f, 0.3f, 0.0f));
    ASSERT_EQ(m_Particles.collisionEvents.size(), 1u);
    // Events are in world space: the local contact point (-0.2, 0.1) is moved up by 1.
    ExpectVectorNear(m_Particles.collisionEvents[0].intersection, Vector3f(-0.2f, 1.1f, 0.0f));
}

TEST_F(CollisionPassTest, UnresolvedPlanesAreSkipped)
{
    // The slot is not empty, but no object made here has this ID, so the reference resolves to
    // nothing and adds no plane.
    m_Module.planes[0].SetInstanceID(987654);
    MakeParticles(1);
    Set(0, Vector3f(0.0f, -0.1f, 0.0f), Vector3f(1.0f, -1.0f, 0.0f));
    Run(0, 1);
    EXPECT_EQ(m_Data.collisionPlaneCount, 0);
    EXPECT_EQ(m_Data.collisionPlanes, nullptr);
    ExpectVectorNear(Velocity(0), Vector3f(1.0f, -1.0f, 0.0f));
}

namespace
{
// Records the sweeps a pass asks for and answers a hit for each.
class SweepRecorder : public IRaycast
{
public:
    void CollideParticles(PhysicsSceneHandle, const float[4], const ParticleSweepBlock* blocks, int32_t blockCount, int32_t particleCount,
                          const ParticleCollisionSettings& settings, dynamic_array<ParticleCollisionRecord>& collisions,
                          dynamic_array<ParticleForceRecord>&) override
    {
        // Kept so that a test can see which settings the pass derived from the module.
        lastSettings = settings;
        for (int32_t b = 0; b < blockCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
            {
                const int32_t index = blocks[b].index[lane];
                // Blocks have four lanes; a lane without a particle carries an index at or past
                // the particle count.
                if (index >= particleCount)
                    continue;
                swept.push_back(index);
                ParticleCollisionRecord& record = collisions.emplace_back();
                record.particleIndex = index;
                record.startPosition = Vector3f(blocks[b].startX[lane], blocks[b].startY[lane], blocks[b].startZ[lane]);
                record.direction =
                    Normalize(Vector3f(blocks[b].endX[lane], blocks[b].endY[lane], blocks[b].endZ[lane]) - record.startPosition);
                record.normal = Vector3f(0.0f, 1.0f, 0.0f);
                // The answer is always a floor at y = 0.06 straight below or above the start, with
                // an upward normal, whatever the sweep's direction.
                record.contactPosition = Vector3f(record.startPosition.x, 0.06f, record.startPosition.z);
                record.colliderInstanceID = 10;
                record.bodyOrColliderInstanceID = 10;
            }
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>&) override {}
    void TestParticlesAgainstColliders(ParticleTriggerBlock*, int32_t, Collider* const*, int32_t) override {}
    bool Raycast(PhysicsSceneHandle, const Ray&, int32_t, QueryTriggerInteraction, RaycastHit&, float) override { return false; }
    void RaycastAll(PhysicsSceneHandle, const Ray&, int32_t, QueryTriggerInteraction, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
    PhysicsSceneHandle GetGameObjectPhysicsScene(GameObject&) override { return 0; }

    std::vector<int32_t> swept;
    ParticleCollisionSettings lastSettings{};
};
} // namespace

TEST_F(CollisionPassTest, MediumQualitySweepsTheBudgetAndCachesTheRest)
{
    SweepRecorder recorder;
    // Declared after the recorder, so the override ends before the recorder is destroyed.
    Seam<IRaycast>::ScopedOverride installed(&recorder);
    m_Module.type = kCollisionTypeWorld;
    m_Module.quality = kCollisionQualityMedium;
    MakeParticles(20);
    // All cross the floor at y = 0.06 on the same path this step.
    for (size_t i = 0; i < 20; ++i)
        Set(i, Vector3f(0.1f, 0.05f, 0.1f), Vector3f(0.0f, -1.0f, 0.0f));
    // The budget covers two groups of four out of the 20 particles.
    m_State.raycastBudget = 8;
    m_State.raycastStart = 0;
    Run(0, 20);
    ASSERT_EQ(recorder.swept.size(), 8u);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(recorder.swept[static_cast<size_t>(i)], i);
    // The start has moved past the eight swept particles and the budget is used up.
    EXPECT_EQ(m_State.raycastStart, 8);
    EXPECT_EQ(m_State.raycastBudget, 0);
    EXPECT_FALSE(recorder.lastSettings.collidesWithDynamic) << "moving colliders only at high quality";
    // Every particle bounced: the swept ones from the query, the rest from the cache.
    for (size_t i = 0; i < 20; ++i)
        EXPECT_GT(Velocity(i).y, 0.0f) << i;
    ASSERT_NE(m_Module.GetVoxelCache(), nullptr);
    // All 20 paths share a voxel and a direction, so the eight hits were stored under a single
    // key.
    EXPECT_EQ(m_Module.GetVoxelCache()->GetCount(), 1u);

    // The next pass of the step has no budget left: the cache answers all.
    recorder.swept.clear();
    for (size_t i = 0; i < 20; ++i)
        Set(i, Vector3f(0.1f, 0.05f, 0.1f), Vector3f(0.0f, -1.0f, 0.0f));
    // Run does not refill the budget, so it is still 0, and the cache entry from the first pass is
    // still there.
    Run(0, 20);
    EXPECT_TRUE(recorder.swept.empty());
    for (size_t i = 0; i < 20; ++i)
        EXPECT_GT(Velocity(i).y, 0.0f) << i;
}

namespace
{
class WorldCollisionTest : public CollisionPassTest
{
protected:
    void SetUp() override
    {
        CollisionPassTest::SetUp();
        m_System = &MakeGameObject("System");
        // The fixture's update data starts without a game object; world collisions need one to
        // find out which physics scene the system is in.
        m_Data.gameObject = m_System;
        m_Module.type = kCollisionTypeWorld;
        m_Module.radiusScale = 1.0f;
    }
    GameObject* m_System = nullptr;
};
} // namespace

TEST_F(WorldCollisionTest, ParticlesBounceOffCollidersOfThePhysicsWorld)
{
    BoxCollider& floor = MakeCollider<BoxCollider>("Floor", Vector3f(0.0f, -0.5f, 0.0f));
    m_Module.collisionMessages = true;
    MakeParticles(1);
    // At y = 0.05 after falling 0.2 this step: it met the floor's top at 0.
    Set(0, Vector3f(0.0f, 0.05f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
    Run(0, 1);
    EXPECT_GT(Velocity(0).y, 0.0f);
    // The centre should not end below its radius of 0.1 above the floor; the bound leaves a little
    // room for the tolerance of the physics query.
    EXPECT_GE(Position(0).y, 0.09f);
    ASSERT_EQ(m_Particles.collisionEvents.size(), 1u);
    EXPECT_EQ(m_Particles.collisionEvents[0].colliderInstanceID, floor.GetInstanceID());

    // maxCollisionShapes 0 finds nothing.
    m_Module.maxCollisionShapes = 0;
    // The first pass moved the particle and turned it round, so it is put back before the second.
    Set(0, Vector3f(0.0f, 0.05f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
    Run(0, 1);
    EXPECT_EQ(Velocity(0).y, -10.0f);
}

TEST_F(WorldCollisionTest, WithoutAPhysicsModuleParticlesFlyThrough)
{
    // A null override stands for a build without the physics module, although the floor made below
    // exists.
    Seam<IRaycast>::ScopedOverride none(nullptr);
    MakeCollider<BoxCollider>("Floor", Vector3f(0.0f, -0.5f, 0.0f));
    LogCapture capture;
    MakeParticles(1);
    Set(0, Vector3f(0.0f, 0.05f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
    Run(0, 1);
    EXPECT_EQ(Velocity(0).y, -10.0f);
    // A missing module is a normal setup, so the pass must stay silent about it.
    EXPECT_TRUE(capture.Messages().empty());
}

namespace
{
// The 2D physics module as the collision pass asks it: one floor contact per
// swept particle.
class Floor2D : public IPhysics2D
{
public:
    GameObject* Raycast(GameObject&, const Ray&, float, int32_t) override { return nullptr; }
    // An arbitrary number that comes back in scenes, which shows that the pass hands on the handle
    // it got here.
    int32_t GetSceneHandle(GameObject&) const override { return 7; }
    void QueryParticleCollisions(int32_t scene, const float[4], const ParticleSweepBlock* blocks, int32_t blockCount, int32_t particleCount,
                                 const ParticleCollisionSettings&, dynamic_array<ParticleCollisionRecord>& collisions,
                                 dynamic_array<ParticleForceRecord>&) override
    {
        scenes.push_back(scene);
        for (int32_t b = 0; b < blockCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
                if (blocks[b].index[lane] < particleCount)
                {
                    ParticleCollisionRecord& record = collisions.emplace_back();
                    record.particleIndex = blocks[b].index[lane];
                    record.startPosition = Vector3f(blocks[b].startX[lane], blocks[b].startY[lane], 0.0f);
                    record.direction = Vector3f(0.0f, -1.0f, 0.0f);
                    record.normal = Vector3f(0.0f, 1.0f, 0.0f);
                    // The contact lies at y = 0.1, between the particle's start at 0.25 and its
                    // end at 0.05.
                    record.contactPosition = Vector3f(blocks[b].startX[lane], 0.1f, 0.0f);
                    record.colliderInstanceID = 5;
                    record.bodyOrColliderInstanceID = 5;
                }
    }
    std::vector<int32_t> scenes;
};
} // namespace

TEST_F(WorldCollisionTest, The2DModeAsksThe2DPhysicsModule)
{
    MakeCollider<BoxCollider>("Floor3D", Vector3f(0.0f, -0.5f, 0.0f));
    m_Module.collisionMode = kCollisionMode2D;
    MakeParticles(1);
    Set(0, Vector3f(0.0f, 0.05f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
    // No 2D module: no contact, whatever the 3D world holds.
    Run(0, 1);
    EXPECT_EQ(Velocity(0).y, -10.0f);

    Floor2D floor;
    Seam<IPhysics2D>::ScopedOverride installed(&floor);
    // The first pass changed nothing, so the same particle can be used again without placing it
    // anew.
    Run(0, 1);
    EXPECT_GT(Velocity(0).y, 0.0f);
    // One entry also means that the pass asked only once for the whole range.
    EXPECT_EQ(floor.scenes, std::vector<int32_t>{7});
}

TEST(ParticleRaycastGrantTest, HighTakesItsCountOthersShareAndLowSkipsFourFrames)
{
    ParticleRaycastGrant systems[4];
    for (ParticleRaycastGrant& system : systems)
        system.takesCollisions = system.active = true;
    systems[0].quality = kCollisionQualityHigh;
    systems[0].particleCount = 100;
    systems[1].quality = kCollisionQualityMedium;
    systems[1].particleCount = 3;
    systems[2].quality = kCollisionQualityMedium;
    systems[2].particleCount = 20;
    systems[3].quality = kCollisionQualityLow;
    systems[3].particleCount = 50;

    std::vector<int32_t> lowFrames;
    for (int frame = 0; frame < 10; ++frame)
    {
        // The same array goes in each frame, because what a low-quality system has waited so far
        // is carried in it between calls.
        GrantParticleRaycastBudgets(systems, 4, 10);
        // High quality gets its full particle count in each frame, ten times the shared budget of
        // 10, and takes nothing from the others.
        EXPECT_EQ(systems[0].grant, 100);
        if (systems[3].grant != 0)
            lowFrames.push_back(frame);
        if (frame == 0)
        {
            // Share 5 each: 3 and 5, then the 2 left to the second.
            EXPECT_EQ(systems[1].grant, 3);
            EXPECT_EQ(systems[2].grant, 7);
            // The budget is rounded up to whole groups of four particles, 7 to 8.
            EXPECT_EQ(RaycastBudgetFromGrant(systems[2].grant), 8);
        }
    }
    // The low-quality system is served in every fifth frame, after four frames with a grant of 0.
    EXPECT_EQ(lowFrames, (std::vector<int32_t>{4, 9}));

    // An inactive or planes-only system gets nothing.
    systems[1].active = false;
    systems[2].takesCollisions = false;
    // Only the first three systems take part. The grants left from the last frame must be
    // overwritten with 0, not merely skipped.
    GrantParticleRaycastBudgets(systems, 3, 10);
    EXPECT_EQ(systems[1].grant, 0);
    EXPECT_EQ(systems[2].grant, 0);
}
