/*
 * Builds programs with a real driver to check that their texts compile and link, and that the
 * reflected uniforms, samplers and attributes agree with the driver's own answers. The fixture
 * opens a context, initialises the api on it and hands each text to a new program through Build.
 * Tests then compare variants and parameters with direct GL queries, or look for the expected
 * message in captured output. A test that changes caps does so after SetUp, where initialisation
 * receives them, and before Build, which depends on them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// One-text GLSL programs compiled and linked by Mesa's software driver;
// skipped when no EGL display can be made.
namespace
{
class GlslGpuProgramMesaTest : public GLContextSuite<GlslGpuProgramMesaTest>
{
protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        // Without a context the GL calls below would have nothing to run on.
        if (Stopped())
            return;
        InitializeShaderPropertyNames();
        int level = kGLContextLevelES31AEP;
        GLESConsoleCapture quiet;
        ASSERT_TRUE(GLApi::Init(api, fixture.caps, level));
        // The level goes in as a variable and is checked afterwards, so a context that settles on
        // another level fails here and not in the middle of a test.
        ASSERT_EQ(level, kGLContextLevelES31AEP);
        const GLContextObject none{0, api.GetContextHandle()};
        api.ResetState(none, none);
    }
    // api is a member and dies with the fixture, so the global pointer must not go on pointing at
    // it.
    void TearDown() override { gActiveGLApi = nullptr; }

    // Ownership of outParameters moves to the parameters member, and the record's pointer is
    // cleared so that one owner is left. A second call frees the parameters of the first, so read
    // them before building again.
    std::unique_ptr<GlslGpuProgramGLES> Build(const std::string& text)
    {
        record = std::make_unique<GpuProgramCreationRecord>();
        record->shaderName = "Mesa/Program";
        auto program = std::make_unique<GlslGpuProgramGLES>(api, core::string(text.c_str()), *record);
        parameters.reset(record->outParameters);
        record->outParameters = nullptr;
        return program;
    }

    GLESCapsFixture fixture;
    GLApi api;
    std::unique_ptr<GpuProgramCreationRecord> record;
    std::unique_ptr<GpuProgramParameters> parameters;
};

// The text starts right after the opening bracket because GLSL ES wants #version on the first
// line. Its three samplers and single vec4 uniform are what the counts and the texture unit limit
// below are measured against.
const char kMesaProgram[] = R"(#version 310 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform vec4 tint;
out vec2 uv;
void main() { uv = in_TEXCOORD0; gl_Position = in_POSITION0 + tint; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D a;
uniform sampler2D b;
uniform sampler2D c;
in vec2 uv;
out vec4 color;
void main() { color = texture(a, uv) + texture(b, uv) + texture(c, uv); }
#endif
)";

TEST_F(GlslGpuProgramMesaTest, AOneTextProgramLinksAndReflects)
{
    GLESConsoleCapture console;
    auto program = Build(kMesaProgram);
    ASSERT_TRUE(program->IsSupported()) << console.text;
    EXPECT_TRUE(program->HasStage(kGlslStageVertex));
    EXPECT_TRUE(program->HasStage(kGlslStageFragment));
    EXPECT_FALSE(program->HasStage(kGlslStageGeometry));
    // Channel bits and attribute locations are numbered apart. in_POSITION0 is bit 0 and
    // in_TEXCOORD0 bit 4, so the mask is 0x01 | 0x10 = 0x11, while their locations below are 0 and
    // 1, with no gap for absent inputs.
    EXPECT_EQ(program->m_SourceChannelMask, 0x11);
    EXPECT_EQ(program->m_KindWord, kGpuProgramKindGLSL);
    GLint linked = GL_FALSE;
    api.glGetProgramiv(program->GetCurrentGLProgram(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(api.glGetAttribLocation(program->GetCurrentGLProgram(), "in_POSITION0"), 0);
    EXPECT_EQ(api.glGetAttribLocation(program->GetCurrentGLProgram(), "in_TEXCOORD0"), 1);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->GetTextures().size(), 3u);
    // The three samplers are listed as textures, which leaves tint as the only plain value.
    ASSERT_EQ(parameters->GetValues().size(), 1u);
    // Entry i of uniformLocations belongs to entry i of GetValues, so tint sits at 0 in both.
    EXPECT_EQ(program->GetVariants()[0].uniformLocations[0], api.glGetUniformLocation(program->GetCurrentGLProgram(), "tint"));
}

TEST_F(GlslGpuProgramMesaTest, TooManySamplersLeaveTheProgramUnsupportedWithTheWarning)
{
    // One unit fewer than the three samplers in kMesaProgram.
    fixture.caps.maxTexUnits = 2;
    GLESConsoleCapture console;
    auto program = Build(kMesaProgram);
    EXPECT_FALSE(program->IsSupported());
    // The text did link, so its variant exists; the sampler count is judged after that. Whether a
    // program can be used is told by IsSupported, not by the presence of variants.
    EXPECT_EQ(program->GetVariants().size(), 1u);
    EXPECT_NE(console.text.find("Warning: Shader 'Mesa/Program' exceeds the number of texture image units, marking as unsupported.\n"),
              std::string::npos);
}

TEST_F(GlslGpuProgramMesaTest, ACompileErrorGivesTheNoteAndAnUnsupportedProgram)
{
    GLESConsoleCapture console;
    GLESLogCapture log;
    // The undefined name is in the vertex stage alone. The fragment stage is valid, but one failed
    // stage is enough to fail the program.
    auto program = Build("#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = undefinedThing; }\n#endif\n"
                         "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n");
    EXPECT_FALSE(program->IsSupported());
    // Unlike the case of too many samplers, a failed compile leaves no variant at all.
    EXPECT_TRUE(program->GetVariants().empty());
    EXPECT_NE(console.text.find("Note: Creation of internal variant of shader 'Mesa/Program' failed.\n"), std::string::npos);
}

TEST_F(GlslGpuProgramMesaTest, GeometryStagesGiveTheirInputTopologyAndLinesAdjacencyFails)
{
    // Geometry shaders are part of the core language from GLSL ES 3.20 on, hence the higher
    // version. The two texts made here differ only in the input layout.
    const auto text = [](const char* layout) {
        return std::string("#version 320 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                           "#ifdef GEOMETRY\nlayout(") +
               layout +
               ") in;\nlayout(points, max_vertices = 1) out;\nvoid main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n#endif\n"
               "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    };
    {
        auto program = Build(text("triangles"));
        ASSERT_TRUE(program->IsSupported());
        EXPECT_TRUE(program->HasStage(kGlslStageGeometry));
        EXPECT_EQ(program->GetGeometryInputTopology(), 0);
    }
    // Capturing starts after the triangles program is built, so the messages checked below can
    // only come from the second one.
    GLESConsoleCapture console;
    GLESLogCapture log;
    auto program = Build(text("lines_adjacency"));
    EXPECT_FALSE(program->IsSupported());
    // lines_adjacency is a legal GLSL input layout, so the refusal comes from the program's own
    // check of the input type.
    EXPECT_TRUE(log.Contains("GLSL shader program has a geometry shader with unsupported primitive input type"));
    EXPECT_NE(console.text.find("Note: Creation of internal variant"), std::string::npos);
}

TEST_F(GlslGpuProgramMesaTest, ANewVariantFindsItsUniformsAndSamplersByName)
{
    fixture.caps.gles.instancingArraySize = 2;
    auto program = Build(R"(#version 300 es
#ifndef VELTO_RUNTIME_INSTANCING_ARRAY_SIZE
#define VELTO_RUNTIME_INSTANCING_ARRAY_SIZE 1
#endif
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 extra;
uniform vec4 colors[VELTO_RUNTIME_INSTANCING_ARRAY_SIZE];
out vec4 shade;
void main() { shade = colors[gl_InstanceID] + extra; gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D first;
uniform sampler2D second;
in vec4 shade;
out vec4 color;
void main() { color = shade + texture(first, shade.xy) + texture(second, shade.zw); }
#endif
)");
    ASSERT_TRUE(program->IsSupported());
    ASSERT_TRUE(program->SelectVariant(16));
    const GlslProgramVariant& variant = *program->GetCurrentVariant();
    EXPECT_EQ(variant.instanceArraySize, 16);
    // Selecting a variant also leaves its GL program as the api's current one.
    EXPECT_EQ(api.GetCurrentProgram(), variant.program);
    const dynamic_array<GpuProgramParameters::ValueParameter>& values = program->GetParameters().GetValues();
    ASSERT_EQ(variant.uniformLocations.size(), values.size());
    // The value list is shared by the variants, while each variant has its own locations, matched
    // to the list by index. A driver may place the same uniform elsewhere in another program, here
    // one whose array has grown to 16 elements, so each location is compared with a lookup by
    // name.
    for (size_t i = 0; i < values.size(); ++i)
    {
        FastPropertyName name;
        name.index = values[i].nameID;
        EXPECT_EQ(variant.uniformLocations[i], api.glGetUniformLocation(variant.program, name.GetName())) << name.GetName();
        // GL silently ignores uniform writes to location -1, so a missed name would otherwise go
        // unnoticed.
        EXPECT_NE(variant.uniformLocations[i], -1);
    }
    GLint size = 0;
    GLenum type = 0;
    char name[32] = {};
    const GLint colors = api.glGetUniformLocation(variant.program, "colors");
    ASSERT_NE(colors, -1);
    // The four active uniforms are extra, colors, first and second. Their order is up to the
    // driver, hence the search. GL reports an array under the name of its first element and gives
    // its length as the size.
    for (GLint i = 0; i < 4; ++i)
    {
        api.glGetActiveUniform(variant.program, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        if (std::string(name) == "colors[0]")
        {
            EXPECT_EQ(size, 16);
        }
    }
    // Each sampler keeps the unit the default variant gave it.
    const GLuint first = program->GetVariants()[0].program;
    // Sampler uniforms start at 0 in a newly linked program. Unless the units are set again for
    // the new variant, both samplers would read from unit 0.
    int units = 0;
    for (const char* sampler : {"first", "second"})
    {
        GLint expected = -1, value = -1;
        api.glGetUniformiv(first, api.glGetUniformLocation(first, sampler), &expected);
        api.glGetUniformiv(variant.program, api.glGetUniformLocation(variant.program, sampler), &value);
        EXPECT_EQ(value, expected) << sampler;
        units |= 1 << expected;
    }
    // Units 0 and 1 give 1 | 2 = 3. If both samplers shared a unit, only one bit would be set.
    EXPECT_EQ(units, 3);
}
} // namespace
