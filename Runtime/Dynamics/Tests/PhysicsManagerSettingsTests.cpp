/*
 * Checks how PhysicsManager reads its settings from stored data of several versions, and what it
 * does with missing, renamed or out-of-range values. Small structs describe the stored fields;
 * StoredObject wraps one with a version number, and SafeReadInto feeds it to a manager, whose
 * getters are then compared with the expected values. A version has to be set before the read,
 * since it decides which old field forms are honoured. Further tests cover the defaults, Reset, a
 * full round trip through the binary and the type tree readers, and the layer collision matrix.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"

using namespace physicstests;

namespace
{
// A few fields of older data.
struct TriggersField
{
    // The record carries the manager's type name, so that it stands for stored manager data.
    static constexpr const char* kTypeName = "PhysicsManager";
    // The opposite of the manager's default of true, so a value that was really read can be told
    // from one left alone.
    bool stored = false;
    // The old name of the setting that AllFields stores as m_QueriesHitTriggers.
    const char* name = "m_RaycastsHitTriggers";
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(stored, name);
        // Pads after the one-byte bool, so that whatever follows starts aligned.
        transfer.Align();
    }
};

struct PersistentContactsField
{
    static constexpr const char* kTypeName = "PhysicsManager";
    // Decides whether the old bool is part of the record at all. It changes the stored layout, so
    // it has to be set before the object is read.
    bool hasField = true;
    bool enablePCM = false;
    // Keeps the record from being empty when the bool is left out.
    int other = 0;
    template <class T> void Transfer(T& transfer)
    {
        if (hasField)
            transfer.Transfer(enablePCM, "m_EnablePCM");
        transfer.Align();
        transfer.Transfer(other, "m_SomethingElse");
    }
};

struct SimulationFlags
{
    static constexpr const char* kTypeName = "PhysicsManager";
    // Equal to the default and not what the test looks at. It gives the record a field, while the
    // setting under test, auto sync, is absent and has to follow from the version.
    bool autoSimulation = true;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(autoSimulation, "m_AutoSimulation");
        transfer.Align();
    }
};

struct NumberFields
{
    static constexpr const char* kTypeName = "PhysicsManager";
    // Zero is outside the accepted range, so the tests fill in both counts before reading.
    int iterations = 0;
    int velocityIterations = 0;
    // The names are data members so that a test can store the same values under the names used by
    // older versions.
    const char* iterationsName = "m_DefaultSolverIterations";
    const char* velocityName = "m_DefaultSolverVelocityIterations";
    // Differs from the default of 2, so a read under the old name can be seen to have worked.
    float bounce = 3.5f;
    const char* bounceName = "m_BounceThreshold";
    float contactOffset = 0.05f;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(bounce, bounceName);
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        transfer.Transfer(iterations, iterationsName);
        transfer.Transfer(velocityIterations, velocityName);
    }
};

// Every field, none at its default.
struct AllFields
{
    static constexpr const char* kTypeName = "PhysicsManager";
    Vector3f gravity = Vector3f(1.0f, -2.0f, 3.0f);
    float bounce = 4.0f, sleep = 0.25f, offset = 0.03f;
    int iterations = 12, velocityIterations = 7;
    bool backfaces = true, triggers = false, adaptive = true;
    float clothDistance = 0.5f, clothStiffness = 0.75f;
    int contactsGeneration = 0;
    Matrix matrix = AllOnes(32);
    bool autoSimulation = false, autoSync = true, reuse = true, clothToggle = true;
    int pairsMode = 3, broadphase = 1;
    AABB bounds = AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(10.0f, 20.0f, 30.0f));
    int subdivisions = 4, friction = 2;
    bool determinism = true, unified = false;
    // Writes the fields under their current names. A run of bools is followed by Align, because
    // the numbers after it are wider than one byte and start on an aligned offset.
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(bounce, "m_BounceThreshold");
        transfer.Transfer(sleep, "m_SleepThreshold");
        transfer.Transfer(offset, "m_DefaultContactOffset");
        transfer.Transfer(iterations, "m_DefaultSolverIterations");
        transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
        transfer.Transfer(backfaces, "m_QueriesHitBackfaces");
        transfer.Transfer(triggers, "m_QueriesHitTriggers");
        transfer.Transfer(adaptive, "m_EnableAdaptiveForce");
        transfer.Align();
        transfer.Transfer(clothDistance, "m_ClothInterCollisionDistance");
        transfer.Transfer(clothStiffness, "m_ClothInterCollisionStiffness");
        // 0 where a fresh manager has 1.
        transfer.Transfer(contactsGeneration, "m_ContactsGeneration");
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
        transfer.Transfer(autoSimulation, "m_AutoSimulation");
        transfer.Transfer(autoSync, "m_AutoSyncTransforms");
        transfer.Transfer(reuse, "m_ReuseCollisionCallbacks");
        transfer.Transfer(clothToggle, "m_ClothInterCollisionSettingsToggle");
        // Closes the run of four bools that began with the auto simulation flag.
        transfer.Align();
        transfer.Transfer(pairsMode, "m_ContactPairsMode");
        transfer.Transfer(broadphase, "m_BroadphaseType");
        // Built from centre and extent: the centre is (1, 2, 3) and the box reaches 10, 20 and 30
        // from it on each side.
        transfer.Transfer(bounds, "m_WorldBounds");
        transfer.Transfer(subdivisions, "m_WorldSubdivisions");
        transfer.Transfer(friction, "m_FrictionType");
        transfer.Transfer(determinism, "m_EnableEnhancedDeterminism");
        transfer.Transfer(unified, "m_EnableUnifiedHeightmaps");
        transfer.Align();
    }
};

// Compares two managers getter by getter. Floats are compared exactly, because a copy through the
// stored form has to keep every bit. A setting added to the manager needs a line here, or the
// round-trip test will not notice its loss.
void ExpectSameSettings(const PhysicsManager& a, const PhysicsManager& b)
{
    EXPECT_EQ(a.GetGravity(), b.GetGravity());
    EXPECT_EQ(a.GetBounceThreshold(), b.GetBounceThreshold());
    EXPECT_EQ(a.GetSleepThreshold(), b.GetSleepThreshold());
    EXPECT_EQ(a.GetDefaultContactOffset(), b.GetDefaultContactOffset());
    EXPECT_EQ(a.GetDefaultSolverIterations(), b.GetDefaultSolverIterations());
    EXPECT_EQ(a.GetDefaultSolverVelocityIterations(), b.GetDefaultSolverVelocityIterations());
    EXPECT_EQ(a.GetQueriesHitBackfaces(), b.GetQueriesHitBackfaces());
    EXPECT_EQ(a.GetQueriesHitTriggers(), b.GetQueriesHitTriggers());
    EXPECT_EQ(a.GetEnableAdaptiveForce(), b.GetEnableAdaptiveForce());
    EXPECT_EQ(a.GetClothInterCollisionDistance(), b.GetClothInterCollisionDistance());
    EXPECT_EQ(a.GetClothInterCollisionStiffness(), b.GetClothInterCollisionStiffness());
    EXPECT_EQ(a.GetContactsGeneration(), b.GetContactsGeneration());
    // Guards the indexing below: with different sizes the loop could run past the end of b. ASSERT
    // leaves this helper only, and the calling test goes on.
    ASSERT_EQ(a.GetLayerCollisionMatrix().size(), b.GetLayerCollisionMatrix().size());
    for (size_t i = 0; i < a.GetLayerCollisionMatrix().size(); ++i)
        EXPECT_EQ(a.GetLayerCollisionMatrix()[i], b.GetLayerCollisionMatrix()[i]) << i;
    EXPECT_EQ(a.GetAutoSimulation(), b.GetAutoSimulation());
    EXPECT_EQ(a.GetAutoSyncTransforms(), b.GetAutoSyncTransforms());
    EXPECT_EQ(a.GetReuseCollisionCallbacks(), b.GetReuseCollisionCallbacks());
    EXPECT_EQ(a.GetClothInterCollisionSettingsToggle(), b.GetClothInterCollisionSettingsToggle());
    EXPECT_EQ(a.GetContactPairsMode(), b.GetContactPairsMode());
    EXPECT_EQ(a.GetBroadphaseType(), b.GetBroadphaseType());
    EXPECT_EQ(a.GetWorldBounds(), b.GetWorldBounds());
    EXPECT_EQ(a.GetWorldSubdivisions(), b.GetWorldSubdivisions());
    EXPECT_EQ(a.GetFrictionType(), b.GetFrictionType());
    EXPECT_EQ(a.GetEnableEnhancedDeterminism(), b.GetEnableEnhancedDeterminism());
    EXPECT_EQ(a.GetEnableUnifiedHeightmaps(), b.GetEnableUnifiedHeightmaps());
}
} // namespace

TEST_F(PhysicsFixture, ManagerStartsWithTheProjectDefaults)
{
    PhysicsManager* manager = MakeManager();
    EXPECT_EQ(GetPhysicsManager(), manager);
    EXPECT_EQ(manager->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
    EXPECT_EQ(manager->GetBounceThreshold(), 2.0f);
    EXPECT_EQ(manager->GetSleepThreshold(), 0.005f);
    EXPECT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(manager->GetDefaultSolverIterations(), 6);
    EXPECT_EQ(manager->GetDefaultSolverVelocityIterations(), 1);
    // One word for each of the 32 layers. A set bit means that the pair collides, so with all bits
    // set every layer meets every other.
    ASSERT_EQ(manager->GetLayerCollisionMatrix().size(), 32u);
    for (uint32_t word : manager->GetLayerCollisionMatrix())
        EXPECT_EQ(word, 0xFFFFFFFFu);
    EXPECT_TRUE(manager->GetQueriesHitTriggers());
    EXPECT_FALSE(manager->GetQueriesHitBackfaces());
    EXPECT_TRUE(manager->GetAutoSimulation());
    EXPECT_FALSE(manager->GetAutoSyncTransforms());
    // The extent is half the size, so the default world is 500 units wide on each axis.
    EXPECT_EQ(manager->GetWorldBounds().GetExtent(), Vector3f(250.0f, 250.0f, 250.0f));
    EXPECT_EQ(manager->GetWorldSubdivisions(), 8);
    EXPECT_EQ(manager->GetContactsGeneration(), 1);
    EXPECT_TRUE(manager->GetEnableUnifiedHeightmaps());
    EXPECT_TRUE(manager->IsInterpolationEnabled());

    // Moves the settings away from their defaults first, otherwise the checks after Reset would
    // pass even if it did nothing. The temporary object lives until the end of this statement,
    // which covers the whole read.
    SafeReadInto(*std::make_unique<StoredObject<AllFields>>(), *manager);
    manager->Reset();
    EXPECT_EQ(manager->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
    EXPECT_EQ(manager->GetContactsGeneration(), 1);
    EXPECT_TRUE(manager->GetAutoSimulation());
    EXPECT_FALSE(manager->GetReuseCollisionCallbacks());
    EXPECT_EQ(manager->GetLayerCollisionMatrix()[5], 0xFFFFFFFFu);
}

TEST_F(PhysicsFixture, OldVersionsReadTheirOwnFieldForms)
{
    PhysicsManager* manager = MakeManager();
    // The value false can reach the manager only through the old name, since the record holds no
    // other field and the default is true.
    StoredObject<TriggersField> version1;
    version1.version = 1;
    SafeReadInto(version1, *manager);
    EXPECT_FALSE(manager->GetQueriesHitTriggers()) << "version 1 stored the trigger setting under its old name";

    PhysicsManager* later = MakeManager();
    StoredObject<TriggersField> version2;
    // The same record marked as version 2. The old name is no longer looked up, so the default of
    // true stays.
    version2.version = 2;
    SafeReadInto(version2, *later);
    EXPECT_TRUE(later->GetQueriesHitTriggers());

    // In version 3 a stored false and a missing bool both end as contacts generation 0, although a
    // fresh manager starts with 1. An absent field therefore does not mean the default here.
    for (bool hasField : {true, false})
    {
        StoredObject<PersistentContactsField> version3;
        version3.version = 3;
        version3.fields.hasField = hasField;
        PhysicsManager* read = MakeManager();
        SafeReadInto(version3, *read);
        EXPECT_EQ(read->GetContactsGeneration(), 0) << hasField;
    }
    StoredObject<PersistentContactsField> version4;
    // One version later the same stored false has no effect, and the generation keeps its default
    // of 1.
    version4.version = 4;
    version4.fields.enablePCM = false;
    PhysicsManager* version4Manager = MakeManager();
    SafeReadInto(version4, *version4Manager);
    EXPECT_EQ(version4Manager->GetContactsGeneration(), 1) << "after version 3 the old bool is not read";

    // The values sit on both sides of the change: 1 and 7 turn auto sync on although the record
    // does not mention it, while 8 and 10 keep the default of off.
    for (int version : {1, 7, 8, 10})
    {
        StoredObject<SimulationFlags> stored;
        stored.version = version;
        PhysicsManager* read = MakeManager();
        SafeReadInto(stored, *read);
        EXPECT_EQ(read->GetAutoSyncTransforms(), version <= 7) << version;
    }
}

TEST_F(PhysicsFixture, IterationCountsAreClampedAndOldNamesRead)
{
    struct Case
    {
        int stored;
        int expected;
    };
    // Counts are held between 1 and 255: 0 and -5 become 1, 1000 becomes 255, and 9 passes
    // through. The same number is stored for both counts, so one expected value serves for both.
    for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{1000, 255}, Case{9, 9}})
    {
        StoredObject<NumberFields> stored;
        stored.version = 10;
        stored.fields.iterations = c.stored;
        stored.fields.velocityIterations = c.stored;
        PhysicsManager* read = MakeManager();
        SafeReadInto(stored, *read);
        EXPECT_EQ(read->GetDefaultSolverIterations(), c.expected) << c.stored;
        EXPECT_EQ(read->GetDefaultSolverVelocityIterations(), c.expected) << c.stored;
        // The other fields of the record are read as usual while the counts are being clamped.
        EXPECT_EQ(read->GetDefaultContactOffset(), 0.05f);
    }

    struct Renamed
    {
        const char* iterations;
        const char* velocity;
    };
    // The velocity count has had two older names, and each is tried together with the older name
    // of the iteration count.
    for (const Renamed& names : {Renamed{"m_SolverIterationCount", "m_SolverVelocityIterationCount"},
                                 Renamed{"m_SolverIterationCount", "m_SolverVelocityIterations"}})
    {
        StoredObject<NumberFields> stored;
        // An older version than the current 10, so the old names are accepted.
        stored.version = 5;
        // Both counts differ from the defaults of 6 and 1 and lie within the limits, so neither a
        // missed name nor the clamp could produce them.
        stored.fields.iterations = 11;
        stored.fields.velocityIterations = 4;
        stored.fields.iterationsName = names.iterations;
        stored.fields.velocityName = names.velocity;
        // The spelling is the stored name of older data and must stay as it is. With it the
        // manager reads 3.5 instead of keeping 2.
        stored.fields.bounceName = "m_BounceTreshold";
        PhysicsManager* read = MakeManager();
        SafeReadInto(stored, *read);
        EXPECT_EQ(read->GetDefaultSolverIterations(), 11) << names.velocity;
        EXPECT_EQ(read->GetDefaultSolverVelocityIterations(), 4) << names.velocity;
        EXPECT_EQ(read->GetBounceThreshold(), 3.5f);
    }
}

TEST_F(PhysicsFixture, StoredContactOffsetOfZeroIsRefused)
{
    StoredObject<NumberFields> stored;
    stored.version = 10;
    // Valid counts, so the contact offset is the one value in the record that the manager has to
    // refuse.
    stored.fields.iterations = 6;
    stored.fields.velocityIterations = 1;
    stored.fields.contactOffset = 0.0f;
    PhysicsManager* read = MakeManager();
    // Has to exist before the read, because the error is logged while the data is being loaded.
    LogCapture capture;
    SafeReadInto(stored, *read);
    EXPECT_EQ(capture.Count(kLogTypeError, "The default contact offset must be greater than zero"), 1u);
    // The refused zero leaves the previous value in place, here the default of 0.01.
    EXPECT_EQ(read->GetDefaultContactOffset(), 0.01f);
    read->SetDefaultContactOffset(-1.0f);
    // A valid offset is taken even right after a negative one was passed in.
    read->SetDefaultContactOffset(0.2f);
    EXPECT_EQ(read->GetDefaultContactOffset(), 0.2f);
}

TEST_F(PhysicsFixture, EveryFieldRoundTripsThroughBothReaders)
{
    PhysicsManager* loaded = MakeManager();
    SafeReadInto(*std::make_unique<StoredObject<AllFields>>(), *loaded);
    // Spot checks that the load changed the manager. Without them, two managers still at their
    // defaults would compare equal and the round trip would prove nothing.
    EXPECT_EQ(loaded->GetGravity(), Vector3f(1.0f, -2.0f, 3.0f));
    EXPECT_EQ(loaded->GetSleepThreshold(), 0.25f);
    EXPECT_EQ(loaded->GetClothInterCollisionStiffness(), 0.75f);
    EXPECT_EQ(loaded->GetWorldBounds().GetCenter(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(loaded->GetFrictionType(), 2);
    EXPECT_FALSE(loaded->GetEnableUnifiedHeightmaps());

    // The default material is an object reference and not a plain value, so it is tested apart
    // from the settings compared by the helper.
    PhysicMaterial* material = Make<PhysicMaterial>();
    loaded->SetDefaultMaterial(material);
    PhysicsManager* copy = MakeManager();
    BinaryCopy(*loaded, *copy);
    ExpectSameSettings(*loaded, *copy);
    // The material is asked for after this call, which puts the reference that came with the copy
    // into effect.
    copy->ApplyDefaultMaterial();
    EXPECT_EQ(copy->GetDefaultMaterial(), material);

    // The second path: the tree describes the layout of the manager's own data, and the safe
    // reader uses it to find the fields in the bytes.
    TypeTree tree;
    GenerateTypeTree(*loaded, tree, kNoTransferFlags);
    // 10 is the current version, the number the other tests give to records that should be read
    // without any conversion.
    EXPECT_EQ(tree.Root().Version(), 10);
    PhysicsManager* viaTree = MakeManager();
    // Bytes and tree have to come from the same manager with matching transfer flags, since the
    // tree is the reader's only description of these bytes.
    const std::vector<uint8_t> bytes = WriteBinaryWith([loaded](StreamBinaryWriter& writer) { loaded->DispatchTransferWrite(writer); });
    // Serves the bytes to the reader as a cache. Both it and the vector are declared before the
    // reader and so outlive it.
    BytesCache blocks(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    // The cached reader needs its range, here the whole buffer from 0, before the manager starts
    // to transfer.
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    viaTree->DispatchTransferSafeRead(reader);
    ExpectSameSettings(*loaded, *viaTree);
}

TEST_F(PhysicsFixture, LayerMatrixOfWrongLengthIsRepaired)
{
    StoredObject<MatrixField> shortMatrix;
    shortMatrix.version = 10;
    // Three words for 32 layers. These three are kept and the other 29 are filled with ones, so
    // word 3 reads as all bits set.
    shortMatrix.fields.matrix.push_back(0u);
    shortMatrix.fields.matrix.push_back(1u);
    shortMatrix.fields.matrix.push_back(0xF0u);
    PhysicsManager* read = MakeManager();
    SafeReadInto(shortMatrix, *read);
    ASSERT_EQ(read->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_EQ(read->GetLayerCollisionMatrix()[1], 1u);
    EXPECT_EQ(read->GetLayerCollisionMatrix()[2], 0xF0u);
    EXPECT_EQ(read->GetLayerCollisionMatrix()[3], 0xFFFFFFFFu);
    // The first layer picks the word and the second the bit. Word 0 was stored as 0, so layer 0
    // ignores layer 31. The reverse question looks at word 31, which was filled in, and gives the
    // opposite answer.
    EXPECT_TRUE(read->GetIgnoreLayerCollision(0, 31));
    EXPECT_FALSE(read->GetIgnoreLayerCollision(31, 0)) << "a missing word collides with everything";

    StoredObject<MatrixField> longMatrix;
    longMatrix.version = 10;
    longMatrix.fields.matrix = AllOnes(40);
    // Lies past the 32 words that are kept, so it is cut off with the rest of the surplus.
    longMatrix.fields.matrix[39] = 0;
    PhysicsManager* readLong = MakeManager();
    SafeReadInto(longMatrix, *readLong);
    EXPECT_EQ(readLong->GetLayerCollisionMatrix().size(), 32u);
}

TEST_F(PhysicsFixture, IgnoreLayerCollisionFollowsTheMatrixBits)
{
    PhysicsManager* manager = MakeManager();
    LogCapture capture;
    // Layer 40 is too high and -1 too low. Each call logs one error and answers false, which is
    // also the answer for layers that do collide.
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(3, 40));
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(-1, 3));
    EXPECT_EQ(capture.Count(kLogTypeError, "layer numbers must be between 0 and 31"), 2u);
    // Covers all 1024 ordered pairs. ASSERT stops at the first wrong pair, where EXPECT could
    // print a message for each of them.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            ASSERT_FALSE(manager->GetIgnoreLayerCollision(a, b)) << a << " " << b;

    // Clears the single bit 5 of word 3. The matrix is not mirrored on reading, so (3, 5) is
    // ignored while (5, 3) still collides, and the loop below checks that no other pair changed.
    LoadMatrixIgnoring(*manager, 3, 5);
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            ASSERT_EQ(manager->GetIgnoreLayerCollision(a, b), a == 3 && b == 5) << a << " " << b;
}
