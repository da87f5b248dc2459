/*
 * Runs GPU skinning on a real GL context and compares the vertices captured by transform feedback
 * with values worked out by hand. SetUp creates the device and a small render target; SkinTriangle
 * uploads bones and vertex streams, skins them and reads the destination buffer back. It also
 * stores which matrix method was picked, so a test can confirm that it steered the choice through
 * the capability fields. Programs are cached across skinning calls, so the tests release them
 * while the device still exists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

// Transform-feedback skinning on Mesa's software driver: one triangle skinned
// by two known bones through each way of handing the matrices over.
namespace
{
class TransformFeedbackSkinningMesaTest : public GLContextSuite<TransformFeedbackSkinningMesaTest>
{
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;

protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        // When the base class has stopped the test, the device and target stay null, which
        // TearDown allows for.
        if (Stopped())
            return;
        // Must be in place before the device is created; it makes the shell report API level 3.
        m_GfxDeviceSetupServicesSeam->selectedRenderingAPI = &ShellAPI3;
        // Captures what device creation prints. SkinTriangle uses a capture of its own, which has
        // to stay empty.
        GLESConsoleCapture console;
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        ASSERT_NE(device, nullptr);
        // Draws need a complete framebuffer even with rasterization off.
        target = device->CreateRenderColorSurface(device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = target;
        binding.colorCount = 1;
        device->SetRenderTargets(binding);
    }
    void TearDown() override
    {
        // Buffers and the target are destroyed through the device, so the device goes last.
        for (GfxBuffer* buffer : buffers)
            device->DeleteBuffer(buffer);
        if (target != nullptr)
            device->DestroyRenderSurface(target);
        if (device != nullptr)
            DeleteGfxDevice(device);
        gActiveGLApi = nullptr;
    }
    static int ShellAPI3() { return 3; }

    // The fixture keeps the buffer and deletes it in TearDown, so callers must not. A null data
    // pointer is used for the destination, whose contents come from the skinning.
    GfxBuffer* Buffer(const void* data, uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = 0x1;
        GfxBuffer* buffer = device->CreateBuffer(desc);
        device->UpdateBuffer(buffer, data, 0);
        buffers.push_back(buffer);
        return buffer;
    }
    std::vector<float> Read(GfxBuffer* buffer, size_t floats)
    {
        // Prefilled with -1 so that a failed map cannot pass as a result: several expected values
        // are 0, which a zeroed vector would match by accident.
        std::vector<float> values(floats, -1.0f);
        DataBufferGLES* data = static_cast<BufferGLES*>(buffer)->GetDataBuffer();
        const void* mapped = data->Map(0, floats * sizeof(float), GL_MAP_READ_BIT);
        // The copy has to finish before Unmap, which ends the validity of the mapped pointer.
        if (mapped != nullptr)
            std::memcpy(values.data(), mapped, floats * sizeof(float));
        data->Unmap();
        return values;
    }
    // Bone 0 moves by (1, 2, 3), bone 1 scales by 2; vertex 0 follows bone
    // 0, vertex 1 bone 1, vertex 2 half of each.
    std::vector<float> SkinTriangle(uint32_t flags, std::vector<float>* normals = nullptr)
    {
        Matrix4x4f bones[2];
        bones[0].SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        bones[1].SetScale(Vector3f(2.0f, 2.0f, 2.0f));
        GPUSkinPoseBuffer* pose = device->CreateGPUSkinPoseBuffer();
        EXPECT_NE(pose, nullptr);
        if (pose == nullptr)
            return {};
        // Built by placement new in temporary job memory and handed to UpdateSkinBonePoses; this
        // helper does not use it after that.
        SkinPoseData* poseData = new (VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SkinPoseData), alignof(SkinPoseData)))
            SkinPoseData(kMemTempJobAlloc);
        poseData->bones.push_back(bones[0]);
        poseData->bones.push_back(bones[1]);
        device->UpdateSkinBonePoses(pose, poseData);
        // Recorded on every run, so it describes the latest one. The tests compare it with the
        // method they meant to force, or use it to look up the program.
        method = static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->method->GetKind();

        const float positions[9] = {1, 0, 0, 0, 1, 0, 1, 1, 1};
        const float normalData[9] = {0, 0, 1, 0, 0, 1, 0, 1, 0};
        // Two bone indices per vertex, stored as floats and paired with the weights below. Vertex
        // 0 has bones 0 and 1 with weights 1 and 0, so bone 1 adds nothing.
        const float indices[6] = {0, 1, 1, 1, 0, 1};
        const float weights[6] = {1, 0, 0, 1, 0.5f, 0.5f};
        // Stream order is positions, normals if asked for, indices, weights. The second number is
        // the stride in bytes: 12 for three floats, 8 for two.
        std::vector<SkinInputStream> streams = {{Buffer(positions, sizeof(positions)), 12}};
        if (flags & kTFSkinNormals)
            streams.push_back({Buffer(normalData, sizeof(normalData)), 12});
        streams.push_back({Buffer(indices, sizeof(indices)), 8});
        streams.push_back({Buffer(weights, sizeof(weights)), 8});
        // Captured attributes are interleaved, so normals double the vertex from 12 to 24 bytes.
        const uint32_t stride = (flags & kTFSkinNormals) != 0 ? 24 : 12;
        GfxBuffer* destination = Buffer(nullptr, 3 * stride);
        GLESConsoleCapture console;
        device->SkinWithTransformFeedback(streams.data(), static_cast<uint32_t>(streams.size()), pose, streams[0].buffer, 0, 2, destination, flags,
                                          true);
        EXPECT_EQ(console.text, "");
        // Checked right after the draw, so an error is not blamed on the readback.
        EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<float> captured = Read(destination, 3 * stride / 4);
        device->DeleteGPUSkinPoseBuffer(pose);
        if (normals != nullptr)
            *normals = captured;
        return captured;
    }

    GfxDeviceGLES* device = nullptr;
    RenderSurfaceBase* target = nullptr;
    std::vector<GfxBuffer*> buffers;
    int method = -1;
};

TEST_F(TransformFeedbackSkinningMesaTest, ATriangleSkinnedByTwoBonesLandsWhereExpectedForEachMethod)
{
    GLCapsSection& gl = GetGraphicsCaps().gles;
    const GLCapsSection saved = gl;
    // Vertex 0: (1,0,0) + (1,2,3) = (2,2,3). Vertex 1: (0,1,0) * 2 = (0,2,0). Vertex 2 averages
    // (2,3,4) and (2,2,2), giving (2,2.5,3).
    const std::vector<float> expected = {2, 2, 3, 0, 2, 0, 2, 2.5f, 3};
    for (int kind : {TFMethod::kUniform, TFMethod::kUniformBuffer, TFMethod::kTexture})
    {
        // Start from the real capabilities in each round, so limits set for one method do not leak
        // into the next.
        gl = saved;
        // Sixteen components leave too little room for the bone matrices as plain uniforms, which
        // moves the choice on to a uniform buffer. Taking uniform buffers away as well leaves the
        // texture.
        if (kind != TFMethod::kUniform)
            gl.maxVertexUniformComponents = 16;
        if (kind == TFMethod::kTexture)
            gl.hasUniformBuffers = false;
        const std::vector<float> captured = SkinTriangle(kTFSkinPositions);
        EXPECT_EQ(method, kind);
        ASSERT_EQ(captured.size(), expected.size());
        // Compared with a small tolerance, since the blending is done in floating point by the
        // driver.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(captured[i], expected[i], 1e-5f) << "method " << kind << " value " << i;
    }
    gl = saved;
    ReleaseTransformFeedbackSkinning(device->GetApi());
}

TEST_F(TransformFeedbackSkinningMesaTest, NormalsAreCapturedInterleavedAfterPositionsAndPositionsOnlyCaptureOneVarying)
{
    const std::vector<float> captured = SkinTriangle(kTFSkinPositions | kTFSkinNormals);
    // Three vertices of six floats: a position followed by its normal.
    ASSERT_EQ(captured.size(), 18u);
    const std::vector<float> firstVertex(captured.begin(), captured.begin() + 6);
    // Bone 0 only translates, so the position moves while the normal (0,0,1) stays as it was.
    EXPECT_EQ(firstVertex, (std::vector<float>{2, 2, 3, 0, 0, 1}));
    // The second vertex starts at float 6, so its normal occupies 9 to 11. A z of 2 shows that the
    // normal is not rescaled to unit length.
    EXPECT_EQ(captured[9], 0.0f);
    EXPECT_EQ(captured[11], 2.0f); // the second vertex's normal, scaled by its bone

    // Runs again without normals so that a positions-only program exists in the cache and method
    // matches it for the lookup below.
    SkinTriangle(kTFSkinPositions);
    GLApi& api = device->GetApi();
    // The lookup yields 0 when no program was built for the key, so the key has to match the flags
    // and method of the run above.
    const GLuint program = GetTransformFeedbackProgram(TransformFeedbackProgramKey(kTFSkinPositions, 2, method, 8));
    ASSERT_NE(program, 0u);
    GLint varyings = 0;
    api.glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
    EXPECT_EQ(varyings, 1);
    char name[32] = {};
    GLsizei length = 0, size = 0;
    GLenum type = 0;
    using GetVarying = void(GL_APIENTRY*)(GLuint, GLuint, GLsizei, GLsizei*, GLsizei*, GLenum*, GLchar*);
    // Fetched by name and cast to a locally declared signature, as this test calls it directly
    // rather than through the GLApi.
    const auto getVarying = reinterpret_cast<GetVarying>(LookupGLProc("glGetTransformFeedbackVarying"));
    ASSERT_NE(getVarying, nullptr);
    getVarying(program, 0, sizeof(name), &length, &size, &type, name);
    EXPECT_STREQ(name, "out_pos");
    ReleaseTransformFeedbackSkinning(api);
    // Both programs, with and without normals, must be gone from the cache after the release.
    EXPECT_EQ(GetTransformFeedbackProgramCount(), 0u);
}
} // namespace
