/*
 * Creates the kit's one physics object and, through it, scenes, materials, actors and meshes, and
 * holds the code that ends the lives of materials and meshes. The create methods check their input
 * first; a refusal is reported through KIT_REPORT and answered with null, while an accepted object
 * is appended to a list in the physics object. Releasing a material or mesh takes it out of its
 * list and drops the user's reference, and the object is deleted once no reference is left. The
 * mesh lists are changed under a mutex, the other lists without one. Releasing the physics object
 * empties the lists in a fixed order and then clears the global pointer to it.
 */
#include <algorithm>
#include <cmath>

#include <LinearMath/btConvexHullComputer.h>

#include "Host/PhysicsKit/KitInternal.h"
#include "Host/PhysicsKit/SceneInternal.h"

namespace physkit
{
namespace
{
// Set by CreatePhysics and cleared at the end of PhysicsImpl::Release. Meshes reach their list
// through it when they are released, so it must stay set until the mesh lists are empty.
PhysicsImpl* g_KitPhysics = nullptr;
const uint32_t kKitMaxMaterials = 65535;

bool IsValidFriction(float value)
{
    // Values above 1 are accepted; NaN and infinities are not.
    return std::isfinite(value) && value >= 0.0f;
}

bool IsValidRestitution(float value)
{
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

bool IsValidCombineMode(CombineMode mode)
{
    // A range test is enough because the modes are numbered 0 to 3 without a gap.
    return mode >= kCombineAverage && mode <= kCombineMax;
}

} // namespace

// Volume of a closed hull from its faces: a fan of tetrahedra per face from
// the first hull vertex.
float HullVolume(const btConvexHullComputer& hull)
{
    if (hull.vertices.size() == 0)
        return 0.0f;
    // Any hull vertex can serve as the apex: faces that contain it add zero, and the others add
    // the tetrahedra between them and it.
    const btVector3 apex = hull.vertices[0];
    btScalar sixVolume = 0;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btVector3 a = hull.vertices[first->getSourceVertex()];
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        // The walk starts at the edge after the first and stops at the edge that returns to a. For
        // a face a, b, c, d it visits b-c and c-d, which gives the triangles a, b, c and a, c, d,
        // and stops at d-a.
        while (edge->getTargetVertex() != first->getSourceVertex())
        {
            const btVector3 b = hull.vertices[edge->getSourceVertex()];
            const btVector3 c = hull.vertices[edge->getTargetVertex()];
            // The triple product is six times the signed volume of one tetrahedron, so the
            // division by six is left to the end. A unit cube sums to 6 in magnitude and gives 1.
            sixVolume += (a - apex).dot((b - apex).cross(c - apex));
            edge = edge->getNextEdgeOfFace();
        }
    }
    return std::fabs(float(sixVolume)) / 6.0f;
}

Physics* CreatePhysics(Foundation& foundation, const ToleranceScale& scale, bool trackOutstandingAllocations, VisualDebugger* visualDebugger)
{
    (void)trackOutstandingAllocations;
    (void)visualDebugger;
    // A second object would overwrite the global pointer that mesh releases depend on, so creation
    // is refused until the first one has been released.
    if (g_KitPhysics != nullptr)
    {
        KIT_REPORT(kErrorInvalidOperation, "CreatePhysics: a physics object already exists");
        return nullptr;
    }
    if (!(IsFinite(scale.length) && scale.length > 0 && IsFinite(scale.mass) && scale.mass > 0 && IsFinite(scale.speed) && scale.speed > 0))
    {
        KIT_REPORT(kErrorInvalidParameter, "CreatePhysics: the tolerance scale must be positive and finite");
        return nullptr;
    }
    g_KitPhysics = KitNew<PhysicsImpl>(foundation, scale);
    return g_KitPhysics;
}

Physics* GetPhysics()
{
    return g_KitPhysics;
}

// The same pointer as GetPhysics, as the implementation type, for code inside the kit. Null before
// CreatePhysics and after Release.
PhysicsImpl* GetPhysicsImpl()
{
    return g_KitPhysics;
}

PhysicsImpl::PhysicsImpl(Foundation& foundation, const ToleranceScale& scale) : m_Foundation(foundation), m_Scale(scale)
{
    // The process-wide defaults of Bullet that the kit's tolerances replace.
    gDeactivationTime = 2.0f;
}

PhysicsImpl::~PhysicsImpl() = default;

// Each loop ends only because releasing an object removes it from its list. Joints, scenes and
// actors go before materials and meshes, which shapes may still reference. The mesh lists are read
// here without their lock, so no other thread may be creating or releasing meshes by now.
void PhysicsImpl::Release()
{
    ReleaseAllJoints(*this);
    while (!m_Scenes.empty())
        m_Scenes.back()->Release();
    while (!m_Actors.empty())
        m_Actors.back()->m_Self.Release();
    while (!m_Materials.empty())
        m_Materials.back()->Release();
    while (!m_ConvexMeshes.empty())
        m_ConvexMeshes.back()->Release();
    while (!m_TriangleMeshes.empty())
        m_TriangleMeshes.back()->Release();
    while (!m_HeightFields.empty())
        m_HeightFields.back()->Release();
    // Cleared only after the mesh loops, since each mesh's Release calls
    // GetPhysicsImpl()->ForgetMesh.
    g_KitPhysics = nullptr;
    KitDelete(this);
}

namespace
{
// Objects are mostly released newest first: search from the back.
template <class T> void EraseFromBack(KitVector<T*>& list, T* item)
{
    // A reverse iterator's base() is one element further on, hence the std::next. In the list A,
    // B, C with B sought, it.base() is C and std::next(it).base() is B. An item that is not in the
    // list changes nothing; the order of the others is kept.
    auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend())
        list.erase(std::next(it).base());
}
} // namespace

