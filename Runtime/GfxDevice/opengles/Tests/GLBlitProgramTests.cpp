/*
 * Checks the GLES blit program against a fake GL driver that logs calls and keeps shader sources.
 * The tests cover the shader text picked for a context level, the two routes to sRGB output,
 * building and releasing the GL objects, and the state put back after a blit. They share one
 * record, which must be created before it can draw. The call log is cleared just before the step
 * under test, so that device setup does not enter the counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/opengles/GLBlitProgram.h"
#include "Runtime/GfxDevice/opengles/Tests/GfxDeviceGLESTestSupport.h"

namespace
{
class GLBlitProgramTest : public GfxDeviceGLESFakeTest
{
protected:
    // A derived destructor runs before its base's, so the GL objects are given up before the base
    // fixture's members go. Tests that have already released the record depend on a second Release
    // doing nothing.
    ~GLBlitProgramTest() override { blit.Release(); }
    // The vertex source is taken to be the first one captured and the fragment source the second.
    // A test that reads them must clear shaderSources before Create, or these still return the
    // older pair.
    std::string VertexText() { return fake->shaderSources.size() >= 1 ? fake->shaderSources[0] : std::string(); }
    std::string FragmentText() { return fake->shaderSources.size() >= 2 ? fake->shaderSources[1] : std::string(); }

    GLBlitProgram blit;
};

TEST_F(GLBlitProgramTest, SourceTextsFollowTheContextLevel)
{
    // At the ES 2.0 level there is no #version line: the text opens with a newline and goes
    // straight to the defines, which map to the old attribute and varying keywords.
    const std::string level1 = GLBlitProgram::VertexSource(kGLContextLevelES20).c_str();
    EXPECT_EQ(level1.substr(0, 2), "\n#");
    EXPECT_NE(level1.find("#define ATTRIBUTE_IN attribute\n"), std::string::npos);
    EXPECT_NE(level1.find("#define VARYING_OUT varying\n"), std::string::npos);
    const std::string fragment1 = GLBlitProgram::FragmentSource(kGLContextLevelES20, 1, false).c_str();
    EXPECT_NE(fragment1.find("#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n"), std::string::npos);
    // gl_FragColor is built in at this level, so nothing is declared. Without the define, the
    // #ifdef seen in the full text below drops the declaration.
    EXPECT_EQ(fragment1.find("DECLARE_FRAG_COLOR out"), std::string::npos);

    // The lengths take in the version line, its newline and the # of the first define (15 + 1 + 1
    // = 17), which proves that the version comes first and nothing stands in between.
    EXPECT_EQ(std::string(GLBlitProgram::VertexSource(kGLContextLevelES30).c_str()).substr(0, 17), "#version 300 es\n#");
    EXPECT_EQ(std::string(GLBlitProgram::VertexSource(kGLContextLevelGL41).c_str()).substr(0, 14), "#version 150\n#");
    // The ES 3.1 level still asks for GLSL 300 es. Alpha mode 0 writes 1.0 as alpha; mode 1 passes
    // the sampled alpha on.
    EXPECT_EQ(std::string(GLBlitProgram::FragmentSource(kGLContextLevelES31, 0, false).c_str()),
              "#version 300 es\n#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
              "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n"
              "\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    DECLARE_FRAG_COLOR;\n#endif\n"
              "uniform sampler2D tex;\nvoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = vec4(c.rgb, 1.0);\n}\n");
}

TEST_F(GLBlitProgramTest, SRGBOutputUsesTheSamplerWhereDecodingCanBeSwitchedOffElseTheShader)
{
    struct Case
    {
        bool hasDecode;
        int alphaMode;
        int samplers;
        const char* output;
    };
    // With sRGB decode control the program makes a sampler and copies the texel unchanged. Without
    // it there is no sampler and the shader encodes the colour itself. Alpha mode changes the last
    // component alone on both routes.
    for (const Case& c : {Case{true, 1, 1, "FRAG_COLOR = c;"}, Case{true, 0, 1, "FRAG_COLOR = vec4(c.rgb, 1.0);"},
                          Case{false, 1, 0, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);"},
                          Case{false, 0, 0, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);"}})
    {
        gActiveGLCaps->hasSRGBDecode = c.hasDecode;
        fake->shaderSources.clear();
        fake->ClearLog();
        ASSERT_TRUE(blit.Create(*device, c.alphaMode, 1));
        EXPECT_EQ(fake->Count("glGenSamplers"), c.samplers) << c.output;
        EXPECT_EQ(blit.sampler != 0, c.samplers == 1);
        EXPECT_NE(FragmentText().find(c.output), std::string::npos) << FragmentText();
        EXPECT_EQ(FragmentText().find("vec3 LinearToSRGB(vec3 c)") != std::string::npos, !c.hasDecode);
        // A built record keeps its variant, so without this the next Create would return the old
        // program and the next case would find no new source.
        blit.Release();
    }
}

TEST_F(GLBlitProgramTest, TheFirstCreateFixesTheVariantAndReleaseMakesItAnew)
{
    fake->ClearLog();
    ASSERT_TRUE(blit.Create(*device, 1, 0));
    EXPECT_EQ(fake->Count("glGenBuffers"), 2);
    EXPECT_NE(blit.blendState, nullptr);
    EXPECT_EQ(blit.depthState->sourceState.depthWrite, 0);
    EXPECT_EQ(blit.stencilState->sourceState.stencilFuncFront, 8);
    const GLuint program = blit.program;
    fake->ClearLog();
    fake->shaderSources.clear();
    // The other alpha mode and output are ignored on a built record: Create answers true with the
    // same program and makes no GL call.
    EXPECT_TRUE(blit.Create(*device, 0, 1));
    EXPECT_EQ(blit.program, program);
    EXPECT_EQ(fake->TotalCalls(), 0);

    blit.Release();
    EXPECT_EQ(blit.program, 0u);
    EXPECT_EQ(blit.blendState, nullptr);
    EXPECT_EQ(fake->Count("glDeleteProgram"), 1);
    EXPECT_EQ(fake->Count("glDeleteBuffers"), 2);
    // With decode control off, arguments 0 and 1 must give both the shader encoding and the fixed
    // alpha. Finding them in the text proves that this Create used its own arguments and not those
    // of the first one.
    gActiveGLCaps->hasSRGBDecode = false;
    ASSERT_TRUE(blit.Create(*device, 0, 1));
    EXPECT_NE(FragmentText().find("LinearToSRGB(c.rgb), 1.0)"), std::string::npos);
}

TEST_F(GLBlitProgramTest, ReleaseOfAnUnbuiltRecordDeletesNothing)
{
    fake->ClearLog();
    blit.Release();
    EXPECT_EQ(fake->TotalCalls(), 0);
}

TEST_F(GLBlitProgramTest, AFailedCompileOrLinkAnswersFalseAndLeavesNothing)
{
    for (bool compileFails : {true, false})
    {
        // Just one stage fails in each round: the compile in the first, the link in the second.
        fake->profile.compileSucceeds = !compileFails;
        fake->profile.linkSucceeds = compileFails;
        fake->profile.compileLog = "0:1: broken";
        fake->profile.linkLog = "link broken";
        // Captures made anew in each round keep one round's message from satisfying the other's
        // check. Compile errors go to the console, link errors to the log.
        GLESConsoleCapture console;
        GLESLogCapture log;
        fake->ClearLog();
        EXPECT_FALSE(blit.Create(*device, 1, 0));
        EXPECT_EQ(blit.program, 0u);
        EXPECT_EQ(blit.vertexBuffer, 0u);
        EXPECT_EQ(fake->Count("glGenBuffers"), 0);
        EXPECT_EQ(fake->Count("glCreateShader"), 2);
        EXPECT_EQ(fake->Count("glDeleteShader"), 2) << compileFails;
        // Both shaders are created and deleted in either round, but a program exists to be deleted
        // only once compiling has succeeded.
        EXPECT_EQ(fake->Count("glDeleteProgram"), compileFails ? 0 : 1);
        if (compileFails)
        {
            EXPECT_NE(console.text.find("0:1: broken"), std::string::npos);
        }
        else
        {
            EXPECT_TRUE(log.Contains("-------- GLSL link error: link broken\n\n"));
        }
    }
}

TEST_F(GLBlitProgramTest, BlitRectRestoresViewportAndScissorWhetherTheScissorWasOnOrOff)
{
    const TextureID texture = device->CreateTextureID();
    const uint8_t texels[16 * 4] = {};
    device->UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    ASSERT_TRUE(blit.Create(*device, 1, 0));
    for (bool scissorOn : {false, true})
    {
        // Differs from the 8 by 8 target of the blit, so a viewport left behind by the blit would
        // show in the comparison.
        device->SetViewport(RectInt(1, 2, 30, 40));
        if (scissorOn)
            device->SetScissorRect(RectInt(3, 4, 5, 6));
        else
            device->DisableScissor();
        fake->ClearLog();
        blit.BlitRect(*device, 4, 4, texture, 1, 1, 2, 2, RectInt(0, 0, 8, 8));
        EXPECT_EQ(fake->Count("glDrawElements"), 1);
        const std::vector<fakegl::Call> uv = fake->CallsOf("glUniform4fv");
        ASSERT_EQ(uv.size(), 1u);
        EXPECT_EQ(device->GetViewport(), RectInt(1, 2, 30, 40));
        EXPECT_EQ(device->IsScissorEnabled(), scissorOn);
        if (scissorOn)
        {
            EXPECT_EQ(device->GetScissorRect(), RectInt(3, 4, 5, 6));
        }
    }
    device->DeleteTexture(texture);
}

TEST_F(GLBlitProgramTest, AnUnknownTextureDrawsNothing)
{
    ASSERT_TRUE(blit.Create(*device, 1, 0));
    GLESLogCapture log;
    fake->ClearLog();
    // 0x100000 is 1048576, one past the largest ID, and gets logged. 77 is in range but was not
    // created here. Both must be turned away before the program is bound.
    blit.Blit(*device, TextureID(0x100000));
    blit.Blit(*device, TextureID(77));
    EXPECT_EQ(fake->Count("glDrawElements"), 0);
    EXPECT_EQ(fake->Count("glUseProgram"), 0);
    EXPECT_TRUE(log.Contains("Resource ID out of range in GetResource: 1048576 (max is 1048575)"));
}
} // namespace
