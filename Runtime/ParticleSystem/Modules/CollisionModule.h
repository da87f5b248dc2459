#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Transform/Transform.h"

class CollisionVoxelCache;
class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemUpdateData;

enum CollisionType : int32_t
{
    kCollisionTypePlanes = 0,
    kCollisionTypeWorld = 1,
};

enum CollisionMode : int32_t
{
    kCollisionMode3D = 0,
    kCollisionMode2D = 1,
};

enum CollisionQuality : int32_t
{
    kCollisionQualityHigh = 0,
    kCollisionQualityMedium = 1,
    kCollisionQualityLow = 2,
};

// One plane of the `Planes` type: normal . p + distance = 0 on the plane, and
// the instance id of the Transform that gives it.
struct CollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t instanceID;
};

// Particles bouncing off up to six planes or the colliders of the scene. The
// settings, their stored form and old-data conversions; the pass itself
// (planes, world queries, the voxel cache, resolution) is in
// CollisionModule.cpp.
class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxPlanes = 6;

    explicit CollisionModule(MemLabelId label);
    ~CollisionModule() override;
    CollisionModule(const CollisionModule&) = delete;
    CollisionModule& operator=(const CollisionModule&) = delete;

    // Every setting to its default; the planes, the voxel cache and the
    // generators stay as they are.
    void ResetDefaults() override;
    // Lane k from randomSeed + 367k; at activation and restart.
    void SeedRandom(const ParticleSystemReadOnlyState& readOnlyState);

    // Main thread, before the update job: creates the voxel cache when the
    // settings need it and, for the `Planes` type, the update's planes from
    // the Transforms that resolve (world space).
    void BuildPlanes(ParticleSystemUpdateData& updateData);
    // The update's planes into the simulation space when that is not world.
    void PlanesToSimulationSpace(ParticleSystemUpdateData& updateData) const;
    // Frees the update's planes.
    static void ReleasePlanes(ParticleSystemUpdateData& updateData);
    // The pass over [first, end) after integration; deltaTime per lane of a
    // group of four.
    void Update(ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles, size_t first, size_t end,
                const float deltaTime[4]);

    CollisionVoxelCache* GetVoxelCache() const { return voxelCache; }

    static const char* GetTypeString() { return "CollisionModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int32_t type;
    int32_t collisionMode;
    float colliderForce;
    bool multiplyColliderForceByCollisionAngle;
    bool multiplyColliderForceByParticleSpeed;
    bool multiplyColliderForceByParticleSize;
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed;
    float maxKillSpeed;
    float radiusScale;
    bool collidesWithDynamic;
    int32_t maxCollisionShapes;
    bool interiorCollisions;
    BitField collidesWith;
    int32_t quality;
    float voxelSize;
    bool collisionMessages;
    PPtr<Transform> planes[kMaxPlanes];

    // Run time, never saved: the hit cache of the budgeted world queries
    // ("Particles", from the first update that needs it until the module is
    // destroyed) and the generators of the per-contact curve values.
    CollisionVoxelCache* voxelCache = nullptr;
    Rand4 random;
};

// One system's part in the frame's grant of world-collision sweeps: what the
// grant reads of it, what it keeps between frames and what it is granted.
struct ParticleRaycastGrant
{
    bool takesCollisions = false; // collision module enabled, type World
    bool active = false;          // its game object is active
    int32_t quality = kCollisionQualityHigh;
    int32_t particleCount = 0;
    // Kept from frame to frame: the quality last seen (-1 none yet), the skip
    // interval and countdown it set (4 and 4 for Low, else 0 and 0).
    int32_t lastQuality = -1;
    int32_t skipInterval = 0;
    int32_t countdown = 0;
    int32_t grant = 0;
};

// Once per frame before the updates: a taking-part system at High quality is
// granted its particle count; the others taking part share the budget (an
// equal share each up to their count, then what is left in list order). Low
// systems take part one frame in five.
void GrantParticleRaycastBudgets(ParticleRaycastGrant* systems, size_t count, int32_t budget);
// The raycastBudget an update starts with: the grant rounded up to a
// multiple of 4.
inline int32_t RaycastBudgetFromGrant(int32_t grant)
{
    return (grant + 3) / 4 * 4;
}

template <class TransferFunction> void CollisionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TransferEnabled(transfer);
    TransferInt(transfer, type, "type", IntClamp::kZeroToOne);
    TransferInt(transfer, collisionMode, "collisionMode", IntClamp::kZeroToOne);
    TransferFloat(transfer, colliderForce, "colliderForce", FloatClamp::kNonNegative);
    transfer.Transfer(multiplyColliderForceByParticleSize, "multiplyColliderForceByParticleSize");
    transfer.Transfer(multiplyColliderForceByParticleSpeed, "multiplyColliderForceByParticleSpeed");
    transfer.Transfer(multiplyColliderForceByCollisionAngle, "multiplyColliderForceByCollisionAngle");
    transfer.Align();
    static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    TransferMinMaxCurve(transfer, m_Dampen, "m_Dampen", MinMaxCurveClamp::kShare);
    TransferMinMaxCurve(transfer, m_Bounce, "m_Bounce", MinMaxCurveClamp::kBounce);
    TransferMinMaxCurve(transfer, m_EnergyLossOnCollision, "m_EnergyLossOnCollision", MinMaxCurveClamp::kShare);
    TransferFloat(transfer, minKillSpeed, "minKillSpeed", FloatClamp::kNonNegative);
    TransferFloat(transfer, maxKillSpeed, "maxKillSpeed", FloatClamp::kNonNegative);
    TransferFloat(transfer, radiusScale, "radiusScale", FloatClamp::kAtLeastTenThousandth);
    TransferBitField(transfer, collidesWith, "collidesWith");
    TransferInt(transfer, maxCollisionShapes, "maxCollisionShapes", IntClamp::kNonNegative);
    TransferInt(transfer, quality, "quality", IntClamp::kZeroToTwo);
    TransferFloat(transfer, voxelSize, "voxelSize", FloatClamp::kAtLeastTenThousandth);
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();

    if constexpr (TransferFunction::kIsReading)
    {
        // Version 1 kept dampen, bounce and the lifetime loss as plain
        // constants; a missing one keeps the curve's value.
        if (transfer.IsStoredVersionAtMost(1))
        {
            transfer.Transfer(m_Dampen.scalar, "dampen");
            m_Dampen.RebuildPolynomialCurves();
            transfer.Transfer(m_Bounce.scalar, "bounce");
            m_Bounce.RebuildPolynomialCurves();
            transfer.Transfer(m_EnergyLossOnCollision.scalar, "energyLossOnCollision");
            m_EnergyLossOnCollision.RebuildPolynomialCurves();
        }
        // Up to version 2 the 3D world radius was a share of 1/100.
        if (transfer.IsStoredVersionAtMost(2) && type == kCollisionTypeWorld && collisionMode == kCollisionMode3D)
            radiusScale = 0.01f;
    }
}
