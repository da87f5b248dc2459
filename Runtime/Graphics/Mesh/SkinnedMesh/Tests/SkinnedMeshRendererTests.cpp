/*
 * Tests that check skinned vertex buffers against a deliberately simple reference, which blends
 * bone matrices and multiplies one vertex at a time. A typical test builds a figure, poses its
 * bones, lets the renderer skin and then compares the buffer's bytes as floats. Other tests look
 * at the skin record before it is deformed, at the requests a host-memory device recorded, or at
 * the log. The pose has to be set before the reference matrices are taken, because both sides read
 * the live transforms. Graphics caps, player settings and the device are shared with the renderer,
 * so tests that change them set them up before skinning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinPoseJob.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshModule.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"

namespace
{
class SkinnedMeshRendererTest : public SkinnedMeshTest
{
protected:
    // Two channels of one frame each on a three-vertex mesh.
    static void AddTwoBlendShapeChannels(Mesh& mesh, float secondFullWeight)
    {
        // Everything is appended, while frameIndex and the shapes' first delta are absolute, so
        // the mesh must come without blend-shape data. Channel c then uses frame c, whose single
        // delta moves vertex c by one unit along x.
        BlendShapeData& data = mesh.GetBlendShapeData();
        for (int c = 0; c < 2; ++c)
        {
            MeshBlendShapeChannel channel;
            channel.frameIndex = c;
            channel.frameCount = 1;
            data.channels.push_back(channel);
            data.shapes.push_back(MeshBlendShape{static_cast<uint32_t>(c), 1, false, false});
            data.vertices.push_back(BlendShapeVertex{static_cast<uint32_t>(c), Vector3f(1, 0, 0), Vector3f::zero, Vector3f::zero});
        }
        data.fullWeights.push_back(100.0f);
        // Full weights run parallel to the shapes. The second one is a parameter so that a test
        // can make it negative.
        data.fullWeights.push_back(secondFullWeight);
    }

    // The skin matrices the renderer should use: root space without scale x
    // bone world x bind pose.
    static std::vector<Matrix4x4f> ReferenceSkinMatrices(const SkinnedFigure& figure)
    {
        // Read from the transforms at call time: a figure posed after this call no longer matches
        // the matrices returned.
        const Matrix4x4f base = figure.root->GetTransform().GetWorldToLocalMatrixNoScale();
        std::vector<Matrix4x4f> matrices;
        for (size_t i = 0; i < figure.bones.size(); ++i)
            matrices.push_back(base * figure.bones[i]->GetTransform().GetLocalToWorldMatrix() * figure.mesh->GetBindPoses()[i]);
        return matrices;
    }

    // One vertex skinned by the plain rule: the weighted sum of its bones'
    // matrices (the first bones' weights renormalised for two, the first bone
    // alone for one), the position with w = 1, the normal and tangent xyz by
    // the 3x3 part, the tangent w copied.
    static std::vector<float> ReferenceSkin(const std::vector<Matrix4x4f>& skin, const std::vector<BoneWeights4>& weights, int bones,
                                            const float* source, uint32_t vertexCount, bool normals, bool tangents)
    {
        // Floats per vertex in the packed layout: 3 for a position, 6 with a normal, 7 with a
        // tangent and 10 with both. The source must hold nothing else, or each later vertex is
        // read from the wrong place.
        const int floats = 3 + (normals ? 3 : 0) + (tangents ? 4 : 0);
        // Starting from a copy of the source is what carries the tangent w through, since the loop
        // below never writes it.
        std::vector<float> out(source, source + size_t{vertexCount} * floats);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const BoneWeights4& w = weights[v];
            float share[4] = {w.weight[0], w.weight[1], w.weight[2], w.weight[3]};
            if (bones == 1)
                share[0] = 1.0f;
            // Two kept weights of 0.55 and 0.25 sum to 0.8 and become 0.6875 and 0.3125. Without
            // this the position would shrink towards the origin. The sum must not be zero. Four
            // weights are used as they stand.
            if (bones == 2)
            {
                const float sum = share[0] + share[1];
                share[0] /= sum;
                share[1] /= sum;
            }
            // The matrices are blended first and the vertex is multiplied once, which by linearity
            // equals the weighted sum of the separately transformed vertices. Every bone index
            // used must be below skin.size(), as nothing here checks it.
            Matrix4x4f m = Matrix4x4f::zero;
            for (int k = 0; k < bones; ++k)
                for (int e = 0; e < 16; ++e)
                    m.m_Data[e] += skin[static_cast<size_t>(w.boneIndex[k])].m_Data[e] * share[k];
            const float* in = source + size_t{v} * floats;
            float* o = out.data() + size_t{v} * floats;
            const Vector3f p = m.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            o[0] = p.x;
            o[1] = p.y;
            o[2] = p.z;
            // The tangent follows the normal if there is one, so it starts at float 6, or at float
            // 3 in a layout without normals.
            int at = 3;
            if (normals)
            {
                // Translation must not reach directions, hence the vector multiply instead of the
                // point multiply. The result is not brought back to unit length, so the renderer's
                // output is expected to be unnormalised too.
                const Vector3f n = m.MultiplyVector3(Vector3f(in[3], in[4], in[5]));
                o[3] = n.x;
                o[4] = n.y;
                o[5] = n.z;
                at = 6;
            }
            if (tangents)
            {
                const Vector3f t = m.MultiplyVector3(Vector3f(in[at], in[at + 1], in[at + 2]));
                o[at] = t.x;
                o[at + 1] = t.y;
                o[at + 2] = t.z;
            }
        }
        return out;
    }

    // The skinned buffer's bytes as floats, each within 1e-5 of the plain rule's.
    static void ExpectFloatsNear(const std::vector<uint8_t>& bytes, const std::vector<float>& expected)
    {
        // The size is checked first because the copy below takes its length from bytes and would
        // otherwise overrun values. A failed ASSERT leaves only this helper; the calling test goes
        // on.
        ASSERT_EQ(bytes.size(), expected.size() * sizeof(float));
        std::vector<float> values(expected.size());
        std::memcpy(values.data(), bytes.data(), bytes.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(values[i], expected[i], 1e-5f) << "float " << i;
    }

    // Returns four-bone weights whatever count the test skins with. ReferenceSkin does its own
    // reduction to one or two bones, so the renderer's reduced weights are checked against an
    // independent result.
    static std::vector<BoneWeights4> WeightsOf(Mesh& mesh)
    {
        const BoneWeights4* four = static_cast<const BoneWeights4*>(mesh.GetBoneInfluences(4));
        return std::vector<BoneWeights4>(four, four + mesh.GetVertexCount());
    }

    // Needs a figure of at least three bones, since bones 0, 1 and 2 are written without a check.
    // The root is moved and turned as well, so that leaving out the root-space matrix would show
    // in the result.
    static void Pose(SkinnedFigure& figure)
    {
        figure.bones[0]->GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0.3f, 0.0f, 0.7f), 0));
        figure.bones[1]->GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(-0.4f, 0.9f, 0.1f), 0));
        figure.bones[2]->GetTransform().SetLocalPosition(Vector3f(0.5f, 1.5f, -0.25f));
        figure.root->GetTransform().SetLocalPosition(Vector3f(2, 0, 1));
        figure.root->GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0, 1.1f, 0), 0));
    }
};

// The active count is the index of the last counting weight plus one, not the number of counting
// weights. With weights 0.00005 and 0.5 only the second exceeds the threshold, yet the answer is
// 2, because channel 0 lies before it.
TEST_F(SkinnedMeshRendererTest, ActiveBlendShapesEndAtTheLastWeightAboveTheThreshold)
{
    struct Case
    {
        const char* name;
        float secondFullWeight;
        float weights[2];
        uint32_t expected;
    };
    const Case cases[] = {
        {"a trailing weight below the threshold is not counted", 100.0f, {0.5f, 0.00005f}, 1},
        {"a leading weight below the threshold is counted before a later one", 100.0f, {0.00005f, 0.5f}, 2},
        {"no weight above the threshold", 100.0f, {0.0f, -0.00001f}, 0},
        {"a negative full weight makes every weight count", -100.0f, {0.5f, 0.00005f}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh figure for each case, because the helper appends channels and a reused mesh
        // would end up with four.
        SkinnedFigure figure = MakeFigure({-1, 0, 1});
        AddTwoBlendShapeChannels(*figure.mesh, c.secondFullWeight);
        figure.renderer->SetBlendShapeWeight(0, c.weights[0]);
        figure.renderer->SetBlendShapeWeight(1, c.weights[1]);
        EXPECT_EQ(figure.renderer->GetActiveBlendShapeCount(), c.expected);
    }
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsOutsideTheChannelsAreRefused)
{
    SkinnedFigure figure = MakeFigure({-1});
    BlendShapeData& data = figure.mesh->GetBlendShapeData();
    // The channels have no frames or deltas behind them. That is enough here, as the test only
    // sets and reads weights and never skins.
    data.channels.resize(3);
    LogCapture log;
    figure.renderer->SetBlendShapeWeight(5, 1.0f);
    EXPECT_EQ(log.Messages(kLogTypeError), std::vector<std::string>{"Array index (5) is out of bounds (size=3)"});
    // A refused index must leave the weight list untouched, not grow it to hold the index.
    EXPECT_TRUE(figure.renderer->GetBlendShapeWeights().empty());
    // The list is sized on the first accepted write, to all three channels and not just up to
    // index 1. The slots not written read as 0.
    figure.renderer->SetBlendShapeWeight(1, 7.0f);
    EXPECT_EQ(figure.renderer->GetBlendShapeWeights().size(), 3u) << "grown to the channel count";
    EXPECT_EQ(figure.renderer->GetBlendShapeWeight(1), 7.0f);
    EXPECT_EQ(figure.renderer->GetBlendShapeWeight(0), 0.0f);
    // Reading past the end gives 0, so callers can ask for a weight that was never stored.
    EXPECT_EQ(figure.renderer->GetBlendShapeWeight(4), 0.0f);
}

// Quality 0 on the renderer defers to the current quality level, which is set to two bones here.
// The test follows that choice from the bone count through the prepared record to the skinned
// vertices.
TEST_F(SkinnedMeshRendererTest, QualityZeroTakesTheQualityLevelsBonesWithWeightsRenormalised)
{
    QualitySettings* quality = CreateObjectFromCode<QualitySettings>();
    Keep(*quality);
    quality->Reset();
    quality->GetLevels()[static_cast<size_t>(quality->GetCurrentIndex())].blendWeights = 2;
    SkinnedFigure figure = MakeFigure({-1, 0, 1, 2}, 3, 4);
    Pose(figure);
    EXPECT_EQ(figure.renderer->GetQuality(), 0);
    // The flag decides whether the quality level is applied: the same renderer answers 4 without
    // it and 2 with it.
    EXPECT_EQ(figure.renderer->GetBonesPerVertex(false), 4);
    EXPECT_EQ(figure.renderer->GetBonesPerVertex(true), 2);
    // Prepared without an output buffer, just to look at the record. The caller owns the result
    // and has to release it.
    SkinPoseJob* job = SkinnedMeshRenderer::PrepareSkinJob(*figure.renderer, nullptr);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->bonesPerVertex, 2);
    // boneInfluences is untyped and its layout follows bonesPerVertex, so this cast holds only
    // because the count was found to be 2 just above.
    const BoneWeights2* pairs = static_cast<const BoneWeights2*>(job->boneInfluences);
    EXPECT_FLOAT_EQ(pairs[0].weight[0] + pairs[0].weight[1], 1.0f);
    // Vertex 0 keeps weights 0.55 and 0.25, which sum to 0.8, so the first becomes 0.6875.
    EXPECT_FLOAT_EQ(pairs[0].weight[0], 0.55f / 0.8f);
    SkinPoseJob::Release(job);

    const Mesh& mesh = *figure.mesh;
    // Stream 0 starts at its own offset inside the vertex data. Reading it as plain floats relies
    // on position, normal and tangent being packed floats.
    const float* source = reinterpret_cast<const float*>(mesh.GetVertexData().GetData() + mesh.GetVertexData().GetStream(0).offset);
    const std::vector<float> expected =
        ReferenceSkin(ReferenceSkinMatrices(figure), WeightsOf(*figure.mesh), 2, source, mesh.GetVertexCount(), true, true);
    ExpectFloatsNear(SkinAndRead(*figure.renderer), expected);
    Object::DeleteInstance(quality);
    m_Objects.pop_back();
}

// One index past the bind poses refuses the whole mesh instead of one vertex, since skinning it
// would read a matrix that does not exist.
TEST_F(SkinnedMeshRendererTest, BoneIndicesPastTheBindPosesAreNotSkinned)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    std::vector<BoneWeights4> weights(figure.mesh->GetVertexCount(), BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    // Index 30 against 20 bind poses. The other vertices stay on bone 0, so this vertex alone
    // causes the refusal.
    weights[1].boneIndex[0] = 30;
    figure.mesh->SetBoneWeights(weights.data(), static_cast<uint32_t>(weights.size()));
    std::vector<Matrix4x4f> bindPoses(20, Matrix4x4f::identity);
    figure.mesh->SetBindPoses(bindPoses.data(), 20);
    LogCapture log;
    EXPECT_EQ(SkinnedMeshRenderer::PrepareSkinJob(*figure.renderer, nullptr), nullptr);
    EXPECT_FALSE(figure.renderer->SkinNow());
    const std::vector<LogCapture::Entry> entries = log.Records();
    // Two attempts give two errors: one from PrepareSkinJob and one from SkinNow.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Bone weights do not match bones.");
    EXPECT_EQ(entries[0].instanceID, figure.renderer->GetInstanceID());
}

// Every bones-per-vertex count over every packed layout, against the plain
// rule. The skinned buffer is host memory of exactly the vertices' size.
TEST_F(SkinnedMeshRendererTest, CpuSkinningMatchesThePlainRuleForEveryLayoutAndBoneCount)
{
    struct Layout
    {
        const char* name;
        bool normals;
        bool tangents;
        uint32_t stride;
    };
    // Strides follow from 12 bytes for a position, 12 for a normal and 16 for a tangent, so
    // position and tangent take 12 + 16 = 28.
    const Layout layouts[] = {
        {"position", false, false, 12},
        {"position and normal", true, false, 24},
        {"position, normal and tangent", true, true, 40},
        {"position and tangent", false, true, 28},
    };
    for (const Layout& layout : layouts)
        for (int bones : {1, 2, 4})
        {
            SCOPED_TRACE(::testing::Message() << layout.name << ", " << bones << " bones");
            SkinnedFigure figure = MakeFigure({-1, 0, 1, 1}, 5, 4, layout.normals, layout.tangents);
            figure.renderer->SetQuality(bones);
            Pose(figure);
            const Mesh& mesh = *figure.mesh;
            // Guards the reference as well as the renderer: ReferenceSkin steps by its own float
            // count, for example 10 floats for 40 bytes, and would read the wrong vertices from a
            // padded stream.
            ASSERT_EQ(mesh.GetVertexData().GetStream(0).stride, layout.stride);
            const float* source = reinterpret_cast<const float*>(mesh.GetVertexData().GetData() + mesh.GetVertexData().GetStream(0).offset);
            const std::vector<float> expected = ReferenceSkin(ReferenceSkinMatrices(figure), WeightsOf(*figure.mesh), bones, source,
                                                              mesh.GetVertexCount(), layout.normals, layout.tangents);
            ExpectFloatsNear(SkinAndRead(*figure.renderer), expected);
        }
}

// With "gpuSkinning" set on a device that offers it, the renderer asks the
// device to skin its mesh in place: the inputs in the skinning shader's
// order read the mesh's stream 0 and skin buffer at their offsets (indices
// as 32-bit integers), with the renderer's pose, into its skinned buffer
// made for the GPU. The setting off, active blend shapes or a stream 0 the
// capture cannot reproduce skin on the CPU.
TEST_F(SkinnedMeshRendererTest, GpuSkinningAsksTheDeviceToSkinTheMeshStreamsInPlace)
{
    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>();
    // Held by reference, so the writes below change the caps the renderer consults. The old value
    // is kept to be put back at the end.
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t savedCaps = caps.gpuSkinningCaps;
    caps.gpuSkinningCaps = 0x1;
    device.offersGpuSkinning = true;
    // Sets the option by reading a stored one-field record into the settings, so the field's
    // stored name takes part in the test.
    const auto setGpuSkinning = [&](bool enabled)
    {
        StoredSettings<OneField<bool>> stored;
        stored.fields.name = "gpuSkinning";
        stored.fields.value = enabled;
        SafeReadStoredInto(stored, *settings);
    };
    struct Input
    {
        int stream; // 0 the mesh's stream 0, 1 its skin buffer
        uint32_t stride, offset, format;
    };
    struct Case
    {
        bool normals, tangents;
        int bones;
        uint32_t flags;
        std::vector<Input> inputs;
    };
    // Inputs come in the order position, normal, bone indices, weights, tangent, with absent
    // channels left out. In the skin buffer the weights come first: for two bones, 8 bytes of
    // weights put the indices at offset 8 of 16, and for four bones at offset 16 of 32. One bone
    // has an index but no weight, hence a single 4-byte input. The flags start at 1 and add 2 for
    // normals and 4 for tangents, so both together give 7.
    const Case cases[] = {
        {false, false, 1, 1, {{0, 12, 0, 0}, {1, 4, 0, 12}}},
        {true, false, 2, 3, {{0, 24, 0, 0}, {0, 24, 12, 0}, {1, 16, 8, 12}, {1, 16, 0, 0}}},
        {true, true, 4, 7, {{0, 40, 0, 0}, {0, 40, 12, 0}, {1, 32, 16, 12}, {1, 32, 0, 0}, {0, 40, 24, 0}}},
        {false, true, 2, 5, {{0, 28, 0, 0}, {1, 16, 8, 12}, {1, 16, 0, 0}, {0, 28, 12, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.bones << " bones, flags " << c.flags);
        SkinnedFigure figure = MakeFigure({-1, 0, 1}, 3, 4, c.normals, c.tangents);
        SkinnedMeshRenderer& renderer = *figure.renderer;
        renderer.SetQuality(c.bones);
        Pose(figure);
        setGpuSkinning(true);
        // The device outlives the loop's iterations, so requests from the previous case have to be
        // dropped before counting.
        device.skinRequests.clear();
        ASSERT_TRUE(renderer.SkinNow());
        ASSERT_EQ(device.skinRequests.size(), 1u);
        const HostBufferGfxDevice::SkinRequest& request = device.skinRequests[0];
        // Asks the mesh for its stream 0 buffer, so that the request can be compared with the very
        // buffer the mesh uses and a skinned copy of it would be noticed.
        MeshVertexStreams streams;
        ASSERT_TRUE(figure.mesh->SetupVertexStreams(streams, 1u << kVertexChannelPosition, nullptr, 0));
        GfxBuffer* const buffers[2] = {streams.streams[0].buffer, figure.mesh->GetSkinBuffer(c.bones)};
        ASSERT_EQ(request.inputs.size(), c.inputs.size());
        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            EXPECT_EQ(request.inputs[i].buffer, buffers[c.inputs[i].stream]) << "input " << i;
            EXPECT_EQ(request.inputs[i].stride, c.inputs[i].stride) << "input " << i;
            EXPECT_EQ(request.inputs[i].offset, c.inputs[i].offset) << "input " << i;
            EXPECT_EQ(request.inputs[i].format, c.inputs[i].format) << "input " << i;
        }
        EXPECT_EQ(request.source, buffers[0]);
        EXPECT_EQ(request.firstVertex, 0u);
        EXPECT_EQ(request.bonesPerVertex, static_cast<uint32_t>(c.bones));
        EXPECT_EQ(request.flags, c.flags);
        // A renderer skinned alone has no later request to wait for, so its own request starts the
        // work.
        EXPECT_TRUE(request.runNow);
        EXPECT_EQ(request.destination, renderer.GetSkinnedVertexBuffer());
        EXPECT_EQ(renderer.GetSkinnedVertexBuffer()->GetDesc().usage, 3u);
        // Has to hold before the cast below, which assumes that the pose is the buffer type made
        // by the host device.
        ASSERT_EQ(request.pose, renderer.GetGPUSkinPoseBuffer());
        const std::vector<Matrix4x4f> expected = ReferenceSkinMatrices(figure);
        const std::vector<Matrix4x4f>& uploaded = static_cast<HostBufferGfxDevice::HostPoseBuffer*>(request.pose)->bones;
        ASSERT_EQ(uploaded.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ExpectMatrixNear(uploaded[i], expected[i]);

        // The setting off: the CPU skins into a buffer made for CPU writes.
        setGpuSkinning(false);
        EXPECT_FALSE(renderer.IsGPUSkinningEnabled());
        ASSERT_TRUE(renderer.SkinNow());
        // The list was not cleared, so a count still at 1 shows that CPU skinning sent nothing to
        // the device.
        EXPECT_EQ(device.skinRequests.size(), 1u);
        // The same renderer had a buffer of usage 3 a moment ago. Changing the path therefore has
        // to change the buffer as well.
        EXPECT_EQ(renderer.GetSkinnedVertexBuffer()->GetDesc().usage, 1u);
    }

    setGpuSkinning(true);
    // A batch: one request per renderer, the last one runs them all; a
    // renderer the GPU cannot take is skinned on the CPU beside them.
    SkinnedFigure first = MakeFigure({-1, 0}, 3, 2, true, true, "First");
    SkinnedFigure cpu = MakeFigure({-1}, 3, 2, false, false, "OnTheCpu");
    // Positions stored as Float16 keep this renderer off the GPU path while the setting and the
    // caps still allow it.
    cpu.mesh->SetChannelFormat(kVertexChannelPosition, kVertexFormatFloat16, 4);
    SkinnedFigure second = MakeFigure({-1, 0}, 3, 4, true, false, "Second");
    device.skinRequests.clear();
    // The CPU renderer sits between the two others, so the batch must get past it without ending
    // the run of GPU requests.
    SkinnedMeshRenderer* const batch[3] = {first.renderer, cpu.renderer, second.renderer};
    SkinnedMeshRenderer::SkinBatch(1, batch, 3);
    ASSERT_EQ(device.skinRequests.size(), 2u);
    EXPECT_EQ(device.skinRequests[0].destination, first.renderer->GetSkinnedVertexBuffer());
    // Only queued: the work starts with the second request, whose runNow is set.
    EXPECT_FALSE(device.skinRequests[0].runNow);
    EXPECT_EQ(device.skinRequests[1].destination, second.renderer->GetSkinnedVertexBuffer());
    EXPECT_TRUE(device.skinRequests[1].runNow);
    ASSERT_NE(cpu.renderer->GetSkinnedVertexBuffer(), nullptr);
    EXPECT_EQ(cpu.renderer->GetSkinnedVertexBuffer()->GetDesc().usage, 1u);

    device.skinRequests.clear();
    // Active blend shapes: no device here applies them, the CPU does.
    SkinnedFigure blended = MakeFigure({-1}, 3, 2, true, true, "Blended");
    AddTwoBlendShapeChannels(*blended.mesh, 100.0f);
    // Half of the full weight of 100, well above the threshold, so the renderer has an active
    // blend shape.
    blended.renderer->SetBlendShapeWeight(0, 50.0f);
    caps.gpuSkinningCaps = 0x1 | kSkinningCapsGpuBlendShapes;
    // True here, and yet no request follows. CanSkinOnGPU alone therefore does not settle which
    // path a renderer takes.
    EXPECT_TRUE(blended.renderer->CanSkinOnGPU());
    ASSERT_TRUE(blended.renderer->SkinNow());
    EXPECT_TRUE(device.skinRequests.empty());
    EXPECT_EQ(blended.renderer->GetSkinnedVertexBuffer()->GetDesc().usage, 1u);
    // The blend-shape bit is taken away again so that the next case depends on the position format
    // alone.
    caps.gpuSkinningCaps = 0x1;
    // Stream 0 with Position as Float16: the capture would not match it.
    SkinnedFigure packed = MakeFigure({-1}, 3, 2, false, false, "Packed");
    packed.mesh->SetChannelFormat(kVertexChannelPosition, kVertexFormatFloat16, 4);
    // If the format change had not taken effect, the absence of a request below would have a
    // different cause.
    ASSERT_EQ(packed.mesh->GetVertexData().GetChannel(kVertexChannelPosition).format, kVertexFormatFloat16);
    ASSERT_TRUE(packed.renderer->SkinNow());
    EXPECT_TRUE(device.skinRequests.empty());

    device.offersGpuSkinning = false;
    caps.gpuSkinningCaps = savedCaps;
    Object::DeleteInstance(settings);
}

// The renderer placed last in the batch fails after the earlier ones have queued their work. The
// run flag must then fall to the last request that was really queued; tied to the array position,
// it would never be sent and the first two would stay unskinned.
TEST_F(SkinnedMeshRendererTest, ABatchWhoseLastGpuRendererFailsRunsTheRequestsQueuedBeforeIt)
{
    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>();
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t savedCaps = caps.gpuSkinningCaps;
    caps.gpuSkinningCaps = 0x1;
    device.offersGpuSkinning = true;
    StoredSettings<OneField<bool>> stored;
    stored.fields.name = "gpuSkinning";
    stored.fields.value = true;
    SafeReadStoredInto(stored, *settings);

    SkinnedFigure first = MakeFigure({-1, 0}, 3, 2, true, true, "First");
    SkinnedFigure middle = MakeFigure({-1, 0}, 3, 2, true, false, "Middle");
    SkinnedFigure last = MakeFigure({-1, 0}, 3, 2, true, true, "Last");
    // Skinning these two once gives them pose buffers, which they go on using when the device
    // makes no more.
    ASSERT_TRUE(first.renderer->SkinNow());
    ASSERT_TRUE(middle.renderer->SkinNow());
    // The last renderer has no pose buffer yet and the device makes no more.
    device.offersGpuSkinning = false;
    device.skinRequests.clear();
    LogCapture log;
    SkinnedMeshRenderer* const batch[3] = {first.renderer, middle.renderer, last.renderer};
    SkinnedMeshRenderer::SkinBatch(1, batch, 3);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to create GPU skin pose buffer!"});
    ASSERT_EQ(device.skinRequests.size(), 2u);
    EXPECT_EQ(device.skinRequests[0].destination, first.renderer->GetSkinnedVertexBuffer());
    EXPECT_FALSE(device.skinRequests[0].runNow);
    EXPECT_EQ(device.skinRequests[1].destination, middle.renderer->GetSkinnedVertexBuffer());
    EXPECT_TRUE(device.skinRequests[1].runNow) << "the last request queued runs the batch";

    caps.gpuSkinningCaps = savedCaps;
    Object::DeleteInstance(settings);
}

TEST_F(SkinnedMeshRendererTest, WithoutBonesAndBlendShapesTheSourceIsCopied)
{
    Mesh& mesh = NewMesh("Plain");
    const Vector3f positions[3] = {Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)};
    mesh.SetVertices(positions, 3);
    GameObject& gameObject = NewGameObject("Plain");
    SkinnedMeshRenderer& renderer = Add<SkinnedMeshRenderer>(gameObject);
    renderer.SetMesh(&mesh);
    // The object is moved on purpose: if the transform were applied to the vertices, x would come
    // out 10 higher and the byte comparison would fail.
    gameObject.GetTransform().SetLocalPosition(Vector3f(10, 0, 0));
    const std::vector<uint8_t>& bytes = SkinAndRead(renderer);
    ASSERT_EQ(bytes.size(), sizeof(positions));
    EXPECT_EQ(std::memcmp(bytes.data(), positions, sizeof(positions)), 0);
}

// The record's own buffers are exact heap blocks: the last vertex must not
// be read or written past (AddressSanitizer).
TEST_F(SkinnedMeshRendererTest, DeformingTouchesNothingPastTheExactBuffers)
{
    for (int bones : {1, 2, 4})
        for (bool normals : {false, true})
            for (bool tangents : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << bones << " bones, normals " << normals << ", tangents " << tangents);
                const uint32_t stride = 12u + (normals ? 12u : 0u) + (tangents ? 16u : 0u);
                const uint32_t count = 3;
                // Allocated to the exact byte, so a wide load or store that runs over the last
                // vertex leaves the block.
                std::unique_ptr<uint8_t[]> source(new uint8_t[stride * count]);
                for (uint32_t i = 0; i < stride * count / 4; ++i)
                {
                    const float value = static_cast<float>(i) * 0.5f;
                    std::memcpy(source.get() + i * 4, &value, 4);
                }
                std::unique_ptr<uint8_t[]> output(new uint8_t[stride * count]);
                std::unique_ptr<BoneWeights4[]> influences4(new BoneWeights4[count]);
                std::unique_ptr<BoneWeights2[]> influences2(new BoneWeights2[count]);
                std::unique_ptr<int32_t[]> influences1(new int32_t[count]);
                for (uint32_t v = 0; v < count; ++v)
                {
                    // Both multi-bone layouts share the weight equally between bones 0 and 1,
                    // while the one-bone layout names bone 1 outright. The unused slots have
                    // weight 0 but still carry valid indices.
                    influences4[v] = BoneWeights4{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 1}};
                    influences2[v] = BoneWeights2{{0.5f, 0.5f}, {0, 1}};
                    influences1[v] = 1;
                }
                SkinPoseJob* job = SkinPoseJob::Create(2, 0);
                // The record is expected on a 64-byte boundary.
                ASSERT_EQ(reinterpret_cast<uintptr_t>(job) % 64, 0u);
                job->skinMatrices[0] = Matrix4x4f::identity;
                // Bone 0 leaves vertices in place and bone 1 moves them by 2 along x. An equal
                // blend therefore moves them by 0.5 * 0 + 0.5 * 2 = 1.
                job->skinMatrices[1].SetTranslate(Vector3f(2, 0, 0));
                job->sourceVertices = source.get();
                job->outputVertices = output.get();
                job->vertexStride = stride;
                job->vertexCount = count;
                job->bonesPerVertex = bones;
                // The layout behind the pointer must agree with bonesPerVertex, because the type
                // is lost in the conversion to void.
                job->boneInfluences = bones == 1 ? static_cast<const void*>(influences1.get())
                                                 : (bones == 2 ? static_cast<const void*>(influences2.get()) : influences4.get());
                job->hasNormals = normals ? 1 : 0;
                job->hasTangents = tangents ? 1 : 0;
                DeformSkinnedMesh(*job);
                float lastX;
                std::memcpy(&lastX, output.get() + stride * (count - 1), 4);
                float sourceX;
                std::memcpy(&sourceX, source.get() + stride * (count - 1), 4);
                // Exact equality works because the values are small multiples of 0.5. With a
                // 12-byte stride the last vertex starts at float 6, so x is 3.0 and becomes 5.0
                // with one bone or 4.0 with two or four.
                EXPECT_EQ(lastX, sourceX + (bones == 1 ? 2.0f : 1.0f));
                // Releases the record only. The vertex and influence blocks remain owned by the
                // unique_ptrs above.
                SkinPoseJob::Release(job);
            }
}

// Visibility, not a moved bone, asks for new skinning. Three fills show this: the first skins, the
// second keeps the old buffer despite a new pose, and the third, after BecameVisible, skins again.
TEST_F(SkinnedMeshRendererTest, ARendererThatBecomesVisibleIsSkinnedAgainAtItsNextFill)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    SkinnedMeshRenderer& renderer = *figure.renderer;
    renderer.SetMaterialCount(0);
    RenderNodeQueue queue(kMemRenderer);
    // Room for a single node, so the test has to release what one fill attached before filling
    // again.
    queue.GetNodes().resize_uninitialized(1);
    // Takes its pages from the queue's allocator, so the queue has to outlive it. The order of
    // declaration sees to that.
    PagedBuffer pages(queue.GetPageAllocator());
    const RenderNodeFillContext context{0.0f, 0, &pages};
    ASSERT_NE(renderer.FillRenderNode(queue, context), 0xFFFFFFFFu);
    // A copy, not a reference, because later fills may write into the same buffer.
    const std::vector<uint8_t> rest = HostBufferGfxDevice::BytesOf(renderer.GetSkinnedVertexBuffer());
    MeshNodeRelease(queue, 0);

    figure.bones[0]->GetTransform().SetLocalPosition(Vector3f(0, 3, 0));
    ASSERT_NE(renderer.FillRenderNode(queue, context), 0xFFFFFFFFu);
    MeshNodeRelease(queue, 0);
    EXPECT_EQ(HostBufferGfxDevice::BytesOf(renderer.GetSkinnedVertexBuffer()), rest) << "not visible again: the buffer is kept";

    renderer.BecameVisible();
    EXPECT_TRUE(renderer.GetNeedsSkinning());
    const uint32_t index = renderer.FillRenderNode(queue, context);
    ASSERT_NE(index, 0xFFFFFFFFu);
    // The fill itself clears the request, so a further fill without a new visibility change would
    // not skin again.
    EXPECT_FALSE(renderer.GetNeedsSkinning());
    EXPECT_NE(HostBufferGfxDevice::BytesOf(renderer.GetSkinnedVertexBuffer()), rest) << "skinned in the new pose";
    const RenderNode& node = queue.GetNode(index);
    const MeshDrawData* record = static_cast<const MeshDrawData*>(node.typeData);
    ASSERT_NE(record, nullptr);
    // The draw reads its stream 0 from the skinned buffer and the mesh's own vertices are left
    // unchanged.
    EXPECT_EQ(record->stream0Replacement, renderer.GetSkinnedVertexBuffer());
    EXPECT_NE(node.drawCallback, nullptr);
    EXPECT_NE(node.secondDrawCallback, nullptr);
    EXPECT_EQ(node.multiDrawCallback, nullptr);
    EXPECT_EQ(node.cleanupCallback, &MeshNodeRelease);
    EXPECT_NE(node.rendererFlags & (1u << 9), 0u) << "skinned motion vectors";
    MeshNodeRelease(queue, index);
    renderer.BecameInvisible();
}
// A mesh whose blend-shape data points past its vertices and past its delta
// list, deformed into the exact-size skinned buffer: the broken deltas and
// frame are left out with one error naming the mesh, the sound frame of the
// same mesh applies.
TEST_F(SkinnedMeshRendererTest, BrokenBlendShapeDataOfAMeshIsSkippedWhileItsSoundFrameApplies)
{
    Mesh& mesh = NewMesh("Crafted");
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh.SetVertices(positions, 3);
    BlendShapeData& data = mesh.GetBlendShapeData();
    for (int c = 0; c < 3; ++c)
    {
        MeshBlendShapeChannel channel;
        channel.frameIndex = c;
        channel.frameCount = 1;
        data.channels.push_back(channel);
        data.fullWeights.push_back(100.0f);
    }
    // Delta 0 is sound and lifts vertex 1 by 2 along z. The next two name vertices 3 and 7000 of a
    // mesh whose last vertex is 2, with 3 being the first index out of range.
    data.vertices.push_back(BlendShapeVertex{1, Vector3f(0, 0, 2), Vector3f::zero, Vector3f::zero});
    data.vertices.push_back(BlendShapeVertex{3, Vector3f(50, 0, 0), Vector3f::zero, Vector3f::zero});
    data.vertices.push_back(BlendShapeVertex{7000, Vector3f(50, 0, 0), Vector3f::zero, Vector3f::zero});
    // Each shape is a first delta and a count. The first covers delta 0, the second covers the two
    // bad deltas, and the third claims 40 deltas from index 2 of a list that holds three.
    data.shapes.push_back(MeshBlendShape{0, 1, false, false});
    data.shapes.push_back(MeshBlendShape{1, 2, false, false});
    data.shapes.push_back(MeshBlendShape{2, 40, false, false});
    GameObject& gameObject = NewGameObject("Crafted");
    SkinnedMeshRenderer& renderer = Add<SkinnedMeshRenderer>(gameObject);
    renderer.SetMesh(&mesh);
    // Weight equals full weight, so a sound frame applies its deltas in full. The broken ones are
    // switched on as well and would show if they were used.
    for (uint32_t c = 0; c < 3; ++c)
        renderer.SetBlendShapeWeight(c, 100.0f);

    LogCapture log;
    const std::vector<uint8_t>& bytes = SkinAndRead(renderer);
    ASSERT_EQ(bytes.size(), sizeof(positions));
    std::vector<Vector3f> out(3);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    EXPECT_EQ(out[0], positions[0]);
    EXPECT_EQ(out[1], Vector3f(1, 0, 2)) << "the sound frame applies";
    EXPECT_EQ(out[2], positions[2]);
    // Skins a second time to show that the error is given once for the mesh and not on each pass.
    SkinAndRead(renderer);
    const std::vector<LogCapture::Entry> entries = log.Records();
    ASSERT_EQ(entries.size(), 1u) << "one error for the mesh";
    EXPECT_EQ(entries[0].message, "Mesh 'Crafted' has blend-shape deltas outside its vertices or its delta list; they are not applied.");
    EXPECT_EQ(entries[0].instanceID, mesh.GetInstanceID());
}
// In direct mode the skin callback runs at once; a threaded client's
// geometry job writes the same vertices once it is waited for, holding the
// mesh's shared data meanwhile.
TEST_F(SkinnedMeshRendererTest, AThreadedClientSkinsThroughItsGeometryJobs)
{
    SkinnedFigure figure = MakeFigure({-1, 0, 1}, 4, 4);
    Pose(figure);
    // Copied by value, since the same buffer is cleared and written again below.
    const std::vector<uint8_t> direct = SkinAndRead(*figure.renderer);
    EXPECT_EQ(figure.renderer->GetGeometryJobFence(), -1) << "nothing left in flight";
    // Zeroing the buffer means that a match at the end can only come from the second skinning
    // pass.
    std::vector<uint8_t>& bytes = const_cast<std::vector<uint8_t>&>(HostBufferGfxDevice::BytesOf(figure.renderer->GetSkinnedVertexBuffer()));
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});

    device.SetClient(true);
    ASSERT_TRUE(figure.renderer->SkinNow());
    EXPECT_GE(figure.renderer->GetGeometryJobFence(), 0);
    // The bytes must not be read before this returns, as the job may still be writing them.
    // Waiting also resets the fence to -1.
    figure.renderer->WaitForSkinning();
    device.SetClient(false);
    EXPECT_EQ(figure.renderer->GetGeometryJobFence(), -1);
    EXPECT_EQ(HostBufferGfxDevice::BytesOf(figure.renderer->GetSkinnedVertexBuffer()), direct);
    // One reference is the mesh's own. A higher count would mean that the finished job still holds
    // the data.
    EXPECT_EQ(figure.mesh->GetSharedMeshData().GetRefCount(), 1) << "the record let go of the mesh's data";
}
TEST_F(SkinnedMeshRendererTest, MeshMessagesReturnTheRendererToUnprepared)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    const uint32_t slot = static_cast<uint32_t>(figure.renderer->GetManagerSlot());
    // A frame update settles the renderer, so that the dirty flag seen later comes from the change
    // to the mesh.
    UpdateFrame(1);
    ASSERT_FALSE(Manager().IsDirty(slot));
    figure.mesh->RecalculateBounds();
    std::vector<Vector3f> positions(figure.mesh->GetVertexCount(), Vector3f(1, 1, 1));
    figure.mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    EXPECT_TRUE(Manager().IsDirty(slot)) << "\"OnDidModifyMesh\"";
    EXPECT_EQ(figure.renderer->GetMesh(), figure.mesh);

    // Settles the renderer again; otherwise the flag left by the vertex change would hide whether
    // the deletion sets it.
    UpdateFrame(2);
    ASSERT_FALSE(Manager().IsDirty(slot));
    // The fixture's list of objects must lose the mesh before it is deleted here, and the instance
    // ID has to be read while the mesh still exists.
    std::erase(m_Objects, figure.mesh->GetInstanceID());
    Object::DeleteInstance(figure.mesh);
    EXPECT_TRUE(Manager().IsDirty(slot)) << "\"OnDidModifyMeshDelete\"";
    // The renderer drops its pointer when the mesh goes away and does not keep one to a deleted
    // object.
    EXPECT_EQ(figure.renderer->GetMesh(), nullptr);
    EXPECT_FALSE(figure.renderer->SkinNow()) << "nothing to skin without a mesh";
}

TEST_F(SkinnedMeshRendererTest, ASkinRecordWithABaseMatrixIsLeftForTheCallerToDeform)
{
    SkinnedFigure figure = MakeFigure({-1, 0, 1});
    Pose(figure);
    Matrix4x4f base;
    base.SetTranslate(Vector3f(0, -4, 0));
    SkinPoseJob* job = figure.renderer->PrepareSkinJobWithBaseMatrix(base);
    ASSERT_NE(job, nullptr);
    // The record carries the pose and the counts but no vertex memory. The caller has to fill in
    // both pointers before deforming.
    EXPECT_EQ(job->sourceVertices, nullptr);
    EXPECT_EQ(job->outputVertices, nullptr);
    EXPECT_EQ(job->vertexCount, figure.mesh->GetVertexCount());
    EXPECT_EQ(job->bonesPerVertex, 4);
    for (size_t i = 0; i < figure.bones.size(); ++i)
        ExpectMatrixNear(job->skinMatrices[i], base * figure.bones[i]->GetTransform().GetLocalToWorldMatrix() * figure.mesh->GetBindPoses()[i]);
    SkinPoseJob::Release(job);
    // Releasing null is allowed, so a caller may release the result of a failed preparation
    // unchecked.
    SkinPoseJob::Release(nullptr);

    GameObject& empty = NewGameObject("Empty");
    EXPECT_EQ(Add<SkinnedMeshRenderer>(empty).PrepareSkinJobWithBaseMatrix(base), nullptr) << "no mesh";
}

TEST_F(SkinnedMeshRendererTest, TheModuleJoinsThePlayerLoopsSkinningStep)
{
    // Checks the registration by its contents, then calls the registered function directly in
    // place of running a player loop.
    ModuleRegistration registration("VeltoSkinnedMesh");
    RegisterSkinnedMeshModule(registration);
    ASSERT_EQ(registration.GetPlayerLoopSystems().size(), 1u);
    EXPECT_STREQ(registration.GetPlayerLoopSystems()[0].name, "PostLateUpdate/UpdateAllSkinnedMeshes");
    EXPECT_EQ(registration.GetPlayerLoopSystems()[0].function, &UpdateAllSkinnedMeshesSystem);

    SkinnedFigure figure = MakeFigure({-1, 0});
    figure.renderer->BecameVisible();
    // No frames rendered: nothing is skinned.
    SetFrameRenderingEnabled(false);
    UpdateAllSkinnedMeshesSystem();
    EXPECT_EQ(figure.renderer->GetSkinnedVertexBuffer(), nullptr);
    SetFrameRenderingEnabled(true);
    UpdateAllSkinnedMeshesSystem();
    EXPECT_NE(figure.renderer->GetSkinnedVertexBuffer(), nullptr) << "the visible renderer was skinned";
    figure.renderer->BecameInvisible();
}
} // namespace
