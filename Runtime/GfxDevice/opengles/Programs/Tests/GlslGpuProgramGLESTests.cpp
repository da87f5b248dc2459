/*
 * Checks how GLSL programs are built, switched between variants and labelled, by running them on a
 * fake GL that logs calls and answers from a profile the test can edit. The fixture sets up the
 * fake, the caps and the api, then empties the log, so counts start with the test's own work. A
 * test first sets caps or profile fields, then calls Build, then reads the call log, the captured
 * output and the program itself. The log keeps growing until ClearLog, so a count taken after a
 * second build needs a clear before it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslProgramBinaryCache.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// GLSL programs on the fake GL, where call counts and driver answers matter.
namespace
{
// Each stage sits in its own #ifdef section of one text, so one build attempt compiles two
// shaders. There is no instancing token in it, which makes it the sample for programs that keep a
// single variant.
const char kTwoStageText[] = "#version 300 es\n"
                             "#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                             "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";

class GlslGpuProgramFakeTest : public ::testing::Test
{
    // Covers the cache settings for the length of a test; TearDown puts default settings into it.
    // It is private and so out of reach of the test bodies, and those that need a folder or a key
    // open an override of their own.
    Seam<ProgramBinaryCacheSettings>::ScopedOverride m_ProgramBinaryCacheSettingsSeam;

protected:
    void SetUp() override
    {
        InitializeShaderPropertyNames();
        InitGLOnFake(api, fixture.caps, kGLContextLevelES31AEP);
        fake->ClearLog();
    }
    void TearDown() override { m_ProgramBinaryCacheSettingsSeam.Install(ProgramBinaryCacheSettings()); }

    // The record stays in the fixture after the call, so a test can read what the build wrote to
    // it, such as sourceChannelMask. The caller owns outParameters; these tests have no use for
    // it, so it is freed here and the pointer cleared. Each call replaces the record of the call
    // before.
    std::unique_ptr<GlslGpuProgramGLES> Build(const std::string& text, const char* name = "Test/Shader")
    {
        record = std::make_unique<GpuProgramCreationRecord>();
        record->shaderName = name;
        auto program = std::make_unique<GlslGpuProgramGLES>(api, core::string(text.c_str()), *record);
        delete record->outParameters;
        record->outParameters = nullptr;
        return program;
    }

    // Declared ahead of api and so destroyed after it. Programs are locals of the test bodies and
    // go before both, while the fake can still take their GL calls.
    fakegl::ScopedFakeGL fake{fakegl::MesaLlvmpipeES32()};
    GLESCapsFixture fixture;
    GLApi api;
    std::unique_ptr<GpuProgramCreationRecord> record;
};

TEST_F(GlslGpuProgramFakeTest, ALinkFailureIsRetriedOnceUnlessTheWorkaroundForbidsIt)
{
    fake->profile.linkSucceeds = false;
    for (bool noRetry : {false, true})
    {
        SCOPED_TRACE(noRetry);
        fixture.caps.gles.noProgramLinkRetry = noRetry;
        fake->ClearLog();
        GLESConsoleCapture console;
        GLESLogCapture log;
        auto program = Build(kTwoStageText);
        EXPECT_FALSE(program->IsSupported());
        // Two stages per attempt: a single link goes with 2 compiles and 2 deletes, a link and its
        // retry with 4 of each. The retry therefore compiles the shaders anew, and neither attempt
        // leaves shader objects behind.
        EXPECT_EQ(fake->Count("glLinkProgram"), noRetry ? 1 : 2);
        EXPECT_EQ(fake->Count("glCompileShader"), noRetry ? 2 : 4);
        EXPECT_EQ(fake->Count("glDeleteShader"), noRetry ? 2 : 4);
        EXPECT_NE(console.text.find("Note: Creation of internal variant of shader 'Test/Shader' failed.\n"), std::string::npos);
    }
}

TEST_F(GlslGpuProgramFakeTest, ShadersAreDetachedAfterLinkingUnlessTheWorkaroundsKeepThem)
{
    // One-letter stage bodies are enough, because the fake does not parse GLSL.
    const std::string text = std::string("#ifdef VERTEX\nv\n#endif\n#ifdef FRAGMENT\nf\n#endif\n#ifdef HULL\nh\n#endif\n#ifdef DOMAIN\nd\n#endif\n");
    struct
    {
        bool keepAll;
        bool keepHull;
        // Four stages are attached in each case, so 4 are detached without a workaround, 4 - 1 = 3
        // when the hull shader stays, and 0 when all of them stay.
        int detached;
    } const cases[] = {{false, false, 4}, {false, true, 3}, {true, false, 0}};
    for (const auto& c : cases)
    {
        fixture.caps.gles.keepShadersAttached = c.keepAll;
        fixture.caps.gles.keepHullShaderAttached = c.keepHull;
        fake->ClearLog();
        auto program = Build(text);
        EXPECT_TRUE(program->IsSupported());
        EXPECT_EQ(fake->Count("glDetachShader"), c.detached);
        EXPECT_EQ(fake->Count("glAttachShader"), 4);
        EXPECT_TRUE(program->HasStage(kGlslStageHull));
        EXPECT_FALSE(program->HasStage(kGlslStageGeometry));
    }
}

TEST_F(GlslGpuProgramFakeTest, VertexInputsUpToTheAttributeLimitBindAndOneMoreLogsTheError)
{
    std::string vertex;
    // Names the first 16 table entries, with ';' after each so that no two names run together.
    for (int i = 0; i < 16; ++i)
        vertex += std::string(kVertexInputAttributeNames[i].name) + ";";
    for (int limit : {16, 15})
    {
        SCOPED_TRACE(limit);
        fake->ClearLog();
        GLESLogCapture log;
        const int32_t mask = BindVertexInputAttributes(api, 7, vertex.c_str(), limit);
        const bool fits = limit == 16;
        // At a limit of 15 the first 15 names are still bound before the sixteenth makes the
        // result -1. A caller has to test for -1, since bind calls alone do not mean success.
        ASSERT_EQ(fake->Count("glBindAttribLocation"), fits ? 16 : 15);
        // args[1] is the attribute location. The fifteenth bind gets 14, so locations count up
        // from 0 in the order of binding.
        EXPECT_EQ(fake->CallsOf("glBindAttribLocation")[14].args[1], 14);
        // Sixteen names give only the seven bits of 0x7F, because different names can stand for
        // the same channel.
        EXPECT_EQ(mask, fits ? 0x7F : -1);
        EXPECT_EQ(log.Contains("Shader uses too many vertex attributes for this platform (max is 15)"), !fits);
    }
    // Both position names bind, the channel bit once.
    fake->ClearLog();
    EXPECT_EQ(BindVertexInputAttributes(api, 7, "_glesVertex in_POSITION0", 16), 0x1);
    EXPECT_EQ(fake->Count("glBindAttribLocation"), 2);
}

TEST_F(GlslGpuProgramFakeTest, ChannelMaskAndClipDistancesFollowTheVertexText)
{
    fixture.caps.gles.hasClipDistance = true;
    auto program = Build("#ifdef VERTEX\nin_POSITION0 in_TEXCOORD1 Trinxa_ClipDistances_1 Trinxa_ClipDistances_4\n#endif\n"
                         "#ifdef FRAGMENT\nf\n#endif\n");
    ASSERT_TRUE(program->IsSupported());
    // in_POSITION0 sets bit 0 and in_TEXCOORD1 bit 5, so 0x01 | 0x20 = 0x21. The record must carry
    // the same mask as the program.
    EXPECT_EQ(program->m_SourceChannelMask, 0x21);
    EXPECT_EQ(record->sourceChannelMask, 0x21);
    // The number that ends each clip distance name counts as a bit value and not as an index: 1 |
    // 4 = 5.
    EXPECT_EQ(program->GetClipDistanceMask(), 5u);
}

TEST_F(GlslGpuProgramFakeTest, StagesTheDeviceCannotRunFailWithoutAGLCall)
{
    for (const char* stage : {"GEOMETRY", "HULL"})
    {
        SCOPED_TRACE(stage);
        // The caps belong to the fixture, so bits cleared in the first pass stay cleared in the
        // second.
        fixture.caps.shaderCaps &= ~(0x1000u | 0x30000u);
        fake->ClearLog();
        GLESConsoleCapture console;
        auto program = Build(std::string("#ifdef VERTEX\nv\n#endif\n#ifdef FRAGMENT\nf\n#endif\n#ifdef ") + stage + "\ns\n#endif\n");
        EXPECT_FALSE(program->IsSupported());
        // The vertex and fragment sections come first in the text, yet not even their shaders are
        // created: the stage check comes before compiling starts.
        EXPECT_EQ(fake->Count("glCreateShader"), 0);
        EXPECT_NE(console.text.find("Note: Creation of internal variant"), std::string::npos);
    }
}

TEST_F(GlslGpuProgramFakeTest, VertexTexturesWithoutSupportAreRefused)
{
    fixture.caps.gles.hasVertexTextureFetch = false;
    GLESLogCapture log;
    auto program = Build("#ifdef VERTEX\nx = texture2D(s, uv);\n#endif\n#ifdef FRAGMENT\nf\n#endif\n");
    EXPECT_TRUE(log.Contains("GLES20: vprog textures are used, but not supported.\n"));
    // The log was last emptied in SetUp, so this covers the whole build. One shader object for a
    // text of two stages shows that the refusal ends the build early and no second attempt
    // follows.
    EXPECT_EQ(fake->Count("glCreateShader"), 1);
}

TEST_F(GlslGpuProgramFakeTest, StageSplitPlaceholdersAndVariantSelection)
{
    // The token twice in the shared text: no positions, but pristine sources.
    {
        auto program = Build("#define N VELTO_RUNTIME_INSTANCING_ARRAY_SIZE\n#if VELTO_RUNTIME_INSTANCING_ARRAY_SIZE\n#endif\n"
                             "#ifdef VERTEX\nv\n#endif\n#ifdef FRAGMENT\nf\n#endif\n");
        // Pristine sources are what later variants are built from; a program without them stays
        // with its default variant.
        EXPECT_TRUE(program->HasPristineSources());
        EXPECT_TRUE(program->GetPlaceholderOffsets(kGlslStageVertex).empty());
        EXPECT_NE(std::string(program->GetStageSource(kGlslStageVertex).c_str()).find("v"), std::string::npos);
    }
    // Without sections every stage is the trimmed shared text.
    {
        auto program = Build("  \n\tshared code\n\t ");
        EXPECT_EQ(std::string_view(program->GetStageSource(kGlslStageVertex)), "");
        EXPECT_FALSE(program->HasPristineSources());
    }
    fixture.caps.gles.instancingArraySize = 4;
    const std::string text = "#ifndef VELTO_RUNTIME_INSTANCING_ARRAY_SIZE\n#define VELTO_RUNTIME_INSTANCING_ARRAY_SIZE 1\n#endif\n"
                             "#ifdef VERTEX\nuniform vec4 c[VELTO_RUNTIME_INSTANCING_ARRAY_SIZE];\n#endif\n"
                             "#ifdef FRAGMENT\nf\n#endif\n";
    auto program = Build(text);
    ASSERT_TRUE(program->IsSupported());
    // The text names the token three times, in the #ifndef, in the #define and as the array size,
    // but a single offset is recorded for the vertex stage.
    ASSERT_EQ(program->GetPlaceholderOffsets(kGlslStageVertex).size(), 1u);
    fake->ClearLog();
    // Size 0 is the default variant, which Build made and left current, so there is nothing to
    // switch. The result tells whether the current variant changed, not whether the size is
    // available.
    EXPECT_FALSE(program->SelectVariant(0));
    EXPECT_TRUE(program->SelectVariant(8));
    EXPECT_TRUE(program->SelectVariant(2));
    EXPECT_TRUE(program->SelectVariant(5));
    EXPECT_EQ(fake->Count("glLinkProgram"), 3);
    const dynamic_array<GlslProgramVariant>& variants = program->GetVariants();
    ASSERT_EQ(variants.size(), 4u);
    // Variants stay sorted by size whatever the order of the requests: 8, 2, 5 ends up as 0, 2, 5,
    // 8. A new one can shift those behind it, so don't hold an index across a SelectVariant call
    // that may build.
    const int32_t sizes[] = {0, 2, 5, 8};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(variants[i].instanceArraySize, sizes[i]);
    EXPECT_EQ(program->GetCurrentVariant()->instanceArraySize, 5);
    fake->ClearLog();
    // Coming from 5, size 8 is a change and gives true, but its program already exists and nothing
    // is compiled. The second call finds it current and gives false.
    EXPECT_TRUE(program->SelectVariant(8));
    EXPECT_FALSE(program->SelectVariant(8));
    EXPECT_EQ(fake->Count("glCompileShader"), 0);
    EXPECT_EQ(program->GetCurrentGLProgram(), variants[3].program);

    // A program without the token never builds another variant.
    auto plain = Build(kTwoStageText);
    fake->ClearLog();
    EXPECT_FALSE(plain->SelectVariant(8));
    EXPECT_EQ(fake->TotalCalls(), 0);
}

TEST_F(GlslGpuProgramFakeTest, SetNameLabelsEveryVariantAndKeepsTheNameForLaterOnes)
{
    fixture.caps.gles.hasDebugLabel = true;
    // With the KHR extension off, labels go through glLabelObjectEXT, the call counted below.
    fixture.caps.gles.hasKHRDebug = false;
    auto program = Build("#ifdef VERTEX\nuniform vec4 c[VELTO_RUNTIME_INSTANCING_ARRAY_SIZE];\n#endif\n#ifdef FRAGMENT\nf\n#endif\n"
                         "VELTO_RUNTIME_INSTANCING_ARRAY_SIZE VELTO_RUNTIME_INSTANCING_ARRAY_SIZE\n");
    ASSERT_TRUE(program->HasPristineSources());
    ASSERT_TRUE(program->SelectVariant(3));
    fake->ClearLog();
    program->SetName("Labelled");
    // Two variants exist by now, the default one and size 3, and each gets the label.
    EXPECT_EQ(fake->Count("glLabelObjectEXT"), 2);
    fake->ClearLog();
    ASSERT_TRUE(program->SelectVariant(6));
    // Just the new variant is labelled, with the name that SetName stored. args[1] is the GL
    // object receiving the label.
    ASSERT_EQ(fake->Count("glLabelObjectEXT"), 1);
    EXPECT_EQ(fake->CallsOf("glLabelObjectEXT")[0].args[1], program->GetCurrentGLProgram());

    // Without pristine sources the name is not kept (no variant follows).
    auto plain = Build(kTwoStageText);
    fake->ClearLog();
    plain->SetName("Plain");
    EXPECT_EQ(fake->Count("glLabelObjectEXT"), 1);
}

TEST_F(GlslGpuProgramFakeTest, TheBinaryCacheIsNeverTouchedWhileItsCapabilityIsOff)
{
    Seam<ProgramBinaryCacheSettings>::ScopedOverride programBinaryCacheSettingsSeam;
    // Static, so that the lambdas can use it without a capture. It is set to 0 again because a
    // static keeps its value when the test is repeated in one process.
    static int asked = 0;
    asked = 0;
    programBinaryCacheSettingsSeam->folder = [] {
        ++asked;
        return core::string("/nonexistent/");
    };
    programBinaryCacheSettingsSeam->key = [](const core::string*) {
        ++asked;
        return core::string("key");
    };
    // Guards the premise: the cache is off in the fixture's caps, so the hooks above are in place
    // but must not be asked.
    ASSERT_FALSE(fixture.caps.gles.programBinaryCache);
    auto program = Build(kTwoStageText);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(fake->Count("glProgramBinary"), 0);
    EXPECT_EQ(fake->Count("glGetProgramBinary"), 0);
}

TEST_F(GlslGpuProgramFakeTest, AForcedBinaryCacheLoadsAListedFormatAndMissesOnAShortFile)
{
    Seam<ProgramBinaryCacheSettings>::ScopedOverride programBinaryCacheSettingsSeam;
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array.
    char folder[] = "/tmp/velto-glsl-cacheXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    static std::string s_Folder;
    // The slash is needed because the file name is appended to the folder with nothing put between
    // them.
    s_Folder = std::string(folder) + "/";
    programBinaryCacheSettingsSeam->folder = [] { return core::string(s_Folder.c_str()); };
    // The key is longer than the file name: only its first 32 characters, without "-cut", name the
    // file in path below.
    programBinaryCacheSettingsSeam->key = [](const core::string*) { return core::string("0123456789abcdef0123456789abcdef-cut"); };
    fixture.caps.gles.programBinaryCache = true;
    fake->profile.integers[GL_NUM_PROGRAM_BINARY_FORMATS] = 1;
    fake->profile.integers[GL_PROGRAM_BINARY_FORMATS] = 0x1234;
    const std::string path = s_Folder + "0123456789abcdef0123456789abcdef";

    // A short file is a miss: the program is compiled (no binary to store).
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Two bytes cannot even hold the four-byte format that starts a cache file.
    std::fwrite("ab", 1, 2, file);
    std::fclose(file);
    {
        auto program = Build(kTwoStageText);
        EXPECT_TRUE(program->IsSupported());
        EXPECT_EQ(fake->Count("glCompileShader"), 2);
        EXPECT_EQ(fake->Count("glProgramBinary"), 0);
        EXPECT_EQ(fake->Count("glGetProgramBinary"), 0);
    }
    // A listed format loads without compiling.
    const uint32_t format = 0x1234;
    // A cache file is the format in four bytes followed by the raw binary. Opening with "wb" also
    // drops the two bytes written earlier.
    file = std::fopen(path.c_str(), "wb");
    std::fwrite(&format, 4, 1, file);
    std::fwrite("binary", 1, 6, file);
    std::fclose(file);
    fake->ClearLog();
    {
        auto program = Build(kTwoStageText);
        EXPECT_TRUE(program->IsSupported());
        EXPECT_EQ(fake->Count("glCompileShader"), 0);
        ASSERT_EQ(fake->Count("glProgramBinary"), 1);
        EXPECT_EQ(fake->CallsOf("glProgramBinary")[0].args[1], 0x1234);
        // The file has 10 bytes; the 4 of the format are taken off, which leaves 6 for the driver.
        EXPECT_EQ(fake->CallsOf("glProgramBinary")[0].args[3], 6);
        // The cached bytes name no vertex inputs, so the mask has to come from the program text
        // even when nothing is compiled.
        EXPECT_EQ(program->m_SourceChannelMask, 0x1);
    }
    // An unlisted format is a miss.
    fake->profile.integers[GL_PROGRAM_BINARY_FORMATS] = 0x999;
    fake->ClearLog();
    {
        auto program = Build(kTwoStageText);
        // The file still says 0x1234, which the list no longer holds. The format is compared
        // before the driver is given the binary, and the build falls back to compiling both
        // stages.
        EXPECT_EQ(fake->Count("glProgramBinary"), 0);
        EXPECT_EQ(fake->Count("glCompileShader"), 2);
    }
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(folder);
}
} // namespace
