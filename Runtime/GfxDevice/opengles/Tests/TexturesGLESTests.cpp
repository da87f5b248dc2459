/*
 * Checks the texture, sampler, renderbuffer and texture-unit code by the GL calls it makes, using
 * a fake driver that logs calls with their arguments. Each test first calls Start, which installs
 * the fake, initializes the shared GLApi on it and empties the log. Tests then adjust capability
 * fields or the fake's answers, run one operation and inspect the log. Many clear the log between
 * steps, because counts add up until then. Bindings are checked through the GLApi's own record
 * rather than the fake.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

namespace
{
using fakegl::DriverProfile;
using fakegl::FakeGL;
using fakegl::ScopedFakeGL;

const GraphicsFormat kRGBA8 = static_cast<GraphicsFormat>(8);
const GraphicsFormat kASTC4x4 = static_cast<GraphicsFormat>(130);

class TexturesGLESTest : public ::testing::Test
{
protected:
    // Has to run before Fake() or the api is used. It may be called again within a test to begin
    // with a new driver, as the storage-level loop does.
    void Start(const DriverProfile& profile, int level)
    {
        // Destroys the previous fake before the next is built; a single reset(new ...) would
        // construct the new one while the old one was still installed.
        fake.reset();
        fake.reset(new ScopedFakeGL(profile));
        InitGLOnFake(api, fixture.caps, level);
        // The texture functions under test take no GLApi argument, so the fixture publishes its
        // own as the active one.
        gActiveGLApi = &api;
        api.SetActiveTextureUnit(0);
        Fake().ClearLog();
    }
    void TearDown() override { fake.reset(); }
    FakeGL& Fake() { return **fake; }
    // Returned by reference so that a test can change a capability after Start has filled it in.
    GLCapsSection& GL() { return fixture.caps.gles; }
    // The value of the last glTexParameteri of pname, -1 when there was none.
    double TexParameter(GLenum pname, const char* function = "glTexParameteri")
    {
        // Doubles as the expected value in tables where the parameter must not be set at all. The
        // scan keeps overwriting value, so the last matching call wins.
        double value = -1;
        for (const fakegl::Call& call : Fake().CallsOf(function))
            if (call.args[1] == pname)
                value = call.args[2];
        return value;
    }

    GLESCapsFixture fixture;
    GLApi api;
    std::unique_ptr<ScopedFakeGL> fake;
};

// A 256x256 texture has nine levels down to 1x1, but with 4x4 blocks seven count as usable, 256
// down to 4. Both rows return 7 and differ in how the driver is told.
TEST_F(TexturesGLESTest, UsableLevelsAndStorageLevels)
{
    struct Case
    {
        bool maxLevel;
        int storageLevels;
        double maxLevelParameter;
    };
    // Without a max-level parameter the storage itself is cut to 7 levels. With it the full 9 are
    // allocated and the maximum is set to 6, the zero-based index of the last usable level.
    for (const Case& c : {Case{false, 7, -1}, Case{true, 9, 6}})
    {
        SCOPED_TRACE(c.maxLevel);
        Start(fakegl::MesaLlvmpipeES32(), 4);
        ASSERT_TRUE(GL().hasTextureStorage);
        GL().hasTextureMaxLevel = c.maxLevel;
        fixture.caps.hasMipMaxLevel = c.maxLevel;
        EXPECT_EQ(CreateTextureStorage(3, GL_TEXTURE_2D, kASTC4x4, 9, 1, 256, 256, 1), 7);
        const std::vector<fakegl::Call> storage = Fake().CallsOf("glTexStorage2D");
        ASSERT_EQ(storage.size(), 1u);
        // glTexStorage2D takes the target first and the level count second.
        EXPECT_EQ(storage[0].args[1], c.storageLevels);
        EXPECT_EQ(TexParameter(GL_TEXTURE_MAX_LEVEL), c.maxLevelParameter);
        EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    }
    // 4x4 blocks cost two levels, which would leave none of 2, so the result is raised to 1.
    // Uncompressed formats lose none, and 12x12 blocks cost three: 9 becomes 6.
    EXPECT_EQ(GetUsableMipLevels(kASTC4x4, 2), 1);
    EXPECT_EQ(GetUsableMipLevels(kASTC4x4, 1), 1);
    EXPECT_EQ(GetUsableMipLevels(kRGBA8, 9), 9);
    EXPECT_EQ(GetUsableMipLevels(static_cast<GraphicsFormat>(140), 9), 6); // 12x12 blocks
}

TEST_F(TexturesGLESTest, Level1AllocatesWithTheFormatAsInternalFormat)
{
    Start(fakegl::AdrenoES2(), 1);
    ASSERT_FALSE(GL().hasTextureStorage);
    CreateTextureStorage(3, GL_TEXTURE_2D, kRGBA8, 4, 1, 64, 64, 1);
    const std::vector<fakegl::Call> images = Fake().CallsOf("glTexImage2D");
    ASSERT_EQ(images.size(), 1u);
    // OpenGL ES 2 requires the internal format (argument 2) and the pixel format (argument 6) of
    // glTexImage2D to be the same, so the unsized GL_RGBA is expected in both.
    EXPECT_EQ(images[0].args[2], GL_RGBA);
    EXPECT_EQ(images[0].args[6], GL_RGBA);
    // Four levels were asked for but one image is specified; generating mipmaps creates the rest
    // of the chain.
    EXPECT_EQ(Fake().Count("glGenerateMipmap"), 1);
    // Immutability comes with texture storage, which this context lacks, so there is nothing to
    // ask the driver.
    EXPECT_EQ(Fake().Count("glGetTexParameteriv"), 0);

    Fake().ClearLog();
    CreateTextureStorage(4, GL_TEXTURE_CUBE_MAP, kRGBA8, 1, 1, 64, 64, 1);
    // One image per cube face, and with a single level no mipmap generation.
    EXPECT_EQ(Fake().Count("glTexImage2D"), 6);
    EXPECT_EQ(Fake().Count("glGenerateMipmap"), 0);
}

TEST_F(TexturesGLESTest, AnImmutableTextureIsNotAllocatedAgain)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    // Makes the fake report the texture as already immutable. GL rejects a second glTexStorage2D
    // on such a texture, so the call must find this out first and still return the four usable
    // levels.
    Fake().textureParameters[GL_TEXTURE_IMMUTABLE_FORMAT] = 1;
    api.BindTexture(5, GL_TEXTURE_2D);
    Fake().ClearLog();
    EXPECT_EQ(CreateTextureStorage(3, GL_TEXTURE_2D, kRGBA8, 4, 1, 64, 64, 1), 4);
    EXPECT_EQ(Fake().Count("glTexStorage2D"), 0);
    EXPECT_EQ(Fake().Count("glTexParameteri"), 0);
    EXPECT_EQ(api.GetBoundTexture(0), 5u); // the previous binding is back
}

TEST_F(TexturesGLESTest, SparseStorageNeedsWholeTiles)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    Fake().internalFormatParameters[GL_VIRTUAL_PAGE_SIZE_X_EXT] = 256;
    Fake().internalFormatParameters[GL_VIRTUAL_PAGE_SIZE_Y_EXT] = 256;
    int tileWidth = 0, tileHeight = 0, levels = 0;
    GLESLogCapture log;
    // 1000 is not a multiple of the 256 page size, so the request fails with a log message before
    // any storage call. 1024x512 is 4 by 2 pages and goes through.
    EXPECT_FALSE(CreateSparseStorage(GL_TEXTURE_2D, 1, kRGBA8, 1000, 1000, tileWidth, tileHeight, levels));
    EXPECT_TRUE(log.Contains("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                             "256x256; trying to create texture of size 1000x1000"));
    EXPECT_EQ(Fake().Count("glTexStorage2D"), 0);
    EXPECT_TRUE(CreateSparseStorage(GL_TEXTURE_2D, 3, kRGBA8, 1024, 512, tileWidth, tileHeight, levels));
    EXPECT_EQ(Fake().Count("glTexStorage2D"), 1);
    EXPECT_EQ(TexParameter(GL_TEXTURE_SPARSE_EXT), GL_TRUE);
}

TEST_F(TexturesGLESTest, SamplerStateTables)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    struct Case
    {
        const char* name;
        GLenum target;
        GLSamplerDesc sampler;
        bool mirrorOnce;
        double minFilter, wrapS, wrapT;
    };
    // Starts from the defaults, which the table shows to be nearest filtering and repeat wrapping,
    // and changes the filter alone.
    GLSamplerDesc trilinearNoMips;
    trilinearNoMips.filter = 2;
    GLSamplerDesc trilinear = trilinearNoMips;
    trilinear.hasMips = true;
    GLSamplerDesc mirrorOnce;
    mirrorOnce.wrapU = 3;
    mirrorOnce.wrapV = 2;
    // Inherits the mirrored wraps and asks for mips on purpose. External textures accept neither,
    // so the expected state is clamp-to-edge with a filter that uses no mips.
    GLSamplerDesc external = mirrorOnce;
    external.filter = 1;
    external.hasMips = true;
    // Two fallbacks are covered: a trilinear filter without mips becomes GL_LINEAR, since a
    // mipmapped filter would make a texture without mips incomplete, and mirror-once becomes
    // mirrored repeat where unsupported.
    const Case cases[] = {
        {"trilinear without mips", GL_TEXTURE_2D, trilinearNoMips, true, GL_LINEAR, GL_REPEAT, GL_REPEAT},
        {"trilinear", GL_TEXTURE_2D, trilinear, true, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT, GL_REPEAT},
        {"mirror once", GL_TEXTURE_2D, mirrorOnce, true, GL_NEAREST, GL_MIRROR_CLAMP_TO_EDGE_EXT, GL_MIRRORED_REPEAT},
        {"no mirror once", GL_TEXTURE_2D, mirrorOnce, false, GL_NEAREST, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT},
        {"external", GL_TEXTURE_EXTERNAL_OES, external, true, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fixture.caps.hasMirrorOnceWrap = c.mirrorOnce;
        Fake().ClearLog();
        ApplySamplerState(c.target, c.sampler, true);
        EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), c.wrapS);
        EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), c.wrapT);
    }
    Fake().ClearLog();
    // Multisample textures have no sampler state in GL, and setting it would raise an error, so no
    // call at all may go out.
    ApplySamplerState(GL_TEXTURE_2D_MULTISAMPLE, trilinear, true);
    EXPECT_EQ(Fake().TotalCalls(), 0);

    Fake().ClearLog();
    const GLuint sampler = CreateSampler(GL_TEXTURE_2D, 3, 1, 0, 0, 0, false);
    EXPECT_NE(sampler, 0u);
    // glSamplerParameteri has the same argument layout, with the sampler name in place of the
    // target, so the helper can read it too.
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER, "glSamplerParameteri"), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S, "glSamplerParameteri"), GL_CLAMP_TO_EDGE);
    GLuint deleted = sampler;
    DeleteSampler(deleted);
    // The delete functions take the name by reference and set it to -1, so the caller is not left
    // holding a dead name.
    EXPECT_EQ(deleted, static_cast<GLuint>(-1));
    EXPECT_EQ(Fake().Count("glDeleteSamplers"), 1);
}

TEST_F(TexturesGLESTest, UploadsRestoreTheBindingAndPickTheirCall)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    api.BindTexture(5, GL_TEXTURE_2D);
    Fake().ClearLog();
    // Texture 9 is bound for the upload while 5 was current. Face 2 selects the third cube target,
    // and afterwards both the name and the target of the old binding must be back.
    UploadImage(9, GL_TEXTURE_CUBE_MAP, 2, kRGBA8, 0, 8, 8, 1, 256, nullptr);
    const std::vector<fakegl::Call> uploads = Fake().CallsOf("glTexSubImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].args[0], GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2);
    EXPECT_EQ(api.GetBoundTexture(0), 5u);
    EXPECT_EQ(api.GetBoundTextureTarget(0), static_cast<GLenum>(GL_TEXTURE_2D));

    Fake().ClearLog();
    UploadImage(9, GL_TEXTURE_2D_ARRAY, 3, kASTC4x4, 1, 8, 8, 1, 64, nullptr);
    ASSERT_EQ(Fake().Count("glCompressedTexSubImage3D"), 1);
    // For an array texture the slice travels as the z offset, the fifth argument, and the block
    // format selects the compressed call.
    EXPECT_EQ(Fake().CallsOf("glCompressedTexSubImage3D")[0].args[4], 3); // the slice

    Fake().ClearLog();
    GenerateMips(9, GL_TEXTURE_EXTERNAL_OES);
    EXPECT_EQ(Fake().TotalCalls(), 0);

    Fake().ClearLog();
    GLuint texture = 9;
    api.BindTexture(texture, GL_TEXTURE_2D);
    DeleteTexture(texture);
    EXPECT_EQ(texture, static_cast<GLuint>(-1));
    // GL unbinds a deleted texture from the current context, so the cached binding has to fall
    // back to 0 as well; otherwise a later bind of a reused name could be skipped.
    EXPECT_EQ(api.GetBoundTexture(0), 0u);
    EXPECT_EQ(Fake().Count("glDeleteTextures"), 1);
}

TEST_F(TexturesGLESTest, CopyImageBySliceAndMip)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    fixture.caps.copyTextureSupport = 1;
    CopyImage({1, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 2}, {2, GL_TEXTURE_3D, 1, 0, 0, 0}, 64, 32, 8, 2, 2);
    const std::vector<fakegl::Call> copies = Fake().CallsOf("glCopyImageSubData");
    // Two slices times two mips. In the last copy the destination starts at level 1, so mip 1 is
    // written to level 2.
    ASSERT_EQ(copies.size(), 4u);
    // slice 1, mip 1: source slice 3, destination z 1, 32x16, 3D depth 8 >> 1
    EXPECT_EQ(copies[3].args, (std::vector<double>{1, GL_TEXTURE_2D_ARRAY, 1, 0, 0, 3, 2, GL_TEXTURE_3D, 2, 0, 0, 1,
                                                    32, 16, 4}));
    fixture.caps.copyTextureSupport = 0;
    Fake().ClearLog();
    CopyImage({1, GL_TEXTURE_2D, 0, 0, 0, 0}, {2, GL_TEXTURE_2D, 0, 0, 0, 0}, 4, 4, 1, 1, 1);
    // Without copy support the function returns before touching GL.
    EXPECT_EQ(Fake().TotalCalls(), 0);
}

TEST_F(TexturesGLESTest, Renderbuffers)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    GLuint name = api.CreateRenderbuffer(4, static_cast<GraphicsFormat>(92), 64, 32);
    // Four samples take the multisample call; the single-sample buffer created below takes the
    // plain one.
    const std::vector<fakegl::Call> storage = Fake().CallsOf("glRenderbufferStorageMultisample");
    ASSERT_EQ(storage.size(), 1u);
    EXPECT_EQ(storage[0].args, (std::vector<double>{GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, 64, 32}));
    // The last logged call binds renderbuffer 0, so creation leaves none bound.
    EXPECT_EQ(Fake().log.back().args, (std::vector<double>{GL_RENDERBUFFER, 0}));
    api.CreateRenderbuffer(1, kRGBA8, 8, 8);
    EXPECT_EQ(Fake().Count("glRenderbufferStorage"), 1);
    Fake().ClearLog();
    api.DeleteRenderbuffer(name);
    EXPECT_EQ(name, static_cast<GLuint>(-1));
    // The name is already -1, so the second delete must not reach GL: the count stays at 1.
    api.DeleteRenderbuffer(name);
    EXPECT_EQ(Fake().Count("glDeleteRenderbuffers"), 1);
}

TEST_F(TexturesGLESTest, TextureUnits)
{
    Start(fakegl::MesaLlvmpipeES32(), 4);
    DeviceStateRecordGLES state;
    // Units are numbered from 0, so this count is itself the first invalid index. The rejected
    // bind must leave the record untouched.
    const int maxUnits = fixture.caps.maxTexUnits;
    {
        GLESLogCapture log;
        state.BindTextureAndSampler(api, 7, GL_TEXTURE_2D, maxUnits, 0);
        EXPECT_TRUE(log.Contains("OpenGL Error: Invalid texture unit!"));
        EXPECT_EQ(Fake().TotalCalls(), 0);
        EXPECT_EQ(state.usedTextureUnits, 0);
        EXPECT_EQ(state.activeTextureUnit, -1);
    }
    state.BindTextureAndSampler(api, 7, GL_TEXTURE_2D, 2, -1);
    // Repeating the same bind is filtered out by the record, so GL sees it once. The used count is
    // the highest unit plus one: unit 2 gives 3.
    state.BindTextureAndSampler(api, 7, GL_TEXTURE_2D, 2, -1);
    EXPECT_EQ(Fake().Count("glBindTexture"), 1);
    EXPECT_EQ(state.usedTextureUnits, 3);
    state.BindTextureAndSampler(api, 7, GL_TEXTURE_2D, 0, -1);
    EXPECT_EQ(state.textureUnits[0].name, 7u);

    // Sampler objects by key, made once (compute contexts only).
    if ((fixture.caps.shaderCaps & 0x4000) != 0)
    {
        Fake().ClearLog();
        // The key packs the filter in the low bits and the U wrap from bit 2, giving 5 here. Two
        // units sharing it get one sampler object but a bind each.
        const int key = 1 | (1 << 2); // bilinear, clamp U
        state.BindTextureAndSampler(api, 7, GL_TEXTURE_2D, 0, key);
        state.BindTextureAndSampler(api, 8, GL_TEXTURE_2D, 1, key);
        EXPECT_EQ(Fake().Count("glGenSamplers"), 1);
        EXPECT_EQ(Fake().Count("glBindSampler"), 2);
        EXPECT_EQ(state.textureUnits[1].samplerKey, key);
    }

    // Texture 7 sits on units 0 and 2, and both entries must be cleared, or a new texture given
    // the same name would look already bound.
    state.ForgetTexture(api, 7);
    EXPECT_EQ(state.textureUnits[0].name, static_cast<GLuint>(-1));
    EXPECT_EQ(state.textureUnits[2].name, static_cast<GLuint>(-1));
    EXPECT_EQ(state.textureUnits[2].target, 0u);
    // Returns the record to its unknown state, including the sampler key of unit 1, so later binds
    // are not filtered against stale entries.
    state.ResetBindings();
    EXPECT_EQ(state.usedTextureUnits, 0);
    EXPECT_EQ(state.activeTextureUnit, -1);
    EXPECT_EQ(state.textureUnits[1].samplerKey, -1);
}
} // namespace
