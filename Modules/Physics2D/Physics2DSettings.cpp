/*
 * Holds the project-wide 2D physics settings, stores and loads them, and pushes the solver's share
 * into the solver's shared settings object. Loading runs in a fixed order: the transfer fills the
 * fields and completes the layer matrix, then waking clamps the values and copies them to the
 * solver. Reset restores the defaults and copies them as well, while construction alone does not
 * touch the solver. Layer collision lookups read the matrix here directly.
 */
#include "Modules/Physics2D/Physics2DSettings.h"

#include <algorithm>

#include "Modules/Physics2D/Solver/r2Settings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr int kPhysics2DSettingsVersion = 4;
constexpr int kJobOptionsVersion = 2;
constexpr FieldMetaFlags kJobOptionsFieldFlags = 0x800000;
constexpr FieldMetaFlags kLayerMatrixFieldFlags = 0x1;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// The lower limit is above zero, so a stored 0 or negative tolerance becomes 0.0001. Contact
// offset has its own, much smaller upper limit of 1.
constexpr float kMinimumTolerance = 0.0001f;
constexpr float kMaximumTolerance = 1000000.0f;
constexpr float kMaximumContactOffset = 1.0f;
constexpr int32_t kMinimumPerJob = 1;
constexpr int32_t kMaximumPerJob = 1000000;

// Raises a value below the minimum and lowers one above the maximum; a NaN
// fails both tests and passes unchanged.
float ClampTolerance(float value, float maximum)
{
    if (value < kMinimumTolerance)
        return kMinimumTolerance;
    if (value > maximum)
        return maximum;
    return value;
}

// Changes the count in place: 0 becomes 1, 2000000 becomes 1000000, and values between the limits
// stay as they are.
void ClampPerJob(int32_t& count)
{
    count = std::clamp(count, kMinimumPerJob, kMaximumPerJob);
}
} // namespace

template <class TransferFunction> void PhysicsJobOptions2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kJobOptionsVersion);
    if constexpr (TransferFunction::kIsReading)
    {
        // Read through temporaries, so that a field missing from the stored
        // data keeps the current value.
        bool multithreading = useMultithreading;
        transfer.Transfer(multithreading, "useMultithreading");
        useMultithreading = multithreading;
        bool consistencySorting = useConsistencySorting;
        transfer.Transfer(consistencySorting, "useConsistencySorting");
        useConsistencySorting = consistencySorting;
    }
    else
    {
        TRANSFER(useMultithreading);
        TRANSFER(useConsistencySorting);
    }
    // Two bools come before the integers, so the stream is realigned here. Reading and writing
    // share this call and the field list after it, which keeps both sides in step.
    transfer.Align();
    TRANSFER(m_InterpolationPosesPerJob);
    TRANSFER(m_NewContactsPerJob);
    TRANSFER(m_CollideContactsPerJob);
    TRANSFER(m_ClearFlagsPerJob);
    TRANSFER(m_ClearBodyForcesPerJob);
    TRANSFER(m_SyncDiscreteFixturesPerJob);
    TRANSFER(m_SyncContinuousFixturesPerJob);
    TRANSFER(m_FindNearestContactsPerJob);
    TRANSFER(m_UpdateTriggerContactsPerJob);
    TRANSFER(m_IslandSolverCostThreshold);
    TRANSFER(m_IslandSolverBodyCostScale);
    TRANSFER(m_IslandSolverContactCostScale);
    TRANSFER(m_IslandSolverJointCostScale);
    TRANSFER(m_IslandSolverBodiesPerJob);
    TRANSFER(m_IslandSolverContactsPerJob);
}

// The island solver's cost threshold and cost scales go through the same 1 to 1000000 limits as
// the per-job counts. The two switches need no clamping.
void PhysicsJobOptions2D::Clamp()
{
    ClampPerJob(m_InterpolationPosesPerJob);
    ClampPerJob(m_NewContactsPerJob);
    ClampPerJob(m_CollideContactsPerJob);
    ClampPerJob(m_ClearFlagsPerJob);
    ClampPerJob(m_ClearBodyForcesPerJob);
    ClampPerJob(m_SyncDiscreteFixturesPerJob);
    ClampPerJob(m_SyncContinuousFixturesPerJob);
    ClampPerJob(m_FindNearestContactsPerJob);
    ClampPerJob(m_UpdateTriggerContactsPerJob);
    ClampPerJob(m_IslandSolverCostThreshold);
    ClampPerJob(m_IslandSolverBodyCostScale);
    ClampPerJob(m_IslandSolverContactCostScale);
    ClampPerJob(m_IslandSolverJointCostScale);
    ClampPerJob(m_IslandSolverBodiesPerJob);
    ClampPerJob(m_IslandSolverContactsPerJob);
}

