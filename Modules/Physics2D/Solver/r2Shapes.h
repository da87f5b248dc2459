#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Math.h"
#include "Modules/Physics2D/Solver/r2Settings.h"

class r2BlockAllocator;

// Indexes the contact creation table and picks the block size a shape is freed with.
enum r2ShapeType : int32_t
{
    e_circle = 0,
    e_edge = 1,
    e_polygon = 2,
    e_chain = 3,
    e_capsule = 4,
    e_typeCount = 5
};

// Mass properties in the shape's frame; the inertia is about the shape's origin.
struct r2MassData
{
    float mass = 0.0f;
    r2Vec2 center;
    float I = 0.0f;
    float area = 0.0f;
};

// The geometry of one fixture in its body's frame. A new shape's radius is the
// contact offset of the solver settings. Polygons and edges whose radius is at
// most the contact offset are thin; above it they are rounded by the
// difference.
class r2Shape
{
public:
    explicit r2Shape(r2ShapeType type) : m_Type(type), m_Radius(r2GetSolverSettings().contactOffset) {}
    virtual ~r2Shape() {}

    // A copy in a block of the allocator.
    virtual r2Shape* Clone(r2BlockAllocator* allocator) const = 0;
    virtual int32_t GetChildCount() const { return 1; }
    virtual bool TestPoint(const r2Transform& xf, const r2Vec2& p) const = 0;
    virtual bool RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t childIndex) const = 0;
    virtual void ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const = 0;
    virtual void ComputeMass(r2MassData* massData, float density) const = 0;
    virtual float GetExtraRadius() const = 0;

    r2ShapeType GetType() const { return m_Type; }

    r2ShapeType m_Type;
    float m_Radius;
};

class r2CircleShape : public r2Shape
{
public:
    r2CircleShape() : r2Shape(e_circle) {}

    r2Shape* Clone(r2BlockAllocator* allocator) const override;
    bool TestPoint(const r2Transform& xf, const r2Vec2& p) const override;
    bool RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(r2MassData* massData, float density) const override;
    float GetExtraRadius() const override { return m_Radius; }

    r2Vec2 m_P;
};

// A segment with optional neighbour vertices (vertex 0 before vertex 1,
// vertex 3 after vertex 2) that keep contacts smooth across joined edges.
class r2EdgeShape : public r2Shape
{
public:
    r2EdgeShape() : r2Shape(e_edge) {}

    // The segment a–b with no neighbours.
    void Set(const r2Vec2& a, const r2Vec2& b);

    r2Shape* Clone(r2BlockAllocator* allocator) const override;
    bool TestPoint(const r2Transform& xf, const r2Vec2& p) const override;
    bool RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(r2MassData* massData, float density) const override;
    float GetExtraRadius() const override;

    r2Vec2 m_Vertex1;
    r2Vec2 m_Vertex2;
    r2Vec2 m_Vertex0;
    r2Vec2 m_Vertex3;
    bool m_HasVertex0 = false;
    bool m_HasVertex3 = false;
};

// A convex polygon of 2 to 8 vertices in counter-clockwise order; normal i is
// the outward unit normal of the edge from vertex i to vertex i + 1.
class r2PolygonShape : public r2Shape
{
public:
    r2PolygonShape() : r2Shape(e_polygon) {}

    // The convex hull of the first eight points (points closer than 0.0025 to
    // an earlier one left out); fewer than three distinct points give the 2×2
    // box about the origin. The radius is kept.
    void Set(const r2Vec2* points, int32_t count);
    // A two-vertex polygon: the segment a–b.
    void SetAsSegment(const r2Vec2& a, const r2Vec2& b);

    r2Shape* Clone(r2BlockAllocator* allocator) const override;
    bool TestPoint(const r2Transform& xf, const r2Vec2& p) const override;
    bool RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(r2MassData* massData, float density) const override;
    float GetExtraRadius() const override;

    r2Vec2 m_Centroid;
    r2Vec2 m_Vertices[r2::maxPolygonVertices];
    r2Vec2 m_Normals[r2::maxPolygonVertices];
    int32_t m_Count = 0;
};

// A segment between two cap centres swept by the radius.
class r2CapsuleShape : public r2Shape
{
public:
    r2CapsuleShape() : r2Shape(e_capsule) {}

    r2Shape* Clone(r2BlockAllocator* allocator) const override;
    bool TestPoint(const r2Transform& xf, const r2Vec2& p) const override;
    bool RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(r2MassData* massData, float density) const override;
    float GetExtraRadius() const override { return m_Radius; }

    r2Vec2 m_Vertex1;
    r2Vec2 m_Vertex2;
};

// A chain of edges: child i is the edge from vertex i to vertex i + 1, with
// its neighbours taken from the chain (or the chain's previous and next
// vertices at its ends). A chain set up by hand points at its caller's
// vertices; the copy a fixture holds owns a copy of them.
class r2ChainShape : public r2Shape
{
public:
    r2ChainShape() : r2Shape(e_chain) {}
    ~r2ChainShape() override;
    r2ChainShape(const r2ChainShape&) = delete;
    r2ChainShape& operator=(const r2ChainShape&) = delete;

    void GetChildEdge(r2EdgeShape* edge, int32_t index) const;

    r2Shape* Clone(r2BlockAllocator* allocator) const override;
    // One child per edge; a chain of fewer than two vertices has none.
    int32_t GetChildCount() const override { return m_Count > 1 ? m_Count - 1 : 0; }
    // A chain encloses no area.
    bool TestPoint(const r2Transform& xf, const r2Vec2& p) const override;
    bool RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t childIndex) const override;
    void ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(r2MassData* massData, float density) const override;
    float GetExtraRadius() const override;

    r2Vec2* m_Vertices = nullptr;
    int32_t m_Count = 0;
    r2Vec2 m_PrevVertex;
    r2Vec2 m_NextVertex;
    bool m_HasPrevVertex = false;
    bool m_HasNextVertex = false;
    bool m_OwnsVertices = false;
};

// The point of the segment a–b nearest to p.
r2Vec2 r2ClosestPointOnSegment(const r2Vec2& a, const r2Vec2& b, const r2Vec2& p);
// A ray against the capsule of world cap centres w1, w2: a ray that starts
// inside reports nothing.
bool r2RayCastCapsule(r2RayCastOutput* output, const r2RayCastInput& input, const r2Vec2& w1, const r2Vec2& w2, float radius);
