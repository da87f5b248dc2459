#pragma once

#include "Host/PhysicsKit/KitTypes.h"

// Cooking: engine meshes turned into the kit's convex and triangle meshes,
// either directly (inserted into the physics object) or into the kit's cooked
// byte form, which the physics object reads back into meshes.
namespace physkit
{
class Physics;
class Foundation;

// Implemented by the engine: where cooked bytes go. Answers the bytes taken.
class OutputStream
{
public:
    virtual uint32_t Write(const void* source, uint32_t count) = 0;

protected:
    virtual ~OutputStream() = default;
};

// Implemented by the engine: where cooked bytes come from. Answers the bytes
// copied (fewer at the end of the data).
class InputStream
{
public:
    virtual uint32_t Read(void* destination, uint32_t count) = 0;

protected:
    virtual ~InputStream() = default;
};

enum CookingHint : int32_t
{
    kCookingHintSimulationPerformance = 0,
    kCookingHintCookingPerformance = 1,
};

// The parameter block. Its first field, on by default, merges the triangle
// mesh vertices whose positions are equal bit for bit. The hint and the
// clean-mesh switch are kept for the caller: the one search structure over
// Bullet's triangles is built the same way whatever they say, and
// zero-area triangles are always dropped.
struct CookingParams
{
    bool weldVertices = true;
    CookingHint meshCookingHint = kCookingHintSimulationPerformance;
    bool disableCleanMesh = false;
    ToleranceScale scale;
};

enum ConvexFlags : uint32_t
{
    // The points are any cloud: the hull is computed from them.
    kConvexComputeConvex = 1,
};

struct ConvexMeshDesc
{
    const Vector3f* points = nullptr;
    uint32_t pointStride = sizeof(Vector3f);
    uint32_t pointCount = 0;
    uint32_t flags = kConvexComputeConvex;
    // Hulls with more vertices are reduced to this many (at most 255).
    uint16_t vertexLimit = 255;
    // Kept for the caller; no quantisation pass runs.
    uint16_t quantizedCount = 255;
};

struct TriangleMeshDesc
{
    const Vector3f* points = nullptr;
    uint32_t pointStride = sizeof(Vector3f);
    uint32_t pointCount = 0;
    const uint32_t* triangles = nullptr;
    uint32_t triangleStride = 3 * sizeof(uint32_t);
    uint32_t triangleCount = 0;
    // Every triangle's winding reversed.
    bool flipped = false;
};

enum ConvexCookingResult : int32_t
{
    kConvexCookingSuccess = 0,
    // No four points span a volume (too few, or all in one plane).
    kConvexCookingZeroAreaTestFailed = 1,
    // The hull has more than 256 polygons.
    kConvexCookingPolygonsLimitReached = 2,
    // The hull could not be computed (points that are not finite).
    kConvexCookingFailure = 3,
};

constexpr uint32_t kConvexMaxPolygons = 256;
constexpr uint16_t kConvexMaxVertexLimit = 255;

class Cooking
{
public:
    virtual const CookingParams& GetParams() const = 0;
    virtual void SetParams(const CookingParams& params) = 0;
    // Failures answer false with the reason in `result`; nothing is reported.
    virtual bool CookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream, ConvexCookingResult* result = nullptr) const = 0;
    // Failures answer false after a report through the error callback.
    virtual bool CookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const = 0;
    // The same meshes made in memory and inserted into `insertion`; nullptr
    // on failure, without a report.
    virtual ConvexMesh* CreateConvexMesh(const ConvexMeshDesc& desc, Physics& insertion, ConvexCookingResult* result = nullptr) const = 0;
    virtual TriangleMesh* CreateTriangleMesh(const TriangleMeshDesc& desc, Physics& insertion) const = 0;
    virtual void Release() = 0;

protected:
    virtual ~Cooking() = default;
};

Cooking* CreateCooking(Foundation& foundation, const CookingParams& params);
} // namespace physkit
