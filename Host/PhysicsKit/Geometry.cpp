/*
 * Checks geometry descriptions, turns them into Bullet shapes, and computes volumes and world
 * bounds without Bullet's help. CheckGeometry is the gate: CreateBulletShape, GeometryVolume and
 * ExactWorldBounds cast the mesh pointers and read the sizes without testing them again. A created
 * shape comes with an offset and must go back through DestroyBulletShape, because a scaled
 * triangle mesh is made of two objects. Shapes of triangle meshes and height fields point into
 * data that the kit objects hold, so those objects must stay referenced while the shapes exist.
 */
#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "Host/PhysicsKit/KitInternal.h"

namespace physkit
{
namespace
{
const float kGeometryPi = 3.14159265358979f;
// Bullet keeps a box's margin inside its extents; small boxes take a smaller
// margin so that the inner box stays positive.
const float kBoxMargin = 0.04f;

bool IsPositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

void GrowBounds(Bounds& bounds, const Vector3f& point)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        bounds.minimum[axis] = std::min(bounds.minimum[axis], point[axis]);
        bounds.maximum[axis] = std::max(bounds.maximum[axis], point[axis]);
    }
}

// Needs at least one point, since the box starts from points[0]; starting from zero instead would
// pull the world origin into the result. The scale comes before the pose because it works along
// the geometry's own axes.
Bounds BoundsOfPoints(const Vector3f* points, size_t count, const Vector3f& scale, const Pose& pose)
{
    const Vector3f first = TransformPoint(pose, Scale(points[0], scale));
    Bounds bounds{first, first};
    for (size_t i = 1; i < count; ++i)
        GrowBounds(bounds, TransformPoint(pose, Scale(points[i], scale)));
    return bounds;
}

bool IsNonZeroFinite(float value)
{
    return std::isfinite(value) && value != 0.0f;
}

Bounds CentredBounds(const Vector3f& centre, const Vector3f& extent)
{
    return Bounds{centre - extent, centre + extent};
}
} // namespace

bool IsConvexGeometry(GeometryType type)
{
    return type == kGeometrySphere || type == kGeometryCapsule || type == kGeometryBox || type == kGeometryConvexMesh;
}

// A null operation tests quietly, as the queries do; otherwise a failure is reported under that
// name. A type outside the switch counts as invalid.
bool CheckGeometry(const Geometry& g, const char* operation)
{
    bool valid = false;
    switch (g.type)
    {
    case kGeometrySphere:
        valid = IsPositiveFinite(g.radius);
        break;
    case kGeometryCapsule:
        // A half height of zero is allowed and leaves a sphere.
        valid = IsPositiveFinite(g.radius) && std::isfinite(g.halfHeight) && g.halfHeight >= 0.0f;
        break;
    case kGeometryBox:
        valid = IsPositiveFinite(g.halfExtents.x) && IsPositiveFinite(g.halfExtents.y) && IsPositiveFinite(g.halfExtents.z);
        break;
    case kGeometryConvexMesh:
        valid = g.convexMesh != nullptr && IsPositiveFinite(g.meshScale.x) && IsPositiveFinite(g.meshScale.y) &&
                IsPositiveFinite(g.meshScale.z);
        break;
    case kGeometryTriangleMesh:
        // Negative scales pass here, so a triangle mesh may be mirrored; a zero would flatten it.
        valid = g.triangleMesh != nullptr && IsNonZeroFinite(g.meshScale.x) && IsNonZeroFinite(g.meshScale.y) &&
                IsNonZeroFinite(g.meshScale.z);
        break;
    case kGeometryHeightField:
        valid = g.heightField != nullptr && IsPositiveFinite(g.heightScale) && IsPositiveFinite(g.rowScale) && IsPositiveFinite(g.columnScale);
        break;
    default:
        break;
    }
    if (!valid && operation != nullptr)
        KIT_REPORT(kErrorInvalidParameter, "%s: the geometry is invalid (sizes must be positive and finite, a capsule's half height "
                                           "not negative, meshes present with a usable scale)", operation);
    return valid;
}

