/*
 * Turns a mesh's vertices and indices into kit collision meshes, as live objects or as cooked
 * bytes. The cooks share one path: ExtractCollisionMeshData copies the geometry and can weld it,
 * PrepareSource applies the matrix, and a descriptor pointing into those arrays goes to the kit.
 * The kit's cooking parameters are shared state, so the cooks run under CookingLock and put back
 * what they change. The cache keeps one unscaled hull and one unscaled triangle mesh per mesh,
 * built on first request, and the installed services offer the same build, load and release
 * functions through a seam.
 */
#include "Runtime/Dynamics/MeshCooking.h"

#include <cstring>
#include <unordered_map>

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsKitCallbacks.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
struct PositionBits
{
    // Raw float bits, not values: 0.0 and -0.0 count as different positions, and NaNs with equal
    // bits as the same one, which a float comparison would deny.
    uint32_t x, y, z;
    bool operator==(const PositionBits& other) const { return x == other.x && y == other.y && z == other.z; }
};

struct PositionBitsHash
{
    // Wrapping does no harm: the hash only picks a bucket and operator== decides.
    size_t operator()(const PositionBits& p) const { return (size_t(p.x) * 73856093u) ^ (size_t(p.y) * 19349663u) ^ (size_t(p.z) * 83492791u); }
};

PositionBits BitsOf(const Vector3f& v)
{
    PositionBits bits;
    std::memcpy(&bits.x, &v.x, 4);
    std::memcpy(&bits.y, &v.y, 4);
    std::memcpy(&bits.z, &v.z, 4);
    return bits;
}

// Where the mesh is: its hierarchy path (when it has one), its asset path
// (empty at run time) and its name.
core::string NonAccessibleContext(const Mesh& mesh)
{
    core::string context = GetHierarchyPathDescription(&mesh);
    AppendMeshDescription(context, mesh);
    return context;
}

// The mesh's geometry ready for the kit: extracted, transformed when asked.
struct CookSource
{
    // The kit descriptors point into positions and indices, so the source must outlive the cook
    // call. remap stays empty when duplicates are kept.
    dynamic_array<Vector3f> positions{kMemTempAlloc};
    dynamic_array<uint32_t> indices{kMemTempAlloc};
    dynamic_array<uint32_t> remap{kMemTempAlloc};
};

bool PrepareSource(Mesh& mesh, const Matrix4x4f& matrix, uint32_t transformOptions, bool keepDuplicates, CookSource& source)
{
    if (!ExtractCollisionMeshData(mesh, source.positions, source.indices, source.remap, keepDuplicates))
        return false;
    // Runs in place and after any welding. With transformOptions at zero the matrix is ignored,
    // whatever it holds.
    if (transformOptions != 0)
        TransformPoints3x3(matrix, source.positions.data(), sizeof(Vector3f), source.positions.data(), sizeof(Vector3f),
                           source.positions.size());
    return true;
}

physkit::ConvexMeshDesc ConvexDesc(const CookSource& source)
{
    // The indices are left out, as the kit computes the hull from the points alone.
    physkit::ConvexMeshDesc desc;
    desc.points = source.positions.data();
    desc.pointStride = sizeof(Vector3f);
    desc.pointCount = uint32_t(source.positions.size());
    desc.flags = physkit::kConvexComputeConvex;
    desc.vertexLimit = 255;
    desc.quantizedCount = 255;
    return desc;
}

physkit::TriangleMeshDesc TriangleDesc(const CookSource& source, uint32_t transformOptions)
{
    physkit::TriangleMeshDesc desc;
    desc.points = source.positions.data();
    desc.pointStride = sizeof(Vector3f);
    desc.pointCount = uint32_t(source.positions.size());
    desc.triangles = source.indices.data();
    // Three 32-bit indices make a triangle: 36 indices give a stride of 12 bytes and a count of
    // 12.
    desc.triangleStride = 3 * sizeof(uint32_t);
    desc.triangleCount = uint32_t(source.indices.size() / 3);
    // A mirroring matrix turns triangles inside out while the index order stays as it was, so the
    // flip is passed on as a flag.
    desc.flipped = (transformOptions & kMeshTransformFlipTriangles) != 0;
    return desc;
}

