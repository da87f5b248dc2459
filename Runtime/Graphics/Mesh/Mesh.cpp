/*
 * Carries a mesh through creation, loading and destruction, with its geometry held in a
 * reference-counted block that other holders may share. Code here that rewrites or drops that
 * geometry calls Unshare first, so the other holders keep what they had. AwakeFromLoadThreaded
 * starts a streamed upload or builds flagged collision meshes; AwakeAfterLoad then finishes that
 * upload, or has the data adapted, uploaded and possibly dropped. GPU, collision and streaming
 * work goes through service entries that may be null, and the step is then skipped.
 * PrepareForDestruction ends the mesh's use: its data pointers are null afterwards.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/VertexFormatAdaptation.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/VersionedIndexPool.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Mesh, Mesh::kPersistentTypeID, "")

namespace
{
// Ids of meshes: a 24-bit index with the index's 8-bit version above it, so
// that a reused index gives a different id.
struct MeshIDGenerator
{
    VersionedIndexPool pool{kMemResource};
};

RuntimeStatic<MeshIDGenerator> s_MeshIDGenerator(kMemResource, 16, "Rendering", "MeshIDGenerator");

uint32_t AcquireMeshID()
{
    VersionedIndexPool& pool = s_MeshIDGenerator->pool;
    const uint32_t index = pool.Acquire();
    // Index 0 means no id and is passed on without a version. Index 5 at version 2 gives 2 << 24 |
    // 5, which is 0x02000005.
    return index == 0 ? 0 : uint32_t{pool.GetVersion(index)} << 24 | index;
}

void ReleaseMeshID(uint32_t id)
{
    // The pool works by index alone, so the version bits are masked off: 0x02000005 releases index
    // 5.
    s_MeshIDGenerator->pool.Release(id & VersionedIndexPool::kIndexMask);
}
} // namespace

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SharedMeshData(SharedMeshData::Create(GetMemoryLabel())), m_MeshBuffers(MeshBuffers::Create(GetMemoryLabel()))
{
    // One sub-mesh exists from the start, so index 0 is valid before any geometry is set.
    m_SharedMeshData->m_SubMeshes.push_back(SubMesh());
}

// PrepareForDestruction leaves both pointers null and the id 0, so after it these checks release
// nothing a second time.
Mesh::~Mesh()
{
    // A mesh destroyed without its preparation still lets go of its shares.
    if (m_SharedMeshData != nullptr)
        m_SharedMeshData->Release();
    if (m_MeshBuffers != nullptr)
        m_MeshBuffers->Release();
    if (m_MeshId != 0)
        ReleaseMeshID(m_MeshId);
}

Mesh* Mesh::InternalCreate()
{
    Mesh* mesh = CreateObjectFromCode<Mesh>(kMemBaseObject);
    mesh->Reset();
    mesh->AwakeAfterLoad(kAwakeCreatedFromCode);
    return mesh;
}

// The caller owns the added reference and must release it. While it is held the count is above 1,
// so the next Unshare copies the geometry.
SharedMeshData* Mesh::AcquireSharedMeshData()
{
    m_SharedMeshData->AddRef();
    return m_SharedMeshData;
}

void Mesh::Unshare()
{
    if (m_SharedMeshData->GetRefCount() == 1)
        return;
    // The copy is made before the old block is released, since the release may free its source.
    // References taken into the old block do not follow and must be fetched again.
    SharedMeshData* copy = SharedMeshData::CreateCopy(*m_SharedMeshData);
    m_SharedMeshData->Release();
    m_SharedMeshData = copy;
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    // A user may leave the list while it handles the message.
    SafeIterator<ListNode<Object>> it(m_ObjectUsers);
    while (it.Next())
    {
        MessageData data = MessageData::Pointer(TypeOf<Mesh>(), this);
        if (Object* user = it->GetData())
            DeliverMessageToObject(*user, message, data);
    }
}

// Users are told first, while the geometry and buffers can still be read; only then are resources
// given up.
void Mesh::PrepareForDestruction()
{
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    m_ObjectUsers.clear();

    {
        SafeIterator<MeshIntermediateUser> it(m_IntermediateUsers);
        while (it.Next())
            it->OnMeshDestroyed(*this);
    }
    m_IntermediateUsers.clear();

    // Both calls hand the mesh itself to services, so they must run before the data pointers
    // become null.
    ReleaseCollisionMeshes();
    ReleaseGpuResources();
    m_SharedMeshData->Release();
    m_SharedMeshData = nullptr;
    m_MeshBuffers->Release();
    m_MeshBuffers = nullptr;
    if (m_MeshId != 0)
        ReleaseMeshID(m_MeshId);
    m_MeshId = 0;
}

void Mesh::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // A streamed mesh only starts its request here and skips the collision builds below.
    if (!m_StreamData.path.empty())
    {
        if (const auto start = GetMeshStreamedUploadServices().start)
            m_AsyncUploadRequest = start(*this);
        return;
    }
    // Building now fills the cached pointer, so a later request returns it without building unless
    // the geometry has gone stale.
    if (m_MeshUsageFlags & kUsageBuildTriangleCollision)
        GetCollisionTriangleMesh();
    if (m_MeshUsageFlags & kUsageBuildConvexCollision)
        GetCollisionConvexMesh();
}

void Mesh::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (!m_StreamData.path.empty())
    {
        if (m_AsyncUploadRequest != nullptr && GetMeshStreamedUploadServices().finish != nullptr)
        {
            GetMeshStreamedUploadServices().finish(*this, m_AsyncUploadRequest);
            // Cleared so that another awake does not finish the same request twice.
            m_AsyncUploadRequest = nullptr;
        }
    }
    else
    {
        PrepareLoadedData();
    }
    // An id already held survives repeated awakes.
    if (m_MeshId == 0)
        m_MeshId = AcquireMeshID();
}

// The order matters: derived skin data is dropped first, formats are adapted before the upload
// reads them, and CPU bytes go only after the upload.
void Mesh::PrepareLoadedData()
{
    m_CachedBonesAABB.clear_dealloc();
    if (!m_SharedMeshData->m_OneBoneWeights.empty() || !m_SharedMeshData->m_TwoBoneWeights.empty())
    {
        Unshare();
        m_SharedMeshData->ClearSkinCaches();
    }
    m_MaxBoneIndex = -1;
    ReleaseSkinBuffers();

    AdaptFormatsToDevice();
    if (m_DirtyFlags != 0 && GetMeshGpuServices().upload != nullptr)
        GetMeshGpuServices().upload(*this);

    // A mesh with bone indices keeps its CPU copy even when not readable, because
    // GetBoneInfluences reads the vertex block.
    if (m_IsReadable || HasBoneIndices())
        return;
    // Other holders of the block keep their bytes; only this mesh's private copy is emptied.
    Unshare();
    if (!m_KeepVertices)
        m_SharedMeshData->m_VertexData.Deallocate();
    if (!m_KeepIndices)
        m_SharedMeshData->m_IndexBuffer.clear_dealloc();
}

void Mesh::AdaptFormatsToDevice()
{
    const VertexData& vertexData = m_SharedMeshData->m_VertexData;
    // A layout without a block has nothing to convert, and its bytes, when
    // they come, are in the stored formats.
    if (vertexData.GetData() == nullptr)
        return;
    VertexChannelFormats formats{};
    uint32_t changed = 0;
    AdaptVertexFormatsToDevice(GetGraphicsCaps(), vertexData, formats, changed);
    if (changed == 0)
        return;
    Unshare();
    // Fetched again because Unshare may have replaced the block that vertexData refers to. The
    // vertex count stays the same.
    VertexData& data = m_SharedMeshData->m_VertexData;
    data.Resize(data.GetVertexCount(), changed, 0, GetStreamLayout(data.GetChannelMask()), formats);
}

void Mesh::ReleaseGpuResources()
{
    if (GetMeshGpuServices().releaseGpuResources != nullptr)
        GetMeshGpuServices().releaseGpuResources(*this);
    // With the buffers gone, both kinds of data count as dirty, so the next upload rebuilds them.
    m_DirtyFlags |= kDirtyVertexData | kDirtyIndexData;
}

void Mesh::ReleaseSkinBuffers()
{
    if (GetMeshGpuServices().releaseSkinBuffers != nullptr)
        GetMeshGpuServices().releaseSkinBuffers(*this);
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t total = 0;
    for (const SubMesh& subMesh : m_SharedMeshData->m_SubMeshes)
    {
        const uint32_t n = subMesh.indexCount;
        switch (subMesh.topology)
        {
        // Incomplete primitives are not counted: 7 indices give 2 triangles.
        case kPrimitiveTriangles: total += n / 3; break;
        // The check keeps the unsigned subtraction from wrapping: 5 indices give 3 triangles, 1
        // gives 0.
        case kPrimitiveTriangleStrip: total += n >= 2 ? n - 2 : 0; break;
        // Clearing the low bit drops a partial quad: 10 indices give 5, then 4 triangles, from two
        // whole quads.
        case kPrimitiveQuads: total += (n / 2) & ~1u; break;
        case kPrimitiveLines: total += n / 2; break;
        case kPrimitiveLineStrip: total += n >= 1 ? n - 1 : 0; break;
        case kPrimitivePoints: total += n; break;
        default: break;
        }
    }
    return total;
}

float Mesh::GetMeshMetric(int uvSetIndex) const
{
    if (uvSetIndex == 0 || uvSetIndex == 1)
        return m_MeshMetrics[uvSetIndex];
    ErrorStringObject(Format("Invalid uvSetIndex %d for GetMeshMetric on %s", uvSetIndex, GetName()).c_str(), GetInstanceID());
    // The same value the metrics start with, so a bad index acts like a metric that was not set.
    return 1.0f;
}

bool Mesh::HasBoneIndices() const
{
    return GetChannelDimension(m_SharedMeshData->m_VertexData.GetChannel(kVertexChannelBlendIndices)) != 0;
}

// A collision mesh built before the positions or indices changed is let go
// (both kinds), so that the request builds from the geometry the mesh holds
// now.
void* Mesh::GetCollisionTriangleMesh()
{
    if (m_CollisionMesh.stale)
        ReleaseCollisionMeshes();
    // Built on first request and then kept. A null result is not remembered as a failure, so the
    // next request tries again.
    if (m_CollisionMesh.triangleMesh == nullptr && GetMeshCollisionServices().build != nullptr)
        m_CollisionMesh.triangleMesh = GetMeshCollisionServices().build(*this, kMeshCollisionTriangle);
    return m_CollisionMesh.triangleMesh;
}

void* Mesh::GetCollisionConvexMesh()
{
    if (m_CollisionMesh.stale)
        ReleaseCollisionMeshes();
    if (m_CollisionMesh.convexMesh == nullptr && GetMeshCollisionServices().build != nullptr)
        m_CollisionMesh.convexMesh = GetMeshCollisionServices().build(*this, kMeshCollisionConvex);
    return m_CollisionMesh.convexMesh;
}

void Mesh::MarkCollisionStale()
{
    // With nothing built there is nothing to mark: the next request builds from the current
    // geometry anyway.
    if (m_CollisionMesh.convexMesh != nullptr || m_CollisionMesh.triangleMesh != nullptr)
        m_CollisionMesh.stale = true;
}

void Mesh::ReleaseCollisionMeshes()
{
    const bool any = m_CollisionMesh.convexMesh != nullptr || m_CollisionMesh.triangleMesh != nullptr;
    if (any && GetMeshCollisionServices().release != nullptr)
        GetMeshCollisionServices().release(*this, m_CollisionMesh.convexMesh, m_CollisionMesh.triangleMesh);
    // The whole record is reset, pointers included, so a second call finds nothing to release.
    m_CollisionMesh = MeshCollisionData();
}