void PhysicsImpl::ForgetScene(SceneImpl* scene)
{
    EraseFromBack(m_Scenes, scene);
}

void PhysicsImpl::ForgetMaterial(MaterialImpl* material)
{
    EraseFromBack(m_Materials, material);
}

void PhysicsImpl::ForgetActor(ActorCore* actor)
{
    // Joints are told first, while the actor is still listed. They know it by the outer object
    // m_Self, the list by its core.
    ForgetActorInJoints(*this, actor->m_Self);
    EraseFromBack(m_Actors, actor);
}

void PhysicsImpl::ForgetMesh(ConvexMesh* mesh)
{
    // The lock covers only the change to the list. Creation likewise takes it just for the
    // push_back, so the slow building of a mesh never holds up another thread.
    std::lock_guard<std::mutex> lock(m_MeshListLock);
    EraseFromBack(m_ConvexMeshes, mesh);
}

void PhysicsImpl::ForgetMesh(TriangleMesh* mesh)
{
    std::lock_guard<std::mutex> lock(m_MeshListLock);
    EraseFromBack(m_TriangleMeshes, mesh);
}

void PhysicsImpl::ForgetMesh(HeightField* field)
{
    std::lock_guard<std::mutex> lock(m_MeshListLock);
    EraseFromBack(m_HeightFields, field);
}

Scene* PhysicsImpl::CreateScene(const SceneDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateScene: the descriptor needs a filter shader, a CPU dispatcher, finite "
                                           "gravity and a non-negative bounce threshold");
        return nullptr;
    }
    SceneImpl* scene = KitNew<SceneImpl>(*this, desc);
    m_Scenes.push_back(scene);
    return scene;
}

Material* PhysicsImpl::CreateMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    if (!IsValidFriction(staticFriction) || !IsValidFriction(dynamicFriction) || !IsValidRestitution(restitution))
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateMaterial: frictions must be finite and not negative, restitution in 0..1");
        return nullptr;
    }
    // The limit counts listed materials. One that the user has released but that is still
    // referenced has left the list and no longer counts.
    if (m_Materials.size() >= kKitMaxMaterials)
    {
        KIT_REPORT(kErrorInvalidOperation, "Physics::CreateMaterial: at most %u materials can exist", kKitMaxMaterials);
        return nullptr;
    }
    MaterialImpl* material = KitNew<MaterialImpl>(*this, staticFriction, dynamicFriction, restitution);
    m_Materials.push_back(material);
    return material;
}