void LogConvexFailure(const Mesh& mesh, physkit::ConvexCookingResult result)
{
    // Every format must take exactly one string, the mesh name.
    const char* format;
    switch (result)
    {
    case physkit::kConvexCookingZeroAreaTestFailed:
        format = "Failed to create Convex Mesh from source mesh \"%s\". Couldn't pick 4 vertices that don't form a single zero-area triangle.";
        break;
    case physkit::kConvexCookingPolygonsLimitReached:
        format = "Failed to create Convex Mesh from source mesh \"%s\". Reached the maximum polygons limit (256). Consider simplifying your "
                 "mesh.";
        break;
    case physkit::kConvexCookingFailure:
        format = "Failed to create Convex Mesh from source mesh \"%s\". An internal unspecified error has occured that could mean the "
                 "Quickhull algorithm found the input mesh topologically challenging. ";
        break;
    // Also reached when the kit fails without giving a reason, as CookMeshToStream starts the
    // result at success.
    default:
        format = "Failed to create Convex Mesh from source mesh \"%s\". Unexpected error happened.";
        break;
    }
    ErrorStringObject(Format(format, mesh.GetName()).c_str(), mesh.GetInstanceID());
}

void* BuildForSeam(Mesh& mesh, int kind)
{
    // With the identity and no transform options the result is unscaled, so colliders of different
    // scales can share it and scale it through their geometry.
    return CreateKitMeshWithOptions(mesh, kind == kMeshCollisionConvex, kMeshCookingDefault, Matrix4x4f::identity, 0);
}

void* CreateFromBytesForSeam(Mesh& mesh, int kind, const void* bytes, size_t size)
{
    (void)mesh;
    physkit::Physics* physics = GetKitPhysics();
    // The stream counts in 32 bits, so a larger size is refused, not cut short.
    if (physics == nullptr || bytes == nullptr || size == 0 || size > UINT32_MAX)
        return nullptr;
    // The cast only satisfies the constructor: the stream is read from here and does not free a
    // caller's buffer. The bytes must stay valid until the kit mesh is made.
    MemoryStream stream(static_cast<uint8_t*>(const_cast<void*>(bytes)), uint32_t(size), kMemPhysics);
    if (kind == kMeshCollisionConvex)
        return physics->CreateConvexMesh(stream);
    return physics->CreateTriangleMesh(stream);
}

void ReleaseForSeam(Mesh& mesh, void* convexMesh, void* triangleMesh)
{
    (void)mesh;
    if (GetKitPhysics() == nullptr)
        return;
    if (convexMesh != nullptr)
        static_cast<physkit::ConvexMesh*>(convexMesh)->Release();
    if (triangleMesh != nullptr)
        static_cast<physkit::TriangleMesh*>(triangleMesh)->Release();
}
} // namespace

void AppendMeshDescription(core::string& context, const Mesh& mesh)
{
    // An empty context and a mesh named Cube give: Mesh asset path "" Mesh name "Cube". A filled
    // context gets the separator first.
    if (!context.empty())
        context += ", ";
    context += "Mesh asset path \"\"";
    context += " Mesh name \"";
    context += mesh.GetName();
    context += "\"";
}

// Returns false silently for a mesh without vertices, and with a logged error when the vertex data
// is not accessible. With keepDuplicates the indices keep their original numbering and remap is
// empty.
bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices,
                              dynamic_array<uint32_t>& remap, bool keepDuplicates)
{
    positions.clear();
    indices.clear();
    remap.clear();
    const uint32_t count = mesh.GetVertexCount();
    if (count == 0)
        return false;
    if (mesh.GetVertexData().GetData() == nullptr)
    {
        const core::string message =
            "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. " + NonAccessibleContext(mesh);
        ErrorStringObject(message.c_str(), mesh.GetInstanceID());
        return false;
    }
    positions.resize_uninitialized(count);
    mesh.ExtractVertexArray(positions.data());
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    mesh.GetTriangles(triangles);
    indices.resize_uninitialized(triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i)
        indices[i] = uint32_t(triangles[i]);
    if (keepDuplicates)
        return true;
    // Welds onto the first occurrence: positions A, B, A, C become A, B, C with remap 0, 1, 0, 2,
    // so an index of 3 turns into 2. No triangle is dropped, so one with two equal corners comes
    // out with a repeated index.
    remap.resize_uninitialized(count);
    std::unordered_map<PositionBits, uint32_t, PositionBitsHash> firstOf;
    firstOf.reserve(count);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // emplace leaves an existing entry alone, so a duplicate finds the new index of its first
        // occurrence. kept never exceeds i, so compacting in place overwrites nothing still to be
        // read.
        const auto found = firstOf.emplace(BitsOf(positions[i]), kept);
        if (found.second)
            positions[kept++] = positions[i];
        remap[i] = found.first->second;
    }
    positions.resize_uninitialized(kept);
    // An index at or past count has no remap entry and stays as it is.
    for (uint32_t& index : indices)
        index = index < count ? remap[index] : index;
    return true;
}

