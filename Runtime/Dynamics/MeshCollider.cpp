/*
 * Builds, rescales and drops the physics shape of a mesh collider. A change of mesh or convexity
 * leads to Create, which drops the old shape, gets a kit mesh from GetOrCookKitMesh and hands it
 * to CreateFromKitMesh, where the geometry is made or a warning is posted instead. ScaleChanged
 * takes a shorter way and swaps the kit mesh inside the living shape. m_UsesSharedKitMesh records
 * who must release the kit mesh, the mesh's cache or this collider, and the release paths rest on
 * it.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include <cmath>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicsKitCallbacks.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr char kNonKinematicMessage[] =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported since Velto 5.\nIf you want to use a non-convex mesh "
    "either make the Rigidbody kinematic or remove the Rigidbody component.";
constexpr char kTriggerMessage[] =
    "Non-convex MeshCollider cannot be used as a trigger since Velto 5.\nIf you want to use this mesh as a trigger you have to make "
    "the MeshCollider convex.";
constexpr char kConcaveTriggerError[] = "Triggers on concave MeshColliders are not supported";
constexpr char kScaleFailedWarning[] = "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";
constexpr char kNotReadableError[] =
    "This MeshCollider (GameObject: '%s' Mesh: '%s') requires the mesh to be marked as readable in order to be usable with the given "
    "transform.";

// The pointer is untyped, so convex must tell the kind the mesh was made as, not the kind the
// collider now wants. Once the kit physics is gone the pointer is not touched.
void ReleaseKitMesh(void* kitMesh, bool convex)
{
    if (kitMesh == nullptr || GetKitPhysics() == nullptr)
        return;
    if (convex)
        static_cast<physkit::ConvexMesh*>(kitMesh)->Release();
    else
        static_cast<physkit::TriangleMesh*>(kitMesh)->Release();
}

// The mesh side has no setting that asks for a private cook; the rule stands
// here so that one added later has its place.
bool MeshAsksForPrivateCook(const Mesh&)
{
    return false;
}

void OnMeshDeleted(void*, Object& receiver, int32_t, MessageData&)
{
    static_cast<MeshCollider&>(receiver).DestroyShape();
}

// Only a flag is raised: the shape keeps its old geometry until a later rebuild.
void OnMeshModified(void*, Object& receiver, int32_t, MessageData&)
{
    static_cast<MeshCollider&>(receiver).SetMeshModified();
}
} // namespace

MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_TriangleMeshWarning.collider = this;
    m_TriangleMeshWarning.isWarning = false;
}

MeshCollider::~MeshCollider()
{
    UnlinkAll();
}

void MeshCollider::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMeshDelete, &OnMeshDeleted);
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMesh, &OnMeshModified);
}

// PrepareForDestruction, the destructor and DestroyShape all come here, so the nodes may already
// be out of their lists. The nodes are members: one still linked when the collider dies would
// leave its list pointing at freed memory.
void MeshCollider::UnlinkAll()
{
    m_MeshUserLink.RemoveFromList();
    m_BodyLink.RemoveFromList();
    m_TriangleMeshWarning.RemoveFromList();
}

// There is one warning node per collider, so a later message replaces the text of an earlier one.
// Without a physics manager the text is stored but nothing is queued.
void MeshCollider::PostTriangleMeshWarning(const char* message)
{
    m_TriangleMeshWarning.message = message;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AddPendingColliderWarning(m_TriangleMeshWarning);
}

// Create does not test this itself, so the setters, Reset and PoseChanged ask before calling it.
bool MeshCollider::CanBuildShape() const
{
    return GetGameObjectPtr() != nullptr && IsActive() && m_Enabled;
}

Mesh* MeshCollider::GetSharedMesh() const
{
    return m_Mesh.Get();
}

void MeshCollider::PrepareForDestruction()
{
    UnlinkAll();
    Collider::PrepareForDestruction();
}

void MeshCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Reading data writes m_Convex directly, so a live shape can be of the wrong kind here.
    // SetConvex rebuilds it although the value is the same, as it has no early return for an
    // unchanged value.
    if (m_Shape != nullptr && (m_Shape->GetGeometryType() == physkit::kGeometryConvexMesh) != m_Convex)
    {
        SetConvex(m_Convex);
        if (m_Shape == nullptr)
            return;
    }
    // SetSharedMesh compares with the mesh last built, so it rebuilds for a newly read reference
    // and returns at once when the step above has just built the shape.
    if (m_Shape != nullptr)
        SetSharedMesh(m_Mesh.GetInstanceID());
    Collider::AwakeAfterLoad(mode);
}

// The defaults go in before a shape is made from the game object's mesh, so
// that the shape is built as the collider now stands.
void MeshCollider::Reset()
{
    SyncPendingPhysicsJobs();
    Collider::Reset();
    m_Convex = false;
    m_CookingOptions = kDefaultCookingOptions;
    m_MeshModified = true;
    GameObject* gameObject = GetGameObjectPtr();
    if (m_Mesh.GetInstanceID() != kInstanceIDNone || gameObject == nullptr)
        return;
    const MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
    // m_Mesh is none by now, so the comparison catches a filter that has no mesh either.
    if (filter == nullptr || filter->GetMeshReference() == m_Mesh.GetInstanceID())
        return;
    m_Mesh = PPtr<Mesh>::FromInstanceID(filter->GetMeshReference());
    if (CanBuildShape())
        Create(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    SyncPendingPhysicsJobs();
    if (trigger && !m_Convex)
    {
        ErrorStringObject(kConcaveTriggerError, GetInstanceID());
        return;
    }
    Collider::SetIsTrigger(trigger);
}

// A disabled collider keeps no shape: the convexity takes effect when it is
// enabled.
void MeshCollider::SetConvex(bool convex)
{
    SyncPendingPhysicsJobs();
    if (!convex && m_IsTrigger)
    {
        ErrorStringObject(kConcaveTriggerError, GetInstanceID());
        return;
    }
    m_Convex = convex;
    if (CanBuildShape())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(InstanceID meshID)
{
    SyncPendingPhysicsJobs();
    // m_BuiltMesh is compared, not m_Mesh: reading data can replace m_Mesh while the shape still
    // stands on the earlier mesh. A modified mesh is rebuilt even under the same ID.
    if (meshID == m_BuiltMesh && !m_MeshModified)
        return;
    m_Mesh = PPtr<Mesh>::FromInstanceID(meshID);
    if (CanBuildShape())
        Create(nullptr);
}

bool MeshCollider::NeedsPrivateCook()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return false;
    const Matrix3x3f scale = transform->GetWorldRotationScaleMatrix();
    // The signs matter for hulls only: a diagonal of (-1, 1, 1) asks for a private hull, while
    // triangles with the same scale go on to the skew test.
    if (m_Convex && (scale(0, 0) < 0.0f || scale(1, 1) < 0.0f || scale(2, 2) < 0.0f))
        return true;
    // Without the non-uniform flag the off-diagonal elements are not looked at.
    if ((transform->GetTransformType() & kNonUniformScaleTransform) == 0)
        return false;
    // The test is a negated <= so that NaN, which fails the comparison, counts as skew. An element
    // of 0.005 passes; one of 0.02 asks for a private cook.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && !(std::fabs(scale(row, column)) <= kSkewTolerance))
                return true;
    return false;
}

void* MeshCollider::GetPrivateKitMesh() const
{
    // A shared kit mesh is the cache's to release, so it is not handed out here: DestroyShape
    // releases whatever this returns.
    if (m_Shape == nullptr || m_UsesSharedKitMesh)
        return nullptr;
    const physkit::Geometry geometry = m_Shape->GetGeometry();
    if (geometry.type == physkit::kGeometryConvexMesh)
        return geometry.convexMesh;
    if (geometry.type == physkit::kGeometryTriangleMesh)
        return geometry.triangleMesh;
    return nullptr;
}

void* MeshCollider::GetOrCookKitMesh(Vector3f& meshScale, bool& usesShared)
{
    Mesh* mesh = m_Mesh.Get();
    Transform* transform = GetTransformPtr();
    if (mesh == nullptr || transform == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    const Matrix3x3f scale = transform->GetWorldRotationScaleMatrix();
    const uint8_t transformType = transform->GetTransformType();
    // Create calls with the shape already dropped, so a previous private mesh turns up on the path
    // from ScaleChanged.
    void* previous = GetPrivateKitMesh();
    const bool previousConvex = previous != nullptr && m_Shape->GetGeometryType() == physkit::kGeometryConvexMesh;

    void* kitMesh = nullptr;
    if (m_CookingOptions != kDefaultCookingOptions || NeedsPrivateCook() || MeshAsksForPrivateCook(*mesh))
    {
        // A private cook has to read the vertices. The shared route below has no such test, as the
        // cache may already hold a kit mesh and then needs none.
        if (!mesh->IsReadable())
        {
            const char* gameObjectName = GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "";
            ErrorStringObject(Format(kNotReadableError, gameObjectName, mesh->GetName()).c_str(), GetInstanceID());
            return nullptr;
        }
        kitMesh = CreateKitMeshWithOptions(*mesh, m_Convex, uint32_t(m_CookingOptions), Matrix4x4f::FromMatrix3x3(scale), transformType);
        // The scale is baked into the vertices, so the geometry must not apply it again: at a
        // scale of 2, a mesh scale of 2 on top would stretch the shape by 4.
        meshScale = Vector3f::one;
        usesShared = false;
    }
    else
    {
        kitMesh = m_Convex ? GetCachedConvexMesh(*mesh) : GetCachedTriangleMesh(*mesh);
        // Only the diagonal is kept: a diagonal of (2, 1, 1) becomes the mesh scale over the same
        // unscaled kit mesh that other colliders use. Off-diagonal elements within the tolerance
        // are dropped.
        meshScale = Vector3f(scale(0, 0), scale(1, 1), scale(2, 2));
        usesShared = true;
    }
    // The old private mesh goes only once a replacement exists, so a failed cook leaves the shape
    // and its mesh as they were.
    if (previous != nullptr && kitMesh != nullptr)
        ReleaseKitMesh(previous, previousConvex);
    return kitMesh;
}

void MeshCollider::Create(Rigidbody* excluded)
{
    SyncPendingPhysicsJobs();
    if (m_Shape != nullptr)
        DestroyShape();
    m_BuiltMesh = m_Mesh.GetInstanceID();
    // This must follow DestroyShape, which takes the node out of its list. Linking before the kit
    // mesh is requested keeps the collider among the mesh's users even when the build fails.
    if (Mesh* mesh = m_Mesh.Get())
        mesh->GetObjectUsers().push_back(m_MeshUserLink);
    Vector3f meshScale;
    bool usesShared = false;
    void* kitMesh = GetOrCookKitMesh(meshScale, usesShared);
    if (kitMesh == nullptr)
        return;
    m_UsesSharedKitMesh = usesShared;
    CreateFromKitMesh(kitMesh, excluded, meshScale);
    // A private mesh that no shape took is nobody's.
    if (m_Shape == nullptr && !usesShared)
        ReleaseKitMesh(kitMesh, m_Convex);
    m_MeshModified = false;
}

void MeshCollider::CreateFromKitMesh(void* kitMesh, Rigidbody* excluded, const Vector3f& meshScale)
{
    SyncPendingPhysicsJobs();
    m_TriangleMeshWarning.RemoveFromList();
    physkit::Geometry geometry;
    // A hull skips both restrictions below: it may sit on a non-kinematic body and may be a
    // trigger.
    if (m_Convex)
        geometry = physkit::Geometry::Convex(static_cast<physkit::ConvexMesh*>(kitMesh), meshScale);
    else
    {
        if (Rigidbody* body = FindAttachedBody(excluded))
        {
            // Linked before the kinematic test: a collider refused for a non-kinematic body has no
            // shape, yet must be in the list for the body to rebuild it on turning kinematic.
            body->AddMeshCollider(m_BodyLink);
            if (!body->GetIsKinematic())
                return PostTriangleMeshWarning(kNonKinematicMessage);
        }
        if (m_IsTrigger)
            return PostTriangleMeshWarning(kTriggerMessage);
        geometry = physkit::Geometry::Triangles(static_cast<physkit::TriangleMesh*>(kitMesh), meshScale);
    }
    CreateWithGeometry(geometry, excluded);
}

void MeshCollider::DestroyShape()
{
    SyncPendingPhysicsJobs();
    UnlinkAll();
    // The private mesh and its kind must be read while the shape stands, as both come from its
    // geometry. The release waits until the shape is gone.
    void* privateMesh = GetPrivateKitMesh();
    const bool convex = privateMesh != nullptr && m_Shape->GetGeometryType() == physkit::kGeometryConvexMesh;
    Collider::DestroyShape();
    ReleaseKitMesh(privateMesh, convex);
    m_MeshModified = false;
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    SyncPendingPhysicsJobs();
    // A shape of the other kind (data read since it was built) is rebuilt.
    if ((m_Shape->GetGeometryType() == physkit::kGeometryConvexMesh) != m_Convex)
        return Create(nullptr);
    Vector3f meshScale;
    bool usesShared = false;
    void* kitMesh = GetOrCookKitMesh(meshScale, usesShared);
    if (kitMesh == nullptr)
    {
        EmitLog(kScaleFailedWarning, kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
        return;
    }
    m_UsesSharedKitMesh = usesShared;
    // Starting from the shape's present geometry keeps its other fields; only the mesh and the
    // scale are replaced.
    physkit::Geometry geometry = m_Shape->GetGeometry();
    if (m_Convex)
        geometry.convexMesh = static_cast<physkit::ConvexMesh*>(kitMesh);
    else
        geometry.triangleMesh = static_cast<physkit::TriangleMesh*>(kitMesh);
    geometry.meshScale = meshScale;
    m_Shape->SetGeometry(geometry);
    // Success is judged by reading the geometry back and comparing both mesh and scale.
    const physkit::Geometry applied = m_Shape->GetGeometry();
    const void* appliedMesh = m_Convex ? static_cast<void*>(applied.convexMesh) : static_cast<void*>(applied.triangleMesh);
    if (appliedMesh != kitMesh || !(applied.meshScale == meshScale))
    {
        // The kit refused the geometry (a zero scale axis) and reported why;
        // the shape keeps its old mesh on a reference of its own.
        if (!usesShared)
            ReleaseKitMesh(kitMesh, m_Convex);
        // GetOrCookKitMesh has already given up the collider's reference to an old private mesh.
        // Marking the mesh as shared keeps DestroyShape from releasing it a second time.
        m_UsesSharedKitMesh = true;
        EmitLog(kScaleFailedWarning, kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
        return;
    }
    UpdateAttachedBodyMass();
}

void MeshCollider::PoseChanged(bool forceMassUpdate)
{
    SyncPendingPhysicsJobs();
    // An existing shape is only placed anew, not rebuilt. A collider without one, such as a
    // triangle collider refused earlier, gets another try.
    if (m_Shape != nullptr)
        PlaceShapeAfterMove(forceMassUpdate);
    else if (CanBuildShape())
        Create(nullptr);
}

// Registered here, below InitializeClass: the registration compares that
// hook's address with the collider's, which needs its definition in this unit.
VELTO_IMPLEMENT_OBJECT_CLASS(MeshCollider, 64, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(MeshCollider)
VELTO_IMPLEMENT_OBJECT_JSON_READ(MeshCollider)
