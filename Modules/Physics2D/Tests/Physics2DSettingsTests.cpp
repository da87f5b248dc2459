/*
 * Checks how the 2D physics settings are loaded, converted from older versions, clamped, reset,
 * copied into the solver and transferred in binary form. Small structs stand for stored data that
 * holds a single field; Load writes one with a chosen version, reads it into a settings object and
 * wakes that object. Fields missing from the stored data keep what the object already held, which
 * several tests depend on. Applying settings writes to solver settings shared by the whole
 * process, so the fixture saves and restores them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Modules/Physics2D/Solver/r2Settings.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"

using namespace physics2dtests;

namespace
{
class Physics2DSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePhysics2DClassesForTests();
        InitializeManagerContext();
        Physics2DSettings::InitializeClass();
        // A copy by value, taken before this test's settings object exists, because applying
        // settings changes the solver's global values.
        m_SavedSolver = r2GetSolverSettings();
        m_Settings = CreateObjectFromCode<Physics2DSettings>();
    }
    void TearDown() override
    {
        // The settings object goes before the class clean-up and the manager, and the solver
        // values are restored last so that nothing in the tear-down can overwrite them.
        Object::DeleteInstance(m_Settings);
        // The class start-up made and initialised the manager: its change
        // systems are given back.
        Physics2DSettings::CleanupClass();
        DestroyPhysicsManager2D();
        r2GetSolverSettings() = m_SavedSolver;
    }

    Physics2DSettings* m_Settings = nullptr;
    r2SolverSettings m_SavedSolver;
};

// Stored data with one integer under a name chosen at run time. It carries the type name of the
// real settings, so it is read as a Physics2DSettings with all its other fields absent.
struct IntField
{
    static constexpr const char* kTypeName = "Physics2DSettings";
    const char* name = "";
    int value = 0;
    template <class T> void Transfer(T& transfer) { transfer.Transfer(value, name); }
};

struct FloatField
{
    static constexpr const char* kTypeName = "Physics2DSettings";
    const char* name = "";
    float value = 0.0f;
    template <class T> void Transfer(T& transfer) { transfer.Transfer(value, name); }
};

// Stores the whole options struct, so counts a test leaves alone are written with their defaults.
struct JobCountField
{
    static constexpr const char* kTypeName = "Physics2DSettings";
    PhysicsJobOptions2D options;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(options, "m_JobOptions");
        transfer.Align();
    }
};

// The default name is not that of the sync switch, so BoolField{} produces stored data in which
// that switch is missing.
struct BoolField
{
    static constexpr const char* kTypeName = "Physics2DSettings";
    const char* name = "m_Other";
    bool value = false;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(value, name);
        // The bool takes a single byte, so the stream is aligned again after it.
        transfer.Align();
    }
};

struct MatrixField
{
    static constexpr const char* kTypeName = "Physics2DSettings";
    dynamic_array<uint32_t> matrix{kMemDefault};
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
        transfer.Align();
    }
};

// Reads the stored fields by name and then runs the awake step a load from disk runs. Tests look
// at the settings only after both, so they see values that are already converted, clamped and
// applied to the solver.
template <class Fields> void Load(Physics2DSettings& settings, int version, const Fields& fields)
{
    StoredObject<Fields> stored;
    stored.version = version;
    stored.fields = fields;
    SafeReadInto(stored, settings);
    settings.AwakeAfterLoad(kAwakeLoadedFromDisk);
}
} // namespace

// Each row loads into a new settings object, so no case sees values left by another. The version
// matters as much as the field: 2 and 3 take conversion paths that 4 doesn't.
TEST_F(Physics2DSettingsTest, StoredValuesAreClampedAndConvertedOnLoad)
{
    struct Case
    {
        const char* what;
        std::function<void(Physics2DSettings&)> load;
        std::function<void(const Physics2DSettings&)> check;
    };
    const Case cases[] = {
        {"zero velocity iterations read 1",
         [](Physics2DSettings& s) {
             Load(s, 4, IntField{"m_VelocityIterations", 0});
         },
         [](const Physics2DSettings& s) { EXPECT_EQ(s.GetVelocityIterations(), 1); }},
        {"negative velocity iterations read 1",
         [](Physics2DSettings& s) {
             Load(s, 4, IntField{"m_VelocityIterations", -7});
         },
         [](const Physics2DSettings& s) { EXPECT_EQ(s.GetVelocityIterations(), 1); }},
        {"a contact offset of 5 reads 1",
         [](Physics2DSettings& s) {
             Load(s, 4, FloatField{"m_DefaultContactOffset", 5.0f});
         },
         [](const Physics2DSettings& s) { EXPECT_EQ(s.GetDefaultContactOffset(), 1.0f); }},
        {"a contact offset of 0 reads 0.0001",
         [](Physics2DSettings& s) {
             Load(s, 4, FloatField{"m_DefaultContactOffset", 0.0f});
         },
         [](const Physics2DSettings& s) { EXPECT_EQ(s.GetDefaultContactOffset(), 0.0001f); }},
        {"an old penetration field reads as the contact offset",
         [](Physics2DSettings& s) {
             // Version 2 data: the value arrives under its old name and must end up in the contact
             // offset. 0.05 is inside the clamp range, so it comes through unchanged.
             Load(s, 2, FloatField{"m_MinPenetrationForPenalty", 0.05f});
         },
         [](const Physics2DSettings& s) { EXPECT_EQ(s.GetDefaultContactOffset(), 0.05f); }},
        {"job counts of 0 and 2000000 read 1 and 1000000",
         [](Physics2DSettings& s)
         {
             // One count lies below the range of 1 to 1000000 and one above it. The third keeps
             // its default of 100, which shows that each count is clamped on its own.
             JobCountField fields;
             fields.options.m_NewContactsPerJob = 0;
             fields.options.m_IslandSolverContactsPerJob = 2000000;
             Load(s, 4, fields);
         },
         [](const Physics2DSettings& s)
         {
             EXPECT_EQ(s.GetJobOptions().m_NewContactsPerJob, 1);
             EXPECT_EQ(s.GetJobOptions().m_IslandSolverContactsPerJob, 1000000);
             EXPECT_EQ(s.GetJobOptions().m_CollideContactsPerJob, 100);
         }},
        {"version 3 without the sync switch reads it on", [](Physics2DSettings& s) { Load(s, 3, BoolField{}); },
         [](const Physics2DSettings& s) { EXPECT_TRUE(s.GetAutoSyncTransforms()); }},
        {"version 4 without the sync switch keeps it off", [](Physics2DSettings& s) { Load(s, 4, BoolField{}); },
         [](const Physics2DSettings& s) { EXPECT_FALSE(s.GetAutoSyncTransforms()); }},
        {"the old raycast switch sets the queries switch",
         [](Physics2DSettings& s)
         {
             // Reset turns the queries switch on, so the false seen by the check can only come
             // from the old field.
             s.Reset();
             Load(s, 2, BoolField{"m_RaycastsHitTriggers", false});
         },
         [](const Physics2DSettings& s) { EXPECT_FALSE(s.GetQueriesHitTriggers()); }},
    };
    for (const Case& c : cases)
    {
        // Names the failing row in the output, as all rows share the same few lines of code.
        SCOPED_TRACE(c.what);
        Physics2DSettings* settings = CreateObjectFromCode<Physics2DSettings>();
        c.load(*settings);
        c.check(*settings);
        Object::DeleteInstance(settings);
    }
}

TEST_F(Physics2DSettingsTest, LayerLookupsReadOneEntryAndRefuseLayersOutOfRange)
{
    m_Settings->Reset();
    // Clears bit 5 of entry 3 and sets the others. A clear bit means the pair is ignored, so (3,
    // 5) is ignored while (3, 4) collides.
    m_Settings->GetLayerCollisionMatrix()[3] = ~(1u << 5);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(3, 5));
    // Only entry 3 is consulted: the matrix is as symmetric as the data.
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(3, 4));

    LogCapture log;
    // Valid layers run from 0 to 31; 32 is the first value too high and -1 the first too low. Each
    // bad call answers false, as for a colliding pair, and logs one error.
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(0, -1));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31");
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
}

TEST_F(Physics2DSettingsTest, AShortStoredMatrixCollidesOnTheLayersItLacks)
{
    MatrixField fields;
    // Three zero entries make layers 0 to 2 ignore everything. Loading extends the matrix to 32
    // entries, and the 29 added ones have every bit set, so lookups that start from layers 3 to 31
    // collide even with layers 0 to 2.
    fields.matrix.resize_initialized(3, 0u);
    Load(*m_Settings, 4, fields);
    ASSERT_EQ(m_Settings->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(2, 7));
    for (int layer = 3; layer < 32; ++layer)
        for (int other = 0; other < 32; ++other)
            EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(layer, other)) << layer << " " << other;

    // Entries past 31 are kept and never consulted.
    MatrixField longer;
    longer.matrix.resize_initialized(40, 0xFFFFFFFFu);
    Load(*m_Settings, 4, longer);
    EXPECT_EQ(m_Settings->GetLayerCollisionMatrix().size(), 40u);
}

TEST_F(Physics2DSettingsTest, ResetMakesEveryLayerCollideUnderEarthGravity)
{
    // Gravity and the matrix are spoiled first, so the values checked below must come from Reset.
    // It also has to rebuild the matrix from empty, not just overwrite entries.
    m_Settings->SetGravity(Vector2f(3.0f, 4.0f));
    m_Settings->GetLayerCollisionMatrix().clear();
    m_Settings->Reset();
    EXPECT_EQ(m_Settings->GetGravity(), Vector2f(0.0f, -9.81f));
    ASSERT_EQ(m_Settings->GetLayerCollisionMatrix().size(), 32u);
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(a, b));
    EXPECT_TRUE(m_Settings->GetQueriesHitTriggers());
    EXPECT_TRUE(m_Settings->GetCallbacksOnDisable());
    EXPECT_TRUE(m_Settings->GetAutoSimulation());
    EXPECT_FALSE(m_Settings->GetAutoSyncTransforms());
    EXPECT_EQ(m_Settings->GetJobOptions().m_NewContactsPerJob, 30);
}

TEST_F(Physics2DSettingsTest, ApplyingCopiesTheTuningIntoTheSolverInRadians)
{
    m_Settings->Reset();
    // Held by reference, so the checks after the later Load see the solver's new values.
    const r2SolverSettings& solver = r2GetSolverSettings();
    // The solver works in radians: 0.13962635 is 8 degrees, and 360 degrees times 0.017453292 is
    // about 6.2832. Squared limits are stored beside the plain ones and must be kept in step with
    // them.
    EXPECT_FLOAT_EQ(solver.maxAngularCorrection, 0.13962635f);
    EXPECT_FLOAT_EQ(solver.maxRotation, 360.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(solver.maxRotationSquared, solver.maxRotation * solver.maxRotation);
    EXPECT_FLOAT_EQ(solver.angularSleepTolerance, 2.0f * 0.017453292f);
    EXPECT_EQ(solver.maxTranslationSquared, 10000.0f);
    EXPECT_EQ(solver.jobOptions.newContactsPerJob, 30);

    // Set directly on the object and absent from the stored data below. It survives the load, and
    // the solver receives it together with the new contact offset.
    m_Settings->GetJobOptions().useMultithreading = true;
    Load(*m_Settings, 4, FloatField{"m_DefaultContactOffset", 0.03f});
    EXPECT_EQ(solver.contactOffset, 0.03f);
    EXPECT_TRUE(solver.jobOptions.useMultithreading);
}

TEST_F(Physics2DSettingsTest, AFloatClampLetsANaNThrough)
{
    // Every ordered comparison with NaN is false, so neither bound of the clamp replaces it. The
    // finite 5e7 is compared normally and cut to the upper bound of 1000000.
    Load(*m_Settings, 4, FloatField{"m_TimeToSleep", std::numeric_limits<float>::quiet_NaN()});
    EXPECT_TRUE(std::isnan(m_Settings->GetTimeToSleep()));
    Load(*m_Settings, 4, FloatField{"m_TimeToSleep", 5e7f});
    EXPECT_EQ(m_Settings->GetTimeToSleep(), 1000000.0f);
}

TEST_F(Physics2DSettingsTest, EveryFieldSurvivesTheBinaryTransfer)
{
    m_Settings->Reset();
    // Values are moved away from what Reset gives, such as gravity (0, -9.81) and simulation
    // switched on, so a field left out of the transfer would show up as a default in the copy.
    m_Settings->SetGravity(Vector2f(1.0f, 2.0f));
    m_Settings->SetAutoSimulation(false);
    m_Settings->SetReuseCollisionCallbacks(true);
    m_Settings->GetJobOptions().useConsistencySorting = true;
    m_Settings->GetJobOptions().m_IslandSolverJointCostScale = 77;
    m_Settings->GetLayerCollisionMatrix()[9] = 0x1234u;
    Physics2DSettings* copy = CreateObjectFromCode<Physics2DSettings>();
    BinaryCopy(*m_Settings, *copy);
    EXPECT_EQ(copy->GetGravity(), Vector2f(1.0f, 2.0f));
    EXPECT_FALSE(copy->GetAutoSimulation());
    EXPECT_TRUE(copy->GetReuseCollisionCallbacks());
    EXPECT_TRUE(copy->GetJobOptions().useConsistencySorting);
    EXPECT_EQ(copy->GetJobOptions().m_IslandSolverJointCostScale, 77);
    EXPECT_EQ(copy->GetLayerCollisionMatrix()[9], 0x1234u);
    // Both objects are alive here, and the global lookup gives the copy, not m_Settings.
    EXPECT_EQ(GetPhysics2DSettings(), copy);
    // The fixture deletes only m_Settings, so the copy has to be deleted here, before the class
    // clean-up.
    Object::DeleteInstance(copy);
}
