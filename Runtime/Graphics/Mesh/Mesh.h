#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Mesh/MeshHooks.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/LinkedList.h"

class GfxDevice;
class Mesh;
class MessageIdentifier;
struct DrawBuffersRange;
struct MeshDrawData;
struct MeshVertexStreams;

// A user of a mesh that is not an engine object. Notified, in this order of
// the mesh's operations, when the mesh is destroyed and when its bounds change.
class MeshIntermediateUser : public ListElement
{
public:
    virtual ~MeshIntermediateUser() = default;
    virtual void OnMeshDestroyed(Mesh& mesh) = 0;
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;
};

// The engine's geometry asset. Its geometry lives in a SharedMeshData that
// draw records, uploads and the render thread may hold too; every write first
// makes it private (Unshare). Everything else (flags, bounds, blend shapes,
// bone data, GPU buffers, users) lives here. Main thread only.
class Mesh : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 43;
    // Stored version of the mesh's fields.
    static constexpr int kStoredVersion = 9;
    // A transfer flag (its bit has another meaning for components, which
    // meshes are not): store and read meshes in plain form whatever their
    // compression level.
    static constexpr TransferFlags kTransferMeshesPlain = 0x4000;

    enum DirtyFlags : uint8_t
    {
        kDirtyVertexData = 1 << 0,
        kDirtyIndexData = 1 << 1,
    };

    enum UsageFlags : int32_t
    {
        kUsageBuildConvexCollision = 1 << 3,
        kUsageBuildTriangleCollision = 1 << 4,
    };

    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool BoolClassQuery() const override { return true; }

    // A mesh made for a script (the body of "Internal_Create"): allocated under
    // "BaseObject", given a new id, reset and awoken as created from code.
    static Mesh* InternalCreate();

    // Sharing.
    SharedMeshData* AcquireSharedMeshData();
    SharedMeshData& GetSharedMeshData() { return *m_SharedMeshData; }
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedMeshData; }
    MeshBuffers& GetMeshBuffers() { return *m_MeshBuffers; }
    void Unshare();

    // Users and messages.
    List<ListNode<Object>>& GetObjectUsers() { return m_ObjectUsers; }
    List<MeshIntermediateUser>& GetIntermediateUsers() { return m_IntermediateUsers; }
    void NotifyObjectUsers(const MessageIdentifier& message);

    // Reads of the data model.
    const VertexData& GetVertexData() const { return m_SharedMeshData->m_VertexData; }
    uint32_t GetVertexCount() const { return m_SharedMeshData->m_VertexData.GetVertexCount(); }
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SharedMeshData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedMeshData->m_SubMeshes[index]; }
    int GetIndexFormat() const { return m_SharedMeshData->m_IndexFormat; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    // One inverse bind matrix per bone; the bone bounds follow them.
    void SetBindPoses(const Matrix4x4f* poses, uint32_t count);
    void SetBoneNameHashes(const uint32_t* hashes, uint32_t count);
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    const dynamic_array<uint8_t>& GetIndexBuffer() const { return m_SharedMeshData->m_IndexBuffer; }
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_SharedMeshData->m_BindPose; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    uint8_t GetDirtyFlags() const { return m_DirtyFlags; }
    void ClearDirtyFlags(uint8_t flags) { m_DirtyFlags = static_cast<uint8_t>(m_DirtyFlags & ~flags); }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    int32_t GetMaxBoneIndex() const { return m_MaxBoneIndex; }
    uint32_t GetMeshId() const { return m_MeshId; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    StreamingInfo& GetStreamData() { return m_StreamData; }
    void* GetAsyncUploadRequest() const { return m_AsyncUploadRequest; }
    MeshCollisionData& GetCollisionData() { return m_CollisionMesh; }
    GfxBuffer*& GetBlendShapeBufferSlot() { return m_BlendShapeBuffer; }
    GfxBuffer** GetSkinBufferSlots() { return m_SkinBuffers; }
    void SetMeshMetric(int uvSetIndex, float value) { m_MeshMetrics[uvSetIndex & 1] = value; }

    // Triangles, strip triangles, two per quad, lines, strip lines, points.
    uint32_t GetPrimitiveCount() const;
    float GetMeshMetric(int uvSetIndex) const;
    bool HasBoneIndices() const;
    bool HasBlendShapes() const { return !m_Shapes.channels.empty(); }

    void* GetCollisionTriangleMesh();
    void* GetCollisionConvexMesh();

    // Loading: the CPU copy adapted to the device, uploaded, and dropped for a
    // mesh that is neither readable nor skinned.
    void PrepareLoadedData();
    void AdaptFormatsToDevice();
    void ReleaseGpuResources();
    void ReleaseSkinBuffers();

    // GPU buffers and drawing (MeshGpuUpload.cpp, MeshGpuDraw.cpp). The
    // upload rebuilds the buffers whose data is dirty.
    void UploadMeshData();
    void UnshareMeshBuffers();
    void ReleaseBlendShapeBuffer();
    bool SetupVertexStreams(MeshVertexStreams& out, uint32_t requiredChannels, Mesh* additionalMesh, uint32_t flags);
    static void AcquireDrawData(MeshDrawData& out, Mesh& mesh, Mesh* additionalMesh, GfxBuffer* stream0Replacement,
                                GfxBuffer* extraStream);
    // The streams and range of one sub-mesh of a draw record (the index
    // clamped to the last); false when there is nothing to draw.
    static bool PrepareSubMeshDraw(MeshVertexStreams& outStreams, DrawBuffersRange& outRange, GfxDevice& device,
                                   const MeshDrawData& data, uint32_t requiredChannels, uint32_t subMesh, uint32_t flags);
    DrawBuffersRange GetSubMeshDrawRange(uint32_t subMesh, bool quadsAllowed) const;
    GfxBuffer* GetBlendShapeBuffer();
    // Bones per vertex 1, 2 or 4; null without bone data.
    GfxBuffer* GetSkinBuffer(int bonesPerVertex);
    // The skin array of that width (MeshBoneInfluences.cpp); null when the
    // mesh has no bone data.
    const void* GetBoneInfluences(int bonesPerVertex);

    static void InitializeClass();
    static void CleanupClass();

    // Vertex channels. Each setter copies count elements; a count other than
    // the vertex count is refused, a null array or zero count removes the
    // channel (positions resize the mesh instead).
    void SetVertices(const Vector3f* positions, uint32_t count);
    void SetNormals(const Vector3f* normals, uint32_t count);
    void SetTangents(const Vector4f* tangents, uint32_t count);
    void SetUVs(int uvSet, const float* uvs, uint32_t count, int dimension);
    void SetColors(const ColorRGBAf* colors, uint32_t count);
    void SetColors32(const ColorRGBA32* colors, uint32_t count);

    void ResizeVertices(uint32_t count, uint32_t channelMask, const VertexChannelFormats* formats = nullptr, uint32_t reformatMask = 0);
    void AddChannels(uint32_t channelMask);
    void SetChannelFormat(int channel, int format, int dimension);
    void RemoveChannels(uint32_t channelMask);
    VertexChannelOrder GetStreamLayout(uint32_t channelMask) const;

    // Reads converting from the stored formats; each writes vertex-count elements.
    void ExtractVertexArray(Vector3f* out) const;
    void ExtractColorArray32(ColorRGBA32* out) const;
    void ExtractColorArray(ColorRGBAf* out) const;
    void ExtractUvArray(int uvSet, int dimension, float* out) const;
    // Any channel converted to the format and dimension; false (nothing
    // written) without the channel or a data block.
    bool ExtractChannel(int channel, int format, int dimension, void* out) const;

    // Indices and sub-meshes.
    bool SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, int topology, bool calculateBounds, uint32_t baseVertex);
    void GetTriangles(dynamic_array<int32_t>& out, uint32_t subMesh, bool applyBaseVertex) const;
    void GetTriangles(dynamic_array<int32_t>& out) const;
    void GetIndices(dynamic_array<int32_t>& out, uint32_t subMesh, bool applyBaseVertex) const;
    void SetSubMeshCount(uint32_t count, bool recalculateBounds);
    void ResizeIndexBuffer(uint32_t indexCount);
    const void* GetSubMeshIndexData(uint32_t subMesh) const;
    void RecalculateSubMeshVertexRange(uint32_t subMesh);
    bool CheckIndicesBelow(uint32_t limit) const;

    // Bounds, bones, clearing.
    void RecalculateBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    // A box its maker knows better than the vertices do (text meshes).
    void SetLocalAABB(const AABB& box);
    void SetBoneWeights(const BoneWeights4* weights, uint32_t count);
    bool VerifyBoneIndices(int32_t boneCount);
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    void Clear(bool keepVertexLayout);

    // Index width (MeshIndexFormat.cpp): the stored indices and sub-mesh
    // ranges are rewritten at the new width; narrowing is refused with an
    // error when an index does not fit in 16 bits.
    bool SetIndexFormat(int format);

private:
    // The stored form (MeshTransfer.cpp).
    bool UsesCompressedForm(TransferFlags flags) const;
    template <class TransferFunction> void TransferGeometry(TransferFunction& transfer, bool compressed);
    void ReadGeometryConverting(SafeReader& transfer, bool compressed);
    void ReadPerChannelArrays(SafeReader& transfer);
    void CreateBakedCollision(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangle);
    // Clears, with an error, a mesh whose stored geometry would be read past
    // its arrays. Answers whether it was sound.
    bool ValidateStoredGeometry();

    // The common tail of a change: dirty bits, collision data and bone bounds
    // when positions or indices changed, then "OnDidModifyMesh".
    void NotifyChanged(uint8_t dirtyFlags, bool geometryChanged);
    void NotifyBoundsChanged();
    void MarkCollisionStale();
    void ReleaseCollisionMeshes();
    void ClearBoneCaches();
    void SetVertexChannel(int channel, const void* data, uint32_t count, uint16_t formatAndDimension, uint32_t elementSize);
    bool SetChannelData(int channel, const void* data, uint32_t count, uint16_t formatAndDimension, uint32_t elementSize);
    AABB ComputeSubMeshBounds(const SubMesh& subMesh) const;

    SharedMeshData* m_SharedMeshData;
    MeshBuffers* m_MeshBuffers;
    GfxBuffer* m_BlendShapeBuffer = nullptr;
    GfxBuffer* m_SkinBuffers[3] = {};
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_DirtyFlags = kDirtyVertexData | kDirtyIndexData;
    AABB m_LocalAABB = AABB::zero;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes{kMemMesh};
    dynamic_array<MinMaxAABB> m_CachedBonesAABB{kMemMesh};
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    MeshCollisionData m_CollisionMesh;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshId = 0;
    List<ListNode<Object>> m_ObjectUsers;
    List<MeshIntermediateUser> m_IntermediateUsers;
    void* m_AsyncUploadRequest = nullptr;
    StreamingInfo m_StreamData;
    float m_MeshMetrics[2] = {1.0f, 1.0f};
};

// The channel names of the setters' messages, by channel.
extern const char* const kMeshChannelNames[kVertexChannelCount];

// Defines RegisterClass_Mesh(module name), which the module registration adds.
void RegisterClass_Mesh(const char* moduleName);