// Allows reading in pages: with five materials, size 2 and start 2 write the third and fourth and
// return 2. A start past the end returns 0.
uint32_t PhysicsImpl::GetMaterials(Material** buffer, uint32_t size, uint32_t start) const
{
    uint32_t written = 0;
    for (uint32_t i = start; i < m_Materials.size() && written < size; ++i)
        buffer[written++] = m_Materials[i];
    return written;
}

RigidStatic* PhysicsImpl::CreateRigidStatic(const Pose& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateRigidStatic: the pose is not finite or its rotation not of unit length");
        return nullptr;
    }
    StaticActor* actor = KitNew<StaticActor>(*this, NormalizedPose(pose));
    // The list points at the core inside the actor, so the entry must be gone before the actor's
    // memory is freed.
    m_Actors.push_back(&actor->m_Core);
    return actor;
}

RigidDynamic* PhysicsImpl::CreateRigidDynamic(const Pose& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateRigidDynamic: the pose is not finite or its rotation not of unit length");
        return nullptr;
    }
    DynamicActor* actor = KitNew<DynamicActor>(*this, NormalizedPose(pose));
    m_Actors.push_back(&actor->m_Core);
    return actor;
}

ConvexMesh* PhysicsImpl::CreateConvexMesh(const Vector3f* points, uint32_t count)
{
    if (points == nullptr || count < 4)
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateConvexMesh: a convex mesh needs at least four points");
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!IsFinite(points[i]))
        {
            KIT_REPORT(kErrorInvalidParameter, "Physics::CreateConvexMesh: point %u is not finite", i);
            return nullptr;
        }
    }
    btConvexHullComputer hull;
    // The points are read in place as three consecutive floats each, Vector3f apart. The two zeros
    // ask for no shrinking of the hull.
    hull.compute(&points[0].x, sizeof(Vector3f), int(count), 0, 0);
    const float volume = HullVolume(hull);
    // Starts at the first point, not at zero, so that the origin does not stretch the box of
    // points that lie far from it.
    Bounds box{points[0], points[0]};
    for (uint32_t i = 1; i < count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            box.minimum[axis] = std::min(box.minimum[axis], points[i][axis]);
            box.maximum[axis] = std::max(box.maximum[axis], points[i][axis]);
        }
    }
    const Vector3f size = box.maximum - box.minimum;
    const float scale = std::max(size.x, std::max(size.y, size.z));
    // The limit grows with the cube of the largest extent, so flatness is judged alike at any
    // size: an extent of 2 needs a volume above 8e-6, one of 0.01 above 1e-12. The negated
    // comparison also refuses a NaN volume, and identical points fail because 0 is not greater
    // than 0.
    if (hull.vertices.size() < 4 || !(volume > 1e-6f * scale * scale * scale))
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateConvexMesh: the points lie in one plane");
        return nullptr;
    }
    ConvexMeshImpl* mesh = KitNew<ConvexMeshImpl>();
    mesh->m_Vertices.reserve(hull.vertices.size());
    for (int i = 0; i < hull.vertices.size(); ++i)
        mesh->m_Vertices.push_back(FromBt(hull.vertices[i]));
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* edge = &hull.edges[hull.faces[f]];
        const btVector3 a = hull.vertices[edge->getSourceVertex()];
        const btVector3 b = hull.vertices[edge->getTargetVertex()];
        const btVector3 c = hull.vertices[edge->getNextEdgeOfFace()->getTargetVertex()];
        btVector3 normal = (b - a).cross(c - a);
        // The first three corners of the face lie on one line, so there is no direction to
        // normalise. The face gets no plane, and m_Planes can therefore be shorter than the hull's
        // face list.
        if (normal.length2() <= 0.0f)
            continue;
        normal.normalize();
        // The plane is stored as unit normal and offset: a point p lies on it when normal.dot(p)
        // equals the fourth component.
        mesh->m_Planes.push_back(btVector4(normal.x(), normal.y(), normal.z(), normal.dot(a)));
    }
    mesh->m_Volume = volume;
    {
        std::lock_guard<std::mutex> lock(m_MeshListLock);
        m_ConvexMeshes.push_back(mesh);
    }
    return mesh;
}

