/*
 * Checks how GL functions and extension names are resolved. A test shapes a driver profile by
 * removing functions and adding suffixed variants, installs it as a fake, and compares the slots
 * of the api table with the fake's addresses. Some tests call LoadGLEntryPoints directly, others
 * go through GLApi::Init, which also reads the driver's strings and extensions. The parsed
 * extension sets are process-wide, so they must be filled before a load that depends on them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

namespace
{
using fakegl::DriverProfile;
using fakegl::ScopedFakeGL;

TEST(GLEntryPointsTest, EveryExtensionNameIsItsEnumerationNameWithAK)
{
    EXPECT_STREQ(GetGLExtensionEnumName(kGL_AMD_vertex_shader_layer), "kGL_AMD_vertex_shader_layer");
    EXPECT_STREQ(GetGLExtensionEnumName(kGLX_MESA_query_renderer), "kGLX_MESA_query_renderer");
    EXPECT_STREQ(GetGLExtensionEnumName(kGL_WEBGL_depth_texture), "kGL_WEBGL_depth_texture");
    // Fixes the numeric value as well, so adding or removing an entry ahead of this one in the
    // enumeration fails here.
    EXPECT_EQ(kGL_WEBGL_depth_texture, 146);
    EXPECT_STREQ(GetWebGLExtensionEnumName(kWEBKIT_WEBGL_compressed_texture_s3tc), "kWEBKIT_WEBGL_compressed_texture_s3tc");
    EXPECT_EQ(kWEBKIT_WEBGL_compressed_texture_s3tc, 13);
}

TEST(GLEntryPointsTest, LevelTableGivesVersionsAndBaseShaderBits)
{
    struct Row
    {
        int level, major, minor;
        uint32_t bits;
    };
    // Levels 1 and 12 are the ends of the table; 0 and 13 lie outside it and give zeros. The bits
    // do not simply grow with the level: level 5 has 0x1EFF and lacks the 0x10C000 that level 4
    // carries.
    const Row rows[] = {{1, 2, 0, 0xE3},      {2, 3, 0, 0xEEB},     {4, 3, 1, 0x10CEEB}, {5, 3, 2, 0x1EFF},
                        {8, 4, 1, 0x133EFF},  {12, 4, 5, 0x13FEFF}, {0, 0, 0, 0},        {13, 0, 0, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(GetGLLevelInfo(row.level).major, row.major);
        EXPECT_EQ(GetGLLevelInfo(row.level).minor, row.minor);
        EXPECT_EQ(GetGLLevelInfo(row.level).shaderCaps, row.bits);
    }
    EXPECT_STREQ(GetGLLevelName(1), " <OpenGL ES 2.0>");
    EXPECT_STREQ(GetGLLevelName(12), " <OpenGL 4.5>");
}

TEST(GLEntryPointsTest, ExtensionOnlyRenderbufferMultisampleFillsTheCoreSlot)
{
    DriverProfile profile = fakegl::AdrenoES2();
    // With the core name gone, the EXT function has to land in the core slot, so callers need only
    // the one pointer.
    profile.missing.insert("glRenderbufferStorageMultisample");
    profile.variants = {"glRenderbufferStorageMultisampleEXT"};
    ScopedFakeGL fake(profile);
    GLApi api;
    LoadGLEntryPoints(api, kGLContextLevelES20);
    EXPECT_EQ(reinterpret_cast<void*>(api.glRenderbufferStorageMultisample), fake->Proc("glRenderbufferStorageMultisampleEXT"));
}

TEST(GLEntryPointsTest, ExtensionRenderbufferMultisampleReplacesTheCoreOne)
{
    DriverProfile profile = fakegl::MesaLlvmpipeES32();
    profile.variants = {"glRenderbufferStorageMultisampleEXT", "glRenderbufferStorageMultisampleIMG"};
    ScopedFakeGL fake(profile);
    GLApi api;
    LoadGLEntryPoints(api, kGLContextLevelES30);
    // Shows that the core function was there to be chosen; the EXT one still wins over it, and
    // over the IMG one.
    EXPECT_NE(fake->Proc("glRenderbufferStorageMultisample"), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(api.glRenderbufferStorageMultisample), fake->Proc("glRenderbufferStorageMultisampleEXT"));
}

TEST(GLEntryPointsTest, VendorMultisampleChainIsTriedInOrder)
{
    struct Case
    {
        std::set<std::string> variants;
        const char* expected;
    };
    // Each row drops the winner of the row before, which brings out the order IMG, APPLE, NV. With
    // no variant left the slot is null.
    const Case cases[] = {
        {{"glRenderbufferStorageMultisampleIMG", "glRenderbufferStorageMultisampleAPPLE", "glRenderbufferStorageMultisampleNV"},
         "glRenderbufferStorageMultisampleIMG"},
        {{"glRenderbufferStorageMultisampleAPPLE", "glRenderbufferStorageMultisampleNV"}, "glRenderbufferStorageMultisampleAPPLE"},
        {{"glRenderbufferStorageMultisampleNV"}, "glRenderbufferStorageMultisampleNV"},
        {{}, nullptr},
    };
    for (const Case& c : cases)
    {
        DriverProfile profile = fakegl::AdrenoES2();
        profile.missing.insert("glRenderbufferStorageMultisample");
        profile.variants = c.variants;
        ScopedFakeGL fake(profile);
        GLApi api;
        LoadGLEntryPoints(api, kGLContextLevelES20);
        EXPECT_EQ(reinterpret_cast<void*>(api.glRenderbufferStorageMultisample), c.expected ? fake->Proc(c.expected) : nullptr)
            << (c.expected ? c.expected : "none");
    }
}

TEST(GLEntryPointsTest, ExtensionFallbacksNeedTheirExtension)
{
    DriverProfile profile = fakegl::AdrenoES2();
    profile.missing.insert({"glBindVertexArray", "glGenVertexArrays", "glDeleteVertexArrays", "glDrawBuffers"});
    // The driver has all of these functions, so a null glDrawBuffers below can only come from the
    // extension check.
    profile.variants = {"glBindVertexArrayOES", "glGenVertexArraysOES", "glDeleteVertexArraysOES", "glDrawBuffersEXT"};
    ScopedFakeGL fake(profile);
    GLApi api;
    GLExtensionNameList names;
    // The length is given by hand and must match the text: GL_OES_vertex_array_object has 26
    // characters.
    names.push_back(GLNameSlice{"GL_OES_vertex_array_object", 26});
    // Has to come before the load, which looks in the parsed set to decide whether a fallback may
    // be used.
    ParseGLExtensions(names);
    LoadGLEntryPoints(api, kGLContextLevelES20);
    EXPECT_EQ(reinterpret_cast<void*>(api.glBindVertexArray), fake->Proc("glBindVertexArrayOES"));
    EXPECT_EQ(api.glDrawBuffers, nullptr); // GL_EXT_draw_buffers is not in the set
}

TEST(GLEntryPointsTest, SecondInitAtAHigherLevelFillsThatLevelsFunctions)
{
    DriverProfile profile = fakegl::MesaLlvmpipeES32();
    profile.missing.insert("glTexBuffer");
    profile.variants = {"glTexBufferEXT", "glDebugMessageInsertKHR"};
    ScopedFakeGL fake(profile);
    GLESCapsFixture caps;
    GLApi api;
    int level = kGLContextLevelES30;
    ASSERT_TRUE(GLApi::Init(api, caps.caps, level));
    EXPECT_EQ(level, kGLContextLevelES30);
    // The EXT variant exists, but ES 3.0 does not ask for this function, so the slot stays empty
    // until the second Init.
    EXPECT_EQ(api.glTexBuffer, nullptr);
    level = kGLContextLevelES31;
    // Runs on the same api, so a table that was already filled once must still gain the functions
    // of the higher level.
    ASSERT_TRUE(GLApi::Init(api, caps.caps, level));
    EXPECT_EQ(level, kGLContextLevelES31);
    EXPECT_EQ(reinterpret_cast<void*>(api.glTexBuffer), fake->Proc("glTexBufferEXT"));
    EXPECT_EQ(reinterpret_cast<void*>(api.glDebugMessageInsert), fake->Proc("glDebugMessageInsertKHR"));
    EXPECT_EQ(gActiveGLApi, &api);
}

TEST(GLEntryPointsTest, InitRefusesWithoutACurrentContextOrQueries)
{
    {
        // Each case has a scope of its own, so this fake is gone before the next one is installed.
        ScopedFakeGL fake(fakegl::MesaLlvmpipeES32());
        fake->currentContext = kNoGLContextHandle;
        GLESCapsFixture caps;
        GLApi api;
        int level = kGLContextLevelES30;
        GLESLogCapture log;
        EXPECT_FALSE(GLApi::Init(api, caps.caps, level));
        // The refusal has to come before the first query, since GL calls without a current context
        // have no defined result.
        EXPECT_EQ(fake->Count("glGetIntegerv"), 0);
    }
    {
        DriverProfile profile = fakegl::MesaLlvmpipeES32();
        profile.missing.insert("glGetString");
        ScopedFakeGL fake(profile);
        GLESCapsFixture caps;
        GLApi api;
        int level = kGLContextLevelES30;
        GLESLogCapture log;
        EXPECT_FALSE(GLApi::Init(api, caps.caps, level));
    }
}

TEST(GLEntryPointsTest, NullDriverStringsBecomeEmptyTexts)
{
    DriverProfile profile = fakegl::MesaLlvmpipeES32();
    // The driver now answers null for its strings. They must be turned into texts before being
    // stored, because building a std::string from null is undefined.
    profile.nullStrings = true;
    ScopedFakeGL fake(profile);
    GLESCapsFixture caps;
    GLApi api;
    int level = kGLContextLevelES30;
    GLESConsoleCapture console;
    ASSERT_TRUE(GLApi::Init(api, caps.caps, level));
    EXPECT_EQ(caps.caps.rendererString, "");
    // A version string not recognised as ES gets the "OpenGL " prefix, and here nothing follows
    // it.
    EXPECT_EQ(caps.caps.fixedVersionString, "OpenGL ");
    EXPECT_STREQ(GetGLString(api, 0), "");
    EXPECT_FALSE(HasGLExtension(kGL_EXT_texture_filter_anisotropic));
}

class GLExtensionsTest : public ::testing::Test
{
protected:
    // Takes back -no-extensions, which would otherwise leave later tests in this process without
    // extensions.
    void TearDown() override { SetGLESTestCommandLine({}); }
};

TEST_F(GLExtensionsTest, NoExtensionsOptionClearsBothSets)
{
    DriverProfile profile = fakegl::MesaLlvmpipeES32();
    // Without this name the WebGL set might be empty anyway, and the check on it would prove
    // nothing.
    profile.extensions.push_back("WEBGL_draw_buffers");
    ScopedFakeGL fake(profile);
    SetGLESTestCommandLine({"-no-extensions"});
    GLESCapsFixture caps;
    GLApi api;
    int level = kGLContextLevelES30;
    GLESConsoleCapture console;
    ASSERT_TRUE(GLApi::Init(api, caps.caps, level));
    EXPECT_EQ(gGLExtensions.gl[0] | gGLExtensions.gl[1] | gGLExtensions.gl[2] | gGLExtensions.gl[3] | gGLExtensions.gl[4], 0u);
    EXPECT_EQ(gGLExtensions.webgl, 0u);
    EXPECT_FALSE(QueryGLExtension(api, "GL_EXT_texture_filter_anisotropic"));
    // With no names left to print, the log reports the extension query as failed.
    EXPECT_NE(console.text.find("glGetString(GL_EXTENSIONS) - failure\n"), std::string::npos);
}

TEST_F(GLExtensionsTest, NamesMatchWholeAndByPrefixTable)
{
    const char* text = "GL_OES_texture_float_linear GL_EXT_sRGBX WEBGL_draw_buffers GLX_MESA_query_renderer EXT_sRGB GL_KHR_debug";
    GLExtensionNameList names;
    // The slices point into the text and do not copy it. The last name has no space after it, so
    // its length runs to the terminator and the cursor moves on without the extra 1; adding it
    // would step past the end.
    for (const char* cursor = text; *cursor;)
    {
        const char* end = std::strchr(cursor, ' ');
        const size_t length = end ? static_cast<size_t>(end - cursor) : std::strlen(cursor);
        names.push_back(GLNameSlice{cursor, length});
        cursor += length + (end ? 1 : 0);
    }
    ParseGLExtensions(names);
    EXPECT_TRUE(HasGLExtension(kGL_OES_texture_float_linear));
    // The name is the start of the listed GL_OES_texture_float_linear, so matching by prefix would
    // wrongly find it.
    EXPECT_FALSE(HasGLExtension(kGL_OES_texture_float));
    EXPECT_FALSE(HasGLExtension(kGL_EXT_sRGB)); // "GL_EXT_sRGBX" is another name
    // The prefix chooses the set: WEBGL_ and bare EXT_ names go to the WebGL one, GL_ and GLX_
    // names to the other. That is why EXT_sRGB is found below while kGL_EXT_sRGB is not.
    EXPECT_TRUE(HasWebGLExtension(kWEBGL_draw_buffers));
    EXPECT_TRUE(HasGLExtension(kGLX_MESA_query_renderer));
    EXPECT_TRUE(HasWebGLExtension(kEXT_sRGB));
    EXPECT_TRUE(HasGLExtension(kGL_KHR_debug));
    // 29 characters are the space before the first name, its 27 letters and the space before the
    // second.
    EXPECT_EQ(JoinGLExtensionNames(names).substr(0, 29), " GL_OES_texture_float_linear ");
    ClearGLExtensions();
    EXPECT_FALSE(HasGLExtension(kGL_KHR_debug));
    EXPECT_EQ(JoinGLExtensionNames(GLExtensionNameList()), "");
}

TEST_F(GLExtensionsTest, Adreno3xxIsReadThroughTheExtensionString)
{
    ScopedFakeGL fake(fakegl::Adreno3xxES3());
    GLESCapsFixture caps;
    GLApi api;
    int level = kGLContextLevelES30;
    GLESConsoleCapture console;
    ASSERT_TRUE(GLApi::Init(api, caps.caps, level));
    // At the ES 3.0 level names are normally fetched by index, but this GPU must be read through
    // the single string, with no indexed call at all.
    EXPECT_EQ(fake->Count("glGetStringi"), 0);
    EXPECT_TRUE(HasGLExtension(kGL_EXT_disjoint_timer_query));
    EXPECT_TRUE(HasGLExtension(kGL_EXT_sRGB));
}

TEST_F(GLExtensionsTest, OtherES3DriversAreReadOneNameAtATime)
{
    ScopedFakeGL fake(fakegl::MaliES3());
    GLESCapsFixture caps;
    GLApi api;
    int level = kGLContextLevelES30;
    GLESConsoleCapture console;
    ASSERT_TRUE(GLApi::Init(api, caps.caps, level));
    // One call for each of the three names in this profile.
    EXPECT_EQ(fake->Count("glGetStringi"), 3);
    EXPECT_TRUE(HasGLExtension(kGL_EXT_shadow_samplers));
    EXPECT_TRUE(QueryGLExtension(api, "GL_OES_texture_3D"));
    EXPECT_FALSE(QueryGLExtension(api, "GL_OES_texture"));
}

TEST_F(GLExtensionsTest, QueryOnLevelOneFindsOnlyWholeNames)
{
    DriverProfile profile = fakegl::AdrenoES2();
    profile.extensions = {"GL_OES_texture_float_linear", "GL_EXT_debug_label"};
    ScopedFakeGL fake(profile);
    GLESCapsFixture caps;
    GLApi api;
    int level = kGLContextLevelES20;
    GLESConsoleCapture console;
    ASSERT_TRUE(GLApi::Init(api, caps.caps, level));
    // The text does occur in the extension string, as the start of a longer name, so a hit counts
    // only when the name ends there.
    EXPECT_FALSE(QueryGLExtension(api, "GL_OES_texture_float"));
    EXPECT_TRUE(QueryGLExtension(api, "GL_OES_texture_float_linear"));
    // The last name in the string has no space after it, so the end of the text must count as the
    // end of a name too.
    EXPECT_TRUE(QueryGLExtension(api, "GL_EXT_debug_label"));
    EXPECT_FALSE(QueryGLExtension(api, "GL_EXT_debug"));
    EXPECT_FALSE(QueryGLExtension(api, ""));
}

} // namespace