namespace
{
// The kit's cooking object holds one set of parameters, which the cooks with
// options set and put back around their work: every cook holds this lock, as
// the loading thread builds collision meshes while the main thread cooks.
Mutex& CookingLock()
{
    // Created on first use; the language runs this initialisation once even when two threads
    // arrive together.
    static Mutex lock;
    return lock;
}
} // namespace

bool CookMeshToStream(Mesh& mesh, bool convex, const Matrix4x4f& matrix, uint32_t transformOptions, physkit::OutputStream& stream)
{
    // Duplicates are welded here in any case and the kit's parameters are used as they stand; a
    // caller that needs others sets them first, as CookMeshToBytes does.
    Mutex::AutoUnlock cookingLock(CookingLock());
    physkit::Cooking* cooking = GetKitCooking();
    CookSource source;
    if (cooking == nullptr || !PrepareSource(mesh, matrix, transformOptions, false, source))
        return false;
    if (convex)
    {
        physkit::ConvexCookingResult result = physkit::kConvexCookingSuccess;
        if (cooking->CookConvexMesh(ConvexDesc(source), stream, &result))
            return true;
        LogConvexFailure(mesh, result);
        return false;
    }
    return cooking->CookTriangleMesh(TriangleDesc(source, transformOptions), stream);
}

void* CreateKitMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, uint32_t transformOptions, bool weld)
{
    Mutex::AutoUnlock cookingLock(CookingLock());
    physkit::Cooking* cooking = GetKitCooking();
    physkit::Physics* physics = GetKitPhysics();
    CookSource source;
    // PrepareSource asks whether to keep duplicates, hence the negated weld.
    if (cooking == nullptr || physics == nullptr || !PrepareSource(mesh, matrix, transformOptions, !weld, source))
        return nullptr;
    // The type behind the returned pointer follows convex. A failed hull is not explained in the
    // log here, unlike in CookMeshToStream.
    if (convex)
        return cooking->CreateConvexMesh(ConvexDesc(source), *physics);
    return cooking->CreateTriangleMesh(TriangleDesc(source, transformOptions), *physics);
}

void* CreateKitMeshWithOptions(Mesh& mesh, bool convex, uint32_t cookingOptions, const Matrix4x4f& matrix, uint32_t transformOptions)
{
    // CreateKitMesh takes the same lock again below, so the mutex must let its holder re-enter.
    Mutex::AutoUnlock cookingLock(CookingLock());
    physkit::Cooking* cooking = GetKitCooking();
    if (cooking == nullptr)
        return nullptr;
    const physkit::CookingParams previous = cooking->GetParams();
    physkit::CookingParams params = previous;
    params.meshCookingHint = (cookingOptions & kMeshCookingForFasterSimulation) != 0 ? physkit::kCookingHintSimulationPerformance
                                                                                   : physkit::kCookingHintCookingPerformance;
    // The option asks for cleaning while the parameter turns it off, hence the test for zero.
    params.disableCleanMesh = (cookingOptions & kMeshCookingCleanMesh) == 0;
    cooking->SetParams(params);
    void* kitMesh = CreateKitMesh(mesh, convex, matrix, transformOptions, (cookingOptions & kMeshCookingWeldVertices) != 0);
    // Reached on failure too, since a null kitMesh does not leave early; otherwise later cooks
    // would run with these options.
    cooking->SetParams(previous);
    return kitMesh;
}

