#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Shapes.h"

// The narrow phase: manifold generators, the world manifold, closest points
// with their warm-start cache, the overlap test and the time of impact.
// Stateless; 32-bit floats throughout.

// The features that made a contact point, compared and copied as one key.
struct r2ContactFeature
{
    enum Type : uint8_t
    {
        e_vertex = 0,
        e_face = 1
    };

    uint32_t GetKey() const { return uint32_t(indexA) | (uint32_t(indexB) << 8) | (uint32_t(typeA) << 16) | (uint32_t(typeB) << 24); }
    void SetKey(uint32_t key)
    {
        indexA = uint8_t(key);
        indexB = uint8_t(key >> 8);
        typeA = uint8_t(key >> 16);
        typeB = uint8_t(key >> 24);
    }

    uint8_t indexA = 0;
    uint8_t indexB = 0;
    uint8_t typeA = 0;
    uint8_t typeB = 0;
};
static_assert(sizeof(r2ContactFeature) == 4, "a contact feature is one 32-bit key");

// The local point is B's circle centre (circles), the clip point in B's frame
// (face A) or in A's frame (face B).
struct r2ManifoldPoint
{
    r2Vec2 localPoint;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    r2ContactFeature id;
};

struct r2Manifold
{
    enum Type : int32_t
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    r2ManifoldPoint points[r2::maxManifoldPoints];
    // Not used for circles.
    r2Vec2 localNormal;
    // A's circle centre (circles), the reference face's point in A's frame
    // (face A) or in B's frame (face B).
    r2Vec2 localPoint;
    Type type = e_circles;
    int32_t pointCount = 0;
};

// The manifold in world coordinates: the normal points from A to B; negative
// separations penetrate.
struct r2WorldManifold
{
    void Initialize(const r2Manifold* manifold, const r2Transform& xfA, float radiusA, const r2Transform& xfB, float radiusB);

    r2Vec2 normal;
    r2Vec2 points[r2::maxManifoldPoints];
    float separations[r2::maxManifoldPoints] = {0.0f, 0.0f};
};

struct r2ClipVertex
{
    r2Vec2 v;
    r2ContactFeature id;
};

// Each fills the manifold (point count 0 first) when the shapes lie within
// their summed radii.
void r2CollideCircles(r2Manifold* manifold, const r2CircleShape* circleA, const r2Transform& xfA, const r2CircleShape* circleB,
                      const r2Transform& xfB);
void r2CollidePolygonAndCircle(r2Manifold* manifold, const r2PolygonShape* polygonA, const r2Transform& xfA, const r2CircleShape* circleB,
                               const r2Transform& xfB);
// Both polygons thin.
void r2CollidePolygons(r2Manifold* manifold, const r2PolygonShape* polygonA, const r2Transform& xfA, const r2PolygonShape* polygonB,
                       const r2Transform& xfB);
// Either polygon rounded, or segments made two-vertex polygons.
void r2CollideRoundedPolygons(r2Manifold* manifold, const r2PolygonShape* polygonA, const r2Transform& xfA, const r2PolygonShape* polygonB,
                              const r2Transform& xfB);
void r2CollideEdgeAndCircle(r2Manifold* manifold, const r2EdgeShape* edgeA, const r2Transform& xfA, const r2CircleShape* circleB,
                            const r2Transform& xfB);
void r2CollideEdgeAndPolygon(r2Manifold* manifold, const r2EdgeShape* edgeA, const r2Transform& xfA, const r2PolygonShape* polygonB,
                             const r2Transform& xfB);

// Keeps the part of the segment on the back side of the line normal·p =
// offset; a crossing point takes the vertex index as its index A.
int32_t r2ClipSegmentToLine(r2ClipVertex vOut[2], const r2ClipVertex vIn[2], const r2Vec2& normal, float offset, int32_t vertexIndexA);

// A convex vertex set with a radius: a shape child as the closest-points
// routine sees it.
struct r2DistanceProxy
{
    r2DistanceProxy() = default;
    // A copy of a proxy whose vertices are its own buffer uses its own buffer.
    r2DistanceProxy(const r2DistanceProxy& other) { *this = other; }
    r2DistanceProxy& operator=(const r2DistanceProxy& other)
    {
        m_Buffer[0] = other.m_Buffer[0];
        m_Buffer[1] = other.m_Buffer[1];
        m_Vertices = other.m_Vertices == other.m_Buffer ? m_Buffer : other.m_Vertices;
        m_Count = other.m_Count;
        m_Radius = other.m_Radius;
        return *this;
    }

    void Set(const r2Shape* shape, int32_t index);
    void Set(const r2ChainShape* chain, int32_t index);
    void Set(const r2Vec2* vertices, int32_t count, float radius);

    // The vertex farthest along d (the first on ties).
    int32_t GetSupport(const r2Vec2& d) const;
    const r2Vec2& GetSupportVertex(const r2Vec2& d) const { return m_Vertices[GetSupport(d)]; }
    int32_t GetVertexCount() const { return m_Count; }
    const r2Vec2& GetVertex(int32_t index) const { return m_Vertices[index]; }

    r2Vec2 m_Buffer[2];
    const r2Vec2* m_Vertices = nullptr;
    int32_t m_Count = 0;
    float m_Radius = 0.0f;
};

// The last simplex of a closest-points query, to start the next one from.
struct r2SimplexCache
{
    // Length of a 2-simplex, signed area of a 3-simplex.
    float metric = 0.0f;
    uint16_t count = 0;
    uint8_t indexA[3] = {0, 0, 0};
    uint8_t indexB[3] = {0, 0, 0};
};

struct r2DistanceInput
{
    r2DistanceProxy proxyA;
    r2DistanceProxy proxyB;
    r2Transform transformA;
    r2Transform transformB;
    bool useRadii = false;
};

struct r2DistanceOutput
{
    r2Vec2 pointA;
    r2Vec2 pointB;
    float distance = 0.0f;
    int32_t iterations = 0;
};

// Closest points of two proxies by the simplex method on their Minkowski
// difference, warm-started from the cache, which it updates.
void r2Distance(r2DistanceOutput* output, r2SimplexCache* cache, const r2DistanceInput* input);

// Whether the two shape children overlap (closest-points distance with radii
// below 10·epsilon).
bool r2TestOverlap(const r2Shape* shapeA, int32_t indexA, const r2Shape* shapeB, int32_t indexB, const r2Transform& xfA,
                   const r2Transform& xfB);

struct r2TOIInput
{
    r2DistanceProxy proxyA;
    r2DistanceProxy proxyB;
    r2Sweep sweepA;
    r2Sweep sweepB;
    // Fraction of the step, normally 1.
    float tMax = 1.0f;
};

enum r2TOIState : int32_t
{
    e_toiUnset = 0,
    e_toiFailed = 1,
    e_toiOverlapped = 2,
    e_toiTouching = 3,
    e_toiSeparated = 4
};

struct r2TOIOutput
{
    r2TOIState state = e_toiUnset;
    float t = 0.0f;
};

// The first time in [0, tMax] at which the swept proxies come within the
// target separation, by conservative advancement.
void r2TimeOfImpact(r2TOIOutput* output, const r2TOIInput* input);
