/*
 * Exercises the functions that rewrite GLSL text before it is compiled, mostly as pure
 * string-to-string checks. The first test covers how a shader is cut into a preamble of directives
 * and comments and the code behind it, because inserted defines go at that cut. The later tests
 * set workaround flags in a GLCapsSection, or pass them as arguments, and compare the whole
 * patched text. Several patches must keep the text length, so offsets found earlier stay usable.
 * The last test alone needs a fake GL, since it goes on to compile the patched source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/opengles/GlslSourcePatching.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

namespace
{
// One input for the splitter. The remainder after the cut has no field of its own, because the
// test derives it from text and preamble.
struct PreambleCase
{
    const char* what;
    const char* text;
    // The expected leading part of text, which must be an exact prefix of it: the test skips
    // strlen(preamble) characters of text to find where the code starts.
    const char* preamble;
};

const PreambleCase kPreambleCases[] = {
    {"code first: empty preamble", "precision mediump float;\n", ""},
    {"version, extension and block comment before a precision statement",
     "#version 300 es\n#extension GL_EXT_foo : enable\n/* note\n spans */\nprecision highp float;\n",
     "#version 300 es\n#extension GL_EXT_foo : enable\n/* note\n spans */\n"},
    {"line comments and blank lines", "  // one\n\n\t// two\r\nvoid main(){}", "  // one\n\n\t// two\r\n"},
    {"a block comment inside a directive line is skipped whole", "#define A /* x\ny */ 1\nint b;", "#define A /* x\ny */ 1\n"},
    {"a /* in a // line is plain text", "// a /* b\nint c; */", "// a /* b\n"},
    {"only directives and comments: everything", "#version 100\n// end", "#version 100\n// end"},
    {"an unclosed block comment runs to the end", "#version 100\n/* open", "#version 100\n/* open"},
    {"a lone slash ends the scan", "#version 100\n/ x", "#version 100\n"},
    {"empty text", "", ""},
};

TEST(GlslSourcePatchingTest, SplitGlslPreambleStopsAtTheFirstCode)
{
    for (const PreambleCase& c : kPreambleCases)
    {
        // Names the row in a failure message, since the assertions below are shared by the whole
        // table.
        SCOPED_TRACE(c.what);
        core::string preamble, rest;
        SplitGlslPreamble(core::string(c.text), preamble, rest);
        EXPECT_EQ(std::string_view(preamble), c.preamble);
        // Joining the two halves must give back the input, so the split neither drops nor
        // duplicates a character, even where one half is empty.
        EXPECT_EQ(std::string(preamble.c_str()) + rest.c_str(), c.text);
        const std::string inserted = InsertGlslDefine(core::string(c.text), "#define X\n").c_str();
        // The inner parentheses matter: they advance the char pointer past the preamble before the
        // std::string concatenation, leaving the untouched code to follow the new define.
        EXPECT_EQ(inserted, std::string(c.preamble) + "#define X\n" + (c.text + std::strlen(c.preamble)));
    }
}

// One shader text with three flags and the result expected from each stage. Vertex and fragment
// results are kept apart because the dynamic-index switch leaves vertex sources alone.
struct PatchCase
{
    const char* what;
    bool adreno;
    bool stripTranspose;
    bool dynamicIndex;
    const char* text;
    const char* vertex;
    const char* fragment;
};

// In the row with both inserts, the Adreno define lands after "#version 300 es". The second insert
// splits the already patched text again, so that define now belongs to the preamble and the
// strip-transpose define goes below it. "#version" stays first, as GLSL requires.
const PatchCase kPatchCases[] = {
    {"no flags: unchanged", false, false, false, "#version 100\nvoid main(){}", "#version 100\nvoid main(){}", "#version 100\nvoid main(){}"},
    {"both inserts: the Adreno line counts as preamble for the second", true, true, false, "#version 300 es\nprecision highp float;",
     "#version 300 es\n#define VELTO_ADRENO_ES3 1\n#define VELTO_GLSL_STRIP_TRANSPOSE\nprecision highp float;",
     "#version 300 es\n#define VELTO_ADRENO_ES3 1\n#define VELTO_GLSL_STRIP_TRANSPOSE\nprecision highp float;"},
    {"only the first dynamic-index define is switched, in fragments only", false, false, true,
     "#define VELTO_DYNAMIC_INDEX_ES2 0\n#define VELTO_DYNAMIC_INDEX_ES2 0\n",
     "#define VELTO_DYNAMIC_INDEX_ES2 0\n#define VELTO_DYNAMIC_INDEX_ES2 0\n",
     "#define VELTO_DYNAMIC_INDEX_ES2 1\n#define VELTO_DYNAMIC_INDEX_ES2 0\n"},
    {"defines after a text of directives only are appended", true, false, false, "#version 100\n",
     "#version 100\n#define VELTO_ADRENO_ES3 1\n", "#version 100\n#define VELTO_ADRENO_ES3 1\n"},
};