TriangleMesh* PhysicsImpl::CreateTriangleMesh(const Vector3f* points, uint32_t pointCount, const uint32_t* indices, uint32_t triangleCount,
                                              bool flipped)
{
    if (points == nullptr || indices == nullptr || pointCount < 3 || triangleCount == 0)
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateTriangleMesh: a triangle mesh needs points and triangles");
        return nullptr;
    }
    for (uint32_t i = 0; i < pointCount; ++i)
    {
        if (!IsFinite(points[i]))
        {
            KIT_REPORT(kErrorInvalidParameter, "Physics::CreateTriangleMesh: point %u is not finite", i);
            return nullptr;
        }
    }
    for (uint32_t i = 0; i < triangleCount * 3; ++i)
    {
        // Checked before the mesh is built, because the area test below and Bullet later read
        // vertices through these indices.
        if (indices[i] >= pointCount)
        {
            KIT_REPORT(kErrorInvalidParameter, "Physics::CreateTriangleMesh: index %u of triangle %u is out of range", indices[i], i / 3);
            return nullptr;
        }
    }
    TriangleMeshImpl* mesh = KitNew<TriangleMeshImpl>();
    mesh->m_Vertices.assign(points, points + pointCount);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        // Swapping the last two corners reverses the winding: with flipped, the triangle 5, 6, 7
        // is stored as 5, 7, 6.
        const uint32_t a = indices[t * 3], b = indices[t * 3 + (flipped ? 2 : 1)], c = indices[t * 3 + (flipped ? 1 : 2)];
        const btVector3 e0 = ToBt(points[b]) - ToBt(points[a]);
        const btVector3 e1 = ToBt(points[c]) - ToBt(points[a]);
        // The cross product's length is twice the area, so triangles of up to about 5e-11 square
        // units are dropped. Their vertices stay, which keeps the remaining indices valid.
        if (e0.cross(e1).length2() <= 1e-20f)
            continue;
        mesh->m_Indices.push_back(a);
        mesh->m_Indices.push_back(b);
        mesh->m_Indices.push_back(c);
        // Remembers the source triangle. If triangle 1 of 0, 1, 2 is dropped, the remap holds 0,
        // 2, and stored triangle 1 is reported as source triangle 2.
        mesh->m_Remap.push_back(t);
    }
    if (mesh->m_Remap.empty())
    {
        // Deleted directly and not through Release, because the mesh has not been entered in the
        // list yet.
        KitDelete(mesh);
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateTriangleMesh: every triangle has zero area");
        return nullptr;
    }
    return AdoptTriangleMesh(mesh);
}

// Takes over a mesh whose vertices, indices and remap are already filled, builds Bullet's view of
// it and its tree, and lists it. The remap has one entry per stored triangle and so gives the
// triangle count.
TriangleMesh* PhysicsImpl::AdoptTriangleMesh(TriangleMeshImpl* mesh)
{
    const uint32_t pointCount = uint32_t(mesh->m_Vertices.size());
    btIndexedMesh part;
    part.m_numTriangles = int(mesh->m_Remap.size());
    // Bullet keeps these pointers and does not copy the arrays, so m_Indices and m_Vertices must
    // not be resized or reallocated while the mesh lives.
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->m_Indices.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = int(pointCount);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->m_Vertices.data());
    part.m_vertexStride = sizeof(Vector3f);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    mesh->m_MeshInterface = new btTriangleIndexVertexArray();
    mesh->m_MeshInterface->addIndexedMesh(part, PHY_INTEGER);
    btVector3 aabbMin, aabbMax;
    // The tree below stores its boxes quantised within these bounds, so they must be known before
    // it is built.
    mesh->m_MeshInterface->calculateAabbBruteForce(aabbMin, aabbMax);
    mesh->m_Bvh = new btOptimizedBvh();
    mesh->m_Bvh->build(mesh->m_MeshInterface, true, aabbMin, aabbMax);
    {
        std::lock_guard<std::mutex> lock(m_MeshListLock);
        m_TriangleMeshes.push_back(mesh);
    }
    return mesh;
}