// The caller owns the result and gets null for an unknown type. The offset is the shape's place in
// the geometry's frame, to be applied as pose * offset; it stays identity except for height
// fields.
btCollisionShape* CreateBulletShape(const Geometry& g, btTransform& offset)
{
    offset.setIdentity();
    switch (g.type)
    {
    case kGeometrySphere:
        return new btSphereShape(g.radius);
    case kGeometryCapsule:
        // Bullet takes the length between the cap centres: radius 0.25 and half height 0.5 give
        // 1.0 here, and a capsule 1.5 long along x.
        return new btCapsuleShapeX(g.radius, 2.0f * g.halfHeight);
    case kGeometryBox: {
        btBoxShape* box = new btBoxShape(ToBt(g.halfExtents));
        const float smallest = std::min(g.halfExtents.x, std::min(g.halfExtents.y, g.halfExtents.z));
        // A smallest half extent of 0.05 gives a margin of 0.025; from 0.08 upwards the margin
        // stays at 0.04.
        box->setMargin(std::min(kBoxMargin, 0.5f * smallest));
        return box;
    }
    case kGeometryConvexMesh: {
        // The scale goes into the hull's own points: a scaled hull is still
        // a hull, and the kit's exact tests read the same points.
        const ConvexMeshImpl* mesh = static_cast<const ConvexMeshImpl*>(g.convexMesh);
        btConvexHullShape* hull = new btConvexHullShape();
        for (const Vector3f& vertex : mesh->m_Vertices)
            hull->addPoint(ToBt(Scale(vertex, g.meshScale)), false);
        // Bullet grows a hull by its margin; without one the hull is the
        // kit's exact geometry.
        hull->setMargin(0.0f);
        // The points were added without updating the local box, so it is computed once here, after
        // the margin that counts in it is set.
        hull->recalcLocalAabb();
        return hull;
    }
    case kGeometryTriangleMesh: {
        // Every shape of a mesh shares its search structure; a scaled shape
        // wraps its own view of it.
        TriangleMeshImpl* mesh = static_cast<TriangleMeshImpl*>(g.triangleMesh);
        // The last argument stops Bullet from building its own search tree. The shape cannot
        // answer queries until setOptimizedBvh supplies the shared one, which the shape does not
        // delete.
        btBvhTriangleMeshShape* shape = new btBvhTriangleMeshShape(mesh->m_MeshInterface, true, false);
        shape->setOptimizedBvh(mesh->m_Bvh);
        if (g.meshScale == Vector3f::one)
            return shape;
        return new btScaledBvhTriangleMeshShape(shape, ToBt(g.meshScale));
    }
    case kGeometryHeightField: {
        HeightFieldImpl* field = static_cast<HeightFieldImpl*>(g.heightField);
        // Rows run along x, columns along z, and y is up. Bullet keeps the pointer to the samples
        // instead of copying them, so the height field must outlive the shape.
        btHeightfieldTerrainShape* shape =
            new btHeightfieldTerrainShape(int(field->m_Rows), int(field->m_Columns), field->m_BulletSamples.data(), 1.0f,
                                          float(field->m_MinHeight), float(field->m_MaxHeight), 1, PHY_SHORT, false);
        shape->setLocalScaling(btVector3(g.rowScale, g.heightScale, g.columnScale));
        // Bullet centres the field on its bounds; the kit's origin is sample (0, 0) at height 0.
        offset.setOrigin(btVector3(0.5f * float(field->m_Rows - 1) * g.rowScale,
                                   0.5f * (float(field->m_MinHeight) + float(field->m_MaxHeight)) * g.heightScale,
                                   0.5f * float(field->m_Columns - 1) * g.columnScale));
        return shape;
    }
    default:
        return nullptr;
    }
}