TEST(GlslSourcePatchingTest, VertexAndFragmentPatchesFollowTheWorkaroundFlags)
{
    for (const PatchCase& c : kPatchCases)
    {
        SCOPED_TRACE(c.what);
        GLCapsSection gl;
        // Keeps the external-image erasure, which needs missing vertex textures, out of these
        // vertex results.
        gl.hasVertexTextureFetch = true;
        gl.glslAdrenoES3Define = c.adreno;
        gl.glslStripTransposes = c.stripTranspose;
        gl.glslES2DynamicIndexing = c.dynamicIndex;
        EXPECT_EQ(std::string_view(PatchVertexSource(core::string(c.text), gl)), c.vertex);
        // The two trailing false arguments switch off the cube LOD renaming and the second-attempt
        // precision patch, which have tests of their own below.
        EXPECT_EQ(std::string_view(PatchFragmentSourceText(core::string(c.text), gl, false, false)), c.fragment);
    }
}

TEST(GlslSourcePatchingTest, ExternalImageExtensionLineIsErasedOnlyWithoutVertexTexturesOnNVIDIA)
{
    const core::string text("#version 100\n#extension GL_OES_EGL_image_external : require\nvoid main(){}\n"
                            "#extension GL_OES_EGL_image_external : require\n");
    // The directive goes but its newline stays, so the lines behind it keep their numbers. The
    // second, identical directive survives because one occurrence is erased.
    const std::string erased = "#version 100\n\nvoid main(){}\n#extension GL_OES_EGL_image_external : require\n";
    struct
    {
        bool vertexTextures;
        bool nvidia;
        bool erases;
    } const cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    // Both conditions have to hold: no vertex texture fetch and an NVIDIA driver. The other two
    // rows break one condition each and expect the text back unchanged.
    for (const auto& c : cases)
    {
        GLCapsSection gl;
        gl.hasVertexTextureFetch = c.vertexTextures;
        gl.isNVIDIA = c.nvidia;
        EXPECT_EQ(std::string(PatchVertexSource(text, gl).c_str()), c.erases ? erased : std::string(text.c_str()));
    }
    GLCapsSection gl;
    gl.isNVIDIA = true;
    // With no newline to stop at, the erasure runs to the end of the text and leaves it empty.
    EXPECT_EQ(std::string_view(PatchVertexSource(core::string("#extension GL_OES_EGL_image_external : require"), gl)), "");
    // The extension name appears here outside a directive, and an unrelated #extension follows.
    // Neither line may be erased.
    EXPECT_EQ(std::string_view(PatchVertexSource(core::string("x GL_OES_EGL_image_external\n#extension A\n"), gl)),
              "x GL_OES_EGL_image_external\n#extension A\n");
}

TEST(GlslSourcePatchingTest, SecondAttemptOverwritesTheFirstPrecisionCheckKeepingLength)
{
    GLCapsSection gl;
    const core::string text("#ifdef GL_FRAGMENT_PRECISION_HIGH\nA\n#endif\n#ifdef GL_FRAGMENT_PRECISION_HIGH\n");
    const core::string patched = PatchFragmentSourceText(text, gl, false, true);
    // "#ifdef GL_FRAGMENT_PRECISION_HIGH" is 33 characters long, so "#if 1" is padded with spaces
    // to fill the same room. The matching "#endif" still closes the block, and the second check is
    // left as it was.
    EXPECT_EQ(std::string_view(patched), "#if 1                            \nA\n#endif\n#ifdef GL_FRAGMENT_PRECISION_HIGH\n");
    EXPECT_EQ(std::string_view(PatchFragmentSourceText(text, gl, false, false)), std::string_view(text));
    // A retry on a text without the precision check must pass it through unchanged.
    const core::string without("#ifdef GL_ES\n");
    EXPECT_EQ(std::string_view(PatchFragmentSourceText(without, gl, false, true)), "#ifdef GL_ES\n");
}