HeightField* PhysicsImpl::CreateHeightField(uint32_t rows, uint32_t columns, const int16_t* heights)
{
    // Two samples each way make the smallest field, a single cell.
    if (heights == nullptr || rows < 2 || columns < 2 || rows > 32768 || columns > 32768)
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateHeightField: a height field needs 2 to 32768 rows and columns of samples");
        return nullptr;
    }
    HeightFieldImpl* field = KitNew<HeightFieldImpl>();
    field->m_Rows = rows;
    field->m_Columns = columns;
    field->m_BulletSamples.resize(size_t(rows) * columns);
    field->m_MinHeight = heights[0];
    field->m_MaxHeight = heights[0];
    for (uint32_t r = 0; r < rows; ++r)
    {
        for (uint32_t c = 0; c < columns; ++c)
        {
            const int16_t h = heights[size_t(r) * columns + c];
            // Transposes the samples: the input runs along columns first, the stored copy along
            // rows first. With 2 rows and 3 columns, row 0, column 2 moves from index 2 to index
            // 4. GetSample uses the same formula, so the two must change together.
            field->m_BulletSamples[size_t(c) * rows + r] = h;
            field->m_MinHeight = std::min(field->m_MinHeight, h);
            field->m_MaxHeight = std::max(field->m_MaxHeight, h);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_MeshListLock);
        m_HeightFields.push_back(field);
    }
    return field;
}

// ---- materials

MaterialImpl::MaterialImpl(PhysicsImpl& physics, float staticFriction, float dynamicFriction, float restitution)
    : m_Physics(physics), m_StaticFriction(staticFriction), m_DynamicFriction(dynamicFriction), m_Restitution(restitution)
{
}

void MaterialImpl::SetStaticFriction(float value)
{
    // A refused value is reported and the old one stays in force; the other setters do the same.
    if (!IsValidFriction(value))
        return KIT_REPORT(kErrorInvalidParameter, "Material::SetStaticFriction: the friction must be finite and not negative");
    m_StaticFriction = value;
}

void MaterialImpl::SetDynamicFriction(float value)
{
    if (!IsValidFriction(value))
        return KIT_REPORT(kErrorInvalidParameter, "Material::SetDynamicFriction: the friction must be finite and not negative");
    m_DynamicFriction = value;
}

void MaterialImpl::SetRestitution(float value)
{
    if (!IsValidRestitution(value))
        return KIT_REPORT(kErrorInvalidParameter, "Material::SetRestitution: the restitution must be in 0..1");
    m_Restitution = value;
}

void MaterialImpl::SetFrictionCombineMode(CombineMode mode)
{
    if (!IsValidCombineMode(mode))
        return KIT_REPORT(kErrorInvalidParameter, "Material::SetFrictionCombineMode: unknown combine mode %d", int(mode));
    m_FrictionCombine = mode;
}

void MaterialImpl::SetRestitutionCombineMode(CombineMode mode)
{
    if (!IsValidCombineMode(mode))
        return KIT_REPORT(kErrorInvalidParameter, "Material::SetRestitutionCombineMode: unknown combine mode %d", int(mode));
    m_RestitutionCombine = mode;
}

void MaterialImpl::Release()
{
    // A material still held by a shape outlives its release, so a repeated call must not drop a
    // reference that belongs to someone else.
    if (m_UserReleased)
        return;
    m_UserReleased = true;
    m_Physics.ForgetMaterial(this);
    // Must come last, as it may delete this object.
    Unreference();
}

void MaterialImpl::Unreference()
{
    if (DropReference())
        KitDelete(this);
}

// ---- meshes: the user's reference goes with Release, the object with the last shape.

void ConvexMeshImpl::Release()
{
    if (m_UserReleased)
        return;
    m_UserReleased = true;
    // Unlike a material, a mesh stores no link to the physics object and finds it through the
    // global, which must therefore still be set when a mesh is released.
    GetPhysicsImpl()->ForgetMesh(this);
    Unreference();
}