// Sets the defaults but leaves the layer matrix empty and the solver untouched; a reset or a load
// does the rest. Reset repeats these values, so a changed default has to be changed in both
// places.
Physics2DSettings::Physics2DSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode, kPhysics2DSettingsSlot), m_LayerCollisionMatrix(label)
{
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_DefaultContactOffset = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_CallbacksOnDisable = true;
    m_ReuseCollisionCallbacks = false;
    m_AutoSyncTransforms = false;
    m_AutoSimulation = true;
}

Physics2DSettings::~Physics2DSettings() = default;

// Maps older field names to the current ones, so that data saved under the old names still loads.
// The new names must match the member names used in the transfer.
void Physics2DSettings::InitializeClass()
{
    RegisterFieldRenaming("Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers");
    RegisterFieldRenaming("Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders");
    RegisterFieldRenaming("Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset");
}

void Physics2DSettings::CleanupClass() {}

// One function serves both reading and writing, so the order of the calls is the stored order.
// Values arrive here unclamped; the limits are applied when the object wakes.
template <class TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kPhysics2DSettingsVersion);
    TRANSFER(m_Gravity);
    transfer.TransferWithTypeString(m_DefaultMaterial, "m_DefaultMaterial", "PPtr<PhysicsMaterial2D>");
    TRANSFER(m_VelocityIterations);
    TRANSFER(m_PositionIterations);
    TRANSFER(m_VelocityThreshold);
    TRANSFER(m_MaxLinearCorrection);
    TRANSFER(m_MaxAngularCorrection);
    TRANSFER(m_MaxTranslationSpeed);
    TRANSFER(m_MaxRotationSpeed);
    TRANSFER(m_BaumgarteScale);
    TRANSFER(m_BaumgarteTimeOfImpactScale);
    TRANSFER(m_TimeToSleep);
    TRANSFER(m_LinearSleepTolerance);
    TRANSFER(m_AngularSleepTolerance);
    TRANSFER(m_DefaultContactOffset);
    transfer.Transfer(m_JobOptions, "m_JobOptions", kJobOptionsFieldFlags);
    // The bools that follow start on an aligned position, and the alignment after the last of them
    // does the same for the matrix.
    transfer.Align();
    TRANSFER(m_AutoSimulation);
    TRANSFER(m_QueriesHitTriggers);
    TRANSFER(m_QueriesStartInColliders);
    TRANSFER(m_CallbacksOnDisable);
    TRANSFER(m_ReuseCollisionCallbacks);
    if constexpr (TransferFunction::kIsReading)
    {
        // Data written before the switch existed pushed every change.
        if (transfer.IsStoredVersionAtMost(3))
            m_AutoSyncTransforms = true;
    }
    // Has to come after the default for older data, so that a stored value replaces that default.
    TRANSFER(m_AutoSyncTransforms);
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kLayerMatrixFieldFlags);
    transfer.Align();
    // Stored data may hold fewer rows than there are layers. Missing rows are added with all bits
    // set, so those layers collide with everything.
    if constexpr (TransferFunction::kIsReading)
        CompleteLayerCollisionMatrix();
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Physics2DSettings)

void Physics2DSettings::CompleteLayerCollisionMatrix()
{
    // Entries past 31 are kept as stored; lookups never reach them.
    while (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.push_back(kAllLayers);
}

// Brings loaded values into range before they reach the solver. Iteration counts have a minimum of
// 1 and no maximum. A linear correction of 0 becomes 0.0001, and a contact offset of 5 becomes 1.
// Gravity, the switches and the layer matrix are left alone.
void Physics2DSettings::CheckConsistency()
{
    m_JobOptions.Clamp();
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    m_VelocityThreshold = ClampTolerance(m_VelocityThreshold, kMaximumTolerance);
    m_MaxLinearCorrection = ClampTolerance(m_MaxLinearCorrection, kMaximumTolerance);
    m_MaxAngularCorrection = ClampTolerance(m_MaxAngularCorrection, kMaximumTolerance);
    m_MaxTranslationSpeed = ClampTolerance(m_MaxTranslationSpeed, kMaximumTolerance);
    m_MaxRotationSpeed = ClampTolerance(m_MaxRotationSpeed, kMaximumTolerance);
    m_DefaultContactOffset = ClampTolerance(m_DefaultContactOffset, kMaximumContactOffset);
    m_BaumgarteScale = ClampTolerance(m_BaumgarteScale, kMaximumTolerance);
    m_BaumgarteTimeOfImpactScale = ClampTolerance(m_BaumgarteTimeOfImpactScale, kMaximumTolerance);
    m_TimeToSleep = ClampTolerance(m_TimeToSleep, kMaximumTolerance);
    m_LinearSleepTolerance = ClampTolerance(m_LinearSleepTolerance, kMaximumTolerance);
    m_AngularSleepTolerance = ClampTolerance(m_AngularSleepTolerance, kMaximumTolerance);
}

void Physics2DSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    // Clamping must precede the copy to the solver, which takes the fields as they stand and
    // checks nothing itself.
    CheckConsistency();
    ApplySolverSettings();
}

