/*
 * Gives the skinned mesh tests a graphics device backed by host memory and a fixture that builds
 * small skinned figures. The fixture installs the device for each test, so buffers made by the
 * renderers are plain byte vectors that a test can read after waiting for skinning. Figures get
 * their mesh from the bones' rest pose, which makes the expected matrices easy to derive.
 * Tear-down first waits for outstanding geometry jobs, then destroys objects, and removes the
 * device last, since objects may still hold buffers from it.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/Tests/MeshRendererTestSupport.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"

// A device whose buffers are host memory of exactly their size: writes map
// straight into it, so a test reads what skinning wrote and AddressSanitizer
// sees any access past a buffer. Made for one thread at a time.
class HostBufferGfxDevice : public NullGfxDevice
{
public:
    class HostBuffer : public GfxBuffer
    {
    public:
        explicit HostBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc), bytes(static_cast<size_t>(desc.size)) {}
        std::vector<uint8_t> bytes;
    };

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        created.fetch_add(1);
        return new HostBuffer(desc);
    }
    // The cast relies on each buffer having come from CreateBuffer. The counter goes up with each
    // call, so a test can compare it with the created count to find buffers that were not given
    // back.
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        deleted.fetch_add(1);
        delete static_cast<HostBuffer*>(buffer);
    }
    // The size argument is ignored and the whole buffer is copied, so the data must hold at least
    // as many bytes as the buffer was created with. Null data leaves the contents as they are.
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        HostBuffer& host = *static_cast<HostBuffer*>(buffer);
        if (data != nullptr)
            std::memcpy(host.bytes.data(), data, host.bytes.size());
    }
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t) override
    {
        return static_cast<HostBuffer*>(buffer)->bytes.data() + offset;
    }
    // Nothing to flush: BeginBufferWrite handed out a pointer into the vector itself, so the bytes
    // are already in place.
    void EndBufferWrite(GfxBuffer*, uint64_t) override {}

    // Stands for a threaded client: skinning goes through geometry jobs.
    void SetClient(bool client) { m_IsClient = client; }

    // Transform-feedback skinning as a device offers it when
    // offersGpuSkinning is set: pose buffers keep the last uploaded bones,
    // requests are written down (not run).
    struct SkinRequest
    {
        // The streams are copied, so a request can be inspected after the caller's array is gone.
        // The pose and buffer pointers are only borrowed and are valid just as long as their
        // owners keep them.
        std::vector<SkinInputStream> inputs;
        GPUSkinPoseBuffer* pose;
        GfxBuffer* source;
        uint32_t firstVertex, bonesPerVertex;
        GfxBuffer* destination;
        uint32_t flags;
        bool runNow;
    };
    class HostPoseBuffer : public GPUSkinPoseBuffer
    {
    public:
        std::vector<Matrix4x4f> bones;
    };
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override { return offersGpuSkinning ? new HostPoseBuffer() : nullptr; }
    void UpdateSkinBonePoses(GPUSkinPoseBuffer* buffer, SkinPoseData* poseData) override
    {
        // The fence comes first because a job may still be filling the bones. The matrices are
        // then copied out before Release, after which the pose data must not be touched.
        SyncFence(poseData->fence);
        static_cast<HostPoseBuffer*>(buffer)->bones.assign(poseData->bones.begin(), poseData->bones.end());
        poseData->Release();
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override { delete buffer; }
    void SkinWithTransformFeedback(const SkinInputStream* streams, uint32_t streamCount, GPUSkinPoseBuffer* pose, GfxBuffer* source,
                                   uint32_t firstVertex, uint32_t bonesPerVertex, GfxBuffer* destination, uint32_t flags, bool runNow) override
    {
        skinRequests.push_back(SkinRequest{std::vector<SkinInputStream>(streams, streams + streamCount), pose, source, firstVertex, bonesPerVertex,
                                           destination, flags, runNow});
    }
    bool offersGpuSkinning = false;
    std::vector<SkinRequest> skinRequests;

    // The result refers to the buffer's live storage: later writes show through it, and it dangles
    // once the buffer is deleted.
    static const std::vector<uint8_t>& BytesOf(const GfxBuffer* buffer) { return static_cast<const HostBuffer*>(buffer)->bytes; }

    std::atomic<int> created{0};
    std::atomic<int> deleted{0};
};

// Meshes, renderers and the skinned mesh renderer with its manager,
// registered and initialised once per process.
inline void EnsureSkinnedMeshClassesForTests()
{
    // A function-local static runs its initialiser once, even with several callers. Inside, the
    // classes are registered before the type registry is initialised, and the message table is
    // built last, when the classes are known.
    static const bool registered = []
    {
        EnsureMeshRendererClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(SkinnedMeshRenderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(QualitySettings, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(PlayerSettings, "Core");
        InitializeTypeRegistry();
        SkinnedMeshRenderer::InitializeClass();
        GetMessageHandler().BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// A test-built figure: a root game object carrying the renderer and a chain
// (or tree) of bone game objects under it, a mesh with some vertices bound to
// each bone, and bind poses of the rest pose.
struct SkinnedFigure
{
    // The pointers are borrowed. The fixture destroys the game objects at tear-down, so a figure
    // must not be used after its test.
    GameObject* root = nullptr;
    std::vector<GameObject*> bones;
    SkinnedMeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
};

class SkinnedMeshTest : public MeshRendererTest
{
protected:
    void SetUp() override
    {
        EnsureSkinnedMeshClassesForTests();
        SetGfxDevice(&device);
        InstallMeshGpuUpload();
    }
    void TearDown() override
    {
        // Jobs may still be writing into device buffers, so they have to finish before the objects
        // that own those buffers go.
        GetGfxDevice().WaitAllGeometryJobs(GetGeometryJobTable().TakeJobCount());
        // Tests re-parent the objects they made: each goes once, by id.
        std::vector<InstanceID> ids;
        for (GameObject* gameObject : m_GameObjects)
            ids.push_back(gameObject->GetInstanceID());
        // The ids replace the pointers from here on. Destroying a parent takes its children along,
        // so a stored child pointer could dangle, while the lookup by id just finds nothing and
        // skips it.
        m_GameObjects.clear();
        for (InstanceID id : ids)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DestroyObjectChecked(object);
        MeshRendererTest::TearDown();
        UninstallMeshGpuUpload();
        SetGfxDevice(nullptr);
    }

    // Parent index -1: under the figure's root. Bone i at local position
    // offsets[i] (default one unit up).
    SkinnedFigure MakeFigure(const std::vector<int>& parents, int verticesPerBone = 3, int bonesPerVertex = 2, bool normals = true,
                             bool tangents = true, const char* name = "Figure")
    {
        SkinnedFigure figure;
        figure.root = &NewGameObject(name);
        for (size_t i = 0; i < parents.size(); ++i)
        {
            // A parent must come earlier in the list than its child, since its bone is looked up
            // while the list is still growing. With {-1, 0}, bone 0 hangs under the root and bone
            // 1 under bone 0.
            GameObject& parent = parents[i] < 0 ? *figure.root : *figure.bones[static_cast<size_t>(parents[i])];
            GameObject& bone = MakeTestChild(parent, "Bone");
            // The sideways step repeats every three bones: bones 0 to 4 get x = 0, 0.25, 0.5, 0
            // and 0.25.
            bone.GetTransform().SetLocalPosition(Vector3f(0.25f * static_cast<float>(i % 3), 1.0f, 0.0f));
            figure.bones.push_back(&bone);
        }
        figure.mesh = &NewMesh(name);
        // The bind poses are taken from where the bones stand now, so this must run before a test
        // poses the figure.
        FillFigureMesh(figure, verticesPerBone, bonesPerVertex, normals, tangents);
        figure.renderer = &Add<SkinnedMeshRenderer>(*figure.root);
        std::vector<PPtr<Transform>> bonePointers;
        for (GameObject* bone : figure.bones)
            bonePointers.push_back(PPtr<Transform>(&bone->GetTransform()));
        figure.renderer->SetBones(bonePointers.data(), bonePointers.size());
        figure.renderer->SetMesh(figure.mesh);
        return figure;
    }

    // Vertices spread around each bone's rest position; the first influence
    // is the vertex's own bone, the others its neighbours, weights falling.
    static void FillFigureMesh(SkinnedFigure& figure, int verticesPerBone, int bonesPerVertex, bool normals, bool tangents)
    {
        Mesh& mesh = *figure.mesh;
        const size_t boneCount = figure.bones.size();
        const uint32_t count = static_cast<uint32_t>(boneCount) * static_cast<uint32_t>(verticesPerBone);
        std::vector<Vector3f> positions;
        std::vector<Vector3f> normalArray;
        std::vector<Vector4f> tangentArray;
        std::vector<BoneWeights4> weights;
        std::vector<Matrix4x4f> bindPoses;
        for (size_t b = 0; b < boneCount; ++b)
        {
            const Matrix4x4f world = figure.bones[b]->GetTransform().GetLocalToWorldMatrix();
            Matrix4x4f bind;
            // The bind pose undoes the bone's rest matrix, so bone times bind pose is the identity
            // until the bone moves.
            Matrix4x4f::InvertFull(world, bind);
            bindPoses.push_back(bind);
            for (int k = 0; k < verticesPerBone; ++k)
            {
                const float t = static_cast<float>(k) / static_cast<float>(verticesPerBone);
                positions.push_back(world.MultiplyPoint3(Vector3f(0.3f * t, 0.5f * t, 0.1f + 0.2f * t)));
                normalArray.push_back(Normalize(Vector3f(1.0f - t, t, 0.5f)));
                tangentArray.push_back(Vector4f(0, 1.0f - t, t, k % 2 == 0 ? 1.0f : -1.0f));
                BoneWeights4 w{};
                // The shares in use are scaled to add up to one: with two influences the sum is
                // 0.8 and the weights are 0.6875 and 0.3125. More than four influences would read
                // past the array.
                const float shares[4] = {0.55f, 0.25f, 0.15f, 0.05f};
                float sum = 0.0f;
                for (int i = 0; i < bonesPerVertex; ++i)
                    sum += shares[i];
                for (int i = 0; i < 4; ++i)
                {
                    // The modulo keeps even the zero-weight slots on real bones: bone 1 of 2 gives
                    // indices 1, 0, 1, 0.
                    w.boneIndex[i] = static_cast<int32_t>((b + static_cast<size_t>(i)) % boneCount);
                    w.weight[i] = i < bonesPerVertex ? shares[i] / sum : 0.0f;
                }
                weights.push_back(w);
            }
        }
        mesh.SetVertices(positions.data(), count);
        if (normals)
            mesh.SetNormals(normalArray.data(), count);
        if (tangents)
            mesh.SetTangents(tangentArray.data(), count);
        mesh.SetBoneWeights(weights.data(), count);
        mesh.SetBindPoses(bindPoses.data(), static_cast<uint32_t>(bindPoses.size()));
        std::vector<uint32_t> indices;
        // Vertices left over after the last full triangle are not indexed: of 8 vertices, 6 are
        // used. Adding 2 to v, rather than taking it from count, avoids unsigned wrap-around on an
        // empty mesh.
        for (uint32_t v = 0; v + 2 < count; v += 3)
            for (uint32_t k = 0; k < 3; ++k)
                indices.push_back(v + k);
        mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, true, 0);
    }

    static SkinnedMeshRendererManager& Manager() { return *GetSkinnedMeshRendererManager(); }
    // The frame number is set first because the update reads it as its context. Passing the same
    // number twice runs the update again within one frame.
    static void UpdateFrame(uint32_t frame)
    {
        GetRendererTypeUpdates().SetContextValue(frame);
        GetRendererTypeUpdates().RunPreUpdateCallbacks(nullptr);
        GetRendererTypeUpdates().UpdateAll(nullptr);
    }
    // Skins the renderer now and waits for the device's job.
    static const std::vector<uint8_t>& SkinAndRead(SkinnedMeshRenderer& renderer)
    {
        EXPECT_TRUE(renderer.SkinNow());
        renderer.WaitForSkinning();
        return HostBufferGfxDevice::BytesOf(renderer.GetSkinnedVertexBuffer());
    }
    static void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance = 1e-5f)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], tolerance) << "element " << i;
    }

    // Members are built in this order and destroyed in reverse, so the environment outlives the
    // device.
    ScopedGfxDeviceEnvironment environment;
    HostBufferGfxDevice device;
};
