#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// The 2D solver's fixed tolerances and limits (not settings), and the
// process-wide record of its tunable values.
namespace r2
{
// A vector shorter than this is left unnormalised.
inline constexpr float epsilon = 1.1920929e-7f;
inline constexpr float epsilonSquared = 1.4210855e-14f;
inline constexpr float pi = 3.1415927f;
// Allowed penetration; position correction aims at −linearSlop.
inline constexpr float linearSlop = 0.005f;
// Angular tolerance (2 degrees) of edge-polygon normals and joint limits.
inline constexpr float angularSlop = 0.03490659f;
inline constexpr int32_t maxManifoldPoints = 2;
inline constexpr int32_t maxPolygonVertices = 8;
// Margin added on every side of a broad-phase proxy's fat box.
inline constexpr float aabbExtension = 0.1f;
// The displacement of a moving proxy widens its fat box by this many times.
inline constexpr float aabbMultiplier = 2.0f;
// Time-of-impact events of one contact in a step after which it is skipped.
inline constexpr int32_t maxSubSteps = 8;
inline constexpr int32_t maxTOIContacts = 32;
inline constexpr int32_t maxTOIBodies = 64;
// The largest block the block allocator serves.
inline constexpr int32_t maxBlockSize = 640;
// Degrees to radians, for the settings' angular entries.
inline constexpr float degreesToRadians = 0.017453292f;
} // namespace r2

// A copy of the 2D physics settings' job options.
struct r2JobOptions
{
    bool useMultithreading = false;
    bool useConsistencySorting = false;
    int32_t interpolationPosesPerJob = 100;
    int32_t newContactsPerJob = 10;
    int32_t collideContactsPerJob = 100;
    int32_t clearFlagsPerJob = 250;
    int32_t clearBodyForcesPerJob = 250;
    int32_t syncDiscreteFixturesPerJob = 50;
    int32_t syncContinuousFixturesPerJob = 50;
    int32_t findNearestContactsPerJob = 100;
    int32_t updateTriggerContactsPerJob = 100;
    int32_t islandSolverCostThreshold = 100;
    int32_t islandSolverBodyCostScale = 1;
    int32_t islandSolverContactCostScale = 10;
    int32_t islandSolverJointCostScale = 10;
    int32_t islandSolverBodiesPerJob = 50;
    int32_t islandSolverContactsPerJob = 50;
};

// One record for the process; every world reads it when it steps. The 2D
// physics settings overwrite every field each time they are applied (angles
// in radians); until then it holds the values below.
struct r2SolverSettings
{
    // Skin radius of polygons, edges and new shapes.
    float contactOffset = 0.01f;
    // Restitution applies only to approach speeds above this.
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 0.13962635f;
    float maxTranslation = 100.0f;
    float maxTranslationSquared = 10000.0f;
    float maxRotation = 157.07964f;
    float maxRotationSquared = 24674.012f;
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 0.03490659f;
    r2JobOptions jobOptions;
};

r2SolverSettings& r2GetSolverSettings();
inline float r2ContactOffset()
{
    return r2GetSolverSettings().contactOffset;
}

// Every solver allocation: alignment 16, never null.
void* r2Alloc(size_t size, MemLabelId label);
void r2Free(void* memory, MemLabelId label);