TEST(GlslSourcePatchingTest, CubeLodWorkaroundRenamesCallsWithoutChangingLengthAndSaysSo)
{
    GLCapsSection gl;
    const core::string text("a = textureCubeLodEXT(s, v, 0.0); b = textureCubeGradEXT(s, v, dx, dy); c = textureCube(s, v);");
    {
        GLESConsoleCapture console;
        const core::string patched = PatchFragmentSourceText(text, gl, true, false);
        // "textureCubeLod" is three characters shorter than the EXT name, and the gap becomes
        // spaces before the parenthesis, which GLSL accepts in a call. The Grad names are equally
        // long, and plain textureCube does not match.
        EXPECT_EQ(std::string_view(patched), "a = textureCubeLod   (s, v, 0.0); b = textureCubeGradARB(s, v, dx, dy); c = textureCube(s, v);");
        EXPECT_EQ(patched.size(), text.size());
        // Two calls were renamed, yet the message appears once for the whole source.
        EXPECT_EQ(console.text, "textureCubeLodEXT or textureCubeGradEXT usage detected.\n"
                                "GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n"
                                "replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as a workaround.\n");
    }
    {
        GLESConsoleCapture console;
        EXPECT_EQ(std::string_view(PatchFragmentSourceText(text, gl, false, false)), std::string_view(text));
        // Holds no EXT name, so even with the workaround switched on the text stays the same and
        // nothing is printed.
        const core::string plain("textureCube(s, v); textureCubeLod");
        EXPECT_EQ(std::string_view(PatchFragmentSourceText(plain, gl, true, false)), std::string_view(plain));
        EXPECT_EQ(console.text, "");
    }
}

TEST(GlslSourcePatchingTest, InstancingPlaceholdersAfterTheFirstTwoAreReplacedKeepingLength)
{
    const std::string token = kInstancingArraySizePlaceholder;
    dynamic_array<uint64_t> offsets;
    EXPECT_FALSE(FindInstancingPlaceholders(core::string("no token here"), offsets));
    EXPECT_TRUE(offsets.empty());

    // Exactly two tokens count as found, but neither is listed for replacement: the return value
    // reports presence, while offsets covers the third token onwards.
    const core::string two(("#define A " + token + "\nB[" + token + "];").c_str());
    EXPECT_TRUE(FindInstancingPlaceholders(two, offsets));
    EXPECT_TRUE(offsets.empty());

    const std::string text = token + token + "x[" + token + "]; y[" + token + "];";
    core::string source(text.c_str());
    ASSERT_TRUE(FindInstancingPlaceholders(source, offsets));
    ASSERT_EQ(offsets.size(), 2u);
    // With a token of length T, the third one starts after two tokens and "x[", at 2T + 2. The
    // fourth follows that token and the five characters of "]; y[", at 3T + 7.
    EXPECT_EQ(offsets[0], 2 * token.size() + 2);
    EXPECT_EQ(offsets[1], 3 * token.size() + 7);
    for (int32_t size : {1, 511, -7})
    {
        // Work on a fresh copy for each size, because applying a size overwrites the placeholders.
        // The offsets can be reused since they belong to source.
        core::string patched = source;
        const core::string padded = FormatInstancingArraySize(size);
        // Padding to the token's length is what keeps the later offsets right after an earlier
        // replacement; a shorter or longer number would shift them. The sign of -7 has to fit in
        // that width too.
        ASSERT_EQ(padded.size(), token.size());
        ApplyInstancingArraySize(patched, offsets, padded);
        EXPECT_EQ(patched.size(), source.size());
        const std::string expected = token + token + "x[" + padded.c_str() + "]; y[" + padded.c_str() + "];";
        EXPECT_EQ(std::string(patched.c_str()), expected);
    }
    EXPECT_EQ(std::string_view(FormatInstancingArraySize(511)), "511                                ");
}

TEST(GlslSourcePatchingTest, PatchFragmentSourceCompilesTheFragmentStage)
{
    fakegl::ScopedFakeGL fake(fakegl::MesaLlvmpipeES32());
    GLESCapsFixture fixture;
    GLApi api;
    InitGLOnFake(api, fixture.caps, 2);
    // Drops the calls made during initialization, so the counts below cover the shader work alone.
    fake->ClearLog();
    GLuint shader = PatchFragmentSource(api, core::string("void main(){}"), false, false);
    EXPECT_NE(shader, 0u);
    ASSERT_EQ(fake->Count("glCreateShader"), 1);
    // The fake records arguments as doubles, hence the cast of the GL enum.
    EXPECT_EQ(fake->CallsOf("glCreateShader")[0].args[0], double(GL_FRAGMENT_SHADER));
    EXPECT_EQ(fake->Count("glCompileShader"), 1);
    EXPECT_TRUE(api.CheckShader(shader));
    api.DeleteShader(shader);
}
} // namespace
