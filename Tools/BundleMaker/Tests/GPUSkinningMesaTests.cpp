/*
 * Compares skinning by transform feedback with skinning on the CPU, float by float. The fixture
 * starts a device session, builds a chain of bones with a skinned renderer, and makes meshes bound
 * to those bones; CpuReference then gives the expected vertices in host memory and ReadBack
 * fetches what a device buffer holds. The first test runs the renderer's own skinning both ways
 * for each layout and bone count. The second goes in through the render node and checks which
 * buffer a draw would read. A mesh, a pose and a quality have to be set before the reference is
 * computed, since it uses the renderer's current state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinPoseJob.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// A posed figure made in the test, skinned by the OpenGL ES device's
// transform feedback on Mesa's software driver and on the CPU into the same
// kind of buffer: the two give the same vertices for every layout the device
// skins and every bones-per-vertex count, the "gpuSkinning" setting picks the
// way, and the renderer's draw reads the skinned buffer.
namespace
{
// The hierarchy under m_Root, the meshes, the settings object and the render target all belong to
// the fixture. A test calls MakeFigure first, as MakeMesh and Pose work on the bones it collects.
class GPUSkinningMesaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_HaveMesaContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }

    void SetUp() override
    {
        if (!s_HaveMesaContext)
            GTEST_SKIP() << "no EGL display";
        InitializeBundleMaker(&RegisterBundleMakerTestClasses);
        // Runs once per process, unlike the SkinnedMeshRenderer call below, which is repeated for
        // each test because TearDown cleans that class up again.
        static const bool hooked = []
        {
            Renderer::InitializeClass();
            MeshRenderer::InitializeClass();
            MeshFilter::InitializeClass();
            GetMessageHandler().BuildSupportTable();
            return true;
        }();
        (void)hooked;
        SkinnedMeshRenderer::InitializeClass();
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        ASSERT_TRUE(m_Session.Start());
        m_Device = m_Session.device;
        // Draws need a complete framebuffer even with rasterization off; the
        // surfaceless context has no back buffer.
        m_Target = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = m_Target;
        binding.colorCount = 1;
        m_Device->SetRenderTargets(binding);
        InstallMeshGpuUpload();
        // Creating the object is enough to make it the current player settings, which the
        // assertion below confirms; SetGpuSkinning relies on writing to the object the renderer
        // consults.
        m_Settings = CreateObjectFromCode<PlayerSettings>();
        ASSERT_EQ(GetPlayerSettings(), m_Settings);
        m_Started = true;
    }
    void TearDown() override
    {
        // gtest calls TearDown even after a skipped or failed SetUp, when the device and the
        // target may not exist.
        if (!m_Started)
            return;
        // Takes the bones and the renderer along with the root, so the pointers in m_Bones and
        // m_Renderer are dead from here on. The meshes follow once nothing draws them.
        if (m_Root != nullptr)
            DestroyObjectImmediate(m_Root);
        for (Mesh* mesh : m_Meshes)
            Object::DeleteInstance(mesh);
        Object::DeleteInstance(m_Settings);
        // Needs the GL functions of a running device, so it has to come before the session stops.
        ReleaseTransformFeedbackSkinning(m_Device->GetApi());
        m_Device->DestroyRenderSurface(m_Target);
        UninstallMeshGpuUpload();
        m_Session.Stop();
        SkinnedMeshRenderer::CleanupClass();
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    void SetGpuSkinning(bool enabled)
    {
        // The flag goes in through the settings' reading of stored data, as a record with one
        // named field. The assertion proves that the name was matched, since a wrong name would
        // leave the old value.
        StoredSettings<OneField<bool>> stored;
        stored.fields.name = "gpuSkinning";
        stored.fields.value = enabled;
        SafeReadStoredInto(stored, *m_Settings);
        ASSERT_EQ(m_Settings->GetGpuSkinning(), enabled);
    }

    // A chain of three bones under the root, the root carrying the renderer.
    void MakeFigure()
    {
        m_Root = &MakeTestGameObject("Figure");
        GameObject* parent = m_Root;
        // Each bone becomes the parent of the next, so a turn of the first moves all three. The
        // local offsets are (0, 1, 0.1), (0.2, 1, 0.1) and (0.4, 1, 0.1), which puts the last bone
        // at (0.6, 3, 0.3) from the root while nothing is turned.
        for (int i = 0; i < 3; ++i)
        {
            GameObject& bone = MakeTestChild(*parent, "Bone");
            bone.GetTransform().SetLocalPosition(Vector3f(0.2f * static_cast<float>(i), 1.0f, 0.1f));
            m_Bones.push_back(&bone.GetTransform());
            parent = &bone;
        }
        m_Renderer = &AddTestComponent<SkinnedMeshRenderer>(*m_Root);
        std::vector<PPtr<Transform>> bones(m_Bones.begin(), m_Bones.end());
        m_Renderer->SetBones(bones.data(), bones.size());
        m_Renderer->SetMaterialCount(0);
    }

    // Four vertices per bone around its rest position, four influences each
    // (the vertex's own bone first, weights falling), bind poses of the rest.
    Mesh& MakeMesh(bool normals, bool tangents)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->SetName("Figure");
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> positions, normalArray;
        std::vector<Vector4f> tangentArray;
        std::vector<BoneWeights4> weights;
        std::vector<Matrix4x4f> bindPoses;
        for (size_t b = 0; b < m_Bones.size(); ++b)
        {
            // The bind pose is the inverse of where the bone stands at the time of this call, so
            // the state of the bones when a mesh is made becomes part of that mesh.
            const Matrix4x4f world = m_Bones[b]->GetLocalToWorldMatrix();
            Matrix4x4f bind;
            Matrix4x4f::InvertFull(world, bind);
            bindPoses.push_back(bind);
            for (int k = 0; k < 4; ++k)
            {
                const float t = static_cast<float>(k) / 4.0f;
                positions.push_back(world.MultiplyPoint3(Vector3f(0.3f * t - 0.1f, 0.5f * t, 0.1f + 0.2f * t)));
                normalArray.push_back(Normalize(Vector3f(1.0f - t, t, 0.5f)));
                tangentArray.push_back(Vector4f(0.0f, 1.0f - t, t, k % 2 == 0 ? 1.0f : -1.0f));
                const float shares[4] = {0.4f, 0.3f, 0.2f, 0.1f};
                BoneWeights4 w{};
                for (int i = 0; i < 4; ++i)
                {
                    // The index wraps around the three bones. For b = 1 the influences are bones
                    // 1, 2, 0 and 1 again, so a bone may appear twice and its own share is then
                    // 0.4 + 0.1. The weights add up to 1 and fall, so the first one or two are
                    // also the heaviest.
                    w.boneIndex[i] = static_cast<int32_t>((b + static_cast<size_t>(i)) % m_Bones.size());
                    w.weight[i] = shares[i];
                }
                weights.push_back(w);
            }
        }
        // Three bones with four vertices each give 12.
        const uint32_t count = static_cast<uint32_t>(positions.size());
        mesh->SetVertices(positions.data(), count);
        // Left-out channels are absent from the vertex data, and that is what changes the stride
        // between the layouts.
        if (normals)
            mesh->SetNormals(normalArray.data(), count);
        if (tangents)
            mesh->SetTangents(tangentArray.data(), count);
        mesh->SetBoneWeights(weights.data(), count);
        mesh->SetBindPoses(bindPoses.data(), static_cast<uint32_t>(bindPoses.size()));
        std::vector<uint32_t> indices;
        // Overlapping triples over the vertices: 12 vertices give 10 triangles and 30 indices.
        // Writing the bound as v + 2 < count keeps the unsigned arithmetic from going below zero.
        for (uint32_t v = 0; v + 2 < count; ++v)
            indices.insert(indices.end(), {v, v + 1, v + 2});
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, true, 0);
        return *mesh;
    }

    void Pose()
    {
        // These are absolute local values and not steps added to the present ones, so calling this
        // again leads to the same pose.
        m_Bones[0]->SetLocalRotation(EulerToQuaternion(Vector3f(0.3f, -0.2f, 0.5f), kOrderDefault));
        m_Bones[1]->SetLocalRotation(EulerToQuaternion(Vector3f(-0.7f, 0.4f, 0.1f), kOrderDefault));
        m_Bones[2]->SetLocalRotation(EulerToQuaternion(Vector3f(0.2f, 0.9f, -0.3f), kOrderDefault));
        // Stretching one axis only makes the matrix more than a rotation, which also puts the
        // handling of normals and tangents to use.
        m_Bones[2]->SetLocalScale(Vector3f(1.0f, 1.5f, 1.0f));
    }

    // The renderer's mesh skinned on the CPU into host memory.
    std::vector<float> CpuReference()
    {
        // The job is prepared from the renderer's present mesh, quality and bones, so any change
        // to these makes an earlier result out of date.
        SkinPoseJob* job = SkinnedMeshRenderer::PrepareSkinJob(*m_Renderer, nullptr);
        EXPECT_NE(job, nullptr);
        if (job == nullptr)
            return {};
        // The count is widened before the multiplication. Twelve vertices of 40 bytes give 480
        // bytes, or 120 floats.
        std::vector<float> out(size_t{job->vertexCount} * job->vertexStride / sizeof(float));
        // The job writes to the vector's own memory, so the vector must not be resized before the
        // deformation is done.
        job->outputVertices = out.data();
        DeformSkinnedMesh(*job);
        SkinPoseJob::Release(job);
        return out;
    }

    static std::vector<float> ReadBack(GfxBuffer* buffer)
    {
        EXPECT_NE(buffer, nullptr);
        if (buffer == nullptr)
            return {};
        const uint64_t size = buffer->GetBufferSize();
        // The odd fill value makes floats that were never copied stand out and fail the
        // comparison, where zeros could pass for real data.
        std::vector<float> values(static_cast<size_t>(size / sizeof(float)), -12345.0f);
        // The cast holds because every buffer passed in comes from this fixture's OpenGL ES
        // device.
        DataBufferGLES* data = static_cast<BufferGLES*>(buffer)->GetDataBuffer();
        EXPECT_NE(data, nullptr);
        if (data == nullptr)
            return values;
        // The mapped pointer is good only until Unmap, so the bytes are copied out first.
        if (const void* mapped = data->Map(0, size, GL_MAP_READ_BIT))
            std::memcpy(values.data(), mapped, static_cast<size_t>(size));
        data->Unmap();
        return values;
    }

    static void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance)
    {
        // Equal sizes come first, because the loop indexes both vectors by the expected length.
        // The loop stops at the first float that is off; at 40 bytes per vertex, float 13 belongs
        // to vertex 1.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(actual[i], expected[i], tolerance) << "float " << i;
    }

    static inline bool s_HaveMesaContext = false;
    MesaGLESDeviceSession m_Session;
    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceBase* m_Target = nullptr;
    PlayerSettings* m_Settings = nullptr;
    GameObject* m_Root = nullptr;
    std::vector<Transform*> m_Bones;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    std::vector<Mesh*> m_Meshes;
    bool m_Started = false;
};

// Each round computes one CPU result and holds both ways of skinning against it, so a difference
// points to the way and not to the pose.
TEST_F(GPUSkinningMesaTest, TransformFeedbackSkinsLikeTheCpuForEveryLayoutAndBoneCount)
{
    if (Stopped())
        return;
    ASSERT_NE(GetGraphicsCaps().gpuSkinningCaps & kGpuSkinningCapsTransformFeedback, 0u) << "the device offers transform feedback";
    MakeFigure();
    struct Layout
    {
        bool normals;
        bool tangents;
        uint32_t stride;
    };
    // A position takes 12 bytes, a normal 12 and a tangent 16, which gives 12, 24, 40 and 28.
    const Layout layouts[] = {{false, false, 12}, {true, false, 24}, {true, true, 40}, {false, true, 28}};
    GLESConsoleCapture console;
    for (const Layout& layout : layouts)
    {
        Mesh& mesh = MakeMesh(layout.normals, layout.tangents);
        m_Renderer->SetMesh(&mesh);
        Pose();
        // Makes sure that the mesh really has the layout under test before anything is compared.
        ASSERT_EQ(mesh.GetVertexData().GetStream(0).stride, layout.stride);
        for (int bones : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << "stride " << layout.stride << ", " << bones << " bones");
            // Set before the reference, so that the CPU result and both skinned buffers use the
            // same number of influences.
            m_Renderer->SetQuality(bones);
            const std::vector<float> expected = CpuReference();

            SetGpuSkinning(true);
            EXPECT_TRUE(m_Renderer->IsGPUSkinningEnabled());
            EXPECT_TRUE(m_Renderer->CanSkinOnGPU());
            ASSERT_TRUE(m_Renderer->SkinNow());
            ASSERT_NE(m_Renderer->GetSkinnedVertexBuffer(), nullptr);
            EXPECT_EQ(m_Renderer->GetSkinnedVertexBuffer()->GetDesc().usage, 3u) << "made for the GPU";
            // Skinning requests can wait in a queue; a count of zero shows that this one was
            // carried out before the buffer is read.
            EXPECT_EQ(GetQueuedTransformFeedbackSkinningCount(), 0u) << "the last request ran";
            // A small tolerance is needed because the shader's arithmetic need not round as the
            // CPU's does.
            ExpectNear(ReadBack(m_Renderer->GetSkinnedVertexBuffer()), expected, 1e-4f);

            // With the setting off the same renderer is skinned on the CPU
            // into a buffer made for CPU writes.
            SetGpuSkinning(false);
            EXPECT_FALSE(m_Renderer->IsGPUSkinningEnabled());
            ASSERT_TRUE(m_Renderer->SkinNow());
            EXPECT_EQ(m_Renderer->GetSkinnedVertexBuffer()->GetDesc().usage, 1u);
            // Exact equality is right here, as both sides come from the CPU working on the same
            // input.
            EXPECT_EQ(ReadBack(m_Renderer->GetSkinnedVertexBuffer()), expected);
        }
    }
    EXPECT_EQ(console.text, "");
    // Catches GL errors that left nothing in the console text.
    EXPECT_EQ(m_Device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GPUSkinningMesaTest, TheDrawReadsTheVerticesTransformFeedbackWrote)
{
    if (Stopped())
        return;
    MakeFigure();
    Mesh& mesh = MakeMesh(true, true);
    m_Renderer->SetMesh(&mesh);
    Pose();
    // Mesh, pose and quality are final from here on, so the reference stays valid for the node
    // filled below.
    m_Renderer->SetQuality(4);
    const std::vector<float> expected = CpuReference();
    SetGpuSkinning(true);

    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodes().resize_uninitialized(1);
    PagedBuffer pages(queue.GetPageAllocator());
    const RenderNodeFillContext context{0.0f, 0, &pages};
    // SkinNow is not called in this test: filling the node is what has to get the vertices
    // skinned. The all-ones index would mean that no node was made.
    const uint32_t index = m_Renderer->FillRenderNode(queue, context);
    ASSERT_NE(index, 0xFFFFFFFFu);
    const MeshDrawData* record = static_cast<const MeshDrawData*>(queue.GetNode(index).typeData);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(m_Renderer->GetGPUSkinPoseBuffer(), nullptr);
    // The mesh's own stream 0 still holds the unskinned vertices, so the draw record has to name
    // the skinned buffer in its place.
    EXPECT_EQ(record->stream0Replacement, m_Renderer->GetSkinnedVertexBuffer());
    MeshVertexStreams streams;
    // Asks for position and normal only. The stride stays 40 all the same, because the tangents
    // are still in the buffer and have to be stepped over.
    ASSERT_TRUE(record->SetupVertexStreams(streams, (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal), 0, false));
    EXPECT_EQ(streams.streams[0].buffer, m_Renderer->GetSkinnedVertexBuffer());
    EXPECT_EQ(streams.streams[0].stride, 40u);
    ExpectNear(ReadBack(streams.streams[0].buffer), expected, 1e-4f);
    // Comes last, since the record read above is the node's own data.
    MeshNodeRelease(queue, index);
}
} // namespace