void Physics2DSettings::Reset()
{
    GlobalGameManager::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<Object>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_DefaultContactOffset = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_CallbacksOnDisable = true;
    m_ReuseCollisionCallbacks = false;
    m_AutoSyncTransforms = false;
    m_AutoSimulation = true;
    // The job options return to their own defaults before the solver copy below, which would
    // otherwise pass on the previous ones.
    m_JobOptions = PhysicsJobOptions2D();
    ApplySolverSettings();
    // Clearing first means every row is newly filled with all bits set, instead of only the rows
    // missing from the old matrix. The solver copy above does not read the matrix, so it can run
    // earlier.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, kAllLayers);
}

// Copies the values into the solver's shared settings, so a later change to a field here has no
// effect on the solver until this runs again. Gravity, iteration counts, query switches and the
// layer matrix are not part of the copy.
void Physics2DSettings::ApplySolverSettings() const
{
    r2SolverSettings& solver = r2GetSolverSettings();
    solver.contactOffset = m_DefaultContactOffset;
    solver.velocityThreshold = m_VelocityThreshold;
    solver.maxLinearCorrection = m_MaxLinearCorrection;
    // Angles are kept in degrees here and in radians in the solver: the default of 8 degrees
    // becomes about 0.14.
    solver.maxAngularCorrection = m_MaxAngularCorrection * r2::degreesToRadians;
    solver.maxTranslation = m_MaxTranslationSpeed;
    // The squares are stored next to the plain limits and must be updated with them. The default
    // speed of 100 gives 10000.
    solver.maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    solver.maxRotation = m_MaxRotationSpeed * r2::degreesToRadians;
    // Squares the converted value, so it has to follow the line above: 360 degrees is about 6.28
    // radians, which gives about 39.5.
    solver.maxRotationSquared = solver.maxRotation * solver.maxRotation;
    solver.baumgarte = m_BaumgarteScale;
    solver.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    solver.timeToSleep = m_TimeToSleep;
    solver.linearSleepTolerance = m_LinearSleepTolerance;
    solver.angularSleepTolerance = m_AngularSleepTolerance * r2::degreesToRadians;

    r2JobOptions& jobs = solver.jobOptions;
    // The job options are copied field by field into the solver's own structure. A new option
    // needs a line here as well as in the transfer and, if it is a count, in the clamp.
    jobs.useMultithreading = m_JobOptions.useMultithreading;
    jobs.useConsistencySorting = m_JobOptions.useConsistencySorting;
    jobs.interpolationPosesPerJob = m_JobOptions.m_InterpolationPosesPerJob;
    jobs.newContactsPerJob = m_JobOptions.m_NewContactsPerJob;
    jobs.collideContactsPerJob = m_JobOptions.m_CollideContactsPerJob;
    jobs.clearFlagsPerJob = m_JobOptions.m_ClearFlagsPerJob;
    jobs.clearBodyForcesPerJob = m_JobOptions.m_ClearBodyForcesPerJob;
    jobs.syncDiscreteFixturesPerJob = m_JobOptions.m_SyncDiscreteFixturesPerJob;
    jobs.syncContinuousFixturesPerJob = m_JobOptions.m_SyncContinuousFixturesPerJob;
    jobs.findNearestContactsPerJob = m_JobOptions.m_FindNearestContactsPerJob;
    jobs.updateTriggerContactsPerJob = m_JobOptions.m_UpdateTriggerContactsPerJob;
    jobs.islandSolverCostThreshold = m_JobOptions.m_IslandSolverCostThreshold;
    jobs.islandSolverBodyCostScale = m_JobOptions.m_IslandSolverBodyCostScale;
    jobs.islandSolverContactCostScale = m_JobOptions.m_IslandSolverContactCostScale;
    jobs.islandSolverJointCostScale = m_JobOptions.m_IslandSolverJointCostScale;
    jobs.islandSolverBodiesPerJob = m_JobOptions.m_IslandSolverBodiesPerJob;
    jobs.islandSolverContactsPerJob = m_JobOptions.m_IslandSolverContactsPerJob;
}

// A set bit means the two layers collide, so the result is true when the bit is clear. Layers
// outside the range log an error and report false, meaning not ignored.
bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorString(Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1).c_str());
        return false;
    }
    // A constructed, never reset or loaded object has no matrix yet.
    if (static_cast<size_t>(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    // Row layer1 is tested at bit layer2: for layers 2 and 5, row 2 is tested against 32. Swapped
    // arguments read row 5 at bit 2, so symmetry depends on the matrix contents. The unsigned 1
    // keeps the shift valid for layer 31.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

// Looks the object up in its manager slot on each call and keeps no pointer of its own.
Physics2DSettings* GetPhysics2DSettings()
{
    return GetManagerFromSlotAs<Physics2DSettings>(kPhysics2DSettingsSlot);
}