void DestroyBulletShape(btCollisionShape* shape)
{
    // The scaled wrapper does not own its inner shape, so that one is deleted first, while the
    // wrapper can still name it.
    if (shape != nullptr && shape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
        delete static_cast<btScaledBvhTriangleMeshShape*>(shape)->getChildShape();
    delete shape;
}

// Simple shapes hold no object and are passed over. Each call needs a matching
// ReleaseGeometryObjects on a geometry with the same type and pointer.
void AcquireGeometryObjects(const Geometry& g)
{
    if (g.type == kGeometryConvexMesh)
        static_cast<ConvexMeshImpl*>(g.convexMesh)->AcquireReference();
    else if (g.type == kGeometryTriangleMesh)
        static_cast<TriangleMeshImpl*>(g.triangleMesh)->AcquireReference();
    else if (g.type == kGeometryHeightField)
        static_cast<HeightFieldImpl*>(g.heightField)->AcquireReference();
}

void ReleaseGeometryObjects(const Geometry& g)
{
    if (g.type == kGeometryConvexMesh)
        static_cast<ConvexMeshImpl*>(g.convexMesh)->Unreference();
    else if (g.type == kGeometryTriangleMesh)
        static_cast<TriangleMeshImpl*>(g.triangleMesh)->Unreference();
    else if (g.type == kGeometryHeightField)
        static_cast<HeightFieldImpl*>(g.heightField)->Unreference();
}

float GeometryVolume(const Geometry& g)
{
    switch (g.type)
    {
    case kGeometrySphere:
        return 4.0f / 3.0f * kGeometryPi * g.radius * g.radius * g.radius;
    case kGeometryCapsule:
        // A cylinder plus two half spheres with the common factor taken out: radius 1 and half
        // height 1 give pi * (2 + 4/3), about 10.47.
        return kGeometryPi * g.radius * g.radius * (2.0f * g.halfHeight + 4.0f / 3.0f * g.radius);
    case kGeometryBox:
        return 8.0f * g.halfExtents.x * g.halfExtents.y * g.halfExtents.z;
    case kGeometryConvexMesh:
        return static_cast<const ConvexMeshImpl*>(g.convexMesh)->m_Volume * std::fabs(g.meshScale.x * g.meshScale.y * g.meshScale.z);
    default:
        return 0.0f;
    }
}

Bounds ExactWorldBounds(const Geometry& g, const Pose& pose)
{
    switch (g.type)
    {
    case kGeometrySphere:
        return CentredBounds(pose.p, Vector3f(g.radius, g.radius, g.radius));
    case kGeometryCapsule: {
        // The axis is local x, so the rotated segment end plus the radius bounds the capsule on
        // each world axis. Half height 2 and radius 0.5, turned to stand along y, give (0.5, 2.5,
        // 0.5).
        const Vector3f axis = RotateVectorByQuat(pose.q, Vector3f(g.halfHeight, 0.0f, 0.0f));
        return CentredBounds(pose.p, Vector3f(std::fabs(axis.x) + g.radius, std::fabs(axis.y) + g.radius, std::fabs(axis.z) + g.radius));
    }
    case kGeometryBox: {
        const Vector3f ax = RotateVectorByQuat(pose.q, Vector3f(g.halfExtents.x, 0.0f, 0.0f));
        const Vector3f ay = RotateVectorByQuat(pose.q, Vector3f(0.0f, g.halfExtents.y, 0.0f));
        const Vector3f az = RotateVectorByQuat(pose.q, Vector3f(0.0f, 0.0f, g.halfExtents.z));
        Vector3f extent;
        // The farthest corner on a world axis is the sum of the rotated half axes taken without
        // sign. Half extents of 1 turned 45 degrees about z reach 0.707 + 0.707 = 1.414 along x.
        for (int axis = 0; axis < 3; ++axis)
            extent[axis] = std::fabs(ax[axis]) + std::fabs(ay[axis]) + std::fabs(az[axis]);
        return CentredBounds(pose.p, extent);
    }
    case kGeometryConvexMesh: {
        const ConvexMeshImpl* mesh = static_cast<const ConvexMeshImpl*>(g.convexMesh);
        return BoundsOfPoints(mesh->m_Vertices.data(), mesh->m_Vertices.size(), g.meshScale, pose);
    }
    case kGeometryTriangleMesh: {
        const TriangleMeshImpl* mesh = static_cast<const TriangleMeshImpl*>(g.triangleMesh);
        return BoundsOfPoints(mesh->m_Vertices.data(), mesh->m_Vertices.size(), g.meshScale, pose);
    }
    case kGeometryHeightField: {
        const HeightFieldImpl* field = static_cast<const HeightFieldImpl*>(g.heightField);
        Bounds bounds{TransformPoint(pose, Vector3f(0.0f, float(field->GetSample(0, 0)) * g.heightScale, 0.0f)), Vector3f::zero};
        // The maximum must start at the same sample as the minimum; left at zero it would pull the
        // world origin into the box.
        bounds.maximum = bounds.minimum;
        for (uint32_t r = 0; r < field->m_Rows; ++r)
        {
            for (uint32_t c = 0; c < field->m_Columns; ++c)
            {
                const Vector3f local(float(r) * g.rowScale, float(field->GetSample(r, c)) * g.heightScale, float(c) * g.columnScale);
                GrowBounds(bounds, TransformPoint(pose, local));
            }
        }
        return bounds;
    }
    default:
        return Bounds{pose.p, pose.p};
    }
}

namespace GeometryQuery
{
// Inflation scales the box about its centre: 1 keeps it exact, and 1.01 turns 0..2 into
// -0.01..2.01. Invalid input gives a default Bounds without a report.
Bounds GetWorldBounds(const Geometry& geometry, const Pose& pose, float inflation)
{
    if (!IsValidPose(pose) || !CheckGeometry(geometry, nullptr) || !std::isfinite(inflation))
        return Bounds{};
    const Bounds exact = ExactWorldBounds(geometry, NormalizedPose(pose));
    const Vector3f centre = (exact.minimum + exact.maximum) * 0.5f;
    const Vector3f extent = (exact.maximum - exact.minimum) * (0.5f * inflation);
    return CentredBounds(centre, extent);
}
} // namespace GeometryQuery
} // namespace physkit