bool CookMeshToBytes(Mesh& mesh, bool convex, dynamic_array<uint8_t>& out)
{
    Mutex::AutoUnlock cookingLock(CookingLock());
    out.clear();
    physkit::Cooking* cooking = GetKitCooking();
    if (cooking == nullptr)
        return false;
    const physkit::CookingParams previous = cooking->GetParams();
    physkit::CookingParams params = previous;
    // Turns off the kit's own welding for this cook; CookMeshToStream still merges positions with
    // equal bits beforehand.
    params.weldVertices = false;
    cooking->SetParams(params);
    // Without a buffer the stream owns its memory: a first write of 100 bytes raises the capacity
    // from 0 to 4096.
    MemoryStream stream(nullptr, 0, kMemTempAlloc);
    const bool cooked = CookMeshToStream(mesh, convex, Matrix4x4f::identity, 0, stream);
    // The bytes are copied out before the stream frees them. On failure out stays empty.
    if (cooked)
    {
        out.resize_uninitialized(stream.GetLength());
        if (stream.GetLength() != 0)
            std::memcpy(out.data(), stream.GetBuffer(), stream.GetLength());
    }
    cooking->SetParams(previous);
    return cooked;
}

physkit::Cooking* GetKitCooking()
{
    return GetPhysicsSdk().cooking;
}

void ClearMeshCollisionCache(Mesh& mesh)
{
    // Forgets both pointers without releasing them, unlike ReleaseMeshCollisionCache, so it suits
    // only a record that owns no references.
    mesh.GetCollisionData() = MeshCollisionData();
}

void ReleaseMeshCollisionCache(Mesh& mesh)
{
    MeshCollisionData& data = mesh.GetCollisionData();
    ReleaseForSeam(mesh, data.convexMesh, nullptr);
    // Cleared so that a second call releases nothing twice and the next request builds anew.
    data.convexMesh = nullptr;
    ReleaseForSeam(mesh, nullptr, data.triangleMesh);
    data.triangleMesh = nullptr;
}

bool IsMeshCollisionCacheMarked(Mesh& mesh)
{
    const MeshCollisionData& data = mesh.GetCollisionData();
    return data.convexMesh != nullptr || data.triangleMesh != nullptr;
}

namespace
{
// Kit meshes built before the mesh's positions or indices changed are let go
// (shapes keep theirs) so that the next request builds from the new geometry.
void RenewStaleCollisionCache(Mesh& mesh)
{
    if (!mesh.GetCollisionData().stale)
        return;
    ReleaseMeshCollisionCache(mesh);
    mesh.GetCollisionData().stale = false;
}
} // namespace

void* GetCachedConvexMesh(Mesh& mesh)
{
    RenewStaleCollisionCache(mesh);
    MeshCollisionData& data = mesh.GetCollisionData();
    // A failed build leaves null, so the next request tries again. The cache keeps its reference:
    // callers must not release the result.
    if (data.convexMesh == nullptr)
        data.convexMesh = BuildForSeam(mesh, kMeshCollisionConvex);
    return data.convexMesh;
}

void* GetCachedTriangleMesh(Mesh& mesh)
{
    RenewStaleCollisionCache(mesh);
    MeshCollisionData& data = mesh.GetCollisionData();
    if (data.triangleMesh == nullptr)
        data.triangleMesh = BuildForSeam(mesh, kMeshCollisionTriangle);
    return data.triangleMesh;
}

void PrebuildMeshCollisionCache(Mesh& mesh)
{
    // The results are ignored, as the calls serve to fill the cache.
    if ((mesh.GetMeshUsageFlags() & Mesh::kUsageBuildConvexCollision) != 0)
        GetCachedConvexMesh(mesh);
    if ((mesh.GetMeshUsageFlags() & Mesh::kUsageBuildTriangleCollision) != 0)
        GetCachedTriangleMesh(mesh);
}

void InstallMeshCollisionServices()
{
    MeshCollisionServices services;
    services.build = &BuildForSeam;
    services.createFromBytes = &CreateFromBytesForSeam;
    services.release = &ReleaseForSeam;
    Seam<MeshCollisionServices>::Install(services);
}

void RemoveMeshCollisionServices()
{
    // The caches must go while the kit physics is still up: after that ReleaseForSeam does
    // nothing, yet the pointers would be cleared and their references lost.
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<Mesh>(), meshes);
    for (Object* mesh : meshes)
        ReleaseMeshCollisionCache(*static_cast<Mesh*>(mesh));
    Seam<MeshCollisionServices>::Install(MeshCollisionServices());
}