void TriangleMeshImpl::Release()
{
    if (m_UserReleased)
        return;
    m_UserReleased = true;
    GetPhysicsImpl()->ForgetMesh(this);
    Unreference();
}

void HeightFieldImpl::Release()
{
    if (m_UserReleased)
        return;
    m_UserReleased = true;
    GetPhysicsImpl()->ForgetMesh(this);
    Unreference();
}

void ConvexMeshImpl::Unreference()
{
    if (DropReference())
        KitDelete(this);
}

// Both objects come from plain new in AdoptTriangleMesh, so they are freed with plain delete.
// CreateTriangleMesh can delete a mesh before they exist, which requires both pointers to start as
// null.
TriangleMeshImpl::~TriangleMeshImpl()
{
    delete m_Bvh;
    delete m_MeshInterface;
}

void TriangleMeshImpl::Unreference()
{
    if (DropReference())
        KitDelete(this);
}

int16_t HeightFieldImpl::GetSample(uint32_t row, uint32_t column) const
{
    // Outside the field the answer is 0, which a caller cannot tell from a real sample of height
    // 0.
    if (row >= m_Rows || column >= m_Columns)
        return 0;
    return m_BulletSamples[size_t(column) * m_Rows + row];
}

void HeightFieldImpl::Unreference()
{
    if (DropReference())
        KitDelete(this);
}

// ---- plain types

SceneDesc::SceneDesc(const ToleranceScale& scale) : bounceThresholdVelocity(0.2f * scale.speed)
{
}

// A fresh descriptor fails until the shader and dispatcher are set. Its bounce threshold is
// already valid for a valid scale: the default speed of 10 gives 2. A threshold of exactly 0 is
// accepted.
bool SceneDesc::IsValid() const
{
    return filterShader != nullptr && cpuDispatcher != nullptr && IsFinite(gravity) && IsFinite(bounceThresholdVelocity) &&
           bounceThresholdVelocity >= 0.0f;
}

// Like the other makers below, sets only the fields its type uses, leaves the rest at their
// defaults and checks nothing.
Geometry Geometry::Sphere(float radius)
{
    Geometry g;
    g.type = kGeometrySphere;
    g.radius = radius;
    return g;
}

// The length from tip to tip is twice the sum of both values: radius 0.5 and half height 1 give a
// capsule 3 long.
Geometry Geometry::Capsule(float radius, float halfHeight)
{
    Geometry g;
    g.type = kGeometryCapsule;
    g.radius = radius;
    g.halfHeight = halfHeight;
    return g;
}

Geometry Geometry::Box(const Vector3f& halfExtents)
{
    Geometry g;
    g.type = kGeometryBox;
    g.halfExtents = halfExtents;
    return g;
}

// Stores the bare pointer and takes no reference, so the mesh must outlive the use of this
// geometry.
Geometry Geometry::Convex(ConvexMesh* mesh, const Vector3f& scale)
{
    Geometry g;
    g.type = kGeometryConvexMesh;
    g.convexMesh = mesh;
    g.meshScale = scale;
    return g;
}

Geometry Geometry::Triangles(TriangleMesh* mesh, const Vector3f& scale)
{
    Geometry g;
    g.type = kGeometryTriangleMesh;
    g.triangleMesh = mesh;
    g.meshScale = scale;
    return g;
}

// With heightScale 0.01, rowScale 0.5 and columnScale 2, a sample of 100 at row 2, column 3 lies
// at x = 1, y = 1, z = 6.
Geometry Geometry::Heights(HeightField* field, float heightScale, float rowScale, float columnScale)
{
    Geometry g;
    g.type = kGeometryHeightField;
    g.heightField = field;
    g.heightScale = heightScale;
    g.rowScale = rowScale;
    g.columnScale = columnScale;
    return g;
}

uint32_t ContactPair::ExtractContacts(ContactPairPoint* buffer, uint32_t size) const
{
    // Surplus points are left out without notice: with six contacts and room for four, four are
    // copied. Compare the result with contactCount to detect this. With no contacts, points is
    // never read and may be null.
    const uint32_t count = std::min(size, contactCount);
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = points[i];
    return count;
}
} // namespace physkit
