/*
 * Drives transform-feedback skinning through a device and checks the GL calls it logs, the length
 * of the request queue, the number of cached programs and the shader text. The fixture makes poses
 * and buffers, remembers them and frees them when a test ends. Capability fields have to be set
 * before a pose is made, since they decide which method the pose gets. A request is then queued,
 * the log cleared and the queue run, so that the calls read back belong to the run alone. The last
 * test needs no device and compares strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/opengles/Tests/GfxDeviceGLESTestSupport.h"

// Transform-feedback skinning on the fake GL: pose buffers and their methods,
// the program cache and the queue, and the generated texts.
namespace
{
// Identity matrices are enough here, because the tests look at counts, capacities and calls and
// not at skinned positions.
std::vector<Matrix4x4f> Identities(int count)
{
    std::vector<Matrix4x4f> matrices(static_cast<size_t>(count));
    for (Matrix4x4f& matrix : matrices)
        matrix.SetIdentity();
    return matrices;
}

class TransformFeedbackSkinningTest : public GfxDeviceGLESFakeTest
{
protected:
    // The base fixture's members still exist while this runs, so the device can take back the
    // poses and buffers. The program cache and the queue are reached through free functions
    // without a device, so they are released last; programs left behind could show up in the
    // counts of a later test.
    ~TransformFeedbackSkinningTest() override
    {
        for (GPUSkinPoseBuffer* pose : poses)
            device->DeleteGPUSkinPoseBuffer(pose);
        for (GfxBuffer* buffer : buffers)
            device->DeleteBuffer(buffer);
        ReleaseTransformFeedbackSkinning(device->GetApi());
    }
    // Creates a pose and fills it at once with the given number of identity bones. The update
    // settles capacity and method from the capabilities of that moment, so a test changes the
    // capabilities first and calls this afterwards.
    TransformFeedbackSkinPoseBuffer* Pose(int bones)
    {
        GPUSkinPoseBuffer* pose = device->CreateGPUSkinPoseBuffer();
        poses.push_back(pose);
        std::vector<Matrix4x4f> matrices = Identities(bones);
        UpdateTransformFeedbackPoseBuffer(*static_cast<TransformFeedbackSkinPoseBuffer*>(pose), matrices.data(), bones);
        return static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    }
    GfxBuffer* Buffer(uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = 0x1;
        GfxBuffer* buffer = device->CreateBuffer(desc);
        device->UpdateBuffer(buffer, nullptr, 0);
        buffers.push_back(buffer);
        return buffer;
    }
    // A request with one bone per vertex, positions only, three vertices.
    void Skin(TransformFeedbackSkinPoseBuffer* pose, uint32_t flags, bool runNow, uint32_t bones = 1)
    {
        // All five streams read this one 48-byte buffer with a stride of 16, which is enough for
        // tests that never look at vertex data.
        GfxBuffer* input = Buffer(3 * 16);
        std::vector<SkinInputStream> streams(5, SkinInputStream{input, 16});
        // Bit 1 adds a position of 12 bytes, bit 2 a normal of 12 and bit 4 a tangent of 16. Flags
        // 3 therefore give 24 bytes a vertex and an output buffer of 72 bytes for the three
        // vertices.
        const uint32_t stride = ((flags & 1) ? 12 : 0) + ((flags & 2) ? 12 : 0) + ((flags & 4) ? 16 : 0);
        // With runNow false the request stays queued until RunTransformFeedbackSkinning, but its
        // program is already built by the time this returns.
        device->SkinWithTransformFeedback(streams.data(), 5, pose, input, 0, bones, Buffer(3 * stride), flags, runNow);
    }

    std::vector<GPUSkinPoseBuffer*> poses;
    std::vector<GfxBuffer*> buffers;
};

TEST_F(TransformFeedbackSkinningTest, TheCapacityIsTheBoneCountRoundedUpToEightAndKeepsItsMethodWithinIt)
{
    TransformFeedbackSkinPoseBuffer* pose = Pose(13);
    EXPECT_EQ(pose->capacity, 16);
    ASSERT_NE(pose->method, nullptr);
    // Keeping the pointer lets the later check prove that the same method object stayed, and not
    // merely one of the same kind.
    const TFMethod* method = pose->method;
    const uint64_t key = TransformFeedbackProgramKey(1, 1, method->GetKind(), pose->capacity);
    std::vector<Matrix4x4f> matrices = Identities(16);
    // 13 bones were rounded up to 16, so 16 bones still fit and nothing has to be replaced.
    UpdateTransformFeedbackPoseBuffer(*pose, matrices.data(), 16);
    EXPECT_EQ(pose->capacity, 16);
    EXPECT_EQ(pose->method, method);
    EXPECT_EQ(TransformFeedbackProgramKey(1, 1, pose->method->GetKind(), pose->capacity), key);
    // The capacity counts in steps of 0x2000000, so 16 gives 0x20000000 and the whole key is
    // 0x20010001. The ull suffix makes the product 64 bits wide, like the key.
    EXPECT_EQ(key, 1u + 0x10000u + 0x2000000ull * 16);
}

TEST_F(TransformFeedbackSkinningTest, TheUniformMethodServesUpToTheLimitOfTheUniformComponentsAndNotOneStepPast)
{
    GetGraphicsCaps().gles.maxVertexUniformComponents = 1024; // (1024 / 4 - 10) / 3 = 82
    GetGraphicsCaps().gles.hasUniformBuffers = true;
    // Even at 64 bytes a matrix, 88 bones take 5632 bytes, so the block size is not what limits
    // this test.
    GetGraphicsCaps().gles.maxUniformBlockSize = 16384;
    EXPECT_EQ(Pose(72)->method->GetKind(), TFMethod::kUniform);
    // Capacities move in steps of eight, so 80 is the last one within the 82 bones that fit and 88
    // is the first one past them.
    EXPECT_EQ(Pose(80)->method->GetKind(), TFMethod::kUniform);
    EXPECT_EQ(Pose(88)->method->GetKind(), TFMethod::kUniformBuffer);
    GetGraphicsCaps().gles.hasUniformBuffers = false;
    // The texture method is the last resort, once the uniforms are too small and uniform buffers
    // are absent.
    EXPECT_EQ(Pose(88)->method->GetKind(), TFMethod::kTexture);

    // A count past the method's reach replaces it.
    GetGraphicsCaps().gles.hasUniformBuffers = true;
    TransformFeedbackSkinPoseBuffer* pose = Pose(8);
    std::vector<Matrix4x4f> matrices = Identities(100);
    UpdateTransformFeedbackPoseBuffer(*pose, matrices.data(), 100);
    // 100 bones round up to 104, which the uniforms cannot hold, so the pose that began with a
    // capacity of 8 changes its method as well.
    EXPECT_EQ(pose->capacity, 104);
    EXPECT_EQ(pose->method->GetKind(), TFMethod::kUniformBuffer);
}

TEST_F(TransformFeedbackSkinningTest, EachPoseStoresTheFirstThreeRowsOfEveryMatrix)
{
    GetGraphicsCaps().gles.maxVertexUniformComponents = 1024;
    TransformFeedbackSkinPoseBuffer* pose = Pose(1);
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = static_cast<float>(i);
    UpdateTransformFeedbackPoseBuffer(*pose, &matrix, 1);
    GLuint program = 0;
    Skin(pose, 1, false);
    // One bone already gives a capacity of 8, so the key carries 8 and not 1. The program has to
    // exist here although the request has only been queued.
    program = GetTransformFeedbackProgram(TransformFeedbackProgramKey(1, 1, TFMethod::kUniform, 8));
    ASSERT_NE(program, 0u);
    // Drops the calls made while the program was built, so that the single glUniform4fv below is
    // the run's upload of the pose.
    fake->ClearLog();
    RunTransformFeedbackSkinning(device->GetApi());
    const std::vector<fakegl::Call> uniforms = fake->CallsOf("glUniform4fv");
    ASSERT_EQ(uniforms.size(), 1u);
    EXPECT_EQ(uniforms[0].args[1], 24); // 8 bones of three rows
}

TEST_F(TransformFeedbackSkinningTest, RequestsSharingAKeyShareAProgramAndRunInProgramOrder)
{
    GetGraphicsCaps().gles.maxVertexUniformComponents = 1024;
    TransformFeedbackSkinPoseBuffer* pose = Pose(4);
    Skin(pose, 3, false);
    // The request with other flags sits between two that share a key, so the run has to regroup
    // them to get by with one switch of program.
    Skin(pose, 1, false);
    Skin(pose, 3, false);
    EXPECT_EQ(GetTransformFeedbackProgramCount(), 2u);
    EXPECT_EQ(GetQueuedTransformFeedbackSkinningCount(), 3u);
    const GLuint first = GetTransformFeedbackProgram(TransformFeedbackProgramKey(3, 1, TFMethod::kUniform, 8));
    const GLuint second = GetTransformFeedbackProgram(TransformFeedbackProgramKey(1, 1, TFMethod::kUniform, 8));
    // The run goes by ascending program name, so the order expected below rests on the first
    // program having the lower one.
    ASSERT_LT(first, second);
    fake->ClearLog();
    RunTransformFeedbackSkinning(device->GetApi());
    EXPECT_EQ(GetQueuedTransformFeedbackSkinningCount(), 0u);
    EXPECT_EQ(fake->Count("glBeginTransformFeedback"), 3);
    std::vector<double> used;
    for (const fakegl::Call& call : fake->log)
        if (call.name == "glUseProgram")
            used.push_back(call.args[0]);
    // Two glUseProgram calls serve three draws: both requests of the first program run back to
    // back. The fake logs arguments as doubles, hence the casts.
    EXPECT_EQ(used, (std::vector<double>{static_cast<double>(first), static_cast<double>(second)}));
    const std::vector<fakegl::Call> enables = fake->CallsOf("glEnable");
    ASSERT_FALSE(enables.empty());
    // Discard has to be on before the first draw and off after the last one. Left on, it would
    // swallow all later rendering; switched on late, the skinned points would reach the
    // rasterizer.
    EXPECT_EQ(enables[0].args[0], GL_RASTERIZER_DISCARD);
    EXPECT_EQ(fake->CallsOf("glDisable").back().args[0], GL_RASTERIZER_DISCARD);
}

TEST_F(TransformFeedbackSkinningTest, OnlyTheAskedOutputsAreCaptured)
{
    GetGraphicsCaps().gles.maxVertexUniformComponents = 1024;
    TransformFeedbackSkinPoseBuffer* pose = Pose(4);
    fake->ClearLog();
    Skin(pose, 1, false);
    // Varyings are declared while a program is being built, so each Skin call with new flags logs
    // exactly one call. Argument 1 is the number of outputs and argument 3 the buffer mode.
    std::vector<fakegl::Call> varyings = fake->CallsOf("glTransformFeedbackVaryings");
    ASSERT_EQ(varyings.size(), 1u);
    EXPECT_EQ(varyings[0].args[1], 1);
    // Interleaved capture writes all outputs into one buffer, which fits the single output buffer
    // and the summed stride in Skin.
    EXPECT_EQ(varyings[0].args[3], GL_INTERLEAVED_ATTRIBS);
    fake->ClearLog();
    Skin(pose, 6, false);
    varyings = fake->CallsOf("glTransformFeedbackVaryings");
    ASSERT_EQ(varyings.size(), 1u);
    // Flags 6 ask for normal and tangent without the position, which makes two outputs.
    EXPECT_EQ(varyings[0].args[1], 2);
}

TEST_F(TransformFeedbackSkinningTest, TheTextureMethodUploadsIntoEachOfItsThreeTexturesInTurn)
{
    // 16 components are four vectors, fewer than the ten that the capacity formula sets aside, so
    // not a single bone fits the uniforms.
    GetGraphicsCaps().gles.maxVertexUniformComponents = 16;
    GetGraphicsCaps().gles.hasUniformBuffers = false;
    TransformFeedbackSkinPoseBuffer* pose = Pose(8);
    ASSERT_EQ(pose->method->GetKind(), TFMethod::kTexture);
    TextureTFMethod* method = static_cast<TextureTFMethod*>(pose->method);
    std::vector<Matrix4x4f> matrices = Identities(8);
    std::vector<int> uploadedInto;
    for (int draw = 0; draw < 4; ++draw)
    {
        // Pose has already uploaded once for the first draw, so only the later draws update. The
        // fourth one wraps round to texture 0, which means that an upload never lands in the
        // texture of the draw just before it.
        if (draw > 0)
            UpdateTransformFeedbackPoseBuffer(*pose, matrices.data(), 8);
        uploadedInto.push_back(method->GetCurrentTexture());
        Skin(pose, 1, true);
    }
    EXPECT_EQ(uploadedInto, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_NE(method->GetTextureName(0), method->GetTextureName(1));
    EXPECT_NE(method->GetTextureName(2), 0u);
}

TEST_F(TransformFeedbackSkinningTest, ARequestWithMoreStreamsThanItHoldsIsRefused)
{
    GetGraphicsCaps().gles.maxVertexUniformComponents = 1024;
    TransformFeedbackSkinPoseBuffer* pose = Pose(4);
    GfxBuffer* input = Buffer(48);
    std::vector<SkinInputStream> streams(8, SkinInputStream{input, 16});
    GLESLogCapture log;
    // Eight streams are one too many: the request logs an error and leaves the queue empty. The
    // same array passed with a count of 7 is accepted below.
    device->SkinWithTransformFeedback(streams.data(), 8, pose, input, 0, 1, Buffer(36), 1, false);
    EXPECT_EQ(GetQueuedTransformFeedbackSkinningCount(), 0u);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].type, kLogTypeError);
    device->SkinWithTransformFeedback(streams.data(), 7, pose, input, 0, 1, Buffer(36), 1, false);
    EXPECT_EQ(GetQueuedTransformFeedbackSkinningCount(), 1u);
    // A deleted pose buffer takes its queued requests with it.
    device->DeleteGPUSkinPoseBuffer(pose);
    // The fixture's destructor would delete the pose a second time if it stayed in the list.
    poses.erase(std::find(poses.begin(), poses.end(), pose));
    EXPECT_EQ(GetQueuedTransformFeedbackSkinningCount(), 0u);
}

TEST_F(TransformFeedbackSkinningTest, InputsReadTheirOffsetInsideAnInterleavedVertexAndIntegersAsFloats)
{
    GetGraphicsCaps().gles.maxVertexUniformComponents = 1024;
    TransformFeedbackSkinPoseBuffer* pose = Pose(4);
    // Position, normal and tangent interleaved (stride 40); two-bone records
    // of two weights and two 32-bit indices (stride 16); from vertex 2.
    GfxBuffer* vertices = Buffer(4 * 40);
    GfxBuffer* skin = Buffer(4 * 16);
    constexpr uint8_t kFloat = 0, kInt32 = 12;
    // The order is position, normal, bone indices, bone weights and tangent, which become
    // attributes 0 to 4. Each entry gives buffer, stride, offset and format.
    const SkinInputStream inputs[5] = {
        {vertices, 40, 0, kFloat}, {vertices, 40, 12, kFloat}, {skin, 16, 8, kInt32}, {skin, 16, 0, kFloat}, {vertices, 40, 24, kFloat}};
    // Starting at vertex 2 leaves vertices 2 and 3 of the four, and the output has room for just
    // those two at 40 bytes each (12 + 12 + 16).
    device->SkinWithTransformFeedback(inputs, 5, pose, vertices, 2, 2, Buffer(2 * 40), 7, false);
    ASSERT_EQ(GetQueuedTransformFeedbackSkinningCount(), 1u);
    fake->ClearLog();
    RunTransformFeedbackSkinning(device->GetApi());
    const std::vector<fakegl::Call> pointers = fake->CallsOf("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 5u);
    // The last number is first vertex times stride plus offset: 2 * 40 + 12 = 92 for the normal
    // and 2 * 16 + 8 = 40 for the indices. GL_FALSE means no normalizing, so an index of 5 reaches
    // the shader as 5.0.
    const std::vector<std::vector<double>> expected = {{0, 3, GL_FLOAT, GL_FALSE, 40, 80},
                                                       {1, 3, GL_FLOAT, GL_FALSE, 40, 92},
                                                       {2, 2, GL_INT, GL_FALSE, 16, 40},
                                                       {3, 2, GL_FLOAT, GL_FALSE, 16, 32},
                                                       {4, 4, GL_FLOAT, GL_FALSE, 40, 104}};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(pointers[i].args, expected[i]) << "input " << i;
    // The integer variant feeds integer inputs only, while the generated shader declares its bone
    // indices as floats.
    EXPECT_EQ(fake->Count("glVertexAttribIPointer"), 0);
    ASSERT_EQ(fake->CallsOf("glDrawArrays").size(), 1u);
    // The draw starts at 0 because the pointers already include the first vertex; starting at 2
    // would skip two vertices twice over.
    EXPECT_EQ(fake->CallsOf("glDrawArrays")[0].args, (std::vector<double>{GL_POINTS, 0, 2}));

    // An input format outside the vertex formats is refused.
    SkinInputStream broken[5];
    std::copy(inputs, inputs + 5, broken);
    // 12 was accepted above and 13 is not; the other fields of the streams stay valid, so the
    // refusal comes from this format.
    broken[3].format = 13;
    GLESLogCapture log;
    device->SkinWithTransformFeedback(broken, 5, pose, vertices, 0, 2, Buffer(2 * 40), 7, false);
    EXPECT_EQ(GetQueuedTransformFeedbackSkinningCount(), 0u);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].type, kLogTypeError);
}

TEST_F(TransformFeedbackSkinningTest, FailedShadersPrintTheirMessageAndDropTheRequest)
{
    GetGraphicsCaps().gles.maxVertexUniformComponents = 1024;
    TransformFeedbackSkinPoseBuffer* pose = Pose(4);
    fake->profile.compileSucceeds = false;
    {
        // The inner scope ends this capture before the second one starts, so each sees just its
        // own message.
        GLESConsoleCapture console;
        Skin(pose, 1, false);
        EXPECT_EQ(console.text, "ERROR: Unable to compile Transform Feedback fragment shader!\n");
    }
    fake->profile.compileSucceeds = true;
    fake->profile.linkSucceeds = false;
    GLESConsoleCapture console;
    Skin(pose, 1, false);
    // The key is the same as in the failed compile, so getting as far as the link error shows that
    // the first failure was not cached and the program was built afresh.
    EXPECT_EQ(console.text, "ERROR: Unable to link Transform Feedback shader!\n");
    EXPECT_EQ(GetQueuedTransformFeedbackSkinningCount(), 0u);
    EXPECT_EQ(GetTransformFeedbackProgramCount(), 0u);
}

TEST(TransformFeedbackSkinningText, FourBonesWithNormalsAndTangentsIsTheExactConcatenation)
{
    // Each matrix travels as its first three rows, and GET_MATRIX puts them into the columns of a
    // mat4. That is why the shader multiplies with the vector on the left: each component is then
    // the dot product with one row. The first bone is added without a test and the other three
    // only when their weight is above zero.
    const std::string golden = std::string("#version ") + "300 es\n" + "\n" + "const int max_bone_count = " + "16" + ";\nconst" + " highp " +
                               "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst" + " highp " +
                               "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=" + "0" + ") in vec3 in_vertex;\n" +
                               "layout(location=" + "1" + ") in vec3 in_normal;\n" + "layout(location=" + "2" + ") in " + "vec4" +
                               " in_boneIndices;\n" + "layout(location=" + "3" + ") in vec4 in_boneWeights;\n" + "layout(location=" + "4" +
                               ") in vec4 in_tangent;\n" + "out vec3 out_pos;\n" + "out vec3 out_normal;\n" + "out vec4 out_tangent;\n" + "\n" +
                               "uniform vec4 bones[max_bone_count*3];\n" + "#define GET_MATRIX(idx) " +
                               "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]" +
                               ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n" +
                               " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights.x;\n" + "\tif(in_boneWeights.y > 0.0)\n" +
                               "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights.y;\n" + "\tif(in_boneWeights.z > 0.0)\n" +
                               "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights.z;\n" + "\tif(in_boneWeights.w > 0.0)\n" +
                               "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights.w;\n" +
                               "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n" +
                               "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n" +
                               "\tout_tangent = vec4( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n" + "}\n";
    EXPECT_EQ(std::string(TransformFeedbackVertexShaderText(kGLContextLevelES30, 16, 4, 7, TFMethod::kUniform).c_str()), golden);

    // One bone needs no weights and flags 5 leave out the normal, so the locations close up:
    // indices move to 1 and the tangent to 2. With a single bone the index is a plain float.
    const std::string desktop = TransformFeedbackVertexShaderText(kGLContextLevelGL41, 8, 1, 5, TFMethod::kTexture).c_str();
    EXPECT_EQ(desktop.substr(0, 14), "#version 150\n\n");
    // GLSL 1.50 has no explicit attribute locations of its own, so the text must enable the
    // extension before its first layout line. The desktop text also goes without highp.
    EXPECT_NE(desktop.find("#extension GL_ARB_explicit_attrib_location : enable\nconst int max_bone_count = 8;\nconst float"), std::string::npos);
    EXPECT_NE(desktop.find("layout(location=1) in float in_boneIndices;\nlayout(location=2) in vec4 in_tangent;\n"), std::string::npos);
    EXPECT_NE(desktop.find("uniform sampler2D bones;\n#define GET_MATRIX(idx) mat4(textureLod(bones, vec2(0.166, "), std::string::npos);
    // An ES program does not link without a fragment shader, so a trivial one is supplied; its
    // colour never matters while the rasterizer discards.
    EXPECT_EQ(std::string(TransformFeedbackFragmentShaderText(kGLContextLevelES30).c_str()),
              "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n");
}
} // namespace
