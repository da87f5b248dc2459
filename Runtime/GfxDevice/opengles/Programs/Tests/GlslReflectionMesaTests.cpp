/*
 * Links small GLSL ES programs on a real driver, runs ReflectGlslProgram over them and checks the
 * collected parameters, in part against what the driver itself answers. A test first calls
 * InitLevel to bring up the API at its ES level, then builds a program and puts it in use,
 * reflects it and deletes it. That order matters, because creating shaders needs the initialised
 * API and reflection works on a linked, current program. Names are compared as FastPropertyName
 * indices, so the name table is set up before a test body runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslReflection.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// Reflection of GLSL ES programs written for the test, on Mesa's software
// driver at ES 3.0 and ES 3.1; skipped when no EGL display can be made.
namespace
{
class GlslReflectionMesaTest : public GLContextSuite<GlslReflectionMesaTest>
{
protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        if (Stopped())
            return;
        InitializeShaderPropertyNames();
    }
    // The api member dies with the fixture, so the global pointer is cleared before it could
    // dangle.
    void TearDown() override { gActiveGLApi = nullptr; }

    // The level is passed as a variable and compared afterwards, so a context that settles on
    // another level fails here and not in some later check. A failed ASSERT leaves this helper,
    // not the calling test.
    void InitLevel(int wanted)
    {
        int level = wanted;
        GLESConsoleCapture quiet;
        ASSERT_TRUE(GLApi::Init(api, fixture.caps, level));
        ASSERT_EQ(level, wanted);
        const GLContextObject none{0, api.GetContextHandle()};
        api.ResetState(none, none);
    }

    // Stage 0 is the vertex shader and stage 4 the fragment shader; the three zeros given to
    // CreateProgram leave the other stages empty. Errors are reported with EXPECT, so a program
    // name is returned even after a failed compile or link.
    GLuint Link(const char* vertex, const char* fragment)
    {
        GLuint vs = api.CreateShader(0, vertex);
        GLuint fs = api.CreateShader(4, fragment);
        EXPECT_TRUE(api.CheckShader(vs));
        EXPECT_TRUE(api.CheckShader(fs));
        GLuint program = api.CreateProgram(vs, 0, 0, 0, fs);
        api.LinkProgram(program);
        EXPECT_TRUE(api.CheckProgram(program));
        api.DeleteShader(vs);
        api.DeleteShader(fs);
        // A plain glUniform call acts on the current program, so the program is put in use before
        // reflection sets its sampler units.
        api.UseProgram(program);
        return program;
    }

    // The result points into the parameters' own list and is good only while that list is
    // unchanged; null means that no value has the name.
    static const GpuProgramParameters::ValueParameter* FindValue(const GpuProgramParameters& parameters, const char* name)
    {
        const int32_t id = FastPropertyName(name).index;
        for (const GpuProgramParameters::ValueParameter& value : parameters.GetValues())
            if (value.nameID == id)
                return &value;
        return nullptr;
    }

    GLESCapsFixture fixture;
    GLApi api;
};

// The uniforms are all read in main, because a linker may drop unused ones from the active list.
// Reading gl_DepthRange.near adds a built-in uniform that reflection has to leave out.
const char kReflectVertex[] = R"(#version 300 es
uniform vec4 trinxa_mtx4x4velto_ObjectToWorld[4];
uniform vec4 trinxa_mtx3x4foo[8];
uniform vec4 tint;
struct Light { vec4 color; };
layout(std140) uniform VeltoInstancingProps { Light lights[3]; };
layout(std140) uniform Plain { vec4 plainValue; Light solo[1]; };
in vec4 in_POSITION0;
out vec4 shade;
void main()
{
    mat4 world = mat4(trinxa_mtx4x4velto_ObjectToWorld[0], trinxa_mtx4x4velto_ObjectToWorld[1],
                      trinxa_mtx4x4velto_ObjectToWorld[2], trinxa_mtx4x4velto_ObjectToWorld[3]);
    gl_Position = world * in_POSITION0 + trinxa_mtx3x4foo[int(in_POSITION0.w)];
    shade = tint + lights[int(in_POSITION0.x)].color + plainValue + solo[0].color;
    shade.x += gl_DepthRange.near;
}
)";

// The names are not declared in alphabetical order, so units handed out by name would be noticed.
// sampler3D needs its written precision, as GLSL ES has no default for it.
const char kReflectFragment[] = R"(#version 300 es
precision mediump float;
uniform sampler2D zeta;
uniform samplerCube alpha;
uniform mediump sampler3D mid;
in vec4 shade;
out vec4 color;
void main() { color = shade + texture(zeta, shade.xy) + texture(alpha, shade.xyz) + texture(mid, shade.xyz); }
)";

TEST_F(GlslReflectionMesaTest, UniformsBlocksStructuresMatricesAndSamplersAtES30)
{
    InitLevel(kGLContextLevelES30);
    ASSERT_TRUE(fixture.caps.gles.hasUniformBuffers);
    // Structure members are read when the caps give instancing.
    const ScopedInstancingMode mode(ComputeInstancingMode(fixture.caps, kGfxRendererOpenGLES3x));
    ASSERT_NE(fixture.caps.shaderCaps & 0x800u, 0u);
    GLuint program = Link(kReflectVertex, kReflectFragment);
    GLESLogCapture log;
    GpuProgramParameters parameters;
    GlslProgramIndexRecord record;
    ReflectGlslProgram(api, program, parameters, nullptr, &record, 77);

    // The vec4-array object-to-world matrix is the per-draw slot only.
    const GpuProgramParameters::PerDrawMatrixSlot& world = parameters.GetPerDrawMatrix(0);
    EXPECT_GE(world.offset, 0);
    EXPECT_EQ(world.rowCount, 4);
    EXPECT_EQ(world.columnCount, 4);
    EXPECT_EQ(world.flag, 1);
    EXPECT_EQ(FindValue(parameters, "velto_ObjectToWorld"), nullptr);
    EXPECT_GE(record.perDrawMatrixUniforms[0], 0);

    const GpuProgramParameters::ValueParameter* foo = FindValue(parameters, "foo");
    ASSERT_NE(foo, nullptr);
    // Eight vec4 at four per matrix make two matrices.
    EXPECT_EQ(foo->arraySize, 2);
    EXPECT_EQ(foo->rowCount, 3);
    EXPECT_EQ(foo->columnCount, 4);
    EXPECT_EQ(foo->isMatrix, 3);
    const GpuProgramParameters::ValueParameter* tint = FindValue(parameters, "tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->index, api.glGetUniformLocation(program, "tint"));
    // GL reports size 1 for a lone uniform; here 0 marks it as no array.
    EXPECT_EQ(tint->arraySize, 0);
    EXPECT_EQ(record.valueUniforms.size(), parameters.GetValues().size());
    // Built-in uniforms have no location to set, so gl_DepthRange.near must not be listed.
    // Searching backwards from position 0 gives 0 exactly when the name starts with gl_.
    for (const GpuProgramParameters::ValueParameter& value : parameters.GetValues())
    {
        FastPropertyName name;
        name.index = value.nameID;
        EXPECT_NE(std::string(name.GetName()).rfind("gl_", 0), 0u) << name.GetName();
    }

    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = parameters.GetConstantBuffers();
    ASSERT_EQ(buffers.size(), 2u);
    const int32_t instancingId = FastPropertyName("VeltoInstancingProps").index;
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        const GpuProgramParameters::ConstantBuffer& buffer = buffers[i];
        EXPECT_EQ(buffer.bindIndex, static_cast<int32_t>(i));
        // A block without a layout binding starts at binding 0, so finding 1 on the second block
        // shows that reflection assigned the bindings.
        GLint binding = -1;
        api.glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_BINDING, &binding);
        EXPECT_EQ(binding, static_cast<GLint>(i));
        if (buffer.nameID == instancingId)
        {
            EXPECT_EQ(buffer.kind, kGpuConstantBufferInstancing);
            ASSERT_EQ(buffer.structs.size(), 1u);
            EXPECT_EQ(buffer.structs[0].nameID, FastPropertyName("lights").index);
            EXPECT_EQ(buffer.structs[0].arraySize, 3);
            // Under std140 a struct of one vec4 takes 16 bytes. The member offset below counts
            // from the start of the element, not of the block.
            EXPECT_EQ(buffer.structs[0].elementSize, 16);
            ASSERT_EQ(buffer.structs[0].members.size(), 1u);
            EXPECT_EQ(buffer.structs[0].members[0].nameID, FastPropertyName("color").index);
            EXPECT_EQ(buffer.structs[0].members[0].index, 0);
        }
        else
        {
            EXPECT_EQ(buffer.kind, kGpuConstantBufferPlain);
            // solo has a single element, so no second one shows how large the struct is. It is
            // dropped with the message checked below, while plainValue in the same block is kept.
            EXPECT_TRUE(buffer.structs.empty());
            ASSERT_EQ(buffer.values.size(), 1u);
            EXPECT_EQ(buffer.values[0].nameID, FastPropertyName("plainValue").index);
        }
    }
    EXPECT_TRUE(log.Contains("GLSL: Cannot determine the struct size for 'solo[0].color'."));

    // Samplers: units 0, 1, 2 in active-uniform order, whatever their names.
    ASSERT_EQ(parameters.GetTextures().size(), 3u);
    ASSERT_EQ(record.samplerUniforms.size(), 3u);
    // The unit is read back from the driver: the active index gives the name, the name the
    // location, and the location the stored value. Starting from -1 keeps a failed query from
    // passing as unit 0.
    for (int unit = 0; unit < 3; ++unit)
    {
        char name[64] = {};
        GLint size = 0;
        GLenum type = 0;
        api.glGetActiveUniform(program, static_cast<GLuint>(record.samplerUniforms[unit]), sizeof(name), nullptr, &size, &type, name);
        GLint value = -1;
        api.glGetUniformiv(program, api.glGetUniformLocation(program, name), &value);
        EXPECT_EQ(value, unit) << name;
        const GpuProgramParameters::TextureParameter& texture = parameters.GetTextures()[unit];
        EXPECT_EQ(texture.nameID, FastPropertyName(name).index);
        EXPECT_EQ(texture.index, unit);
        EXPECT_EQ(texture.samplerIndex, -1);
    }
    for (int i = 1; i < 3; ++i)
        EXPECT_LT(record.samplerUniforms[i - 1], record.samplerUniforms[i]);
    api.DeleteProgram(program);
}

// Two names fail on their dimensions: trinxa_mtx4 lacks a second number and trinxa_mtx5x4bad asks
// for five rows. trinxa_mtx4x4wrong has good dimensions but vec3 elements, which gives the type
// error. That kept still arrives shows that a bad entry does not end the reflection.
TEST_F(GlslReflectionMesaTest, MalformedVec4ArrayMatricesAreSkippedWithTheirErrors)
{
    InitLevel(kGLContextLevelES30);
    GLuint program = Link(R"(#version 300 es
uniform vec4 trinxa_mtx4;
uniform vec4 trinxa_mtx5x4bad[4];
uniform vec3 trinxa_mtx4x4wrong[4];
uniform vec4 kept;
void main() { gl_Position = trinxa_mtx4 + trinxa_mtx5x4bad[1] + vec4(trinxa_mtx4x4wrong[2], 1.0) + kept; }
)",
                          "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    GLESLogCapture log;
    GpuProgramParameters parameters;
    ReflectGlslProgram(api, program, parameters, nullptr, nullptr, 5);
    ASSERT_EQ(parameters.GetValues().size(), 1u);
    EXPECT_EQ(parameters.GetValues()[0].nameID, FastPropertyName("kept").index);
    int dimensions = 0, types = 0;
    for (const GLESLogCapture::Entry& entry : log.entries)
    {
        dimensions += entry.message == "GLSL: Invalid matrix dimensions in shader!";
        types += entry.message == "GLSL: Invalid type in trinxa vectorized matrix";
    }
    EXPECT_EQ(dimensions, 2);
    EXPECT_EQ(types, 1);
    api.DeleteProgram(program);
}

// A counter is paired with a storage block by name: B_counter without its suffix is B, while
// Lone_counter finds no block. index is the block's binding, secondIndex the counter's binding and
// thirdIndex the counter's offset, and a missing binding is -1. So B gives 2, 1, 4 and Lone gives
// -1, 0, 0.
TEST_F(GlslReflectionMesaTest, CounterAndStorageBlockOfOneNameGiveOneBufferAtES31)
{
    InitLevel(kGLContextLevelES31);
    ASSERT_TRUE(fixture.caps.gles.hasProgramInterfaceQuery);
    GLuint shader = api.CreateShader(5, R"(#version 310 es
layout(local_size_x = 1) in;
layout(binding = 1, offset = 4) uniform atomic_uint B_counter;
layout(binding = 0, offset = 0) uniform atomic_uint Lone_counter;
layout(std430, binding = 2) buffer B { uint data[]; };
layout(std430, binding = 0) buffer A { uint other[]; };
void main() { uint i = atomicCounterIncrement(B_counter) + atomicCounterIncrement(Lone_counter); data[i] = i + other[i]; }
)");
    ASSERT_TRUE(api.CheckShader(shader));
    GLuint program = api.CreateComputeProgram(shader);
    ASSERT_TRUE(api.CheckProgram(program));
    api.DeleteShader(shader);
    api.UseProgram(program);
    GpuProgramParameters parameters;
    ReflectGlslProgram(api, program, parameters, nullptr, nullptr, 0);
    const dynamic_array<GpuProgramParameters::BufferParameter>& buffers = parameters.GetBuffers();
    ASSERT_EQ(buffers.size(), 3u);
    // Storage blocks in binding order, then the counter left without a block.
    EXPECT_EQ(buffers[0].nameID, FastPropertyName("A").index);
    EXPECT_EQ(buffers[0].index, 0);
    EXPECT_EQ(buffers[0].secondIndex, -1);
    EXPECT_EQ(buffers[1].nameID, FastPropertyName("B").index);
    EXPECT_EQ(buffers[1].index, 2);
    EXPECT_EQ(buffers[1].secondIndex, 1);
    EXPECT_EQ(buffers[1].thirdIndex, 4);
    EXPECT_EQ(buffers[2].nameID, FastPropertyName("Lone").index);
    EXPECT_EQ(buffers[2].index, -1);
    EXPECT_EQ(buffers[2].secondIndex, 0);
    EXPECT_EQ(buffers[2].thirdIndex, 0);
    api.DeleteProgram(program);
}
} // namespace
