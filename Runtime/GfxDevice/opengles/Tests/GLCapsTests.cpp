/*
 * Checks what GLApi::Init works out about a context: a test describes a driver as a profile, runs
 * Init on a fake of it and reads the caps that result. The fake and the console capture live only
 * inside the fixture's Init helper, so the expectations work on stored values and not on GL calls.
 * Several tests run Init repeatedly on the same caps and api, and so depend on a later run
 * replacing what an earlier one stored. The command line is process-wide and has to be set before
 * Init.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

namespace
{
using fakegl::DriverProfile;
using fakegl::ScopedFakeGL;

class GLCapsTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has ended the test early, so a flag such as -force-clamped cannot
    // reach the next test.
    void TearDown() override { SetGLESTestCommandLine({}); }

    // Init on a fake of the profile at the requested level; the level used.
    int Init(const DriverProfile& profile, int level)
    {
        ScopedFakeGL fake(profile);
        GLESConsoleCapture quiet;
        GLApi::Init(api, fixture.caps, level);
        console = quiet.text;
        // GLApi::Init takes the level by reference and writes back the one it settled on. Here
        // that changes the local parameter, so the caller has to use the return value.
        return level;
    }

    // Must stay ahead of the two references, which bind into it. As the first member it is also
    // destroyed last, when it puts the process-wide pointers back.
    GLESCapsFixture fixture;
    GraphicsCaps& caps = fixture.caps;
    GLCapsSection& gl = fixture.caps.gles;
    GLApi api;
    std::string console;
};

// Works on a copy, so the caller's profile is unchanged. Only the integer queries move; the
// version string stays as the profile had it.
DriverProfile WithVersion(DriverProfile profile, int major, int minor)
{
    profile.integers[GL_MAJOR_VERSION] = major;
    profile.integers[GL_MINOR_VERSION] = minor;
    return profile;
}

TEST_F(GLCapsTest, LevelIsClampedToTheContextVersion)
{
    struct Case
    {
        bool desktop;
        int major, minor, requested, expected;
    };
    // The columns are desktop, major, minor, requested and expected. A request above the context
    // is lowered: ES 3.0 asked for 4 gets 2, desktop 4.1 asked for 12 gets 8. A lower request is
    // kept, as when ES 3.0 is asked for 1. Desktop does not fall below 5, so 3.1 still gets 5, a
    // level the level table lists as version 3.2.
    const Case cases[] = {
        {false, 3, 0, 3, 2}, {false, 3, 0, 4, 2},  {false, 3, 1, 4, 4},  {false, 3, 2, 3, 3},
        {false, 2, 0, 2, 1}, {false, 3, 0, 1, 1},  {true, 4, 1, 12, 8},  {true, 3, 1, 5, 5},
        {true, 3, 2, 12, 5}, {true, 3, 3, 12, 6},  {true, 4, 5, 12, 12}, {true, 4, 1, 6, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " asked " << c.requested);
        const DriverProfile base = c.desktop ? fakegl::Desktop41() : fakegl::MesaLlvmpipeES32();
        const int used = Init(WithVersion(base, c.major, c.minor), c.requested);
        EXPECT_EQ(used, c.expected);
        EXPECT_EQ(gl.contextLevel, c.expected);
        // GL_MAJOR_VERSION and GL_MINOR_VERSION are not queries of ES 2.0, so the numbers are not
        // compared for a level 1 request.
        if (c.requested != 1)
        {
            EXPECT_EQ(gl.glMajorVersion, c.major);
            EXPECT_EQ(gl.glMinorVersion, c.minor);
        }
    }
}

TEST_F(GLCapsTest, VersionStringsOfTheThreeShapes)
{
    struct Case
    {
        const char* version;
        int es;
        const char* full;
        const char* driver;
    };
    // For an ES string, the major number is read and the text after the version becomes the driver
    // version, or "n/a" if none is left. Extra spaces are skipped before the number but kept
    // inside the remainder, as in "Mesa  22". Other strings give 0, get "OpenGL " put in front,
    // and report "n/a" even when text follows the number.
    const Case cases[] = {
        {"OpenGL ES 2.0 build 1.8@905891", 2, "OpenGL ES 2.0 build 1.8@905891", "build 1.8@905891"},
        {"OpenGL ES 3.0", 3, "OpenGL ES 3.0", "n/a"},
        {"4.1 NVIDIA-10.4.2", 0, "OpenGL 4.1 NVIDIA-10.4.2", "n/a"},
        {"OpenGL  ES   3.2 Mesa  22", 3, "OpenGL  ES   3.2 Mesa  22", "Mesa  22"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        DriverProfile profile = fakegl::MesaLlvmpipeES32();
        profile.version = c.version;
        Init(profile, kGLContextLevelES30);
        EXPECT_EQ(gl.esVersionFromString, c.es);
        EXPECT_EQ(caps.fixedVersionString, c.full);
        EXPECT_EQ(caps.driverVersionString, c.driver);
        EXPECT_EQ(caps.versionString, c.version);
    }
}

TEST_F(GLCapsTest, VendorFlagsFollowTheRendererAndVendor)
{
    Init(fakegl::AdrenoES2(), kGLContextLevelES20);
    EXPECT_TRUE(gl.isAdreno && gl.isLegacyES2GPU && gl.isLegacyAdrenoES2);
    // The legacy Adreno loses combined depth-stencil textures but keeps plain depth textures.
    EXPECT_FALSE(gl.hasDepthStencilTextures);
    EXPECT_TRUE(caps.hasNativeDepthTexture);
    EXPECT_EQ(gl.adrenoInstancingLimit, 128);
    EXPECT_EQ(gl.instancingArraySize, 128);
    EXPECT_FALSE(gl.hasDisjointTimerQuery);
    // Also expected for both Radeon renderers below, so this flag alone does not tell one vendor
    // from another.
    EXPECT_TRUE(gl.isPowerVR);

    DriverProfile adreno3 = fakegl::Adreno3xxES3();
    // Even with the version set to 2.0 and level 1 requested, this GPU is not counted as legacy:
    // the flag does not follow from the level alone.
    Init(WithVersion(adreno3, 2, 0), kGLContextLevelES20);
    EXPECT_TRUE(gl.isAdreno);
    EXPECT_FALSE(gl.isLegacyES2GPU);
    EXPECT_FALSE(gl.hasDisjointTimerQuery); // Adreno never gets the timer query

    DriverProfile radeon = fakegl::Desktop41();
    // This and the Vega case below change nothing but the renderer text of the same profile, so
    // the difference in swizzle support comes from that text.
    radeon.renderer = "AMD Radeon HD 4850";
    Init(radeon, kGLContextLevelGL41);
    EXPECT_FALSE(gl.hasTextureSwizzle);
    EXPECT_TRUE(gl.isAMD);
    EXPECT_TRUE(gl.isPowerVR);

    Init(fakegl::VivanteES2(), kGLContextLevelES20);
    EXPECT_TRUE(gl.isVivante && gl.hasSeparateReadDrawFramebuffers);
    EXPECT_EQ(gl.drawFramebufferTarget, static_cast<uint32_t>(GL_DRAW_FRAMEBUFFER));
    EXPECT_TRUE(gl.noImmutableStorageForS3TC);

    Init(fakegl::MaliES3(), kGLContextLevelES30);
    EXPECT_TRUE(gl.isMali && gl.usesBufferOwnTargetForUploads);
    EXPECT_TRUE(gl.hasDisjointTimerQuery);
    // ES 3.0 has GL_DRAW_FRAMEBUFFER in core, yet Mali is given the plain target, while Vivante
    // gets the separate one at the ES 2.0 level.
    EXPECT_EQ(gl.drawFramebufferTarget, static_cast<uint32_t>(GL_FRAMEBUFFER));
    // Off Adreno the limit stays at -1, where the Adreno profile above got 128.
    EXPECT_EQ(gl.adrenoInstancingLimit, -1);

    DriverProfile vega = fakegl::Desktop41();
    vega.renderer = "Radeon RX VEGA 64";
    Init(vega, kGLContextLevelGL41);
    EXPECT_TRUE(gl.isAMDVega && gl.isPowerVR && gl.hasTextureSwizzle);
}

// Mesa's software rasteriser blends neighbouring texels into an anisotropic
// sample even at one texel per pixel: it is offered no anisotropy, whatever
// limit it reports; another renderer of the same profile keeps its limit.
TEST_F(GLCapsTest, TheSoftwareRasteriserGetsNoAnisotropicFiltering)
{
    Init(fakegl::MesaLlvmpipeES32(), kGLContextLevelES31AEP);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_FALSE(caps.hasAnisoFilter);

    DriverProfile hardware = fakegl::MesaLlvmpipeES32();
    // The name still holds "Mesa", so a check on that word alone would wrongly take the anisotropy
    // away here.
    hardware.renderer = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
    Init(hardware, kGLContextLevelES31AEP);
    EXPECT_EQ(caps.maxAnisoLevel, 16);
    EXPECT_TRUE(caps.hasAnisoFilter);
}

TEST_F(GLCapsTest, ForceClampedKeepsExtensionFeaturesOff)
{
    SetGLESTestCommandLine({"-force-clamped"});
    DriverProfile profile = fakegl::AdrenoES2();
    // A neutral renderer name keeps the Adreno rules out of the result, so that only the flag and
    // the extensions decide.
    profile.renderer = "Some GPU";
    profile.extensions.insert(profile.extensions.end(), {"GL_EXT_texture_sRGB_decode", "GL_EXT_texture_storage",
                                                         "GL_EXT_multisampled_render_to_texture"});
    // Gives the driver samples to offer; otherwise multisampling could be off for lack of them and
    // not because of the flag.
    profile.integers[GL_MAX_SAMPLES] = 4;
    Init(profile, kGLContextLevelES20);
    EXPECT_TRUE(gl.forceClamped);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_FALSE(gl.hasSRGBDecode);
    EXPECT_FALSE(gl.hasTextureStorage);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_EQ(caps.npotSupport, 1);

    // The second run with the same profile shows that the flag, and not a missing extension, held
    // these features back.
    SetGLESTestCommandLine({});
    Init(profile, kGLContextLevelES20);
    EXPECT_EQ(caps.maxAnisoLevel, 4);
    EXPECT_TRUE(caps.hasAnisoFilter && gl.hasSRGBDecode && gl.hasMultisampledRenderToTexture && caps.hasMultiSample);
    EXPECT_EQ(caps.npotSupport, 2);
}

TEST_F(GLCapsTest, LimitsAreCappedAndMSAAFollowsTheSampleCount)
{
    DriverProfile profile = fakegl::MesaLlvmpipeES32();
    // 96 units are cut to 32. Going the other way, the zero answers for samples and colour
    // attachments are raised to 1, so there is no count of zero to handle later.
    profile.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 96;
    profile.integers[GL_MAX_SAMPLES] = 0;
    profile.integers[GL_MAX_COLOR_ATTACHMENTS] = 0;
    Init(profile, kGLContextLevelES30);
    EXPECT_EQ(gl.maxVertexAttribs, 15);
    EXPECT_EQ(caps.maxTexUnits, 32);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_FALSE(gl.hasMultisampledRenderToTexture);
    EXPECT_EQ(gl.maxSamples, 1);
    EXPECT_EQ(caps.maxMRTs, 1);
    // Of the two bits in the mask, 0x8 appears with four render targets and 0x10 with eight. One
    // target sets neither, and 12 reported attachments are capped to 8 and set both.
    EXPECT_EQ(caps.shaderCaps & 0x18u, 0u);

    profile.integers[GL_MAX_COLOR_ATTACHMENTS] = 12;
    Init(profile, kGLContextLevelES30);
    EXPECT_EQ(caps.maxMRTs, 8);
    EXPECT_EQ(caps.shaderCaps & 0x18u, 0x18u);
    profile.integers[GL_MAX_COLOR_ATTACHMENTS] = 4;
    Init(profile, kGLContextLevelES30);
    EXPECT_EQ(caps.maxMRTs, 4);
    EXPECT_EQ(caps.shaderCaps & 0x18u, 0x8u);
}

TEST_F(GLCapsTest, ShaderBitsOfTheLevelsAndExtensions)
{
    Init(fakegl::MesaLlvmpipeES32(), kGLContextLevelES30);
    EXPECT_EQ(caps.shaderCaps & 0x4000u, 0u);
    EXPECT_NE(caps.shaderCaps & 0x800u, 0u);
    EXPECT_EQ(caps.shaderCaps & 0x100000u, 0u);
    EXPECT_EQ(gl.shaderProgramKindCount, 1);

    Init(fakegl::MesaLlvmpipeES32(), kGLContextLevelES31AEP);
    EXPECT_NE(caps.shaderCaps & 0x4000u, 0u);
    EXPECT_NE(caps.shaderCaps & 0x8000u, 0u);
    // Compared with the whole mask because all four bits are wanted; a test for non-zero would
    // pass with just one of them.
    EXPECT_EQ(caps.shaderCaps & 0x33000u, 0x33000u);
    EXPECT_NE(caps.shaderCaps & 0x100000u, 0u);
    EXPECT_EQ(gl.maxShaderStorageBufferBindings, 24);
    EXPECT_EQ(gl.maxAtomicCounterBufferBindings, 8);
    EXPECT_EQ(caps.maxRandomWriteTargets, 24);
    // An ASSERT, since the entry at index 2 is only worth reading when the count is 3.
    ASSERT_EQ(gl.shaderProgramKindCount, 3);
    EXPECT_EQ(gl.shaderProgramKinds[2], 2);

    DriverProfile es2 = fakegl::AdrenoES2();
    es2.renderer = "Some GPU";
    Init(es2, kGLContextLevelES20);
    EXPECT_EQ(caps.shaderCaps & 0x800u, 0u); // no uniform buffers on ES 2
    EXPECT_FALSE(gl.hasUniformBuffers);
    EXPECT_EQ(gl.shaderProgramKinds[0], 5);
    EXPECT_EQ(gl.bufferUploadTarget, 1);
    EXPECT_EQ(gl.maxTransformFeedbackBuffers, 0);

    Init(fakegl::Desktop41(), kGLContextLevelGL41);
    EXPECT_NE(caps.shaderCaps & 0x800u, 0u);
    EXPECT_NE(caps.shaderCaps & 0x30000u, 0u);
    EXPECT_EQ(caps.singlePassStereoSupport, 1);
    EXPECT_TRUE(gl.isDesktopGL && gl.hasPolygonMode && gl.hasSeamlessCubemaps && caps.hasIndependentBlend);
    EXPECT_EQ(gl.maxTransformFeedbackBuffers, 4);
    ASSERT_EQ(gl.shaderProgramKindCount, 2);
    EXPECT_EQ(gl.shaderProgramKinds[1], 7);
}

TEST_F(GLCapsTest, LogsTheDriverAndItsExtensions)
{
    DriverProfile profile = fakegl::MaliES3();
    Init(profile, kGLContextLevelES30);
    // Comparing the whole text fixes the order and spacing of the lines, puts a space before each
    // extension name, and shows that Init prints nothing else for this driver.
    EXPECT_EQ(console, "Renderer: Mali-T760\nVendor:   ARM\nVersion:  OpenGL ES 3.0 v1.r12p0\nGLES:     3\n"
                       " GL_EXT_disjoint_timer_query GL_OES_texture_3D GL_EXT_shadow_samplers\n");
}

TEST_F(GLCapsTest, DefaultFormatsAndStereoKind)
{
    DriverProfile profile = fakegl::AdrenoES2();
    profile.renderer = "Some GPU";
    // Red, green and blue depths of 5, 6 and 5 lead to format 71 in both entries, where the ES 3
    // profile below gets 8 in the first.
    profile.integers[GL_RED_BITS] = 5;
    profile.integers[GL_GREEN_BITS] = 6;
    profile.integers[GL_BLUE_BITS] = 5;
    Init(profile, kGLContextLevelES20);
    EXPECT_EQ(caps.defaultFormats[0], 71);
    EXPECT_EQ(caps.defaultFormats[1], 71);
    EXPECT_EQ(caps.singlePassStereoSupport, 0);

    DriverProfile multiview = fakegl::MesaLlvmpipeES32();
    multiview.extensions.push_back("GL_OVR_multiview");
    Init(multiview, kGLContextLevelES30);
    EXPECT_EQ(caps.defaultFormats[0], 8);
    // The kind is 3 once GL_OVR_multiview is listed, against 0 for the ES 2 profile above and 1
    // for the desktop profile in the shader bits test.
    EXPECT_EQ(caps.singlePassStereoSupport, 3);
}

} // namespace
