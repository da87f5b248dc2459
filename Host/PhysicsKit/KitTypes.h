#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Plain types and constants of the rigid-body physics kit. The kit's objects
// are in KitObjects.h and KitScene.h; PhysicsKit.h includes everything.
namespace physkit
{
class Actor;
class ConvexMesh;
class HeightField;
class Material;
class Shape;
class TriangleMesh;

// A rigid transform: rotate by q, then translate by p.
struct Pose
{
    Quaternionf q = Quaternionf::identity();
    Vector3f p = Vector3f::zero;

    Pose() = default;
    Pose(const Quaternionf& rotation, const Vector3f& position) : q(rotation), p(position) {}
    explicit Pose(const Vector3f& position) : p(position) {}
};

Pose operator*(const Pose& a, const Pose& b);
Pose InversePose(const Pose& pose);
Vector3f TransformPoint(const Pose& pose, const Vector3f& point);

struct Bounds
{
    Vector3f minimum = Vector3f::zero;
    Vector3f maximum = Vector3f::zero;
};

// Four words that the engine writes and the filter shader and queries read.
struct FilterData
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;

    friend bool operator==(const FilterData&, const FilterData&) = default;
};

// Report codes of the error callback; the foundation's error level is a mask
// of them.
enum ErrorCode : uint32_t
{
    kErrorDebugInfo = 1,
    kErrorDebugWarning = 2,
    kErrorInvalidParameter = 4,
    kErrorInvalidOperation = 8,
    kErrorOutOfMemory = 16,
    kErrorInternal = 32,
    kErrorPerfWarning = 128,
    kErrorMaskAll = 0xFFFFFFFFu,
};

// Lengths, masses and speeds of typical objects, from which default
// tolerances follow.
struct ToleranceScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

enum GeometryType : int32_t
{
    kGeometrySphere = 0,
    kGeometryCapsule = 2,
    kGeometryBox = 3,
    kGeometryConvexMesh = 4,
    kGeometryTriangleMesh = 5,
    kGeometryHeightField = 6,
    kGeometryInvalid = -1,
};

// One geometry of any kind; the fields that its type does not use are ignored.
// A capsule lies along its local x axis: two half spheres of `radius` whose
// centres are `halfHeight` from the origin. A height field's sample (row r,
// column c) lies at x = r * rowScale, z = c * columnScale, y = height *
// heightScale. Convex and triangle meshes are scaled along the geometry's
// own axes by `meshScale` (the scale has no rotation of its own): a convex
// mesh's components must be positive, a triangle mesh's non-zero (a negative
// one mirrors it; its faces keep pointing outwards).
struct Geometry
{
    GeometryType type = kGeometryInvalid;
    float radius = 0.0f;
    float halfHeight = 0.0f;
    Vector3f halfExtents = Vector3f::zero;
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    HeightField* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    Vector3f meshScale = Vector3f::one;

    static Geometry Sphere(float radius);
    static Geometry Capsule(float radius, float halfHeight);
    static Geometry Box(const Vector3f& halfExtents);
    static Geometry Convex(ConvexMesh* mesh, const Vector3f& scale = Vector3f::one);
    static Geometry Triangles(TriangleMesh* mesh, const Vector3f& scale = Vector3f::one);
    static Geometry Heights(HeightField* field, float heightScale, float rowScale, float columnScale);
};

// Shape flags.
enum : uint32_t
{
    kShapeSimulation = 1,
    kShapeSceneQuery = 2,
    kShapeTrigger = 4,
    kShapeVisualization = 8,
};

// Actor flags.
enum : uint32_t
{
    kActorDisableGravity = 2,
};

// Rigid-body flags of a dynamic actor.
enum : uint32_t
{
    kRigidBodyKinematic = 1,
    kRigidBodyEnableCcd = 4,
    kRigidBodyEnableSpeculativeCcd = 32,
};

enum ActorConcreteType : uint32_t
{
    kConcreteRigidStatic = 5,
    kConcreteRigidDynamic = 6,
};

// Actor kinds for counting.
enum : uint32_t
{
    kActorTypeRigidStatic = 1,
    kActorTypeRigidDynamic = 2,
};

enum ForceMode : int32_t
{
    kForceModeForce = 0,
    kForceModeImpulse = 1,
    kForceModeVelocityChange = 2,
    kForceModeAcceleration = 3,
};

// Material combine modes: when two materials differ, the larger value wins.
enum CombineMode : int32_t
{
    kCombineAverage = 0,
    kCombineMin = 1,
    kCombineMultiply = 2,
    kCombineMax = 3,
};

// Filter-shader inputs: the object attributes of each shape.
enum : uint32_t
{
    kFilterObjectStatic = 0,
    kFilterObjectDynamic = 1,
    kFilterObjectKinematic = 1u << 4,
    kFilterObjectTrigger = 1u << 5,
};

// Filter-shader outputs: the pair flags and the filter flags.
enum : uint32_t
{
    kPairSolveContact = 1,
    kPairNotifyTouchFound = 4,
    kPairNotifyTouchPersists = 8,
    kPairNotifyTouchLost = 16,
    kPairNotifyContactPoints = 512,
    kPairDetectDiscreteContact = 1024,
    kPairDetectCcdContact = 2048,
};
enum : uint32_t
{
    kFilterDefault = 0,
    kFilterKill = 1,
    kFilterSuppress = 2,
};

// Decides for a pair of shapes: kFilterSuppress (or kFilterKill) keeps the
// shapes apart without contacts or reports; kFilterDefault keeps the pair with
// the pair flags written to `pairFlags`. Runs on the thread that steps.
typedef uint32_t (*SimulationFilterShader)(uint32_t attributes0, const FilterData& data0, uint32_t attributes1,
                                           const FilterData& data1, uint32_t& pairFlags);

// Scene flags.
enum : uint32_t
{
    kSceneEnableCcd = 1,
    kSceneAdaptiveForce = 2,
    kSceneKinematicStaticPairs = 4,
    kSceneKinematicPairs = 8,
    kScenePersistentManifolds = 16,
    kSceneTriggerTriggerReports = 32,
    kSceneEnhancedDeterminism = 64,
};

enum BroadPhaseType : int32_t
{
    kBroadPhaseSweepAndPrune = 0,
    kBroadPhaseMultiBox = 1,
};

enum FrictionType : int32_t
{
    kFrictionPatch = 0,
    kFrictionOneDirectional = 1,
    kFrictionTwoDirectional = 2,
};

// Query flags.
enum : uint16_t
{
    kQueryStatic = 1,
    kQueryDynamic = 2,
    kQueryPreFilter = 4,
    kQueryPostFilter = 8,
    kQueryAnyHit = 16,
};

// Hit flags: what a query fills in and how it tests.
enum : uint16_t
{
    kHitPosition = 1,
    kHitNormal = 2,
    kHitDistance = 4,
    kHitUV = 8,
    kHitMeshBothSides = 128,
    kHitMtd = 512,
    kHitDefault = kHitPosition | kHitNormal | kHitDistance,
};

enum QueryHitType : uint32_t
{
    kQueryHitNone = 0,
    kQueryHitTouch = 1,
    kQueryHitBlock = 2,
};

// Contact events of a reported pair, and the status of a trigger pair.
enum : uint16_t
{
    kEventTouchFound = 4,
    kEventTouchPersists = 8,
    kEventTouchLost = 16,
};
} // namespace physkit
